#include "tools/assetgen/piece_sets.h"

#include <cmath>
#include <string>

#include "tools/assetgen/mesh_builder.h"
#include "tools/assetgen/models.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;

// One plain material, as set 0's: the scene gives the pieces their colours and textures.
const std::vector<MeshMaterial> PieceMaterial = {{1.0f, 1.0f, 1.0f, 0.6f, 40.0f, ""}};

void Append(Profile& to, std::initializer_list<ProfilePoint> points) { to.insert(to.end(), points); }

// Set 0's horse head resized to reach from a base whose top is at `baseTop` up to `top`, `wide`
// times as thick as it is long, moved along z by `shiftZ` so the whole piece stays centred.
void Head(Mesh& m, const HorseHeadStyle& style, float baseTop, float top, float wide, float shiftZ) {
  // The head's own neck foot is at 48, 18 below its base's top; its ears reach about 287.
  const float s = (top - baseTop) / (287.0f - 66.0f);
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  AddHorseHead(m, style);
  Pose(m, first, {s * wide, s, s}, 0, 0, {0, baseTop - 66.0f * s, shiftZ});
}

// A disc on the profile: out to `r` at height y, `h` high, back in to `inner` (hard rims).
void Disc(Profile& p, float inner, float r, float y, float h) {
  Append(p, {{inner, y, true}, {r, y, true}, {r, y + h, true}, {inner, y + h, true}});
}

// Small bodies set onto the turned pieces: a ball and a cone (a crown's point).
void Ball(Mesh& m, Vec3 at, float r, int segments) {
  Profile p = {{0, -r, true}};
  AddArc(p, 0, 0, r, r, -90, 90, 4);
  Lathe(m, p, segments, at);
}
void Cone(Mesh& m, Vec3 at, float r, float h, int segments) {
  Lathe(m, {{0, 0, true}, {r, 0, true}, {0, h, true}}, segments, at);
}

// Merlons standing on a rook's rim, `count` boxes of the given half sizes (radial, up, around).
void Merlons(Mesh& m, int count, float radius, float bottom, Vec3 half, float phase = 0) {
  for (int i = 0; i < count; ++i) {
    float a = 2 * Pi * (float(i) + phase) / float(count);
    Box(m, {radius * std::cos(a), bottom + half.y, radius * std::sin(a)}, half, -a);
  }
}

// A cross on a king's top: the upright from `bottom`, `h` high, the bar across x.
void Cross(Mesh& m, float bottom, float h, float thick, float span) {
  Box(m, {0, bottom + h / 2, 0}, {thick, h / 2, thick});
  Box(m, {0, bottom + 0.68f * h, 0}, {span, thick * 0.8f, thick});
}

Mesh Turned(const Profile& p, int segments) {
  Mesh m;
  Lathe(m, p, segments);
  return m;
}

// ---- Set 1: slim and plain. Thin stems, flat discs, plain balls and no carving. ----

constexpr int Segments1 = 24;

Profile Foot1(float R) {
  return {{0, 0, true}, {R, 0, true}, {R, 10, true}, {0.82f * R, 20, true}};
}

Mesh Pawn1() {
  Profile p = Foot1(62);
  Append(p, {{30, 34}, {20, 92, true}});
  Disc(p, 20, 34, 96, 6);
  Append(p, {{14, 104, true}});
  AddArc(p, 0, 160, 38, 38, -68, 90, 10);
  return Turned(p, Segments1);
}

Mesh Rook1() {
  Profile p = Foot1(68);
  Append(p, {{40, 36}, {32, 150}, {36, 178, true}, {50, 186, true}, {50, 212, true}, {38, 212, true},
             {38, 204, true}, {0, 204, true}});
  Mesh m = Turned(p, Segments1);
  Merlons(m, 4, 44, 208, {6, 16, 16}, 0.5f);
  return m;
}

Mesh Bishop1() {
  Profile p = Foot1(66);
  Append(p, {{36, 34}, {22, 160}, {20, 184, true}});
  Disc(p, 20, 36, 186, 6);
  Append(p, {{16, 196, true}});
  AddArc(p, 0, 240, 32, 46, -62, 78, 10);
  p.push_back({5, 288, true});
  AddArc(p, 0, 293, 8, 8, -40, 90, 5);
  return Turned(p, Segments1);
}

