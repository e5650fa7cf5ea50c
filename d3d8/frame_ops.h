// What the frame, the shadow passes and the ray cast do to the object in one slot of a holder
// (index 0 for a single object). Like the holders' rows in engine.h, each scene class fills its
// own row when it arrives; a null entry does nothing (a null Render draws nothing, a null
// IntersectRay never hits, a null Transparency reads 0, a null Finished and Visible read false
// and true).
#pragma once

#include <array>
#include <cstdint>

#include "engine/collision.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;

struct TFrameOps {
  // Lists, the sky, the background, the shadow quad and the mirror's surface: draws it.
  void (*Render)(TEngine& Engine, int32_t Index) = nullptr;
  // Sounds: the per-frame update of a sound stream (other sounds leave it null or do nothing).
  void (*Update)(TEngine& Engine, int32_t Index) = nullptr;
  // .x objects and MD2 instances: their transparency (above 0 draws after the opaque ones).
  float (*Transparency)(const TEngine& Engine, int32_t Index) = nullptr;
  // Objects that end themselves (images, image arrays, simple objects, particles, texts, fonts,
  // sprites): true asks the engine to delete it after its draw.
  bool (*Finished)(const TEngine& Engine, int32_t Index) = nullptr;
  // .x objects and MD2 instances: whether the ray cast asks it.
  bool (*Visible)(const TEngine& Engine, int32_t Index) = nullptr;
  // .x objects and MD2 instances: draws its shadow volume into the stencil.
  void (*RenderShadowVolume)(TEngine& Engine, int32_t Index) = nullptr;
  // Terrains, .x objects, images and MD2 instances: the ray from Start to End; on a hit true,
  // with Distance, HitPoint, HitData, Cell and SubHit filled in Hit.
  bool (*IntersectRay)(TEngine& Engine, int32_t Index, const d3dx8::D3DXVECTOR3& Start,
                       const d3dx8::D3DXVECTOR3& End, uint8_t Exact, engine::TCollisionInfo& Hit) = nullptr;
  // The mirror: starts its reflection (0 when the reflected pass is to be drawn), tells whether
  // the camera is behind it, and ends the reflection.
  HRESULT (*BeginReflection)(TEngine& Engine) = nullptr;
  bool (*CameraBehind)(const TEngine& Engine) = nullptr;
  void (*EndReflection)(TEngine& Engine) = nullptr;
};
using TFrameTable = std::array<TFrameOps, 22>;  // one row per holder (engine.h)
// The rows of the classes that exist; the engine copies them at construction.
const TFrameTable& DefaultFrameOps();

// The engine's pass flags, set while the mirror pass draws: objects draw without advancing
// (bit 0) and without their frustum test (bit 1).
constexpr uint8_t PassRepeat = 1, PassNoFrustum = 2;

}  // namespace korvane::d3d8
