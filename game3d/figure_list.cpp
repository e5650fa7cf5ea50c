/*
 * Keeps the list of pieces and the two tables of places where captured pieces stand beside the
 * board. A piece is known by its index in Figures, and a place is taken while its FigureIndex
 * holds such an index. A capture finds the piece by square, gives it back its start kind, chooses
 * a place by that kind, turns the place into a world point and moves the piece there, off the
 * board. Other functions compare the pieces with the chess board's state, to hide spares or mark
 * threatened ones.
 */
#include "game3d/figure_list.h"

#include <memory>
#include <vector>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/movegen.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/move_animation.h"
#include "game3d/scene_state.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using engine::TheEngine;

// Widens the gap on both sides of the board. Pieces already aside keep their old points until
// PlaceCapturedFigures runs.
float CapturedSlotOffset = 0;

namespace {

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

engine::TD3DTerrain* Board() {
  if (!TheEngine || BoardTerrain < 0 || BoardTerrain >= int32_t(TheEngine->Terrains.size())) return nullptr;
  return TheEngine->Terrains[std::size_t(BoardTerrain)];
}

// Any colour but 1 means Black, so both -1 and the 0 used by PlaceCapturedFigures reach the same
// table.
std::array<chess::TCapturedSlot, 16>& PlacesOf(int8_t colour) {
  return colour == 1 ? chess::CapturedWhite : chess::CapturedBlack;
}

bool Inside(const D3DXVECTOR3& p, const engine::TBoundingBox& b) {
  return p.x >= b.MinX && p.x <= b.MaxX && p.y >= b.MinY && p.y <= b.MaxY && p.z >= b.MinZ &&
         p.z <= b.MaxZ;
}

}  // namespace

int32_t AddFigure(uint8_t kind, int8_t colour, TPos square) {
  if (!EngineReady()) return -1;
  Figures.emplace_back();
  const int32_t i = int32_t(Figures.size()) - 1;
  Figures.back() = std::make_unique<TFigur>(square, kind);
  TFigur& f = *Figures.back();
  // Reset runs before the index, colour and handlers are set, so these values are laid over
  // whatever it leaves.
  f.Reset();
  f.Index = i;
  f.SetColor(colour);
  f.BodyData = -i;
  f.OnArrive = FigureArrived;
  f.OnNearTarget = FigureNearTarget;
  return i;
}

void AddStartFigures() {
  // Into an empty list this order gives fixed indices: Black 0 to 15 and White 16 to 31, with the
  // kings at 13 and 29.
  for (int8_t colour : {int8_t(-1), int8_t(1)}) {
    const int32_t pawns = colour == 1 ? 6 : 1, back = colour == 1 ? 7 : 0;
    for (int32_t x = 0; x < 8; ++x) AddFigure(KindPawn, colour, TPos{x, pawns});
    const struct {
      uint8_t kind;
      int32_t column;
    } pieces[] = {{KindKnight, 1}, {KindKnight, 6}, {KindBishop, 2}, {KindBishop, 5},
                  {KindQueen, 3},  {KindKing, 4},   {KindRook, 0},   {KindRook, 7}};
    for (const auto& p : pieces) AddFigure(p.kind, colour, TPos{p.column, back});
  }
}

chess::TFigureAt FindFigureAt(TPos square) {
  chess::TFigureAt found;
  // The loop runs on after a match, so the last piece wins. With no match the default result goes
  // back, and callers test its index for being negative.
  for (auto& f : Figures)
    if (f && f->GetSquare() == square) found = chess::TFigureAt{f->GetKind(), f->Index, f->GetColor()};
  return found;
}

// The list owns the pieces, so a TFigur pointer kept elsewhere is dead after this.
void ClearFigures() { Figures.clear(); }

int16_t CaptureFigureAt(TPos square) {
  // Pieces aside share the square (-1, -1); without this test, that square would put one of them
  // aside a second time.
  if (square.X < 0 || square.Y < 0) return -1;
  const chess::TFigureAt f = FindFigureAt(square);
  if (f.Index < 0) return -1;
  PutFigureAside(int16_t(f.Index));
  return int16_t(f.Index);
}

void PutFigureAside(int16_t index) {
  TFigur* f = FigureAt(index);
  if (!f || !EngineReady()) return;
  // Must come before the place is chosen, because AssignCaptureSlot goes by the current kind. An
  // earlier reservation is not released here, so a caller that puts a piece aside again has to
  // clear it first.
  f->RestoreKind();  // a promoted pawn becomes a pawn again
  D3DXVECTOR3 point(0, 0, 0);
  AssignCaptureSlot(index, true, point);
  f->SetVisible(true);
  f->SetSquare(TPos{-1, -1});
  f->SetPosition(point);
  f->SetOnBoard(false);
  f->ReturnToSquare();
  f->SetSelected(false);
}

