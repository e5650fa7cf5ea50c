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
  ASSERT_TRUE(Program::WaitFor([&] { return (chat = chess.ReadProbe().controls["pNachricht"]).visible; }))
      << "N did not open the chat panel";
  // Right of its buttons, below the edit box, the panel shows its background picture, each row
  // one colour, where the view showed the board. Where it stands once drawn (it is centred after
  // it became visible).
  auto body = [&] {
    ProbedControl r = chat;
    r.left += 275, r.width -= 280, r.top += 70, r.height -= 75;
    return r;
  };
  QImage shown;
  chess.WaitForPicture("chat_shown", [&](const QImage& shot) {
    chat = chess.ReadProbe().controls["pNachricht"];
    return chat.visible && RowsUniform(shot, body()) > 0.99;
  }, shown);
  ASSERT_TRUE(chat.visible);
  EXPECT_GT(RowsUniform(shown, body()), 0.99) << "the panel is not seen over the view";
  EXPECT_GT(Difference(before, shown, chat), 10.0);

  // A right-button drag beside the panel turns the camera: the view renders on, the panel stays.
  // The program reads the button and the pointer once a pass (after a frame): the button is held
  // and the pointer moved on in steps until the camera has turned (the probe's e2 has moved),
  // however slow the frames are.
  const auto e2 = chess.ReadProbe().cells["e2"];
  chess.Press(3, true);
  int step = 0;
  EXPECT_TRUE(Program::RetryUntil([&] { chess.Move(view.left + 200 - 15 * (++step % 9), view.top + 100); },
                                  [&] { return chess.ReadProbe().cells["e2"] != e2; }, 300ms))
      << "the camera did not turn";
  chess.Press(3, false);
  chess.WaitCameraSettled();
  ProbedControl top = view;
  top.height = chat.top - view.top - 10;
  QImage turned;
  chess.WaitForPicture("chat_view_turned", [&](const QImage& shot) { return Difference(shown, shot, top) > 3.0; },
                       turned);
  EXPECT_GT(Difference(shown, turned, top), 3.0) << "the view stood still";
  EXPECT_LT(Difference(shown, turned, body()), 0.5) << "the panel changed with the view";

  chess.Key(XK_Escape);
  ASSERT_TRUE(Program::WaitFor([&] { return !chess.ReadProbe().controls["pNachricht"].visible; }))
      << "Esc did not close the chat panel";
  QImage hidden;
  chess.WaitForPicture("chat_hidden", [&](const QImage& shot) { return RowsUniform(shot, body()) < 0.9; }, hidden);
  EXPECT_LT(RowsUniform(hidden, body()), 0.9) << "the panel's picture stayed on the view";

  chess.CloseWindow();
  EXPECT_EQ(chess.WaitForEnd(), 0) << chess.Output();
}

}  // namespace
}  // namespace korvane::test
