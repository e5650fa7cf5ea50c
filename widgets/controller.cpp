#include "widgets/controller.h"

#include <algorithm>

namespace korvane::widgets {

TSknChangeLink::~TSknChangeLink() {
  // Every entry goes: a link registered twice must not stay listed once it is freed.
  while (Sender) Sender->UnregisterChanges(this);
}

void TSknChangeLink::Change() {
  if (OnChange) OnChange(Sender);
}

TSknBaseController::TSknBaseController(TComponent* AOwner) : TSknCustomComponent(AOwner) {
  SetComponentStyle(ComponentStyle() & ~vcl::csInheritable);
}

TSknBaseController::~TSknBaseController() {
  while (!clients_.empty()) UnregisterChanges(clients_.back());
}

void TSknBaseController::RegisterChanges(TSknChangeLink* Link) {
  if (!Link) return;
  Link->Sender = this;
  clients_.push_back(Link);
}

void TSknBaseController::UnregisterChanges(TSknChangeLink* Link) {
  auto it = std::find(clients_.begin(), clients_.end(), Link);
  if (it == clients_.end()) return;
  clients_.erase(it);
  // Sender stays while a second entry of the link is still listed, so that freeing the link
  // still finds and removes it.
  if (std::find(clients_.begin(), clients_.end(), Link) == clients_.end()) Link->Sender = nullptr;
}

void TSknBaseController::Change() {
  if (Updating() || IsLoading()) return;
  TSknCustomComponent::Change();
  // A client's handler may unregister or free links: each is called only while still listed.
  std::vector<TSknChangeLink*> links = clients_;
  for (TSknChangeLink* link : links)
    if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
}

void SknRelink(TComponent* Self, TSknBaseController* Current, TSknBaseController* Value,
               TSknChangeLink* Link, TComponent* Keep) {
  if (Current) {
    // A controller that is going away has already let go of the link.
    if (Link->Sender) Current->UnregisterChanges(Link);
    if (Current != Keep) Self->RemoveFreeNotification(Current);
  }
  if (Value) {
    Value->RegisterChanges(Link);
    Self->FreeNotification(Value);
  }
}

bool SknQuiet(const TComponent* C) {
  return C->ComponentState() & (vcl::csLoading | vcl::csReading | vcl::csDestroying);
}

}  // namespace korvane::widgets
