/*
 * Works out where a picture goes and copies it there by one of four ways. The bitmap entry points
 * wrap a whole TBitmap as a source canvas, or as Extra for a brush copy, and pass it on, with or
 * without a clip region, to SknDrawGlyph. That routine gets a list of rectangles from Place and
 * runs the chosen copy on each that has a size. Masked and transparent copies share TwoPassCopy;
 * for the transparent one SknMakeMask first builds the mask and a matching image. Canvas state
 * changed for the two passes is put back even when drawing raises.
 */
#include "widgets/bitmap_draw.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "widgets/procs.h"

namespace korvane::widgets {

using vcl::TCopyMode;

namespace {

// Halves go to the even neighbour, as the library rounds.
int RoundEven(double v) { return int(std::nearbyint(v)); }

// Where the picture lands: one rectangle, or the tiles.
std::vector<TRect> Place(const TRect& Area, int sw, int sh, Word Flags) {
  // Tiling wins over stretching, and stretching over centring. The divisions need sw and sh above
  // zero, which SknDrawGlyph checks before it calls.
  const int AW = Area.Width(), AH = Area.Height();
  std::vector<TRect> out;
  if (Flags & sdfTile) {
    // The inclusive bounds cover a partly filled last row or column: an area 100 wide and a
    // picture 30 wide give columns at 0, 30, 60 and 90. Tiles keep their full size here, so the
    // last one ends at 120.
    for (int r = 0; r <= AH / sh; ++r)
      for (int c = 0; c <= AW / sw; ++c) {
        const int x = Area.Left + c * sw, y = Area.Top + r * sh;
        out.push_back(TRect(x, y, x + sw, y + sh));
      }
    return out;
  }
  int x = Area.Left, y = Area.Top, w = sw, h = sh;
  if (Flags & sdfStretch) {
    w = AW;
    h = AH;
    const bool keepWidth = Flags & sdfKeepWidth, keepHeight = Flags & sdfKeepHeight;
    if (keepWidth && keepHeight) {
      // Just the size of the fitted rectangle is used; the picture stays at the area's top left
      // corner.
      const TRect fit = SknFitRect(TRect(0, 0, sw, sh), Area);
      w = fit.Width();
      h = fit.Height();
    } else if (keepWidth) {
      // The free side follows the scale of the kept one: a 40 by 30 picture in an area 100 wide
      // becomes 100 / 40 * 30 = 75 high, even if the area is lower than that.
      h = RoundEven(double(AW) / sw * sh);
    } else if (keepHeight) {
      w = RoundEven(double(AH) / sh * sw);
    }
  } else if (Flags & sdfCenter) {
    // The offset turns negative for a picture larger than the area, so it overhangs on both sides:
    // width 140 in 100 starts 20 to the left.
    x = Area.Left + (AW - sw) / 2;
    y = Area.Top + (AH - sh) / 2;
  }
  out.push_back(TRect(x, y, x + w, y + h));
  return out;
}

// Destination AND mask, then OR image, with the device colours that keep a one-bit mask's
// white (transparent) pixels white; the colours and the copy mode are restored.
void TwoPassCopy(TCanvas* Canvas, const TRect& Dest, TCanvas* Mask, TCanvas* Image,
                 const TRect& SourceRect) {
  const TColor oldBk = vcl::SetBkColor(Canvas->Handle(), vcl::clWhite);
  const TColor oldText = vcl::SetTextColor(Canvas->Handle(), vcl::clBlack);
  const TCopyMode oldMode = Canvas->CopyMode();
  try {
    // AND with white keeps the destination and with black clears it; OR then adds the image. Image
    // must therefore be black wherever Mask is white, or its colours would mix into the kept
    // pixels.
    Canvas->SetCopyMode(vcl::SRCAND);
    Canvas->CopyRect(Dest, Mask, SourceRect);
    Canvas->SetCopyMode(vcl::SRCPAINT);
    Canvas->CopyRect(Dest, Image, SourceRect);
  } catch (...) {
    Canvas->SetCopyMode(oldMode);
    vcl::SetBkColor(Canvas->Handle(), oldBk);
    vcl::SetTextColor(Canvas->Handle(), oldText);
    throw;
  }
  Canvas->SetCopyMode(oldMode);
  vcl::SetBkColor(Canvas->Handle(), oldBk);
  vcl::SetTextColor(Canvas->Handle(), oldText);
}

// Accepts a canvas or a bitmap; for null or another object the result is null, and SknDrawGlyph
// goes on to the transparent or plain copy.
TCanvas* MaskCanvasOf(vcl::TObject* Extra) {
  if (auto* c = dynamic_cast<TCanvas*>(Extra)) return c;
  if (auto* b = dynamic_cast<TBitmap*>(Extra)) return b->Canvas();
  return nullptr;
}

}  // namespace

void SknDrawGlyph(TCanvas* Canvas, const TRect& Area, TCanvas* Source, TRect& Drawn,
                  vcl::TObject* Extra, vcl::HPALETTE Palette, TColor Color, Word Flags,
                  const TRect& SourceRect) {
  (void)Palette;  // our canvases are true colour: a palette changes no pixel
  // Cleared before the first return, so a caller never sees a stale rectangle when nothing is
  // drawn.
  Drawn = TRect();
  if (!Canvas || Area.IsEmpty()) return;
  const int sw = SourceRect.Width(), sh = SourceRect.Height();
  // A picture without pixels draws nothing, so no placement rule divides by a zero size.
  if (sw <= 0 || sh <= 0) return;
  // A brush copy needs a TBitmap in Extra and no Source. With another Extra the flag has no effect
  // and the remaining modes are tried in the order mask, transparent colour, plain copy.
  auto* brushBitmap = (Flags & sdfBrushCopy) ? dynamic_cast<TBitmap*>(Extra) : nullptr;
  if (!brushBitmap && !Source) return;

  const std::vector<TRect> places = Place(Area, sw, sh, Flags);
  if (Flags & sdfTile) {
    Drawn = Area;
  } else {
    Drawn = places.front();
    // Rounding can leave no size: a 100 by 1 picture fitted to width 10 gets height 0. Drawn then
    // reports the area, while the loops below skip the empty rectangle.
    if (Drawn.Width() <= 0 || Drawn.Height() <= 0) Drawn = Area;
  }

  TCanvas* mask = (Flags & sdfMasked) ? MaskCanvasOf(Extra) : nullptr;
  if (brushBitmap) {
    Canvas->Brush()->SetColor(Color);
    for (const TRect& d : places)
      if (!d.IsEmpty())
        Canvas->BrushCopy(d, brushBitmap, SourceRect, brushBitmap->TransparentColor());
  } else if (mask) {
    for (const TRect& d : places)
      if (!d.IsEmpty()) TwoPassCopy(Canvas, d, mask, Source, SourceRect);
  } else if (Flags & sdfTransparent) {
    // unique_ptr frees both bitmaps also when drawing raises.
    auto image = std::make_unique<TBitmap>();
    auto maskBitmap = std::make_unique<TBitmap>();
    // The mask and image are built once and reused for all tiles. They hold just the source block,
    // so they are read from cell, which starts at 0, 0, and not from SourceRect.
    SknMakeMask(Source, SourceRect, maskBitmap.get(), Color, image.get());
    const TRect cell(0, 0, sw, sh);
    for (const TRect& d : places)
      if (!d.IsEmpty()) TwoPassCopy(Canvas, d, maskBitmap->Canvas(), image->Canvas(), cell);
  } else {
    for (const TRect& d : places)
      if (!d.IsEmpty()) Canvas->CopyRect(d, Source, SourceRect);
  }
}

void SknDrawBitmapRect(TCanvas* Canvas, const TRect& Area, TBitmap* Bitmap, TRect& Drawn,
                       TColor Color, Word Flags) {
  Drawn = TRect();
  if (!Canvas || !Bitmap || Bitmap->Empty()) return;
  // Palette realisation (sdfPalette) changes nothing on true-colour canvases.
  const TRect whole(0, 0, Bitmap->Width(), Bitmap->Height());
  // Without a brush copy Extra is null, so sdfMasked finds no mask here.
  if (Flags & sdfBrushCopy)
    SknDrawGlyph(Canvas, Area, nullptr, Drawn, Bitmap, nullptr, Color, Flags, whole);
  else
    SknDrawGlyph(Canvas, Area, Bitmap->Canvas(), Drawn, nullptr, nullptr, Color, Flags, whole);
}

void SknDrawGlyphClipped(TCanvas* Canvas, const TRect& Area, TCanvas* Source, TRect& Drawn,
                         vcl::TObject* Extra, TColor Color, Word Flags, const TRect& SourceRect,
                         int ClipOffset) {
  Drawn = TRect();
  if (!Canvas) return;
  if (!(Flags & sdfClip)) {
    SknDrawGlyph(Canvas, Area, Source, Drawn, Extra, nullptr, Color, Flags, SourceRect);
    return;
  }
  TRect clip = Area;
  if (ClipOffset != 0) {
    // Each half is sign-extended through int16_t: 0x0003FFFE gives dx = -2 and dy = 3. The offset
    // moves the clip alone; the picture is still placed by Area.
    const int dx = std::int16_t(ClipOffset & 0xFFFF);
    const int dy = std::int16_t((ClipOffset >> 16) & 0xFFFF);
    clip = TRect(clip.Left + dx, clip.Top + dy, clip.Right + dx, clip.Bottom + dy);
  }
  vcl::HRGN region = vcl::CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom);
  vcl::SelectClipRgn(Canvas->Handle(), region);
  try {
    SknDrawGlyph(Canvas, Area, Source, Drawn, Extra, nullptr, Color, Flags, SourceRect);
  } catch (...) {
    // The region belongs to this function, so it is deleted and the canvas unclipped on the
    // failure path too, before the exception goes on.
    if (vcl::DeleteObject(region)) vcl::SelectClipRgn(Canvas->Handle(), nullptr);
    throw;
  }
  if (vcl::DeleteObject(region)) vcl::SelectClipRgn(Canvas->Handle(), nullptr);
}

