#include "widgets/simple_panel.h"

#include "widgets/caption_metrics.h"

namespace korvane::widgets {

TSknSimplePanel::TSknSimplePanel(TComponent* AOwner) : TSknCustomBevelPanel(AOwner) {
  SetColor(vcl::clBtnFace);
}

bool TSknSimplePanel::ThemedBorder() { return Bevel()->Mode() == bmWindows && IsThemed(); }

vcl::TRect TSknSimplePanel::AlignClientRect() const {
  vcl::TRect r = ClientRect();
  if (SizeGrip()) r.Bottom -= 16;
  vcl::TRect inner;
  Bevel()->GetClientRect(r, inner);
  return inner;
}

void TSknSimplePanel::WMSize(vcl::TMessage& Message) {
  TSknCustomBevelPanel::WMSize(Message);
  // The themed border would be repainted over the non-client area; there is none to paint.
  if (ThemedBorder()) Perform(vcl::WM_NCPAINT, 1, 0);
}

void TSknSimplePanel::Dispatch(vcl::TMessage& Message) {
  switch (Message.Msg) {
    case vcl::WM_NCCALCSIZE:
    case vcl::WM_NCPAINT:
      // Only a themed bmWindows border takes part in the non-client messages; it never exists
      // here (no visual styles), so the default handling is all there is.
      break;
    case vcl::CM_CTL3DCHANGED:
      if (SknNewStyleControls && Bevel()->Mode() == bmWindows) RecreateWnd();
      TSknCustomBevelPanel::Dispatch(Message);
      break;
    default:
      TSknCustomBevelPanel::Dispatch(Message);
      break;
  }
}

}  // namespace korvane::widgets
