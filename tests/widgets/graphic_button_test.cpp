// The graphic button's state machine, driven through speed buttons on a panel: latching in a
// group, clicks, dragging out, repeated clicks on pool ticks, the enabled states, the hot timer,
// the caption's accelerator, the drop-down menu and actions.
#include "button_fixtures.h"

namespace {

using namespace button_fixtures;

TEST_F(ButtonFixture, PressedSetterLatchesOnlyGroupButtonsAndReleasesTheGroup) {
  Speed* single = Add(0);
  single->SetPressed(true);
  EXPECT_FALSE(single->Pressed());
  EXPECT_EQ(single->State(), w::bsUp);

  Speed* a = Add(30, 30);
  Speed* b = Add(60, 30);
  Speed* otherGroup = Add(90, 7);
  vcl::TPanel* second = NewPanel(200);
  Speed* elsewhere = Add(0, 30, second);
  otherGroup->SetPressed(true);
  elsewhere->SetPressed(true);
  a->SetPressed(true);
  EXPECT_TRUE(a->Pressed());
  EXPECT_EQ(a->State(), w::bsLatched);
  b->SetPressed(true);
  EXPECT_TRUE(b->Pressed());
  EXPECT_FALSE(a->Pressed());
  EXPECT_EQ(a->State(), w::bsUp);
  EXPECT_TRUE(otherGroup->Pressed());
  EXPECT_TRUE(elsewhere->Pressed());
  // Without AllowAllUp the setter does not release a latched button; no setter call clicks.
  b->SetPressed(false);
  EXPECT_TRUE(b->Pressed());
  EXPECT_EQ(a->clicks + b->clicks + elsewhere->clicks, 0);
}

TEST_F(ButtonFixture, GroupWithoutAllUpKeepsItsLatch) {
  Speed* a = Add(0, 30);
  Speed* b = Add(30, 30);
  Press(a);
  EXPECT_TRUE(a->Pressed());
  EXPECT_EQ(a->clicks, 1);
  Press(a);  // again: stays latched, no click
  EXPECT_TRUE(a->Pressed());
  EXPECT_EQ(a->State(), w::bsLatched);
  EXPECT_EQ(a->clicks, 1);
  Press(b);
  EXPECT_TRUE(b->Pressed());
  EXPECT_FALSE(a->Pressed());
  EXPECT_EQ(b->clicks, 1);
}

TEST_F(ButtonFixture, AllowAllUpReleasesWithAClickAndSpreadsToTheGroup) {
  Speed* a = Add(0, 30);
  Speed* b = Add(30, 30);
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());  // the group shares the last sender's setting
  Press(a);
  ASSERT_TRUE(a->Pressed());
  Press(a);
  EXPECT_FALSE(a->Pressed());
  EXPECT_NE(a->State(), w::bsLatched);
  EXPECT_EQ(a->clicks, 2);
}

TEST_F(ButtonFixture, DraggingOutBeforeTheReleaseGivesNoClick) {
  Speed* plain = Add(0);
  Down(plain);
  EXPECT_EQ(plain->State(), w::bsPushed);
  Move(plain, 100, 5, true);
  EXPECT_EQ(plain->State(), w::bsUp);
  Move(plain, 5, 5, true);  // back in: pushed again
  EXPECT_EQ(plain->State(), w::bsPushed);
  Move(plain, 100, 5, true);
  Up(plain, 100, 5);
  EXPECT_EQ(plain->clicks, 0);
  EXPECT_EQ(plain->State(), w::bsUp);
  EXPECT_FALSE(plain->MouseIsDown());

  Speed* latched = Add(30, 30);
  latched->SetAllowAllUp(true);
  latched->SetPressed(true);
  Down(latched);
  Move(latched, 100, 5, true);
  Up(latched, 100, 5);
  EXPECT_EQ(latched->clicks, 0);
  EXPECT_TRUE(latched->Pressed());
  EXPECT_EQ(latched->State(), w::bsLatched);
}

