/*
 * Checks the D3DX math functions for matrices, quaternions, vectors, planes, rays and bounds
 * against values worked by hand or against a second route to the same result. Points are row
 * vectors multiplied from the left, so in a matrix product the leftmost factor acts first, and the
 * expected numbers depend on that. The expectNear overloads compare component by component, while
 * transformCoord lets a test probe a matrix by where it sends a point. Tests share nothing but
 * constants, and kGeneral is copied before being altered.
 */
#include "platform/d3dx9/d3dx9math.h"

#include <gtest/gtest.h>

namespace korvane::d3dx9 {
using korvane::d3d9::D3DERR_INVALIDCALL;
using korvane::d3d9::D3D_OK;

namespace {

// An absolute tolerance, suited to values around 1; checks that pile up more rounding pass a
// looser one.
constexpr float kTolerance = 1e-5f;

void expectNear(const D3DVECTOR& actual, const D3DVECTOR& expected, float tolerance = kTolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The row and column go into the message because a bare mismatch out of sixteen comparisons would
// not tell which element is wrong.
void expectNear(const D3DMATRIX& actual, const D3DMATRIX& expected, float tolerance = kTolerance) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " column " << c;
}

// Returns by value: the call hands back a pointer to the local r, which has to be copied before
// the function ends.
D3DXVECTOR3 transformCoord(const D3DVECTOR& v, const D3DMATRIX& m) {
  D3DXVECTOR3 r;
  return *D3DXVec3TransformCoord(&r, &v, &m);
}

// A matrix with no special structure.
const D3DXMATRIX kGeneral(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, 2, -3, 1);

}  // namespace

// An output that aliases an input must give the same result as a separate one. If elements were
// written while still being read, later sums would pick up new values.
TEST(D3DXMath, MatrixMultiplyMayWriteIntoAnInput) {
  D3DXMATRIX b;
  D3DXMatrixRotationZ(&b, 0.7f);
  // A rotation about z has no translation, so this makes the fourth column of kGeneral count: it
  // adds 0.5 * 5 = 2.5 to element _11.
  b._41 = 5;
  D3DXMATRIX expected;
  D3DXMatrixMultiply(&expected, &kGeneral, &b);
  // Row 0 of kGeneral times b, worked by hand.
  EXPECT_NEAR(expected._11, 2 * b._11 + 1 * b._21 + 0.5f * 5, kTolerance);

  // The output is the left operand here, then the right one, then both at once. The comparison is
  // exact because the same sums on the same inputs leave no room for rounding differences.
  D3DXMATRIX a = kGeneral;
  D3DXMatrixMultiply(&a, &a, &b);
  EXPECT_EQ(a, expected);
  D3DXMATRIX second = b;
  // The first product overwrote a, so it has to be restored before it serves as the left operand
  // again.
  a = kGeneral;
  D3DXMatrixMultiply(&second, &a, &second);
  EXPECT_EQ(second, expected);
  D3DXMATRIX square = kGeneral, squared;
  D3DXMatrixMultiply(&squared, &kGeneral, &kGeneral);
  D3DXMatrixMultiply(&square, &square, &square);
  EXPECT_EQ(square, squared);
}

// The determinant of kGeneral is 39.75, well away from 0, so its inverse exists and multiplying
// back gives the identity within tolerance.
TEST(D3DXMath, InverseAndDeterminant) {
  D3DXMATRIX inverse, product, identity;
  float determinant = 0;
  ASSERT_NE(D3DXMatrixInverse(&inverse, &determinant, &kGeneral), nullptr);
  EXPECT_NEAR(determinant, D3DXMatrixDeterminant(&kGeneral), kTolerance);
  D3DXMatrixMultiply(&product, &kGeneral, &inverse);
  expectNear(product, *D3DXMatrixIdentity(&identity));

  D3DXMATRIX scaled;
  D3DXMatrixScaling(&scaled, 2, 4, 0.5f);
  EXPECT_FLOAT_EQ(D3DXMatrixDeterminant(&scaled), 4.0f);

  D3DXMATRIX singular = kGeneral, untouched(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  // Row 1 becomes twice row 0, (4, 2, 0, 1), which makes the determinant 0. The entries are small
  // binary fractions, so the doubling is exact.
  singular._21 = 2 * singular._11, singular._22 = 2 * singular._12;
  singular._23 = 2 * singular._13, singular._24 = 2 * singular._14;
  D3DXMATRIX out = untouched;
  // A singular matrix is reported by a null return, and the output must keep its old contents; the
  // values 1 to 16 would show any write. The determinant pointer is optional.
  EXPECT_EQ(D3DXMatrixInverse(&out, nullptr, &singular), nullptr);
  EXPECT_EQ(out, untouched);
}

// In the combined case (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and moved to (3, 2,
// 3). The reverse order would give (8, 4, -2), so the check pins the order.
TEST(D3DXMath, TransformsOfRowVectors) {
  D3DXMATRIX translation, rotation, scaling;
  D3DXMatrixTranslation(&translation, 1, 2, 3);
  D3DXMatrixRotationY(&rotation, D3DX_PI / 2);
  D3DXMatrixScaling(&scaling, 2, 2, 2);
  const D3DXVECTOR3 z(0, 0, 1);
  // Rotations are clockwise looking towards the origin: yaw +90° turns +z to +x.
  expectNear(transformCoord(z, rotation), {1, 0, 0});
  D3DXMATRIX x, zr;
  expectNear(transformCoord(D3DXVECTOR3(0, 1, 0), *D3DXMatrixRotationX(&x, D3DX_PI / 2)), {0, 0, 1});
  expectNear(transformCoord(D3DXVECTOR3(1, 0, 0), *D3DXMatrixRotationZ(&zr, D3DX_PI / 2)), {0, 1, 0});
  // Left to right: scale, then turn, then move.
  expectNear(transformCoord(z, scaling * rotation * translation), {3, 2, 3});
  // A normal is transformed as a direction, with w taken as 0, so the translation row has no
  // effect on it.
  D3DXVECTOR3 normal;
  expectNear(*D3DXVec3TransformNormal(&normal, &z, &translation), z);
  // The perspective divide.
  D3DXMATRIX w;
  D3DXMatrixIdentity(&w);
  // With _44 = 2 each transformed point gets w = 2, and (2, 4, 6) comes out halved.
  w._44 = 2;
  expectNear(transformCoord(D3DXVECTOR3(2, 4, 6), w), {1, 2, 3});
}

TEST(D3DXMath, YawPitchRollTurnsRollThenPitchThenYaw) {
  D3DXMATRIX m;
  // Pitch first takes +z down to -y, which yaw leaves alone.
  D3DXMatrixRotationYawPitchRoll(&m, D3DX_PI / 2, D3DX_PI / 2, 0);
  expectNear(transformCoord(D3DXVECTOR3(0, 0, 1), m), {0, -1, 0});
  // Roll first takes +x up to +y, which pitch turns to +z and yaw to +x.
  D3DXMatrixRotationYawPitchRoll(&m, D3DX_PI / 2, D3DX_PI / 2, D3DX_PI / 2);
  expectNear(transformCoord(D3DXVECTOR3(1, 0, 0), m), {1, 0, 0});
  // Yaw 0 and pitch 0 keep looking along +z.
  D3DXMatrixRotationYawPitchRoll(&m, 0, 0, 0.4f);
  expectNear(transformCoord(D3DXVECTOR3(0, 0, 1), m), {0, 0, 1});

  // Each row holds yaw, pitch and roll in radians, with mixed signs and a pitch of 1.4 close to a
  // quarter turn.
  const float angles[][3] = {{0.3f, -1.1f, 2.0f}, {2.5f, 0.2f, -0.7f}, {-1.4f, 1.4f, 0.1f}};
  for (const auto& a : angles) {
    D3DXQUATERNION q, back;
    D3DXMATRIX fromQuaternion, direct;
    D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
    D3DXMatrixRotationYawPitchRoll(&direct, a[0], a[1], a[2]);
    // The angles reach a matrix by two routes, directly and through a quaternion, and both must
    // agree on the order of the turns.
    expectNear(*D3DXMatrixRotationQuaternion(&fromQuaternion, &q), direct);
    // Back from the matrix: the same rotation (q or -q).
    D3DXQuaternionRotationMatrix(&back, &direct);
    // q and -q describe the same rotation. A negative dot product means the extraction returned
    // the opposite one, so its sign is flipped before comparing.
    const float sign = back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(back.x * sign, q.x, 1e-4f);
    EXPECT_NEAR(back.w * sign, q.w, 1e-4f);
  }
}

TEST(D3DXMath, QuaternionProductAppliesTheFirstRotationFirst) {
  const D3DXVECTOR3 xAxis(1, 0, 0), yAxis(0, 1, 0);
  D3DXQUATERNION aboutX, aboutY, both;
  D3DXQuaternionRotationAxis(&aboutX, &xAxis, 0.5f);
  D3DXQuaternionRotationAxis(&aboutY, &yAxis, 1.2f);
  // The left operand turns first, the same order as in rx * ry. Quaternion products are often
  // written the other way round, so this order must not be swapped.
  D3DXQuaternionMultiply(&both, &aboutX, &aboutY);
  D3DXMATRIX rx, ry, fromProduct;
  D3DXMatrixRotationX(&rx, 0.5f);
  D3DXMatrixRotationY(&ry, 1.2f);
  expectNear(*D3DXMatrixRotationQuaternion(&fromProduct, &both), rx * ry);

  D3DXQUATERNION half;
  D3DXQUATERNION none;
  D3DXQuaternionIdentity(&none);
  // Halfway from no rotation to 1.2 radians about y is 0.6 radians about y.
  D3DXQuaternionSlerp(&half, &none, &aboutY, 0.5f);
  D3DXMATRIX halfTurn, expected;
  expectNear(*D3DXMatrixRotationQuaternion(&halfTurn, &half), *D3DXMatrixRotationY(&expected, 0.6f));
}

TEST(D3DXMath, LookAtAndProjectionsByHand) {
  const D3DXVECTOR3 eye(3, 0, 0), at(0, 0, 0), up(0, 1, 0);
  D3DXMATRIX view;
  // The view axes form the columns: forward is (-1, 0, 0), right is up x forward = (0, 0, 1). The
  // last row holds the negated dot products of the axes with the eye, here (0, 0, 3).
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // Looking along -x: +z is to the right, the origin 3 ahead.
  expectNear(view, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 3, 1));

  D3DXMATRIX fov;
  // The vertical scale is cot(45°) = 1 and the horizontal one 1 / 2. Depth uses 11 / (11 - 1) =
  // 1.1 and -1 * 1.1, so z = 1 maps to 0 and z = 11 to (12.1 - 1.1) / 11 = 1.
  D3DXMatrixPerspectiveFovLH(&fov, D3DX_PI / 2, 2.0f, 1.0f, 11.0f);
  expectNear(fov, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0));
  EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, 1), fov).z, 0.0f, kTolerance);
  EXPECT_NEAR(transformCoord(D3DXVECTOR3(0, 0, 11), fov).z, 1.0f, kTolerance);

  D3DXMATRIX offCenter;
  // The arguments are left, right, bottom, top, near, far. The off-centre term is (-1 + 3) / (-1 -
  // 3) = -0.5, so x = 3 at z = 2 becomes (3 - 1) / 2 = 1.
  D3DXMatrixPerspectiveOffCenterLH(&offCenter, -1, 3, -2, 2, 2, 4);
  expectNear(offCenter, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 2, 1, 0, 0, -4, 0));
  // The near rectangle's edges land on the clip edges.
  expectNear(transformCoord(D3DXVECTOR3(3, 2, 2), offCenter), {1, 1, 0});
  expectNear(transformCoord(D3DXVECTOR3(-1, -2, 2), offCenter), {-1, -1, 0});
}

