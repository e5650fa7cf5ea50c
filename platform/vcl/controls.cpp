/*
 * Turns Qt events into window messages and carries them through a tree of controls, each windowed
 * one backed by a QWidget. Input enters at HandleQtEvent, passes PreTranslate and DeliverMessage,
 * and goes through WindowProc and WndProc to Dispatch, which calls the virtual methods that raise
 * the On... events. Graphic controls have no widget: their parent hands them the mouse and paints
 * them into its own retained picture. Drawing is first recorded as an invalid rectangle, then done
 * in that picture by PaintWidget and copied to the widget. Controls that wrap a ready-made Qt
 * widget let it paint itself and see its input through an event filter.
 */
#include "platform/vcl/controls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstring>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/internal.h"
#include "platform/vcl/runtime_dir.h"
#include "platform/vcl/system_pictures.h"
#include "platform/vcl/widget.h"

namespace korvane::vcl {

namespace {
// Every program with controls has a QApplication, which warns at its start when the runtime
// folder is missing: the folder is made ready before main, before any QApplication exists.
[[maybe_unused]] const bool RuntimeDirReady = (EnsureRuntimeDir(), true);
}  // namespace

using detail::Q;
using detail::QR;

namespace detail {
// The modifier keys of the input event being translated (GetKeyState reads them).
Qt::KeyboardModifiers gModifiers;
}  // namespace detail

namespace {

// Buttons, Shift and Ctrl come from the message's own flags. The MK_ flags used here have no bit
// for Alt, so Alt is taken from the modifiers of the last translated event.
TShiftState MouseShift(WPARAM w) {
  TShiftState s;
  if (w & MK_SHIFT) s << ssShift;
  if (w & MK_CONTROL) s << ssCtrl;
  if (w & MK_LBUTTON) s << ssLeft;
  if (w & MK_RBUTTON) s << ssRight;
  if (w & MK_MBUTTON) s << ssMiddle;
  if (detail::gModifiers & Qt::AltModifier) s << ssAlt;
  return s;
}

// Key messages carry the key in WParam and no modifiers, so all three are read from gModifiers,
// which HandleQtEvent must set before it sends the message.
TShiftState KeyShift() {
  TShiftState s;
  if (detail::gModifiers & Qt::ShiftModifier) s << ssShift;
  if (detail::gModifiers & Qt::ControlModifier) s << ssCtrl;
  if (detail::gModifiers & Qt::AltModifier) s << ssAlt;
  return s;
}

// The counterpart of MouseShift: packs Qt's buttons and modifiers into a message's WParam. Alt is
// left out and travels in gModifiers instead.
WPARAM MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM w = 0;
  if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
  if (buttons & Qt::RightButton) w |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) w |= MK_SHIFT;
  if (mods & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

// Maps a Qt key code to a virtual key. Letters, digits and function keys are consecutive in both
// sets, so an offset is enough: Key_C is Key_A + 2 and gives 'C', Key_F5 gives VK_F1 + 4. A result
// of 0 means there is no counterpart, and HandleQtEvent then sends no key-down or key-up message.
Word VirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return Word('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return Word('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return Word(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print: return VK_SNAPSHOT;
    // Only the key code is looked at, so a plus typed on the main keyboard gives VK_ADD just as
    // the keypad's does.
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Help: return VK_HELP;
    default: return 0;
  }
}

}  // namespace

Word detail::VirtualKeyOf(int key) { return VirtualKey(key); }

// Shift, Ctrl and Alt are as they were at the last translated event, so a handler sees the state
// that belongs to its message; mouse buttons are asked of Qt at the time of the call. Other keys
// read as up.
short GetKeyState(int vk) {
  bool down = false;
  if (vk == VK_SHIFT) down = detail::gModifiers & Qt::ShiftModifier;
  else if (vk == VK_CONTROL) down = detail::gModifiers & Qt::ControlModifier;
  else if (vk == VK_MENU) down = detail::gModifiers & Qt::AltModifier;
  else if (vk == VK_LBUTTON) down = QApplication::mouseButtons() & Qt::LeftButton;
  else if (vk == VK_RBUTTON) down = QApplication::mouseButtons() & Qt::RightButton;
  else if (vk == VK_MBUTTON) down = QApplication::mouseButtons() & Qt::MiddleButton;
  // The high bit marks a key as down and makes the short negative, so callers can test either the
  // bit or the sign.
  return down ? short(0x8000) : 0;
}

// Without an application object there is no pointer to ask for: the result is false and point
// keeps its old value.
bool GetCursorPos(TPoint& point) {
  if (!QGuiApplication::instance()) return false;
  const QPoint p = QCursor::pos();
  point = TPoint(p.x(), p.y());
  return true;
}

bool SetCursorPos(int x, int y) {
  if (!QGuiApplication::instance()) return false;
  QCursor::setPos(x, y);
  return true;
}

// The windowed control a mouse button went down on, until all buttons are up again.
static HWND gCaptureWindow = nullptr;

// The remembered handle is looked up before use, because its control may have been destroyed while
// a button was down; a stale one is forgotten. Failing that, a control whose widget holds Qt's
// mouse grab is reported.
HWND GetCapture() {
  if (gCaptureWindow && FindControl(gCaptureWindow)) return gCaptureWindow;
  gCaptureWindow = nullptr;
  if (QApplication::instance())
    if (auto* w = dynamic_cast<VclWidget*>(QWidget::mouseGrabber()); w && w->Control())
      return w->Control()->Handle();
  return nullptr;
}

// ---- Qt side

VclWidget::VclWidget(TWinControl* control) : control_(control) {
  // The widget is covered entirely from the retained picture, so Qt need not clear it first;
  // clearing would show as flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking Qt reports moves only while a button is held, and RouteMouse could not notice
  // the mouse entering or leaving graphic children.
  setMouseTracking(true);
  // The widget takes no focus until SetTabStop or SetFocus gives it another policy.
  setFocusPolicy(Qt::NoFocus);
}

// The control sees the event first; false from HandleQtEvent lets QWidget treat it as usual. Paint
// events are left to paintEvent. After Detach the control is null and the widget acts as a plain
// QWidget.
bool VclWidget::event(QEvent* e) {
  if (control_ && e->type() != QEvent::Paint && control_->HandleQtEvent(e)) return true;
  return QWidget::event(e);
}

void VclWidget::paintEvent(QPaintEvent* e) {
  if (control_) control_->PaintWidget(this, e->region());
}

// Serves wrapped widgets and hosted windows. Just the listed input events are translated; resize,
// move and close stay with the watched object. Returning true keeps the event from that object.
bool VclEventFilter::eventFilter(QObject* watched, QEvent* e) {
  (void)watched;
  if (!control_) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: case QEvent::MouseMove: case QEvent::KeyPress:
    case QEvent::KeyRelease: case QEvent::FocusIn: case QEvent::FocusOut: case QEvent::Enter:
    case QEvent::Leave: case QEvent::Wheel:
      return control_->HandleQtEvent(e);
    default:
      return false;
  }
}

// Per-window state of TWinControl that TControl and TGraphicControl also reach into. The capture
// and hover pointers do not own their controls, so RemoveControl must clear them when a child
// leaves.
struct WinControlPrivate {
  // Retained drawing of the client area; Picture() creates it on demand and replaces it when the
  // client size changes.
  std::unique_ptr<QImage> picture;
  // Part of the picture still to be redrawn, in client coordinates. Being one rectangle, it also
  // covers whatever lies between two separate invalid areas.
  TRect invalid;
  // Set while PaintWidget runs the paint messages; it stops a nested paint and keeps canvas
  // changes from asking for further updates.
  bool painting = false;
  TControl* capture = nullptr;  // graphic child holding the mouse
  TControl* hover = nullptr;    // graphic child under the mouse
  // Set by AdoptWidget, so it is null as long as the control draws itself.
  VclEventFilter* filter = nullptr;
  // Set during AlignControls, whose SetBounds calls would otherwise start the layout again for
  // each child placed.
  bool aligning = false;
  QPointer<QWindow> hosted;             // native window over the client area, owned by its maker
  QWidget* hostContainer = nullptr;     // the widget that embeds it (a child of the control's)
  VclEventFilter* hostFilter = nullptr; // turns the hosted window's input into messages
  TPoint lastPos;                       // where WM_MOVE last reported the control
  LRESULT ncHit = HTNOWHERE;            // caption or sizing drag in progress (WM_NCHITTEST)
  QPoint ncStart;                       // global pointer position where it began
  TRect ncBounds;                       // the bounds it began with
};

