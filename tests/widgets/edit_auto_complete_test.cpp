// Completion of typed text in place and in the drop-down list, the list's keys, and adding new
// texts to the known strings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/tool_window.h"
#include "widgets/custom_edit.h"
#include "widgets/edit_auto_complete.h"
#include "widgets/lists.h"

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

namespace {

class AutoComplete : public ::testing::Test {
 protected:
  vcl::TForm form{nullptr};
  w::TSknStringList strings{nullptr};
  vcl::TStrings* known = nullptr;
  w::TSknEditAutoComplete* complete = nullptr;
  w::TSknEdit* edit = nullptr;
  w::TSknEdit* other = nullptr;

  void SetUp() override {
    known = strings.Items(strings.AddItem(nullptr))->Items();
    known->Add("Apricot");  // the container's order: Apricot before Apple
    known->Add("Apple");
    known->Add("Banana");
    form.SetBounds(0, 0, 300, 160);
    complete = new w::TSknEditAutoComplete(&form);
    complete->SetStringList(&strings);
    edit = new w::TSknEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 150, 21);
    edit->SetAutoComplete(complete);
    other = new w::TSknEdit(&form);
    other->SetParent(&form);
    other->SetBounds(10, 60, 150, 21);
    form.Show();
    form.Widget()->activateWindow();
    edit->SetFocus();
    vcl::Application->ProcessMessages();
  }

  void Key(int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit->Widget(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit->Widget(), &release);
  }
  void Type(const std::string& s) {
    for (char c : s) Key(0, QString(QChar(c)));
  }
  std::vector<std::string> Listed() {
    std::vector<std::string> out;
    if (vcl::TCustomListBox* list = complete->DropDown())
      for (int i = 0; i < list->Items()->Count(); ++i) out.push_back(list->Items()->Get(i));
    return out;
  }
  void LeaveEdit() {
    other->SetFocus();
    vcl::Application->ProcessMessages();
  }
};

}  // namespace

TEST_F(AutoComplete, TextModeCompletesFromTheFirstMatchingString) {
  complete->SetMode(w::amText);
  Type("ap");  // case-sensitive: "ap" starts no string
  EXPECT_EQ(edit->Text(), "ap");
  EXPECT_EQ(edit->SelLength(), 0);

  edit->SetText("");
  complete->SetCaseSensitive(false);
  Type("ap");  // the container's first match, not the alphabetical one
  EXPECT_EQ(edit->Text(), "Apricot");
  EXPECT_EQ(edit->CaretPos(), 3);
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_EQ(edit->SelLength(), 5);
  Type("pl");  // the next keystrokes replace the completed tail
  EXPECT_EQ(edit->Text(), "Apple");
  EXPECT_EQ(edit->SelStart(), 5);
  EXPECT_EQ(edit->SelLength(), 1);

  // Disabled, it leaves the typing alone.
  edit->SetText("");
  complete->SetEnabled(false);
  Type("ap");
  EXPECT_EQ(edit->Text(), "ap");
}

TEST_F(AutoComplete, DropDownListsTheMatchesSortedUnderTheEdit) {
  complete->SetMode(w::amPopup);
  Type("Ap");
  ASSERT_NE(complete->DropDown(), nullptr);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Apple", "Apricot"}));
  EXPECT_EQ(edit->Text(), "Ap");  // popup mode completes nothing in place
  vcl::TCustomListBox* list = complete->DropDown();
  EXPECT_TRUE(vcl::IsToolWindowShown(list));
  EXPECT_EQ(list->Left(), edit->ClientToScreen(vcl::Point(0, 0)).X);
  EXPECT_EQ(list->Top(), edit->ClientToScreen(vcl::Point(0, edit->Height())).Y);
  EXPECT_EQ(list->Width(), edit->Width());
  EXPECT_TRUE(edit->Focused());  // the list never takes the focus

  Type("p");
  EXPECT_EQ(Listed(), std::vector<std::string>{"Apple"});
  Type("le");  // the one entry equals the text: the list closes
  EXPECT_EQ(complete->DropDown(), nullptr);

  // Emptying the text closes it as well.
  edit->SetText("");
  Type("B");
  EXPECT_EQ(Listed(), std::vector<std::string>{"Banana"});
  Key(Qt::Key_Backspace);
  EXPECT_EQ(complete->DropDown(), nullptr);
}

