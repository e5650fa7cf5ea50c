// The figure list and the captured-piece places: creating the 32 pieces, finding the piece on a
// square, putting a captured piece aside to its place beside the board, standing knocked pieces
// back on their squares, and the teaching mode's marks of threatened pieces.
#pragma once

#include <cstdint>

#include "chess/hooks.h"
#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::game3d {

using engine::TPos;
using d3dx9::D3DXVECTOR3;

// Extra distance of the captured-piece places from the board (set per environment).
extern float CapturedSlotOffset;

// A new piece of Kind and Colour (1 / -1) on Square; its index, or -1 without an engine.
int32_t AddFigure(uint8_t kind, int8_t colour, TPos square);
// The 32 pieces in their start order: Black's pawns (row 1), knights, bishops, queen, king and
// rooks, then White's the same way (rows 6 and 7).
void AddStartFigures();
// The last piece standing on Square ((-1, -1): the last one standing aside).
chess::TFigureAt FindFigureAt(TPos square);
// Frees every piece (the engine's clean-up).
void ClearFigures();
// Puts the piece on Square aside; its index, or -1 for no square or an empty one.
int16_t CaptureFigureAt(TPos square);
void PutFigureAside(int16_t index);
// Chooses piece Index's place, reserves it when Reserve, and gives the place's world point.
void AssignCaptureSlot(int16_t index, bool reserve, D3DXVECTOR3& point);
// The same for the piece taken as one of Kind (a promoted piece goes aside as its start kind).
void AssignCaptureSlotAs(int16_t index, uint8_t kind, bool reserve, D3DXVECTOR3& point);
// World point of place 0..15 of Colour (1 White, anything else Black) for a piece of Kind.
void CapturePlacePosition(int32_t place, int8_t colour, uint8_t kind, D3DXVECTOR3& point);
void PlaceCapturedFigures();
// Of the pieces put aside, those the game has lost since its start position Start (per colour
// and kind, a promoted piece on the board counted as the pawn it was) stand in sight in the first
// places of their kinds; the others, spares that Start never had, are put aside out of sight.
void HideSpareFigures(const chess::TSchachbrett& start);
// Knocked pieces back on their squares: every piece on the board (All), or only those outside
// the inner half of their cell (the others are only stood upright). The held piece stays.
void RealignFigures(bool all);
// Teaching mode: the pieces of Side that stand attacked blink, all others stop.
void MarkThreatenedFigures(int8_t side);
// The board's piece code of a kind and colour; 0 for kinds outside 0..5.
int8_t KindToPiece(uint8_t kind, int8_t colour);
void SetFigureKindAt(TPos square, uint8_t kind);

}  // namespace korvane::game3d
