// View and projection, the free and the orbiting camera, the world box and the mouse ray.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::engine {

namespace {

// Turns the eye position and angles into view and projection matrices and moves the eye by free or
// orbit commands. Setters and commands change Eye or CameraRotation and then go through SetupView,
// which rebuilds the axes and the view matrix. Both matrix paths send their result to the device
// and refresh FrustumPlanes, which the visibility tests read. Orbit commands work on distance and
// angles derived from CameraTarget, and ConstrainEye holds moved positions inside the world box
// and above the terrain.
constexpr float kPi = 3.14159265358979f;

// Transforms as a normal, so only the rotation part of the matrix acts and any translation is
// ignored.
D3DXVECTOR3 rotateAxis(float x, float y, float z, const D3DXMATRIX& r) {
  D3DXVECTOR3 out;
  const D3DXVECTOR3 in(x, y, z);
  D3DXVec3TransformNormal(&out, &in, &r);
  return out;
}

}  // namespace

// ---- View and projection

void TEngine::SetupView() {
  // The angles are radians, with x as pitch, y as yaw and z as roll.
  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, CameraRotation.y, CameraRotation.x, CameraRotation.z);
  D3DXMATRIX r;
  D3DXMatrixRotationQuaternion(&r, &q);
  RightAxis = rotateAxis(1, 0, 0, r);
  UpAxis = rotateAxis(0, 1, 0, r);
  LookAxis = rotateAxis(0, 0, 1, r);

  D3DXMATRIX v;
  D3DXMatrixIdentity(&v);
  // The axes fill the columns, which inverts the rotation because the axes are orthonormal. The
  // last row then moves the eye to the origin of view space.
  v._11 = RightAxis.x; v._21 = RightAxis.y; v._31 = RightAxis.z;
  v._12 = UpAxis.x;    v._22 = UpAxis.y;    v._32 = UpAxis.z;
  v._13 = LookAxis.x;  v._23 = LookAxis.y;  v._33 = LookAxis.z;
  v._41 = -VecDot(Eye, RightAxis);
  v._42 = -VecDot(Eye, UpAxis);
  v._43 = -VecDot(Eye, LookAxis);
  SetViewMatrix(v);
}

void TEngine::SetViewMatrix(const D3DMATRIX& M) {
  View = M;
  if (Device) Device->SetTransform(D3DTS_VIEW, &View);
  // The planes depend on both matrices, so they must be extracted again whenever either one
  // changes. This also happens without a device.
  ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}

void TEngine::SetupProjection() {
  D3DVIEWPORT9 viewport{};
  GetViewport(viewport);
  // A viewport without area keeps a square aspect and avoids a division by zero.
  float aspect = 1.0f;
  if (viewport.Width > 0 && viewport.Height > 0) aspect = float(viewport.Width) / float(viewport.Height);
  D3DXMATRIX p;
  D3DXMatrixPerspectiveFovLH(&p, FieldOfView, aspect, NearPlane, FarPlane);
  Projection = p;
  if (Device) Device->SetTransform(D3DTS_PROJECTION, &Projection);
  ExtractFrustumPlanes(View, Projection, FrustumPlanes);
}

void TEngine::SetProjection(float Near, float Far, float FovY) {
  NearPlane = Near;
  FarPlane = Far;
  FieldOfView = FovY;
  SetupProjection();
}

void TEngine::SetFieldOfView(float FovY) {
  FieldOfView = FovY;
  SetupProjection();
  SetupView();
}

// Fills in only Width and Height, so callers must initialise the other fields themselves.
void TEngine::GetViewport(D3DVIEWPORT9& Viewport) const {
  int width = 0, height = 0;
  // A panel with an empty client area falls through to the back buffer size, not to the screen
  // size.
  if (Panel) {
    width = Panel->ClientWidth();
    height = Panel->ClientHeight();
  } else if (vcl::Screen) {
    width = vcl::Screen->Width();
    height = vcl::Screen->Height();
  }
  if (width <= 0 || height <= 0) {  // no screen to ask: the back buffer's size
    width = int(PresentParams.BackBufferWidth);
    height = int(PresentParams.BackBufferHeight);
  }
  Viewport.Width = DWORD(std::max(0, width));
  Viewport.Height = DWORD(std::max(0, height));
}

bool TEngine::BoxVisible(const TBoundingBox& Box) const {
  if (!CullingOn) return true;
  return BoxInFrustum(D3DXVECTOR3(Box.MinX, Box.MinY, Box.MinZ),
                      D3DXVECTOR3(Box.MaxX, Box.MaxY, Box.MaxZ), FrustumPlanes);
}

bool TEngine::PointVisible(const D3DVECTOR& P) const {
  return !CullingOn || PointInFrustum(P, FrustumPlanes);
}

// ---- Placement

void TEngine::SetCameraEye(const D3DVECTOR& P) {
  PrevEye = Eye;
  Eye = P;
  SetupView();
}

void TEngine::SetCameraRotation(const D3DVECTOR& R) {
  CameraRotation = R;
  SetupView();
}

