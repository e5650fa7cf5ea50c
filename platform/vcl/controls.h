// Controls: the base control, controls painted by their parent (TGraphicControl), controls with a
// window of their own (TWinControl, backed by a QWidget) and custom-drawn windowed controls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

class QWidget;
class QImage;
class QEvent;
class QRegion;
class QWindow;
class QPoint;

namespace korvane::vcl {

class TWinControl;
class TCustomForm;
class TBasicAction;
class TControlActionLink;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4,
                  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9,
                  crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
                  crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crSQLWait = -17, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22,
                  crSize = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                       int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
// Asked before a size change; Resize false keeps the old size where the program resizes (the
// window system's own resizes of a top-level window have happened already and are only told).
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;

// Every visible thing on a form. Properties are getter/setter pairs (Left()/SetLeft()); events
// are std::function members called only when set; the protected virtuals (Click, MouseDown ...)
// call the events and are what subclasses override.
//
// Messages: every message a control gets (Perform, translated Qt input, posted and sent
// messages) goes to its WindowProc, a replaceable handler that starts as the virtual WndProc,
// which hands it to Dispatch. Dispatch knows the messages of the toolkit (mouse, keys, paint,
// size, focus, enter/leave, changes) and calls the matching virtuals; a subclass that handles a
// message of its own overrides Dispatch (or WndProc to see everything first) and passes the rest
// on to the base class. A hook replaces WindowProc, keeps the handler it found and passes
// messages on to it; the main form's messages pass Application's main-window hooks first.
using TWndMethod = std::function<void(TMessage& Message)>;

// Control style flags, kept in TControl::ControlStyle as the control sets them. The toolkit
// itself reads none of them (graphic children always hold the mouse while a button is down).
enum TControlStyleFlag : unsigned {
  csAcceptsControls = 0x1, csCaptureMouse = 0x2, csClickEvents = 0x8, csSetCaption = 0x10,
  csOpaque = 0x20, csDoubleClicks = 0x40, csReplicatable = 0x800
};

constexpr UINT WM_NCHITTEST = 0x0084;
// Non-client messages: forms have no non-client area here, so the toolkit never sends them;
// components that paint a caption answer them when they are sent.
constexpr UINT WM_NCCALCSIZE = 0x0083, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086;
constexpr UINT CM_CTL3DCHANGED = CM_BASE + 0x10, CM_PARENTCTL3DCHANGED = CM_BASE + 0x11;

// What a windowed control asks of its window: the style bits GetWindowLong answers.
struct TCreateParams {
  DWORD Style = 0;
  DWORD ExStyle = 0;
};
constexpr int GWL_EXSTYLE = -20, GWL_STYLE = -16;
constexpr DWORD WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_CLIPCHILDREN = 0x02000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_BORDER = 0x00800000, WS_EX_CLIENTEDGE = 0x200;
// Top-level window styles, as a form's border style and icons set them.
constexpr DWORD WS_POPUP = 0x80000000, WS_MINIMIZE = 0x20000000, WS_MAXIMIZE = 0x01000000,
                WS_CAPTION = 0x00C00000, WS_DLGFRAME = 0x00400000, WS_SYSMENU = 0x00080000,
                WS_THICKFRAME = 0x00040000, WS_MINIMIZEBOX = 0x00020000,
                WS_MAXIMIZEBOX = 0x00010000, WS_EX_DLGMODALFRAME = 0x1, WS_EX_TOPMOST = 0x8,
                WS_EX_TOOLWINDOW = 0x80, WS_EX_WINDOWEDGE = 0x100, WS_EX_CONTEXTHELP = 0x400;
// Hit-test answers of WM_NCHITTEST that the toolkit acts on: the caption drags the control,
// the sizing codes size it from that edge or corner.
constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTLEFT = 10, HTRIGHT = 11,
                  HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
                  HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientWidth(int w);
  void SetClientHeight(int h);
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  // The offset of this control's (0,0) in its nearest windowed control (itself when windowed).
  virtual TPoint ClientOrigin() const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible and every parent visible.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool e);
  // A control that still takes the mouse while its parent is disabled (its own Enabled still
  // counts): the parent keeps its widget live for it and locks its other children instead.
  bool ExemptFromParentDisable() const { return exemptFromParentDisable_; }
  void SetExemptFromParentDisable(bool Value);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool p);
  TFont* Font() { return &font_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool p);
  const std::string& Caption() const { return text_; }
  void SetCaption(const std::string& s) { SetText(s); }
  const std::string& Text() const { return text_; }
  virtual void SetText(const std::string& s);
  TCursor Cursor() const { return cursor_; }
  virtual void SetCursor(TCursor c);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& h);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool s);
  bool MouseCapture() const;
  void SetMouseCapture(bool c);

  // Invalidate schedules a repaint; Repaint, Refresh and Update paint now.
  virtual void Invalidate();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  virtual void Update();
  void BringToFront();
  void SendToBack();

  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // Hands a message to the main-window hooks (for the main form) and then to WindowProc.
  void DeliverMessage(TMessage& Message);
  TWndMethod WindowProc;
  virtual void WndProc(TMessage& Message);
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  unsigned ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;

  // The three-dimensional look; follows the parent while ParentCtl3D (CM_CTL3DCHANGED on change).
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool Value);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool Value);
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TCanResizeEvent OnCanResize;

  // The form this control stands on, or null.
  TCustomForm* GetParentForm() const;

  // The action the control follows (actnlist.h), or null: setting one makes an action link
  // (ActionLink) and takes the action's caption and enabled state (ActionChange); later changes
  // reach the control through the link, for each property the link follows. A click with no
  // OnClick executes the action.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* Value);
  TControlActionLink* ActionLink() const { return actionLink_.get(); }

 protected:
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  // OnCanResize's answer (true without one); it may change the new size.
  virtual bool CanResize(int& NewWidth, int& NewHeight);
  virtual void Resize();
  virtual void Changed() {}
  // Whether a left button release inside the control means Click/DblClick (controls wrapping a
  // Qt widget report their clicks from the widget instead).
  virtual bool ClickOnMouseUp() const { return true; }
  // Hooks for the change messages; the base versions repaint.
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void TextChanged();
  virtual void EnabledChanged();
  virtual void VisibleChanged();
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Moves the control after a bounds change (windowed controls move their widget).
  virtual void BoundsChanged(bool sized);
  // CM_PARENTFONTCHANGED: a control with ParentFont takes the font the message carries in WParam
  // (the parent's own font when WParam is 0). Every child hears it, whatever its ParentFont.
  void ParentFontChanged(const TFont* carried = nullptr);
  void ParentColorChanged();
  virtual void ApplyCursor() {}
  virtual void ApplyHint() {}
  TColor ParentColorValue() const;
  // The action's properties reach the control: Caption and Enabled from a custom action, when
  // not CheckDefaults or while the control's own value is still its default (empty, enabled).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The link SetAction makes: a TControlActionLink, a TWinControlActionLink for windowed controls.
  virtual TControlActionLink* CreateActionLink();

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;

 private:
  void HandleMouse(TMessage& m);
  friend class TWinControl;
  TAlign align_ = alNone;
  bool visible_ = true, enabled_ = true, parentColor_ = false, parentFont_ = true;
  bool showHint_ = false, clicked_ = false, ctl3D_ = true, parentCtl3D_ = true;
  bool exemptFromParentDisable_ = false;
  void ApplyCtl3D(bool Value);
  TColor color_ = clBtnFace;
  TFont font_;
  std::string text_, hint_;
  TCursor cursor_ = crDefault;
  std::unique_ptr<TControlActionLink> actionLink_;
};

