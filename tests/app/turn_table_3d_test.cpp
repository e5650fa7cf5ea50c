// The turn table in 3D with animated sets, for the moves that walk, fight and fall: each command
// at every pass of the turn (tests/app/turn_table.h).
#include "tests/app/turn_table.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_QuietMove) { Run3D(Kind("quiet move")); }
TEST_F(TurnTable, In3D_CaptureOfAStaticPiecePhysicsOn) { Run3D(Kind("capture of a static piece, physics on")); }
TEST_F(TurnTable, In3D_CaptureInAFight) { Run3D(Kind("capture in a fight")); }
TEST_F(TurnTable, In3D_EnPassant) { Run3D(Kind("en passant")); }

}  // namespace
}  // namespace korvane::app::turn_table
