// The edit's text engine: keys as Qt key events on the edit's widget, the clipboard, undo, the
// default menu through its hook, and the edit messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/vcl/clipbrd.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/menus.h"
#include "widgets/base_edit.h"
#include "widgets/edit_buffer.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

class BaseEditTest : public ::testing::Test {
 protected:
  vcl::TForm form{nullptr};
  w::TSknBaseEdit* edit = nullptr;

  void SetUp() override {
    form.SetBounds(0, 0, 300, 120);
    edit = new w::TSknBaseEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 21);
    form.Show();
    form.Widget()->activateWindow();
    edit->SetFocus();
    vcl::Application->ProcessMessages();
    w::TSknBaseEdit::SetInsertMode(true);
  }
  void TearDown() override {
    w::TSknBaseEdit::SetInsertMode(true);
    vcl::SetMenuHook(nullptr);
  }

  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
           vcl::TWinControl* target = nullptr) {
    QWidget* wgt = (target ? target : edit)->Widget();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(wgt, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(wgt, &release);
  }
  void Type(const std::string& s) {
    for (char c : s) Key(0, Qt::NoModifier, QString(QChar(c)));
  }
  void SetText(const std::string& s) {
    edit->SetText(s);
    edit->SetCaretPos(int(s.size()) + 1);
    edit->SetSelLength(0);
  }
  void Select(int start0, int end0) { edit->Perform(vcl::EM_SETSEL, vcl::WPARAM(start0), end0); }
};

TEST_F(BaseEditTest, TypingReplacesTheSelectionAndUndoRestoresIt) {
  SetText("abc");
  edit->SelectAll();
  Type("x");
  EXPECT_EQ(edit->Text(), "x");
  EXPECT_EQ(edit->CaretPos(), 2);
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_TRUE(edit->Modified());
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 3);
  EXPECT_FALSE(edit->CanUndo());
  EXPECT_TRUE(edit->CanRedo());
  // Characters below 32 never reach the text.
  Key(0, Qt::NoModifier, QString(QChar(7)));
  EXPECT_EQ(edit->Text(), "abc");
}

// MaxLength: as much of a paste as fits goes in, the record holds what really changed, and a
// character that does not fit changes nothing and leaves no record.
TEST_F(BaseEditTest, MaxLengthInsertsWhatFitsAndUndoesExactly) {
  SetText("abc");
  edit->SetMaxLength(3);
  Select(1, 2);  // "b"
  vcl::Clipboard()->SetAsText("xy");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "axc");
  EXPECT_EQ(edit->CaretPos(), 3);
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(edit->SelStart(), 2);
  EXPECT_EQ(edit->SelLength(), 1);

  edit->SetCaretPos(4);
  const int records = edit->UndoStack()->Count();
  const int redo = edit->RedoStack()->Count();
  Type("d");
  EXPECT_EQ(edit->Text(), "abc");
  EXPECT_EQ(edit->UndoStack()->Count(), records);
  EXPECT_EQ(edit->RedoStack()->Count(), redo);

  // A pasted CR LF that fits only half stays out whole.
  SetText("ab");
  edit->SetMaxLength(4);
  vcl::Clipboard()->SetAsText("x\r\ny");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "abx");
}

TEST_F(BaseEditTest, OverwriteModeReplacesTheCharacterAtTheCaret) {
  SetText("abc");
  edit->SetCaretPos(2);
  Key(Qt::Key_Insert);
  EXPECT_FALSE(w::TSknBaseEdit::InsertMode());
  Type("x");
  EXPECT_EQ(edit->Text(), "axc");
  // Undo in overwrite mode puts the character back without taking another.
  edit->Undo();
  EXPECT_EQ(edit->Text(), "abc");
}

TEST_F(BaseEditTest, ShiftArrowsMoveOneEndOfTheSelection) {
  SetText("abcdef");
  edit->SetCaretPos(1);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 3);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(edit->SelLength(), 2);
  EXPECT_EQ(edit->CaretPos(), 3);
  // Back across the anchor the selection turns round it.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(edit->CaretPos(), 1);
  EXPECT_EQ(edit->SelLength(), 0);
  Key(Qt::Key_Right);
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(BaseEditTest, WordMovesStopOnDelimiters) {
  SetText("abc def");
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(edit->CaretPos(), 4);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(edit->CaretPos(), 1);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(edit->CaretPos(), 4);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(edit->CaretPos(), 8);
  edit->SetCaretPos(6);
  edit->SelectWord();
  EXPECT_EQ(edit->SelectedText(), "def");
}

