// The older game's frame step and the human's moves with the mouse in 3D: the tick that hands
// the turn over, runs the clocks, starts the computer and tests for mate; the pick state with
// its cursor; taking, dragging and setting down figures; and the 3D view's mouse handlers that
// the main window calls.
#pragma once

#include <cstdint>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

// The engine's frame callback: acts only while the scene is ready.
void GameTick(TEngine* Engine);

// 0 nothing held (cursor "hand1"), 1 a figure is held ("hand2").
void SetPickState(uint8_t State);
// The engine's pick-list callback: the hits of the mouse ray, nearest first.
void PickFigure(TArrCollisionInfo& Hits);
// Moves the held figure along the mouse ray (its near and far point).
void DragFigure(const D3DXVECTOR3& NearPoint, const D3DXVECTOR3& FarPoint);
// Gives up the held figure: back to its square, or aside in set-up mode.
void DropHeldFigure(uint8_t Button);

// The 3D view's mouse handlers (the window's overrides call them). Buttons: 1 left, 2 right,
// anything else another button.
void FormMouseDown(uint8_t Button, int32_t X, int32_t Y);
void FormMouseUp(uint8_t Button);

// How far from each edge of the 3D view the pointer scrolls the camera, in pixels.
inline constexpr int32_t EdgeScrollStrip = 5;
void FormMouseMove(int32_t X, int32_t Y, bool RightHeld);
void pOptionenMouseMove();
void pFileMouseMove();
void pMenuMouseMove();
void HideCursorSprite();

// The pointer position that keeps mouse-look going at the panel's edges: within 2 pixels of
// an edge it comes back inside the opposite one, 3 pixels past the strip along the edges that
// scrolls the camera (EdgeScrollStrip), so a look released there leaves the camera at rest.
// Unchanged elsewhere.
engine::TPos WrapPointer(engine::TPos Point, int32_t Width, int32_t Height);

}  // namespace korvane::d3d8
