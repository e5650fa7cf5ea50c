/*
 * Turns a gradient description into a list of RGB step colours and paints such a list onto a
 * canvas. A setter that accepts a new value calls Change(), which rebuilds steps_ and, with
 * paletteRealize_ set, palette_ before the base class notifies. Painting is separate:
 * SknGradientFill takes a step list, prepares palette, clipping or an off-screen bitmap, and
 * leaves the shapes to PaintSteps. SknGradientFillColors joins both halves, building a temporary
 * list and palette around one fill.
 */
#include "widgets/gradient.h"

#include <cmath>
#include <memory>

#include "widgets/stored_props.h"

namespace korvane::widgets {

using vcl::MulDiv;
using vcl::TPersistent;

namespace {

// This table and kStyleNames follow the order of TSknGradientStyle, so entry 1 has to stay the
// vertical style; GetDisplayText picks its name by the numeric value of style_.
const char* const kStyleIdents[] = {"gstHorizontal",      "gstVertical",         "gstSquare",
                                    "gstElliptic",        "gstTopLeft",          "gstTopRight",
                                    "gstBottomLeft",      "gstBottomRight",      "gstTopLeftDiagonal",
                                    "gstTopRightDiagonal"};
const char* const kStyleNames[] = {"horizontal",    "vertical",     "square",        "elliptic",
                                   "top left",      "top right",    "bottom left",   "bottom right",
                                   "top left diag", "top right diag"};

constexpr int kMinColors = 2, kMaxColors = 236;

// The clip rectangle selected for one fill, removed on every way out.
class FillClip {
 public:
  FillClip(TCanvas* Canvas, const TRect& R) : canvas_(Canvas) {
    region_ = vcl::CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
    vcl::SelectClipRgn(canvas_, region_);
  }
  ~FillClip() {
    vcl::SelectClipRgn(canvas_, nullptr);
    vcl::DeleteObject(region_);
  }
  FillClip(const FillClip&) = delete;
  FillClip& operator=(const FillClip&) = delete;

