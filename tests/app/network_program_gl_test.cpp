// Two programs play one game over the loopback, each on its own X display and home folder, one
// port between them: A hosts, B joins, a move each way, a chat line, and A ends the game; and one
// program alone whose Create, on a NetBind that names no address, hosts nowhere and says why.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/net_bind_rows.h"
#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

// Reads the probe until `test` holds, without the figures' click points: these tests click
// squares, never a figure's top, and in 3D each read with them costs the program pick rays.
bool Await(Program& p, const std::function<bool(Probe&)>& test, std::chrono::milliseconds bound = HangBound,
           const SourcePlace where = SourcePlace::current()) {
  return p.WaitProbe(test, bound, where, false);
}

class NetworkProgram : public ::testing::Test {
 protected:
  // Both programs started (2D or 3D), A hosting and B joined; B's options panel still open. With
  // underWindowManager each runs under openbox, as on a player's desktop.
  void Connect(bool threeD, bool underWindowManager = false) {
    const int port = FreePort();
    std::string settings = "[Software\\Korvane\\30]\nNetPort=" + std::to_string(port) + "\nAskLowFrameRate=0\n";
    if (!threeD) settings += "Environment=0\nGrafikMode=0\n";
    a_.WriteSettings(settings);
    b_.WriteSettings(settings);
    if (underWindowManager) {
      ASSERT_TRUE(a_.StartWindowManager());
      ASSERT_TRUE(b_.StartWindowManager());
    }
    ASSERT_TRUE(a_.Start()) << a_.Output();
    ASSERT_TRUE(b_.Start()) << b_.Output();
    ASSERT_EQ(a_.WaitPlaying()["Mode3D"], threeD ? "1" : "0");
    ASSERT_EQ(b_.WaitPlaying()["Mode3D"], threeD ? "1" : "0");
    if (threeD) {
      a_.WaitCameraSettled();
      b_.WaitCameraSettled();
    }

    a_.Key(XK_F3);
    Probe probe;
    ASSERT_TRUE(Await(a_, [&](Probe& p) { return (probe = p).controls["btNTStart"].visible; }));
    a_.Click(probe.controls["btNTStart"].centreX(), probe.controls["btNTStart"].centreY());
    ASSERT_TRUE(Await(a_, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }));
    EXPECT_EQ(a_.ReadProbe(false).controls["lbNetworkgame"].text.rfind("Waiting for connection...", 0), 0u);
    a_.Picture("hosting");

