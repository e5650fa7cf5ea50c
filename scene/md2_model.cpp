/*
 * Turns the bytes of an MD2 file into ready triangle lists, uploads the list for a given time into
 * one mesh, draws it and derives a shadow mesh from it. Parsing fills FrameTriangles with one
 * entry per key frame and a last one that BuildMesh overwrites with each blend. Render and
 * RenderPass call BuildMesh themselves, while CloneMesh works on whatever Mesh was built last, so
 * a shadow copy needs a build for the wanted time first. Instances of a model share that mesh and
 * LastTime, so a build for one replaces the pose of another.
 */
#include "scene/md2_model.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/mesh_tools.h"
#include "platform/settings/paths.h"

namespace korvane::engine {

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// Counts up before returning, so the first stamp is 1 and differs from the 0 a new model starts
// with.
uint32_t NewFramesStamp() {
  static std::atomic<uint32_t> last{0};
  return ++last;
}

template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The whole part of a time (times are never negative when they get here).
int32_t wholePart(float t) { return int32_t(std::floor(t)); }

// The upper bound is applied first, so a count of 0 gives -1 and then 0, not a negative index.
int32_t clampFrame(int32_t f, int32_t count) {
  if (f > count - 1) f = count - 1;
  return f < 0 ? 0 : f;
}

// The frame BuildMesh copies for a whole-number time.
int32_t wholeFrame(float t, int32_t count) {
  // Rounds to the nearest frame: 2.00005 gives 2, and 2.6, which GetTriangles may pass while
  // Interpolate is off, gives 3.
  return clampFrame(t <= 0 ? 0 : int32_t(std::lround(t)), count);
}

D3DXVECTOR3 position(const TModelVertex& v) { return {v.X, v.Y, v.Z}; }

}  // namespace

TQuakeModel::TQuakeModel() : TRefObject("") {
  Material = MakeMaterial(ColorValue(1, 1, 1, 1), ColorValue(1, 1, 1, 1), ColorValue(1, 1, 1, 1),
                          ColorValue(0, 0, 0, 1), 40.0f);
  RecordStateBlocks();
}

TQuakeModel::~TQuakeModel() { Destroy(); }

void TQuakeModel::Destroy() {
  // The new stamp tells instances that what they kept of the old triangles is out of date. Header
  // keeps its counts; Empty() becomes true through the cleared Frames.
  FramesStamp = NewFramesStamp();
  Frames.clear();
  GLCommands.clear();
  GLCommandCount = 0;
  FrameTriangles.clear();
  Indices.clear();
  release(DrawStates);
  release(SavedStates);
  release(Mesh);
  release(ShadowMesh);
  release(SpareShadowMesh);
  CurrentFrame = -1;
  LastTime = -1.0f;
  CornerGroup.clear();
  GroupFirstCorner.clear();
  ShadowCorners.clear();
}

// ---- Loading

bool TQuakeModel::LoadFromFile(const std::string& AName) {
  std::vector<uint8_t> bytes;
  const std::string path = settings::FindFileNoCase(settings::ProgramDir(), "Data/" + AName);
  // A file in Data wins over the pack entry of the same name; if it is found but cannot be opened,
  // the pack is not tried.
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    settings::ReadAll(in, bytes);
  } else if (!ReadPackedFile(AName, bytes)) {
    return false;
  }
  Name = AName.substr(0, MaxNameLength);
  // The length test comes first so that memcmp does not read past a shorter buffer.
  if (bytes.size() < 4 || std::memcmp(bytes.data(), "IDP2", 4) != 0) return false;
  std::string error;
  if (ParseMD2(bytes.data(), bytes.size(), error)) return true;
  if (TheEngine) TheEngine->Log("MD2 model " + Name + " not loaded: " + error);
  return false;
}

bool TQuakeModel::ParseMD2(const uint8_t* Data, std::size_t Size, std::string& Error) {
  // The old meshes must go before new data arrives: BuildMesh reuses an existing Mesh without
  // checking its size, and their face counts belong to the previous file.
  Indices.clear();
  FramesStamp = NewFramesStamp();
  FrameTriangles.clear();
  release(Mesh);
  release(ShadowMesh);
  release(SpareShadowMesh);
  CurrentFrame = -1;
  LastTime = -1.0f;
  CornerGroup.clear();
  GroupFirstCorner.clear();
  ShadowCorners.clear();
  TMD2Data data;
  const bool read = ReadMD2(Data, Size, ScaleFactor, data, Error);
  Header = data.Header;
  Frames = std::move(data.Frames);
  GLCommands = std::move(data.GLCommands);
  GLCommandCount = int32_t(GLCommands.size());
  if (!read) return false;

  const TMD2Header& h = Header;
  // The extra entry is the blend target: with 10 frames, entries 0 to 9 hold key frames and entry
  // 10 is merely sized by BuildFrameTriangles.
  FrameTriangles.resize(std::size_t(h.NumFrames) + 1);
  for (int32_t f = 0; f <= h.NumFrames; ++f) BuildFrameTriangles(f);
  Indices.resize(std::size_t(h.NumTriangles) * 3);
  // Corners are not shared between triangles, so the index list simply counts up.
  for (std::size_t i = 0; i < Indices.size(); ++i) Indices[i] = uint16_t(i);
  BuildWeldGroups();
  return true;
}