 private:
  TCanvas* canvas_;
  vcl::HRGN region_;
};

// Nearest integer, halves to even.
int Nearest(double v) { return int(std::nearbyint(v)); }

// Steps must not be empty, as N divides the positions; SknGradientFill checks this first. Shapes
// other than the bands can reach past the W by H area, the diagonal ones by up to 2 * W sideways,
// so a clip or a bitmap of that size has to bound them.
void PaintSteps(TCanvas* c, int ox, int oy, int W, int H, TSknGradientStyle Style,
                const std::vector<TColor>& Steps, bool PaletteColors) {
  const int N = int(Steps.size());
  auto brush = [&](TColor rgb) {
    // In GDI a high byte of 0x02 marks a palette-relative RGB value, matched against the palette
    // selected into the canvas; the mask clears the old high byte first.
    c->Brush()->SetColor(PaletteColors ? TColor(0x02000000 | (rgb & 0xFFFFFF)) : rgb);
  };
  c->Brush()->SetStyle(vcl::bsSolid);
  c->Pen()->SetStyle(vcl::psClear);
  TRect B;
  // B is the seed a shape grows from: the whole area for bands, the centre for square and ellipse,
  // a corner for the rest. For gstTopRight and gstBottomLeft its edges are swapped, and it serves
  // as two corner points.
  switch (Style) {
    case gstHorizontal: case gstVertical: B = TRect(0, 0, W, H); break;
    case gstSquare: case gstElliptic: B = TRect(W / 2, H / 2, W / 2, H / 2); break;
    case gstTopLeft: case gstTopLeftDiagonal: B = TRect(0, 0, 1, 1); break;
    case gstTopRight: B = TRect(W, 1, W + 1, 0); break;
    case gstBottomLeft: B = TRect(1, H, 0, H + 1); break;
    case gstBottomRight: B = TRect(W, H, W + 1, H + 1); break;
    case gstTopRightDiagonal: B = TRect(W, 0, W + 1, 0); break;
    default: return;
  }
  B = TRect(B.Left + ox, B.Top + oy, B.Right + ox, B.Bottom + oy);
  if (Style == gstHorizontal) {
    for (int i = 0; i < N; ++i) {
      brush(Steps[i]);
      // Each band ends where the next one starts, so rounding leaves no gap: with W = 100 and N =
      // 16 the first bands cover 0 to 6 and 6 to 13, and the last ends at exactly 100.
      c->FillRect(TRect(B.Left + MulDiv(i, W, N), B.Top, B.Left + MulDiv(i + 1, W, N), B.Bottom));
    }
    return;
  }
  // Larger shapes first, so each smaller one lies on top.
  for (int i = N - 1; i >= 0; --i) {
    brush(Steps[i]);
    // The extent reaches the full W and H at i = N - 1, so a growing shape starts with the last
    // colour over the whole area and ends with Steps[0] at the seed.
    const int cx = MulDiv(i + 1, W, N), cy = MulDiv(i + 1, H, N);
    switch (Style) {
      case gstVertical:
        c->FillRect(TRect(B.Left, B.Top + MulDiv(i, H, N), B.Right, B.Top + MulDiv(i + 1, H, N)));
        break;
      case gstSquare: {
        const int a = cx / 2, b = cy / 2;
        c->Rectangle(B.Left - a, B.Top - b, B.Left + a + 2, B.Top + b + 2);
        break;
      }
      case gstElliptic: {
        // Half of W and H would leave the corners unpainted. For W = H = 100 an ellipse needs half
        // axes of about 70.7 to touch them, and dividing by 1.4 gives 71.
        const int a = Nearest(cx / 1.4), b = Nearest(cy / 1.4);
        c->Ellipse(B.Left - a, B.Top - b, B.Left + a, B.Top + b);
        break;
      }
      case gstTopLeft: c->Rectangle(B.Left, B.Top, B.Right + cx, B.Bottom + cy); break;
      case gstTopRight: c->Rectangle(B.Left - cx, B.Top + cy, B.Right, B.Bottom); break;
      case gstBottomLeft: c->Rectangle(B.Left + cx, B.Top - cy, B.Right, B.Bottom); break;
      case gstBottomRight: c->Rectangle(B.Left - cx, B.Top - cy, B.Right, B.Bottom); break;
      case gstTopLeftDiagonal: {
        // The doubling lets the slanted edge reach the far corner: at the last step it runs from
        // about (2W, 0) to (0, 2H) and so passes through (W, H). The left half of the
        // parallelogram lies outside the area.
        const int d1 = 2 * cx, d2 = 2 * cy;
        c->Polygon({{B.Left, B.Top}, {B.Left + d1, B.Top}, {B.Left, B.Bottom + d2},
                    {B.Left - d1, B.Bottom + d2}});
        break;
      }
      case gstTopRightDiagonal: {
        const int d1 = 2 * cx, d2 = 2 * cy;
        c->Polygon({{B.Right, B.Top}, {B.Right - d1, B.Top}, {B.Right, B.Bottom + d2},
                    {B.Right + d1, B.Bottom + d2}});
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// ---- Free routines

void SknFillColorList(TColor FromColor, TColor ToColor, Byte Count, bool First,
                      std::vector<TColor>* List) {
  if (!List || Count == 0) return;
  if (First) List->clear();
  const TColor from = vcl::ColorToRGB(FromColor), to = vcl::ColorToRGB(ToColor);
  const int fr = vcl::GetRValue(from), fg = vcl::GetGValue(from), fb = vcl::GetBValue(from);
  const int tr = vcl::GetRValue(to), tg = vcl::GetGValue(to), tb = vcl::GetBValue(to);
  // Going from red 0 to 255 with Count 4 gives 0, 85, 170, 255; without First the 0 is left out.
  // Handling k = 0 apart also keeps Count 1 from dividing by Count - 1 = 0.
  for (int k = First ? 0 : 1; k <= Count - 1; ++k) {
    if (k == 0) {
      List->push_back(vcl::RGB(fr, fg, fb));
      continue;
    }
    List->push_back(vcl::RGB(fr + MulDiv(k, tr - fr, Count - 1), fg + MulDiv(k, tg - fg, Count - 1),
                             fb + MulDiv(k, tb - fb, Count - 1)));
  }
}

void SknGradientFill(TCanvas* Canvas, const TRect& Rect, TSknGradientStyle Style, int ClipOffset,
                     Word Flags, vcl::HPALETTE Palette, const std::vector<TColor>* Steps) {
  if (!Canvas || !Steps || Steps->empty() || Rect.IsEmpty()) return;
  const int W = Rect.Width(), H = Rect.Height();
  // Our screens always have more than 8 bits per pixel, so the palette option is never
  // cancelled; palettes change no pixel on a true-colour canvas anyway.
  const bool usePalette = (Flags & sgfPalette) && Palette;
  // The bitmap's own size already bounds the shapes, so sgfClip and ClipOffset play no part on
  // this path.
  if (Flags & sgfOffscreen) {
    TBitmap offscreen(W, H);
    TCanvas* target = offscreen.Canvas();
    if (usePalette) {
      vcl::SelectPalette(target, Palette, false);
      vcl::RealizePalette(target);
    }
    PaintSteps(target, 0, 0, W, H, Style, *Steps, usePalette);
    if (usePalette) {
      vcl::SelectPalette(Canvas, Palette, false);
      vcl::RealizePalette(Canvas);
    }
    Canvas->Draw(Rect.Left, Rect.Top, &offscreen);
    return;
  }
  std::unique_ptr<FillClip> clip;
  if (Flags & sgfClip) {
    // Both words are read as unsigned, so the clip moves right and down: 0x00030005 shifts it by 5
    // across and 3 down, while the painted shapes keep their place.
    TRect r = Rect;
    if (ClipOffset != 0)
      vcl::OffsetRect(r, int(unsigned(ClipOffset) & 0xFFFF), int((unsigned(ClipOffset) >> 16) & 0xFFFF));
    clip = std::make_unique<FillClip>(Canvas, r);
  }
  if (usePalette) {
    vcl::SelectPalette(Canvas, Palette, false);
    vcl::RealizePalette(Canvas);
  }
  PaintSteps(Canvas, Rect.Left, Rect.Top, W, H, Style, *Steps, usePalette);
}

void SknGradientFillColors(TCanvas* Canvas, const TRect& Rect, TColor FromColor, int ClipOffset,
                           Word Flags, TSknGradientStyle Style, int Count, TColor ToColor) {
  std::vector<TColor> steps;
  // The cast keeps the low eight bits, so Count must lie in 1..255; with 256 the list stays empty
  // and nothing is painted.
  SknFillColorList(FromColor, ToColor, Byte(Count), true, &steps);
  vcl::HPALETTE palette = (Flags & sgfPalette) ? SknCreatePaletteFromList(&steps) : nullptr;
  try {
    SknGradientFill(Canvas, Rect, Style, ClipOffset, Flags, palette, &steps);
  } catch (...) {
    if (palette) vcl::DeleteObject(palette);
    throw;
  }
  if (palette) vcl::DeleteObject(palette);
}

// ---- TSknGradient

TSknGradient::TSknGradient() {
  SknRegisterGradientClass();
  BuildSteps();
}

TSknGradient::~TSknGradient() {
  if (palette_) vcl::DeleteObject(palette_);
}

// In list mode the step count is shared out among the n colours: 16 steps over 3 colours give s =
// 5, so the first segment adds 5 steps and the second 4, 9 in all. With fewer than two colours
// steps_ stays empty, and SknGradientFill then paints nothing.
void TSknGradient::BuildSteps() {
  if (palette_ && vcl::DeleteObject(palette_)) palette_ = nullptr;
  steps_.clear();
  if (twoColors_) {
    SknFillColorList(color_, endColor_, colorCount_, true, &steps_);
  } else if (colorList_.size() >= 2) {
    const int n = int(colorList_.size());
    const Byte s = Byte(colorCount_ / n);
    SknFillColorList(colorList_[0], colorList_[1], s, true, &steps_);
    for (int i = 1; i <= n - 2; ++i)
      SknFillColorList(colorList_[i], colorList_[i + 1], s, false, &steps_);
  }
  if (paletteRealize_) palette_ = SknCreatePaletteFromList(&steps_);
}

void TSknGradient::Change() {
  BuildSteps();
  TSknObject::Change();
}

void TSknGradient::SetColorCount(TSknColorCount Value) {
  // A value outside 2..236 is ignored, not clamped, and the old count stays.
  if (Value < kMinColors || Value > kMaxColors || Value == colorCount_) return;
  colorCount_ = Value;
  Change();
}

void TSknGradient::SetColor(TColor Value) {
  if (Value == color_) return;
  color_ = Value;
  Change();
}

void TSknGradient::SetEndColor(TColor Value) {
  if (Value == endColor_) return;
  endColor_ = Value;
  Change();
}

void TSknGradient::SetPaletteRealize(bool Value) {
  if (Value == paletteRealize_) return;
  paletteRealize_ = Value;
  Change();
}

void TSknGradient::SetStyle(TSknGradientStyle Value) {
  if (Value == style_) return;
  style_ = Value;
  Change();
}

void TSknGradient::SetTwoColors(bool Value) {
  if (Value == twoColors_) return;
  twoColors_ = Value;
  Change();
}

void TSknGradient::SetColorList(const std::vector<TColor>& Value) {
  if (Value == colorList_) return;
  colorList_ = Value;
  Change();
}

void TSknGradient::RealizePalette(TCanvas* Canvas) {
  if (!paletteRealize_ || !Canvas) return;
  vcl::SelectPalette(Canvas, palette_, false);
  vcl::RealizePalette(Canvas);
}

void TSknGradient::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSknGradient*>(Source);
  if (!other) {
    TSknObject::Assign(Source);
    return;
  }
  BeginUpdate();
  // steps_ and palette_ are left out of the copy: the destructor deletes the palette handle, so
  // two gradients must not share one.
  colorCount_ = other->colorCount_;
  color_ = other->color_;
  style_ = other->style_;
  endColor_ = other->endColor_;
  paletteRealize_ = other->paletteRealize_;
  twoColors_ = other->twoColors_;
  colorList_ = other->colorList_;
  EndUpdate(true);
}

std::string TSknGradient::GetDisplayText() {
  const int s = int(style_);
  std::string text = s >= 0 && s <= gstTopRightDiagonal ? kStyleNames[s] : "";
  text += ", Col: " + std::to_string(colorCount_);
  text += twoColors_ ? ", 2 col mode" : ", mult. col mode";
  return text;
}

void TSknGradient::DefineProperties(vcl::TFiler* Filer) {
  TSknObject::DefineProperties(Filer);
  Filer->DefineProperty(
      "ColorList",
      [this](vcl::TReader* Reader) {
        // Read everything first, so a broken list leaves the gradient as it was.
        std::vector<TColor> colors;
        Reader->ReadListBegin();
        while (!Reader->EndOfList()) {
          const long long v = Reader->ReadInteger();
          if (v < -2147483648LL || v > 2147483647LL)
            throw vcl::EReadError("Invalid colour " + std::to_string(v) + " in ColorList");
          colors.push_back(TColor(v));
        }
        Reader->ReadListEnd();
        BeginUpdate();
        colorList_ = std::move(colors);
        EndUpdate(true);
      },
      [this](vcl::TWriter* Writer) {
        Writer->WriteListBegin();
        for (TColor c : colorList_) Writer->WriteInteger(c);
        Writer->WriteListEnd();
      },
      !colorList_.empty());
}

void SknRegisterGradientClass() {
  // The lambda runs on the first call alone, so each constructor can call this function and the
  // class is still registered once.
  static const bool done = [] {
    using G = TSknGradient;
    using stored::Color;
    using stored::Enum;
    using stored::Ordinal;
    std::vector<std::string> styles(std::begin(kStyleIdents), std::end(kStyleIdents));
    // The defaults given here (16, clBlue, clBlack, 0, gstVertical, 1) repeat the member
    // initialisers of TSknGradient, so both have to change together.
    vcl::RegisterClass(
        "TSknGradient", "", nullptr,
        {Ordinal<G>("ColorCount", vcl::pkInteger, 16, kMinColors, kMaxColors,
                    [](G* g) -> long long { return g->ColorCount(); },
                    [](G* g, long long v) { g->SetColorCount(TSknColorCount(v)); }),
         Color<G>("Color", vcl::clBlue, [](G* g) -> long long { return g->Color(); },
                  [](G* g, long long v) { g->SetColor(TColor(v)); }),
         Color<G>("EndColor", vcl::clBlack, [](G* g) -> long long { return g->EndColor(); },
                  [](G* g, long long v) { g->SetEndColor(TColor(v)); }),
         Ordinal<G>("PaletteRealize", vcl::pkBoolean, 0, 0, 1,
                    [](G* g) -> long long { return g->PaletteRealize(); },
                    [](G* g, long long v) { g->SetPaletteRealize(v != 0); }),
         Enum<G>("Style", gstVertical, styles, [](G* g) -> long long { return g->Style(); },
                 [](G* g, long long v) { g->SetStyle(TSknGradientStyle(v)); }),
         Ordinal<G>("TwoColors", vcl::pkBoolean, 1, 0, 1,
                    [](G* g) -> long long { return g->TwoColors(); },
                    [](G* g, long long v) { g->SetTwoColors(v != 0); })});
    return true;
  }();
  (void)done;
}

}  // namespace korvane::widgets
