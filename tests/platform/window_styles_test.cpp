// Windowed controls: move messages, window re-creation and its style bits, the 3D look, hit
// tests that drag or size a control, the size grip and the fixed system metrics.
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

namespace korvane::vcl {

namespace {

// Logs window messages and hook calls; answers WM_NCHITTEST with `hit`.
class StyleProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> log;
  LRESULT hit = HTCLIENT;
  // Starts at a point no test expects, so a hit test that never came would be noticed.
  TPoint hitPoint{-1, -1};
  DWORD exStyle = 0;

  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_MOVE:
        // The halves are unsigned 16-bit values; the cast to short brings back negative positions,
        // 0xFFFB becoming -5.
        log.push_back("move " + std::to_string(short(LOWORD(m.LParam))) + "," +
                      std::to_string(short(HIWORD(m.LParam))));
        break;
      case WM_SIZE: log.push_back("size"); break;
      case WM_LBUTTONDOWN: log.push_back("down"); break;
      case CM_RECREATEWND: log.push_back("recreated"); break;
      case CM_CTL3DCHANGED: log.push_back("ctl3d"); break;
      case WM_NCHITTEST:
        // Hit tests carry screen coordinates, so they are converted before tests compare them with
        // points in the control.
        hitPoint = ScreenToClient({short(LOWORD(m.LParam)), short(HIWORD(m.LParam))});
        m.Result = hit;
        // Returns before the base class, which therefore cannot replace the chosen answer.
        return;
      default: break;
    }
    TCustomControl::Dispatch(m);
  }

 protected:
  // Only logs, as does DestroyWnd: neither calls the base version.
  void CreateWnd() override { log.push_back("create"); }
  void DestroyWnd() override { log.push_back("destroy"); }
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    // Added after the base class has filled the parameters, so its own bits are kept.
    p.ExStyle |= exStyle;
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(ClientRect());
  }
};

struct WindowStyles : ::testing::Test {
  TForm form{nullptr};
  StyleProbe* probe = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    probe = new StyleProbe(&form);
    probe->SetParent(&form);
    probe->SetBounds(20, 30, 100, 80);
    form.Show();
    Application->ProcessMessages();
    // Creating and showing the control logs messages too; clearing them lets each test start from
    // an empty log.
    probe->log.clear();
  }
};

TEST_F(WindowStyles, MovingSendsOneMoveMessageAndSizingOnlyASizeMessage) {
  // Each case starts from the bounds the one before left behind. When both change, the size
  // message comes before the move, and unchanged bounds send nothing.
  struct Case {
    TRect bounds;
    std::vector<std::string> expected;
  } cases[] = {
      {Bounds(25, 30, 100, 80), {"move 25,30"}},
      {Bounds(25, 30, 120, 90), {"size"}},
      {Bounds(5, 6, 50, 40), {"size", "move 5,6"}},
      {Bounds(5, 6, 50, 40), {}},
  };
  for (const Case& c : cases) {
    probe->log.clear();
    probe->SetBoundsRect(c.bounds);
    EXPECT_EQ(probe->log, c.expected) << c.bounds.Left << "," << c.bounds.Top;
  }
}

TEST_F(WindowStyles, RecreateRunsTheHooksOnceAndKeepsWidgetChildrenFocusAndPicture) {
  auto* child = new StyleProbe(&form);
  child->SetParent(probe);
  child->SetBounds(2, 2, 10, 10);
  // Paints the red that is looked for at (50, 50) after the re-creation; the small child at (2, 2)
  // does not cover that point.
  probe->Repaint();
  probe->SetFocus();
  Application->ProcessMessages();
  ASSERT_TRUE(probe->Focused());
  QWidget* widget = probe->Widget();
  HWND handle = probe->Handle();
  probe->log.clear();
  child->log.clear();

  probe->RecreateWnd();
  EXPECT_EQ(probe->log, (std::vector<std::string>{"destroy", "create", "recreated"}));
  EXPECT_TRUE(child->log.empty());
  // Widget and handle stay the same, so pointers and handles held elsewhere remain valid.
  EXPECT_EQ(probe->Widget(), widget);
  EXPECT_EQ(probe->Handle(), handle);
  EXPECT_EQ(child->Parent(), probe);
  EXPECT_TRUE(probe->Focused());
  EXPECT_EQ(probe->Canvas()->Pixels(50, 50), clRed);
}

TEST_F(WindowStyles, GetWindowLongReadsTheCreateParams) {
  // Set after the window was created and without re-creating it, yet the next read must show it.
  probe->exStyle = WS_EX_CLIENTEDGE;
  EXPECT_EQ(GetWindowLong(probe->Handle(), GWL_EXSTYLE), std::int32_t(WS_EX_CLIENTEDGE));
  const std::int32_t style = GetWindowLong(probe->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & std::int32_t(WS_CHILD));
  EXPECT_TRUE(style & std::int32_t(WS_VISIBLE));
  EXPECT_FALSE(GetWindowLong(form.Handle(), GWL_STYLE) & std::int32_t(WS_CHILD));
  probe->Hide();
  EXPECT_FALSE(GetWindowLong(probe->Handle(), GWL_STYLE) & std::int32_t(WS_VISIBLE));
  // An index that is not supported and a null handle both give 0, so 0 alone does not tell the two
  // apart.
  EXPECT_EQ(GetWindowLong(probe->Handle(), 0), 0);
  EXPECT_EQ(GetWindowLong(nullptr, GWL_STYLE), 0);
}

