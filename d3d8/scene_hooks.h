// Connects the older game to the shared chess logic: fills the scene hooks of chess/hooks.h with
// this build's services and its game text, converting on the way. The chess logic keeps its own
// numbering (cells with row 0 = rank 8, kinds 0..5 with 6 none); this build counts rows from 1
// and kinds from 1 (0 none). The program calls it once at start-up.
#pragma once

#include <cstdint>

#include "engine/geometry.h"

namespace korvane::d3d8 {

// A cell of the chess logic as this build's cell, and back; (-1, -1) stays none.
engine::TPos CellFromShared(engine::TPos Cell);
engine::TPos CellToShared(engine::TPos Cell);
// A kind of the chess logic (0..5, 6 none) as this build's (1..6, 0 none), and back.
uint8_t KindFromShared(int32_t Kind);
int32_t KindToShared(uint8_t Kind);

void InstallSceneHooks();

}  // namespace korvane::d3d8
