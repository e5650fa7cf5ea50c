#include "scene/light.h"

#include <bit>

#include "engine/engine.h"

namespace korvane::engine {

namespace {
d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }
}  // namespace

TD3DLight::TD3DLight(const std::string& AName, int32_t ALightIndex)
    : Name(AName.substr(0, MaxNameLength)), LightIndex(ALightIndex) {
  Light.Type = D3DLIGHT_POINT;
  // The largest range the device takes as "unlimited".
  Light.Range = std::bit_cast<float>(uint32_t(0x5DCCB70B));
}

void TD3DLight::Apply() {
  Light.Position = StagedPosition;
  // A point light has no direction; a directional or spot light keeps the one the game gave it
  // (without it the device refuses the light and the scene loses its sun).
  if (Light.Type == D3DLIGHT_POINT) Light.Direction = D3DVECTOR{0, 0, 0};
  Light.Diffuse = StagedDiffuse;
  Light.Ambient = StagedAmbient;
  Light.Specular = StagedSpecular;
  if (auto* device = engineDevice()) device->SetLight(DWORD(LightIndex), &Light);
  Enable(true);
}

void TD3DLight::Enable(bool On) {
  PrevEnabled = Enabled;
  Enabled = On;
  if (auto* device = engineDevice()) device->LightEnable(DWORD(LightIndex), On ? TRUE : FALSE);
}

HRESULT TD3DLight::RestoreDeviceObjects() {
  Apply();
  return D3D_OK;
}

}  // namespace korvane::engine