    b_.Key(XK_F3);
    ASSERT_TRUE(Await(b_, [&](Probe& p) { return (probe = p).controls["edIPAdresse"].visible; }));
    b_.Click(probe.controls["edIPAdresse"].centreX(), probe.controls["edIPAdresse"].centreY());
    ASSERT_TRUE(b_.TypeInto("edIPAdresse", "127.0.0.1"));
    b_.Click(probe.controls["btNTConnect"].centreX(), probe.controls["btNTConnect"].centreY());
    ASSERT_TRUE(Await(b_, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << b_.Output();
    ASSERT_TRUE(Await(a_, [](Probe& p) { return p["NetworkStatusText"] == "Connected"; })) << a_.Output();
    // The host plays White (its choice is "Black" for the opponent): B is told it plays Black.
    ASSERT_TRUE(Await(b_, [](Probe& p) { return p.controls["cbGameMode"].index == 0; }));
    probe = b_.ReadProbe(false);
    EXPECT_EQ(probe["NetworkGame"], "1");
    EXPECT_FALSE(probe.controls["cbGameMode"].enabled) << "only the host chooses the colours";
  }
  void CloseOptions(Program& p) {
    Probe probe = p.ReadProbe(false);
    p.Click(probe.controls["btOptionsClose"].centreX(), probe.controls["btOptionsClose"].centreY());
    ASSERT_TRUE(Await(p, [](Probe& q) { return !q.controls["pOptionen"].visible; }));
  }
  void Finish() {
    // A ends the game: the question, "Yes"; B is told.
    a_.Key(XK_F3);
    Probe probe;
    ASSERT_TRUE(Await(a_, [&](Probe& p) { return (probe = p).controls["btNTStart"].visible; }));
    a_.Click(probe.controls["btNTStart"].centreX(), probe.controls["btNTStart"].centreY());
    ASSERT_TRUE(Await(a_, [](Probe& p) { return !p.modal.empty(); })) << "no question";
    a_.Key(XK_Return);  // "Yes" is the default button
    ASSERT_TRUE(Await(a_, [](Probe& p) { return p.modal.empty() && p["NetworkStatusText"] == "Not started"; }));
    ASSERT_TRUE(Await(b_, [](Probe& p) {
      return p["NetworkStatusText"] == "Not started" && p["LastNotice"] == "Connection terminated" &&
             p["NetworkGame"] == "0" && !p.controls["btNTConnect"].down;
    })) << b_.Output();
    EXPECT_TRUE(b_.ReadProbe(false).modal.empty());
    b_.Picture("terminated");
    a_.CloseWindow();
    b_.CloseWindow();
    EXPECT_EQ(a_.WaitForEnd(), 0) << a_.Output();
    EXPECT_EQ(b_.WaitForEnd(), 0) << b_.Output();
  }
  void Chat() {
    // B writes; the blank must reach the edit box and toggle nothing.
    b_.Key(XK_n);
    Probe probe;
    ASSERT_TRUE(Await(b_, [&](Probe& p) { return (probe = p).controls["pNachricht"].visible; }));
    ASSERT_TRUE(b_.TypeInto("edNachricht", "Hello there"));
    b_.Click(probe.controls["bMsgSend"].centreX(), probe.controls["bMsgSend"].centreY());
    ASSERT_TRUE(Await(a_, [](Probe& p) { return p["LastNotice"] == "Hello there"; })) << a_.Output();
    probe = b_.ReadProbe(false);
    EXPECT_FALSE(probe.controls["pNachricht"].visible);
    EXPECT_TRUE(probe.controls["pControl"].visible) << "the blank toggled the control panel";
    EXPECT_NE(probe["LastNotice"], "Hello there") << "the sender does not see its own line";
    EXPECT_TRUE(a_.ReadProbe(false).modal.empty());
  }
  Program a_{"net_host"}, b_{"net_join"};
};

// The centre of a square ("e2") on a program's 2D board, Black below when flipped.
std::pair<int, int> SquareCentre(Program& p, const char* square, bool flipped) {
  const ProbedControl board = p.ReadProbe(false).controls["Brett2D"];
  const int sq = board.width / 8, file = square[0] - 'a', rank = square[1] - '1';
  const int column = flipped ? 7 - file : file, row = flipped ? rank : 7 - rank;
  return {board.left + column * sq + sq / 2, board.top + row * sq + sq / 2};
}

void DragSquares(Program& p, const char* from, const char* to, bool flipped) {
  const auto a = SquareCentre(p, from, flipped), z = SquareCentre(p, to, flipped);
  p.Drag(a.first, a.second, z.first, z.second);
}

constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR";
constexpr const char* AfterE5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR";
constexpr const char* AfterNf3 = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R";
constexpr const char* AfterNf3Nf6 = "rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R";

TEST_F(NetworkProgram, TwoProgramsPlayChatAndPartIn2D) {
  // Its paths run under the sanitizers in the other two cases: the connect and the chat by the
  // button in 3D, the drags, the peer's moves on a flipped 2D board, a 2D chat notice and the end
  // in the joiner's early move.
  if (UnderSanitizers) GTEST_SKIP() << "its paths run in the 3D case and the early move's";
  Connect(false);
  b_.Picture("joined");
  CloseOptions(a_);
  CloseOptions(b_);

  // A drags e2-e4 (White below); B, Black below, answers e7-e5.
  Probe probe = a_.ReadProbe(false);
  ProbedControl board = probe.controls["Brett2D"];
  int sq = board.width / 8;
  a_.Drag(board.left + 4 * sq + sq / 2, board.top + 6 * sq + sq / 2, board.left + 4 * sq + sq / 2,
          board.top + 4 * sq + sq / 2);
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["Board"].rfind(AfterE4, 0) == 0 && p["SideToMove"] == "-1"; }))
      << b_.ReadProbe(false)["Board"];
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["Board2D"].rfind(AfterE4, 0) == 0; })) << "B's 2D board does not show e4";
  b_.Picture("e4_arrived");
  board = b_.ReadProbe(false).controls["Brett2D"];
  sq = board.width / 8;
  // Flipped: file e is the fourth column from the right, rank 7 the second row from the bottom.
  b_.Drag(board.left + 3 * sq + sq / 2, board.top + 6 * sq + sq / 2, board.left + 3 * sq + sq / 2,
          board.top + 4 * sq + sq / 2);
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["Board"].rfind(AfterE5, 0) == 0 && p["SideToMove"] == "1"; }))
      << a_.ReadProbe(false)["Board"];

  Chat();
  a_.Picture("chat_notice");
  Finish();
}

