// The older build's camera: the camera step at the end of every frame (keys, wheel and
// mouse-look to a command, the coasting speeds, the move and turn), and the setters.
#include <cmath>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

namespace {

bool StrictlyInside(const D3DXVECTOR3& p, const TBoundingBox& b) {
  return p.x > b.MinX && p.x < b.MaxX && p.y > b.MinY && p.y < b.MaxY && p.z > b.MinZ &&
         p.z < b.MaxZ;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void TEngine::UpdateFrame() {
  // 1. Keys and the wheel; later ones win.
  uint8_t command = MoveCommand;
  if (KeyStates[0] || MouseState.Wheel > 0) command = 1;
  if (KeyStates[1] || MouseState.Wheel < 0) command = 2;
  for (uint8_t k = 2; k < 6; ++k)
    if (KeyStates[k]) command = uint8_t(k + 1);
  // 2. Mouse-look.
  if (KeyStates[8] || MouseState.Right) {
    const int32_t dx = MouseState.X - MouseState.PrevX, dy = MouseState.Y - MouseState.PrevY;
    if (std::abs(dx) > std::abs(dy)) {
      if (dx < -1) command = 3;
      if (dx > 1) command = 4;
    } else if (std::abs(dy) > std::abs(dx)) {
      if (MouseState.Left) {
        if (dy < -1) command = 5;
        if (dy > 1) command = 6;
      } else {
        if (dy < -1) command = 1;
        if (dy > 1) command = 2;
      }
    }
    MouseState.PrevX = MouseState.X;
    MouseState.PrevY = MouseState.Y;
  }
  // 3.
  MouseState.Wheel = 0;
  // 4. Speeds: a command runs at full speed, without one the camera coasts on AutoCommand.
  if (command != 0) {
    MoveSpeed = MaxMoveSpeed;
    TurnSpeed = MaxTurnSpeed;
  } else if (MoveSpeed > 0 || TurnSpeed > 0) {
    MoveSpeed = std::max(0.0f, float(MoveSpeed - MoveDeceleration * AvgFrameTime));
    command = AutoCommand;
    TurnSpeed = std::max(0.0f, float(TurnSpeed - TurnDeceleration * AvgFrameTime));
  }
  // 5. The game's callback first; the engine's own move or turn otherwise.
  if (MoveSpeed > 0 || TurnSpeed > 0) {
    const bool handled = OnCameraCommand && OnCameraCommand(command);
    if (!handled) {
      if (command == 3)
        CameraRotateCommand(3);
      else if (command == 4)
        CameraRotateCommand(2);
      else
        CameraMoveCommand(command, 1);
    }
  }
  // 6. The two turn keys turn by the current turn speed.
  if (KeyStates[6]) CameraRotateCommand(1);
  if (KeyStates[7]) CameraRotateCommand(0);
  // 7. - 9.
  MoveCommand = 0;
  if (!StrictlyInside(Eye, WorldBounds)) ClampEyeToWorldBounds();
  if (OnFrame) OnFrame(this);
}

void TEngine::MoveCamera(const D3DXVECTOR3& Direction, uint8_t /*Check*/) {
  const float step = float(MoveSpeed * AvgFrameTime);
  Eye += Direction * step;
  Eye.x = Clamp(Eye.x, WorldBounds.MinX, WorldBounds.MaxX);
  Eye.z = Clamp(Eye.z, WorldBounds.MinZ, WorldBounds.MaxZ);
  Eye.y = Clamp(Eye.y, WorldBounds.MinY, WorldBounds.MaxY);
  if (OnCameraMoved) OnCameraMoved(this);
  SetupView();
}

void TEngine::ClampEyeToWorldBounds() {
  Eye.x = Clamp(Eye.x, WorldBounds.MinX, WorldBounds.MaxX);
  Eye.y = Clamp(Eye.y, WorldBounds.MinY, WorldBounds.MaxY);
  Eye.z = Clamp(Eye.z, WorldBounds.MinZ, WorldBounds.MaxZ);
}

void TEngine::SetCameraEye(const D3DXVECTOR3& P) {
  Eye = P;
  SetupView();
}

void TEngine::SetCameraRotation(const D3DXVECTOR3& R) {
  Rotation = R;
  SetupView();
}

void TEngine::SetCameraEyeRotation(const D3DXVECTOR3& P, const D3DXVECTOR3& R) {
  Eye = P;
  Rotation = R;
  SetupView();
}

void TEngine::CameraMoveCommand(uint8_t Command, uint8_t Check) {
  D3DXVECTOR3 direction(0, 0, 0);
  switch (Command) {
    case 1: direction = RightAxis; break;
    case 2: direction = -RightAxis; break;
    case 3: direction = -LookAxis; break;
    case 4: direction = LookAxis; break;
    case 5: direction = D3DXVECTOR3(0, 1, 0); break;
    case 6: direction = D3DXVECTOR3(0, -1, 0); break;
    default: return;  // the game's camera callback handles the other commands
  }
  MoveCamera(direction, Check);
}

void TEngine::ScrollCamera(uint8_t Code) {
  MoveCommand = Code;
  MoveSpeed = MaxMoveSpeed;
  TurnSpeed = MaxTurnSpeed;
}

void TEngine::CameraRotateCommand(uint8_t Command) {
  const float step = float(TurnSpeed * AvgFrameTime);
  switch (Command) {
    case 0: Rotation.x += step; break;
    case 1: Rotation.x -= step; break;
    case 2: Rotation.y += step; break;
    case 3: Rotation.y -= step; break;
    case 4: Rotation.z += step; break;
    case 5: Rotation.z -= step; break;
    default: return;
  }
  SetupView();
  if (OnCameraTurned) OnCameraTurned(Rotation);
}

}  // namespace korvane::d3d8
