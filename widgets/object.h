// The library's base objects: the persistent sub-object TSknObject and the non-visual component
// TSknCustomComponent, both with a change event and an update lock; the collection base.
//
// The update lock is one flag, not a counter: BeginUpdate twice and EndUpdate once unlocks.
// Changes made while locked are not remembered; EndUpdate(true) gives the one notification.
#pragma once

#include <string>

#include "platform/vcl/classes.h"

namespace korvane::widgets {

using vcl::TComponent;
using vcl::TNotifyEvent;
using vcl::TObject;
using vcl::TPersistent;

using TSknAboutVar = std::string;

class TSknObject : public TPersistent {
 public:
  TSknObject() = default;
  TNotifyEvent OnChange;

  void BeginUpdate() { updating_ = true; }
  void EndUpdate(bool DoChange);
  bool Updating() const { return updating_; }
  // Fires OnChange unless locked.
  virtual void Change();
  // Owners point their sub-objects' OnChange here so that a change anywhere below bubbles up.
  virtual void ObjectChanged(TObject* Sender);
  // A one-line summary for a property inspector.
  virtual std::string GetDisplayText() { return ""; }

 private:
  bool updating_ = false;
};

class TSknCustomComponent : public TComponent {
 public:
  explicit TSknCustomComponent(TComponent* AOwner) : TComponent(AOwner) {}
  TSknAboutVar About;  // carries no behaviour
  TNotifyEvent OnChange;

  void BeginUpdate() { updating_ = true; }
  void EndUpdate(bool DoChange);
  bool Updating() const { return updating_; }
  virtual void Change();
  virtual void ObjectChanged(TObject* Sender);

 private:
  bool updating_ = false;
};

// Common base of the library's collections.
class TSknCollection : public vcl::TOwnedCollection {
 public:
  using TOwnedCollection::TOwnedCollection;
};

}  // namespace korvane::widgets
