#include "d3d8/scene_services.h"

#include <array>
#include <numbers>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "d3d8/board_design.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/sound.h"
#include "d3d8/terrain.h"

namespace korvane::d3d8 {

namespace {

constexpr int32_t ControlPanelShown = 166;

std::array<chess::TCapturedSlot, 16>& PlacesOf(int32_t colour) {
  return colour == 1 ? chess::CapturedWhite : chess::CapturedBlack;
}

// A figure put aside faces as it rests, turned half round in Black's view with its place: that
// view shows the figures aside as White's shows them.
void FaceAside(TFigur& f) {
  if (StartViewSide == -1) f.SetRotation(f.RestRotation + D3DXVECTOR3(0, std::numbers::pi_v<float>, 0));
}

// Frees the place a figure stood in.
void LeavePlace(int32_t index) {
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (chess::TCapturedSlot& place : *places)
      if (place.FigureIndex == index) place.FigureIndex = -1;
}

}  // namespace

TPos SquareToCell(int32_t Square) {
  const int32_t column = Square % 10 - 1, row = 10 - Square / 10;
  if (Square < 21 || Square > 98 || column < 0 || column > 7) return TPos{-1, -1};
  return TPos{column, row};
}

int32_t CellToSquare(TPos Cell) {
  return IsBoardCell(Cell) ? 100 - 10 * Cell.Y + Cell.X + 1 : 0;
}

bool IsBoardCell(TPos Cell) { return Cell.X >= 0 && Cell.X <= 7 && Cell.Y >= 1 && Cell.Y <= 8; }

TFigur* FigureAt(int32_t Index) {
  if (Index < 0 || Index >= int32_t(Figures.size())) return nullptr;
  return Figures[std::size_t(Index)].get();
}

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

TD3DTerrain* BoardTerrain() {
  if (!TheEngine) return nullptr;
  for (TD3DTerrain* t : TheEngine->Terrains)
    if (t) return t;
  return nullptr;
}

bool StaticPieceSet() { return CurrentPieceSet < 6; }

TFigureAt FindFigureAt(TPos Cell) {
  TFigureAt found;
  for (const auto& f : Figures)
    if (f && f->GetSquare() == Cell) found = TFigureAt{f->GetKind(), f->Index, f->GetColor()};
  return found;
}

uint8_t PieceToKind(int32_t Code) {
  const int32_t m = Code < 0 ? -Code : Code;
  return m >= 1 && m <= 6 ? uint8_t(m) : uint8_t(0);
}

int32_t PieceCode(uint8_t Kind, int32_t Colour) {
  if (Kind < 1 || Kind > 6) return 0;
  return Colour == 1 ? Kind : -int32_t(Kind);
}

int16_t CaptureFigureAt(TPos Cell) {
  if (Cell.X < 0 || Cell.Y < 0) return -1;
  const TFigureAt found = FindFigureAt(Cell);
  if (found.Index < 0) return -1;
  PutFigureAside(int16_t(found.Index));
  return int16_t(found.Index);
}

void PutFigureAside(int16_t Index) {
  TFigur* f = FigureAt(Index);
  if (!f || !EngineReady()) return;
  f->RestoreKind();  // a promoted pawn becomes a pawn again
  const D3DXVECTOR3 place = AssignCaptureSlot(Index);
  // The places stand on the table: without a table design they would hang in the air.
  f->SetVisible(Host().ComboIndex(TCombo::cbDarstellungTisch) > 0);
  f->SetSquare(TPos{-1, -1});
  f->SetPosition(place);
  f->SetOnBoard(false);
  f->ReturnToSquare();
  FaceAside(*f);
  f->SetHighlight(false);
}

D3DXVECTOR3 AssignCaptureSlot(int16_t Index) {
  TFigur* f = FigureAt(Index);
  if (!f) return D3DXVECTOR3(0, 0, 0);
  // A figure stands in one place at most: one put aside again gives up the place it had.
  LeavePlace(Index);
  auto& places = PlacesOf(f->GetColor());
  // The places keep the chess logic's kinds, counted from 0.
  const int32_t kind = int32_t(f->GetKind()) - 1;
  int32_t chosen = -1;
  for (int32_t p = 0; p < 16; ++p)
    if (places[std::size_t(p)].FigureIndex < 0 && places[std::size_t(p)].Kind == kind) chosen = p;
  if (chosen < 0)
    for (int32_t p = 0; p < 16; ++p)
      if (places[std::size_t(p)].FigureIndex < 0 && places[std::size_t(p)].Kind == 0) chosen = p;
  // Without a free place the figure takes none (the place -1 names no entry of the table).
  if (chosen >= 0) places[std::size_t(chosen)].FigureIndex = Index;
  return CapturePlacePosition(chosen, f->GetColor(), f->GetKind());
}

D3DXVECTOR3 CapturePlacePosition(int32_t Place, int8_t Colour, int32_t) {
  // Spots where White's start view shows a figure whole on the table, clear of the board's
  // figures, of each other and of the screen's "Check" text. Beside the board the view leaves room
  // for a few figures on the left only. White's stand in a row before the board and up its left
  // side; Black's in one row behind the board, far enough back to stand above Black's back rank,
  // its pawns in the middle, where the "Check" text would cover a taller piece. The kings' places
  // only ever hold a set-up's spare kings.
  struct TSpot {
    float x, z;
  };
  const auto front = [](int i) { return TSpot{-3.2f + 0.47f * float(i), -0.8f}; };
  const auto left = [](float z) { return TSpot{-3.6f, z}; };
  const auto back = [](int i) { return TSpot{-4.2f + 0.455f * float(i), 5.97f}; };
  // By place: 0-7 pawns, 8-9 rooks, 10-11 knights, 12-13 bishops, 14 king, 15 queen.
  static const TSpot white[16] = {front(3), front(4),  front(5),  front(6),    front(7),  front(8),
                                  front(9), front(10), front(0),  left(2.5f),  front(1),  left(3.5f),
                                  front(2), front(11), {2.3f, 4.5f}, left(4.5f)};
  static const TSpot black[16] = {back(4), back(5),  back(6), back(7),  back(8),  back(9),  back(10), back(11),
                                  back(0), back(15), back(1), back(14), back(2), back(13), back(12), back(3)};
  // No place (-1, nothing free) stands where place 0 does.
  const TSpot& spot = (Colour == 1 ? white : black)[Place >= 0 && Place < 16 ? Place : 0];
  // Black's view is White's turned round the orbit centre: so are the places it shows.
  if (StartViewSide == -1) return D3DXVECTOR3(2 * OrbitCentreX - spot.x, -0.3f, 2 * OrbitCentreZ - spot.z);
  return D3DXVECTOR3(spot.x, -0.3f, spot.z);
}

void PlaceCapturedFigures() {
  for (int8_t colour : {int8_t(1), int8_t(-1)}) {
    const auto& places = PlacesOf(colour);
    for (int32_t p = 0; p < 16; ++p)
      if (TFigur* f = FigureAt(places[std::size_t(p)].FigureIndex)) {
        f->SetPosition(CapturePlacePosition(p, colour, f->GetKind()));
        // Upright, its body (with physics) made anew there: one that lay toppled in its old
        // place would keep lying in the new one.
        f->Straighten();
        FaceAside(*f);
      }
  }
}

bool PlaceFigure(int16_t Square, int16_t Code, bool Pick) {
  if (!EngineReady()) return false;
  const TPos cell = SquareToCell(Square);
  const uint8_t kind = PieceToKind(Code);
  if (kind == 0 || (!Pick && !IsBoardCell(cell))) return false;
  const int8_t colour = Code > 0 ? 1 : -1;
  const auto spare = [](const TFigur& f) { return !f.IsOnBoard() && f.Index != PickedFigure; };
  TFigur* chosen = nullptr;
  for (auto& f : Figures)
    if (f && spare(*f) && PieceCode(f->GetKind(), f->GetColor()) == Code) {
      chosen = f.get();
      break;
    }
  bool promoted = false;
  if (!chosen && kind != FigKing && kind != FigPawn)
    for (auto& f : Figures)
      if (f && spare(*f) && f->GetKind() == FigPawn && f->GetColor() == colour) {
        chosen = f.get();
        promoted = true;
        break;
      }
  if (!chosen) return false;
  chosen->SetVisible(true);
  if (promoted) chosen->SetKind(kind, true);
  if (Pick) {
    PickedFigure = chosen->Index;
    PickState = 1;
    chosen->SetOnBoard(false);
    // A figure put aside may have toppled over there: the hand carries it upright.
    chosen->Straighten();
    chosen->SetPhysicsBody(false);
  } else {
    chosen->SetSquare(cell);
    chosen->SetOnBoard(true);
  }
  LeavePlace(chosen->Index);
  return true;
}

void SetFigureKindAt(TPos Cell, uint8_t Kind) {
  if (TFigur* f = FigureAt(FindFigureAt(Cell).Index)) f->SetKind(Kind, true);
}

void RebuildFigures() {
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (chess::TCapturedSlot& place : *places) place.FigureIndex = -1;
  for (auto& f : Figures)
    if (f) PutFigureAside(int16_t(f->Index));
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t piece = chess::Board[std::size_t(square)];
    // More pieces of a kind than figures: the square stays without one.
    if (piece != 0 && piece != chess::Border) PlaceFigure(int16_t(square), int16_t(piece), false);
  }
  chess::RecomputeFromBoard();
  // The bodies follow the figures from their places onto their squares.
  if (PhysicsOn) RealignFigures(true);
}

