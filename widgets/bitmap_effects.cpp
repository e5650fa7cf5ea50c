/*
 * Runs colour operations over blocks of bitmap pixels, directly on the scan lines. The
 * single-source effects differ in a small per-pixel operation and a mirror mode; RunEffect does
 * the rest for them: format check, clipping, row mapping and the choice between live and copied
 * source rows. The blend has its own loop because it reads two bitmaps, but it uses the same Clip
 * and SourceRows. Lookup tables are filled before the loops, so the work per pixel is indexing
 * and, at most, a little integer arithmetic.
 */
#include "widgets/bitmap_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace korvane::widgets {

namespace {

// How a block maps destination columns or rows to the source's: straight or mirrored.
enum class Mirror { None, Rows, Columns };

// The part [Lo, Hi) of 0..Count-1 whose source index (Src + i, or Src + Count-1-i when mirrored)
// lies in 0..SrcSize-1 and whose destination index Dst + i lies in 0..DstSize-1.
struct Span {
  // Half-open range; clipping may push Hi below Lo, which also counts as empty.
  int Lo = 0, Hi = 0;
  bool Empty() const { return Hi <= Lo; }
};

Span Clip(int Count, int Src, int SrcSize, bool Mirrored, int Dst, int DstSize) {
  Span s{0, Count};
  if (Mirrored) {
    // Solving 0 <= Src + Count - 1 - i < SrcSize for i gives these bounds. With Count 10, Src 15
    // and SrcSize 20 the range is 5..9, which reads source indexes 19 down to 15.
    s.Lo = std::max(s.Lo, Src + Count - SrcSize);
    s.Hi = std::min(s.Hi, Src + Count);
  } else {
    // A start before the edge skips the missing part: Src = -2 makes i begin at 2, which reads
    // source index 0.
    s.Lo = std::max(s.Lo, -Src);
    s.Hi = std::min(s.Hi, SrcSize - Src);
  }
  s.Lo = std::max(s.Lo, -Dst);
  s.Hi = std::min(s.Hi, DstSize - Dst);
  return s;
}

// Rows of a source bitmap, read straight from its scan lines or from a copy taken before the
// destination (the same bitmap) is written.
class SourceRows {
 public:
  // Bitmap is borrowed and must outlive this object. Rows First to Last - 1 are copied one by one
  // through ScanLine, so nothing is assumed about how the bitmap orders its rows in memory.
  SourceRows(TBitmap* Bitmap, int First, int Last, bool Copy) : bitmap_(Bitmap), first_(First) {
    if (!Copy || Last <= First) return;
    stride_ = Bitmap->BytesPerScanLine();
    copy_.resize(std::size_t(stride_) * std::size_t(Last - First));
    for (int r = First; r < Last; ++r)
      std::memcpy(copy_.data() + std::size_t(r - First) * std::size_t(stride_), Bitmap->ScanLine(r),
                  std::size_t(stride_));
  }
  const unsigned char* Row(int R) {
    // An empty buffer means live reading. With a copy, R must lie in the range given to the
    // constructor, as first_ is subtracted to find the row.
    if (copy_.empty()) return static_cast<const unsigned char*>(bitmap_->ScanLine(R));
    return copy_.data() + std::size_t(R - first_) * std::size_t(stride_);
  }

