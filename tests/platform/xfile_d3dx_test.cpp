// D3DX's .x mesh calls on the null device: loading from memory, files and the file parser, the
// buffers they hand out, saving and reading back, and broken files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/xmesh_load.h"

namespace korvane::d3dx9 {
namespace {

using namespace d3d9;

// Two quads over six positions, each cut into two triangles on loading. The normals are per face,
// so positions 1 and 4 on the shared edge split and the mesh ends with 8 vertices. The face list
// 1, 0 gives the first quad the inline material and the second the referenced Stone. A later test
// edits this text by searching for exact fragments, so a change of spacing or numbers here must be
// carried over there.
const char kTwoMaterialFile[] = R"(xof 0303txt 0032
Material Stone { 0.5; 0.5; 0.5; 1.0;; 4.0; 0.1; 0.2; 0.3;; 0.0; 0.0; 0.0;; TextureFilename { "stone.jpg"; } }
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh Slab {
    6; 0;0;0;, 1;0;0;, 2;0;0;, 0;1;0;, 1;1;0;, 2;1;0;;
    2; 4;0,3,4,1;, 4;1,4,5,2;;
    MeshNormals { 2; 0;0;-1;, 1;0;0;; 2; 4;0,0,0,0;, 4;1,1,1,1;; }
    MeshTextureCoords { 6; 0;0;, 1;0;, 2;0;, 0;1;, 1;1;, 2;1;; }
    MeshMaterialList { 2; 2; 1, 0;; { Stone } Material { 1.0; 0.0; 0.0; 0.5;; 2.0; 0;0;0;; 0;0;0;; } }
  }
}
)";

class XFileD3DXTest : public NullDeviceTest {
 protected:
  // Owns what one load hands out and releases it at the end of the scope, also when a failed
  // assertion ends the test early. A second load into the same instance would overwrite pointers
  // that still hold references.
  struct Loaded {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materials = nullptr;
    // Not a real object: the odd start value lets a test see that the call itself wrote null. For
    // the same reason the destructor must leave this member out.
    ID3DXBuffer* effects = reinterpret_cast<ID3DXBuffer*>(1);
    DWORD count = 99;
    ~Loaded() {
      for (IUnknown* p : {static_cast<IUnknown*>(mesh), static_cast<IUnknown*>(adjacency),
                          static_cast<IUnknown*>(materials)})
        if (p) p->Release();
    }
  };

  HRESULT FromMemory(const std::string& text, Loaded& l, DWORD options = D3DXMESH_SYSTEMMEM) {
    return D3DXLoadMeshFromXInMemory(text.data(), DWORD(text.size()), options, device, &l.adjacency, &l.materials,
                                     &l.effects, &l.count, &l.mesh);
  }

  // COM has no call to read a reference count, but Release returns what is left. Pairing it with
  // AddRef leaves the count as it was: from 3 it goes to 4 and back, and 3 is returned.
  ULONG DeviceRefs() {
    device->AddRef();
    return device->Release();
  }

  std::filesystem::path TempFile(const char* name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name);
  }

  static std::vector<DWORD> Attributes(ID3DXMesh* m) {
    DWORD* a = nullptr;
    EXPECT_EQ(m->LockAttributeBuffer(D3DLOCK_READONLY, &a), D3D_OK);
    // One DWORD per face is copied out while the lock is held; the locked pointer must not be used
    // after the unlock.
    std::vector<DWORD> out(a, a + m->GetNumFaces());
    m->UnlockAttributeBuffer();
    return out;
  }
  static std::vector<uint8_t> Vertices(ID3DXMesh* m) {
    void* v = nullptr;
    EXPECT_EQ(m->LockVertexBuffer(D3DLOCK_READONLY, &v), D3D_OK);
    auto* b = static_cast<uint8_t*>(v);
    std::vector<uint8_t> out(b, b + size_t(m->GetNumVertices()) * m->GetNumBytesPerVertex());
    m->UnlockVertexBuffer();
    return out;
  }
  // Gives the indices as 32-bit values whichever width the mesh stores, so two meshes can be
  // compared directly. Reading 16-bit indices as 32-bit ones would join pairs of them and run past
  // the end of the buffer.
  static std::vector<uint32_t> Indices(ID3DXMesh* m) {
    void* v = nullptr;
    EXPECT_EQ(m->LockIndexBuffer(D3DLOCK_READONLY, &v), D3D_OK);
    std::vector<uint32_t> out(size_t(m->GetNumFaces()) * 3);
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = (m->GetOptions() & D3DXMESH_32BIT) ? static_cast<uint32_t*>(v)[i] : static_cast<uint16_t*>(v)[i];
    m->UnlockIndexBuffer();
    return out;
  }
};

