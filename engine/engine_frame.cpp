// One frame: the passes, present and lost-device handling, timing and the per-frame update that
// turns keys and mouse into camera motion; the stop-watch and the engine's message hook.
#include <cmath>
#include <cstdlib>

#include "effects/background.h"
#include "engine/engine.h"
#include "engine/logger.h"
#include "platform/vcl/controls.h"
#include "scene/env_mirror.h"
#include "scene/shadow.h"
#include "scene/sky.h"
#include "platform/vcl/forms.h"

namespace korvane::engine {

namespace {

// Key entries (KeyStates).
enum : int { kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kRise = 4, kSink = 5, kPageUp = 6,
             // These numbers index both KeyMap and KeyStates: AppMessage looks the pressed key up
             // in KeyMap and sets the KeyStates entry of the same index. Renumbering one here
             // without moving its KeyMap entry gives the motion to another key.
             kPageDown = 7, kMouseLook = 12 };

D3DXMATRIX identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

// ---- Stop-watch

double TEngine::Timer(uint8_t Command) {
  if (Command == 0) UsingPerformanceCounter = true;  // the monotonic clock always answers
  return StopWatch.Command(Command);
}

// ---- The frame

HRESULT TEngine::Render() {
  if (!Initialized) return D3D_OK;
  const double t0 = Timer(5);
  if (Paused) return D3D_OK;

  SetupView();
  PassFlags = 0;
  DrawnCount = 0;
  // Cleared up front, so a frame that leaves early through the lost-device branches reports zero
  // durations instead of the last frame's.
  RenderDuration = UpdateDuration = TimingDuration = 0;
  const D3DXMATRIX world = identity();

  // A custom renderer replaces the whole scene, BeginScene and EndScene included; presenting,
  // timing and the camera update still follow.
  if (OnCustomRender) {
    OnCustomRender(Device);
  } else if (Device->BeginScene() != D3D_OK) {
    Log("Rendering skipped");
  } else {
    FindShadowFloor();
    // The mirror pass: the scene seen from the mirrored eye into the mirror's target.
    if (Mirror && Mirror->BeginReflection() == D3D_OK) {
      LastResult = Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BackgroundColor,
                                 1.0f, 0);
      // With the camera behind the mirror the target is only cleared. EndReflection still runs,
      // since it pairs with the successful BeginReflection and not with the drawing.
      if (!Mirror->CameraBehind()) {
        if (OnBeforeRender) OnBeforeRender(true);
        // 1: the frame's own pass advances what moves, so nothing runs twice as fast here.
        PassFlags = 32 | 1;
        // Mode 0 draws opaque and transparent things in one go, so the reflection has no shadow
        // passes.
        RenderScene(0, 0);
        PassFlags = 0;
        if (OnAfterMirrorPass) OnAfterMirrorPass(true);
      }
      Mirror->EndReflection();
      Device->SetTransform(D3DTS_WORLD, &world);
      // The reflection was drawn from the mirrored eye, so the camera's own view has to be set
      // again before the main pass.
      SetupView();
      FramePassDone(TFramePass::Mirror);
    }
    SetupProjection();
    const bool shadowed = ShadowsOn && StencilBits > 0;
    // The sky and dome draw without depth: with nothing else drawn before the scene the first
    // clear takes the stencil too and the shadows need no second one. Clearing depth and
    // stencil together is also the renderer's fast clear of a combined buffer.
    const bool oneClear = StencilBits > 0 && !Background && !OnBeforeRender;
    LastResult = Device->Clear(0, nullptr,
                               D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (oneClear ? D3DCLEAR_STENCIL : 0),
                               BackgroundColor, 1.0f, 0);
    FramePassDone(TFramePass::Clear);
    Device->SetRenderState(D3DRS_FOGENABLE, FogOn ? TRUE : FALSE);
    // The sky after the opaque scene fills only the pixels the scene leaves (the board covers
    // a good part of it), when everything drawn before it writes depth.
    SkyAfterOpaque = SkyBehindScene();
    // Each sky learns before it draws whether the scene is already in the depth buffer.
    for (TD3DSky* sky : {Sky, static_cast<TD3DSky*>(SkyBox), static_cast<TD3DSky*>(SkyDome)})
      if (sky) sky->BehindScene = SkyAfterOpaque;
    if (!SkyAfterOpaque) {
      RenderSky();
      if (Background) Background->Render();
      FramePassDone(TFramePass::Sky);
    }
    if (OnBeforeRender) OnBeforeRender(false);
    Device->SetTransform(D3DTS_WORLD, &world);
    if (shadowed) {
      // Whatever the sky, the background or OnBeforeRender left in depth is wiped here, and the
      // stencil starts at 0 for the volume counts. The colour stays because the target flag is
      // missing.
      if (!oneClear) Device->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
      RenderShadowed(0);
    } else {
      RenderScene(0, 0);
      FramePassDone(TFramePass::Opaque);
      if (SkyAfterOpaque) RenderSkyBehindScene();
    }
    SkyAfterOpaque = false;
    if (Mirror) {
      Device->SetTransform(D3DTS_WORLD, &world);
      Mirror->Render();
      FramePassDone(TFramePass::MirrorQuad);
    }
    RenderOverlays();
    FramePassDone(TFramePass::Overlays);
    Device->EndScene();
  }