void SknDrawBitmap(TCanvas* Canvas, const TRect& Area, TBitmap* Bitmap, TColor Color,
                   int ClipOffset, Word Flags) {
  if (!Canvas || !Bitmap || Bitmap->Empty()) return;
  TRect drawn;
  const TRect whole(0, 0, Bitmap->Width(), Bitmap->Height());
  if (Flags & sdfBrushCopy)
    SknDrawGlyphClipped(Canvas, Area, nullptr, drawn, Bitmap, Color, Flags, whole, ClipOffset);
  else
    SknDrawGlyphClipped(Canvas, Area, Bitmap->Canvas(), drawn, nullptr, Color, Flags, whole,
                        ClipOffset);
}

void SknMakeMask(TCanvas* SourceCanvas, const TRect& SourceRect, TBitmap* Mask,
                 TColor TransparentColor, TBitmap* Image) {
  if (!Mask || !Image || !SourceCanvas) return;
  const int w = SourceRect.Width(), h = SourceRect.Height();
  if (w <= 0 || h <= 0) return;
  const TRect cell(0, 0, w, h);
  Image->SetPixelFormat(vcl::pf24bit);
  Image->SetSize(w, h);
  Image->Canvas()->SetCopyMode(vcl::SRCCOPY);
  Image->Canvas()->CopyRect(cell, SourceCanvas, SourceRect);
  Mask->SetPixelFormat(vcl::pf24bit);
  Mask->SetSize(w, h);
  Mask->Canvas()->SetCopyMode(vcl::SRCCOPY);
  Mask->Canvas()->CopyRect(cell, SourceCanvas, SourceRect);
  // System colours are resolved to RGB first, because the mask is made by comparing real pixel
  // colours. A palette-relative value such as 0x02FF00FF loses its top byte and becomes
  // 0x00FF00FF.
  TColor key = vcl::ColorToRGB(TransparentColor);
  if ((std::uint32_t(key) >> 24) == 0x02) key &= 0x00FFFFFF;  // palette-relative: its RGB
  Mask->Mask(key);
  // Mask white (transparent) -> background colour black; mask black -> text colour white.
  TCanvas* ic = Image->Canvas();
  const TColor oldBk = vcl::SetBkColor(ic->Handle(), vcl::clBlack);
  const TColor oldText = vcl::SetTextColor(ic->Handle(), vcl::clWhite);
  // Blackens the image's transparent pixels and keeps the others, which is the form the OR pass of
  // TwoPassCopy relies on.
  ic->SetCopyMode(vcl::SRCAND);
  ic->CopyRect(cell, Mask->Canvas(), cell);
  ic->SetCopyMode(vcl::SRCCOPY);
  vcl::SetBkColor(ic->Handle(), oldBk);
  vcl::SetTextColor(ic->Handle(), oldText);
}

void SknMakeBitmapMask(TBitmap* Source, TBitmap* Mask, TBitmap* Image, TColor TransparentColor) {
  if (!Source) return;
  SknMakeMask(Source->Canvas(), TRect(0, 0, Source->Width(), Source->Height()), Mask,
              TransparentColor, Image);
}

}  // namespace korvane::widgets