// ---- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Messages go through this replaceable function, so code can hook a control by putting its own
  // in place. The lambda calls the virtual WndProc, so overrides are still reached.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  // A change to the control's own font ends its following of the parent's. ParentFontChanged
  // assigns through the same event and therefore sets the flag again afterwards.
  font_.OnChange = [this](TObject*) {
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
  };
}

TControl::~TControl() {
  if (parent_) parent_->RemoveControl(this);
}

TCustomForm* TControl::GetParentForm() const { return vcl::GetParentForm(this); }

// Leaving the old parent first keeps the control in one child list at a time. RemoveControl and
// InsertControl are what change parent_.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

// Sets position and size together. A new size is first offered to CanResize, which may adjust it
// or refuse it, and nothing further happens when the outcome equals the present bounds.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  // A refusal keeps the old size, but a new position given in the same call still takes effect.
  if ((AWidth != width_ || AHeight != height_) && !CanResize(AWidth, AHeight)) {
    AWidth = width_;
    AHeight = height_;
  }
  // CanResize gets the sizes by reference and its handler may have made them negative, so they are
  // limited again.
  AWidth = std::max(0, AWidth);
  AHeight = std::max(0, AHeight);
  bool sized = AWidth != width_ || AHeight != height_;
  bool moved = ALeft != left_ || ATop != top_;
  if (!sized && !moved) return;
  // A graphic control is part of its parent's picture, so the place it leaves must be redrawn.
  // This has to come before the fields change, while BoundsRect() still gives the old place.
  if (parent_ && !dynamic_cast<TWinControl*>(this)) parent_->InvalidateRect(BoundsRect());
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  BoundsChanged(sized);
  // An aligned control that changed its own bounds makes the parent lay out its children again,
  // unless the change came from that layout.
  if (parent_ && align_ != alNone && !parent_->d_->aligning) parent_->AlignControls();
}

// Invalidates the new place; SetBounds has already dealt with the old one. Windowed controls
// override this to move their widget.
void TControl::BoundsChanged(bool sized) {
  if (parent_) parent_->InvalidateRect(BoundsRect());
  if (sized) Resize();
}

// Adds the part of the width outside the client area. With a width of 208 and a client width of
// 200, asking for 300 sets the width to 308.
void TControl::SetClientWidth(int w) { SetWidth(w + (width_ - ClientWidth())); }
void TControl::SetClientHeight(int h) { SetHeight(h + (height_ - ClientHeight())); }

// Adds up Left and Top along the parent chain, the root's own included: a child at 10 in a root at
// 100 gives 110.
TPoint TControl::ClientOrigin() const {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_, p.Y + top_};
}

// A windowed control asks Qt, which knows where the widget is. A graphic one shifts the point into
// its parent's coordinates and asks the parent; without a parent the point comes back unchanged.
TPoint TControl::ClientToScreen(TPoint p) const {
  const TWinControl* w = dynamic_cast<const TWinControl*>(this);
  if (w) {
    QPoint g = w->Widget()->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
  }
  if (parent_) return parent_->ClientToScreen({p.X + left_, p.Y + top_});
  return p;
}

TPoint TControl::ScreenToClient(TPoint p) const {
  const TWinControl* w = dynamic_cast<const TWinControl*>(this);
  if (w) {
    QPoint l = w->Widget()->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
  }
  if (parent_) {
    TPoint q = parent_->ScreenToClient(p);
    return {q.X - left_, q.Y - top_};
  }
  return p;
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  if (parent_) parent_->AlignControls();
}

// The layout runs after the change because AlignControls gives room to visible children only, so
// showing or hiding an aligned control shifts its siblings.
void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Perform(CM_VISIBLECHANGED, WPARAM(v));
  if (parent_ && align_ != alNone) parent_->AlignControls();
}

// True if the control and all its parents are visible and the root is a windowed control whose
// widget is visible. A graphic control without a parent therefore counts as not showing.
bool TControl::Showing() const {
  if (!visible_) return false;
  if (parent_) return parent_->Showing();
  const TWinControl* w = dynamic_cast<const TWinControl*>(this);
  return w && w->Widget()->isVisible();
}

void TControl::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Perform(CM_ENABLEDCHANGED);
}

// One exempt child changes how a disabled parent is disabled, and with it the state of the
// siblings, so the parent applies the state to all its windowed children.
void TControl::SetExemptFromParentDisable(bool Value) {
  if (Value == exemptFromParentDisable_) return;
  exemptFromParentDisable_ = Value;
  if (parent_) parent_->ApplyEnabledBelow();
}

// Setting the colour the control already has still matters while it follows its parent: the call
// then ends the following.
void TControl::SetColor(TColor c) {
  if (c == color_ && !parentColor_) return;
  color_ = c;
  parentColor_ = false;
  Perform(CM_COLORCHANGED);
}

TColor TControl::ParentColorValue() const { return parent_ ? parent_->Color() : color_; }

// Without a parent just the flag is kept; InsertControl takes over the colour once there is one.
void TControl::SetParentColor(bool p) {
  parentColor_ = p;
  if (p && parent_) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  color_ = parent_->Color();
  Perform(CM_COLORCHANGED);
  // A handler of the message may have called SetColor, which clears the flag; the control goes on
  // following its parent.
  parentColor_ = true;
}

void TControl::SetParentFont(bool p) {
  parentFont_ = p;
  if (p && parent_) Perform(CM_PARENTFONTCHANGED);
}

// An explicit value ends the following of the parent; ApplyCtl3D alone leaves the flag as it is.
void TControl::SetCtl3D(bool Value) {
  parentCtl3D_ = false;
  ApplyCtl3D(Value);
}

void TControl::SetParentCtl3D(bool Value) {
  parentCtl3D_ = Value;
  if (Value && parent_) ApplyCtl3D(parent_->ctl3D_);
}

// Passes the value down to children that follow their parent. A control that has the value already
// stops the descent there.
void TControl::ApplyCtl3D(bool Value) {
  if (ctl3D_ == Value) return;
  ctl3D_ = Value;
  Perform(CM_CTL3DCHANGED);
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (TControl* c : w->controls_)
      if (c->parentCtl3D_) c->ApplyCtl3D(Value);
}

// Does nothing unless the control follows its parent. The font comes with the message when the
// parent's FontChanged sent it; InsertControl and SetParentFont send none, and the parent's
// present font is used.
void TControl::ParentFontChanged(const TFont* carried) {
  if (!parentFont_ || !parent_) return;
  font_.Assign(carried ? *carried : *parent_->Font());  // OnChange clears the flag ...
  parentFont_ = true;                                   // ... but this font still follows
}

// Equal text sends no message, so a change handler that sets the same text again does not start a
// loop.
void TControl::SetText(const std::string& s) {
  if (s == text_) return;
  text_ = s;
  Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor c) {
  if (c == cursor_) return;
  cursor_ = c;
  ApplyCursor();
  Perform(CM_CURSORCHANGED);
}

void TControl::SetHint(const std::string& h) { hint_ = h; ApplyHint(); }
void TControl::SetShowHint(bool s) { showHint_ = s; ApplyHint(); }

// A windowed control has the mouse when its widget holds Qt's grab; a graphic one when its parent
// has recorded it as the capturing child.
bool TControl::MouseCapture() const {
  if (auto* w = dynamic_cast<const TWinControl*>(this)) return QWidget::mouseGrabber() == w->Widget();
  return parent_ && parent_->d_->capture == this;
}

void TControl::SetMouseCapture(bool c) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    if (c) w->Widget()->grabMouse();
    else if (QWidget::mouseGrabber() == w->Widget()) w->Widget()->releaseMouse();
    return;
  }
  // Releasing clears the record only if this control is the holder, so it cannot take the mouse
  // from a sibling.
  if (parent_) parent_->d_->capture = c ? this : (parent_->d_->capture == this ? nullptr : parent_->d_->capture);
}

void TControl::Invalidate() {
  if (parent_) parent_->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  Invalidate();
  if (parent_) parent_->Update();
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

// Stacking follows the child list, whose last entry is the front: PaintControls draws from the
// start and ControlAtPos searches from the end. Windowed controls also have their widget raised to
// match.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    w->Widget()->raise();
    // A raised control may carry a hosted window up with it.
    if (w->AboveHostedWindows())
      w->RaiseAboveHostedWindows();
    else
      detail::RaiseOverlaysSoon();
  }
  Invalidate();
}

// The first list entry is painted first and hit last, hence the insertion at the beginning.
void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->Widget()->lower();
  Invalidate();
}

// Delivers the message at once and returns its result. It bypasses PreTranslate, which sees just
// the messages made from Qt input.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  DeliverMessage(m);
  return m.Result;
}

