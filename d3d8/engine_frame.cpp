// The older build's frame: timing, the lost-device test, Present of the previous frame, the
// mirror pass, the scene passes with or without stencil shadows, overlays and the camera step.
#include <algorithm>

#include "d3d8/background.h"
#include "d3d8/engine.h"
#include "d3d8/sprite.h"
#include "d3d8/text3d.h"
#include "d3d8/texture_font.h"
#include "d3d8/md2_object.h"
#include "d3d8/env_mirror.h"
#include "d3d8/terrain.h"
#include "d3d8/image.h"
#include "d3d8/image_array.h"
#include "d3d8/shadow.h"
#include "d3d8/simple_obj.h"
#include "d3d8/xobject.h"
#include "d3d8/particles.h"

namespace korvane::d3d8 {

static_assert(std::tuple_size_v<TFrameTable> == HolderCount);

const TFrameTable& DefaultFrameOps() {
  // Each class of this build fills its rows here when it arrives.
  static const TFrameTable table = [] {
    TFrameTable t{};
    FillSpriteFrameOps(t[KindSprite]);
    FillTextureFontFrameOps(t[KindTextureFont]);
    FillText3DFrameOps(t[KindText3D]);
    FillBackgroundFrameOps(t[KindBackground]);
    FillMD2ObjectFrameOps(t[KindMD2Object]);
    FillTerrainFrameOps(t[KindTerrain]);
    FillMirrorFrameOps(t[HolderMirror]);
    FillImageFrameOps(t[KindImage]);
    FillImageArrayFrameOps(t[KindImageArray]);
    FillSimpleObjectFrameOps(t[KindSimpleObject]);
    FillShadowQuadFrameOps(t[HolderShadowQuad]);
    FillObjectFrameOps(t[KindObject]);
    FillParticleFrameOps(t[KindParticleSystem]);
    return t;
  }();
  return table;
}

void (*OnFirstFramePresented)() = nullptr;

namespace {

// Whether a frame has been drawn and whether its presentation has been reported.
bool FrameDrawn = false, FirstFrameReported = false;

const D3DMATRIX& Identity() {
  static const D3DMATRIX m = [] {
    D3DMATRIX i{};
    i._11 = i._22 = i._33 = i._44 = 1.0f;
    return i;
  }();
  return m;
}

}  // namespace

HRESULT TEngine::Render() {
  if (!Initialized || !Device) return 0;
  // Timing: the average frame time changes every 11th frame, the frame rate once a second.
  const double now = Timer(5);
  if (FpsStamp == 0) FpsStamp = now;
  FrameTime = Timer(7);
  if (FrameTimeSamples < 10) {
    ++FrameTimeSamples;
    FrameTimeSum += FrameTime;
  } else {
    AvgFrameTime = FrameTimeSum / 10;
    FrameTimeSamples = 0;
    FrameTimeSum = 0;
  }
  TotalTime += FrameTime;
  ++FramesSinceStamp;
  if (now - FpsStamp > 1.0) {
    FPS = float(FramesSinceStamp / (now - FpsStamp));
    FpsStamp = now;
    FramesSinceStamp = 0;
  }
  if (FPS < 5.0f && OnLowFPS) OnLowFPS(FPS);
  for (int32_t i = 0; i < SlotCount(KindSound); ++i)
    if (SlotUsed(KindSound, i) && FrameOps[KindSound].Update) FrameOps[KindSound].Update(*this, i);

  // The lost device: wait until it can be reset, then reset it.
  if (DeviceLost) {
    LastResult = Device->TestCooperativeLevel();
    if (LastResult == D3DERR_DEVICELOST) return 0;
    if (LastResult == D3DERR_DEVICENOTRESET) {
      if (Windowed && D3D) {
        D3DDISPLAYMODE mode{};
        if (D3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) == D3D_OK) {
          if (AdapterIndex >= 0 && AdapterIndex < int32_t(Adapters.size()))
            Adapters[std::size_t(AdapterIndex)].DesktopMode = mode;
          PresentParams.BackBufferFormat = mode.Format;
        }
      }
      return ResetDevice();
    }
    if (FAILED(LastResult)) return LastResult;
    DeviceLost = 0;
  }

