// Progress bars: the value model, the redraw threshold, segment sizes and their pixels, the
// two-colour caption, and the slider use of the option windows.
#include <gtest/gtest.h>

#include <cmath>
#include <QImage>

#include <memory>

#include "platform/vcl/forms.h"
#include "widgets/meters.h"
#include "widgets/panels.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

TColor PixelAt(vcl::TWinControl* c, int x, int y) {
  const QRgb p = c->Picture()->pixel(x, y);
  return vcl::RGB(qRed(p), qGreen(p), qBlue(p));
}

struct MeterFixture : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknProgress* bar = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 300, 100);
    form.SetColor(vcl::clWhite);
    bar = new w::TSknProgress(&form);
    bar->SetParent(&form);
    form.Show();
    vcl::Application->ProcessMessages();
  }
};

TEST_F(MeterFixture, ValueModel) {
  bar->SetMinValue(10);
  bar->SetMaxValue(20);
  struct Case { int set, stored, position; };
  for (Case c : {Case{5, 10, 0}, Case{25, 20, 100}, Case{15, 15, 50}, Case{12, 12, 20}}) {
    bar->SetUserValue(c.set);
    EXPECT_EQ(bar->UserValue(), c.stored) << c.set;
    EXPECT_EQ(bar->Position(), c.position) << c.set;
  }
  const int draws = bar->DrawCount();
  bar->SetUserValue(12);
  EXPECT_EQ(bar->DrawCount(), draws);

  // MaxValue equal to MinValue is ignored; below it the ends swap.
  bar->SetMaxValue(10);
  EXPECT_EQ(bar->MaxValue(), 20);
  bar->SetMaxValue(5);
  EXPECT_EQ(bar->MinValue(), 5);
  EXPECT_EQ(bar->MaxValue(), 10);
  EXPECT_EQ(bar->UserValue(), 10);  // 12 fell outside: the new maximum

  bar->SetMinValue(1);
  bar->SetMaxValue(11);
  bar->SetUserValue(6);
  EXPECT_EQ(bar->Position(), 50);
  bar->SetPosition(0);
  bar->SetPosition(50);
  EXPECT_EQ(bar->UserValue(), 6);
  bar->SetPosition(300);
  EXPECT_EQ(bar->Position(), 100);
  EXPECT_EQ(bar->UserValue(), 11);
}

TEST_F(MeterFixture, DeltaSkipsSmallStepsButNotEndsOrPaints) {
  bar->SetStyle(w::pgBar);
  bar->SetDelta(2);
  bar->SetPosition(50);
  int d = bar->DrawCount();
  bar->SetPosition(51);
  EXPECT_EQ(bar->DrawCount(), d);
  bar->SetPosition(100);
  EXPECT_EQ(bar->DrawCount(), d + 1);
  bar->SetPosition(99);
  EXPECT_EQ(bar->DrawCount(), d + 1);
  bar->SetPosition(0);
  EXPECT_EQ(bar->DrawCount(), d + 2);
  bar->SetPosition(1);  // below Delta from 0
  EXPECT_EQ(bar->DrawCount(), d + 2);
  bar->Repaint();  // a paint draws whatever the threshold
  EXPECT_GT(bar->DrawCount(), d + 2);
}

TEST_F(MeterFixture, StyleDeltaAndZeroBarCount) {
  struct Case { int count, delta; };
  for (Case c : {Case{20, 2}, Case{250, 1}, Case{10, 5}, Case{0, 50}}) {
    bar->SetStyle(w::pgBar);
    bar->SmallBar()->SetBarCount(vcl::Byte(c.count));
    bar->SetStyle(w::pgSmallBarColor);
    EXPECT_EQ(bar->Delta(), c.delta) << c.count;
  }
  // A zero count is stored as 1, so segment sizes and the auto-size never divide by zero.
  EXPECT_EQ(bar->SmallBar()->BarCount(), 1);
  bar->Repaint();
  bar->SetDelta(0);
  EXPECT_EQ(bar->Delta(), 1);
}

