// Bitmap drawing (unit SknBitmap): every picture the library shows is placed in its area
// (natural size, centred, stretched with aspect rules, or tiled) and copied plainly, through a
// mask, with a transparent colour, or with the canvas's brush copy.
#pragma once

#include "platform/vcl/graphics.h"
#include "widgets/graph.h"

namespace korvane::widgets {

using vcl::Word;

// Drawing flags.
constexpr Word sdfClip = 0x0001;         // clip to the area (SknDrawBitmap only)
constexpr Word sdfCenter = 0x0008;       // centre the picture in the area
constexpr Word sdfStretch = 0x0010;      // stretch to the area
constexpr Word sdfTile = 0x0020;         // tile over the area
constexpr Word sdfTransparent = 0x0040;  // transparent by a colour (a mask is built)
constexpr Word sdfBrushCopy = 0x0080;    // brush copy of a TBitmap with its transparent colour
constexpr Word sdfMasked = 0x0100;       // transparent through a given mask canvas
constexpr Word sdfKeepHeight = 0x0200;   // with sdfStretch: keep the height, derive the width
constexpr Word sdfKeepWidth = 0x0400;    // with sdfStretch: keep the width, derive the height
constexpr Word sdfPalette = 0x1000;      // realise the bitmap's palette first

// Places the picture at SourceRect of Source in Area and copies it by the flags. Extra is the
// mask canvas (sdfMasked) or the source TBitmap (sdfBrushCopy); Color the transparent colour
// (sdfTransparent) or the brush colour behind a brush copy. Drawn receives the placed rectangle
// (Area when the placement has no size, and in tile mode); it is empty when nothing was drawn:
// an empty Area or a source rectangle without width or height.
void SknDrawGlyph(TCanvas* Canvas, const TRect& Area, TCanvas* Source, TRect& Drawn,
                  vcl::TObject* Extra, vcl::HPALETTE Palette, TColor Color, Word Flags,
                  const TRect& SourceRect);
// SknDrawGlyph; with sdfClip drawing is clipped to Area moved by ClipOffset (as below).
void SknDrawGlyphClipped(TCanvas* Canvas, const TRect& Area, TCanvas* Source, TRect& Drawn,
                         vcl::TObject* Extra, TColor Color, Word Flags, const TRect& SourceRect,
                         int ClipOffset);
// The whole bitmap; with sdfClip drawing is clipped to Area moved by ClipOffset's low word
// horizontally and its high word vertically (both signed), and the clip is removed afterwards.
void SknDrawBitmap(TCanvas* Canvas, const TRect& Area, TBitmap* Bitmap, TColor Color,
                   int ClipOffset, Word Flags);
// The whole bitmap without clipping, reporting the drawn rectangle. A missing or empty bitmap
// draws nothing and reports an empty rectangle.
void SknDrawBitmapRect(TCanvas* Canvas, const TRect& Area, TBitmap* Bitmap, TRect& Drawn,
                       TColor Color, Word Flags);
// Image receives SourceRect of the source; Mask becomes its monochrome mask (TransparentColor
// white, the rest black), and Image is blacked out where the mask is white. Nothing when Mask or
// Image is missing.
void SknMakeMask(TCanvas* SourceCanvas, const TRect& SourceRect, TBitmap* Mask,
                 TColor TransparentColor, TBitmap* Image);
void SknMakeBitmapMask(TBitmap* Source, TBitmap* Mask, TBitmap* Image, TColor TransparentColor);

}  // namespace korvane::widgets
