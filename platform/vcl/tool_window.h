// Windowed controls shown as small top-level tool windows (a drop-down list under an edit): on
// top of the program's windows, at a screen position, without taking the focus or activating.
#pragma once

#include "platform/vcl/types.h"

namespace korvane::vcl {

class TWinControl;

// Takes the control's window out of its parent (the control must have no parent control) and
// shows it as a frameless tool window, topmost, at ScreenBounds, without activating it or
// taking the focus from the focused control. Its Left/Top are screen coordinates from then on.
void ShowToolWindow(TWinControl* Control, const TRect& ScreenBounds);
// Hides a tool window shown by ShowToolWindow.
void HideToolWindow(TWinControl* Control);
// Whether the control's window is shown as such a tool window now.
bool IsToolWindowShown(const TWinControl* Control);

}  // namespace korvane::vcl
