// The single-line edit: display text, scrolling, mouse mapping, the custom buttons, the selection
// colours (read from the retained picture) and dragging the selected text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <string>

#include "platform/vcl/caret.h"
#include "platform/vcl/clipbrd.h"
#include "platform/vcl/filer.h"
#include "platform/vcl/forms.h"
#include "widgets/custom_edit.h"
#include "widgets/edit_auto_complete.h"
#include "widgets/lists.h"
#include "widgets/edit_buffer.h"
#include "widgets/special_buttons.h"
#include "tests/widgets/picture_fixtures.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;
using vcl::TColor;

namespace {

class CustomEditTest : public ::testing::Test {
 protected:
  // The form owns every control the tests create on it, so they are freed along with the fixture
  // and edit needs no delete.
  vcl::TForm form{nullptr};
  w::TSknEdit* edit = nullptr;

  void SetUp() override {
    form.SetBounds(0, 0, 320, 140);
    edit = new w::TSknEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 21);
    // Without antialiasing text pixels have exactly the font colour. The tests that count pixels
    // by colour depend on this.
    edit->Font()->SetQuality(vcl::fqNonAntialiased);
    form.Show();
    form.Widget()->activateWindow();
    edit->SetFocus();
    // Showing, activating and focusing take effect through queued events, so these are processed
    // before a test sends keys or asks for the caret.
    vcl::Application->ProcessMessages();
  }

  // The events are sent directly and not queued, so the edit has handled both press and release
  // when this returns.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(edit->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(edit->Widget(), &release);
  }
  void Type(const std::string& s) {
    // The key code is 0 and only the text is set, so the edit has to take the character from the
    // text. One event is sent per byte, which fits ASCII strings only.
    for (char c : s) Key(0, Qt::NoModifier, QString(QChar(c)));
  }
  // x of the boundary before character n (1-based), in the edit's client coordinates.
  int XBefore(int n) {
    vcl::TPoint p;
    // The message counts characters from 0, hence n - 1. XBefore(4) is the boundary behind the
    // third character.
    edit->Perform(vcl::EM_POSFROMCHAR, vcl::WPARAM(&p), n - 1);
    return p.X;
  }
  void Press(int x) { edit->Perform(vcl::WM_LBUTTONDOWN, vcl::MK_LBUTTON, vcl::MAKELPARAM(x, 10)); }
  void Move(int x) { edit->Perform(vcl::WM_MOUSEMOVE, vcl::MK_LBUTTON, vcl::MAKELPARAM(x, 10)); }
  // The button state is 0 because the button is already up when the release message arrives.
  void Release(int x) { edit->Perform(vcl::WM_LBUTTONUP, 0, vcl::MAKELPARAM(x, 10)); }
};

TEST_F(CustomEditTest, PasswordCharHidesTheTextAndTheClipboard) {
  edit->SetText("hello");
  edit->SetPasswordChar('*');
  EXPECT_EQ(edit->DisplayText(), "*****");
  EXPECT_EQ(edit->Perform(vcl::EM_GETPASSWORDCHAR), '*');
  edit->SelectAll();
  // A known clipboard content makes a forbidden copy visible. The text is checked as well, since a
  // cut that skipped the clipboard could still delete it.
  vcl::Clipboard()->SetAsText("keep");
  Key(Qt::Key_C, Qt::ControlModifier);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(vcl::Clipboard()->AsText(), "keep");
  EXPECT_EQ(edit->Text(), "hello");
  edit->Perform(vcl::EM_SETPASSWORDCHAR, 0);
  EXPECT_EQ(edit->DisplayText(), "hello");
}

TEST_F(CustomEditTest, TextIsCutToMaxLength) {
  edit->SetMaxLength(3);
  edit->SetText("abcdef");
  EXPECT_EQ(edit->Text(), "abc");
  // Caret positions count from 1, so 1 is before the first character.
  EXPECT_EQ(edit->CaretPos(), 1);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(CustomEditTest, CaretStaysInsideWhileTypingAndHomeScrollsBack) {
  // Too narrow for 26 letters, which forces the edit to scroll.
  edit->SetWidth(60);
  vcl::Application->ProcessMessages();
  // Taken before typing: scrolling moves the text inside this rectangle, so the caret must stay
  // within the same bounds throughout.
  const vcl::TRect r4 = edit->TextRect();
  Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_GT(edit->ScrollOffset(), 0);
  vcl::TCaretInfo c = vcl::GetCaretInfo();
  EXPECT_EQ(c.Owner, edit->Handle());
  EXPECT_GE(c.Rect.Left, r4.Left);
  EXPECT_LE(c.Rect.Left, r4.Right);
  Key(Qt::Key_Home);
  EXPECT_EQ(edit->ScrollOffset(), 0);
  EXPECT_EQ(vcl::GetCaretInfo().Rect.Left, r4.Left);
  // Up and Down move like Left and Right.
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->CaretPos(), 2);
  Key(Qt::Key_Up);
  EXPECT_EQ(edit->CaretPos(), 1);
}