Mesh Knight1() {
  Profile p = Foot1(72);
  Append(p, {{46, 36}, {44, 58, true}, {0, 58, true}});
  Mesh m = Turned(p, Segments1);
  HorseHeadStyle style;
  style.outlinePoints = 48;
  style.bevelSteps = 1;
  style.tufts = 0;
  style.earSegments = 8;
  style.eyes = 0;
  Head(m, style, 58, 262, 0.78f, 8);
  return m;
}

Mesh Queen1() {
  Profile p = Foot1(72);
  Append(p, {{40, 34}, {24, 150}, {20, 232, true}});
  Disc(p, 20, 38, 234, 6);
  Append(p, {{18, 244, true}, {24, 262}, {40, 298, true}, {44, 304, true}, {44, 310, true}, {32, 312, true}});
  AddArc(p, 0, 312, 32, 14, 0, 80, 4);
  p.push_back({5, 327, true});
  AddArc(p, 0, 333, 8, 8, -40, 90, 5);
  Mesh m = Turned(p, Segments1);
  for (int i = 0; i < 8; ++i) {
    float a = 2 * Pi * (float(i) + 0.5f) / 8.0f;
    Cone(m, {40 * std::cos(a), 308, 40 * std::sin(a)}, 6, 18, 6);
  }
  return m;
}

Mesh King1() {
  Profile p = Foot1(74);
  Append(p, {{42, 34}, {26, 160}, {22, 252, true}});
  Disc(p, 22, 40, 254, 6);
  Append(p, {{20, 264, true}, {26, 282}, {40, 318, true}, {44, 322, true}, {44, 330, true}, {30, 332, true}});
  AddArc(p, 0, 332, 30, 14, 0, 90, 4);
  Mesh m = Turned(p, Segments1);
  Cross(m, 340, 38, 6, 17);
  return m;
}

// ---- Set 2: the classic turned set. Beaded feet, concave stems, double collars, a carved
// knight with mane, eyes and nostrils. ----

constexpr int Segments2 = 24;

Profile Foot2(float R) {
  Profile p = {{0, 0, true}, {R, 0, true}, {R, 0.09f * R, true}};
  AddArc(p, 0.9f * R, 0.13f * R, 0.1f * R, 0.07f * R, -30, 100, 3);  // the bead
  Append(p, {{0.8f * R, 0.24f * R, true}, {0.72f * R, 0.34f * R, true}});
  return p;
}

// A collar: a rounded bead over a thin disc.
void Collar2(Profile& p, float stem, float r, float y) {
  Append(p, {{stem, y, true}, {r * 0.94f, y, true}, {r * 0.94f, y + 4, true}});
  AddArc(p, r * 0.78f, y + 9, r * 0.22f, 5, -90, 90, 3);
  Append(p, {{stem * 0.9f, y + 14, true}});
}

Mesh Pawn2() {
  Profile p = Foot2(72);
  Append(p, {{40, 36}, {30, 52}, {22, 82, true}});
  Collar2(p, 22, 40, 84);
  AddArc(p, 0, 148, 40, 40, -64, 90, 8);
  return Turned(p, Segments2);
}

Mesh Rook2() {
  Profile p = Foot2(84);
  Append(p, {{50, 40}, {44, 64}, {40, 130}, {42, 156, true}});
  Collar2(p, 42, 58, 156);
  Append(p, {{50, 170, true}, {58, 206, true}, {62, 210, true}, {62, 238, true}, {46, 238, true}, {46, 226, true},
             {0, 226, true}});
  Mesh m = Turned(p, Segments2);
  Merlons(m, 6, 54, 232, {8, 7, 12});
  return m;
}

Mesh Bishop2() {
  Profile p = Foot2(82);
  Append(p, {{44, 40}, {30, 70}, {20, 178, true}});
  Collar2(p, 20, 44, 180);
  AddArc(p, 0, 236, 34, 48, -62, 76, 8);
  p.push_back({6, 286, true});
  AddArc(p, 0, 292, 7, 7, -40, 90, 5);
  return Turned(p, Segments2);
}

