// D3DX 8 on the null Direct3D 8 device: meshes from .x files with their materials, welding and
// the two optimisations, clones, intersections as D3DX 9 answers them, textures from pictures,
// broken input handed on with D3DX 9's reasons, and the sprite leaving the device as it was.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d8/null_gtest.h"
#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/d3dx9/dxfile.h"
#include "platform/d3dx9/sprite_core.h"
#include "platform/d3dx9/xmesh_load.h"
#include "tests/platform/picture_files.h"

using namespace korvane;
using namespace korvane::d3d8;
using namespace korvane::d3dx8;
namespace d9 = korvane::d3d9;

namespace {

// Two quads (four triangles once fanned), the first face on material 1, the second on 0.
const char kTwoMaterials[] = R"(xof 0303txt 0032
Material Stone { 0.5; 0.5; 0.5; 1.0;; 4.0; 0.1; 0.2; 0.3;; 0.0; 0.0; 0.0;; TextureFilename { "stone.jpg"; } }
Mesh Slab {
  6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;
  2; 4;0,3,4,1;, 4;1,4,5,2;;
  MeshNormals { 2; 0;0;-1;, 1;0;0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
  MeshTextureCoords { 6; 0;0;, 1;0;, 2;0;, 0;1;, 1;1;, 2;1;; }
  MeshMaterialList { 2; 2; 1, 0;; { Stone } Material { 1.0; 0.0; 0.0; 0.5;; 2.0; 0;0;0;; 0;0;0;; } }
}
)";

// Fixture for the tests on the null device. Objects passed to Keep live until the end of the test,
// and files go to a scratch directory that exists once the first one is written.
class D3DX8 : public NullDevice8Test {
 protected:
  void TearDown() override {
    // The kept objects belong to the device, so they go before the base class tears down. Null
    // entries occur when a load failed, since LoadSlab keeps its results unchecked.
    for (IUnknown* o : held)
      if (o) o->Release();
    if (!dir.empty()) std::filesystem::remove_all(dir);
    NullDevice8Test::TearDown();
  }
  // Takes over the caller's reference without adding one, so a test must not release a kept object
  // itself.
  template <class T>
  T* Keep(T* object) {
    held.push_back(object);
    return object;
  }
  std::string WriteFile(const std::string& name, const void* data, std::size_t size) {
    if (dir.empty()) {
      // The process id in the name keeps test processes running side by side out of each other's
      // files.
      dir = std::filesystem::temp_directory_path() / ("d3dx8" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir);
    }
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
    return path;
  }
  ID3DXMesh* LoadSlab(DWORD options = D3DXMESH_SYSTEMMEM) {
    ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
    DWORD count = 0;
    ID3DXMesh* mesh = nullptr;
    // A function that returns a value cannot use ASSERT, so after a failed load the test goes on
    // and may get a null mesh. The size leaves out the literal's terminating zero.
    EXPECT_EQ(D3DXLoadMeshFromXInMemory(kTwoMaterials, sizeof kTwoMaterials - 1, options, device,
                                        &adjacency, &materials, &count, &mesh),
              D3D_OK);
    Keep(adjacency);
    Keep(materials);
    return Keep(mesh);
  }

  std::vector<IUnknown*> held;
  std::filesystem::path dir;
};

TEST_F(D3DX8, ATwoMaterialFileLoadsWithTwoSubsetsAndItsTextureNames) {
  const std::string path = WriteFile("slab.x", kTwoMaterials, sizeof kTwoMaterials - 1);
  ID3DXBuffer *adjacency = nullptr, *materials = nullptr;
  DWORD count = 0;
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), 0x110, device, &adjacency, &materials, &count, &mesh),
            D3D_OK);
  Keep(adjacency);
  Keep(materials);
  Keep(mesh);
  EXPECT_EQ(count, 2u);
  // The buffer holds an array in the order of the file's material list: the referenced Stone
  // first, then the inline material, which names no texture and has alpha 0.5.
  const auto* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  EXPECT_STREQ(m[0].pTextureFilename, "stone.jpg");
  EXPECT_EQ(m[1].pTextureFilename, nullptr);
  EXPECT_FLOAT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
  EXPECT_EQ(mesh->GetNumFaces(), 4u);
  // One neighbour per edge, three for each of the four triangles.
  EXPECT_EQ(adjacency->GetBufferSize(), 4u * 3 * sizeof(DWORD));
  EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  DWORD* attributes = nullptr;
  ASSERT_EQ(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes), D3D_OK);
  // Both triangles of a fanned quad take over its material: faces 1, 0 in the file become 1, 1, 0,
  // 0.
  EXPECT_EQ(std::vector<DWORD>(attributes, attributes + 4), (std::vector<DWORD>{1, 1, 0, 0}));
  mesh->UnlockAttributeBuffer();
  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(mesh->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, device);
  // GetDevice added a reference, which has to be given back here.
  owner->Release();
}

