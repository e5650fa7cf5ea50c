// The older program's turn table (tests/d3d8_app/turn_table.h) for the turns that test or end
// the game: a reply that checks (the player's mate test), the player's mate, and the stalemates
// made by the player in a game of two players, by the computer's answer and by the peer's.
#include <gtest/gtest.h>

#include "tests/d3d8_app/turn_table.h"

namespace korvane::d3d8::turn_table {
namespace {

class GameEndTurn : public OlderTurnTableViews {};

TEST_P(GameEndTurn, EveryCommandAtEveryPassOfATurnLeavesOneGame) { RunView(); }

INSTANTIATE_TEST_SUITE_P(View, GameEndTurn,
                         ::testing::ValuesIn(TableViews({
                             "ReplyChecks",
                             "Mate",
                             "StalemateOfTwoPlayers",
                             "ComputerStalemates",
                             "PeerStalemates",
                         })),
                         TableViewName);

}  // namespace
}  // namespace korvane::d3d8::turn_table
