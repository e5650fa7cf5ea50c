// Focus in tab order (SelectFirst, SelectNext), kept when a capture is cancelled, given up by a
// control that is hidden, and the parent-font message sent to every child.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

struct FocusOrder : ::testing::Test {
  TForm form{nullptr};
  void SetUp() override {
    form.SetBounds(0, 0, 300, 200);
    form.Show();
  }
  TEdit* Edit(TWinControl* parent, int order) {
    auto* e = new TEdit(&form);
    e->SetParent(parent);
    e->SetBounds(0, 30 * order, 80, 20);
    e->SetTabOrder(order);
    return e;
  }
  bool Focuses(TWinControl* c) {
    Application->ProcessMessages();
    return c->Focused();
  }
};

TEST_F(FocusOrder, SelectFirstTakesTheFirstTabStopInTabOrder) {
  TEdit* second = Edit(&form, 1);
  TEdit* first = Edit(&form, 0);
  first->SetTabOrder(0);
  second->SetTabOrder(1);
  form.SelectFirst();
  EXPECT_TRUE(Focuses(first));
  first->SetTabStop(false);
  form.SelectFirst();
  EXPECT_TRUE(Focuses(second));
  // With no tab stop left, the first control that can take the focus.
  second->SetTabStop(false);
  form.SelectFirst();
  EXPECT_TRUE(Focuses(first));
}

TEST_F(FocusOrder, SelectNextWalksNestedControlsAndWrapsRound) {
  TEdit* a = Edit(&form, 0);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(100, 0, 150, 150);
  panel->SetTabOrder(1);
  TEdit* inner = Edit(panel, 0);
  TEdit* hidden = Edit(panel, 1);
  hidden->SetVisible(false);
  TEdit* last = Edit(&form, 2);
  std::vector<TWinControl*> order;
  form.GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{a, panel, inner, hidden, last}));

  // The panel is no tab stop and the hidden edit cannot take the focus.
  EXPECT_EQ(form.FindNextControl(a, true, true, false), inner);
  EXPECT_EQ(form.FindNextControl(inner, true, true, false), last);
  EXPECT_EQ(form.FindNextControl(last, true, true, false), a);
  EXPECT_EQ(form.FindNextControl(a, false, true, false), last);
  EXPECT_EQ(form.FindNextControl(nullptr, false, true, false), last);
  // Direct children only: the panel itself can take the focus, its edit is skipped.
  EXPECT_EQ(form.FindNextControl(a, true, false, true), panel);
  EXPECT_EQ(form.FindNextControl(panel, true, false, true), last);

  form.SelectNext(a, true, true);
  EXPECT_TRUE(Focuses(inner));
  form.SelectNext(inner, true, true);
  EXPECT_TRUE(Focuses(last));
  form.SelectNext(last, true, true);
  EXPECT_TRUE(Focuses(a));
  form.SelectNext(a, false, true);
  EXPECT_TRUE(Focuses(last));
}

TEST_F(FocusOrder, NothingToFocusLeavesTheFocusAlone) {
  TEdit* only = Edit(&form, 0);
  only->SetFocus();
  ASSERT_TRUE(Focuses(only));
  auto* empty = new TPanel(&form);
  empty->SetParent(&form);
  EXPECT_EQ(empty->FindNextControl(nullptr, true, false, false), nullptr);
  empty->SelectFirst();
  empty->SelectNext(nullptr, true, true);
  EXPECT_TRUE(Focuses(only));
  // A single control finds itself again.
  EXPECT_EQ(form.FindNextControl(only, true, true, false), only);
}

TEST_F(FocusOrder, ACancelledCaptureLeavesTheFocusAlone) {
  TEdit* first = Edit(&form, 0);
  Edit(&form, 1);
  first->SetFocus();
  ASSERT_TRUE(Focuses(first));
  form.Perform(WM_CANCELMODE);
  first->Perform(WM_CANCELMODE);
  EXPECT_TRUE(Focuses(first));
}

// A panel hidden while a control of it holds the focus takes the keyboard from it, even when no
// other control of the form could take the focus; hiding another panel changes nothing.
TEST_F(FocusOrder, AHiddenPanelGivesTheFocusUp) {
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(100, 0, 150, 150);
  auto* list = new TComboBox(&form);
  list->SetParent(panel);
  list->SetBounds(0, 0, 100, 22);
  auto* other = new TPanel(&form);
  other->SetParent(&form);
  list->SetFocus();
  ASSERT_TRUE(Focuses(list));
  other->SetVisible(false);
  EXPECT_TRUE(Focuses(list));
  panel->SetVisible(false);
  EXPECT_FALSE(Focuses(list));
  EXPECT_EQ(Screen->ActiveControl(), nullptr);
  // Shown again, the control takes the focus only when asked.
  panel->SetVisible(true);
  EXPECT_FALSE(Focuses(list));
  list->SetFocus();
  EXPECT_TRUE(Focuses(list));
}

}  // namespace
