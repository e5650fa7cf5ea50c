// Replaceable message handlers, main-window hooks, hidden message windows with numbered timers,
// the named mutex and the runtime folder it lives in.
#include <QTest>
#include <QWidget>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vcl/runtime_dir.h"
#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"

namespace korvane::vcl {

namespace {

// Follows messages through replaced handlers, main-window hooks and hidden windows, then checks
// named mutexes and the choice of a runtime folder. Handlers record what they receive, and the
// tests compare those records after sending, posting or waiting. Sent messages arrive during the
// call, while posted ones and timer ticks need the event loop to run. Main form, timers and
// environment variables outlast a single call, so the tests undo or restore what they set.
constexpr UINT WM_HOOK_PING = WM_USER + 9;

// Keeps arrival order and repeats, so a test can compare the whole list or ask for one message
// only.
struct Seen {
  std::vector<UINT> messages;
  bool Has(UINT msg) const {
    return std::find(messages.begin(), messages.end(), msg) != messages.end();
  }
};

}  // namespace

TEST(WindowHooks, ReplacedHandlerSeesEveryMessageAndRestoringRestoresTheOldPath) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  auto* box = new TCustomControl(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 50, 50);
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  form.Show();

  Seen seen;
  // Must be copied before the replacement: calling box->WindowProc from inside the new handler
  // would call that handler again without end.
  TWndMethod old = box->WindowProc;
  box->WindowProc = [&](TMessage& m) {
    seen.messages.push_back(m.Msg);
    old(m);  // passed on, so the control still works
  };
  QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  box->Perform(WM_HOOK_PING);
  // Unlike Perform, this only queues the message; the handler sees it in ProcessMessages below.
  PostMessage(box->Handle(), WM_HOOK_PING + 1, 0, 0);
  Application->ProcessMessages();
  EXPECT_TRUE(seen.Has(WM_LBUTTONDOWN));
  EXPECT_TRUE(seen.Has(WM_LBUTTONUP));
  EXPECT_TRUE(seen.Has(WM_HOOK_PING));
  EXPECT_TRUE(seen.Has(WM_HOOK_PING + 1));
  EXPECT_EQ(clicks, 1);

  box->WindowProc = old;
  seen.messages.clear();
  QTest::mouseClick(box->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
  box->Perform(WM_HOOK_PING);
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(clicks, 2);
}

TEST(WindowHooks, MainWindowHooksSeeTheMainFormsMessagesFirst) {
  TForm form(nullptr);
  TForm other(nullptr);
  Seen formSaw, hookSaw;
  TWndMethod old = form.WindowProc;
  form.WindowProc = [&](TMessage& m) { formSaw.messages.push_back(m.Msg); old(m); };
  Application->SetMainForm(&form);
  // Returning true stops the message before the form's own handler; false lets it go on.
  int id = Application->HookMainWindow([&](TMessage& m) {
    hookSaw.messages.push_back(m.Msg);
    return m.Msg == WM_HOOK_PING;  // eats this one
  });
  form.Perform(WM_HOOK_PING);
  form.Perform(WM_HOOK_PING + 1);
  other.Perform(WM_HOOK_PING + 2);
  // The exact list also shows that the message to the other form never reached the hook.
  EXPECT_EQ(hookSaw.messages, (std::vector<UINT>{WM_HOOK_PING, WM_HOOK_PING + 1}));
  EXPECT_FALSE(formSaw.Has(WM_HOOK_PING));
  EXPECT_TRUE(formSaw.Has(WM_HOOK_PING + 1));
  Application->UnhookMainWindow(id);
  // The same message that was held back before now arrives, so the hook had been what stopped it.
  form.Perform(WM_HOOK_PING);
  EXPECT_TRUE(formSaw.Has(WM_HOOK_PING));
  // The form is a local object, so the application must let go of it before it is destroyed.
  Application->SetMainForm(nullptr);
}

TEST(WindowHooks, HiddenWindowTimersTickIndependently) {
  std::map<WPARAM, int> ticks;
  std::vector<UINT> other;
  // One handler serves all timers of the window, told apart by the id in WParam. The Result it
  // sets is what SendMessage returns.
  HWND wnd = AllocateHWnd([&](TMessage& m) {
    if (m.Msg == WM_TIMER) ++ticks[m.WParam];
    else other.push_back(m.Msg);
    m.Result = 5;
  });
  ASSERT_TRUE(IsWindow(wnd));
  EXPECT_EQ(SendMessage(wnd, WM_HOOK_PING, 0, 0), 5);
  PostMessage(wnd, WM_HOOK_PING + 1, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(other, (std::vector<UINT>{WM_HOOK_PING, WM_HOOK_PING + 1}));

  EXPECT_EQ(SetTimer(wnd, 1, 10), 1u);
  EXPECT_EQ(SetTimer(wnd, 2, 35), 2u);
  // Timer 1 comes more often; on a busy machine both may first come once a late pass each.
  korvane::test::ProcessEventsUntil([&] { return ticks[2] >= 2 && ticks[1] > ticks[2]; });
  EXPECT_GE(ticks[2], 2);
  EXPECT_GT(ticks[1], ticks[2]);
  EXPECT_TRUE(KillTimer(wnd, 1));
  EXPECT_FALSE(KillTimer(wnd, 1));
  // Counts are taken after the kill. Waiting for two more ticks of the 35 ms timer gives the 10 ms
  // timer time to show if it still ran.
  int first = ticks[1], second = ticks[2];
  korvane::test::ProcessEventsUntil([&] { return ticks[2] >= second + 2; });
  EXPECT_EQ(ticks[1], first);
  EXPECT_GE(ticks[2], second + 2);

  DeallocateHWnd(wnd);
  EXPECT_FALSE(IsWindow(wnd));
  // A freed handle is answered with 0 instead of reaching the old handler, and no timer can be set
  // on it.
  EXPECT_EQ(SendMessage(wnd, WM_HOOK_PING, 0, 0), 0);
  EXPECT_EQ(SetTimer(wnd, 3, 10), 0u);
}

TEST(WindowHooks, TimerOnAControlAndAHandlerThatFreesItsWindow) {
  struct Ticker : TCustomControl {
    using TCustomControl::TCustomControl;
    int ticks = 0;
    // Counts only its own timer id, then passes every message on to the base class.
    void Dispatch(TMessage& m) override {
      if (m.Msg == WM_TIMER && m.WParam == 7) ++ticks;
      TCustomControl::Dispatch(m);
    }
  };
  auto* ticker = new Ticker(nullptr);
  SetTimer(ticker->Handle(), 7, 5);
  korvane::test::ProcessEventsUntil([&] { return ticker->ticks >= 2; });
  EXPECT_GE(ticker->ticks, 2);
  // Deleted with its timer still running; the wait after it spans several 5 ms periods.
  delete ticker;
  QTest::qWait(20);  // the timer of a freed control finds no window and stops

  // Declared ahead of the call because the handler captures it by reference and needs the handle
  // assigned later.
  HWND wnd = nullptr;
  int calls = 0;
  wnd = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    ++calls;
    // The window goes away while its own handler is still running, so the handler uses nothing
    // after this call.
    DeallocateHWnd(wnd);
  });
  SetTimer(wnd, 1, 5);
  korvane::test::ProcessEventsUntil([&] { return calls > 0; });
  QTest::qWait(40);  // time for more ticks, which must not come
  EXPECT_EQ(calls, 1);
}

