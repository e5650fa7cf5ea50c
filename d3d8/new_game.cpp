#include "d3d8/new_game.h"

#include "chess/board.h"
#include "d3d8/game_state.h"
#include "d3d8/move_animation.h"
#include "d3d8/scene_services.h"

namespace korvane::d3d8 {

TGameCallbacks GameCallbacks;

void InitGameState() {
  // The board, tables, places, figures, clocks and controls (the scene hooks serve the
  // figures, the pick state, the wait and the sound volume).
  chess::InitGameState();
  if (EngineReady()) {
    TEngine& e = *TheEngine;
    e.OnFrame = GameCallbacks.Frame;
    e.OnPickList = GameCallbacks.PickList;
    e.OnCameraMoved = GameCallbacks.CameraMoved;
    e.OnCameraTurned = GameCallbacks.CameraTurned;
    e.OnCameraCommand = GameCallbacks.CameraCommand;
    e.OnCleanup = GameCallbacks.Cleanup;
    e.BeforeRender = GameCallbacks.MirrorPass;
    e.OnLowFPS = GameCallbacks.LowFrameRate;
    e.PickMask = GamePickMask;
  }
  PickState = 0;
  PickedFigure = -1;
  LastGameText = -1;
  EndAnimationWait();
}

}  // namespace korvane::d3d8
