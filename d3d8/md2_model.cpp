/*
 * Loads MD2 models from the data pack or the Data folder, unrolls their drawing commands into one
 * flat triangle list per key frame, and draws any moment between two frames through a single mesh.
 * Rendering first picks or blends the lists for the frame value, refills the mesh's vertices when
 * that value has changed, and then draws between a capture and a restore of the device states.
 * Each refill marks the system-memory copy stale, and that copy is renewed only when someone asks
 * for a clone. The engine's creator keeps one model per name, so instances share geometry and
 * mesh.
 */
#include "d3d8/md2_model.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "d3d8/engine.h"
#include "platform/settings/paths.h"

namespace korvane::d3d8 {

namespace {

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The upper limit is applied first, so a count of 0 still ends at 0 rather than -1.
int32_t clampFrame(int32_t f, int32_t count) {
  if (f > count - 1) f = count - 1;
  return f < 0 ? 0 : f;
}

// The key frames and blend weight a frame value shows: a fraction below 0.01 shows the key frame
// itself, any other blends the frame below toward the one above (the last frame with itself).
struct FrameChoice {
  int32_t Lower = 0, Upper = 0;
  float Fraction = 0;
};
FrameChoice chooseFrames(float frame, int32_t count) {
  if (!(frame > 0)) frame = 0;  // negative and NaN values show the first frame
  const float whole = std::floor(frame);
  FrameChoice c;
  c.Fraction = frame - whole;
  if (c.Fraction < 0.01f) c.Fraction = 0;
  // The comparison is made in float before the cast, because converting a float too large for
  // int32_t is undefined.
  c.Lower = clampFrame(whole >= float(count) ? count - 1 : int32_t(whole), count);
  c.Upper = c.Lower + 1 > count - 1 ? c.Lower : c.Lower + 1;
  return c;
}

D3DXVECTOR3 position(const TVertexNormalTex& v) { return {v.X, v.Y, v.Z}; }

}  // namespace

TQuakeModel::TQuakeModel(TEngine& AEngine) : Engine_(AEngine) {
  Material.Diffuse = {1, 1, 1, 1};
  Material.Ambient = {1, 1, 1, 1};
  Material.Specular = {0, 0, 0, 1};
  Material.Emissive = {0, 0, 0, 1};
  Material.Power = 0;
  // Without a device this records nothing, and the blocks wait for RestoreDeviceObjects.
  RecordStateBlocks();
}

TQuakeModel::~TQuakeModel() {
  InvalidateDeviceObjects();
  Clear();
}

void TQuakeModel::Clear() {
  Loaded = false;
  Header = TMD2Header{};
  GLCommands.clear();
  PrimitiveCount = 0;
  Frames.clear();
  FrameTriangles.clear();
  // The mesh is sized for the old model's triangle count, so it has to go along with the geometry;
  // the next BuildFrameMesh makes a new one.
  release(Mesh);
  release(SystemMesh);
  MeshSlot = -1;
  MeshFrame = -1.0f;
}

// ---- Loading

bool TQuakeModel::LoadFromFile(const std::string& AName) {
  // The data pack comes before the folder.
  std::vector<uint8_t> bytes;
  // A pack entry wins outright: the folder is not tried even when reading the entry yields
  // nothing, and the size check below then rejects the empty buffer.
  const int32_t entry = engine::FindPakEntry(Engine_.PakIndex, AName);
  if (entry >= 0) {
    engine::ReadPakEntry(settings::ProgramDir(), Engine_.PakIndex, AName, bytes);
  } else {
    const std::string path = settings::FindFileNoCase(settings::ProgramDir(), "Data/" + AName);
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Name = AName.substr(0, 255);
  // Data without the MD2 signature is refused without a log line. ParseMD2, and with it Clear, has
  // not run yet, so a model loaded earlier stays in place.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "IDP2", 4) != 0) return false;
  std::string error;
  if (ParseMD2(bytes.data(), bytes.size(), error)) return true;
  Engine_.Log("MD2 model " + Name + " not loaded: " + error);
  return false;
}

bool TQuakeModel::ParseMD2(const uint8_t* Data, std::size_t Size, std::string& Error) {
  // Clearing first means a failed read leaves an empty model, not a mix of old and new data.
  Clear();
  engine::TMD2Data data;
  if (!engine::ReadMD2(Data, Size, 1.0f, data, Error)) return false;
  Header = data.Header;
  Frames = std::move(data.Frames);
  GLCommands = std::move(data.GLCommands);
  PrimitiveCount = int32_t(GLCommands.size());
  // The extra list at the end is the scratch space into which BuildFrameMesh blends; it is sized
  // here so that drawing allocates nothing for it.
  FrameTriangles.resize(Frames.size() + 1);
  for (int32_t f = 0; f <= FrameCount(); ++f) BuildFrameTriangles(f);
  // Triangles share no vertices, because each carries its own normal and texture coordinates, so
  // index i is simply i.
  for (std::size_t i = 0; i < IndexList.size(); ++i) IndexList[i] = uint16_t(i);
  Loaded = true;
  return true;
}

void TQuakeModel::BuildFrameTriangles(int32_t F) {
  if (F < 0 || F >= int32_t(FrameTriangles.size())) return;
  TModelFrame& out = FrameTriangles[std::size_t(F)];
  // Triangles that the commands do not deliver keep all corners at zero and cover no pixels.
  out.assign(std::size_t(std::max(Header.NumTriangles, 0)), TModelTriangle{});
  if (F >= FrameCount() || GLCommands.empty()) return;  // the scratch list is only sized
  const std::vector<engine::TMD2Vertex>& verts = Frames[std::size_t(F)].Vertices;
  auto vertexOf = [&](const engine::TGLVertex& g) {
    const engine::TMD2Vertex& src = verts[std::size_t(g.VertexIndex)];
    return TVertexNormalTex{src.X, src.Y, src.Z, {0, 0, 0}, g.S, g.T};
  };
  std::size_t next = 0;
  // The corner order of the current build, so one file shows the same faces in both; the normal
  // of each triangle's plane, facing the side its winding shows.
  engine::forEachCommandTriangle(
      GLCommands, out.size(),
      [&](const engine::TGLVertex& ga, const engine::TGLVertex& gb, const engine::TGLVertex& gc,
          bool odd) {
        const TVertexNormalTex a = vertexOf(ga), b = vertexOf(gb), c = vertexOf(gc);
        // The normal matches the stored corner order in both branches. For a = (0,0,0), b =
        // (1,0,0), c = (0,1,0) the cross product is (0,0,1). The odd order b, c, a is only a
        // rotation and keeps it; the even order c, b, a reverses the winding, so the normal is
        // negated to (0,0,-1).
        D3DXVECTOR3 n, ab = position(b) - position(a), ac = position(c) - position(a);
        d3dx8::D3DXVec3Cross(&n, &ab, &ac);
        TModelTriangle& t = out[next++];
        if (odd) {
          t.V[0] = b;
          t.V[1] = c;
          t.V[2] = a;
        } else {
          n = -n;
          t.V[0] = c;
          t.V[1] = b;
          t.V[2] = a;
        }
        d3dx8::D3DXVec3Normalize(&n, &n);
        // All three corners get the plane's normal, which gives flat shading within a key frame.
        for (TVertexNormalTex& v : t.V) v.Normal = {n.x, n.y, n.z};
      });
}

// ---- The mesh

void TQuakeModel::BuildFrameMesh(float Frame) {
  // An unchanged frame value costs no refill, so instances showing the same moment share one fill.
  // The test needs Mesh as well: after a failed creation the next call tries again.
  if (Mesh && std::fabs(Frame - MeshFrame) < 0.00001f) return;
  if (Empty()) return;
  // From here on GetFrameTriangles blends too, so its triangles match what is drawn.
  Interpolation = true;
  MeshFrame = Frame;
  const int32_t frames = FrameCount();
  const FrameChoice c = chooseFrames(Frame, frames);
  // A key frame is uploaded straight from its own list, without a pass through the scratch list.
  if (c.Fraction == 0) {
    MeshSlot = c.Lower;
  } else {
    const TModelFrame& lower = FrameTriangles[std::size_t(c.Lower)];
    const TModelFrame& upper = FrameTriangles[std::size_t(c.Upper)];
    TModelFrame& blend = FrameTriangles[std::size_t(frames)];
    const float w = c.Fraction;
    for (std::size_t i = 0; i < blend.size(); ++i)
      for (int j = 0; j < 3; ++j) {
        const TVertexNormalTex& l = lower[i].V[j];
        const TVertexNormalTex& u = upper[i].V[j];
        TVertexNormalTex& o = blend[i].V[j];
        // At weight 0.25, a coordinate going from 2 to 6 becomes 3. Blended normals come out
        // shorter than 1; the NORMALIZENORMALS state corrects that at draw time.
        o.X = l.X + (u.X - l.X) * w;
        o.Y = l.Y + (u.Y - l.Y) * w;
        o.Z = l.Z + (u.Z - l.Z) * w;
        o.Normal.x = l.Normal.x + (u.Normal.x - l.Normal.x) * w;
        o.Normal.y = l.Normal.y + (u.Normal.y - l.Normal.y) * w;
        o.Normal.z = l.Normal.z + (u.Normal.z - l.Normal.z) * w;
        // Texture coordinates come from the commands and not from the frame, so lower and upper
        // hold the same values.
        o.Tu = l.Tu;
        o.Tv = l.Tv;
      }
    MeshSlot = frames;
  }
  SystemMeshStale_ = true;
  const DWORD faces = DWORD(TriangleCount());
  // The mesh is created once per loaded model and afterwards only refilled. It lives in the
  // managed pool, which survives a device reset, so InvalidateDeviceObjects need not release it.
  if (!Mesh) {
    if (!Engine_.Device ||
        FAILED(d3dx8::D3DXCreateMeshFVF(faces, faces * 3, d3dx8::D3DXMESH_MANAGED, MD2MeshFormat,
                                        Engine_.Device, &Mesh))) {
      Mesh = nullptr;
      return;
    }
    BYTE* indices = nullptr;
    if (SUCCEEDED(Mesh->LockIndexBuffer(0, &indices))) {
      // The indices are the same for every frame, so they are written only at creation.
      std::memcpy(indices, IndexList.data(), std::size_t(faces) * 3 * sizeof(uint16_t));
      Mesh->UnlockIndexBuffer();
    }
  }
  BYTE* vertices = nullptr;
  if (SUCCEEDED(Mesh->LockVertexBuffer(0, &vertices))) {
    const TModelFrame& source = FrameTriangles[std::size_t(MeshSlot)];
    // The lists are copied as raw bytes, so TModelTriangle must stay three vertices laid out
    // exactly as MD2MeshFormat describes.
    std::memcpy(vertices, source.data(), source.size() * sizeof(TModelTriangle));
    Mesh->UnlockVertexBuffer();
    ++MeshFills;
  }
}

void TQuakeModel::Render(const D3DMATERIAL8* AMaterial, float Frame, float Transparency) {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return;
  BuildFrameMesh(Frame);
  if (!Mesh) return;
  if (SaveStateBlock) d->CaptureStateBlock(SaveStateBlock);
  if (DrawStateBlock) d->ApplyStateBlock(DrawStateBlock);
  // A copy is used so that the alpha change below does not reach the caller's material or the
  // model's own.
  D3DMATERIAL8 m = AMaterial ? *AMaterial : Material;
  if (Transparency > 0) {
    // A transparency of 0.3 gives alpha 0.7, so the pixel becomes 0.7 of the model plus 0.3 of the
    // scene. Every state changed in this branch is also recorded in SaveStateBlock, so the final
    // apply undoes it; a new one must be added to RecordStateBlocks.
    m.Diffuse.a = 1 - Transparency;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  }
  d->SetMaterial(&m);
  Mesh->DrawSubset(0);
  if (SaveStateBlock) d->ApplyStateBlock(SaveStateBlock);
}

void TQuakeModel::RecordStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return;
  // Old tokens are deleted first, so a second recording leaks no block on the device.
  for (DWORD* block : {&SaveStateBlock, &DrawStateBlock}) {
    if (*block) d->DeleteStateBlock(*block);
    *block = 0;
    d->BeginStateBlock();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // An instance's world matrix carries its small scale, which lengthens the normals as many
    // times: unnormalised, every face toward a light would saturate and the creature show no
    // shading.
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    // A token of 0 makes Render skip the block, so a failed recording does not stop the drawing.
    if (FAILED(d->EndStateBlock(block))) *block = 0;
  }
}

HRESULT TQuakeModel::InvalidateDeviceObjects() {
  for (DWORD* block : {&DrawStateBlock, &SaveStateBlock}) {
    if (*block && Engine_.Device) Engine_.Device->DeleteStateBlock(*block);
    *block = 0;
  }
  return 0;
}

HRESULT TQuakeModel::RestoreDeviceObjects() {
  RecordStateBlocks();
  return 0;
}

// ---- Copies of the geometry

void TQuakeModel::GetFrameTriangles(float Frame, TTriangleArray& Triangles) const {
  // Without a device the caller's array is left as it was, whereas an empty model clears it.
  if (!Engine_.Device) return;
  if (Empty()) {
    Triangles.clear();
    return;
  }
  Triangles.resize(std::size_t(TriangleCount()));
  const int32_t frames = FrameCount();
  FrameChoice c;
  if (Interpolation) {
    c = chooseFrames(Frame, frames);
  } else {
    // Before any draw: the nearest key frame.
    c.Lower = c.Upper = clampFrame(int32_t(std::nearbyint(Frame > 0 ? Frame : 0)), frames);
  }
  const TModelFrame& lower = FrameTriangles[std::size_t(c.Lower)];
  const TModelFrame& upper = FrameTriangles[std::size_t(c.Upper)];
  for (std::size_t i = 0; i < Triangles.size(); ++i)
    for (int j = 0; j < 3; ++j) {
      const D3DXVECTOR3 l = position(lower[i].V[j]);
      const D3DXVECTOR3 p = c.Fraction == 0 ? l : l + (position(upper[i].V[j]) - l) * c.Fraction;
      Triangles[i].Corners[j] = {p.x, p.y, p.z};
    }
}

namespace {

// Copies the vertices (and indices) of one mesh into another of the same sizes; false when they
// differ or a lock fails.
bool copyMesh(ID3DXMesh* from, ID3DXMesh* to) {
  // Equal counts and vertex format make the byte copy below fit. Only vertices are moved, so the
  // target must already hold the same indices.
  if (from->GetNumVertices() != to->GetNumVertices() ||
      from->GetNumFaces() != to->GetNumFaces() || from->GetFVF() != to->GetFVF())
    return false;
  BYTE* src = nullptr;
  BYTE* dst = nullptr;
  bool done = false;
  if (SUCCEEDED(from->LockVertexBuffer(D3DLOCK_READONLY, &src))) {
    if (SUCCEEDED(to->LockVertexBuffer(0, &dst))) {
      std::memcpy(dst, src, std::size_t(from->GetNumVertices()) * from->GetNumBytesPerVertex());
      to->UnlockVertexBuffer();
      done = true;
    }
    from->UnlockVertexBuffer();
  }
  return done;
}

}  // namespace

void TQuakeModel::CloneMesh() {
  if (!Mesh) return;
  if (SystemMesh && !SystemMeshStale_) return;
  // The copy is refilled in place while it has the mesh's sizes (the indices never change).
  if (SystemMesh && copyMesh(Mesh, SystemMesh)) {
    SystemMeshStale_ = false;
    return;
  }
  // Reached when there is no copy yet or the refill failed. If cloning fails too, the stale flag
  // stays set and the next call tries again.
  release(SystemMesh);
  if (FAILED(Mesh->CloneMeshFVF(d3dx8::D3DXMESH_SYSTEMMEM, Mesh->GetFVF(), Engine_.Device,
                                &SystemMesh)))
    SystemMesh = nullptr;
  else
    SystemMeshStale_ = false;
}

// The caller owns M and may pass null or the mesh from an earlier call, which is refilled in place
// if it fits and otherwise released and replaced. When no system copy can be had, M is left
// untouched; when the final clone fails, it is null.
bool TQuakeModel::CloneCurrentMesh(ID3DXMesh*& M) {
  CloneMesh();
  if (!SystemMesh) return false;
  if (M && copyMesh(SystemMesh, M)) return true;
  release(M);
  if (FAILED(
          SystemMesh->CloneMeshFVF(d3dx8::D3DXMESH_MANAGED, Mesh->GetFVF(), Engine_.Device, &M))) {
    M = nullptr;
    return false;
  }
  return true;
}

// ---- The engine's model list

TMD2File::TMD2File(TEngine& AEngine, const std::string& AName)
    : Name(AName.substr(0, 255)), Model(AEngine) {}

namespace {

// These rows take a slot that is in use; none of them checks for an empty one.
void freeFile(TEngine& e, int32_t i) { delete e.MD2Files[std::size_t(i)]; }
std::string fileName(const TEngine& e, int32_t i) { return e.MD2Files[std::size_t(i)]->Name; }
void invalidateFile(TEngine& e, int32_t i) {
  e.MD2Files[std::size_t(i)]->Model.InvalidateDeviceObjects();
}
HRESULT restoreFile(TEngine& e, int32_t i) {
  return e.MD2Files[std::size_t(i)]->Model.RestoreDeviceObjects();
}

}  // namespace

void FillMD2FileOps(THolderOps& Files) {
  Files.Free = &freeFile;
  Files.Name = &fileName;
  Files.Invalidate = &invalidateFile;
  Files.Restore = &restoreFile;
}

int32_t TEngine::CreateMD2File(const std::string& Name) {
  // A name already listed returns its slot, so a file is read once however many instances use it.
  const int32_t found = FindMD2File(Name);
  if (found >= 0) return found;
  if (OnProgress) OnProgress("Create MD2File " + Name);
  const int32_t slot = TakeFreeSlot(MD2Files);
  auto* file = new TMD2File(*this, Name);
  MD2Files[std::size_t(slot)] = file;
  // A model that does not load keeps its slot, empty: its instances draw nothing.
  file->Model.LoadFromFile(Name);
  // Set here so that GetFrameTriangles blends even before the first draw.
  file->Model.Interpolation = true;
  if (OnProgress) OnProgress("Ok MD2File " + Name);
  return slot;
}

}  // namespace korvane::d3d8