TEST_F(D3DX8, WeldThenBothOptimisationsKeepTheFaces) {
  ID3DXMesh* mesh = LoadSlab();
  const DWORD faces = mesh->GetNumFaces(), before = mesh->GetNumVertices();
  D3DXWELDEPSILONS epsilons{};
  epsilons.Flags = D3DXWELDEPSILONS_WELDPARTIALMATCHES;
  ASSERT_EQ(D3DXWeldVertices(mesh, &epsilons, nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Equality is allowed, so this holds even if the weld finds nothing to merge.
  EXPECT_LE(mesh->GetNumVertices(), before);
  std::vector<DWORD> adjacency(faces * 3), first(faces * 3), second(faces * 3);
  ASSERT_EQ(mesh->GenerateAdjacency(0.0f, adjacency.data()), D3D_OK);
  ASSERT_EQ(mesh->OptimizeInplace(0x03000000, adjacency.data(), first.data(), nullptr, nullptr), D3D_OK);
  // The first pass may reorder the faces, which makes the old adjacency stale. Its output
  // adjacency is therefore the input of the second pass.
  ASSERT_EQ(mesh->OptimizeInplace(0x07000000, first.data(), second.data(), nullptr, nullptr), D3D_OK);
  EXPECT_EQ(mesh->GetNumFaces(), faces);
  DWORD ranges = 0;
  // Without a table to fill, the call just reports the number of ranges, one for each material
  // here.
  ASSERT_EQ(mesh->GetAttributeTable(nullptr, &ranges), D3D_OK);
  EXPECT_EQ(ranges, 2u) << "sorted by attribute";
  // D3DX 9 welds the same mesh to the same vertices.
  ID3DXMesh* other = LoadSlab();
  d3dx9::D3DXWELDEPSILONS zero{};
  // Inner() gives the D3DX 9 mesh behind the wrapper, so this weld goes past the D3DX 8 function.
  // D3DX 9 takes the flags as an argument of their own, not inside the epsilons.
  d3dx9::D3DXWeldVertices(other->Inner(), D3DXWELDEPSILONS_WELDPARTIALMATCHES, &zero, nullptr,
                          nullptr, nullptr, nullptr);
  EXPECT_EQ(other->GetNumVertices(), mesh->GetNumVertices());
}

TEST_F(D3DX8, ClonesTakeTheFormatAndPoolAsked) {
  ID3DXMesh* mesh = LoadSlab();
  ID3DXMesh* tangent = nullptr;
  ASSERT_EQ(mesh->CloneMeshFVF(0x110, 0x252, device, &tangent), D3D_OK);
  Keep(tangent);
  // The slab's own vertices take 32 bytes, so this clone needs a new layout and not just a copy of
  // the bytes.
  EXPECT_EQ(tangent->GetNumBytesPerVertex(), 44u);
  EXPECT_EQ(D3DXGetFVFVertexSize(0x252), 44u);
  struct Case {
    DWORD options;
    D3DPOOL pool;
  };
  // No pool flags must give the default pool; the other two option values must give system memory
  // and managed memory.
  for (Case c : {Case{0, D3DPOOL_DEFAULT}, Case{0x110, D3DPOOL_SYSTEMMEM}, Case{0x220, D3DPOOL_MANAGED}}) {
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(c.options, mesh->GetFVF(), device, &clone), D3D_OK);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(clone->GetVertexBuffer(&vb), D3D_OK);
    D3DVERTEXBUFFER_DESC desc{};
    vb->GetDesc(&desc);
    EXPECT_EQ(desc.Pool, c.pool) << c.options;
    // 32 bytes a vertex: 12 for the position, 12 for the normal and 8 for the texture coordinates.
    EXPECT_EQ(desc.Size, clone->GetNumVertices() * 32);
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(clone->GetIndexBuffer(&ib), D3D_OK);
    BYTE* bytes = nullptr;
    ASSERT_EQ(clone->LockVertexBuffer(D3DLOCK_READONLY, &bytes), D3D_OK);
    BYTE* original = nullptr;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &original);
    // The clone keeps the format, so its vertices must match the original's byte for byte.
    EXPECT_EQ(std::memcmp(bytes, original, desc.Size), 0);
    mesh->UnlockVertexBuffer();
    clone->UnlockVertexBuffer();
    ib->Release();
    vb->Release();
    clone->Release();
  }
}

