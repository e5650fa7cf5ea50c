// The game's routines behind the engine's callbacks and the figures' reports: the camera's orbit
// around the board, the mirror pass, arrivals, fights and captures, the clean-up, the question
// at a low frame rate, and the table's visibility.
#include "d3d8/game_callbacks.h"

#include <cmath>

#include "chess/board.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/turn.h"
#include "d3d8/board_design.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/md2_object.h"
#include "d3d8/move_animation.h"
#include "d3d8/particles.h"
#include "d3d8/scene_services.h"
#include "d3d8/table_scene.h"
#include "d3d8/xobject.h"

namespace korvane::d3d8 {

TDragEvent DragFigureRoutine = nullptr;
int32_t LowFrameRateCount = 0;

namespace {

constexpr float HalfPi = 1.57079632679f;

TFigur* FigureOf(int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= Figures.size()) return nullptr;
  return Figures[std::size_t(Index)].get();
}

// The figure standing on the cell other than Except, null none (the last one of the list).
TFigur* OtherFigureOn(const TPos& Cell, int32_t Except) {
  TFigur* found = nullptr;
  for (auto& f : Figures)
    if (f && f->Index != Except && f->GetSquare() == Cell) found = f.get();
  return found;
}

bool IsCreature(const TFigur& F) {
  uint8_t kind = FigureModelNone;
  return F.GetModel(kind) >= 0 && kind == FigureModelMD2;
}

// A position the camera may take: strictly inside the world's bounds.
bool CameraAccepts(const D3DXVECTOR3& P) {
  const TBoundingBox& b = WorldBounds;
  return P.x > b.MinX && P.x < b.MaxX && P.y > b.MinY && P.y < b.MaxY && P.z > b.MinZ && P.z < b.MaxZ;
}

// Renders until the figure's death animation has looped once, never longer than the wait bound
// of engine time: a figure whose model did not load never ends its animation.
void WaitForDeath(const TFigur& Victim) {
  const int32_t loops = Victim.LoopCount;
  const double start = TheEngine->Timer(5);
  while (EngineReady() && Victim.LoopCount == loops && !chess::CloseRequested() &&
         double(TheEngine->Timer(5)) - start < chess::AnimationWaitBound)
    WaitRendering(10);
}

}  // namespace

bool CameraCommand(uint8_t Code) {
  if (!EngineReady()) return false;
  TEngine& e = *TheEngine;
  const D3DXVECTOR3 centre(OrbitCentreX, OrbitCentreY, OrbitCentreZ);
  D3DXVECTOR3 eye = e.Eye;
  const float dx = eye.x - centre.x, dz = eye.z - centre.z;
  const float r = std::sqrt(dx * dx + dz * dz);
  const float d = std::sqrt(dx * dx + dz * dz + (eye.y - centre.y) * (eye.y - centre.y));
  // The heading from the eye to the centre, which the orbit's formulas turn back into the eye,
  // and the pitch down to the centre.
  const bool angles = r >= 0.000001f;
  float yaw = 0, pitch = 0;
  if (angles) {
    yaw = std::atan2(-dx, -dz);
    pitch = HalfPi - std::asin(std::fmin(1.0f, r / d));
  }
  const float frame = float(e.AvgFrameTime);
  switch (Code) {
    case 1:
    case 2:
      if (Code == 1 && r <= 0.8f) break;
      e.MoveCamera(Code == 1 ? e.LookAxis : -e.LookAxis, 1);
      if (angles) e.SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
      break;
    case 3:
    case 4: {
      yaw += (Code == 3 ? 1 : -1) * e.TurnSpeed * frame;
      eye.x = centre.x - std::sin(yaw) * r;
      eye.z = centre.z - std::cos(yaw) * r;
      // Climb out of whatever refuses the position; a climb that cannot step ends at the top.
      const float climb = e.MaxMoveSpeed / 10 * frame;
      while (!CameraAccepts(eye) && eye.y >= WorldBounds.MinY) {
        if (climb <= 0 || eye.y >= WorldBounds.MaxY) {
          eye.y = std::fmin(eye.y, WorldBounds.MaxY);
          break;
        }
        eye.y += climb;
      }
      e.SetCameraEyeRotation(eye, D3DXVECTOR3(pitch, yaw, 0));
      RedoDrag();
      break;
    }
    case 5:
    case 6: {
      eye.y += (Code == 5 ? 1 : -1) * e.MaxMoveSpeed * frame;
      const D3DXVECTOR3 toEye = eye - centre;
      const float dist = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
      if (dist > 0) pitch = HalfPi - std::asin(std::fmin(1.0f, r / dist));
      if (CameraAccepts(eye)) {
        e.SetCameraEyeRotation(eye, D3DXVECTOR3(pitch, yaw, 0));
        RedoDrag();
      }
      break;
    }
    case 0:
      if (angles) e.SetCameraRotation(D3DXVECTOR3(pitch, yaw, 0));
      RedoDrag();
      break;
    default:
      break;
  }
  e.CameraMode = Code;
  // The top lamp follows the camera when there are no shadows to give away its place.
  if (Host().IsButtonDown(TButton::btLampeTop) && !e.ShadowsOn && !e.Lights.empty() && e.Lights.front()) {
    e.Lights.front()->SetPosition(D3DXVECTOR3(3, 15, e.Eye.z) * 0.8f);
    e.Lights.front()->Apply();
  }
  return true;
}

