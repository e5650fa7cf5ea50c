// The pictures of the older build's screen texts: a text of one or more lines drawn into a
// bitmap in bold letters without smoothed edges, on the key colour 0x101010 that the texture
// makes transparent, optionally with a shadow and a picture showing through the letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/types.h"

namespace korvane::vcl {
class TBitmap;
class TGraphic;
}  // namespace korvane::vcl

namespace korvane::d3d8 {

constexpr vcl::TColor TextKeyColour = 0x101010;

// One screen text.
struct TTextInfo {
  std::string Text;  // lines separated by carriage returns
  std::string FontName;
  int32_t Size = 0;  // points
  vcl::TColor Color = 0;
  vcl::TGraphic* FillPicture = nullptr;  // not owned
  uint8_t Shadow = 0;
  vcl::TColor ShadowColor = 0;
  int32_t TextureIndex = -1;  // the texture made from it; -1 before the first
};

// The lines of a text: split at each carriage return, each part trimmed of spaces and control
// characters; a text without a carriage return is one line, untrimmed.
std::vector<std::string> TextLines(const std::string& Text);

}  // namespace korvane::d3d8
