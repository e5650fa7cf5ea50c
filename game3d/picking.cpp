#include "game3d/picking.h"

#include <cmath>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/turn.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "game3d/start_view.h"
#include "game3d/timed_events.h"
#include "platform/vcl/dialogs.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using engine::TCollisionInfo;
using engine::TheEngine;

uint8_t PickState = 0;

namespace {

constexpr vcl::TColor InvalidMoveColour = 0xFFC0C0;
constexpr float DragDistance = 100.0f;

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }
bool SetupOn() { return Host().IsButtonDown(TButton::SetupMode); }

engine::TD3DTerrain* BoardOf() {
  if (!TheEngine || BoardTerrain < 0 || BoardTerrain >= int32_t(TheEngine->Terrains.size())) return nullptr;
  return TheEngine->Terrains[std::size_t(BoardTerrain)];
}

bool IsBoardCell(const engine::TPos& c) { return c.X >= 0 && c.X < 8 && c.Y >= 0 && c.Y < 8; }
bool IsBoardHit(const TCollisionInfo& h) { return h.Kind == engine::KindTerrain && h.Index == BoardTerrain; }
bool IsModelHit(const TCollisionInfo& h) {
  return h.Kind == engine::KindObject || h.Kind == engine::KindMD2Object;
}

// The piece whose model the hit names (the last such piece), or null.
TFigur* OwnerOf(const TCollisionInfo& h) {
  if (!IsModelHit(h)) return nullptr;
  TFigur* owner = nullptr;
  for (auto& f : Figures) {
    if (!f) continue;
    uint8_t kind = 0;
    const int32_t model = f->GetModel(kind);
    if (model >= 0 && kind == h.Kind && model == h.Index) owner = f.get();
  }
  return owner;
}

// Whether the pieces of Colour follow the mouse and are placed at once: a static set, or
// animations off. Each colour is judged by its own set.
bool PlacedDirectly(int8_t colour) {
  const uint8_t set = colour == 1 ? WhitePieceSet : BlackPieceSet;
  return chess::IsStaticPieceSet(set) || !Host().IsButtonDown(TButton::AnimMD2);
}

float Height(const TFigur& f) { return f.GetExtents().y; }

void FreeCapturePlace(int32_t index) {
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (chess::TCapturedSlot& place : *places)
      if (place.FigureIndex == index) place.FigureIndex = -1;
}

void ReleaseLiftedFigures() {
  for (auto& f : Figures)
    if (f && f->Lifted) {
      f->ReturnToSquare();
      f->Lifted = 0;
    }
}

void ClearBoardMarks() {
  if (engine::TD3DTerrain* board = BoardOf()) board->ClearMarks();
}

