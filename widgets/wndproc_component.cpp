#include "widgets/wndproc_component.h"

#include "platform/vcl/forms.h"
#include "widgets/application.h"

namespace korvane::widgets {

TSknXPThemeManager* SknThemeManager = nullptr;

// One link of an owner's handler chain: the component (nullptr once it has let go) and the
// handler it found when it hooked.
struct TSknWndProcComponent::HookLink {
  TSknWndProcComponent* component = nullptr;
  vcl::TWndMethod previous;
};

// What the owner's WindowProc holds: recognisable, so a component can tell whether it is the
// front of the chain.
struct TSknWndProcComponent::HookCaller {
  std::shared_ptr<HookLink> link;
  void operator()(TMessage& m) const {
    std::shared_ptr<HookLink> keep = link;  // the handler may unhook while it runs
    if (keep->component) keep->component->WndProc(m);
    else if (keep->previous) keep->previous(m);
  }
};

TSknWndProcComponent::TSknWndProcComponent(TComponent* AOwner) : TSknCustomComponent(AOwner) {
  // MDI forms do not exist on this platform, so the MDI kind is always 0 and the MDI client
  // window is never subclassed.
}

TSknWndProcComponent::~TSknWndProcComponent() {
  destroying_ = true;
  RemoveHook();
  if (link_) link_->component = nullptr;
}

vcl::TControl* TSknWndProcComponent::OwnerControl() const {
  return dynamic_cast<vcl::TControl*>(Owner());
}

vcl::HWND TSknWndProcComponent::OwnerWindow() const {
  auto* win = dynamic_cast<vcl::TWinControl*>(Owner());
  return win ? win->Handle() : nullptr;
}

bool TSknWndProcComponent::HandleReady() const {
  return OwnerWindow() != nullptr && !IsLoading() && !IsDestroying();
}

bool TSknWndProcComponent::InstallHook() {
  vcl::TControl* owner = OwnerControl();
  if (!owner || !OwnerWindow() || link_ || (IsDesigning() && !DesignEnabled)) return false;
  try {
    destroying_ = false;
    if (ApplicationHookWanted && vcl::Application)
      appHookId_ =
          vcl::Application->HookMainWindow([this](TMessage& m) { return ApplicationHook(m); });
    link_ = std::make_shared<HookLink>();
    link_->component = this;
    link_->previous = owner->WindowProc;
    owner->WindowProc = HookCaller{link_};
    return true;
  } catch (const std::exception&) {
    RemoveHook();
    return false;
  }
}

bool TSknWndProcComponent::RemoveHook() {
  vcl::TControl* owner = OwnerControl();
  if (link_) {
    if (Silent) {
      // The owner keeps its current handler. The link stays in it and, with the component gone
      // from it, only passes messages on, so the owner never goes deaf.
    } else if (owner) {
      const HookCaller* front = owner->WindowProc.target<HookCaller>();
      if (front && front->link == link_) {
        owner->WindowProc = link_->previous;
      } else {
        // Hooked over by another component: this link stays in the chain and only passes
        // messages on to the handler it found.
      }
    }
    link_->component = nullptr;
    link_.reset();
  }
  if (appHookId_ != 0) {
    if (vcl::Application) vcl::Application->UnhookMainWindow(appHookId_);
    appHookId_ = 0;
  }
  Silent = false;
  destroying_ = false;
  return true;
}

void TSknWndProcComponent::CallPrevious(TMessage& Message) {
  if (link_ && link_->previous) link_->previous(Message);
}

bool TSknWndProcComponent::ApplicationHook(TMessage&) { return true; }

void TSknWndProcComponent::StartHook() {
  if (enabled_ && !HasHook()) InstallHook();
}

void TSknWndProcComponent::StopHook() { RemoveHook(); }

void TSknWndProcComponent::WndProc(TMessage& Message) {
  if (destroying_) return;
  // WM_DESTROY would unhook an MDI child here; there are none, so it is passed on like the rest.
  CallPrevious(Message);
  if (Message.Msg == vcl::CM_RECREATEWND) StartHook();
}

void TSknWndProcComponent::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  if (!IsDesigning()) {
    if (Value) StartHook();
    else StopHook();
  }
  EnabledSwitched();
}

void TSknWndProcComponent::Loaded() {
  TSknCustomComponent::Loaded();
  if (!IsDesigning() || DesignEnabled) StartHook();
}

void TSknWndProcComponent::DesignModeSwitched() {
  if (IsDesigning() && !DesignEnabled) RemoveHook();
}

void TSknWndProcComponent::Notification(TComponent* AComponent, vcl::TOperation Operation) {
  TSknCustomComponent::Notification(AComponent, Operation);
  if (AComponent == this && Operation == vcl::opRemove) RemoveHook();
}

void TSknXPThemeManager::WndProc(TMessage& Message) {
  if (!SknAppInstance) return;
  if (Message.Msg == vcl::WM_CREATE) {
    SknAppInstance->InitThemeSupport();
  } else if (Message.Msg == vcl::WM_THEMECHANGED && SknAppInstance->ThemesEnabled()) {
    SknAppInstance->SetThemesEnabled(false);
    SknAppInstance->SetThemesEnabled(true);
  }
}

}  // namespace korvane::widgets
