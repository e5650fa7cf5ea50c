/*
 * Stateless helpers over the Direct3D types: record builders, vector and matrix arithmetic, colour
 * packing, containment tests and triangle tangents. Larger functions are built from the small
 * ones: distances go through VecSub and VecLength, and packed colours through packARGB, which
 * clamps every channel. Edges are treated differently by the tests: sphere, distance, cylinder and
 * triangle tests count the boundary as inside, while the box and rectangle tests do not count mere
 * touching.
 */
#include "engine/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane::engine {

namespace {

// Round to nearest, halves to the even neighbour (the process keeps the default rounding mode).
long roundEven(float value) { return std::lrint(value); }

// Clamping keeps an out-of-range value from spilling into the neighbouring channels: 300 becomes
// 255 and -5 becomes 0.
uint32_t channel(long value) { return static_cast<uint32_t>(std::clamp(value, 0L, 255L)); }

D3DCOLOR packARGB(long a, long r, long g, long b) {
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

}  // namespace

// ---- Record builders

TBoundingBox MakeBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ) {
  // The arguments come in pairs per axis, but the record holds the whole minimum corner first,
  // then the maximum.
  return TBoundingBox{minX, minY, minZ, maxX, maxY, maxZ};
}

TFloatRect MakeFloatRect(float left, float right, float top, float bottom) {
  // The record's fields run right, left, bottom, top, so the arguments are reordered here.
  return TFloatRect{right, left, bottom, top};
}

TVertexNormalTex MakeVertexNormalTex(float x, float y, float z, const D3DVECTOR& normal, float tu,
                                     float tv) {
  return TVertexNormalTex{x, y, z, normal, tu, tv};
}

TVertexColorTex MakeVertexColorTex(float x, float y, float z, D3DCOLOR diffuse, D3DCOLOR specular,
                                   float tu, float tv) {
  return TVertexColorTex{x, y, z, diffuse, specular, tu, tv};
}

TVertexScreenTex MakeVertexScreenTex(float x, float y, float z, float rhw, D3DCOLOR diffuse, float tu,
                                     float tv) {
  return TVertexScreenTex{x, y, z, rhw, diffuse, tu, tv};
}

// Fills the caller's record in place and returns it. Picture is not written, so whatever it held
// before stays. Names longer than 50 characters are cut.
TAnimInfo& MakeAnimInfo(TAnimInfo& info, uint8_t mode, int32_t frameCount, int32_t columns,
                        int32_t rows, int32_t framesPerSecond, const std::string& textureName,
                        int32_t colourKey, uint8_t colourKeyed) {
  info.Mode = mode;
  info.FrameCount = frameCount;
  info.Columns = columns;
  info.Rows = rows;
  info.FramesPerSecond = framesPerSecond;
  info.TextureName = textureName.substr(0, 50);
  info.ColourKey = colourKey;
  info.ColourKeyed = colourKeyed;
  return info;
}

// ---- Vector and matrix arithmetic