bool Overlap(const engine::TBoundingBox& a, const engine::TBoundingBox& b) {
  return a.MinX <= b.MaxX && b.MinX <= a.MaxX && a.MinY <= b.MaxY && b.MinY <= a.MaxY && a.MinZ <= b.MaxZ &&
         b.MinZ <= a.MaxZ;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Set-up: the held piece dropped on a free square of the board, or put aside. False when the
// square is taken: the piece stays in the hand.
bool DropInSetup(TFigur& held, const TCollisionInfo* hit) {
  if (engine::MouseState.Left && hit && IsBoardHit(*hit) && IsBoardCell(hit->Cell)) {
    const int32_t square = CellToSquare(hit->Cell);
    if (chess::Board[std::size_t(square)] != 0) return false;
    const int8_t colour = held.GetColor();
    const int8_t code = KindToPiece(held.GetKind(), colour);
    chess::Board[std::size_t(square)] = code;
    held.SetSquare(hit->Cell);
    held.SetOnBoard(true);
    // It may have been knocked over where it stood (the realignment below passes over the held
    // piece): it stands on its square upright.
    held.StandUpright();
    if (held.GetKind() == KindKing) chess::KingSquare[std::size_t(chess::KingIndex(colour))] = square;
    const int32_t value = chess::PieceValue[std::size_t(code < 0 ? -code : code)];
    // The balance counts for the engine's side; the piece total leaves pawns out.
    chess::PlyMaterial[0] += colour == chess::EngineSide ? value : -value;
    if (held.GetKind() != KindPawn) chess::PlyPieceMaterial[0] += value;
    PlayMoveSound(colour);
  } else {
    PutFigureAside(int16_t(held.Index));
    held.SetVisible(false);  // a spare of the set-up
  }
  for (int32_t i = 0; i < 12; ++i) Host().SetSetupButtonPressed(i, false);
  if (PhysicsOn) RealignFigures(false);
  return true;
}

void ShowCheck(int8_t mover) {
  const bool white = mover == 1;
  chess::ShowGameText("Check", 28, 30, white ? vcl::TColor(0xFFFFFF) : vcl::TColor(0),
                      white ? vcl::TColor(0x303030) : vcl::TColor(0xFFFFFF), 0, chess::CheckIcon(-mover));
  PlaySoundFx(CheckSound, true, false);
}

void ShowInvalidMove() {
  int32_t middle = 0;
  if (TheEngine) {
    d3d9::D3DVIEWPORT9 viewport{};
    TheEngine->GetViewport(viewport);
    middle = int32_t(viewport.Height / 2);
  }
  chess::ShowGameText("Invalid move", 14, middle, InvalidMoveColour, 0, 0, nullptr);
  Host().Beep();
}

// The held piece's move to the clicked square: tried, made and shown, or refused.
void TryHeldMove(TFigur& held, const TCollisionInfo* hit) {
  held.ReturnToSquare();
  // Back on its square it stays out of the physics until it is let go (it may walk now).
  held.SetPhysicsBody(false);
  const engine::TPos fromCell = held.GetSquare();
  const int32_t from = CellToSquare(fromCell);
  engine::TPos toCell{-1, -1};
  if (hit && IsBoardHit(*hit)) {
    toCell = hit->Cell;
  } else if (hit && IsModelHit(*hit)) {
    if (TFigur* owner = OwnerOf(*hit)) toCell = owner->GetSquare();
  }
  const int32_t to = CellToSquare(toCell);
  if (from != 0 && to != 0) {
    const int8_t mover = chess::SideToMove < 0 ? -1 : 1;
    const bool legal = chess::TryMove(from, to, true, -1);
    // The move's first frame: the promotion chooser, the walk, the arrival and everything up to
    // the hand-over's end are the turn's.
    if (legal) chess::BeginMove();
    if (legal && chess::TryMove(from, to, false, -1)) {
      if (PlacedDirectly(held.GetColor())) {
        if (CaptureFigureAt(toCell) >= 0) PlayRandomMoveSound(held.GetColor());
        held.SetSquare(toCell);
      } else {
        engine::TD3DTerrain* board = BoardOf();
        const double walk = board && held.MoveSpeed > 0
                                ? double(Distance(held.GetPosition(), board->GetCellPoint(toCell, 1))) / held.MoveSpeed
                                : 0.0;
        held.MoveToSquare(toCell, true, -1);
        AwaitedIndex = uint8_t(held.Index);
        AwaitedKind = held.GetModelKind();
        WaitForAnimation(chess::AnimationWaitBound + walk);
      }
      chess::TMoveStackEntry played{};
      played.From = int16_t(from);
      played.To = int16_t(to);
      chess::ToBookSquares(played);
      chess::OpenBookFollowMove(played);
      PlayMoveSound(mover);
      const int32_t king = chess::KingSquare[std::size_t(chess::KingIndex(-mover))];
      if (king >= 21 && king <= 98 && chess::IsSquareAttacked(king, mover)) ShowCheck(mover);
      chess::TurnDone = true;
    } else {
      if (legal) chess::EndMove();
      if (chess::LastMove.Promotion != 0) held.RestoreKind();
      if (to != from) ShowInvalidMove();
      held.SetSquare(fromCell);
      if (PhysicsOn) RealignFigures(false);
    }
  }
  ClearBoardMarks();
  MarkThreatenedFigures(int8_t(chess::SideToMove));
}

// A piece taken into the hand (or clicked again while held): teaching marks, set-up removal.
void TakeUp(TFigur& f, bool setup) {
  if (PickedFigure != f.Index) {
    PickedFigure = f.Index;
    SetPickState(1);
    f.SetAnimation(1, 2.0f);
    if (setup) Host().SetSetupButtonPressed(f.GetKind() + (f.GetColor() == 1 ? 0 : 6), true);
  }
  const engine::TPos cell = f.GetSquare();
  f.SetSquare(cell);
  if (setup) {
    FreeCapturePlace(f.Index);
    if (f.IsOnBoard() && IsBoardCell(cell)) chess::Board[std::size_t(CellToSquare(cell))] = 0;
    if (PhysicsOn) RealignFigures(false);
  } else if (TeachingMode && f.IsOnBoard() && IsBoardCell(cell)) {
    f.SetSelected(false);
    chess::GetPieceTargets(KindToPiece(f.GetKind(), f.GetColor()), CellToSquare(cell));
    if (engine::TD3DTerrain* board = BoardOf())
      for (const engine::TPos& target : chess::PieceTargets) {
        board->MarkCell(target);
        board->HighlightCell(target);
      }
  }
  f.SetPhysicsBody(false);
}

// The haunted hall's spider, clicked: its event comes due at the next tick.
void WakeSpider(const TCollisionInfo& hit) {
  if (Environment != 8 || hit.Kind != engine::KindMD2Object) return;
  TTimedEvent& spider = TimedEvents[0];
  if (spider.Active && spider.Kind == engine::KindMD2Object && spider.Index == hit.Index)
    MakeTimedEventDue(spider, TheEngine->TotalTime);
}

}  // namespace

