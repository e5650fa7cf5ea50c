#include "scene/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "engine/engine.h"

namespace korvane::engine {

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

const D3DVECTOR& positionAt(const void* vertices, uint32_t index, int32_t stride) {
  return *reinterpret_cast<const D3DVECTOR*>(static_cast<const uint8_t*>(vertices) +
                                             std::size_t(index) * std::size_t(stride));
}

}  // namespace

// ---- Shadow volume

TD3DShadowVolume::~TD3DShadowVolume() {
  if (VolumeMesh) VolumeMesh->Release();
}

bool TD3DShadowVolume::Build(const void* AVertices, const uint16_t* AIndices, int32_t FaceCount,
                             int32_t Stride, const D3DVECTOR& Light, bool Force, float Length,
                             const uint32_t* Corners, std::size_t CornerCount) {
  (void)Length;
  if (!Force && VecLength(VecSub(Light, LastLight)) < 0.01f && Floor == builtFloor_) return false;
  LastLight = Light;
  builtFloor_ = Floor;
  Reset();
  // The last volume's mesh serves again when the new one fits in it (a walking figure's
  // silhouette changes its edge count from frame to frame); otherwise it goes when Build returns.
  struct KeptMesh {
    ID3DXMesh* Mesh;
    ~KeptMesh() {
      if (Mesh) Mesh->Release();
    }
  } kept{std::exchange(VolumeMesh, nullptr)};
  if (FaceCount < 0 || !AVertices || !AIndices) FaceCount = 0;

  // The number an edge's end goes by: its named vertex when that one stands at its place.
  const auto same = [&](uint32_t i) {
    if (!Corners || i >= CornerCount || Corners[i] >= CornerCount || Corners[i] == i) return i;
    const D3DVECTOR& p = positionAt(AVertices, i, Stride);
    const D3DVECTOR& q = positionAt(AVertices, Corners[i], Stride);
    return p.x == q.x && p.y == q.y && p.z == q.z ? Corners[i] : i;
  };
  const auto collect = [&](bool named) {
    if (!edges_.Begin(std::size_t(FaceCount), UseLinearEdgeSearch)) return false;
    for (int32_t f = 0; f < FaceCount; ++f) {
      const uint32_t i0 = AIndices[3 * f], i1 = AIndices[3 * f + 1], i2 = AIndices[3 * f + 2];
      const D3DVECTOR& p0 = positionAt(AVertices, i0, Stride);
      const D3DVECTOR& p1 = positionAt(AVertices, i1, Stride);
      const D3DVECTOR& p2 = positionAt(AVertices, i2, Stride);
      const D3DXVECTOR3 centre = VecScale(VecAdd(VecAdd(p0, p1), p2), 0.33333334f);
      const D3DXVECTOR3 d = VecNormalize(VecSub(centre, Light));
      const D3DXVECTOR3 n = VecCross(VecSub(p2, p1), VecSub(p1, p0));
      if (VecDot(n, d) < 0) continue;
      const uint32_t a = named ? same(i0) : i0, b = named ? same(i1) : i1, c = named ? same(i2) : i2;
      edges_.Add(a, b);
      edges_.Add(b, c);
      edges_.Add(c, a);
    }
    return true;
  };
  if (!collect(Corners != nullptr)) return false;
  // Two quads of one direction would add up, not cancel: only the own numbers count right then.
  if (Corners && edges_.SameDirectionMet() && !collect(false)) return false;

  const int32_t edgeCount = edges_.Count();
  auto* device = engineDevice();
  const std::size_t vertexTotal = 6 * std::size_t(edgeCount);
  if (!device || edgeCount == 0) return true;
  ID3DXMesh* mesh = nullptr;
  if (kept.Mesh && kept.Mesh->GetNumFaces() >= DWORD(2 * edgeCount) &&
      kept.Mesh->GetNumVertices() >= DWORD(vertexTotal)) {
    mesh = std::exchange(kept.Mesh, nullptr);
  } else {
    // A volume that outgrows its mesh gets a quarter more room, so a silhouette that changes
    // from frame to frame settles in one mesh soon.
    const std::size_t edgeRoom = std::size_t(edgeCount) + (kept.Mesh ? std::size_t(edgeCount) / 4 : 0);
    // Beyond 16-bit vertex numbers the mesh takes 32-bit indices.
    const bool wide = 6 * edgeRoom > 0xFFFF;
    if (D3DXCreateMeshFVF(DWORD(2 * edgeRoom), DWORD(6 * edgeRoom),
                          D3DXMESH_SYSTEMMEM | (wide ? D3DXMESH_32BIT : 0), D3DFVF_XYZ, device, &mesh) < 0)
      return true;
  }
  void *vb = nullptr, *ib = nullptr;
  if (mesh->LockVertexBuffer(0, &vb) < 0) {
    mesh->Release();
    return true;
  }
  if (mesh->LockIndexBuffer(0, &ib) < 0) {
    mesh->UnlockVertexBuffer();
    mesh->Release();
    return true;
  }
  try {
    Vertices.resize(vertexTotal);
    Indices.resize(vertexTotal);
  } catch (const std::bad_alloc&) {
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    mesh->Release();
    return true;
  }
  const bool wideMesh = mesh->GetOptions() & D3DXMESH_32BIT;
  auto* out = static_cast<D3DVECTOR*>(vb);
  BoundsMin = BoundsMax = positionAt(AVertices, edges_.First(0), Stride);
  for (int32_t k = 0; k < edgeCount; ++k) {
    const D3DVECTOR& v1 = positionAt(AVertices, edges_.First(k), Stride);
    const D3DVECTOR& v2 = positionAt(AVertices, edges_.Second(k), Stride);
    const D3DXVECTOR3 e1 = extruded(v1, Light);
    const D3DXVECTOR3 e2 = extruded(v2, Light);
    const D3DVECTOR quad[6] = {v1, v2, e1, v2, e2, e1};
    for (const D3DVECTOR& v : quad) {
      const uint32_t n = uint32_t(VertexCount);
      out[n] = v;
      Vertices[n] = v;
      BoundsMin = D3DXVECTOR3(std::min(BoundsMin.x, v.x), std::min(BoundsMin.y, v.y), std::min(BoundsMin.z, v.z));
      BoundsMax = D3DXVECTOR3(std::max(BoundsMax.x, v.x), std::max(BoundsMax.y, v.y), std::max(BoundsMax.z, v.z));
      Indices[n] = n;
      if (wideMesh)
        static_cast<uint32_t*>(ib)[n] = n;
      else
        static_cast<uint16_t*>(ib)[n] = uint16_t(n);
      ++VertexCount;
    }
  }
  // The room a larger volume left: faces on one corner, which have no area and draw nothing.
  const std::size_t indexTotal = 3 * std::size_t(mesh->GetNumFaces());
  if (wideMesh)
    std::fill(static_cast<uint32_t*>(ib) + vertexTotal, static_cast<uint32_t*>(ib) + indexTotal, 0u);
  else
    std::fill(static_cast<uint16_t*>(ib) + vertexTotal, static_cast<uint16_t*>(ib) + indexTotal, uint16_t(0));
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  VolumeMesh = mesh;
  return true;
}