TEST(D3DXMath, ProjectAndUnprojectUseTheViewportDepthRange) {
  const D3DVIEWPORT9 viewport{10, 20, 640, 480, 0.25f, 0.75f};
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVECTOR3 screen;
  // Null matrices count as identity, so the input is already in clip space. The origin lands
  // mid-viewport: x = 10 + 320, y = 20 + 240, with depth at MinZ. Screen y runs downwards, so clip
  // y = 1 is the top edge.
  D3DXVec3Project(&screen, &origin, &viewport, nullptr, nullptr, nullptr);
  expectNear(screen, {330, 260, 0.25f});
  const D3DXVECTOR3 corner(-1, 1, 1);
  expectNear(*D3DXVec3Project(&screen, &corner, &viewport, nullptr, nullptr, nullptr), {10, 20, 0.75f});

  D3DXMATRIX projection, view, world;
  const D3DXVECTOR3 eye(1, 2, -6), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 4.0f / 3.0f, 0.5f, 50.0f);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixRotationY(&world, 0.3f);
  const D3DXVECTOR3 points[] = {{0.5f, -0.25f, 1}, {-2, 1, 4}, {0, 0, 0}};
  // Unproject must undo Project when given the same viewport and matrices. The perspective divide
  // and the inverse cost digits, hence the looser tolerance.
  for (const D3DXVECTOR3& p : points) {
    D3DXVECTOR3 projected, back;
    D3DXVec3Project(&projected, &p, &viewport, &projection, &view, &world);
    ASSERT_NE(D3DXVec3Unproject(&back, &projected, &viewport, &projection, &view, &world), nullptr);
    expectNear(back, p, 1e-3f);
  }

  // A mouse ray as the camera builds it: depth 1.0 with the depth range near..far lies just
  // beyond the near plane; with the range near..1 it lies on the far plane.
  const D3DXVECTOR3 mouse(330, 260, 1.0f);
  // Depth 1.0 is rescaled to (1 - 0.5) / 49.5, about 0.0101, which puts the point about 0.505 in
  // front of the eye. With MaxZ = 1 it becomes 0.5 / 0.5 = 1, the far plane at 50.
  D3DVIEWPORT9 ray{10, 20, 640, 480, 0.5f, 50.0f};
  D3DXVECTOR3 nearPoint, farPoint;
  D3DXVec3Unproject(&nearPoint, &mouse, &ray, &projection, &view, nullptr);
  ray.MaxZ = 1.0f;
  D3DXVec3Unproject(&farPoint, &mouse, &ray, &projection, &view, nullptr);
  // The mouse sits at the viewport centre, so the point lies on the view axis and its distance
  // from the eye equals its view depth.
  const D3DXVECTOR3 toNear = nearPoint - eye, toFar = farPoint - eye;
  EXPECT_GT(D3DXVec3Length(&toNear), 0.5f);
  EXPECT_LT(D3DXVec3Length(&toNear), 0.52f);
  EXPECT_NEAR(D3DXVec3Length(&toFar), 50.0f, 0.05f);
  // An empty depth range is taken as the far plane.
  ray.MinZ = ray.MaxZ = 1.0f;
  // MaxZ - MinZ is 0 here, so the usual rescaling would divide by zero.
  D3DXVECTOR3 emptyRange;
  D3DXVec3Unproject(&emptyRange, &mouse, &ray, &projection, &view, nullptr);
  expectNear(emptyRange, farPoint, 1e-3f);
}