void AssignCaptureSlot(int16_t index, bool reserve, D3DXVECTOR3& point) {
  if (TFigur* f = FigureAt(index)) AssignCaptureSlotAs(index, f->GetKind(), reserve, point);
}

void AssignCaptureSlotAs(int16_t index, uint8_t kind, bool reserve, D3DXVECTOR3& point) {
  TFigur* f = FigureAt(index);
  if (!f || !EngineReady()) return;
  auto& places = PlacesOf(f->GetColor());
  int32_t chosen = -1;
  // The last match stays, so places fill from the highest number down: with the pawn places 0 to 7
  // free, the first pawn gets 7 and the next 6. A piece with no free place of its kind borrows a
  // free pawn place.
  for (int32_t p = 0; p < 16; ++p)
    if (places[std::size_t(p)].FigureIndex < 0 && places[std::size_t(p)].Kind == kind) chosen = p;
  if (chosen < 0)
    for (int32_t p = 0; p < 16; ++p)
      if (places[std::size_t(p)].FigureIndex < 0 && places[std::size_t(p)].Kind == KindPawn) chosen = p;
  if (chosen >= 0) {
    if (reserve) places[std::size_t(chosen)].FigureIndex = index;
  } else {
    // Every place is taken (extra pieces of a set-up position): the last place of the piece's
    // own kind, not reserved, so the piece stands among its kind rather than off the row.
    for (int32_t p = 0; p < 16; ++p)
      if (places[std::size_t(p)].Kind == kind) chosen = p;
    if (chosen < 0) chosen = 7;
  }
  // A place stands where its own kind's row puts it, whoever takes it.
  CapturePlacePosition(chosen, f->GetColor(), places[std::size_t(chosen)].Kind, point);
}

void CapturePlacePosition(int32_t place, int8_t colour, uint8_t kind, D3DXVECTOR3& point) {
  engine::TD3DTerrain* board = Board();
  if (!board || !TheEngine) return;
  const engine::TBoundingBox box = board->WorldBox;
  const float x0 = board->Origin.x, z0 = board->Origin.z;
  const float w = box.MaxX - box.MinX, d = box.MaxZ - box.MinZ;
  float a = x0 - 0.3f, b = x0 + w + 0.3f;
  // When the base reaches beyond the board, the gap is measured from the base instead: with the
  // board edge at 0 and base.MinX at -1, a moves from -0.3 to -1.3.
  if (BoardBase >= 0 && BoardBase < int32_t(TheEngine->Objects.size()) && TheEngine->Objects[std::size_t(BoardBase)]) {
    const engine::TBoundingBox base = TheEngine->Objects[std::size_t(BoardBase)]->WorldBox;
    if (a + 0.3f > base.MinX) a = base.MinX - 0.3f;
    if (b - 0.3f < base.MaxX) b = base.MaxX + 0.3f;
  }
  a -= CapturedSlotOffset;
  b += CapturedSlotOffset;
  const bool pawn = kind == KindPawn;
  // Places 0 to 7 form the pawn row and 8 to 15 the row of the other kinds, 0.6 further out. Both
  // run from the high z edge to the low one in sevenths of the depth, so places 0 and 8 share one
  // z.
  const float n = float(pawn ? place : place - 8);
  point.z = (z0 + d) - n * (d / 7);
  if (colour == 1) point.x = pawn ? a : a - 0.6f;
  else point.x = pawn ? b : b + 0.6f;
  // The ground is sampled under the finished x and z, so this has to come last.
  point.y = TheEngine->GetGroundHeight(0x200000, 0, point.x, point.z, 0) + (PhysicsOn ? 0.08f : 0.0f);
}

void PlaceCapturedFigures() {
  for (int8_t colour : {int8_t(1), int8_t(0)}) {
    auto& places = PlacesOf(colour);
    for (int32_t p = 0; p < 16; ++p) {
      // Pieces that found every place taken hold no reservation and are therefore not moved here.
      TFigur* f = FigureAt(places[std::size_t(p)].FigureIndex);
      if (!f) continue;
      D3DXVECTOR3 point(0, 0, 0);
      CapturePlacePosition(p, colour, places[std::size_t(p)].Kind, point);
      f->SetPosition(point);
    }
  }
}

