// The lost-device protocol: before a reset every holder lets go of its default-pool resources
// and state blocks (InvalidateDeviceObjects), after a successful one it builds them again
// (RestoreDeviceObjects; both walks are in engine_walks.cpp).
#include "engine/engine.h"

namespace korvane::engine {

namespace {

bool succeeded(HRESULT hr) { return hr >= 0; }

}  // namespace

HRESULT TEngine::ResetDevice() {
  if (!Device) return E_FAIL;
  if (DeviceObjectsValid) {
    DeviceObjectsValid = false;
    InvalidateDeviceObjects();
  }
  HRESULT hr = Device->Reset(&PresentParams);
  if (succeeded(hr)) {
    SetDefaultStates();
    SetupProjection();
    SetupView();
    hr = RestoreDeviceObjects();
    if (!succeeded(hr))
      InvalidateDeviceObjects();  // nothing half-restored stays
    else
      DeviceObjectsValid = true;
  }
  if (DeviceObjectsValid && OnDeviceReset) OnDeviceReset(this);
  return hr;
}

HRESULT TEngine::Resize(const D3DPRESENT_PARAMETERS* NewParams) {
  if (!Device) return E_FAIL;
  if (DeviceObjectsValid) {
    DeviceObjectsValid = false;
    InvalidateDeviceObjects();
  }
  if (NewParams) {
    PresentParams.BackBufferWidth = NewParams->BackBufferWidth;
    PresentParams.BackBufferHeight = NewParams->BackBufferHeight;
    PresentParams.BackBufferFormat = NewParams->BackBufferFormat;
    PresentParams.hDeviceWindow = NewParams->hDeviceWindow;
    PresentParams.Windowed = NewParams->Windowed;
    Windowed = NewParams->Windowed != FALSE;
  }
  if (Windowed) {
    // The new back buffer takes the window's client size.
    PresentParams.BackBufferFormat = Adapters[std::size_t(AdapterIndex)].DisplayMode.Format;
    PresentParams.BackBufferWidth = 0;
    PresentParams.BackBufferHeight = 0;
    PresentParams.hDeviceWindow = DeviceWindow;
    PresentParams.Windowed = TRUE;
  }
  HRESULT hr = Device->Reset(&PresentParams);
  if (succeeded(hr)) {
    SetDefaultStates();
    SetupProjection();
    SetupView();
    hr = RestoreDeviceObjects();
    if (!succeeded(hr)) InvalidateDeviceObjects();
  }
  DeviceObjectsValid = succeeded(hr);
  if (DeviceObjectsValid && OnDeviceReset) OnDeviceReset(this);
  return hr;
}

}  // namespace korvane::engine