  // Runs even when BeginScene failed or a custom renderer drew, because its result is what reveals
  // a lost device.
  LastResult = Device->Present(nullptr, nullptr, nullptr, nullptr);
  FramePassDone(TFramePass::Present);
  if (LastResult == D3D_OK) LogFirstFrame("3D");
  if (LastResult != D3D_OK) {
    LastResult = Device->TestCooperativeLevel();
    // A device that is still lost does not count as a failed frame: the caller gets D3D_OK and the
    // outcome of the reset stays in LastResult. Timing and camera update are skipped.
    if (LastResult == D3DERR_DEVICELOST) {
      LastResult = ResetDevice();
      return D3D_OK;
    }
    if (LastResult == D3DERR_DEVICENOTRESET) {
      // The desktop's format may have changed while the device was away, and a windowed back
      // buffer follows it. A width and height of 0 make Direct3D take the size of the window's
      // client area.
      if (Windowed) {
        Direct3D->GetAdapterDisplayMode(0, &Adapters[0].DisplayMode);
        PresentParams.BackBufferFormat = Adapters[0].DisplayMode.Format;
        PresentParams.BackBufferWidth = 0;
        PresentParams.BackBufferHeight = 0;
        PresentParams.hDeviceWindow = DeviceWindow;
      }
      LastResult = ResetDevice();
      return LastResult;
    }
    if (LastResult != D3D_OK) return LastResult;
  }

