// Contact-sheet scenes: many generated models at once, for looking them over side by side.
#pragma once

namespace korvane::engine {
class TEngine;
}

namespace korvane::viewer {

// "sets": the static piece sets 0 to 4 on the classic board, one set a row from the front, each
// row White's six pieces (pawn, rook, bishop, knight, queen, king) then Black's, at the scales
// the game draws them with, White turned by pi as in the game.
void BuildSetsSheet(engine::TEngine& engine);

}  // namespace korvane::viewer
