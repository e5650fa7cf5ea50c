// The list box: rows batched between BeginUpdate and EndUpdate, sorted rows, selection.
#include <QListWidget>
#include <string>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

struct ListBox : ::testing::Test {
  TForm form{nullptr};
  TListBox* lb = nullptr;
  int clicks = 0;
  void SetUp() override {
    lb = new TListBox(&form);
    lb->SetParent(&form);
    lb->OnClick = [this](TObject*) { ++clicks; };
    form.Show();
  }
  QListWidget* Widget() { return static_cast<QListWidget*>(lb->Widget()); }
  // The widget shows exactly the rows of Items, in order.
  void ExpectWidgetMatchesItems() {
    ASSERT_EQ(Widget()->count(), lb->Items()->Count());
    for (int i = 0; i < lb->Items()->Count(); ++i)
      ASSERT_EQ(Widget()->item(i)->text().toStdString(), lb->Items()->Get(i)) << "row " << i;
  }
};

TEST_F(ListBox, RowsAddedInAnUpdateReachTheWidgetWhenNeededAndAtTheEnd) {
  TStrings* items = lb->Items();
  items->Add("first");
  items->BeginUpdate();
  items->BeginUpdate();  // nested
  TStringList payload;
  for (int i = 0; i < 1000; ++i) items->AddObject("row " + std::to_string(i), i == 500 ? &payload : nullptr);
  EXPECT_EQ(items->Count(), 1001);
  EXPECT_EQ(items->Get(1000), "row 999");
  EXPECT_EQ(items->Objects(501), &payload);
  // Reading the selection mid-update sees every row added so far.
  lb->SetItemIndex(900);
  EXPECT_EQ(lb->ItemIndex(), 900);
  items->Delete(0);
  items->Put(0, "row zero");
  items->Add("last");
  items->EndUpdate();  // still inside the outer update
  EXPECT_FALSE(Widget()->updatesEnabled());
  EXPECT_EQ(Widget()->count(), items->Count() - 1);
  items->EndUpdate();
  EXPECT_TRUE(Widget()->updatesEnabled());
  ExpectWidgetMatchesItems();
  EXPECT_EQ(items->Get(items->Count() - 1), "last");
  EXPECT_EQ(lb->ItemIndex(), 899);  // moved up with its row
  EXPECT_EQ(clicks, 0);             // rows changed by code are no click
  // Clear in an update drops collected rows too; Assign and SetText batch through the same path.
  items->BeginUpdate();
  items->Add("gone");
  items->Clear();
  items->EndUpdate();
  EXPECT_EQ(Widget()->count(), 0);
  items->SetText("a\nb\nc\n");
  ExpectWidgetMatchesItems();
  EXPECT_EQ(items->Count(), 3);
  items->EndUpdate();  // unmatched: ignored
  EXPECT_TRUE(Widget()->updatesEnabled());
}

TEST_F(ListBox, SortedRowsIgnoreCase) {
  lb->SetSorted(true);
  for (const char* s : {"b", "A", "c", "B", "a"}) lb->Items()->Add(s);
  std::string order;
  for (int i = 0; i < lb->Items()->Count(); ++i) order += lb->Items()->Get(i);
  EXPECT_EQ(order, "AabBc");  // equal names keep the order they came in
  ExpectWidgetMatchesItems();
  lb->SetSorted(false);
  lb->Items()->Add("0");
  EXPECT_EQ(lb->Items()->Get(5), "0");
}

TEST_F(ListBox, SelectionCountsFollowTheStyleOfSelecting) {
  lb->Items()->SetText("a\nb\nc\n");
  EXPECT_EQ(lb->SelCount(), -1);  // single selection
  lb->SetMultiSelect(true);
  lb->SetSelected(0, true);
  lb->SetSelected(2, true);
  EXPECT_EQ(lb->SelCount(), 2);
  EXPECT_TRUE(lb->Selected(2));
  EXPECT_FALSE(lb->Selected(1));
  EXPECT_FALSE(lb->Selected(7));  // no such row
}

}  // namespace
