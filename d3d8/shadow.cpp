#include "d3d8/shadow.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

namespace {

D3DXVECTOR3 positionAt(const uint8_t* vertices, uint32_t index, int32_t stride) {
  D3DXVECTOR3 p;
  std::memcpy(&p, vertices + std::size_t(index) * std::size_t(stride), sizeof p);
  return p;
}

D3DXVECTOR3 normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  d3dx8::D3DXVec3Normalize(&n, &v);
  return n;
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 c;
  d3dx8::D3DXVec3Cross(&c, &a, &b);
  return c;
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return d3dx8::D3DXVec3Dot(&a, &b); }

// Vertices one draw of the volume covers: a whole number of triangles within 16-bit indices.
constexpr int32_t kDrawChunk = 65535 - 65535 % 3;

}  // namespace

bool TD3DShadowVolume::rebuildSkipped(const D3DXVECTOR3& Light, bool Force) {
  const D3DXVECTOR3 moved = Light - LastLight;
  if (!Force && d3dx8::D3DXVec3Length(&moved) < RebuildDistance && Floor == builtFloor_) return true;
  LastLight = Light;
  builtFloor_ = Floor;
  Reset();
  return false;
}

D3DXVECTOR3 TD3DShadowVolume::extruded(const D3DXVECTOR3& V, const D3DXVECTOR3& Away,
                                       const D3DXVECTOR3& Far) const {
  // Heights above the floor, along its (unnormalised) normal: V's, and the change per unit of
  // Away. Only an edge starting above the floor and heading down through it before Far ends
  // sooner; every vertex has one far end, so neighbouring quads still share their edges.
  const float above = Floor.a * V.x + Floor.b * V.y + Floor.c * V.z + Floor.d;
  const float descent = Floor.a * Away.x + Floor.b * Away.y + Floor.c * Away.z;
  if (above <= 0 || descent >= 0) return Far;
  const D3DXVECTOR3 toFar = Far - V;
  const float t = above / -descent;  // V + t * Away lies on the floor
  if (t * t * dot(Away, Away) >= dot(toFar, toFar)) return Far;
  return V + Away * t;
}

template <class Facing>
bool TD3DShadowVolume::collectEdges(const uint8_t* Vertices, uint32_t VertexCount,
                                    const void* Indices, bool Wide, int32_t Stride,
                                    int32_t FaceCount, Facing&& facing) {
  if (!Vertices || !Indices || FaceCount < 0) FaceCount = 0;
  const auto index = [&](std::size_t k) {
    return Wide ? static_cast<const uint32_t*>(Indices)[k]
                : uint32_t(static_cast<const uint16_t*>(Indices)[k]);
  };
  const auto collect = [&](bool welded) {
    if (!edges_.Begin(std::size_t(FaceCount), false)) return false;
    for (int32_t f = 0; f < FaceCount; ++f) {
      const std::size_t k = 3 * std::size_t(f);
      uint32_t i0 = index(k), i1 = index(k + 1), i2 = index(k + 2);
      if (i0 >= VertexCount || i1 >= VertexCount || i2 >= VertexCount) continue;
      const D3DXVECTOR3 p0 = positionAt(Vertices, i0, Stride);
      const D3DXVECTOR3 p1 = positionAt(Vertices, i1, Stride);
      const D3DXVECTOR3 p2 = positionAt(Vertices, i2, Stride);
      if (!facing(p0, p1, p2)) continue;
      if (welded) {
        i0 = corners_[i0];
        i1 = corners_[i1];
        i2 = corners_[i2];
      }
      edges_.Add(i0, i1);
      edges_.Add(i1, i2);
      edges_.Add(i2, i0);
    }
    return true;
  };
  // An edge between two faces that face the light cancels only when both name the same two
  // vertices; a mesh split at its texture and normal seams names a seam's corners twice, and
  // each seam edge then gave two quads whose stencil counts cancel, drawn for nothing. The
  // silhouette goes by the first vertex at each place instead. Two faces that wind a shared
  // edge alike would cancel there but add up unwelded: such a mesh keeps its own numbers, so
  // the counts are always those of the mesh as it is.
  const bool welded = weldCorners(Vertices, VertexCount, Stride);
  if (!collect(welded)) return false;
  if (welded && edges_.SameDirectionMet()) return collect(false);
  return true;
}

