// What a control needs after a modal popup: the window holding the mouse (GetCapture) and
// WM_CANCELMODE ending its capture, pending mouse messages removed from the queue, and messages
// broadcast to the controls of a parent until one answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/vcl.h"

using namespace korvane::vcl;

namespace {

// A graphic child that records the mouse messages it gets and answers one message number.
class CaptureProbe : public TGraphicControl {
 public:
  CaptureProbe(TWinControl* parent, int left, LRESULT answer = 0) : TGraphicControl(parent), answer_(answer) {
    SetParent(parent);
    SetBounds(left, 0, 20, 20);
  }
  std::vector<std::string> log;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_MOUSEMOVE) log.push_back("move " + std::to_string(m.LParamLo()));
    if (m.Msg == WM_USER + 1) {
      log.push_back("broadcast " + std::to_string(m.WParam));
      m.Result = answer_;
      return;
    }
    TGraphicControl::Dispatch(m);
  }

 private:
  LRESULT answer_;
};

// A windowed control that records what arrives through the queue.
class Sink : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<UINT> got;
  void Dispatch(TMessage& m) override {
    if (m.Msg == WM_USER + 1 || (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSEWHEEL)) got.push_back(m.Msg);
    else TCustomControl::Dispatch(m);
  }
};

struct CaptureTest : ::testing::Test {
  TForm form{nullptr};
  TCustomControl* panel = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 200, 100);
    panel = new TCustomControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 200, 100);
  }
};

TEST_F(CaptureTest, APressHoldsTheMouseUntilReleasedOrCancelled) {
  CaptureProbe probe(panel, 10);
  EXPECT_EQ(GetCapture(), nullptr);

  panel->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 5));
  EXPECT_EQ(GetCapture(), panel->Handle());
  panel->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 5));  // outside, but captured
  panel->Perform(WM_LBUTTONUP, 0, MAKELPARAM(150, 5));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"move 140"}));

  panel->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 5));
  SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  probe.log.clear();
  panel->Perform(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 5));
  EXPECT_TRUE(probe.log.empty()) << "the child no longer holds the mouse";
}

TEST_F(CaptureTest, ACapturedWindowThatDiesHoldsNothing) {
  auto* other = new TCustomControl(&form);
  other->SetParent(&form);
  other->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_EQ(GetCapture(), other->Handle());
  delete other;
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CaptureTest, PendingMouseMessagesAreRemovedForOneWindowOrAll) {
  Sink a(nullptr), b(nullptr);
  for (bool all : {false, true}) {
    a.got.clear();
    b.got.clear();
    PostMessage(a.Handle(), WM_MOUSEMOVE, 0, 0);
    PostMessage(a.Handle(), WM_USER + 1, 0, 0);
    PostMessage(a.Handle(), WM_LBUTTONUP, 0, 0);
    PostMessage(b.Handle(), WM_MOUSEWHEEL, 0, 0);
    EXPECT_EQ(RemovePendingMessages(all ? nullptr : a.Handle(), WM_MOUSEFIRST, WM_MOUSEWHEEL), all ? 3 : 2);
    Application->ProcessMessages();
    EXPECT_EQ(a.got, std::vector<UINT>{WM_USER + 1}) << (all ? "all windows" : "one window");
    EXPECT_EQ(b.got, all ? std::vector<UINT>{} : std::vector<UINT>{WM_MOUSEWHEEL});
  }
  // Messages posted after the removal arrive.
  a.got.clear();
  RemovePendingMessages(nullptr, WM_MOUSEFIRST, WM_MOUSEWHEEL);
  PostMessage(a.Handle(), WM_LBUTTONDOWN, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(a.got, std::vector<UINT>{WM_LBUTTONDOWN});
}

TEST_F(CaptureTest, BroadcastStopsAtTheFirstControlThatAnswers) {
  CaptureProbe first(panel, 0), second(panel, 30, 1), third(panel, 60);
  TMessage m;
  m.Msg = WM_USER + 1;
  m.WParam = 30;
  panel->Broadcast(m);
  EXPECT_EQ(first.log, (std::vector<std::string>{"broadcast 30"}));
  EXPECT_EQ(second.log, (std::vector<std::string>{"broadcast 30"}));
  EXPECT_TRUE(third.log.empty());
  EXPECT_EQ(m.Result, 1);
}

TEST_F(CaptureTest, BroadcastSkipsAControlFreedByAnEarlierOne) {
  auto* victim = new CaptureProbe(panel, 60);
  CaptureProbe killer(panel, 0);
  // The killer comes after the victim in the list; move it first.
  killer.SendToBack();
  TMessage m;
  m.Msg = WM_USER + 1;
  bool freed = false;
  killer.WindowProc = [&](TMessage& msg) {
    if (!freed) { delete victim; freed = true; }
    killer.WndProc(msg);
  };
  panel->Broadcast(m);
  EXPECT_TRUE(freed);
  EXPECT_EQ(killer.log, (std::vector<std::string>{"broadcast 0"}));
}

}  // namespace
