// D3DX maths: vectors, matrices, quaternions and planes over the Direct3D records, with the
// library's own conventions: row vectors multiplied from the left (v' = v × M, translation in
// the fourth row), left-handed coordinates, single precision. Functions take the result first
// and return it, and the result may be one of the inputs.
#pragma once

#include "platform/d3d9/d3d9types.h"

namespace korvane::d3dx9 {

using d3d9::BOOL;
using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATRIX;
using d3d9::D3DVECTOR;
using d3d9::D3DVIEWPORT9;
using d3d9::DWORD;
using d3d9::HRESULT;

constexpr float D3DX_PI = 3.141592654f;

struct D3DXVECTOR2 {
  float x = 0, y = 0;

  D3DXVECTOR2() = default;
  D3DXVECTOR2(float x_, float y_) : x(x_), y(y_) {}

  D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
  D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
  D3DXVECTOR2& operator*=(float s) { x *= s; y *= s; return *this; }
  D3DXVECTOR2& operator/=(float s) { x /= s; y /= s; return *this; }
  D3DXVECTOR2 operator-() const { return {-x, -y}; }
  friend D3DXVECTOR2 operator+(D3DXVECTOR2 a, const D3DXVECTOR2& b) { return a += b; }
  friend D3DXVECTOR2 operator-(D3DXVECTOR2 a, const D3DXVECTOR2& b) { return a -= b; }
  friend D3DXVECTOR2 operator*(D3DXVECTOR2 a, float s) { return a *= s; }
  friend D3DXVECTOR2 operator*(float s, D3DXVECTOR2 a) { return a *= s; }
  friend D3DXVECTOR2 operator/(D3DXVECTOR2 a, float s) { return a /= s; }
  friend bool operator==(const D3DXVECTOR2& a, const D3DXVECTOR2& b) { return a.x == b.x && a.y == b.y; }
};

struct D3DXVECTOR3 : D3DVECTOR {
  D3DXVECTOR3() : D3DVECTOR{0, 0, 0} {}
  D3DXVECTOR3(float x_, float y_, float z_) : D3DVECTOR{x_, y_, z_} {}
  D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}

  D3DXVECTOR3& operator+=(const D3DVECTOR& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DVECTOR& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  D3DXVECTOR3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  friend D3DXVECTOR3 operator+(D3DXVECTOR3 a, const D3DVECTOR& b) { return a += b; }
  friend D3DXVECTOR3 operator-(D3DXVECTOR3 a, const D3DVECTOR& b) { return a -= b; }
  friend D3DXVECTOR3 operator*(D3DXVECTOR3 a, float s) { return a *= s; }
  friend D3DXVECTOR3 operator*(float s, D3DXVECTOR3 a) { return a *= s; }
  friend D3DXVECTOR3 operator/(D3DXVECTOR3 a, float s) { return a /= s; }
  friend bool operator==(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
};

struct D3DXVECTOR4 {
  float x = 0, y = 0, z = 0, w = 0;

  D3DXVECTOR4() = default;
  D3DXVECTOR4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  D3DXVECTOR4(const D3DVECTOR& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

  D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  D3DXVECTOR4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
  friend D3DXVECTOR4 operator+(D3DXVECTOR4 a, const D3DXVECTOR4& b) { return a += b; }
  friend D3DXVECTOR4 operator-(D3DXVECTOR4 a, const D3DXVECTOR4& b) { return a -= b; }
  friend D3DXVECTOR4 operator*(D3DXVECTOR4 a, float s) { return a *= s; }
  friend bool operator==(const D3DXVECTOR4& a, const D3DXVECTOR4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
};

struct D3DXMATRIX : D3DMATRIX {
  // All zero; D3DXMatrixIdentity makes the identity.
  D3DXMATRIX() : D3DMATRIX{} {}
  D3DXMATRIX(const D3DMATRIX& m_) : D3DMATRIX(m_) {}
  D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
             float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44);

  float& operator()(int row, int column) { return m[row][column]; }
  float operator()(int row, int column) const { return m[row][column]; }

  D3DXMATRIX& operator*=(const D3DXMATRIX& b);
  friend D3DXMATRIX operator*(D3DXMATRIX a, const D3DXMATRIX& b) { return a *= b; }
  friend bool operator==(const D3DXMATRIX& a, const D3DXMATRIX& b);
};

struct D3DXQUATERNION {
  float x = 0, y = 0, z = 0, w = 1;

  D3DXQUATERNION() = default;
  D3DXQUATERNION(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  friend bool operator==(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }
};

// The plane a·x + b·y + c·z + d = 0; (a, b, c) is its normal.
struct D3DXPLANE {
  float a = 0, b = 0, c = 0, d = 0;

  D3DXPLANE() = default;
  D3DXPLANE(float a_, float b_, float c_, float d_) : a(a_), b(b_), c(c_), d(d_) {}
  friend bool operator==(const D3DXPLANE& p, const D3DXPLANE& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d;
  }
};

// ---- Vectors
float D3DXVec2Length(const D3DXVECTOR2* v);
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v);

float D3DXVec3Length(const D3DVECTOR* v);
float D3DXVec3LengthSq(const D3DVECTOR* v);
float D3DXVec3Dot(const D3DVECTOR* a, const D3DVECTOR* b);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DVECTOR* v, float s);
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b);
// a + s × (b − a).
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b, float s);
// Unit length; the zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DVECTOR* v);
// (x, y, z, 1) × M.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 1) × M divided by its w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m);
// (x, y, z, 0) × M: the upper 3 × 3 only, no translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m);
// Object space to the viewport: x and y in pixels from (X, Y), z mapped onto MinZ..MaxZ.
// Any of the three matrices may be null (identity).
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                             const D3DMATRIX* projection, const D3DMATRIX* view, const D3DMATRIX* world);
// The inverse of D3DXVec3Project: z is taken back from MinZ..MaxZ. With an empty depth range
// (MinZ = MaxZ) the point is taken on the far plane. Null when the combined matrix is singular.
D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                               const D3DMATRIX* projection, const D3DMATRIX* view, const D3DMATRIX* world);

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b);
float D3DXVec4Length(const D3DXVECTOR4* v);
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v);
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DMATRIX* m);