// The main form's messages pass the application's hooks first, and a hook that returns true ends
// the delivery.
void TControl::DeliverMessage(TMessage& m) {
  if (Application && Application->MainForm() == this && Application->RunMainWindowHooks(m)) return;
  if (WindowProc) WindowProc(m);
  else WndProc(m);
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

// Coordinates in LParam are relative to this control. clicked_ remembers a left press here, so a
// release counts as a click only if the press was on the same control.
void TControl::HandleMouse(TMessage& m) {
  int x = m.LParamLo(), y = m.LParamHi();
  TShiftState shift = MouseShift(m.WParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN: clicked_ = true; MouseDown(mbLeft, shift, x, y); break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, shift, x, y); break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift, x, y); break;
    case WM_LBUTTONDBLCLK:
      clicked_ = true;
      // On a second press DblClick comes before MouseDown, and the shift state then includes
      // ssDouble. Setting clicked_ above makes the release that follows a click too.
      if (ClickOnMouseUp()) DblClick();
      MouseDown(mbLeft, shift << ssDouble, x, y);
      break;
    case WM_RBUTTONDBLCLK: MouseDown(mbRight, shift << ssDouble, x, y); break;
    case WM_MBUTTONDBLCLK: MouseDown(mbMiddle, shift << ssDouble, x, y); break;
    case WM_LBUTTONUP:
      // The flag is cleared before Click runs, so messages handled inside Click find no pending
      // click. A release outside the client area raises no Click but still reaches MouseUp.
      if (clicked_) {
        clicked_ = false;
        if (ClickOnMouseUp() && ClientRect().Contains({x, y})) Click();
      }
      MouseUp(mbLeft, shift, x, y);
      break;
    case WM_RBUTTONUP: MouseUp(mbRight, shift, x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift, x, y); break;
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    default: break;
  }
}

// Maps messages to the virtual methods. A disabled control drops the button and move messages
// here, while the wheel and the change notifications are handled regardless.
void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_LBUTTONUP: case WM_RBUTTONUP:
    case WM_MBUTTONUP: case WM_MOUSEMOVE:
      if (enabled_) HandleMouse(m);
      break;
    // Here the low word of WParam holds the key flags and the high word the wheel movement, and
    // the position is in screen coordinates, unlike in the other mouse messages.
    case WM_MOUSEWHEEL: {
      TPoint pos{m.LParamLo(), m.LParamHi()};
      m.Result = DoMouseWheel(MouseShift(WPARAM(m.WParamLo())), m.WParamHi(), pos) ? 1 : 0;
      break;
    }
    case CM_MOUSEENTER: MouseEnter(); break;
    case CM_MOUSELEAVE: MouseLeave(); break;
    case CM_FONTCHANGED: FontChanged(); break;
    case CM_COLORCHANGED: ColorChanged(); break;
    case CM_TEXTCHANGED: TextChanged(); break;
    case CM_ENABLEDCHANGED: EnabledChanged(); break;
    case CM_VISIBLECHANGED: VisibleChanged(); break;
    case CM_CTL3DCHANGED: Invalidate(); break;
    case CM_PARENTFONTCHANGED: ParentFontChanged(reinterpret_cast<const TFont*>(m.WParam)); break;
    case WM_GETTEXTLENGTH: m.Result = LRESULT(text_.size()); break;
    case WM_GETTEXT: {
      // WParam is the buffer's size with the terminating zero; never written past.
      auto* buffer = reinterpret_cast<char*>(m.LParam);
      const std::size_t room = std::size_t(m.WParam);
      if (!buffer || room == 0) { m.Result = 0; break; }
      // One byte is kept for the terminating zero: "Hello" with room for 4 copies "Hel", ends it
      // with the zero and returns 3.
      const std::size_t n = std::min(text_.size(), room - 1);
      std::memcpy(buffer, text_.data(), n);
      buffer[n] = '\0';
      m.Result = LRESULT(n);
      break;
    }
    default: DefaultHandler(m); break;
  }
}

void TControl::DefaultHandler(TMessage&) {}

// An OnClick handler takes the place of the action: the linked action runs only when no handler is
// assigned, and not at design time.
void TControl::Click() {
  if (OnClick) OnClick(this);
  else if (actionLink_ && !IsDesigning()) actionLink_->Execute(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// Null drops the link and leaves caption and enabled state as they are. Otherwise one link is made
// for this control and used again for later actions.
void TControl::SetAction(TBasicAction* Value) {
  if (!Value) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) {
    actionLink_.reset(CreateActionLink());
    actionLink_->AssignClient(this);
  }
  actionLink_->SetAction(Value);
  // While the action is still loading, values the control already has win over the action's.
  ActionChange(Value, Value->IsLoading());
}

// With CheckDefaults just untouched properties are taken over: a control captioned "Save" keeps
// it, an empty caption is filled, and a control that is already disabled stays so. Without it both
// are overwritten.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* action = dynamic_cast<TCustomAction*>(Sender);
  if (!action) return;
  if (!CheckDefaults || Caption().empty()) SetCaption(action->Caption());
  if (!CheckDefaults || Enabled()) SetEnabled(action->Enabled());
}

TControlActionLink* TControl::CreateActionLink() {
  if (dynamic_cast<TWinControl*>(this)) return new TWinControlActionLink();
  return new TControlActionLink();
}
void TControl::DblClick() { if (OnDblClick) OnDblClick(this); }
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
// Without a handler the wheel counts as not handled, which lets a wrapped widget scroll by itself.
bool TControl::DoMouseWheel(TShiftState s, int delta, TPoint pos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, s, delta, pos, handled);
  return handled;
}
// The handler may correct the size through the references, or refuse it by clearing the flag.
bool TControl::CanResize(int& NewWidth, int& NewHeight) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, resize);
  return resize;
}
void TControl::Resize() { if (OnResize) OnResize(this); }
void TControl::FontChanged() { Invalidate(); }
void TControl::ColorChanged() { Invalidate(); }
void TControl::TextChanged() { Invalidate(); }
void TControl::EnabledChanged() { Invalidate(); }
void TControl::VisibleChanged() { if (parent_) parent_->InvalidateRect(BoundsRect()); }
void TControl::MouseEnter() { if (OnMouseEnter) OnMouseEnter(this); }
void TControl::MouseLeave() { if (OnMouseLeave) OnMouseLeave(this); }

// ---- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(this) {}

// The canvas paints in the parent's picture, so its painter is released while the parent is still
// known. RemoveControl clears parent_, which leaves the base destructor nothing to remove.
TGraphicControl::~TGraphicControl() {
  canvas_.ReleasePainter();
  if (parent_) {
    TWinControl* p = parent_;
    if (p->d_->capture == this) p->d_->capture = nullptr;
    if (p->d_->hover == this) p->d_->hover = nullptr;
    p->RemoveControl(this);
  }
}

// The new parent has another picture, so a painter on the old one must not live on.
void TGraphicControl::SetParent(TWinControl* parent) {
  canvas_.ReleasePainter();
  TControl::SetParent(parent);
}

// A graphic control draws straight into its parent's picture; the origin and clip below keep it to
// its own rectangle there.
QImage* TGraphicControl::CanvasImage() { return parent_ ? parent_->Picture() : nullptr; }
TPoint TGraphicControl::CanvasOrigin() { return {left_, top_}; }
TRect TGraphicControl::CanvasClip() { return Rect(0, 0, width_, height_); }

// Drawing done outside a paint must be shown, so the area is shifted to the parent's coordinates
// and passed on. During the parent's paint that is not needed, as the picture is copied out
// afterwards.
void TGraphicControl::CanvasChanged(const TRect& r) {
  if (!parent_ || parent_->d_->painting) return;
  TRect shifted = r;
  OffsetRect(shifted, left_, top_);
  parent_->CanvasChanged(shifted);
}

// Sent by the parent's PaintControls with the canvas clip already set. A hidden or empty control
// is not asked to paint.
void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg == WM_PAINT) {
    if (Visible() && width_ > 0 && height_ > 0) Paint();
    return;
  }
  TControl::Dispatch(m);
}

// ---- TWinControl

TWinControl::TWinControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(this), d_(std::make_unique<WinControlPrivate>()) {
  // Each windowed control starts with a widget it draws itself; AdoptWidget can exchange it for a
  // ready-made one.
  widget_ = new VclWidget(this);
  handle_ = detail::RegisterWindow(this);
  detail::WatchFocusMoves();
}