// A control without a window: drawn into its parent's picture at its bounds, receiving the
// parent's mouse messages in its own coordinates.
class TGraphicControl : public TControl, private TCanvasHost {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  void SetParent(TWinControl* parent) override;
  void Dispatch(TMessage& Message) override;

 protected:
  TCanvas* Canvas() { return &canvas_; }
  virtual void Paint() {}

 private:
  QImage* CanvasImage() override;
  TPoint CanvasOrigin() override;
  TRect CanvasClip() override;
  void CanvasChanged(const TRect& r) override;
  friend class TWinControl;
  TCanvas canvas_;
};

struct WinControlPrivate;

// A control with a window: a QWidget of its own, a window handle, children, focus and keys.
// Controls drawn by the program keep a retained picture of their whole client area: their canvas
// draws into it at any time, and the widget shows it. Paint messages redraw the invalid part
// (erase background, Paint, then the graphic children); drawing outside a paint message shows as
// soon as the event loop runs and stays until the next paint.
class TWinControl : public TControl, private TCanvasHost {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle() const { return handle_; }
  bool HandleAllocated() const { return true; }
  QWidget* Widget() const { return widget_; }

  void SetParent(TWinControl* parent) override;
  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int i) const { return controls_.at(std::size_t(i)); }
  void InsertControl(TControl* c);
  void RemoveControl(TControl* c);
  // The visible, enabled graphic child under p (client coordinates), or null.
  TControl* ControlAtPos(TPoint p, bool allowDisabled = false) const;
  bool ContainsControl(const TControl* c) const;
  // Hands Message to each child control's WindowProc in turn until one sets a Result other than 0.
  void Broadcast(TMessage& Message);

  void SetFocus();
  bool Focused() const;
  bool CanFocus() const;
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool t);
  void SetEnabled(bool e) override;
  // Tab order runs through all windowed descendants: each child in TabOrder, followed by its own
  // children in their order.
  void GetTabOrderList(std::vector<TWinControl*>& List) const;
  // The control after (GoForward) or before CurControl in that order that can take the focus,
  // is a tab stop when CheckTabStop and a direct child when CheckParent; the search wraps round
  // and ends where it began. A CurControl not in the list starts it at the end (forward) or the
  // beginning. Null when none fits.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent) const;
  // Focuses the first tab stop of the descendants, or the first that can take the focus when
  // none is a tab stop.
  void SelectFirst();
  // Focuses the control after or before CurControl: a tab stop anywhere below this control when
  // CheckTabStop, else any direct child that can take the focus.
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);

  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  void Realign() { AlignControls(); }
  // Windows-like double buffering flag: drawing always goes through the retained picture.
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool d) { doubleBuffered_ = d; }

  void Dispatch(TMessage& Message) override;

  // Runs DestroyWnd and CreateWnd again, sends CM_RECREATEWND and repaints. The Qt widget,
  // children, focus and picture stay: only the hooks see a new window.
  void RecreateWnd();
  // The window style of the control as CreateParams gives it (GetWindowLong reads it).
  TCreateParams WindowParams();

  // Hosts a native window (the 3D device's) over the whole client area: it follows the control's
  // size and visibility, and its mouse, wheel and key events become this control's messages as if
  // they had reached the control's own widget. The caller keeps owning the window; the control lets
  // go of it (hidden, without parent) when it dies or when null or another window is hosted.
  void HostWindow(QWindow* window);
  QWindow* HostedWindow() const;
  // Keeps the control over hosted native windows it overlaps (a panel over the 3D view), which
  // would otherwise cover it: the control gets a native window of its own (its children stay
  // plain widgets), raised whenever it is shown or brought to front and whenever a hosted window
  // or the form's window is made, shown or made anew. Off: no longer raised (the native window
  // stays, in the stacking order it has).
  void SetAboveHostedWindows(bool on);
  bool AboveHostedWindows() const;

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;

  // ---- For the layer's own code
  // Called by the Qt side: translates a Qt event into messages. True when consumed.
  bool HandleQtEvent(QEvent* event);
  // Paints the invalid part of the retained picture and shows it (the widget's paint event).
  void PaintWidget(QWidget* target, const QRegion& region);
  // The retained picture (null for controls drawn by Qt itself).
  QImage* Picture();
  void InvalidateRect(const TRect& r);

 protected:
  // Controls that wrap a ready Qt widget pass it here (the layer then translates its events
  // without drawing it); must be called in the constructor, before the control is shown.
  void AdoptWidget(QWidget* w);
  bool OwnDrawn() const { return ownDrawn_; }
  // Events of a child widget of the wrapped widget (a list's viewport) are translated too.
  void TranslateEventsOf(QWidget* child);
  bool ClickOnMouseUp() const override { return ownDrawn_; }
  TCanvas* Canvas() { return &canvas_; }
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Paint messages: WMPaint runs the whole paint; PaintWindow draws the control itself.
  virtual void WMPaint(TMessage& Message);
  virtual void WMEraseBkgnd(TMessage& Message);
  virtual void WMSize(TMessage& Message);
  virtual void PaintWindow() {}
  // Window creation hooks, run again by RecreateWnd; CreateParams fills in the window style.
  virtual void CreateWnd() {}
  virtual void DestroyWnd() {}
  virtual void CreateParams(TCreateParams& Params);
  void PaintControls();
  virtual void AlignControls();
  virtual TRect AlignClientRect() const { return ClientRect(); }
  void BoundsChanged(bool sized) override;
  void VisibleChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void ApplyCursor() override;
  void ApplyHint() override;
  // Key handling with the form's KeyPreview first; a handler eats the key by zeroing it, which
  // leaves WParam 0.
  void DoKey(TMessage& Message, void (TWinControl::*handler)(Word&, TShiftState));
  void DoKeyPress(TMessage& Message);
  void ApplyTabOrder();
  void DestroyWidget();

  QWidget* widget_ = nullptr;
  TCanvas canvas_;

 private:
  QImage* CanvasImage() override;
  void CanvasChanged(const TRect& r) override;
  void RouteMouse(TMessage& m);
  // Disabled, yet live for a child exempt from that (SetExemptFromParentDisable).
  bool PartlyDisabled() const;
  // Gives the widget the input state the control's and its parent's say, and does the same for
  // the windowed children, which a partly disabled control locks one by one.
  void ApplyEnabled();
  void ApplyEnabledBelow();
  // A mouse event a partly disabled control passes on to its parent widget, as a disabled one
  // would: no exempt child holds the mouse or lies under p.
  bool PassesMouseOn(TPoint p) const;
  // A left-button press the control answers with HTCAPTION or a sizing code in WM_NCHITTEST
  // starts a drag that moves or sizes it until release; true while such a drag eats the input.
  bool NonClientDrag(UINT msg, QPoint pos, QPoint global);
  void FitHostedWindow();
  // Raises a control kept above hosted windows now and puts it last in their raising order.
  void RaiseAboveHostedWindows();
  friend class TGraphicControl;
  friend class TControl;
  friend struct WinControlPrivate;
  std::unique_ptr<WinControlPrivate> d_;
  HWND handle_ = nullptr;
  std::vector<TControl*> controls_;
  int tabOrder_ = -1;
  bool tabStop_ = false, ownDrawn_ = true, doubleBuffered_ = false;
};

