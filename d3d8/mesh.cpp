// The older build's mesh: loading, the drawn copy, the two passes, the texture stages and the
// tangent frame of normal mapping.
#include "d3d8/mesh.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "d3d8/engine.h"
#include "d3d8/textures.h"
#include "engine/data_pack.h"
#include "platform/settings/paths.h"

namespace korvane::d3d8 {

using engine::NormalToColor;
using engine::VecCross;
using engine::VecDot;
using engine::VecNormalize;
using engine::VecScale;
using engine::VecSub;

namespace {

constexpr DWORD kSystemMemory = 0x110;  // D3DXMESH_SYSTEMMEM
// The attribute sort puts the faces of a subset next to each other, so that DrawSubset can draw
// them as one run; the second pass also orders them for the vertex cache.
constexpr DWORD kOptimizeFirst = d3dx8::D3DXMESHOPT_COMPACT | d3dx8::D3DXMESHOPT_ATTRSORT;
constexpr DWORD kOptimizeSecond = kOptimizeFirst | d3dx8::D3DXMESHOPT_VERTEXCACHE;
// The largest index list the tangent frame reads (16-bit indices).
constexpr DWORD kMaxTangentIndices = 65001;
// The stage after the normal-mapped path's three, which adds the material's emissive colour.
constexpr DWORD kGlowStage = 3;

// A material's emissive colour as a texture factor, each channel saturated as the device does.
D3DCOLOR emissiveFactor(const D3DMATERIAL8& M) {
  // Rounds to the nearest step: 0.5 gives 128, and a highlight's 200 gives 255.
  auto channel = [](float v) { return v <= 0 ? 0u : v >= 1 ? 255u : unsigned(v * 255.0f + 0.5f); };
  return 0xFF000000u | channel(M.Emissive.r) << 16 | channel(M.Emissive.g) << 8 | channel(M.Emissive.b);
}

// "Data/" + name in the program folder, found without regard to case; a name that climbs out of
// the folder or starts at the root finds nothing.
std::string dataFile(const std::string& name) {
  // Checked before the backslashes are turned, so both kinds of leading slash are caught.
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';
  // Compares whole path parts, so "a..b.x" passes while "x/../y.x" does not.
  for (const auto& part : std::filesystem::path(path))
    if (part == "..") return {};
  std::string found = settings::FindFileNoCase(settings::ProgramDir(), "Data/" + path);
  std::error_code ec;
  // The overload with an error code does not throw; a folder of that name, or a failed query,
  // counts as not found.
  return !found.empty() && std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

// A material's texture name without its folder parts: the model names a file of "Textures/",
// never a path.
std::string textureFileName(const char* name) {
  if (!name) return {};
  std::string s = name;
  // Both separators count, whatever the platform: "art\wood.bmp" gives "wood.bmp". A name that
  // ends in a separator gives an empty string, and the subset then loads no texture.
  const std::size_t cut = s.find_last_of("/\\");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  if (s == "." || s == "..") return {};
  return s;
}

// Nulling makes a second call harmless; the destructor depends on it, as both functions it calls
// release DrawMesh.
template <class T>
void releaseAndNull(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Copies the bytes, since a position inside a locked vertex buffer is raw data with no float type
// or alignment of its own.
D3DXVECTOR3 readVector(const BYTE* p) {
  D3DXVECTOR3 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// Gives each vertex the averaged tangent, binormal and face normal of its triangles, for
// WriteLightVectors. Vertices must have the position at offset 0 and room for two texture
// coordinate pairs, so a stride of at least 44 bytes. The vertex buffer is written as well: the
// second pair becomes a copy of the first.
bool BuildTangentFrame(BYTE* Vertices, DWORD VertexCount, DWORD Stride, const uint16_t* Indices,
                       DWORD IndexCount, std::vector<D3DXVECTOR3>& Tangents,
                       std::vector<D3DXVECTOR3>& Normals, std::vector<D3DXVECTOR3>& Binormals) {
  Tangents.assign(VertexCount, D3DXVECTOR3{0, 0, 0});
  Normals.assign(VertexCount, D3DXVECTOR3{0, 0, 0});
  Binormals.assign(VertexCount, D3DXVECTOR3{0, 0, 0});
  // All indices are checked before the first write, so a bad one leaves the vertices untouched.
  // The cleared lists are how SetTextures sees that there is no tangent frame.
  for (DWORD i = 0; i < IndexCount; ++i)
    if (Indices[i] >= VertexCount) {
      Tangents.clear(), Normals.clear(), Binormals.clear();
      return false;
    }
  constexpr DWORD kTex0 = 28, kTex1 = 36;
  std::vector<uint32_t> uses(VertexCount, 0);
  // One or two indices left over at the end are ignored: 7 indices give the faces at 0 and 3.
  for (DWORD f = 0; IndexCount >= 3 && f + 2 < IndexCount; f += 3) {
    const uint16_t c[3] = {Indices[f], Indices[f + 1], Indices[f + 2]};
    for (uint16_t k : c)
      std::memcpy(Vertices + std::size_t(k) * Stride + kTex1,
                  Vertices + std::size_t(k) * Stride + kTex0, 8);
    const D3DXVECTOR3 p0 = readVector(Vertices + std::size_t(c[0]) * Stride);
    const D3DXVECTOR3 e1 = VecSub(readVector(Vertices + std::size_t(c[1]) * Stride), p0);
    const D3DXVECTOR3 e2 = VecSub(readVector(Vertices + std::size_t(c[2]) * Stride), p0);
    float u0, u1;
    std::memcpy(&u0, Vertices + std::size_t(c[0]) * Stride + kTex0, 4);
    std::memcpy(&u1, Vertices + std::size_t(c[1]) * Stride + kTex0, 4);
    // Only the change of u along the first edge is used, so the tangent is that edge, turned round
    // when u falls: an edge (2, 0, 0) with du -0.5 gives (-4, 0, 0), thus (-1, 0, 0). Where u
    // hardly changes, the x axis stands in and the division is avoided.
    const float du = u1 - u0;
    const D3DXVECTOR3 n = VecNormalize(VecCross(e1, e2));
    const D3DXVECTOR3 t =
        std::fabs(du) < 1e-6f ? D3DXVECTOR3{1, 0, 0} : VecNormalize(VecScale(e1, 1.0f / du));
    const D3DXVECTOR3 b = VecNormalize(VecCross(t, n));
    // Each face counts once for each vertex it uses, also when two corners share one.
    for (int j = 0; j < 3; ++j) {
      // In a face 4, 4, 7 vertex 4 is added to once.
      if ((j > 0 && c[j] == c[0]) || (j > 1 && c[j] == c[1])) continue;
      const uint16_t k = c[j];
      Tangents[k] += t, Binormals[k] += b, Normals[k] += n;
      ++uses[k];
    }
  }
  // The mean of a vertex's faces normalised is its normalised sum.
  for (DWORD k = 0; k < VertexCount; ++k) {
    // A vertex that no face uses keeps zero vectors.
    if (!uses[k]) continue;
    Tangents[k] = VecNormalize(Tangents[k]);
    Binormals[k] = VecNormalize(Binormals[k]);
    Normals[k] = VecNormalize(Normals[k]);
  }
  return true;
}

TD3DMesh::TD3DMesh(TEngine& AEngine) : Engine_(AEngine) {}

// Deleting the state blocks goes through the engine, so the engine must outlive the mesh.
TD3DMesh::~TD3DMesh() {
  ReleaseResources();
  Clear();
}

void TD3DMesh::DeleteStateBlocks() {
  // Without a device the tokens are just forgotten. 0 stands for no block, and the drawing code
  // tests for it before using one.
  if (IDirect3DDevice8* d = Engine_.Device)
    for (DWORD token : {GuardBlock, TexturingBlock, NormalMapBlock})
      if (token) d->DeleteStateBlock(token);
  GuardBlock = TexturingBlock = NormalMapBlock = 0;
}

void TD3DMesh::RecordStateBlocks() {
  // Held blocks go first: a model records on load and again on its first restore.
  DeleteStateBlocks();
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return;
  // Texture times the result of the stage before; on stage 0 the current colour is the diffuse
  // one, so lighting enters there.
  auto modulate = [d](DWORD stage) {
    d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
  };

  // Between begin and end the device records the calls instead of carrying them out, so the states
  // in force do not change here.
  d->BeginStateBlock();
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  for (DWORD stage = 0; stage < 3; ++stage) modulate(stage);
  d->EndStateBlock(&TexturingBlock);

  d->BeginStateBlock();
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // The dot product of the normal map's texel with the vertex's diffuse colour, which
  // WriteLightVectors fills with the direction to the light.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  modulate(1);
  d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  d->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->EndStateBlock(&NormalMapBlock);

  // This block is the list of states Render puts back. Render captures the device's present values
  // into it before a draw, which replaces the values recorded here, so what counts is which states
  // are named; one added to the drawing code is restored only if it is named here.
  d->BeginStateBlock();
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 8);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  modulate(0);
  for (DWORD stage = 0; stage < 3; ++stage) {
    d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
  }
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // The glow stage of the normal-mapped path and its factor.
  d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFF);
  d->SetTextureStageState(kGlowStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(kGlowStage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(kGlowStage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetTextureStageState(kGlowStage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->EndStateBlock(&GuardBlock);
}

// Lets go of what is tied to the device: DrawMesh may lie in the default pool, which must be empty
// before a device reset. Mesh stays in system memory, and RestoreDeviceObjects makes the drawn
// copy from it again.
HRESULT TD3DMesh::ReleaseResources() {
  releaseAndNull(DrawMesh);
  DeleteStateBlocks();
  return 0;
}

// Drops the loaded content, source mesh included, so only a new load brings it back. The name, the
// state blocks and the normal-mapping flag are kept.
HRESULT TD3DMesh::Clear() {
  releaseAndNull(Mesh);
  releaseAndNull(DrawMesh);
  Materials.clear();
  TextureNames.clear();
  TextureIndices.clear();
  Tangents.clear();
  Normals.clear();
  Binormals.clear();
  LightSources.clear();
  releaseAndNull(Adjacency);
  releaseAndNull(MaterialBuffer);
  SubsetCount = 0;
  return 0;
}

const DWORD* TD3DMesh::LoadAdjacency(d3dx8::ID3DXMesh* For) const {
  if (!Adjacency || !For) return nullptr;
  // Three neighbours for each face: 100 faces need 1200 bytes. A shorter buffer would be read past
  // its end, so null is given instead.
  const std::size_t need = std::size_t(For->GetNumFaces()) * 3 * sizeof(DWORD);
  return Adjacency->GetBufferSize() >= need
             ? static_cast<const DWORD*>(Adjacency->GetBufferPointer())
             : nullptr;
}

void TD3DMesh::Optimize(d3dx8::ID3DXMesh* Target) const {
  // The first pass moves faces, which makes the input adjacency out of date; it writes the new one
  // here for the second pass.
  std::vector<DWORD> between(std::size_t(Target->GetNumFaces()) * 3);
  Target->OptimizeInplace(kOptimizeFirst, LoadAdjacency(Target), between.data(), nullptr, nullptr);
  Target->OptimizeInplace(kOptimizeSecond, between.data(), nullptr, nullptr, nullptr);
}

// Fills the system-memory mesh, the materials and the texture indices, but not DrawMesh: until
// RestoreDeviceObjects has run, Render returns at once. The loader overwrites the pointers it is
// given without releasing them, so the mesh must be empty before a load.
HRESULT TD3DMesh::LoadFromFile(const std::string& FileName) {
  RecordStateBlocks();
  HRESULT result = E_FAIL;
  // The shortened name is also the one looked up below. It is stored even if the load fails.
  Name = FileName.substr(0, 255);
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return result;
  DWORD count = 0;
  // A loose file goes before the data pack; if it exists but does not load, the pack is not tried.
  if (const std::string path = dataFile(Name); !path.empty()) {
    result = d3dx8::D3DXLoadMeshFromX(path.c_str(), kSystemMemory, d, &Adjacency, &MaterialBuffer,
                                      &count, &Mesh);
  } else if (engine::FindPakEntry(Engine_.PakIndex, Name) >= 0) {
    std::vector<uint8_t> bytes;
    if (engine::ReadPakEntry(settings::ProgramDir(), Engine_.PakIndex, Name, bytes) &&
        !bytes.empty())
      result = d3dx8::D3DXLoadMeshFromXInMemory(bytes.data(), DWORD(bytes.size()), kSystemMemory,
                                                d, &Adjacency, &MaterialBuffer, &count, &Mesh);
  }
  // A success code without a mesh is turned into a failure, as the steps below need one.
  if (result < 0 || !Mesh) return result < 0 ? result : E_FAIL;

  // The tolerances stay at zero, so only equal values count as a match.
  d3dx8::D3DXWELDEPSILONS weld{};
  weld.Flags = d3dx8::D3DXWELDEPSILONS_WELDPARTIALMATCHES;
  d3dx8::D3DXWeldVertices(Mesh, &weld, nullptr, nullptr, nullptr, nullptr);
  Optimize(Mesh);

  // A file without a material list gives no buffer and no subsets: such a mesh draws nothing.
  SubsetCount = MaterialBuffer ? count : 0;
  Materials.resize(SubsetCount);
  TextureNames.resize(SubsetCount);
  TextureIndices.assign(SubsetCount, -1);
  const auto* materials =
      MaterialBuffer ? static_cast<const d3dx8::D3DXMATERIAL*>(MaterialBuffer->GetBufferPointer())
                     : nullptr;
  for (uint32_t i = 0; i < SubsetCount; ++i) {
    Materials[i] = materials[i].MatD3D;
    // The X file's material has no ambient colour; without this, ambient light would add nothing
    // to the piece.
    Materials[i].Ambient = Materials[i].Diffuse;
    TextureNames[i] = textureFileName(materials[i].pTextureFilename);
    // A subset without a name keeps -1, and Render then takes the caller's texture.
    if (!TextureNames[i].empty()) TextureIndices[i] = Engine_.LoadTexture(TextureNames[i], 0, 0);
  }
  return result;
}

HRESULT TD3DMesh::RestoreDeviceObjects() {
  if (!Mesh || !Engine_.Device) return E_FAIL;
  releaseAndNull(DrawMesh);
  // Options of 0 put the copy in the default pool with 16-bit indices; the old copy is released
  // first.
  if (FAILED(Mesh->CloneMeshFVF(0, Mesh->GetFVF(), Engine_.Device, &DrawMesh)) || !DrawMesh)
    return E_FAIL;
  RecordStateBlocks();
  // The new copy has the plain vertex format, so the normal-mapped form and its tangent frame are
  // made again.
  if (NormalMapping) SetNormalMapping(true);
  return 0;
}

// Scales the source mesh, so the change outlasts a device reset and repeated calls multiply: 2 and
// then 3 gives 6. Only positions change, not normals.
HRESULT TD3DMesh::ScaleVertices(const D3DXVECTOR3& Factors) {
  if (!Mesh || !Engine_.Device) return E_FAIL;
  BYTE* data = nullptr;
  if (FAILED(Mesh->LockVertexBuffer(0, &data)) || !data) return E_FAIL;
  const DWORD stride = Mesh->GetNumBytesPerVertex();
  const DWORD n = Mesh->GetNumVertices();
  for (DWORD k = 0; k < n; ++k) {
    float p[3];
    std::memcpy(p, data + std::size_t(k) * stride, sizeof p);
    p[0] *= Factors.x, p[1] *= Factors.y, p[2] *= Factors.z;
    std::memcpy(data + std::size_t(k) * stride, p, sizeof p);
  }
  Mesh->UnlockVertexBuffer();
  // DrawMesh holds its own vertices and would still show the old size.
  releaseAndNull(DrawMesh);
  if (FAILED(Mesh->CloneMeshFVF(0, Mesh->GetFVF(), Engine_.Device, &DrawMesh)) || !DrawMesh)
    return E_FAIL;
  if (NormalMapping) SetNormalMapping(true);
  return 0;
}

// Switches DrawMesh between the normal-mapped and the plain vertex format and tells whether that
// worked. The lists are emptied first, so a failure on the way leaves them empty and SetTextures
// draws the plain way.
bool TD3DMesh::SetNormalMapping(bool On) {
  Tangents.clear();
  Normals.clear();
  Binormals.clear();
  if (!DrawMesh) return false;
  IDirect3DDevice8* d = Engine_.Device;
  constexpr DWORD kNeeded = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X;
  // Both capabilities must be there. If one is missing, a request to switch on goes to the part
  // below and ends with normal mapping off.
  if (On && d && (Engine_.Caps.TextureOpCaps & kNeeded) == kNeeded) {
    d3dx8::ID3DXMesh* clone = nullptr;
    // The new format has the vertex colour for the light direction and the second coordinate pair.
    if (FAILED(DrawMesh->CloneMeshFVF(kSystemMemory, NormalMapFVF, d, &clone)) || !clone)
      return false;
    DrawMesh->Release();
    DrawMesh = clone;
    // Must come before the tangent frame: it reorders vertices, and the lists are read by vertex
    // number.
    Optimize(DrawMesh);
    BYTE* vertices = nullptr;
    if (FAILED(DrawMesh->LockVertexBuffer(0, &vertices)) || !vertices) return false;
    BYTE* indices = nullptr;
    if (FAILED(DrawMesh->LockIndexBuffer(0, &indices)) || !indices) {
      // The first lock has to be undone when the second fails, or the mesh would stay locked.
      DrawMesh->UnlockVertexBuffer();
      return false;
    }
    const DWORD indexCount = DrawMesh->GetNumFaces() * 3;
    // Only 16-bit index lists up to the reader's limit have a tangent frame; longer ones leave
    // the mesh on the plain path.
    const bool built = !(DrawMesh->GetOptions() & d3dx8::D3DXMESH_32BIT) &&
                       indexCount <= kMaxTangentIndices &&
                       BuildTangentFrame(vertices, DrawMesh->GetNumVertices(),
                                         DrawMesh->GetNumBytesPerVertex(),
                                         reinterpret_cast<const uint16_t*>(indices), indexCount,
                                         Tangents, Normals, Binormals);
    DrawMesh->UnlockIndexBuffer();
    DrawMesh->UnlockVertexBuffer();
    if (!built) return false;
    NormalMapping = true;
    return true;
  }
  bool result = false;
  // The plain form is copied afresh from Mesh. If normal mapping was already off, nothing is
  // replaced and the result is false.
  if (NormalMapping && Mesh && d) {
    d3dx8::ID3DXMesh* clone = nullptr;
    result = SUCCEEDED(Mesh->CloneMeshFVF(kSystemMemory, Mesh->GetFVF(), d, &clone)) && clone;
    if (result) {
      DrawMesh->Release();
      DrawMesh = clone;
    }
  }
  NormalMapping = false;
  return result;
}

// Draws the opaque subsets, the see-through ones or both, so a caller can draw all opaque pieces
// first. A given Material replaces that of each subset and so decides the pass for the whole mesh:
// with a diffuse alpha of 0.5, no subset is drawn in the opaque pass.
void TD3DMesh::Render(bool DrawOpaque, bool DrawTransparent, int32_t Texture, int32_t Texture2,
                      int32_t BumpTexture, int32_t Texture3, const D3DMATERIAL8* Material) {
  IDirect3DDevice8* d = Engine_.Device;
  if (!DrawMesh || !d) return;
  // Saves the device's present values of the named states; the end of this method applies them, so
  // the next piece does not inherit these stages.
  if (GuardBlock) d->CaptureStateBlock(GuardBlock);
  const bool noArgument = Texture < 0 && Texture2 < 0 && BumpTexture < 0;
  if (DrawOpaque)
    for (uint32_t i = 0; i < SubsetCount; ++i) {
      const float alpha = Material ? Material->Diffuse.a : Materials[i].Diffuse.a;
      if (alpha < 1.0f) continue;
      const D3DMATERIAL8& material = Material ? *Material : Materials[i];
      d->SetMaterial(&material);
      // The subset's own texture wins over the argument. With nothing to bind, stage 0 is emptied
      // so that the texture of the subset before does not show.
      if (TextureIndices[i] < 0 && noArgument && Texture3 < 0)
        d->SetTexture(0, nullptr);
      else
        SetTextures(TextureIndices[i] >= 0 ? TextureIndices[i] : Texture, Texture2, BumpTexture,
                    Texture3, &material);
      DrawMesh->DrawSubset(i);
    }
  if (DrawTransparent)
    for (uint32_t i = 0; i < SubsetCount; ++i) {
      const float alpha = Material ? Material->Diffuse.a : Materials[i].Diffuse.a;
      if (alpha == 1.0f) continue;
      // Alpha is then taken from the diffuse colour and not the texture, and the diffuse colour
      // from the material and not the vertices, so the given alpha governs the blend. A subset
      // see-through by its own material leaves blending as the device has it.
      if (Material && Material->Diffuse.a < 1.0f) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
      }
      const D3DMATERIAL8& material = Material ? *Material : Materials[i];
      d->SetMaterial(&material);
      // Texture3 alone does not count here: such a subset draws untextured.
      if (TextureIndices[i] < 0 && noArgument)
        d->SetTexture(0, nullptr);
      else
        SetTextures(TextureIndices[i] >= 0 ? TextureIndices[i] : Texture, Texture2, BumpTexture,
                    Texture3, &material);
      DrawMesh->DrawSubset(i);
    }
  if (GuardBlock) d->ApplyStateBlock(GuardBlock);
}

void TD3DMesh::BindTexture(DWORD Stage, int32_t Index) {
  IDirect3DBaseTexture8* texture = nullptr;
  // An index the list does not hold empties the stage. The device is not tested here; callers have
  // done so.
  if (IsValidIndex(Engine_.Textures, Index)) texture = Engine_.Textures[std::size_t(Index)]->Texture;
  Engine_.Device->SetTexture(Stage, texture);
}

// Cube maps have a list and numbering of their own, so the same index means another texture than
// in BindTexture.
void TD3DMesh::BindCubicEnv(DWORD Stage, int32_t Index) {
  IDirect3DBaseTexture8* texture = nullptr;
  if (IsValidIndex(Engine_.CubicEnvs, Index))
    texture = Engine_.CubicEnvs[std::size_t(Index)]->Texture;
  Engine_.Device->SetTexture(Stage, texture);
}

void TD3DMesh::SetTextures(int32_t Texture, int32_t Texture2, int32_t BumpTexture,
                           int32_t Texture3, const D3DMATERIAL8* Material) {
  if (!Engine_.Device) return;
  // Normal mapping needs a light as well as a normal map, since WriteLightVectors reads the last
  // light record.
  if (BumpTexture >= 0 && !LightSources.empty()) {
    // The tangent frame is made at the first draw that needs it; if that fails, it is tried again
    // at the next.
    if (Tangents.empty() || Normals.empty() || Binormals.empty()) SetNormalMapping(true);
    // Without a tangent frame (no capabilities, a failed clone or lock) the plain path draws.
    if (!Tangents.empty() && DrawMesh && DrawMesh->GetFVF() == NormalMapFVF &&
        Tangents.size() == DrawMesh->GetNumVertices()) {
      // The light directions are written for the whole mesh, once for each subset drawn this way.
      if (WriteLightVectors()) SetNormalMappedTextures(Texture, BumpTexture, Texture3, Material);
      return;
    }
  }
  SetPlainTextures(Texture, Texture2, Texture3);
}

// Turns the direction from each vertex to the light into the vertex's tangent space and stores it
// as the diffuse colour. The caller must have checked that there is a light and that the tangent
// lists match the vertex count.
bool TD3DMesh::WriteLightVectors() {
  const DWORD n = DrawMesh->GetNumVertices();
  const DWORD stride = DrawMesh->GetNumBytesPerVertex();
  BYTE* data = nullptr;
  if (n == 0 || FAILED(DrawMesh->LockVertexBuffer(0, &data)) || !data) return false;
  // Every record writes every colour in turn, so only the last one shows: it alone is written.
  const D3DVECTOR light = LightSources.back().Position;
  for (DWORD k = 0; k < n; ++k) {
    BYTE* v = data + std::size_t(k) * stride;
    // Vertices are read untransformed, so the light's position has to be in the mesh's own space.
    const D3DXVECTOR3 l = VecSub(light, readVector(v));
    // With a normal of (0, 0, 1), a light 5 units straight above gives (0, 0, 5), normalised (0,
    // 0, 1), whichever way the tangent points.
    const D3DXVECTOR3 t =
        VecNormalize(D3DXVECTOR3{VecDot(l, Tangents[k]), VecDot(l, Binormals[k]),
                                 VecDot(l, Normals[k])});
    const D3DCOLOR colour = NormalToColor(t);
    // The colour lies behind 12 bytes of position and 12 of normal.
    std::memcpy(v + 24, &colour, sizeof colour);
  }
  DrawMesh->UnlockVertexBuffer();
  return true;
}

void TD3DMesh::SetNormalMappedTextures(int32_t Texture, int32_t BumpTexture, int32_t Texture3,
                                       const D3DMATERIAL8* Material) {
  IDirect3DDevice8* d = Engine_.Device;
  // Applied first, as the calls below refine what it sets.
  if (NormalMapBlock) d->ApplyStateBlock(NormalMapBlock);
  BindTexture(0, BumpTexture);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  if (Texture >= 0) {
    BindTexture(1, Texture);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    // Stage 2 adds the third texture; the cube map's index is no texture index.
    BindTexture(2, Texture3);
  } else {
    d->SetTexture(1, nullptr);
  }
  // The device's lighting is off on this path, so the material's emissive colour (the red of a
  // highlighted piece) is added here, as lighting would add it; a material without one leaves
  // the stage off and the piece as the normal map lights it.
  const D3DCOLOR glow = Material ? emissiveFactor(*Material) : 0xFF000000u;
  // The top byte is always set, so only the three colour channels tell whether there is a glow.
  if (glow & 0xFFFFFF) {
    d->SetRenderState(D3DRS_TEXTUREFACTOR, glow);
    d->SetTextureStageState(kGlowStage, D3DTSS_COLOROP, D3DTOP_ADD);
    d->SetTextureStageState(kGlowStage, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    d->SetTextureStageState(kGlowStage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    // Passes the alpha of the stage below through, so that the factor's full alpha does not take
    // its place.
    d->SetTextureStageState(kGlowStage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(kGlowStage, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  } else {
    // The subset before may have switched the stage on.
    d->SetTextureStageState(kGlowStage, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }
}

// Fills the stages from 0 without a gap, the cube map last. With all three the base is on 0, the
// third texture on 1 and the cube map on 2; without the third the cube map is on 1, and alone it
// is on 0.
void TD3DMesh::SetPlainTextures(int32_t Texture, int32_t Texture2, int32_t Texture3) {
  IDirect3DDevice8* d = Engine_.Device;
  if (TexturingBlock) d->ApplyStateBlock(TexturingBlock);
  DWORD stage = 0;
  if (Texture2 >= 0) {
    if (Texture >= 0) {
      BindTexture(0, Texture);
      stage = 1;
      if (Texture3 >= 0) {
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        BindTexture(1, Texture3);
        stage = 2;
      } else {
        // Stage 2 may still hold a texture from an earlier draw, and the block applied above
        // leaves the stage on.
        d->SetTexture(2, nullptr);
      }
    } else {
      d->SetTexture(1, nullptr);
    }
    BindCubicEnv(stage, Texture2);
    // The device works out the reflection vector for each vertex; a cube map is looked up by
    // direction, hence three coordinates.
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
  } else {
    if (Texture >= 0) {
      BindTexture(0, Texture);
      stage = 1;
    }
    // Without a base texture the third one moves to stage 0; with neither, stage 0 is emptied.
    if (Texture3 >= 0)
      BindTexture(stage, Texture3);
    else
      d->SetTexture(stage, nullptr);
    d->SetTexture(2, nullptr);
  }
}

}  // namespace korvane::d3d8
