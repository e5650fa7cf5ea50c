// The board of d3d8-viewer's scenes: the generated height map as a terrain of 8 x 8 cells at the
// game's place, its squares in the dark and light square pictures; the lamp above it and the
// pieces of the generated static set that stand on it.
#pragma once

#include <cstdint>

#include "d3d8/engine.h"
#include "engine/geometry.h"

namespace korvane::d3d8 {
class TFigur;
}

namespace korvane::viewer {

// The terrain's index in the engine, or -1 when the height map cannot be read (said on stderr).
int32_t CreateCheckerBoard(d3d8::TEngine& engine);
// The lamp over the board: a white light from above and a little behind, switched on, with
// the diffuse and ambient grey given.
void CreateBoardLamp(d3d8::TEngine& engine, float diffuse, float ambient);
// A figure of Kind and Colour (1 White, light; -1 Black, dark) on Cell drawn with the .x model
// loaded at LoadScale, facing its opponent, at the game's piece size; appended to the figures.
d3d8::TFigur& AddStaticFigure(d3d8::TEngine& engine, const char* model, float loadScale,
                              uint8_t kind, int8_t colour, engine::TPos cell);

}  // namespace korvane::viewer
