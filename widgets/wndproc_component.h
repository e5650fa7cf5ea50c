// A non-visual component that watches or alters the messages of the control that owns it: while
// enabled it puts its own window procedure in front of the owner's message handler and passes
// every message on to the handler it found. The form fill and the form styler derive from it; the
// theme manager reacts to theme changes.
//
// Several such components may hook one owner in a chain. Each hook is a link that can be taken
// out from the middle of the chain: a component removed out of order leaves a link that only
// passes messages on, so no message ever reaches a freed component and the others keep theirs.
#pragma once

#include <memory>

#include "platform/vcl/controls.h"
#include "widgets/object.h"

namespace korvane::widgets {

using vcl::TMessage;

class TSknWndProcComponent : public TSknCustomComponent {
 public:
  explicit TSknWndProcComponent(TComponent* AOwner);
  ~TSknWndProcComponent() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  // The hook is also active while the component is being designed.
  bool DesignEnabled = false;
  // Also hooks the application's main window (ApplicationHook sees its messages first).
  bool ApplicationHookWanted = false;
  // The next removal leaves the owner's handler as it is (this component's link stays in it and
  // passes messages on); the flag is then cleared.
  bool Silent = false;
  // 0 normal, 1 MDI child, 2 MDI parent: always 0, the platform has no MDI forms.
  std::uint8_t MDIKind() const { return 0; }

  vcl::TControl* OwnerControl() const;
  vcl::HWND OwnerWindow() const;
  bool HasHook() const { return link_ != nullptr; }
  bool ApplicationHooked() const { return appHookId_ != 0; }
  bool InstallHook();
  bool RemoveHook();
  // Passes the message to the handler found when hooking.
  void CallPrevious(TMessage& Message);
  bool HandleReady() const;

  virtual bool ApplicationHook(TMessage& Message);
  virtual void StartHook();
  virtual void StopHook();
  virtual void WndProc(TMessage& Message);
  // While designed with design enabling off, the hook goes.
  virtual void DesignModeSwitched();
  virtual void EnabledSwitched() {}

 protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  struct HookLink;
  struct HookCaller;
  std::shared_ptr<HookLink> link_;
  bool enabled_ = true;
  bool destroying_ = false;
  int appHookId_ = 0;
};

// Reacts to the platform's theme-change message; one is made without owner at library start-up,
// so it never hooks anything.
class TSknXPThemeManager : public TSknWndProcComponent {
 public:
  using TSknWndProcComponent::TSknWndProcComponent;
  void WndProc(TMessage& Message) override;
};

extern TSknXPThemeManager* SknThemeManager;

}  // namespace korvane::widgets