 private:
  TBitmap* bitmap_;
  int first_;
  int stride_ = 0;
  std::vector<unsigned char> copy_;
};

// The common frame of the single-source effects. Op(src, dst) writes the three colour bytes of
// one destination pixel from one source pixel.
template <class Op>
void RunEffect(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At,
               Mirror How, Op op) {
  if (!Source || !Dest) return;
  int bpp = 0;
  if (!SknBytesPerPixel(Source, bpp)) {
    // Formats without whole colour bytes per pixel cannot be processed, so Rect, At and the
    // operation are ignored here.
    if (Dest != Source) Dest->Assign(*Source);
    return;
  }
  // One bpp steps through both bitmaps, so the formats must agree before any scan line of Dest is
  // touched.
  if (Dest->PixelFormat() != Source->PixelFormat()) Dest->SetPixelFormat(Source->PixelFormat());
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  const bool rowsMirrored = How == Mirror::Rows, colsMirrored = How == Mirror::Columns;
  const Span xs = Clip(w, Rect.Left, Source->Width(), colsMirrored, At.X, Dest->Width());
  const Span ys = Clip(h, Rect.Top, Source->Height(), rowsMirrored, At.Y, Dest->Height());
  if (xs.Empty() || ys.Empty()) return;
  auto srcRow = [&](int y) { return Rect.Top + (rowsMirrored ? h - 1 - y : y); };
  auto srcCol = [&](int x) { return Rect.Left + (colsMirrored ? w - 1 - x : x); };
  // In place, a pixel may only be overwritten after it was read: take a copy of the source rows
  // whenever the mapping is not pixel onto itself.
  const bool copy = Source == Dest && (How != Mirror::None || At.X != Rect.Left || At.Y != Rect.Top);
  // Mirrored rows run backwards, so either end of the range may be the lower one: for h = 10 from
  // Top 0, y = 0 reads row 9 and y = 9 reads row 0, giving r0 = 0 and r1 = 10.
  const int r0 = std::min(srcRow(ys.Lo), srcRow(ys.Hi - 1));
  const int r1 = std::max(srcRow(ys.Lo), srcRow(ys.Hi - 1)) + 1;
  SourceRows rows(Source, r0, r1, copy);
  for (int y = ys.Lo; y < ys.Hi; ++y) {
    const unsigned char* s = rows.Row(srcRow(y));
    unsigned char* d = static_cast<unsigned char*>(Dest->ScanLine(At.Y + y));
    if (colsMirrored) {
      // Source columns run against the destination here, so each address is computed from srcCol;
      // the straight case below can just advance two pointers.
      for (int x = xs.Lo; x < xs.Hi; ++x)
        op(s + std::size_t(srcCol(x)) * bpp, d + std::size_t(At.X + x) * bpp);
    } else {
      const unsigned char* sp = s + std::size_t(Rect.Left + xs.Lo) * bpp;
      unsigned char* dp = d + std::size_t(At.X + xs.Lo) * bpp;
      for (int x = xs.Lo; x < xs.Hi; ++x, sp += bpp, dp += bpp) op(sp, dp);
    }
  }
}

// Byte 3 of a 32-bit pixel is left alone. Operations may be called with s equal to d, so they must
// read a byte before overwriting it.
inline void CopyPixel(const unsigned char* s, unsigned char* d) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// Round half to even, as the tables are defined.
inline int RoundEven(double v) { return int(std::nearbyint(v)); }

}  // namespace

bool SknBytesPerPixel(TBitmap* Bitmap, int& Bpp) {
  Bpp = 0;
  if (!Bitmap) return false;
  if (Bitmap->PixelFormat() == vcl::pf24bit) Bpp = 3;
  else if (Bitmap->PixelFormat() == vcl::pf32bit) Bpp = 4;
  return Bpp != 0;
}

bool SknCheckPixelFormat(TBitmap* Bitmap, const std::string& Role) {
  int bpp = 0;
  // A null bitmap raises as well, because SknBytesPerPixel returns false for it.
  if (!SknBytesPerPixel(Bitmap, bpp))
    throw ESknWrongPixelFormat("Wrong PixelFormat in " + Role + " bitmap!");
  return true;
}

void SknCopyToBuffer(const void* Source, unsigned char* Buffer, int Count) {
  if (Count > 0) std::memcpy(Buffer, Source, std::size_t(Count));
}

void SknCopyFromBuffer(const unsigned char* Buffer, void* Dest, int Count) {
  if (Count > 0) std::memcpy(Dest, Buffer, std::size_t(Count));
}

void SknEffectFlipVertical(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At) {
  // Mirrors inside Rect and not inside the whole bitmap: for a block 4 rows high, its first row
  // receives the fourth.
  RunEffect(Source, Rect, Dest, At, Mirror::Rows, CopyPixel);
}

void SknEffectFlipHorizontal(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At) {
  RunEffect(Source, Rect, Dest, At, Mirror::Columns, CopyPixel);
}

void SknEffectGrayScale(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At) {
  unsigned char r[256], g[256], b[256];
  for (int i = 0; i < 256; ++i) {
    // The three rounded shares cannot overflow a byte when added: their largest values are 76, 150
    // and 28, so white becomes 254.
    r[i] = static_cast<unsigned char>(RoundEven(i * 0.3));
    g[i] = static_cast<unsigned char>(RoundEven(i * 0.59));
    b[i] = static_cast<unsigned char>(RoundEven(i * 0.11));
  }
  RunEffect(Source, Rect, Dest, At, Mirror::None,
            [&](const unsigned char* s, unsigned char* d) {
              // Pixels are stored blue, green, red, hence s[2] for the red table. The sum is
              // finished before the first write, which keeps in-place use correct.
              const unsigned char grey = static_cast<unsigned char>(r[s[2]] + g[s[1]] + b[s[0]]);
              d[0] = d[1] = d[2] = grey;
            });
}

