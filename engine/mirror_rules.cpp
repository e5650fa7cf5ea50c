/*
 * Builds the frame from two elementary turns and tests the result against the normal to settle the
 * direction of the first.
 */
#include "engine/mirror_rules.h"

#include <algorithm>
#include <cmath>

namespace korvane::engine {

using namespace korvane::d3dx9;

D3DXMATRIX MirrorOrientation(const D3DXVECTOR3& EdgeU, const D3DXVECTOR3& EdgeV,
                             const D3DXVECTOR3& Normal) {
  const auto angle = [](double c) { return std::acos(std::clamp(c, -1.0, 1.0)); };
  const double turnY = angle(EdgeU.x), turnX = angle(EdgeV.y);
  D3DXMATRIX y, x, orientation;
  D3DXMatrixRotationY(&y, float(turnY));
  D3DXMatrixRotationX(&x, float(turnX));
  D3DXMatrixMultiply(&orientation, &y, &x);
  // acos gives only 0 to π, so the turn's sign is lost; a negative dot product with the third
  // column picks the other one.
  if (Normal.x * orientation._13 + Normal.y * orientation._23 + Normal.z * orientation._33 < 0) {
    D3DXMatrixRotationY(&y, float(-turnY));
    D3DXMatrixMultiply(&orientation, &y, &x);
  }
  return orientation;
}

}  // namespace korvane::engine
