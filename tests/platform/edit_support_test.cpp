// What self-drawn edits need of the toolkit: the caret over the shown picture, the OEM code page,
// the dialog focus move and the drop-down tool window that leaves the focus where it is.
#include <string>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

struct EditSupport : ::testing::Test {
  TForm form{nullptr};
  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    form.Show();
    Application->ProcessMessages();
  }
  void TearDown() override { DestroyCaret(); }
  TEdit* Edit(int order) {
    auto* e = new TEdit(&form);
    e->SetParent(&form);
    e->SetBounds(10, 10 + 30 * order, 100, 22);
    e->SetTabOrder(order);
    return e;
  }
  bool Focuses(TWinControl* c) {
    Application->ProcessMessages();
    return c->Focused();
  }
};

QRgb ShownPixel(TWinControl* c, int x, int y) { return c->Widget()->grab().toImage().pixel(x, y); }

}  // namespace

TEST_F(EditSupport, CaretIsDrawnOverTheShownPictureOnly) {
  auto* panel = new TCustomControl(&form);
  panel->SetParent(&form);
  panel->SetBounds(10, 10, 60, 30);
  panel->SetColor(clWhite);
  panel->Repaint();
  const QImage before = panel->Picture()->copy();

  ASSERT_TRUE(CreateCaret(panel->Handle(), nullptr, 2, 12));
  ASSERT_TRUE(SetCaretPos(5, 4));
  EXPECT_EQ(ShownPixel(panel, 5, 4), qRgb(255, 255, 255));  // created hidden
  ASSERT_TRUE(ShowCaret(panel->Handle()));
  EXPECT_EQ(ShownPixel(panel, 5, 4), qRgb(0, 0, 0));  // white inverted
  EXPECT_EQ(ShownPixel(panel, 6, 15), qRgb(0, 0, 0));
  EXPECT_EQ(ShownPixel(panel, 7, 4), qRgb(255, 255, 255));
  EXPECT_EQ(ShownPixel(panel, 5, 16), qRgb(255, 255, 255));
  EXPECT_EQ(*panel->Picture(), before);  // the retained picture never holds the caret

  // Drawing into the picture under the caret keeps both: the caret inverts the new colour.
  panel->Canvas()->Brush()->SetColor(clBlack);
  panel->Canvas()->FillRect(Rect(0, 0, 60, 30));
  EXPECT_EQ(ShownPixel(panel, 5, 4), qRgb(255, 255, 255));
  EXPECT_EQ(ShownPixel(panel, 20, 4), qRgb(0, 0, 0));

  TPoint p;
  ASSERT_TRUE(GetCaretPos(p));
  EXPECT_EQ(p, Point(5, 4));
  const TCaretInfo info = GetCaretInfo();
  EXPECT_EQ(info.Owner, panel->Handle());
  EXPECT_EQ(info.Rect, Rect(5, 4, 7, 16));
  EXPECT_TRUE(info.Shown);
}

TEST_F(EditSupport, CaretHidingCountsAndBelongsToOneWindow) {
  auto* a = new TCustomControl(&form);
  a->SetParent(&form);
  auto* b = new TCustomControl(&form);
  b->SetParent(&form);
  EXPECT_FALSE(ShowCaret(a->Handle()));  // no caret yet
  EXPECT_FALSE(SetCaretPos(1, 1));
  ASSERT_TRUE(CreateCaret(a->Handle(), nullptr, 1, 10));
  EXPECT_FALSE(ShowCaret(b->Handle()));  // not b's caret
  EXPECT_TRUE(ShowCaret(nullptr));       // the caret's own window
  EXPECT_TRUE(GetCaretInfo().Shown);
  HideCaret(a->Handle());
  HideCaret(a->Handle());
  ShowCaret(a->Handle());
  EXPECT_FALSE(GetCaretInfo().Shown);  // two hides need two shows
  ShowCaret(a->Handle());
  EXPECT_TRUE(GetCaretInfo().Shown);

  // A new caret replaces the old one, wherever it was.
  ASSERT_TRUE(CreateCaret(b->Handle(), nullptr, 3, 3));
  EXPECT_EQ(GetCaretInfo().Owner, b->Handle());
  EXPECT_FALSE(GetCaretInfo().Shown);
  EXPECT_TRUE(DestroyCaret());
  EXPECT_FALSE(DestroyCaret());
  EXPECT_FALSE(CreateCaret(nullptr, nullptr, 1, 1));

  const UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(250);
  EXPECT_EQ(GetCaretBlinkTime(), 250u);
  SetCaretBlinkTime(blink);
}