void SknEffectInvert(TBitmap* Source, const TRect& Rect, TBitmap* Dest, const TPoint& At) {
  RunEffect(Source, Rect, Dest, At, Mirror::None, [](const unsigned char* s, unsigned char* d) {
    d[0] = static_cast<unsigned char>(~s[0]);
    d[1] = static_cast<unsigned char>(~s[1]);
    d[2] = static_cast<unsigned char>(~s[2]);
  });
}

void SknEffectBrightness(TBitmap* Source, const TRect& Rect, TBitmap* Dest, short Delta,
                         const TPoint& At) {
  unsigned char table[256];
  // The sum is formed as int, so it cannot wrap before the clamp: with Delta 40, 230 gives 270 and
  // is stored as 255.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(std::clamp(i + Delta, 0, 255));
  RunEffect(Source, Rect, Dest, At, Mirror::None, [&](const unsigned char* s, unsigned char* d) {
    d[0] = table[s[0]];
    d[1] = table[s[1]];
    d[2] = table[s[2]];
  });
}

void SknEffectAlphaBlend(TBitmap* Source1, TBitmap* Source2, const TRect& Rect, const TPoint& At,
                         float Strength, TBitmap* Target, const TPoint& At2) {
  SknCheckPixelFormat(Source1, "Source 1");
  SknCheckPixelFormat(Source2, "Source 2");
  SknCheckPixelFormat(Target, "Target");
  // From here bpp1 holds for Target too. The pixel sizes are read after this conversion because
  // Target may be the same bitmap as Source2.
  if (Target->PixelFormat() != Source1->PixelFormat()) Target->SetPixelFormat(Source1->PixelFormat());
  int bpp1 = 0, bpp2 = 0;
  SknBytesPerPixel(Source1, bpp1);
  SknBytesPerPixel(Source2, bpp2);
  const int w = Rect.Width(), h = Rect.Height();
  if (w <= 0 || h <= 0) return;
  // Columns and rows inside all three bitmaps.
  Span xs = Clip(w, Rect.Left, Source1->Width(), false, At.X, Target->Width());
  Span ys = Clip(h, Rect.Top, Source1->Height(), false, At.Y, Target->Height());
  // Source2 has no destination of its own, so its position fills both argument pairs and the
  // second limit repeats the first. Intersecting the spans then leaves offsets valid in all three
  // bitmaps.
  const Span xs2 = Clip(w, At2.X, Source2->Width(), false, At2.X, Source2->Width());
  const Span ys2 = Clip(h, At2.Y, Source2->Height(), false, At2.Y, Source2->Height());
  xs = {std::max(xs.Lo, xs2.Lo), std::min(xs.Hi, xs2.Hi)};
  ys = {std::max(ys.Lo, ys2.Lo), std::min(ys.Hi, ys2.Hi)};
  if (xs.Empty() || ys.Empty()) return;
  int table[511];
  // Indexed by the byte difference plus 255, so -255 falls on entry 0. With a = 200, b = 100 and
  // Strength 0.5, entry 355 holds 50 and the result is 150.
  for (int d = -255; d <= 255; ++d) table[d + 255] = RoundEven(double(d) * double(Strength));
  // A shifted blend into one of its own sources would read pixels already written. At the same
  // position each byte is read before it is replaced, so no copy is needed.
  const bool copy1 = Target == Source1 && (At.X != Rect.Left || At.Y != Rect.Top);
  const bool copy2 = Target == Source2 && (At.X != At2.X || At.Y != At2.Y);
  SourceRows rows1(Source1, Rect.Top + ys.Lo, Rect.Top + ys.Hi, copy1);
  SourceRows rows2(Source2, At2.Y + ys.Lo, At2.Y + ys.Hi, copy2);
  for (int y = ys.Lo; y < ys.Hi; ++y) {
    const unsigned char* a = rows1.Row(Rect.Top + y) + std::size_t(Rect.Left + xs.Lo) * bpp1;
    const unsigned char* b = rows2.Row(At2.Y + y) + std::size_t(At2.X + xs.Lo) * bpp2;
    unsigned char* t =
        static_cast<unsigned char*>(Target->ScanLine(At.Y + y)) + std::size_t(At.X + xs.Lo) * bpp1;
    for (int x = xs.Lo; x < xs.Hi; ++x, a += bpp1, b += bpp2, t += bpp1)
      for (int c = 0; c < 3; ++c) {
        // Clamped so that a strength outside 0..1 cannot wrap a byte around.
        const int v = b[c] + table[a[c] - b[c] + 255];
        t[c] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
  }
}

}  // namespace korvane::widgets