TEST(D3DXMath, IntersectTriFromBothSides) {
  // With these corners the hit is p0 + u * (p1 - p0) + v * (p2 - p0), so u is simply the hit's x
  // and v its y.
  const D3DXVECTOR3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
  struct Case {
    const char* name;
    D3DXVECTOR3 start, direction;
    bool hit;
    float u, v, dist;
  };
  // The front case has a direction of length 2 over a gap of 2, hence dist 1. The beside case
  // fails because u + v = 1.6 exceeds 1.
  const Case cases[] = {
      {"front", {0.25f, 0.5f, -2}, {0, 0, 2}, true, 0.25f, 0.5f, 1.0f},  // dist in direction lengths
      {"back face", {0.25f, 0.5f, 2}, {0, 0, -1}, true, 0.25f, 0.5f, 2.0f},
      {"corner", {1, 0, -1}, {0, 0, 1}, true, 1, 0, 1},
      {"beside", {0.8f, 0.8f, -1}, {0, 0, 1}, false, 0, 0, 0},
      {"behind the start", {0.25f, 0.5f, 1}, {0, 0, 1}, false, 0, 0, 0},
      {"parallel", {-1, 0.5f, 0}, {1, 0, 0}, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // No expected value is -7, so an output left unwritten on a hit fails the checks below. On a
    // miss just the return value is tested.
    float u = -7, v = -7, dist = -7;
    EXPECT_EQ(D3DXIntersectTri(&p0, &p1, &p2, &c.start, &c.direction, &u, &v, &dist) != 0, c.hit)
        << c.name;
    if (!c.hit) continue;
    EXPECT_NEAR(u, c.u, kTolerance) << c.name;
    EXPECT_NEAR(v, c.v, kTolerance) << c.name;
    EXPECT_NEAR(dist, c.dist, kTolerance) << c.name;
  }
}

TEST(D3DXMath, PlanesAndReflection) {
  // A plane is (a, b, c, d) with ax + by + cz + d = 0. The normal is kept at length 2, so d = -(2
  // * 1) = -2; normalising divides all four by 2, d included.
  const D3DXVECTOR3 point(0, 1, 0), normal(0, 2, 0);
  D3DXPLANE plane, unit;
  D3DXPlaneFromPointNormal(&plane, &point, &normal);
  EXPECT_EQ(plane, D3DXPLANE(0, 2, 0, -2));
  EXPECT_EQ(*D3DXPlaneNormalize(&unit, &plane), D3DXPLANE(0, 1, 0, -1));

  // The mirror image in y = 1, from an unnormalised plane.
  D3DXMATRIX reflect;
  // The unnormalised plane is accepted as it is: y = 5 lies 4 above the mirror and lands 4 below
  // it, at -3.
  D3DXMatrixReflect(&reflect, &plane);
  expectNear(transformCoord(D3DXVECTOR3(3, 5, 7), reflect), {3, -3, 7});
  // A slanted mirror through the origin, x = y: swaps x and y.
  const D3DXPLANE diagonal(1, -1, 0, 0);
  D3DXMatrixReflect(&reflect, &diagonal);
  expectNear(transformCoord(D3DXVECTOR3(2, 5, 1), reflect), {5, 2, 1});

  const D3DXVECTOR3 a(0, 0, 2), b(1, 0, 2), c(0, 1, 2);
  // The normal is (b - a) x (c - a) = (0, 0, 1), so the order of the points decides which side is
  // the front.
  D3DXPlaneFromPoints(&plane, &a, &b, &c);
  EXPECT_EQ(plane, D3DXPLANE(0, 0, 1, -2));
  const D3DXVECTOR3 inFront(5, 5, 3);
  EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&plane, &inFront), 1.0f);
  const D3DXVECTOR3 from(1, 1, 0), to(1, 1, 4), across(0, 0, 0), along(1, 0, 0);
  D3DXVECTOR3 meet;
  expectNear(*D3DXPlaneIntersectLine(&meet, &plane, &from, &to), {1, 1, 2});
  // This line runs along z = 0, parallel to the plane z = 2, so there is no meeting point and the
  // result is null.
  EXPECT_EQ(D3DXPlaneIntersectLine(&meet, &plane, &across, &along), nullptr);
}

