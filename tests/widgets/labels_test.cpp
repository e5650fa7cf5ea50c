// Labels: sizing to the caption, accelerators, twinkling, the rotated-font rename, drawing over
// a picture panel and the status-bar indent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/labels.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

struct LabelFixture : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknPanelFill* panel = nullptr;
  std::unique_ptr<vcl::TBitmap> tile = PixelTile();

  void SetUp() override {
    form.SetBounds(0, 0, 400, 300);
    panel = new w::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 300, 200);
    panel->Bevel()->SetStyleOuter(w::bvNone);
    panel->Bevel()->SetStyleInner(w::bvNone);
    panel->FillObject()->SetBitmap(tile.get());
    panel->FillObject()->SetTileMode(w::tmTile);
    panel->FillObject()->SetStyle(w::sfBitmap);
    form.Show();
    Settle();
  }
  void Settle() {
    vcl::Application->ProcessMessages();
    panel->Repaint();
  }
  w::TSknLabel* Label(const std::string& caption) {
    auto* l = new w::TSknLabel(&form);
    l->SetParent(panel);
    l->SetBounds(20, 30, 10, 10);
    l->SetCaption(caption);
    return l;
  }
  // Pixels inside r that differ from the panel's tiled picture.
  int Changed(const vcl::TRect& r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (PaintedAt(panel, x, y) != tile->Canvas()->Pixels(x % 16, y % 16)) ++n;
    return n;
  }
};

TEST_F(LabelFixture, AutoSizeFollowsTheCaptionAndKeepsTheCorner) {
  w::TSknLabel* l = Label("Hi");
  const int w1 = l->Width(), h1 = l->Height();
  EXPECT_GT(w1, 2);
  EXPECT_GT(h1, 5);
  l->SetCaption("Hi there, a much longer caption");
  EXPECT_GT(l->Width(), w1 + 40);
  EXPECT_EQ(l->Height(), h1);
  EXPECT_EQ(l->Left(), 20);
  EXPECT_EQ(l->Top(), 30);

  // "&" is a prefix only while ShowAccelChar is on: off, it is drawn and measured.
  w::TSknLabel* a = Label("&File");
  const int prefixed = a->Width();
  a->SetShowAccelChar(false);
  a->SetCaption("&File ");  // a caption change measures again
  a->SetCaption("&File");
  EXPECT_GT(a->Width(), prefixed);

  // An aligned label keeps the size the alignment gives it.
  w::TSknLabel* t = Label("x");
  t->SetAlign(vcl::alTop);
  const int h = t->Height(), w = t->Width();
  t->SetCaption("A caption far longer than before");
  EXPECT_EQ(t->Height(), h);
  EXPECT_EQ(t->Width(), w);
}

TEST_F(LabelFixture, TransparentLabelsDrawOnlyTheirGlyphs) {
  w::TSknLabel* empty = Label("");
  empty->SetBounds(10, 10, 60, 30);
  w::TSknLabel* fx = Label("Options");
  fx->SetBounds(100, 100, 10, 10);
  fx->FontFX()->SetStyle(w::tdPColorRaised);
  fx->Font()->SetColor(vcl::clRed);
  fx->Font()->SetSize(14);
  Settle();
  EXPECT_EQ(Changed(vcl::Bounds(10, 10, 60, 30)), 0);
  const vcl::TRect r = fx->BoundsRect();
  EXPECT_GT(Changed(r), 10);  // the glyphs are there
  // Outside the text's pixels every pixel is the panel's picture: count the pixels that are
  // neither picture nor one of the caption's colours.
  int foreign = 0;
  const TColor light = vcl::ColorToRGB(fx->FontFX()->LightColor());
  const TColor shadow = vcl::ColorToRGB(fx->FontFX()->ShadowColor());
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const TColor c = PaintedAt(panel, x, y);
      if (c != tile->Canvas()->Pixels(x % 16, y % 16) && c != vcl::clRed && c != light &&
          c != shadow)
        ++foreign;
    }
  // Antialiased edges mix colours; a filled background would change nearly every pixel.
  EXPECT_LT(foreign, r.Width() * r.Height() / 3);
  // Rows above and below the text stay the picture entirely.
  EXPECT_EQ(Changed(vcl::Rect(r.Left, r.Top, r.Right, r.Top + 1)), 0);
}

