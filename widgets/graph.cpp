/*
 * Draws bevels, frames, borders and arrows, and works out rectangles, colours, window positions
 * and text pieces. The bevel, shadow frame and border routines take Rect by reference and move its
 * edges as they draw, so the caller goes on with what is left of it. The bevel and shadow frame
 * routines also change the canvas's pen and brush without putting the earlier settings back.
 */
#include "widgets/graph.h"

#include <algorithm>
#include <cmath>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"

namespace korvane::widgets {

using vcl::TPoint;
using vcl::UINT;

int SknColorCount(std::uint8_t Code) {
  switch (Code) {
    case 1: return 64;
    case 2: return 128;
    case 3: return 256;
    default: return 0;
  }
}

bool SknDrawBevel(TCanvas* Canvas, TRect& Rect, TSknBevelStyle Style, int Width, TColor ShadowColor,
                  TColor LightColor) {
  if (Width == 0 || Style <= bvNone || Style >= bvShadow) return false;
  TColor c1 = 0, c2 = 0;  // bvNormal: both black
  // c1 colours the bottom and right edges, c2 the top and left ones, so a lowered bevel has its
  // shadow at the top left.
  if (Style == bvLowered || Style == bvFrameLowered) { c1 = LightColor; c2 = ShadowColor; }
  if (Style == bvRaised || Style == bvFrameRaised) { c1 = ShadowColor; c2 = LightColor; }
  const int w = Width;
  TRect& r = Rect;

  if (Style == bvFrameLowered || Style == bvFrameRaised) {
    for (int i = 0; i < w; ++i) {
      Canvas->Brush()->SetColor(c1);
      Canvas->FrameRect(TRect(r.Left + i + 1, r.Top + i + 1, r.Right, r.Bottom));
      Canvas->Brush()->SetColor(c2);
      Canvas->FrameRect(TRect(r.Left, r.Top, r.Right - i - 1, r.Bottom - i - 1));
    }
    // The two frames of a pass lie one pixel apart, so the ring is w + 1 pixels thick on each
    // side: a width of 1 takes 2 pixels.
    r = TRect(r.Left + w + 1, r.Top + w + 1, r.Right - w - 1, r.Bottom - w - 1);
    return true;
  }

  // Pen lines need the last row itself, not the excluded edge, so Bottom moves in here and is
  // moved back at the end. Rect (0, 0, 10, 10) ends as (1, 1, 9, 9) for width 1 and as (2, 2, 8,
  // 8) for width 2.
  r.Bottom -= 1;
  if (w == 1) {
    r.Right -= 1;
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(vcl::psSolid);
    Canvas->Pen()->SetColor(c2);
    Canvas->Polyline({{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Top}});
    Canvas->Pen()->SetColor(c1);
    Canvas->Polyline({{r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}});
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  } else {
    TRect inner(r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
    Canvas->Pen()->SetStyle(vcl::psClear);
    Canvas->Brush()->SetStyle(vcl::bsSolid);
    Canvas->Brush()->SetColor(c1);
    Canvas->Polygon({{r.Left, r.Bottom + 1},
                     {inner.Left, inner.Bottom},
                     {inner.Right, inner.Bottom},
                     {inner.Right, inner.Top},
                     {r.Right, r.Top},
                     {r.Right, r.Bottom + 1}});
    inner.Right -= 1;
    Canvas->Brush()->SetColor(c2);
    Canvas->Polygon({{r.Left, r.Bottom}, {inner.Left, inner.Bottom}, {inner.Left, inner.Top},
                     {inner.Right, inner.Top}, {r.Right - 1, r.Top}, {r.Left, r.Top}});
    Canvas->Pen()->SetStyle(vcl::psSolid);
    r = TRect(r.Left + w, r.Top + w, r.Right - w - 1, r.Bottom - w);
  }
  r.Right += 1;
  r.Bottom += 1;
  return true;
}

bool SknDrawShadowFrame(TCanvas* Canvas, TRect& Rect, TColor FrameColor, bool Transparent,
                        int FrameCount, int ShadowWidth, TColor CornerColor, TColor ShadowColor) {
  const int s = ShadowWidth;
  TRect& r = Rect;
  Canvas->Brush()->SetStyle(vcl::bsSolid);
  Canvas->Pen()->SetStyle(vcl::psClear);
  Canvas->Brush()->SetColor(ShadowColor);
  // The strips start s pixels in from the top and left, which leaves two unshadowed squares for
  // CornerColor or the old background. Rect (0, 0, 100, 50) with a shadow of 4 and one frame ends
  // as (1, 1, 95, 45).
  Canvas->FillRect(TRect(r.Right - s, r.Top + s, r.Right, r.Bottom));
  Canvas->FillRect(TRect(r.Left + s, r.Bottom - s, r.Right, r.Bottom));
  if (!Transparent) {
    Canvas->Brush()->SetColor(CornerColor);
    Canvas->FillRect(TRect(r.Right - s, r.Top, r.Right, r.Top + s));
    Canvas->FillRect(TRect(r.Left, r.Bottom - s, r.Left + s, r.Bottom));
  }
  r = TRect(r.Left, r.Top, r.Right - s, r.Bottom - s);
  Canvas->Brush()->SetColor(FrameColor);
  for (int i = 0; i < FrameCount; ++i) {
    Canvas->FrameRect(r);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  Canvas->Pen()->SetStyle(vcl::psSolid);
  Canvas->Pen()->SetWidth(1);
  return true;
}

int SknBorderStyleWidth(TSknBorderStyle Style) {
  switch (Style) {
    case lsNone: return 0;
    case lsSingle: case lsSingleRaised: case lsSingleLowered: return 1;
    default: return 2;
  }
}

bool SknDrawBorder(TCanvas* Canvas, TRect& Rect, TSknBorderStyle Style, UINT ExtraFlags) {
  using namespace vcl;  // the BDR_, EDGE_ and BF_ flags
  // BF_ADJUST makes DrawEdge shrink r on the sides it drew, so a second call draws inside the
  // first.
  const UINT x = ExtraFlags | BF_ADJUST;
  TRect& r = Rect;
  switch (Style) {
    case lsNone: break;
    case lsSingle:
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_SOFT | BF_TOPLEFT);
      DrawEdge(Canvas, r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
      break;
    case lsLowered: DrawEdge(Canvas, r, EDGE_SUNKEN, x | BF_SOFT | BF_RECT); break;
    case lsRaised: DrawEdge(Canvas, r, EDGE_RAISED, x | BF_SOFT | BF_RECT); break;
    case lsRaisedspb:
    case lsRaisedExt:
      DrawEdge(Canvas, r, BDR_RAISEDOUTER, x | BF_SOFT | BF_RECT);
      DrawEdge(Canvas, r, BDR_RAISEDINNER, BF_ADJUST | BF_BOTTOMRIGHT);
      // lsRaisedExt gives back the top and left pixel: a 20 by 20 Rect at the origin ends as (0,
      // 0, 18, 18), with lsRaisedspb as (1, 1, 18, 18).
      if (Style == lsRaisedExt) { r.Top -= 1; r.Left -= 1; }
      break;
    case lsLoweredspb:
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT);
      DrawEdge(Canvas, r, BDR_SUNKENINNER, x | BF_TOPLEFT);
      break;
    case lsLoweredExt:
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT);
      DrawEdge(Canvas, r, BDR_SUNKENINNER, BF_ADJUST | BF_TOPLEFT);
      r.Right -= 1;
      r.Bottom -= 1;
      break;
    case lsFrameInset: DrawEdge(Canvas, r, EDGE_ETCHED, x | BF_RECT); break;
    case lsFrameOffset:
      DrawEdge(Canvas, r, BDR_RAISEDINNER, x | BF_RECT);
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT);
      break;
    case lsWindowBorder:
      DrawEdge(Canvas, r, BDR_RAISEDOUTER, x | BF_BOTTOMRIGHT);
      // The first call drew and adjusted just the bottom and right, so the top and left are moved
      // in by hand before the inner edge.
      r.Top += 1;
      r.Left += 1;
      DrawEdge(Canvas, r, BDR_RAISEDINNER, x | BF_RECT);
      break;
    case lsSingleRaised: DrawEdge(Canvas, r, BDR_RAISEDINNER, x | BF_RECT); break;
    case lsSingleLowered: DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT); break;
    case lsDoubleRaised:
      DrawEdge(Canvas, r, BDR_RAISEDINNER, x | BF_RECT);
      DrawEdge(Canvas, r, BDR_RAISEDINNER, x | BF_RECT);
      break;
    case lsDoubleLowered:
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT);
      DrawEdge(Canvas, r, BDR_SUNKENOUTER, x | BF_RECT);
      break;
  }
  return true;
}

