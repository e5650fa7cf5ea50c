// Messages: the order of a real click, keys, posted and sent messages across threads, timers and
// modal forms.
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

using namespace korvane::vcl;

namespace {

// Feeds simulated input and posted or sent messages to a recording control on a small form and
// compares the order in which they arrive. Recorder logs a message in Dispatch, then hands it to
// the base class, whose virtuals add their own entries to the same log. WM_PING is the tests'
// private message: Recorder answers it itself with twice its WParam, so a sender can check that
// the reply is its own. The later tests need no recorder and cover timers, modal forms, dialog
// hooks and the clipboard. Handlers and hooks set on shared objects capture locals, so they are
// taken off again before a later test runs.
constexpr UINT WM_PING = WM_USER + 7;

// Records the messages it sees and the virtuals they lead to.
class Recorder : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<std::string> log;
  // The WParam of each WM_PING that got here, in order of arrival, whether it was posted or sent.
  std::vector<WPARAM> posted;
  // The thread that ran the latest WM_PING handler, null until one has arrived.
  Qt::HANDLE handledOn = nullptr;

  // The entry is written before the message is passed on, so it stands ahead of the virtuals that
  // the message leads to. WM_PING returns early and does not reach the base class.
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
      case WM_LBUTTONDOWN: log.push_back("WM_LBUTTONDOWN"); break;
      case WM_LBUTTONUP: log.push_back("WM_LBUTTONUP"); break;
      case WM_LBUTTONDBLCLK: log.push_back("WM_LBUTTONDBLCLK"); break;
      case WM_KEYDOWN: log.push_back("WM_KEYDOWN " + std::to_string(m.WParam)); break;
      case WM_CHAR: log.push_back("WM_CHAR " + std::to_string(m.WParam)); break;
      case WM_PING:
        posted.push_back(m.WParam);
        handledOn = QThread::currentThreadId();
        m.Result = LRESULT(m.WParam * 2);
        return;
      default: break;
    }
    // Without this call the log would hold messages but no MouseDown, Click or MouseUp from them.
    TCustomControl::Dispatch(m);
  }

 protected:
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    log.push_back("MouseDown " + std::to_string(x) + "," + std::to_string(y) +
                  (s.Contains(ssDouble) ? " double" : ""));
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
    log.push_back("MouseUp");
    TCustomControl::MouseUp(b, s, x, y);
  }
  void Click() override { log.push_back("Click"); TCustomControl::Click(); }
  void DblClick() override { log.push_back("DblClick"); TCustomControl::DblClick(); }
};

// The form owns the recorder and is its parent. The recorder's size of 100 by 80 decides which
// test points lie outside it.
struct Fixture : ::testing::Test {
  TForm form{nullptr};
  Recorder* rec = nullptr;
  void SetUp() override {
    form.SetBounds(0, 0, 200, 150);
    rec = new Recorder(&form);
    rec->SetParent(&form);
    rec->SetBounds(10, 10, 100, 80);
    form.Show();
    Application->ProcessMessages();
  }
  // The handler refers to locals of the test that has just ended, while the form is destroyed only
  // after this.
  void TearDown() override { Application->OnMessage = nullptr; }
};

using Messages = Fixture;

TEST_F(Messages, AClickArrivesInTheOrderOfTheSystem) {
  std::vector<std::string> events;
  rec->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int, int) {
    events.push_back(b == mbLeft && s.Contains(ssLeft) ? "OnMouseDown left" : "OnMouseDown ?");
  };
  rec->OnClick = [&](TObject*) { events.push_back("OnClick"); };
  rec->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("OnMouseUp"); };
  QTest::mouseClick(rec->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
  // Click comes between the button-up message and MouseUp, so an OnClick handler runs before
  // OnMouseUp.
  std::vector<std::string> expected = {"WM_LBUTTONDOWN", "MouseDown 30,20", "WM_LBUTTONUP", "Click", "MouseUp"};
  EXPECT_EQ(rec->log, expected);
  EXPECT_EQ(events, (std::vector<std::string>{"OnMouseDown left", "OnClick", "OnMouseUp"}));

  rec->log.clear();
  QTest::mouseDClick(rec->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
  // Just the first three entries are compared; what the simulated double click adds after them is
  // left open.
  ASSERT_GE(rec->log.size(), 3u);
  EXPECT_EQ(rec->log[0], "WM_LBUTTONDBLCLK");
  EXPECT_EQ(rec->log[1], "DblClick");
  EXPECT_EQ(rec->log[2], "MouseDown 5,6 double");
}

TEST_F(Messages, AReleaseOutsideTheControlIsNoClick) {
  QTest::mousePress(rec->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 20));
  // x = 150 is past the control's width of 100. The release goes to the same widget as the press,
  // but must not count as a click.
  QTest::mouseRelease(rec->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 20));
  EXPECT_EQ(std::count(rec->log.begin(), rec->log.end(), "Click"), 0);
}

