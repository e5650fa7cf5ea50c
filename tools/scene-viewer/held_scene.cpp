/*
 * Stages a single click on the plain board, so that the game's own picking code takes up the
 * piece. BuildHeld settles sets, mode and players first, then hands PickFigure a hit list of one
 * entry built from the knight's figure. A missing board or knight prints a message and ends the
 * build.
 */
#include "tools/scene-viewer/held_scene.h"

#include <cstdio>

#include "chess/board.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "tools/scene-viewer/env_scenes.h"

namespace korvane::viewer {

using namespace korvane::engine;

void BuildHeld(TEngine& engine) {
  // Negative means no set was chosen; the default must be in place before BuildEnvironment runs.
  if (gEnvOptions.whiteSet < 0) gEnvOptions.whiteSet = 2;
  if (gEnvOptions.blackSet < 0) gEnvOptions.blackSet = 2;
  if (!BuildEnvironment(engine, 9)) {
    std::fprintf(stderr, "scene-viewer: the plain board could not be built\n");
    return;
  }
  engine.OnFrame = [](TEngine* e) { EnvironmentFrame(*e); };
  game3d::TeachingMode = 1;
  chess::Players[0] = chess::TPlayer{"White", false, chess::White};
  chess::Players[1] = chess::TPlayer{"Black", false, chess::Black};
  // The click on the knight: its model, as the engine's pick would list it.
  game3d::TFigur* knight = game3d::FigureAt(game3d::FindFigureAt(TPos{6, 7}).Index);
  if (!knight) {
    std::fprintf(stderr, "scene-viewer: no knight stands on g1\n");
    return;
  }
  TCollisionInfo hit;
  uint8_t kind = 0;
  // GetModel also fills in kind, so kind is copied to the hit only after this call.
  hit.Index = int16_t(knight->GetModel(kind));
  hit.Kind = kind;
  hit.HitPoint = knight->GetPosition();
  TArrCollisionInfo hits{hit};
  game3d::PickFigure(hits);
  if (game3d::PickedFigure != knight->Index) std::fprintf(stderr, "scene-viewer: the knight was not taken up\n");
}

}  // namespace korvane::viewer
