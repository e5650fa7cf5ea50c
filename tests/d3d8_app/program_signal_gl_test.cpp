// A signal to end the run in both programs as a player starts them (under a window manager):
// while an information box waits for its OK (no settings file), the box closes, the run ends with
// 0 and the settings are written; during the player's walk or the computer's search, the run
// ends where the turn stands, the automatic save holding the player's move and no reply.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/notation.h"
#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"

namespace korvane::test {
namespace {

// A saved game cut short by its last byte: listed by the file panel, refused by the load.
std::string CutShortGame() {
  app::TSavedGame record;
  record.PGNText = "1. e4 *";
  record.Players = {chess::TPlayer{"White", false, 1}, chess::TPlayer{"Black", true, -1}};
  const std::string whole = app::EncodeSavedGame(record);
  return whole.substr(0, whole.size() - 1);
}

// The open box whose line holds `text`; the slow-frames question a busy machine brings is
// answered on the way.
bool BoxOpen(Program& p, const std::string& text) {
  return Program::WaitFor([&] {
    const Probe probe = p.ReadProbe(false);
    for (const std::string& line : probe.modal)
      if (line.find(text) != std::string::npos) return true;
    if (!probe.modal.empty()) p.Key(XK_Escape);
    return false;
  });
}

TEST(ProgramSignals, ASignalEndsTheRunWhileAnInformationBoxIsOpen) {
  struct Case {
    const char* program;
    const char* section;
  };
  for (const Case& c : {Case{"chess", "30"}, Case{"chess-d3d8", "Default"}}) {
    SCOPED_TRACE(c.program);
    Program p(std::string("signal_box_") + c.program, c.program);
    ASSERT_TRUE(p.StartWindowManager());
    std::ofstream(p.Home() / "short.sav", std::ios::binary) << CutShortGame();
    ASSERT_TRUE(p.Start()) << p.Output();
    Probe probe = p.WaitPlaying();
    ASSERT_TRUE(Program::RetryUntil(
        [&] {
          DismissMessageBoxes(p);
          p.Key(XK_F4);
        },
        [&] { return (probe = p.ReadProbe(false)).controls["pFile"].visible; }, 5s))
        << "the file panel did not open";
    ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, "short"));
    const ProbedControl load = probe.controls["btLoad"];
    p.Click(load.centreX(), load.centreY());
    ASSERT_TRUE(BoxOpen(p, "cannot be loaded: the file is cut short")) << p.Output();
    p.Picture("box");
    std::filesystem::remove(p.Home() / "korvane.ini");  // what the end writes, and only that
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    EXPECT_GT(p.SettingsValues(c.section), 0) << "the settings were not written";
  }
}

// The moves of the automatic save (from and to squares) and its player to move; false when
// missing or unreadable.
bool SavedTurn(const std::filesystem::path& file, std::vector<std::pair<int, int>>& moves, int& playerToMove) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  app::TSavedGame saved;
  std::string why;
  if (!app::DecodeSavedGame(bytes, saved, why)) return false;
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  if (notation.LoadPGN(saved.PGNText) != 0) return false;
  for (const chess::TBaum* n = notation.Root ? notation.Root->First : nullptr; n; n = n->Next)
    moves.emplace_back(n->Zug.From, n->Zug.To);
  playerToMove = saved.PlayerToMove;
  return true;
}

// e2-e4 by mouse with the slowest walk of an animated set and a deep search after it; SIGTERM
// while the pawn walks or while the computer searches. The run ends with 0 without playing the
// search's move, and the automatic save holds e4 with the computer to move. The time from the
// signal to the end is reported: it is well under a second on a machine at rest, and the bound
// of the wait only tells a run that went on (a level-9 search played out) from one that ended.
TEST(ProgramSignals, ASignalDuringTheTurnEndsTheRunWhereItStands) {
  struct Case {
    const char* program;
    const char* settings;
    const char* phase;
  };
  const char* const chessSettings =
      "[Software\\Korvane\\30]\nAskLowFrameRate=0\nUseOpenLib=0\nLevel=9\nEnvironment=6\nSetFigW=5\nSetFigS=6\n"
      "AnimSpeed=1\n";
  const char* const olderSettings =
      "[Software\\Korvane\\Default]\nAskLowFrameRate=0\nUseOpenLib=0\nLevel=9\nSetFig=5\nAnimSpeed=1\n";
  for (const Case& c : {Case{"chess", chessSettings, "walking"}, Case{"chess", chessSettings, "thinking"},
                        Case{"chess-d3d8", olderSettings, "walking"}, Case{"chess-d3d8", olderSettings, "thinking"}}) {
    SCOPED_TRACE(std::string(c.program) + " " + c.phase);
    Program p(std::string("signal_turn_") + c.program + "_" + c.phase, c.program);
    ASSERT_TRUE(p.StartWindowManager());
    p.WriteSettings(c.settings);
    ASSERT_TRUE(p.Start()) << p.Output();
    Probe probe = p.WaitPlaying();
    ASSERT_EQ(probe["Mode3D"], "1") << "3D is not available here";
    DismissMessageBoxes(p);
    p.WaitCameraSettled();
    ASSERT_TRUE(ClickMove(p, 35, 55, false));
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          probe = q;
          return q["TurnPhase"] == c.phase || ParseMoves(q["Moves"]).size() > 1;
        },
        HangBound, SourcePlace::current(), false))
        << "the turn never reached the phase: " << probe["TurnPhase"];
    ASSERT_EQ(probe["TurnPhase"], c.phase) << "the turn had passed the phase: moves " << probe["Moves"];
    const auto signalled = std::chrono::steady_clock::now();
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    std::printf("%s, %s: ended %.2f s after the signal\n", c.program, c.phase, seconds);
    ::testing::Test::RecordProperty(std::string(c.program) + "_" + c.phase + "_end_seconds", std::to_string(seconds));
    std::vector<std::pair<int, int>> moves;
    int playerToMove = -1;
    ASSERT_TRUE(SavedTurn(p.Home() / "autosave.sav", moves, playerToMove)) << "no readable automatic save";
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{35, 55}}));
    EXPECT_EQ(playerToMove, 1) << "the save gives the move to the player again";
  }
}

}  // namespace
}  // namespace korvane::test
