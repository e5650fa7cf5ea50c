// Environments 4 and 5: the metal platform under the board (both), the planet's hovering table,
// and the station's hall, window wall and floor. Built in world units where the environments
// place them (space_kit.h) and saved in each model's own units; the platform, which serves two
// placements, is built in its own units.
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/assetgen/space_kit.h"

namespace korvane::assetgen {

namespace {

// The placements of the environments.
const Placement PlanetTable{{1.2f, 0.3f, 1.9f}, 0, {0.065f, 0.052f, 0.065f}};
const Placement Hall{{0, 0.25f, 0}, 0, {0.1f, 0.07f, 0.1f}};
const Placement WindowWall{{0, 0.25f, 8.5f}, 0, {0.12f, 0.08f, 0.12f}};  // the one at +z
const Placement Floor{{0, -0.04f, 0}, 0, {0.1f, 0.01f, 0.1f}};

// The platform in its own units: its centre lies under both boards (the planet's at
// (1.25, 1.2) with scale 0.17, the station's at (0.1, 0) with 0.13), its top a little under them,
// and it reaches just past them, short of the captured pieces' rows.
constexpr float PlatformCentreX = 6.8f, PlatformCentreZ = 7.3f;
constexpr float PlatformHalf = 35.4f, PlatformRim = 35.9f;
constexpr float PlatformBottomModel = PlatformTopModel - 3.0f;
// Where the station puts it: its underside, which the hall's dais carries.
constexpr float StationPlatformBottom = -0.12f + 0.07f * PlatformBottomModel;

// The hall's six corners: the window walls at z = +-StationWallZ meet four walls slanted one
// radian from them, each StationSideWall from the centre.
constexpr float SlantSin = 0.841471f, SlantCos = 0.540302f;  // sin 1, cos 1
constexpr float CornerX = (StationSideWall - SlantCos * StationWallZ) / SlantSin;
constexpr float SideX = StationSideWall / SlantSin;

struct P2 {
  float x, z;
};
const P2 kHallCorners[6] = {{CornerX, StationWallZ},   {SideX, 0},  {CornerX, -StationWallZ},
                            {-CornerX, -StationWallZ}, {-SideX, 0}, {-CornerX, StationWallZ}};

Vec3 Normal2(P2 a, P2 b, float sign) {
  // The horizontal normal of the wall from a to b; sign picks the side.
  const float dx = b.x - a.x, dz = b.z - a.z, len = std::sqrt(dx * dx + dz * dz);
  return {sign * dz / len, 0, -sign * dx / len};
}

// The normal of the hall's wall from a to b that looks at the hall's centre.
Vec3 Inward(P2 a, P2 b) {
  const Vec3 n = Normal2(a, b, 1);
  return n.x * a.x + n.z * a.z < 0 ? n : Vec3{-n.x, 0, -n.z};
}

// An upright wall from a to b between two heights, its front along `inward`; the picture
// `tile` world units a repeat.
void WallQuad(Mesh& m, P2 a, P2 b, float y0, float y1, Vec3 inward, float tile) {
  const float len = std::hypot(b.x - a.x, b.z - a.z);
  const std::uint32_t i0 = m.Add({{a.x, y0, a.z}, inward, 0, -y0 / tile});
  const std::uint32_t i1 = m.Add({{b.x, y0, b.z}, inward, len / tile, -y0 / tile});
  const std::uint32_t i2 = m.Add({{b.x, y1, b.z}, inward, len / tile, -y1 / tile});
  const std::uint32_t i3 = m.Add({{a.x, y1, a.z}, inward, 0, -y1 / tile});
  m.Quad(i0, i1, i2, i3, inward);
}

// A flat polygon (convex, around its first point's side) at height y facing up or down.
void Polygon(Mesh& m, const std::vector<P2>& corners, float y, bool up, float tile) {
  float cx = 0, cz = 0;
  for (const P2& p : corners) {
    cx += p.x / float(corners.size());
    cz += p.z / float(corners.size());
  }
  const Vec3 n{0, up ? 1.0f : -1.0f, 0};
  const std::uint32_t centre = m.Add({{cx, y, cz}, n, cx / tile, cz / tile});
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const P2 a = corners[k], b = corners[(k + 1) % corners.size()];
    const std::uint32_t ia = m.Add({{a.x, y, a.z}, n, a.x / tile, a.z / tile});
    const std::uint32_t ib = m.Add({{b.x, y, b.z}, n, b.x / tile, b.z / tile});
    m.Triangle(centre, ia, ib, n);
  }
}

// A closed prism over a convex polygon between two heights.
void Prism(Mesh& m, const std::vector<P2>& corners, float y0, float y1, float tile) {
  Polygon(m, corners, y1, true, tile);
  Polygon(m, corners, y0, false, tile);
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const P2 a = corners[k], b = corners[(k + 1) % corners.size()];
    Vec3 n = Normal2(a, b, 1);
    // Outwards: away from the polygon's inside (the first corner's neighbours lie inside).
    const P2 c = corners[(k + 2) % corners.size()];
    if (n.x * (c.x - a.x) + n.z * (c.z - a.z) > 0) n = {-n.x, 0, -n.z};
    WallQuad(m, a, b, y0, y1, n, tile);
  }
}

