#include "tools/assetgen/board_designs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/assetgen/mesh_builder.h"
#include "tools/assetgen/models.h"
#include "tools/assetgen/pictures.h"
#include "tools/assetgen/textures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265f;
constexpr int N = SquareTextureSize;

// A square picture painted by colourOf(u, v) with u, v in 0..1 across it, taken at the pixels'
// centres so that borders drawn at the edges come out the same on both sides.
template <class ColourOf>
Picture Paint(int size, ColourOf colourOf) {
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      p.at(x, y) = colourOf((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  return p;
}

// Distance (in cells) to the nearest line of a grid with `cells` lines across.
float GridDistance(float t, float cells) {
  const float f = t * cells - std::floor(t * cells);
  return std::min(f, 1.0f - f);
}

float Ramp(float x, float from, float to) { return std::clamp((x - from) / (to - from), 0.0f, 1.0f); }

// Planks along u, `rows` of them down the picture, each with its own grain offset, and dark
// joints between them (staves of a bucket, boards of an old frame).
Picture Planks(int size, Color light, Color dark, std::uint32_t seed, int rows, float wear) {
  return Paint(size, [&](float u, float v) {
    const int row = int(v * float(rows));
    const float shift = TiledNoise(float(row) / float(rows), 0.5f, rows, seed + 9) * 7.0f;
    const float uu = u + std::floor(shift) / 7.0f;
    const float bend = Fbm(uu, v, 3, 4, seed);
    float ring = 0.5f + 0.5f * std::sin(2 * Pi * (float(3 * rows) * v + 2.0f * bend));
    ring = ring * ring * ring;
    const float fibre = TiledNoise(uu, v, 128, seed + 3);
    const float tone = 0.85f + 0.3f * TiledNoise(float(row) / float(rows), 0.25f, rows, seed + 11);
    Color c = Scale(Mix(light, dark, 0.55f * ring + 0.3f * fibre), tone);
    const float joint = GridDistance(v, float(rows)) * float(size) / float(rows);  // pixels from a joint
    c = Scale(c, 0.35f + 0.65f * Ramp(joint, 0.5f, 2.5f));
    const float grime = Fbm(u, v, 6, 4, seed + 5);
    return Scale(c, 1.0f - wear * std::max(0.0f, grime - 0.45f) * 1.5f);
  });
}

// Dressed stone blocks in a running bond: `rows` courses of `across` blocks, each block its own
// shade, mortar joints, a rough face.
Picture Ashlar(int size, Color stone, Color mortar, std::uint32_t seed, int rows, int across) {
  const Field rough = StoneHeights(size, seed);
  Picture p(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
      const int row = int(v * float(rows));
      const float uu = u + (row % 2 ? 0.5f / float(across) : 0.0f);
      const int column = int(std::floor(uu * float(across))) % across;
      const float block = TiledNoise(float(column) / float(across), float(row) / float(rows), std::max(rows, across),
                                     seed + 3);
      const float edge = std::min(GridDistance(v, float(rows)) * float(size) / float(rows),
                                  GridDistance(uu, float(across)) * float(size) / float(across));
      Color c = Scale(stone, 0.8f + 0.3f * block + 0.25f * (rough.at(x, y) - 0.5f));
      // The block's rim rounds down into the joint.
      c = Scale(c, 0.8f + 0.2f * Ramp(edge, 1.5f, 5.0f));
      p.at(x, y) = Mix(mortar, c, Ramp(edge, 1.0f, 2.0f));
    }
  return p;
}

// Leather: a fine pebbled grain with creases.
float LeatherGrain(float u, float v, std::uint32_t seed) {
  const float pebble = Fbm(u, v, 48, 2, seed);
  const float crease = std::fabs(Fbm(u, v, 6, 3, seed + 1) - 0.5f) * 2.0f;
  return 0.75f + 0.3f * pebble - 0.25f * std::pow(1.0f - crease, 12.0f);
}

// A leather square: the grain, a sheen across, and a stitched seam a little inside its edges.
Picture LeatherSquare(int size, Color base, Color thread, std::uint32_t seed) {
  return Paint(size, [&](float u, float v) {
    const float shade = 0.9f + 0.2f * Fbm(u, v, 2, 2, seed + 2);
    Color c = Scale(base, LeatherGrain(u, v, seed) * shade);
    const float inset = std::min(std::min(u, 1 - u), std::min(v, 1 - v)) * float(size);
    const float along = std::fabs(u - 0.5f) > std::fabs(v - 0.5f) ? v : u;
    const bool stitch = std::fabs(inset - 10.0f) < 1.0f && std::fmod(along * float(size), 8.0f) < 5.0f;
    if (stitch) c = thread;
    // A pressed groove just inside the seam.
    if (std::fabs(inset - 13.0f) < 1.0f) c = Scale(c, 0.75f);
    return c;
  });
}

// Tufted leather: diamond cushions between creases, a button where four meet.
Picture Tufted(int size, Color base, std::uint32_t seed, int cells) {
  return Paint(size, [&](float u, float v) {
    const float a = (u + v) * float(cells) / 2.0f, b = (u - v) * float(cells) / 2.0f;
    const float da = a - std::floor(a) - 0.5f, db = b - std::floor(b) - 0.5f;
    const float bulge = std::cos(Pi * da) * std::cos(Pi * db);       // 1 in the middle of a cushion
    const float light = 0.55f + 0.45f * std::sqrt(std::max(0.0f, bulge)) - 0.18f * (da + db);
    Color c = Scale(base, light * LeatherGrain(u, v, seed));
    const float corner = std::sqrt((0.5f - std::fabs(da)) * (0.5f - std::fabs(da)) +
                                   (0.5f - std::fabs(db)) * (0.5f - std::fabs(db)));
    if (corner < 0.09f) c = Scale(base, 0.45f + 2.5f * (0.09f - corner));  // the button
    return c;
  });
}

// A technical plate: brushed metal in square panels with grooves, a rivet in each panel corner
// and a thin lit strip along the middle.
Picture TechPlate(int size, Color tint, Color glow, float level, std::uint32_t seed, int panels) {
  const Picture metal = BrushedMetal(size, tint, level, seed);
  Picture p(size, size);
  const float panel = float(size) / float(panels);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float px = std::fmod(float(x) + 0.5f, panel), py = std::fmod(float(y) + 0.5f, panel);
      const float edge = std::min(std::min(px, panel - px), std::min(py, panel - py));
      Color c = metal.at(x, y);
      if (edge < 1.5f) c = Scale(c, 0.35f);          // the groove
      else if (edge < 3.0f) c = Scale(c, 1.15f);     // its lit lip
      const float rx = std::min(px, panel - px) - 7.0f, ry = std::min(py, panel - py) - 7.0f;
      const float rivet = std::sqrt(rx * rx + ry * ry);
      if (rivet < 3.0f) c = Scale(tint, rivet < 2.0f ? level * (1.5f - 0.3f * rivet) : 0.3f * level);
      if (std::fabs(py - panel / 2) < 1.2f && std::fabs(px - panel / 2) < panel * 0.3f) c = glow;
      p.at(x, y) = c;
    }
  return p;
}

// Stone with blotches of a stain colour where a second noise is high (moss, rust, old blood).
Picture StainedStone(const Field& heights, Color low, Color high, Color stain, float amount, std::uint32_t seed) {
  Picture p = Stone(heights, low, high);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float u = float(x) / float(p.width), v = float(y) / float(p.height);
      const float s = Ramp(Fbm(u, v, 4, 4, seed), 1.0f - amount, 1.0f - amount + 0.2f);
      p.at(x, y) = Mix(p.at(x, y), Scale(stain, 0.6f + 0.6f * heights.at(x, y)), s * 0.8f);
    }
  return p;
}

