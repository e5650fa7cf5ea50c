// Actions: what reaches a control through its action link, what a click executes, lifetimes of
// actions, controls and lists, and the image list the action list refers to.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// The form owns both the action and the paint box, so tests need not free them, yet may delete
// either early. SetUp leaves the two unlinked: each test calls SetAction itself, after preparing
// the values it wants to see taken or kept.
struct ActionTest : ::testing::Test {
  TForm form{nullptr};
  TAction* action = nullptr;
  TPaintBox* box = nullptr;
  void SetUp() override {
    action = new TAction(&form);
    action->SetCaption("Neu");
    box = new TPaintBox(&form);
    box->SetParent(&form);
  }
};

TEST_F(ActionTest, CaptionAndEnabledFollowTheActionWhileTheControlAgreesWithIt) {
  box->SetAction(action);
  EXPECT_EQ(box->Action(), action);
  EXPECT_EQ(box->Caption(), "Neu");
  action->SetEnabled(false);
  EXPECT_FALSE(box->Enabled());
  action->SetCaption("Neues Spiel");
  EXPECT_EQ(box->Caption(), "Neues Spiel");

  // A control given its own value keeps it; one that agrees again follows again.
  box->SetCaption("Eigen");
  box->SetEnabled(true);
  action->SetCaption("Anders");
  EXPECT_EQ(box->Caption(), "Eigen");
  // The box is enabled and the action is not, so they disagree and this call leaves the box alone.
  // Afterwards both are enabled, which links them again, and the next SetEnabled(false) reaches
  // the box.
  action->SetEnabled(true);
  action->SetEnabled(false);
  EXPECT_FALSE(box->Enabled());
}

TEST_F(ActionTest, ALoadingActionFillsOnlyTheControlsDefaults) {
  box->SetCaption("Eigen");
  // The link must be made between BeginLoading and EndLoading: the loading state is what makes
  // SetAction respect values the control already has.
  action->BeginLoading();
  action->SetEnabled(false);
  box->SetAction(action);
  action->EndLoading();
  EXPECT_EQ(box->Caption(), "Eigen");  // not empty: kept
  EXPECT_FALSE(box->Enabled());        // was the default (enabled): taken
}

TEST_F(ActionTest, AClickWithoutOnClickExecutesTheActionForTheControl) {
  int runs = 0;
  TComponent* component = nullptr;
  action->OnExecute = [&](TObject* s) {
    ++runs;
    // The component is read inside the handler because the action names it only while it runs;
    // after the click it is null again.
    component = static_cast<TBasicAction*>(s)->ActionComponent();
  };
  box->SetAction(action);
  // The messages go to the form, which passes them on to the box under the point, so (5, 5) must
  // lie within both bounds.
  form.SetBounds(0, 0, 100, 100);
  box->SetBounds(0, 0, 50, 50);
  auto click = [&] {
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    form.Perform(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  };
  click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(component, box);
  EXPECT_EQ(action->ActionComponent(), nullptr);

  bool clicked = false;
  box->OnClick = [&](TObject*) { clicked = true; };
  click();
  EXPECT_TRUE(clicked);
  EXPECT_EQ(runs, 1) << "OnClick replaces the action";

  box->OnClick = nullptr;
  // The order matters: disabling the action also disables the linked box, so the box is enabled
  // afterwards. The click then gets through the control and is stopped by the action itself.
  action->SetEnabled(false);
  box->SetEnabled(true);  // the control's own choice; the disabled action still refuses to run
  click();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(action->Execute());
}

TEST_F(ActionTest, EitherSideMayGoFirst) {
  box->SetAction(action);
  EXPECT_EQ(action->ClientCount(), 1);
  // Deleting a linked action must clear the box's pointer to it, or the click below would reach a
  // freed object.
  delete action;
  EXPECT_EQ(box->Action(), nullptr);
  box->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
  box->Perform(WM_LBUTTONUP, 0, 0);  // a click without an action does nothing

  auto* second = new TAction(&form);
  box->SetAction(second);
  // Now the control goes first, and the action must drop it from its clients. The box pointer is
  // not used after this; the next test's SetUp makes a new one.
  delete box;
  EXPECT_EQ(second->ClientCount(), 0);

  auto* third = new TAction(&form);
  auto* other = new TPaintBox(&form);
  other->SetAction(third);
  other->SetAction(nullptr);
  EXPECT_EQ(third->ClientCount(), 0);
  EXPECT_EQ(other->ActionLink(), nullptr);
}

// A control with a link of its own kind that follows Checked, as check boxes do.
class Checkable : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  bool checked = false;
  TObject* linkClient = nullptr;
  class Link : public TWinControlActionLink {
   public:
    TObject** seen = nullptr;
    // The base call comes first, as it stores the client that SetChecked later gets from Client().
    void AssignClient(TObject* c) override {
      TWinControlActionLink::AssignClient(c);
      if (seen) *seen = c;
    }
    // The cast holds because only Checkable creates this kind of link.
    void SetChecked(bool v) override {
      if (IsCheckedLinked()) static_cast<Checkable*>(Client())->checked = v;
    }
  };

 protected:
  TControlActionLink* CreateActionLink() override {
    auto* l = new Link();
    // Set before the link is returned, so that the AssignClient call that follows is already
    // recorded in linkClient.
    l->seen = &linkClient;
    return l;
  }
};

