// The network game played end to end in 3D on both sides: A hosts and plays White, B joins and
// plays Black, every move made with the mouse on the cells of the 3D board. White's h-pawn walks
// to the last rank (1.h4 g5 2.hxg5 h6 3.gxh6 Bg7 4.hxg7 Nc6 5.gxh8) and becomes a knight chosen
// in the promotion dialog; B receives the move with its knight and shows the knight on h8. Then B
// starts a new game: both sides stand at the start again, still connected, and play on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <X11/keysym.h>

#include <fstream>
#include <functional>
#include <string>

#include "tests/app/program_fixture.h"
#include "tests/app/scenario_support.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

constexpr const char* StartPlacement = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";

// Reads `p`'s probe until `test` holds; without the figures' click points, which cost the program
// pick rays and only aim a move (MoveByMouse reads them).
bool WaitProbe(Program& p, const std::function<bool(Probe&)>& test, std::chrono::seconds deadline = 60s,
               const korvane::test::SourcePlace where = korvane::test::SourcePlace::current()) {
  return Program::WaitFor(
      [&] {
        Probe probe = p.ReadProbe(false);
        return test(probe);
      },
      deadline, where);
}

void ClickOn(Program& p, Probe& probe, const std::string& name) {
  const ProbedControl c = probe.controls[name];
  ASSERT_TRUE(c.found && c.visible) << name;
  p.Click(c.centreX(), c.centreY());
}

// The placement part of the probe's board.
std::string Placement(Probe& probe) { return probe["Board"].substr(0, probe["Board"].find(' ')); }