TWinControl::~TWinControl() {
  // The handle goes first: a message posted or sent while the children are torn down is dropped,
  // not delivered to a half-destroyed control.
  detail::UnregisterWindow(handle_);
  detail::ForgetOverlay(this);
  // From here on the widget and the filter no longer know the control, so Qt events raised during
  // the teardown do not reach it.
  if (auto* vw = dynamic_cast<VclWidget*>(widget_)) vw->Detach();
  if (d_->filter) d_->filter->Detach();
  // The hosted window belongs to its maker, so it is taken out before the widget and its Qt
  // children are deleted.
  HostWindow(nullptr);
  // With this flag set RemoveControl skips redrawing and layout, which would be wasted on a
  // control that is going away.
  SetDestroying();
  if (parent_) parent_->RemoveControl(this);
  // Children that this control also owns go here and take themselves off the child list; the loop
  // below deletes those with another owner.
  DestroyComponents();
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // Taken off the list before the deletion, so the child's destructor finds no parent to go back
    // to.
    RemoveControl(c);
    delete c;
  }
  DestroyWidget();
}

// The painters are let go before the widget they may serve is deleted, and the filter is deleted
// after the widget it was installed on.
void TWinControl::DestroyWidget() {
  canvas_.ReleasePainter();
  if (d_->picture) ReleaseImagePainter(d_->picture.get());
  delete widget_;
  widget_ = nullptr;
  delete d_->filter;
  d_->filter = nullptr;
}

// Puts a ready-made Qt widget in place of the drawn one. It takes over the old widget's Qt parent
// as well as the control's bounds and font. From then on ownDrawn_ is false: Picture() gives null,
// the widget paints itself, and its input arrives through the new filter.
void TWinControl::AdoptWidget(QWidget* w) {
  if (auto* vw = dynamic_cast<VclWidget*>(widget_)) vw->Detach();
  QWidget* old = widget_;
  widget_ = w;
  ownDrawn_ = false;
  d_->filter = new VclEventFilter(this);
  w->installEventFilter(d_->filter);
  if (old) {
    w->setParent(old->parentWidget());
    delete old;
  }
  w->setGeometry(left_, top_, width_, height_);
  w->setFont(Font()->ToQFont());
}

// Embeds a native window over the client area; null only gives back the present one. A window
// hosted earlier is hidden and handed back without a parent, not deleted. Passing the window
// already hosted changes nothing.
void TWinControl::HostWindow(QWindow* window) {
  if (window == d_->hosted && window) return;
  if (d_->hostContainer) {
    if (QWindow* old = d_->hosted) {  // null when its owner deleted it while hosted
      old->removeEventFilter(d_->hostFilter);
      old->hide();
      old->setParent(nullptr);  // out of the container, which would otherwise delete it
    }
    delete d_->hostContainer;
    delete d_->hostFilter;
    d_->hosted = nullptr;
    d_->hostContainer = nullptr;
    d_->hostFilter = nullptr;
  }
  if (!window || !widget_) return;
  d_->hosted = window;
  d_->hostContainer = QWidget::createWindowContainer(window, widget_);
  d_->hostContainer->setMouseTracking(true);
  d_->hostFilter = new VclEventFilter(this);
  window->installEventFilter(d_->hostFilter);
  FitHostedWindow();
  d_->hostContainer->show();
  // The new window lies over the controls kept above hosted windows until they are raised again.
  detail::WatchForOverlayRaise(window);
  detail::RaiseOverlaysSoon();
}

QWindow* TWinControl::HostedWindow() const { return d_->hosted; }

void TWinControl::FitHostedWindow() {
  if (d_->hostContainer) d_->hostContainer->setGeometry(QR(ClientRect()));
}

// For inner parts of a wrapped widget that receive the mouse or keys themselves, such as a
// viewport. It has an effect only after AdoptWidget has made the filter.
void TWinControl::TranslateEventsOf(QWidget* child) {
  if (d_->filter && child) child->installEventFilter(d_->filter);
}

// The base call updates the child lists, then the widget follows. Qt hides a widget and moves it
// to the corner when its parent changes, so geometry and visibility must be applied again.
void TWinControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  TControl::SetParent(parent);
  if (!widget_) return;
  widget_->setParent(parent ? parent->widget_ : nullptr);
  widget_->setGeometry(left_, top_, width_, height_);
  if (parent && Visible()) widget_->show();
  ApplyTabOrder();
  ApplyEnabled();
}

void TWinControl::InsertControl(TControl* c) {
  if (std::find(controls_.begin(), controls_.end(), c) != controls_.end()) return;
  controls_.push_back(c);
  // Set before the messages below, since the font, colour and 3D handling read the parent's values
  // through it.
  c->parent_ = this;
  c->Perform(CM_PARENTFONTCHANGED);
  if (c->parentColor_) c->ParentColorChanged();
  if (c->parentCtl3D_) c->ApplyCtl3D(ctl3D_);
  if (auto* w = dynamic_cast<TWinControl*>(c)) {
    // A negative tab order means none was chosen: the control goes after its windowed siblings.
    // With two of them already there it gets 2.
    if (w->tabOrder_ < 0) {
      int n = 0;
      for (TControl* o : controls_) if (dynamic_cast<TWinControl*>(o) && o != c) ++n;
      w->tabOrder_ = n;
    }
  }
  if (c->Align() != alNone) AlignControls();
  InvalidateRect(c->BoundsRect());
  // An exempt child turns a disabled parent into a partly disabled one, so the Qt state of the
  // parent and the siblings has to be worked out anew.
  if (c->exemptFromParentDisable_ && !Enabled()) ApplyEnabledBelow();
}

// Takes the child off the list without deleting it. Capture and hover are cleared at once, as the
// child may be freed right after the call; a control that is not on the list is ignored.
void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it == controls_.end()) return;
  controls_.erase(it);
  if (d_->capture == c) d_->capture = nullptr;
  if (d_->hover == c) d_->hover = nullptr;
  c->parent_ = nullptr;
  if (!IsDestroying()) {
    InvalidateRect(c->BoundsRect());
    if (c->Align() != alNone) AlignControls();
    if (c->exemptFromParentDisable_ && !Enabled()) ApplyEnabledBelow();
  }
}

// Finds the frontmost graphic child under the point. Windowed children are skipped because Qt
// delivers their mouse events to their own widgets.
TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (dynamic_cast<TWinControl*>(c)) continue;
    if (c->Visible() && (c->Enabled() || allowDisabled) && c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

// A control counts as containing itself, since the walk up starts at c.
bool TWinControl::ContainsControl(const TControl* c) const {
  for (const TControl* p = c; p; p = p->Parent())
    if (p == this) return true;
  return false;
}

void TWinControl::Broadcast(TMessage& Message) {
  // From a copy: a handler may free or move controls; those gone from the list are skipped.
  const std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
    if (c->WindowProc) c->WindowProc(Message);
    else c->WndProc(Message);
    // A result other than zero means a child has answered, and the rest are not asked.
    if (Message.Result != 0) return;
  }
}

void TWinControl::SetFocus() {
  if (!widget_) return;
  // A widget without a focus policy gets one that lets later clicks focus it, while the Tab key
  // still passes it by.
  if (widget_->focusPolicy() == Qt::NoFocus) widget_->setFocusPolicy(Qt::ClickFocus);
  if (QWidget* win = widget_->window(); win && win->isVisible()) win->activateWindow();
  widget_->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const { return widget_ && widget_->hasFocus(); }

// Checks Visible and Enabled for the control and every parent; whether the window is really on the
// screen is not looked at.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetTabOrder(int order) {
  tabOrder_ = order;
  if (parent_) parent_->ApplyTabOrder();
}

// Sorts the windowed children by tab order and chains neighbours for Qt, A to B and then B to C.
// Equal numbers keep their order in the child list, thanks to the stable sort.
void TWinControl::ApplyTabOrder() {
  std::vector<TWinControl*> wins;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) wins.push_back(w);
  std::stable_sort(wins.begin(), wins.end(),
                   [](TWinControl* a, TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
  for (std::size_t i = 1; i < wins.size(); ++i)
    QWidget::setTabOrder(wins[i - 1]->widget_, wins[i]->widget_);
}

// Appends each windowed child in tab order, followed directly by its own descendants. A panel with
// two edits, followed by a button, gives panel, edit, edit, button. The control itself is not
// added.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) const {
  std::vector<TWinControl*> wins;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) wins.push_back(w);
  std::stable_sort(wins.begin(), wins.end(),
                   [](TWinControl* a, TWinControl* b) { return a->tabOrder_ < b->tabOrder_; });
  for (TWinControl* w : wins) {
    List.push_back(w);
    w->GetTabOrderList(List);
  }
}