int32_t CellToSquare(const engine::TPos& Cell) {
  return IsBoardCell(Cell) ? 21 + Cell.X + 10 * (7 - Cell.Y) : 0;
}

void SetPickState(uint8_t state) {
  if (!EngineInitialised()) return;
  if (state == 0) {
    Host().SetOutputCursor(PickCursorNormal);
    if (TFigur* held = FigureAt(PickedFigure)) {
      if (!held->IsMoving()) held->SetAnimation(0, 5.0f);
      // A piece let go by a new game or a rebuilt position stands in the physics again.
      held->SetPhysicsBody(true);
    }
    PickedFigure = -1;
  } else {
    Host().SetOutputCursor(PickCursorHolding);
  }
  PickState = state;
}

bool HitTakesFigure(const TCollisionInfo& Hit, const TFigur& F) {
  if (IsBoardHit(Hit)) return F.GetSquare() == Hit.Cell;
  if (!IsModelHit(Hit)) return false;
  uint8_t kind = 0;
  const int32_t model = F.GetModel(kind);
  return model >= 0 && kind == Hit.Kind && model == Hit.Index;
}

bool PickFigure(engine::TArrCollisionInfo& Hits) {
  if (!SceneActive || engine::MouseState.Right || !EngineInitialised() || Host().IsButtonDown(TButton::Suggest))
    return true;
  const bool setup = SetupOn();
  if (!setup) {
    const chess::TPlayer& player = chess::Players[std::size_t(chess::PlayerToMove & 1)];
    // A turn under way (a move walking or not yet handed over, a search), or a finished game,
    // takes no further move.
    if (player.Colour != chess::SideToMove || player.IsComputer || chess::TurnBusy() || chess::GameEnded) return true;
  }

  // The hit that counts: the nearest, but while a piece is held in play only a square or a
  // piece that could be captured. The held piece itself never counts: carried under the mouse,
  // it is what the ray meets first, also in set-up mode.
  const TCollisionInfo* hit = nullptr;
  for (const TCollisionInfo& h : Hits) {
    const TFigur* owner = OwnerOf(h);
    if (PickState == 1 && owner && owner->Index == PickedFigure) continue;
    if (PickState == 1 && !setup) {
      const bool target = owner && owner->GetColor() != chess::SideToMove;
      if (!IsBoardHit(h) && !target) continue;
    }
    hit = &h;
    break;
  }

  if (PickState == 1) {
    if (TFigur* held = FigureAt(PickedFigure)) {
      if (setup) {
        if (!DropInSetup(*held, hit)) return true;
      } else {
        TryHeldMove(*held, hit);
      }
      held->SetPhysicsBody(true);
    }
    ReleaseLiftedFigures();
    SetPickState(0);
  } else if (hit) {
    for (auto& f : Figures) {
      if (f && HitTakesFigure(*hit, *f) && (setup || (f->IsOnBoard() && chess::IsHumanSide(f->GetColor())))) {
        TakeUp(*f, setup);
        break;
      }
    }
  }
  if (hit) WakeSpider(*hit);
  return true;
}