// The far end of the band's edge through V: ExtrusionLength from the light, or on Floor where
// the edge crosses it sooner. Every vertex of the band has one far end, so neighbouring quads
// still share their edges.
D3DXVECTOR3 TD3DShadowVolume::extruded(const D3DVECTOR& V, const D3DVECTOR& Light) const {
  const D3DXVECTOR3 away = VecSub(V, Light);
  const float distance = VecLength(away);
  const D3DXVECTOR3 far = VecAdd(Light, VecScale(VecNormalize(away), ExtrusionLength));
  const float above = Floor.a * V.x + Floor.b * V.y + Floor.c * V.z + Floor.d;
  const float descent = Floor.a * away.x + Floor.b * away.y + Floor.c * away.z;
  if (above <= 0 || descent >= 0 || distance <= 0) return far;
  const float beyond = 1 + above / -descent;  // Light + beyond * away lies on Floor
  if (beyond * distance >= ExtrusionLength) return far;
  return VecAdd(Light, VecScale(away, beyond));
}

int32_t TD3DShadowVolume::Render() {
  if (!Active || VertexCount <= 0) return 0;
  auto* device = engineDevice();
  if (!device) return 0;
  // The world box of the volume: the eight corners of its own box through its world.
  TBoundingBox world;
  for (int c = 0; c < 8; ++c) {
    const D3DXVECTOR3 corner((c & 1) ? BoundsMax.x : BoundsMin.x, (c & 2) ? BoundsMax.y : BoundsMin.y,
                             (c & 4) ? BoundsMax.z : BoundsMin.z);
    D3DXVECTOR3 w;
    D3DXVec3TransformCoord(&w, &corner, &ObjectWorld);
    world = c == 0 ? TBoundingBox{w.x, w.y, w.z, w.x, w.y, w.z}
                   : TBoundingBox{std::min(world.MinX, w.x), std::min(world.MinY, w.y), std::min(world.MinZ, w.z),
                                  std::max(world.MaxX, w.x), std::max(world.MaxY, w.y), std::max(world.MaxZ, w.z)};
  }
  if (!TheEngine->BoxVisible(world)) return 0;
  device->SetFVF(D3DFVF_XYZ);
  device->SetTransform(D3DTS_WORLD, &ObjectWorld);
  // The store holds the same triangles as VolumeMesh (index i is vertex i), so one
  // non-indexed draw from it stands for the mesh's; the GL device's draw of a system-memory
  // mesh left the stencil untouched here.
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(VertexCount / 3), Vertices.data(), sizeof(D3DVECTOR));
  return VertexCount;
}

