// The rules of the screen sprites, the screen text and the texture font, free of the engine
// and the device (beside the flip-book's in animation_rules.h): a sprite's anchor and bounds,
// a screen text's fade and end, where a picture stands beside a text, and the texture font's
// cells, glyphs and lines. The engine's classes (sprite.h, texture_font.h) and the older
// build's call them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engine {

// ---- Screen sprites

// The offset from a sprite's position to the top-left corner of its W x H frame at scale
// (Sx, Sy) for placement code Placement (1 centre, 2 and 13 top middle, 4 right middle,
// 5 left middle, 6 top left, 7 bottom left, 9 bottom right, 10 top right, 12 bottom middle).
// False, leaving Dx and Dy as they were, for every other code.
bool SpriteAnchorOffset(uint8_t Placement, float W, float H, float Sx, float Sy, float& Dx,
                        float& Dy);

// The screen rectangle of a sprite at X, Y with its anchor offset, its largest frame
// MaxW x MaxH and its scale: left and top are the anchored corner, the size is rounded to
// whole pixels (halves to even).
struct TSpriteBounds {
  float Right = 0, Left = 0, Bottom = 0, Top = 0;
};
TSpriteBounds SpriteBounds(float X, float Y, float AnchorX, float AnchorY, float MaxW, float MaxH,
                           float Sx, float Sy);

// ---- Screen text

// One frame of a screen text's fade. Age is the engine time since its creation; Duration -1
// keeps it forever. Once the duration has passed, a negative FadeStep takes FadeStep x TimeStep
// alpha units a frame off FadeAlpha (clamped to 0..255, Alpha its nearest integer, halves to
// even) and a FadeStep of 0 or more sets Alpha to 0 at once. Before, nothing changes.
void ScreenTextFade(double Age, double Duration, int32_t FadeStep, double TimeStep,
                    float& FadeAlpha, int32_t& Alpha);
// After a draw: a text whose alpha is 0 has ended when it fades (or has no fade step), and
// also when its duration has passed (Expired): a positive fade step vanishes it then, and an
// invisible text is not kept for ever.
inline bool ScreenTextEnded(int32_t Alpha, int32_t FadeStep, bool Expired) {
  return Alpha == 0 && (FadeStep <= 0 || Expired);
}
// Whether the duration (-1 forever) has passed at Age seconds.
inline bool ScreenTextExpired(double Age, double Duration) { return Duration > -1 && Age > Duration; }

// Where a text bitmap TextW x TextH and a picture PicW x PicH stand in the joined bitmap for
// the picture's placement: 4 right of the text (vertically centred), 5 left (the text centred),
// 13 above (the text centred across), anything else below (the picture centred across). The
// joined bitmap is as large as both need; offsets are whole pixels, halves toward zero.
struct TPicturePlacement {
  int32_t Width = 0, Height = 0;
  int32_t TextX = 0, TextY = 0;
  int32_t PictureX = 0, PictureY = 0;
};
TPicturePlacement PlacePictureBesideText(uint8_t Placement, int32_t TextW, int32_t TextH,
                                         int32_t PicW, int32_t PicH);

// ---- Texture font: 16 x 16 character cells, code c in column c and 15, row c shr 4

struct TFontMetrics {
  float CellWidth = 0;    // texture width / 16: a glyph's width on the screen
  float GlyphHeight = 0;  // 0.98 x texture height / 16: the bottom 2 % of a cell is cut off
  float Advance = 0;      // the pen's step per character: CellWidth x the advance factor
};
TFontMetrics FontMetrics(int32_t TextureWidth, int32_t TextureHeight, float AdvanceFactor);

struct TGlyphCoords {
  float U0 = 0, U1 = 0, V0 = 0, V1 = 0;
};
TGlyphCoords FontGlyphCoords(uint8_t Code);

// One laid-out line: its left edge in pixels and the index of its first character.
struct TFontLine {
  int32_t StartX = 0;
  int32_t First = 0;
};
// Breaks Text into lines: character 10 starts a new line, and a line that reaches
// ViewportWidth breaks at its last space (one at pen x 1 or more); a text without spaces runs
// on. Each line starts at X, or centred in the viewport (at 0 or more) when Centred.
std::vector<TFontLine> LayoutFontLines(const std::string& Text, float X, float Advance,
                                       float ViewportWidth, bool Centred);

}  // namespace korvane::engine
