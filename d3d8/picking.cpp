// The older game's frame step, pick state, picking, dragging and the 3D view's mouse handlers.
#include "d3d8/picking.h"

#include <cmath>
#include <cstdlib>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/movegen.h"
#include "chess/turn.h"
#include "d3d8/computer_move.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/game_text.h"
#include "d3d8/light.h"
#include "d3d8/move_animation.h"
#include "d3d8/particles.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/scene_services.h"
#include "d3d8/sprite.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"

namespace korvane::d3d8 {

namespace {

constexpr uint8_t HitModel = 0, HitMD2 = 5, HitTerrain = 7;
constexpr uint32_t PlayRayMask = 129, SetupRayMask = 161;
constexpr uint32_t SetupPickMask = 128;
constexpr float LiftFactor = 1.1f;
constexpr float DragRayLength = 100.0f;
constexpr float HeldAnimSpeed = 5.0f;
constexpr uint8_t StateLifted = 1;

double EngineSeconds() { return EngineReady() ? double(TheEngine->Timer(5)) : 0.0; }
double LastAmbientSound = 0;

bool SetupMode() { return Host().IsButtonDown(TButton::bSetPos); }
bool AnimatedWalk() { return !StaticPieceSet() && Host().IsButtonDown(TButton::btAnimMD2); }

D3DVIEWPORT8 Viewport() {
  D3DVIEWPORT8 v{};
  if (TheEngine) TheEngine->GetViewport(v);
  return v;
}

TD3DSprite* CursorSpriteObject() {
  if (!EngineReady() || CursorSprite < 0 || CursorSprite >= int32_t(TheEngine->Sprites.size()))
    return nullptr;
  return TheEngine->Sprites[std::size_t(CursorSprite)];
}

// The cursor sprite's frame (0 arrow, 2 hand) drawn at an offset from the pointer.
void ShowSpriteFrame(TD3DSprite& Sprite, int8_t Frame, float X, float Y) {
  Sprite.CurrentAnimation = Frame;
  Sprite.AnchorOffset = D3DXVECTOR2(X, Y);
}

// The figure whose model is the hit object, -1 none.
int32_t FigureOfObject(uint8_t Kind, int32_t Index) {
  for (std::size_t i = 0; i < Figures.size(); ++i) {
    if (!Figures[i]) continue;
    uint8_t kind = 0;
    const int32_t model = Figures[i]->GetModel(kind);
    if (model >= 0 && model == Index && kind == Kind) return int32_t(i);
  }
  return -1;
}

bool IsFigureHit(const TCollisionInfo& Hit) {
  return (Hit.Kind == HitModel || Hit.Kind == HitMD2) && FigureOfObject(Hit.Kind, Hit.Index) >= 0;
}

// The model's height, from its extents.
float ModelHeight(const TFigur& f) { return f.GetExtents().y; }

// Figures lifted by a drag go back to their squares.
void ReturnLifted(const TFigur* Except) {
  for (auto& f : Figures)
    if (f && f.get() != Except && f->Lifted) {
      f->Lifted = 0;
      f->SetSquare(f->GetSquare());
    }
}

void ShowCheckBy(int32_t Giver) {
  const bool white = Giver == chess::White;
  ShowGameText("Check", 28, 30, white ? vcl::TColor(0xFFFFFF) : vcl::TColor(0),
               white ? vcl::TColor(0x303030) : vcl::TColor(0xFFFFFF));
  chess::PlaySoundFx(chess::CheckSound(), true, false);
}

bool KingAttacked(int32_t Side) {
  const int32_t king = chess::KingSquare[std::size_t(chess::KingIndex(Side))];
  return king >= 21 && king <= 98 && chess::IsSquareAttacked(king, -Side);
}

void ClearBoardMarks() {
  if (TD3DTerrain* t = BoardTerrain()) t->ClearMarks();
}

// The held figure is set down on the board in set-up mode.
void SetDownInSetup(TFigur& f, TPos Cell) {
  const int32_t square = CellToSquare(Cell);
  if (square == 0 || chess::Board[std::size_t(square)] != 0) return;
  f.SetSquare(Cell);
  f.SetOnBoard(true);
  const int32_t code = PieceCode(f.GetKind(), f.GetColor());
  chess::Board[std::size_t(square)] = code;
  if (f.GetKind() == FigKing) chess::KingSquare[std::size_t(chess::KingIndex(f.GetColor()))] = square;
  const int32_t value = chess::PieceValue[std::size_t(f.GetKind())];
  chess::PlyPieceMaterial[0] += value;
  chess::PlyMaterial[0] += f.GetColor() == chess::EngineSide ? value : -value;
  chess::PlayMoveSound();
  Host().ReleaseSetupButtons();
  if (PhysicsOn) RealignFigures(false);
  f.SetPhysicsBody(true);
  for (auto& g : Figures)
    if (g && g->GetColor() == f.GetColor()) g->SetHighlight(false);
  ReturnLifted(nullptr);
  SetPickState(0);
}

// The held figure is set down in play: the move tried, made and shown, or refused.
void SetDownInPlay(TFigur& f, TPos Target) {
  const TPos start = f.GetSquare();
  f.SetSquare(start);
  const int32_t from = CellToSquare(start), to = CellToSquare(Target);
  bool moved = false;
  // The move's first frame: from here (its promotion chooser and castling rook included) to the
  // end of its hand-over the turn is busy.
  const bool legal = to != 0 && from != 0 && chess::TryMove(from, to, true, -1);
  if (legal) chess::BeginMove();
  if (legal && chess::TryMove(from, to, false, -1)) {
    moved = true;
    // From the move's first frame to the end of its hand-over the move list takes no click.
    chess::SetNotationEnabled(false);
    if (AnimatedWalk()) {
      f.MoveToSquare(Target, -1, 0);
      AwaitFigure(f.Index);
      WaitForAnimation(0);
      AwaitEveryWalk();
    } else {
      if (CaptureFigureAt(Target) >= 0) PlayDropSound();
      f.SetSquare(Target);
    }
    chess::TMoveStackEntry book{};
    book.From = int16_t(from);
    book.To = int16_t(to);
    chess::ToBookSquares(book);
    chess::OpenBookFollowMove(book);
    chess::PlayMoveSound();
    const int32_t mover = f.GetColor();
    if (KingAttacked(-mover)) ShowCheckBy(mover);
    chess::TurnDone = true;
  }
  if (!moved) {
    if (legal) chess::EndMove();
    if (chess::LastMove.Promotion != 0) f.RestoreKind();
    if (!(Target == start)) {
      ShowGameText("Invalid move", 14, int32_t(Viewport().Height) / 2, vcl::TColor(0xFFC0C0), 0);
      Host().Beep();
    }
    f.SetSquare(start);
    if (PhysicsOn) RealignFigures(false);
  }
  ClearBoardMarks();
  MarkThreatenedFigures(int8_t(chess::SideToMove));
}

// Takes the figure: the pick state, its lifted animation, the set-up button, the marks.
void TakeFigure(TFigur& f) {
  PickedFigure = f.Index;
  SetPickState(1);
  f.SetAnimation(StateLifted, 0, HeldAnimSpeed);
  if (SetupMode()) Host().SetSetupButtonPressed(PieceCode(f.GetKind(), f.GetColor()), true);
  for (auto& g : Figures)
    if (g && g->GetColor() == f.GetColor()) g->SetHighlight(true);
}

// After taking: back on its cell, the teaching targets or the set-up removal, no body.
void AfterTaking(TFigur& f) {
  f.SetSquare(f.GetSquare());
  const int32_t square = CellToSquare(f.GetSquare());
  if (TeachingMode && !SetupMode() && f.IsOnBoard() && square != 0) {
    f.SetHighlight(false);
    chess::GetPieceTargets(PieceCode(f.GetKind(), f.GetColor()), square);
    if (TD3DTerrain* t = BoardTerrain()) {
      t->ClearMarks();
      for (const TPos& cell : chess::PieceTargets) t->MarkCell(CellFromShared(cell));
    }
  }
  if (SetupMode()) {
    bool inPlace = false;
    for (auto* table : {&chess::CapturedWhite, &chess::CapturedBlack})
      for (auto& slot : *table)
        if (slot.FigureIndex == f.Index) {
          slot.FigureIndex = -1;
          inPlace = true;
        }
    if (!inPlace && square != 0) chess::Board[std::size_t(square)] = 0;
  }
  if (PhysicsOn) RealignFigures(false);
  f.SetPhysicsBody(false);
}

}  // namespace

void SetPickState(uint8_t State) {
  if (EngineReady()) {
    TD3DSprite* sprite = CursorSpriteObject();
    if (State == 0) {
      // Without a 3D cursor sprite (none is made yet) the panel's hand cursors show.
      if (!sprite) Host().SetOutputCursor(1);
      else ShowSpriteFrame(*sprite, 0, 0, -10);
      if (TFigur* f = FigureAt(PickedFigure); f && !f->IsMoving())
        f->SetAnimation(StateIdle, 0, HeldAnimSpeed);
      PickedFigure = -1;
    } else {
      if (!sprite) Host().SetOutputCursor(2);
      else ShowSpriteFrame(*sprite, 2, -5, 2);
    }
  }
  PickState = State;
}

void PickFigure(TArrCollisionInfo& Hits) {
  if (!SceneReady || engine::MouseState.Right || !EngineReady()) return;
  // Nothing is taken while a turn is under way (a hint's search included), as no other input
  // acts then.
  if (TurnUnderWay()) return;
  const bool setup = SetupMode();
  if (!setup) {
    // An ended game takes no move at any position the move list shows.
    if (chess::GameEnded) return;
    const auto& player = chess::Players[std::size_t(chess::PlayerToMove == 1 ? 1 : 0)];
    if (player.IsComputer || player.Colour != chess::SideToMove) return;
  }
  if (Hits.empty()) return;
  const int32_t held = PickState == 1 ? PickedFigure : -1;

  if (TFigur* f = FigureAt(held)) {
    const TCollisionInfo* chosen = nullptr;
    for (const TCollisionInfo& h : Hits) {
      if (h.Kind == HitTerrain) { chosen = &h; break; }
      if (!setup && IsFigureHit(h)) {
        const TFigur* g = FigureAt(FigureOfObject(h.Kind, h.Index));
        if (g && g->GetColor() != chess::SideToMove) { chosen = &h; break; }
      }
    }
    if (setup) {
      if (chosen && chosen->Kind == HitTerrain) SetDownInSetup(*f, chosen->Cell);
      if (PickState == 1) return;  // an occupied cell: still held
    } else {
      f->SetSquare(f->GetSquare());
      TPos target{-1, -1};
      if (chosen && chosen->Kind == HitTerrain) target = chosen->Cell;
      else if (chosen) target = FigureAt(FigureOfObject(chosen->Kind, chosen->Index))->GetSquare();
      SetDownInPlay(*f, target);
      f->SetPhysicsBody(true);
      for (auto& g : Figures)
        if (g && g->GetColor() == f->GetColor()) g->SetHighlight(false);
      ReturnLifted(nullptr);
      SetPickState(0);
    }
    // A click that set the figure down may take another one (not the one it held); after a
    // move nothing more is taken: the turn goes over.
    if (chess::TurnDone) return;
  }

  const TCollisionInfo& h = Hits.front();
  if (h.Kind != HitModel && h.Kind != HitMD2 && h.Kind != HitTerrain) return;
  for (auto& g : Figures) {
    if (!g || g->Index == held) continue;
    const bool hit = h.Kind == HitTerrain ? g->GetSquare() == h.Cell && g->IsOnBoard()
                                          : FigureOfObject(h.Kind, h.Index) == g->Index;
    if (!hit) continue;
    if (setup || (g->IsOnBoard() && chess::IsHumanSide(g->GetColor()))) {
      TakeFigure(*g);
      AfterTaking(*g);
    }
    break;
  }
}

void DragFigure(const D3DXVECTOR3& NearPoint, const D3DXVECTOR3& FarPoint) {
  if (!SceneReady || !EngineReady() || ComputerThinking) return;
  const bool setup = SetupMode();
  TFigur* f = PickState == 1 ? FigureAt(PickedFigure) : nullptr;
  if (!f || !(StaticPieceSet() || !Host().IsButtonDown(TButton::btAnimMD2) || setup)) return;
  const uint32_t mask = setup ? SetupRayMask : PlayRayMask;
  uint8_t modelKind = 0;
  const int32_t model = f->GetModel(modelKind);
  TArrCollisionInfo hits;
  D3DXVECTOR3 point, data;
  TheEngine->RayCast(mask, NearPoint, FarPoint, hits, point, data, DragRayLength, 1,
                     int16_t(model), model >= 0 ? modelKind : FigureModelNone);
  const TCollisionInfo* terrain = nullptr;
  for (const TCollisionInfo& h : hits)
    if (h.Kind == HitTerrain) terrain = &h;

  if (terrain) {
    D3DXVECTOR3 p = terrain->HitPoint;
    for (auto& g : Figures) {
      if (!g || g.get() == f) continue;
      if (g->Lifted) {
        g->Lifted = 0;
        g->SetSquare(g->GetSquare());
      }
      if (!(g->GetSquare() == terrain->Cell) || !g->IsOnBoard()) continue;
      if (g->GetColor() == f->GetColor() || setup) {
        p.y = g->GetPosition().y + LiftFactor * ModelHeight(*g);
      } else if (!PhysicsOn) {
        D3DXVECTOR3 up = g->GetPosition();
        up.y = p.y + LiftFactor * ModelHeight(*f);
        g->SetPosition(up);
        g->Lifted = 1;
      }
    }
    f->SetPosition(p);
    return;
  }
  const TCollisionInfo* hit = nullptr;
  for (const TCollisionInfo& h : hits) {
    const bool tableOrBoard =
        h.Kind == HitModel && (h.Index == TableObject || h.Index == BoardObject);
    if (PhysicsOn && f->Body) {
      if (tableOrBoard) { hit = &h; break; }
    } else {
      hit = &h;
      break;
    }
  }
  if (!hit) return;
  D3DXVECTOR3 p = hit->HitPoint;
  if (hit->Kind == HitModel && (hit->Index == TableObject || hit->Index == BoardObject) &&
      BoardObject >= 0 && BoardObject < int32_t(TheEngine->Objects.size()) &&
      TheEngine->Objects[std::size_t(BoardObject)])
    p.y = TheEngine->Objects[std::size_t(BoardObject)]->WorldMax.y - 0.3f;
  ReturnLifted(f);
  if (TFigur* g = FigureAt(FigureOfObject(hit->Kind, hit->Index)); g && g != f)
    p.y = g->GetPosition().y + LiftFactor * ModelHeight(*g);
  f->SetPosition(p);
}

void DropHeldFigure(uint8_t) {
  if (!EngineReady()) return;
  TFigur* f = PickState == 1 ? FigureAt(PickedFigure) : nullptr;
  if (!f) return;
  ClearBoardMarks();
  if (SetupMode()) {
    Host().ReleaseSetupButtons();
    const int32_t square = CellToSquare(f->GetSquare());
    if (f->IsOnBoard() && square != 0) chess::Board[std::size_t(square)] = 0;
    f->SetPhysicsBody(true);
    PutFigureAside(int16_t(f->Index));
    PlayDropSound();
  } else {
    f->SetOnBoard(true);
    f->SetSquare(f->GetSquare());
  }
  if (PhysicsOn) RealignFigures(false);
  SetPickState(0);
}

void GameTick(TEngine*) {
  if (!SceneReady) return;
  SettleOwedOptions();
  const bool scene3D = Mode3D && EngineReady();
  if (scene3D) {
    // The tick's counter is a signed byte: at most 127 figures.
    const std::size_t count = std::min<std::size_t>(Figures.size(), 127);
    for (std::size_t i = 0; i < count; ++i)
      if (Figures[i]) Figures[i]->Update();
    if (TD3DSprite* sprite = CursorSpriteObject())
      sprite->SetPosition(float(engine::MouseState.X), float(engine::MouseState.Y));
  }

  // The frames a search or its hint draws hand nothing over: the turn waits for the tick after
  // it, so no second search starts on the position under the first.
  if (chess::TurnDone && !ComputerThinking && !chess::CloseRequested()) {
    chess::GameStarted = true;
    chess::TurnDone = false;
    if (PhysicsOn) RealignFigures(true);
    // The turn goes to the side to move in the game's position, whoever was to move before.
    // (A saved game may give its players either colour: the player is found by colour.)
    chess::PlayerToMove = chess::PlayerOfSide(int8_t(chess::EngineSide), chess::PlayerToMove);
    const auto& player = chess::Players[std::size_t(chess::PlayerToMove)];
    chess::SideToMove = player.Colour;
    const chess::TDateTime now = chess::Now();
    if (chess::SideToMove == chess::White)
      chess::WhiteClockStart = now - chess::WhiteTime;
    else
      chess::BlackClockStart = now - chess::BlackTime;
    chess::LastTurnChange = now;

    if (player.IsComputer) {
      // A move that left the computer no move ends the game here, announced as its search would
      // have, without one; an ended game starts no search. The computer answers where the move
      // was played, at the end of the main line or of a side line; never from a move shown in
      // the middle of a line.
      if (!chess::GameEnded && PlayedAtLineEnd()) {
        chess::ResetPly();
        const chess::TMovesLeft left = chess::MovesLeft();
        if (left == chess::TMovesLeft::Some)
          chess::TurnDone = ComputerMove(false, false);
        else
          AnnounceNoMoveLeft(left == chess::TMovesLeft::Mate);
      }
    } else {
      if (TeachingMode) MarkThreatenedFigures(int8_t(chess::SideToMove));
      if (KingAttacked(chess::SideToMove)) {
        const int8_t level = int8_t(chess::Level);
        chess::Level = 1;
        if (!ComputerMove(true, true)) AnnounceNoMoveLeft(true);
        chess::Level = level;
      } else if (!chess::GameEnded && PlayedAtLineEnd()) {
        // A human left without a move and not in check is stalemated: the game ends as it does
        // for the computer (two players, the computer's move, the peer's).
        chess::ResetPly();
        if (chess::MovesLeft() != chess::TMovesLeft::Some) AnnounceNoMoveLeft(false);
      }
    }
    if (chess::IsNetworkGame()) {
      chess::SetGameModeEnabled(false);
      const bool human = chess::IsHumanSide(int8_t(chess::Players[std::size_t(chess::PlayerToMove)].Colour));
      chess::SetBoard2DInput(human && !chess::GameEnded);
      if (!human) chess::SendMove(chess::LastMove);
    } else {
      if (chess::UseAutoSave() && !chess::SaveGame("autosave", "")) chess::SetUseAutoSave(false);
      chess::SetBoard2DInput(!chess::GameEnded);
    }
    // The hand-over has ended: the list opens again and the next player may act, unless the
    // computer's move it started waits for its own.
    if (!chess::TurnDone) {
      chess::SetNotationEnabled(!chess::IsNetworkGame());
      chess::EndMove();
    }
  }

  // An ended game's clocks stand (only a game that replaces it lets them go on). The side to
  // move's clock runs only while it can act: a human to move, or the computer searching; a
  // computer left to move in a position shown from the list does not lose its time.
  if (chess::GameStarted && !chess::GameEnded) {
    const chess::TDateTime now = chess::Now();
    const bool white = chess::SideToMove == chess::White;
    chess::TDateTime& used = white ? chess::WhiteTime : chess::BlackTime;
    chess::TDateTime& start = white ? chess::WhiteClockStart : chess::BlackClockStart;
    const bool acting = !chess::Players[std::size_t(chess::PlayerToMove == 1 ? 1 : 0)].IsComputer || ComputerThinking;
    const chess::TDateTime value = chess::ClockReading(now, start);
    if (!acting) {
      start = now - used;
    } else if (value > used) {
      used = value;
      chess::ShowClock(white ? chess::White : chess::Black, used);
    }
  }

  if (EngineReady() && !TheEngine->Lights.empty() && TheEngine->Lights[0]) {
    TD3DLight& light = *TheEngine->Lights[0];
    const int32_t table = Host().ComboIndex(TCombo::cbDarstellungTisch);
    if (CurrentPieceSet == 6 && table > 0 && ParticleR() > 0.8f) {
      const float b = 0.7f + 0.1f * ParticleR();
      light.SetDiffuse(D3DCOLORVALUE{b, b, b - 0.2f, 1});
      light.Apply();
    } else if (CurrentPieceSet == 8 && table == 9) {
      const float b = 0.6f + 0.4f * std::sin(float(EngineSeconds()));
      light.SetDiffuse(D3DCOLORVALUE{b, b, 0.5f, 1});
      light.Apply();
    }
  }

  if (!AmbientSounds.empty() && EngineSeconds() - LastAmbientSound > 10.0 && ParticleR() > 0.95f) {
    const float r = ParticleR();
    const std::size_t i = std::size_t(std::lround(r * float(AmbientSounds.size() - 1)));
    PlaySoundFx(AmbientSounds[i], true, false);
    LastAmbientSound = EngineSeconds();
  }

  // Edge scrolling acts only while the pointer is over the 3D view itself: moves over the
  // control panel beside it arrive in the view's coordinates, beyond its width.
  const D3DVIEWPORT8 v = Viewport();
  const engine::TMouseState& m = engine::MouseState;
  const bool overView = m.X >= 0 && m.Y >= 0 && m.X < int32_t(v.Width) && m.Y < int32_t(v.Height);
  if (EngineReady() && Mode3D && overView && !m.Right) {
    uint8_t code = 0;
    if (m.X < EdgeScrollStrip) code = 3;
    else if (m.X > int32_t(v.Width) - EdgeScrollStrip) code = 4;
    else if (m.Y < EdgeScrollStrip) code = 5;
    else if (m.Y > int32_t(v.Height) - EdgeScrollStrip) code = 6;
    if (code) TheEngine->ScrollCamera(code);
  }
  chess::RepaintControlPanel();
}

// ---- The 3D view's mouse handlers

void FormMouseDown(uint8_t Button, int32_t X, int32_t Y) {
  engine::TMouseState& m = engine::MouseState;
  m.X = X;
  m.Y = Y;
  if (Button == 1) m.Left = true;
  if (Button == 2) m.Right = true;
  if (Mode3D && EngineReady() && Host().NoPanelOpen() && !TurnUnderWay()) {
    if (m.Left && !m.Right) {
      TheEngine->PickMask = PickState == 1 && SetupMode() ? SetupPickMask : SetupRayMask;
      if (!TheEngine->PickAtMouse()) DropHeldFigure(Button);
    }
    if (!m.Left && !m.Right) DropHeldFigure(Button);
  }
}

void FormMouseUp(uint8_t Button) {
  if (Button == 1) engine::MouseState.Left = false;
  if (Button == 2) engine::MouseState.Right = false;
}

engine::TPos WrapPointer(engine::TPos P, int32_t Width, int32_t Height) {
  constexpr int32_t Edge = 2, Inside = EdgeScrollStrip + 3;
  if (P.X <= Edge) P.X = Width - 1 - Inside;
  else if (P.X >= Width - 1 - Edge) P.X = Inside;
  if (P.Y <= Edge) P.Y = Height - 1 - Inside;
  else if (P.Y >= Height - 1 - Edge) P.Y = Inside;
  return P;
}

void FormMouseMove(int32_t X, int32_t Y, bool RightHeld) {
  engine::TMouseState& m = engine::MouseState;
  m.X = X;
  m.Y = Y;
  m.Right = RightHeld;
  if (!EngineReady()) return;
  D3DXVECTOR3 nearPoint, farPoint;
  TheEngine->MouseToRay(m, nearPoint, farPoint);
  // The 3D cursor sprite (none is made yet) shows again unless the computer thinks.
  if (TD3DSprite* sprite = CursorSpriteObject(); sprite && !ComputerThinking) sprite->Visible = 1;
  DragFigure(nearPoint, farPoint);
}

void HideCursorSprite() {
  if (TD3DSprite* sprite = CursorSpriteObject()) sprite->Visible = 0;
}
void pOptionenMouseMove() { HideCursorSprite(); }
void pFileMouseMove() { HideCursorSprite(); }
void pMenuMouseMove() {
  if (TD3DSprite* sprite = CursorSpriteObject(); sprite && !ComputerThinking) sprite->Visible = 1;
}

}  // namespace korvane::d3d8