TEST_F(XFileD3DXTest, LoadsMeshMaterialsAndAdjacencyInThePoolAsked) {
  Loaded l;
  ASSERT_EQ(FromMemory(kTwoMaterialFile, l), D3D_OK) << XFileLastError();
  EXPECT_EQ(l.effects, nullptr);
  // The pool option is made of two bits, one for the vertex and one for the index buffer, so the
  // masked value is compared with the whole option instead of being tested for non-zero.
  EXPECT_EQ(l.mesh->GetOptions() & D3DXMESH_SYSTEMMEM, D3DXMESH_SYSTEMMEM);
  EXPECT_EQ(l.mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(l.mesh->GetNumFaces(), 4u);
  EXPECT_EQ(l.mesh->GetNumVertices(), 8u);
  EXPECT_EQ(Attributes(l.mesh), (std::vector<DWORD>{1, 1, 0, 0}));
  ASSERT_EQ(l.adjacency->GetBufferSize(), 4u * 3 * 4);

  ASSERT_EQ(l.count, 2u);
  ASSERT_GE(l.materials->GetBufferSize(), 2 * sizeof(D3DXMATERIAL));
  auto* m = static_cast<D3DXMATERIAL*>(l.materials->GetBufferPointer());
  ASSERT_NE(m[0].pTextureFilename, nullptr);
  EXPECT_STREQ(m[0].pTextureFilename, "stone.jpg");
  EXPECT_EQ(m[0].MatD3D.Power, 4.0f);
  EXPECT_EQ(m[0].MatD3D.Specular.b, 0.3f);
  EXPECT_EQ(m[1].pTextureFilename, nullptr);
  EXPECT_EQ(m[1].MatD3D.Diffuse.r, 1.0f);
  EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);

  Loaded managed;
  ASSERT_EQ(FromMemory(kTwoMaterialFile, managed, D3DXMESH_MANAGED), D3D_OK);
  EXPECT_EQ(managed.mesh->GetOptions() & D3DXMESH_MANAGED, D3DXMESH_MANAGED);

  // Without a material list: no buffer and no materials, every face in subset 0.
  Loaded bare;
  ASSERT_EQ(FromMemory("xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", bare), D3D_OK);
  EXPECT_EQ(bare.materials, nullptr);
  EXPECT_EQ(bare.count, 0u);
  EXPECT_EQ(bare.mesh->GetFVF(), DWORD(D3DFVF_XYZ));
}

TEST_F(XFileD3DXTest, LoadsOneMeshObjectOfTheFileParser) {
  IDirectXFile* file = nullptr;
  ASSERT_EQ(DirectXFileCreate(&file), DXFILE_OK);
  // The standard templates have to be registered before the enumeration, since this text uses
  // Material, Frame and Mesh without defining them.
  ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, 3278), DXFILE_OK);
  DXFILELOADMEMORY memory;
  memory.lpMemory = const_cast<char*>(kTwoMaterialFile);
  memory.dSize = DWORD(sizeof kTwoMaterialFile - 1);
  IDirectXFileEnumObject* e = nullptr;
  ASSERT_EQ(file->CreateEnumObject(&memory, 3, &e), DXFILE_OK);
  IDirectXFileData* frame = nullptr;
  ASSERT_EQ(e->GetDataObjectByName("Root", &frame), DXFILE_OK);
  Loaded wrong;
  // The object handed in must itself be a mesh. Root is a frame with Slab beneath it, and the call
  // refuses it instead of searching its children.
  EXPECT_EQ(D3DXLoadMeshFromXof(frame, D3DXMESH_SYSTEMMEM, device, &wrong.adjacency, &wrong.materials, nullptr,
                                &wrong.count, &wrong.mesh),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(wrong.mesh, nullptr);
  IDirectXFileData* slab = nullptr;
  ASSERT_EQ(e->GetDataObjectByName("Slab", &slab), DXFILE_OK);
  Loaded l;
  ASSERT_EQ(D3DXLoadMeshFromXof(slab, D3DXMESH_SYSTEMMEM, device, &l.adjacency, &l.materials, nullptr, &l.count,
                                &l.mesh),
            D3D_OK);
  EXPECT_EQ(l.mesh->GetNumFaces(), 4u);
  EXPECT_EQ(l.count, 2u);
  // Only Slab was passed in, yet its { Stone } reference still leads to the material defined
  // outside it at the top of the file.
  EXPECT_STREQ(static_cast<D3DXMATERIAL*>(l.materials->GetBufferPointer())[0].pTextureFilename, "stone.jpg");
  slab->Release();
  frame->Release();
  e->Release();
  file->Release();
}

