#include "tools/assetgen/heightmaps.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

// The planet landscape: noise hills rising from a flat hollow where the board and its table
// stand. The terrain is centred on (10, -30) with 2.5 units per pixel and lifts 0.1 per height
// step, so the board near the world origin lies over pixel (28.5, 44.5).
Picture Landscape() {
  const int n = LandscapeSize;
  const float hollowX = 28.5f, hollowY = 44.5f;
  Picture p(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float u = float(x) / float(n), v = float(y) / float(n);
      float hills = Fbm(u, v, 4, 4, 808, 0.45f);
      hills = std::pow(std::clamp((hills - 0.25f) / 0.6f, 0.0f, 1.0f), 1.4f);
      float d = std::hypot(float(x) - hollowX, float(y) - hollowY);
      float rise = std::clamp((d - 7.0f) / 14.0f, 0.0f, 1.0f);
      rise = rise * rise * (3 - 2 * rise);
      float level = (2.0f + 225.0f * hills * rise) / 255.0f;
      p.at(x, y) = {level, level, level};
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
  WriteJPEG(root, "Textures/hm1.jpg", Landscape(), 95);
  WriteBMP(root, "Textures/testramp.bmp", Ramp());
  // The older build's board terrain, read from the program folder itself: flat, and with step 3
  // at scale 0.2 its 27 pixels make nine vertex columns and rows, 8 x 8 cells of 0.6.
  WriteBMP(root, "height.bmp", Picture(OlderBoardHeightmapSize, OlderBoardHeightmapSize));
}

}  // namespace korvane::assetgen
