// Focus moves as the toolkit reports them (CM_EXIT, CM_ENTER, CM_FOCUSCHANGED) and the dialog
// keys Enter and Escape offered to a form's controls (CM_DIALOGKEY).
#include <QApplication>
#include <algorithm>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::vcl::detail {

namespace {

HWND gLastFocus = nullptr;  // the control that had the focus last

// The control a widget belongs to: its own, or that of the nearest parent widget that has one
// (the edit part and the drop-down list of a combo box belong to the combo box).
TWinControl* OwnerControl(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (TWinControl* c = ControlOfWidget(w)) return c;
  return nullptr;
}

std::vector<HWND> ParentChain(TWinControl* c) {
  std::vector<HWND> chain;
  for (; c; c = c->Parent()) chain.push_back(c->Handle());
  return chain;
}

LRESULT Broadcast(TWinControl* parent, UINT msg, WPARAM w, LPARAM l, bool untilAnswered) {
  const HWND handle = parent->Handle();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    LRESULT r = c->Perform(msg, w, l);
    if (untilAnswered && r != 0) return r;
    if (!IsWindow(handle)) return 0;  // a handler freed the parent
    if (auto* wc = dynamic_cast<TWinControl*>(c)) {
      r = Broadcast(wc, msg, w, l, untilAnswered);
      if (untilAnswered && r != 0) return r;
    }
  }
  return 0;
}

// The focus arrived at `now`: CM_EXIT to the controls it left (innermost first) up to the
// nearest parent shared with the new one, CM_ENTER to those it entered (outermost first), then
// CM_FOCUSCHANGED to the new control's form and all its controls. The focus leaving the
// application (to no widget) is not a move: the control keeps it until the focus comes back.
void FocusMoved(QWidget* now) {
  TWinControl* to = OwnerControl(now);
  if (!to) return;
  const HWND toHandle = to->Handle();
  if (toHandle == gLastFocus) return;
  const std::vector<HWND> fromChain = ParentChain(FindControl(gLastFocus));
  const std::vector<HWND> toChain = ParentChain(to);
  gLastFocus = toHandle;
  auto inTo = [&](HWND h) { return std::find(toChain.begin(), toChain.end(), h) != toChain.end(); };
  HWND common = nullptr;
  for (HWND h : fromChain) {
    if (inTo(h)) { common = h; break; }
    if (TWinControl* c = FindControl(h)) c->Perform(CM_EXIT);
  }
  std::vector<HWND> entered;
  for (HWND h : toChain) {
    if (h == common) break;
    entered.push_back(h);
  }
  for (auto it = entered.rbegin(); it != entered.rend(); ++it)
    if (TWinControl* c = FindControl(*it)) c->Perform(CM_ENTER);
  to = FindControl(toHandle);
  if (!to) return;
  if (TCustomForm* form = to->GetParentForm()) {
    if (form->Perform(CM_FOCUSCHANGED, 0, LPARAM(to)) == 0 && IsWindow(form->Handle()))
      Broadcast(form, CM_FOCUSCHANGED, 0, LPARAM(to), false);
  }
}

}  // namespace

void WatchFocusMoves() {
  static QPointer<QApplication> watched;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || watched == app) return;
  watched = app;
  QObject::connect(app, &QApplication::focusChanged, app,
                   [](QWidget*, QWidget* now) { FocusMoved(now); });
}

bool DialogKey(TWinControl* control, Word vk, bool modified) {
  if ((vk != VK_RETURN && vk != VK_ESCAPE) || modified) return false;
  if (control->Perform(CM_WANTSPECIALKEY, vk) != 0) return false;
  if (control->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS) return false;
  // Multi-line text takes its own line breaks.
  QWidget* w = control->Widget();
  if (vk == VK_RETURN && (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)))
    return false;
  TCustomForm* form = control->GetParentForm();
  if (!form) return false;
  if (form->Perform(CM_DIALOGKEY, vk) != 0) return true;
  return IsWindow(form->Handle()) && Broadcast(form, CM_DIALOGKEY, vk, 0, true) != 0;
}

}  // namespace korvane::vcl::detail
