// Device creation, the default render states, reset and resize, and the view and projection
// that initialisation and a reset set up.
#include <algorithm>
#include <cmath>

#include "d3d8/engine.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::d3d8 {

namespace {

// The projection's constants: both fields of view pi / 10, near 0.001, far 500.
constexpr float kFieldOfViewX = 0.31415927f, kFieldOfViewY = 0.31415927f;
constexpr float kNear = 0.001f, kFar = 500.0f;

}  // namespace

// Works on adapter 0 only, so Adapters must already hold an entry. It builds PresentParams step by
// step from what the adapter supports and keeps them in the engine, because ResetDevice later
// passes the same structure to Reset. A failure shows a message box and returns E_FAIL.
HRESULT TEngine::CreateDevice() {
  TAdapterInfo& adapter = Adapters[0];
  if (D3D->GetAdapterDisplayMode(0, &adapter.DesktopMode) != D3D_OK) {
    vcl::ShowMessage("Not able to detect adapter format.");
    return E_FAIL;
  }
  DesktopMode = adapter.DesktopMode;
  const D3DFORMAT desktop = adapter.DesktopMode.Format;
  AdapterIndex = 0;
  // Clearing the structure leaves the back buffer size at 0 and MultiSampleType at
  // D3DMULTISAMPLE_NONE, which stays when the two-sample check below fails.
  PresentParams = D3DPRESENT_PARAMETERS{};
  // Always windowed, also without a panel; the back buffer takes the window's client size.
  PresentParams.Windowed = TRUE;
  // Direct3D 8 accepts multisampling only with the discard swap effect.
  PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  PresentParams.BackBufferFormat = desktop;
  PresentParams.BackBufferCount = 1;
  PresentParams.hDeviceWindow = DeviceWindow;
  PresentParams.EnableAutoDepthStencil = TRUE;

  // D16 is the fallback when no format in the list matches. The listed ones come first because
  // they carry stencil bits (8, 4, then 1), which the stencil shadows count in; D16 has none.
  PresentParams.AutoDepthStencilFormat = D3DFMT_D16;
  for (D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1}) {
    if (D3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, PresentParams.BackBufferFormat,
                                    format) == D3D_OK) {
      PresentParams.AutoDepthStencilFormat = format;
      break;
    }
  }

  // Three samples are tried only where two are had.
  LastResult = D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE,
                                               D3DMULTISAMPLE_2_SAMPLES);
  if (LastResult == D3D_OK) {
    PresentParams.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES;
    LastResult = D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE,
                                                 D3DMULTISAMPLE_3_SAMPLES);
    if (LastResult == D3D_OK) PresentParams.MultiSampleType = D3DMULTISAMPLE_3_SAMPLES;
  }

  // CreateDevice may write the actual back buffer size and count into the structure it is given,
  // so each attempt starts again from this copy.
  const D3DPRESENT_PARAMETERS requested = PresentParams;
  for (DWORD processing : {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                           D3DCREATE_MIXED_VERTEXPROCESSING}) {
    PresentParams = requested;
    LastResult = D3D->CreateDevice(0, D3DDEVTYPE_HAL, DeviceWindow, processing, &PresentParams,
                                   &Device);
    if (LastResult == D3D_OK && Device) break;
    Device = nullptr;
  }
  if (!Device) {
    PresentParams = requested;
    vcl::ShowMessage("Can not create device, graphics card is not supported");
    D3DReady = 0;
    return E_FAIL;
  }
  Device->GetDeviceCaps(&Caps);
  return D3D_OK;
}

// Needs a live Device. ResetDevice calls it after each successful Reset, since Reset puts the
// render and texture stage states back to Direct3D's defaults.
void TEngine::SetDefaultStates() {
  Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  Device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  Device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  Device->SetRenderState(D3DRS_ZENABLE, TRUE);
  Device->SetRenderState(D3DRS_CLIPPING, TRUE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  Device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // When alpha testing is switched on, a pixel with alpha 7 is dropped and one with alpha 8 is
  // kept.
  Device->SetRenderState(D3DRS_ALPHAREF, 8);
  Device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Device->SetRenderState(D3DRS_AMBIENT, 0x00323232);
  Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  if (PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE)
    Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, MultisamplingOn ? TRUE : FALSE);
  Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  // ShadowVolumesToStencil sets the stencil function and pass operation but not the two fail
  // operations, so its counting relies on KEEP here.
  Device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  Device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  Device->SetRenderState(D3DRS_STENCILREF, 1);
  Device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
}

void TEngine::SetMultisampling(bool On) {
  // Stored even without a device, so that SetDefaultStates can apply the choice again after a
  // reset.
  MultisamplingOn = On ? 1 : 0;
  if (Device) Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, On ? TRUE : FALSE);
}

// ---- Lost device and resize. Unlike the current build's engine there is no device-reset
// callback: lights restore themselves. A restore that does not finish (1) lets everything go
// again, so no object is left half made.

