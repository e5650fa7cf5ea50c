// The kit the animated figures are made with: a figure is a tree of joints, each carrying small
// closed parts (lofts of rings: lathes, ellipsoids, boxes, cones, flat outlines extruded); a
// pose gives every joint an angle (and a squash), a frame is the posed mesh. Vertex animation
// only: the MD2 file stores every vertex of every frame. Each part has its own island in the
// skin, painted from the figure's palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen::figures {

constexpr float Pi = 3.14159265f;

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Length(V3 a);

struct M3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 operator*(V3 v) const;
  M3 operator*(const M3& o) const;
};
// About x: +y turns toward +z. About y: +z turns toward +x. About z: +x turns toward +y, so a
// limb hanging down swings forward (the figure faces +x).
M3 RotX(float a);
M3 RotY(float a);
M3 RotZ(float a);
M3 Diagonal(V3 d);
// Turns +y onto Direction (unit or not).
M3 AlongY(V3 direction);

// A rigid placement: rotation (may carry a squash) and translation.
struct Placement {
  M3 r;
  V3 t;
  V3 apply(V3 p) const { return r * p + t; }
};

// Ring profile point of a lathe: radius and height along its axis.
struct RP {
  float r, y;
};

// One closed part: rings of equal length (strips between neighbours), and optionally a single
// point closing either end (a pole, made into a fan). Without a pole an open end ring is closed
// by a fan about its centre.
struct Loft {
  std::vector<std::vector<V3>> rings;
  bool poleStart = false, poleEnd = false;
  V3 start, end;  // the poles
};

// Shapes, in the joint's frame. Lathes turn about +y of Frame; the seam is at the back (-x).
Loft Lathe(const std::vector<RP>& profile, int sides, const Placement& frame = {}, float squashZ = 1);
Loft Ellipsoid(V3 centre, V3 radii, int slices, int stacks, const M3& turn = {});
// A rounded limb from A to B: radius rA at A tapering to rB at B.
Loft Bone(V3 a, V3 b, float rA, float rB, int sides = 5);
Loft Box(V3 centre, V3 half, const M3& turn = {});
// A tapered cylinder (rB 0: a cone) from A to B, closed.
Loft Tube(V3 a, V3 b, float rA, float rB, int sides = 6);
// A flat convex outline in the (x, y) plane of Frame, Thickness thick along its z.
Loft Plate(const std::vector<std::array<float, 2>>& outline, float thickness, const Placement& frame = {});

// What a skin island shows besides its colour and grain.
enum class Mark : std::uint8_t { None, Eyes, Stripes, Ribs, Rivets, Scales, Lights };

struct Part {
  int joint = 0;
  Loft loft;
  int colour = 0;  // palette slot
  Mark mark = Mark::None;
  bool big = false;  // a 64-texel island instead of 32
};

struct Joint {
  int parent = -1;  // -1 for the root
  V3 at;            // in the parent's frame at rest
};

// Per joint: angles (about x, y, z; applied z first, then x, then y) and a squash.
struct JointPose {
  V3 angle;
  V3 scale{1, 1, 1};
};

struct Pose {
  std::vector<JointPose> joints;
  V3 lift;         // the root's translation from rest
  V3 turn;         // the whole figure's angles about Pivot (z first, then x, then y)
  V3 pivot;
  bool plant = true;  // lowest point put on y = 0
  float squashY = 1;  // the whole figure pressed toward the ground (a slumped body)
};

// Palette slots; 0 main body, 1 clothes or armour, 2 metal or accent, 3 dark (hair, boots,
// horns), 4 eyes and lights.
using Palette = std::array<Color, 5>;

struct Figure {
  std::vector<Joint> joints;
  std::vector<Part> parts;

  int joint(int parent, V3 at) {
    joints.push_back({parent, at});
    return int(joints.size() - 1);
  }
  void add(int j, Loft l, int colour, Mark mark = Mark::None, bool big = false) {
    parts.push_back({j, std::move(l), colour, mark, big});
  }
  Pose rest() const;
};

// The vertices of every part posed (one list, parts in order, as the mesh numbers them).
std::vector<V3> Posed(const Figure& f, const Pose& pose);

// One model frame.
struct Frame {
  std::string name;
  std::vector<V3> vertices;
};

// The figure's mesh: vertex order and GL commands; islands of the skin per part.
struct MD2Options {
  int skinSize = 256;
  std::vector<std::string> skinNames;
};
std::vector<std::uint8_t> EncodeMD2(const Figure& f, const std::vector<Frame>& frames, const MD2Options& options);
int VertexCount(const Figure& f);

// The skin: each part's island in its palette colour with grain and its mark; Seed varies the grain.
Picture PaintSkin(const Figure& f, const Palette& palette, int size, std::uint32_t seed);

}  // namespace korvane::assetgen::figures
