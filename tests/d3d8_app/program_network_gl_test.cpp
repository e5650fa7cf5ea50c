// The two builds play one network game over the loopback, each on its own X display and home
// folder: `chess-d3d8` hosts, `chess` joins and is told its colour, a move goes each way, a chat
// line each way, and the new game `chess` starts reaches the older program in its own words; a
// peer that leaves on its turn leaves the game to the other; and the older program alone, whose
// Create on a NetBind that names no address says why in a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/saved_game.h"
#include "tests/app/opening_by_mouse.h"
#include "tests/app/net_bind_rows.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// Reads the probe until `test` holds, without the figures' click points: these tests never
// click a figure's top, and in 3D each read with them costs the program pick rays.
bool Await(Program& p, const std::function<bool(Probe&)>& test, const SourcePlace where = SourcePlace::current()) {
  return p.WaitProbe(test, HangBound, where, false);
}

void ClickOn(Program& p, const std::string& name) {
  const ProbedControl c = p.ReadProbe(false).controls[name];
  ASSERT_TRUE(c.visible) << name << " is not shown";
  p.Click(c.centreX(), c.centreY());
}

// A drag between two squares of the 2D board, Black below when flipped.
void DragSquares(Program& p, const char* from, const char* to, bool flipped) {
  const ProbedControl board = p.ReadProbe(false).controls["Brett2D"];
  const int sq = board.width / 8;
  auto centre = [&](const char* square) {
    const int file = square[0] - 'a', rank = square[1] - '1';
    const int column = flipped ? 7 - file : file, row = flipped ? rank : 7 - rank;
    return std::pair<int, int>{board.left + column * sq + sq / 2, board.top + row * sq + sq / 2};
  };
  const auto a = centre(from), z = centre(to);
  p.Drag(a.first, a.second, z.first, z.second);
}

// One line written in the chat box (N) and sent with Enter; the other side shows it.
void Chat(Program& from, Program& to, const std::string& line) {
  from.Key(XK_n);
  ASSERT_TRUE(Await(from, [](Probe& p) { return p.controls["pNachricht"].visible; }));
  ASSERT_TRUE(from.TypeInto("edNachricht", line));
  from.Key(XK_Return);
  ASSERT_TRUE(Await(to, [&](Probe& p) { return p["LastNotice"] == line; })) << to.Output();
  EXPECT_FALSE(from.ReadProbe(false).controls["pNachricht"].visible);
}

constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
constexpr const char* AfterD5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR";
constexpr const char* AfterE5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR";

// Both programs started on the 2D board (where a move is a drag), taking the port from the shared
// section: the older program hosts and `chess` joins by address; `chess` is told its colour.
void HostOlderJoinNewer2D(Program& older, Program& newer) {
  const std::string port = "[Software\\Korvane\\30]\nNetPort=" + std::to_string(FreePort()) + "\nAskLowFrameRate=0\n";
  older.WriteSettings(port + "[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\n");
  newer.WriteSettings(port + "Environment=0\nGrafikMode=0\n");
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_TRUE(newer.Start()) << newer.Output();
  ASSERT_EQ(older.WaitPlaying()["Mode3D"], "0");
  ASSERT_EQ(newer.WaitPlaying()["Mode3D"], "0");
  older.Key(XK_F3);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.controls["btNTStart"].visible; }));
  ClickOn(older, "btNTStart");
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }))
      << older.Output();
  newer.Key(XK_F3);
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p.controls["edIPAdresse"].visible; }));
  ClickOn(newer, "edIPAdresse");
  ASSERT_TRUE(newer.TypeInto("edIPAdresse", "127.0.0.1"));
  ClickOn(newer, "btNTConnect");
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << newer.Output();
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << older.Output();
  // The host plays White ("Black" is its choice for the opponent): `chess` is told it plays Black.
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p.controls["cbGameMode"].index == 0; }));
}