TEST_F(BaseEditTest, LineBreaksStayWhole) {
  SetText("a\r\nb");
  edit->SetCaretPos(2);
  Key(Qt::Key_Right);
  EXPECT_EQ(edit->CaretPos(), 4);  // over CR and LF in one step
  Key(Qt::Key_Left);
  EXPECT_EQ(edit->CaretPos(), 2);
  edit->SetCaretPos(3);
  EXPECT_NE(edit->CaretPos(), 3);
  // A selection ending on the CR takes the LF with it.
  Select(1, 2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(edit->Text(), "ab");
  // Backspace after the pair removes both.
  SetText("a\r\nb");
  edit->SetCaretPos(4);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(edit->Text(), "ab");
}

TEST_F(BaseEditTest, DefaultMenuFollowsTheStateAndCanBeSuppressed) {
  std::vector<std::pair<std::string, bool>> seen;
  int shown = 0;
  std::string pick;
  vcl::SetMenuHook([&](vcl::TPopupMenu* menu, vcl::TPoint) -> vcl::TMenuItem* {
    ++shown;
    seen.clear();
    vcl::TMenuItem* chosen = nullptr;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
      vcl::TMenuItem* item = menu->Items()->Items(i);
      seen.emplace_back(item->Caption(), item->Enabled());
      if (item->Caption() == pick) chosen = item;
    }
    return chosen;
  });
  auto rightClick = [&] {
    edit->Perform(vcl::WM_RBUTTONDOWN, vcl::MK_RBUTTON, vcl::MAKELPARAM(5, 5));
    edit->Perform(vcl::WM_RBUTTONUP, 0, vcl::MAKELPARAM(5, 5));
  };
  rightClick();
  ASSERT_EQ(shown, 1);
  const std::vector<std::string> captions = {"&Undo", "-", "&Cut", "&Copy", "&Paste", "&Delete",
                                             "-", "Select all"};
  ASSERT_EQ(seen.size(), captions.size());
  for (std::size_t i = 0; i < captions.size(); ++i) EXPECT_EQ(seen[i].first, captions[i]);
  EXPECT_FALSE(seen[7].second);  // nothing to select
  EXPECT_FALSE(seen[3].second);  // nothing to copy

  SetText("abc");
  pick = "Select all";
  rightClick();
  EXPECT_TRUE(seen[7].second);
  EXPECT_EQ(edit->SelLength(), 3);
  pick = "&Delete";
  rightClick();
  EXPECT_EQ(edit->Text(), "");

  edit->SetOptions(w::eoSuppressDefaultMenu);
  rightClick();
  EXPECT_EQ(shown, 3);
  edit->SetOptions(0);
  edit->OnContextPopup = [](vcl::TObject*, vcl::TPoint, bool& handled) { handled = true; };
  rightClick();
  EXPECT_EQ(shown, 3);
  // An own menu replaces the default one.
  edit->OnContextPopup = nullptr;
  auto* own = new vcl::TPopupMenu(&form);
  edit->SetPopupMenu(own);
  rightClick();
  EXPECT_EQ(shown, 4);
  EXPECT_TRUE(seen.empty());
  delete own;
  EXPECT_EQ(edit->PopupMenu(), nullptr);
}

TEST_F(BaseEditTest, ReadOnlyAllowsOnlyCopy) {
  SetText("abc");
  edit->SetReadOnly(true);
  Select(0, 1);
  vcl::Clipboard()->SetAsText("zz");
  Type("x");
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Delete);
  Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(vcl::Clipboard()->AsText(), "zz");
  Key(Qt::Key_V, Qt::ControlModifier);
  edit->Perform(vcl::WM_PASTE);
  EXPECT_EQ(edit->Text(), "abc");
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(vcl::Clipboard()->AsText(), "a");
  EXPECT_FALSE(edit->Modified());
}