TEST_F(CustomEditTest, AutoSizeMakesRoomForTheButtonsAtTheRightEdge) {
  edit->CustomButtons()->Add()->SetCaption("A");
  edit->CustomButtons()->Add()->SetCaption("B");
  // Two buttons of 16 pixels need 32 by themselves, so automatic sizing has to widen the edit.
  edit->SetWidth(20);
  edit->SetAutoSize(true);
  vcl::Application->ProcessMessages();
  EXPECT_GE(edit->Width(), 62);
  EXPECT_GT(edit->Height(), 10);
  const vcl::TRect area = edit->TextAreaRect();
  for (int i = 0; i < 2; ++i) {
    w::TSknSpeedButton* b = edit->CustomButtons()->Items(i)->Button();
    // Buttons stand side by side, starting one pixel right of the text area: the first at Right +
    // 1, the second at Right + 17.
    EXPECT_EQ(b->Left(), area.Right + 1 + i * 16);
    EXPECT_EQ(b->Width(), 16);
    EXPECT_EQ(b->Top(), area.Top);
    EXPECT_EQ(b->Height(), area.Height());
  }
  EXPECT_EQ(edit->CustomButtons()->Items(1)->Button()->Left() + 16, edit->InnerRect().Right);

  int clicked = -1;
  edit->OnBtnClick = [&](vcl::TObject*, w::TSknSpeedButton*, int index) { clicked = index; };
  w::TSknSpeedButton* second = edit->CustomButtons()->Items(1)->Button();
  // Clicks the middle of the button through the edit's own widget: 8 is half of its 16 pixels. The
  // edit must pass the click on to the button, and the handler then gets the index counted from 0.
  QTest::mouseClick(edit->Widget(), Qt::LeftButton, {},
                    QPoint(second->Left() + 8, second->Top() + second->Height() / 2));
  EXPECT_EQ(clicked, 1);
}

TEST_F(CustomEditTest, CentredTextAndClicksRightOfIt) {
  edit->SetText("ab");
  edit->SetAlignment(vcl::taCenter);
  edit->Repaint();
  const vcl::TRect r4 = edit->TextRect();
  const TColor back = vcl::ColorToRGB(vcl::clWindow);
  // Starts with the bounds crossed over, so the first text pixel sets both. If nothing is drawn
  // they stay crossed and the assertion below fails.
  int left = r4.Right, right = r4.Left;
  for (int y = r4.Top; y < r4.Bottom; ++y)
    for (int x = r4.Left; x < r4.Right; ++x)
      if (PaintedAt(edit, x, y) != back) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_LT(left, right);
  // The tolerance covers rounding and the blank space that glyphs have at their sides.
  EXPECT_NEAR((left + right) / 2.0, (r4.Left + r4.Right) / 2.0, 4.0);
  Press(r4.Right - 5);
  Release(r4.Right - 5);
  // A click right of the text puts the caret behind the last character: two characters, so
  // position 3.
  EXPECT_EQ(edit->CaretPos(), 3);
  Press(left - 10);
  Release(left - 10);
  EXPECT_EQ(edit->CaretPos(), 1);
}

TEST_F(CustomEditTest, SelectionIsDrawnInTheHighlightColours) {
  // Colours that do not otherwise appear in the edit, so each red or yellow pixel must come from
  // the selection.
  edit->SetHighlightBack(vcl::clRed);
  edit->SetHighlightText(vcl::clYellow);
  edit->SetText("MMM www");
  vcl::Application->ProcessMessages();
  edit->Perform(vcl::EM_SETSEL, 0, 3);  // "MMM"
  edit->Repaint();
  const vcl::TRect r4 = edit->TextRect();
  const int x1 = XBefore(1), x2 = XBefore(4);
  int back = 0, text = 0, outside = 0;
  for (int y = r4.Top; y < r4.Bottom; ++y)
    for (int x = r4.Left; x < r4.Right; ++x) {
      const TColor c = PaintedAt(edit, x, y);
      // The range is half open: the column at x2 already belongs to the character after the
      // selection.
      if (x >= x1 && x < x2) {
        back += c == vcl::ColorToRGB(vcl::clRed);
        text += c == vcl::ColorToRGB(vcl::clYellow);
      } else {
        outside += c == vcl::ColorToRGB(vcl::clRed) || c == vcl::ColorToRGB(vcl::clYellow);
      }
    }
  // Only lower limits, since the exact number of pixels depends on the font.
  EXPECT_GT(back, 20);
  EXPECT_GT(text, 5);
  EXPECT_EQ(outside, 0);
  // Without the focus the selection is hidden.
  auto* other = new w::TSknEdit(&form);
  other->SetParent(&form);
  other->SetBounds(10, 60, 100, 21);
  other->SetFocus();
  vcl::Application->ProcessMessages();
  edit->Repaint();
  int red = 0;
  for (int y = r4.Top; y < r4.Bottom; ++y)
    for (int x = r4.Left; x < r4.Right; ++x) red += PaintedAt(edit, x, y) == vcl::ColorToRGB(vcl::clRed);
  EXPECT_EQ(red, 0);
}