D3DXVECTOR3 VecAdd(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3DXVECTOR3 VecSub(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 VecMul(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Components are divided without a check, so b must have no zero component if the result is to be
// finite.
D3DXVECTOR3 VecDiv(const D3DVECTOR& a, const D3DVECTOR& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
D3DXVECTOR3 VecScale(const D3DVECTOR& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
D3DXVECTOR3 VecAbs(const D3DVECTOR& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float VecLength(const D3DVECTOR& v) { return D3DXVec3Length(&v); }
float VecDot(const D3DVECTOR& a, const D3DVECTOR& b) { return D3DXVec3Dot(&a, &b); }

D3DXVECTOR3 VecNormalize(const D3DVECTOR& v) {
  D3DXVECTOR3 r;
  return *D3DXVec3Normalize(&r, &v);
}

D3DXVECTOR3 VecCross(const D3DVECTOR& a, const D3DVECTOR& b) {
  D3DXVECTOR3 r;
  return *D3DXVec3Cross(&r, &a, &b);
}

// Only the upper 3×3 part of the matrix applies, so a translation in m has no effect on the
// result.
D3DXVECTOR3 VecTransformNormal(const D3DVECTOR& v, const D3DMATRIX& m) {
  D3DXVECTOR3 r;
  return *D3DXVec3TransformNormal(&r, &v, &m);
}

// The order matters: with row vectors, a is applied first and b second, as in view times
// projection.
D3DXMATRIX MatrixMultiply(D3DMATRIX a, D3DMATRIX b) {
  const D3DXMATRIX left(a), right(b);
  D3DXMATRIX r;
  return *D3DXMatrixMultiply(&r, &left, &right);
}

float MinOf4(float a, float b, float c, float d) { return std::min({a, b, c, d}); }
float MaxOf4(float a, float b, float c, float d) { return std::max({a, b, c, d}); }

// ---- Colours and materials

D3DCOLORVALUE ColorValue(float r, float g, float b, float a) { return D3DCOLORVALUE{r, g, b, a}; }

D3DCOLOR ColorFromFloats(float r, float g, float b) {
  // Halves round to the even neighbour: 0.5 gives 127.5 and is stored as 128. Alpha is always
  // opaque.
  return packARGB(255, roundEven(r * 255.0f), roundEven(g * 255.0f), roundEven(b * 255.0f));
}

D3DCOLOR ColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) { return packARGB(a, r, g, b); }

D3DMATERIAL9 MaterialRGBA(float r, float g, float b, float a) {
  const D3DCOLORVALUE colour{r, g, b, a};
  // The colour serves as both diffuse and ambient, with white specular, no emission and a power of
  // 20.
  return MakeMaterial(colour, colour, D3DCOLORVALUE{1, 1, 1, 1}, D3DCOLORVALUE{0, 0, 0, 0}, 20.0f);
}

D3DMATERIAL9 MaterialFromColor(D3DCOLOR colour) {
  // Extracts one channel and scales it to 0..1: for 0x80FF0000, shift 16 gives 1.0 and shift 24
  // gives 128/255, about 0.502.
  auto byte = [colour](int shift) { return float((colour >> shift) & 0xFF) / 255.0f; };
  return MaterialRGBA(byte(16), byte(8), byte(0), byte(24));
}

D3DMATERIAL9 MakeMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                          const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive, float power) {
  return D3DMATERIAL9{diffuse, ambient, specular, emissive, power};
}

bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b) {
  // The size equals 17 floats, so there is no padding to upset the byte comparison. Equality is
  // bitwise: 0.0 and -0.0 count as different.
  static_assert(sizeof(D3DMATERIAL9) == 68);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

D3DCOLOR NormalToColor(const D3DVECTOR& v) {
  // Maps -1..1 onto a byte: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
  auto pack = [](float c) { return roundEven(127.0f * std::clamp(c, -1.0f, 1.0f) + 128.0f); };
  return packARGB(255, pack(v.x), pack(v.y), pack(v.z));
}

// ---- Containment and overlap

bool PointInSphere(const D3DVECTOR& p, const TBoundingSphere& sphere) {
  return VecLength(VecSub(sphere.Center, p)) <= sphere.Radius;
}

bool InDistance(const D3DVECTOR& a, const D3DVECTOR& b, float d) { return VecLength(VecSub(a, b)) <= d; }

bool PointInBox(const D3DVECTOR& p, const TBoundingBox& box) {
  return box.MinX < p.x && p.x < box.MaxX && box.MinY < p.y && p.y < box.MaxY && box.MinZ < p.z &&
         p.z < box.MaxZ;
}

// base is the centre of the bottom disc, and the cylinder rises from it along y.
bool PointInCylinder(const D3DVECTOR& p, const D3DVECTOR& base, float radius, float height) {
  if (p.y < base.y || p.y > base.y + height) return false;
  const float dx = p.x - base.x, dz = p.z - base.z;
  return std::sqrt(dx * dx + dz * dz) <= radius;
}

bool SameSide(const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& a, const D3DVECTOR& b) {
  const D3DXVECTOR3 line = VecSub(b, a);
  // Both cross products point the same way when the points share a side of the line. A point on
  // the line gives zero, which passes.
  return VecDot(VecCross(line, VecSub(p1, a)), VecCross(line, VecSub(p2, a))) >= 0.0f;
}

// Height above the triangle's plane drops out of these tests, so a point hovering over the
// interior passes too. Callers needing contact must check the plane themselves.
bool PointInTriangle(const D3DVECTOR& p, const D3DVECTOR& a, const D3DVECTOR& b, const D3DVECTOR& c) {
  return SameSide(p, a, b, c) && SameSide(p, b, a, c) && SameSide(p, c, a, b);
}

bool BoxesOverlap(const TBoundingBox& a, const TBoundingBox& b) {
  auto axis = [](float minA, float maxA, float minB, float maxB) {
    const float halfA = (maxA - minA) / 2.0f, halfB = (maxB - minB) / 2.0f;
    // Intervals overlap when their half lengths add up to more than the distance between centres.
    // For 0..2 and 1..5 that is 3 against 2, an overlap; for 0..2 and 2..4 it is 2 against 2, only
    // touching.
    return halfA + halfB > std::fabs((minA + halfA) - (minB + halfB));
  };
  return axis(a.MinX, a.MaxX, b.MinX, b.MaxX) && axis(a.MinY, a.MaxY, b.MinY, b.MaxY) &&
         axis(a.MinZ, a.MaxZ, b.MinZ, b.MaxZ);
}

bool SphereIntersectsBox(const TBoundingBox& box, const TBoundingSphere& sphere) {
  // Clamping the centre to the box gives the box's nearest point. A centre inside is its own
  // nearest point, so any positive radius intersects. Each minimum must not exceed its maximum, as
  // std::clamp requires.
  const D3DXVECTOR3 nearest(std::clamp(sphere.Center.x, box.MinX, box.MaxX),
                            std::clamp(sphere.Center.y, box.MinY, box.MaxY),
                            std::clamp(sphere.Center.z, box.MinZ, box.MaxZ));
  return VecLength(VecSub(nearest, sphere.Center)) < sphere.Radius;
}

bool IntersectFloatRect(const TFloatRect& a, const TFloatRect& b, TFloatRect& r) {
  // Edges are compared in whole thousandths so that tiny float differences do not count as
  // overlap: a right edge of 10.0004 against a left edge of 10.0 is 10000 against 10000, hence
  // none. r is left untouched when the result is false.
  auto milli = [](float value) { return roundEven(value * 1000.0f); };
  const long left = std::max(milli(a.Left), milli(b.Left));
  const long top = std::max(milli(a.Top), milli(b.Top));
  const long right = std::min(milli(a.Right), milli(b.Right));
  const long bottom = std::min(milli(a.Bottom), milli(b.Bottom));
  if (right <= left || bottom <= top) return false;
  r = MakeFloatRect(float(left) / 1000.0f, float(right) / 1000.0f, float(top) / 1000.0f,
                    float(bottom) / 1000.0f);
  return true;
}

// ---- Tangents

void TriangleTangent(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& p2,
                     const D3DXVECTOR2& st0, const D3DXVECTOR2& st1, const D3DXVECTOR2& st2,
                     const D3DVECTOR& averageNormal, D3DXVECTOR4& tangent, D3DXVECTOR3* binormal) {
  const D3DXVECTOR3 e1 = VecNormalize(VecSub(p1, p0)), e2 = VecNormalize(VecSub(p2, p0));
  D3DXVECTOR2 d1 = st1 - st0, d2 = st2 - st0;
  D3DXVec2Normalize(&d1, &d1);
  D3DXVec2Normalize(&d2, &d2);
  const float det = d1.x * d2.y - d1.y * d2.x;
  // These axes remain when the texture directions are parallel and the division below would break
  // down: coordinates (0,0), (1,0), (2,0) give a det of 0.
  D3DXVECTOR3 t(1, 0, 0), b(0, 1, 0);
  if (std::fabs(det) >= 1e-9f) {
    t = VecNormalize((e1 * d2.y - e2 * d1.y) / det);
    b = VecNormalize((e2 * d1.x - e1 * d2.x) / det);
  }
  // w records handedness. With normal (0,0,1) and t (1,0,0) the cross product is (0,1,0), so b
  // (0,1,0) gives 1 and a mirrored b (0,-1,0) gives -1.
  tangent = D3DXVECTOR4(t, VecDot(VecCross(averageNormal, t), b) >= 0.0f ? 1.0f : -1.0f);
  if (binormal) *binormal = b;
}

}  // namespace korvane::engine
