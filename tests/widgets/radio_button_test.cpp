// The radio button: one checked button per parent, checking on entering, the accelerator, the
// glyph index and strip, the focus marks, and a picture of a side-to-move choice
// (widgets-radio.png).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include <map>

#include "platform/vcl/forms.h"
#include "widgets/image_list.h"
#include "widgets/panels.h"
#include "widgets/radio_button.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;
using vcl::TRect;

namespace {

struct RadioButton : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknPanelFill* panel = nullptr;
  w::TSknPanelFill* other = nullptr;
  w::TSknRadioButton* white = nullptr;
  w::TSknRadioButton* black = nullptr;
  w::TSknRadioButton* elsewhere = nullptr;
  std::map<w::TSknRadioButton*, int> clicks;

  w::TSknRadioButton* Make(vcl::TWinControl* parent, int top, const char* caption) {
    auto* b = new w::TSknRadioButton(&form);
    b->SetParent(parent);
    b->SetBounds(8, top, 120, 20);
    b->SetCaption(caption);
    b->OnClick = [this, b](vcl::TObject*) { ++clicks[b]; };
    return b;
  }
  void SetUp() override {
    form.SetBounds(0, 0, 320, 160);
    panel = new w::TSknPanelFill(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 150, 80);
    other = new w::TSknPanelFill(&form);
    other->SetParent(&form);
    other->SetBounds(160, 0, 150, 80);
    white = Make(panel, 8, "&White");
    black = Make(panel, 36, "&Black");
    elsewhere = Make(other, 8, "Other");
    form.Show();
    vcl::Application->ProcessMessages();
  }
  void PressOn(w::TSknRadioButton* b) {
    b->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(5, 5));
    b->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(5, 5));
  }
};

TEST_F(RadioButton, CheckingOneUnchecksItsSiblingsOnly) {
  EXPECT_FALSE(white->Checked());  // the constructor's default
  EXPECT_FALSE(white->TabStop());
  elsewhere->SetChecked(true);
  white->SetChecked(true);
  black->SetChecked(true);
  EXPECT_FALSE(white->Checked());
  EXPECT_TRUE(black->Checked());
  EXPECT_TRUE(elsewhere->Checked());  // another parent is another group
  EXPECT_EQ(clicks[white], 1);
  EXPECT_EQ(clicks[black], 1);
  black->SetChecked(true);  // no change: nothing fires
  EXPECT_EQ(clicks[black], 1);
  // Clicks suppressed while checking (an action's Checked, a press taking the focus).
  white->ClicksDisabled = true;
  white->SetChecked(true);
  white->ClicksDisabled = false;
  EXPECT_FALSE(black->Checked());
  EXPECT_EQ(clicks[white], 1);
}

TEST_F(RadioButton, PressingChecksWithOneClick) {
  white->SetChecked(true);
  clicks.clear();
  PressOn(black);
  EXPECT_TRUE(black->Focused());
  EXPECT_TRUE(black->Checked());
  EXPECT_FALSE(white->Checked());
  EXPECT_EQ(clicks[black], 1);  // the click of the press, none for the check on entering
  EXPECT_EQ(clicks[white], 0);
  // Double clicks are taken again (the button control's base removes them).
  EXPECT_TRUE(black->ControlStyle & vcl::csDoubleClicks);
}

TEST_F(RadioButton, EnteringChecksUnlessReadOnly) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly);
    elsewhere->SetFocus();
    white->SetChecked(false);
    black->SetChecked(false);
    white->SetReadOnly(readOnly);
    white->SetTabStop(true);
    black->SetTabStop(true);
    // Tabbing from the other panel's button lands on White.
    form.SelectNext(elsewhere, true, true);
    ASSERT_TRUE(white->Focused());
    EXPECT_EQ(white->Checked(), !readOnly);
  }
}

TEST_F(RadioButton, AcceleratorTakesTheFocusAndChecks) {
  black->SetChecked(true);
  vcl::TMessage m{vcl::CM_DIALOGCHAR, 'w', 0, 0};
  white->Dispatch(m);
  EXPECT_EQ(m.Result, 1);
  EXPECT_TRUE(white->Focused());
  EXPECT_TRUE(white->Checked());
  EXPECT_FALSE(black->Checked());
  vcl::TMessage miss{vcl::CM_DIALOGCHAR, 'x', 0, 0};
  black->Dispatch(miss);
  EXPECT_EQ(miss.Result, 0);
  EXPECT_FALSE(black->Focused());
}

TEST_F(RadioButton, UncheckingTheFocusedButtonLeavesNoActiveControl) {
  white->SetFocus();
  ASSERT_TRUE(white->Checked());
  ASSERT_EQ(form.ActiveControl(), white);
  white->SetChecked(false);
  EXPECT_EQ(form.ActiveControl(), nullptr);
  // Entering it again checks it again.
  white->SetFocus();
  EXPECT_TRUE(white->Checked());
}