// Flagstones: the stone texture framed by a worn, dark joint along the square's edges.
Picture Flagstone(const Field& heights, Color low, Color high, Color stain, std::uint32_t seed) {
  Picture p = StainedStone(heights, low, high, stain, 0.3f, seed);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float u = (float(x) + 0.5f) / float(p.width), v = (float(y) + 0.5f) / float(p.height);
      const float inset = std::min(std::min(u, 1 - u), std::min(v, 1 - v)) * float(p.width);
      const float ragged = inset + 4.0f * (Fbm(u, v, 16, 2, seed + 4) - 0.5f);
      p.at(x, y) = Scale(p.at(x, y), 0.45f + 0.55f * Ramp(ragged, 1.0f, 6.0f));
    }
  return p;
}

// The same stone, polished: smoother, with more contrast and a faint gloss.
Picture Polished(const Field& heights, Color low, Color high) {
  return Paint(heights.width, [&](float u, float v) {
    const int x = int(u * float(heights.width)), y = int(v * float(heights.height));
    float h = (heights.wrapped(x - 1, y) + heights.wrapped(x + 1, y) + heights.wrapped(x, y - 1) +
               heights.wrapped(x, y + 1) + heights.at(x, y)) / 5.0f;
    h = std::clamp((h - 0.5f) * 1.5f + 0.5f, 0.0f, 1.0f);
    return Scale(Mix(low, high, h), 1.05f + 0.08f * std::sin(2 * Pi * (u + v)));
  });
}

