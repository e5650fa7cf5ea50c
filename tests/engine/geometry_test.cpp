/*
 * Checks the engine's geometry helpers: bounds and frustum tests, colour packing, rectangle
 * intersection, triangle tangents, matrix products, materials and small vector functions. Single
 * yes-or-no facts sit as rows in one table of named lambdas, which a loop runs and reports by
 * name; results with several parts get tests of their own. Boundary values dominate, because the
 * helpers differ on whether touching counts: a sphere, a cylinder and a triangle include their
 * border, while a box and the frustum do not.
 */
#include "engine/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/frustum.h"

using namespace korvane::engine;

namespace {

// Compares each axis with an absolute tolerance, which suits the values of about 1 used here. A
// NaN component makes the comparison false, so it fails the check instead of slipping through.
bool near(const D3DVECTOR& a, const D3DVECTOR& b) {
  return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// Exact comparison works because the expected edges, such as 1.5 and 0.25, have exact float values
// and are picked from the inputs, not computed.
bool sameRect(const TFloatRect& a, const TFloatRect& b) {
  return a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom;
}

// Identity view, 90° square projection from z 1 to 10: the right plane is z = x.
TFrustum squareFrustum() {
  D3DXMATRIX view, projection;
  D3DXMatrixIdentity(&view);
  // With a 90° angle and aspect 1 the x scale is 1 and w equals z, so the right-hand limit x <= w
  // becomes z - x >= 0. Normalised, that is the plane (-√½, 0, √½) with d = 0.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 2, 1.0f, 1.0f, 10.0f);
  TFrustum planes;
  ExtractFrustumPlanes(view, projection, planes);
  return planes;
}

}  // namespace

TEST(Geometry, EdgeCases) {
  const TFrustum frustum = squareFrustum();
  const TBoundingBox unit = MakeBox(-1, 1, -1, 1, -1, 1);
  // std::function lets rows with and without captures share one array. The capturing rows refer to
  // the frustum and box above, so they must run before this test returns.
  struct Case {
    const char* name;
    std::function<bool()> holds;
  };
  // Some numbers behind the rows: (3, 4, 0) is exactly 5 from the origin; a cylinder based at y 1
  // with height 2 ends at y 3; a sphere at x 3 with radius 2 just reaches the box face at x 1. At
  // z 6 the view extends to x 6, so a box starting at x 4.9 is partly inside and one starting at x
  // 10 is not. The normal colours fit 127n + 128: -1 gives 0x01, 0 gives 0x80 and 0.5 gives 191.5,
  // rounded to 0xC0.
  const Case cases[] = {
      {"MakeBox takes min and max per axis",
       [] {
         // Each axis has its own extent, so swapped axes or a min taken for a max would show.
         const TBoundingBox b = MakeBox(-1, 1, -2, 2, -3, 3);
         return b.MinX == -1 && b.MinY == -2 && b.MinZ == -3 && b.MaxX == 1 && b.MaxY == 2 && b.MaxZ == 3;
       }},
      {"a point on a box face is outside", [&] { return !PointInBox(D3DXVECTOR3(1, 0, 0), unit); }},
      {"a point just inside a box", [&] { return PointInBox(D3DXVECTOR3(0.99f, -0.99f, 0), unit); }},
      {"a point at the radius is in the sphere",
       [] { return PointInSphere(D3DXVECTOR3(0, 3, 0), TBoundingSphere{D3DXVECTOR3(0, 1, 0), 2}); }},
      {"InDistance includes the distance", [] { return InDistance(D3DXVECTOR3(3, 4, 0), D3DXVECTOR3(), 5); }},
      {"the cylinder includes its top rim",
       [] { return PointInCylinder(D3DXVECTOR3(1, 3, 0), D3DXVECTOR3(0, 1, 0), 1, 2); }},
      {"above the cylinder is outside",
       [] { return !PointInCylinder(D3DXVECTOR3(0, 3.01f, 0), D3DXVECTOR3(0, 1, 0), 1, 2); }},
      {"a point on a triangle edge is in it",
       [] { return PointInTriangle(D3DXVECTOR3(0.5f, 0, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)); }},
      {"a point beside a triangle is not",
       [] { return !PointInTriangle(D3DXVECTOR3(0.6f, 0.6f, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0)); }},
      {"boxes touching on a face do not overlap", [&] { return !BoxesOverlap(unit, MakeBox(1, 3, -1, 1, -1, 1)); }},
      {"boxes sharing a sliver overlap", [&] { return BoxesOverlap(unit, MakeBox(0.9f, 3, 0.5f, 4, -5, 5)); }},
      {"a sphere touching a box does not intersect it",
       [&] { return !SphereIntersectsBox(unit, TBoundingSphere{D3DXVECTOR3(3, 0, 0), 2}); }},
      {"a sphere reaching into a box intersects it",
       [&] { return SphereIntersectsBox(unit, TBoundingSphere{D3DXVECTOR3(3, 0, 0), 2.01f}); }},
      {"the right frustum plane is z = x",
       [&] { return near(D3DXVECTOR3(frustum[0].a, frustum[0].b, frustum[0].c), D3DXVECTOR3(-std::sqrt(0.5f), 0, std::sqrt(0.5f))) && frustum[0].d == 0; }},
      {"a point on a frustum plane is outside", [&] { return !PointInFrustum(D3DXVECTOR3(5, 0, 5), frustum); }},
      {"a point on the view axis is inside", [&] { return PointInFrustum(D3DXVECTOR3(0, 0, 5), frustum); }},
      {"a point beyond the far plane is outside", [&] { return !PointInFrustum(D3DXVECTOR3(0, 0, 10.5f), frustum); }},
      {"a box with one corner inside is visible",
       [&] { return BoxInFrustum(D3DXVECTOR3(4.9f, -1, 4), D3DXVECTOR3(20, 1, 6), frustum); }},
      {"a box wholly right of the view is not",
       [&] { return !BoxInFrustum(D3DXVECTOR3(10, -1, 4), D3DXVECTOR3(20, 1, 6), frustum); }},
      {"NormalToColor of +z", [] { return NormalToColor(D3DXVECTOR3(0, 0, 1)) == 0xFF8080FF; }},
      {"NormalToColor clamps first", [] { return NormalToColor(D3DXVECTOR3(-3, 0.5f, 7)) == 0xFF01C0FF; }},
      {"ColorFromFloats rounds half to even", [] { return ColorFromFloats(1, 0.5f, 0) == 0xFFFF8000; }},
      {"ColorFromFloats keeps channels apart", [] { return ColorFromFloats(2, -1, 0) == 0xFFFF0000; }},
      {"ColorRGBA packs alpha on top", [] { return ColorRGBA(0x12, 0x34, 0x56, 0x78) == 0x78123456u; }},
      {"rectangles sharing an edge do not intersect, the result untouched",
       [] {
         // Starts with values that neither input contains, so any write to the result would be
         // noticed.
         TFloatRect r = MakeFloatRect(7, 8, 7, 8);
         const TFloatRect before = r;
         return !IntersectFloatRect(MakeFloatRect(0, 1, 0, 1), MakeFloatRect(1, 2, 0, 1), r) && sameRect(r, before);
       }},
      {"overlapping rectangles intersect",
       [] {
         TFloatRect r;
         // The overlap runs from the larger start to the smaller end: x from max(0, 1.5) to min(2,
         // 3), y from max(0, 0.25) to min(2, 3).
         return IntersectFloatRect(MakeFloatRect(0, 2, 0, 2), MakeFloatRect(1.5f, 3, 0.25f, 3), r) &&
                sameRect(r, MakeFloatRect(1.5f, 2, 0.25f, 2));
       }},
      {"a triangle without texture extent gets the default tangent",
       [] {
         D3DXVECTOR4 t;
         D3DXVECTOR3 b;
         // One coordinate for all three corners leaves the texture area at zero, so no tangent
         // direction can be derived from it.
         const D3DXVECTOR2 st(0.3f, 0.3f);
         TriangleTangent(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 0, 1), st, st, st, D3DXVECTOR3(0, 1, 0), t, &b);
         // Only the size of w is checked here; the fallback's sign is left open.
         return near(D3DXVECTOR3(t.x, t.y, t.z), D3DXVECTOR3(1, 0, 0)) && std::fabs(t.w) == 1 && near(b, D3DXVECTOR3(0, 1, 0));
       }},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide those after it.
  for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.name;
}

TEST(Geometry, TangentFollowsTextureDirectionAndHandedness) {
  const D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 0, 1), up(0, 1, 0);
  D3DXVECTOR4 tangent;
  D3DXVECTOR3 binormal;
  TriangleTangent(p0, p1, p2, {0, 0}, {1, 0}, {0, 1}, up, tangent, &binormal);
  EXPECT_TRUE(near(D3DXVECTOR3(tangent.x, tangent.y, tangent.z), D3DXVECTOR3(1, 0, 0)));
  EXPECT_TRUE(near(binormal, D3DXVECTOR3(0, 0, 1)));
  // Handedness is the sign of (N × T) · B: (0, 1, 0) × (1, 0, 0) is (0, 0, -1), and its dot
  // product with the binormal (0, 0, 1) is -1.
  EXPECT_EQ(tangent.w, -1.0f);
  // Mirrored t: the binormal turns round and so does the handedness.
  TriangleTangent(p0, p1, p2, {0, 0}, {1, 0}, {0, -1}, up, tangent, &binormal);
  EXPECT_TRUE(near(binormal, D3DXVECTOR3(0, 0, -1)));
  EXPECT_EQ(tangent.w, 1.0f);
}

