// Helpers of the button tests: a shown form with a panel, speed buttons that count their paints
// and clicks, and mouse messages sent to the panel as the window system would.
#pragma once

#include <gtest/gtest.h>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/vcl/menus.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/application.h"
#include "widgets/speed_button.h"

namespace button_fixtures {

namespace vcl = korvane::vcl;
namespace w = korvane::widgets;

struct Speed : w::TSknSpeedButton {
  explicit Speed(vcl::TComponent* AOwner) : TSknSpeedButton(AOwner) {
    OnClick = [this](vcl::TObject*) { ++clicks; };
  }
  int clicks = 0, paints = 0;
  void Paint() override {
    ++paints;
    TSknSpeedButton::Paint();
  }
  using TSknSpeedButton::SetState;
};

class ButtonFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 200);
    panel = NewPanel(0);
  }
  void TearDown() override { delete form; }

  vcl::TPanel* NewPanel(int Left) {
    auto* p = new vcl::TPanel(form);
    p->SetParent(form);
    p->SetBounds(Left, 0, 200, 200);
    return p;
  }
  Speed* Add(int Left, int Group = 0, vcl::TPanel* On = nullptr) {
    auto* b = new Speed(form);
    b->SetParent(On ? On : panel);
    b->SetBounds(Left, 10, 23, 22);
    b->SetGroupIndex(Group);
    return b;
  }
  // Messages to the panel at a point of the button (client coordinates of the button).
  void Send(vcl::TControl* B, vcl::UINT Msg, int X, int Y, bool Held) {
    B->Parent()->Perform(Msg, Held ? vcl::MK_LBUTTON : 0,
                         vcl::MAKELPARAM(B->Left() + X, B->Top() + Y));
  }
  void Down(vcl::TControl* B, int X = 5, int Y = 5) { Send(B, vcl::WM_LBUTTONDOWN, X, Y, true); }
  void Move(vcl::TControl* B, int X = 5, int Y = 5, bool Held = false) {
    Send(B, vcl::WM_MOUSEMOVE, X, Y, Held);
  }
  void Up(vcl::TControl* B, int X = 5, int Y = 5) { Send(B, vcl::WM_LBUTTONUP, X, Y, false); }
  void Press(vcl::TControl* B) {
    Down(B);
    Up(B);
  }
  void Tick(int Count = 1) {
    for (int i = 0; i < Count; ++i)
      vcl::SendMessage(w::SknAppInstance->TimerPool()->Window(), vcl::WM_TIMER, 1, 0);
  }

  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = nullptr;
};

}  // namespace button_fixtures
