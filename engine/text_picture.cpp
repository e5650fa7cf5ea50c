// MakeTxtBmp: a text rendered into a bitmap for a texture, in bold letters without smoothed
// edges on black, which is the picture's transparent colour: the lines centred one under the
// other, optionally with a drop shadow and a picture showing through the letters.
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine {

namespace {

constexpr vcl::TColor Black = 0;
constexpr vcl::TColor NearBlack = 0x101010;  // stands in for black, which is transparent

std::string trimmed(const std::string& s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cr = text.find('\r', start);
    lines.push_back(trimmed(text.substr(start, cr == std::string::npos ? std::string::npos
                                                                        : cr - start)));
    if (cr == std::string::npos) return lines;
    start = cr + 1;
  }
}

void setTextFont(vcl::TCanvas& canvas, const std::string& face, int32_t size, vcl::TColor colour) {
  vcl::TFont& font = *canvas.Font();
  font.SetName(face);
  font.SetSize(size);
  font.SetColor(colour);
  font.SetStyle({vcl::fsBold});
  font.SetCharset(vcl::DEFAULT_CHARSET);
  font.SetPitch(vcl::fpDefault);
  font.SetQuality(vcl::fqNonAntialiased);
}

// A black picture of the given size and format.
void blacken(vcl::TBitmap& b, int w, int h) {
  b.Canvas()->Brush()->SetColor(Black);
  b.Canvas()->Brush()->SetStyle(vcl::bsSolid);
  b.SetSize(w, h);
  b.Canvas()->FillRect(vcl::TRect(0, 0, w, h));
}

// Each line centred across the picture at y = LineHeight * i + DY, shifted by DX.
void drawLines(vcl::TBitmap& b, const std::vector<std::string>& lines, int lineHeight, int dx,
               int dy) {
  vcl::TCanvas& c = *b.Canvas();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int x = int(std::nearbyint((b.Width() - c.TextWidth(lines[i])) / 2.0));
    c.TextOut(x + dx, lineHeight * int(i) + dy, lines[i]);
  }
}

}  // namespace

bool TEngine::MakeTxtBmp(const TTextInfo& TextInfo, vcl::TBitmap& Bitmap) {
  try {
    const vcl::TColor fontColour = TextInfo.FontColour == 0 ? NearBlack : TextInfo.FontColour;
    const vcl::TColor shadowColour =
        TextInfo.ShadowColour == 0 ? NearBlack : TextInfo.ShadowColour;
    const int offset = std::abs(TextInfo.ShadowOffset);

    Bitmap.Canvas()->Brush()->SetColor(Black);
    setTextFont(*Bitmap.Canvas(), TextInfo.FontName, TextInfo.Size, fontColour);
    Bitmap.SetTransparent(true);
    Bitmap.SetTransparentColor(Black);

    const std::vector<std::string> lines = splitLines(TextInfo.Text);
    int w = 0, h = 0;
    for (const std::string& line : lines) {
      const vcl::TPoint extent = Bitmap.Canvas()->TextExtent(line);
      if (extent.X > w || h == 0) {
        w = std::max(w, extent.X);
        h = extent.Y;
      }
    }
    int width = NextPowerOfTwo(std::max(1, w + offset));
    int height = NextPowerOfTwo(std::max(1, (h + offset) * int(lines.size())));
    if (DeviceCaps.MaxTextureWidth > 0) width = std::min(width, int(DeviceCaps.MaxTextureWidth));
    if (DeviceCaps.MaxTextureHeight > 0)
      height = std::min(height, int(DeviceCaps.MaxTextureHeight));
    blacken(Bitmap, std::max(width, Bitmap.Width()), std::max(height, Bitmap.Height()));
    const int bw = Bitmap.Width(), bh = Bitmap.Height();

    if (offset == 0) {
      drawLines(Bitmap, lines, h, 0, 0);
    } else {
      vcl::TBitmap shadow;
      shadow.SetPixelFormat(vcl::pf16bit);
      blacken(shadow, bw, bh);
      setTextFont(*shadow.Canvas(), TextInfo.FontName, TextInfo.Size, shadowColour);
      drawLines(shadow, lines, h, offset, 1);
      drawLines(Bitmap, lines, h, 0, 0);
      shadow.Canvas()->Draw(0, 0, &Bitmap);  // the letters over their shadow
      Bitmap.Canvas()->Draw(0, 0, &shadow);
    }

    if (TextInfo.Picture) {
      vcl::TBitmap picture;
      picture.SetPixelFormat(vcl::pf16bit);
      blacken(picture, bw, bh);
      picture.Canvas()->StretchDraw(vcl::TRect(0, 0, bw, bh), TextInfo.Picture);
      // The letters let the picture through; everything else of the text covers it.
      Bitmap.SetTransparentColor(fontColour);
      picture.Canvas()->Draw(0, 0, &Bitmap);
      Bitmap.Canvas()->Draw(0, 0, &picture);
      Bitmap.SetTransparent(true);
      Bitmap.SetTransparentColor(Black);
    }
    return true;
  } catch (const std::exception&) {
    ShowMessage("Exception MakeTxtBmp");
    return false;
  }
}

}  // namespace korvane::engine
