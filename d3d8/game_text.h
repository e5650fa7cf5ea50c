// The older game's texts for the player: a screen text with a shadow in 3D, an information box
// otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/types.h"

namespace korvane::d3d8 {

// The face of the older game's screen texts (bold).
inline constexpr const char* GameTextFont = "Comic Sans MS";

// In 3D with the engine ready: the previous game text at the same Y fades out, and the text
// stands centred at half the view's width and Y, bold "Comic Sans MS", its shadow 2 pixels
// right and 1 down; its sprite index. Otherwise an information box and -1. Duration: seconds
// before the text starts to fade (every caller passes 0).
int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Y, vcl::TColor TextColour,
                     vcl::TColor ShadowColour, int32_t Duration = 0);

}  // namespace korvane::d3d8
