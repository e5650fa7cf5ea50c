// The Direct3D object: adapter answers from the backend, device creation.
#include "platform/d3d9/device.h"

namespace korvane::d3d9 {

Direct3D::Direct3D(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

ULONG Direct3D::AddRef() { return ++refs_; }

ULONG Direct3D::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ == 0) {
    // No member may be touched after this, which is why the next line returns a literal 0 and not
    // refs_.
    delete this;
    return 0;
  }
  return refs_;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) {
  if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
  backend_->GetIdentifier(*identifier);
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  // The result is a count and not an HRESULT, so an unknown adapter gives 0 and a caller's loop
  // over the modes simply doesn't run.
  return adapter == 0 ? backend_->ModeCount(format) : 0;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                   D3DDISPLAYMODE* result) {
  if (adapter != 0 || !result) return D3DERR_INVALIDCALL;
  // The mode index goes on unchecked, so its upper limit is the backend's to enforce.
  return backend_->EnumMode(format, mode, *result);
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  return backend_->GetDisplayMode(*mode);
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return backend_->CheckDeviceType(type, adapterFormat, backBufferFormat, windowed);
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return backend_->CheckDeviceFormat(type, adapterFormat, usage, resourceType, checkFormat);
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type,
                                             D3DFORMAT surfaceFormat, BOOL windowed,
                                             D3DMULTISAMPLE_TYPE multisample,
                                             DWORD* qualityLevels) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // Direct3D 9 lets qualityLevels be null, so it is passed on as a pointer and not refused here
  // like the required outputs.
  return backend_->CheckMultiSample(type, surfaceFormat, windowed, multisample, qualityLevels);
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  return backend_->CheckDepthStencilMatch(type, adapterFormat, renderTargetFormat,
                                          depthStencilFormat);
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  backend_->GetCaps(type, *caps);
  return D3D_OK;
}

// Works in three steps: refuse bad arguments, fill in defaults on a copy, then let the backend
// build its half and wrap it in a Device. A fullscreen request needs a focus window or a device
// window; a windowed one passes these tests with neither.
HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice9** device) {
  // Tested on its own because the next line writes through it. From then on every failure leaves
  // the caller with a null device.
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // Masks out unrelated flags so that the power-of-two test below sees only these three. Hardware
  // alone is 0x40, and 0x40 & 0x3F is 0, so it passes. Hardware with software is 0x60, and 0x60 &
  // 0x5F is 0x40, so it is refused.
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one kind of vertex processing.
  if (adapter != 0 || !params || processing == 0 || (processing & (processing - 1)) ||
      params->BackBufferCount > 3 || (!focusWindow && !params->hDeviceWindow && !params->Windowed))
    return D3DERR_INVALIDCALL;
  // Defaults go into a copy, so a failed call leaves the caller's structure as it was.
  D3DPRESENT_PARAMETERS p = *params;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  // Only a windowed device may take its format from the desktop. A fullscreen request with an
  // unknown format goes to the backend unchanged.
  if (p.Windowed && p.BackBufferFormat == D3DFMT_UNKNOWN) {
    D3DDISPLAYMODE mode{};
    if (FAILED(backend_->GetDisplayMode(mode))) return D3DERR_NOTAVAILABLE;
    p.BackBufferFormat = mode.Format;
  }
  std::unique_ptr<DeviceBackend> backend;
  // Gets the completed copy, with 1 to 3 back buffers. A failure code is returned to the caller as
  // it is.
  HRESULT hr = backend_->CreateDevice(type, focusWindow, behaviorFlags, p, backend);
  if (FAILED(hr)) return hr;
  *params = p;
  *device = new Device(this, std::move(backend), p, type);
  // The new device already has a count of 1, which now belongs to the caller, and params shows the
  // back buffer count and format that were used.
  return D3D_OK;
}

}  // namespace korvane::d3d9