TEST_F(XFileD3DXTest, SavedMeshLoadsBackTheSame) {
  Loaded first;
  ASSERT_EQ(FromMemory(kTwoMaterialFile, first), D3D_OK);
  auto path = TempFile("saved.x");
  ASSERT_EQ(D3DXSaveMeshToX(path.c_str(), first.mesh,
                            static_cast<DWORD*>(first.adjacency->GetBufferPointer()),
                            static_cast<D3DXMATERIAL*>(first.materials->GetBufferPointer()), nullptr, first.count,
                            D3DXF_FILEFORMAT_BINARY),
            D3D_OK);
  std::ifstream in(path, std::ios::binary);
  std::string head(16, '\0');
  in.read(head.data(), 16);
  EXPECT_EQ(head, "xof 0303txt 0032");  // text whatever the format asked

  Loaded again;
  ASSERT_EQ(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, device, &again.adjacency, &again.materials, nullptr,
                              &again.count, &again.mesh),
            D3D_OK)
      << XFileLastError();
  EXPECT_EQ(again.mesh->GetFVF(), first.mesh->GetFVF());
  // Raw bytes are compared, so vertex order, layout and each float's bits must survive the trip
  // through text; a value that is only close would fail.
  EXPECT_EQ(Vertices(again.mesh), Vertices(first.mesh));
  EXPECT_EQ(Indices(again.mesh), Indices(first.mesh));
  EXPECT_EQ(Attributes(again.mesh), Attributes(first.mesh));
  ASSERT_EQ(again.adjacency->GetBufferSize(), first.adjacency->GetBufferSize());
  EXPECT_EQ(std::memcmp(again.adjacency->GetBufferPointer(), first.adjacency->GetBufferPointer(),
                        first.adjacency->GetBufferSize()),
            0);
  ASSERT_EQ(again.count, 2u);
  auto* m = static_cast<D3DXMATERIAL*>(again.materials->GetBufferPointer());
  EXPECT_STREQ(m[0].pTextureFilename, "stone.jpg");
  EXPECT_EQ(m[1].MatD3D.Diffuse.a, 0.5f);
  std::filesystem::remove(path);

  EXPECT_EQ(D3DXSaveMeshToX("/nonexistent/dir/saved.x", first.mesh, nullptr, nullptr, nullptr, 0,
                            D3DXF_FILEFORMAT_TEXT),
            E_FAIL);
}

TEST_F(XFileD3DXTest, LargeMeshesGetWideIndices) {
  // A 16-bit index reaches 65,535 at most, so this many separate vertices cannot be addressed with
  // narrow ones. The load asks only for system memory; the loader has to add the 32-bit option on
  // its own.
  const uint32_t triangles = 22000;  // 66,000 vertices
  std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(triangles * 3) + ";\n";
  // Triangle t lies in its own plane y = t with corners (0,t,0), (1,t,0) and (0,t,1), so no two
  // vertices share a position. For i = 4 the line reads 1;1;0;.
  for (uint32_t i = 0; i < triangles * 3; ++i)
    text += std::to_string(i % 3 == 1) + ";" + std::to_string(i / 3) + ";" + std::to_string(i % 3 == 2) + ";,\n";
  text += ";\n" + std::to_string(triangles) + ";\n";
  for (uint32_t t = 0; t < triangles; ++t)
    text += "3;" + std::to_string(t * 3) + "," + std::to_string(t * 3 + 1) + "," + std::to_string(t * 3 + 2) + ";,\n";
  text += ";\n}\n";
  Loaded l;
  ASSERT_EQ(FromMemory(text, l), D3D_OK) << XFileLastError();
  EXPECT_TRUE(l.mesh->GetOptions() & D3DXMESH_32BIT);
  // The last index is 65,999. Cut to 16 bits it would read 463, so this catches narrowing even
  // when the option bit is set.
  EXPECT_EQ(Indices(l.mesh).back(), triangles * 3 - 1);
}