  // The frame drawn by the previous call is shown now.
  const HRESULT presented = Device->Present(nullptr, nullptr, nullptr, nullptr);
  if (presented == D3DERR_DEVICELOST) {
    DeviceLost = 1;
    return presented;
  }
  if (presented == D3D_OK && FrameDrawn && !FirstFrameReported && OnFirstFramePresented) {
    FirstFrameReported = true;
    OnFirstFramePresented();
  }
  SetupView();

  if (OnCustomRender) {
    OnCustomRender(Device);
  } else if (SUCCEEDED(Device->BeginScene())) {
    // The mirror's reflected pass: objects draw without advancing and without frustum test.
    const TFrameOps& mirror = FrameOps[HolderMirror];
    if (Mirror && mirror.BeginReflection && mirror.BeginReflection(*this) == 0) {
      Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BackgroundColor, 1.0f, 0);
      if (!(mirror.CameraBehind && mirror.CameraBehind(*this))) {
        if (BeforeRender) BeforeRender(1);
        PassFlags = PassRepeat | PassNoFrustum;
        RenderScene(0);
        PassFlags = 0;
        if (AfterMirrorPass) AfterMirrorPass(1);
      }
      if (mirror.EndReflection) mirror.EndReflection(*this);
      Device->SetTransform(D3DTS_WORLD, &Identity());
      SetupView();
      FramePassDone(TFramePass::Mirror);
    }
    SetupProjection();
    Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                  BackgroundColor, 1.0f, 0);
    if (Sky && FrameOps[KindSky].Render) FrameOps[KindSky].Render(*this, 0);
    if (Background && FrameOps[KindBackground].Render) FrameOps[KindBackground].Render(*this, 0);
    if (BeforeRender) BeforeRender(0);
    FramePassDone(TFramePass::Clear);
    Device->SetTransform(D3DTS_WORLD, &Identity());
    if (ShadowsOn) {
      FindShadowFloor();
      // The frame's clear took the stencil along; only a BeforeRender hook that draws (one the
      // shadow floor cannot trust) may have written it since.
      if (!ShadowFloorOn) Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
      RenderScene(1);
      FramePassDone(TFramePass::Opaque);
      ShadowVolumesToStencil();
      FramePassDone(TFramePass::ShadowVolumes);
      if (ShadowQuad && FrameOps[HolderShadowQuad].Render)
        FrameOps[HolderShadowQuad].Render(*this, 0);
      FramePassDone(TFramePass::ShadowQuad);
      RenderScene(2);
      Device->SetRenderState(D3DRS_LIGHTING, TRUE);
      Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
      Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
      Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      FramePassDone(TFramePass::Transparent);
    } else {
      RenderScene(0);
      FramePassDone(TFramePass::Opaque);
    }
    if (Mirror) {
      Device->SetTransform(D3DTS_WORLD, &Identity());
      if (mirror.Render) mirror.Render(*this, 0);
      FramePassDone(TFramePass::MirrorQuad);
    }
    RenderOverlays();
    FramePassDone(TFramePass::Overlays);
    Device->EndScene();
    FrameDrawn = true;
  }
  UpdateFrame();
  return presented;
}