TEST_F(CustomEditTest, MouseSelectsAndDragsTheSelectedText) {
  edit->SetText("abcdef");
  // Press before "b", move behind "c": "bc" selected.
  Press(XBefore(2));
  // The boundary before the fourth character is the one behind "c", so positions 2 to 4 enclose
  // "bc".
  Move(XBefore(4));
  Release(XBefore(4));
  EXPECT_EQ(edit->SelectedText(), "bc");
  // Drag it from its middle to the end: moved, with two undo records.
  const int records = edit->UndoStack()->Count();
  // A press inside an existing selection starts a drag instead of a new selection. XBefore(3) lies
  // between "b" and "c".
  Press(XBefore(3));
  EXPECT_TRUE(edit->Dragging());
  // Right of the text but still inside the 200 pixel wide edit, so the drop goes to the end.
  Move(190);
  Release(190);
  EXPECT_FALSE(edit->Dragging());
  EXPECT_EQ(edit->Text(), "adefbc");
  // Taking "bc" out leaves "adef", and the caret ends up at 5, in front of the text inserted
  // there.
  EXPECT_EQ(edit->CaretPos(), 5);
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_EQ(edit->UndoStack()->Count(), records + 2);
  // The move made two undo records, so it takes two steps to get the old text back.
  edit->Undo();
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abcdef");
  // A drop inside the selection only collapses it.
  edit->Perform(vcl::EM_SETSEL, 1, 3);
  Press(XBefore(3));
  Release(XBefore(3));
  EXPECT_EQ(edit->Text(), "abcdef");
  EXPECT_EQ(edit->SelLength(), 0);
  // A double click selects the word under the caret.
  edit->SetText("one two");
  // Position 6 is between "t" and "w", inside the second word.
  edit->SetCaretPos(6);
  edit->Perform(vcl::WM_LBUTTONDBLCLK, vcl::MK_LBUTTON, vcl::MAKELPARAM(XBefore(6), 10));
  EXPECT_EQ(edit->SelectedText(), "two");
}

// Typing into an edit linked to an auto-complete: each change completes the text with its tail
// selected, Backspace takes the tail with the character before it, leaving adds a new text once.
TEST_F(CustomEditTest, AutoCompleteFollowsTheTyping) {
  w::TSknStringList strings(nullptr);
  // The completion takes its texts from the lines of this one list item, and texts it adds later
  // show up in the same list.
  vcl::TStrings* known = strings.Items(strings.AddItem(nullptr))->Items();
  known->Add("Apple");
  known->Add("Apricot");
  auto* complete = new w::TSknEditAutoComplete(&form);
  complete->SetStringList(&strings);
  complete->SetCaseSensitive(false);
  complete->SetMode(w::amText);
  complete->SetAddUnknownOn(w::aaControlExit);
  edit->SetAutoComplete(complete);
  Type("ap");
  // After "a" the edit already shows "Apple" with "pple" selected, so typing "p" replaces that
  // tail. "Ap" is completed again to the first match, with the list's spelling. The selection
  // starts at 3 and covers the three letters "ple".
  EXPECT_EQ(edit->Text(), "Apple");
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 3);
  Key(Qt::Key_Backspace);
  // Backspace removes the selected "ple" and the "p" before it. The remaining "A" is completed at
  // once, so the selection now starts at 2 and has four letters.
  EXPECT_EQ(edit->Text(), "Apple");  // "A" is completed again
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 4);

  edit->SetText("Cherry");
  auto* other = new w::TSknEdit(&form);
  other->SetParent(&form);
  other->SetBounds(10, 60, 100, 21);
  // The first exit adds "Cherry". Focus then returns and leaves again with the text unchanged, and
  // the count of 3 shows that the second exit adds no duplicate.
  other->SetFocus();
  vcl::Application->ProcessMessages();
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  other->SetFocus();
  vcl::Application->ProcessMessages();
  EXPECT_EQ(known->Count(), 3);
  EXPECT_EQ(known->IndexOf("Cherry"), 2);
  delete complete;  // the edit forgets it
  EXPECT_EQ(edit->AutoComplete(), nullptr);
  // Typing after the completion object is gone must not use the old pointer.
  Type("x");
}

