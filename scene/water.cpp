/*
 * Draws a water surface from two pictures of the scene that are rendered afresh for it. Render
 * builds the view mirrored in the water plane, runs the refraction pass with the current view and
 * the reflection pass with the mirrored one, then hands both textures to the surface through the
 * shared EffectParams. Both passes go through renderPass, which borrows the device's targets and
 * puts them back. The textures and the depth surface are made together and dropped together, so
 * Render can test Usable once before the passes.
 */
#include "scene/water.h"

#include "engine/effect_params.h"
#include "engine/engine.h"
#include "scene/simple_obj.h"

namespace korvane::engine {

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// Clears the caller's pointer as well, so releasing twice does nothing the second time.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A texture the shared effect values still name is forgotten there when it goes.
void forget(d3d9::IDirect3DTexture9* texture) {
  if (!texture) return;
  // Compared first, because another water may have stored its own textures here since.
  if (EffectParams.TexIntf0 == texture) EffectParams.TexIntf0 = nullptr;
  if (EffectParams.TexIntf1 == texture) EffectParams.TexIntf1 = nullptr;
}

}  // namespace

// A clip plane keeps the points where a*x + b*y + c*z + d is not negative. At Height 5 the
// reflection plane keeps y - 5 >= 0 and the refraction plane 5 - y >= 0. The box is placed by its
// centre: with Size.y 2 it sits at 4 and its top at 5.
TD3DWater::TD3DWater(float Height, const D3DVECTOR& Size)
    : WaterHeight(Height),
      ReflectionPlane(0, 1, 0, -Height),
      RefractionPlane(0, -1, 0, Height) {
  Surface = new TSimpleObj(0, D3DVECTOR{0, Height - Size.y / 2, 0}, D3DVECTOR{0, 0, 0}, Size,
                           0xFF3060A0);
  Surface->CastShadow = false;
  RestoreDeviceObjects();
}

TD3DWater::~TD3DWater() {
  InvalidateDeviceObjects();
  delete Surface;
  Surface = nullptr;
}

HRESULT TD3DWater::RestoreDeviceObjects() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device) return E_FAIL;
  // Drops what is still held, so a repeated call does not leak the earlier targets.
  InvalidateDeviceObjects();
  HRESULT hr = device->CreateTexture(TargetSize, TargetSize, 1, D3DUSAGE_RENDERTARGET,
                                     D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &ReflectionTexture, nullptr);
  if (SUCCEEDED(hr))
    hr = device->CreateTexture(TargetSize, TargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                               D3DPOOL_DEFAULT, &RefractionTexture, nullptr);
  if (SUCCEEDED(hr))
    hr = device->CreateDepthStencilSurface(TargetSize, TargetSize, D3DFMT_D16, D3DMULTISAMPLE_NONE,
                                           0, FALSE, &DepthSurface, nullptr);
  // A failed step skips the later ones, and what was already made is released, so the water has
  // all three objects or none.
  if (FAILED(hr)) {
    InvalidateDeviceObjects();
    return hr;
  }
  return D3D_OK;
}

HRESULT TD3DWater::InvalidateDeviceObjects() {
  forget(ReflectionTexture);
  forget(RefractionTexture);
  release(ReflectionTexture);
  release(RefractionTexture);
  release(DepthSurface);
  return D3D_OK;
}

void TD3DWater::renderPass(d3d9::IDirect3DTexture9* Texture, const D3DXPLANE& Plane, bool WithSky) {
  d3d9::IDirect3DDevice9* device = engineDevice();
  TEngine& engine = *TheEngine;
  d3d9::IDirect3DSurface9 *savedTarget = nullptr, *savedDepth = nullptr, *target = nullptr;
  // Both getters add a reference, which is why the saved surfaces are released on each way out.
  device->GetDepthStencilSurface(&savedDepth);
  device->GetRenderTarget(0, &savedTarget);
  if (FAILED(Texture->GetSurfaceLevel(0, &target)) || !target) {
    release(savedTarget);
    release(savedDepth);
    return;
  }
  // Only when both targets are bound is the scene drawn: never into the frame by mistake.
  if (SUCCEEDED(device->SetDepthStencilSurface(DepthSurface)) &&
      SUCCEEDED(device->SetRenderTarget(0, target))) {
    // Stencil is not cleared because the D16 depth format has none.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Drawn before the clip plane is switched on, so the water plane does not cut the sky.
    if (WithSky) engine.RenderSky();
    device->SetClipPlane(0, &Plane.a);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    // The water itself is left out of its own passes (it would draw itself again without end).
    engine.RenderScene(0, KindBit(KindWater));
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  }
  // Runs even when binding failed halfway. Setting a render target also resets the viewport to
  // that target's full size.
  device->SetRenderTarget(0, savedTarget);
  device->SetDepthStencilSurface(savedDepth);
  release(target);
  release(savedTarget);
  release(savedDepth);
}

void TD3DWater::RenderRefraction() { renderPass(RefractionTexture, RefractionPlane, false); }

void TD3DWater::RenderReflection() { renderPass(ReflectionTexture, ReflectionPlane, true); }

int32_t TD3DWater::Render() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device || !Surface) return 0;
  TEngine& engine = *TheEngine;
  const float h = WaterHeight;
  const D3DXVECTOR3 eye = engine.Eye;
  const D3DXVECTOR3 target = eye + engine.LookAxis;
  // Mirroring in the plane y = h turns y into 2h - y: with the water at 2, an eye at 5 goes to -1.
  const D3DXVECTOR3 mirroredEye(eye.x, 2 * h - eye.y, eye.z);
  const D3DXVECTOR3 mirroredTarget(target.x, 2 * h - target.y, target.z);
  const D3DXVECTOR3 forward = mirroredTarget - mirroredEye;
  D3DXVECTOR3 up;
  D3DXVec3Cross(&up, &engine.RightAxis, &forward);
  D3DXMatrixLookAtLH(&ReflectionView, &mirroredEye, &mirroredTarget, &up);

  if (Usable()) {
    // The scene is drawn again in this frame: objects keep their per-frame update for the
    // frame's own pass, so nothing moves faster because a water is in view.
    const uint8_t flags = engine.PassFlags;
    engine.PassFlags = uint8_t(flags | 1);
    // Refraction comes first because it needs the frame's own view, which the next line replaces.
    RenderRefraction();
    engine.SetViewMatrix(ReflectionView);
    RenderReflection();
    engine.PassFlags = flags;
    // Replaces the mirrored view before the surface is drawn.
    engine.SetupView();
  }

  // These values are shared, so they are set right before the draw. The texture pointers stay
  // there afterwards, which is why releasing the targets must clear them.
  EffectParams.TexIntf0 = ReflectionTexture;
  EffectParams.TexIntf1 = RefractionTexture;
  EffectParams.F0 = 0.5f;
  EffectParams.F1 = 0.5f;
  EffectParams.F2 = 0.01f;
  EffectParams.V0 = D3DVECTOR{1.0f, 0.0f, -0.5f};
  EffectParams.V1 = D3DVECTOR{-1.0f, -1.0f, -1.0f};
  EffectParams.M0 = ReflectionView;
  return Surface->Draw();
}

}  // namespace korvane::engine