void TQuakeModel::BuildWeldGroups() {
  const std::size_t corners = std::size_t(std::max(Header.NumTriangles, 0)) * 3;
  // This number is one past the last file vertex, which is why groupOf below has one element more
  // than the file has vertices.
  const int32_t unfilled = Header.NumVertices;  // the file vertex of corners no command fills
  std::vector<int32_t> fileVertex(corners, unfilled);
  // The corners in the order BuildFrameTriangles stores them.
  std::size_t next = 0;
  if (GLCommandCount > 0)
    forEachCommandTriangle(GLCommands, corners / 3,
                           [&](const TGLVertex& a, const TGLVertex& b, const TGLVertex& c, bool odd) {
                             // Must match the corner order in BuildFrameTriangles: b, c, a for odd
                             // triangles and c, b, a for the others. Otherwise groups would name
                             // the wrong corners.
                             fileVertex[next++] = (odd ? b : c).VertexIndex;
                             fileVertex[next++] = (odd ? c : b).VertexIndex;
                             fileVertex[next++] = a.VertexIndex;
                           });
  std::vector<uint32_t> groupOf(std::size_t(unfilled) + 1, UINT32_MAX);
  CornerGroup.resize(corners);
  GroupFirstCorner.clear();
  for (std::size_t c = 0; c < corners; ++c) {
    uint32_t& g = groupOf[std::size_t(fileVertex[c])];
    // Groups are numbered in order of first appearance. File vertices 7, 3, 7 give groups 0, 1, 0
    // with first corners 0 and 1, and so ShadowCorners 0, 1, 0.
    if (g == UINT32_MAX) {
      g = uint32_t(GroupFirstCorner.size());
      GroupFirstCorner.push_back(uint32_t(c));
    }
    CornerGroup[c] = g;
  }
  ShadowCorners.resize(corners);
  for (std::size_t c = 0; c < corners; ++c) ShadowCorners[c] = GroupFirstCorner[CornerGroup[c]];
}

void TQuakeModel::BuildFrameTriangles(int32_t F) {
  if (F < 0 || F >= int32_t(FrameTriangles.size())) return;
  FramesStamp = NewFramesStamp();
  TModelFrame& out = FrameTriangles[std::size_t(F)];
  // Triangles that no command fills stay all zero, collapsed to a point at the origin, which lets
  // their corners share one weld group.
  out.assign(std::size_t(std::max(Header.NumTriangles, 0)), TModelTriangle{});
  if (F >= FrameCount()) return;  // the blend entry
  if (GLCommandCount == 0) {
    // Once per model, not once per frame.
    if (!MessageShown && TheEngine) {
      MessageShown = true;
      TheEngine->ShowMessage(("No GLCommands found in " + Name).substr(0, 123));
    }
    return;
  }
  const std::vector<TMD2Vertex>& verts = Frames[std::size_t(F)].Vertices;
  std::size_t next = 0;
  auto vertexOf = [&](const TGLVertex& g) {
    TModelVertex v;
    const TMD2Vertex& src = verts[std::size_t(g.VertexIndex)];
    v.X = src.X;
    v.Y = src.Y;
    v.Z = src.Z;
    v.U = g.S;
    v.V = g.T;
    return v;
  };
  forEachCommandTriangle(GLCommands, out.size(), [&](const TGLVertex& ga, const TGLVertex& gb,
                                                      const TGLVertex& gc, bool odd) {
    TModelVertex a = vertexOf(ga);
    TModelVertex b = vertexOf(gb);
    TModelVertex cc = vertexOf(gc);
    // The cross product of two edges gives one normal for the whole face; it is not scaled to unit
    // length here.
    D3DXVECTOR3 n = VecCross(VecSub(position(b), position(a)), VecSub(position(cc), position(a)));
    TModelTriangle& t = out[next++];
    // The order b, c, a is a rotation of a, b, c and keeps its winding. The order c, b, a reverses
    // it, so there the normal is negated to stay in step with the stored corners.
    if (odd) {
      t.V[0] = b;
      t.V[1] = cc;
      t.V[2] = a;
    } else {
      n = VecScale(n, -1.0f);
      t.V[0] = cc;
      t.V[1] = b;
      t.V[2] = a;
    }
    for (TModelVertex& v : t.V) {
      v.NX = n.x;
      v.NY = n.y;
      v.NZ = n.z;
    }
  });
}

