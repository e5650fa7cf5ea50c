/*
 * Narrows the area for aligned children, and rebuilds the window on a 3D change when the bevel is
 * in Windows mode.
 */
#include "widgets/simple_panel.h"

#include "widgets/caption_metrics.h"

namespace korvane::widgets {

TSknSimplePanel::TSknSimplePanel(TComponent* AOwner) : TSknCustomBevelPanel(AOwner) {
  SetColor(vcl::clBtnFace);
}

vcl::TRect TSknSimplePanel::AlignClientRect() const {
  vcl::TRect r = ClientRect();
  // The strip goes first, so the bevel's inset is measured from the shortened rectangle.
  if (SizeGrip()) r.Bottom -= 16;
  vcl::TRect inner;
  Bevel()->GetClientRect(r, inner);
  return inner;
}

void TSknSimplePanel::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == vcl::CM_CTL3DCHANGED && SknNewStyleControls && Bevel()->Mode() == bmWindows)
    RecreateWnd();
  TSknCustomBevelPanel::Dispatch(Message);
}

}  // namespace korvane::widgets
