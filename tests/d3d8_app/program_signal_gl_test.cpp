// A signal to end the run in both programs as a player starts them (under a window manager):
// while an information box waits for its OK (no settings file), the box closes, the run ends with
// 0 and the settings are written; during the player's walk or the computer's search, the run
// ends where the turn stands, the automatic save holding the player's move and no reply; Exit's
// "Yes" during Autoplay leaves the automatic save a signal leaves; any close after a load, New game
// or Autoplay's end saves the game shown.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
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

// A saved game between two players, or the computer on both sides, White to move.
void WriteGame(const fs::path& file, const std::string& pgn, bool computers) {
  app::TSavedGame record;
  record.PGNText = pgn;
  record.Players = {chess::TPlayer{"White", computers, 1}, chess::TPlayer{"Black", computers, -1}};
  record.PlayerToMove = 0;
  record.SideToMove = record.EngineSide = 1;
  std::ofstream(file, std::ios::binary) << app::EncodeSavedGame(record);
}

// No turn under way and no box open: the game as the player sees it, once `shown` holds.
bool WaitAtRest(Program& p, Probe& probe, const std::function<bool(Probe&)>& shown) {
  return p.WaitProbe(
      [&](Probe& q) {
        probe = q;
        if (!q.modal.empty()) DismissMessageBoxes(p);
        return q.modal.empty() && q["TurnPhase"] == "idle" && shown(q);
      },
      HangBound, SourcePlace::current(), false);
}

// The automatic save holds an older game (1.e4 c5 2.Nf3 Nc6, as its hand-overs left it); a load,
// New game after a load, or Autoplay played to its end (the draw `chess` declares itself, the
// older program's mate), then a close by Exit's "Yes", SIGTERM or the window manager: the
// automatic save holds the game shown at the close.
TEST(ProgramSignals, ACloseSavesTheGameShown) {
  enum class Kind { Loaded, NewGame, AutoplayEnded };
  enum class Close { Exit, Signal, WindowManager };
  struct Case {
    const char* name;
    const char* program;
    const char* section;
    Kind kind;
    Close close;
  };
  const Case cases[] = {
      {"load_exit", "chess", "30", Kind::Loaded, Close::Exit},
      {"new_signal", "chess", "30", Kind::NewGame, Close::Signal},
      {"autoplay_window", "chess", "30", Kind::AutoplayEnded, Close::WindowManager},
      {"load_signal", "chess-d3d8", "Default", Kind::Loaded, Close::Signal},
      {"new_window", "chess-d3d8", "Default", Kind::NewGame, Close::WindowManager},
      {"autoplay_exit", "chess-d3d8", "Default", Kind::AutoplayEnded, Close::Exit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.name);
    Program p(std::string("close_saves_") + c.program + "_" + c.name, c.program);
    ASSERT_TRUE(p.StartWindowManager());
    p.WriteSettings(std::string("[Software\\Korvane\\") + c.section + "]\nAskLowFrameRate=0\nUseOpenLib=0\nLevel=2\n");
    WriteGame(p.Home() / "autosave.sav", "1. e4 c5 2. Nf3 Nc6 *", false);
    WriteGame(p.Home() / "other.sav", "1. d4 d5 *", false);
    const bool older = std::string(c.program) == "chess-d3d8";
    WriteGame(p.Home() / "autoplay.sav",
              older ? std::string("[SetUp \"1\"]\n[FEN \"") + MateInOneStart + "\"]\n\n*" : std::string(ShufflePGN),
              true);
    ASSERT_TRUE(p.Start()) << p.Output();
    p.WaitPlaying();
    std::vector<std::pair<int, int>> expected;
    Probe probe;
    switch (c.kind) {
      case Kind::Loaded:
        ASSERT_NO_FATAL_FAILURE(LoadListedGame(p, "other"));
        expected = {{34, 54}, {84, 64}};
        break;
      case Kind::NewGame: {
        ASSERT_NO_FATAL_FAILURE(LoadListedGame(p, "other"));
        ASSERT_TRUE(WaitAtRest(p, probe, [](Probe& q) { return ParseMoves(q["Moves"]).size() == 2; }))
            << "not loaded: " << probe["Moves"];
        const ProbedControl newGame = probe.controls["btNeu"];
        p.Click(newGame.centreX(), newGame.centreY());
        // "Start a new game?": Return answers its default, "Yes".
        ASSERT_TRUE(p.WaitProbe(
            [&](Probe& q) {
              if (!q.modal.empty()) p.Key(XK_Return);
              return q.modal.empty() && ParseMoves(q["Moves"]).empty();
            },
            HangBound, SourcePlace::current(), false))
            << "no new game";
        break;
      }
      case Kind::AutoplayEnded:
        ASSERT_NO_FATAL_FAILURE(LoadListedGame(p, "autoplay"));
        if (older) {
          expected = {{21, 91}};
        } else {
          expected.assign(std::begin(ShuffleMoves), std::end(ShuffleMoves));
          expected.emplace_back(21, 22);
        }
        break;
    }
    ASSERT_TRUE(WaitAtRest(p, probe,
                           [&](Probe& q) {
                             return ParseMoves(q["Moves"]).size() == expected.size() &&
                                    (c.kind != Kind::AutoplayEnded || q["GameEnded"] == "1");
                           }))
        << "not the game awaited: " << probe["Moves"] << ", ended " << probe["GameEnded"];
    p.Picture("shown");
    switch (c.close) {
      case Close::Exit: {
        const ProbedControl exit = probe.controls["bExit"];
        ASSERT_TRUE(Program::RetryUntil([&] { p.Click(exit.centreX(), exit.centreY()); },
                                        [&] { return !p.ReadProbe(false).modal.empty(); }, 5s))
            << "no question";
        p.Key(XK_Return);  // "Yes" is the default button
        break;
      }
      case Close::Signal: p.Signal(SIGTERM); break;
      case Close::WindowManager: p.CloseWindow(); break;
    }
    EXPECT_EQ(p.WaitForEnd(), 0) << p.Output();
    SavedTurn saved;
    ASSERT_TRUE(ReadSavedTurn(p.Home() / "autosave.sav", saved)) << "no readable automatic save";
    EXPECT_EQ(saved.moves, expected);
    EXPECT_EQ(saved.computer[0] && saved.computer[1], c.kind == Kind::AutoplayEnded);
    EXPECT_EQ(SideMismatch(saved), "");
  }
}

}  // namespace
}  // namespace korvane::test