// The older forms' "CustomButtonStyle" sets the style and the first button's XP look; it is
// never written.
TEST_F(CustomEditTest, LegacyButtonStyleIsReadNotWritten) {
  edit->CustomButtons()->Add();
  edit->CustomButtons()->Add();
  vcl::TMemoryStream s;
  {
    // Writes a property list by hand: one name, its value and the end mark, at which
    // ReadProperties stops.
    vcl::TWriter wr(s);
    wr.WriteName("CustomButtonStyle");
    wr.WriteIdent("ubsWinXPCombo");
    wr.WriteListEnd();
  }
  s.SetPosition(0);
  // Reading happens between BeginLoading and EndLoading, as it does when a form is loaded, and the
  // results are checked only after loading has ended.
  edit->BeginLoading();
  vcl::TReader rd(s);
  rd.ReadProperties(edit);
  edit->EndLoading();
  EXPECT_EQ(edit->CustomButtonsStyle(), w::ubsCombo);
  EXPECT_TRUE(edit->CustomButtons()->Items(0)->CtlXP());
  // The style reaches both buttons, but the XP look is set on the first only.
  EXPECT_FALSE(edit->CustomButtons()->Items(1)->CtlXP());
  EXPECT_EQ(edit->CustomButtons()->Items(1)->Button()->ButtonStyle(), w::ubsCombo);
  vcl::TMemoryStream out;
  vcl::TWriter wr(out);
  wr.WriteProperties(edit);
  const std::string bytes(reinterpret_cast<const char*>(out.Memory()), std::size_t(out.Size()));
  // Searches the raw bytes, since property names are stored as plain text in the stream.
  EXPECT_EQ(bytes.find("CustomButtonStyle"), std::string::npos);
}

// A focused edit with a selection and two custom buttons, and an edit with its completion
// drop-down open, for a look.
TEST_F(CustomEditTest, Picture) {
  edit->CustomButtons()->Add()->SetCaption("...");
  edit->CustomButtons()->Add()->SetCaption("x");
  edit->SetBounds(10, 10, 220, 24);
  edit->SetText("Korvane edit");
  // Keeps the selection visible, because the focus moves to the second edit before the picture is
  // taken.
  edit->SetHideSelection(false);
  // Characters 8 to 12, counted from 0, are the word "edit".
  edit->Perform(vcl::EM_SETSEL, 8, 12);
  vcl::Application->ProcessMessages();

  w::TSknStringList strings(nullptr);
  vcl::TStrings* known = strings.Items(strings.AddItem(nullptr))->Items();
  for (const char* s : {"Apple", "Apricot", "Banana"}) known->Add(s);
  auto* complete = new w::TSknEditAutoComplete(&form);
  complete->SetStringList(&strings);
  complete->SetMode(w::amPopup);
  auto* second = new w::TSknEdit(&form);
  second->SetParent(&form);
  second->SetBounds(10, 50, 150, 22);
  second->SetAutoComplete(complete);
  second->SetFocus();
  vcl::Application->ProcessMessages();
  // Sent by hand because Key and Type always address the fixture's edit.
  for (char c : std::string("Ap")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(second->Widget(), &press);
  }
  vcl::Application->ProcessMessages();
  // Must stop the test here, since the drop-down is used below to get its widget.
  ASSERT_NE(complete->DropDown(), nullptr);

  edit->Repaint();
  QImage sheet = form.Widget()->grab().toImage();
  {
    QPainter p(&sheet);
    QWidget* list = complete->DropDown()->Widget();
    // The drop-down is not part of the form's picture, so it is grabbed separately and drawn at
    // the distance between the two widgets' screen positions.
    p.drawPixmap(list->mapToGlobal(QPoint(0, 0)) - form.Widget()->mapToGlobal(QPoint(0, 0)),
                 list->grab());
  }
  const QString dir = KORVANE_ARTIFACTS;
  // The picture's content is not compared with anything. The test fails only if the drop-down is
  // absent or the file cannot be saved.
  EXPECT_TRUE(sheet.save(dir + "/widgets-edit.png"));
}

}  // namespace
