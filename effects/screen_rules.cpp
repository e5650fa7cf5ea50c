/*
 * Computes where sprites, joined text-and-picture bitmaps and font glyphs go, and how a text
 * fades, as plain arithmetic that keeps no state between calls. Offsets from SpriteAnchorOffset
 * are meant to be passed on to SpriteBounds, and the Advance from FontMetrics is the pen step
 * LayoutFontLines takes. The fade is the one calculation that spans frames, so its caller holds
 * FadeAlpha and passes it back in each time.
 */
#include "effects/screen_rules.h"

#include <algorithm>
#include <cmath>

namespace korvane::engine {

bool SpriteAnchorOffset(uint8_t Placement, float W, float H, float Sx, float Sy, float& Dx,
                        float& Dy) {
  // Scaling comes first, so the offsets are in screen units: placement 12 with a 64 x 32 frame at
  // scale 0.5 gives (-16, -16).
  const float w = W * Sx, h = H * Sy;
  switch (Placement) {
    case 1: Dx = -w / 2, Dy = -h / 2; return true;
    case 2:
    case 13: Dx = -w / 2, Dy = 0; return true;
    case 4: Dx = -w, Dy = -h / 2; return true;
    case 5: Dx = 0, Dy = -h / 2; return true;
    case 6: Dx = 0, Dy = 0; return true;
    case 7: Dx = 0, Dy = -h; return true;
    case 9: Dx = -w, Dy = -h; return true;
    case 10: Dx = -w, Dy = 0; return true;
    case 12: Dx = -w / 2, Dy = -h; return true;
    default: return false;
  }
}

TSpriteBounds SpriteBounds(float X, float Y, float AnchorX, float AnchorY, float MaxW, float MaxH,
                           float Sx, float Sy) {
  TSpriteBounds b;
  b.Left = X + AnchorX;
  b.Top = Y + AnchorY;
  b.Right = b.Left + std::nearbyint(MaxW * Sx);
  b.Bottom = b.Top + std::nearbyint(MaxH * Sy);
  return b;
}

void ScreenTextFade(double Age, double Duration, int32_t FadeStep, double TimeStep,
                    float& FadeAlpha, int32_t& Alpha) {
  if (!ScreenTextExpired(Age, Duration)) return;
  if (FadeStep < 0 && FadeAlpha >= 0) {
    // FadeAlpha keeps the fraction between frames; stepping the rounded Alpha instead would lose
    // steps under half a unit and never fade.
    FadeAlpha = std::clamp(float(FadeAlpha + double(FadeStep) * TimeStep), 0.0f, 255.0f);
    Alpha = int32_t(std::nearbyint(FadeAlpha));
  } else {
    Alpha = 0;
  }
}

TPicturePlacement PlacePictureBesideText(uint8_t Placement, int32_t TextW, int32_t TextH,
                                         int32_t PicW, int32_t PicH) {
  TPicturePlacement p;
  switch (Placement) {
    case 4:  // right of the text
      p.Width = TextW + PicW;
      p.Height = std::max(TextH, PicH);
      p.PictureX = p.Width - PicW;
      // Only the picture is centred here; beside a taller picture the text stays at the top, its
      // offsets left at 0.
      p.PictureY = (p.Height - PicH) / 2;
      break;
    case 5:  // left of the text
      p.Width = PicW + TextW;
      p.Height = std::max(PicH, TextH);
      p.TextX = PicW;
      p.TextY = (p.Height - TextH) / 2;
      break;
    case 13:  // above the text
      p.Width = std::max(PicW, TextW);
      p.Height = PicH + TextH;
      p.TextX = (p.Width - TextW) / 2;
      p.TextY = PicH;
      break;
    default:  // below the text
      p.Width = std::max(TextW, PicW);
      p.Height = TextH + PicH;
      p.PictureX = (p.Width - PicW) / 2;
      p.PictureY = p.Height - PicH;
      break;
  }
  return p;
}

TFontMetrics FontMetrics(int32_t TextureWidth, int32_t TextureHeight, float AdvanceFactor) {
  TFontMetrics m;
  m.CellWidth = float(TextureWidth) / 16.0f;
  m.GlyphHeight = 0.98f * float(TextureHeight) / 16.0f;
  m.Advance = m.CellWidth * AdvanceFactor;
  return m;
}

TGlyphCoords FontGlyphCoords(uint8_t Code) {
  const float column = float(Code & 15), row = float(Code >> 4);
  // Code 65 is column 1, row 4: U 0.0625 to 0.125, V 0.25 to 0.31125.
  return {column / 16.0f, (column + 1.0f) / 16.0f, row / 16.0f, (row + 0.98f) / 16.0f};
}

std::vector<TFontLine> LayoutFontLines(const std::string& Text, float X, float Advance,
                                       float ViewportWidth, bool Centred) {
  std::vector<TFontLine> lines(1);
  auto startOf = [&](float penX) {
    if (!Centred) return int32_t(std::nearbyint(X));
    const float start = std::nearbyint((ViewportWidth - std::nearbyint(penX)) / 2.0f);
    return start < 0 ? 0 : int32_t(start);
  };
  float penX = X;
  bool breakPending = false;
  float breakX = 0;
  std::size_t breakAt = 0;
  for (std::size_t p = 0; p < Text.size(); ++p) {
    const char c = Text[p];
    if (c == ' ') {
      breakPending = true;
      breakX = std::nearbyint(penX);
      breakAt = p;
    }
    penX += Advance;
    // With Advance 10, X 0 and width 50, "ab cdef" reaches 50 at 'd' and breaks at the space,
    // where the pen stood at 20. The new line's First is the index of that space itself.
    if (penX >= ViewportWidth && breakPending && breakX >= 1) {
      lines.back().StartX = startOf(breakX);
      lines.push_back({0, int32_t(breakAt)});
      penX = X;
      // Characters after the space are measured again on the new line, so a newline that triggered
      // the wrap still gets its own break.
      p = breakAt;  // the loop goes on after the break
      breakPending = false;
    } else if (c == '\n') {
      lines.back().StartX = startOf(penX);
      lines.push_back({0, int32_t(p)});
      penX = X;
      breakPending = false;
    }
  }
  lines.back().StartX = startOf(penX);
  return lines;
}

}  // namespace korvane::engine
