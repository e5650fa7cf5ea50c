// The options panel's parts that both builds share: the value a slider takes at a point.
#pragma once

namespace korvane::app {

// The value of a slider of range Min..Max, Width pixels wide, pressed X pixels from its left
// edge: Min + X * (Max - Min) / Width, rounded to the nearest integer with halves to the even
// one. Not clamped (the slider clamps); a slider without width gives Min.
int SliderValueAt(int X, int Width, int Min, int Max);

}  // namespace korvane::app