TEST(Geometry, MatrixMultiplyIntoAnInput) {
  D3DXMATRIX turn, move, expected;
  D3DXMatrixRotationY(&turn, 0.5f);
  D3DXMatrixTranslation(&move, 1, 2, 3);
  D3DXMatrixMultiply(&expected, &turn, &move);
  // The target of the assignment is also an operand, first on the left and then on the right. Both
  // must equal the product written to a separate matrix, exactly and without tolerance.
  D3DXMATRIX m = turn;
  m = MatrixMultiply(m, move);
  EXPECT_EQ(m, expected);
  m = move;
  m = MatrixMultiply(turn, m);
  EXPECT_EQ(m, expected);
}

TEST(Geometry, MaterialsAndVectors) {
  // The colour is read as ARGB: alpha 0x80 is 128 of 255, red is full, green and blue are zero.
  const D3DMATERIAL9 red = MaterialFromColor(0x80FF0000);
  EXPECT_EQ(red.Diffuse.r, 1.0f);
  EXPECT_EQ(red.Ambient.g, 0.0f);
  EXPECT_FLOAT_EQ(red.Diffuse.a, 128.0f / 255.0f);
  EXPECT_EQ(red.Specular.b, 1.0f);
  EXPECT_EQ(red.Emissive.r, 0.0f);
  EXPECT_EQ(red.Power, 20.0f);
  EXPECT_TRUE(SameMaterial(red, MaterialRGBA(1, 0, 0, 128.0f / 255.0f)));
  // Only the power differs, so the comparison has to look beyond the colours.
  D3DMATERIAL9 shinier = red;
  shinier.Power = 21;
  EXPECT_FALSE(SameMaterial(red, shinier));

  // The last row is a translation by 5, which a normal must ignore: +z only doubles to (0, 0, 2).
  const D3DXMATRIX scaleAndMove(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 5, 5, 1);
  EXPECT_TRUE(near(VecTransformNormal(D3DXVECTOR3(0, 0, 1), scaleAndMove), D3DXVECTOR3(0, 0, 2)));
  EXPECT_TRUE(near(VecDiv(D3DXVECTOR3(6, -4, 1), D3DXVECTOR3(3, 2, 4)), D3DXVECTOR3(2, -2, 0.25f)));
  // A zero vector stays zero; dividing by its length would give NaN, which near rejects.
  EXPECT_TRUE(near(VecNormalize(D3DXVECTOR3()), D3DXVECTOR3()));
  EXPECT_EQ(MinOf4(3, -1, 2, 0), -1.0f);
  EXPECT_EQ(MaxOf4(3, -1, 2, 5), 5.0f);

  TAnimInfo info;
  // A marker address that is only compared, never followed: filling the record must leave the
  // picture pointer alone.
  info.Picture = reinterpret_cast<korvane::vcl::TBitmap*>(0x1234);
  MakeAnimInfo(info, 1, 16, 4, 4, 12, std::string(60, 'f'), 0xFF00FF, 1);
  // The 60-character name is cut to 50.
  EXPECT_EQ(info.TextureName.size(), 50u);
  EXPECT_EQ(info.Picture, reinterpret_cast<korvane::vcl::TBitmap*>(0x1234));
  EXPECT_EQ(TPos(), MakePos(-1, -1));
}