// ---- The mesh

void TQuakeModel::BuildMesh(int32_t FrameA, int32_t FrameB, float Time) {
  if (Empty()) return;
  // Compares the time alone; FrameA and FrameB take no part, so another pair at the same time
  // keeps the mesh. The Mesh test lets a failed creation be tried again.
  if (std::fabs(Time - LastTime) < 0.00001f && Mesh) return;
  // From the first build on, GetTriangles blends between frames too; before that it rounds to a
  // whole frame.
  Interpolate = true;
  LastTime = Time;
  const int32_t frames = FrameCount();
  // Time 3.25 gives w = 0.25 and, with both frames -1, a = 3 and b = 4: a quarter of the way from
  // frame 3 to frame 4.
  const float w = Time - std::floor(Time);
  if (w <= 0.0001f) {
    CurrentFrame = wholeFrame(Time, frames);
  } else {
    int32_t a = FrameA == -1 ? wholePart(Time) : FrameA;
    int32_t b = FrameB == -1 ? a + 1 : FrameB;
    a = clampFrame(a, frames);
    // Past the end the last frame is held rather than wrapped: with 10 frames, time 9.5 blends 9
    // with 9. A loop back to the start needs FrameB = 0 from the caller.
    if (b > frames - 1) b = a;
    b = clampFrame(b, frames);
    const TModelFrame& fa = FrameTriangles[std::size_t(a)];
    const TModelFrame& fb = FrameTriangles[std::size_t(b)];
    TModelFrame& blend = FrameTriangles[std::size_t(frames)];
    for (std::size_t i = 0; i < blend.size(); ++i)
      for (int j = 0; j < 3; ++j) {
        const TModelVertex& va = fa[i].V[j];
        const TModelVertex& vb = fb[i].V[j];
        TModelVertex& o = blend[i].V[j];
        o.X = va.X + (vb.X - va.X) * w;
        o.Y = va.Y + (vb.Y - va.Y) * w;
        o.Z = va.Z + (vb.Z - va.Z) * w;
        o.NX = va.NX + (vb.NX - va.NX) * w;
        o.NY = va.NY + (vb.NY - va.NY) * w;
        o.NZ = va.NZ + (vb.NZ - va.NZ) * w;
        // Texture coordinates come from the commands, which are the same for every frame, so they
        // need no blending.
        o.U = va.U;
        o.V = va.V;
      }
    CurrentFrame = frames;
  }
  // The shadow mesh shows the previous pose. Clearing the pointer makes CloneMesh build a new one,
  // and the old mesh is kept as the spare that WeldByGroups may refill.
  if (ShadowMesh) {
    release(SpareShadowMesh);
    SpareShadowMesh = ShadowMesh;
    ShadowMesh = nullptr;
  }
  const DWORD faces = DWORD(TriangleCount());
  d3d9::IDirect3DDevice9* device = engineDevice();
  // Created once and refilled afterwards. The indices are written just here because the triangle
  // order does not change with time.
  if (!Mesh) {
    if (!device || FAILED(D3DXCreateMeshFVF(faces, faces * 3, D3DXMESH_MANAGED, MD2VertexFormat,
                                            device, &Mesh))) {
      Mesh = nullptr;
      return;
    }
    void* indices = nullptr;
    if (SUCCEEDED(Mesh->LockIndexBuffer(0, &indices))) {
      std::memcpy(indices, Indices.data(), Indices.size() * sizeof(uint16_t));
      Mesh->UnlockIndexBuffer();
    }
  }
  void* vertices = nullptr;
  if (SUCCEEDED(Mesh->LockVertexBuffer(0, &vertices))) {
    const TModelFrame& frame = FrameTriangles[std::size_t(CurrentFrame)];
    std::memcpy(vertices, frame.data(), frame.size() * sizeof(TModelTriangle));
    Mesh->UnlockVertexBuffer();
    ++MeshBuilds;
  }
}

