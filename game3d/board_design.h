// Gives the board and the pieces their look: a board design (squares of the 3D board, the board
// base under it, the 2D board's square pictures) and a piece material (textures, maps and
// Direct3D materials of the static pieces, the 2D board's piece pictures), and a new piece set
// for either colour when asked.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9types.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::game3d {

// The strip of twelve 2D piece pictures last handed to the 2D board (owned here).
extern vcl::TBitmap* PieceBitmap;

// Applies design Design (0..9), piece material Material (0..15) and the piece sets of both
// colours; Force rebuilds both sets even when unchanged. An index outside its table counts as 0
// (logged). Without an engine or a board terrain only the 2D board, the sets and the piece
// materials are applied. Ends with DesignIndex and MaterialIndex set.
void ApplyBoardDesign(int16_t Design, int16_t Material, uint8_t WhiteSet, uint8_t BlackSet,
                      bool Force);

// The Direct3D materials of the white and black static pieces for a piece material, and the
// number of its 2D piece pictures ("fig2d<N>.bmp"). Reflections: piece reflections are on.
// Black's specular colour is toned down from the material's own, so that a broad highlight
// leaves the dark pieces dark.
int32_t PieceMaterialColours(int32_t Material, bool Reflections, d3d9::D3DMATERIAL9& White,
                             d3d9::D3DMATERIAL9& Black);

}  // namespace korvane::game3d