std::vector<P2> Scaled(const P2 (&corners)[6], float f, float dx = 0, float dz = 0) {
  std::vector<P2> out;
  for (const P2& p : corners) out.push_back({p.x * f + dx, p.z * f + dz});
  return out;
}

std::vector<P2> Circle(float cx, float cz, float r, int segments) {
  std::vector<P2> out;
  for (int k = 0; k < segments; ++k) {
    const float a = 6.2831853f * float(k) / float(segments);
    out.push_back({cx + r * std::cos(a), cz + r * std::sin(a)});
  }
  return out;
}

// A frame of four bars around a rectangle on a wall: the rectangle's centre, the wall's turn (the
// local x runs along the wall, local -z looks into the room), its size, the bars' width and depth.
void WallFrame(Mesh& m, Vec3 centre, float yaw, float width, float height, float bar, float depth) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  auto at = [&](float along, float y, float out) {
    // Local (along, y, out) to world: the engine's turn about y.
    return Vec3{centre.x + along * c + out * s, centre.y + y, centre.z - along * s + out * c};
  };
  const float hw = width / 2 + bar / 2, hh = height / 2 + bar / 2;
  TurnedBox(m, at(0, hh, depth / 2), {width / 2 + bar, bar / 2, depth / 2}, yaw, 1);
  TurnedBox(m, at(0, -hh, depth / 2), {width / 2 + bar, bar / 2, depth / 2}, yaw, 1);
  TurnedBox(m, at(hw, 0, depth / 2), {bar / 2, height / 2, depth / 2}, yaw, 1);
  TurnedBox(m, at(-hw, 0, depth / 2), {bar / 2, height / 2, depth / 2}, yaw, 1);
}

Mesh Platform() {
  Mesh m;
  Slab(m,
       {{PlatformHalf - 1.9f, PlatformHalf - 1.9f, PlatformBottomModel},
        {PlatformRim, PlatformRim, PlatformBottomModel + 0.9f},
        {PlatformRim, PlatformRim, PlatformTopModel - 0.5f},
        {PlatformHalf, PlatformHalf, PlatformTopModel}},
       10);
  for (MeshVertex& v : m.vertices) {
    v.position.x += PlatformCentreX;
    v.position.z += PlatformCentreZ;
  }
  return m;
}

// The planet's table: a slab floating over the ground under the platform and the captured
// pieces' rows, carried by four glowing lifters. Its picture's stripes run across u, which
// the game scrolls.
Mesh Table() {
  Mesh m;
  const float cx = PlanetBoard.centreX(), cz = PlanetBoard.centreZ();
  const float hx = 7.85f, hz = 6.85f, top = PlanetTableTop, bottom = top - 0.15f;
  m.attribute = 0;
  Slab(m, {{hx - 0.3f, hz - 0.3f, bottom}, {hx, hz, bottom + 0.06f}, {hx, hz, top - 0.03f}, {hx - 0.1f, hz - 0.1f, top}},
       2);
  for (MeshVertex& v : m.vertices) {
    v.position.x += cx;
    v.position.z += cz;
  }
  m.attribute = 1;
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) Cylinder(m, {cx + sx * 5.2f, bottom - 0.1f, cz + sz * 4.4f}, 0.45f, 0.6f, 0.1f, 16);
  ToModel(m, PlanetTable);
  return m;
}

