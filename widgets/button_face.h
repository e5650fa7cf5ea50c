// What the library's buttons share about their look (unit SknButtonBase): the button styles,
// the painter of a button's face and frame for a style and a paint state, the frame width and
// hot-tracking answers of a style, the reader of the older stored style names and the loader of
// the library's small glyph strip.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/filer.h"
#include "widgets/graph.h"

namespace korvane::widgets {

enum TSknUserButtonStyle : std::uint8_t { ubsWin31, ubsWin40, ubsDelphi, ubsDelphiFlat, ubsFlat,
    ubsFlatUnColored, ubsNavigator, ubsExplorer, ubsExplorerColored, ubsIntegrated, ubsCombo,
    ubsOffice, ubsOfficeTransp, ubsWin40Ext };

// The style's identifier ("ubsDelphi") and back; false for an unknown name.
std::string SknButtonStyleName(TSknUserButtonStyle Style);
bool SknButtonStyleFromName(const std::string& Name, TSknUserButtonStyle& Style);

// Face flags.
constexpr vcl::Word sbfWin31Corners = 0x0001;  // ubsWin31: the corner pixels take clBtnFace
constexpr vcl::Word sbfFocused = 0x0002;       // dark frame when not pushed, focus rectangle
constexpr vcl::Word sbfSpbLook = 0x0004;       // ubsWin40 in its speed-button look
constexpr vcl::Word sbfSpbSunken = 0x0008;     // pushed speed-button look: a sunken edge
constexpr vcl::Word sbfDefault = 0x0020;       // default button: dark frame when not pushed
constexpr vcl::Word sbfHot = 0x0040;           // mouse over
constexpr vcl::Word sbfSplitPart = 0x0080;     // themed flat styles: split-button part
constexpr vcl::Word sbfDropPart = 0x0100;      // with sbfSplitPart: its drop-down part
constexpr vcl::Word sbfThemed = 0x0200;        // use the visual style when a theme is given

// The resource of the glyph strip: 104 x 14 pixels, eight cells of 13 x 14.
constexpr const char* SknButtonGlyphResource = "SKNBMPGLYPH";
constexpr int SknButtonGlyphWidth = 13;

// A face with no state of its own; the 3D effect button keeps one.
class TSknButtonFace : public vcl::TObject {};

// Reads a stored style identifier: "ubsWinXP" is ubsWin40, "ubsWinXPCombo" ubsCombo,
// "ubsWinXPTool" ubsExplorer, each with XPLook True; any other is a style name (XPLook kept).
// An unknown name raises EReadError.
void SknReadButtonStyle(vcl::TReader* Reader, TSknUserButtonStyle& Style, bool& XPLook);
bool SknIsHotTrackStyle(TSknUserButtonStyle Style);
int SknButtonStyleFrameWidth(TSknUserButtonStyle Style);
// The strip's cell Index (1-based) as a 13 x 14 bitmap; nothing for nullptr.
void SknLoadButtonGlyph(TBitmap* Bitmap, vcl::Byte Index);
// Paints the face of Style in paint State; Rect becomes the content rectangle. True when a
// visual style painted it (never here: there are no visual styles).
bool SknDrawButtonFace(vcl::TControl* Control, TCanvas* Canvas, bool Down, void* Theme,
                       TColor Color, vcl::Word Flags, vcl::Byte State, TSknUserButtonStyle Style,
                       TRect& Rect);
// The classic painting; always True.
bool SknDrawButtonFrame(TCanvas* Canvas, bool Down, TRect& Rect, TColor Color, vcl::Word Flags,
                        vcl::Byte State, TSknUserButtonStyle Style);

}  // namespace korvane::widgets
