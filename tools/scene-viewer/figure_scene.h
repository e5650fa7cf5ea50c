// The board terrain of the classic design, shared by the board and figures scenes, and the
// figures scene: the pieces of set 0 and the goblin as the game's pieces on that board.
#pragma once

#include <cstdint>

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// 8 x 8 squares in count mode, flat, group 3, light and dark wood; the camera and a lamp above.
// The terrain's index, or -1 when the heightmap is missing.
int32_t BuildBoardTerrain(engine::TEngine& engine);
// Row 0 is rank 8: the model of set 0 for the piece standing on column X of row Y, or null.
const char* StartModel(int x, int y);
constexpr float BoardPieceScale = 0.002f * 1.6f;

// The figures scene: the goblin walks from e2 to e4 and a rook is knocked off the board with
// physics on. W walks the goblin on, K knocks the next piece of the back rank over.
void BuildFigures(engine::TEngine& engine);
void FiguresKey(engine::TEngine& engine, unsigned key);

// The piece-set scene: all 32 pieces in their start order, White in set White and Black in set
// Black, made as the game makes them; N switches both colours to the next set.
void BuildPieceSets(engine::TEngine& engine, int white, int black);

}  // namespace korvane::viewer
