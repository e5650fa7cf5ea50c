// A fixed-function light of the scene: a named D3DLIGHT9 with its device index, its enabled
// state and staged position and colours that Apply copies into the light and sets on the device.
// The engine keeps lights in its `Lights` list; the list index is the device light index.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DLight {
 public:
  static constexpr std::size_t MaxNameLength = 50;

  TD3DLight(const std::string& AName, int32_t ALightIndex);
  virtual ~TD3DLight() = default;  // the device light keeps its last state

  void SetPosition(const D3DVECTOR& V) { StagedPosition = V; }
  void SetDiffuse(const D3DCOLORVALUE& C) { StagedDiffuse = C; }
  void SetAmbient(const D3DCOLORVALUE& C) { StagedAmbient = C; }
  void SetSpecular(const D3DCOLORVALUE& C) { StagedSpecular = C; }
  // Copies the staged values into Light, sets it on the device and enables it. The fields the
  // game writes into Light directly (type, range, falloff, attenuation) are kept.
  void Apply();
  void Enable(bool On);
  HRESULT RestoreDeviceObjects();  // Apply again after a reset
  HRESULT InvalidateDeviceObjects() { return D3D_OK; }

  std::string Name;
  int32_t LightIndex = 0;
  bool Enabled = false;
  bool PrevEnabled = false;
  D3DLIGHT9 Light{};
  D3DXVECTOR3 StagedPosition;
  D3DCOLORVALUE StagedDiffuse{1, 1, 1, 1};
  D3DCOLORVALUE StagedAmbient{1, 1, 1, 1};
  D3DCOLORVALUE StagedSpecular{1, 1, 1, 1};
};

}  // namespace korvane::engine