TEST_F(BaseEditTest, EditMessages) {
  SetText("abcdef");
  Select(0, -1);
  EXPECT_EQ(edit->SelLength(), 6);
  Select(-1, 3);
  EXPECT_EQ(edit->SelLength(), 0);
  Select(1, 3);
  vcl::DWORD s = 99, e = 99;
  const vcl::LRESULT r = edit->Perform(vcl::EM_GETSEL, vcl::WPARAM(&s), vcl::LPARAM(&e));
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(e, 3u);
  EXPECT_EQ(r, vcl::LRESULT(1 | (3 << 16)));
  EXPECT_EQ(edit->Perform(vcl::EM_GETSEL, 0, 0), r);  // null pointers: nothing stored

  // EM_GETLINE copies no more than the size in the buffer's first word.
  char buf[8] = {2, 0, '#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(edit->Perform(vcl::EM_GETLINE, 0, vcl::LPARAM(buf)), 2);
  EXPECT_EQ(std::string(buf, 3), "ab#");

  EXPECT_EQ(edit->Perform(vcl::EM_LINELENGTH), 6);
  EXPECT_EQ(edit->Perform(vcl::EM_GETLINECOUNT), 1);
  edit->Perform(vcl::EM_LIMITTEXT, 10);
  EXPECT_EQ(edit->Perform(vcl::EM_GETLIMITTEXT), 10);
  edit->Perform(vcl::EM_REPLACESEL, 0, vcl::LPARAM("XY"));
  EXPECT_EQ(edit->Text(), "aXYdef");
  EXPECT_EQ(edit->UndoStack()->Count(), 0);  // "cannot undo" clears the stacks
  edit->Perform(vcl::EM_SETMODIFY, 0);
  EXPECT_EQ(edit->Perform(vcl::EM_GETMODIFY), 0);
  edit->Perform(vcl::WM_SETTEXT, 0, vcl::LPARAM("new"));
  char text[3];
  EXPECT_EQ(edit->Perform(vcl::WM_GETTEXT, 3, vcl::LPARAM(text)), 2);
  EXPECT_EQ(std::string(text), "ne");
  EXPECT_EQ(edit->Perform(vcl::EM_SETREADONLY, 1), 1);
  EXPECT_TRUE(edit->ReadOnly());
}

TEST_F(BaseEditTest, EnterWithTabOnEnterFocusesTheNextControl) {
  auto* next = new w::TSknBaseEdit(&form);
  next->SetParent(&form);
  next->SetBounds(10, 40, 200, 21);
  edit->TabOnEnter = true;
  vcl::Application->ProcessMessages();
  Key(Qt::Key_Return);
  vcl::Application->ProcessMessages();
  EXPECT_TRUE(next->Focused());
}

TEST_F(BaseEditTest, Utf8TextCountsCharacters) {
  SetText("äöü");
  EXPECT_EQ(edit->TextLength(), 3);
  Select(1, 2);
  EXPECT_EQ(edit->SelectedText(), "ö");
  Type("\xE9");  // a Latin-1 key: é
  EXPECT_EQ(edit->Text(), "äéü");
  // OEM conversion: characters without a form in code page 437 come back as "?".
  edit->SetOEMConvert(true);
  edit->SetCaretPos(4);
  vcl::Clipboard()->SetAsText("ß€");
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->Text(), "äéüß?");
}

}  // namespace

namespace {

// Text from outside (clipboard, messages) may be any bytes: what is not UTF-8 is taken byte by
// byte as Latin-1, never read past its end.
TEST(EditText, DecodesAnyBytes) {
  struct Case {
    std::string bytes;
    std::u32string chars;
  };
  const Case cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E4\u20AC\U0001F600"},
      {"\xC3", U"\u00C3"},                  // cut after the first byte
      {"\xE2\x82", U"\u00E2\u0082"},        // cut inside a three-byte character
      {"a\xFF" "b", U"a\u00FFb"},           // a byte that starts nothing
      {"\xC3" "a", U"\u00C3a"},             // a lead byte without its continuation
  };
  for (const Case& c : cases) {
    EXPECT_EQ(w::SknEditDecode(c.bytes), c.chars) << c.bytes;
    EXPECT_EQ(w::SknEditDecode(w::SknEditEncode(c.chars)), c.chars);
  }
}

}  // namespace
