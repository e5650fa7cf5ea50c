/*
 * Implements the D3DX vector, matrix, quaternion, plane and intersection functions in plain float
 * arithmetic. Vectors are rows multiplied from the left, so in a product a × b the transform a
 * acts first and translation sits in the fourth row; the matrix builders, the quaternion product
 * and the projections all follow this. The public functions lean on a few local helpers that
 * return by value. Where an input has the type of `out`, the result is finished or the input
 * copied before `out` is written, so both may be the same object. Functions that can fail return a
 * null pointer or an error code and leave `out` as it was.
 */
#include "platform/d3dx9/d3dx9math.h"

#include <algorithm>
#include <cmath>

namespace korvane::d3dx9 {

namespace {

// The order of the arguments sets the sign: x × y gives +z, y × x gives -z. The look-at and plane
// builders depend on it for their orientation.
D3DXVECTOR3 cross(const D3DVECTOR& a, const D3DVECTOR& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DXVECTOR3 normalized(const D3DVECTOR& v) {
  const float length = std::sqrt(dot(v, v));
  // Avoids dividing by zero, which would spread NaN through everything built on the result.
  // Vectors so short that their squares underflow to zero end here too.
  if (length == 0.0f) return {};
  return {v.x / length, v.y / length, v.z / length};
}

// Row vector times matrix. The caller's w decides whether the fourth row, the translation, counts:
// 1 for points, 0 for directions.
D3DXVECTOR4 transform(float x, float y, float z, float w, const D3DMATRIX& m) {
  D3DXVECTOR4 r;
  r.x = x * m._11 + y * m._21 + z * m._31 + w * m._41;
  r.y = x * m._12 + y * m._22 + z * m._32 + w * m._42;
  r.z = x * m._13 + y * m._23 + z * m._33 + w * m._43;
  r.w = x * m._14 + y * m._24 + z * m._34 + w * m._44;
  return r;
}

D3DXMATRIX identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// world × view × projection, a null matrix standing for the identity.
D3DXMATRIX combined(const D3DMATRIX* projection, const D3DMATRIX* view, const D3DMATRIX* world) {
  // Each *= appends its matrix on the right, and a row vector meets the leftmost factor first, so
  // a point goes through world, then view, then projection.
  D3DXMATRIX m = identity();
  if (world) m = D3DXMATRIX(*world);
  if (view) m *= D3DXMATRIX(*view);
  if (projection) m *= D3DXMATRIX(*projection);
  return m;
}

}  // namespace

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                       float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                       float m43, float m44)
    : D3DMATRIX{} {
  _11 = m11, _12 = m12, _13 = m13, _14 = m14;
  _21 = m21, _22 = m22, _23 = m23, _24 = m24;
  _31 = m31, _32 = m32, _33 = m33, _34 = m34;
  _41 = m41, _42 = m42, _43 = m43, _44 = m44;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& b) {
  // Passes this object as both target and left factor, which works only because D3DXMatrixMultiply
  // copies its inputs first.
  D3DXMatrixMultiply(this, this, &b);
  return *this;
}

// Exact comparison without tolerance: -0 equals 0, and a matrix holding a NaN is not even equal to
// itself.
bool operator==(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (a.m[r][c] != b.m[r][c]) return false;
  return true;
}

// ---- Vectors

float D3DXVec2Length(const D3DXVECTOR2* v) { return std::sqrt(v->x * v->x + v->y * v->y); }

D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
  const float length = D3DXVec2Length(v);
  *out = length == 0.0f ? D3DXVECTOR2() : D3DXVECTOR2(v->x / length, v->y / length);
  return out;
}

float D3DXVec3Length(const D3DVECTOR* v) { return std::sqrt(dot(*v, *v)); }
float D3DXVec3LengthSq(const D3DVECTOR* v) { return dot(*v, *v); }
float D3DXVec3Dot(const D3DVECTOR* a, const D3DVECTOR* b) { return dot(*a, *b); }

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  *out = cross(*a, *b);
  return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
  return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  *out = D3DXVECTOR3(a->x - b->x, a->y - b->y, a->z - b->z);
  return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DVECTOR* v, float s) {
  *out = D3DXVECTOR3(v->x * s, v->y * s, v->z * s);
  return out;
}

