// Popup menus: the item tree, and Popup answered by the menu hook (the menu is open while the hook
// runs; only an item of this menu that can be picked is clicked, before Popup returns).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// Drives popup menus through a hook that stands in for the user's pick, and checks the item tree
// and who frees its items. Popup fires OnPopup, calls the hook with the menu and the point, closes
// the menu, then clicks the returned item if it can be picked. Items made here append their
// caption to a list they share, which tells a test what was clicked. The hook outlasts a Popup
// call, so it has to be cleared between tests.
TMenuItem* NewItem(TComponent* owner, const std::string& caption, std::vector<std::string>* clicks) {
  auto* item = new TMenuItem(owner);
  item->SetCaption(caption);
  if (clicks) item->OnClick = [clicks, caption](TObject*) { clicks->push_back(caption); };
  return item;
}

// The root holds copy, line, paste (disabled) and more at indexes 0 to 3; deep sits below more.
// The items have no owner: the menu frees them, and a test that takes one out deletes it itself.
struct MenuTest : ::testing::Test {
  TPopupMenu menu{nullptr};
  std::vector<std::string> clicks;
  TMenuItem *copy = nullptr, *line = nullptr, *paste = nullptr, *more = nullptr, *deep = nullptr;

  void SetUp() override {
    copy = NewItem(nullptr, "&Copy", &clicks);
    line = NewItem(nullptr, "-", &clicks);
    paste = NewItem(nullptr, "&Paste", &clicks);
    paste->SetEnabled(false);
    more = NewItem(nullptr, "More", &clicks);
    deep = NewItem(nullptr, "Deep", &clicks);
    more->Add(deep);
    for (TMenuItem* item : {copy, line, paste, more}) menu.Items()->Add(item);
  }
  // Some hooks capture a test's locals by reference, so one left in place would run on dead
  // variables in a later Popup.
  void TearDown() override { SetMenuHook(nullptr); }

  // Pops the menu up with a hook that answers `pick`.
  void PopupPicking(TMenuItem* pick) {
    SetMenuHook([pick](TPopupMenu*, TPoint) { return pick; });
    menu.Popup(10, 20);
  }
};

TEST_F(MenuTest, HookSeesTheOpenMenuAtThePointAndThePickIsClickedBeforePopupReturns) {
  std::vector<std::string> order;
  menu.OnPopup = [&](TObject* s) { order.push_back(s == &menu ? "OnPopup" : "?"); };
  SetMenuHook([&](TPopupMenu* m, TPoint p) {
    order.push_back("hook " + std::to_string(p.X) + "," + std::to_string(p.Y) +
                    (m->IsPopupShowing() ? " open" : " closed"));
    return m->Items()->Items(0);
  });
  // Replaces the handler from SetUp, so this click is noted in order and not in clicks.
  copy->OnClick = [&](TObject* s) {
    order.push_back(std::string("click") + (menu.IsPopupShowing() ? " open" : " closed") +
                    (s == copy ? "" : " ?"));
  };
  menu.Popup(120, 45);
  EXPECT_EQ(order, (std::vector<std::string>{"OnPopup", "hook 120,45 open", "click closed"}));
  EXPECT_FALSE(menu.IsPopupShowing());
}

TEST_F(MenuTest, OnlyAnEnabledLeafOfThisMenuIsClicked) {
  TPopupMenu other(nullptr);
  TMenuItem* stranger = NewItem(nullptr, "Stranger", &clicks);
  other.Items()->Add(stranger);
  TMenuItem* loose = NewItem(nullptr, "Loose", &clicks);
  struct Case {
    const char* what;
    TMenuItem* pick;
    std::vector<std::string> clicked;
  };
  const Case cases[] = {
      {"closed without a pick", nullptr, {}},
      {"enabled item", copy, {"&Copy"}},
      {"separator line", line, {}},
      {"disabled item", paste, {}},
      {"item with sub-items", more, {}},
      {"item of a sub-menu", deep, {"Deep"}},
      {"item of another menu", stranger, {}},
      {"item of no menu", loose, {}},
  };
  for (const Case& c : cases) {
    clicks.clear();
    PopupPicking(c.pick);
    EXPECT_EQ(clicks, c.clicked) << c.what;
  }
  // deep itself stays enabled and was clicked in the table above; disabling its parent is enough
  // to block it.
  more->SetEnabled(false);
  clicks.clear();
  PopupPicking(deep);
  EXPECT_TRUE(clicks.empty()) << "item below a disabled sub-menu";
  delete loose;
}

