#include "tools/assetgen/models.h"

#include <algorithm>
#include <cmath>

#include "tools/assetgen/mesh_builder.h"
#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;

// One plain material: the scene gives the pieces their own colours and textures.
const std::vector<MeshMaterial> PieceMaterial = {{1.0f, 1.0f, 1.0f, 0.6f, 40.0f, ""}};

// The foot every piece shares: a flat disc, a rounded step and a cove up to the stem's start.
Profile Foot(float radius) {
  float R = radius;
  return {{0, 0, true},
          {R, 0, true},
          {R, 0.13f * R, true},
          {0.95f * R, 0.21f * R, false},
          {0.87f * R, 0.29f * R, true},
          {0.89f * R, 0.36f * R, false},
          {0.76f * R, 0.45f * R, true}};
}

void Append(Profile& to, std::initializer_list<ProfilePoint> points) { to.insert(to.end(), points); }

Mesh Pawn() {
  Profile p = Foot(80);
  Append(p, {{48, 44}, {38, 56}, {32, 74}, {28, 100}, {27, 112, true}, {46, 116, true}, {48, 122}, {44, 128, true},
             {24, 134, true}});
  AddArc(p, 0, 170, 40, 40, -55, 90, 12);
  Mesh m;
  Lathe(m, p, PieceSegments);
  return m;
}

Mesh Rook() {
  Profile p = Foot(86);
  Append(p, {{56, 52}, {52, 80}, {50, 150}, {52, 176, true}, {62, 182, true}, {64, 188}, {60, 194, true},
             {58, 198, true}, {66, 206, true}, {66, 232, true}, {50, 232, true}, {50, 222, true}, {0, 222, true}});
  Mesh m;
  Lathe(m, p, PieceSegments);
  // Six merlons standing on the crown's rim.
  for (int i = 0; i < 6; ++i) {
    float a = 2 * Pi * float(i) / 6.0f;
    Box(m, {58 * std::cos(a), 243, 58 * std::sin(a)}, {8, 11, 12}, -a);
  }
  return m;
}

Mesh Bishop() {
  Profile p = Foot(84);
  Append(p, {{46, 48}, {36, 64}, {30, 100}, {26, 150}, {25, 168, true}, {46, 172, true}, {48, 178}, {44, 184, true},
             {24, 188, true}});
  // The mitre, an egg, then the small ball on its tip.
  AddArc(p, 0, 234, 40, 52, -52, 75, 12);
  p.push_back({6, 284, true});
  AddArc(p, 0, 292, 9, 9, -40, 90, 6);
  Mesh m;
  Lathe(m, p, PieceSegments);
  return m;
}

// The knight's head and neck in side view (z, y), the muzzle towards -z: the back of the neck
// up to the poll, the forehead and nose, the mouth, the jaw, the throat and the chest.
const std::vector<std::pair<float, float>> KnightHead = {
    {46, 56},   {50, 100},  {50, 140},  {44, 180},  {34, 212},  {22, 238},  {8, 254},   {-6, 258},
    {-20, 252}, {-36, 236}, {-52, 216}, {-66, 196}, {-78, 178}, {-85, 164}, {-87, 154}, {-83, 147},
    {-74, 144}, {-78, 138}, {-76, 130}, {-62, 124}, {-44, 122}, {-28, 126}, {-18, 120}, {-22, 106},
    {-32, 88},  {-40, 72},  {-44, 58},  {-30, 50},  {-10, 48},  {10, 48},   {30, 50}};
// The back of the neck from behind the ears down to the withers, where the mane grows.
const std::vector<std::pair<float, float>> KnightNeckBack = {
    {14, 250}, {24, 236}, {35, 211}, {44, 180}, {50, 140}, {50, 100}, {46, 70}};

// Half the head's thickness: broad at the neck, narrowing towards the poll and the muzzle, the
// cheeks a little fuller.
float KnightHalfWidth(float z, float y) {
  float w = 38.0f - 10.0f * (y - 54.0f) / 200.0f;
  if (z < -30) w -= 0.24f * (-30 - z);
  float cz = (z + 30) / 22, cy = (y - 150) / 22;
  return w + 4.0f * std::exp(-(cz * cz + cy * cy));
}

// Where the neck's back line is at t (0 at the poll, 1 at the withers), and its outside.
std::pair<std::pair<float, float>, std::pair<float, float>> NeckBackAt(float t) {
  const auto& line = KnightNeckBack;
  float f = t * float(line.size() - 1);
  std::size_t k = std::min(std::size_t(f), line.size() - 2);
  float s = f - float(k);
  const auto& a = line[k];
  const auto& b = line[k + 1];
  float dz = b.first - a.first, dy = b.second - a.second, len = std::hypot(dz, dy);
  // Going down the back, the outside (towards +z) is (-dy, dz).
  return {{a.first + dz * s, a.second + dy * s}, {-dy / len, dz / len}};
}

