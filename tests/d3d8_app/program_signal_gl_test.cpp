// A signal to end the run in both programs as a player starts them (under a window manager):
// while an information box waits for its OK (no settings file), the box closes, the run ends with
// 0 and the settings are written; during the player's walk or the computer's search, the run
// ends where the turn stands, the automatic save holding the player's move and no reply; Exit's
// "Yes" during Autoplay leaves the automatic save a signal leaves.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "chess/notation.h"  // before the X headers of the program fixture, whose macros clash
#include "tests/app/opening_by_mouse.h"
#include "tests/app/program_fixture.h"
#include "tests/app/saved_turn.h"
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

// The saved game whose line starts with `start` loaded from the file panel (opened by F4), as a
// player loads it.
void LoadListedGame(Program& p, const std::string& start) {
  Probe probe;
  ASSERT_TRUE(Program::RetryUntil(
      [&] {
        DismissMessageBoxes(p);
        p.Key(XK_F4);
      },
      [&] { return (probe = p.ReadProbe(false)).controls["pFile"].visible; }, 5s))
      << "the file panel did not open";
  ASSERT_NO_FATAL_FAILURE(ChooseListedFile(p, probe, start));
  const ProbedControl load = probe.controls["btLoad"];
  p.Click(load.centreX(), load.centreY());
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
    p.WaitPlaying();
    ASSERT_NO_FATAL_FAILURE(LoadListedGame(p, "short"));
    ASSERT_TRUE(BoxOpen(p, "cannot be loaded: the file is cut short")) << p.Output();
    p.Picture("box");
    std::filesystem::remove(p.Home() / "korvane.ini");  // what the end writes, and only that
    p.Signal(SIGTERM);
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    EXPECT_GT(p.SettingsValues(c.section), 0) << "the settings were not written";
  }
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
    SavedTurn saved;
    ASSERT_TRUE(ReadSavedTurn(p.Home() / "autosave.sav", saved)) << "no readable automatic save";
    EXPECT_EQ(saved.moves, (std::vector<std::pair<int, int>>{{35, 55}}));
    EXPECT_EQ(saved.playerToMove, 1) << "the save gives the move to the player again";
  }
}

// A loaded game of 1.e4 e5 2.Nf3 with the computer playing both sides, in the deep search of its
// Black move: Exit answered "Yes" by its key (which in Autoplay also hands a side to the player)
// and SIGTERM end the run alike, the automatic save holding the three moves, both players the
// computer and Black to move.
TEST(ProgramSignals, ExitDuringAutoplaySavesTheGameASignalLeaves) {
  struct Case {
    const char* program;
    const char* section;
    bool exitButton;
  };
  for (const Case& c : {Case{"chess", "30", true}, Case{"chess", "30", false}, Case{"chess-d3d8", "Default", true},
                        Case{"chess-d3d8", "Default", false}}) {
    SCOPED_TRACE(std::string(c.program) + (c.exitButton ? " exit" : " signal"));
    Program p(std::string("autoplay_close_") + c.program + (c.exitButton ? "_exit" : "_signal"), c.program);
    ASSERT_TRUE(p.StartWindowManager());
    p.WriteSettings(std::string("[Software\\Korvane\\") + c.section + "]\nAskLowFrameRate=0\nUseOpenLib=0\nLevel=9\n");
    app::TSavedGame record;
    record.PGNText = "1. e4 e5 2. Nf3 *";
    record.Players = {chess::TPlayer{"White", true, 1}, chess::TPlayer{"Black", true, -1}};
    record.PlayerToMove = 1;
    record.SideToMove = record.EngineSide = -1;
    std::ofstream(p.Home() / "autoplay.sav", std::ios::binary) << app::EncodeSavedGame(record);
    ASSERT_TRUE(p.Start()) << p.Output();
    p.WaitPlaying();
    ASSERT_NO_FATAL_FAILURE(LoadListedGame(p, "autoplay"));
    Probe probe;
    ASSERT_TRUE(p.WaitProbe(
        [&](Probe& q) {
          probe = q;
          return q["TurnPhase"] == "thinking" && q["WhiteComputer"] == "1" && q["BlackComputer"] == "1";
        },
        HangBound, SourcePlace::current(), false))
        << "Autoplay never searched: " << probe["TurnPhase"] << " " << probe["Moves"];
    ASSERT_EQ(ParseMoves(probe["Moves"]).size(), 3u) << probe["Moves"];
    // The figures stand as the loaded moves left them.
    for (const char* square : {"e4", "e5", "f3"}) EXPECT_EQ(probe.figures.count(square), 1u) << square;
    for (const char* square : {"e2", "e7", "g1"}) EXPECT_EQ(probe.figures.count(square), 0u) << square;
    if (c.exitButton) {
      const ProbedControl exit = probe.controls["bExit"];
      // The question (a skinned box without a title); no key before the answer, which in Autoplay
      // would hand a side to the player.
      ASSERT_TRUE(Program::RetryUntil([&] { p.Click(exit.centreX(), exit.centreY()); },
                                      [&] { return !p.ReadProbe(false).modal.empty(); }, 5s))
          << "no question";
      p.Picture("question");
      p.Key(XK_Return);  // "Yes" is the default button
    } else {
      p.Signal(SIGTERM);
    }
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    SavedTurn saved;
    ASSERT_TRUE(ReadSavedTurn(p.Home() / "autosave.sav", saved)) << "no readable automatic save";
    EXPECT_EQ(saved.moves, (std::vector<std::pair<int, int>>{{35, 55}, {85, 65}, {27, 46}}));
    EXPECT_TRUE(saved.computer[0] && saved.computer[1])
        << "the save ends Autoplay: " << saved.computer[0] << " " << saved.computer[1];
    EXPECT_EQ(SideMismatch(saved), "");
  }
}

}  // namespace
}  // namespace korvane::test
