// The six planes of the view frustum and the visibility tests that cull against them.
#pragma once

#include <array>

#include "engine/geometry.h"

namespace korvane::engine {

// Planes in the order right, left, bottom, top, far, near; inside is where
// a·x + b·y + c·z + d > 0. Each (a, b, c) has unit length.
using TFrustum = std::array<D3DXPLANE, 6>;

// The planes of view × projection, taken from its columns.
void ExtractFrustumPlanes(const D3DMATRIX& view, const D3DMATRIX& projection, TFrustum& planes);
// False when the point lies on or outside any plane.
bool PointInFrustum(const D3DVECTOR& p, const TFrustum& planes);
// False only when all eight corners lie on or outside one plane; a box across planes counts
// as visible.
bool BoxInFrustum(const D3DVECTOR& min, const D3DVECTOR& max, const TFrustum& planes);

}  // namespace korvane::engine
