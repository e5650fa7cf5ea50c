// The main window's own pictures: the splash (Resources/splash.bmp, 632 x 453), the three hand
// cursors (Resources/hand1.cur pointing, hand2.cur grabbing, hand3.cur busy, 32 x 32), the data
// module's bitmap lists (Resources/bmplist1..3.bmp; env0..9.bmp, the environment chooser's
// pictures) and the 2D board's frame: Textures/Borderl1.jpg and Borderu1.jpg (ranks 8 to 1 and
// files a to h, White below), Borderl2.jpg and Borderu2.jpg (Black below), and the plain top and
// right strips Resources/Bordero.bmp and Borderr.bmp.
#pragma once

#include <filesystem>

namespace korvane::assetgen {

// The frame's drawn sizes: a square of 65 pixels, strips 40 thick (the window stretches them).
constexpr int kFrameSquare = 65, kFrameThickness = 40;
void WriteShellPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