void RedoDrag() {
  if (!DragFigureRoutine || !EngineReady()) return;
  D3DXVECTOR3 nearPoint, farPoint;
  TheEngine->MouseToRay(MouseState, nearPoint, farPoint);
  DragFigureRoutine(nearPoint, farPoint);
}

void CameraMovedCallback(TEngine*) { RedoDrag(); }
void CameraTurnedCallback(D3DXVECTOR3&) { RedoDrag(); }

void MirrorPassCallback(uint8_t Flag) {
  if (Flag != 1 || !TheEngine) return;
  IGameHost& host = Host();
  if (!host.IsButtonDown(TButton::btMirrorTisch) || host.ComboIndex(TCombo::cbDarstellungTisch) <= 0) return;
  // Figures above the table (on the board, or lifted) are drawn lower in the reflected pass, so
  // their reflections meet the table. One standing on the table keeps its place there: its own
  // reflection already meets it, and lowered it would sink through the mirror and show as a
  // cut-off piece. A captured figure under physics rests a little above the table's top.
  constexpr float AboveTheTable = -0.2f;  // between the table's top (-0.3) and the board's (-0.12)
  const D3DXVECTOR3 offset(0, -0.308f, 0);
  for (auto& f : Figures) {
    if (!f || f->GetPosition().y <= AboveTheTable) continue;
    uint8_t kind = FigureModelNone;
    const int32_t model = f->GetModel(kind);
    if (kind == FigureModelX && model >= 0 && std::size_t(model) < TheEngine->Objects.size() &&
        TheEngine->Objects[std::size_t(model)])
      TheEngine->Objects[std::size_t(model)]->RenderOffset = offset;
    else if (kind == FigureModelMD2 && model >= 0 && std::size_t(model) < TheEngine->MD2Objects.size() &&
             TheEngine->MD2Objects[std::size_t(model)])
      TheEngine->MD2Objects[std::size_t(model)]->RenderOffset = offset;
  }
}

void ObjectArrived(uint8_t Kind, int32_t Index, TPos& Cell) {
  if (AwaitedIndex != 255 && int32_t(AwaitedIndex) == Index && AwaitedKind == Kind) EndAnimationWait();
  if (!EngineReady()) return;
  TFigur* arrived = FigureOf(Index);
  if (Kind == SenderFigure) {
    // Only an arrival on a board cell takes what stands there: a lifted move's apex is a point on
    // no cell, like the figures already put aside, which must stay in their places.
    bool waited = false;
    for (auto& f : Figures) {
      if (!IsBoardCell(Cell)) break;
      if (!f || f->Index == Index || f->GetSquare() != Cell) continue;
      if (!waited) WaitRendering(500);
      waited = true;
      PutFigureAside(int16_t(f->Index));
    }
    if (arrived && IsCreature(*arrived)) arrived->RemoveAttachment("p0");
  } else if (Kind == 2) {
    TFigur* victim = OtherFigureOn(Cell, Index);
    if (victim) victim->Die();
    if (arrived) {
      arrived->SetPaused(false);
      arrived->SetOnBoard(true);
    }
    if (victim) PutFigureAside(int16_t(victim->Index));
    // The effect dies out: its particles are no longer born again.
    if (arrived)
      for (const TAttachment& a : arrived->Attachments)
        if (a.Kind == KindParticleSystem && a.Name == "p0" && a.Index >= 0 &&
            std::size_t(a.Index) < TheEngine->ParticleSystems.size() && TheEngine->ParticleSystems[std::size_t(a.Index)])
          TheEngine->ParticleSystems[std::size_t(a.Index)]->SetEmitMode(1);
  }
}

