// The Direct3D 8 object over the Direct3D 9 one, and the records translated between them.
#include "platform/d3d8/objects8.h"

#include <algorithm>
#include <cstring>

namespace korvane::d3d8 {

// Answers the Direct3D 8 adapter and device-creation calls by asking a Direct3D 9 object and
// rewriting what goes in and comes out. Direct3DCreate8 gives the wrapper the inner object's
// reference, which goes back when the last Release deletes the wrapper. The identifier and caps
// queries fill a local Direct3D 9 record and write the caller's only after success. CreateDevice
// passes its parameters through ToParams9, makes the inner device, returns the settled values with
// CopyBack and wraps the result in a Device8.
D3DCAPS8 ToCaps8(const d3d9::D3DCAPS9& c) {
  D3DCAPS8 r{};
  r.DeviceType = c.DeviceType;
  r.AdapterOrdinal = c.AdapterOrdinal;
  r.Caps = c.Caps;
  r.Caps2 = c.Caps2;
  r.Caps3 = c.Caps3;
  r.PresentationIntervals = c.PresentationIntervals;
  r.CursorCaps = c.CursorCaps;
  r.DevCaps = c.DevCaps;
  r.PrimitiveMiscCaps = c.PrimitiveMiscCaps;
  r.RasterCaps = c.RasterCaps;
  r.ZCmpCaps = c.ZCmpCaps;
  r.SrcBlendCaps = c.SrcBlendCaps;
  r.DestBlendCaps = c.DestBlendCaps;
  r.AlphaCmpCaps = c.AlphaCmpCaps;
  r.ShadeCaps = c.ShadeCaps;
  r.TextureCaps = c.TextureCaps;
  r.TextureFilterCaps = c.TextureFilterCaps;
  r.CubeTextureFilterCaps = c.CubeTextureFilterCaps;
  r.VolumeTextureFilterCaps = c.VolumeTextureFilterCaps;
  r.TextureAddressCaps = c.TextureAddressCaps;
  r.VolumeTextureAddressCaps = c.VolumeTextureAddressCaps;
  r.LineCaps = c.LineCaps;
  r.MaxTextureWidth = c.MaxTextureWidth;
  r.MaxTextureHeight = c.MaxTextureHeight;
  r.MaxVolumeExtent = c.MaxVolumeExtent;
  r.MaxTextureRepeat = c.MaxTextureRepeat;
  r.MaxTextureAspectRatio = c.MaxTextureAspectRatio;
  r.MaxAnisotropy = c.MaxAnisotropy;
  r.MaxVertexW = c.MaxVertexW;
  r.GuardBandLeft = c.GuardBandLeft;
  r.GuardBandTop = c.GuardBandTop;
  r.GuardBandRight = c.GuardBandRight;
  r.GuardBandBottom = c.GuardBandBottom;
  r.ExtentsAdjust = c.ExtentsAdjust;
  // Direct3D 8 has no two-sided stencil.
  r.StencilCaps = c.StencilCaps & ~d3d9::D3DSTENCILCAPS_TWOSIDED;
  r.FVFCaps = c.FVFCaps;
  r.TextureOpCaps = c.TextureOpCaps;
  // The explicit DWORD lets std::min take operands of different types. A device with more stages
  // than D3DMAXSTAGES8 reports that limit; one with fewer keeps its own figure.
  r.MaxTextureBlendStages = std::min<DWORD>(c.MaxTextureBlendStages, D3DMAXSTAGES8);
  r.MaxSimultaneousTextures = std::min<DWORD>(c.MaxSimultaneousTextures, D3DMAXSTAGES8);
  r.VertexProcessingCaps = c.VertexProcessingCaps;
  r.MaxActiveLights = c.MaxActiveLights;
  r.MaxUserClipPlanes = c.MaxUserClipPlanes;
  r.MaxVertexBlendMatrices = c.MaxVertexBlendMatrices;
  r.MaxVertexBlendMatrixIndex = c.MaxVertexBlendMatrixIndex;
  r.MaxPointSize = c.MaxPointSize;
  r.MaxPrimitiveCount = c.MaxPrimitiveCount;
  r.MaxVertexIndex = c.MaxVertexIndex;
  r.MaxStreams = c.MaxStreams;
  r.MaxStreamStride = c.MaxStreamStride;
  // No shaders are made through the Direct3D 8 device.
  r.VertexShaderVersion = 0;
  r.MaxVertexShaderConst = 0;
  r.PixelShaderVersion = 0;
  r.MaxPixelShaderValue = 0;
  return r;
}

d3d9::D3DPRESENT_PARAMETERS ToParams9(const D3DPRESENT_PARAMETERS& p) {
  d3d9::D3DPRESENT_PARAMETERS r{};
  r.BackBufferWidth = p.BackBufferWidth;
  r.BackBufferHeight = p.BackBufferHeight;
  r.BackBufferFormat = p.BackBufferFormat;
  r.BackBufferCount = p.BackBufferCount;
  r.MultiSampleType = p.MultiSampleType;
  // The Direct3D 8 record has only a multisample type, so the quality level is fixed at the
  // lowest.
  r.MultiSampleQuality = 0;
  // COPY_VSYNC is a copy that waits for the vertical blank: the copy here.
  r.SwapEffect = p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC
                     ? d3d9::D3DSWAPEFFECT_COPY
                     : d3d9::D3DSWAPEFFECT(p.SwapEffect);
  r.hDeviceWindow = p.hDeviceWindow;
  r.Windowed = p.Windowed;
  r.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
  r.AutoDepthStencilFormat = p.AutoDepthStencilFormat;
  r.Flags = p.Flags;
  r.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
  // A windowed Direct3D 8 device presents at once (its interval must be left 0).
  r.PresentationInterval =
      p.Windowed ? d3d9::D3DPRESENT_INTERVAL_IMMEDIATE : p.FullScreen_PresentationInterval;
  return r;
}

// Returns just the fields Direct3D 9 may fill in: a windowed request of 0 x 0 over a 640 x 480
// client area comes back as 640 x 480. The swap effect and interval are left out because ToParams9
// may have changed them; copying them would turn the caller's COPY_VSYNC into COPY.
void CopyBack(const d3d9::D3DPRESENT_PARAMETERS& from, D3DPRESENT_PARAMETERS& to) {
  to.BackBufferWidth = from.BackBufferWidth;
  to.BackBufferHeight = from.BackBufferHeight;
  to.BackBufferFormat = from.BackBufferFormat;
  to.BackBufferCount = from.BackBufferCount;
}

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  const bool null = d3d9::ChosenBackend() == BackendKind::Null;
  d3d9::IDirect3D9* inner = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION);
  return inner ? new Direct3D8(inner, null) : nullptr;
}