TEST(WindowHooks, NamedMutexTellsLaterHoldersItExists) {
  // Starts as true, so the first check proves that the call wrote false.
  bool exists = true;
  HANDLE first = CreateMutex("KORVANE_TEST.EXE", exists);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(exists);
  HANDLE second = CreateMutex("KORVANE_TEST.EXE", exists);
  EXPECT_TRUE(exists);
  HANDLE other = CreateMutex("OTHER.EXE", exists);
  EXPECT_FALSE(exists);
  EXPECT_TRUE(CloseHandle(first));
  HANDLE third = CreateMutex("KORVANE_TEST.EXE", exists);
  EXPECT_TRUE(exists);  // the second holder still has it
  CloseHandle(second);
  CloseHandle(third);
  CloseHandle(other);
  // A name lives as long as one handle to it is open. Second and third were the last two, so the
  // name is new again.
  HANDLE again = CreateMutex("KORVANE_TEST.EXE", exists);
  EXPECT_FALSE(exists);
  CloseHandle(again);
  EXPECT_FALSE(CloseHandle(nullptr));
}

// Qt warns at every start unless XDG_RUNTIME_DIR is a private folder of the user: one that is
// stays, anything else gives way to a private folder of the program's own.
TEST(RuntimeDir, APrivateFolderStaysAnyOtherGivesWayToOurOwn) {
  namespace fs = std::filesystem;
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, because later setenv calls may invalidate the pointer from getenv.
  const std::string saved = before ? before : "";
  const char* tmpBefore = std::getenv("TMPDIR");
  const std::string savedTmp = tmpBefore ? tmpBefore : "";
  // The process id keeps test runs at the same time out of each other's folders. The path is
  // worked out before TMPDIR is changed to point at it.
  const fs::path root = fs::temp_directory_path() / ("korvane-runtime-" + std::to_string(::getpid()));
  fs::create_directories(root);
  ::setenv("TMPDIR", root.c_str(), 1);
  const fs::path ours = root / ("runtime-korvane-" + std::to_string(::geteuid()));
  const fs::path open = root / "open", privateDir = root / "private", missing = root / "missing";
  fs::create_directory(open);
  // Set explicitly, because the mode of a new folder depends on the umask. With 0755 others can
  // read it, so it does not count as private.
  fs::permissions(open, fs::perms(0755));
  fs::create_directory(privateDir);
  fs::permissions(privateDir, fs::perms(0700));

  struct Case {
    const char* given;  // null: unset
    fs::path expected;
  };
  // The first case finds no folder of our own yet; the later ones must accept the one already
  // there.
  const Case cases[] = {{nullptr, ours},
                        {open.c_str(), ours},
                        {missing.c_str(), ours},
                        {privateDir.c_str(), privateDir}};
  for (const Case& c : cases) {
    if (c.given) ::setenv("XDG_RUNTIME_DIR", c.given, 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    EnsureRuntimeDir();
    const char* now = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(fs::path(now), c.expected) << (c.given ? c.given : "unset");
  }
  EXPECT_EQ(fs::status(ours).permissions() & fs::perms::all, fs::perms(0700));
  // Our own folder, loosened since, is made private again.
  fs::permissions(ours, fs::perms(0755));
  ::unsetenv("XDG_RUNTIME_DIR");
  EnsureRuntimeDir();
  EXPECT_EQ(fs::status(ours).permissions() & fs::perms::all, fs::perms(0700));

  if (saved.empty()) ::unsetenv("XDG_RUNTIME_DIR");
  else ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  if (savedTmp.empty()) ::unsetenv("TMPDIR");
  else ::setenv("TMPDIR", savedTmp.c_str(), 1);
  // Removed last, once the environment no longer points into it.
  fs::remove_all(root);
}

}  // namespace korvane::vcl