// std::min keeps its first argument when the comparison is false, so a NaN in b is passed over
// while one in a stays. D3DXComputeBoundingBox passes its running bound as a.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  *out = D3DXVECTOR3(std::min(a->x, b->x), std::min(a->y, b->y), std::min(a->z, b->z));
  return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b) {
  *out = D3DXVECTOR3(std::max(a->x, b->x), std::max(a->y, b->y), std::max(a->z, b->z));
  return out;
}

// s is not clamped: 0 gives a, 1 gives b up to rounding, and values outside that range extrapolate
// along the same line.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DVECTOR* a, const D3DVECTOR* b, float s) {
  *out = D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
  return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DVECTOR* v) {
  *out = normalized(*v);
  return out;
}

// Keeps all four components without dividing by w, for callers that need the homogeneous result.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  *out = transform(v->x, v->y, v->z, 1.0f, *m);
  return out;
}

// Treats v as a point and divides by the resulting w, so a projection matrix gives normalized
// device coordinates. The point must not map to w = 0.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  const D3DXVECTOR4 r = transform(v->x, v->y, v->z, 1.0f, *m);
  *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
  return out;
}

// With w = 0 the translation row drops out. The result is not normalized again, and for surface
// normals under uneven scaling m has to be the inverse transpose of the point matrix.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DMATRIX* m) {
  const D3DXVECTOR4 r = transform(v->x, v->y, v->z, 0.0f, *m);
  *out = D3DXVECTOR3(r.x, r.y, r.z);
  return out;
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                             const D3DMATRIX* projection, const D3DMATRIX* view,
                             const D3DMATRIX* world) {
  // Takes the point to normalized device coordinates, then to the viewport. In a 640 × 480
  // viewport at the origin, clip (0.5, 0.5) lands at x = 640 * 1.5 / 2 = 480 and y = 480 * 0.5 / 2
  // = 120; y is flipped because screen rows grow downwards.
  const D3DXMATRIX m = combined(projection, view, world);
  D3DXVECTOR3 clip;
  D3DXVec3TransformCoord(&clip, v, &m);
  out->x = float(viewport->X) + float(viewport->Width) * (1.0f + clip.x) / 2.0f;
  out->y = float(viewport->Y) + float(viewport->Height) * (1.0f - clip.y) / 2.0f;
  out->z = viewport->MinZ + clip.z * (viewport->MaxZ - viewport->MinZ);
  return out;
}

D3DXVECTOR3* D3DXVec3Unproject(D3DXVECTOR3* out, const D3DVECTOR* v, const D3DVIEWPORT9* viewport,
                               const D3DMATRIX* projection, const D3DMATRIX* view,
                               const D3DMATRIX* world) {
  const D3DXMATRIX m = combined(projection, view, world);
  D3DXMATRIX inverse;
  // A combined matrix that cannot be inverted, such as one with a zero scale, ends the call before
  // `out` is touched, so callers must check for null.
  if (!D3DXMatrixInverse(&inverse, nullptr, &m)) return nullptr;
  // With MinZ equal to MaxZ the depth cannot be recovered, and clip z is taken as 1 instead of
  // dividing by zero. The x and y steps undo D3DXVec3Project: in a 640 wide viewport, 480 becomes
  // 2 * 480 / 640 - 1 = 0.5. Width and Height must not be zero.
  const float depth = viewport->MaxZ - viewport->MinZ;
  const D3DXVECTOR3 clip(2.0f * (v->x - float(viewport->X)) / float(viewport->Width) - 1.0f,
                         1.0f - 2.0f * (v->y - float(viewport->Y)) / float(viewport->Height),
                         depth == 0.0f ? 1.0f : (v->z - viewport->MinZ) / depth);
  return D3DXVec3TransformCoord(out, &clip, &inverse);
}

float D3DXVec4Dot(const D3DXVECTOR4* a, const D3DXVECTOR4* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

float D3DXVec4Length(const D3DXVECTOR4* v) { return std::sqrt(D3DXVec4Dot(v, v)); }

D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
  const float length = D3DXVec4Length(v);
  *out = length == 0.0f ? D3DXVECTOR4() : D3DXVECTOR4(v->x / length, v->y / length, v->z / length,
                                                       v->w / length);
  return out;
}