TEST_F(D3DX8, IntersectionsHitAndMissAsD3DX9s) {
  ID3DXMesh* mesh = LoadSlab();
  struct Case {
    D3DXVECTOR3 from, dir;
  };
  // The slab covers x 0..2 and y 0..1 at z = 0. The first ray meets it from the front, and the
  // second comes from the other side with a direction of length 2. The third passes beside it at x
  // = 3, and the fourth starts in front but points away.
  for (Case c : {Case{{1.5f, 0.5f, -2}, {0, 0, 1}}, Case{{0.25f, 0.75f, 3}, {0, 0, -2}},
                 Case{{3, 0.5f, -2}, {0, 0, 1}}, Case{{0.5f, 0.5f, -2}, {0, 0, -1}}}) {
    // The two sides start with different values, so on a hit a result that neither call writes
    // shows up as a mismatch.
    BOOL hit8 = -1, hit9 = -1;
    DWORD face8 = 99, face9 = 98;
    float u8 = 0, v8 = 0, d8 = 0, u9 = 1, v9 = 1, d9v = 1;
    ASSERT_EQ(D3DXIntersect(mesh, &c.from, &c.dir, &hit8, &face8, &u8, &v8, &d8, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(d3dx9::D3DXIntersect(mesh->Inner(), &c.from, &c.dir, &hit9, &face9, &u9, &v9, &d9v, nullptr, nullptr),
              D3D_OK);
    EXPECT_EQ(hit8, hit9);
    if (hit9) {
      EXPECT_EQ(face8, face9);
      // Compared exactly and not within a tolerance: the D3DX 8 call must hand on the very numbers
      // D3DX 9 gives.
      EXPECT_EQ(u8, u9);
      EXPECT_EQ(v8, v9);
      EXPECT_EQ(d8, d9v);
    }
  }
  BOOL hit = FALSE;
  D3DXVECTOR3 from(1.5f, 0.5f, -2), dir(0, 0, 1);
  // A caller who wants just the hit may pass null for all the other results.
  D3DXIntersect(mesh, &from, &dir, &hit, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(hit);
}

TEST_F(D3DX8, AnMd2FrameMeshIsMadeFilledAndDrawnWithBaseVertexZero) {
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(D3DXCreateMeshFVF(1, 3, 0x220, 0x112, device, &mesh), D3D_OK);
  Keep(mesh);
  EXPECT_EQ(mesh->GetNumBytesPerVertex(), 32u);
  BYTE* bytes = nullptr;
  ASSERT_EQ(mesh->LockVertexBuffer(0, &bytes), D3D_OK);
  // Eight floats a row make the 32 bytes of a vertex: position, normal, texture coordinates.
  const float v[3][8] = {{0, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 0}};
  std::memcpy(bytes, v, sizeof v);
  mesh->UnlockVertexBuffer();
  ASSERT_EQ(mesh->LockIndexBuffer(0, &bytes), D3D_OK);
  const WORD indices[3] = {0, 1, 2};
  std::memcpy(bytes, indices, sizeof indices);
  mesh->UnlockIndexBuffer();

  IDirect3DIndexBuffer8* ib = nullptr;
  mesh->GetIndexBuffer(&ib);
  // Direct3D 8 sets the base vertex along with the indices. The 4 stands for a value left over
  // from earlier drawing, which DrawSubset has to replace.
  device->SetIndices(ib, 4);
  ib->Release();
  device->BeginScene();
  // The attribute buffer was never written, so the single face is drawn as subset 0.
  ASSERT_EQ(mesh->DrawSubset(0), D3D_OK);
  // The subset set its own indices; the next indexed draw no longer adds 4.
  IDirect3DVertexBuffer8* vb = nullptr;
  mesh->GetVertexBuffer(&vb);
  device->SetStreamSource(0, vb, 32);
  vb->Release();
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  device->EndScene();
  auto draws = d9::NullLog().Draws();
  // One draw from the subset and one made directly.
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->draw.fvf, 0x112u);
  EXPECT_EQ(draws[1]->draw.baseVertexIndex, 0);
}

TEST_F(D3DX8, TexturesFromPicturesWithTheirSourceInformation) {
  test_pictures::PixelImage img;
  img.width = 4;
  img.height = 2;
  // The fourth texel, the last of the top row, has the colour passed as the key below.
  img.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF00FF, 0xFFFF00FF, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
  const auto bmp = test_pictures::WriteBMP(img, 24, false);
  D3DXIMAGE_INFO info{};
  IDirect3DTexture8* tex = nullptr;
  // A 24-bit bitmap stores no alpha, so transparency in the result can come from the key alone.
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device, bmp.data(), UINT(bmp.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_FILTER_LINEAR,
                                                D3DX_FILTER_LINEAR, 0xFFFF00FF, &info, nullptr, &tex),
            D3D_OK);
  Keep(tex);
  EXPECT_EQ(info.Width, 4u);
  EXPECT_EQ(info.Height, 2u);
  EXPECT_EQ(info.Format, D3DFMT_R8G8B8);
  // 4x2, 2x1 and 1x1.
  EXPECT_EQ(tex->GetLevelCount(), 3u) << "a full chain";
  D3DSURFACE_DESC desc{};
  tex->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "a colour key asks for alpha";
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[3], 0u) << "the key's texel is transparent";
  // A texel that differs from the key keeps its colour and stays opaque.
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0], 0xFFFF0000u);
  tex->UnlockRect(0);

  const std::string path = WriteFile("pic.bmp", bmp.data(), bmp.size());
  IDirect3DTexture8* fromFile = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFile(device, path.c_str(), &fromFile), D3D_OK);
  Keep(fromFile);
  fromFile->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);

  std::vector<test_pictures::PixelImage> faces(6, img);
  // Each face gets a colour of its own, f * 40 in the blue byte, so a face that ends up in the
  // wrong place can be told by its value.
  for (int f = 0; f < 6; ++f) faces[f].pixels.assign(8, 0xFF000000u | DWORD(f * 40));
  faces[0].height = faces[0].width = 2;
  // Cube faces must be square, so the 4x2 pictures are cut to 2x2 and their eight texels to four.
  for (auto& f : faces) {
    f.width = f.height = 2;
    f.pixels.resize(4);
  }
  const auto dds = test_pictures::WriteDDS(faces, 32, false, true);
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, dds.data(), UINT(dds.size()), &cube), D3D_OK);
  Keep(cube);
  ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Negative z is face 5, and 5 * 40 = 200. The mask drops the alpha.
  EXPECT_EQ(static_cast<const DWORD*>(lr.pBits)[0] & 0xFFFFFF, 200u);
  cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 0);
  const std::string cubePath = WriteFile("env.dds", dds.data(), dds.size());
  IDirect3DCubeTexture8* cubeFromFile = nullptr;
  ASSERT_EQ(D3DXCreateCubeTextureFromFile(device, cubePath.c_str(), &cubeFromFile), D3D_OK);
  Keep(cubeFromFile);
}

