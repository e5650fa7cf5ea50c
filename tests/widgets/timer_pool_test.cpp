// The timer pool, driven by delivering WM_TIMER to its window (no waiting on the clock), the
// global timer slots, timers, and the application object.
#include <QTest>

#include <gtest/gtest.h>

#include "platform/vcl/forms.h"
#include "tests/support/wait.h"
#include "widgets/application.h"

namespace vcl = korvane::vcl;
using namespace korvane::widgets;

namespace {

void TickPool(TSknTimerPool* pool, int count = 1) {
  // Each message is handled before the next is sent, so a test can count the ticks exactly.
  for (int i = 0; i < count; ++i) vcl::SendMessage(pool->Window(), vcl::WM_TIMER, 1, 0);
}

// Records which tick numbers an event fired on.
struct Firings {
  std::vector<int> ticks;
  int now = 0;
  vcl::TNotifyEvent Event() {
    // The event keeps a pointer to this object, which therefore must stay where it is while a pool
    // may still call it.
    return [this](vcl::TObject*) { ticks.push_back(now); };
  }
};

void RunTicks(TSknTimerPool* pool, Firings& f, int count) {
  for (int i = 0; i < count; ++i) {
    // The number is raised before the tick is delivered, so the first tick is recorded as 1.
    ++f.now;
    TickPool(pool);
  }
}

}  // namespace

TEST(TimerPool, ItemsFireEveryKTicksCountedFromTheLastRestart) {
  TSknTimerPool pool(nullptr, 50);
  Firings a, b;
  pool.AddTimer(1, 150, a.Event());
  // 150 ms on a base of 50 ms is every third tick.
  EXPECT_EQ(pool.FindItem(1)->Ticks(), 3);
  EXPECT_TRUE(pool.Active());
  RunTicks(&pool, a, 9);
  EXPECT_EQ(a.ticks, (std::vector<int>{3, 6, 9}));

  // Adding a timer restarts the common schedule: the first item counts again from now.
  a.ticks.clear();
  a.now = 0;
  // One tick of the first item's period is used up before the second timer is added. Without the
  // restart it would fire on ticks 2 and 5 of the new count instead of 3 and 6.
  RunTicks(&pool, a, 1);
  pool.AddTimer(2, 100, b.Event());
  a.now = b.now = 0;
  for (int i = 0; i < 6; ++i) {
    ++a.now;
    ++b.now;
    TickPool(&pool);
  }
  EXPECT_EQ(a.ticks, (std::vector<int>{3, 6}));
  EXPECT_EQ(b.ticks, (std::vector<int>{2, 4, 6}));
}

TEST(TimerPool, CallCountAndReEnabling) {
  TSknTimerPool pool(nullptr, 50);
  Firings f;
  pool.AddTimer(7, 50, f.Event());
  TSknTimerItem* item = pool.FindItem(7);
  // The item switches itself off after its third call, so three of the six ticks pass without one.
  item->CallCount = 3;
  RunTicks(&pool, f, 6);
  EXPECT_EQ(f.ticks.size(), 3u);
  EXPECT_FALSE(item->Enabled());
  // Enabling again sets the counter back to 0, which allows another three calls and makes six in
  // all.
  item->SetEnabled(true);
  EXPECT_EQ(item->Counter(), 0);
  RunTicks(&pool, f, 6);
  EXPECT_EQ(f.ticks.size(), 6u);
  item->CallCount = 0;  // a call count of 0 can never be enabled
  item->SetEnabled(true);
  EXPECT_FALSE(item->Enabled());
}

