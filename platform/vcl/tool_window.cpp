#include "platform/vcl/tool_window.h"

#include <QAbstractScrollArea>
#include <QWidget>

#include "platform/vcl/controls.h"

namespace korvane::vcl {

void ShowToolWindow(TWinControl* Control, const TRect& ScreenBounds) {
  if (!Control || Control->Parent()) return;
  QWidget* w = Control->Widget();
  if (!w) return;
  // The tool-tip window type is the one every Qt platform shows without activating it (a plain
  // tool window is activated by some, the offscreen one among them); it has no frame and stays
  // above the program's windows like the drop-down it stands for.
  const Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus;
  if ((w->windowFlags() & flags) != flags) w->setWindowFlags(flags);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->setFocusPolicy(Qt::NoFocus);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) area->viewport()->setFocusPolicy(Qt::NoFocus);
  Control->SetBounds(ScreenBounds.Left, ScreenBounds.Top, ScreenBounds.Width(),
                     ScreenBounds.Height());
  w->show();
  w->raise();
}

void HideToolWindow(TWinControl* Control) {
  if (Control && Control->Widget() && !Control->Parent()) Control->Widget()->hide();
}

bool IsToolWindowShown(const TWinControl* Control) {
  const QWidget* w = Control ? Control->Widget() : nullptr;
  return w && w->isWindow() && w->windowType() == Qt::ToolTip && w->isVisible();
}

}  // namespace korvane::vcl