// Each reader gets one broken file: D3DX 9's failure and reason come back, and nothing else.
TEST_F(D3DX8, BrokenFilesFailWithD3DX9sReasonAndLeaveNothing) {
  // The mesh announces three vertices but gives two.
  const std::string brokenX = "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;; }";
  // The results start out as non-null pointers, so finding null afterwards proves that the failed
  // call cleared them.
  ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(1);
  ID3DXBuffer* materials = reinterpret_cast<ID3DXBuffer*>(1);
  const HRESULT hr8 = D3DXLoadMeshFromXInMemory(brokenX.data(), DWORD(brokenX.size()), 0x110, device,
                                                nullptr, &materials, nullptr, &mesh);
  // Copied before the D3DX 9 call below, which sets the reason anew.
  const std::string why8 = d3dx9::XFileLastError();
  d3dx9::ID3DXMesh* mesh9 = nullptr;
  const HRESULT hr9 = d3dx9::D3DXLoadMeshFromXInMemory(brokenX.data(), DWORD(brokenX.size()), 0x110,
                                                       Inner(device), nullptr, nullptr, nullptr,
                                                       nullptr, &mesh9);
  EXPECT_TRUE(FAILED(hr8));
  EXPECT_EQ(hr8, hr9);
  EXPECT_EQ(why8, d3dx9::XFileLastError());
  // Two empty reasons would also compare equal, so the text itself is checked.
  EXPECT_FALSE(why8.empty());
  EXPECT_EQ(mesh, nullptr);
  EXPECT_EQ(materials, nullptr);

  // Sixteen bytes in all, which ends the data inside the bitmap's headers.
  const std::vector<std::uint8_t> brokenBmp = {'B', 'M', 0x40, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 40, 0};
  IDirect3DTexture8* tex = reinterpret_cast<IDirect3DTexture8*>(1);
  EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device, brokenBmp.data(), UINT(brokenBmp.size()), &tex),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(tex, nullptr);
  EXPECT_FALSE(LastTextureError().empty());

  // The data stops after eight bytes, long before a DDS header is complete.
  std::vector<std::uint8_t> brokenDds = {'D', 'D', 'S', ' ', 124, 0, 0, 0};
  IDirect3DCubeTexture8* cube = reinterpret_cast<IDirect3DCubeTexture8*>(1);
  EXPECT_EQ(D3DXCreateCubeTextureFromFileInMemory(device, brokenDds.data(), UINT(brokenDds.size()), &cube),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(cube, nullptr);
  EXPECT_FALSE(LastTextureError().empty());
}