TEST_F(ButtonFixture, RepeatedClickFiresAtOnceAfterTheDelayThenAtTheInterval) {
  Speed* b = Add(0);
  b->SetRepeatedClick(true);
  b->SetUseGlobalTimer(true);
  Down(b);
  EXPECT_EQ(b->clicks, 1);
  ASSERT_NE(b->RepeatTimer(), nullptr);
  Tick(9);  // 450 ms (the pool ticks every 50 ms)
  EXPECT_EQ(b->clicks, 1);
  Tick();  // 500 ms
  EXPECT_EQ(b->clicks, 2);
  Tick();
  EXPECT_EQ(b->clicks, 2);
  Tick();  // 100 ms later
  EXPECT_EQ(b->clicks, 3);
  Tick(2);
  EXPECT_EQ(b->clicks, 4);
  Up(b);
  EXPECT_EQ(b->clicks, 4);  // none on release
  EXPECT_EQ(b->RepeatTimer(), nullptr);
  Tick(10);
  EXPECT_EQ(b->clicks, 4);
}

TEST_F(ButtonFixture, DoubleClickCountsOnlyOnALatchedButton) {
  Speed* b = Add(0, 30);
  b->SetAllowAllUp(true);
  int doubles = 0;
  b->OnDblClick = [&](vcl::TObject*) { ++doubles; };
  Send(b, vcl::WM_LBUTTONDBLCLK, 5, 5, true);
  Up(b);
  EXPECT_EQ(doubles, 0);
  ASSERT_TRUE(b->Pressed());  // the double click's press latched it
  Send(b, vcl::WM_LBUTTONDBLCLK, 5, 5, true);
  Up(b);
  EXPECT_EQ(doubles, 1);
}

TEST_F(ButtonFixture, EnabledStatesFollowTheLatch) {
  Speed* b = Add(0, 30);
  b->SetPressed(true);
  b->SetEnabled(false);
  EXPECT_EQ(b->State(), w::bsDisabledLatched);
  b->SetEnabled(true);
  EXPECT_EQ(b->State(), w::bsLatched);
  Speed* plain = Add(30);
  plain->SetEnabled(false);
  EXPECT_EQ(plain->State(), w::bsDisabled);
  Press(plain);  // a disabled button takes no press
  EXPECT_EQ(plain->clicks, 0);
}

TEST_F(ButtonFixture, HotStateEndsWhenTheCursorLeftWithoutALeaveMessage) {
  Speed* b = Add(0);
  b->SetUseGlobalTimer(true);
  Move(b);
  ASSERT_EQ(b->State(), w::bsHot);
  ASSERT_NE(b->HotTimer(), nullptr);
  // The cursor stays over the button: the timer keeps the hot state.
  vcl::TPoint p = b->ClientToScreen({5, 5});
  vcl::SetCursorPos(p.X, p.Y);
  vcl::TPoint got;
  if (!vcl::GetCursorPos(got) || got.X != p.X || got.Y != p.Y)
    GTEST_SKIP() << "the platform cannot place the cursor here";
  Tick(2);
  EXPECT_EQ(b->State(), w::bsHot);
  vcl::SetCursorPos(p.X + 300, p.Y + 300);
  Tick(2);  // one hot-timer period
  EXPECT_EQ(b->State(), w::bsUp);
  EXPECT_EQ(b->HotTimer(), nullptr);
}

TEST_F(ButtonFixture, LeaveMessageEndsTheHotStateAndFreesTheHotTimer) {
  Speed* b = Add(0);
  b->SetUseGlobalTimer(true);
  // More passes than the pool has global timer slots: each leave gives its slot back.
  for (int i = 0; i < 300; ++i) {
    Move(b);
    ASSERT_EQ(b->State(), w::bsHot);
    Move(b, 150, 150);  // onto the panel: the button gets its leave message
    ASSERT_EQ(b->State(), w::bsUp);
    ASSERT_EQ(b->HotTimer(), nullptr);
  }
}