// Walks the list in a circle from CurControl and returns the first control that meets the
// conditions, or null. CurControl itself is tried last, so it can be the result when nothing else
// fits.
TWinControl* TWinControl::FindNextControl(TWinControl* CurControl, bool GoForward,
                                          bool CheckTabStop, bool CheckParent) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  const int count = int(list.size());
  if (count == 0) return nullptr;
  auto found = std::find(list.begin(), list.end(), CurControl);
  // With no known start the walk begins one step before the end it should try first. For three
  // controls, forward starts at 2 and tries 0, backward starts at 0 and tries 2.
  const int start = found != list.end() ? int(found - list.begin()) : GoForward ? count - 1 : 0;
  int i = start;
  do {
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TWinControl* c = list[std::size_t(i)];
    if (c->CanFocus() && (!CheckTabStop || c->TabStop()) && (!CheckParent || c->Parent() == this))
      return c;
  } while (i != start);
  return nullptr;
}

// Prefers the first control with a tab stop and settles for one that can merely take the focus.
void TWinControl::SelectFirst() {
  TWinControl* c = FindNextControl(nullptr, true, true, false);
  if (!c) c = FindNextControl(nullptr, true, false, false);
  if (c) c->SetFocus();
}

// When tab stops are ignored the search is kept to direct children, so it does not enter nested
// containers.
void TWinControl::SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop) {
  if (TWinControl* c = FindNextControl(CurControl, GoForward, CheckTabStop, !CheckTabStop))
    c->SetFocus();
}

void TWinControl::SetTabStop(bool t) {
  tabStop_ = t;
  // A wrapped widget keeps the focus policy it came with; the flag is still stored for
  // FindNextControl.
  if (ownDrawn_ && widget_) widget_->setFocusPolicy(t ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::SetEnabled(bool e) {
  TControl::SetEnabled(e);
  ApplyEnabledBelow();
}

// True for a disabled control with at least one exempt child, windowed or graphic. Its widget must
// stay enabled so that child can still get input.
bool TWinControl::PartlyDisabled() const {
  if (Enabled()) return false;
  return std::any_of(controls_.begin(), controls_.end(), [](const TControl* c) { return c->exemptFromParentDisable_; });
}

void TWinControl::ApplyEnabled() {
  if (!widget_) return;
  // Qt disables a widget's children with it; a partly disabled parent therefore stays enabled
  // and disables each child that is not exempt.
  const bool locked = parent_ && !exemptFromParentDisable_ && parent_->PartlyDisabled();
  // In a disabled panel with one exempt button the panel's widget stays enabled, the other
  // windowed children are disabled, and the button follows its own Enabled.
  widget_->setEnabled(!locked && (Enabled() || PartlyDisabled()));
}

void TWinControl::ApplyEnabledBelow() {
  ApplyEnabled();
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->ApplyEnabled();
}

// Tells whether a partly disabled control should let a mouse event go on to its parent widget. Not
// during a capture, when the events belong to the child that holds the mouse, and not over an
// exempt graphic child.
bool TWinControl::PassesMouseOn(TPoint p) const {
  if (!PartlyDisabled() || d_->capture) return false;
  // Under a windowed child the event came up from it (Qt hands on what a disabled widget
  // ignores): whatever lies beneath is covered.
  if (widget_->childAt(p.X, p.Y)) return true;
  const TControl* c = ControlAtPos(p);
  return !(c && c->exemptFromParentDisable_);
}

// Returns the retained picture in the present client size, or null for a wrapped widget or an
// empty client area; callers must allow for null.
QImage* TWinControl::Picture() {
  if (!ownDrawn_ || !widget_) return nullptr;
  const TRect client = ClientRect();
  int w = std::max(0, client.Width()), h = std::max(0, client.Height());
  if (w == 0 || h == 0) return nullptr;
  auto& pic = d_->picture;
  // On a size change the new picture starts in the control's colour with the old drawing copied to
  // its top left corner. All of it is marked invalid, so the next paint draws it afresh.
  if (!pic || pic->width() != w || pic->height() != h) {
    auto fresh = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
    fresh->fill(detail::QC(Color()));
    if (pic) {
      ReleaseImagePainter(pic.get());
      QPainter p(fresh.get());
      p.drawImage(0, 0, *pic);
    }
    pic = std::move(fresh);
    d_->invalid = Rect(0, 0, w, h);
  }
  return pic.get();
}

QImage* TWinControl::CanvasImage() { return Picture(); }

// The picture already holds the new drawing, so Qt is just asked to show it; nothing is marked
// invalid and no paint message follows.
void TWinControl::CanvasChanged(const TRect& r) {
  if (d_->painting || !widget_) return;
  widget_->update(QR(r));
}

// Marks an area for redrawing and asks Qt for a paint event. Parts outside the client area are cut
// off, and an area wholly outside does nothing.
void TWinControl::InvalidateRect(const TRect& r) {
  if (!widget_) return;
  TRect clipped;
  if (!IntersectRect(clipped, r, ClientRect())) return;
  UnionRect(d_->invalid, d_->invalid, clipped);
  widget_->update(QR(clipped));
}

void TWinControl::Invalidate() {
  if (ownDrawn_) InvalidateRect(ClientRect());
  else if (widget_) widget_->update();
}

void TWinControl::Update() {
  if (!widget_) return;
  // Paint into the retained picture now (whether or not the window system exposes the window
  // yet); showing it is left to the widget's next paint event.
  if (ownDrawn_ && !d_->invalid.IsEmpty()) {
    PaintWidget(nullptr, QRegion());
    widget_->update();
  }
  // Windowed children have pictures of their own and are brought up to date in turn.
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->Update();
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// Works in two steps: redraws the invalid part of the picture through messages, then copies the
// exposed region to target. Update passes a null target, which does the first step alone.
void TWinControl::PaintWidget(QWidget* target, const QRegion& region) {
  QImage* pic = Picture();
  if (!pic) return;
  if (!d_->invalid.IsEmpty() && !d_->painting) {
    TRect inv = d_->invalid;
    // Cleared before the messages go out, so whatever a handler invalidates while painting is kept
    // for the next paint.
    d_->invalid = TRect();
    d_->painting = true;
    canvas_.SetPaintClip(inv);
    try {
      // Both carry the control's canvas as their HDC, so a window hook can paint on it.
      Perform(WM_ERASEBKGND, WPARAM(canvas_.Handle()));
      Perform(WM_PAINT, WPARAM(canvas_.Handle()));
    } catch (const std::exception& e) {
      // The exception stops here, so the clip and the painting flag are reset below and the
      // control can paint again.
      Application->ShowException(e);
    }
    canvas_.SetPaintClip(TRect());
    d_->painting = false;
    // A control that is not on the screen may skip its drawing (the skinned ones do): the area
    // stays invalid, so the paint that follows its showing draws it.
    if (!Showing()) UnionRect(d_->invalid, d_->invalid, inv);
  }
  ReleaseImagePainter(pic);
  if (target) {
    // The caret is drawn on the widget after the copy and not into the picture, so it can go
    // without a redraw of the control.
    QPainter p(target);
    for (const QRect& r : region) p.drawImage(r.topLeft(), *pic, r);
    detail::PaintCaret(this, p);
  }
}

// The control's own content comes first, since the graphic children lie on top of it.
void TWinControl::WMPaint(TMessage&) {
  PaintWindow();
  PaintControls();
}

// Paints the graphic children from back to front, each clipped to the part of it that is invalid.
// Windowed children get their own paint events.
void TWinControl::PaintControls() {
  TRect clip = canvas_.ClipRect();
  for (TControl* c : controls_) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible()) continue;
    TRect area;
    if (!IntersectRect(area, clip, g->BoundsRect())) continue;
    // The clip must be in the child's coordinates: with an invalid area from 20 to 60 and a child
    // at 50, the common part 50 to 60 becomes 0 to 10.
    OffsetRect(area, -g->Left(), -g->Top());
    g->canvas_.SetPaintClip(area);
    g->Perform(WM_PAINT);
    g->canvas_.SetPaintClip(TRect());
  }
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  if (!ownDrawn_) return;
  FillRectColor(&canvas_, canvas_.ClipRect(), Color());
  m.Result = 1;
}

// The children are placed first, so an OnResize handler finds them at their new bounds.
void TWinControl::WMSize(TMessage&) {
  AlignControls();
  Resize();
}

// Brings the widget to the new bounds, then reports size and position by message. A child's widget
// covers the whole control, while a top-level one covers only the client area.
void TWinControl::BoundsChanged(bool sized) {
  if (widget_ && widget_->parentWidget()) widget_->setGeometry(left_, top_, width_, height_);
  else if (widget_) {
    // A top-level window's widget is its client area; the frame is the window manager's.
    widget_->move(left_, top_);
    widget_->resize(std::max(1, ClientWidth()), std::max(1, ClientHeight()));
  }
  if (sized) {
    // These come before WM_SIZE, so its handlers find the hosted window fitted and the area
    // already marked.
    FitHostedWindow();
    Invalidate();
    Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
  }
  // Compared with the last reported position, so a mere resize sends no WM_MOVE. A move by the
  // window system changes left_ and top_ without a message and is reported the next time the
  // bounds change.
  if (left_ != d_->lastPos.X || top_ != d_->lastPos.Y) {
    d_->lastPos = {left_, top_};
    Perform(WM_MOVE, 0, MAKELPARAM(left_, top_));
  }
}

// The styles are worked out from the present state at each request, so GetWindowLong reflects a
// change of parent or visibility at once.
void TWinControl::CreateParams(TCreateParams& Params) {
  Params.Style = (parent_ ? WS_CHILD | WS_CLIPSIBLINGS : 0) | (Visible() ? WS_VISIBLE : 0);
  Params.ExStyle = 0;
}

TCreateParams TWinControl::WindowParams() {
  TCreateParams p;
  CreateParams(p);
  return p;
}

void TWinControl::RecreateWnd() {
  DestroyWnd();
  CreateWnd();
  Perform(CM_RECREATEWND);
  Invalidate();
}

// An unknown handle, or an index other than the two style ones, gives 0.
std::int32_t GetWindowLong(HWND handle, int index) {
  TWinControl* c = FindControl(handle);
  if (!c || (index != GWL_STYLE && index != GWL_EXSTYLE)) return 0;
  TCreateParams p = c->WindowParams();
  return std::int32_t(index == GWL_STYLE ? p.Style : p.ExStyle);
}

// Fixed values, not asked of the desktop, so layouts computed from them come out the same
// everywhere. An index not listed gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXICON: case SM_CYICON: return 32;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 16;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 15;
    default: return 0;
  }
}

