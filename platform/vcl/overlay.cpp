// Controls kept above hosted native windows. A hosted window (the 3D view's GL window) is a
// native child window of the form's window, so the X server draws it over every plain widget of
// the form whatever their order. A control kept above it is made a native child window too, a
// sibling of the hosted one, and raised over it: when it is shown or brought to front, and
// whenever a hosted window or the control's own native window is created, shown or re-created
// (a device made anew, a switch between 2D and 3D, a border style change that makes the form's
// window anew). Raising goes to the window itself: QWidget::raise skips a widget that Qt already
// keeps last among its siblings, though its window may lie under a newer one.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/internal.h"

namespace korvane::vcl {

namespace {

// In the order they were last shown or brought to front: the last stands on top.
std::vector<TWinControl*>& Overlays() {
  static std::vector<TWinControl*> overlays;
  return overlays;
}

bool raiseQueued = false;

void RaiseNow() {
  raiseQueued = false;
  for (TWinControl* c : Overlays()) {
    QWidget* w = c->Widget();
    if (!w || !w->isVisible()) continue;
    w->raise();  // over its siblings in Qt's order too, or a raised sibling paints over it
    if (QWindow* window = w->windowHandle()) window->raise();
  }
}

// Asks for a raise when a watched object is shown or its native window is made anew.
class OverlayWatch : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::PlatformSurface:
      case QEvent::WinIdChange:
        detail::RaiseOverlaysSoon();
        break;
      default: break;
    }
    return false;
  }
};

OverlayWatch* Watch() {
  static QPointer<OverlayWatch> watch;
  if (!watch && QCoreApplication::instance()) watch = new OverlayWatch(QCoreApplication::instance());
  return watch;
}

}  // namespace

namespace detail {

void RaiseOverlaysSoon() {
  if (raiseQueued || Overlays().empty() || !QCoreApplication::instance()) return;
  raiseQueued = true;
  QTimer::singleShot(0, QCoreApplication::instance(), &RaiseNow);
}

void WatchForOverlayRaise(QObject* object) {
  if (OverlayWatch* watch = Watch(); watch && object) object->installEventFilter(watch);
}

void ForgetOverlay(TWinControl* control) {
  auto& v = Overlays();
  v.erase(std::remove(v.begin(), v.end(), control), v.end());
}

}  // namespace detail

void TWinControl::SetAboveHostedWindows(bool on) {
  if (on == AboveHostedWindows()) return;
  if (!on) {
    detail::ForgetOverlay(this);
    return;
  }
  Overlays().push_back(this);
  if (!widget_) return;
  // Only this widget becomes native: its siblings (the view's panel among them) stay plain
  // widgets, and no native window is made for its parents.
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  widget_->setAttribute(Qt::WA_DontCreateNativeAncestors);
  widget_->setAttribute(Qt::WA_NativeWindow);
  detail::WatchForOverlayRaise(widget_);
  detail::RaiseOverlaysSoon();
}

bool TWinControl::AboveHostedWindows() const {
  const auto& v = Overlays();
  return std::find(v.begin(), v.end(), this) != v.end();
}

// Shown or brought to front: it goes last in the raising order, and up at once.
void TWinControl::RaiseAboveHostedWindows() {
  auto& v = Overlays();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (widget_ && widget_->isVisible())
    if (QWindow* window = widget_->windowHandle()) window->raise();
}

}  // namespace korvane::vcl