TEST_F(MeterFixture, SegmentAutoSizeKeepsAWholeNumberOfSegments) {
  bar->SetBounds(0, 0, 164, 20);
  bar->Bevel()->SetStyleOuter(w::bvLowered);  // one ring of 1 pixel: 2 in all
  bar->SmallBar()->SetBarCount(20);
  bar->SmallBar()->SetHSpace(2);
  ASSERT_EQ(bar->BevelExtent2(), 2);
  bar->Repaint();
  EXPECT_EQ(bar->Width(), 164);
  bar->SetWidth(170);
  bar->Repaint();
  EXPECT_EQ(bar->Width(), 164);  // (6 + 2) * 20 + 2 + 2
}

TEST_F(MeterFixture, SegmentsFillFromEitherSide) {
  // 10 segments of 10 pixels with 2-pixel gaps in a 124-wide bar (bevel 1).
  bar->SetBounds(10, 10, 124, 20);
  bar->SmallBar()->SetHSpace(2);
  bar->SmallBar()->SetBarColor(vcl::clRed);
  bar->Repaint();
  ASSERT_EQ(bar->Width(), 124);
  bar->SetPosition(60);
  auto filled = [&](int i) {  // the middle of segment i, in form coordinates
    return PixelAt(&form, 10 + 1 + 12 * i + 2 + 5, 20) == vcl::clRed;
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(filled(i), i < 6) << i;
  bar->SetDirection(w::mdHorizontalReverse);
  bar->Repaint();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(filled(i), i >= 4) << i;
}

TEST_F(MeterFixture, CaptionTakesTwoColoursWithoutFontColor) {
  bar->SetStyle(w::pgBar);
  bar->SetBounds(10, 10, 200, 40);
  bar->SetColor(vcl::clYellow);
  bar->SetBarColor(vcl::clBlue);
  bar->Font()->SetColor(vcl::clLime);
  bar->Font()->SetSize(20);
  bar->Font()->SetStyle({vcl::fsBold});
  bar->SetCaption("MMMMMMMMMM");
  bar->SetOptionsText(w::toCaption);
  bar->SetPosition(50);
  bar->Repaint();
  int left[3] = {}, right[3] = {};  // yellow text on blue, blue text on yellow, lime anywhere
  for (int y = 11; y < 49; ++y)
    for (int x = 11; x < 209; ++x) {
      const TColor c = PixelAt(&form, x, y);
      int* side = x < 110 ? left : right;
      side[0] += c == vcl::clYellow;
      side[1] += c == vcl::clBlue;
      side[2] += c == vcl::clLime;
    }
  // Over the filled half the text is the control's colour, over the rest the bar's.
  EXPECT_GT(left[0], 20);
  EXPECT_GT(right[1], 20);
  EXPECT_EQ(left[2] + right[2], 0);
  bar->SetUseFontColor(true);
  bar->Repaint();
  int lime = 0;
  for (int y = 11; y < 49; ++y)
    for (int x = 11; x < 209; ++x) lime += PixelAt(&form, x, y) == vcl::clLime;
  EXPECT_GT(lime, 40);
}

TEST(MeterSlider, MouseSetValueShowsAtOnce) {
  vcl::TForm form{nullptr};
  form.SetBounds(0, 0, 300, 200);
  auto* panel = new w::TSknPanelFill(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 300, 200);
  auto* bar = new w::TSknProgress(panel);
  bar->SetParent(panel);
  bar->SetStyle(w::pgBar);
  bar->SetBounds(10, 10, 100, 20);
  bar->SetMaxValue(50);
  form.Show();
  vcl::Application->ProcessMessages();
  panel->Repaint();
  // The window's handler: Min + X * (Max - Min) / Width, halves to even.
  auto fromMouse = [&](int x) {
    bar->SetUserValue(bar->MinValue() +
                      int(std::lrint(double(x) * (bar->MaxValue() - bar->MinValue()) /
                                     bar->Width())));
  };
  fromMouse(100);
  EXPECT_EQ(bar->UserValue(), 50);
  EXPECT_EQ(PixelAt(panel, 10 + 50, 20), bar->BarColor());  // drawn without a paint event
  fromMouse(0);
  EXPECT_EQ(bar->UserValue(), 0);
  EXPECT_NE(PixelAt(panel, 10 + 50, 20), bar->BarColor());
}

}  // namespace