// ---- Base models

// A square frame turned about the y axis: the profile runs from the outer edge of the bottom, up
// the outside and over the rim, down to the edge of the sunken field; flat caps close the bottom
// and the field. `sharp` points crease, the others are smoothed. Texture u runs along each side,
// v along the profile, one picture per `period` model units.
void SquareFrame(Mesh& mesh, const Profile& profile, float period) {
  const std::size_t n = profile.size();
  std::vector<float> length(n, 0);
  for (std::size_t k = 1; k < n; ++k)
    length[k] = length[k - 1] + std::hypot(profile[k].r - profile[k - 1].r, profile[k].y - profile[k - 1].y);
  // The outward normal of each segment in the profile's (r, y) plane.
  std::vector<std::pair<float, float>> segment(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const float dr = profile[k + 1].r - profile[k].r, dy = profile[k + 1].y - profile[k].y;
    const float len = std::hypot(dr, dy);
    segment[k] = {dy / len, -dr / len};
  }
  // The normal at point k of segment s (k is one of its ends).
  auto normalAt = [&](std::size_t k, std::size_t s) {
    if (k == 0 || k + 1 == n || profile[k].sharp) return segment[s];
    const std::size_t other = s == k ? k - 1 : k;
    const float r = segment[s].first + segment[other].first, y = segment[s].second + segment[other].second;
    const float len = std::hypot(r, y);
    return std::pair<float, float>{r / len, y / len};
  };
  const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
  const Vec3 outward[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (std::size_t s = 0; s + 1 < n; ++s)
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t first = std::uint32_t(mesh.vertices.size());
      for (int corner = 0; corner < 4; ++corner) {
        const std::size_t k = corner < 2 ? s : s + 1;
        const int c = (corner == 1 || corner == 2) ? (i + 1) % 4 : i;
        const ProfilePoint& p = profile[k];
        const Vec3 at{sx[c] * p.r, p.y, sz[c] * p.r};
        const auto [nr, ny] = normalAt(k, s);
        const Vec3 normal{outward[i].x * nr, ny, outward[i].z * nr};
        const float along = i % 2 == 0 ? at.x : at.z;
        mesh.Add({at, normal, along / period, length[k] / period});
      }
      const auto [nr, ny] = segment[s];
      mesh.Quad(first, first + 1, first + 2, first + 3, Vec3{outward[i].x * nr, ny, outward[i].z * nr});
    }
  for (bool top : {false, true}) {
    const ProfilePoint& p = top ? profile.back() : profile.front();
    const Vec3 normal{0, top ? 1.0f : -1.0f, 0};
    const std::uint32_t first = std::uint32_t(mesh.vertices.size());
    for (int c = 0; c < 4; ++c) {
      const Vec3 at{sx[c] * p.r, p.y, sz[c] * p.r};
      mesh.Add({at, normal, at.x / period, -at.z / period});
    }
    mesh.Quad(first, first + 1, first + 2, first + 3, normal);
  }
}

