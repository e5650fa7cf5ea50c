// The older program's camera as a player turns it with the right button, from a first start
// with no settings under a window manager: the look ends at the release wherever the pointer
// is, also over the control panel, and Home then gives back the first view's very picture.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include "tests/app/scenario_support.h"
#include "tests/d3d8_app/older_program.h"
#include "tests/support/sanitized.h"

namespace korvane::test {
namespace {

using ScreenPoint = std::pair<int, int>;

// The 3D view's pixels that differ between two pictures by more than a trace in any channel.
int DifferingPixels(const QImage& a, const QImage& b, const ProbedControl& view) {
  int differing = 0;
  for (int y = view.top; y < view.top + view.height; ++y)
    for (int x = view.left; x < view.left + view.width; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
      if (d > 24) ++differing;
    }
  return differing;
}

// A right-button look: pressed at `from`, moved to `to` in steps as a hand moves, released there.
// Each step within the view is drawn before the next, as frames pass under a hand's moves.
void Look(Program& older, const ProbedControl& view, ScreenPoint from, ScreenPoint to) {
  older.Move(from.first, from.second);
  older.WaitPointerDrawn(from.first, from.second);
  older.Press(3, true);
  for (int i = 1; i <= 8; ++i) {
    const int x = from.first + (to.first - from.first) * i / 8, y = from.second + (to.second - from.second) * i / 8;
    older.Move(x, y);
    if (x < view.left + view.width - 8 && i < 8) older.WaitPointerDrawn(x, y);
  }
  older.Press(3, false);
}

// After the release the camera comes to rest and stays: e2 where it was a second and five
// seconds later, with the pointer still.
void ExpectCameraStandsStill(Program& older, const std::string& look) {
  older.WaitFrames(5);  // the release taken
  ASSERT_TRUE(older.WaitProbe([](Probe& p) { return p["CameraMoving"] == "0"; }, HangBound,
                              korvane::test::SourcePlace::current(), false))
      << "the camera keeps moving after " << look;
  const ScreenPoint e2 = older.ReadProbe(false).cells["e2"];
  for (const auto pause : {1s, 4s}) {
    std::this_thread::sleep_for(pause);
    older.WaitFrames(5);
    Probe probe = older.ReadProbe(false);
    EXPECT_EQ(probe.cells["e2"], e2) << "the board turned on after " << look;
    EXPECT_EQ(probe["CameraMoving"], "0") << look;
  }
}

// The view with the pointer resting on the control panel's foot, the camera settled.
QImage RestingView(Program& older, ScreenPoint rest, const std::string& step, Probe& probe) {
  older.Move(rest.first, rest.second);
  older.WaitPointerDrawn(rest.first, rest.second);
  older.WaitCameraSettled();
  probe = older.ReadProbe();
  return older.Picture(step);
}

// A plain look within the view, and a spin released over the control panel (the pointer comes
// round the view's edge on the way): each stops at the release, and Home shows the start view
// again, cell for cell and pixel for pixel.
TEST(OlderProgramLook, ALookEndsAtTheReleaseAndHomeGivesBackTheFirstView) {
  Program older("d3d8_look", "chess-d3d8");
  ASSERT_TRUE(older.StartWindowManager());
  ASSERT_TRUE(older.Start()) << older.Output();
  ASSERT_EQ(older.WaitPlaying()["Mode3D"], "1") << "3D is not available here";
  QImage shot;
  ASSERT_TRUE(older.WaitForPicture("table", TableSceneShown, shot)) << "the table scene never showed";
  DismissMessageBoxes(older);
  Probe probe = older.ReadProbe();
  const ProbedControl view = probe.controls["pOut"], panel = probe.controls["pControl"];
  ASSERT_EQ(view.left + view.width, panel.left) << "the panel lies right of the view";
  const ScreenPoint rest{panel.centreX(), panel.top + panel.height - 12};
  Probe start;
  const QImage first = RestingView(older, rest, "start", start);
  ASSERT_EQ(start.cells.size(), 64u);

  const int y = view.top + view.height / 2;
  const struct {
    const char* name;
    ScreenPoint from, to;
  } looks[] = {
      {"a look of 150 pixels", {view.left + view.width / 2 - 75, y}, {view.left + view.width / 2 + 75, y}},
      {"a look released over the control panel", {view.left + view.width - 200, y}, {panel.centreX(), y}},
  };
  for (const auto& look : looks) {
    // Under the sanitizers only the look over the panel: it passes the plain look's steps too.
    if (korvane::test::UnderSanitizers && &look == looks) continue;
    SCOPED_TRACE(look.name);
    DismissMessageBoxes(older);
    Look(older, view, look.from, look.to);
    ExpectCameraStandsStill(older, look.name);
    EXPECT_NE(older.ReadProbe(false).cells["e2"], start.cells["e2"]) << "the look turned nothing";
    older.Picture(std::string("looked_") + (&look == looks ? "plain" : "over_panel"));
    older.Key(XK_Home);
    Probe home;
    const QImage back = RestingView(older, rest, std::string("home_") + (&look == looks ? "plain" : "over_panel"), home);
    EXPECT_EQ(home.cells, start.cells) << "Home puts the camera elsewhere";
    // The clocks and the pointer lie outside the view; the scene holds still at the start.
    EXPECT_LE(DifferingPixels(first, back, view), view.width * view.height / 1000) << "Home's picture differs";
  }
}

}  // namespace
}  // namespace korvane::test
