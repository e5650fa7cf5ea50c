// The check box: clicks and keys through its states, read-only and loading rules, the glyph
// cache of classic cells, focus marking and sizing to its content.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "widgets/check_box.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;
using vcl::TRect;

namespace {

// Puts a check box on a shown form and counts its notifications. The form owns the box and
// destroys it, hence the plain pointer. Tests start unchecked, with both counters at 0.
struct CheckBox : ::testing::Test {
  vcl::TForm form{nullptr};
  w::TSknCheckBox* box = nullptr;
  int clicks = 0, changes = 0;
  void SetUp() override {
    form.SetBounds(0, 0, 240, 120);
    box = new w::TSknCheckBox(&form);
    box->SetParent(&form);
    box->SetBounds(10, 10, 150, 20);
    box->SetCaption("Don't show again");
    box->OnClick = [this](vcl::TObject*) { ++clicks; };
    box->OnChange = [this](vcl::TObject*) { ++changes; };
    form.Show();
    vcl::Application->ProcessMessages();
  }
  // A click takes both messages, press and release, at a point inside the box. The coordinates
  // count from the box's own corner.
  void ClickIt() {
    box->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(5, 5));
    box->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(5, 5));
  }
  std::vector<TColor> Row(vcl::TBitmap* b, int y) {
    std::vector<TColor> px;
    for (int x = 0; x < b->Width(); ++x) px.push_back(b->Canvas()->Pixels(x, y));
    return px;
  }
};

TEST_F(CheckBox, ClicksCycleThroughTheStates) {
  struct Case { bool grayed; std::vector<w::TCheckBoxState> states; };
  const Case cases[] = {
      {true, {w::cbGrayed, w::cbChecked, w::cbUnchecked}},
      {false, {w::cbChecked, w::cbUnchecked}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grayed);
    box->SetAllowGrayed(c.grayed);
    for (w::TCheckBoxState s : c.states) {
      ClickIt();
      EXPECT_EQ(box->State(), s);
    }
  }
  // Three clicks in the first round and two in the second, each with one change.
  EXPECT_EQ(clicks, 5);
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(box->Focused());  // the press took the focus first
  // Grayed is off since the last round, so one key press leads straight from unchecked to checked.
  box->Perform(vcl::WM_KEYDOWN, vcl::VK_SPACE, 0);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks, 5);  // the space key toggles without a click
}

TEST_F(CheckBox, ReadOnlyIgnoresClicksAndSpaceButStillReportsTheClick) {
  box->SetReadOnly(true);
  ClickIt();
  box->Perform(vcl::WM_KEYDOWN, vcl::VK_SPACE, 0);
  EXPECT_EQ(box->State(), w::cbUnchecked);
  // The single click comes from the mouse; the space key does not count as one.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 0);
}

TEST_F(CheckBox, StateSetWhileLoadingFiresNoChange) {
  box->BeginLoading();
  box->SetState(w::cbChecked);
  // Leaving the loading state must not deliver the suppressed notice late either.
  box->EndLoading();
  EXPECT_EQ(changes, 0);
  box->SetChecked(false);
  // Setting the value it already has is no change, so the two calls together give one notice.
  box->SetChecked(false);
  EXPECT_EQ(changes, 1);
  // A glyph number below 1 is raised to 1.
  box->SetGlyphNumber(0);
  EXPECT_EQ(box->GlyphNumber(), 1);
}