void Point(Profile& p, float r, float y, bool sharp = true) { p.push_back({r, y, sharp}); }

constexpr float H = BoardBaseHalfWidth, F = BoardFieldHalfWidth;

// Design 1: a wooden frame with a rounded outer edge and a chamfer down to the field.
Mesh WoodFrame() {
  Profile p;
  Point(p, H - 1.5f, 0);
  Point(p, H, 1.2f);
  Point(p, H, 3.6f, false);
  AddArc(p, H - 2.2f, 3.6f, 2.2f, 2.2f, 0, 90, 6);
  Point(p, F + 1.4f, 5.8f);
  Point(p, F + 0.6f, 5.8f);
  Point(p, F, 5.2f);
  Mesh m;
  SquareFrame(m, p, 48);
  return m;
}

// Design 3: a marble slab on a plinth, a round moulding between them, a bevelled rim.
Mesh MarbleSlab() {
  Profile p;
  Point(p, H - 0.5f, 0);
  Point(p, H, 0.5f);
  Point(p, H, 1.3f);
  Point(p, H - 1.2f, 1.6f);
  AddArc(p, H - 1.2f, 2.4f, 0.8f, 0.8f, -90, 90, 8);
  p.back().sharp = true;
  Point(p, H - 1.7f, 3.4f);
  Point(p, H - 1.7f, 5.0f);
  Point(p, H - 2.7f, 5.9f);
  Point(p, F + 0.8f, 5.9f);
  Point(p, F, 5.3f);
  Mesh m;
  SquareFrame(m, p, 40);
  return m;
}

// Design 4: a heavy block of stone on a plinth, with quoins standing out at the corners.
Mesh StoneBlocks() {
  Profile p;
  Point(p, H, 0);
  Point(p, H, 1.8f);
  Point(p, H - 1.0f, 1.8f);
  Point(p, H - 1.0f, 5.6f);
  Point(p, H - 1.4f, 6.0f);
  Point(p, F + 0.5f, 6.0f);
  Point(p, F, 5.5f);
  Mesh m;
  SquareFrame(m, p, 16);
  const float q = (H - F) / 2 - 0.05f;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) Box(m, {x * (H - 0.1f - q), 3.8f, z * (H - 0.1f - q)}, {q, 2.1f, q});
  return m;
}

// Designs 5 and 8: a padded roll on a flat plinth; in leather it is a cushion, in a dark plate
// a technical slab.
Mesh PaddedRim() {
  Profile p;
  Point(p, H - 0.8f, 0);
  Point(p, H, 0.6f);
  Point(p, H, 1.6f);
  Point(p, H - 0.6f, 1.6f);
  Point(p, H - 3.0f, 1.6f);
  AddArc(p, H - 3.0f, 3.6f, 2.6f, 2.0f, -90, 90, 12);
  Point(p, F + 1.2f, 5.6f, false);
  AddArc(p, F + 1.2f, 4.8f, 0.8f, 0.8f, 90, 180, 4);
  p.back().sharp = true;
  Point(p, F, 4.8f);
  Mesh m;
  SquareFrame(m, p, 24);
  return m;
}

// Designs 6 and 9: a squat frame bound with iron straps over the rim and iron corner plates
// (material 1).
Mesh IronBoundFrame() {
  Profile p;
  Point(p, H - 0.5f, 0);
  Point(p, H - 0.5f, 5.35f);
  Point(p, H - 1.1f, 5.95f);
  Point(p, F + 0.6f, 5.95f);
  Point(p, F, 5.35f);
  Mesh m;
  SquareFrame(m, p, 32);
  m.attribute = 1;
  const float strapOut = H - 0.1f, strapIn = F + 1.0f;
  for (float at : {-30.0f, 30.0f})
    for (int side = 0; side < 4; ++side) {
      const float middle = (strapOut + strapIn) / 2, half = (strapOut - strapIn) / 2;
      const float sign = side < 2 ? -1.0f : 1.0f;
      if (side % 2 == 0) Box(m, {at, 3.275f, sign * middle}, {1.8f, 2.725f, half});
      else Box(m, {sign * middle, 3.275f, at}, {half, 2.725f, 1.8f});
    }
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) Box(m, {x * (H - 2.6f), 3.0f, z * (H - 2.6f)}, {2.5f, 3.0f, 2.5f});
  return m;
}