TEST(TimerPool, PoolEventGetsIdentAndCounterWhenTheItemHasNone) {
  TSknTimerPool pool(nullptr, 50);
  std::vector<std::pair<vcl::Word, int>> seen;
  pool.OnTimer = [&](vcl::TObject* sender, vcl::Word ident, int counter) {
    EXPECT_EQ(sender, &pool);
    seen.push_back({ident, counter});
  };
  pool.AddTimer(0x42, 100, nullptr);
  TickPool(&pool, 4);
  // At 100 ms the item is due on every second tick, so four ticks give two calls, with the counter
  // already raised to 1 on the first.
  EXPECT_EQ(seen, (std::vector<std::pair<vcl::Word, int>>{{0x42, 1}, {0x42, 2}}));
  EXPECT_TRUE(pool.HasTimerEvent());
}

TEST(TimerPool, RequestsOutsideTheRulesFailAndLeaveThePoolAsItWas) {
  TSknTimerPool pool(nullptr, 50);
  pool.AddTimer(1, 100, nullptr);
  // 25 is below the base of 50 and 75 is not a multiple of it. Zero is refused as well when
  // adding, although SetInterval takes it as the minimum.
  for (vcl::Word interval : {0, 25, 75}) {
    try {
      pool.AddTimer(2, interval, nullptr);
      FAIL() << interval;
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(std::string(e.what()), "Interval not compatible with MinInterval property!");
    }
  }
  // The second request for identifier 1 is refused rather than replacing the first item.
  EXPECT_THROW(pool.AddTimer(1, 100, nullptr), vcl::Exception);  // identifier in use
  EXPECT_EQ(pool.Count(), 1);
  EXPECT_EQ(pool.FindItem(1)->Interval(), 100);

  pool.FindItem(1)->SetInterval(120);  // not a multiple: ignored
  EXPECT_EQ(pool.FindItem(1)->Interval(), 100);
  pool.FindItem(1)->SetInterval(0);  // means MinInterval
  EXPECT_EQ(pool.FindItem(1)->Interval(), 50);

  std::vector<TSknTimerItem*> list;
  try {
    TSknTimerItem item(nullptr, 1, &list);
    FAIL();
  } catch (const vcl::EInvalidOperation& e) {
    EXPECT_EQ(std::string(e.what()), "TSknTimerItem: Invalid Owner or List");
  }
  EXPECT_THROW(TSknTimerItem(&pool, 1, nullptr), vcl::EInvalidOperation);

  pool.SetMinInterval(10);  // not at run time
  EXPECT_EQ(pool.MinInterval(), 50);
  pool.SetDesigning(true);
  pool.SetMinInterval(10);
  EXPECT_EQ(pool.MinInterval(), 10);
  pool.SetDesigning(false);

  pool.RemoveTimer(1);
  EXPECT_EQ(pool.Count(), 0);
  // The pool stops with its last item.
  EXPECT_FALSE(pool.Active());
}

TEST(TimerPool, ARaisingHandlerDoesNotStopTheOtherTimers) {
  TSknTimerPool pool(nullptr, 50);
  std::vector<std::string> reported;
  // The hook belongs to the global application object and refers to a local vector, so it is
  // removed again right after the ticks.
  vcl::Application->OnException = [&](vcl::TObject*, const std::exception& e) {
    reported.push_back(e.what());
  };
  int raised = 0, quiet = 0;
  pool.AddTimer(1, 50, [&](vcl::TObject*) {
    // Only the first call raises. On that tick the second item is not reached; on ticks 2 and 3
    // both run, which gives 3 calls and 2.
    if (++raised == 1) throw vcl::Exception("handler failed");
  });
  pool.AddTimer(2, 50, [&](vcl::TObject*) { ++quiet; });
  TickPool(&pool, 3);
  vcl::Application->OnException = nullptr;
  EXPECT_EQ(reported, (std::vector<std::string>{"handler failed"}));
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(quiet, 2);  // the second item missed only the tick the first one broke off
}

TEST(TimerPool, HandlerMayRemoveItsOwnItem) {
  TSknTimerPool pool(nullptr, 50);
  int calls = 0;
  pool.AddTimer(1, 50, [&](vcl::TObject*) {
    ++calls;
    // The item goes away while its own event is running, so the pool has to finish the tick
    // without relying on it. The two remaining ticks find nothing to call.
    pool.RemoveTimer(1);
  });
  TickPool(&pool, 3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pool.Count(), 0);
}

