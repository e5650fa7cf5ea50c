#include "d3d8/move_animation.h"

#include <cmath>
#include <cstdio>

#include "chess/board.h"
#include "chess/brett.h"
#include "chess/turn.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/scene_services.h"
#include "d3d8/terrain.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace korvane::d3d8 {

namespace {

constexpr uint8_t AwaitedFigure = 1;

// The waits running now (they nest: an arrival's wait runs inside a walk's).
int32_t WaitsRunning = 0;
struct WaitRuns {
  WaitRuns() { ++WaitsRunning; }
  ~WaitRuns() { --WaitsRunning; }
  WaitRuns(const WaitRuns&) = delete;
  WaitRuns& operator=(const WaitRuns&) = delete;
};

// Engine time in seconds; wall time without an engine.
double Seconds() {
  return EngineReady() ? double(TheEngine->Timer(5)) : double(vcl::GetTickCount()) / 1000;
}

void ProcessMessages() {
  if (vcl::Application) vcl::Application->ProcessMessages();
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The walk's own time at the figure's default speed, which the wait's bound comes on top of.
double WalkTime(const TFigur& f, float way) {
  return f.MoveSpeed > 0 ? double(way) / double(f.MoveSpeed) : 0.0;
}

// A figure whose move did not end: it stands on its target at once, and whatever else stands
// on that cell goes aside, as its arrival would have done.
void PlaceOnTarget(TFigur& f) {
  const TPos target = f.MoveBlock.TargetSquare;
  f.MoveBlock.Paused = 0;
  f.MoveBlock.Moving = 0;
  if (IsBoardCell(target)) {
    for (auto& other : Figures)
      if (other && other.get() != &f && other->GetSquare() == target)
        PutFigureAside(int16_t(other->Index));
    f.SetSquare(target);
  } else {
    f.SetPosition(f.MoveBlock.TargetPoint);
  }
  f.SetRotation(f.RestRotation);
}

// The lift mode 4 resolved by the piece, the set and the move height.
uint8_t LiftModeOf(const TFigur& mover, uint8_t mode) {
  if (mode != 4) return mode;
  IGameHost& host = Host();
  const int32_t height = host.SliderValue(TSlider::pgZughoehe);
  const bool animations = host.IsButtonDown(TButton::btAnimMD2);
  if (mover.GetKind() == FigKnight)
    return (!StaticPieceSet() && animations) || height <= 0 ? 0 : 2;
  if (StaticPieceSet() || !animations) return height != 0 ? 1 : 0;
  return 0;
}

// The 2D board as it stood before the last move shown on it.
struct TBoard2DBefore {
  bool Valid = false;
  chess::TSchachbrett Position{};
  chess::TZug Zug{};
};
TBoard2DBefore Board2DBefore;

void ShowMoveOn2D(const TAnimMove& move) {
  chess::TBrett* board = Host().Board2D();
  if (!board) return;
  Board2DBefore.Valid = true;
  board->GetStellung(Board2DBefore.Position);
  board->GetZug(Board2DBefore.Zug);
  board->DoMove(move.From, move.To);
  if (move.Promotion != 0) {
    board->SetSquare(move.Promotion, move.To);
    board->DrawSquare(move.To);
  }
}

// Restoring the board, rather than moving the piece back, also gives back its castling rights
// and en-passant square.
void ShowMoveBackOn2D() {
  chess::TBrett* board = Host().Board2D();
  if (!board || !Board2DBefore.Valid) return;
  board->SetStellung(Board2DBefore.Position);
  board->SetZug(Board2DBefore.Zug);
  board->Redraw();
  Board2DBefore.Valid = false;
}

}  // namespace

void AwaitFigure(int32_t Index) {
  AwaitingAnimation = 1;
  AwaitedIndex = uint8_t(Index);
  AwaitedKind = AwaitedFigure;
}

void EndAnimationWait() {
  AwaitingAnimation = 0;
  AwaitedIndex = 255;
  AwaitedKind = 0;
}

bool FigureWaitRunning() { return WaitsRunning > 0; }

void WaitForAnimation(int32_t Milliseconds, double Bound) {
  const WaitRuns running;
  AwaitingAnimation = 1;
  const bool notation = chess::IsNotationEnabled();
  chess::SetNotationEnabled(false);
  const double start = Seconds();
  for (;;) {
    if (!EngineReady()) {
      EndAnimationWait();
      break;
    }
    TheEngine->Render();
    if (PhysicsOn) UpdateODEWorld();
    // Arrived in this frame: back to the caller, which hands the move over, before any handler
    // runs; one would see neither the walk nor the hand-over under way.
    if (!AwaitingAnimation || AwaitedIndex == 255) break;
    ProcessMessages();
    if (!AwaitingAnimation || AwaitedIndex == 255) break;
    // A close asked for meanwhile: the figure stands on its target at once and the run ends.
    if (chess::CloseRequested()) {
      TFigur* f = AwaitedKind == AwaitedFigure ? FigureAt(AwaitedIndex) : nullptr;
      if (f) PlaceOnTarget(*f);
      break;
    }
    const double waited = Seconds() - start;
    if (Milliseconds > 0 && waited * 1000 >= double(Milliseconds)) break;
    if (waited > Bound) {
      const int32_t index = AwaitedIndex;
      TFigur* f = AwaitedKind == AwaitedFigure ? FigureAt(index) : nullptr;
      if (f) PlaceOnTarget(*f);
      char line[96];
      std::snprintf(line, sizeof line, "wait bound: object %d of kind %d after %.1f s", int(index),
                    int(AwaitedKind), waited);
      TheEngine->Log(line);
      break;
    }
  }
  EndAnimationWait();
  chess::SetNotationEnabled(notation);
}

void AwaitEveryWalk() {
  for (std::size_t i = 0; i < Figures.size(); ++i) {
    TFigur* f = Figures[i].get();
    if (!f || !f->IsMoving()) continue;
    if (EngineReady() && Mode3D && !chess::CloseRequested()) {
      AwaitFigure(f->Index);
      const float way = Distance(f->GetPosition(), f->MoveBlock.TargetPoint);
      WaitForAnimation(0, chess::AnimationWaitBound + WalkTime(*f, way));
      f = i < Figures.size() ? Figures[i].get() : nullptr;
    }
    // No frame moves it on (the engine gone, the 2D board shown, a close asked): it stands on
    // its target at once, as after a wait's bound.
    if (f && f->IsMoving()) PlaceOnTarget(*f);
  }
}

void WaitRendering(int32_t Milliseconds) {
  const WaitRuns running;
  const double end = Seconds() + double(Milliseconds) / 1000;
  do {
    ProcessMessages();
    // A closing run shows nothing more.
    if (chess::CloseRequested()) return;
    if (EngineReady() && Mode3D) {
      TheEngine->Render();
      if (PhysicsOn) UpdateODEWorld();
    }
  } while (Seconds() < end);
}

void AnimateMove(const TAnimMove& Move, bool On2D, bool Wait) {
  const TPos from = SquareToCell(Move.From), to = SquareToCell(Move.To);
  TFigur* mover = nullptr;
  if (IsBoardCell(from))
    for (auto& f : Figures)
      if (f && f->GetSquare() == from && f->GetColor() == chess::SideToMove) {
        mover = f.get();
        break;
      }

  IGameHost& host = Host();
  // Without an engine nothing would render the walk: the move is placed at once.
  const bool animated = host.SliderValue(TSlider::pgAnimSpeed) < host.SliderMax(TSlider::pgAnimSpeed) &&
                        Mode3D && EngineReady();
  if (mover && animated) {
    const int8_t colour = mover->GetColor();
    if (PhysicsOn) {
      mover->SetPhysicsBody(false);
      // The figure to be taken stays uncarried: the mover's arrival pushes it off.
      for (auto& f : Figures)
        if (f && !(f->GetColor() != colour && f->GetSquare() == to)) f->Carried = 1;
    }
    const uint8_t mode = LiftModeOf(*mover, Move.Style);
    TD3DTerrain* board = BoardTerrain();
    const D3DXVECTOR3 start = mover->GetPosition();
    const D3DXVECTOR3 target = board && IsBoardCell(to) ? board->GetCellPoint(to, 1) : start;
    double bound = chess::AnimationWaitBound;
    if (mode >= 1 && mode <= 3) {
      const float height = float(host.SliderValue(TSlider::pgZughoehe)) / 10;
      D3DXVECTOR3 apex = start + (target - start) * 0.5f;
      apex.y = start.y + (mode == 1   ? height
                          : mode == 2 ? (height + 1) * PieceSize
                                      : 2.5f * PieceSize);
      mover->MoveToPoint(apex, -1);
      if (PhysicsOn) mover->SetPhysicsBody(false);
      AwaitFigure(mover->Index);
      WaitForAnimation(0, bound + WalkTime(*mover, Distance(start, apex)));
      bound += WalkTime(*mover, Distance(mover->GetPosition(), target));
      mover->MoveToSquare(to, -1, -1);  // straight down onto the cell
    } else {
      bound += WalkTime(*mover, Distance(start, target));
      mover->MoveToSquare(to, -1, 0);  // along the board's surface
    }
    if (Wait) {
      AwaitFigure(mover->Index);
      WaitForAnimation(0, bound);
      // The move ends once every figure it set walking stands still (the computer's castling
      // rook, started unawaited before its king, walks the longer way on the queen's wing).
      AwaitEveryWalk();
    }
    if (PhysicsOn) {
      mover->SetPhysicsBody(true);
      for (auto& f : Figures)
        if (f && f->GetColor() == colour) f->Carried = 0;
    }
  } else if (mover) {
    CaptureFigureAt(to);
    mover->SetSquare(to);
  }
  if (On2D) ShowMoveOn2D(Move);
}

void AnimateMoveBack(int32_t N, bool On2D) {
  if (N < 0 || N >= int32_t(chess::MoveStack.size())) return;
  const chess::TMoveStackEntry e = chess::MoveStack[std::size_t(N)];
  const int16_t t = e.To;
  if (e.Castling == 1)
    d3d8::AnimateMove(TAnimMove{int16_t(t - 1), int16_t(t + 1), 0, 4}, false, true);
  else if (e.Castling == 2)
    d3d8::AnimateMove(TAnimMove{int16_t(t + 1), int16_t(t - 2), 0, 4}, false, true);
  d3d8::AnimateMove(TAnimMove{e.To, e.From, 0, 4}, false, true);

  if (e.Captured != 0) {
    TFigur* f = FigureAt(e.CapturedFigure);
    if (f && !f->IsOnBoard()) {
      for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
        for (chess::TCapturedSlot& place : *places)
          if (place.FigureIndex == e.CapturedFigure) place.FigureIndex = -1;
      // Put aside without a table design it was hidden; back on the board it is seen again.
      f->SetVisible(true);
      f->SetOnBoard(true);
      f->ReturnToSquare();
    }
  }
  if (e.Promotion != 0)
    if (TFigur* f = FigureAt(FindFigureAt(SquareToCell(e.From)).Index)) f->RestoreKind();
  if (On2D) ShowMoveBackOn2D();
}

}  // namespace korvane::d3d8