// Every state the device keeps, read back for comparison.
struct Snapshot {
  std::vector<DWORD> values;
  // Addresses compared for identity; the snapshot holds no references to these objects.
  std::vector<const void*> objects;
  bool operator==(const Snapshot&) const = default;
};

// Reads the Direct3D 9 device behind the wrapper in a fixed order, so two snapshots of the same
// device can be compared entry by entry.
Snapshot Take(d9::IDirect3DDevice9* d) {
  Snapshot s;
  DWORD v = 0;
  // States the device refuses to read are skipped. Both snapshots skip the same ones as long as
  // the device answers alike, so the entries stay aligned.
  for (DWORD rs = 0; rs < d9::D3DRS_TABLE_SIZE; ++rs)
    if (d->GetRenderState(D3DRENDERSTATETYPE(rs), &v) == D3D_OK) s.values.push_back(v);
  for (DWORD stage = 0; stage < 8; ++stage)
    for (DWORD t = 1; t < d9::D3DTSS_TABLE_SIZE; ++t)
      if (d->GetTextureStageState(stage, d9::D3DTEXTURESTAGESTATETYPE(t), &v) == D3D_OK) s.values.push_back(v);
  // Direct3D 9 keeps filters and address modes per sampler, so this loop is the one that sees the
  // MAGFILTER and ADDRESSU set through Direct3D 8 stage states.
  for (DWORD sampler = 0; sampler < 8; ++sampler)
    for (DWORD t = 1; t < d9::D3DSAMP_TABLE_SIZE; ++t)
      if (d->GetSamplerState(sampler, d9::D3DSAMPLERSTATETYPE(t), &v) == D3D_OK) s.values.push_back(v);
  d->GetFVF(&v);
  s.values.push_back(v);
  d9::IDirect3DBaseTexture9* tex = nullptr;
  d->GetTexture(0, &tex);
  s.objects.push_back(tex);
  d9::IDirect3DVertexBuffer9* vb = nullptr;
  UINT offset = 0, stride = 0;
  d->GetStreamSource(0, &vb, &offset, &stride);
  s.objects.push_back(vb);
  s.values.push_back(stride);
  d9::IDirect3DVertexDeclaration9* decl = nullptr;
  d->GetVertexDeclaration(&decl);
  s.objects.push_back(decl);
  // The getters added a reference to each object. They are given back here, or every snapshot
  // would leave the objects with one too many.
  for (IUnknown* o : {static_cast<IUnknown*>(tex), static_cast<IUnknown*>(vb), static_cast<IUnknown*>(decl)})
    if (o) o->Release();
  return s;
}