// ---- Matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m);
float D3DXMatrixDeterminant(const D3DXMATRIX* m);
// a × b: a's transform first, then b's.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m);
// Null (and out untouched) when m is singular; the determinant is stored when asked for.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
// Rotations by `angle` radians, clockwise when looking along the axis towards the origin.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DVECTOR* axis, float angle);
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                               const D3DVECTOR* up);
// Depth 0 at zn, 1 at zf; fovy is the vertical field of view in radians, aspect width / height.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zn, float zf);
D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                             float top, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf);
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zn, float zf);
// The mirror image in a plane (normalised first).
D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane);

// ---- Quaternions
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out);
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q);
// The rotation of a followed by the rotation of b.
D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b);
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis, float angle);
// Roll about z first, then pitch about x, then yaw about y (as D3DXMatrixRotationYawPitchRoll).
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll);
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* m);
// Spherical interpolation along the shorter arc.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, float t);

// ---- Planes
D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point, const D3DVECTOR* normal);
// Through three points, normal (p2 − p1) × (p3 − p1) normalised.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                               const D3DVECTOR* p3);
// Divided by the length of (a, b, c).
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* plane);
float D3DXPlaneDot(const D3DXPLANE* plane, const D3DXVECTOR4* v);
float D3DXPlaneDotCoord(const D3DXPLANE* plane, const D3DVECTOR* v);
float D3DXPlaneDotNormal(const D3DXPLANE* plane, const D3DVECTOR* v);
// Where the line through p1 and p2 meets the plane; null when it runs parallel to it.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DVECTOR* p1,
                                    const D3DVECTOR* p2);
// The plane moved by m; m must be the inverse transpose of the point transform.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* plane, const D3DMATRIX* m);

// ---- Intersection and bounds
// The ray pos + t × dir against the triangle (p0, p1, p2) from either side. On a hit the point
// is p0 + u × (p1 − p0) + v × (p2 − p0) and *dist = t ≥ 0, in units of dir's length.
BOOL D3DXIntersectTri(const D3DVECTOR* p0, const D3DVECTOR* p1, const D3DVECTOR* p2,
                      const D3DVECTOR* rayPos, const D3DVECTOR* rayDir, float* u, float* v, float* dist);
// Does the ray pos + t × dir (t ≥ 0) meet the sphere or the box?
BOOL D3DXSphereBoundProbe(const D3DVECTOR* center, float radius, const D3DVECTOR* rayPos,
                          const D3DVECTOR* rayDir);
BOOL D3DXBoxBoundProbe(const D3DVECTOR* min, const D3DVECTOR* max, const D3DVECTOR* rayPos,
                       const D3DVECTOR* rayDir);
// Over `count` positions, each `stride` bytes after the previous one.
HRESULT D3DXComputeBoundingBox(const D3DVECTOR* first, DWORD count, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max);
// The centre is the mean of the positions, the radius the largest distance from it.
HRESULT D3DXComputeBoundingSphere(const D3DVECTOR* first, DWORD count, DWORD stride,
                                  D3DXVECTOR3* center, float* radius);

}  // namespace korvane::d3dx9