TEST_F(CheckBox, GlyphCacheHoldsTheClassicCells) {
  struct Case { bool flat; int size; int cells; };
  // The flat look needs a second set of six cells, so at size 13 the cache is 13 * 12 = 156 pixels
  // wide. The plain look at size 20 needs 20 * 6 = 120.
  for (const Case& c : {Case{false, 13, 6}, Case{true, 13, 12}, Case{false, 20, 6}}) {
    SCOPED_TRACE(c.size);
    box->SetFlat(c.flat);
    box->SetGlyphSize(vcl::Byte(c.size));
    box->RecreateGlyphCache();
    vcl::TBitmap* cache = box->GlyphCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Width(), c.size * c.cells);
    EXPECT_EQ(cache->Height(), c.size);
    EXPECT_EQ(box->CellWidth(), c.size);
    EXPECT_EQ(box->CellHeight(), c.size);
    // The checked cell (2) carries the mark in its middle; the unchecked one (0) does not.
    const int mid = c.size / 2;
    // At size 13 this compares x = 32 with x = 6, both at y = 6. The corners compared next must
    // match, since the two cells differ in the mark and not in the frame.
    EXPECT_NE(cache->Canvas()->Pixels(2 * c.size + mid, mid), cache->Canvas()->Pixels(mid, mid));
    EXPECT_EQ(cache->Canvas()->Pixels(0, 0), cache->Canvas()->Pixels(2 * c.size, 0));
    if (c.flat) {  // two identical sets
      // The second set starts six cells in, at x = 78 for size 13.
      for (int x = 0; x < 6 * c.size; ++x)
        ASSERT_EQ(cache->Canvas()->Pixels(x, mid), cache->Canvas()->Pixels(x + 6 * c.size, mid));
    }
  }
}

// Takes a picture without and one with the focus, and collects the differing pixels in a
// rectangle. That rectangle has to surround the text and stay clear of the glyph.
TEST_F(CheckBox, TextFocusRectangleOnlyWhenFocused) {
  auto* other = new w::TSknCheckBox(&form);
  other->SetParent(&form);
  other->SetBounds(10, 40, 100, 20);
  // Another control must hold the focus first, so that the first picture shows the box without it.
  other->SetFocus();
  ASSERT_FALSE(box->Focused());
  box->SetFocusStyle(w::fcText);
  box->Repaint();
  // A deep copy, because the next repaint changes the picture.
  const QImage before = box->Picture()->copy();
  box->SetFocus();
  ASSERT_TRUE(box->Focused());
  box->Repaint();
  const QImage after = box->Picture()->copy();
  // Starts inside out, so the first differing pixel sets all four sides. With no difference it
  // stays that way and counts as empty.
  TRect diff(1000, 1000, -1, -1);
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y))
        diff = vcl::Rect(std::min(diff.Left, x), std::min(diff.Top, y), std::max(diff.Right, x + 1),
                         std::max(diff.Bottom, y + 1));
  ASSERT_FALSE(diff.IsEmpty());
  const TRect text = box->TextRect();
  EXPECT_GE(diff.Left, text.Left - 1);
  EXPECT_LE(diff.Right, text.Right + 1);
  EXPECT_GT(diff.Left, box->GlyphRect().Right - 1);  // the glyph is not framed
}

TEST_F(CheckBox, CheckedFollowsItsAction) {
  auto* action = new vcl::TAction(&form);
  action->SetChecked(true);
  // Attaching the action takes over its checked state at once; later changes of the action reach
  // the box through the link.
  box->SetAction(action);
  EXPECT_TRUE(box->Checked());
  action->SetChecked(false);
  EXPECT_FALSE(box->Checked());
  // While the box's own state differs from the action's, it does not follow.
  box->SetChecked(true);
  action->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  box->SetChecked(false);
  action->SetChecked(false);
  EXPECT_FALSE(box->Checked());
}

TEST_F(CheckBox, AutoSizeFitsTheContent) {
  box->SetAutoSize(true);
  const TRect content = box->ContentRect();
  // The content rectangle is measured from the box's own corner, so its right and bottom edges are
  // the size wanted.
  EXPECT_EQ(box->Width(), content.Right);
  EXPECT_EQ(box->Height(), content.Bottom);
  // The 40 pixels beyond the glyph show that the caption was measured, and the limit of 150 that
  // the width from the setup was reduced.
  EXPECT_GT(box->Width(), box->GlyphSize() + 40);
  EXPECT_LT(box->Width(), 150);
  const int wide = box->Width();
  // A new caption resizes the box immediately, without another call.
  box->SetCaption("Ja");
  EXPECT_LT(box->Width(), wide);
}

}  // namespace