void SknDrawArrow(TCanvas* Canvas, int X, int Y, bool Enabled, bool Down, TColor Color, int Size) {
  if (Size < 2 || Size > 15) return;
  // A disabled arrow is a highlight copy one pixel down and right with the grey arrow over it.
  // Passing true for Enabled ends the recursion after one level.
  if (!Enabled) SknDrawArrow(Canvas, X + 1, Y + 1, true, Down, vcl::clHighlightText, Size);
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(vcl::psSolid);
  Canvas->Pen()->SetColor(Enabled ? Color : vcl::clGrayText);
  if (Down) {
    // LineTo leaves out its end point, so Size 4 gives rows of 7, 5 and 3 pixels, and the single
    // pixel of the tip is set after the loop.
    for (int i = 0; i <= Size - 2; ++i) {
      Canvas->MoveTo(X + i, Y + i);
      Canvas->LineTo(X + 2 * Size - i - 1, Y + i);
    }
    Canvas->SetPixels(X + Size - 1, Y + Size - 1, Enabled ? Color : vcl::clGrayText);
  } else {
    int d = X + Size / 2;
    for (int i = 0; i <= Size - 1; ++i) {
      Canvas->MoveTo(d - i, Y + i);
      Canvas->LineTo(d + i + 1, Y + i);
    }
  }
}