TEST(GlobalTimers, IntervalsAreRoundedToTheApplicationsPool) {
  ASSERT_NE(SknAppInstance, nullptr);
  TSknTimerPool* pool = SknAppInstance->TimerPool();
  EXPECT_EQ(pool->MinInterval(), 50);
  struct Case { vcl::Word asked, runs; };
  // Intervals are rounded up to the next multiple of 50: 120 becomes 150 although 100 is nearer,
  // and 1 becomes 50.
  for (Case c : {Case{120, 150}, Case{100, 100}, Case{1, 50}}) {
    TSknTimer timer(c.asked, nullptr, true, true);
    EXPECT_EQ(SknAppInstance->TimerItem(timer.TimerId())->Interval(), c.runs) << c.asked;
  }
  const int before = pool->Count();
  try {
    // Zero is not rounded up but refused like in the pool itself. The constructor fails after
    // that, so the destructor never runs, and the pool's count and the first slot must be as
    // before.
    TSknTimer zero(0, nullptr, true, true);
    FAIL();
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Interval not compatible with MinInterval property!");
  }
  EXPECT_EQ(pool->Count(), before);
  EXPECT_FALSE(SknGlobalTimerSlots[1]);
}

TEST(GlobalTimers, TwoHundredFiftySlots) {
  std::vector<std::unique_ptr<TSknTimer>> timers;
  for (int i = 0; i < 250; ++i)
    timers.push_back(std::make_unique<TSknTimer>(50, nullptr, true, true));
  // The low byte is the slot number, from 1 to 0xFA = 250.
  EXPECT_EQ(timers.front()->TimerId(), 0xFD01);
  EXPECT_EQ(timers.back()->TimerId(), 0xFDFA);
  try {
    TSknTimer extra(50, nullptr, true, true);
    FAIL();
  } catch (const vcl::EOutOfResources& e) {
    EXPECT_EQ(std::string(e.what()), "Nicht genügend Timer verfügbar");
  }
  // The entries at 40 and 9 held slots 41 and 10, that is 0xFD29 and 0xFD0A; of the two the lower
  // is handed out next.
  timers[40].reset();
  timers[9].reset();
  TSknTimer again(50, nullptr, true, true);
  EXPECT_EQ(again.TimerId(), 0xFD0A);  // the lowest free slot
  timers.clear();
  // Only the timer made last is left; each of the others took its item along when destroyed.
  EXPECT_EQ(SknAppInstance->TimerPool()->Count(), 1);
}

TEST(GlobalTimers, TimersFireOnThePoolAndFollowTheirSwitches) {
  int fired = 0;
  vcl::TObject* sender = nullptr;
  TSknTimer timer(100, [&](vcl::TObject* s) { ++fired; sender = s; }, true, true);
  TSknTimerPool* pool = SknAppInstance->TimerPool();
  TickPool(pool, 4);
  // 100 ms on the 50 ms pool is every second tick, so four ticks fire twice.
  EXPECT_EQ(fired, 2);
  // The handler is given the timer and not the pool that drives it.
  EXPECT_EQ(sender, &timer);
  timer.SetEnabled(false);
  TickPool(pool, 4);
  EXPECT_EQ(fired, 2);
  timer.SetEnabled(true);
  timer.SetInterval(120);  // not rounded once running: the item keeps 100
  EXPECT_EQ(SknAppInstance->TimerItem(timer.TimerId())->Interval(), 100);
  // 200 ms needs four ticks, so the next four add a single call.
  timer.SetInterval(200);
  TickPool(pool, 4);
  EXPECT_EQ(fired, 3);

  // The pool's platform timer really runs.
  int before = fired;
  // No tick is sent by hand here; the event loop runs until the timer fires by itself.
  korvane::test::ProcessEventsUntil([&] { return fired != before; });
  EXPECT_GT(fired, before);

  // A private timer runs on a platform timer of its own.
  int own = 0;
  // With the last argument false the timer takes no slot in the pool, hence the identifier 0.
  TSknTimer priv(10, [&](vcl::TObject*) { ++own; }, true, false);
  EXPECT_EQ(priv.TimerId(), 0);
  korvane::test::ProcessEventsUntil([&] { return own != 0; });
  EXPECT_GT(own, 0);
}

