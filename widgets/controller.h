// A controller (container, image list, face controller) notifies any number of client controls
// through change links. A client owns its link; the controller only lists it.
#pragma once

#include <vector>

#include "widgets/object.h"

namespace korvane::widgets {

class TSknBaseController;

class TSknChangeLink : public TObject {
 public:
  TSknChangeLink() = default;
  ~TSknChangeLink() override;  // unregisters (every entry) from its controller first
  // The controller the link is registered with, or nullptr.
  TSknBaseController* Sender = nullptr;
  TNotifyEvent OnChange;
  // Calls OnChange with the controller as sender.
  virtual void Change();
};

class TSknBaseController : public TSknCustomComponent {
 public:
  explicit TSknBaseController(TComponent* AOwner);
  // Detaches every link (their Sender becomes nullptr), so a client's later cleanup does nothing.
  ~TSknBaseController() override;

  // nullptr is ignored; a link may be registered more than once.
  void RegisterChanges(TSknChangeLink* Link);
  // Removes the first entry of Link only; Link's Sender becomes nullptr with its last entry.
  void UnregisterChanges(TSknChangeLink* Link);
  // Nothing while locked or loading; else the controller's OnChange, then every link in order.
  void Change() override;
  int LinkCount() const { return int(clients_.size()); }

 private:
  std::vector<TSknChangeLink*> clients_;
};

// Moves Link and Self's free notification from the controller Current to Value (either may be
// null). Current's free notification stays when Keep still refers to it (the same controller
// under another property of Self).
void SknRelink(TComponent* Self, TSknBaseController* Current, TSknBaseController* Value,
               TSknChangeLink* Link, TComponent* Keep = nullptr);

// True while C is being loaded, read from a stream or destroyed: no time to repaint or resize.
bool SknQuiet(const TComponent* C);

}  // namespace korvane::widgets