Direct3D8::~Direct3D8() { inner_->Release(); }

ULONG Direct3D8::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ > 0) return refs_;
  // refs_ is gone after this, so the 0 returned below is a literal.
  delete this;
  return 0;
}

HRESULT Direct3D8::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                        D3DADAPTER_IDENTIFIER8* identifier) {
  if (!identifier) return D3DERR_INVALIDCALL;
  d3d9::D3DADAPTER_IDENTIFIER9 id{};
  HRESULT hr = inner_->GetAdapterIdentifier(adapter, flags, &id);
  if (FAILED(hr)) return hr;
  *identifier = D3DADAPTER_IDENTIFIER8{};
  // Sizes come from the destination arrays, so the copies cannot overrun them; the Direct3D 9
  // arrays must be at least as long.
  std::memcpy(identifier->Driver, id.Driver, sizeof identifier->Driver);
  std::memcpy(identifier->Description, id.Description, sizeof identifier->Description);
  identifier->DriverVersion = id.DriverVersion;
  identifier->VendorId = id.VendorId;
  identifier->DeviceId = id.DeviceId;
  identifier->SubSysId = id.SubSysId;
  identifier->Revision = id.Revision;
  identifier->DeviceIdentifier = id.DeviceIdentifier;
  identifier->WHQLLevel = id.WHQLLevel;
  return D3D_OK;
}

// Direct3D 9 counts modes per format and Direct3D 8 takes no format, so the desktop's current one
// is used. With no error code to return, a failed query reads as an adapter without modes.
UINT Direct3D8::GetAdapterModeCount(UINT adapter) {
  D3DDISPLAYMODE desktop{};
  if (FAILED(inner_->GetAdapterDisplayMode(adapter, &desktop))) return 0;
  return inner_->GetAdapterModeCount(adapter, desktop.Format);
}

// Looks up the desktop format again so that mode indexes the same list GetAdapterModeCount
// counted: with a count of 20, it runs from 0 to 19. A change of desktop format between the two
// calls makes earlier indices stale.
HRESULT Direct3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* result) {
  D3DDISPLAYMODE desktop{};
  HRESULT hr = inner_->GetAdapterDisplayMode(adapter, &desktop);
  if (FAILED(hr)) return hr;
  return inner_->EnumAdapterModes(adapter, desktop.Format, mode, result);
}

HRESULT Direct3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  d3d9::D3DCAPS9 c{};
  HRESULT hr = inner_->GetDeviceCaps(adapter, type, &c);
  if (SUCCEEDED(hr)) *caps = ToCaps8(c);
  return hr;
}

HRESULT Direct3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                                IDirect3DDevice8** device) {
  // The out pointer is checked and cleared before params is looked at, so later failures leave the
  // caller with null and not an old pointer.
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (!params) return D3DERR_INVALIDCALL;
  d3d9::D3DPRESENT_PARAMETERS p = ToParams9(*params);
  d3d9::IDirect3DDevice9* inner = nullptr;
  HRESULT hr = inner_->CreateDevice(adapter, type, focusWindow, behaviorFlags, &p, &inner);
  if (FAILED(hr)) return hr;
  CopyBack(p, *params);
  *device = new Device8(this, inner, null_);
  return D3D_OK;
}

}  // namespace korvane::d3d8