TEST_F(MenuTest, WithoutHookTheOffscreenMenuClosesAtOnce) {
  bool popped = false;
  menu.OnPopup = [&](TObject*) { popped = true; };
  menu.Popup(0, 0);
  EXPECT_TRUE(popped);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(menu.IsPopupShowing());
}

TEST_F(MenuTest, AHookThatRaisesLeavesTheMenuClosed) {
  // The exception passes through Popup to the caller, so the open state must be undone on that way
  // out too.
  SetMenuHook([](TPopupMenu*, TPoint) -> TMenuItem* { throw Exception("hook failed"); });
  EXPECT_THROW(menu.Popup(1, 1), Exception);
  EXPECT_FALSE(menu.IsPopupShowing());
}

TEST_F(MenuTest, ItemTreeKeepsItsItemsInOrderAndMovesThemBetweenParents) {
  TMenuItem* root = menu.Items();
  ASSERT_EQ(root->Count(), 4);
  EXPECT_EQ(root->IndexOf(paste), 2);
  EXPECT_TRUE(line->IsLine());
  EXPECT_FALSE(copy->IsLine());

  more->Insert(0, paste);  // leaves the root for the sub-menu
  EXPECT_EQ(root->Count(), 3);
  EXPECT_EQ(paste->Parent(), more);
  EXPECT_EQ(more->Items(0), paste);
  EXPECT_EQ(more->Items(1), deep);

  root->Remove(copy);  // given back, not freed
  EXPECT_EQ(copy->Parent(), nullptr);
  EXPECT_EQ(root->Count(), 2);
  delete copy;

  // Only line and more are left, so the valid indexes are 0 and 1.
  EXPECT_THROW(root->Items(2), EListError);
  EXPECT_THROW(root->Items(-1), EListError);
  EXPECT_THROW(deep->Add(more), EListError);  // an item cannot hold its own parent
  EXPECT_EQ(deep->Count(), 0);
}

TEST_F(MenuTest, AFreedItemLeavesItsParentAndFreesItsSubItems) {
  bool deepGone = false;
  struct Watched : TMenuItem {
    bool* gone;
    explicit Watched(bool* g) : TMenuItem(nullptr), gone(g) {}
    ~Watched() override { *gone = true; }
  };
  // Its destructor sets the flag, which shows that deleting more reaches the items below it. The
  // fixture's more and deep are dead pointers afterwards.
  more->Add(new Watched(&deepGone));
  delete more;
  EXPECT_TRUE(deepGone);
  EXPECT_EQ(menu.Items()->Count(), 3);
  EXPECT_EQ(menu.Items()->IndexOf(more), -1);
}

TEST(MenuOwnership, ItemsOwnedByAFormMayGoBeforeOrAfterTheirMenu) {
  for (int run = 0; run < 4; ++run) {
    // The two bits of run give the four combinations: run 2 makes the menu before the items and
    // frees it before the form.
    const bool formFirst = run & 1, menuMadeFirst = run & 2;
    auto* form = new TComponent(nullptr);
    TPopupMenu* menu = menuMadeFirst ? new TPopupMenu(form) : nullptr;
    auto* a = NewItem(form, "A", nullptr);
    auto* b = NewItem(form, "B", nullptr);
    if (!menu) menu = new TPopupMenu(form);
    menu->Items()->Add(a);
    a->Add(b);
    if (formFirst) {
      delete form;  // frees the items and the menu, in whichever order they were made
    } else {
      delete menu;  // frees the items, which leave the form
      // The menu, a and b must all have left the form, or it would free them a second time.
      EXPECT_EQ(form->ComponentCount(), 0);
      delete form;
    }
  }
}

}  // namespace
