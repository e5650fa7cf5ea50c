// Dresses the table scene in the four looks the options panel offers: a table design, a board
// design, a piece set and a piece material. The textures behind the slots are replaced in place,
// the board cells re-textured, the static pieces re-materialled, the piece set switched, and the
// 2D board gets the design's square patterns and the set's piece pictures.
#pragma once

#include <cstdint>

namespace korvane::d3d8 {

// The choices last applied, -1 none (AppliedMaterial is in game_state.h). Setting one back to -1
// makes the next ApplyBoardDesign apply that part again.
extern int8_t AppliedTableSkin;
extern int8_t AppliedBoardSkin;
extern int8_t AppliedPieceSetItem;

// The items of the four option lists: board design, piece set, piece material, and the table
// design's item minus 1 (-1 no table). A part whose choice equals the applied one is left as it
// is; a board, table or material index outside the list's items changes nothing of its part.
void ApplyBoardDesign(int16_t Board, int16_t PieceSetItem, int16_t Material, int16_t TableSkin);

// The chequer of the board terrain's cells: light where column + row is odd.
void TextureBoardCells(int32_t Dark, int32_t Light);

}  // namespace korvane::d3d8
