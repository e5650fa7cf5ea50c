// The text caret: one per program, owned by one windowed control, drawn inverted over the
// control's shown picture on its own blink timer. It never touches the retained picture, so
// drawing into a control's canvas and the caret do not disturb each other.
#pragma once

#include "platform/vcl/types.h"

namespace korvane::vcl {

class TBitmap;

// Makes a new caret for `window` (the old caret is destroyed first). With a bitmap the caret has
// the bitmap's size and picture (white pixels invert what lies below, black ones leave it);
// otherwise it is a solid `width` x `height` block. A new caret is hidden and stands at (0, 0).
// False when the window does not exist.
bool CreateCaret(HWND window, const TBitmap* bitmap, int width, int height);
// Destroys the caret; false when there is none.
bool DestroyCaret();
// Hiding counts: each HideCaret needs its ShowCaret before the caret shows again. A null window
// means the caret's own; another window than the owner is refused (false).
bool ShowCaret(HWND window);
bool HideCaret(HWND window);
// The caret's top-left in the owner's client coordinates; false without a caret.
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint& point);
// The blink half-period in milliseconds (530 at start). It is the program's own setting: setting
// it changes nothing outside the program. 0 stops blinking (the shown caret stays on).
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT milliseconds);

// What the caret is now: its owner (null without a caret), its rectangle in the owner's client
// coordinates, whether it is shown (hide count 0) and whether it has a bitmap shape.
struct TCaretInfo {
  HWND Owner = nullptr;
  TRect Rect;
  bool Shown = false;
  bool HasBitmap = false;
};
TCaretInfo GetCaretInfo();

}  // namespace korvane::vcl