TEST_F(RadioButton, GlyphIndexByStateFlatAndFocus) {
  struct Case { bool checked, enabled, pressed, down, flat, hot, focused; int index; };
  const Case cases[] = {
      {false, true, false, false, false, false, false, 0},
      {false, false, false, false, false, false, false, 1},
      {true, true, false, false, false, false, false, 2},
      {true, false, false, false, false, false, false, 3},
      {true, true, true, false, false, true, true, 2},    // pressed without DownGlyph: no offset
      {true, true, true, true, false, true, true, 6},     // pressed look: + 4
      {true, true, true, true, true, true, true, 10},     // pressed and flat: + 8
      {true, true, false, false, true, false, false, 6},  // flat, neither hot nor focused: + 4
      {true, true, false, false, true, true, false, 2},   // flat and hot
      {true, true, false, false, true, false, true, 2},   // flat and focused
      {false, false, false, false, true, false, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    if (c.focused) white->SetFocus();
    else elsewhere->SetFocus();
    white->SetChecked(c.checked);
    white->SetEnabled(c.enabled);
    white->DownGlyph = c.down;
    white->SetFlat(c.flat);
    white->Perform(c.hot ? vcl::CM_MOUSEENTER : vcl::CM_MOUSELEAVE, 0, 0);
    if (c.pressed) white->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(5, 5));
    EXPECT_EQ(white->GlyphIndex(), c.index);
    if (c.pressed) white->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(5, 5));
    white->SetEnabled(true);
  }
  // A state from the caller picks its pair.
  white->SetFlat(false);
  EXPECT_EQ(white->GlyphIndex(2), 2);
  EXPECT_EQ(white->GlyphIndex(1), 0);
}

TEST_F(RadioButton, PlatformStripHoldsFourOrEightRoundGlyphs) {
  white->FreeCacheAfterPaint = false;
  for (bool flat : {false, true, false}) {
    SCOPED_TRACE(flat);
    white->SetFlat(flat);
    white->RecreateGlyphCache();
    vcl::TBitmap* strip = white->GlyphCache();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->Width(), 13 * (flat ? 8 : 4));
    EXPECT_EQ(white->CellWidth(), 13);
    vcl::TCanvas* c = strip->Canvas();
    // Corners keep the transparent olive; the checked glyph (2) differs from the unchecked
    // one (0) in the dot only.
    EXPECT_EQ(c->Pixels(0, 0), vcl::clOlive);
    EXPECT_EQ(c->Pixels(2 * 13, 12), vcl::clOlive);
    EXPECT_NE(c->Pixels(2 * 13 + 6, 6), c->Pixels(6, 6));
    EXPECT_EQ(c->Pixels(2 * 13 + 6, 1), c->Pixels(6, 1));
    if (flat) {
      for (int x = 0; x < 4 * 13; ++x) ASSERT_EQ(c->Pixels(x, 6), c->Pixels(x + 4 * 13, 6));
    }
  }
  white->SetGlyphSize(0);  // no glyph, nothing read; the caption still lays out
  EXPECT_EQ(white->CellWidth(), 0);
  white->Repaint();
  EXPECT_TRUE(white->GlyphRect().IsEmpty());
  EXPECT_FALSE(white->TextRect().IsEmpty());
}

TEST_F(RadioButton, ImageListStripIsCutIntoFourOrEight) {
  auto* list = new w::TSknImageList(&form);
  list->AddItem(nullptr);
  struct Case { int width; int cell; int flatCell; };
  for (const Case& c : {Case{64, 16, 8}, Case{52, 13, 6}, Case{3, 0, 0}}) {
    SCOPED_TRACE(c.width);
    w::TSknImageListItem* item = list->Items(0);
    item->ClearImages();
    item->SetWidth(c.width);
    item->SetHeight(16);
    vcl::TBitmap pic(c.width, 16);
    item->Add(&pic, nullptr);
    white->SetImageList(list);
    white->FreeCacheAfterPaint = false;
    white->SetFlat(false);
    white->RecreateGlyphCache();
    EXPECT_EQ(white->CellWidth(), c.cell);
    white->SetFlat(true);
    EXPECT_EQ(white->CellWidth(), c.flatCell);
    white->SetFlat(false);  // back exactly, whatever the rounding
    EXPECT_EQ(white->CellWidth(), c.cell);
    white->Repaint();
    EXPECT_EQ(white->GlyphRect().IsEmpty(), c.cell == 0);
  }
  // A strip too narrow for its glyphs still leaves a working button.
  PressOn(white);
  EXPECT_TRUE(white->Checked());
}

TEST_F(RadioButton, CheckingRepaintsTheGlyphAtOnce) {
  white->SetChecked(true);
  white->Repaint();
  black->Repaint();
  const TRect g = white->GlyphRect();
  ASSERT_FALSE(g.IsEmpty());
  auto dot = [&](w::TSknRadioButton* b) { return qGray(b->Picture()->pixel(g.Left + 6, g.Top + 6)); };
  EXPECT_LT(dot(white), 64);
  EXPECT_GT(dot(black), 192);
  black->SetChecked(true);  // no paint in between: the glyphs alone are drawn
  EXPECT_GT(dot(white), 192);
  EXPECT_LT(dot(black), 64);
}