// Both options panels closed, then the older program, hosting with White, plays 1. e4; `chess`
// has it. Escape closes the older program's panel (its close button's place is not these tests'
// matter); `chess` has the address box focused, so its close button is clicked.
void CloseOptionsAndOpenWithE4(Program& older, Program& newer) {
  older.Key(XK_Escape);
  ClickOn(newer, "btOptionsClose");
  for (Program* p : {&older, &newer})
    ASSERT_TRUE(Await(*p, [](Probe& q) { return !q.controls["pOptionen"].visible; }));
  DragSquares(older, "e2", "e4", false);
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["Board"].rfind(AfterE4, 0) == 0 && p["SideToMove"] == "-1"; }))
      << newer.ReadProbe(false)["Board"] << " / " << older.ReadProbe(false)["Board"];
}

TEST(OlderProgramNetwork, PlaysChatsAndHearsOfANewGameWithTheOtherBuild) {
  Program older("net_d3d8_host", "chess-d3d8");
  Program newer("net_chess_join");
  ASSERT_NO_FATAL_FAILURE(HostOlderJoinNewer2D(older, newer));
  // `chess` may not choose its colour.
  Probe probe = newer.ReadProbe(false);
  EXPECT_EQ(probe["NetworkGame"], "1");
  EXPECT_FALSE(probe.controls["cbGameMode"].enabled) << "only the host chooses the colours";
  probe = older.ReadProbe(false);
  EXPECT_EQ(probe["NetworkGame"], "1");
  EXPECT_EQ(probe["WhiteComputer"] + probe["BlackComputer"], "00") << "both sides are players";
  older.Picture("hosting");
  // A move each way: `chess` shows Black below.
  ASSERT_NO_FATAL_FAILURE(CloseOptionsAndOpenWithE4(older, newer));
  DragSquares(newer, "e7", "e5", true);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["Board"].rfind(AfterE5, 0) == 0 && p["SideToMove"] == "1"; }))
      << older.ReadProbe(false)["Board"] << older.Output();
  EXPECT_EQ(older.ReadProbe(false)["Moves"], "35-55 85-65");
  older.Picture("e5_arrived");

  Chat(older, newer, "Hello from the table");
  // Under the sanitizers one way: `chess`'s line to the older program runs in the 3D case below,
  // and the older program's notice on the 2D board with the new game's words.
  if (!UnderSanitizers) Chat(newer, older, "Good move");

  // `chess` starts a new game (asked first, the game has started): the older program says so in
  // its own words and stands at the start again.
  newer.Key(XK_F1);
  ASSERT_TRUE(Await(newer, [](Probe& p) { return !p.modal.empty(); })) << "no question";
  newer.Key(XK_Return);  // "Yes" is the default button
  ASSERT_TRUE(Await(older, [&](Probe& p) {
    return (probe = p)["LastNotice"] == "New game started!" && p["Moves"].empty();
  })) << probe["LastNotice"] << " / " << probe["Moves"] << "\n" << older.Output();
  EXPECT_EQ(probe["Board"].rfind("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0), 0u);
  EXPECT_EQ(probe["NetworkStatusText"], "Connected");
  older.Picture("new_game");

  older.CloseWindow();
  newer.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(newer.WaitForEnd(), 0) << newer.Output();
}

// The older program joins in 3D and is told it plays Black: it looks from Black's side, Home
// keeps it there, a long chat from `chess` stands in rows within its 3D view, and a pawn it loses
// stands in that view behind the board.
TEST(OlderProgramNetwork, TheOlderProgramPlayingBlackLooksFromBlacksSideIn3D) {
  Program newer("net_chess_host3d");
  Program older("net_d3d8_join3d", "chess-d3d8");
  const std::string port = "[Software\\Korvane\\30]\nNetPort=" + std::to_string(FreePort()) + "\nAskLowFrameRate=0\n";
  newer.WriteSettings(port + "Environment=0\nGrafikMode=0\n");
  older.WriteSettings(port + "[Software\\Korvane\\Default]\nAskLowFrameRate=0\n");
  ASSERT_TRUE(newer.Start()) << newer.Output();
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(newer.WaitPlaying()["Mode3D"], "0");
  ASSERT_EQ(older.WaitPlaying()["Mode3D"], "1") << "3D is not available here: " << older.Output();
  older.WaitCameraSettled();
  Probe probe = older.ReadProbe(false);
  ASSERT_GT(probe.cells["e1"].second, probe.cells["e8"].second) << "before the game: White's side";

  newer.Key(XK_F3);
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p.controls["btNTStart"].visible; }));
  ClickOn(newer, "btNTStart");
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }));
  older.Key(XK_F3);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.controls["edIPAdresse"].visible; }));
  ClickOn(older, "edIPAdresse");
  ASSERT_TRUE(older.TypeInto("edIPAdresse", "127.0.0.1"));
  ClickOn(older, "btNTConnect");
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << older.Output();
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.controls["cbGameMode"].index == 0; })) << "told it plays Black";
  ClickOn(newer, "btOptionsClose");
  older.Key(XK_Escape);
  for (Program* p : {&older, &newer})
    ASSERT_TRUE(Await(*p, [](Probe& q) { return !q.controls["pOptionen"].visible; }));

  older.WaitCameraSettled();
  probe = older.ReadProbe(false);
  EXPECT_GT(probe.cells["e8"].second, probe.cells["e1"].second) << "Black's side is not below";
  older.Picture("black_side");
  older.Key(XK_Home);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.cells["e8"].second > p.cells["e1"].second; })) << "Home";

  std::string longText;
  while (longText.size() + 6 <= 200) longText += "chess ";
  longText.pop_back();
  Chat(newer, older, longText);
  older.WaitFrames();  // drawn since the line arrived
  older.Picture("long_chat");

  // e4 d5 exd5: Black's pawn taken stands whole in the view, behind the board as Black sees it
  // (beyond rank 1 at the top), not before it out of sight.
  DragSquares(newer, "e2", "e4", false);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["Board"].rfind(AfterE4, 0) == 0 && p["AnimationAwaited"] == "0"; }));
  older.WaitCameraSettled();
  ASSERT_TRUE(ClickMove(older, 84, 64, false));
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["Board"].rfind(AfterD5, 0) == 0 && p["SideToMove"] == "1"; }));
  DragSquares(newer, "e4", "d5", false);
  ASSERT_TRUE(Await(older, [&](Probe& p) {
    probe = p;
    return p.aside.size() == 1 && p["AnimationAwaited"] == "0";
  })) << probe["Moves"];
  older.WaitFrames(10);  // under physics the pawn comes to rest on the table
  probe = older.ReadProbe(false);
  older.Picture("black_captured");
  ASSERT_EQ(probe.aside.size(), 1u);
  const Probe::Aside pawn = probe.aside.front();
  const ProbedControl view = probe.controls["pOut"];
  EXPECT_EQ(pawn.code, -1);
  EXPECT_TRUE(pawn.shown);
  EXPECT_GT(pawn.up, 0.95f) << "not standing";
  EXPECT_TRUE(pawn.x >= view.left && pawn.x < view.left + view.width && pawn.y >= view.top &&
              pawn.y < view.top + view.height)
      << "outside the 3D view at " << pawn.x << "," << pawn.y;
  EXPECT_LT(pawn.y, std::min(probe.cells["a1"].second, probe.cells["h1"].second)) << "not behind the board";

  older.CloseWindow();
  newer.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  EXPECT_EQ(newer.WaitForEnd(), 0) << newer.Output();
}