HDC GetWindowDC(HWND) { return nullptr; }

bool IsWindowVisible(HWND handle) {
  TWinControl* c = FindControl(handle);
  return c && c->Showing();
}

int GetWindowTextLength(HWND handle) {
  TWinControl* c = FindControl(handle);
  return c ? int(c->Perform(WM_GETTEXTLENGTH)) : 0;
}

std::string GetWindowText(HWND handle) {
  TWinControl* c = FindControl(handle);
  if (!c) return {};
  // One byte more than the reported length, for the terminating zero that WM_GETTEXT writes.
  std::string buffer(std::size_t(std::max(0, int(c->Perform(WM_GETTEXTLENGTH)))) + 1, '\0');
  LRESULT n = c->Perform(WM_GETTEXT, WPARAM(buffer.size()), reinterpret_cast<LPARAM>(buffer.data()));
  // The result is limited to the buffer, as a control may answer the message in its own way. For
  // "Hello" the buffer has 6 bytes, the answer is 5, and the string is cut to 5, without the zero.
  buffer.resize(std::size_t(std::clamp<LRESULT>(n, 0, LRESULT(buffer.size()) - 1)));
  return buffer;
}

// Draws check and radio cells through the detail functions and the size grip here; for other kinds
// it returns false and draws nothing.
bool DrawFrameControl(HDC dc, const TRect& r, UINT type, UINT state) {
  if (type == DFC_BUTTON)
    return (state & 0xFF) == DFCS_BUTTONRADIO ? detail::DrawRadioCell(dc, r, state)
                                              : detail::DrawCheckCell(dc, r, state);
  if (!dc || type != DFC_SCROLL || !(state & DFCS_SCROLLSIZEGRIP)) return false;
  // Three pairs of diagonal lines, a light one then two shadow ones, toward the corner.
  dc->Pen()->SetStyle(psSolid);
  dc->Pen()->SetWidth(1);
  for (int i = 0; i < 3; ++i) {
    // The groups lie at 2, 6 and 10. For 2 the light line runs from 4 above the bottom edge to 4
    // left of the right edge, and the shadow lines start at 3 and 2, each nearer the corner.
    const int d = 4 * i + 2;
    dc->Pen()->SetColor(clBtnHighlight);
    dc->MoveTo(r.Right - 1, r.Bottom - d - 1 - 1);
    dc->LineTo(r.Right - d - 1 - 1, r.Bottom - 1);
    dc->Pen()->SetColor(clBtnShadow);
    for (int k = 0; k < 2; ++k) {
      dc->MoveTo(r.Right - 1, r.Bottom - d - 1 + k);
      dc->LineTo(r.Right - d - 1 + k, r.Bottom - 1);
    }
  }
  return true;
}

// Hands out the client area to aligned children: top, bottom, left, right, and what is left to
// alClient. In 200 by 100, a top bar 20 high and a left panel 50 wide leave the client child 150
// by 80 at (50, 20).
void TWinControl::AlignControls() {
  if (d_->aligning) return;
  d_->aligning = true;
  TRect r = AlignClientRect();
  auto place = [&](TAlign which) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->Align() == which && c->Visible()) list.push_back(c);
    // Children on the same side are taken from the edge inward by their present position, so they
    // keep their order; ties stay in list order. For bottom and right the farthest one comes
    // first.
    std::stable_sort(list.begin(), list.end(), [which](TControl* a, TControl* b) {
      switch (which) {
        case alTop: return a->Top() < b->Top();
        case alBottom: return a->Top() > b->Top();
        case alLeft: return a->Left() < b->Left();
        case alRight: return a->Left() > b->Left();
        default: return false;
      }
    });
    for (TControl* c : list) {
      switch (which) {
        // The remaining area shrinks by the size the control has after SetBounds, as CanResize may
        // have changed the one asked for.
        case alTop: c->SetBounds(r.Left, r.Top, r.Width(), c->Height()); r.Top += c->Height(); break;
        case alBottom: c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height()); r.Bottom -= c->Height(); break;
        case alLeft: c->SetBounds(r.Left, r.Top, c->Width(), r.Height()); r.Left += c->Width(); break;
        case alRight: c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height()); r.Right -= c->Width(); break;
        // The area is not reduced here, so several alClient children all get the same rectangle.
        case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  d_->aligning = false;
}

void TWinControl::VisibleChanged() {
  if (!widget_) return;
  // A control hidden while it or one of its children holds the keyboard gives the focus up, as
  // a form takes it back from a hidden control: Qt keeps it there when no other widget of the
  // window takes focus, and the keys would go on working a control nobody sees.
  if (!Visible()) {
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == widget_ || widget_->isAncestorOf(focused))) focused->clearFocus();
  }
  // A control that is neither a form nor in a parent is not shown, since Qt would open a window of
  // its own for it.
  if (parent_ || dynamic_cast<TCustomForm*>(this)) widget_->setVisible(Visible());
  if (Visible() && AboveHostedWindows()) RaiseAboveHostedWindows();
}

// A wrapped widget needs the font and text colour handed to it, while a drawn control reads them
// when it paints. The children get the font with the message and take it if they follow their
// parent.
void TWinControl::FontChanged() {
  if (widget_ && !ownDrawn_) {
    widget_->setFont(Font()->ToQFont());
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Text, detail::QC(Font()->Color()));
    pal.setColor(QPalette::WindowText, detail::QC(Font()->Color()));
    widget_->setPalette(pal);
  }
  for (TControl* c : controls_) c->Perform(CM_PARENTFONTCHANGED, WPARAM(Font()));
  Invalidate();
}

void TWinControl::ColorChanged() {
  if (widget_ && !ownDrawn_) {
    QPalette pal = widget_->palette();
    pal.setColor(QPalette::Base, detail::QC(Color()));
    widget_->setPalette(pal);
  }
  // Each child decides by its own flag whether it takes the new colour.
  for (TControl* c : controls_) c->ParentColorChanged();
  Invalidate();
}

void TWinControl::ApplyCursor() {
  if (widget_) widget_->setCursor(Screen->CursorShape(Cursor()));
}

void TWinControl::ApplyHint() {
  if (widget_) widget_->setToolTip(ShowHint() ? Q(Hint()) : QString());
}

// A form with KeyPreview gets the key before the control. Either handler may change it, and 0
// means it was used up: the control is then skipped, and WParam carries the 0 back to
// HandleQtEvent, which sends no character for it.
void TWinControl::DoKey(TMessage& m, void (TWinControl::*handler)(Word&, TShiftState)) {
  Word key = Word(m.WParam);
  TShiftState shift = KeyShift();
  TCustomForm* form = GetParentForm();
  if (form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
    (form->*handler)(key, shift);
    if (key == 0) { m.WParam = 0; return; }
  }
  (this->*handler)(key, shift);
  m.WParam = key;
}