// How many figures the last probe of `p` listed on `square` (the probe's map keeps only one).
int FiguresOn(const Program& p, const std::string& square) {
  std::ifstream in(p.Home() / "probe.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.rfind("figure " + square + " ", 0) == 0;
  return count;
}

class ScenarioNetwork : public ::testing::Test {
 protected:
  // Both programs started in 3D, A hosting, B joined, both options panels closed again.
  void Connect() {
    const std::string settings = "[Software\\Korvane\\30]\nNetPort=" + std::to_string(FreePort()) +
                                 "\nAskLowFrameRate=0\n";
    host_.WriteSettings(settings);
    join_.WriteSettings(settings);
    ASSERT_TRUE(host_.Start()) << host_.Output();
    ASSERT_TRUE(join_.Start()) << join_.Output();
    ASSERT_EQ(host_.WaitPlaying()["Mode3D"], "1") << "3D is not available here: " << host_.Output();
    ASSERT_EQ(join_.WaitPlaying()["Mode3D"], "1") << join_.Output();
    host_.WaitCameraSettled();
    join_.WaitCameraSettled();

    OptionsPanel hostOptions(host_), joinOptions(join_);
    Probe probe = hostOptions.Open();
    ClickOn(host_, probe, "btNTStart");
    ASSERT_TRUE(WaitProbe(host_, [](Probe& p) { return p["NetworkStatusText"].rfind("Waiting for connection...", 0) == 0; }));

    probe = joinOptions.Open();
    ClickOn(join_, probe, "edIPAdresse");
    for (char c : std::string("127.0.0.1")) join_.Key(c == '.' ? XK_period : KeySym(c));
    ClickOn(join_, probe, "btNTConnect");
    for (Program* p : {&join_, &host_})
      ASSERT_TRUE(WaitProbe(*p, [](Probe& q) { return q["NetworkStatusText"] == "Connected" && q["NetworkGame"] == "1"; }))
          << p->Output();
    hostOptions.Close(host_.ReadProbe());
    joinOptions.Close(join_.ReadProbe());
    // Each camera raised, as a player raises it (Page Up), to see the board more from above: held
    // until the ranks stand a hundredth further apart on the screen than at the start (the start
    // view being high already, the camera's range ends a few hundredths above it), however slowly
    // the frames come. Each looks from its own side: the host (White) has e1 below, the joining
    // side (Black) e8. Black's start view stands higher still, where rising takes the eye away
    // faster than it opens the ranks: only the host's camera is raised.
    {
      Probe q = join_.ReadProbe();
      ASSERT_GT(q.cells["e8"].second - q.cells["e1"].second, 0) << "the joining side does not look from Black";
    }
    for (Program* p : {&host_}) {
      Probe q = p->ReadProbe();
      const int start = q.cells["e1"].second - q.cells["e8"].second;
      ASSERT_GT(start, 0) << "the probe gives no 3D board seen from White";
      int span = start;
      p->Hold(XK_Prior, true);
      const bool raised = WaitProbe(*p, [&](Probe& r) {
        span = r.cells["e1"].second - r.cells["e8"].second;
        return span * 100 >= start * 101;
      });
      p->Hold(XK_Prior, false);
      ASSERT_TRUE(raised) << "the camera did not rise: e1 to e8 " << span << " pixels, " << start << " at the start";
      p->WaitCameraSettled();
    }
  }

  // A move by the mouse on `p`'s 3D board: the figure taken up where a click takes it (the
  // probe's point near its top, where the player sees it), carried over the board in steps and
  // put down on the target cell. The take-up is checked as a player sees a piece lift: once the
  // 3D view has seen the pointer a step aside (the click before it is read), the figure is in
  // hand, or the click was lost and is made again; whether the move was made shows in the move
  // lists (BothHave).
  static ::testing::AssertionResult MoveByMouse(Program& p, const std::string& from, const std::string& to) {
    Probe probe = p.ReadProbe();
    auto a = probe.cells[from];
    const auto b = probe.cells[to];
    if (const auto f = probe.figures.find(from); f != probe.figures.end() && f->second.topX >= 0)
      a = {f->second.topX, f->second.topY};
    std::string held = "-";
    for (int click = 0; click < 3 && held == "-"; ++click) {
      const int step = click % 2 ? -2 : 2;  // another place each time, so the pointer's news is new
      const std::string aside = std::to_string(a.first + step) + "," + std::to_string(a.second + step);
      p.Click(a.first, a.second);
      p.Move(a.first + step, a.second + step);
      if (!p.WaitProbe([&](Probe& q) { return q["Pointer"] == aside && !(held = q["Held"]).empty(); }, HangBound,
                       korvane::test::SourcePlace::current(), false))
        return ::testing::AssertionFailure() << "the 3D view did not see the pointer at " << aside << "\n" << p.Output();
    }
    if (held != from) {
      p.Picture("taken_" + from);
      return ::testing::AssertionFailure() << "a click at " << a.first << "," << a.second << " on " << from
                                           << " left in hand: " << held;
    }
    for (int step = 1; step <= 4; ++step)
      p.Move(a.first + (b.first - a.first) * step / 4, a.second + (b.second - a.second) * step / 4);
    p.Click(b.first, b.second);
    return ::testing::AssertionSuccess();
  }

  // Waits until both sides list `moves` with `sideToMove` to move and nothing thinking; on failure
  // the move list of the side that lags.
  ::testing::AssertionResult BothHave(const std::string& moves, const std::string& sideToMove) {
    for (Program* p : {&host_, &join_}) {
      Probe last;
      if (!WaitProbe(*p, [&](Probe& q) {
            last = q;
            return q["Moves"] == moves && q["SideToMove"] == sideToMove && q["IsThinking"] == "0";
          }, 90s))
        return ::testing::AssertionFailure() << (p == &host_ ? "host" : "joining side") << " has \"" << last["Moves"]
                                             << "\" with " << last["SideToMove"] << " to move, not \"" << moves
                                             << "\"\n" << p->Output();
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until every figure on both boards has ended its walk: each stands upright on the square
  // its program's game gives it; on failure the board and the figures of the side that lags.
  ::testing::AssertionResult BothStand() {
    for (Program* p : {&host_, &join_}) {
      Probe last;
      if (!WaitProbe(*p, [&](Probe& q) { return StandingFigures(last = q) == PlacementSquares(q["Board"]); }))
        return ::testing::AssertionFailure() << (p == &host_ ? "host" : "joining side") << " has " << last["Board"]
                                             << " and its figures stand as " << StandingFigures(last);
    }
    return ::testing::AssertionSuccess();
  }

  Program host_{"network_host"}, join_{"network_join"};
};

TEST_F(ScenarioNetwork, APromotionToAKnightReachesThePeerAndTheJoiningSideStartsANewGame) {
  Connect();
  host_.Picture("connected");
  join_.Picture("connected");

  // 1.h4 g5 2.hxg5 h6 3.gxh6 Bg7 4.hxg7 Nc6, each side on its own board.
  struct Ply {
    bool white;
    const char* from;
    const char* to;
    const char* moves;
  };
  const Ply plies[] = {
      {true, "h2", "h4", "38-58"},
      {false, "g7", "g5", "38-58 87-67"},
      {true, "h4", "g5", "38-58 87-67 58-67"},
      {false, "h7", "h6", "38-58 87-67 58-67 88-78"},
      {true, "g5", "h6", "38-58 87-67 58-67 88-78 67-78"},
      {false, "f8", "g7", "38-58 87-67 58-67 88-78 67-78 96-87"},
      {true, "h6", "g7", "38-58 87-67 58-67 88-78 67-78 96-87 78-87"},
      {false, "b8", "c6", "38-58 87-67 58-67 88-78 67-78 96-87 78-87 92-73"},
  };
  for (const Ply& ply : plies) {
    ASSERT_TRUE(MoveByMouse(ply.white ? host_ : join_, ply.from, ply.to)) << ply.from << "-" << ply.to;
    ASSERT_TRUE(BothHave(ply.moves, ply.white ? "-1" : "1")) << ply.from << "-" << ply.to;
    ASSERT_TRUE(BothStand()) << ply.from << "-" << ply.to;  // the peer's figure has walked
  }
  const QImage beforePromotion = host_.Picture("before_promotion");
  join_.Picture("before_promotion");

  // 5.gxh8: the dialog asks the host for the piece; the knight is chosen.
  ASSERT_TRUE(MoveByMouse(host_, "g7", "h8"));
  Probe probe;
  ASSERT_TRUE(WaitProbe(host_, [&](Probe& p) { return !(probe = p).modal.empty(); })) << probe["Board"];
  EXPECT_EQ(probe.modal.front(), "TFWandleUm Umwandlung");
  // The dialog's picture once it is drawn: its knight button covers what the board showed there.
  ASSERT_TRUE(WaitProbe(host_, [&](Probe& p) { return (probe = p).controls["SpeedButton4"].visible; }));
  const ProbedControl knight = probe.controls["SpeedButton4"];
  QImage shot;
  ASSERT_TRUE(host_.WaitForPicture("promotion_dialog", [&](const QImage& image) {
    int changed = 0;
    for (int y = knight.top; y < knight.top + knight.height; ++y)
      for (int x = knight.left; x < knight.left + knight.width; ++x)
        changed += image.valid(x, y) && image.pixel(x, y) != beforePromotion.pixel(x, y);
    return changed * 4 >= knight.width * knight.height;
  }, shot)) << "the promotion dialog's knight button was not drawn";
  ClickOn(host_, probe, "SpeedButton4");
  const std::string promoted = "38-58 87-67 58-67 88-78 67-78 96-87 78-87 92-73 87-98=4";
  ASSERT_TRUE(BothHave(promoted, "-1"));
  // Both boards hold the knight on h8 and show its figure there, alone and upright.
  constexpr const char* AfterPromotion = "r1bqk1nN/pppppp2/2n5/8/8/8/PPPPPPP1/RNBQKBNR";
  for (Program* p : {&host_, &join_}) {
    ASSERT_TRUE(WaitProbe(*p, [&](Probe& q) {
      probe = q;
      return q.figures.count("h8") && q.figures["h8"].code == 4 && q.figures["h8"].up > 0.95f;
    })) << (p == &host_ ? "host" : "joining side") << ": the figure on h8 is "
        << (probe.figures.count("h8") ? std::to_string(probe.figures["h8"].code) : "none");
    EXPECT_EQ(Placement(probe), AfterPromotion);
    EXPECT_EQ(FiguresOn(*p, "h8"), 1);
    EXPECT_EQ(probe.figures.count("g7"), 0u) << "the pawn's figure stayed behind";
    EXPECT_EQ(probe.figures.size(), 28u);
  }
  ASSERT_TRUE(BothStand());  // the knight's walk at the peer
  host_.Picture("knight_on_h8");
  join_.Picture("knight_on_h8");
  EXPECT_EQ(join_.Output().find("dropped"), std::string::npos) << join_.Output();

  // B (Black, to move) starts a new game: asked first, since the game has started; A is told.
  const std::string objects = join_.ReadProbe()["Objects"];
  join_.Key(XK_F1);
  ASSERT_TRUE(WaitProbe(join_, [&](Probe& p) { return !(probe = p).modal.empty(); })) << "no question";
  EXPECT_EQ(probe.modal.front(), "TForm Start new game");
  join_.Key(XK_Return);  // "Yes" is the default button
  for (Program* p : {&join_, &host_}) {
    const bool host = p == &host_;
    ASSERT_TRUE(WaitProbe(*p, [&](Probe& q) {
      probe = q;
      return q.modal.empty() && q["Moves"].empty() && q.figures.size() == 32;
    })) << (host ? "host" : "joining side") << ": " << probe["Board"] << " moves " << probe["Moves"];
    EXPECT_EQ(probe["Board"], std::string(StartPlacement) + " w - - 0 1");
    EXPECT_EQ(probe["NetworkGame"], "1");
    EXPECT_EQ(probe["NetworkStatusText"], "Connected");
    EXPECT_EQ(probe["GameStarted"], "0");
    if (host) {
      EXPECT_EQ(probe["LastNotice"], "New game was started!");
    }
    // Only the host chooses the colours, also after a new game.
    EXPECT_EQ(probe.controls["cbGameMode"].enabled, host);
    // Every figure back on its square, upright ('?' where one is not); no knight left on h8.
    EXPECT_EQ(StandingFigures(probe), PlacementSquares(StartPlacement)) << (host ? "host" : "joining side");
  }
  EXPECT_EQ(join_.ReadProbe()["Objects"], objects) << "engine objects over a new game";
  ASSERT_TRUE(BothStand());
  host_.Picture("new_game");
  join_.Picture("new_game");

  // The connection holds and the colours stay: White (A) and Black (B) play on. Under the
  // sanitizers White's move alone: Black's takes the path its four moves above took.
  ASSERT_TRUE(MoveByMouse(host_, "g1", "f3"));
  ASSERT_TRUE(BothHave("27-46", "-1"));
  if (!UnderSanitizers) {
    ASSERT_TRUE(MoveByMouse(join_, "e7", "e5"));
    ASSERT_TRUE(BothHave("27-46 85-65", "1"));
  }
  ASSERT_TRUE(BothStand());
  host_.Picture("played_on");
  join_.Picture("played_on");

  for (Program* p : {&host_, &join_}) {
    const std::string output = p->Output();
    EXPECT_FALSE(ReportsFault(output)) << output;
  }
  // The host closes its program: B is told the connection ended, and closes too.
  host_.CloseWindow();
  EXPECT_EQ(host_.WaitForEnd(), 0) << host_.Output();
  EXPECT_TRUE(WaitProbe(join_, [&](Probe& p) {
    probe = p;
    return p["NetworkGame"] == "0" && p["NetworkStatusText"] == "Not started";
  })) << join_.Output();
  // What the network game held back is given back: the choice of the opponent and the move list.
  for (const char* name : {"cbOptGegner", "Notation"})
    EXPECT_TRUE(probe.controls[name].enabled) << name;
  join_.WaitFrames();  // the picture shows what the probe read
  join_.Picture("terminated");
  join_.CloseWindow();
  EXPECT_EQ(join_.WaitForEnd(), 0) << join_.Output();
}

}  // namespace
}  // namespace korvane::test
