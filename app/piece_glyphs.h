// Button pictures of the chess pieces, cut from the built-in 40-pixel 2D piece set: the promotion
// dialog's buttons and the set-up panel's piece buttons show the same pictures.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/vcl/graphics.h"

namespace korvane::app {

// Cell size of the pictures; the glyph is one pixel wider on every side.
inline constexpr int PieceGlyphCell = 40;
inline constexpr int PieceGlyphSize = PieceGlyphCell + 2;

// The picture of a signed piece code (1 pawn .. 6 king, negative Black): the piece over its
// silhouette, everything else pure blue, the glyph's transparent colour (its lower left pixel,
// which the margin keeps free). Null for a code without a picture or when the set cannot be
// read (said once on stderr).
std::unique_ptr<vcl::TBitmap> PieceGlyph(int32_t code);

}  // namespace korvane::app