TEST_F(WindowStyles, Ctl3DFollowsTheParentUntilSetOnTheChild) {
  auto* child = new StyleProbe(&form);
  child->SetParent(probe);
  EXPECT_TRUE(child->Ctl3D());
  EXPECT_TRUE(child->ParentCtl3D());

  // A value of its own cuts the control off from its parent, while a child that still follows
  // takes the value over and is told once.
  probe->SetCtl3D(false);
  EXPECT_FALSE(probe->ParentCtl3D());
  EXPECT_FALSE(child->Ctl3D());
  EXPECT_EQ(child->log, std::vector<std::string>{"ctl3d"});

  child->SetCtl3D(true);
  EXPECT_FALSE(child->ParentCtl3D());
  // Changes the parent both ways to show that the child now keeps its own value.
  probe->SetCtl3D(true);
  probe->SetCtl3D(false);
  EXPECT_TRUE(child->Ctl3D());

  // Following again takes the parent's current value at once, here false.
  child->SetParentCtl3D(true);
  EXPECT_FALSE(child->Ctl3D());
}

TEST_F(WindowStyles, AHitTestAnswerDragsOrSizesTheControl) {
  // The mouse goes from (40, 50) to (47, 45), so by +7 and -5. For the top left corner, left
  // becomes 27 and top 25, while the width shrinks to 93 and the height grows to 85, so the
  // opposite corner stays put.
  struct Case {
    LRESULT hit;
    TRect expected;
    std::vector<std::string> log;
  } cases[] = {
      {HTCLIENT, Bounds(20, 30, 100, 80), {"down"}},
      {HTNOWHERE, Bounds(20, 30, 100, 80), {"down"}},
      {HTCAPTION, Bounds(27, 25, 100, 80), {"move 27,25"}},
      {HTRIGHT, Bounds(20, 30, 107, 80), {"size"}},
      {HTBOTTOM, Bounds(20, 30, 100, 75), {"size"}},
      {HTTOPLEFT, Bounds(27, 25, 93, 85), {"size", "move 27,25"}},
      {HTBOTTOMRIGHT, Bounds(20, 30, 107, 75), {"size"}},
  };
  for (const Case& c : cases) {
    probe->SetBounds(20, 30, 100, 80);
    probe->hit = c.hit;
    probe->log.clear();
    QTest::mousePress(probe->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    EXPECT_EQ(probe->hitPoint, (TPoint{40, 50})) << c.hit;
    QTest::mouseRelease(probe->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(47, 45));
    EXPECT_EQ(probe->BoundsRect(), c.expected) << c.hit;
    // A drag or sizing answer uses up the press: "down" is logged only for the two answers that do
    // neither.
    EXPECT_EQ(probe->log, c.log) << c.hit;
  }
}

TEST(SizeGrip, DrawsDiagonalLinesInTheLowerRightCorner) {
  TBitmap bmp;
  bmp.SetSize(20, 20);
  bmp.Canvas()->Brush()->SetColor(clWhite);
  bmp.Canvas()->FillRect(Rect(0, 0, 20, 20));
  const TRect r = Rect(3, 3, 20, 20);
  // The wrong kind of control is refused and must leave the bitmap untouched, which the next line
  // checks.
  EXPECT_FALSE(DrawFrameControl(bmp.Canvas(), r, 1, DFCS_SCROLLSIZEGRIP));
  EXPECT_EQ(bmp.Canvas()->Pixels(19, 16), clWhite);
  ASSERT_TRUE(DrawFrameControl(bmp.Canvas(), r, DFC_SCROLL, DFCS_SCROLLSIZEGRIP));
  // System colours are converted to plain RGB first, since that is what the pixels hold.
  const TColor light = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
  // The first pair: one light line, then two shadow lines nearer the corner.
  EXPECT_EQ(bmp.Canvas()->Pixels(19, 16), light);
  // On each diagonal x + y is constant: 35 is light, 36 and 37 are shadow, and the corner pixel at
  // 38 stays white.
  EXPECT_EQ(bmp.Canvas()->Pixels(18, 17), light);
  EXPECT_EQ(bmp.Canvas()->Pixels(19, 17), shadow);
  EXPECT_EQ(bmp.Canvas()->Pixels(18, 18), shadow);
  EXPECT_EQ(bmp.Canvas()->Pixels(19, 18), shadow);
  EXPECT_EQ(bmp.Canvas()->Pixels(19, 19), clWhite);
  EXPECT_EQ(bmp.Canvas()->Pixels(3, 3), clWhite);
}

TEST(SystemMetrics, ScrollBarSizesAreFixed) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 17);
  // An index without a fixed value is answered with 0.
  EXPECT_EQ(GetSystemMetrics(0), 0);
}

}  // namespace

}  // namespace korvane::vcl