TEST_F(D3DX8, TheSpriteDrawsAtOnceAndLeavesTheDeviceAsItFoundIt) {
  // One texture to draw and another already bound, so a sprite that left its own picture on stage
  // 0 would change the snapshot.
  IDirect3DTexture8 *picture = nullptr, *bound = nullptr;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &picture), D3D_OK);
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bound), D3D_OK);
  Keep(picture);
  Keep(bound);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x112, D3DPOOL_MANAGED, &vb), D3D_OK);
  Keep(vb);
  // A device in the middle of the engine's frame: its own states, texture and stream.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 8);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
  device->SetTexture(0, bound);
  device->SetVertexShader(0x112);
  device->SetStreamSource(0, vb, 32);
  // Taken before the sprite is created, so creating it must leave the device unchanged too.
  const Snapshot before = Take(Inner(device));

  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
  Keep(sprite);
  RECT source{2, 3, 12, 13};
  D3DXVECTOR2 scaling(2, 2), translation(20, 30);
  device->BeginScene();
  // Empties the log so that the count below covers the sprite's drawing alone.
  d9::NullLog().Clear();
  ASSERT_EQ(sprite->Draw(picture, &source, &scaling, nullptr, 0, &translation, 0xFFFFFFFF), D3D_OK);
  device->EndScene();
  EXPECT_TRUE(Take(Inner(device)) == before);
  // Draw alone must have reached the device: no separate flush is called before the log is read.
  auto draws = d9::NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->draw.fvf, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  // One quad of two triangles.
  EXPECT_EQ(draws[0]->draw.primitiveCount, 2u);
  // The log records Direct3D 9 objects, so the wrapper's inner texture is the one to compare.
  EXPECT_EQ(draws[0]->draw.textures[0], Inner(picture));
  EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0), D3DERR_INVALIDCALL);
}

TEST(SpriteTransform, ScalesThenTurnsAboutTheCentreThenMoves) {
  D3DXVECTOR2 scaling(2, 3), centre(10, 0), move(5, 7);
  const float quarter = D3DX_PI / 2;
  // Points are row vectors: x' = x * _11 + y * _21 + _41, and y' likewise with the second column.
  D3DXMATRIX m = d3dx9::SpriteTransform2D(&scaling, &centre, quarter, &move);
  // (5, 0) scales to (10, 0), the centre itself: only moved.
  EXPECT_NEAR(5 * m._11 + 0 * m._21 + m._41, 15, 1e-4);
  EXPECT_NEAR(5 * m._12 + 0 * m._22 + m._42, 7, 1e-4);
  // (0, 1) scales to (0, 3): 3 below and 10 left of the centre turns a quarter clockwise on the
  // screen (y down) to 10 above and 3 left of it.
  EXPECT_NEAR(0 * m._11 + 1 * m._21 + m._41, 10 - 3 + 5, 1e-4);
  // Traced: (0, 3) is (-10, 3) from the centre, turns to (-3, -10), is (7, -10) with the centre
  // added back, and moves to (12, -3).
  EXPECT_NEAR(0 * m._12 + 1 * m._22 + m._42, -10 + 7, 1e-4);
  // A null argument leaves its step out, so with no angle either nothing remains but the identity.
  D3DXMATRIX none = d3dx9::SpriteTransform2D(nullptr, nullptr, 0, nullptr);
  EXPECT_TRUE(D3DXMatrixIsIdentity(&none));
}

}  // namespace
