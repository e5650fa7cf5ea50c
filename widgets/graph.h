// Graphic types of the library (unit SknGraph) and its stateless drawing routines: bevels,
// shadow frames, borders, the drop-down arrow, rectangle alignment, colour blending, palettes,
// small bitmap helpers, dialog placement and three text helpers. Rectangles exclude their right
// and bottom edges.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

namespace korvane::widgets {

using vcl::TBitmap;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TIcon;
using vcl::TRect;

enum TSknBevelStyle : std::uint8_t { bvNone, bvLowered, bvRaised, bvFrameLowered, bvFrameRaised,
    bvNormal, bvShadow };
enum TSknBevelMode : std::uint8_t { bmCustom, bmStandard, bmEdge, bmWindows };
enum TSknBorderStyle : std::uint8_t { lsNone, lsSingle, lsLowered, lsRaised, lsRaisedspb,
    lsLoweredspb, lsRaisedExt, lsLoweredExt, lsFrameInset, lsFrameOffset, lsWindowBorder,
    lsSingleRaised, lsSingleLowered, lsDoubleRaised, lsDoubleLowered };
enum TSknEdgeStyle : std::uint8_t { etRaisedInner, etRaisedOuter, etSunkenInner, etSunkenOuter,
    etBump, etEtched, etRaised, etSunken };
enum TSknFrameSide : std::uint8_t { fsBottom, fsLeft, fsRight, fsTop };
using TSknFrameSides = unsigned;  // bit (1 << side) per TSknFrameSide
enum TSknTextArrange : std::uint8_t { taLeft, taLeftTop, taRight, taRightTop, taTop, taTopLeft,
    taBottom, taBottomLeft };
enum TSknAlignment : std::uint8_t { agTopLeft, agTopCenter, agTopRight, agCenterLeft, agCenter,
    agCenterRight, agBottomLeft, agBottomCenter, agBottomRight };
enum TSknFillStyle : std::uint8_t { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList,
    sfGradient };
enum TSknTileMode : std::uint8_t { tmNone, tmCenter, tmStretch, tmTile };
enum TSknGradientStyle : std::uint8_t { gstHorizontal, gstVertical, gstSquare, gstElliptic,
    gstTopLeft, gstTopRight, gstBottomLeft, gstBottomRight, gstTopLeftDiagonal,
    gstTopRightDiagonal };
enum TSknGlyphTextFocusStyle : std::uint8_t { fcControl, fcText, fcGlyph, fcGlyphText, fcNone };
enum TSknThreeDStyle : std::uint8_t { tdNone, tdSunken, tdRaised, tdSunkenShadow, tdRaisedShadow,
    tdPColorSunken, tdPColorRaised, tdShadow, tdOutline, tdExtrude, tdExtrudeEnh };
enum TSknThreeDOrientation : std::uint8_t { toBottomLeft, toBottomRight, toTopLeft, toTopRight };
enum TSknDisabledStyle : std::uint8_t { dsAuto, dsStandard, ds3d, dsNone };
enum TSknTransparentMode : std::uint8_t { tpNone, tpRestoreBack, tpTransparentColor,
    tpRBTranspColor };
enum TSknBitmapStyle : std::uint8_t { sbNone, sbAutosize, sbCenter, sbStretch, sbTile,
    sbKeepAspRatio, sbKeepWidth, sbKeepHeight };
enum TSknMeterDirection : std::uint8_t { mdHorizontal, mdVertical, mdHorizontalReverse,
    mdVerticalReverse };
enum TSknMeterTextOptions : std::uint8_t { toNoText, toCaption, toPercent };
enum TSknSavePixelFormat : std::uint8_t { spfDefault, spfMono, spf4bit, spf8bit, spf16bit };

using TSknAngle = std::uint16_t;      // 0..360
using TSknDDArrowSize = std::uint8_t;  // 2..10
using TSknBevelWidth = std::uint8_t;   // 0..50
using TSknBorderWidth = std::uint8_t;  // 0..255
using TSknColorCount = std::uint8_t;   // 2..236

// Where a dialog is placed (unit SknClass).
enum TSknDlgPosRel : std::uint8_t { brScreen, brScreenWorkArea, brMainForm, brActiveWindow };
enum TSknDlgPosition : std::uint8_t { bpCustom, bpTopLeft, bpTopCenter, bpTopRight, bpCenterLeft,
    bpCenter, bpCenterRight, bpBottomLeft, bpBottomCenter, bpBottomRight };

// 1 -> 64, 2 -> 128, 3 -> 256, anything else 0.
int SknColorCount(std::uint8_t Code);
// One bevel ring; Rect shrinks to the area inside it. False (nothing drawn, Rect kept) for width
// 0 and for bvNone, bvShadow or a style out of range.
bool SknDrawBevel(TCanvas* Canvas, TRect& Rect, TSknBevelStyle Style, int Width, TColor ShadowColor,
                  TColor LightColor);
// The bvShadow look: a shadow of ShadowWidth at the right and bottom, then FrameCount frames.
bool SknDrawShadowFrame(TCanvas* Canvas, TRect& Rect, TColor FrameColor, bool Transparent,
                        int FrameCount, int ShadowWidth, TColor CornerColor, TColor ShadowColor);
int SknBorderStyleWidth(TSknBorderStyle Style);
// A border through DrawEdge; Rect is adjusted to the area inside it.
bool SknDrawBorder(TCanvas* Canvas, TRect& Rect, TSknBorderStyle Style, vcl::UINT ExtraFlags);
// The small triangle of drop-down buttons, 2*Size-1 wide and Size high (Size 2..15).
void SknDrawArrow(TCanvas* Canvas, int X, int Y, bool Enabled, bool Down, TColor Color, int Size);
// Inner's size placed in Outer by Alignment (offsets may be negative when Inner is larger).
TRect SknAlignRect(TSknAlignment Alignment, const TRect& Inner, const TRect& Outer);
// Step of Steps from one colour to the other, per channel. Raises EZeroDivide for Steps 0.
TColor SknBlendColor(TColor FromColor, TColor ToColor, int Step, int Steps);
// A palette of the listed RGB values; nullptr for a missing or empty list.
vcl::HPALETTE SknCreatePaletteFromList(const std::vector<TColor>* Colors);
// Dest cleared and filled with Source's items in order; a missing Source does nothing.
template <class T> void SknCopyList(const std::vector<T>* Source, std::vector<T>* Dest) {
  if (!Source || !Dest) return;
  *Dest = *Source;
}
// The bitmap takes Rect's size and is filled with Color (nothing for nullptr or an empty Rect).
void SknFillBitmap(TBitmap* Bitmap, const TRect& Rect, TColor Color);
void SknCopyBitmapSize(const TBitmap* Source, TBitmap* Dest);
// The bitmap takes the icon's size, BackColor, and the icon drawn at (0, 0).
void SknIconToBitmap(TBitmap* Bitmap, TIcon* Icon, TColor BackColor);
TRect SknScreenRect();
TRect SknReferenceRect(TSknDlgPosRel Rel);
// Moves a top-level window to Position in Area, kept on the desktop; size, stacking order and
// activation stay as they are.
void SknPlaceWindow(vcl::HWND Wnd, const TRect& Area, TSknDlgPosition Position);
// nullptr for the empty string, else its text.
const char* SknTextPointer(const std::string& S);
// Substring from the 1-based Start, at most Count characters (clamped like the platform's copy).
std::string SknCopyText(const std::string& S, int Start, int Count);
// Inserts Source into S before the 1-based Index (clamped to the text).
void SknInsertText(const std::string& Source, std::string& S, int Index);

}  // namespace korvane::widgets