TEST_F(ActionTest, ControlsChooseTheirLinkClass) {
  TCustomControl plain(nullptr);
  plain.SetAction(action);
  EXPECT_NE(dynamic_cast<TWinControlActionLink*>(plain.ActionLink()), nullptr);
  box->SetAction(action);
  // A paint box has no window of its own, so its link must not be the one for windowed controls.
  EXPECT_EQ(dynamic_cast<TWinControlActionLink*>(box->ActionLink()), nullptr);

  Checkable check(nullptr);
  check.SetAction(action);
  EXPECT_EQ(check.linkClient, &check);
  action->SetChecked(true);
  EXPECT_TRUE(check.checked);
  EXPECT_TRUE(action->Checked());
}

// The form owns all four objects; belonging to the action list is a separate tie. Deleting the
// list therefore leaves b alive, only without a list.
TEST(ActionListTest, ListsKnowTheirActionsAndForgetAFreedImageList) {
  TComponent form(nullptr);
  auto* list = new TActionList(&form);
  auto* images = new TImageList(&form);
  auto* a = new TAction(&form);
  auto* b = new TAction(&form);
  a->SetActionList(list);
  b->SetActionList(list);
  list->SetImages(images);
  ASSERT_EQ(list->ActionCount(), 2);
  EXPECT_EQ(list->Actions(1), b);
  delete a;
  EXPECT_EQ(list->ActionCount(), 1);
  delete images;
  EXPECT_EQ(list->Images(), nullptr);
  delete list;
  EXPECT_EQ(b->ActionList(), nullptr);
}

TEST(ImageListTest, StripsAreCutIntoCellsAndMaskedPixelsStayUnpainted) {
  TImageList images(nullptr);
  images.SetSize(4, 3);
  TBitmap strip(10, 3);  // two whole cells and a rest of 2 pixels
  strip.Canvas()->Brush()->SetColor(clRed);
  strip.Canvas()->FillRect(Rect(0, 0, 4, 3));
  strip.Canvas()->Brush()->SetColor(clBlue);
  strip.Canvas()->FillRect(Rect(4, 0, 10, 3));
  // Strip pixel (5, 1) falls in the second cell, 4 pixels wide from x = 4, and becomes its pixel
  // (1, 1).
  strip.Canvas()->SetPixels(5, 1, clFuchsia);
  EXPECT_EQ(images.Add(&strip), 0);
  // Add returns the index of the first new cell: the first strip filled 0 and 1, so this one fills
  // 2 and 3.
  EXPECT_EQ(images.AddMasked(&strip, clFuchsia), 2);
  EXPECT_EQ(images.Count(), 4);
  // At 3 pixels wide it does not hold even one cell of 4, so nothing is added.
  TBitmap narrow(3, 3);
  EXPECT_EQ(images.Add(&narrow), -1);

  TBitmap target(8, 3);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 8, 3));
  // Cell 1 lands at x 0 to 3 and cell 3 at x 4 to 7, so their fuchsia pixel is looked for at (1,
  // 1) and (5, 1).
  images.Draw(target.Canvas(), 0, 0, 1);  // plain: the fuchsia pixel is drawn
  images.Draw(target.Canvas(), 4, 0, 3);  // masked: it is left out
  images.Draw(target.Canvas(), 0, 0, 4);  // outside the list: nothing
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(target.Canvas()->Pixels(1, 1), clFuchsia);
  EXPECT_EQ(target.Canvas()->Pixels(5, 1), clWhite);
  EXPECT_EQ(target.Canvas()->Pixels(6, 1), clBlue);

  TBitmap copy;
  images.GetBitmap(0, &copy);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.Canvas()->Pixels(3, 2), clRed);
  // Index 4 equals the count. Draw ignored it above, while Delete raises.
  EXPECT_THROW(images.Delete(4), EListError);
  // A new cell size empties the list, so the size has to be set before pictures are added.
  images.SetSize(8, 8);
  EXPECT_EQ(images.Count(), 0);
}

}  // namespace