// Uses the vector's own w, where D3DXVec3Transform assumes 1.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DMATRIX* m) {
  *out = transform(v->x, v->y, v->z, v->w, *m);
  return out;
}

// ---- Matrices

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = D3DXMATRIX();
  // Sets the diagonal alone and relies on a default-constructed D3DXMATRIX being all zeros, as the
  // projection builders below also do.
  out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
  return out;
}

// An exact test: a matrix multiplied by its computed inverse may miss it through rounding.
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* m) { return *m == identity(); }

// Element [i][j] is row i of a times column j of b. With row vectors the product applies a first,
// then b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
  const D3DXMATRIX left = *a, right = *b;  // out may be a or b
  D3DXMATRIX r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = left.m[i][0] * right.m[0][j] + left.m[i][1] * right.m[1][j] +
                  left.m[i][2] * right.m[2][j] + left.m[i][3] * right.m[3][j];
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
  // The copy matters when out and m are the same: writing [i][j] in place would destroy the value
  // that [j][i] still needs.
  const D3DXMATRIX source = *m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = source.m[j][i];
  return out;
}

namespace {

// The 2 × 2 minors of rows 0-1 and rows 2-3 that the 4 × 4 determinant and inverse share.
struct Minors {
  // The s values come from rows 0-1 and the c values from rows 2-3. In both sets the indices 0 to
  // 5 stand for the column pairs 01, 02, 03, 12, 13 and 23; the determinant and inverse formulas
  // depend on this numbering.
  float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
  explicit Minors(const D3DMATRIX& a) {
    const auto& m = a.m;
    s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  }
  // Laplace expansion over the two row pairs: each s meets the c of the two columns it leaves out,
  // so the indices of each product add up to 5. For a scaling by 2, 3, 4 only s0 = 6 and c5 = 4
  // remain, giving 24.
  float determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) { return Minors(*m).determinant(); }

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* source) {
  const Minors k(*source);
  const float det = k.determinant();
  // Stored before the singularity test, so the caller gets the determinant even when the inverse
  // fails.
  if (determinant) *determinant = det;
  // Rejects an exact zero, infinity and NaN. A tiny nonzero determinant still passes and gives
  // very large elements.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const auto& m = source->m;
  const float d = 1.0f / det;
  D3DXMATRIX r;
  // Adjugate divided by the determinant: the first two columns of the result use the c minors, the
  // last two the s minors. The elements gather in r because m still refers to the source, which
  // may be `out`, and is read up to the last of them.
  r.m[0][0] = (m[1][1] * k.c5 - m[1][2] * k.c4 + m[1][3] * k.c3) * d;
  r.m[0][1] = (-m[0][1] * k.c5 + m[0][2] * k.c4 - m[0][3] * k.c3) * d;
  r.m[0][2] = (m[3][1] * k.s5 - m[3][2] * k.s4 + m[3][3] * k.s3) * d;
  r.m[0][3] = (-m[2][1] * k.s5 + m[2][2] * k.s4 - m[2][3] * k.s3) * d;
  r.m[1][0] = (-m[1][0] * k.c5 + m[1][2] * k.c2 - m[1][3] * k.c1) * d;
  r.m[1][1] = (m[0][0] * k.c5 - m[0][2] * k.c2 + m[0][3] * k.c1) * d;
  r.m[1][2] = (-m[3][0] * k.s5 + m[3][2] * k.s2 - m[3][3] * k.s1) * d;
  r.m[1][3] = (m[2][0] * k.s5 - m[2][2] * k.s2 + m[2][3] * k.s1) * d;
  r.m[2][0] = (m[1][0] * k.c4 - m[1][1] * k.c2 + m[1][3] * k.c0) * d;
  r.m[2][1] = (-m[0][0] * k.c4 + m[0][1] * k.c2 - m[0][3] * k.c0) * d;
  r.m[2][2] = (m[3][0] * k.s4 - m[3][1] * k.s2 + m[3][3] * k.s0) * d;
  r.m[2][3] = (-m[2][0] * k.s4 + m[2][1] * k.s2 - m[2][3] * k.s0) * d;
  r.m[3][0] = (-m[1][0] * k.c3 + m[1][1] * k.c1 - m[1][2] * k.c0) * d;
  r.m[3][1] = (m[0][0] * k.c3 - m[0][1] * k.c1 + m[0][2] * k.c0) * d;
  r.m[3][2] = (-m[3][0] * k.s3 + m[3][1] * k.s1 - m[3][2] * k.s0) * d;
  r.m[3][3] = (m[2][0] * k.s3 - m[2][1] * k.s1 + m[2][2] * k.s0) * d;
  *out = r;
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  D3DXMatrixIdentity(out);
  out->_11 = sx, out->_22 = sy, out->_33 = sz;
  return out;
}

