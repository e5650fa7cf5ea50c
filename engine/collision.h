// One hit of a ray cast against the scene (the engine's PickList holds them nearest first).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::engine {

struct TCollisionInfo {
  uint8_t Kind = 0;     // 7 terrain, 0 .x object, 4 image, 1 MD2 instance (older build: 7 terrain,
                        // 0 object, 2 image, 5 MD2 instance)
  int16_t Index = 0;    // the object's slot in its list
  float Distance = 0;   // along the ray, as the object's own test reports it
  D3DXVECTOR3 HitPoint;
  D3DXVECTOR3 HitData;  // images: their own hit values; the hit point again for the others
  D3DXVECTOR3 RayStart;
  D3DXVECTOR3 RayEnd;
  TPos Cell{0, 0};      // terrains: the cell hit; (0, 0) for the other kinds
  uint8_t SubHit = 0;   // images: their sub-hit value
};
static_assert(sizeof(TCollisionInfo) == 68);

using TArrCollisionInfo = std::vector<TCollisionInfo>;

// Every ray test without the work it spares (d3dx9mesh.h), for tests that compare.
using d3dx9::ExhaustiveRayTests;

}  // namespace korvane::engine
