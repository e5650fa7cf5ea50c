// The panels that open over the 3D view, as a player sees them: the chat panel (N) stands over the
// view, which renders on around it, and Esc takes it away again.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/program_fixture.h"

namespace korvane::test {
namespace {

// Mean difference of two pictures over a rectangle, 0 to 255.
double Difference(const QImage& a, const QImage& b, const ProbedControl& r) {
  double sum = 0;
  int n = 0;
  for (int y = r.top; y < r.top + r.height; y += 2)
    for (int x = r.left; x < r.left + r.width; x += 2) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
      ++n;
    }
  return n ? sum / (3.0 * n) : 0;
}

// The share of a rectangle's pixels that have the colour of the first pixel of their row (the
// panels' background picture shades from top to bottom, each row one colour).
double RowsUniform(const QImage& image, const ProbedControl& r) {
  int same = 0, n = 0;
  for (int y = r.top; y < r.top + r.height; ++y) {
    const QRgb first = image.pixel(r.left, y);
    for (int x = r.left; x < r.left + r.width; ++x) {
      same += image.pixel(x, y) == first;
      ++n;
    }
  }
  return n ? double(same) / n : 0;
}

TEST(ProgramPanels, TheChatPanelStandsOverTheThreeDViewWhichRendersOn) {
  Program chess("panels");
  chess.WriteSettings("[Software\\Korvane\\30]\nAskLowFrameRate=0\n");
  ASSERT_TRUE(chess.Start()) << chess.Output();
  Probe probe = chess.WaitPlaying();
  ASSERT_EQ(probe["Mode3D"], "1") << chess.Output();
  const ProbedControl view = probe.controls["pOut"];
  chess.WaitCameraSettled();
  chess.Move(view.left + 200, view.top + 100);
  const QImage before = chess.Picture("chat_before");

  chess.Key(XK_n);
  ProbedControl chat;
  ASSERT_TRUE(Program::WaitFor([&] { return (chat = chess.ReadProbe().controls["pNachricht"]).visible; }, 10s));
  std::this_thread::sleep_for(500ms);
  // Where the panel stands once shown (it is centred after it became visible).
  chat = chess.ReadProbe().controls["pNachricht"];
  ASSERT_TRUE(chat.visible);
  const QImage shown = chess.Picture("chat_shown");
  // Right of its buttons, below the edit box, the panel shows its background picture, each row
  // one colour, where the view showed the board.
  ProbedControl body = chat;
  body.left += 275, body.width -= 280, body.top += 70, body.height -= 75;
  EXPECT_GT(RowsUniform(shown, body), 0.99) << "the panel is not seen over the view";
  EXPECT_GT(Difference(before, shown, chat), 10.0);

  // A right-button drag beside the panel turns the camera: the view renders on, the panel stays.
  // The program reads the button and the pointer once a pass (after a frame): each step is held
  // long enough for a slow frame to see it.
  chess.Press(3, true);
  std::this_thread::sleep_for(300ms);
  for (int step = 1; step <= 8; ++step) {
    chess.Move(view.left + 200 - 15 * step, view.top + 100);
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(300ms);
  chess.Press(3, false);
  std::this_thread::sleep_for(700ms);
  const QImage turned = chess.Picture("chat_view_turned");
  ProbedControl top = view;
  top.height = chat.top - view.top - 10;
  EXPECT_GT(Difference(shown, turned, top), 3.0) << "the view stood still";
  EXPECT_LT(Difference(shown, turned, body), 0.5) << "the panel changed with the view";

  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !chess.ReadProbe().controls["pNachricht"].visible; }, 10s));
  std::this_thread::sleep_for(500ms);
  const QImage hidden = chess.Picture("chat_hidden");
  EXPECT_LT(RowsUniform(hidden, body), 0.9) << "the panel's picture stayed on the view";

  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