// Broken files give their codes; nothing is handed out and every object made is released.
TEST_F(XFileD3DXTest, TheSameBytesLoadAgainAsTheyDidAlone) {
  // Texts that differ in one position, one texture name or one subset each get their own mesh;
  // a broken text fails every time.
  std::string moved = kTwoMaterialFile, renamed = kTwoMaterialFile, resubset = kTwoMaterialFile;
  // The lengths given to replace must match the fragments searched for. This edit lifts position 5
  // to z = 0.5, the next renames Stone's texture, and the third moves the first quad from material
  // 1 to 0, turning the subsets 1, 1, 0, 0 into four zeros.
  moved.replace(moved.find("2;1;0;;"), 7, "2;1;0.5;;");
  renamed.replace(renamed.find("stone.jpg"), 9, "stone2.jpg");
  resubset.replace(resubset.find("2; 1, 0;;"), 9, "2; 0, 0;;");
  // The first text appears again at index 4, so it is also repeated within one pass after its near
  // copies. The last text has no faces and must fail.
  const std::string texts[] = {kTwoMaterialFile, moved, renamed, resubset, kTwoMaterialFile,
                               "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }"};
  // Everything a load gives, as text: the result, buffers, adjacency and materials.
  const auto load = [&](const std::string& text) {
    Loaded l;
    const HRESULT hr = FromMemory(text, l);
    std::ostringstream out;
    out << hr << " " << XFileLastError() << "|";
    if (FAILED(hr)) return out.str();
    for (uint8_t b : Vertices(l.mesh)) out << int(b) << ",";
    for (uint32_t i : Indices(l.mesh)) out << i << ",";
    for (DWORD a : Attributes(l.mesh)) out << a << ",";
    const auto* adjacency = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    for (DWORD i = 0; i < l.mesh->GetNumFaces() * 3; ++i) out << adjacency[i] << ",";
    const auto* m = l.materials ? static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer()) : nullptr;
    for (DWORD i = 0; m && i < l.count; ++i)
      out << m[i].MatD3D.Diffuse.r << " " << (m[i].pTextureFilename ? m[i].pTextureFilename : "-") << ",";
    return out.str();
  };
  std::vector<std::string> first, again;
  for (const std::string& text : texts) first.push_back(load(text));
  for (const std::string& text : texts) again.push_back(load(text));
  for (size_t i = 0; i < std::size(texts); ++i) {
    // Clearing before each load makes this result the baseline, one that earlier loads should not
    // have shaped.
    ForgetLoadedMeshes();
    const std::string alone = load(texts[i]);
    EXPECT_EQ(alone, first[i]) << "text " << i;
    EXPECT_EQ(alone, again[i]) << "text " << i;
  }
  // Guards against the comparisons above passing only because the printed text misses the edits.
  // Index 4 is left out as it equals index 0.
  for (size_t i = 1; i < 4; ++i) EXPECT_NE(first[0], first[i]) << "text " << i;
  EXPECT_EQ(first[5].rfind(std::to_string(D3DXERR_INVALIDDATA) + " ", 0), 0u) << first[5];
}

TEST_F(XFileD3DXTest, BrokenFilesGiveErrorsAndLeaveNothing) {
  // Taken before the loads: a mesh keeps a reference on its device, so one left over would show as
  // a higher count at the end.
  const ULONG refs = DeviceRefs();
  struct Case { const char* what; std::string text; HRESULT hr; };
  // A file without any mesh has its own code, while a mesh without faces counts as invalid data,
  // the same as an index outside its range.
  const Case cases[] = {
      {"binary", "xof 0303bin 0032", DXFILEERR_BADFILETYPE},
      {"compressed", "xof 0303bzip0032", DXFILEERR_BADFILETYPE},
      {"unterminated brace", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;", DXFILEERR_PARSEERROR},
      {"huge count", "xof 0303txt 0032\nMesh { 123456789; }", DXFILEERR_BADARRAYSIZE},
      {"no mesh", "xof 0303txt 0032\nFrame { }", D3DXERR_LOADEDMESHHASNODATA},
      {"face index outside", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,9;; }", D3DXERR_INVALIDDATA},
      {"material index outside",
       "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 4;; "
       "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }",
       D3DXERR_INVALIDDATA},
      {"no faces", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }", D3DXERR_INVALIDDATA},
  };
  for (const Case& c : cases) {
    Loaded l;
    EXPECT_EQ(FromMemory(c.text, l), c.hr) << c.what;
    EXPECT_EQ(l.mesh, nullptr) << c.what;
    EXPECT_EQ(l.adjacency, nullptr) << c.what;
    EXPECT_EQ(l.materials, nullptr) << c.what;
    EXPECT_EQ(l.count, 0u) << c.what;
    EXPECT_FALSE(XFileLastError().empty()) << c.what;
  }
  Loaded missing;
  EXPECT_EQ(D3DXLoadMeshFromX("/nonexistent/model.x", D3DXMESH_SYSTEMMEM, device, nullptr, nullptr, nullptr,
                              nullptr, &missing.mesh),
            DXFILEERR_FILENOTFOUND);
  EXPECT_EQ(DeviceRefs(), refs);
}

}  // namespace
}  // namespace korvane::d3dx9