TRect SknAlignRect(TSknAlignment Alignment, const TRect& Inner, const TRect& Outer) {
  int w = Inner.Width(), h = Inner.Height(), W = Outer.Width(), H = Outer.Height();
  // The enum lists the nine places row by row: agCenterRight is 5, so row 1 and column 2. A 20 by
  // 10 Inner in a 100 by 50 Outer then gets dx = 80 and dy = 20. Inner's own position is not used.
  int row = int(Alignment) / 3, col = int(Alignment) % 3;
  int dy = row == 0 ? 0 : row == 1 ? (H - h) / 2 : H - h;
  int dx = col == 0 ? 0 : col == 1 ? (W - w) / 2 : W - w;
  return vcl::Bounds(Outer.Left + dx, Outer.Top + dy, w, h);
}

TColor SknBlendColor(TColor FromColor, TColor ToColor, int Step, int Steps) {
  // Tested by hand, since the division below is done in double and would give an infinity or NaN
  // instead of raising.
  if (Steps == 0) throw vcl::EZeroDivide("Floating point division by zero");
  TColor from = vcl::ColorToRGB(FromColor), to = vcl::ColorToRGB(ToColor);
  auto channel = [&](int shift) {
    int f = (from >> shift) & 0xFF, t = (to >> shift) & 0xFF;
    // The fraction is cut off: step 1 of 3 from 200 to 100 gives 166.67 and so 166. Keep Step
    // within 0..Steps, as the mask wraps values outside 0..255.
    return int(std::trunc(double(Step) * (t - f) / Steps + f)) & 0xFF;
  };
  return vcl::RGB(channel(0), channel(8), channel(16));
}

// The caller owns the returned palette and has to delete it. Channels are read straight from the
// list, so system colours must be resolved to RGB beforehand.
vcl::HPALETTE SknCreatePaletteFromList(const std::vector<TColor>* Colors) {
  if (!Colors || Colors->empty()) return nullptr;
  std::vector<vcl::TPaletteEntry> entries;
  for (TColor c : *Colors)
    entries.push_back({std::uint8_t(vcl::GetRValue(c)), std::uint8_t(vcl::GetGValue(c)),
                       std::uint8_t(vcl::GetBValue(c)), vcl::PC_NOCOLLAPSE});
  return vcl::CreatePalette(0x300, entries);
}

void SknFillBitmap(TBitmap* Bitmap, const TRect& Rect, TColor Color) {
  if (!Bitmap || Rect.IsEmpty()) return;
  Bitmap->SetSize(Rect.Width(), Rect.Height());
  Bitmap->Canvas()->Brush()->SetColor(Color);
  Bitmap->Canvas()->FillRect(TRect(0, 0, Rect.Width(), Rect.Height()));
}