bool TD3DShadowVolume::weldCorners(const uint8_t* Vertices, uint32_t VertexCount, int32_t Stride) {
  try {
    corners_.resize(VertexCount);
    order_.resize(VertexCount);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto key = [&](uint32_t i) {
    const D3DXVECTOR3 p = positionAt(Vertices, i, Stride);
    return std::array<float, 3>{p.x, p.y, p.z};
  };
  for (uint32_t i = 0; i < VertexCount; ++i) order_[i] = i;
  // Equal positions side by side, each run led by its lowest number.
  std::sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    const auto ka = key(a), kb = key(b);
    return ka != kb ? ka < kb : a < b;
  });
  for (uint32_t n = 0; n < VertexCount; ++n)
    corners_[order_[n]] = n > 0 && key(order_[n]) == key(order_[n - 1]) ? corners_[order_[n - 1]] : order_[n];
  return true;
}

void TD3DShadowVolume::appendQuad(const D3DXVECTOR3& P, const D3DXVECTOR3& Q,
                                  const D3DXVECTOR3& FarP, const D3DXVECTOR3& FarQ) {
  const std::size_t need = std::size_t(VertexCount) + 6;
  if (Vertices.size() < need) Vertices.resize(std::max(need, 2 * Vertices.size()));
  const D3DXVECTOR3 quad[6] = {P, Q, FarP, Q, FarQ, FarP};
  std::copy(std::begin(quad), std::end(quad), Vertices.begin() + VertexCount);
  VertexCount += 6;
}

bool TD3DShadowVolume::Build(const void* AVertices, uint32_t AVertexCount,
                             const uint16_t* AIndices, int32_t Stride, int32_t FaceCount,
                             const D3DXVECTOR3& Light, bool Force) {
  if (rebuildSkipped(Light, Force)) return false;
  const auto* vertices = static_cast<const uint8_t*>(AVertices);
  const auto facing = [&](const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
    const D3DXVECTOR3 n = cross(p2 - p1, p1 - p0);
    const D3DXVECTOR3 centre = (p0 + p1 + p2) * 0.33333334f;
    return dot(n, normalised(centre - Light)) >= 0;
  };
  if (!collectEdges(vertices, AVertexCount, AIndices, false, Stride, FaceCount, facing))
    return false;
  try {
    for (int32_t k = 0; k < edges_.Count(); ++k) {
      const D3DXVECTOR3 p = positionAt(vertices, edges_.First(k), Stride);
      const D3DXVECTOR3 q = positionAt(vertices, edges_.Second(k), Stride);
      appendQuad(p, q, extruded(p, p - Light, Light + normalised(p - Light) * PointExtrusion),
                 extruded(q, q - Light, Light + normalised(q - Light) * PointExtrusion));
    }
  } catch (const std::bad_alloc&) {
    Reset();
    return false;
  }
  return true;
}

