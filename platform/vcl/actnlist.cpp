/*
 * Carries changes of an action to the controls that follow it, and clicks on those controls back
 * to the action. Actions and links point at each other: SetAction on the link is what keeps both
 * sides in step, registering and unregistering the link with the action. Actions and action lists
 * are tied in the same way through SetActionList. None of these pointers own anything, so the
 * destructors undo the ties from either end. In a property setter the links must hear the new
 * value before it is stored.
 */
#include "platform/vcl/actnlist.h"

#include <algorithm>

#include "platform/vcl/controls.h"
#include "platform/vcl/imglist.h"

namespace korvane::vcl {

// ---- TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// Each SetAction(nullptr) makes the link unregister itself, which shortens clients_ and so ends
// the loop.
TBasicAction::~TBasicAction() {
  while (!clients_.empty()) clients_.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

// A link is listed once however often it registers, so a change reaches it once.
void TBasicAction::RegisterChanges(TBasicActionLink* Value) {
  if (Value && std::find(clients_.begin(), clients_.end(), Value) == clients_.end())
    clients_.push_back(Value);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* Value) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), Value), clients_.end());
}

void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

// ---- TBasicActionLink

TBasicActionLink::~TBasicActionLink() { SetAction(nullptr); }

// Leaves the old action before joining the new one, so a link is listed with one action at a time.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (Value == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  action_ = Value;
  if (action_) action_->RegisterChanges(this);
}

// The action is remembered in a local, since the handler may free it or give the link another. A
// freed action clears action_ through its destructor, so comparing the two tells whether it may
// still be touched.
bool TBasicActionLink::Execute(TComponent* AComponent) {
  TBasicAction* action = action_;
  if (!action) return false;
  action->SetActionComponent(AComponent);
  bool done = false;
  try {
    done = action->Execute();
  } catch (...) {
    if (action_ == action) action->SetActionComponent(nullptr);
    throw;
  }
  // The handler may have freed the action; the link then no longer knows it.
  if (action_ == action) action->SetActionComponent(nullptr);
  return done;
}

// ---- TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TCustomAction::~TCustomAction() { SetActionList(nullptr); }

// Walks a copy, because a setter can run code that adds or removes links, which would upset
// iteration over clients_. Links that are no TActionLink are skipped.
template <class F> void TCustomAction::ForEachLink(F&& f) {
  const std::vector<TBasicActionLink*> links = clients_;
  for (TBasicActionLink* link : links)
    if (auto* l = dynamic_cast<TActionLink*>(link)) f(l);
}

// Links compare their client with the action's old caption, so storing must wait. When "Open"
// becomes "Close", a control showing "Open" follows and one showing "Mine" stays. If the caption
// were stored first, the control showing "Open" would no longer match and would stay behind.
void TCustomAction::SetCaption(const std::string& Value) {
  if (Value == caption_) return;
  ForEachLink([&](TActionLink* l) { l->SetCaption(Value); });
  caption_ = Value;
  Change();
}

void TCustomAction::SetChecked(bool Value) {
  if (Value == checked_) return;
  ForEachLink([&](TActionLink* l) { l->SetChecked(Value); });
  checked_ = Value;
  Change();
}

// The same order as in SetCaption matters here, because IsEnabledLinked compares with the old
// state.
void TCustomAction::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  ForEachLink([&](TActionLink* l) { l->SetEnabled(Value); });
  enabled_ = Value;
  Change();
}

void TCustomAction::SetImageIndex(int Value) {
  if (Value == imageIndex_) return;
  ForEachLink([&](TActionLink* l) { l->SetImageIndex(Value); });
  imageIndex_ = Value;
  Change();
}

// The only place that changes a list's actions_, so an action is in at most one list and its
// pointer agrees with it.
void TCustomAction::SetActionList(TActionList* Value) {
  if (Value == actionList_) return;
  if (actionList_) {
    auto& list = actionList_->actions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  actionList_ = Value;
  if (actionList_) actionList_->actions_.push_back(this);
}

bool TCustomAction::Execute() { return enabled_ && TBasicAction::Execute(); }

// ---- TActionLink

TCustomAction* TActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(Action()); }

bool TActionLink::IsCaptionLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsCheckedLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsEnabledLinked() const { return CustomAction() != nullptr; }
bool TActionLink::IsImageIndexLinked() const { return CustomAction() != nullptr; }

// ---- TControlActionLink

void TControlActionLink::AssignClient(TObject* AClient) { client_ = dynamic_cast<TControl*>(AClient); }

// The order of the tests matters: the base answer proves that CustomAction() is not null before
// its caption is read.
bool TControlActionLink::IsCaptionLinked() const {
  return TActionLink::IsCaptionLinked() && client_ && client_->Caption() == CustomAction()->Caption();
}

bool TControlActionLink::IsEnabledLinked() const {
  return TActionLink::IsEnabledLinked() && client_ && client_->Enabled() == CustomAction()->Enabled();
}

void TControlActionLink::SetCaption(const std::string& Value) {
  if (IsCaptionLinked()) client_->SetCaption(Value);
}

void TControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) client_->SetEnabled(Value);
}

// ---- TActionList

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) {}

// SetActionList(nullptr) takes the action out of actions_, which is what lets the loop end.
TActionList::~TActionList() {
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

// The free notification is asked for so that Notification hears when the image list goes away; the
// list is not owned here.
void TActionList::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
}

// Drops the pointer to an image list that is being removed, so Images() does not return a dead
// object.
void TActionList::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) images_ = nullptr;
}

}  // namespace korvane::vcl