// Design 7: a plank frame held by two iron hoops (material 1), with square posts at the corners.
Mesh HoopedFrame() {
  Profile p;
  Point(p, H - 1.0f, 0);
  Point(p, H - 1.0f, 5.2f);
  Point(p, H - 1.6f, 5.8f);
  Point(p, F + 0.5f, 5.8f);
  Point(p, F, 5.3f);
  Mesh m;
  SquareFrame(m, p, 20);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) Box(m, {x * (H - 2.6f), 2.95f, z * (H - 2.6f)}, {2.6f, 2.95f, 2.6f});
  m.attribute = 1;
  for (float y : {1.2f, 3.8f}) Slab(m, {{H - 0.6f, H - 0.6f, y}, {H - 0.6f, H - 0.6f, y + 0.8f}}, H);
  return m;
}

}  // namespace

void WriteBoardDesigns(const std::filesystem::path& root) {
  auto jpeg = [&](const char* name, const Picture& p) { WriteJPEG(root, std::string("Textures/") + name, p); };

  // Design 1, "Wood": birch and mahogany squares, a cherry frame.
  jpeg("white2.jpg", Wood(N, {0.96f, 0.88f, 0.7f}, {0.86f, 0.74f, 0.52f}, 1101, 10));
  jpeg("black2.jpg", Wood(N, {0.5f, 0.2f, 0.12f}, {0.3f, 0.1f, 0.06f}, 1102, 8));
  jpeg("test1.jpg", Wood(N, {0.66f, 0.36f, 0.2f}, {0.42f, 0.2f, 0.1f}, 1103, 6));
  // Design 3, "Marble": white Carrara and dark green marble.
  jpeg("white4.jpg", Marble(N, {0.95f, 0.95f, 0.94f}, {0.58f, 0.6f, 0.62f}, 1104, 3));
  jpeg("black4.jpg", Marble(N, {0.1f, 0.22f, 0.17f}, {0.62f, 0.76f, 0.68f}, 1105, 2));
  // Design 4, "Stone": sandstone and slate, rough and (with reflections) polished; a block wall.
  const Field sandstone = StoneHeights(N, 1106), slate = StoneHeights(N, 1107);
  const Color sandLow{0.62f, 0.54f, 0.42f}, sandHigh{0.92f, 0.85f, 0.7f};
  const Color slateLow{0.14f, 0.15f, 0.17f}, slateHigh{0.38f, 0.4f, 0.44f};
  jpeg("white11.jpg", Stone(sandstone, sandLow, sandHigh));
  jpeg("black11.jpg", Stone(slate, slateLow, slateHigh));
  jpeg("white11b.jpg", Polished(sandstone, sandLow, sandHigh));
  jpeg("black11b.jpg", Polished(slate, slateLow, slateHigh));
  jpeg("board4.jpg", Ashlar(N, {0.62f, 0.58f, 0.52f}, {0.3f, 0.28f, 0.25f}, 1108, 4, 2));
  // Design 5, "Leather": camel and dark chocolate leather squares, a tufted brown rim.
  jpeg("white9.jpg", LeatherSquare(N, {0.88f, 0.7f, 0.46f}, {0.5f, 0.36f, 0.2f}, 1109));
  jpeg("black9.jpg", LeatherSquare(N, {0.22f, 0.13f, 0.08f}, {0.78f, 0.64f, 0.42f}, 1110));
  jpeg("border8.jpg", Tufted(N, {0.42f, 0.24f, 0.13f}, 1111, 4));
  // Design 6, "Dungeon": pale and dark flagstones with moss, an old plank frame.
  const Color moss{0.25f, 0.32f, 0.14f};
  jpeg("white6.jpg", Flagstone(StoneHeights(N, 1112), {0.48f, 0.47f, 0.42f}, {0.76f, 0.75f, 0.68f}, moss, 1113));
  jpeg("black6.jpg", Flagstone(StoneHeights(N, 1114), {0.1f, 0.1f, 0.09f}, {0.3f, 0.29f, 0.26f}, moss, 1115));
  jpeg("rahmen2.jpg", Planks(N, {0.36f, 0.27f, 0.18f}, {0.18f, 0.13f, 0.08f}, 1116, 4, 0.6f));
  // Design 7, "Medieval": ivory and oxblood-stained oak, oak staves for the frame.
  jpeg("white5.jpg", Wood(N, {0.98f, 0.9f, 0.66f}, {0.9f, 0.78f, 0.5f}, 1117, 4));
  jpeg("black5.jpg", Wood(N, {0.42f, 0.1f, 0.08f}, {0.24f, 0.05f, 0.04f}, 1118, 12));
  jpeg("bucket.jpg", Planks(N, {0.58f, 0.42f, 0.26f}, {0.34f, 0.23f, 0.13f}, 1119, 4, 0.3f));
  // Design 8, "Science Fiction": light and dark panelled plates, and the dark plate that also
  // covers the padded base in this design.
  jpeg("white7.jpg", TechPlate(N, {0.8f, 0.85f, 0.9f}, {0.5f, 0.9f, 1.0f}, 0.95f, 1120, 1));
  jpeg("black7.jpg", TechPlate(N, {0.25f, 0.27f, 0.32f}, {0.1f, 0.7f, 0.9f}, 0.8f, 1121, 1));
  jpeg("bPlatte4.jpg", TechPlate(N, {0.3f, 0.32f, 0.36f}, {0.15f, 0.55f, 0.75f}, 0.75f, 1122, 2));
  // Design 9, "Horror": bone-pale and blood-dark stone; a stained stone frame (also the
  // haunted hall's pillars).
  const Color blood{0.4f, 0.04f, 0.03f};
  jpeg("white8.jpg", StainedStone(StoneHeights(N, 1123), {0.55f, 0.52f, 0.44f}, {0.86f, 0.83f, 0.72f}, blood, 0.3f, 1124));
  jpeg("black8.jpg", StainedStone(StoneHeights(N, 1125), {0.08f, 0.05f, 0.05f}, {0.3f, 0.18f, 0.16f}, blood, 0.4f, 1126));
  jpeg("rahmen6.jpg", StainedStone(StoneHeights(N, 1127), {0.14f, 0.13f, 0.12f}, {0.42f, 0.4f, 0.36f}, blood, 0.45f, 1128));

  // The bases name their design's texture, so they look right on their own too; the marble slab
  // has no design texture and takes a cream marble, the padded rim the dark plate.
  const MeshMaterial iron{0.34f, 0.34f, 0.36f, 0.9f, 30.0f, ""};
  SaveMesh(root, "Data/brett8.x", WoodFrame(), {{1, 1, 1, 0.4f, 20.0f, "test1.jpg"}});
  SaveMesh(root, "Data/brett4.x", MarbleSlab(), {{1, 1, 1, 0.9f, 60.0f, "marble15.jpg"}});
  SaveMesh(root, "Data/brett5.x", StoneBlocks(), {{1, 1, 1, 0.1f, 8.0f, "board4.jpg"}});
  SaveMesh(root, "Data/brett7.x", PaddedRim(), {{1, 1, 1, 0.5f, 25.0f, "bPlatte4.jpg"}});
  SaveMesh(root, "Data/brett3.x", IronBoundFrame(), {{1, 1, 1, 0.2f, 10.0f, "rahmen2.jpg"}, iron});
  SaveMesh(root, "Data/brett2.x", HoopedFrame(), {{1, 1, 1, 0.2f, 10.0f, "bucket.jpg"}, iron});
}

}  // namespace korvane::assetgen