void DragFigure(const D3DXVECTOR3& NearPoint, const D3DXVECTOR3& FarPoint) {
  if (!SceneActive || !EngineInitialised() || PickState != 1) return;
  TFigur* held = FigureAt(PickedFigure);
  if (!held) return;
  const bool setup = SetupOn();
  if (!setup && !PlacedDirectly(held->GetColor())) return;

  uint8_t modelKind = engine::KindNone;
  const int32_t model = held->GetModel(modelKind);
  D3DXVECTOR3 hitPoint, hitData;
  // Not exact: each model's box is tried before its mesh (the hit is the same).
  if (!TheEngine->RayCast(setup ? 131 : 129, NearPoint, FarPoint, hitPoint, hitData, DragDistance, false,
                          int16_t(model), model >= 0 ? modelKind : engine::KindNone))
    return;
  const TCollisionInfo hit = TheEngine->PickList.front();
  const float heldHeight = Height(*held);

  if (IsBoardHit(hit)) {
    held->SetPosition(hit.HitPoint);
    for (auto& f : Figures) {
      if (!f || f.get() == held) continue;
      if (f->Lifted) {
        f->ReturnToSquare();
        f->Lifted = 0;
      }
      engine::TBoundingBox mine = held->GetPhysicsBox(), theirs = f->GetPhysicsBox();
      mine.MinY -= 100;
      theirs.MaxY += 100;
      if (!(f->GetSquare() == hit.Cell) && !Overlap(mine, theirs)) continue;
      if (setup || f->GetColor() == held->GetColor()) {
        D3DXVECTOR3 p = held->GetPosition();
        p.y = f->GetBoundingBox().MaxY + 0.1f;
        held->SetPosition(p);
      } else if (!PhysicsOn) {
        D3DXVECTOR3 p = f->GetPosition();
        p.y = hit.HitPoint.y + 1.1f * heldHeight;
        f->SetPosition(p);
        f->Lifted = 1;
      }
    }
    return;
  }

  const bool tableOrBase =
      hit.Kind == engine::KindObject && (hit.Index == TableObject || (BoardBase >= 0 && hit.Index == BoardBase));
  if (PhysicsOn && held->IsOnBoard() && !tableOrBase) {
    if (!setup) return;
    D3DXVECTOR3 p = hit.HitPoint;
    p.y += 1.1f * heldHeight;
    held->SetPosition(p);
    return;
  }
  D3DXVECTOR3 p = hit.HitPoint;
  if (tableOrBase && BoardBase >= 0 && BoardBase < int32_t(TheEngine->Objects.size()) &&
      TheEngine->Objects[std::size_t(BoardBase)])
    p.y = TheEngine->Objects[std::size_t(BoardBase)]->WorldBox.MaxY;
  held->SetPosition(p);
  ReleaseLiftedFigures();
  if (TFigur* owner = OwnerOf(hit); owner && owner != held) {
    p.y = owner->GetPosition().y + 1.1f * Height(*owner);
    held->SetPosition(p);
  }
}