TEST(OemConversion, CodePage437BothWays) {
  struct Case {
    const char* name;
    std::string text, oem, back;
  };
  const std::vector<Case> cases = {
      {"ascii", "Schach 1-0", "Schach 1-0", "Schach 1-0"},
      {"umlauts", "Grüße", "Gr\x81\xE1" "e", "Grüße"},
      {"box and greek", "╬αΩ½", "\xCE\xE0\xEA\xAB", "╬αΩ½"},
      {"no OEM form", "€ 5 日本", "? 5 ??", "? 5 ??"},
      {"broken UTF-8", std::string("a\xFF" "b\xC3"), "a?b?", "a?b?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnsiToOem(c.text), c.oem);
    EXPECT_EQ(OemToAnsi(AnsiToOem(c.text)), c.back);
  }
  // Every OEM byte has a character that converts back to it.
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string oem(1, char(b));
    EXPECT_EQ(AnsiToOem(OemToAnsi(oem)), oem) << b;
  }
}

TEST_F(EditSupport, NextDialogControlMovesTheFocusInTabOrder) {
  TEdit* first = Edit(0);
  TEdit* second = Edit(1);
  TEdit* third = Edit(2);
  first->SetFocus();
  ASSERT_TRUE(Focuses(first));
  form.Perform(WM_NEXTDLGCTL, 0, 0);
  EXPECT_TRUE(Focuses(second));
  form.Perform(WM_NEXTDLGCTL, 1, 0);  // backwards
  EXPECT_TRUE(Focuses(first));
  form.Perform(WM_NEXTDLGCTL, 1, 0);  // wraps round to the last
  EXPECT_TRUE(Focuses(third));
  form.Perform(WM_NEXTDLGCTL, WPARAM(second->Handle()), 1);  // that very window
  EXPECT_TRUE(Focuses(second));

  TForm other(nullptr);
  auto* stranger = new TEdit(&other);
  stranger->SetParent(&other);
  form.Perform(WM_NEXTDLGCTL, WPARAM(stranger->Handle()), 1);  // not on this form: ignored
  EXPECT_TRUE(Focuses(second));
}

TEST_F(EditSupport, ToolWindowShowsOnTopWithoutTakingTheFocus) {
  TEdit* edit = Edit(0);
  edit->SetFocus();
  ASSERT_TRUE(Focuses(edit));
  TListBox list(nullptr);
  list.Items()->Add("Apple");
  list.Items()->Add("Apricot");
  ShowToolWindow(&list, Bounds(40, 60, 100, 45));
  Application->ProcessMessages();
  ASSERT_TRUE(IsToolWindowShown(&list));
  QWidget* w = list.Widget();
  EXPECT_TRUE(w->isWindow());
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_EQ(w->geometry(), QRect(40, 60, 100, 45));
  EXPECT_EQ(list.BoundsRect(), Bounds(40, 60, 100, 45));
  EXPECT_TRUE(Focuses(edit));
  HideToolWindow(&list);
  EXPECT_FALSE(IsToolWindowShown(&list));

  // A control that stands on a parent is not torn out of it.
  auto* child = new TListBox(&form);
  child->SetParent(&form);
  ShowToolWindow(child, Bounds(0, 0, 50, 50));
  EXPECT_FALSE(IsToolWindowShown(child));
  EXPECT_FALSE(child->Widget()->isWindow());
}