// A small closed body turned about y: an ear (a pointed leaf) or a ball.
Profile Ear() { return {{0, 0, true}, {10, 0, true}, {11, 10}, {9, 22}, {5.5f, 33}, {2, 40}, {0, 44}}; }
Profile Ball(float r) {
  Profile p = {{0, -r}};
  AddArc(p, 0, 0, r, r, -90, 90, 5);
  return p;
}

}  // namespace

void AddHorseHead(Mesh& m, const HorseHeadStyle& style) {
  // The head: the outline made round and even (or kept to its corners), with a thickness and a
  // rounded rim.
  Extrude(m, style.outlinePoints > 0 ? SmoothOutline(KnightHead, style.outlinePoints) : KnightHead, KnightHalfWidth,
          style.bevel, style.bevelSteps);
  // The mane: a thinner ridge along the back of the neck, its edge in tufts.
  if (style.tufts > 0) {
    std::vector<std::pair<float, float>> mane;
    const int tufts = style.tufts;
    for (int i = 0; i <= 2 * tufts; ++i) {
      float t = float(i) / float(2 * tufts);
      auto [at, out] = NeckBackAt(t);
      float reach = i % 2 == 1 ? 13.0f - 4.0f * t : 5.0f;
      mane.push_back({at.first + out.first * reach, at.second + out.second * reach});
    }
    for (float t : {1.0f, 0.66f, 0.33f, 0.0f}) {
      auto [at, out] = NeckBackAt(t);
      mane.push_back({at.first - out.first * 16, at.second - out.second * 16});
    }
    Extrude(m, SmoothOutline(mane, style.manePoints), [](float, float) { return 11.0f; }, 4, style.maneBevelSteps);
  }
  // Ears, pricked and leaning a little outwards and back; the eyes and nostrils, flat bulges on
  // the sides.
  for (float side : {-1.0f, 1.0f}) {
    std::uint32_t first = std::uint32_t(m.vertices.size());
    Lathe(m, Ear(), style.earSegments);
    Pose(m, first, {1, 1, 0.55f}, 0.25f, -side * 0.22f, {side * 12, 243, 0});
    if (style.eyes < 1) continue;
    first = std::uint32_t(m.vertices.size());
    Lathe(m, Ball(7), 10);
    Pose(m, first, {0.5f, 0.85f, 1.3f}, 0, 0, {side * (KnightHalfWidth(-36, 206) - 1.5f), 206, -36});
    if (style.eyes < 2) continue;
    first = std::uint32_t(m.vertices.size());
    Lathe(m, Ball(6), 8);
    Pose(m, first, {0.5f, 1, 1.2f}, 0, 0, {side * (KnightHalfWidth(-77, 160) - 1.5f), 160, -77});
  }
}

namespace {

Mesh Knight() {
  Profile p = Foot(88);
  Append(p, {{54, 52}, {50, 66, true}, {0, 66, true}});
  Mesh m;
  Lathe(m, p, PieceSegments);
  AddHorseHead(m, {});
  return m;
}

Mesh Queen() {
  Profile p = Foot(94);
  Append(p, {{54, 54}, {42, 74}, {34, 120}, {30, 200}, {30, 222, true}, {54, 226, true}, {56, 233}, {50, 240, true},
             {32, 244, true}, {36, 262}, {46, 290}, {58, 316, true}, {60, 322, true}, {48, 326, true}});
  AddArc(p, 0, 326, 46, 22, 0, 80, 6);
  p.push_back({7, 348, true});
  AddArc(p, 0, 356, 10, 10, -45, 90, 6);
  Mesh m;
  Lathe(m, p, PieceSegments);
  // The crown's points: small balls around the rim.
  for (int i = 0; i < 8; ++i) {
    float a = 2 * Pi * (float(i) + 0.5f) / 8.0f;
    Profile ball = {{0, -8, true}};
    AddArc(ball, 0, 0, 8, 8, -90, 90, 6);
    Lathe(m, ball, 12, {55 * std::cos(a), 328, 55 * std::sin(a)});
  }
  return m;
}

Mesh King() {
  Profile p = Foot(96);
  Append(p, {{56, 56}, {44, 78}, {36, 130}, {32, 220}, {32, 248, true}, {56, 252, true}, {58, 259}, {52, 266, true},
             {34, 270, true}, {38, 286}, {48, 310}, {58, 330, true}, {58, 338, true}, {44, 340, true}});
  AddArc(p, 0, 340, 44, 20, 0, 90, 6);
  Mesh m;
  Lathe(m, p, PieceSegments);
  // The cross on top, facing the sides of the board.
  Box(m, {0, 383, 0}, {7, 26, 7});
  Box(m, {0, 392, 0}, {22, 7, 7});
  return m;
}

// Design 0: a wooden block with chamfered edges; design 2: a thinner metal plate on four feet.
void WriteBoardBases(const std::filesystem::path& root) {
  const float h = BoardBaseHalfWidth;
  Mesh wood;
  Slab(wood, {{h - 2, h - 2, 0}, {h, h, 1.5f}, {h, h, 4.5f}, {h - 1.5f, h - 1.5f, 6}}, h);
  SaveMesh(root, "Data/brett1.x", wood, {{1.0f, 1.0f, 1.0f, 0.3f, 20.0f, "tex1.jpg"}});

  Mesh metal;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) Box(metal, {x * (h - 9), 0.6f, z * (h - 9)}, {5, 0.6f, 5});
  Slab(metal, {{h - 3, h - 3, 1.2f}, {h - 1, h - 1, 1.8f}, {h - 1, h - 1, 4.4f}, {h - 3, h - 3, 5.2f}}, h);
  SaveMesh(root, "Data/brett6.x", metal, {{0.62f, 0.64f, 0.68f, 1.0f, 40.0f, ""}});
}

