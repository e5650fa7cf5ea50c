// Shared between the layer's own sources; not for the program.
#pragma once

#include <functional>
#include <string>

#include <QColor>
#include <QRect>
#include <QString>

class QFont;
class QObject;
class QPainter;
class QPainterPath;
class QWidget;

#include "platform/vcl/types.h"

namespace korvane::vcl { class TWinControl; }

namespace korvane::vcl::detail {

inline QString Q(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
inline std::string S(const QString& s) { return s.toUtf8().toStdString(); }
inline QRect QR(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect TR(const QRect& r) { return Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
QColor QC(TColor c);
TColor FromQColor(const QColor& c);

// Runs `fn` on the GUI thread: at once when called there, else queued; with `wait` the caller
// blocks until it ran (serving is the same as for SendMessage).
void RunOnGuiThread(std::function<void()> fn, bool wait);
// Gives a control its window handle; UnregisterWindow drops the handle again.
HWND RegisterWindow(TWinControl* control);
void UnregisterWindow(HWND handle);
// Mouse/key messages go through Application's OnMessage first; true when the hook ate it.
bool PreTranslate(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// The virtual-key code of a Qt key (Qt::Key_F1 -> VK_F1), 0 for keys without one.
Word VirtualKeyOf(int key);
// Whether `widget` is the widget of a windowed control.
bool IsControlWidget(const QWidget* widget);
// A queued message (posted, timer) on the GUI thread: OnMessage first, then the control or hidden
// window; an exception goes to Application->ShowException.
void DeliverQueued(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Hidden message windows (AllocateHWnd): their handles never collide with controls' handles.
bool IsHiddenWindow(HWND hwnd);
LRESULT SendToHiddenWindow(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Throws EStringListError unless 0 <= index < count (string lists of every kind).
void CheckListIndex(int index, int count);
// Text extras (text_extras.cpp): the outline of one line of text with its top-left at (x, y),
// turned by `tenths` of a degree counter-clockwise about that point, added to `path`; and text
// laid out line by line, measured (DT_CALCRECT), drawn or added to an open path.
void AddTextToPath(QPainterPath& path, const QFont& font, const QString& text, int x, int y,
                   int tenths);
int DrawTextLaidOut(HDC dc, const std::string& text, TRect& r, UINT format);
// Draws the caret over the control's shown picture when the control owns it and it is in its
// drawn blink phase (caret.cpp); the retained picture is not touched.
void PaintCaret(TWinControl* control, QPainter& painter);
// The control whose widget `w` is (not its children's), or null (forms.cpp).
TWinControl* ControlOfWidget(const QWidget* w);
// Starts reporting focus moves to controls (CM_EXIT, CM_ENTER, CM_FOCUSCHANGED) and handing the
// keys that reach a window a modal window blocks to the modal window; once per application
// (focus_keys.cpp).
void WatchFocusMoves();
// Offers Enter or Escape, pressed in `control` without Alt or Ctrl (`modified`), to its form's
// controls as CM_DIALOGKEY unless the control wants the key; true when one took it.
bool DialogKey(TWinControl* control, Word vk, bool modified);

// Controls kept above hosted native windows (overlay.cpp): raises them all, in the order they
// were last shown or brought to front, at the next pass of the event loop (one raise however
// often it is asked for); WatchForOverlayRaise asks for it whenever `object` (a hosted window, an
// overlay's widget) is shown or gets a native window anew.
void RaiseOverlaysSoon();
void WatchForOverlayRaise(QObject* object);
void ForgetOverlay(TWinControl* control);

}  // namespace korvane::vcl::detail

class QImage;
namespace korvane::vcl {
// Ends this thread's painter on `img` when one is open (before the picture is read, resized or
// freed).
void ReleaseImagePainter(const QImage* img);
}  // namespace korvane::vcl