Mesh Knight2() {
  Profile p = Foot2(86);
  Append(p, {{52, 40}, {50, 64, true}, {0, 64, true}});
  Mesh m = Turned(p, 20);
  HorseHeadStyle style;
  style.outlinePoints = 48;
  style.bevelSteps = 2;
  style.tufts = 9;
  style.manePoints = 32;
  style.maneBevelSteps = 1;
  style.earSegments = 6;
  style.eyes = 1;
  Head(m, style, 64, 258, 1.0f, 8);
  return m;
}

Mesh Queen2() {
  Profile p = Foot2(90);
  Append(p, {{50, 40}, {34, 70}, {24, 214, true}});
  Collar2(p, 24, 48, 216);
  Append(p, {{50, 300, true}, {54, 304, true}, {54, 310, true}, {42, 312, true}});
  AddArc(p, 0, 312, 42, 18, 0, 80, 3);
  p.push_back({6, 332, true});
  AddArc(p, 0, 338, 8, 8, -40, 90, 2);
  Mesh m = Turned(p, Segments2);
  for (int i = 0; i < 8; ++i) {
    float a = 2 * Pi * (float(i) + 0.5f) / 8.0f;
    Ball(m, {51 * std::cos(a), 314, 51 * std::sin(a)}, 6.5f, 6);
  }
  return m;
}

Mesh King2() {
  Profile p = Foot2(94);
  Append(p, {{52, 42}, {36, 72}, {26, 236, true}});
  Collar2(p, 26, 50, 238);
  Append(p, {{30, 272}, {52, 322, true}, {56, 326, true}, {56, 332, true}, {40, 334, true}});
  AddArc(p, 0, 334, 40, 14, 0, 90, 3);
  Mesh m = Turned(p, Segments2);
  Cross(m, 342, 40, 6.5f, 18);
  return m;
}

// ---- Set 3: heavy, broad feet and stems with collars in tiers. ----

constexpr int Segments3 = 20;

Profile Foot3(float R) {
  return {{0, 0, true},           {R, 0, true},           {R, 14, true},           {0.9f * R, 16, true},
          {0.9f * R, 28, true},   {0.78f * R, 30, true},  {0.78f * R, 38, true},   {0.66f * R, 40, true}};
}

// Discs in tiers (two or three), the widest on top.
void Collar3(Profile& p, float stem, float r, float y, int tiers = 3) {
  p.push_back({stem, y, true});
  for (int t = tiers - 1; t >= 0; --t) {
    float at = y + 5 * float(tiers - 1 - t);
    Append(p, {{r - 8 * float(t), at, true}, {r - 8 * float(t), at + (t == 0 ? 8.0f : 5.0f), true}});
  }
  p.push_back({stem, y + 5 * float(tiers - 1) + 8, true});
}

Mesh Pawn3() {
  Profile p = Foot3(88);
  Append(p, {{44, 60}, {34, 92, true}});
  Collar3(p, 34, 58, 92);
  AddArc(p, 0, 150, 48, 46, -50, 90, 10);
  return Turned(p, Segments3);
}

Mesh Rook3() {
  Profile p = Foot3(96);
  Append(p, {{60, 70}, {54, 150, true}});
  Collar3(p, 54, 76, 150);
  Append(p, {{68, 176, true}, {72, 206, true}, {72, 238, true}, {54, 238, true}, {54, 224, true}, {0, 224, true}});
  Mesh m = Turned(p, Segments3);
  Merlons(m, 5, 63, 234, {9, 7, 15});
  return m;
}

Mesh Bishop3() {
  Profile p = Foot3(94);
  Append(p, {{50, 70}, {36, 170, true}});
  Collar3(p, 36, 60, 170);
  AddArc(p, 0, 232, 40, 46, -54, 74, 10);
  p.push_back({8, 280, true});
  AddArc(p, 0, 286, 9, 9, -40, 90, 5);
  return Turned(p, Segments3);
}

Mesh Knight3() {
  Profile p = Foot3(98);
  Append(p, {{58, 52}, {56, 66, true}, {0, 66, true}});
  Mesh m = Turned(p, Segments3);
  HorseHeadStyle style;
  style.outlinePoints = 48;
  style.bevelSteps = 2;
  style.tufts = 7;
  style.manePoints = 28;
  style.maneBevelSteps = 1;
  style.earSegments = 8;
  style.eyes = 1;
  Head(m, style, 66, 262, 1.22f, 6);
  return m;
}

