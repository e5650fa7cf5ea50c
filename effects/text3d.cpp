#include "effects/text3d.h"

namespace korvane::engine {

namespace {

std::vector<std::string> splitAtCommas(const std::string& s) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = s.find(',', start);
    parts.push_back(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

TD2DText::TD2DText(const std::string& CharSet, const D3DVECTOR& APosition, float AHalfWidth,
                   float AHalfHeight, bool AFlat, bool AFaceCamera, uint8_t AAlignment,
                   int32_t AAlpha)
    : Position(APosition),
      HalfWidth(AHalfWidth),
      HalfHeight(AHalfHeight),
      Alpha(AAlpha),
      Flat(AFlat),
      FaceCamera(AFaceCamera),
      Alignment(AAlignment) {
  const std::size_t bar = CharSet.find('|');
  Characters = splitAtCommas(CharSet.substr(0, bar));
  if (bar != std::string::npos) ImageNames = splitAtCommas(CharSet.substr(bar + 1));
}

void TD2DText::SetText(const std::string& AText) {
  Text = AText;
  GlyphImages.clear();
  for (char c : Text) {
    if (c == ' ') continue;
    for (std::size_t i = 0; i < Characters.size() && i < ImageNames.size(); ++i)
      if (Characters[i] == std::string(1, c)) {
        GlyphImages.push_back(ImageNames[i] + ".jpg");
        break;
      }
  }
}

}  // namespace korvane::engine
