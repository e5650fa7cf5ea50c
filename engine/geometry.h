// The plain records and free helpers that every 3D unit shares: board cells, boxes, spheres,
// float rectangles, the vertex layouts, animation, motion and text records, light records, and
// vector, matrix, colour, material, overlap and tangent helpers over the Direct3D records.
// Nothing here keeps state. Row vectors (a point is multiplied from the left), single precision.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::engine {

using namespace korvane::d3d9;
using namespace korvane::d3dx9;

// ---- Records

// A board or terrain cell: column X, row Y; (-1, -1) means none.
struct TPos {
  int32_t X = -1;
  int32_t Y = -1;
  friend bool operator==(const TPos&, const TPos&) = default;
};

struct TBoundingBox {
  float MinX = 0, MinY = 0, MinZ = 0;
  float MaxX = 0, MaxY = 0, MaxZ = 0;
};

struct TBoundingSphere {
  D3DXVECTOR3 Center;
  float Radius = 0;
};

// Stored right, left, bottom, top; built by MakeFloatRect(left, right, top, bottom).
struct TFloatRect {
  float Right = 0, Left = 0, Bottom = 0, Top = 0;
};

// Position, normal and one texture coordinate (FVF XYZ | NORMAL | TEX1).
struct TVertexNormalTex {
  float X, Y, Z;
  D3DVECTOR Normal;
  float Tu, Tv;
};

// Position, diffuse and specular colour, one texture coordinate.
struct TVertexColorTex {
  float X, Y, Z;
  D3DCOLOR Diffuse;
  D3DCOLOR Specular;
  float Tu, Tv;
};

// A pre-transformed screen vertex with diffuse colour and one texture coordinate.
struct TVertexScreenTex {
  float X, Y, Z, Rhw;
  D3DCOLOR Diffuse;
  float Tu, Tv;
};

static_assert(sizeof(TBoundingBox) == 24 && sizeof(TBoundingSphere) == 16 && sizeof(TFloatRect) == 16);
static_assert(sizeof(TVertexNormalTex) == 32 && sizeof(TVertexColorTex) == 28 &&
              sizeof(TVertexScreenTex) == 28);

// One animation of a billboard image: the texture is an atlas of Columns × Rows frames.
struct TAnimInfo {
  uint8_t Mode = 0;
  int32_t FrameCount = 0, Columns = 0, Rows = 0;
  int32_t FramesPerSecond = 0;  // fits in a signed byte
  std::string TextureName;      // at most 50 characters
  vcl::TBitmap* Picture = nullptr;  // null: load TextureName
  int32_t ColourKey = 0;            // a Windows colour
  uint8_t ColourKeyed = 0;
};

using TPosArray = std::vector<TPos>;

// The motion of a render object, billboard, text, sprite or 3D piece; all zero when its owner
// is created. Further motion values belong to the objects that use them.
struct TMove {
  uint8_t Moving = 0;
  float MoveSpeed = 0;         // units per second
  float MoveAcceleration = 0;  // change of speed per second
  uint8_t Spinning = 0;
  D3DXVECTOR3 AngularVelocity;      // radians per second per axis
  D3DXVECTOR3 AngularAcceleration;  // radians per second squared per axis
  TPosArray Path;
  D3DXVECTOR3 MoveStart;
  D3DXVECTOR3 MoveTarget;
  float ArrivalRadius = 0;
};

// A text picture for the engine's text renderer.
struct TTextInfo {
  std::string Text;
  std::string FontName;
  int32_t Size = 0;
  int32_t FontColour = 0;  // 0 is drawn as 0x101010
  vcl::TBitmap* Picture = nullptr;
  int32_t ShadowOffset = 0;
  int32_t Spare = 0;
  int32_t ShadowColour = 0;
  int32_t TextureIndex = -1;  // engine texture of the rendered text, -1 until rendered
};

// One of the engine's light sources, 100 bytes as the effects read them.
struct TLightSource {
  D3DVECTOR Position;
  D3DVECTOR Direction;
  float InnerCone, OuterCone;  // spot cone
  float BaseRadius;            // radius at full brightness (the game's own value)
  float MinRadius;             // smallest radius the game allows
  float Radius;                // radius the lighting uses
  D3DCOLORVALUE Diffuse, Ambient, Specular;
  int32_t Type;  // 1 point
  uint8_t On;
};
static_assert(sizeof(TLightSource) == 100);

using TVectorarray = std::vector<D3DVECTOR>;
using TIntArray = std::vector<int32_t>;
using TWordArray = std::vector<uint16_t>;
using TStrArray = std::vector<std::string>;  // pieces of at most 255 characters
struct TTriangle {
  D3DVECTOR Corners[3];
};
using TTriangleArray = std::vector<TTriangle>;
using TLightSourceArray = std::vector<TLightSource>;
using TArrAnimInfo = std::vector<TAnimInfo>;

// ---- Record builders

inline TPos MakePos(int32_t x, int32_t y) { return TPos{x, y}; }
inline bool SamePos(const TPos& a, const TPos& b) { return a == b; }
// Note the argument order: minimum and maximum per axis.
TBoundingBox MakeBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
TFloatRect MakeFloatRect(float left, float right, float top, float bottom);
inline D3DXVECTOR3 MakeVec3(float x, float y, float z) { return {x, y, z}; }
inline D3DXVECTOR4 MakeVec4(const D3DVECTOR& v, float w) { return {v, w}; }
TVertexNormalTex MakeVertexNormalTex(float x, float y, float z, const D3DVECTOR& normal, float tu,
                                     float tv);