TEST_F(AutoComplete, ListKeysPickAndEscapeRestoresTheTypedText) {
  complete->SetMode(w::amPopup);
  Type("Ap");
  Key(Qt::Key_Down);
  EXPECT_EQ(edit->Text(), "Apple");
  EXPECT_EQ(edit->SelStart(), 1);
  EXPECT_EQ(edit->SelLength(), 5);
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);  // stays on the last entry
  EXPECT_EQ(edit->Text(), "Apricot");
  EXPECT_EQ(complete->DropDown()->ItemIndex(), 1);
  Key(Qt::Key_Up);
  Key(Qt::Key_Up);  // stays on the first
  EXPECT_EQ(edit->Text(), "Apple");
  Key(Qt::Key_Escape, QString(QChar(27)));
  EXPECT_EQ(complete->DropDown(), nullptr);
  EXPECT_EQ(edit->Text(), "Ap");
  EXPECT_EQ(edit->SelLength(), 2);

  // Enter takes the chosen entry and closes the list.
  edit->SetText("");
  Type("Ap");
  Key(Qt::Key_Down);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return, QString(QChar(13)));
  EXPECT_EQ(complete->DropDown(), nullptr);
  EXPECT_EQ(edit->Text(), "Apricot");
  EXPECT_EQ(edit->CaretPos(), 8);

  // Leaving the edit also restores the typed text, and its own procedure is back.
  edit->SetText("");
  Type("Ap");
  Key(Qt::Key_Down);
  LeaveEdit();
  EXPECT_EQ(complete->DropDown(), nullptr);
  EXPECT_EQ(edit->Text(), "Ap");
  EXPECT_EQ(complete->HookedEdit(), nullptr);
}

TEST_F(AutoComplete, AnEditFreedWhileHookedIsForgotten) {
  complete->SetMode(w::amPopup);
  Type("Ap");
  ASSERT_NE(complete->DropDown(), nullptr);
  delete edit;
  edit = nullptr;
  EXPECT_EQ(complete->HookedEdit(), nullptr);
  EXPECT_EQ(complete->DropDown(), nullptr);
  // The component keeps working with another edit.
  other->SetAutoComplete(complete);
  other->SetFocus();
  vcl::Application->ProcessMessages();
  QKeyEvent a(QEvent::KeyPress, 0, Qt::NoModifier, "A");
  QCoreApplication::sendEvent(other->Widget(), &a);
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Apple", "Apricot"}));
}

TEST_F(AutoComplete, AnAutoCompleteSwappedWhileHookedLetsGoOfTheEdit) {
  complete->SetMode(w::amPopup);
  Type("Ap");
  ASSERT_NE(complete->DropDown(), nullptr);
  w::TSknEditAutoComplete second(nullptr);
  edit->SetAutoComplete(&second);
  EXPECT_EQ(complete->HookedEdit(), nullptr);
  EXPECT_EQ(complete->DropDown(), nullptr);
  delete edit;  // the first auto-complete must not reach the freed edit
  edit = nullptr;
  EXPECT_EQ(complete->HookedEdit(), nullptr);
}

TEST_F(AutoComplete, UnknownTextsAreAddedOnceOnExitOrEnter) {
  complete->SetAddUnknownOn(w::aaControlExit);
  complete->SetCaseSensitive(false);
  Type("Cherry");
  LeaveEdit();
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  LeaveEdit();
  EXPECT_EQ(known->Count(), 4);
  EXPECT_EQ(known->Get(3), "Cherry");
  edit->SetText("APPLE");  // known, whatever its case
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  LeaveEdit();
  edit->SetText("");  // nothing typed: nothing to add
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  LeaveEdit();
  EXPECT_EQ(known->Count(), 4);

  // Enter with aaControlReturn; OnAdd may change the text or refuse it.
  complete->SetAddUnknownOn(w::aaControlReturn);
  std::vector<std::string> offered;
  complete->OnAdd = [&](vcl::TObject*, w::TSknBaseEdit* ed, std::string& text, bool& add,
                        w::TSknAutoCompleteSource&) {
    EXPECT_EQ(ed, edit);
    offered.push_back(text);
    if (text == "Plum") add = false;
    text += "!";
  };
  edit->SetFocus();
  vcl::Application->ProcessMessages();
  edit->SetText("Date");
  Key(Qt::Key_Return, QString(QChar(13)));
  edit->SetText("Plum");
  Key(Qt::Key_Return, QString(QChar(13)));
  EXPECT_EQ(offered, (std::vector<std::string>{"Date", "Plum"}));
  EXPECT_EQ(known->Count(), 5);
  EXPECT_EQ(known->Get(4), "Date!");
}

TEST_F(AutoComplete, StringListIndexStaysInsideTheContainer) {
  strings.AddItem(nullptr);
  complete->SetStringListIndex(5);
  EXPECT_EQ(complete->StringListIndex(), 1);
  complete->SetStringListIndex(0);
  w::TSknEditAutoComplete lone(nullptr);
  lone.SetStringListIndex(3);  // without a container nothing is stored
  EXPECT_EQ(lone.StringListIndex(), 0);

  // A container that goes is forgotten.
  auto* temporary = new w::TSknStringList(nullptr);
  lone.SetStringList(temporary);
  delete temporary;
  EXPECT_EQ(lone.StringList(), nullptr);
  lone.SetMode(w::amText);
  lone.Complete(edit, "A");  // no strings: nothing happens
  EXPECT_EQ(edit->Text(), "");
}