// The offsets go in the fourth row, where a point's w = 1 picks them up and a direction's w = 0
// does not.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x, out->_42 = y, out->_43 = z;
  return out;
}

// Angles are in radians. A positive quarter turn takes +y to +z here, +z to +x in
// D3DXMatrixRotationY and +x to +y in D3DXMatrixRotationZ; the place of the minus sign follows
// from the row-vector layout.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_22 = c, out->_23 = s, out->_32 = -s, out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c, out->_13 = -s, out->_31 = s, out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c, out->_12 = s, out->_21 = -s, out->_22 = c;
  return out;
}

// Goes through a quaternion, whose builder normalizes the axis, so the axis may have any nonzero
// length.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DVECTOR* axis, float angle) {
  D3DXQUATERNION q;
  D3DXQuaternionRotationAxis(&q, axis, angle);
  return D3DXMatrixRotationQuaternion(out, &q);
}

// Expects a unit quaternion and does not normalize it; another length would bring scale and shear
// into the matrix. A quarter turn about z has z = w = 0.7071, so _11 = 1 - 2 * 0.5 = 0 and _12 = 2
// * 0.5 = 1, the same as D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
  const float x = q->x, y = q->y, z = q->z, w = q->w;
  D3DXMatrixIdentity(out);
  out->_11 = 1.0f - 2.0f * (y * y + z * z);
  out->_12 = 2.0f * (x * y + z * w);
  out->_13 = 2.0f * (x * z - y * w);
  out->_21 = 2.0f * (x * y - z * w);
  out->_22 = 1.0f - 2.0f * (x * x + z * z);
  out->_23 = 2.0f * (y * z + x * w);
  out->_31 = 2.0f * (x * z + y * w);
  out->_32 = 2.0f * (y * z - x * w);
  out->_33 = 1.0f - 2.0f * (x * x + y * y);
  return out;
}

