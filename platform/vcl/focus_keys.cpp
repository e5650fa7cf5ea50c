// Focus moves as the toolkit reports them (CM_EXIT, CM_ENTER, CM_FOCUSCHANGED), the dialog
// keys Enter and Escape offered to a form's controls (CM_DIALOGKEY), keys that reach a window a
// modal window blocks handed to the modal window, and close requests for such a window kept until
// the modal window has gone.
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <vector>
#include <xcb/xcb.h>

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

// The Qt key of an X key symbol (the unshifted one of the key), 0 for keys without one here.
int QtKeyOfSymbol(uint32_t sym) {
  if (sym >= 0x20 && sym <= 0x7E) return sym >= 'a' && sym <= 'z' ? int(sym - 'a' + 'A') : int(sym);
  if (sym >= 0xFFBE && sym <= 0xFFC9) return Qt::Key_F1 + int(sym - 0xFFBE);
  switch (sym) {
    case 0xFF0D: return Qt::Key_Return;
    case 0xFF8D: return Qt::Key_Enter;
    case 0xFF1B: return Qt::Key_Escape;
    case 0xFF09: return Qt::Key_Tab;
    case 0xFE20: return Qt::Key_Backtab;
    case 0xFF08: return Qt::Key_Backspace;
    case 0xFFFF: return Qt::Key_Delete;
    case 0xFF63: return Qt::Key_Insert;
    case 0xFF50: return Qt::Key_Home;
    case 0xFF57: return Qt::Key_End;
    case 0xFF55: return Qt::Key_PageUp;
    case 0xFF56: return Qt::Key_PageDown;
    case 0xFF51: return Qt::Key_Left;
    case 0xFF52: return Qt::Key_Up;
    case 0xFF53: return Qt::Key_Right;
    case 0xFF54: return Qt::Key_Down;
    case 0xFFE1: case 0xFFE2: return Qt::Key_Shift;
    case 0xFFE3: case 0xFFE4: return Qt::Key_Control;
    case 0xFFE9: case 0xFFEA: return Qt::Key_Alt;
    default: return 0;
  }
}

QWindow* TopLevel(QWindow* w) {
  while (w && w->parent()) w = w->parent();
  return w;
}

// Whether `w` belongs to the modal window `modal`: part of it, or a window it opened.
bool BelongsTo(QWindow* w, QWindow* modal) {
  for (QWindow* top = TopLevel(w); top; top = TopLevel(top->transientParent()))
    if (top == modal) return true;
  return false;
}

// The toolkit drops a key that the window system reports to a window a modal window blocks: one
// typed in the moment between the modal window's appearing and its taking the keyboard (or one
// already on its way when it appeared). The user meant the window now in front, as a system that
// moves the keyboard to a modal window at once would have it: the key goes to the modal window's
// focused control instead.
class TBlockedKeys : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7F;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || !modal->windowHandle()) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    QWindow* target = QGuiApplication::focusWindow();
    if (!target)
      for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && w->winId() == key->event) target = w;
    if (!target || BelongsTo(target, modal->windowHandle())) return false;

    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, key->detail, 1), nullptr);
    if (!mapping) return false;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> owned(mapping, &std::free);
    const int count = xcb_get_keyboard_mapping_keysyms_length(mapping);
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    if (count < 1) return false;
    const int qtKey = QtKeyOfSymbol(syms[0]);
    if (!qtKey) return false;
    Qt::KeyboardModifiers modifiers;
    if (key->state & XCB_MOD_MASK_SHIFT) modifiers |= Qt::ShiftModifier;
    if (key->state & XCB_MOD_MASK_CONTROL) modifiers |= Qt::ControlModifier;
    if (key->state & XCB_MOD_MASK_1) modifiers |= Qt::AltModifier;
    // The typed character: the shifted symbol with Shift held, when the key has one.
    uint32_t typed = syms[0];
    if ((modifiers & Qt::ShiftModifier) && count > 1 && syms[1] != 0) typed = syms[1];
    QString text;
    if (typed >= 0x20 && typed <= 0x7E && !(modifiers & (Qt::ControlModifier | Qt::AltModifier)))
      text = QChar(char16_t(typed));
    else if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter)
      text = "\r";
    else if (qtKey == Qt::Key_Escape)
      text = QChar(char16_t(0x1B));
    QWidget* receiver = modal->focusWidget() ? modal->focusWidget() : modal;
    QKeyEvent redirected(kind == XCB_KEY_PRESS ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, modifiers, text);
    QApplication::sendEvent(receiver, &redirected);
    return true;
  }
};

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The toolkit drops the window manager's close request (WM_DELETE_WINDOW) for a window that a
// modal window blocks: a close asked for while a question is open would be lost, and the program
// would run on after the answer. The request is kept and handed to its window as a close event
// once no modal window is open any more.
class TBlockedCloses : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->windowHandle()) return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    if (connection != connection_) {
      // The atoms are the server's: asked again for another connection.
      connection_ = connection;
      protocols_ = InternAtom(connection, "WM_PROTOCOLS");
      deleteWindow_ = InternAtom(connection, "WM_DELETE_WINDOW");
    }
    if (client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
    QWindow* target = nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->handle() && w->winId() == client->window) target = w;
    if (!target || BelongsTo(target, modal->windowHandle())) return false;
    pending_.push_back(target);
    if (pending_.size() == 1) Later();
    return true;
  }

 private:
  // Looks again in a while: a modal loop runs the toolkit's timers too.
  void Later() {
    QTimer::singleShot(50, QCoreApplication::instance(), [this] { Deliver(); });
  }
  void Deliver() {
    if (QApplication::activeModalWidget()) {
      Later();
      return;
    }
    const std::vector<QPointer<QWindow>> windows = std::move(pending_);
    pending_.clear();
    for (const QPointer<QWindow>& window : windows) {
      if (!window) continue;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
          QCloseEvent close;
          QApplication::sendEvent(top, &close);
          break;
        }
    }
  }
  xcb_connection_t* connection_ = nullptr;
  xcb_atom_t protocols_ = XCB_ATOM_NONE, deleteWindow_ = XCB_ATOM_NONE;
  std::vector<QPointer<QWindow>> pending_;
};

}  // namespace

void WatchFocusMoves() {
  static QPointer<QApplication> watched;
  // Never freed: it outlives every application object, and nothing at exit must reach for one.
  static TBlockedKeys* const blockedKeys = new TBlockedKeys;
  static TBlockedCloses* const blockedCloses = new TBlockedCloses;
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app || watched == app) return;
  watched = app;
  QObject::connect(app, &QApplication::focusChanged, app,
                   [](QWidget*, QWidget* now) { FocusMoved(now); });
  app->installNativeEventFilter(blockedKeys);
  app->installNativeEventFilter(blockedCloses);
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