Mesh Queen3() {
  Profile p = Foot3(100);
  Append(p, {{54, 70}, {38, 210, true}});
  Collar3(p, 38, 64, 210);
  Append(p, {{36, 236}, {44, 262, true}});
  Collar3(p, 44, 64, 262, 2);
  Append(p, {{62, 296, true}, {62, 304, true}, {48, 306, true}});
  AddArc(p, 0, 306, 48, 14, 0, 80, 3);
  p.push_back({8, 320, true});
  AddArc(p, 0, 326, 9, 9, -40, 90, 3);
  Mesh m = Turned(p, Segments3);
  for (int i = 0; i < 8; ++i) {
    float a = 2 * Pi * (float(i) + 0.5f) / 8.0f;
    Cone(m, {58 * std::cos(a), 302, 58 * std::sin(a)}, 7, 16, 6);
  }
  return m;
}

Mesh King3() {
  Profile p = Foot3(104);
  Append(p, {{56, 70}, {40, 228, true}});
  Collar3(p, 40, 66, 228);
  Append(p, {{38, 254}, {46, 280, true}});
  Collar3(p, 46, 66, 280, 2);
  Append(p, {{60, 312, true}, {60, 320, true}, {44, 322, true}});
  AddArc(p, 0, 322, 44, 10, 0, 90, 3);
  Mesh m = Turned(p, Segments3);
  Cross(m, 328, 42, 8, 20);
  return m;
}

// ---- Set 4: chunky square blocks with chamfered edges (units of 0.25). ----

// Slab gives each side its own flat picture; the pieces' materials want one wrapped around:
// u runs once around the sides (-z, +x, +z, -x from the corner at -x, -z), v from top to foot.
void WrapAround(Mesh& m, float top) {
  for (MeshVertex& v : m.vertices) {
    const Vec3 n = v.normal, p = v.position;
    if (std::fabs(n.x) < 1e-4f && std::fabs(n.z) < 1e-4f) continue;  // a cap keeps its picture
    int side;
    float t;
    if (std::fabs(n.z) >= std::fabs(n.x)) {
      side = n.z < 0 ? 0 : 2;
      t = (p.x > 0) == (side == 0) ? 1.0f : 0.0f;
    } else {
      side = n.x > 0 ? 1 : 3;
      t = (p.z > 0) == (side == 1) ? 1.0f : 0.0f;
    }
    v.u = (float(side) + t) / 4.0f;
    v.v = 1.0f - p.y / top;
  }
}

// Every piece's plinth, 0.4 world units square, with the rings above it.
std::vector<SlabRing> Plinth(std::initializer_list<SlabRing> above) {
  std::vector<SlabRing> r = {{0.74f, 0.74f, 0}, {0.8f, 0.8f, 0.06f}, {0.8f, 0.8f, 0.22f}, {0.68f, 0.68f, 0.3f}};
  r.insert(r.end(), above);
  return r;
}

Mesh Pawn4() {
  Mesh m;
  Slab(m, Plinth({{0.44f, 0.44f, 0.36f}, {0.32f, 0.32f, 0.86f}, {0.44f, 0.44f, 0.9f}, {0.44f, 0.44f, 0.98f},
                  {0.28f, 0.28f, 1.02f}, {0.28f, 0.28f, 1.06f}, {0.42f, 0.42f, 1.16f}, {0.42f, 0.42f, 1.48f},
                  {0.3f, 0.3f, 1.6f}}),
       1);
  WrapAround(m, 1.6f);
  return m;
}

Mesh Rook4() {
  Mesh m;
  Slab(m, Plinth({{0.54f, 0.54f, 0.36f}, {0.48f, 0.48f, 1.36f}, {0.62f, 0.62f, 1.46f}, {0.62f, 0.62f, 1.7f}}), 1);
  WrapAround(m, 1.92f);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) Box(m, {x * 0.47f, 1.8f, z * 0.47f}, {0.15f, 0.12f, 0.15f});
  return m;
}