TEST(Application, PatternEditModeThemesAndPreviousInstance) {
  TSknApplication* app = SknAppInstance;
  EXPECT_EQ(app->Options, 0x36);
  vcl::TBitmap* bmp = app->GetPatternBitmap(vcl::clRed);
  ASSERT_EQ(bmp->Width(), 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(bmp->Canvas()->Pixels(x, y), (x + y) % 2 ? vcl::clRed : vcl::clWhite)
          << x << "," << y;
  bmp->Canvas()->SetPixels(1, 0, vcl::clBlue);  // a mark: the same colour does not redraw
  EXPECT_EQ(app->GetPatternBitmap(vcl::clRed), bmp);
  EXPECT_EQ(bmp->Canvas()->Pixels(1, 0), vcl::clBlue);
  // Another colour repaints the same bitmap, which the earlier pointer shows: the mark at (1, 0)
  // is overwritten.
  app->GetPatternBitmap(vcl::clLime);
  EXPECT_EQ(bmp->Canvas()->Pixels(1, 0), vcl::clLime);
  EXPECT_EQ(bmp->Canvas()->Pixels(0, 0), vcl::clWhite);

  int changes = 0;
  app->OnEditModeChange = [&](vcl::TObject*) { ++changes; };
  // Neither setting the current mode nor setting 3 a second time counts as a change, so one event
  // is expected.
  app->SetEditMode(app->EditMode());
  app->SetEditMode(3);
  app->SetEditMode(3);
  EXPECT_EQ(changes, 1);
  app->SetEditMode(1);
  // The application object outlives this test, and the handler refers to a local counter.
  app->OnEditModeChange = nullptr;

  EXPECT_FALSE(app->ThemesAvailable());
  EXPECT_FALSE(app->ThemesEnabled());
  app->SetThemesEnabled(true);
  EXPECT_FALSE(app->ThemesEnabled());
  ASSERT_NE(app->IniCtrl(), nullptr);

  TSknApplication second;  // the program's mutex is held by the first
  EXPECT_TRUE(second.PrevInstance());
}

TEST(Application, OneInstanceGuard) {
  vcl::TForm form(nullptr);
  auto pools = SknClassOf<TSknTimerPool>();
  // True means that the component may not be placed there: the owner is missing, is not a form, or
  // already has more than one of the class.
  EXPECT_TRUE(SknCheckOneInstance(nullptr, pools, false));
  vcl::TComponent notAForm(nullptr);
  EXPECT_TRUE(SknCheckOneInstance(&notAForm, pools, true));
  EXPECT_FALSE(SknCheckOneInstance(&form, nullptr, false));
  // Nothing here deletes the pools; the form owns them and frees them with itself.
  new TSknTimerPool(&form);
  // A single instance is allowed, since the check counts the one just created too; the second one
  // makes it true.
  EXPECT_FALSE(SknCheckOneInstance(&form, pools, false));
  new TSknTimerPool(&form);
  EXPECT_TRUE(SknCheckOneInstance(&form, pools, false));
  // The number picks the message: 0 for a wrong owner or a second instance on the form, 1 for a
  // second one in the project, where the class name appears again in the text.
  EXPECT_EQ(std::string(SknEOneInstError("TSknFormFill", 0).what()),
            "TSknFormFill:\rInvalid owner (<>TForm) or second instance on a form");
  EXPECT_EQ(std::string(SknEOneInstError("TSknFormFill", 1).what()),
            "TSknFormFill:\rAlready one TSknFormFill control in this project!");
}