void SknCopyBitmapSize(const TBitmap* Source, TBitmap* Dest) {
  if (!Source || !Dest) return;
  Dest->SetSize(Source->Width(), Source->Height());
}

void SknIconToBitmap(TBitmap* Bitmap, TIcon* Icon, TColor BackColor) {
  if (!Bitmap || !Icon) return;
  Bitmap->SetSize(Icon->Width(), Icon->Height());
  Bitmap->Canvas()->Brush()->SetColor(BackColor);
  Bitmap->Canvas()->FillRect(TRect(0, 0, Icon->Width(), Icon->Height()));
  Bitmap->Canvas()->Draw(0, 0, Icon);
}

TRect SknScreenRect() { return TRect(0, 0, vcl::Screen->Width(), vcl::Screen->Height()); }

TRect SknReferenceRect(TSknDlgPosRel Rel) {
  vcl::TCustomForm* form = nullptr;
  switch (Rel) {
    case brScreenWorkArea:
      return vcl::Bounds(vcl::Screen->WorkAreaLeft(), vcl::Screen->WorkAreaTop(),
                         vcl::Screen->WorkAreaWidth(), vcl::Screen->WorkAreaHeight());
    case brMainForm: form = vcl::Application->MainForm(); break;
    case brActiveWindow: form = vcl::Screen->ActiveForm(); break;
    case brScreen: break;
  }
  // form is null for brScreen and when there is no main or active form; the whole screen is used
  // then.
  return form ? form->BoundsRect() : SknScreenRect();
}

void SknPlaceWindow(vcl::HWND Wnd, const TRect& Area, TSknDlgPosition Position) {
  vcl::TWinControl* window = vcl::FindControl(Wnd);
  if (!window) return;
  const int w = window->Width(), h = window->Height();
  const int cx = Area.Left + (Area.Width() - w) / 2, cy = Area.Top + (Area.Height() - h) / 2;
  int x = Area.Left, y = Area.Top;
  switch (Position) {
    case bpCustom: case bpTopLeft: break;
    case bpTopCenter: x = cx; break;
    case bpTopRight: x = Area.Right - w; break;
    case bpCenterLeft: y = cy; break;
    case bpCenter: x = cx; y = cy; break;
    case bpCenterRight: x = Area.Right - w; y = cy; break;
    case bpBottomLeft: y = Area.Bottom - h; break;
    case bpBottomCenter: x = cx; y = Area.Bottom - h; break;
    case bpBottomRight: x = Area.Right - w; y = Area.Bottom - h; break;
  }
  // Kept on the desktop, which here is the screen with its origin at (0, 0).
  const TRect desktop = SknScreenRect();
  // The left and top limits come last and so win for a window larger than the screen: centred,
  // 2000 wide on a 1920 screen, x goes from -40 to -80 and then to 0.
  if (y + h > desktop.Height()) y = desktop.Height() - h;
  if (x + w > desktop.Width()) x = desktop.Width() - w;
  x = std::max(x, desktop.Left);
  y = std::max(y, desktop.Top);
  window->SetBounds(x, y, w, h);
}

// The pointer refers to the buffer of S, so it is valid just while S lives unchanged.
const char* SknTextPointer(const std::string& S) { return S.empty() ? nullptr : S.c_str(); }

std::string SknCopyText(const std::string& S, int Start, int Count) {
  // A Start below 1 is raised without shortening Count. The next test also keeps substr from
  // throwing for a start past the end; "gradient" with Start 3 and Count 4 gives "adie".
  if (Start < 1) Start = 1;
  if (Count <= 0 || Start > int(S.size())) return "";
  return S.substr(std::size_t(Start - 1), std::size_t(Count));
}

void SknInsertText(const std::string& Source, std::string& S, int Index) {
  // The upper limit, size + 1, appends: inserting "ab" into "xyz" gives "xabyz" at 2 and "xyzab"
  // at 4.
  Index = std::clamp(Index, 1, int(S.size()) + 1);
  S.insert(std::size_t(Index - 1), Source);
}

}  // namespace korvane::widgets
