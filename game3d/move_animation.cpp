#include "game3d/move_animation.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "chess/board.h"
#include "chess/brett.h"
#include "chess/turn.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/particle_params.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "scene/terrain.h"

namespace korvane::game3d {

using engine::TheEngine;

uint8_t WaitFlag = 0;
uint8_t AwaitedIndex = 255;
uint8_t AwaitedKind = engine::KindNone;
int32_t WaitTimeouts = 0;
void (*SceneEffectObserver)(const TSceneEffect& effect) = nullptr;

namespace {

constexpr int32_t WaitCursor = 3;

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }
bool EngineReady() { return EngineInitialised() && TheEngine->DeviceObjectsValid; }

double Now() { return EngineInitialised() ? TheEngine->GetTime() : double(vcl::GetTickCount()) / 1000; }

engine::TD3DTerrain* Board() {
  if (!TheEngine || BoardTerrain < 0 || BoardTerrain >= int32_t(TheEngine->Terrains.size())) return nullptr;
  return TheEngine->Terrains[std::size_t(BoardTerrain)];
}

engine::TParticlesystem* Effect(int32_t index) {
  if (!TheEngine || index < 0 || index >= int32_t(TheEngine->ParticleSystems.size())) return nullptr;
  return TheEngine->ParticleSystems[std::size_t(index)];
}

bool IsCell(TPos p) { return p.X >= 0 && p.Y >= 0; }

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

uint8_t SetOf(int8_t colour) { return colour == 1 ? WhitePieceSet : BlackPieceSet; }

void ClearWait() {
  WaitFlag = 0;
  AwaitedIndex = 255;
  AwaitedKind = engine::KindNone;
}

void Await(const TFigur& f) {
  AwaitedIndex = uint8_t(f.Index);
  AwaitedKind = f.GetModelKind();
}

// Stands a piece whose walk or fight did not end on its target: the move ends there at once;
// another piece still standing on that square goes aside first.
void PlaceOnTarget(TFigur& f) {
  const TPos target = f.MoveBlock.TargetSquare;
  const D3DXVECTOR3 point = f.MoveBlock.TargetPoint;
  f.MoveBlock.Paused = 0;
  f.Moving = 0;
  f.SetOnBoard(true);
  f.RemoveAttachment("p0");
  if (IsCell(target)) {
    for (auto& other : Figures)
      if (other && other.get() != &f && other->GetSquare() == target) PutFigureAside(int16_t(other->Index));
    f.SetSquare(target);
  } else {
    f.SetPosition(point);
  }
  f.SetRotation(f.RestRotation);
  f.SetAnimation(0, 5.0f);
}

void LogBound(const char* kind, int32_t index, double seconds) {
  ++WaitTimeouts;
  char line[96];
  std::snprintf(line, sizeof line, "wait bound: %s figure %d after %.1f s", kind, int(index), seconds);
  if (TheEngine) TheEngine->Log(line);
}

// The walk's own time: the way (both legs of a hop) at the piece's speed.
double WalkTime(float way, float speed) { return speed > 0 ? double(way) / double(speed) : 0.0; }

// A fight's death: until the victim's die row has played once, its bound, or at once when the
// 3D view is not shown (nothing is rendered then). False when the bound ended it.
bool AwaitDeath(const TFigur& victim) {
  const double start = Now();
  while (victim.AnimEndCount < 1) {
    if (Mode3D != 1 || !EngineReady()) return false;
    // A closing run waits for nothing more: the fight ends as if the death had played.
    if (chess::CloseRequested()) return true;
    if (Now() - start > chess::AnimationWaitBound) return false;
    WaitRendering(10);
  }
  return true;
}

}  // namespace

