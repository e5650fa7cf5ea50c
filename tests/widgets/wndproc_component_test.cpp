// The window-procedure component: when it hooks its owner, what passes through it, and chains of
// several components on one form removed in any order.
#include <gtest/gtest.h>

#include "platform/vcl/forms.h"
#include "widgets/application.h"
#include "widgets/wndproc_component.h"

namespace vcl = korvane::vcl;
using namespace korvane::widgets;
using vcl::TMessage;

namespace {

// Lies in the private range from WM_USER up, so no system message shares the number and the counts
// come from the tests' own Perform calls.
constexpr vcl::UINT WM_PING = vcl::WM_USER + 21;

// Counts what reaches it and how often it hooked.
class Watcher : public TSknWndProcComponent {
 public:
  using TSknWndProcComponent::TSknWndProcComponent;
  // Both lists belong to the test and are optional: a null pointer switches that recording off.
  std::vector<vcl::UINT>* log = nullptr;
  const char* tag = "";
  std::vector<std::string>* order = nullptr;
  int installs = 0, starts = 0;
  // Compares the hook before and after the base call. A call that finds the hook in place raises
  // starts but not installs, which lets the tests tell a repeated check from a second hook.
  void StartHook() override {
    ++starts;
    bool had = HasHook();
    TSknWndProcComponent::StartHook();
    if (!had && HasHook()) ++installs;
  }
  void WndProc(TMessage& m) override {
    // Recorded before the message is passed on, so with several components the order runs from the
    // outermost hook inwards.
    if (log) log->push_back(m.Msg);
    if (order && m.Msg == WM_PING) order->push_back(tag);
    TSknWndProcComponent::WndProc(m);
  }
  // Lets a test run the step that follows loading without streaming a form.
  void CallLoaded() { Loaded(); }
};

// A form that records the messages that reach its own handler.
class RecordingForm : public vcl::TForm {
 public:
  using TForm::TForm;
  std::vector<vcl::UINT> seen;
  void WndProc(TMessage& m) override {
    // Recorded first, so a message counts as having reached the form whatever the base handler
    // does with it.
    seen.push_back(m.Msg);
    TForm::WndProc(m);
  }
  int Count(vcl::UINT msg) const { return int(std::count(seen.begin(), seen.end(), msg)); }
};

}  // namespace

TEST(WndProcComponent, WithoutOwnerItNeverHooks) {
  Watcher w(nullptr);
  std::vector<vcl::UINT> log;
  w.log = &log;
  w.StartHook();
  EXPECT_FALSE(w.HasHook());
  EXPECT_FALSE(w.InstallHook());
  // The global manager has no owner either. The assertion stops the test here because the next
  // lines use the pointer.
  ASSERT_NE(SknThemeManager, nullptr);
  EXPECT_FALSE(SknThemeManager->HasHook());
  SknThemeManager->StartHook();
  EXPECT_FALSE(SknThemeManager->HasHook());
  EXPECT_TRUE(log.empty());
}

TEST(WndProcComponent, EnablingHooksOnceAndMessagesPassThrough) {
  RecordingForm form(nullptr);
  // Not deleted here: the form owns the component and frees it.
  auto* w = new Watcher(&form);
  std::vector<vcl::UINT> log;
  w->log = &log;
  w->StartHook();
  EXPECT_TRUE(w->HasHook());
  form.Perform(WM_PING);
  EXPECT_EQ(log, std::vector<vcl::UINT>{WM_PING});
  EXPECT_EQ(form.Count(WM_PING), 1);  // passed on to the form

  w->SetEnabled(false);
  EXPECT_FALSE(w->HasHook());
  form.Perform(WM_PING);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(form.Count(WM_PING), 2);
  w->SetEnabled(true);
  w->SetEnabled(true);
  w->StartHook();
  // One install from the first StartHook and one from enabling again. The second SetEnabled(true)
  // and the extra StartHook find the hook in place and add none.
  EXPECT_EQ(w->installs, 2);
  form.Perform(WM_PING);
  EXPECT_EQ(log.size(), 2u);  // one hook, not two
  EXPECT_EQ(form.Count(WM_PING), 3);
  EXPECT_FALSE(w->InstallHook());  // already hooked
}

TEST(WndProcComponent, DesignModeAndLoading) {
  RecordingForm form(nullptr);
  auto* w = new Watcher(&form);
  // While the form is being designed, Loaded hooks only if DesignEnabled is set.
  form.SetDesigning(true);
  w->CallLoaded();
  EXPECT_FALSE(w->HasHook());
  w->DesignEnabled = true;
  w->CallLoaded();
  EXPECT_TRUE(w->HasHook());
  w->DesignEnabled = false;
  // The flag is cleared first; DesignModeSwitched then looks at it again and drops the hook.
  w->DesignModeSwitched();
  EXPECT_FALSE(w->HasHook());
  // Outside design mode the hook goes in although DesignEnabled is still false.
  form.SetDesigning(false);
  w->CallLoaded();
  EXPECT_TRUE(w->HasHook());
}

