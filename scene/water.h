// A reflecting and refracting water surface. Before its surface box is drawn, the water renders
// the scene twice into textures of its own: once below the water plane (refraction) and once
// seen from the eye mirrored in the plane (reflection), each pass cut by user clip plane 0. The
// surface's effect ("waters.fx") then mixes both textures. The engine holds waters in Waters and
// draws them first in its scene pass; they are made by TEngine::CreateWater.
#pragma once

#include "engine/current_build.h"

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TSimpleObj;

class TD3DWater {
 public:
  static constexpr UINT TargetSize = 512;  // both render targets and the depth surface

  // The water plane at Height; the surface box spans Size.x by Size.z around the y axis with its
  // top face on the plane, Size.y deep. The targets are made on the engine's device; Usable()
  // tells whether they were.
  TD3DWater(float Height, const D3DVECTOR& Size);
  virtual ~TD3DWater();
  TD3DWater(const TD3DWater&) = delete;
  TD3DWater& operator=(const TD3DWater&) = delete;

  // The two passes, the effect values and the surface; the surface draw's count. A water
  // without its targets (after a failed restore) skips the passes and draws only the surface.
  int32_t Render();
  void RenderRefraction();
  void RenderReflection();

  // The targets are render targets in the default pool: released before a device reset and
  // made again after it (otherwise the reset could never succeed). 0, or the failing result.
  HRESULT InvalidateDeviceObjects();
  HRESULT RestoreDeviceObjects();
  bool Usable() const { return ReflectionTexture && RefractionTexture && DepthSurface; }

  float WaterHeight = 0;
  TSimpleObj* Surface = nullptr;  // owned
  d3d9::IDirect3DTexture9* ReflectionTexture = nullptr;
  d3d9::IDirect3DTexture9* RefractionTexture = nullptr;
  D3DXPLANE ReflectionPlane;  // keeps what lies above the water
  D3DXPLANE RefractionPlane;  // keeps what lies below it
  d3d9::IDirect3DSurface9* DepthSurface = nullptr;
  D3DXMATRIX ReflectionView;  // the mirrored view of the last Render

 private:
  // Binds level 0 of Texture and DepthSurface, clears both, sets clip plane 0 and draws the
  // scene (after the sky when WithSky); then puts the device's own targets back.
  void renderPass(d3d9::IDirect3DTexture9* Texture, const D3DXPLANE& Plane, bool WithSky);
};

}  // namespace korvane::engine