int32_t CreateSceneEffect(const D3DXVECTOR3& position, uint8_t kind, uint8_t emitMode,
                          const engine::TParticleParams* params) {
  if (!TheEngine) return -1;
  const int32_t index = TheEngine->CreateParticleEffect(position, kind, emitMode, params, 0);
  if (SceneEffectObserver) {
    TSceneEffect e;
    e.Kind = kind;
    e.Index = index;
    e.Position = position;
    e.EmitMode = emitMode;
    e.HasParams = params != nullptr;
    e.Params = params;
    SceneEffectObserver(e);
  }
  return index;
}

void WaitForAnimation(double timeout) {
  const double start = Now();
  WaitFlag = 1;
  // The busy hand over the whole screen; the 3D board's own cursor stays what it is.
  vcl::Screen->SetCursor(WaitCursor);
  const bool notation = chess::IsNotationEnabled();
  chess::SetNotationEnabled(false);
  do {
    if (!EngineInitialised()) {
      ClearWait();
      break;
    }
    TheEngine->Render();
    if (PhysicsOn) UpdateODEWorld();
    // Arrived in this frame: back to the caller, which hands the move over, before any handler
    // runs; one would see neither the walk nor the hand-over under way.
    if (WaitFlag != 1) break;
    if (vcl::Application) vcl::Application->ProcessMessages();
    // A close asked for meanwhile, or the bound passed: the figure stands on its target at once
    // (a close ends the run; only the bound is a fault worth a log line).
    const double waited = Now() - start;
    const bool closing = chess::CloseRequested();
    if (WaitFlag == 1 && (closing || (timeout > 0 && waited > timeout))) {
      const bool figure = AwaitedKind == engine::KindObject || AwaitedKind == engine::KindMD2Object;
      const int32_t index = AwaitedIndex;
      if (TFigur* f = figure ? FigureAt(index) : nullptr) PlaceOnTarget(*f);
      ClearWait();
      if (!closing) LogBound("arrival", index, waited);
    }
  } while (WaitFlag == 1);
  chess::SetNotationEnabled(notation);
  vcl::Screen->SetCursor(vcl::crDefault);
}

bool AnyFigureWalking() {
  for (const auto& f : Figures)
    if (f && f->IsMoving()) return true;
  return false;
}

void StandWalkingFiguresOnTargets() {
  for (const auto& f : Figures)
    if (f && f->IsMoving()) {
      if (AwaitedIndex == f->Index && (AwaitedKind == engine::KindObject || AwaitedKind == engine::KindMD2Object))
        ClearWait();
      PlaceOnTarget(*f);
    }
}

void AnimateMove(const chess::TAnimMove& move, bool wait) {
  const TPos from = chess::SquareToCell(move.From), to = chess::SquareToCell(move.To);
  const int8_t side = chess::SideToMove < 0 ? -1 : 1;
  TFigur* mover = nullptr;
  for (auto& f : Figures)
    if (f && f->GetColor() == side && f->GetSquare() == from) {
      mover = f.get();
      break;
    }
  if (!mover) return;
  auto bodies = [&](bool on) {
    if (!PhysicsOn) return;
    for (auto& f : Figures)
      if (f && f->GetColor() == side) f->SetPhysicsBody(on);
  };
  bodies(false);

  IGameHost& host = Host();
  if (host.SliderValue(TSlider::AnimSpeed) > host.SliderMax(TSlider::AnimSpeed) || Mode3D != 1) {
    CaptureFigureAt(to);
    mover->SetSquare(to);
    bodies(true);
    return;
  }

  if (PhysicsOn) mover->SetPhysicsBody(false);
  uint8_t hop = move.Style;
  if (hop == 4) {
    // The side that moves decides by its own set.
    const bool plain = chess::IsStaticPieceSet(SetOf(side)) || !host.IsButtonDown(TButton::AnimMD2);
    const int32_t lift = host.SliderValue(TSlider::LiftHeight);
    if (mover->GetKind() == KindKnight)
      hop = plain && lift > 0 ? 2 : 0;
    else
      hop = plain && lift != 0 ? 1 : 0;
  }
  engine::TD3DTerrain* board = Board();
  const D3DXVECTOR3 start = mover->GetPosition();
  const D3DXVECTOR3 target = board ? board->GetCellPoint(to, 1) : start;
  const float speed = mover->MoveSpeed;
  double timeout = chess::AnimationWaitBound;
  if (hop >= 1 && hop <= 3) {
    const int32_t lift = host.SliderValue(TSlider::LiftHeight);
    D3DXVECTOR3 mid = start + (target - start) * 0.5f;
    mid.y = start.y + (hop == 3   ? PieceSize * 2.5f
                       : hop == 2 ? (float(lift) / 10 + 1) * PieceSize
                                  : float(lift) / 10);
    timeout += WalkTime(Distance(start, mid) + Distance(mid, target), speed);
    mover->MoveToPoint(mid, -1);
    if (PhysicsOn) mover->SetPhysicsBody(false);
    Await(*mover);
    WaitForAnimation(timeout);
    mover->MoveToSquare(to, false, -1);
  } else {
    timeout += WalkTime(Distance(start, target), speed);
    mover->MoveToSquare(to, true, -1);
  }
  if (wait) {
    Await(*mover);
    WaitForAnimation(timeout);
  }
  bodies(true);
}