TEST_F(NetworkProgram, OneMoveEachWayAndTheChatIn3D) {
  Connect(true);
  CloseOptions(a_);
  CloseOptions(b_);
  // Each looks from its own side: White's second rank nearer the bottom of the host's screen,
  // Black's seventh nearer the bottom of the joining side's.
  {
    Probe host = a_.ReadProbe(false), join = b_.ReadProbe(false);
    EXPECT_GT(host.cells["e2"].second, host.cells["e7"].second);
    EXPECT_GT(join.cells["e7"].second, join.cells["e2"].second);
    b_.Picture("3d_join_black_side");
  }
  auto move = [](Program& p, const char* from, const char* to) {
    Probe probe = p.ReadProbe(false);
    const auto f = probe.cells[from], t = probe.cells[to];
    p.Click(f.first, f.second);
    // The X server hands the program the click, the steps and the second click in this order.
    for (int step = 1; step <= 4; ++step)
      p.Move(f.first + (t.first - f.first) * step / 4, f.second + (t.second - f.second) * step / 4);
    p.Click(t.first, t.second);
  };
  // Every figure of `p` has ended its walk: each stands upright on the square its game gives it.
  auto standing = [](Program& p) {
    Probe last;
    const bool ok = Await(p, [&](Probe& q) { return StandingFigures(last = q) == PlacementSquares(q["Board"]); });
    return ok ? ::testing::AssertionSuccess()
              : ::testing::AssertionFailure() << last["Board"] << ", the figures as " << StandingFigures(last);
  };
  // Pieces of the front rows, which nothing stands before in the view: a knight each, the joining
  // side looking from Black's.
  move(a_, "g1", "f3");
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["Board"].rfind(AfterNf3, 0) == 0 && p["SideToMove"] == "-1"; }, 60s))
      << b_.ReadProbe(false)["Board"] << " / " << a_.ReadProbe(false)["Board"];
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["IsThinking"] == "0"; }));
  ASSERT_TRUE(standing(b_));  // the peer's move animated
  b_.Picture("3d_join_nf3");
  move(b_, "g8", "f6");
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["Board"].rfind(AfterNf3Nf6, 0) == 0 && p["SideToMove"] == "1"; }, 60s))
      << a_.ReadProbe(false)["Board"];
  ASSERT_TRUE(standing(a_));
  Chat();
  // Frames drawn since the line arrived and the chat box closed: the pictures show both.
  a_.WaitFrames();
  b_.WaitFrames();
  a_.Picture("3d_host_chat");
  b_.Picture("3d_join");
  // A chat as long as the box holds arrives whole, in rows within the host's 3D view. Under the
  // sanitizers the short line's paths are enough: the rows are wrapped by the code that
  // NetworkGameTest.ALongChatIn3DWrapsWithinTheView runs there, and drawn as the one row above.
  if (UnderSanitizers) {
    Finish();
    return;
  }
  std::string longText;
  // (The box holds 200 characters; it is empty again since the line before was sent.)
  while (longText.size() + 6 <= 200) longText += "chess ";
  longText.pop_back();
  b_.Key(XK_n);
  Probe probe;
  ASSERT_TRUE(Await(b_, [&](Probe& p) { return (probe = p).controls["pNachricht"].visible; }));
  ASSERT_TRUE(b_.TypeInto("edNachricht", longText));
  b_.Click(probe.controls["bMsgSend"].centreX(), probe.controls["bMsgSend"].centreY());
  ASSERT_TRUE(Await(a_, [&](Probe& p) { return p["LastNotice"] == longText; })) << a_.ReadProbe(false)["LastNotice"];
  a_.WaitFrames();
  a_.Picture("3d_host_long_chat");
  Finish();
}