// The station's hall: four slanted walls with pillars at the corners, a ceiling with light
// panels, the dais that carries the platform, and the consoles of the two side screens.
Mesh StationHall() {
  Mesh m;
  const float y0 = StationFloorY, y1 = StationCeilingY;
  m.attribute = 0;  // wall panels
  for (int k : {0, 1, 3, 4}) {
    const P2 a = kHallCorners[k], b = kHallCorners[(k + 1) % 6];
    WallQuad(m, a, b, y0, y1, Inward(a, b), 2.0f);
  }
  Polygon(m, Scaled(kHallCorners, 1), y1, false, 2.0f);  // the ceiling, seen from below
  m.attribute = 1;  // dark metal: pillars, rails, the dais, consoles
  for (const P2& p : kHallCorners) {
    // The faces that look into the hall: from outside the camera sees past the pillars.
    const unsigned faces = (p.x < 0 ? 2u : p.x > 0 ? 1u : 3u) | (p.z < 0 ? 32u : p.z > 0 ? 16u : 48u);
    TiledBox(m, {p.x - 0.2f, y0, p.z - 0.2f}, {p.x + 0.2f, y1, p.z + 0.2f}, 1, false, faces);
  }
  for (int k : {0, 1, 3, 4}) {
    const P2 a = kHallCorners[k], b = kHallCorners[(k + 1) % 6];
    const Vec3 in = Inward(a, b);
    // A rail along the wall at hand height and a skirting at the floor, both just before it.
    for (float y : {y0, 0.9f}) {
      const float d = 0.06f;
      const P2 a2{a.x + in.x * d, a.z + in.z * d}, b2{b.x + in.x * d, b.z + in.z * d};
      WallQuad(m, a2, b2, y, y + (y == y0 ? 0.25f : 0.12f), in, 1.0f);
    }
  }
  const float cx = StationBoard.centreX(), cz = StationBoard.centreZ();
  Prism(m, Circle(cx, cz, 4.3f, 32), y0, y0 + 0.12f, 1.0f);
  Prism(m, Circle(cx, cz, 3.6f, 32), y0 + 0.12f, StationPlatformBottom - 0.005f, 1.0f);
  // The side screens' mounts: a console 0.07 behind the screen at (7.2, 1, -4.2), which stands
  // further from its wall, and a thin frame round the one at (-7.5, 1, 4.3).
  {
    const Vec3 out{SlantSin, 0, -SlantCos};  // the wall from B to C, seen from the room
    const float screen = 7.2f * SlantSin + 4.2f * SlantCos, front = screen + 0.07f;
    const float depth = StationSideWall - front;
    // Its front and its sides: the back stands in the wall, unseen.
    const Vec3 along{SlantCos, 0, SlantSin};
    const P2 centre{7.2f + out.x * (front - screen), -4.2f + out.z * (front - screen)};
    const P2 left{centre.x - along.x * 1.4f, centre.z - along.z * 1.4f};
    const P2 right{centre.x + along.x * 1.4f, centre.z + along.z * 1.4f};
    const Vec3 in{-out.x, 0, -out.z};
    WallQuad(m, left, right, 0.8f, 3.2f, in, 1.0f);
    WallQuad(m, {left.x + out.x * depth, left.z + out.z * depth}, left, 0.8f, 3.2f, Vec3{-along.x, 0, -along.z}, 1.0f);
    WallQuad(m, right, {right.x + out.x * depth, right.z + out.z * depth}, 0.8f, 3.2f, along, 1.0f);
    Polygon(m, {left, right, {right.x + out.x * depth, right.z + out.z * depth}, {left.x + out.x * depth, left.z + out.z * depth}},
            3.2f, true, 1.0f);
    const float gap = StationSideWall - (7.5f * SlantSin + 4.3f * SlantCos);
    WallFrame(m, {-7.5f - SlantSin * gap, 2.0f, 4.3f + SlantCos * gap}, 3.14159265f - 1.0f, 2.0f, 2.0f, 0.1f, 0.05f);
  }
  m.attribute = 2;  // light panels under the ceiling and a glowing band along the walls
  Polygon(m, Scaled(kHallCorners, 0.35f, cx, cz), y1 - 0.01f, false, 1.0f);
  for (int k : {0, 1, 3, 4}) {
    const P2 a = kHallCorners[k], b = kHallCorners[(k + 1) % 6];
    const Vec3 in = Inward(a, b);
    const float d = 0.03f;
    WallQuad(m, {a.x + in.x * d, a.z + in.z * d}, {b.x + in.x * d, b.z + in.z * d}, 3.35f, 3.45f, in, 1.0f);
  }
  ToModel(m, Hall);
  return m;
}