// The pixels the focus mark changed between an unfocused and a focused paint.
TRect FocusMark(w::TSknRadioButton* b, vcl::TWinControl* away) {
  away->SetFocus();
  b->Repaint();
  const QImage before = b->Picture()->copy();
  b->SetFocus();
  b->Repaint();
  const QImage after = b->Picture()->copy();
  TRect diff(1000, 1000, -1, -1);
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y))
        diff = vcl::Rect(std::min(diff.Left, x), std::min(diff.Top, y),
                         std::max(diff.Right, x + 1), std::max(diff.Bottom, y + 1));
  return diff.Right < 0 ? TRect() : diff;
}

TEST_F(RadioButton, FocusMarkByStyle) {
  white->SetChecked(true);  // entering changes nothing but the mark
  white->SetHeight(24);
  white->SetFocusStyle(w::fcText);
  TRect mark = FocusMark(white, elsewhere);
  TRect text = white->TextRect();
  EXPECT_EQ(mark, vcl::Rect(text.Left - 2, text.Top - 1, text.Right + 1, text.Bottom + 1));
  white->SetFocusStyle(w::fcGlyph);
  mark = FocusMark(white, elsewhere);
  EXPECT_EQ(mark, white->GlyphRect());
  white->SetFocusStyle(w::fcControl);
  EXPECT_EQ(FocusMark(white, elsewhere), white->ClientRect());
  white->SetFocusStyle(w::fcNone);
  EXPECT_TRUE(FocusMark(white, elsewhere).IsEmpty());
  // The text mark never reaches above the top.
  white->Alignment()->SetAlignment(w::agTopLeft);
  white->SetFocusStyle(w::fcText);
  mark = FocusMark(white, elsewhere);
  text = white->TextRect();
  EXPECT_EQ(text.Top, 1);
  EXPECT_EQ(mark.Top, 0);
}

TEST_F(RadioButton, SideToMovePicture) {
  // The set-up panel: White checked, Black not; beside it a focused button (focus style 1) with
  // a flat one, and a disabled pair.
  white->SetChecked(true);
  auto* disabledPanel = new w::TSknPanelFill(&form);
  disabledPanel->SetParent(&form);
  disabledPanel->SetBounds(0, 80, 150, 80);
  auto* flat = Make(other, 36, "Flat");
  flat->SetFlat(true);
  auto* off = Make(disabledPanel, 8, "Disabled");
  auto* on = Make(disabledPanel, 36, "Disabled on");
  on->SetChecked(true);
  off->SetEnabled(false);
  on->SetEnabled(false);
  elsewhere->SetCaption("&Focused");
  elsewhere->SetFocus();
  EXPECT_TRUE(white->Checked());
  EXPECT_FALSE(black->Checked());
  EXPECT_TRUE(elsewhere->Checked());
  EXPECT_FALSE(flat->Checked());
  vcl::Application->ProcessMessages();
  QImage sheet(320, 160, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  for (vcl::TWinControl* c : {static_cast<vcl::TWinControl*>(panel),
                              static_cast<vcl::TWinControl*>(other),
                              static_cast<vcl::TWinControl*>(disabledPanel)}) {
    c->Repaint();
    p.drawImage(c->Left(), c->Top(), *c->Picture());
    for (int i = 0; i < c->ControlCount(); ++i) {
      auto* b = dynamic_cast<w::TSknRadioButton*>(c->Controls(i));
      if (!b) continue;
      b->Repaint();
      p.drawImage(c->Left() + b->Left(), c->Top() + b->Top(), *b->Picture());
    }
  }
  p.end();
  // The dot of the checked glyph is dark, the unchecked one light.
  const TRect g = white->GlyphRect();
  const QRgb dot = sheet.pixel(white->Left() + g.Left + 6, white->Top() + g.Top + 6);
  const QRgb empty = sheet.pixel(black->Left() + g.Left + 6, black->Top() + g.Top + 6);
  EXPECT_LT(qGray(dot), 64);
  EXPECT_GT(qGray(empty), 192);
  const QString dir = KORVANE_ARTIFACTS;
  QDir().mkpath(dir);
  EXPECT_TRUE(sheet.scaled(sheet.size() * 3).save(dir + "/widgets-radio.png"));
}

// A button repainted while its panel is hidden (its drawing is skipped then) is drawn once the
// panel shows again: the hidden paint keeps its area pending.
TEST_F(RadioButton, RepaintedWhileHiddenIsDrawnOnceShown) {
  panel->SetVisible(false);
  white->SetChecked(true);
  white->Repaint();
  panel->SetVisible(true);
  white->Update();
  const TRect g = white->GlyphRect();
  ASSERT_FALSE(g.IsEmpty());
  EXPECT_LT(qGray(white->Picture()->pixel(g.Left + 6, g.Top + 6)), 64) << "the checked dot";
}

}  // namespace
