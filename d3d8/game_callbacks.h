// The game's routines the engine, the figures and the scene call back: the camera's orbit around
// the board, the redone drag after a camera move, the mirror pass, the figures' arrival and
// nearness reports (fights and captures), the clean-up, the low-frame-rate question and the
// table's visibility.
#pragma once

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

using d3dx8::D3DXVECTOR3;
using engine::TPos;
class TEngine;

// The centre the camera orbits: the board's middle at table height.
constexpr float OrbitCentreX = -0.68f, OrbitCentreY = 0.0f, OrbitCentreZ = 2.3f;

// The engine's camera command (codes 0 to 6); true when handled (always, with the engine ready).
bool CameraCommand(uint8_t Code);

// Dragging the held figure along a ray (near and far point); set by the unit that writes it,
// null until then. The camera callbacks redo the drag with the current mouse ray through it.
using TDragEvent = void (*)(const D3DXVECTOR3& NearPoint, const D3DXVECTOR3& FarPoint);
extern TDragEvent DragFigureRoutine;
void RedoDrag();
void CameraMovedCallback(TEngine* Engine);
void CameraTurnedCallback(D3DXVECTOR3& Rotation);

// 1 before and 0 after the reflection pass: the figures on the table sink to meet the table
// mirror's plane while it draws.
void MirrorPassCallback(uint8_t Flag);

// A figure arrived on its cell (Kind 1) or a fight effect ended (Kind 2, Index the figure that
// fired it).
void ObjectArrived(uint8_t Kind, int32_t Index, TPos& Cell);
// A figure (Kind 1, Index) came near its target cell: the fight or capture of the figure there.
void FigureNearTarget(uint8_t Kind, int32_t Index, TPos& Cell);

// The engine's clean-up: the figures and the decorations go.
void ClearFigures(TEngine* Engine);

// Called every frame while the frame rate is low: after 200 calls the player is asked whether
// to switch off some options (again 200 calls after a Yes; never after a No), never while a
// figure is in the player's hand or a button is held (the box would take the click that sets it
// down): it waits until then.
constexpr int32_t LowFrameRateCalls = 200;
extern int32_t LowFrameRateCount;
void LowFrameRate(float FPS);

// Shows or hides the table with the figures standing beside the board.
void SetTableVisible(bool Visible);

}  // namespace korvane::d3d8