void RealignFigures(bool All) {
  TD3DTerrain* board = BoardTerrain();
  for (auto& f : Figures) {
    if (!f || f->Index == PickedFigure) continue;
    if (!All && board) {
      engine::TFloatRect r = board->GetCellRect(f->GetSquare());
      const float qx = (r.Right - r.Left) / 4, qz = (r.Bottom - r.Top) / 4;
      r.Left += qx;
      r.Right -= qx;
      r.Top += qz;
      r.Bottom -= qz;
      const D3DXVECTOR3 p = f->GetPosition();
      if (PointInFloatRect(p.x, p.z, r)) {
        f->Straighten();
        continue;
      }
    }
    f->ReturnToSquare();
    if (!f->IsOnBoard()) FaceAside(*f);
  }
}

void MarkThreatenedFigures(int8_t Side) {
  for (auto& f : Figures) {
    if (!f) continue;
    bool mark = false;
    if (TeachingMode && f->GetColor() == Side && chess::IsHumanSide(Side) && f->IsOnBoard()) {
      const int32_t square = CellToSquare(f->GetSquare());
      mark = square != 0 && chess::IsSquareAttacked(square, -Side);
    }
    f->SetHighlight(mark);
  }
}

void ToggleControlPanel() {
  IGameHost& host = Host();
  host.SetControlPanelWidth(host.ControlPanelWidth() == 0 ? ControlPanelShown : 0);
  if (Mode3D) {
    if (EngineReady()) TheEngine->Resize();
  } else {
    ResizePending = 1;
  }
}

void PlaySoundFx(int32_t Index, bool Restart, bool Loop) {
  if (SoundOn && TheEngine) TheEngine->PlaySound(Index, Restart, Loop, 0);
}

int32_t MoveSoundOf(int32_t TableDesign) {
  if (!TheEngine) return -1;
  return TheEngine->FindSound(TableDesign == 1   ? "move1.wav"
                              : TableDesign == 5 ? "move2.wav"
                                                 : "move3.wav");
}

// By the table design the board-design step applied.
void PlayMoveSound() {
  if (StaticPieceSet()) PlaySoundFx(MoveSoundOf(AppliedTableSkin), true, false);
}

void PlayDropSound() { PlayMoveSound(); }

void ApplySoundVolume() {
  if (!TheEngine) return;
  for (TD3DSound* s : TheEngine->Sounds)
    if (s) s->SetVolume(int32_t(VSound) * 100 - 5000);
}

}  // namespace korvane::d3d8