TEST_F(Messages, GraphicChildGetsTheMouseInItsOwnCoordinatesUntilRelease) {
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 200, 150);
  auto* box = new TPaintBox(&form);
  box->SetParent(panel);
  box->SetBounds(40, 30, 50, 50);
  std::vector<std::string> seen;
  box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnClick = [&](TObject*) { seen.push_back("click"); };
  Application->ProcessMessages();
  // The paint box is reached through the panel's widget. With the box at 40,30 the press at 45,40
  // becomes 5,10, and the release at 150,100 becomes 110,70, outside its 50 by 50 area.
  QTest::mousePress(panel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(45, 40));
  QTest::mouseRelease(panel->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 100));
  EXPECT_EQ(seen, (std::vector<std::string>{"down 5,10", "up 110,70"}));  // captured, no click
}

TEST_F(Messages, KeysBecomeKeyDownAndCharWithThePreviewFormFirst) {
  rec->SetTabStop(true);
  rec->SetFocus();
  std::vector<std::string> order;
  form.SetKeyPreview(true);
  form.OnKeyDown = [&](TObject*, Word& key, TShiftState) { order.push_back("form " + std::to_string(key)); };
  rec->OnKeyDown = [&](TObject*, Word& key, TShiftState s) {
    order.push_back(std::string("control ") + std::to_string(key) + (s.Contains(ssShift) ? " shift" : ""));
  };
  char pressed = 0;
  rec->OnKeyPress = [&](TObject*, char& k) { pressed = k; };
  QTest::keyClick(rec->Widget(), Qt::Key_Left, Qt::ShiftModifier);
  // Key codes name the key and not the character: A without shift gives 65 in OnKeyDown but 'a' in
  // OnKeyPress.
  QTest::keyClick(rec->Widget(), Qt::Key_A);
  // The shift key itself comes first, as on the system.
  EXPECT_EQ(order, (std::vector<std::string>{"form 16", "control 16 shift", "form 37", "control 37 shift",
                                             "form 65", "control 65"}));
  EXPECT_EQ(pressed, 'a');
  // A handler that zeroes the key stops it.
  form.OnKeyDown = [](TObject*, Word& key, TShiftState) { key = 0; };
  order.clear();
  // The form's new handler records nothing, so an entry in order could come only from the
  // control's handler, which is still set.
  QTest::keyClick(rec->Widget(), Qt::Key_Right);
  EXPECT_TRUE(order.empty());
}

TEST_F(Messages, OnMessageSeesInputAndPostedMessagesFirst) {
  int seen = 0;
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_PING) {
      ++seen;
      // Only the ping with 99 is marked handled, which keeps it from the control. The button press
      // and both pings are counted, hence 3 seen but just 1 in posted.
      handled = msg.message == WM_PING && msg.wParam == 99;
    }
  };
  QTest::mouseClick(rec->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  PostMessage(rec->Handle(), WM_PING, 99, 0);
  PostMessage(rec->Handle(), WM_PING, 1, 0);
  Application->ProcessMessages();
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(rec->posted, std::vector<WPARAM>{1});
}