void HideSpareFigures(const chess::TSchachbrett& start) {
  // Per colour (0 White, 1 Black) and kind: the start's pieces less the board's; a piece beyond
  // the start's number of its kind was promoted from a pawn, so the pawns lost are fewer.
  int32_t lost[2][6] = {};
  int32_t promoted[2] = {};
  for (int32_t square = 21; square <= 98; ++square) {
    const int32_t was = start[std::size_t(square)], is = chess::Board[std::size_t(square)];
    if (was != 0 && was != chess::Border && chess::PieceToKind(was) < 6)
      ++lost[was > 0 ? 0 : 1][chess::PieceToKind(was)];
    if (is != 0 && is != chess::Border && chess::PieceToKind(is) < 6)
      --lost[is > 0 ? 0 : 1][chess::PieceToKind(is)];
  }
  for (int32_t c = 0; c < 2; ++c) {
    // If the start had one queen and eight pawns and the board has two queens and six pawns, lost
    // is -1 for queens, so one pawn was promoted and 2 - 1 = 1 pawn is really lost.
    for (int32_t kind = KindRook; kind < 6; ++kind)
      if (lost[c][kind] < 0) promoted[c] -= lost[c][kind];
    lost[c][KindPawn] -= promoted[c];
  }
  // The lost ones take their places first, so they stand where a game's first captures stand.
  std::vector<TFigur*> shown, spare;
  for (auto& f : Figures) {
    if (!f || f->IsOnBoard() || f->Index == PickedFigure) continue;
    // Put aside, a piece has its start kind again.
    int32_t& left = lost[f->GetColor() == 1 ? 0 : 1][f->GetKind() < 6 ? f->GetKind() : KindPawn];
    (left > 0 ? shown : spare).push_back(f.get());
    if (left > 0) --left;
  }
  // Both groups give up their places before any piece is put aside again; otherwise a piece would
  // take a second place while its old one stayed blocked.
  for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
    for (chess::TCapturedSlot& place : *places)
      for (const std::vector<TFigur*>* group : {&shown, &spare})
        for (const TFigur* f : *group)
          if (place.FigureIndex == f->Index) place.FigureIndex = -1;
  for (const std::vector<TFigur*>* group : {&shown, &spare})
    for (TFigur* f : *group) {
      PutFigureAside(int16_t(f->Index));
      // PutFigureAside makes the piece visible, so the spares have to be hidden after it.
      f->SetVisible(group == &shown);
    }
}

void RealignFigures(bool all) {
  engine::TD3DTerrain* board = Board();
  for (auto& f : Figures) {
    if (!f || !f->IsOnBoard() || f->Index == PickedFigure) continue;
    if (all || !board) {
      f->ReturnToSquare();
      continue;
    }
    engine::TBoundingBox cell = board->GetCellBox(f->GetSquare());
    // A quarter off each side leaves the inner half: a cell from 0 to 1 keeps 0.25 to 0.75. In
    // height the box grows by a quarter cell both ways, so a piece slightly above or below the
    // cell still counts as inside.
    const float qx = (cell.MaxX - cell.MinX) / 4, qz = (cell.MaxZ - cell.MinZ) / 4;
    cell.MinX += qx;
    cell.MaxX -= qx;
    cell.MinZ += qz;
    cell.MaxZ -= qz;
    cell.MinY -= qx;
    cell.MaxY += qx;
    if (Inside(f->Position, cell)) f->StandUpright();
    else f->ReturnToSquare();
  }
}

void MarkThreatenedFigures(int8_t side) {
  for (auto& f : Figures) {
    if (!f) continue;
    bool selected = false;
    const TPos s = f->GetSquare();
    // Pieces that fail this test are still passed to SetSelected with false, which clears old
    // marks. The square number counts rows from White's side: (4, 7) gives 21 + 4 = 25 and (0, 0)
    // gives 91.
    if (TeachingMode && f->GetColor() == side && chess::IsHumanSide(side) && f->IsOnBoard() && s.X >= 0 &&
        s.Y >= 0)
      selected = chess::IsSquareAttacked(21 + s.X + 10 * (7 - s.Y), -side);
    f->SetSelected(selected);
  }
}

int8_t KindToPiece(uint8_t kind, int8_t colour) {
  if (kind > 5) return 0;
  // The shift by one keeps 0 free for an empty square: a black knight, kind 3, becomes -4.
  return colour == 1 ? int8_t(kind + 1) : int8_t(-(kind + 1));
}

void SetFigureKindAt(TPos square, uint8_t kind) {
  const chess::TFigureAt found = FindFigureAt(square);
  if (TFigur* f = FigureAt(found.Index)) f->SetKind(kind, true);
}

}  // namespace korvane::game3d
