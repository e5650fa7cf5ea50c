// The older program's turn table (tests/d3d8_app/turn_table.h) for the player's castling, a
// promotion through its chooser and a check.
#include <gtest/gtest.h>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

class SpecialMoveTurn : public OlderTurnTableViews {};

TEST_P(SpecialMoveTurn, EveryCommandAtEveryPassOfATurnLeavesOneGame) { RunView(); }

INSTANTIATE_TEST_SUITE_P(View, SpecialMoveTurn, ::testing::ValuesIn(TableViews({"Castling", "Promotion", "Check"})),
                         TableViewName);

}  // namespace
}  // namespace korvane::d3d8::turn_table
