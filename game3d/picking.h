// Move entry on the 3D board by mouse: a click takes up one of the player's pieces, a second
// click on a square (or on the piece standing there) tries the move; while a piece is held the
// mouse ray carries it over the board. In set-up mode pieces come from the board or from the
// palette and drop on any free square. Also the engine's device-reset and low-frame-rate
// callbacks, which the scene installs together with the pick callback.
#pragma once

#include <cstdint>

#include "engine/collision.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::engine {
class TEngine;
}

namespace korvane::game3d {

class TFigur;

// 0 nothing held, 1 a piece is held (PickedFigure, scene_state.h, names it).
extern uint8_t PickState;

// The output panel's cursors: normal and holding a piece.
constexpr int32_t PickCursorNormal = 1, PickCursorHolding = 2;

// 0 releases the held piece (cursor 1, the piece back to its idle row, PickedFigure -1),
// 1 marks a piece as held (cursor 2). Only while the engine is initialised.
void SetPickState(uint8_t state);

// Whether a click whose nearest hit is `Hit` names figure `F`: its model, or the board's cell it
// stands on.
bool HitTakesFigure(const engine::TCollisionInfo& Hit, const TFigur& F);

// The engine's pick-list callback: Hits of one mouse click, nearest first. Takes up a piece,
// tries the held piece's move, or drops a piece in set-up mode. Always true.
bool PickFigure(engine::TArrCollisionInfo& Hits);

// Carries the held piece along the mouse ray from NearPoint to FarPoint (the engine's 3D
// mouse-move event): over the board at the hit point, on top of a piece of its own colour, an
// opponent's piece lifted out of the way as a capture preview.
void DragFigure(const d3dx9::D3DXVECTOR3& NearPoint, const d3dx9::D3DXVECTOR3& FarPoint);

// Set-up: brings a piece of Code (signed piece code) from beside the board onto mailbox Square,
// or, with Pick, into the player's hand. A spare pawn stands in for a missing piece (not for a
// king or a pawn). False when no piece can be had or the engine is not initialised.
bool PlaceFigure(int16_t Square, int16_t Code, bool Pick);

// The engine's device-reset callback: the lighting applied again, the field of view fitted to
// the panel's shape.
void DeviceReset(engine::TEngine* Engine);
// The engine's low-frame-rate callback: offers to turn off physics and one costly option.
void LowFrameRate(float FPS);

// Mailbox square of a board cell (column, row 0 = rank 8); 0 outside the board.
int32_t CellToSquare(const engine::TPos& Cell);

}  // namespace korvane::game3d
