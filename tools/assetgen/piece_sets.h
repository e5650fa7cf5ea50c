// The static piece sets 1 to 4 in Data/ (bauer1.x ... koenig3.x, kaipawn.x ... kaiking.x), each
// in its own style: set 1 slim and plain, set 2 a classic turned set with a carved knight, set 3
// heavy with tiered collars, set 4 chunky square blocks. Every piece stands on y = 0, centred on
// the y axis, closed, its knight looking along -z like set 0's. Sizes are in the units of the
// scale the scene draws each set at (0.002 for sets 1 and 3; 0.0022, 0.0021 and 0.002 by kind for
// set 2; 0.25 for set 4, its knight 0.26): pieces of about 0.40 (pawn) to 0.75 (king) world
// units, bases at most 0.45 wide.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteSets(const std::filesystem::path& root);

}  // namespace korvane::assetgen