// The product order means roll about z first, then pitch about x, then yaw about y.
// D3DXQuaternionRotationYawPitchRoll keeps the same order, so the two agree.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
  D3DXMATRIX z, x, y;
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  *out = z * x * y;
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DVECTOR* eye, const D3DVECTOR* at,
                               const D3DVECTOR* up) {
  const D3DXVECTOR3 zAxis = normalized(D3DXVECTOR3(*at) - *eye);
  // `up` need be neither unit length nor at right angles to the view direction, but it must not be
  // parallel to it, nor may eye equal at: the cross product would vanish and leave a matrix that
  // cannot be inverted.
  const D3DXVECTOR3 xAxis = normalized(cross(*up, zAxis));
  // Needs no normalizing, being the cross product of two perpendicular unit vectors. The axes fill
  // the columns of the matrix, so multiplying a point by it takes the dot product with each axis,
  // and the fourth row moves the eye to the origin.
  const D3DXVECTOR3 yAxis = cross(zAxis, xAxis);
  *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f,  //
                    xAxis.y, yAxis.y, zAxis.y, 0.0f,  //
                    xAxis.z, yAxis.z, zAxis.z, 0.0f,  //
                    -dot(xAxis, *eye), -dot(yAxis, *eye), -dot(zAxis, *eye), 1.0f);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
  // fovy is the full vertical angle in radians, hence the half; aspect is width over height.
  const float yScale = 1.0f / std::tan(fovy / 2.0f);
  const float xScale = yScale / aspect;
  *out = D3DXMATRIX();
  out->_11 = xScale;
  out->_22 = yScale;
  // With _43 this maps depth zn to 0 and zf to 1 after the divide by w, which _34 = 1 sets to the
  // view-space z. For zn = 1 and zf = 2, _33 is 2 and _43 is -2: z = 1 gives 0 / 1 = 0 and z = 2
  // gives 2 / 2 = 1. zn and zf must differ.
  out->_33 = zf / (zf - zn);
  out->_34 = 1.0f;
  out->_43 = -zn * zf / (zf - zn);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float width, float height, float zn, float zf) {
  *out = D3DXMATRIX();
  // width and height are measured at the near plane: x = width / 2 at z = zn becomes zn, and
  // dividing by w = zn gives 1.
  out->_11 = 2.0f * zn / width;
  out->_22 = 2.0f * zn / height;
  out->_33 = zf / (zf - zn);
  out->_34 = 1.0f;
  out->_43 = zn * zf / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                             float top, float zn, float zf) {
  *out = D3DXMATRIX();
  out->_11 = 2.0f * zn / (right - left);
  out->_22 = 2.0f * zn / (top - bottom);
  // The off-centre shift sits in the third row so that it grows with z and turns constant after
  // the divide by w. With left = 0, right = 2 and zn = 1, _11 is 1 and _31 is -1, so at the near
  // plane x = 0 gives -1 and x = 2 gives 1.
  out->_31 = (left + right) / (left - right);
  out->_32 = (top + bottom) / (bottom - top);
  out->_33 = zf / (zf - zn);
  out->_34 = 1.0f;
  out->_43 = zn * zf / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zn, float zf) {
  D3DXMatrixIdentity(out);
  out->_11 = 2.0f / width;
  out->_22 = 2.0f / height;
  // w stays 1, so depth is linear: with zn = 1 and zf = 3, _33 is 0.5 and _43 is -0.5, taking z =
  // 1 to 0 and z = 3 to 1.
  out->_33 = 1.0f / (zf - zn);
  out->_43 = zn / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float left, float right, float bottom,
                                       float top, float zn, float zf) {
  D3DXMatrixIdentity(out);
  out->_11 = 2.0f / (right - left);
  out->_22 = 2.0f / (top - bottom);
  out->_33 = 1.0f / (zf - zn);
  // Without a perspective divide the shift belongs in the translation row, not the third row. For
  // left = 0 and right = 4, x is scaled by 0.5 and moved by -1, so 0 gives -1 and 4 gives 1.
  out->_41 = (left + right) / (left - right);
  out->_42 = (top + bottom) / (bottom - top);
  out->_43 = zn / (zn - zf);
  return out;
}

D3DXMATRIX* D3DXMatrixReflect(D3DXMATRIX* out, const D3DXPLANE* plane) {
  D3DXPLANE p;
  // The formula moves a point by twice its distance along the normal, which holds only for a unit
  // normal. For the plane y = 3, stored as (0, 1, 0, -3), _22 is -1 and _42 is 6, so y = 5 goes to
  // 1.
  D3DXPlaneNormalize(&p, plane);
  *out = D3DXMATRIX(1.0f - 2.0f * p.a * p.a, -2.0f * p.b * p.a, -2.0f * p.c * p.a, 0.0f,
                    -2.0f * p.a * p.b, 1.0f - 2.0f * p.b * p.b, -2.0f * p.c * p.b, 0.0f,
                    -2.0f * p.a * p.c, -2.0f * p.b * p.c, 1.0f - 2.0f * p.c * p.c, 0.0f,
                    -2.0f * p.a * p.d, -2.0f * p.b * p.d, -2.0f * p.c * p.d, 1.0f);
  return out;
}

// ---- Quaternions

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0, 0, 0, 1);
  return out;
}

// A zero quaternion stays all zeros and does not become the identity.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  *out = length == 0.0f ? D3DXQUATERNION(0, 0, 0, 0)
                        : D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
  return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b) {
  // The Hamilton product b·a: with row vectors, a's rotation applies first.
  const D3DXQUATERNION p = *b, q = *a;
  *out = D3DXQUATERNION(p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
                        p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
                        p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
  return out;
}

// Uses half the angle because a quaternion acts on a vector from both sides. Normalizing the axis
// first makes the result a unit quaternion.
D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DVECTOR* axis, float angle) {
  const D3DXVECTOR3 n = normalized(*axis);
  const float s = std::sin(angle / 2.0f);
  *out = D3DXQUATERNION(n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f));
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
  const float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
  const float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
  const float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
  const D3DXQUATERNION qRoll(0, 0, sr, cr), qPitch(sp, 0, 0, cp), qYaw(0, sy, 0, cy);
  D3DXQUATERNION q;
  // The first argument's rotation applies first, so this rolls, then pitches, and the last call
  // adds the yaw.
  D3DXQuaternionMultiply(&q, &qRoll, &qPitch);
  return D3DXQuaternionMultiply(out, &q, &qYaw);
}