// A windowed control whose look is all its own Paint, on its Canvas.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  using TWinControl::Canvas;

 protected:
  virtual void Paint() {}
  void PaintWindow() override { Paint(); }
};

// Whether a key or mouse button is down: the high bit (0x8000) set when it is. Shift, Ctrl and Alt
// are read from the input event being handled, the buttons from the pointer's current state.
short GetKeyState(int vk);

// The mouse pointer's position in screen coordinates, and moving it there (nothing happens on
// a platform without a pointer, such as the offscreen one). Both answer false without a GUI.
bool GetCursorPos(TPoint& point);
bool SetCursorPos(int x, int y);
// The window holding the mouse: the windowed control a button went down on (for a graphic child,
// its parent) until all buttons are up, or one that took the mouse (MouseCapture); null for none.
// WM_CANCELMODE sent to it ends the capture.
HWND GetCapture();

// The window-handle registry: the control behind a handle (null when it is gone).
TWinControl* FindControl(HWND handle);
bool IsWindow(HWND handle);
// The style (GWL_STYLE) or extended style (GWL_EXSTYLE) of a windowed control; 0 otherwise.
std::int32_t GetWindowLong(HWND handle, int index);

// Fixed system metrics: one table of classic values (scroll bars 17; caption 19, small caption
// 16; caption buttons 18, small ones 12; sizing frame 4, dialog frame 3, border 1; icons 32,
// small icons 16); 0 for others. The window manager draws the frames; forms count them.
constexpr int SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
              SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXICON = 11,
              SM_CYICON = 12, SM_CXSIZE = 30, SM_CYSIZE = 31, SM_CXFRAME = 32, SM_CYFRAME = 33,
              SM_CXSMICON = 49, SM_CYSMICON = 50, SM_CYSMCAPTION = 51, SM_CXSMSIZE = 52,
              SM_CYSMSIZE = 53;
int GetSystemMetrics(int index);
// Frame controls: the scroll bar's size grip (DFC_SCROLL, DFCS_SCROLLSIZEGRIP), three pairs of
// diagonal lines toward the lower right corner of r. False for anything else.
constexpr UINT DFC_SCROLL = 3, DFCS_SCROLLSIZEGRIP = 0x8;
bool DrawFrameControl(HDC dc, const TRect& r, UINT type, UINT state);

// The canvas of a window's whole area, frame included: none here, the window manager draws
// the frames (null for every window).
HDC GetWindowDC(HWND handle);
// Whether the window and all its parents are visible.
bool IsWindowVisible(HWND handle);
// The window's text through WM_GETTEXTLENGTH and WM_GETTEXT (so hooks on the window see them).
std::string GetWindowText(HWND handle);
int GetWindowTextLength(HWND handle);

}  // namespace korvane::vcl
