// MakeTxtBmp of the older build: lines centred one under the other at the bitmap's own size (no
// power of two), the shadow 2 pixels right of and 1 below the letters.
#include "d3d8/text_bitmap.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "d3d8/engine.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

namespace {

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

// A colour equal to the key would come out transparent: drawn one step off it.
vcl::TColor offKey(vcl::TColor c) { return c == TextKeyColour ? TextKeyColour + 1 : c; }

// The font of a LOGFONT of weight 700 drawn without smoothed edges.
void setFont(vcl::TCanvas& canvas, const std::string& face, int32_t size, vcl::TColor colour) {
  vcl::TFont& font = *canvas.Font();
  font.SetName(face);
  font.SetSize(size);
  font.SetColor(colour);
  font.SetStyle({vcl::fsBold});
  font.SetCharset(vcl::DEFAULT_CHARSET);
  font.SetQuality(vcl::fqNonAntialiased);
}

void fillKey(vcl::TBitmap& b) {
  b.Canvas()->Brush()->SetColor(TextKeyColour);
  b.Canvas()->Brush()->SetStyle(vcl::bsSolid);
  b.Canvas()->FillRect(vcl::TRect(0, 0, b.Width(), b.Height()));
}

// Line i centred across the bitmap (halves rounded to even), shifted by dx, at y = i * h + dy.
void drawLines(vcl::TBitmap& b, const std::vector<std::string>& lines, int h, int dx, int dy) {
  vcl::TCanvas& c = *b.Canvas();
  c.Brush()->SetStyle(vcl::bsClear);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int x = int(std::nearbyint((b.Width() - c.TextWidth(lines[i])) / 2.0));
    c.TextOut(x + dx, int(i) * h + dy, lines[i]);
  }
  c.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace

std::vector<std::string> TextLines(const std::string& Text) {
  if (Text.find('\r') == std::string::npos) return {Text};
  std::vector<std::string> lines;
  std::string rest = Text;
  for (;;) {
    const std::size_t cr = rest.find('\r');
    if (cr == std::string::npos) {
      lines.push_back(rest);
      return lines;
    }
    lines.push_back(trimmed(rest.substr(0, cr)));
    rest = trimmed(rest.substr(cr + 1));
  }
}

void TEngine::MakeTxtBmp(const TTextInfo& Info, vcl::TBitmap& Bitmap) {
  try {
    Bitmap.Canvas()->Brush()->SetColor(TextKeyColour);
    setFont(*Bitmap.Canvas(), Info.FontName, Info.Size, offKey(Info.Color));
    Bitmap.SetTransparent(true);
    Bitmap.SetTransparentColor(TextKeyColour);

    const std::vector<std::string> lines = TextLines(Info.Text);
    int W = -1, h = 0;
    for (const std::string& line : lines) {
      const vcl::TPoint extent = Bitmap.Canvas()->TextExtent(line);
      if (extent.X > W) {
        W = extent.X;
        h = extent.Y;
      }
    }
    W = std::max(W, 0);
    const int H = int(lines.size()) * h;

    if (Info.Shadow) {
      vcl::TBitmap t(W + 2, H + 2, vcl::pf16bit);
      fillKey(t);
      setFont(*t.Canvas(), Info.FontName, Info.Size, offKey(Info.ShadowColor));
      drawLines(t, lines, h, 2, 1);
      Bitmap.SetSize(std::max(Bitmap.Width(), W + 2), std::max(Bitmap.Height(), H + 2));
      fillKey(Bitmap);
      drawLines(Bitmap, lines, h, 0, 0);
      t.Canvas()->Draw(0, 0, &Bitmap);  // the letters over their shadow
      Bitmap.Canvas()->Draw(0, 0, &t);
    } else {
      Bitmap.SetSize(std::max(Bitmap.Width(), W), std::max(Bitmap.Height(), H));
      fillKey(Bitmap);
      drawLines(Bitmap, lines, h, 0, 0);
    }

    if (Info.FillPicture) {
      const int bw = Bitmap.Width(), bh = Bitmap.Height();
      vcl::TBitmap p(bw, bh, Bitmap.PixelFormat());
      p.Canvas()->StretchDraw(vcl::TRect(0, 0, bw, bh), Info.FillPicture);
      // The letters let the picture through; every other pixel keeps its colour.
      Bitmap.SetTransparentColor(offKey(Info.Color));
      p.Canvas()->Draw(0, 0, &Bitmap);
      Bitmap.Assign(&p);
      Bitmap.SetTransparentColor(TextKeyColour);
      Bitmap.SetTransparent(true);
    }
  } catch (const std::exception&) {
    vcl::ShowMessage("Exception MakeTxtBmp");
  }
}

}  // namespace korvane::d3d8