// A window wall, built where the one at +z stands (the room lies towards -z): a plate with a
// window of three panes, a console desk under it with its buttons, and the frames of the two
// screens (the small one at x = -1.3, the large one at x = 2.7; the turned copy at -z shows them
// at 1.3 and -2.7), between the desk and the window. Its parts face the room only (and sideways), so the camera outside looks
// through it.
Mesh WindowWallModel() {
  Mesh m;
  const float z = StationWallZ, x0 = -4.85f, x1 = 4.85f, y0 = StationFloorY, y1 = StationCeilingY;
  const float wx = 3.4f, wy0 = 1.8f, wy1 = 3.3f;
  const Vec3 in{0, 0, -1};
  constexpr unsigned roomSide = 1 | 2 | 4 | 8 | 16;  // every face but the one looking out (+z)
  constexpr unsigned front = 16;                      // the frames: seen from outside, no edge shows
  m.attribute = 0;
  WallQuad(m, {x0, z}, {x1, z}, y0, wy0, in, 2.0f);
  WallQuad(m, {x0, z}, {x1, z}, wy1, y1, in, 2.0f);
  WallQuad(m, {x0, z}, {-wx, z}, wy0, wy1, in, 2.0f);
  WallQuad(m, {wx, z}, {x1, z}, wy0, wy1, in, 2.0f);
  m.attribute = 1;  // the window's frame and mullions
  const float d = 0.13f, bar = 0.12f;
  TiledBox(m, {-wx - bar, wy1, z - d}, {wx + bar, wy1 + bar, z}, 1, false, front);
  TiledBox(m, {-wx - bar, wy0 - bar, z - d - 0.08f}, {wx + bar, wy0, z}, 1, false, front);
  for (float x : {-wx - bar, wx}) TiledBox(m, {x, wy0, z - d}, {x + bar, wy1, z}, 1, false, front);
  for (float x : {-1.15f, 1.15f}) TiledBox(m, {x - 0.05f, wy0, z - d * 0.6f}, {x + 0.05f, wy1, z}, 1, false, front);
  // The screens' frames stay behind the screens of both copies (z = 8.6 here, 8.5 in the other).
  // A screen stands on its position: its bottom edge's middle.
  for (const auto& [x, bottom, size] : {std::tuple{-1.3f, 0.6f, 0.6f}, std::tuple{2.7f, 0.55f, 1.0f}}) {
    const float h = size / 2, b = 0.06f, y = bottom + h;
    TiledBox(m, {x - h - b, y + h, z - 0.03f}, {x + h + b, y + h + b, z}, 1, false, front);
    TiledBox(m, {x - h - b, y - h - b, z - 0.03f}, {x + h + b, y - h, z}, 1, false, front);
    TiledBox(m, {x - h - b, y - h, z - 0.03f}, {x - h, y + h, z}, 1, false, front);
    TiledBox(m, {x + h, y - h, z - 0.03f}, {x + h + b, y + h, z}, 1, false, front);
  }
  m.attribute = 2;  // the desk
  const float deskTop = 0.42f;
  TiledBox(m, {-4.6f, y0, z - 0.65f}, {4.6f, deskTop, z}, 1, false, roomSide);
  TiledBox(m, {-4.65f, deskTop - 0.06f, z - 0.72f}, {4.65f, deskTop + 0.02f, z - 0.62f}, 1, false, roomSide);
  // Buttons in three colours along the desk.
  for (int k = 0; k < 14; ++k) {
    m.attribute = 3 + std::uint32_t(k % 3);
    const float x = -4.2f + 0.62f * float(k) + (k % 2 ? 0.1f : 0.0f), zz = z - 0.35f + (k % 3) * 0.08f;
    TiledBox(m, {x, deskTop, zz - 0.05f}, {x + 0.16f, deskTop + 0.035f, zz + 0.05f}, 1, false, 63);
  }
  ToModel(m, WindowWall);
  return m;
}

// The station's floor: deck plates over the hall's hexagon.
Mesh StationFloor() {
  Mesh m;
  Prism(m, Scaled(kHallCorners, 1.005f), StationFloorY - 0.04f, StationFloorY, 2.0f);
  ToModel(m, Floor);
  return m;
}

}  // namespace

void WriteSpaceModels(const std::filesystem::path& root) {
  auto save = [&](const char* name, const Mesh& mesh, const std::vector<MeshMaterial>& materials) {
    SaveMesh(root, std::string("Data/") + name, mesh, materials);
  };
  const MeshMaterial iron{0.85f, 0.87f, 0.9f, 0.8f, 30, "eisenb.jpg"};
  save("env32.x", Platform(), {iron});
  save("table5.x", Table(), {{1, 1, 1, 0.6f, 24, "table5.jpg"}, {0.45f, 0.9f, 1.0f, 0.3f, 10, ""}});
  save("env3.x", StationHall(),
       {{0.66f, 0.68f, 0.72f, 0.3f, 16, "env3.jpg"}, {0.42f, 0.44f, 0.5f, 0.7f, 30, "eisenb.jpg"},
        {1, 0.97f, 0.88f, 0.1f, 4, ""}});
  save("env31.x", WindowWallModel(),
       {{0.68f, 0.7f, 0.74f, 0.3f, 16, "env31.jpg"}, {0.36f, 0.38f, 0.44f, 0.7f, 30, "env31.jpg"},
        {0.55f, 0.57f, 0.62f, 0.5f, 20, "env31.jpg"}, {1, 0.3f, 0.22f, 0.4f, 10, ""},
        {0.35f, 1, 0.45f, 0.4f, 10, ""}, {1, 0.78f, 0.25f, 0.4f, 10, ""}});
  save("env3c.x", StationFloor(), {{0.8f, 0.82f, 0.86f, 0.6f, 24, "floor2.jpg"}});
}

}  // namespace korvane::assetgen
