#include "tools/assetgen/heightmaps.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

// The planet landscape: a crater floor where the board, its platform and its table stand, and
// rocky hills beyond the reach of the camera. The terrain is centred on (10, -30) with 2.5 units
// per pixel and lifts 0.1 per height step: pixel (i, j) lies at x = -68.75 + 2.5 i,
// z = -108.75 + 2.5 j. The camera stays within 40.8 units of the board's centre (2.44, 2.44),
// pixels 12 to 45 across and 28 to 61 up; the terrain takes each height as the mean of 3 x 3
// pixels, so one pixel more on every side stays below the board.
Picture Landscape() {
  const int n = LandscapeSize;
  constexpr float floorX0 = 11, floorX1 = 46, floorY0 = 27, floorY1 = 62;  // the crater floor
  constexpr float boardX = 28.5f, boardY = 44.5f;                        // the board's centre
  Picture p(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = float(x) / float(n), v = float(y) / float(n);
      // How far the pixel lies outside the crater floor, in pixels.
      const float dx = std::max({floorX0 - float(x), float(x) - floorX1, 0.0f});
      const float dy = std::max({floorY0 - float(y), float(y) - floorY1, 0.0f});
      const float out = std::hypot(dx, dy);
      float level;
      if (out > 0) {
        // Hills: steep from the rim (on the far side, beyond the board, only one pixel is left
        // for them), ragged on top.
        const float rise = std::pow(std::min((out + 1) / 5.0f, 1.0f), 0.8f);
        const float ridges = Fbm(u, v, 6, 4, 808, 0.55f);
        level = 255 * rise * (0.4f + 0.6f * ridges);
      } else {
        // The floor: low bumps, none near the board and its table (they stay under the table's
        // underside however it rocks).
        const float fromBoard = std::hypot(float(x) - boardX, float(y) - boardY);
        const float clear = std::clamp((fromBoard - 6.0f) / 4.0f, 0.0f, 1.0f);
        const float inside = std::min({float(x) - floorX0, floorX1 - float(x), float(y) - floorY0, floorY1 - float(y)});
        const float edge = std::clamp((inside - 1.0f) / 3.0f, 0.0f, 1.0f);
        level = 5.0f * clear * edge * Fbm(u, v, 8, 3, 809);
      }
      p.at(x, y) = {level / 255.0f, level / 255.0f, level / 255.0f};
    }
  return p;
}

Picture Ramp() {
  Picture p(RampSize, RampSize);
  for (int y = 0; y < RampSize; ++y)
    for (int x = 0; x < RampSize; ++x)
      p.at(x, y) = {float(RampStep * x) / 255.0f, float(RampStep * y) / 255.0f, 0};
  return p;
}

}  // namespace

void WriteHeightmaps(const std::filesystem::path& root) {
  // The board terrain is flat (height scale 0); only the picture's size counts.
  WriteJPEG(root, "Textures/h2.jpg", Picture(BoardHeightmapSize, BoardHeightmapSize), 95);
  // The crater's floor meets its rim in a step: the best quality keeps the encoder's ringing off
  // the floor.
  WriteJPEG(root, "Textures/hm1.jpg", Landscape(), 100);
  WriteBMP(root, "Textures/testramp.bmp", Ramp());
  // The older build's board terrain, read from the program folder itself: flat, and with step 3
  // at scale 0.2 its 27 pixels make nine vertex columns and rows, 8 x 8 cells of 0.6.
  WriteBMP(root, "height.bmp", Picture(OlderBoardHeightmapSize, OlderBoardHeightmapSize));
}

}  // namespace korvane::assetgen
