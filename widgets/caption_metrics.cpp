/*
 * Works out where a window's caption bar and its text lie by starting from a full-width strip at
 * the window's origin and trimming it step by step. SknGetCaptionRects reads the window styles,
 * insets the strip by the frame the styles imply, and passes the result to SknGetCaptionTextRect,
 * which takes the room of buttons and icon off the text. Flags travels both ways: the text step
 * sets bits that the closing adjustments then read. SknNewStyleControls selects between two sets
 * of rules throughout.
 */
#include "widgets/caption_metrics.h"

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "widgets/procs.h"

namespace korvane::widgets {

using namespace vcl;

// Read afresh on each query and never cached here, so a change takes effect with the next call.
bool SknNewStyleControls = true;

int SknCaptionButtonWidth() { return GetSystemMetrics(SM_CXSIZE); }
int SknCaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }
int SknDialogFrameWidth() { return GetSystemMetrics(SM_CXDLGFRAME); }
int SknDialogFrameHeight() { return GetSystemMetrics(SM_CYDLGFRAME); }
int SknBorderWidth() { return GetSystemMetrics(SM_CXBORDER); }
int SknBorderHeight() { return GetSystemMetrics(SM_CYBORDER); }
int SknFrameWidth() { return GetSystemMetrics(SM_CXFRAME); }
int SknFrameHeight() { return GetSystemMetrics(SM_CYFRAME); }
int SknSmallCaptionHeight() {
  return GetSystemMetrics(SknNewStyleControls ? SM_CYSMCAPTION : SM_CYCAPTION);
}
int SknSmallCaptionButtonWidth() {
  return GetSystemMetrics(SknNewStyleControls ? SM_CXSMSIZE : SM_CXSIZE);
}
int SknSmallIconWidth() { return GetSystemMetrics(SknNewStyleControls ? SM_CXSMICON : SM_CXSIZE); }

void SknGetCaptionTextRect(HWND Wnd, const TRect& CaptionRect, DWORD Style, TRect& TextRect,
                           std::uint16_t& Flags, DWORD ExStyle) {
  if (!IsWindow(Wnd) || !IsWindowVisible(Wnd)) return;
  const bool newStyle = SknNewStyleControls;
  const bool tool = ExStyle & WS_EX_TOOLWINDOW;
  const bool minimized = IsIconic(Wnd);
  const int B = std::uint8_t(SknBorderWidth());
  const int C = (Flags & cfSmallCaption) ? SknSmallCaptionButtonWidth() : SknCaptionButtonWidth();
  // A small caption keeps the TextRect passed in, which SknGetCaptionRects leaves uninset; a tool
  // window with a system menu gets its insets further down instead.
  if (!(Flags & cfSmallCaption)) TextRect = CaptionRect;
  const int E = ((Style & WS_MINIMIZEBOX) ? C : 0) + ((Style & WS_MAXIMIZEBOX) ? C : 0);
  if (Style & WS_SYSMENU) {
    if (!newStyle) TextRect.Right -= 2 * B;
    else if (!minimized) TextRect.Right -= C + 3 * B;
    // All three bits must be set together for the old look to count the window as having an icon.
    const DWORD popupBorderSysMenu = WS_POPUP | WS_BORDER | WS_SYSMENU;
    if (((Style & WS_THICKFRAME) && !tool) || (Flags & cfForceIcon) ||
        (!newStyle && (Style & popupBorderSysMenu) == popupBorderSysMenu) || (!newStyle && tool)) {
      Flags |= cfIcon;
      if (newStyle) {
        TextRect.Left += SknSmallIconWidth() + SknFrameWidth();
        if (minimized) Flags |= cfMinimized;
        else TextRect.Left += B;
      } else {
        TextRect.Left += 2 * B + SknSmallIconWidth();
      }
    }
    if (Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
      // The new look reserves both button widths as soon as one of the two boxes is present; the
      // old look counts those present. With C = 18 and just a minimize box, that is 36 against 18.
      TextRect.Right -= newStyle ? 2 * C : E;
    } else if (ExStyle & WS_EX_CONTEXTHELP) {
      TextRect.Right -= C;
      if (newStyle) TextRect.Right -= B;
    }
    if (newStyle && tool) SknAdjustRect(TextRect, 4 * B, 3 * B, -2 * B, 0);
  } else {
    TextRect.Left += 2 * B;
    if (!newStyle) TextRect.Right -= B + E;
  }
  // If no branch moved the left edge, the text still gets a gap of two borders from the caption's
  // start.
  if (TextRect.Left == CaptionRect.Left) TextRect.Left += 2 * B;
}

void SknGetCaptionRects(HWND Wnd, TRect& CaptionRect, TRect& TextRect, std::uint16_t& Flags) {
  const DWORD Style = DWORD(GetWindowLong(Wnd, GWL_STYLE));
  const DWORD ExStyle = DWORD(GetWindowLong(Wnd, GWL_EXSTYLE));
  const bool newStyle = SknNewStyleControls;
  TWinControl* window = FindControl(Wnd);
  // The width comes from the VCL control behind the handle; a handle without one counts as 0 wide.
  const int width = window ? window->Width() : 0;
  CaptionRect = Rect(0, 0, width, SknCaptionHeight());
  if ((ExStyle & WS_EX_TOOLWINDOW) && newStyle) {
    CaptionRect = Rect(0, 0, width, SknSmallCaptionHeight());
    Flags |= cfSmallCaption;
  }
  TextRect = CaptionRect;
  const int bw = SknBorderWidth(), bh = SknBorderHeight();
  if (!newStyle && (Flags & cfForceIcon)) {
    SknAdjustRect(CaptionRect, bw, bh, -bw, -bw);
  } else if (Style & WS_THICKFRAME) {
    SknAdjustRect(CaptionRect, SknFrameWidth(), SknFrameHeight(), -SknFrameWidth(),
                  SknFrameHeight() - bh);
    if (!newStyle) CaptionRect.Bottom -= bw;
  } else if (ExStyle & WS_EX_DLGMODALFRAME) {
    SknAdjustRect(CaptionRect, SknDialogFrameWidth(), SknDialogFrameHeight(),
                  -SknDialogFrameWidth(), SknDialogFrameHeight() - bh);
  } else if (!newStyle && (ExStyle & WS_EX_TOOLWINDOW)) {
    SknAdjustRect(CaptionRect, bw, bh, -bw, -bw);
  } else {
    SknAdjustRect(CaptionRect, 3 * bw, 3 * bh, -3 * bw, 2 * bh);
  }
  SknGetCaptionTextRect(Wnd, CaptionRect, Style, TextRect, Flags, ExStyle);
  // The caption's bottom must be final before the text copies it on the next line.
  if (Flags & cfMinimized) CaptionRect.Bottom -= bh;
  TextRect.Bottom = CaptionRect.Bottom;
  if (Flags & cfTextEnd) CaptionRect.Right = TextRect.Right;
  // The caption takes the text's left edge first and the text moves on afterwards, which leaves
  // two borders between them.
  if ((Flags & cfIcon) && ((Flags & cfOwnerDraw) || !newStyle)) {
    CaptionRect.Left = TextRect.Left;
    TextRect.Left += 2 * bw;
  }
}

}  // namespace korvane::widgets