void TEngine::SetCameraEyeRotation(const D3DVECTOR& P, const D3DVECTOR& R) {
  PrevEye = Eye;
  Eye = P;
  CameraRotation = R;
  SetupView();
}

// The follow fields are stored before UpdateCameraTarget runs. An explicit Target is applied last
// and so overrides the followed position; a target at (5, 0, 5) puts the eye at (5, 1, 6).
void TEngine::SetCameraMode(uint8_t Mode, const D3DVECTOR* Target, int32_t Index, uint8_t Kind) {
  CameraTarget = D3DXVECTOR3();
  WalkingHeight = 0;
  CameraMode = Mode;
  FollowKind = Kind;
  FollowIndex = Index;
  const D3DXVECTOR3 offset(0, 1, 1);
  if (Mode == 1) {
    UpdateCameraTarget();
    SetCameraEye(CameraTarget + offset);
  }
  if (Target) {
    CameraTarget = *Target;
    SetCameraEye(CameraTarget + offset);
  }
}

// ---- Motion

void TEngine::CameraMoveCommand(uint8_t Command) {
  D3DXVECTOR3 direction;
  switch (Command) {
    case 1: direction = LookAxis; break;
    case 2: direction = -LookAxis; break;
    case 3: direction = -RightAxis; break;
    case 4: direction = RightAxis; break;
    case 5: direction = D3DXVECTOR3(0, 1, 0); break;
    case 6: direction = D3DXVECTOR3(0, -1, 0); break;
    default: return;
  }
  MoveCamera(direction);
}

void TEngine::MoveCamera(const D3DVECTOR& Direction) {
  PrevEye = Eye;
  // The distance scales with the frame time: a speed of 10 and a frame time of 0.02 move the eye
  // by 0.2.
  Eye += D3DXVECTOR3(Direction) * float(CurrentSpeed * AvgFrameTime);
  // Constraining comes before the callback, so the handler sees the final position. The view is
  // built after it and therefore picks up any change the handler makes to Eye.
  ConstrainEye(Eye);
  if (OnCameraMoved) OnCameraMoved(this);
  SetupView();
}

void TEngine::CameraRotateCommand(uint8_t Command) {
  const float step = float(CurrentSpeed * 0.1 * AvgFrameTime);
  switch (Command) {
    case 1: CameraRotation.x += step; break;
    case 2: CameraRotation.x -= step; break;
    case 3: CameraRotation.y += step; break;
    case 4: CameraRotation.y -= step; break;
    case 5: CameraRotation.z += step; break;
    case 6: CameraRotation.z -= step; break;
    default: break;
  }
  SetupView();
  if (OnCameraTurned) OnCameraTurned(CameraRotation);
}

// Computes the angles that make an eye at E face CameraTarget. With the target at the origin and E
// at (0, 3, -4), R is 4, the full distance is 5, Yaw is 0 and Pitch is acos(0.8), about 0.64. On
// false the outputs are left untouched, which callers rely on to keep their current angles.
bool TEngine::OrbitAngles(const D3DXVECTOR3& E, float& Pitch, float& Yaw, float& R) const {
  const float dx = CameraTarget.x - E.x, dz = CameraTarget.z - E.z;
  const float r = std::sqrt(dx * dx + dz * dz);
  if (r < 1e-6f) return false;
  const float d = VecLength(VecSub(CameraTarget, E));
  R = r;
  // Rounding can push the ratio slightly past 1, where asin would return NaN.
  Yaw = std::asin(std::clamp(dx / r, -1.0f, 1.0f));
  // asin covers only half the circle; an eye on the far z side of the target needs the mirrored
  // angle.
  if (E.z > CameraTarget.z) Yaw = kPi - Yaw;
  Pitch = std::acos(std::clamp(r / d, -1.0f, 1.0f));
  return true;
}

