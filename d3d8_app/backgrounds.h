// Checks of a picture the user adds as a background, and the name its copy takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::d3d8 {

// The size of the small copies the background list shows.
inline constexpr int BackgroundThumbWidth = 64;
inline constexpr int BackgroundThumbHeight = 40;

// Pictures larger than this on a side are refused: no texture of the device holds them.
inline constexpr int MaxBackgroundSide = 4096;

// Reads the file into data and checks it as a background picture: a JPEG that decodes whole and
// is at most MaxBackgroundSide on a side. Empty when it is fine, else the message to show.
std::string CheckBackgroundPicture(const std::string& path, std::vector<std::uint8_t>& data);

// fileName itself, or with "_1", "_2" ... before its extension: the first name that no picture
// of the program (its Textures folders, its data pack) and no earlier copy in the user's
// Textures folders has.
std::string FreeTextureName(const std::string& fileName);

// The pictures the user added in earlier runs, as the background list lists them again at start:
// the JPEG files of the user's Textures folder that bear no name of a program picture (those
// replace the program's own), in the order they were added (their copies' times, then names).
// A picture that cannot be used is left out with a line on stderr; its file stays.
std::vector<std::string> UserBackgroundPictures();

}  // namespace korvane::d3d8