// ---- Shadow quad

namespace {
struct QuadVertex {
  float x, y, z, rhw;
  D3DCOLOR colour;
};
static_assert(sizeof(QuadVertex) == 20);
constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
}  // namespace

TD3DShadowQuad::TD3DShadowQuad() { RestoreDeviceObjects(); }

TD3DShadowQuad::~TD3DShadowQuad() { InvalidateDeviceObjects(); }

d3d9::IDirect3DStateBlock9* TD3DShadowQuad::RecordStateBlock() {
  auto* device = engineDevice();
  device->BeginStateBlock();
  // The quad lies at the far plane and passes the depth test only where something was drawn: a
  // volume that misses every receiver leaves its count over empty space (its far end is cut off
  // by the far plane), and that must not darken the background or the sky.
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  device->SetRenderState(D3DRS_STENCILREF, 1);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  d3d9::IDirect3DStateBlock9* block = nullptr;
  if (device->EndStateBlock(&block) < 0) return nullptr;
  return block;
}

HRESULT TD3DShadowQuad::RestoreDeviceObjects() {
  auto* device = engineDevice();
  if (!device) return D3DERR_INVALIDCALL;
  HRESULT hr = device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFVF,
                                          D3DPOOL_MANAGED, &VertexBuffer, nullptr);
  if (hr < 0) return hr;
  UINT width = 0, height = 0;
  d3d9::IDirect3DSurface9* back = nullptr;
  if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) >= 0 && back) {
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    width = desc.Width;
    height = desc.Height;
    back->Release();
  }
  const float w = float(width), h = float(height);
  const D3DCOLOR colour = D3DCOLOR(ShadowAlpha) << 24;
  const QuadVertex quad[4] = {{0, h, 1, 1, colour}, {0, 0, 1, 1, colour},
                              {w, h, 1, 1, colour}, {w, 0, 1, 1, colour}};
  void* data = nullptr;
  if (VertexBuffer->Lock(0, 0, &data, 0) >= 0) {
    std::memcpy(data, quad, sizeof(quad));
    VertexBuffer->Unlock();
  }
  SavedStates = RecordStateBlock();
  DrawStates = RecordStateBlock();
  return D3D_OK;
}

HRESULT TD3DShadowQuad::InvalidateDeviceObjects() {
  if (VertexBuffer) VertexBuffer->Release();
  if (SavedStates) SavedStates->Release();
  if (DrawStates) DrawStates->Release();
  VertexBuffer = nullptr;
  SavedStates = nullptr;
  DrawStates = nullptr;
  return D3D_OK;
}

HRESULT TD3DShadowQuad::Render() {
  auto* device = engineDevice();
  if (!device || !VertexBuffer || !SavedStates || !DrawStates) return D3DERR_INVALIDCALL;
  SavedStates->Capture();
  DrawStates->Apply();
  device->SetFVF(kQuadFVF);
  device->SetStreamSource(0, VertexBuffer, 0, sizeof(QuadVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  return SavedStates->Apply();
}

}  // namespace korvane::engine
