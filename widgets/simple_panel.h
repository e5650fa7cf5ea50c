// TSknSimplePanel: a bevel panel that publishes moving and sizing and keeps room for a size grip.
// Its themed window border is never drawn: there are no visual styles and no non-client area.
#pragma once

#include "widgets/panels.h"

namespace korvane::widgets {

class TSknSimplePanel : public TSknCustomBevelPanel {
 public:
  explicit TSknSimplePanel(TComponent* AOwner);
  bool SupportsThemes() override { return true; }
  void Dispatch(vcl::TMessage& Message) override;

  // The windowed base's moving and sizing options, published here.
  bool AllowMoving() { return GetMoveEnabled(); }
  void SetAllowMoving(bool Value) { SetMoveEnabled(Value); }
  bool AllowSizing() { return GetSizeEnabled(); }
  void SetAllowSizing(bool Value) { SetSizeEnabled(Value); }
  bool ControlLocked() { return GetMoveSizeLocked(); }
  void SetControlLocked(bool Value) { SetMoveSizeLocked(Value); }

 protected:
  // With a size grip the bottom 16 pixels stay free of aligned children.
  vcl::TRect AlignClientRect() const override;
};

}  // namespace korvane::widgets