// The host changes its colour in the options panel before any move and the joining side is told;
// then it chooses again with the panel open, and the joining side, still White, plays 1.e4
// meanwhile. The move counts on both boards; the change, which it overtook, does not, and the host
// is told so at the close. Both go on with one game, each moving its own colour.
TEST_F(NetworkProgram, AColourChangeTheFirstMoveOvertakesKeepsOneGame) {
  Connect(false, true);
  CloseOptions(b_);
  // "White" for the opponent: the host plays Black, the joining side is told it plays White.
  OptionsPanel hostOptions(a_);
  Probe probe = hostOptions.Choose(a_.ReadProbe(false), "cbGameMode", 0);
  CloseOptions(a_);
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p.controls["cbGameMode"].index == 1; })) << "not told it plays White";

  // "Black" for the opponent again, the panel still open, while the joining side plays 1.e4.
  probe = hostOptions.Open();
  probe = hostOptions.Choose(probe, "cbGameMode", 1);
  DragSquares(b_, "e2", "e4", false);
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["Moves"] == "35-55"; }))
      << "the host dropped 1.e4: " << a_.ReadProbe(false)["Moves"] << "\n" << a_.Output();
  CloseOptions(a_);
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["LastNotice"] == "Colours kept: a move was played"; }))
      << a_.ReadProbe(false)["LastNotice"];
  probe = a_.ReadProbe(false);
  EXPECT_EQ(probe.controls["cbGameMode"].index, 0) << "the host's list shows the colours of the game";
  a_.Picture("colours_kept");

  // The host answers as Black, from Black's side of its board; both move lists and boards alike.
  DragSquares(a_, "e7", "e5", true);
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["Moves"] == "35-55 85-65"; }))
      << b_.ReadProbe(false)["Moves"] << " / " << a_.ReadProbe(false)["Moves"];
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["Moves"] == "35-55 85-65" && p["SideToMove"] == "1"; }));
  EXPECT_EQ(a_.ReadProbe(false)["Board"], b_.ReadProbe(false)["Board"]);
  EXPECT_EQ(b_.ReadProbe(false).controls["cbGameMode"].index, 1) << "the joining side still plays White";
  b_.Picture("one_game");
  Finish();
}

// The host sits in its options panel with a box open (Connect pressed without an address) when
// the joining side comes: the joiner's move meanwhile is refused; once the box is closed the
// host's colours arrive and both play one game, their move lists alike; the chat goes by Enter.
TEST_F(NetworkProgram, TheJoinersEarlyMoveWaitsForTheHostsColours) {
  const int port = FreePort();
  const std::string settings =
      "[Software\\Korvane\\30]\nNetPort=" + std::to_string(port) + "\nAskLowFrameRate=0\nEnvironment=0\nGrafikMode=0\n";
  a_.WriteSettings(settings);
  b_.WriteSettings(settings);
  ASSERT_TRUE(a_.Start()) << a_.Output();
  ASSERT_TRUE(b_.Start()) << b_.Output();
  ASSERT_EQ(a_.WaitPlaying()["Mode3D"], "0");
  ASSERT_EQ(b_.WaitPlaying()["Mode3D"], "0");

  a_.Key(XK_F3);
  Probe probe;
  ASSERT_TRUE(Await(a_, [&](Probe& p) { return (probe = p).controls["btNTStart"].visible; }));
  a_.Click(probe.controls["btNTStart"].centreX(), probe.controls["btNTStart"].centreY());
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }));
  a_.Click(probe.controls["btNTConnect"].centreX(), probe.controls["btNTConnect"].centreY());
  ASSERT_TRUE(Await(a_, [](Probe& p) { return !p.modal.empty(); })) << "no box at the host";

  b_.Key(XK_F3);
  ASSERT_TRUE(Await(b_, [&](Probe& p) { return (probe = p).controls["edIPAdresse"].visible; }));
  b_.Click(probe.controls["edIPAdresse"].centreX(), probe.controls["edIPAdresse"].centreY());
  ASSERT_TRUE(b_.TypeInto("edIPAdresse", "127.0.0.1"));
  b_.Click(probe.controls["btNTConnect"].centreX(), probe.controls["btNTConnect"].centreY());
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p["NetworkStatusText"] == "Waiting for the host's colours"; }))
      << b_.ReadProbe(false)["NetworkStatusText"] << b_.Output();
  CloseOptions(b_);
  // By its own settings B would play White: it tries 1. e4. Opening its options panel afterwards
  // shows when the drag has been handled.
  DragSquares(b_, "e2", "e4", false);
  b_.Key(XK_F3);
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p.controls["pOptionen"].visible; }));
  probe = b_.ReadProbe(false);
  EXPECT_EQ(probe["Moves"], "") << "a move before the host's colours";
  EXPECT_EQ(probe.controls["lbNetworkgame"].text, "Waiting for the host's colours");
  b_.Picture("waiting_for_colours");
  CloseOptions(b_);

  // The host's box closed: its loop runs and its colours go out (it plays White).
  a_.Key(XK_Return);
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p.modal.empty() && p["NetworkStatusText"] == "Connected"; }))
      << a_.Output();
  ASSERT_TRUE(Await(b_, [](Probe& p) {
    return p["NetworkStatusText"] == "Connected" && p.controls["cbGameMode"].index == 0;
  })) << b_.Output();
  EXPECT_EQ(b_.ReadProbe(false)["Moves"], "");
  CloseOptions(a_);

  struct Step {
    Program* side;
    const char *from, *to;
    bool flipped;
    const char* moves;  // both move lists afterwards
  };
  const Step steps[] = {
      {&a_, "e2", "e4", false, "35-55"},
      {&b_, "e7", "e5", true, "35-55 85-65"},
      {&a_, "g1", "f3", false, "35-55 85-65 27-46"},
      {&b_, "b8", "c6", true, "35-55 85-65 27-46 92-73"},
  };
  // Under the sanitizers one move each way: the later ones take the same paths again.
  for (const Step& step : steps) {
    if (UnderSanitizers && &step - steps >= 2) break;
    SCOPED_TRACE(step.moves);
    Program& other = step.side == &a_ ? b_ : a_;
    DragSquares(*step.side, step.from, step.to, step.flipped);
    ASSERT_TRUE(Await(other, [&](Probe& p) { return p["Moves"] == step.moves; }))
        << other.ReadProbe(false)["Moves"] << " / " << step.side->ReadProbe(false)["Moves"];
    EXPECT_EQ(step.side->ReadProbe(false)["Moves"], step.moves);
  }
  Probe host = a_.ReadProbe(false), joiner = b_.ReadProbe(false);
  EXPECT_EQ(host["Board"], joiner["Board"]);
  b_.Picture("same_game");

  // Enter sends the chat line.
  b_.Key(XK_n);
  ASSERT_TRUE(Await(b_, [](Probe& p) { return p.controls["pNachricht"].visible; }));
  ASSERT_TRUE(b_.TypeInto("edNachricht", "Good game"));
  b_.Key(XK_Return);
  ASSERT_TRUE(Await(a_, [](Probe& p) { return p["LastNotice"] == "Good game"; })) << a_.Output();
  EXPECT_FALSE(b_.ReadProbe(false).controls["pNachricht"].visible);
  a_.Picture("chat_by_enter");
  Finish();
}