void TWinControl::DoKeyPress(TMessage& m) {
  char key = char(m.WParam);
  TCustomForm* form = GetParentForm();
  if (form && form != static_cast<TControl*>(this) && form->KeyPreview()) {
    form->KeyPress(key);
    if (key == 0) { m.WParam = 0; return; }
  }
  KeyPress(key);
  // The cast through unsigned char keeps characters above 127 from being sign-extended: 0xE9 stays
  // 0xE9 in WParam.
  m.WParam = WPARAM((unsigned char)key);
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) { if (OnKeyDown) OnKeyDown(this, Key, Shift); }
void TWinControl::KeyUp(Word& Key, TShiftState Shift) { if (OnKeyUp) OnKeyUp(this, Key, Shift); }
void TWinControl::KeyPress(char& Key) { if (OnKeyPress) OnKeyPress(this, Key); }
void TWinControl::DoEnter() { if (OnEnter) OnEnter(this); }
void TWinControl::DoExit() { if (OnExit) OnExit(this); }

// Sends a mouse message to the graphic child that holds the capture, or else to the one under the
// point; if there is none, the control handles it itself. It also keeps the hover state and both
// capture records.
void TWinControl::RouteMouse(TMessage& m) {
  TPoint p{m.LParamLo(), m.LParamHi()};
  bool down = m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_MBUTTONDOWN ||
              m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
  bool up = m.Msg == WM_LBUTTONUP || m.Msg == WM_RBUTTONUP || m.Msg == WM_MBUTTONUP;
  if (down) gCaptureWindow = handle_;
  else if (up && !(m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && gCaptureWindow == handle_)
    gCaptureWindow = nullptr;
  TControl* target = d_->capture;
  if (!target) target = ControlAtPos(p);
  // Entering and leaving are reported on moves and not during a capture. The old child is told
  // before the new one.
  if (m.Msg == WM_MOUSEMOVE && !d_->capture && target != d_->hover) {
    if (d_->hover) d_->hover->Perform(CM_MOUSELEAVE);
    d_->hover = target;
    if (target) target->Perform(CM_MOUSEENTER);
    // Graphic children share this widget, so the cursor has to be exchanged as the mouse goes from
    // one to the next.
    if (widget_) widget_->setCursor(Screen->CursorShape(target ? target->Cursor() : Cursor()));
  }
  if (target) {
    // The child pressed on gets all mouse messages until the last button is up, even when the
    // mouse leaves it.
    if (down) d_->capture = target;
    // The point is made relative to the child: (60, 40) over a child at (50, 30) arrives as (10,
    // 10).
    m.Result = target->Perform(m.Msg, m.WParam, MAKELPARAM(p.X - target->Left(), p.Y - target->Top()));
    // The capture ends when no button is held any more.
    WPARAM held = m.WParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
    if (up && !held) d_->capture = nullptr;
    return;
  }
  TControl::Dispatch(m);
}

// Lets a drawn child control be moved or resized by the mouse when it answers WM_NCHITTEST with a
// caption or border code. True means the message belongs to the drag and is not sent on. Top-level
// windows are left to the window manager.
bool TWinControl::NonClientDrag(UINT msg, QPoint pos, QPoint global) {
  if (!ownDrawn_ || !widget_ || !widget_->parentWidget()) return false;
  if (msg == WM_LBUTTONDOWN) {
    // Ask the control what lies under the press, as the window system would.
    TPoint sp = ClientToScreen({pos.x(), pos.y()});
    LRESULT hit = Perform(WM_NCHITTEST, 0, MAKELPARAM(sp.X, sp.Y));
    // The sizing codes form one range from HTLEFT to HTBOTTOMRIGHT; any other answer makes it a
    // normal press.
    if (hit != HTCAPTION && (hit < HTLEFT || hit > HTBOTTOMRIGHT)) return false;
    d_->ncHit = hit;
    d_->ncStart = global;
    d_->ncBounds = BoundsRect();
    return true;
  }
  if (d_->ncHit == HTNOWHERE) return false;
  // Measured from the start of the drag in global coordinates: the control moves under the
  // pointer, so local positions would shift along with it.
  const int dx = global.x() - d_->ncStart.x(), dy = global.y() - d_->ncStart.y();
  TRect r = d_->ncBounds;
  const LRESULT h = d_->ncHit;
  if (h == HTCAPTION) {
    r = Bounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
  } else {
    // An edge stops at the opposite one: with left 10 and right 50, dragging the left edge by 60
    // ends at 50, a width of 0.
    if (h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT) r.Left = std::min(r.Left + dx, r.Right);
    if (h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT) r.Right = std::max(r.Right + dx, r.Left);
    if (h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT) r.Top = std::min(r.Top + dy, r.Bottom);
    if (h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT) r.Bottom = std::max(r.Bottom + dy, r.Top);
  }
  if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONUP) SetBounds(r.Left, r.Top, r.Width(), r.Height());
  // Ended after the last SetBounds, so the release position still counts.
  if (msg == WM_LBUTTONUP) d_->ncHit = HTNOWHERE;
  return true;
}

// Handles the messages that matter to windowed controls and leaves the rest to TControl::Dispatch.
// Mouse messages go through RouteMouse first, which may pass them to a graphic child.
void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); break;
    case WM_ERASEBKGND: WMEraseBkgnd(m); break;
    case WM_SIZE: WMSize(m); break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_LBUTTONUP: case WM_RBUTTONUP:
    case WM_MBUTTONUP: case WM_MOUSEMOVE:
      RouteMouse(m);
      break;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: DoKey(m, &TWinControl::KeyDown); break;
    case WM_KEYUP: case WM_SYSKEYUP: DoKey(m, &TWinControl::KeyUp); break;
    case WM_CHAR: DoKeyPress(m); break;
    case WM_SETFOCUS: DoEnter(); break;
    case WM_KILLFOCUS: DoExit(); break;
    case WM_NEXTDLGCTL:
      // A dialog's focus move: to the window in WParam when LParam's low word says so, else to
      // the next (WParam 0) or previous control in tab order from the focused one.
      if (LOWORD(m.LParam) != 0) {
        TWinControl* c = FindControl(reinterpret_cast<HWND>(m.WParam));
        if (c && ContainsControl(c)) c->SetFocus();
      } else {
        TWinControl* current = Screen->ActiveControl();
        SelectNext(current && ContainsControl(current) ? current : nullptr, m.WParam == 0, true);
      }
      break;
    case WM_CANCELMODE:
      // Whoever held the mouse lets go of it: a graphic child, this window, a Qt grab.
      d_->capture = nullptr;
      if (gCaptureWindow == handle_) gCaptureWindow = nullptr;
      if (widget_ && QWidget::mouseGrabber() == widget_) widget_->releaseMouse();
      break;
    // The mouse has left the whole window, so the graphic child it was over is told first, then
    // the control itself.
    case CM_MOUSELEAVE:
      if (d_->hover) { d_->hover->Perform(CM_MOUSELEAVE); d_->hover = nullptr; }
      TControl::Dispatch(m);
      break;
    default: TControl::Dispatch(m); break;
  }
}

// Alt plus a character the focused control did not take: the controls under parent, graphic
// ones included, are offered it as an accelerator until one answers 1.
static bool SendDialogChar(TWinControl* parent, WPARAM ch) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible()) continue;
    if (c->Perform(CM_DIALOGCHAR, ch) == 1) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && SendDialogChar(w, ch)) return true;
  }
  return false;
}

// A key travels from the focused widget up through its parents while each ignores it. The control
// whose widget holds the focus (or a Qt child of it) has translated it already: a parent of that
// control takes it as no message of its own, so the application hook sees every key once.
static bool KeyOfInnerControl(QWidget* self) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || focus == self || !self->isAncestorOf(focus)) return false;
  for (QWidget* w = focus; w && w != self; w = w->parentWidget())
    if (detail::IsControlWidget(w)) return true;
  return false;
}

// The key event last translated into a message. Qt hands an ignored key on to the parent
// widget as the same event: a parent must not translate it again, also when the first
// translation moved the focus away (Esc that closed the panel holding the focused control).
static const QEvent* gTranslatedKey = nullptr;
// The address alone does not identify an event, as a later one may get the same memory, so type,
// time and key code are compared as well.
static QEvent::Type gTranslatedType = QEvent::None;
static quint64 gTranslatedTime = 0;
static int gTranslatedCode = 0;

static bool KeyTranslatedBefore(const QKeyEvent* ke) {
  return ke == gTranslatedKey && ke->type() == gTranslatedType && ke->timestamp() == gTranslatedTime &&
         ke->key() == gTranslatedCode;
}

// The pointer is kept just for comparison and is not followed, so the event may be gone by then.
static void RememberTranslatedKey(const QKeyEvent* ke) {
  gTranslatedKey = ke;
  gTranslatedType = ke->type();
  gTranslatedTime = ke->timestamp();
  gTranslatedCode = ke->key();
}