HRESULT TEngine::ResetDevice() {
  if (!Device) return E_FAIL;
  if (DeviceObjectsValid) {
    // Cleared before the objects are let go, so a further call after a failed Reset does not
    // invalidate them twice. Reset itself fails while resources in the default pool are still
    // held.
    DeviceObjectsValid = 0;
    InvalidateDeviceObjects();
  }
  HRESULT hr = Device->Reset(&PresentParams);
  if (hr >= 0) {
    SetDefaultStates();
    SetupProjection();
    SetupView();
    hr = RestoreDeviceObjects();
    // The unfinished result 1 is a positive HRESULT that SUCCEEDED would accept, hence the
    // comparison with 0. Callers get that 1 back as well.
    if (hr != 0)
      InvalidateDeviceObjects();
    else
      DeviceObjectsValid = 1;
  }
  return hr;
}

HRESULT TEngine::Resize(const D3DPRESENT_PARAMETERS* NewParams) {
  if (!Device) return E_FAIL;
  // Only these five fields are taken over; depth format, multisampling and swap effect stay as
  // CreateDevice chose them.
  if (NewParams) {
    PresentParams.BackBufferWidth = NewParams->BackBufferWidth;
    PresentParams.BackBufferHeight = NewParams->BackBufferHeight;
    PresentParams.BackBufferFormat = NewParams->BackBufferFormat;
    PresentParams.hDeviceWindow = NewParams->hDeviceWindow;
    PresentParams.Windowed = NewParams->Windowed;
  } else {
    // The new back buffer takes the window's client size.
    PresentParams.BackBufferWidth = 0;
    PresentParams.BackBufferHeight = 0;
  }
  return ResetDevice();
}

// ---- View and projection

void TEngine::SetupView() {
  D3DXMATRIX r;
  d3dx8::D3DXMatrixRotationYawPitchRoll(&r, Rotation.y, Rotation.x, Rotation.z);
  const auto axis = [&](float x, float y, float z) {
    D3DXVECTOR3 out;
    const D3DXVECTOR3 in(x, y, z);
    d3dx8::D3DXVec3TransformNormal(&out, &in, &r);
    return out;
  };
  // The axes are the camera's own directions in world space; CameraMoveCommand moves along
  // RightAxis and LookAxis, so they must be refreshed after every change of Rotation.
  RightAxis = axis(1, 0, 0);
  UpAxis = axis(0, 1, 0);
  LookAxis = axis(0, 0, 1);
  D3DXMATRIX v;
  d3dx8::D3DXMatrixIdentity(&v);
  v._11 = RightAxis.x; v._21 = RightAxis.y; v._31 = RightAxis.z;
  v._12 = UpAxis.x;    v._22 = UpAxis.y;    v._32 = UpAxis.z;
  v._13 = LookAxis.x;  v._23 = LookAxis.y;  v._33 = LookAxis.z;
  // The axes stand in the columns, which inverts the rotation, and the eye is then subtracted
  // along each axis. With no rotation and Eye (0, 2, -5) this row is (0, -2, 5): the world origin
  // lies five units ahead and two below.
  v._41 = -d3dx8::D3DXVec3Dot(&Eye, &RightAxis);
  v._42 = -d3dx8::D3DXVec3Dot(&Eye, &UpAxis);
  v._43 = -d3dx8::D3DXVec3Dot(&Eye, &LookAxis);
  View = v;
  if (Device) Device->SetTransform(D3DTS_VIEW, &View);
  // The planes depend on both matrices, so SetupProjection extracts them again too.
  engine::ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}

void TEngine::SetupProjection() {
  D3DVIEWPORT8 viewport{};
  GetViewport(viewport);
  // A panel (or back buffer) without area keeps the last projection.
  if (viewport.Width == 0 || viewport.Height == 0) return;
  // GetViewport falls back to the back buffer's size for an empty panel, so the test above alone
  // would let one through.
  if (Panel && (Panel->ClientWidth() <= 0 || Panel->ClientHeight() <= 0)) return;
  const float aspect = float(viewport.Width) / float(viewport.Height);
  // Built by hand: (4,4) stays 1, as this build has always drawn with it.
  D3DXMATRIX p;
  d3dx8::D3DXMatrixIdentity(&p);
  const float q = kFar / (kFar - kNear);
  p._11 = 1.0f / std::tan(kFieldOfViewX / 2);
  // The horizontal angle is fixed and the vertical angle is divided by the aspect. At 800 x 600
  // the half angle is 0.1571 / 1.333 = 0.1178, giving about 8.45 here against 6.31 in _11.
  p._22 = 1.0f / std::tan(kFieldOfViewY / (2 * aspect));
  p._33 = q;
  p._34 = 1.0f;
  p._43 = -q * kNear;
  Projection = p;
  if (Device) Device->SetTransform(D3DTS_PROJECTION, &Projection);
  engine::ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}

void TEngine::GetViewport(D3DVIEWPORT8& Viewport) const {
  int width = 0, height = 0;
  if (Panel) {
    width = Panel->ClientWidth();
    height = Panel->ClientHeight();
  } else if (vcl::Screen) {
    width = vcl::Screen->Width();
    height = vcl::Screen->Height();
  }
  // Also reached when the panel has no area. Only Width and Height are written, so the caller must
  // initialise the other members.
  if (width <= 0 || height <= 0) {  // no screen to ask: the back buffer's size
    width = int(PresentParams.BackBufferWidth);
    height = int(PresentParams.BackBufferHeight);
  }
  // Negative sizes are cut to 0 before the cast, as -1 would become 4294967295 in a DWORD.
  Viewport.Width = DWORD(std::max(0, width));
  Viewport.Height = DWORD(std::max(0, height));
}

}  // namespace korvane::d3d8