TEST(D3DXMath, VectorHelpers) {
  const D3DXVECTOR3 zero, v(3, 0, 4);
  D3DXVECTOR3 r;
  expectNear(*D3DXVec3Normalize(&r, &v), {0.6f, 0, 0.8f});
  expectNear(*D3DXVec3Normalize(&r, &zero), {0, 0, 0});  // no NaN from a zero vector
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  expectNear(*D3DXVec3Cross(&r, &x, &y), {0, 0, 1});
  expectNear(*D3DXVec3Lerp(&r, &x, &v, 0.5f), {2, 0, 2});
}

TEST(D3DXMath, BoundsOverStridedPositions) {
  struct Vertex {
    D3DVECTOR position;
    float u, v;
  };
  // The extra floats after each position are far outside the expected bounds, so reading with the
  // wrong stride would show up in the box.
  const Vertex vertices[] = {{{1, -2, 0}, 9, 9}, {{-1, 2, 4}, 9, 9}, {{0, 0, 2}, -50, 50}};
  D3DXVECTOR3 low, high, centre;
  float radius = 0;
  ASSERT_EQ(D3DXComputeBoundingBox(&vertices[0].position, 3, sizeof(Vertex), &low, &high), D3D_OK);
  expectNear(low, {-1, -2, 0});
  expectNear(high, {1, 2, 4});
  ASSERT_EQ(D3DXComputeBoundingSphere(&vertices[0].position, 3, sizeof(Vertex), &centre, &radius),
            D3D_OK);
  expectNear(centre, {0, 0, 2});
  EXPECT_NEAR(radius, 3.0f, kTolerance);  // |(1, -2, -2)|
  // A null vertex pointer and a count of zero are both rejected. The probes below reuse the box
  // and sphere, so a rejected call must not clear them.
  EXPECT_EQ(D3DXComputeBoundingBox(nullptr, 3, sizeof(Vertex), &low, &high), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXComputeBoundingSphere(&vertices[0].position, 0, sizeof(Vertex), &centre, &radius),
            D3DERR_INVALIDCALL);

  // The line through start crosses both volumes, but with the away direction the crossing lies
  // behind the start and must not count.
  const D3DXVECTOR3 start(-5, 0.5f, 2), toward(1, 0, 0), away(-1, 0, 0);
  EXPECT_TRUE(D3DXBoxBoundProbe(&low, &high, &start, &toward));
  EXPECT_FALSE(D3DXBoxBoundProbe(&low, &high, &start, &away));
  EXPECT_TRUE(D3DXSphereBoundProbe(&centre, radius, &start, &toward));
  EXPECT_FALSE(D3DXSphereBoundProbe(&centre, radius, &start, &away));
}

}  // namespace korvane::d3dx9
