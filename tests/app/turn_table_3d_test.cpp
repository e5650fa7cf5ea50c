// The turn table in 3D with animated sets, for the moves that walk without a capture: each command
// at every pass of the turn (tests/app/turn_table.h); the captures are turn_table_captures_test.cpp.
#include "tests/app/turn_table.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_QuietMove) { Run3D(Kind("quiet move")); }
TEST_F(TurnTable, In3D_EnPassant) { Run3D(Kind("en passant")); }

}  // namespace
}  // namespace korvane::app::turn_table