// Expects a pure rotation in the upper 3 × 3 part; scale must be taken out beforehand. In each
// branch s is four times the component being solved for, and the branches pick one that is at
// least 0.5 in size, so the divisions stay well conditioned. A half turn about x has diagonal 1,
// -1, -1 and trace -1, takes the second branch with s = 4 and gives x = 1.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* source) {
  const D3DXMATRIX& m = *source;
  const float trace = m._11 + m._22 + m._33;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    *out = D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, s / 4.0f);
  } else if (m._11 >= m._22 && m._11 >= m._33) {
    const float s = std::sqrt(1.0f + m._11 - m._22 - m._33) * 2.0f;
    *out = D3DXQUATERNION(s / 4.0f, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
  } else if (m._22 >= m._33) {
    const float s = std::sqrt(1.0f + m._22 - m._11 - m._33) * 2.0f;
    *out = D3DXQUATERNION((m._12 + m._21) / s, s / 4.0f, (m._23 + m._32) / s, (m._31 - m._13) / s);
  } else {
    const float s = std::sqrt(1.0f + m._33 - m._11 - m._22) * 2.0f;
    *out = D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, s / 4.0f, (m._12 - m._21) / s);
  }
  return out;
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, float t) {
  // For unit quaternions this is the cosine of the angle between them. Since q and -q are the same
  // rotation, a negative value is handled by flipping b's weight.
  float cosine = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
  const float sign = cosine < 0.0f ? -1.0f : 1.0f;  // the shorter way round
  cosine *= sign;
  float wa = 1.0f - t, wb = t;
  // Close to parallel, the sine in the divisor nears zero, so the linear weights stay; that also
  // keeps a cosine rounded above 1 away from acos. For a cosine of 0.5 (60°) and t = 0.5, both
  // weights are 0.5 / 0.866 = 0.577. t is not clamped and the result is not normalized.
  if (cosine < 0.9999f) {
    const float angle = std::acos(cosine);
    const float s = std::sin(angle);
    wa = std::sin((1.0f - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  wb *= sign;
  *out = D3DXQUATERNION(wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z,
                        wa * a->w + wb * b->w);
  return out;
}

// ---- Planes

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DVECTOR* point, const D3DVECTOR* normal) {
  *out = D3DXPLANE(normal->x, normal->y, normal->z, -dot(*point, *normal));
  return out;
}

// The order of the points picks the side the normal faces: (0,0,0), (0,1,0), (1,0,0) gives
// (0,0,-1). Points on one line have no normal, and the plane comes out degenerate.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DVECTOR* p1, const D3DVECTOR* p2,
                               const D3DVECTOR* p3) {
  const D3DXVECTOR3 normal = normalized(cross(D3DXVECTOR3(*p2) - *p1, D3DXVECTOR3(*p3) - *p1));
  return D3DXPlaneFromPointNormal(out, p1, &normal);
}

// Divides d by the normal's length as well, so the plane stays where it was: (0, 2, 0, -6) becomes
// (0, 1, 0, -3), still y = 3. After this D3DXPlaneDotCoord gives the signed distance of a point.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* plane) {
  const float length = std::sqrt(plane->a * plane->a + plane->b * plane->b + plane->c * plane->c);
  *out = length == 0.0f ? D3DXPLANE()
                        : D3DXPLANE(plane->a / length, plane->b / length, plane->c / length,
                                    plane->d / length);
  return out;
}

float D3DXPlaneDot(const D3DXPLANE* p, const D3DXVECTOR4* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w;
}

float D3DXPlaneDotCoord(const D3DXPLANE* p, const D3DVECTOR* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z + p->d;
}

