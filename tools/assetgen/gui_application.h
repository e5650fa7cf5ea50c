// The Qt font machinery the glyph pictures (labels, 2D piece strips) are drawn with needs a GUI
// application object; the generator has no screen, so it makes one of its own when none exists.
#pragma once

namespace korvane::assetgen {

void EnsureGuiApplication();

}  // namespace korvane::assetgen