void AnimateMoveBack(int32_t n) {
  if (n < 0 || n >= int32_t(chess::MoveStack.size())) return;
  const chess::TMoveStackEntry e = chess::MoveStack[std::size_t(n)];
  const int16_t t = e.To;
  if (e.Castling == 1)
    AnimateMove(chess::TAnimMove{int16_t(t - 1), int16_t(t + 1), 0, 4}, true);
  else if (e.Castling == 2)
    AnimateMove(chess::TAnimMove{int16_t(t + 1), int16_t(t - 2), 0, 4}, true);
  AnimateMove(chess::TAnimMove{e.To, e.From, 0, 4}, true);

  if (e.Captured != 0 && e.CapturedFigure >= 0) {
    if (TFigur* f = FigureAt(e.CapturedFigure); f && !f->IsOnBoard()) {
      for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
        for (chess::TCapturedSlot& place : *places)
          if (place.FigureIndex == e.CapturedFigure) place.FigureIndex = -1;
      f->SetOnBoard(true);
      f->ReturnToSquare();
    }
  }
  if (e.Promotion != 0) {
    const chess::TFigureAt back = FindFigureAt(chess::SquareToCell(e.From));
    if (TFigur* f = FigureAt(back.Index)) f->RestoreKind();
  }
}

namespace {

// The 2D board before the last move shown on it.
struct TSaved2D {
  bool Valid = false;
  chess::TSchachbrett Stellung{};
  chess::TZug Zug{};
};
TSaved2D Before2D;

}  // namespace

void ShowMoveOn2D(const chess::TAnimMove& move) {
  chess::TBrett* board = Host().Board2D();
  if (!board) return;
  Before2D.Valid = true;
  board->GetStellung(Before2D.Stellung);
  board->GetZug(Before2D.Zug);
  board->DoMove(move.From, move.To);
  if (move.Promotion != 0) {
    board->SetSquare(move.Promotion, move.To);
    board->DrawSquare(move.To);
  }
}

void ShowMoveBackOn2D() {
  chess::TBrett* board = Host().Board2D();
  if (!board || !Before2D.Valid) return;
  board->SetStellung(Before2D.Stellung);
  board->SetZug(Before2D.Zug);
  board->Redraw();
  Before2D.Valid = false;
}

void FigureArrived(int32_t index, TPos square) {
  (void)square;
  if (AwaitedIndex == index && AwaitedKind != engine::KindParticleSystem) ClearWait();
  TFigur* mover = FigureAt(index);
  if (!mover) return;
  const TPos here = mover->GetSquare();
  if (IsCell(here))
    for (auto& f : Figures) {
      // The capture of a piece that was not fought: knocked over, then put aside.
      if (!f || f.get() == mover || f->GetSquare() != here) continue;
      WaitRendering(500);
      if (f->GetSquare() == here) PutFigureAside(int16_t(f->Index));
    }
  mover->RemoveAttachment("p0");
}

