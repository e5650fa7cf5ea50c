// Ray casts against the scene and the mouse pick: every hit of every pickable kind goes into
// PickList nearest first; the game receives the nearest hit and the whole list.
#include "effects/image.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::engine {

namespace {

bool excluded(uint8_t kind, std::size_t index, uint8_t excludeKind, int16_t excludeIndex) {
  return excludeKind != KindNone && kind == excludeKind && int32_t(index) == excludeIndex;
}

TCollisionInfo makeHit(uint8_t kind, std::size_t index, float distance, const D3DXVECTOR3& point,
                       const D3DVECTOR& start, const D3DVECTOR& end) {
  TCollisionInfo hit;
  hit.Kind = kind;
  hit.Index = int16_t(index);
  hit.Distance = distance;
  hit.HitPoint = point;
  hit.HitData = point;
  hit.RayStart = start;
  hit.RayEnd = end;
  return hit;
}

}  // namespace

bool TEngine::RayCast(uint8_t Mask, const D3DVECTOR& Start, const D3DVECTOR& End,
                      D3DXVECTOR3& HitPoint, D3DXVECTOR3& HitData, float MaxDist, bool Exact,
                      int16_t ExcludeIndex, uint8_t ExcludeKind) {
  PickList.clear();
  // Terrains: hits strictly below MaxDist.
  if (Mask & 0x80) {
    for (std::size_t i = 0; i < Terrains.size(); ++i) {
      TD3DTerrain* terrain = Terrains[i];
      if (!terrain || excluded(KindTerrain, i, ExcludeKind, ExcludeIndex)) continue;
      float u = 0, v = 0, distance = -1;
      int32_t column = 0, row = 0;
      if (!terrain->IntersectRay(Start, End, u, v, distance, HitPoint, column, row)) continue;
      HitData = HitPoint;
      if (!(distance < MaxDist)) continue;
      TCollisionInfo hit = makeHit(KindTerrain, i, distance, HitPoint, Start, End);
      hit.Cell = TPos{column, row};
      InsertCollision(PickList, hit);
    }
  }
  // .x objects that are visible: hits strictly below MaxDist.
  if (Mask & 0x01) {
    for (std::size_t i = 0; i < Objects.size(); ++i) {
      TD3DObject* object = Objects[i];
      if (!object || !object->Visible || excluded(KindObject, i, ExcludeKind, ExcludeIndex))
        continue;
      float u = 0, v = 0, distance = 0;
      if (!object->Intersect(Start, End, u, v, distance, HitPoint, Exact, false)) continue;
      HitData = HitPoint;
      if (!(distance < MaxDist)) continue;
      InsertCollision(PickList, makeHit(KindObject, i, distance, HitPoint, Start, End));
    }
  }
  // Images (0x10): hits up to MaxDist, with the image's own hit values; a quad crossed where
  // its texel is fully transparent is no hit.
  if (Mask & 0x10) {
    for (std::size_t i = 0; i < Images.size(); ++i) {
      TD3DImage* image = Images[i];
      if (!image || excluded(KindImage, i, ExcludeKind, ExcludeIndex)) continue;
      float u = 0, v = 0, distance = 0;
      bool stands = false;
      if (!image->Intersect(Start, End, u, v, distance, HitData, HitPoint, stands) || !stands)
        continue;
      if (distance > MaxDist) continue;
      TCollisionInfo hit = makeHit(KindImage, i, distance, HitPoint, Start, End);
      hit.HitData = HitData;
      hit.SubHit = 1;
      InsertCollision(PickList, hit);
    }
  }
  // MD2 instances (0x02) that are visible: hits up to MaxDist.
  if (Mask & 0x02) {
    for (std::size_t i = 0; i < MD2Objects.size(); ++i) {
      TD3DMD2* object = MD2Objects[i];
      if (!object || !object->Visible || excluded(KindMD2Object, i, ExcludeKind, ExcludeIndex))
        continue;
      float u = 0, v = 0, distance = 0;
      if (!object->Intersect(Start, End, Exact, HitPoint, distance, u, v)) continue;
      HitData = HitPoint;
      if (distance > MaxDist) continue;
      InsertCollision(PickList, makeHit(KindMD2Object, i, distance, HitPoint, Start, End));
    }
  }
  return !PickList.empty();
}

int32_t TEngine::InsertCollision(TArrCollisionInfo& List, const TCollisionInfo& Hit) {
  std::size_t at = 0;
  while (at < List.size() && List[at].Distance <= Hit.Distance) ++at;
  List.insert(List.begin() + std::ptrdiff_t(at), Hit);
  return int32_t(at);
}

bool TEngine::CastPickRay(const TMouseState& Mouse) {
  D3DXVECTOR3 start, end, hitPoint, hitData;
  MouseToRay(Mouse, start, end);
  return RayCast(uint8_t(PickMask), start, end, hitPoint, hitData, 10000.0f, true, 0, KindNone);
}

bool TEngine::PickAtMouse() {
  if (!Direct3D || PickingBusy) return false;
  PickingBusy = true;
  const bool found = CastPickRay(MouseState);
  // The callbacks get a copy of their own, so a cast inside them cannot pull the list away.
  if (found && OnPick) {
    TCollisionInfo nearest = PickList.front();
    OnPick(nearest);
  }
  if (found && OnPickList) {
    TArrCollisionInfo hits = PickList;
    OnPickList(hits);
  }
  PickList.clear();
  PickingBusy = false;
  return found;
}

}  // namespace korvane::engine