void FigureNearTarget(uint8_t Kind, int32_t Index, TPos& Cell) {
  if (!EngineReady() || !IsBoardCell(Cell) || Kind != SenderFigure) return;
  TFigur* mover = FigureOf(Index);
  TFigur* victim = OtherFigureOn(Cell, Index);
  if (!mover || !victim) return;
  bool captured = false;
  if (IsCreature(*victim)) {
    mover->SetPaused(true);
    mover->CaptureFight();
    if (!mover->IsOnBoard()) return;  // a flying effect's end completes the capture
    if (Animated) WaitRendering(1000);
    victim->Die();
    if (Animated) WaitForDeath(*victim);
    mover->RemoveAttachment("p0");
    if (Animated) {
      mover->SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
      WaitRendering(1000);
    }
    mover->SetPaused(false);
    PutFigureAside(int16_t(victim->Index));
    captured = true;
  } else if (!PhysicsOn) {
    PutFigureAside(int16_t(victim->Index));
    captured = true;
  }
  if (captured) PlayDropSound();
}

void ClearFigures(TEngine*) {
  Figures.clear();
  Decorations.clear();
  chess::PieceTargets.clear();
}

void LowFrameRate(float) {
  if (!Host().NoPanelOpen()) return;
  if (!AskLowFrameRate) {
    if (TheEngine) TheEngine->OnLowFPS = nullptr;
    return;
  }
  if (LowFrameRateCount < LowFrameRateCalls) {
    ++LowFrameRateCount;
    return;
  }
  IGameHost& host = Host();
  const bool tableMirror = host.IsButtonDown(TButton::btMirrorTisch);
  const bool boardMirror = host.IsButtonDown(TButton::btMirrorBrett);
  if (!tableMirror && !boardMirror && !ReflectionsOn) return;
  // A figure in the hand, a button held or a move being shown: the question waits for the
  // move to end, so its box does not take the click that sets the figure down.
  if (PickState == 1 || engine::MouseState.Left || engine::MouseState.Right || AwaitingAnimation) return;
  LowFrameRateCount = 0;
  const int32_t answer = host.MessageBox(
      "Graphical performance is very slow on your system. Do you want to deactivate some options to increase performance?",
      vcl::mtWarning, vcl::mbYesNo);
  if (answer == vcl::mrNo) {
    AskLowFrameRate = 0;
    if (TheEngine) TheEngine->OnLowFPS = nullptr;
    return;
  }
  if (answer != vcl::mrYes) return;  // not answered (the run is ending): asked again another time
  const bool shadows = host.IsButtonDown(TButton::btSchatten) || (TheEngine && TheEngine->ShadowsOn);
  if (shadows || UseMultiSampling) {
    host.SetButtonPressed(TButton::btSchatten, false);
    UseMultiSampling = 0;
    if (TheEngine) {
      TheEngine->ShadowsOn = 0;
      TheEngine->PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
      if (TheEngine->Device) TheEngine->Device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    }
  } else if (tableMirror || boardMirror) {
    host.SetButtonPressed(TButton::btMirrorBrett, false);
    host.SetButtonPressed(TButton::btMirrorTisch, false);
    UpdateBoardMirror();
  } else if (host.IsButtonDown(TButton::btLampeSide)) {
    host.SetButtonPressed(TButton::btLampeSide, false);
    host.SetButtonPressed(TButton::btLampeTop, true);
    ApplyLighting();
  } else {
    host.SetButtonPressed(TButton::btReflexion, false);
    ReflectionsOn = 0;
    AppliedMaterial = -1;  // the material again, without the cube maps
    ApplyBoardDesign(int16_t(host.ComboIndex(TCombo::cbDarstellungBrett)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungFiguren)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungFigurenTex)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungTisch) - 1));
  }
}

void SetTableVisible(bool Visible) {
  if (!EngineReady() || TableObject < 0 || std::size_t(TableObject) >= TheEngine->Objects.size()) return;
  TD3DObject* table = TheEngine->Objects[std::size_t(TableObject)];
  if (!table || table->GetVisible() == Visible) return;
  table->SetVisible(Visible);
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (const auto& place : *places)
      if (TFigur* f = FigureOf(place.FigureIndex)) f->SetVisible(Visible);
  CreateDecorations();
  if (TheEngine->Mirror) UpdateBoardMirror();
}

}  // namespace korvane::d3d8