TEST_F(ButtonFixture, AcceleratorTogglesAGroupButtonAndClicksAPlainOne) {
  form->Show();
  Speed* g = Add(0, 30);
  g->SetAllowAllUp(true);
  g->SetCaption("&Weiss");
  Speed* plain = Add(30);
  plain->SetCaption("&Neu");
  EXPECT_EQ(g->Perform(vcl::CM_DIALOGCHAR, 'w', 0), 1);
  EXPECT_TRUE(g->Pressed());
  EXPECT_EQ(g->clicks, 1);
  g->Perform(vcl::CM_DIALOGCHAR, 'W', 0);
  EXPECT_FALSE(g->Pressed());
  EXPECT_EQ(g->Perform(vcl::CM_DIALOGCHAR, 'x', 0), 0);
  EXPECT_EQ(plain->Perform(vcl::CM_DIALOGCHAR, 'n', 0), 1);
  EXPECT_EQ(plain->clicks, 1);
  plain->SetEnabled(false);
  EXPECT_EQ(plain->Perform(vcl::CM_DIALOGCHAR, 'n', 0), 0);
}

TEST_F(ButtonFixture, OpenDropDownMenuIgnoresMovesAndReleases) {
  Speed* b = Add(0);
  auto* menu = new vcl::TPopupMenu(form);
  auto* item = new vcl::TMenuItem(form);
  item->SetCaption("Eins");
  menu->Items()->Add(item);
  int picked = 0, dropped = 0;
  item->OnClick = [&](vcl::TObject*) { ++picked; };
  b->OnDropDown = [&](vcl::TObject*) { ++dropped; };
  b->SetDropDownMenu(menu);
  vcl::TPoint shownAt;
  vcl::Byte stateOpen = 0, stateAfter = 0;
  auto old = vcl::SetMenuHook([&](vcl::TPopupMenu*, vcl::TPoint At) -> vcl::TMenuItem* {
    shownAt = At;
    stateOpen = b->State();
    Move(b, 6, 6, true);
    Up(b, 6, 6);
    Move(b, 8, 8);
    stateAfter = b->State();
    return item;
  });
  Down(b);
  EXPECT_EQ(stateOpen, w::bsMenuOpen);
  EXPECT_EQ(stateAfter, w::bsMenuOpen);
  EXPECT_EQ(picked, 1);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(b->clicks, 0);
  EXPECT_FALSE(b->MouseIsDown());
  EXPECT_EQ(shownAt, b->ClientToScreen({0, b->Height()}));

  // Split: only the right part opens the menu.
  b->SetDropDownCombo(true);
  ASSERT_TRUE(b->ComboActive());
  Down(b, 5, 5);
  EXPECT_EQ(b->State(), w::bsPushed);
  Up(b, 5, 5);
  EXPECT_EQ(b->clicks, 1);
  Down(b, b->Width() - 3, 5);
  EXPECT_EQ(dropped, 2);
  vcl::SetMenuHook(old);

  delete menu;  // the button lets go of a freed menu
  EXPECT_EQ(b->DropDownMenu(), nullptr);
  EXPECT_FALSE(b->ComboActive());
}

TEST_F(ButtonFixture, ActionCaptionEnabledAndPictureReachTheButton) {
  auto* images = new vcl::TImageList(form);
  vcl::TBitmap pic(16, 16);
  pic.Canvas()->Brush()->SetColor(vcl::clRed);
  pic.Canvas()->FillRect(vcl::Rect(0, 0, 16, 16));
  images->Add(&pic);
  auto* list = new vcl::TActionList(form);
  list->SetImages(images);
  auto* action = new vcl::TAction(form);
  action->SetActionList(list);
  action->SetCaption("Neu");
  action->SetImageIndex(0);
  int executed = 0;
  action->OnExecute = [&](vcl::TObject*) { ++executed; };

  Speed* b = Add(0);
  b->OnClick = nullptr;
  b->SetAction(action);
  EXPECT_EQ(b->Caption(), "Neu");
  ASSERT_EQ(b->Glyph()->Width(), 16);
  EXPECT_EQ(b->Glyph()->Canvas()->Pixels(5, 5), vcl::clRed);
  action->SetEnabled(false);
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->State(), w::bsDisabled);
  action->SetEnabled(true);
  action->SetCaption("Alt");
  EXPECT_EQ(b->Caption(), "Alt");
  // The button's click runs its OnClick only, never the action.
  Press(b);
  EXPECT_EQ(executed, 0);

  // An image index outside the list clears the glyph.
  action->SetImageIndex(5);
  Speed* other = Add(30);
  other->SetGlyph(&pic);
  other->SetAction(action);
  EXPECT_TRUE(other->Glyph()->Empty());
}

}  // namespace