// Leaves d out, so it measures a direction against the normal, not a position.
float D3DXPlaneDotNormal(const D3DXPLANE* p, const D3DVECTOR* v) {
  return p->a * v->x + p->b * v->y + p->c * v->z;
}

D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* plane, const D3DVECTOR* p1,
                                    const D3DVECTOR* p2) {
  const D3DXVECTOR3 direction = D3DXVECTOR3(*p2) - *p1;
  const float along = D3DXPlaneDotNormal(plane, &direction);
  // A line parallel to the plane has no single crossing, and one lying within the plane returns
  // null too.
  if (along == 0.0f) return nullptr;
  // t is not limited to 0..1, so the whole line counts, not just the stretch between the points.
  // For the plane y = 0 with p1 at y = 4 and p2 at y = 2, t is -4 / -2 = 2, a hit beyond p2.
  const float t = -D3DXPlaneDotCoord(plane, p1) / along;
  *out = D3DXVECTOR3(*p1) + direction * t;
  return out;
}

// Multiplies by m as given. To carry a plane along with points moved by some matrix, m must be
// that matrix's inverse transpose. The result is not normalized.
D3DXPLANE* D3DXPlaneTransform(D3DXPLANE* out, const D3DXPLANE* plane, const D3DMATRIX* m) {
  const D3DXVECTOR4 r = transform(plane->a, plane->b, plane->c, plane->d, *m);
  *out = D3DXPLANE(r.x, r.y, r.z, r.w);
  return out;
}

// ---- Intersection and bounds

BOOL D3DXIntersectTri(const D3DVECTOR* p0, const D3DVECTOR* p1, const D3DVECTOR* p2,
                      const D3DVECTOR* rayPos, const D3DVECTOR* rayDir, float* u, float* v,
                      float* dist) {
  // Möller–Trumbore test: solves for the hit as p0 + u * edge1 + v * edge2 without building the
  // plane first. The sign of det is not tested, so the triangle is hit from either side.
  const D3DXVECTOR3 edge1 = D3DXVECTOR3(*p1) - *p0, edge2 = D3DXVECTOR3(*p2) - *p0;
  const D3DXVECTOR3 p = cross(*rayDir, edge2);
  const float det = dot(edge1, p);
  if (det == 0.0f) return d3d9::FALSE;  // the ray runs in the triangle's plane
  const float inverse = 1.0f / det;
  const D3DXVECTOR3 fromCorner = D3DXVECTOR3(*rayPos) - *p0;
  const float hitU = dot(fromCorner, p) * inverse;
  if (hitU < 0.0f || hitU > 1.0f) return d3d9::FALSE;
  const D3DXVECTOR3 q = cross(fromCorner, edge1);
  const float hitV = dot(*rayDir, q) * inverse;
  // u + v above 1 lies past the edge opposite p0: u = 0.7 and v = 0.5 are each in range but add up
  // to 1.2. v needs no upper test of its own, as u is already known not to be negative.
  if (hitV < 0.0f || hitU + hitV > 1.0f) return d3d9::FALSE;
  const float t = dot(edge2, q) * inverse;
  if (t < 0.0f) return d3d9::FALSE;  // behind the ray's start
  // The outputs are optional and written only on a hit. The distance counts lengths of rayDir, so
  // it is a true distance only for a unit direction.
  if (u) *u = hitU;
  if (v) *v = hitV;
  if (dist) *dist = t;
  return d3d9::TRUE;
}

BOOL D3DXSphereBoundProbe(const D3DVECTOR* center, float radius, const D3DVECTOR* rayPos,
                          const D3DVECTOR* rayDir) {
  const D3DXVECTOR3 offset = D3DXVECTOR3(*rayPos) - *center;
  // Putting the ray into the sphere's equation gives a quadratic a * t² + b * t + c, where c is
  // negative for a start inside the sphere.
  const float a = dot(*rayDir, *rayDir);
  const float b = 2.0f * dot(offset, *rayDir);
  const float c = dot(offset, offset) - radius * radius;
  if (c <= 0.0f) return d3d9::TRUE;  // starts inside
  // A ray without direction can hit only by starting inside, which has just been ruled out; this
  // also guards the division below.
  if (a == 0.0f) return d3d9::FALSE;
  const float discriminant = b * b - 4.0f * a * c;
  if (discriminant < 0.0f) return d3d9::FALSE;
  // The start is outside here, so both roots have the same sign, and testing the larger one tells
  // whether the sphere lies ahead or behind.
  return (-b + std::sqrt(discriminant)) / (2.0f * a) >= 0.0f ? d3d9::TRUE : d3d9::FALSE;
}

