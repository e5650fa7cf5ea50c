// The options panel's parts that both builds share: the value a slider takes at a point and the
// toggles' ticked-box face.
#pragma once

#include <initializer_list>

namespace korvane::widgets {
class TSknSpeedButton;
}

namespace korvane::app {

// The value of a slider of range Min..Max, Width pixels wide, pressed X pixels from its left
// edge: Min + X * (Max - Min) / Width, rounded to the nearest integer with halves to the even
// one. Not clamped (the slider clamps); a slider without width gives Min.
int SliderValueAt(int X, int Width, int Min, int Max);

// The toggles show their state by a box, empty while up and ticked while down, in place of a
// caption (the row's caption beside them says what they switch).
void UseToggleGlyph(std::initializer_list<widgets::TSknSpeedButton*> toggles);

}  // namespace korvane::app
