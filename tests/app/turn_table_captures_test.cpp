// The turn table in 3D for the captures: the taken piece's fall under physics and the fight of the
// animated sets, each command at every pass of the turn (tests/app/turn_table.h). Apart from the
// other 3D kinds so that the files run side by side.
#include "tests/app/turn_table.h"

namespace korvane::app::turn_table {
namespace {

TEST_F(TurnTable, In3D_CaptureOfAStaticPiecePhysicsOn) { Run3D(Kind("capture of a static piece, physics on")); }
TEST_F(TurnTable, In3D_CaptureInAFight) { Run3D(Kind("capture in a fight")); }

}  // namespace
}  // namespace korvane::app::turn_table
