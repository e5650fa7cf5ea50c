// The options panel's parts that both builds share: the rows' geometry, the value a slider takes
// at a point and the toggles' ticked-box face.
#pragma once

#include <initializer_list>

namespace korvane::widgets {
class TSknSpeedButton;
}
namespace korvane::vcl {
class TControl;
class TCustomComboBox;
}

namespace korvane::app {

// Both panels' geometry: two columns of rows, a caption on the left of each control.
namespace option_rows {
inline constexpr int RowHeight = 26;
inline constexpr int Margin = 14;
// The captions' dots are cut short (no word is), so that both columns fit a small screen's
// window 800 pixels wide.
inline constexpr int CaptionWidth = 172;
inline constexpr int ControlLeft = CaptionWidth + 6;
inline constexpr int ControlWidth = 198;
inline constexpr int ColumnWidth = ControlLeft + ControlWidth;
inline constexpr int ToggleWidth = 26;
inline constexpr int PanelWidth = 2 * ColumnWidth + 3 * Margin;
static_assert(PanelWidth <= 800, "the panel fits a window 800 pixels wide");
}  // namespace option_rows

// Places c in the row of a column whose top is Top, Left pixels into the column; a control lower
// than a row is centred in it.
void PlaceInRow(vcl::TControl* c, int Top, int Column, int Left, int Width, int Height = 22);

// The value of a slider of range Min..Max, Width pixels wide, pressed X pixels from its left
// edge: Min + X * (Max - Min) / Width, rounded to the nearest integer with halves to the even
// one. Not clamped (the slider clamps); a slider without width gives Min.
int SliderValueAt(int X, int Width, int Min, int Max);

// Selects `level` in the level list, whose items are the levels 1 ... its count: a level outside
// it (a deeper one kept from the settings, say) as the nearest level the list has, so that the
// list never shows nothing and the close of the panel keeps a level it shows.
void ShowLevel(vcl::TCustomComboBox& list, int level);

// The toggles show their state by a box, empty while up and ticked while down, in place of a
// caption (the row's caption beside them says what they switch).
void UseToggleGlyph(std::initializer_list<widgets::TSknSpeedButton*> toggles);

}  // namespace korvane::app
