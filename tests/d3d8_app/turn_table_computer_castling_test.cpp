// The older program's turn table (tests/d3d8_app/turn_table.h) for the computer's castling on
// both wings at the slow walks: its rook sets out beside its king, and the move is under way
// until both stand still.
#include <gtest/gtest.h>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

class ComputerCastlingTurn : public OlderTurnTableViews {};

TEST_P(ComputerCastlingTurn, EveryCommandAtEveryPassOfATurnLeavesOneGame) { RunView(); }

INSTANTIATE_TEST_SUITE_P(View, ComputerCastlingTurn,
                         ::testing::ValuesIn(TableViews({
                             "ComputerCastlesLongAtSpeed1",
                             "ComputerCastlesLongAtSpeed3",
                             "ComputerCastlesShortAtSpeed1",
                             "ComputerCastlesShortAtSpeed3",
                         })),
                         TableViewName);

}  // namespace
}  // namespace korvane::d3d8::turn_table