void FigureNearTarget(int32_t index, TPos square) {
  if (!EngineReady() || !IsCell(square)) return;
  TFigur* mover = FigureAt(index);
  const chess::TFigureAt found = FindFigureAt(square);
  TFigur* victim = FigureAt(found.Index);
  if (!mover || !victim || victim == mover) return;
  int32_t result = -1;
  if (victim->GetModelKind() == engine::KindMD2Object) {
    mover->SetPaused(true);
    mover->Attack();
    // A projectile takes the attacker off the board until it lands (EffectArrived goes on).
    if (mover->IsOnBoard()) {
      if (Animated) WaitRendering(1000);
      victim->Die();
      victim->ShowCaptureBeam();
      const double died = Now();
      if (Animated && !AwaitDeath(*victim)) {
        // The death never reported: the fight ends here, the mover on its square.
        LogBound("fight", victim->Index, Now() - died);
        mover->RemoveAttachment("p0");
        result = CaptureFigureAt(square);
        PlaceOnTarget(*mover);
        if (AwaitedIndex == mover->Index) ClearWait();
      } else {
        mover->RemoveAttachment("p0");
        if (Animated) {
          mover->SetAnimation(0, 5.0f);
          WaitRendering(1000);
        }
        mover->SetPaused(false);
        result = CaptureFigureAt(square);
      }
    }
  } else if (!PhysicsOn) {
    result = CaptureFigureAt(square);
  }
  if (result >= 0) PlayRandomMoveSound(mover->GetColor());
}

void EffectArrived(uint8_t kind, int32_t effectIndex, D3DXVECTOR3& point) {
  if (AwaitedIndex == effectIndex && AwaitedKind == kind) ClearWait();
  if (!EngineReady() || kind != engine::KindParticleSystem) return;
  engine::TParticlesystem* effect = Effect(effectIndex);
  if (engine::TD3DTerrain* board = Board()) {
    const TPos square = board->CellAt(point.x, point.z);
    const chess::TFigureAt found = IsCell(square) ? FindFigureAt(square) : chess::TFigureAt{};
    TFigur* attacker = effect ? FigureAt(effect->OwnerIndex) : nullptr;
    TFigur* victim = FigureAt(found.Index);
    if (victim && victim != attacker) {
      victim->Die();
      victim->ShowCaptureBeam();
    }
    // The attacker goes on even when the square was empty: it must not stand frozen.
    if (attacker && !attacker->IsOnBoard()) {
      attacker->SetPaused(false);
      attacker->SetOnBoard(true);
    }
    if (victim && victim != attacker) CaptureFigureAt(square);
  }
  if (effect) effect->SetEmitMode(1);
}

int32_t MoveSoundFor(int32_t r) {
  if (r < 34) return MoveSound1;
  if (r <= 66) return MoveSound2;
  return MoveSound3;
}

int32_t MoveSoundOf(int8_t colour) {
  if (!chess::IsStaticPieceSet(SetOf(colour))) return -1;
  return DesignIndex == 1 ? MoveSound1 : DesignIndex == 5 ? MoveSound2 : MoveSound3;
}

void PlayMoveSound(int8_t colour) { PlaySoundFx(MoveSoundOf(colour), true, false); }

void PlayRandomMoveSound(int8_t colour) {
  if (!chess::IsStaticPieceSet(SetOf(colour))) return;
  const double unit = double(chess::Random(1 << 24)) / double(1 << 24);
  const int32_t r = int32_t(std::nearbyint(unit * 100));
  PlaySoundFx(MoveSoundFor(r), true, false);
}

}  // namespace korvane::game3d