// `chess` hosts on the 2D board with "White" chosen for its opponent and `chess-d3d8` joins by
// address, both on the 2D board: the older program is told it plays White.
void HostNewerJoinOlder2D(Program& newer, Program& older) {
  const std::string port = "[Software\\Korvane\\30]\nNetPort=" + std::to_string(FreePort()) + "\nAskLowFrameRate=0\n";
  newer.WriteSettings(port + "Environment=0\nGrafikMode=0\n");
  older.WriteSettings(port + "[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\n");
  ASSERT_TRUE(newer.Start()) << newer.Output();
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(newer.WaitPlaying()["Mode3D"], "0");
  ASSERT_EQ(older.WaitPlaying()["Mode3D"], "0");
  OptionsPanel options(newer);
  options.Choose(options.Open(), "cbGameMode", 0);
  ClickOn(newer, "btNTStart");
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }))
      << newer.Output();
  older.Key(XK_F3);
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.controls["edIPAdresse"].visible; }));
  ClickOn(older, "edIPAdresse");
  ASSERT_TRUE(older.TypeInto("edIPAdresse", "127.0.0.1"));
  ClickOn(older, "btNTConnect");
  ASSERT_TRUE(Await(older, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << older.Output();
  ASSERT_TRUE(Await(newer, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << newer.Output();
  ASSERT_TRUE(Await(older, [](Probe& p) { return p.controls["cbGameMode"].index == 1; })) << "told it plays White";
  older.Key(XK_Escape);
  ClickOn(newer, "btOptionsClose");
  for (Program* p : {&older, &newer})
    ASSERT_TRUE(Await(*p, [](Probe& q) { return !q.controls["pOptionen"].visible; }));
}

// The options opened (F3) and closed (their Close button) during a network game after 1.e4 e5
// change no colour: the older program hosting as White, or joined as White to `chess` hosting as
// Black, and `chess` joined opening its own. White's next move is taken from White's side alone:
// Black's side cannot play d2-d4 for White, White's side plays g1-f3 and both programs have it.
TEST(OlderProgramNetwork, OptionsOpenedAndClosedKeepTheColours) {
  const struct {
    const char* name;
    bool olderHosts;      // as White, `chess` joined; else `chess` hosts as Black
    bool optionsAtOlder;  // which program opens and closes its options
  } rows[] = {
      {"older_hosts", true, true},
      {"older_joined", false, true},
      {"chess_joined", true, false},
  };
  // One case; a failure ends it, the next case still runs.
  const auto play = [](const auto& row) {
    Program older(std::string("net_options_d3d8_") + row.name, "chess-d3d8");
    Program newer(std::string("net_options_chess_") + row.name);
    ASSERT_TRUE(older.StartWindowManager());
    ASSERT_TRUE(newer.StartWindowManager());
    if (row.olderHosts) {
      ASSERT_NO_FATAL_FAILURE(HostOlderJoinNewer2D(older, newer));
      ASSERT_NO_FATAL_FAILURE(CloseOptionsAndOpenWithE4(older, newer));
    } else {
      ASSERT_NO_FATAL_FAILURE(HostNewerJoinOlder2D(newer, older));
      DragSquares(older, "e2", "e4", false);
      ASSERT_TRUE(Await(newer, [](Probe& p) { return p["Board"].rfind(AfterE4, 0) == 0 && p["SideToMove"] == "-1"; }))
          << newer.ReadProbe(false)["Board"];
    }
    // The older program plays White in every case, `chess` Black below.
    DragSquares(newer, "e7", "e5", true);
    ASSERT_TRUE(Await(older, [](Probe& p) { return p["Board"].rfind(AfterE5, 0) == 0 && p["SideToMove"] == "1"; }))
        << older.ReadProbe(false)["Board"];

    Program& opens = row.optionsAtOlder ? older : newer;
    opens.Key(XK_F3);
    ASSERT_TRUE(Await(opens, [](Probe& p) { return p.controls["pOptionen"].visible; }));
    ClickOn(opens, "btOptionsClose");
    ASSERT_TRUE(Await(opens, [](Probe& p) { return !p.controls["pOptionen"].visible && p["TurnPhase"] == "idle"; }));
    opens.Picture("options_closed");

    // Black's side tries White's d2-d4; the chat panel opened after it shows that the drag was
    // taken in (the key comes after it), and the move is not in the game.
    DragSquares(newer, "d2", "d4", true);
    newer.Key(XK_n);
    Probe probe;
    ASSERT_TRUE(Await(newer, [&](Probe& p) { return (probe = p).controls["pNachricht"].visible; }));
    EXPECT_EQ(probe["Moves"], "35-55 85-65") << "Black's side played White's move";
    newer.Key(XK_Escape);
    ASSERT_TRUE(Await(newer, [](Probe& p) { return !p.controls["pNachricht"].visible; }));
    // White's side plays.
    DragSquares(older, "g1", "f3", false);
    for (Program* p : {&older, &newer})
      ASSERT_TRUE(Await(*p, [&](Probe& q) {
        return (probe = q)["Moves"] == "35-55 85-65 27-46" && q["TurnPhase"] == "idle";
      })) << (p == &older ? "chess-d3d8" : "chess") << " has " << probe["Moves"];
    EXPECT_EQ(older.ReadProbe(false)["NetworkGame"] + newer.ReadProbe(false)["NetworkGame"], "11");

    older.CloseWindow();
    newer.CloseWindow();
    EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
    EXPECT_EQ(newer.WaitForEnd(), 0) << newer.Output();
  };
  for (const auto& row : rows) {
    // Under the sanitizers the older program's two cases; `chess`'s own panel is its tests' matter.
    if (UnderSanitizers && !row.optionsAtOlder) continue;
    SCOPED_TRACE(row.name);
    play(row);
  }
}

// The moves of the automatic save in a program's home, without blanks ("1.e4e52.Nf3").
std::string AutoSaveMoves(Program& p) {
  std::ifstream in(p.Home() / "autosave.sav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  app::TSavedGame game;
  std::string problem;
  EXPECT_TRUE(app::DecodeSavedGame(bytes, game, problem)) << p.Home() / "autosave.sav" << ": " << problem;
  const std::string& text = game.PGNText;
  std::string moves = text.substr(text.rfind(']') == std::string::npos ? 0 : text.rfind(']') + 1);
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  moves.erase(std::remove_if(moves.begin(), moves.end(), blank), moves.end());
  return moves;
}

// The peer leaves while it is to move: `chess`, joined, ends by a signal (a joined program's end
// closes the connection), or `chess-d3d8`, hosting, is closed by the window manager (its quit line
// goes first). The program left keeps the game: the position at the end is in its automatic save,
// and it plays on with either colour on its 2D board, its save following.
TEST(OlderProgramNetwork, APeerThatLeavesOnItsTurnLeavesTheGamePlayableHere) {
  const struct {
    const char* name;
    bool olderStays;  // the joined `chess` ends by a signal; else the host's window is closed
  } rows[] = {{"signal", true}, {"quit_line", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The older program hosts and plays White, `chess` Black.
    Program older(std::string("net_leave_d3d8_") + row.name, "chess-d3d8");
    Program newer(std::string("net_leave_chess_") + row.name);
    ASSERT_NO_FATAL_FAILURE(HostOlderJoinNewer2D(older, newer));
    ASSERT_NO_FATAL_FAILURE(CloseOptionsAndOpenWithE4(older, newer));
    if (!row.olderStays) {
      DragSquares(newer, "e7", "e5", true);
      ASSERT_TRUE(Await(older, [](Probe& p) { return p["Board"].rfind(AfterE5, 0) == 0 && p["SideToMove"] == "1"; }))
          << older.ReadProbe(false)["Board"];
    }
    // The peer's turn: it leaves.
    Program& stays = row.olderStays ? older : newer;
    Program& leaves = row.olderStays ? newer : older;
    const std::string moves = row.olderStays ? "35-55" : "35-55 85-65";
    ASSERT_TRUE(Await(stays, [&](Probe& p) { return p["Moves"] == moves && p["TurnPhase"] == "idle"; }))
        << stays.ReadProbe(false)["Moves"];
    if (row.olderStays)
      leaves.Signal(SIGTERM);
    else
      leaves.CloseWindow();
    EXPECT_EQ(leaves.WaitForEnd(), 0) << leaves.Output();
    Probe probe;
    ASSERT_TRUE(Await(stays, [&](Probe& p) {
      return (probe = p)["NetworkGame"] == "0" && p["LastNotice"] == "Connection terminated";
    })) << probe["NetworkGame"] << " " << probe["LastNotice"] << "\n" << stays.Output();
    EXPECT_TRUE(probe.modal.empty());
    EXPECT_EQ(probe["WhiteComputer"] + probe["BlackComputer"], "00") << "both sides are the players here";
    EXPECT_EQ(AutoSaveMoves(stays), row.olderStays ? "1.e4*" : "1.e4e5*");
    stays.Picture("peer_left");

    // Either colour, from where the game stood; the board turned as in the game.
    const bool flipped = !row.olderStays;
    struct Step {
      const char *from, *to, *moves;
    };
    const std::vector<Step> steps =
        row.olderStays ? std::vector<Step>{{"e7", "e5", "35-55 85-65"}, {"g1", "f3", "35-55 85-65 27-46"}}
                       : std::vector<Step>{{"g1", "f3", "35-55 85-65 27-46"}, {"b8", "c6", "35-55 85-65 27-46 92-73"}};
    for (const Step& step : steps) {
      DragSquares(stays, step.from, step.to, flipped);
      ASSERT_TRUE(Await(stays, [&](Probe& p) {
        return (probe = p)["Moves"] == step.moves && p["TurnPhase"] == "idle";
      }))
          << step.from << "-" << step.to << ": " << probe["Moves"];
    }
    stays.Picture("played_on");
    EXPECT_EQ(AutoSaveMoves(stays), row.olderStays ? "1.e4e52.Nf3*" : "1.e4e52.Nf3Nc6*");
    stays.CloseWindow();
    EXPECT_EQ(stays.WaitForEnd(), 0) << stays.Output();
  }
}

// Create on a NetBind of the shared section that names no address of this computer: nothing
// listens, a box over the window says why, and the close keeps the player's text.
TEST(OlderProgramNetwork, ACreateThatHostsNowhereSaysWhyInABox) {
  Program older("net_d3d8_refused", "chess-d3d8");
  const int port = FreePort();
  older.WriteSettings("[Software\\Korvane\\30]\nNetPort=" + std::to_string(port) +
                      "\nNetBind=::1\n[Software\\Korvane\\Default]\nAskLowFrameRate=0\nGrafikMode=0\n");
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(older.WaitPlaying()["Mode3D"], "0");
  older.Key(XK_F3);
  Probe probe;
  ASSERT_TRUE(Await(older, [&](Probe& p) { return (probe = p).controls["btNTStart"].visible; }));
  older.Click(probe.controls["btNTStart"].centreX(), probe.controls["btNTStart"].centreY());
  ASSERT_TRUE(Await(older, [&](Probe& p) { return !(probe = p).modal.empty(); })) << "no box";
  EXPECT_EQ(probe.modal.front().rfind("MessageBox Game could not be hosted", 0), 0u) << probe.modal.front();
  EXPECT_NE(probe.modal.front().find("\"::1\""), std::string::npos) << probe.modal.front();
  EXPECT_TRUE(PortFreeOnEveryAddress(port)) << "something listens on port " << port;
  older.Picture("create_refused");
  older.Key(XK_Return);
  ASSERT_TRUE(Await(older, [](Probe& p) {
    return p.modal.empty() && p["NetworkStatusText"] == "Not started" && !p.controls["btNTStart"].down;
  }));
  older.CloseWindow();
  EXPECT_EQ(older.WaitForEnd(), 0) << older.Output();
  std::ifstream in(older.Home() / "korvane.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "NetBind=::1"), 1) << "the player's text kept";
}

}  // namespace
}  // namespace korvane::test