bool PlaceFigure(int16_t Square, int16_t Code, bool Pick) {
  if (!EngineInitialised()) return false;
  const engine::TPos cell = chess::SquareToCell(Square);
  const auto aside = [](const TFigur& f) { return !f.IsOnBoard() && f.Index != PickedFigure; };
  TFigur* chosen = nullptr;
  for (auto& f : Figures)
    if (f && aside(*f) && KindToPiece(f->GetKind(), f->GetColor()) == Code) {
      chosen = f.get();
      break;
    }
  const int32_t kind = chess::PieceToKind(Code);
  const int8_t colour = Code > 0 ? 1 : -1;
  bool promoted = false;
  if (!chosen && kind != KindKing && kind != KindPawn && kind < 6) {
    for (auto& f : Figures)
      if (f && aside(*f) && f->GetKind() == KindPawn && f->GetColor() == colour) {
        chosen = f.get();
        promoted = true;
        break;
      }
  }
  if (!chosen) return false;
  chosen->SetVisible(true);
  if (promoted) {
    chosen->SetSquare(cell);
    chosen->SetKind(uint8_t(kind), true);
  }
  if (Pick) {
    PickedFigure = chosen->Index;
    SetPickState(1);
    chosen->SetOnBoard(false);
    // Pieces put aside may have toppled over there; the hand carries it upright.
    chosen->StandUpright();
    chosen->SetPhysicsBody(false);
  } else {
    chosen->SetSquare(cell);
    chosen->SetOnBoard(true);
  }
  FreeCapturePlace(chosen->Index);
  return true;
}

void DeviceReset(engine::TEngine* /*Engine*/) {
  ApplyLighting();
  // The panel may have changed its shape.
  FitFieldOfView();
}

void LowFrameRate(float FPS) {
  IGameHost& host = Host();
  if (!host.NoPanelOpen()) return;
  const bool shadows = TheEngine && TheEngine->ShadowsOn;
  const bool mirror = host.IsButtonDown(TButton::MirrorBoard);
  const bool reflections = host.IsButtonDown(TButton::Reflections);
  const bool multisampling = host.IsButtonDown(TButton::Multisampling);
  if (AskLowFrameRate && (shadows || mirror || reflections)) {
    const int32_t answer = host.MessageBox(
        "Graphical performance is very slow on your system. Do you want to deactivate some options to increase "
        "performance?",
        int32_t(vcl::mbYesNo));
    if (answer == vcl::mrYes) {
      if (FPS < 10 && PhysicsOn) {
        PhysicsOn = 0;
        UseODEStatic = 0;
        UseODEAnim = 0;
        DestroyPhysics();
        RealignFigures(true);
      }
      if (shadows) {
        TheEngine->ShadowsOn = false;
        host.SetButtonPressed(TButton::Shadows, false);
      } else if (mirror) {
        host.SetButtonPressed(TButton::MirrorBoard, false);
        host.MirrorBoardClick();
      } else if (reflections || multisampling) {
        if (TheEngine) TheEngine->SetMultisampling(false);
        UseMultiSampling = 0;
        host.SetButtonPressed(TButton::Multisampling, false);
        host.SetButtonPressed(TButton::Reflections, false);
        host.ReflectionsClick();
      } else {
        AskLowFrameRate = 0;
      }
    } else if (answer == vcl::mrNo) {
      AskLowFrameRate = 0;
    }  // else not answered (the box closed, the run ending): asked again another time
  } else {
    AskLowFrameRate = 0;
  }
  if (!AskLowFrameRate && TheEngine) TheEngine->OnLowFrameRate = nullptr;
}

}  // namespace korvane::game3d