// Create on a NetBind that names no address of this computer: nothing listens, a box over the
// window says why, the status stays "Not started", and the close keeps the player's text.
TEST(NetworkProgramAlone, ACreateThatHostsNowhereSaysWhyInABox) {
  Program chess("net_refused");
  const int port = FreePort();
  chess.WriteSettings("[Software\\Korvane\\30]\nNetPort=" + std::to_string(port) +
                      "\nNetBind=::1\nAskLowFrameRate=0\nEnvironment=0\nGrafikMode=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  ASSERT_EQ(chess.WaitPlaying()["Mode3D"], "0");
  chess.Key(XK_F3);
  Probe probe;
  ASSERT_TRUE(Await(chess, [&](Probe& p) { return (probe = p).controls["btNTStart"].visible; }));
  chess.Click(probe.controls["btNTStart"].centreX(), probe.controls["btNTStart"].centreY());
  ASSERT_TRUE(Await(chess, [&](Probe& p) { return !(probe = p).modal.empty(); })) << "no box";
  EXPECT_EQ(probe.modal.front().rfind("MessageBox Game could not be hosted", 0), 0u) << probe.modal.front();
  EXPECT_NE(probe.modal.front().find("\"::1\""), std::string::npos) << probe.modal.front();
  EXPECT_TRUE(PortFreeOnEveryAddress(port)) << "something listens on port " << port;
  chess.Picture("create_refused");
  chess.Key(XK_Return);
  ASSERT_TRUE(Await(chess, [](Probe& p) {
    return p.modal.empty() && p["NetworkStatusText"] == "Not started" && !p.controls["btNTStart"].down;
  }));
  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
  std::ifstream in(chess.Home() / "korvane.ini");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "NetBind=::1"), 1) << "the player's text kept";
}

}  // namespace
}  // namespace korvane::test