TEST(WndProcComponent, RecreatedWindowChecksTheHookAgain) {
  RecordingForm form(nullptr);
  auto* w = new Watcher(&form);
  std::vector<vcl::UINT> log;
  w->log = &log;
  w->StartHook();
  // Taken after the first start, so the extra one below can come only from the recreate message.
  const int starts = w->starts;
  form.Perform(vcl::CM_RECREATEWND);
  EXPECT_EQ(w->starts, starts + 1);  // checked again ...
  EXPECT_EQ(w->installs, 1);         // ... and still hooked once
  form.Perform(WM_PING);
  EXPECT_EQ(std::count(log.begin(), log.end(), WM_PING), 1);
  EXPECT_EQ(form.Count(vcl::CM_RECREATEWND), 1);
}

TEST(WndProcComponent, SilentRemovalLeavesTheOwnersHandlerInPlace) {
  RecordingForm form(nullptr);
  // Function objects cannot be compared with each other, so the test compares the type of the
  // callable they hold. The type information lives as long as the program, so the reference stays
  // valid when WindowProc is replaced.
  const auto& plain = form.WindowProc.target_type();
  auto* w = new Watcher(&form);
  std::vector<vcl::UINT> log;
  w->log = &log;
  w->StartHook();
  const auto& hooked = form.WindowProc.target_type();
  EXPECT_NE(hooked, plain);
  w->Silent = true;
  w->RemoveHook();
  // The flag resets itself, so it covers a single removal.
  EXPECT_FALSE(w->Silent);
  EXPECT_FALSE(w->HasHook());
  EXPECT_EQ(form.WindowProc.target_type(), hooked);  // left in place
  form.Perform(WM_PING);
  EXPECT_TRUE(log.empty());                 // the component is out of it
  EXPECT_EQ(form.Count(WM_PING), 1);        // the form still hears
  // The handler left on the form outlives the component and must still lead to the form's own
  // handler once the component is gone.
  delete w;
  form.Perform(WM_PING);
  EXPECT_EQ(form.Count(WM_PING), 2);

  auto* v = new Watcher(&form);
  v->StartHook();
  v->RemoveHook();  // not silent: the handler found is put back
  EXPECT_EQ(form.WindowProc.target_type(), hooked);
}

TEST(WndProcComponent, ComponentsRemovedOutOfOrderPassEveryMessageOn) {
  for (bool firstGoesFirst : {true, false}) {
    RecordingForm form(nullptr);
    std::vector<std::string> order;
    auto* fill = new Watcher(&form);
    auto* styler = new Watcher(&form);
    fill->tag = "fill";
    styler->tag = "styler";
    fill->order = styler->order = &order;
    fill->StartHook();
    styler->StartHook();
    form.Perform(WM_PING);
    // The component hooked last sits outermost and hears the message first, then passes it to the
    // one hooked before it.
    EXPECT_EQ(order, (std::vector<std::string>{"styler", "fill"}));

    // If the fill goes first, it is taken out from underneath the styler, whose hook was laid over
    // it. The other way round the outermost hook goes. In both cases the survivor must hear the
    // next message exactly once.
    Watcher* gone = firstGoesFirst ? fill : styler;
    Watcher* survivor = firstGoesFirst ? styler : fill;
    delete gone;  // the fill disabled while the styler still hooks the form, or the other way
    order.clear();
    form.Perform(WM_PING);
    EXPECT_EQ(order, std::vector<std::string>{survivor->tag});
    EXPECT_EQ(form.Count(WM_PING), 2);

    // Hooking again after the neighbour has gone must neither lose the form's handler nor bring
    // the deleted component back into the chain.
    survivor->SetEnabled(false);
    survivor->SetEnabled(true);
    order.clear();
    form.Perform(WM_PING);
    EXPECT_EQ(order, std::vector<std::string>{survivor->tag});
    EXPECT_EQ(form.Count(WM_PING), 3);
    delete survivor;
    form.Perform(WM_PING);
    EXPECT_EQ(form.Count(WM_PING), 4);
  }
}

TEST(WndProcComponent, ApplicationHookFollowsTheComponentsHook) {
  RecordingForm form(nullptr);
  auto* w = new Watcher(&form);
  // Set before StartHook, since the application hook is made and dropped along with the
  // component's own.
  w->ApplicationHookWanted = true;
  w->StartHook();
  EXPECT_TRUE(w->ApplicationHooked());
  w->StopHook();
  EXPECT_FALSE(w->ApplicationHooked());
  EXPECT_EQ(w->MDIKind(), 0);
}

TEST(WndProcComponent, ThemeManagerAnswersTheApplicationsThemeMessages) {
  TSknXPThemeManager manager(nullptr);
  TMessage create;
  create.Msg = vcl::WM_CREATE;
  // Called directly because a manager without an owner has no window to hook.
  manager.WndProc(create);
  EXPECT_FALSE(SknAppInstance->ThemesEnabled());  // no visual styles here
  TMessage changed;
  changed.Msg = vcl::WM_THEMECHANGED;
  manager.WndProc(changed);
  EXPECT_FALSE(SknAppInstance->ThemesEnabled());
}
