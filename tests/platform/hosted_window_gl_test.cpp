// A native window hosted by a windowed control (as the 3D device's GL window is): it covers the
// client area, follows size and visibility, and its input reaches the control as messages.
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

using namespace korvane::vcl;

namespace {

struct HostedWindow : ::testing::Test {
  TForm form{nullptr};
  TPanel* panel = nullptr;
  std::unique_ptr<QWindow> window = std::make_unique<QWindow>();
  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(20, 10, 160, 120);
    panel->HostWindow(window.get());
    form.Show();
    form.Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), korvane::test::WaitBoundMs()));
  }
  void TearDown() override { Application->OnMessage = nullptr; }
};

TEST_F(HostedWindow, CoversTheClientAreaAndFollowsSizeAndVisibility) {
  EXPECT_EQ(panel->HostedWindow(), window.get());
  EXPECT_EQ(window->size(), QSize(160, 120));
  // The native window follows through the X server, so the test waits for it.
  auto settles = [](auto done) {
    return QTest::qWaitFor([&] {
      Application->ProcessMessages();
      return done();
    }, korvane::test::WaitBoundMs());
  };
  panel->SetBounds(0, 0, 250, 90);
  EXPECT_TRUE(settles([&] { return window->size() == QSize(250, 90); })) << window->width() << "x" << window->height();
  panel->SetVisible(false);
  EXPECT_TRUE(settles([&] { return !window->isVisible(); }));
  panel->SetVisible(true);
  EXPECT_TRUE(settles([&] { return window->isVisible(); }));
}

TEST_F(HostedWindow, MouseWheelAndKeysBecomeTheControlsMessagesAfterOnMessage) {
  std::vector<std::string> seen;
  Application->OnMessage = [&](TMsg& msg, bool&) {
    if (msg.hwnd == panel->Handle() && msg.message == WM_LBUTTONDOWN) seen.push_back("OnMessage down");
  };
  panel->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    seen.push_back(std::string(b == mbRight ? "right " : "left ") + std::to_string(x) + "," + std::to_string(y));
  };
  panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { seen.push_back("up"); };
  panel->OnKeyDown = [&](TObject*, Word& key, TShiftState) { seen.push_back("key " + std::to_string(key)); };
  QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
  QTest::mousePress(window.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
  QTest::keyClick(window.get(), Qt::Key_Left);
  EXPECT_EQ(seen, (std::vector<std::string>{"OnMessage down", "left 30,40", "up", "right 5,6", "key 37"}));
  // The right button goes up again: the application would count it held in later tests' clicks.
  QTest::mouseRelease(window.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 6));

  int wheel = 0;
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message == WM_MOUSEWHEEL) { wheel = HIWORD(msg.wParam) == 120 ? 1 : -1; handled = true; }
  };
  QWheelEvent we(QPointF(10, 10), window->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(window.get(), &we);
  EXPECT_EQ(wheel, 1);
}

TEST_F(HostedWindow, TheWindowOutlivesItsHostAndCanBeRehosted) {
  delete panel;  // the window is let go of, not deleted with the panel
  EXPECT_EQ(window->parent(), nullptr);
  EXPECT_FALSE(window->isVisible());
  auto* other = new TPanel(&form);
  other->SetParent(&form);
  other->SetBounds(0, 0, 100, 50);
  other->HostWindow(window.get());
  Application->ProcessMessages();
  EXPECT_EQ(window->size(), QSize(100, 50));
  other->HostWindow(nullptr);
  EXPECT_EQ(other->HostedWindow(), nullptr);
  EXPECT_EQ(window->parent(), nullptr);
}

}  // namespace
