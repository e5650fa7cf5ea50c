// The older build's ray cast over its object kinds and the picking under the mouse.
#include <algorithm>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

namespace {

constexpr float kPickDistance = 10000.0f;
constexpr uint8_t kExcludeNothing = 18;
constexpr float kNearDistance = 0.001f, kFarDistance = 500.0f;  // the projection's

}  // namespace

void TEngine::InsertCollision(TArrCollisionInfo& Hits, const TCollisionInfo& Hit) {
  const auto at = std::upper_bound(
      Hits.begin(), Hits.end(), Hit.Distance,
      [](float d, const TCollisionInfo& h) { return d < h.Distance; });
  Hits.insert(at, Hit);
}

bool TEngine::RayCast(uint32_t Mask, const D3DXVECTOR3& Start, const D3DXVECTOR3& End,
                      TArrCollisionInfo& Hits, D3DXVECTOR3& HitPoint, D3DXVECTOR3& HitData,
                      float MaxDist, uint8_t Exact, int16_t ExcludeIndex, uint8_t ExcludeKind) {
  Hits.clear();
  bool found = false;
  // One kind: its intersections in list order; `inclusive` counts a hit at exactly MaxDist.
  const auto castKind = [&](uint8_t kind, bool visibleOnly, bool inclusive) {
    if (!(Mask & (1u << kind))) return;
    const TFrameOps& ops = FrameOps[kind];
    if (!ops.IntersectRay) return;
    for (int32_t i = 0; i < SlotCount(kind); ++i) {
      if (!SlotUsed(kind, i)) continue;
      if (ExcludeKind == kind && ExcludeIndex == i) continue;
      if (visibleOnly && ops.Visible && !ops.Visible(*this, i)) continue;
      TCollisionInfo hit;
      hit.Kind = kind;
      hit.Index = int16_t(i);
      hit.RayStart = Start;
      hit.RayEnd = End;
      if (!ops.IntersectRay(*this, i, Start, End, Exact, hit)) continue;
      HitPoint = hit.HitPoint;
      HitData = hit.HitData;
      if (inclusive ? hit.Distance > MaxDist : hit.Distance >= MaxDist) continue;
      InsertCollision(Hits, hit);
      found = true;
    }
  };
  castKind(KindTerrain, false, false);
  castKind(KindObject, true, false);
  castKind(KindImage, false, true);
  castKind(KindMD2Object, true, true);
  return found;
}

bool TEngine::PickAtMouse() {
  // A mouse outside the panel is over nothing of the scene.
  D3DVIEWPORT8 viewport{};
  GetViewport(viewport);
  if (MouseState.X < 0 || MouseState.Y < 0 || MouseState.X >= int32_t(viewport.Width) ||
      MouseState.Y >= int32_t(viewport.Height))
    return false;
  D3DXVECTOR3 start, end, hitPoint, hitData;
  if (PickRayMode == 1)
    MouseToRayInverse(MouseState, start, end);
  else
    MouseToRay(MouseState, start, end);
  TArrCollisionInfo hits;
  RayCast(PickMask, start, end, hits, hitPoint, hitData, kPickDistance, 1, -1, kExcludeNothing);
  const bool found = !hits.empty();
  // Sorted with equal distances in insertion order: the first is the nearest.
  if (found && OnPick) {
    TCollisionInfo nearest = hits.front();
    OnPick(nearest);
  }
  if (found && OnPickList) OnPickList(hits);
  return found;
}

void TEngine::MouseToRay(const TMouseState& Mouse, D3DXVECTOR3& NearPoint,
                         D3DXVECTOR3& FarPoint) const {
  D3DVIEWPORT8 viewport{};
  GetViewport(viewport);
  const float w = float(std::max<DWORD>(1, viewport.Width));
  const float h = float(std::max<DWORD>(1, viewport.Height));
  // The unprojection of (X, Y, 1) through a viewport whose depth runs from the near to the far
  // distance, then to 1: the near point lies just beyond the near plane, the far one on the far
  // plane. Pixel centres sit at whole screen coordinates, as the device draws them.
  const float x = 2.0f * float(Mouse.X) / w - 1.0f;
  const float y = 1.0f - 2.0f * float(Mouse.Y) / h;
  D3DXMATRIX view(View), projection(Projection), both, inverse;
  d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
  if (!d3dx8::D3DXMatrixInverse(&inverse, nullptr, &both)) {
    NearPoint = FarPoint = Eye;
    return;
  }
  const D3DXVECTOR3 nearClip(x, y, (1.0f - kNearDistance) / (kFarDistance - kNearDistance));
  const D3DXVECTOR3 farClip(x, y, 1.0f);
  d3dx8::D3DXVec3TransformCoord(&NearPoint, &nearClip, &inverse);
  d3dx8::D3DXVec3TransformCoord(&FarPoint, &farClip, &inverse);
}

void TEngine::MouseToRayInverse(const TMouseState& Mouse, D3DXVECTOR3& NearPoint,
                                D3DXVECTOR3& FarPoint) const {
  D3DVIEWPORT8 viewport{};
  GetViewport(viewport);
  const float w = float(std::max<DWORD>(1, viewport.Width));
  const float h = float(std::max<DWORD>(1, viewport.Height));
  // The direction in view space from the projection's scale entries, then to the world.
  const D3DXVECTOR3 direction(((2.0f * float(Mouse.X) / w) - 1.0f) / Projection._11,
                              -((2.0f * float(Mouse.Y) / h) - 1.0f) / Projection._22, 1.0f);
  D3DXMATRIX view(View), inverse;
  if (!d3dx8::D3DXMatrixInverse(&inverse, nullptr, &view)) d3dx8::D3DXMatrixIdentity(&inverse);
  D3DXVECTOR3 worldDirection;
  d3dx8::D3DXVec3TransformNormal(&worldDirection, &direction, &inverse);
  const D3DXVECTOR3 origin(inverse._41, inverse._42, inverse._43);
  NearPoint = origin + worldDirection * kNearDistance;
  FarPoint = origin + worldDirection * kFarDistance;
}

}  // namespace korvane::d3d8
