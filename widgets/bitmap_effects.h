// Pixel effects on the scan lines of 24- and 32-bit bitmaps (unit SknBitmapEffects): flips,
// grayscale, inversion, brightness and the blend of two bitmaps by a strength. Each routine reads
// a block of a source bitmap and writes the same-sized block of a destination at a point; the
// two may be the same bitmap. The fourth byte of a 32-bit pixel is never changed.
//
// Blocks are clipped to every bitmap they touch before the loops, so a block reaching past an
// edge changes only the pixels inside and never reads outside.
#pragma once

#include <string>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace korvane::widgets {

using vcl::TBitmap;
using vcl::TPoint;
using vcl::TRect;

class ESknWrongPixelFormat : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
};

// True for 24 and 32 bits; otherwise raises "Wrong PixelFormat in " + Role + " bitmap!".
bool SknCheckPixelFormat(TBitmap* Bitmap, const std::string& Role);
// 3 for 24 bits, 4 for 32 bits; else 0 and false.
bool SknBytesPerPixel(TBitmap* Bitmap, int& Bpp);

// Single-source effects: an unsupported source is copied whole into Dest; otherwise Dest takes
// Source's pixel format and Rect of Source goes, processed, to Dest at At.
void SknEffectFlipVertical(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At);
void SknEffectFlipHorizontal(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At);
void SknEffectGrayScale(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At);
void SknEffectInvert(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At);
// Each colour byte plus Delta, clamped to 0..255.
void SknEffectBrightness(TBitmap* Source, const TRect& Rect, TBitmap* Dest, short Delta,
                         const TPoint& At);
// Target at At becomes b + Round((a - b) * Strength) per colour byte, a from Source1 at Rect, b
// from Source2 at At2: Strength 1 keeps Source1, 0 gives Source2. The three formats are checked
// first (Source 1, Source 2, Target); on failure nothing is written.
void SknEffectAlphaBlend(TBitmap* Source1, TBitmap* Source2, const TRect& Rect, const TPoint& At,
                         float Strength, TBitmap* Target, const TPoint& At2);

// Small byte helpers of the scan-line code.
inline unsigned char* SknIncPtr(void* P, int Bytes) { return static_cast<unsigned char*>(P) + Bytes; }
void SknCopyToBuffer(const void* Source, unsigned char* Buffer, int Count);
void SknCopyFromBuffer(const unsigned char* Buffer, void* Dest, int Count);

}  // namespace korvane::widgets