Mesh Bishop4() {
  Mesh m;
  Slab(m, Plinth({{0.48f, 0.48f, 0.36f}, {0.3f, 0.3f, 1.22f}, {0.46f, 0.46f, 1.28f}, {0.46f, 0.46f, 1.36f},
                  {0.26f, 0.26f, 1.4f}, {0.44f, 0.44f, 1.62f}, {0.44f, 0.44f, 1.86f}, {0.2f, 0.2f, 2.1f},
                  {0.06f, 0.06f, 2.16f}}),
       1);
  WrapAround(m, 2.32f);
  Box(m, {0, 2.24f, 0}, {0.09f, 0.09f, 0.09f}, Pi / 4);
  return m;
}

Mesh Knight4() {
  // Drawn at 0.26: its units are 0.25 / 0.26 of the others'.
  const float k = 0.25f / 0.26f;
  Mesh m;
  Slab(m, {{0.74f * k, 0.74f * k, 0}, {0.8f * k, 0.8f * k, 0.06f * k}, {0.8f * k, 0.8f * k, 0.22f * k},
           {0.68f * k, 0.68f * k, 0.3f * k}, {0.58f * k, 0.58f * k, 0.4f * k}},
       1);
  WrapAround(m, 2.0f);
  HorseHeadStyle style;
  style.outlinePoints = 0;
  style.bevel = 6;
  style.bevelSteps = 1;
  style.tufts = 5;
  style.manePoints = 24;
  style.maneBevelSteps = 1;
  style.earSegments = 4;
  style.eyes = 0;
  Head(m, style, 0.4f * k, 2.0f, 1.35f, 0.05f);
  return m;
}

Mesh Queen4() {
  Mesh m;
  Slab(m, Plinth({{0.5f, 0.5f, 0.36f}, {0.32f, 0.32f, 1.5f}, {0.48f, 0.48f, 1.56f}, {0.48f, 0.48f, 1.64f},
                  {0.3f, 0.3f, 1.7f}, {0.56f, 0.56f, 2.1f}, {0.56f, 0.56f, 2.26f}, {0.3f, 0.3f, 2.36f}}),
       1);
  WrapAround(m, 2.64f);
  // The crown's eight points around the rim, and a knob on top.
  for (float x : {-1.0f, 0.0f, 1.0f})
    for (float z : {-1.0f, 0.0f, 1.0f})
      if (x != 0 || z != 0) Box(m, {x * 0.44f, 2.42f, z * 0.44f}, {0.07f, 0.16f, 0.07f}, Pi / 4);
  Box(m, {0, 2.5f, 0}, {0.13f, 0.13f, 0.13f}, Pi / 4);
  return m;
}

Mesh King4() {
  Mesh m;
  Slab(m, Plinth({{0.52f, 0.52f, 0.36f}, {0.34f, 0.34f, 1.66f}, {0.5f, 0.5f, 1.72f}, {0.5f, 0.5f, 1.8f},
                  {0.32f, 0.32f, 1.86f}, {0.56f, 0.56f, 2.26f}, {0.56f, 0.56f, 2.42f}, {0.36f, 0.36f, 2.5f}}),
       1);
  WrapAround(m, 3.0f);
  Cross(m, 2.46f, 0.54f, 0.09f, 0.26f);
  return m;
}

struct SetPiece {
  const char* file;
  Mesh (*build)();
};

const SetPiece Pieces[] = {
    {"bauer1.x", Pawn1},       {"turm1.x", Rook1},       {"laeufer1.x", Bishop1},   {"springer1.x", Knight1},
    {"dame1.x", Queen1},       {"koenig1.x", King1},     {"bauer2.x", Pawn2},       {"turm2.x", Rook2},
    {"laeufer2.x", Bishop2},   {"springer2.x", Knight2}, {"dame2.x", Queen2},       {"koenig2.x", King2},
    {"bauer3.x", Pawn3},       {"turm3.x", Rook3},       {"laeufer3.x", Bishop3},   {"springer3.x", Knight3},
    {"dame3.x", Queen3},       {"koenig3.x", King3},     {"kaipawn.x", Pawn4},      {"kairook.x", Rook4},
    {"kaibishop.x", Bishop4},  {"kaiknight.x", Knight4}, {"kaiqueen.x", Queen4},    {"kaiking.x", King4},
};

}  // namespace

void WriteSets(const std::filesystem::path& root) {
  for (const SetPiece& piece : Pieces) SaveMesh(root, std::string("Data/") + piece.file, piece.build(), PieceMaterial);
}

}  // namespace korvane::assetgen