bool TEngine::CameraOrbitCommand(uint8_t Command) {
  if (!Initialized || CameraMode == 0) return false;
  // A working copy: cases 3 to 6 change it and commit it at the end, while cases 1 and 2 keep it
  // as the position to go back to.
  D3DXVECTOR3 E = Eye;
  float pitch = CameraRotation.x, yaw = CameraRotation.y, r = 0;
  // Straight above or below the target no angles exist: the current ones stay.
  const bool aimed = OrbitAngles(E, pitch, yaw, r);

  switch (Command) {
    case 1:
    case 2:
      // Moving closer stops once the horizontal distance is 0.8 or less; moving away is always
      // allowed.
      if (Command == 2 || r > 0.8f) {
        CameraMoveCommand(Command);
        // CameraMoveCommand has already changed Eye itself, so the angles are taken from Eye and
        // not from E.
        if (OrbitAngles(Eye, pitch, yaw, r))
          SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
        else
          SetCameraEye(E);  // never straight above or below the target
      }
      break;
    case 3:
    case 4: {
      const float step = float(CurrentSpeed * 0.1 * AvgFrameTime);
      yaw += Command == 3 ? step : -step;
      // The inverse of OrbitAngles: with r = 2 and a yaw of pi/2 the eye lands 2 units on the
      // negative x side of the target.
      E.x = CameraTarget.x - std::sin(yaw) * r;
      E.z = CameraTarget.z - std::cos(yaw) * r;
      // Outside the world box the eye is pulled towards the target, at most until it gets there.
      if (step > 0) {
        // A distance of 10 and a step of 0.5 allow 21 rounds. The cap keeps the conversion to int
        // in range when the step is tiny.
        const int limit = int(std::min(100000.0f, VecLength(VecSub(CameraTarget, E)) / step)) + 1;
        for (int i = 0; i < limit && !InWorldBounds(E) && E.y >= WorldBounds.MinY; ++i)
          E += VecNormalize(VecSub(CameraTarget, E)) * step;
      }
      // Only a constrained eye needs new angles, since clamping or lifting moves it off its line
      // to the target.
      if (ConstrainEye(E)) OrbitAngles(E, pitch, yaw, r);
      SetCameraEye(E);
      SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
      break;
    }
    case 5:
    case 6: {
      const float step = float(CurrentSpeed * AvgFrameTime);
      E.y += Command == 5 ? step : -step;
      const float d = VecLength(VecSub(CameraTarget, E));
      // Only the height changed, so r still holds; r = 3 and d = 5 give acos(0.6), about 0.93.
      pitch = d > 0 ? std::acos(std::clamp(r / d, -1.0f, 1.0f)) : 0.0f;
      // A vertical step that would leave the box is dropped whole, and the eye stays where it was.
      if (InWorldBounds(E)) {
        if (ConstrainEye(E)) OrbitAngles(E, pitch, yaw, r);
        SetCameraEye(E);
        SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
      }
      break;
    }
    case 0:
      // Command 0 turns the camera back to the target without moving it.
      if (aimed) SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
      break;
    default:
      break;
  }
  LastOrbitCommand = Command;
  return true;
}

// ---- Constraints and the mouse ray

bool TEngine::InWorldBounds(const D3DVECTOR& P) const {
  const TBoundingBox& b = WorldBounds;
  // The limits are inclusive, so a point lying exactly on a face counts as inside.
  return P.x >= b.MinX && P.x <= b.MaxX && P.y >= b.MinY && P.y <= b.MaxY && P.z >= b.MinZ &&
         P.z <= b.MaxZ;
}

// Adjusts P in place and reports whether it changed, so that callers know when to recompute
// angles. Each minimum in WorldBounds must not exceed its maximum, as std::clamp requires.
bool TEngine::ConstrainEye(D3DVECTOR& P) {
  bool changed = false;
  if (!PointInBox(P, WorldBounds)) {
    P.x = std::clamp(P.x, WorldBounds.MinX, WorldBounds.MaxX);
    P.z = std::clamp(P.z, WorldBounds.MinZ, WorldBounds.MaxZ);
    P.y = std::clamp(P.y, WorldBounds.MinY, WorldBounds.MaxY);
    changed = true;
  }
  if (!Terrains.empty() && FindTerrainAt(P.x, P.z) >= 0) {
    const float h = GetGroundHeight(0x80, 0, P.x, P.z, 0);
    // With ground at 10 and MinEyeHeight 2, an eye at 11 is raised to 12. This runs after the box
    // clamp, so high ground can lift the eye above MaxY.
    if (P.y - MinEyeHeight < h) {
      P.y = h + MinEyeHeight;
      changed = true;
    }
  }
  return changed;
}

void TEngine::MouseToRay(const TMouseState& Mouse, D3DXVECTOR3& NearPoint, D3DXVECTOR3& FarPoint) {
  D3DXMATRIX world;
  // An identity world matrix makes the unprojected points come out in world space.
  D3DXMatrixIdentity(&world);
  D3DMATRIX view = View, projection = Projection;
  if (Device) {
    Device->GetTransform(D3DTS_VIEW, &view);
    Device->GetTransform(D3DTS_PROJECTION, &projection);
  }
  D3DVIEWPORT9 viewport{};
  GetViewport(viewport);
  // Mouse coordinates are therefore measured from the viewport's top left corner.
  viewport.X = viewport.Y = 0;
  viewport.MinZ = NearPlane;
  viewport.MaxZ = FarPlane;
  const D3DXVECTOR3 mouse(float(Mouse.X), float(Mouse.Y), 1.0f);
  NearPoint = D3DXVECTOR3();
  FarPoint = D3DXVECTOR3();
  // Unproject maps depth as (z - MinZ) / (MaxZ - MinZ), so equal planes would divide by zero. With
  // planes at 1 and 1000, the mouse depth of 1 maps to 0, the near plane.
  if (viewport.MaxZ != viewport.MinZ) D3DXVec3Unproject(&NearPoint, &mouse, &viewport, &projection, &view, &world);
  // With MaxZ equal to the mouse depth of 1, the mapped depth is 1, which is the far plane.
  viewport.MaxZ = 1.0f;
  // A near plane at 1.0 leaves no depth range: the far point is then taken on the far plane.
  if (viewport.MinZ >= viewport.MaxZ) viewport.MinZ = 0.0f;
  D3DXVec3Unproject(&FarPoint, &mouse, &viewport, &projection, &view, &world);
}

}  // namespace korvane::engine