// A hemisphere seen from inside, reaching a little below the horizon so no gap shows; texture u
// goes twice around, v runs from overhead (0) to the horizon (1).
void WriteDome(const std::filesystem::path& root) {
  const float radius = 50;
  const int around = 32, rings = 12;
  const float lowest = -10.0f * Pi / 180.0f;
  Mesh m;
  std::vector<std::uint32_t> rowStart;
  for (int r = 0; r <= rings; ++r) {
    float elevation = lowest + (Pi / 2 - lowest) * float(r) / float(rings);
    rowStart.push_back(std::uint32_t(m.vertices.size()));
    for (int i = 0; i <= around; ++i) {
      float a = 2 * Pi * float(i % around) / float(around);
      Vec3 out{std::cos(elevation) * std::cos(a), std::sin(elevation), std::cos(elevation) * std::sin(a)};
      if (r == rings) out = {0, 1, 0};
      float v = std::clamp(1.0f - elevation / (Pi / 2), 0.0f, 1.0f);
      m.Add({{out.x * radius, out.y * radius, out.z * radius}, {-out.x, -out.y, -out.z}, 2.0f * float(i) / around, v});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int i = 0; i < around; ++i) {
      std::uint32_t a0 = rowStart[std::size_t(r)] + std::uint32_t(i), a1 = a0 + 1;
      std::uint32_t b0 = rowStart[std::size_t(r) + 1] + std::uint32_t(i), b1 = b0 + 1;
      Vec3 inward = m.vertices[a0].normal;
      m.Triangle(a0, b0, a1, inward);
      if (r + 1 < rings) m.Triangle(a1, b0, b1, inward);
    }
  SaveMesh(root, "Data/dome.x", m, {{1.0f, 1.0f, 1.0f, 0.0f, 1.0f, ""}});
}

// Small models for tests: a textured box (its texture a 32-bit TGA whose top-left quarter is
// transparent), a model with two materials (two subsets), and a 2D DDS picture.
void WriteTestModels(const std::filesystem::path& root) {
  Mesh box;
  Box(box, {0, 0, 0}, {1, 1, 1});
  SaveMesh(root, "Test/box.x", box, {{1.0f, 1.0f, 1.0f, 0.5f, 20.0f, "box.tga"}});

  Picture checker(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool light = ((x / 8) + (y / 8)) % 2 == 0;
      checker.at(x, y) = light ? Color{0.9f, 0.85f, 0.2f, 1} : Color{0.1f, 0.3f, 0.8f, 1};
      if (x < 32 && y < 32) checker.at(x, y).a = 0;
    }
  WriteTGA(root, "Test/box.tga", checker, true);

  Mesh two;
  Box(two, {-1.5f, 0, 0}, {1, 1, 1});
  two.attribute = 1;
  Box(two, {1.5f, 0, 0}, {0.5f, 1.5f, 0.5f});
  SaveMesh(root, "Test/twomat.x", two, {{0.9f, 0.1f, 0.1f, 0.5f, 20.0f, ""}, {0.1f, 0.2f, 0.9f, 0.5f, 20.0f, ""}});

  Picture grid(32, 32, {0.2f, 0.6f, 0.2f});
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (x % 8 == 0 || y % 8 == 0) grid.at(x, y) = {1, 1, 1};
  WriteDDS(root, "Test/grid.dds", {grid}, false);
}

}  // namespace

void WriteModels(const std::filesystem::path& root) {
  SaveMesh(root, "Data/bauer0.x", Pawn(), PieceMaterial);
  SaveMesh(root, "Data/turm0.x", Rook(), PieceMaterial);
  SaveMesh(root, "Data/laeufer0.x", Bishop(), PieceMaterial);
  SaveMesh(root, "Data/springer0.x", Knight(), PieceMaterial);
  SaveMesh(root, "Data/dame0.x", Queen(), PieceMaterial);
  SaveMesh(root, "Data/koenig0.x", King(), PieceMaterial);
  WriteBoardBases(root);
  WriteDome(root);
  WriteTestModels(root);
}

}  // namespace korvane::assetgen