// Translates one Qt event; true means Qt should do nothing more with it. A drawn control takes
// most input for itself, while a wrapped widget mostly gets false, so that it goes on to act on
// the event in its own way.
bool TWinControl::HandleQtEvent(QEvent* e) {
  // A disabled widget takes no input, as none of Qt's own does: Qt hands the event to the parent.
  if (widget_ && !widget_->isEnabled()) {
    switch (e->type()) {
      case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: case QEvent::Wheel: case QEvent::KeyPress: case QEvent::KeyRelease:
        return false;
      default: break;
    }
  }
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && widget_) {
    auto* ke = static_cast<QKeyEvent*>(e);
    if (KeyOfInnerControl(widget_) || KeyTranslatedBefore(ke)) return false;
    RememberTranslatedKey(ke);
  }
  // Sends translated input. PreTranslate may take the message first, and the Result of -1 then
  // tells the code below that it was used up.
  auto send = [this](UINT msg, WPARAM w, LPARAM l) -> TMessage {
    TMessage m;
    m.Msg = msg;
    m.WParam = w;
    m.LParam = l;
    if (detail::PreTranslate(handle_, msg, w, l)) { m.Result = -1; return m; }
    DeliverMessage(m);
    return m;
  };
  switch (e->type()) {
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      // Must be set before anything is sent, because MouseShift and GetKeyState read it while the
      // message is handled.
      detail::gModifiers = me->modifiers();
      QPoint pos = me->position().toPoint();
      // Wrapped widgets report positions in whichever child (viewport) got the event.
      if (!ownDrawn_) pos = widget_->mapFromGlobal(me->globalPosition().toPoint());
      // On a release Qt's buttons() no longer includes the released one, and RouteMouse relies on
      // that to see whether any button is still held.
      WPARAM flags = MouseFlags(me->buttons(), me->modifiers());
      UINT msg = WM_MOUSEMOVE;
      // 1 is right, 2 is middle, and 0 covers everything else; a move ignores it.
      int b = me->button() == Qt::RightButton ? 1 : me->button() == Qt::MiddleButton ? 2 : 0;
      if (e->type() == QEvent::MouseButtonPress) msg = b == 0 ? WM_LBUTTONDOWN : b == 1 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      else if (e->type() == QEvent::MouseButtonRelease) msg = b == 0 ? WM_LBUTTONUP : b == 1 ? WM_RBUTTONUP : WM_MBUTTONUP;
      else if (e->type() == QEvent::MouseButtonDblClick) msg = b == 0 ? WM_LBUTTONDBLCLK : b == 1 ? WM_RBUTTONDBLCLK : WM_MBUTTONDBLCLK;
      if (PassesMouseOn({pos.x(), pos.y()})) {
        // Disabled but for an exempt child elsewhere: the parent widget gets the event, and an
        // exempt child the mouse has left is told so.
        if (d_->hover) {
          d_->hover->Perform(CM_MOUSELEAVE);
          d_->hover = nullptr;
          widget_->setCursor(Screen->CursorShape(Cursor()));
        }
        return false;
      }
      // Tried before sending, so a press that starts a drag, and the moves and release belonging
      // to it, do not also reach the mouse handlers.
      if (NonClientDrag(msg, pos, me->globalPosition().toPoint())) return true;
      send(msg, flags, MAKELPARAM(pos.x(), pos.y()));
      return ownDrawn_;
    }
    case QEvent::Wheel: {
      if (PartlyDisabled()) return false;
      auto* we = static_cast<QWheelEvent*>(e);
      detail::gModifiers = we->modifiers();
      QPoint g = we->globalPosition().toPoint();
      // Flags go in the low word and the signed wheel angle in the high one, normally 120 per
      // notch. The position stays global, as WM_MOUSEWHEEL expects.
      TMessage m = send(WM_MOUSEWHEEL, MAKEWPARAM(int(MouseFlags(we->buttons(), we->modifiers())), we->angleDelta().y()),
                        MAKELPARAM(g.x(), g.y()));
      // A wrapped widget scrolls by itself unless a handler has dealt with the wheel.
      return ownDrawn_ || m.Result != 0;
    }
    case QEvent::KeyPress: {
      auto* ke = static_cast<QKeyEvent*>(e);
      detail::gModifiers = ke->modifiers();
      Word vk = VirtualKey(ke->key());
      // Enter and Escape go to the form's buttons first, unless this control wants them.
      const bool modified = ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
      if (vk && detail::DialogKey(this, vk, modified)) return true;
      bool eaten = false;
      if (vk) {
        TMessage m = send(ke->modifiers() & Qt::AltModifier ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 1);
        // Used up if a handler set the key to 0 or PreTranslate took the message; no character
        // message follows then.
        eaten = m.WParam == 0 || m.Result == -1;
      }
      // With Alt held the key is offered as an accelerator to the whole window, starting from the
      // topmost parent, and is not sent as a character.
      if (!eaten && (ke->modifiers() & Qt::AltModifier)) {
        TWinControl* top = this;
        while (top->Parent()) top = top->Parent();
        const int key = ke->key();
        // Limited to printable ASCII. Qt's codes for letters are the capitals, so Alt with f is
        // offered as 'F'.
        if (key >= 0x20 && key < 0x7F && SendDialogChar(top, WPARAM(key))) return true;
      } else if (!eaten) {
        QString text = ke->text();
        // These keys get their usual control characters, 13, 27, 8 and 9, whatever text Qt
        // supplies for them.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) text = "\r";
        else if (ke->key() == Qt::Key_Escape) text = QString(QChar(27));
        else if (ke->key() == Qt::Key_Backspace) text = QString(QChar(8));
        else if (ke->key() == Qt::Key_Tab) text = "\t";
        for (QChar c : text) {
          QByteArray latin = QString(c).toLatin1();
          // A character that Latin-1 cannot express arrives as a question mark.
          unsigned char ch = latin.isEmpty() ? '?' : (unsigned char)latin[0];
          TMessage m = send(WM_CHAR, ch, 1);
          if (m.WParam == 0 || m.Result == -1) eaten = true;
        }
      }
      // An unused Tab is reported as not handled, so that QWidget can move the focus; a drawn
      // control keeps other keys even when nothing used them.
      if (ownDrawn_ && (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)) return eaten;
      return eaten || ownDrawn_;
    }
    case QEvent::KeyRelease: {
      auto* ke = static_cast<QKeyEvent*>(e);
      detail::gModifiers = ke->modifiers();
      Word vk = VirtualKey(ke->key());
      if (!vk) return false;
      // The two top bits mark a release of a key that was down, and the low word is a repeat count
      // of one.
      TMessage m = send(WM_KEYUP, vk, LPARAM(0xC0000001));
      return m.WParam == 0 || ownDrawn_;
    }
    case QEvent::Close:
      // Forms decide for themselves whether to close; for other controls Qt goes on as usual.
      if (auto* form = dynamic_cast<TCustomForm*>(this)) {
        form->CloseRequested();
        e->ignore();  // the form hides itself when it may close
        return true;
      }
      return false;
    case QEvent::Resize:
      // A top-level window resized by the user or the window system.
      if (!widget_->parentWidget()) {
        QSize sz = widget_->size();
        // Equal sizes mean the resize came from BoundsChanged, which has done the work; going on
        // would report it twice.
        if (sz.width() != ClientWidth() || sz.height() != ClientHeight()) {
          // The control's size is the client size plus its frame: with width 208 and client width
          // 200, a window now 300 wide makes 308.
          int newWidth = sz.width() + (width_ - ClientWidth()), newHeight = sz.height() + (height_ - ClientHeight());
          CanResize(newWidth, newHeight);  // told only: the window has its new size already
          width_ = sz.width() + (width_ - ClientWidth());
          height_ = sz.height() + (height_ - ClientHeight());
          FitHostedWindow();
          Invalidate();
          Perform(WM_SIZE, 0, MAKELPARAM(ClientWidth(), ClientHeight()));
        }
      }
      return false;
    case QEvent::Move:
      // Takes over the position of a top-level window moved from outside. The position of a child
      // widget is set by the control, so it is not read back.
      if (!widget_->parentWidget()) {
        left_ = widget_->x();
        top_ = widget_->y();
      }
      return false;
    // The control is told of focus and hover changes, and false lets Qt do its own part as well.
    case QEvent::FocusIn: Perform(WM_SETFOCUS); return false;
    case QEvent::FocusOut: Perform(WM_KILLFOCUS); return false;
    case QEvent::Enter: Perform(CM_MOUSEENTER); return false;
    case QEvent::Leave: Perform(CM_MOUSELEAVE); return false;
    default: return false;
  }
}

// ---- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

}  // namespace korvane::vcl