void TEngine::RenderScene(uint8_t Pass) {
  if (!Device) return;
  const auto transparency = [&](uint8_t holder, int32_t i) {
    return FrameOps[holder].Transparency ? FrameOps[holder].Transparency(*this, i) : 0.0f;
  };
  // Draws every object of a list that passes the filter; deletes the finished ones.
  const auto drawList = [&](uint8_t holder, auto&& filter) {
    Device->SetTransform(D3DTS_WORLD, &Identity());
    const TFrameOps& ops = FrameOps[holder];
    for (int32_t i = 0; i < SlotCount(holder); ++i) {
      if (!SlotUsed(holder, i) || !filter(i)) continue;
      if (ops.Render) ops.Render(*this, i);
      if (ops.Finished && ops.Finished(*this, i)) DeleteObject(holder, i);
    }
  };
  const auto all = [](int32_t) { return true; };
  const auto opaque = [&](uint8_t holder) {
    return [&, holder](int32_t i) { return transparency(holder, i) <= 0; };
  };
  const auto seeThrough = [&](uint8_t holder) {
    return [&, holder](int32_t i) { return transparency(holder, i) > 0; };
  };
  if (Pass == 0 || Pass == 1) {
    drawList(KindTerrain, all);
    DWORD lighting = 0;
    Device->GetRenderState(D3DRS_LIGHTING, &lighting);
    Device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    Device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    drawList(KindObject, opaque(KindObject));
    Device->SetRenderState(D3DRS_LIGHTING, lighting);
    drawList(KindMD2Object, opaque(KindMD2Object));
    drawList(KindImage, all);
    drawList(KindImageArray, all);
    drawList(KindSimpleObject, all);
  }
  if (Pass == 0 || Pass == 2) {
    drawList(KindMD2Object, seeThrough(KindMD2Object));
    drawList(KindObject, seeThrough(KindObject));
    // Particle systems advance only when drawn, and are not drawn in the mirror pass.
    if (!(PassFlags & PassRepeat)) drawList(KindParticleSystem, all);
    drawList(KindText3D, all);
  }
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

bool TEngine::RenderOverlays() {
  if (!Device) return true;
  for (const uint8_t kind : {KindTextureFont, KindSprite}) {
    Device->SetTransform(D3DTS_WORLD, &Identity());
    const TFrameOps& ops = FrameOps[kind];
    for (int32_t i = 0; i < SlotCount(kind); ++i) {
      if (!SlotUsed(kind, i)) continue;
      if (ops.Render) ops.Render(*this, i);
      if (ops.Finished && ops.Finished(*this, i)) DeleteObject(kind, i);
    }
  }
  return true;
}

bool TEngine::ShadowVolumesToStencil() {
  if (!Device) return true;
  DWORD cull = D3DCULL_CCW;
  Device->GetRenderState(D3DRS_CULLMODE, &cull);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The blend above leaves the colour as it is; with the colour writes off as well the
  // rasteriser need not touch the colour buffer at all.
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  RenderShadowVolumes();
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  RenderShadowVolumes();
  Device->SetRenderState(D3DRS_CULLMODE, cull);
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                     D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
  return true;
}

void TEngine::FindShadowFloor() {
  ShadowFloorKnown = false;
  if (!ShadowFloorOn) return;
  // Images, image arrays and simple objects write depth before the shadows and keep no world
  // box here: with any of them the volumes keep their full length.
  const auto any = [](const auto& list) {
    for (const auto* entry : list)
      if (entry) return true;
    return false;
  };
  if (any(Images) || any(ImageArrays) || any(SimpleObjects)) return;
  float lowest = 0, highest = 0;
  bool found = false;
  const auto widen = [&](float low, float high) {
    lowest = found ? std::min(lowest, low) : low;
    highest = found ? std::max(highest, high) : high;
    found = true;
  };
  // What RenderScene draws before the shadows (hidden objects draw nothing; transparent ones
  // come after, and only lower the floor).
  for (const TD3DTerrain* terrain : Terrains)
    if (terrain) widen(terrain->BoxMin.y, terrain->BoxMax.y);
  for (const TD3DObject* object : Objects)
    if (object && object->GetVisible() && object->HasBounds())
      widen(std::max(object->WorldMin.y, object->ShadowTop.value_or(object->WorldMin.y)), object->WorldMax.y);
  for (const TD3DMD2File* object : MD2Objects)
    if (object && object->GetVisible() && object->HasBounds()) widen(object->WorldMin.y, object->WorldMax.y);
  if (!found) return;
  ShadowFloor = lowest - 0.01f * std::max(1.0f, highest - lowest);
  // Seen from below the floor, a volume ending on it would leave its count on the pixels.
  ShadowFloorKnown = Eye.y > ShadowFloor;
}

void TEngine::RenderShadowVolumes() {
  if (!Device) return;
  for (const uint8_t kind : {KindObject, KindMD2Object}) {
    Device->SetTransform(D3DTS_WORLD, &Identity());
    const TFrameOps& ops = FrameOps[kind];
    if (!ops.RenderShadowVolume) continue;
    for (int32_t i = 0; i < SlotCount(kind); ++i)
      if (SlotUsed(kind, i)) ops.RenderShadowVolume(*this, i);
  }
}

void TEngine::GetInverseView(D3DMATRIX& M) {
  if (Device) Device->GetTransform(D3DTS_VIEW, &View);
  D3DXMATRIX view(View), inverse;
  if (!d3dx8::D3DXMatrixInverse(&inverse, nullptr, &view)) d3dx8::D3DXMatrixIdentity(&inverse);
  M = inverse;
}

}  // namespace korvane::d3d8