int32_t TQuakeModel::Render(int32_t FrameA, int32_t FrameB, float Time,
                            const D3DMATERIAL9* AMaterial, float Transparency) {
  d3d9::IDirect3DDevice9* d = engineDevice();
  if (!d || Empty()) return 0;
  BuildMesh(FrameA, FrameB, Time);
  if (!Mesh) return 0;
  // Capture reads the device's present values into the block, and the Apply after drawing puts
  // them back. The material is not among the recorded states, so it stays set.
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();
  D3DMATERIAL9 m = AMaterial ? *AMaterial : Material;
  // Must follow DrawStates, which turns blending off. A transparency of 0.25 gives a diffuse alpha
  // of 0.75; at 0 or below the material's own alpha is kept.
  if (Transparency > 0) {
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
  if (SavedStates) SavedStates->Apply();
  return TriangleCount();
}

int32_t TQuakeModel::RenderPass(int32_t FrameA, int32_t FrameB, float Time) {
  if (!engineDevice() || Empty()) return 0;
  BuildMesh(FrameA, FrameB, Time);
  if (!Mesh) return 0;
  Mesh->DrawSubset(0);
  return TriangleCount();
}

void TQuakeModel::RecordStateBlocks() {
  d3d9::IDirect3DDevice9* d = engineDevice();
  if (!d) return;
  // Both blocks record the same list: DrawStates keeps these values, SavedStates has them
  // overwritten by Capture. A state that Render changes must be listed here, or it is not restored
  // after the draw.
  for (d3d9::IDirect3DStateBlock9** block : {&SavedStates, &DrawStates}) {
    release(*block);
    d->BeginStateBlock();
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (FAILED(d->EndStateBlock(block))) *block = nullptr;
  }
}

HRESULT TQuakeModel::InvalidateDeviceObjects() {
  // State blocks have to be released before a device reset. The meshes live in managed or system
  // memory and can stay.
  release(DrawStates);
  release(SavedStates);
  return D3D_OK;
}

HRESULT TQuakeModel::RestoreDeviceObjects() {
  RecordStateBlocks();
  return D3D_OK;
}

// ---- Copies of the geometry

void TQuakeModel::GetTriangles(TTriangleArray& Triangles, float Time) const {
  Triangles.clear();
  if (!engineDevice() || Empty()) return;
  const int32_t frames = FrameCount();
  Triangles.resize(std::size_t(TriangleCount()));
  const float w = Time - std::floor(Time);
  // The same threshold as in BuildMesh, so both switch from copying to blending at the same time.
  // The pair is taken from Time alone; explicit frames given to BuildMesh are not considered.
  const bool blend = Interpolate && w > 0.0001f;
  int32_t a = blend ? clampFrame(wholePart(Time), frames) : wholeFrame(Time, frames);
  int32_t b = a + 1 > frames - 1 ? a : a + 1;
  const TModelFrame& fa = FrameTriangles[std::size_t(a)];
  const TModelFrame& fb = FrameTriangles[std::size_t(b)];
  for (std::size_t i = 0; i < Triangles.size(); ++i)
    for (int j = 0; j < 3; ++j) {
      const D3DXVECTOR3 pa = position(fa[i].V[j]);
      Triangles[i].Corners[j] =
          blend ? VecAdd(pa, VecScale(VecSub(position(fb[i].V[j]), pa), w)) : pa;
    }
}

namespace {

bool samePlace(const TModelVertex& a, const TModelVertex& b) {
  return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
}

uint32_t placeHash(const TModelVertex& v) {
  uint32_t h = 2166136261u;
  for (float f : {v.X, v.Y, v.Z}) {
    f += 0.0f;  // -0 and 0 are one place
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    h = (h ^ bits) * 16777619u;
    // Folds high bits into the low ones, since the table position is taken from the low bits.
    h ^= h >> 15;
  }
  return h;
}

}  // namespace

bool TQuakeModel::WeldByGroups(d3d9::IDirect3DDevice9* Device) {
  const std::size_t corners = CornerGroup.size();
  // The welded mesh has 16-bit indices, hence the limit on corners. Mesh must exist, which
  // CloneMesh checks before calling.
  if (corners == 0 || corners != Mesh->GetNumVertices() || corners > 65535) return false;
  void* data = nullptr;
  if (FAILED(Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return false;
  const auto* v = static_cast<const TModelVertex*>(data);
  // Every corner must stand where its group's first corner stands (a NaN never does).
  for (std::size_t c = 0; c < corners; ++c)
    if (!samePlace(v[c], v[GroupFirstCorner[CornerGroup[c]]])) {
      Mesh->UnlockVertexBuffer();
      return false;
    }
  // Groups in the order of their first corners; a group at a place taken before joins the
  // vertex kept there, as the mesh library's weld keeps the first of coincident vertices.
  const std::size_t groups = GroupFirstCorner.size();
  // A power of two lets a mask replace the modulo, and at least twice as many places as groups
  // guarantees a free one, so probing ends. For 300 groups the size becomes 1024, as 512 is below
  // 600.
  std::size_t size = 16;
  while (size < 2 * groups) size *= 2;
  WeldTable.assign(size, UINT32_MAX);
  WeldTarget.resize(groups);
  WeldKept.clear();
  for (std::size_t g = 0; g < groups; ++g) {
    const TModelVertex& p = v[GroupFirstCorner[g]];
    std::size_t at = placeHash(p) & (size - 1);
    // Linear probing: a taken place with a different position moves the search on by one, wrapping
    // at the end of the table. Entries are indices into WeldKept.
    while (WeldTable[at] != UINT32_MAX && !samePlace(v[WeldKept[WeldTable[at]]], p))
      at = (at + 1) & (size - 1);
    if (WeldTable[at] == UINT32_MAX) {
      WeldTable[at] = uint32_t(WeldKept.size());
      WeldKept.push_back(GroupFirstCorner[g]);
    }
    WeldTarget[g] = WeldTable[at];
  }
  ID3DXMesh* welded = nullptr;
  bool done = false;
  // A buffer is refilled only when face count, vertex count and format all match; poses in which
  // different groups coincide can change the vertex count.
  if (SpareShadowMesh && SpareShadowMesh->GetNumFaces() == corners / 3 &&
      SpareShadowMesh->GetNumVertices() == WeldKept.size() && SpareShadowMesh->GetFVF() == Mesh->GetFVF()) {
    welded = SpareShadowMesh;
    SpareShadowMesh = nullptr;
  } else if (FAILED(D3DXCreateMeshFVF(DWORD(corners / 3), DWORD(WeldKept.size()), D3DXMESH_SYSTEMMEM,
                                       Mesh->GetFVF(), Device, &welded))) {
    welded = nullptr;
  }
  if (welded) {
    void* out = nullptr;
    void* indices = nullptr;
    if (SUCCEEDED(welded->LockVertexBuffer(0, &out))) {
      auto* o = static_cast<TModelVertex*>(out);
      // The whole vertex is copied, so the normal and texture coordinates of the first corner
      // stand for all corners merged into it.
      for (std::size_t k = 0; k < WeldKept.size(); ++k) o[k] = v[WeldKept[k]];
      welded->UnlockVertexBuffer();
      if (SUCCEEDED(welded->LockIndexBuffer(0, &indices))) {
        auto* i = static_cast<uint16_t*>(indices);
        // Goes from corner to group to kept vertex. The face count stays the same, even for
        // triangles whose corners merge.
        for (std::size_t c = 0; c < corners; ++c) i[c] = uint16_t(WeldTarget[CornerGroup[c]]);
        welded->UnlockIndexBuffer();
        done = true;
      }
    }
  }
  // Mesh stays locked until here because v points into its buffer during the copy.
  Mesh->UnlockVertexBuffer();
  if (!done) {
    release(welded);
    return false;
  }
  ShadowMesh = welded;
  return true;
}

void TQuakeModel::CloneMesh() {
  if (ShadowMesh || !Mesh) return;
  d3d9::IDirect3DDevice9* device = engineDevice();
  // Quality 0 forces the weld even with WeldShadow off.
  const bool weld = WeldShadow || ShadowQuality == 0;
  ShadowWelded = weld;
  if (weld && WeldByGroups(device)) return;
  // Reached without a weld request or when the group weld failed. The plain clone keeps corner
  // order; the mesh library then does any requested weld.
  if (FAILED(Mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, Mesh->GetFVF(), device, &ShadowMesh))) {
    ShadowMesh = nullptr;
    return;
  }
  if (weld) OptimizeMesh(ShadowMesh, kOptimizeWeldAll, 1.0f);
}

// The caller owns the returned mesh and must release it. M is overwritten without a release, so it
// must not hold a mesh still owned.
bool TQuakeModel::CloneCurrentMesh(ID3DXMesh*& M) {
  M = nullptr;
  CloneMesh();
  if (!ShadowMesh) return false;
  if (FAILED(ShadowMesh->CloneMeshFVF(D3DXMESH_MANAGED, Mesh->GetFVF(), engineDevice(), &M))) {
    M = nullptr;
    return false;
  }
  return true;
}

}  // namespace korvane::engine
