// The older program's turn table (tests/d3d8_app/turn_table.h) for the captures: fought out,
// under physics, and en passant.
#include <gtest/gtest.h>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

class CaptureTurn : public OlderTurnTableViews {};

TEST_P(CaptureTurn, EveryCommandAtEveryPassOfATurnLeavesOneGame) { RunView(); }

INSTANTIATE_TEST_SUITE_P(View, CaptureTurn,
                         ::testing::ValuesIn(TableViews({
                             "Fight",
                             "CaptureUnderPhysics",
                             "EnPassant",
                         })),
                         TableViewName);

}  // namespace
}  // namespace korvane::d3d8::turn_table
