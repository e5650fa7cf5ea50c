// The older build's device light and the engine's light creator.
#include "d3d8/light.h"

#include <bit>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

namespace {

void freeLight(TEngine& e, int32_t i) { delete e.Lights[std::size_t(i)]; }
std::string lightName(const TEngine& e, int32_t i) { return e.Lights[std::size_t(i)]->Name; }
// The device's answer is dropped, and one failing light does not report an error for the holder.
HRESULT restoreLight(TEngine& e, int32_t i) {
  e.Lights[std::size_t(i)]->RestoreDeviceObjects();
  return 0;
}

}  // namespace

// Index is the light's slot in the engine's list and also its device light number, so no two
// listed lights share one.
TD3DLight::TD3DLight(TEngine& AEngine, const std::string& AName, int32_t AIndex)
    : Name(AName.substr(0, 50)), Index(AIndex), Engine_(AEngine) {
  Light.Type = D3DLIGHT_DIRECTIONAL;
  Light.Range = std::bit_cast<float>(0x5DCCB70Bu);  // the largest range the device takes
}

void TD3DLight::SetDirection(const d3dx8::D3DXVECTOR3& V) {
  d3dx8::D3DXVec3Normalize(&StagedDirection, &V);
}

// Position, direction and colours written straight into Light are overwritten here; type, range
// and the other fields are kept.
HRESULT TD3DLight::Apply() {
  Light.Position = {StagedPosition.x, StagedPosition.y, StagedPosition.z};
  Light.Direction = {StagedDirection.x, StagedDirection.y, StagedDirection.z};
  Light.Diffuse = StagedDiffuse;
  Light.Ambient = StagedAmbient;
  Light.Specular = StagedSpecular;
  return Engine_.Device ? Engine_.Device->SetLight(DWORD(Index), &Light) : E_FAIL;
}

HRESULT TD3DLight::Enable(bool On) {
  // The wish is noted even without a device, so RestoreDeviceObjects can carry it out later.
  Enabled = On ? 1 : 0;
  return Engine_.Device ? Engine_.Device->LightEnable(DWORD(Index), On ? TRUE : FALSE) : E_FAIL;
}

HRESULT TD3DLight::RestoreDeviceObjects() {
  // The light is set before it is switched, since enabling an index that was never set makes the
  // device create a default light there.
  Apply();
  if (Engine_.Device) Engine_.Device->LightEnable(DWORD(Index), Enabled == 1 ? TRUE : FALSE);
  return 0;
}

void FillLightOps(THolderOps& Lights) {
  Lights.Free = &freeLight;
  Lights.Name = &lightName;
  Lights.Restore = &restoreLight;
}

int32_t TEngine::CreateLight(const std::string& Name) {
  const int32_t slot = TakeFreeSlot(Lights);
  Lights[std::size_t(slot)] = new TD3DLight(*this, Name, slot);
  return slot;
}

}  // namespace korvane::d3d8
