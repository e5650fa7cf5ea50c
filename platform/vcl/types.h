// Basic value types of the GUI layer: colours, rectangles, points, shift states, window handles
// and the message record with the message numbers the program sends and handles.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace korvane::vcl {

using Byte = std::uint8_t;
using Word = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using UINT_PTR = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using TDateTime = double;  // days since 1899-12-30, fraction = time of day

// Opaque handles: a window handle names one windowed control or form; it stays valid as a number
// after the control is gone (messages to it are then dropped). HDC is the canvas itself.
struct HWND__;
using HWND = HWND__*;
class TCanvas;
using HDC = TCanvas*;

// ---- Colours: 0x00BBGGRR; system colours carry the 0xFF000000 flag plus the system index.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b) {
  return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clLtGray = 0xC0C0C0, clDkGray = 0x808080, clMoneyGreen = 0xC0DCC0,
                 clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF, clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor clSystemColor = TColor(0xFF000000);
constexpr TColor SystemColor(int index) { return TColor(0xFF000000u | unsigned(index)); }
constexpr TColor clScrollBar = SystemColor(0), clBackground = SystemColor(1),
                 clActiveCaption = SystemColor(2), clInactiveCaption = SystemColor(3),
                 clMenu = SystemColor(4), clWindow = SystemColor(5), clWindowFrame = SystemColor(6),
                 clMenuText = SystemColor(7), clWindowText = SystemColor(8),
                 clCaptionText = SystemColor(9), clActiveBorder = SystemColor(10),
                 clInactiveBorder = SystemColor(11), clAppWorkSpace = SystemColor(12),
                 clHighlight = SystemColor(13), clHighlightText = SystemColor(14),
                 clBtnFace = SystemColor(15), clBtnShadow = SystemColor(16),
                 clGrayText = SystemColor(17), clBtnText = SystemColor(18),
                 clInactiveCaptionText = SystemColor(19), clBtnHighlight = SystemColor(20),
                 cl3DDkShadow = SystemColor(21), cl3DLight = SystemColor(22),
                 clInfoText = SystemColor(23), clInfoBk = SystemColor(24),
                 clHotLight = SystemColor(26), clGradientActiveCaption = SystemColor(27),
                 clGradientInactiveCaption = SystemColor(28), clMenuHighlight = SystemColor(29),
                 clMenuBar = SystemColor(30);

// Resolves system colours to plain RGB (the classic light desktop scheme); plain colours pass.
TColor ColorToRGB(TColor color);
// The name of a named or system colour ("clBtnFace"), else the hex form "$00BBGGRR".
std::string ColorToString(TColor Color);
// The colour of a system index (COLOR_BTNFACE ...), as GetSysColor answers.
DWORD GetSysColor(int index);

// ---- Geometry
struct TPoint {
  int X = 0, Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(TPoint p) const {
    return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
  }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
constexpr TRect Bounds(int left, int top, int width, int height) {
  return {left, top, left + width, top + height};
}
constexpr TPoint Point(int x, int y) { return {x, y}; }
constexpr bool PtInRect(const TRect& r, TPoint p) { return r.Contains(p); }
// Intersection; false (and an empty result) when the rectangles do not meet.
bool IntersectRect(TRect& dest, const TRect& a, const TRect& b);
bool UnionRect(TRect& dest, const TRect& a, const TRect& b);
void OffsetRect(TRect& r, int dx, int dy);
void InflateRect(TRect& r, int dx, int dy);
// Number * Numerator / Denominator in 64 bits, rounded to the nearest integer (halves away from
// zero); -1 for a zero Denominator or a result outside 32 bits, as the system's MulDiv answers.
constexpr int MulDiv(int Number, int Numerator, int Denominator) {
  if (Denominator == 0) return -1;
  const long long p = static_cast<long long>(Number) * Numerator;
  long long q = p / Denominator, r = p % Denominator;
  if (2 * (r < 0 ? -r : r) >= (Denominator < 0 ? -static_cast<long long>(Denominator)
                                                 : static_cast<long long>(Denominator)))
    q += ((p < 0) != (Denominator < 0)) ? -1 : 1;
  if (q > 2147483647LL || q < -2147483648LL) return -1;
  return static_cast<int>(q);
}

// ---- Input states
enum TShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64 };

// A small set of shift flags: `Shift.Contains(ssShift)`, `Shift << ssCtrl`.
class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftFlag> flags) {
    for (TShiftFlag f : flags) bits_ |= f;
  }
  constexpr bool Contains(TShiftFlag f) const { return (bits_ & f) != 0; }
  constexpr TShiftState& operator<<(TShiftFlag f) { bits_ |= f; return *this; }
  constexpr TShiftState& operator>>(TShiftFlag f) { bits_ &= ~unsigned(f); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr unsigned Bits() const { return bits_; }
  static constexpr TShiftState FromBits(unsigned b) { TShiftState s; s.bits_ = b; return s; }
  friend constexpr bool operator==(TShiftState, TShiftState) = default;

 private:
  unsigned bits_ = 0;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// The key and button flags in the WParam of mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;

// ---- Messages
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
  int LParamLo() const { return std::int16_t(LParam & 0xFFFF); }
  int LParamHi() const { return std::int16_t((LParam >> 16) & 0xFFFF); }
  int WParamLo() const { return std::int16_t(WParam & 0xFFFF); }
  int WParamHi() const { return std::int16_t((WParam >> 16) & 0xFFFF); }
};