TVertexColorTex MakeVertexColorTex(float x, float y, float z, D3DCOLOR diffuse, D3DCOLOR specular,
                                   float tu, float tv);
TVertexScreenTex MakeVertexScreenTex(float x, float y, float z, float rhw, D3DCOLOR diffuse, float tu,
                                     float tv);
// Fills the fields of `info` in record order and cuts the name to 50 characters; its picture
// field is kept as it is. Returns `info`.
TAnimInfo& MakeAnimInfo(TAnimInfo& info, uint8_t mode, int32_t frameCount, int32_t columns, int32_t rows,
                  int32_t framesPerSecond, const std::string& textureName, int32_t colourKey,
                  uint8_t colourKeyed);

// ---- Vector and matrix arithmetic (component-wise unless said)

D3DXVECTOR3 VecAdd(const D3DVECTOR& a, const D3DVECTOR& b);
D3DXVECTOR3 VecSub(const D3DVECTOR& a, const D3DVECTOR& b);
D3DXVECTOR3 VecMul(const D3DVECTOR& a, const D3DVECTOR& b);
D3DXVECTOR3 VecDiv(const D3DVECTOR& a, const D3DVECTOR& b);
D3DXVECTOR3 VecScale(const D3DVECTOR& v, float s);
D3DXVECTOR3 VecAbs(const D3DVECTOR& v);
float VecLength(const D3DVECTOR& v);
D3DXVECTOR3 VecNormalize(const D3DVECTOR& v);  // the zero vector stays zero
float VecDot(const D3DVECTOR& a, const D3DVECTOR& b);
D3DXVECTOR3 VecCross(const D3DVECTOR& a, const D3DVECTOR& b);
// v times the upper 3 × 3 of m (no translation).
D3DXVECTOR3 VecTransformNormal(const D3DVECTOR& v, const D3DMATRIX& m);
// a × b; the inputs are taken by value, so the result may be assigned to either of them.
D3DXMATRIX MatrixMultiply(D3DMATRIX a, D3DMATRIX b);
float MinOf4(float a, float b, float c, float d);
float MaxOf4(float a, float b, float c, float d);

// ---- Colours and materials

D3DCOLORVALUE ColorValue(float r, float g, float b, float a);
// Opaque colour, each channel round(c × 255) with halves to even, clamped to 0..255.
D3DCOLOR ColorFromFloats(float r, float g, float b);
// a << 24 | r << 16 | g << 8 | b, each channel clamped to 0..255.
D3DCOLOR ColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a);
// Diffuse = ambient = (r, g, b, a), specular white, no emission, power 20.
D3DMATERIAL9 MaterialRGBA(float r, float g, float b, float a);
// The same from a packed ARGB colour (each byte / 255).
D3DMATERIAL9 MaterialFromColor(D3DCOLOR colour);
D3DMATERIAL9 MakeMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                          const D3DCOLORVALUE& specular, const D3DCOLORVALUE& emissive, float power);
bool SameMaterial(const D3DMATERIAL9& a, const D3DMATERIAL9& b);  // byte-wise
// A direction packed into a colour for dot-product bump mapping: each component clamped to
// -1..1, channel round(127 × c + 128); red x, green y, blue z, alpha 0xFF.
D3DCOLOR NormalToColor(const D3DVECTOR& v);

// ---- Containment and overlap

bool PointInSphere(const D3DVECTOR& p, const TBoundingSphere& sphere);  // distance ≤ radius
bool InDistance(const D3DVECTOR& a, const D3DVECTOR& b, float d);       // |a − b| ≤ d
bool PointInBox(const D3DVECTOR& p, const TBoundingBox& box);           // strictly inside
// A vertical cylinder standing on `base`, sides included.
bool PointInCylinder(const D3DVECTOR& p, const D3DVECTOR& base, float radius, float height);
// p1 and p2 lie on the same side of the line a-b (or on it).
bool SameSide(const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& a, const D3DVECTOR& b);
bool PointInTriangle(const D3DVECTOR& p, const D3DVECTOR& a, const D3DVECTOR& b, const D3DVECTOR& c);
bool BoxesOverlap(const TBoundingBox& a, const TBoundingBox& b);  // touching faces do not
bool SphereIntersectsBox(const TBoundingBox& box, const TBoundingSphere& sphere);
// Intersects in thousandths, as integer rectangles; rectangles sharing only an edge do not
// intersect. `r` is written only when the result is true.
bool IntersectFloatRect(const TFloatRect& a, const TFloatRect& b, TFloatRect& r);

// ---- Tangents

// The tangent of one triangle (positions p, texture coordinates st, the corners' average
// normal); w is the handedness, 1 or -1. A triangle without texture extent gets tangent
// (1, 0, 0) and binormal (0, 1, 0).
void TriangleTangent(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& p2,
                     const D3DXVECTOR2& st0, const D3DXVECTOR2& st1, const D3DXVECTOR2& st2,
                     const D3DVECTOR& averageNormal, D3DXVECTOR4& tangent,
                     D3DXVECTOR3* binormal = nullptr);

}  // namespace korvane::engine
