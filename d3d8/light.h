// One device light of the older build. It keeps staged values (position, direction, three
// colours) that Apply copies into its device light record; the game writes the record's type,
// range, falloff, attenuations and cone angles directly before applying. The engine applies and
// switches on every light again after a device reset.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

struct THolderOps;
class TEngine;

class TD3DLight {
 public:
  // Name cut to 50 characters; a directional light of the largest range, every staged colour
  // red with alpha 0, off.
  TD3DLight(TEngine& AEngine, const std::string& AName, int32_t AIndex);

  void SetPosition(const d3dx8::D3DXVECTOR3& V) { StagedPosition = V; }
  void SetDirection(const d3dx8::D3DXVECTOR3& V);  // staged normalised
  void SetDiffuse(const D3DCOLORVALUE& C) { StagedDiffuse = C; }
  void SetAmbient(const D3DCOLORVALUE& C) { StagedAmbient = C; }
  void SetSpecular(const D3DCOLORVALUE& C) { StagedSpecular = C; }
  // Copies the staged values into Light and sets it on the device; does not switch it on.
  HRESULT Apply();
  HRESULT Enable(bool On);
  HRESULT RestoreDeviceObjects();  // Apply, then switched as Enabled says

  std::string Name;
  int32_t Index = 0;  // the device light index
  uint8_t Enabled = 0;
  D3DLIGHT8 Light{};
  d3dx8::D3DXVECTOR3 StagedPosition{0, 0, 0}, StagedDirection{0, 0, 0};
  D3DCOLORVALUE StagedDiffuse{1, 0, 0, 0}, StagedAmbient{1, 0, 0, 0}, StagedSpecular{1, 0, 0, 0};

 private:
  TEngine& Engine_;  // its device, also after the device was made again
};

// The row of the light holder.
void FillLightOps(THolderOps& Lights);

}  // namespace korvane::d3d8
