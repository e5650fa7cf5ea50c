// The older program's turn table (tests/d3d8_app/turn_table.h) for the quiet move, in 3D and on
// the 2D board: each command at every pass.
#include <gtest/gtest.h>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

class QuietTurn : public OlderTurnTableViews {};

TEST_P(QuietTurn, EveryCommandAtEveryPassOfATurnLeavesOneGame) { RunView(); }

INSTANTIATE_TEST_SUITE_P(View, QuietTurn, ::testing::ValuesIn(TableViews({"Quiet"})),
                         TableViewName);

}  // namespace
}  // namespace korvane::d3d8::turn_table