TEST(LabelAccel, CaptionKeysFollowTheAmpersandRule) {
  struct Case { const char* caption; unsigned key; bool accel; };
  for (Case c : {Case{"&File", 'F', true}, Case{"&File", 'f', true}, Case{"&File", 'i', false},
                 Case{"A&&B", 'B', false}, Case{"A&&&B", 'B', true}, Case{"File&", 'F', false},
                 Case{"No key", 'N', false}})
    EXPECT_EQ(w::SknIsAccel(c.key, c.caption), c.accel) << c.caption << " " << char(c.key);
}

TEST_F(LabelFixture, AcceleratorFocusesTheFocusControl) {
  auto* edit = new vcl::TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(0, 250, 100, 20);
  w::TSknLabel* l = Label("&Name");
  l->SetFocusControl(edit);
  vcl::Application->ProcessMessages();
  EXPECT_EQ(l->Perform(vcl::CM_DIALOGCHAR, 'x'), 0);
  EXPECT_EQ(l->Perform(vcl::CM_DIALOGCHAR, 'n'), 1);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(edit->Focused());
  // Typed with Alt into another control, the key reaches the label on the panel.
  auto* other = new vcl::TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(120, 250, 100, 20);
  other->SetFocus();
  vcl::Application->ProcessMessages();
  ASSERT_TRUE(other->Focused());
  QKeyEvent alt(QEvent::KeyPress, Qt::Key_N, Qt::AltModifier, "n");
  QCoreApplication::sendEvent(other->Widget(), &alt);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(edit->Focused());
  l->SetEnabled(false);
  EXPECT_EQ(l->Perform(vcl::CM_DIALOGCHAR, 'n'), 0);
  delete edit;  // the label forgets it
  EXPECT_EQ(l->FocusControl(), nullptr);
}

TEST_F(LabelFixture, TwinkleAlternatesOnPoolTicks) {
  auto tick = [] {
    vcl::SendMessage(w::SknAppInstance->TimerPool()->Window(), vcl::WM_TIMER, 1, 0);
  };
  w::TSknLabel* l = Label("Blink");
  l->Font()->SetColor(vcl::clRed);
  l->SetUseGlobalTimer(true);
  l->SetTwinkleVisible(100);  // two pool ticks
  l->SetTwinkleInVisible(50);  // one
  l->SetTwinkle(true);
  ASSERT_NE(l->TwinkleTimer(), nullptr);
  // The test's own ticks alone drive the twinkle: a real tick during a slow repaint would
  // toggle it once more.
  vcl::KillTimer(w::SknAppInstance->TimerPool()->Window(), 1);
  Settle();
  const vcl::TRect r = l->BoundsRect();
  EXPECT_GT(Changed(r), 0);
  tick();
  EXPECT_TRUE(l->TextShown());
  tick();
  EXPECT_FALSE(l->TextShown());
  Settle();
  EXPECT_EQ(Changed(r), 0);  // hidden, clNone draws nothing
  tick();
  EXPECT_TRUE(l->TextShown());

  // With a colour, the hidden phase draws in it.
  l->SetTwinkleColor(vcl::clBlue);
  for (int i = 0; i < 4 && l->TextShown(); ++i) tick();
  ASSERT_FALSE(l->TextShown());
  Settle();
  int red = 0, blue = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      red += PaintedAt(panel, x, y) == vcl::clRed;
      blue += PaintedAt(panel, x, y) == vcl::clBlue;
    }
  EXPECT_EQ(red, 0);
  EXPECT_GT(blue, 0);

  l->SetTwinkle(false);
  EXPECT_EQ(l->TwinkleTimer(), nullptr);
  EXPECT_TRUE(l->TextShown());
}

TEST_F(LabelFixture, RotatingANonTrueTypeFontRenamesItArial) {
  w::TSknLabel* l = Label("Up");
  l->Font()->SetName("MS Sans Serif");
  ASSERT_FALSE(w::SknIsTrueTypeFont(l->Font()));
  l->FontFX()->SetAngle(90);
  EXPECT_EQ(l->Font()->Name(), "Arial");
  EXPECT_EQ(l->FontFX()->Angle(), 90);
}

TEST_F(LabelFixture, StatusBarIndentMovesTheText) {
  struct Bar : w::TSknCustomStatusBar {
    using TSknCustomStatusBar::TSknCustomStatusBar;
    int GetLabelIndent() override { return 12; }
  };
  auto* bar = new Bar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 220, 300, 30);
  w::TSknLabel* onPanel = Label("Ready");
  w::TSknLabel* onBar = Label("Ready");
  onBar->SetParent(bar);
  onBar->SetCaption("Ready ");
  onBar->SetCaption("Ready");
  EXPECT_EQ(onBar->Width(), onPanel->Width() + 12);
}

}  // namespace