BOOL D3DXBoxBoundProbe(const D3DVECTOR* min, const D3DVECTOR* max, const D3DVECTOR* rayPos,
                       const D3DVECTOR* rayDir) {
  const float lows[3] = {min->x, min->y, min->z}, highs[3] = {max->x, max->y, max->z};
  const float starts[3] = {rayPos->x, rayPos->y, rayPos->z};
  const float directions[3] = {rayDir->x, rayDir->y, rayDir->z};
  // The ray's parameter range inside the box, narrowed axis by axis. Starting enter at 0 rejects
  // boxes behind the ray, whose leave is negative.
  float enter = 0.0f, leave = INFINITY;
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of faces never crosses them, so its start must lie between them.
    // Dividing instead could give 0 / 0 when the start is exactly on a face.
    if (directions[axis] == 0.0f) {
      if (starts[axis] < lows[axis] || starts[axis] > highs[axis]) return d3d9::FALSE;
      continue;
    }
    float t1 = (lows[axis] - starts[axis]) / directions[axis];
    float t2 = (highs[axis] - starts[axis]) / directions[axis];
    // A negative direction meets the high face first, so the two crossings are put in order.
    if (t1 > t2) std::swap(t1, t2);
    enter = std::max(enter, t1);
    leave = std::min(leave, t2);
    // The ranges of the axes no longer overlap: inside x from 2 to 4 but reaching y only at 5 is a
    // miss.
    if (enter > leave) return d3d9::FALSE;
  }
  return d3d9::TRUE;
}

namespace {

// stride counts bytes from one position to the next, so positions can sit inside larger vertices;
// `first` must point at the position within the first vertex.
const D3DVECTOR& positionAt(const D3DVECTOR* first, DWORD index, DWORD stride) {
  return *reinterpret_cast<const D3DVECTOR*>(reinterpret_cast<const unsigned char*>(first) +
                                             std::size_t(index) * stride);
}

}  // namespace

HRESULT D3DXComputeBoundingBox(const D3DVECTOR* first, DWORD count, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
  if (!first || !min || !max || count == 0) return d3d9::D3DERR_INVALIDCALL;
  // Both corners start at the first point and not at zero, which would wrongly join the box: x
  // values from 5 to 9 must give 5 as the low side.
  D3DXVECTOR3 low = positionAt(first, 0, stride), high = low;
  for (DWORD i = 1; i < count; ++i) {
    const D3DVECTOR& p = positionAt(first, i, stride);
    D3DXVec3Minimize(&low, &low, &p);
    D3DXVec3Maximize(&high, &high, &p);
  }
  *min = low;
  *max = high;
  return d3d9::D3D_OK;
}

HRESULT D3DXComputeBoundingSphere(const D3DVECTOR* first, DWORD count, DWORD stride,
                                  D3DXVECTOR3* center, float* radius) {
  if (!first || !center || !radius || count == 0) return d3d9::D3DERR_INVALIDCALL;
  D3DXVECTOR3 sum;
  for (DWORD i = 0; i < count; ++i) sum += positionAt(first, i, stride);
  // The centre is the average of the points, so the sphere holds them all but need not be the
  // smallest: x = 0, 0, 3 gives centre 1 and radius 2, where 1.5 would do. The radius needs a
  // second pass because the centre must be known first.
  const D3DXVECTOR3 middle = sum / float(count);
  float farthest = 0.0f;
  for (DWORD i = 0; i < count; ++i) {
    const D3DXVECTOR3 offset = D3DXVECTOR3(positionAt(first, i, stride)) - middle;
    // Compares squared distances, leaving a single square root for the end.
    farthest = std::max(farthest, dot(offset, offset));
  }
  *center = middle;
  *radius = std::sqrt(farthest);
  return d3d9::D3D_OK;
}

}  // namespace korvane::d3dx9