bool TD3DShadowVolume::BuildFromMesh(d3dx8::ID3DXMesh* Mesh, const D3DXVECTOR3& Light,
                                     bool Force) {
  if (rebuildSkipped(Light, Force)) return false;
  if (!Mesh) return false;
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  if (FAILED(Mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
  if (FAILED(Mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
    Mesh->UnlockVertexBuffer();
    return false;
  }
  const int32_t stride = int32_t(d3dx8::D3DXGetFVFVertexSize(Mesh->GetFVF()));
  const bool wide = (Mesh->GetOptions() & d3dx8::D3DXMESH_32BIT) != 0;
  const auto facing = [&](const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2) {
    return dot(cross(p2 - p1, p1 - p0), Light) >= 0;
  };
  bool built = collectEdges(vertices, Mesh->GetNumVertices(), indices, wide, stride,
                            int32_t(Mesh->GetNumFaces()), facing);
  try {
    const D3DXVECTOR3 away = Light * DirectionExtrusion;
    for (int32_t k = 0; built && k < edges_.Count(); ++k) {
      const D3DXVECTOR3 p = positionAt(vertices, edges_.First(k), stride);
      const D3DXVECTOR3 q = positionAt(vertices, edges_.Second(k), stride);
      appendQuad(p, q, extruded(p, -away, p - away), extruded(q, -away, q - away));
    }
  } catch (const std::bad_alloc&) {
    Reset();
    built = false;
  }
  Mesh->UnlockIndexBuffer();
  Mesh->UnlockVertexBuffer();
  return built;
}

bool TD3DShadowVolume::Render(IDirect3DDevice8* Device) {
  if (!Device) return false;
  Device->SetVertexShader(D3DFVF_XYZ);
  Device->SetTransform(D3DTS_WORLD, &World);
  const int32_t perDraw = std::min(VertexCount, kDrawChunk);
  // Entry i holds i: one index array serves every draw, each from its own first vertex.
  if (Indices.size() < std::size_t(perDraw)) {
    const std::size_t had = Indices.size();
    Indices.resize(std::size_t(perDraw));
    for (std::size_t i = had; i < Indices.size(); ++i) Indices[i] = uint16_t(i);
  }
  bool drawn = true;
  for (int32_t first = 0; first < VertexCount; first += kDrawChunk) {
    const int32_t count = std::min(kDrawChunk, VertexCount - first);
    drawn = Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(count), UINT(count / 3),
                                           Indices.data(), D3DFMT_INDEX16, &Vertices[std::size_t(first)],
                                           sizeof(D3DXVECTOR3)) >= 0 && drawn;
  }
  return drawn;
}

// ---- Shadow quad

namespace {

struct QuadVertex {
  float x, y, z, rhw;
  D3DCOLOR Color;
};
static_assert(sizeof(QuadVertex) == 20);
constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr D3DCOLOR kShadowColor = 0x7F000000;  // black, alpha 127

}  // namespace

TD3DShadowQuad::TD3DShadowQuad(TEngine& AEngine) : Engine_(AEngine) { RestoreDeviceObjects(); }

TD3DShadowQuad::~TD3DShadowQuad() { InvalidateDeviceObjects(); }

HRESULT TD3DShadowQuad::RestoreDeviceObjects() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device) return D3DERR_INVALIDCALL;
  InvalidateDeviceObjects();
  HRESULT hr = device->CreateVertexBuffer(4 * sizeof(QuadVertex), D3DUSAGE_WRITEONLY, kQuadFVF,
                                          D3DPOOL_MANAGED, &VertexBuffer);
  if (FAILED(hr)) return hr;
  float w = 0, h = 0;
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    w = float(desc.Width);
    h = float(desc.Height);
    back->Release();
  }
  // At the far plane: the quad passes the depth test GREATER only where the scene was drawn.
  const QuadVertex quad[4] = {{0, h, 1, 1, kShadowColor},
                              {0, 0, 1, 1, kShadowColor},
                              {w, h, 1, 1, kShadowColor},
                              {w, 0, 1, 1, kShadowColor}};
  BYTE* data = nullptr;
  hr = VertexBuffer->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  std::memcpy(data, quad, sizeof quad);
  VertexBuffer->Unlock();
  return D3D_OK;
}

HRESULT TD3DShadowQuad::InvalidateDeviceObjects() {
  if (VertexBuffer) VertexBuffer->Release();
  VertexBuffer = nullptr;
  return D3D_OK;
}

void TD3DShadowQuad::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device || !VertexBuffer) return;
  // Only pixels that received geometry are darkened: a volume cut off by the far plane, or one
  // ending on the shadow floor, leaves its count over the empty background, which must stay.
  DWORD depthTest = D3DCMP_LESSEQUAL;
  device->GetRenderState(D3DRS_ZFUNC, &depthTest);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_STENCILREF, 1);
  device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  device->SetVertexShader(kQuadFVF);
  device->SetStreamSource(0, VertexBuffer, sizeof(QuadVertex));
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  device->SetRenderState(D3DRS_ZFUNC, depthTest);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

namespace {

void freeQuad(TEngine& e, int32_t) { delete e.ShadowQuad; }
void invalidateQuad(TEngine& e, int32_t) { e.ShadowQuad->InvalidateDeviceObjects(); }
HRESULT restoreQuad(TEngine& e, int32_t) { return e.ShadowQuad->RestoreDeviceObjects(); }
void renderQuad(TEngine& e, int32_t) { e.ShadowQuad->Render(); }

}  // namespace

void FillShadowQuadOps(THolderOps& Quad) {
  Quad.Free = &freeQuad;
  Quad.Invalidate = &invalidateQuad;
  Quad.Restore = &restoreQuad;
}

void FillShadowQuadFrameOps(TFrameOps& Frame) { Frame.Render = &renderQuad; }

void EnsureShadowVolumes(std::vector<std::unique_ptr<TD3DShadowVolume>>& Volumes,
                         std::size_t Count) {
  if (Volumes.size() >= Count) return;
  Volumes.clear();
  for (std::size_t i = 0; i < Count; ++i) Volumes.push_back(std::make_unique<TD3DShadowVolume>());
}

}  // namespace korvane::d3d8