TEST_F(Messages, PostedMessagesArriveInOrderAndDeadHandlesAreRefused) {
  for (WPARAM i = 1; i <= 20; ++i) EXPECT_TRUE(PostMessage(rec->Handle(), WM_PING, i, 0));
  EXPECT_TRUE(rec->posted.empty());  // nothing before messages are processed
  Application->ProcessMessages();
  std::vector<WPARAM> expected;
  for (WPARAM i = 1; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(rec->posted, expected);

  // The handle is copied while the control lives, since it is needed after the control is deleted.
  HWND h = rec->Handle();
  PostMessage(h, WM_PING, 100, 0);
  delete rec;  // the queued message must be dropped, not delivered to freed memory
  rec = nullptr;
  Application->ProcessMessages();
  EXPECT_FALSE(PostMessage(h, WM_PING, 1, 0));
  EXPECT_EQ(SendMessage(h, WM_PING, 1, 0), 0);
}

TEST_F(Messages, SendFromAWorkerBlocksUntilTheGuiThreadHandledIt) {
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  HWND h = rec->Handle();
  // The worker stays inside SendMessage until this thread processes messages, so the loop below
  // has to pump before the join; joining first would leave the two waiting for each other.
  std::thread worker([&] {
    result = SendMessage(h, WM_PING, 21, 0);
    done = true;
  });
  DWORD start = GetTickCount();
  while (!done && GetTickCount() - start < 5000) Application->ProcessMessages();
  worker.join();
  EXPECT_TRUE(done);
  // Recorder doubles the 21 that was sent, so the reply came from its handler and not from a
  // default.
  EXPECT_EQ(result, 42);
  EXPECT_EQ(rec->handledOn, QThread::currentThreadId());
}

// A worker that sends to the GUI and is waited for by the GUI thread.
class Sender : public TThread {
 public:
  // The thread is created suspended, so h_ is set before Execute can run; Resume starts it.
  Sender(HWND h) : TThread(true), h_(h) {}
  LRESULT got = 0;

 protected:
  void Execute() override { got = SendMessage(h_, WM_PING, 5, 0); }

 private:
  HWND h_;
};

TEST_F(Messages, WaitForKeepsServingSendsSoNothingDeadlocks) {
  Sender t(rec->Handle());
  t.Resume();
  // This thread pumps no messages itself. WaitFor has to handle the worker's send while it waits,
  // or neither thread could go on. The reply to 5 is 10.
  t.WaitFor();
  EXPECT_EQ(t.got, 10);
  EXPECT_TRUE(t.Finished());
}

TEST(Timer, FiresWhileMessagesAreProcessed) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(10);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetEnabled(true);
  DWORD start = GetTickCount();
  // The bound keeps a timer that does not fire from hanging the test; the expectation below then
  // fails instead.
  const auto bound = DWORD(korvane::test::WaitBound().count());
  while (ticks < 3 && GetTickCount() - start < bound) Application->HandleMessage();
  EXPECT_GE(ticks, 3);
  timer.SetEnabled(false);
  int after = ticks;
  // 50 ms is five intervals, long enough for a timer that was still running to add ticks.
  QTest::qWait(50);
  EXPECT_EQ(ticks, after);
}

TEST(Modal, ShowModalReturnsTheResultSetFromATimer) {
  TForm dialog(nullptr);
  dialog.SetBounds(0, 0, 100, 60);
  // ShowModal blocks, so what ends it must be scheduled beforehand and runs inside the modal loop.
  QTimer::singleShot(30, [&] { dialog.SetModalResult(mrYes); });
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  EXPECT_FALSE(dialog.Visible());
  // A button with a modal result closes the form.
  auto* ok = new TButton(&dialog);
  ok->SetParent(&dialog);
  ok->SetModalResult(mrOk);
  QTimer::singleShot(30, [ok] { ok->ClickButton(); });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  // A close request gives mrCancel unless CloseQuery refuses.
  int asked = 0;
  // The Close at 20 ms makes asked 1, which refuses and leaves the form open; the one at 40 ms
  // makes it 2, which agrees.
  dialog.OnCloseQuery = [&](TObject*, bool& can) { can = ++asked > 1; };
  QTimer::singleShot(20, [&] { dialog.Close(); });
  QTimer::singleShot(40, [&] { dialog.Close(); });
  EXPECT_EQ(dialog.ShowModal(), mrCancel);
  EXPECT_EQ(asked, 3);  // refused once, then asked by Close and again as the modal loop ends
}

TEST(Dialogs, TheHookAnswersMessageBoxes) {
  TMessageRequest last;
  TMessageHook old = SetMessageHook([&](const TMessageRequest& r) {
    last = r;
    // Plain boxes carry no captions and are answered mrNo; the box with its own captions gets 1,
    // which MessageDlgCustom returns as it is.
    return r.ButtonCaptions.empty() ? mrNo : 1;
  });
  EXPECT_EQ(MessageDlg("Aufgeben?", mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(last.Type, mtConfirmation);
  EXPECT_EQ(last.Buttons, unsigned(mbYes | mbNo));
  EXPECT_EQ(Application->MessageBox("Text", "Titel", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(last.Caption, "Titel");
  EXPECT_EQ(MessageDlgCustom("C", "M", mtWarning, {"Weiter", "Abbruch"}), 1);
  // The hook writes to the local variable last, so the previous hook is put back before that goes
  // out of scope.
  SetMessageHook(old);
  TOpenDialog dlg(nullptr);
  SetFileDialogHook([](const TFileDialogRequest& r, std::string& name) {
    name = r.InitialDir + "/game.pgn";
    // The result stands for accepting the dialog. It is true only if the filter reached the
    // request, so Execute returning true checks that as well.
    return r.Filter.find("*.pgn") != std::string::npos;
  });
  dlg.Filter = "PGN (*.pgn)|*.pgn";
  dlg.InitialDir = "/tmp";
  EXPECT_TRUE(dlg.Execute());
  EXPECT_EQ(dlg.FileName, "/tmp/game.pgn");
  SetFileDialogHook(nullptr);
}

TEST(Clipboard, HoldsText) {
  ASSERT_TRUE(Clipboard()->SetAsText("1. e4 e5"));
  EXPECT_EQ(Clipboard()->AsText(), "1. e4 e5");
}

}  // namespace
