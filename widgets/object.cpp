/*
 * Passes changes on to OnChange, in the same way for persistent objects and for components.
 */
#include "widgets/object.h"

namespace korvane::widgets {

void TSknObject::EndUpdate(bool DoChange) {
  // The flag must be cleared first, or the Change below would be swallowed.
  updating_ = false;
  if (DoChange) Change();
}

void TSknObject::Change() {
  if (!updating_ && OnChange) OnChange(this);
}

void TSknObject::ObjectChanged(TObject*) { Change(); }

void TSknCustomComponent::EndUpdate(bool DoChange) {
  updating_ = false;
  if (DoChange) Change();
}

void TSknCustomComponent::Change() {
  if (!updating_ && OnChange) OnChange(this);
}

void TSknCustomComponent::ObjectChanged(TObject*) { Change(); }

}  // namespace korvane::widgets
