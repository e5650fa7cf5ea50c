/*
 * Derives the frustum planes from the combined matrix and tests points and boxes against them,
 * stopping at the first plane that excludes the shape.
 */
#include "engine/frustum.h"

namespace korvane::engine {

void ExtractFrustumPlanes(const D3DMATRIX& view, const D3DMATRIX& projection, TFrustum& planes) {
  const D3DXMATRIX m = MatrixMultiply(view, projection);
  auto column = [&m](int j) { return D3DXVECTOR4(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); };
  const D3DXVECTOR4 c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
  // With row vectors, clip x is p·c1 and w is p·c4, so x < w becomes p·(c4 - c1) > 0, the right
  // side.
  const D3DXVECTOR4 sides[6] = {c4 - c1, c4 + c1, c4 + c2, c4 - c2, c4 - c3, c4 + c3};
  for (int i = 0; i < 6; ++i) {
    const D3DXPLANE plane(sides[i].x, sides[i].y, sides[i].z, sides[i].w);
    D3DXPlaneNormalize(&planes[i], &plane);
  }
}

bool PointInFrustum(const D3DVECTOR& p, const TFrustum& planes) {
  for (const D3DXPLANE& plane : planes)
    if (D3DXPlaneDotCoord(&plane, &p) <= 0.0f) return false;
  return true;
}

bool BoxInFrustum(const D3DVECTOR& min, const D3DVECTOR& max, const TFrustum& planes) {
  for (const D3DXPLANE& plane : planes) {
    bool anyInside = false;
    // The bits of corner choose max or min per axis: 5 (binary 101) is max.x, min.y, max.z.
    for (int corner = 0; corner < 8 && !anyInside; ++corner) {
      const D3DXVECTOR3 p(corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y,
                          corner & 4 ? max.z : min.z);
      anyInside = D3DXPlaneDotCoord(&plane, &p) > 0.0f;
    }
    if (!anyInside) return false;
  }
  return true;
}

}  // namespace korvane::engine