// A message as it leaves the queue (what Application's OnMessage hook sees).
struct TMsg {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
};

constexpr LPARAM MAKELPARAM(int lo, int hi) {
  return LPARAM(std::uint32_t((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(MAKELPARAM(lo, hi)); }
constexpr int LOWORD(std::intptr_t v) { return int(v & 0xFFFF); }
constexpr int HIWORD(std::intptr_t v) { return int((v >> 16) & 0xFFFF); }

constexpr UINT WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
               WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007,
               WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A, WM_SETTEXT = 0x000C,
               WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
               WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C,
               WM_SETCURSOR = 0x0020, WM_GETMINMAXINFO = 0x0024, WM_SETFONT = 0x0030,
               WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_GETDLGCODE = 0x0087,
               WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
               WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
               WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113,
               WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200,
               WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
               WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
               WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209,
               WM_MOUSEWHEEL = 0x020A, WM_SIZING = 0x0214, WM_CAPTURECHANGED = 0x0215,
               WM_MOVING = 0x0216, WM_ENTERSIZEMOVE = 0x0231, WM_EXITSIZEMOVE = 0x0232,
               WM_MOUSELEAVE = 0x02A3, WM_USER = 0x0400, WM_APP = 0x8000;
constexpr UINT WM_GETTEXTLENGTH = 0x000E, WM_CANCELMODE = 0x001F, WM_NEXTDLGCTL = 0x0028,
               WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303,
               WM_UNDO = 0x0304;

// Messages of single-line edit controls, with their system numbers. A control that answers them
// reads and writes the pointers it is given in WParam and LParam.
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
               EM_SETRECTNP = 0x00B4, EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6,
               EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
               EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB, EM_SETHANDLE = 0x00BC,
               EM_GETHANDLE = 0x00BD, EM_GETTHUMB = 0x00BE, EM_LINELENGTH = 0x00C1,
               EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4, EM_LIMITTEXT = 0x00C5,
               EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
               EM_FMTLINES = 0x00C8, EM_LINEFROMCHAR = 0x00C9, EM_SETTABSTOPS = 0x00CB,
               EM_SETPASSWORDCHAR = 0x00CC, EM_EMPTYUNDOBUFFER = 0x00CD,
               EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
               EM_SETWORDBREAKPROC = 0x00D0, EM_GETWORDBREAKPROC = 0x00D1,
               EM_GETPASSWORDCHAR = 0x00D2, EM_SETMARGINS = 0x00D3, EM_GETMARGINS = 0x00D4,
               EM_GETLIMITTEXT = 0x00D5, EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7;

// Control messages of the toolkit, numbered as the classic toolkit numbers them from
// CM_BASE = 0xB000; notifications reflected back to a control from its parent from CN_BASE.
constexpr UINT CM_BASE = 0xB000, CM_ACTIVATE = CM_BASE + 0x00, CM_DEACTIVATE = CM_BASE + 0x01,
               CM_GOTFOCUS = CM_BASE + 0x02, CM_LOSTFOCUS = CM_BASE + 0x03,
               CM_CANCELMODE = CM_BASE + 0x04, CM_DIALOGKEY = CM_BASE + 0x05,
               CM_DIALOGCHAR = CM_BASE + 0x06, CM_FOCUSCHANGED = CM_BASE + 0x07,
               CM_PARENTFONTCHANGED = CM_BASE + 0x08, CM_PARENTCOLORCHANGED = CM_BASE + 0x09,
               CM_HITTEST = CM_BASE + 0x0A, CM_VISIBLECHANGED = CM_BASE + 0x0B,
               CM_ENABLEDCHANGED = CM_BASE + 0x0C, CM_COLORCHANGED = CM_BASE + 0x0D,
               CM_FONTCHANGED = CM_BASE + 0x0E, CM_CURSORCHANGED = CM_BASE + 0x0F,
               CM_TEXTCHANGED = CM_BASE + 0x12, CM_MOUSEENTER = CM_BASE + 0x13,
               CM_MOUSELEAVE = CM_BASE + 0x14, CM_BUTTONPRESSED = CM_BASE + 0x18,
               CM_SHOWINGCHANGED = CM_BASE + 0x19, CM_ENTER = CM_BASE + 0x1A,
               CM_EXIT = CM_BASE + 0x1B, CM_WANTSPECIALKEY = CM_BASE + 0x1E,
               CM_SYSCOLORCHANGE = CM_BASE + 0x24, CM_RECREATEWND = CM_BASE + 0x33;
constexpr UINT CN_BASE = 0xBC00, CN_DRAWITEM = CN_BASE + 0x002B, CN_MEASUREITEM = CN_BASE + 0x002C,
               CN_COMMAND = CN_BASE + WM_COMMAND;

constexpr UINT WM_THEMECHANGED = 0x031A;

// A colour table for displays with a palette (see CreatePalette in graphics.h); 0 = none.
struct HPALETTE__;
using HPALETTE = HPALETTE__*;

// Virtual key codes (the Windows numbering; letters and digits are their ASCII capitals).
constexpr Word VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04,
               VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
               VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
               VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21,
               VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
               VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D,
               VK_DELETE = 0x2E, VK_HELP = 0x2F, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
               VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
               VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
               VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79,
               VK_F11 = 0x7A, VK_F12 = 0x7B;

// Modal results and message box answers.
using TModalResult = int;
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
              mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

}  // namespace korvane::vcl
