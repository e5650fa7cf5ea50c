// The older game's new-game state: the shared reset of the chess logic (through the scene
// hooks), then this build's own part: the game's routines in the engine's callback slots (only
// once the engine is ready), the pick mask, and no figure held and nothing awaited.
#pragma once

#include "d3d8/engine.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/picking.h"

namespace korvane::d3d8 {

// The game's routines for the engine's callback slots; a routine that does not exist yet stays
// null, and its slot empty.
struct TGameCallbacks {
  TEngineEvent Frame = &GameTick;
  TPickListEvent PickList = &PickFigure;
  TEngineEvent CameraMoved = CameraMovedCallback;           // redo the drag after a camera move
  TCameraTurnedEvent CameraTurned = CameraTurnedCallback;   // the same after a turn
  TCameraCommandEvent CameraCommand = d3d8::CameraCommand;
  TEngineEvent Cleanup = ClearFigures;
  TPassEvent MirrorPass = MirrorPassCallback;
  TLowFPSEvent LowFrameRate = d3d8::LowFrameRate;
};
extern TGameCallbacks GameCallbacks;

// The engine's pick mask of the game: .x objects, MD2 instances and the terrain.
constexpr uint32_t GamePickMask = 161;

void InitGameState();

}  // namespace korvane::d3d8