  RenderDuration = Timer(5) - t0;
  const double t1 = Timer(5);
  UpdateTiming();
  const double t2 = Timer(5);
  TimingDuration = t2 - t1;
  // Runs after Present, so the motion worked out here shows in the next frame.
  UpdateFrame();
  UpdateDuration = Timer(5) - t2;
  return D3D_OK;
}

void TEngine::RenderShadowed(TKindSet Skip) {
  // The volume pass turns lighting off and leaves it off, so the state is saved here and put back
  // once all passes are done.
  DWORD lighting = TRUE;
  Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  RenderScene(1, Skip);
  FramePassDone(TFramePass::Opaque);
  // The sky must go in before the shadow quad and the transparent things: the opaque depth is
  // complete by now, and what blends later needs the sky already behind it.
  if (SkyAfterOpaque) RenderSkyBehindScene();
  ShadowVolumesToStencil();
  FramePassDone(TFramePass::ShadowVolumes);
  if (ShadowQuad) ShadowQuad->Render();  // darkens the stencilled pixels
  FramePassDone(TFramePass::ShadowQuad);
  RenderScene(2, Skip);
  FramePassDone(TFramePass::Transparent);
  Device->SetRenderState(D3DRS_LIGHTING, lighting);
  Device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  PassFlags = 0;
}

void TEngine::RenderSkyBehindScene() {
  // A depth range of [1, 1] puts every sky pixel on the far plane: it passes only where the
  // clear's depth is left.
  D3DVIEWPORT9 viewport{};
  Device->GetViewport(&viewport);
  D3DVIEWPORT9 far = viewport;
  far.MinZ = far.MaxZ = 1.0f;
  Device->SetViewport(&far);
  DWORD depthTest = D3DCMP_LESSEQUAL;
  Device->GetRenderState(D3DRS_ZFUNC, &depthTest);
  // Less-or-equal is needed because the sky's depth equals the cleared one: 1.0 <= 1.0 passes,
  // while over a scene pixel at 0.98 the test 1.0 <= 0.98 fails. A strict less would drop the
  // whole sky.
  Device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // RenderScene ends with fog off, so the sky has to ask for it again.
  Device->SetRenderState(D3DRS_FOGENABLE, FogOn ? TRUE : FALSE);
  RenderSky();
  Device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  Device->SetRenderState(D3DRS_ZFUNC, depthTest);
  // Without the old depth range everything drawn later would land on the far plane too.
  Device->SetViewport(&viewport);
  FramePassDone(TFramePass::Sky);
}

bool TEngine::ShadowVolumesToStencil() {
  // Counts volume faces in front of the scene: front faces add 1, back faces take 1 away. A
  // surface inside a volume has only the front face before it and ends at 1; one beyond the volume
  // gets +1 and -1 and ends at 0. Depth writes are off so that volumes do not hide one another.
  // Stencil test, blending and lighting stay as set here; RenderShadowed resets them after the
  // quad.
  DWORD cull = D3DCULL_CCW;
  Device->GetRenderState(D3DRS_CULLMODE, &cull);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // The volumes change only the stencil: with the colour writes off as well as blended away,
  // the rasteriser neither reads nor writes the colour of the pixels they cover.
  DWORD colourWrites = 0xF;
  Device->GetRenderState(D3DRS_COLORWRITEENABLE, &colourWrites);
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  Device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Source times zero plus destination times one leaves the colour as it was, even where the
  // colour write mask has no effect.
  Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  Device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  // INCR and DECR wrap instead of clamping, so a back face drawn before its front face still
  // balances: in 8 bits 0 goes to 255 and back to 0.
  Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  if (DeviceCaps.StencilCaps & D3DSTENCILCAPS_TWOSIDED) {
    Device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
    Device->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
    Device->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
    Device->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
    // Both facings must reach the rasteriser: clockwise faces use the ordinary stencil operations,
    // counter-clockwise ones the CCW set, so one draw does the work of two.
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    RenderShadowVolumes();
    Device->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
  } else {
    RenderShadowVolumes();  // front faces increment
    Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    Device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
    RenderShadowVolumes();  // back faces decrement
  }
  Device->SetRenderState(D3DRS_COLORWRITEENABLE, colourWrites);
  Device->SetRenderState(D3DRS_CULLMODE, cull);
  return true;
}

// ---- Timing and the per-frame update

void TEngine::UpdateTiming() {
  const double now = Timer(5);
  if (LastFPSUpdate == 0) LastFPSUpdate = now;
  FrameTime = Timer(7);
  TotalTime += FrameTime;
  ++FramesSinceFPSUpdate;

  FrameTimeSum += FrameTime;
  ++FrameTimeCount;
  // The mean covers the frames since the last FPS update. It gives way to the newest frame when it
  // is more than twice that frame's time: a mean of 0.033 s against a frame of 0.010 s differs by
  // 0.023 and becomes 0.010. A slower frame is averaged in.
  AvgFrameTime = FrameTimeSum / FrameTimeCount;
  // A sudden change of frame rate takes effect at once.
  if (std::fabs(AvgFrameTime - FrameTime) > FrameTime) AvgFrameTime = FrameTime;

  // Goes through about once a second; a frame time of 0 is kept out because FPS divides by it.
  if (now - LastFPSUpdate > 1.0 && FrameTime > 0) {
    LastFPSUpdate = now;
    FPS = float(1.0 / FrameTime);
    FramesSinceFPSUpdate = 0;
    FrameTimeSum = 0;
    FrameTimeCount = 0;
    // Only an unbroken run of slow checks raises the event: 21 checks below 5 FPS are counted, the
    // 22nd calls the handler and the count starts over. One check at 5 FPS or more resets it.
    if (OnLowFrameRate) {
      if (FPS >= 5.0f) {
        LowFrameRateCount = 0;
      } else if (LowFrameRateCount < 21) {
        ++LowFrameRateCount;
      } else {
        LowFrameRateCount = 0;
        OnLowFrameRate(FPS);
      }
    }
  }
  // (streaming sounds get their stream update here)
}

void TEngine::UpdateFrame() {
  if (CameraMode == 1) UpdateCameraTarget();

  const bool orbit = CameraMode == 1;
  // Of two opposite keys the one tested first wins, since it clears the other's state before that
  // is read. There is one MoveCommand, so later blocks override earlier ones; a free camera keeps
  // turning in TurnCommand and can move and turn in the same frame.
  if (KeyStates[kUp] || MouseState.Wheel > 0) {
    KeyStates[kDown] = 0;
    MoveCommand = 1;
  }
  if (KeyStates[kDown] || MouseState.Wheel < 0) {
    KeyStates[kUp] = 0;
    MoveCommand = 2;
  }
  if (KeyStates[kLeft]) {
    KeyStates[kRight] = 0;
    if (orbit) MoveCommand = 3; else TurnCommand = 4;
  }
  if (KeyStates[kRight]) {
    KeyStates[kLeft] = 0;
    if (orbit) MoveCommand = 4; else TurnCommand = 3;
  }
  if (KeyStates[kRise]) {
    KeyStates[kSink] = 0;
    MoveCommand = 5;
  }
  if (KeyStates[kSink]) {
    KeyStates[kRise] = 0;
    MoveCommand = 6;
  }
  if (KeyStates[kPageUp]) {
    KeyStates[kPageDown] = 0;
    if (orbit) MoveCommand = 5; else TurnCommand = 2;
  }
  if (KeyStates[kPageDown]) {
    KeyStates[kPageUp] = 0;
    if (orbit) MoveCommand = 6; else TurnCommand = 1;
  }

  if (KeyStates[kMouseLook] || MouseState.Right) {
    const int dx = MouseState.X - MouseState.PrevX;
    const int dy = MouseState.Y - MouseState.PrevY;
    // The longer axis decides, equal distances do nothing, and a step of one pixel is ignored as
    // jitter. With dx = 5 and dy = -2 the command is 4.
    if (std::abs(dy) < std::abs(dx)) {
      if (dx < -1) MoveCommand = 3;
      else if (dx > 1) MoveCommand = 4;
    } else if (std::abs(dx) < std::abs(dy)) {
      if (MouseState.Left) {
        if (dy < -1) MoveCommand = 5;
        else if (dy > 1) MoveCommand = 6;
      } else {
        if (dy < -1) MoveCommand = 1;
        else if (dy > 1) MoveCommand = 2;
      }
    }
    // Marks the step as used; a mouse that then rests gives a distance of 0 in the next frame.
    MouseState.PrevX = MouseState.X;
    MouseState.PrevY = MouseState.Y;
  }
  // One wheel message moves the camera for one frame only.
  MouseState.Wheel = 0;

  if (MoveCommand != 0 || TurnCommand != 0) CurrentSpeed = CameraSpeed;
  // Scaled by the averaged frame time so that slowing down takes about as long at any frame rate:
  // a Deceleration of 10 at 0.02 s takes off 0.2.
  const float decrement = float(Deceleration * AvgFrameTime);
  // With no move command the speed runs down from frame to frame. The floor of 0 ends the glide,
  // as the camera calls below need a positive speed.
  if (MoveCommand == 0 && CurrentSpeed > 0) {
    CurrentSpeed = std::max(0.0f, CurrentSpeed - decrement);
    MoveCommand = LastOrbitCommand;  // an orbiting camera glides on
  }
  if (TurnCommand == 0 && CurrentSpeed > 0) CurrentSpeed = std::max(0.0f, CurrentSpeed - decrement);

  if (CurrentSpeed > 0) {
    if (orbit) {
      CameraOrbitCommand(MoveCommand);
    } else {
      if (MoveCommand != 0) CameraMoveCommand(MoveCommand);
      if (TurnCommand != 0) CameraRotateCommand(TurnCommand);
    }
  }
  // Commands last one frame; a held key sets them again through KeyStates.
  MoveCommand = 0;
  TurnCommand = 0;
  ConstrainEye(Eye);

  // Bounds the physics step: a stall of 1 s is simulated as 0.2 s, and a frame time of 0 still
  // gives a positive step.
  if (PhysicsWorld) PhysicsStepSize = float(std::clamp(FrameTime, 0.00001, 0.2));
  if (OnFrame) OnFrame(this);
}

// ---- Message hook

void TEngine::AppMessage(vcl::TMsg& Msg, bool& Handled) {
  Handled = false;
  if (!Initialized) return;
  switch (Msg.message) {
    case vcl::WM_SIZE:
      Resize(nullptr);
      break;
    case vcl::WM_KEYDOWN:
    case vcl::WM_KEYUP:
      // The loop does not stop at the first match, so one key may drive several entries.
      for (int i = 0; i < KeyCount; ++i)
        if (KeyMap[std::size_t(i)] == Msg.wParam) KeyStates[i] = Msg.message == vcl::WM_KEYDOWN;
      break;
    case vcl::WM_MOUSEMOVE: {
      const vcl::TPoint point(vcl::LOWORD(Msg.lParam), vcl::HIWORD(Msg.lParam));
      vcl::TPoint wrapped = point;
      bool wrap = false;
      vcl::TWinControl* deviceControl = DeviceWindow ? vcl::FindControl(DeviceWindow) : nullptr;
      // In full screen the device window stands for the whole screen.
      const bool haveWindow = deviceControl != nullptr || !Windowed;
      // While the right button is held the pointer jumps to the opposite edge, so a mouse-look
      // drag never runs out of room. The message's own button flag counts as well as the stored
      // state.
      if (haveWindow && (MouseState.Right || (Msg.wParam & vcl::MK_RBUTTON))) {
        vcl::TPoint p = point;
        vcl::TWinControl* source = Msg.hwnd ? vcl::FindControl(Msg.hwnd) : nullptr;
        // The position is relative to the window that got the message, so it goes through screen
        // coordinates into those of the device window before the edges are tested.
        if (source) p = source->ClientToScreen(p);
        if (deviceControl) p = deviceControl->ScreenToClient(p);
        int width = 0, height = 0;
        DeviceClientSize(width, height);
        wrapped = p;
        // Each landing point lies just inside the opposite limit, or the pointer would jump
        // straight back. At a width of 800, x = 5 goes to 797, short of the limit 798, and x = 798
        // goes to 10, which is not below 10.
        if (p.X < 10) { wrapped.X = width - 3; wrap = true; }
        else if (p.X >= width - 2) { wrapped.X = 10; wrap = true; }
        else if (p.Y < 2) { wrapped.Y = height - 10; wrap = true; }
        else if (p.Y > height - 10) { wrapped.Y = 3; wrap = true; }
      }
      MouseState.PrevX = MouseState.X;
      MouseState.PrevY = MouseState.Y;
      const vcl::TPoint now = wrap ? wrapped : point;
      MouseState.X = now.X;
      MouseState.Y = now.Y;
      if (wrap) {
        // The jump must not look like motion: going from 5 to 797 would otherwise read as a drag
        // of 792 pixels.
        MouseState.PrevX = now.X;
        MouseState.PrevY = now.Y;
        const vcl::TPoint screen = deviceControl ? deviceControl->ClientToScreen(now) : now;
        vcl::SetCursorPos(screen.X, screen.Y);
      }
      if (OnMouse3DMove) {
        D3DXVECTOR3 nearPoint, farPoint;
        MouseToRay(MouseState, nearPoint, farPoint);
        OnMouse3DMove(nearPoint, farPoint);
      }
      break;
    }
    case vcl::WM_LBUTTONDOWN:
    case vcl::WM_RBUTTONDOWN:
    case vcl::WM_MBUTTONDOWN:
    case vcl::WM_LBUTTONUP:
    case vcl::WM_RBUTTONUP:
    case vcl::WM_MBUTTONUP: {
      const UINT m = Msg.message;
      const bool down = m == vcl::WM_LBUTTONDOWN || m == vcl::WM_RBUTTONDOWN || m == vcl::WM_MBUTTONDOWN;
      if (m == vcl::WM_LBUTTONDOWN || m == vcl::WM_LBUTTONUP) MouseState.Left = down;
      else if (m == vcl::WM_RBUTTONDOWN || m == vcl::WM_RBUTTONUP) MouseState.Right = down;
      else MouseState.Middle = down;
      // Handlers run after the button state is stored, so they see the new one.
      if (down && OnMouseDown) OnMouseDown(this);
      if (!down && OnMouseUp) OnMouseUp(this);
      break;
    }
    case vcl::WM_MOUSEWHEEL:
      // The wheel distance sits in the signed high word, so the whole value carries its sign in
      // bit 31. Only the sign is meaningful here, and UpdateFrame tests nothing else.
      MouseState.Wheel = int32_t(uint32_t(Msg.wParam));
      break;
    default:
      break;
  }
  // Comes last and for every message, handled above or not; only this handler can set Handled to
  // true.
  if (OnMessage) OnMessage(Msg, Handled);
}

void TEngine::DeviceClientSize(int& Width, int& Height) const {
  // The size stays 0 by 0 when there is neither a control for the device window nor a screen
  // object.
  Width = Height = 0;
  if (vcl::TWinControl* control = DeviceWindow ? vcl::FindControl(DeviceWindow) : nullptr) {
    Width = control->ClientWidth();
    Height = control->ClientHeight();
  } else if (vcl::Screen) {
    Width = vcl::Screen->Width();
    Height = vcl::Screen->Height();
  }
}

}  // namespace korvane::engine
