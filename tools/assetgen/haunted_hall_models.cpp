// Environment 8: a long gothic hall under a pointed vault with ribs, an arcade of columns and
// pointed arches down each side, a flagged floor with an open pit of bones in the right aisle,
// carpet runners before and behind the board, a pointed door in the front wall, candle holders,
// candelabras and three-armed holders whose wicks stand under the flames the hall lights, a
// tall unlit candle stand, a fireplace, shelves and a stool. Models built in world units
// (hall_kit.h).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "tools/assetgen/hall_kit.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Floor = HauntedFloorY;
constexpr float Left = -31.5f, Right = 31.5f, Front = -46.5f, Back = 43, WallTop = 14, Crown = 24;
constexpr float ArcadeX = 11, ArcadeSpring = 10;
// The pit of bones in the right aisle: the skeletons lie in it with their heads up at its rim.
constexpr float PitX0 = 15.5f, PitX1 = 23, PitZ0 = 32.2f, PitZ1 = 38.5f, PitFloor = -1.6f;

Vec3 Unit(Vec3 a) {
  const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0 ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

void Save(const std::filesystem::path& root, const char* name, Mesh mesh, Vec3 position, float yaw, Vec3 scale,
          const std::vector<MeshMaterial>& materials) {
  ToTurnedModel(mesh, position, 0, yaw, scale);
  SaveMesh(root, std::string("Data/") + name, mesh, materials);
}

Vec3 Same(float s) { return {s, s, s}; }

// The vault's height over x: a half ellipse from the walls' tops up to the crown.
constexpr float Half = (Right - Left) / 2;
float VaultY(float x) {
  const float t = std::min(1.0f, std::fabs(x) / Half);
  return WallTop + (Crown - WallTop) * std::sqrt(1 - t * t);
}
Vec3 VaultNormal(float x) {
  // Inward: against the ellipse's outward normal.
  const float rise = Crown - WallTop;
  return Unit({-x / (Half * Half), -(VaultY(x) - WallTop) / (rise * rise), 0});
}

// Walls, end walls up to the vault, the vault with its transverse ribs, and shafts under them.
Mesh WallsAndVault() {
  Mesh m;
  TiledBox(m, {Left, Floor - 0.5f, Front}, {Right, WallTop, Back}, 3, true, 1 | 2);
  TiledBox(m, {Left, Floor - 0.5f, Front}, {Right, Crown + 0.5f, Back}, 3, true, 16 | 32);
  const int steps = 32;
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= steps; ++i) {
      const float x = Left + (Right - Left) * float(i) / float(steps);
      const float z = j ? Back : Front;
      m.Add({{x, VaultY(x), z}, VaultNormal(x), x / 3, z / 3});
    }
  for (int i = 0; i < steps; ++i) {
    const std::uint32_t a = first + std::uint32_t(i), c = a + std::uint32_t(steps + 1);
    m.Quad(a, a + 1, c + 1, c, VaultNormal(Left + (Right - Left) * (float(i) + 0.5f) / float(steps)));
  }
  for (float z = Front + 6; z < Back - 2; z += 9) {
    for (int i = 0; i < steps; ++i) {
      const float x0 = Left + (Right - Left) * float(i) / float(steps), x1 = Left + (Right - Left) * float(i + 1) / float(steps);
      const Vec3 n0 = VaultNormal(x0), n1 = VaultNormal(x1);
      const Vec3 o0{x0, VaultY(x0), 0}, o1{x1, VaultY(x1), 0};
      const Vec3 i0{o0.x + n0.x * 0.6f, o0.y + n0.y * 0.6f, 0}, i1{o1.x + n1.x * 0.6f, o1.y + n1.y * 0.6f, 0};
      auto v = [&](Vec3 p, float zz, Vec3 n) { return m.Add({{p.x, p.y, zz}, n, p.x / 2, zz / 2}); };
      const Vec3 down = Unit({n0.x + n1.x, n0.y + n1.y, 0});
      m.Quad(v(i0, z - 0.5f, down), v(i1, z - 0.5f, down), v(i1, z + 0.5f, down), v(i0, z + 0.5f, down), down);
      for (float side : {-1.0f, 1.0f}) {
        const float zz = z + side * 0.5f;
        const Vec3 n{0, 0, side};
        m.Quad(v(o0, zz, n), v(o1, zz, n), v(i1, zz, n), v(i0, zz, n), n);
      }
    }
    // The wall shafts carrying the rib.
    for (float side : {-1.0f, 1.0f}) {
      const float x = side * Half;
      TiledBox(m, {std::min(x, x - side * 0.7f), Floor, z - 0.5f}, {std::max(x, x - side * 0.7f), WallTop, z + 0.5f}, 2);
    }
  }
  return m;
}

// The floor of flagstones around the pit, and the pit's walls and bottom.
Mesh FloorWithPit() {
  Mesh m;
  const float below = Floor - 1;
  TiledBox(m, {Left, below, Front}, {Right, Floor, PitZ0}, 4, false, 8);
  TiledBox(m, {Left, below, PitZ1}, {Right, Floor, Back}, 4, false, 8);
  TiledBox(m, {Left, below, PitZ0}, {PitX0, Floor, PitZ1}, 4, false, 8);
  TiledBox(m, {PitX1, below, PitZ0}, {Right, Floor, PitZ1}, 4, false, 8);
  TiledBox(m, {PitX0, PitFloor, PitZ0}, {PitX1, Floor, PitZ1}, 2, true, 1 | 2 | 4 | 16 | 32);
  // A kerb of stones round the pit.
  TiledBox(m, {PitX0 - 0.4f, Floor, PitZ0 - 0.4f}, {PitX1 + 0.4f, Floor + 0.25f, PitZ0}, 1);
  TiledBox(m, {PitX0 - 0.4f, Floor, PitZ1}, {PitX1 + 0.4f, Floor + 0.25f, PitZ1 + 0.4f}, 1);
  TiledBox(m, {PitX0 - 0.4f, Floor, PitZ0}, {PitX0, Floor + 0.25f, PitZ1}, 1);
  TiledBox(m, {PitX1, Floor, PitZ0}, {PitX1 + 0.4f, Floor + 0.25f, PitZ1}, 1);
  return m;
}

// The pointed arch over a span along z at x, as a band of stones.
void PointedArch(Mesh& m, float x, float z0, float z1, float spring, float band, float depth) {
  const float half = (z1 - z0) / 2, r = half * 1.6f;
  const int steps = 8;
  for (int side = 0; side < 2; ++side) {
    // Each half: an arc centred on the spring line, r from its own springing point.
    const float cz = side == 0 ? z0 + r : z1 - r;
    // From the springing point to where the two arcs meet over the middle.
    const float a0 = side == 0 ? Pi : 0;
    const float a1 = side == 0 ? std::acos(half / r - 1) : std::acos(1 - half / r);
    for (int i = 0; i < steps; ++i) {
      const float t0 = a0 + (a1 - a0) * float(i) / float(steps), t1 = a0 + (a1 - a0) * float(i + 1) / float(steps);
      auto p = [&](float a, float rr, float d) { return Vec3{x + d, spring + std::sin(a) * rr, cz + std::cos(a) * rr}; };
      const Vec3 c[8] = {p(t0, r, -depth), p(t1, r, -depth), p(t1, r + band, -depth), p(t0, r + band, -depth),
                         p(t0, r, depth),  p(t1, r, depth),  p(t1, r + band, depth),  p(t0, r + band, depth)};
      const Vec3 mid = p((t0 + t1) / 2, r + band / 2, 0);
      auto face = [&](int a, int b, int cc, int d) {
        const Vec3 n = Unit({(c[a].x + c[cc].x) / 2 - mid.x, (c[a].y + c[cc].y) / 2 - mid.y, (c[a].z + c[cc].z) / 2 - mid.z});
        const auto add = [&](int k, float u, float v) { return m.Add({c[k], n, u, v}); };
        m.Quad(add(a, 0, 0), add(b, 1, 0), add(cc, 1, 1), add(d, 0, 1), n);
      };
      face(0, 1, 2, 3);
      face(4, 5, 6, 7);
      face(0, 1, 5, 4);
      face(3, 2, 6, 7);
    }
  }
}

// Two rows of clustered columns with pointed arches between them and a cornice over them.
Mesh Arcade() {
  Mesh m;
  const float zs[] = {-40, -30, -20, -10, 0, 10, 20, 30, 40};  // clear of the carpets and holders
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * ArcadeX;
    for (float z : zs) {
      Profile base{{0, Floor, true}, {1.1f, Floor, true}, {1.1f, Floor + 0.6f, true}, {0.75f, Floor + 0.9f, true},
                   {0.6f, Floor + 1.1f, true}, {0.6f, ArcadeSpring - 1.0f, true}, {0.95f, ArcadeSpring - 0.3f},
                   {1.05f, ArcadeSpring, true}, {0, ArcadeSpring, true}};
      const std::uint32_t first = std::uint32_t(m.vertices.size());
      Lathe(m, base, 16, {x, 0, z});
      // Four slender shafts round the core.
      for (int k = 0; k < 4; ++k) {
        const float a = Pi / 4 + Pi / 2 * float(k);
        Cylinder(m, {x + std::cos(a) * 0.6f, Floor + 1.1f, z + std::sin(a) * 0.6f}, 0.22f, 0.22f,
                 ArcadeSpring - 1.0f - (Floor + 1.1f), 8);
      }
      // The stone's picture twice round and once every 2.5 units up, not stretched up the column.
      for (std::size_t i = first; i < m.vertices.size(); ++i) {
        m.vertices[i].u *= 2;
        m.vertices[i].v = -m.vertices[i].position.y / 2.5f;
      }
    }
    for (std::size_t k = 0; k + 1 < std::size(zs); ++k) PointedArch(m, x, zs[k] + 0.9f, zs[k + 1] - 0.9f, ArcadeSpring, 0.8f, 0.6f);
    TiledBox(m, {x - 0.7f, ArcadeSpring + 7.0f, zs[0] - 1}, {x + 0.7f, ArcadeSpring + 7.6f, zs[std::size(zs) - 1] + 1}, 3);
  }
  return m;
}

// A carpet runner lying on the floor before the board (the hall lays it twice, 35 apart).
Mesh Runner() {
  Mesh m;
  TiledBox(m, {-3, Floor, -17}, {0, Floor + 0.03f, 2.5f}, 3, false, 1 | 2 | 8 | 16 | 32);
  // One picture across, repeated along.
  for (MeshVertex& v : m.vertices) {
    v.u = (v.position.x + 3) / 3;
    v.v = v.position.z / 3;
  }
  return m;
}

// The pointed door in the front wall, facing into the hall, its middle on x = -1.5.
Mesh GothicDoor() {
  Mesh m;
  const float x = -1.5f, z = Front, half = 2.6f, spring = 4.5f, r = half * 1.6f;
  const float top = spring + std::sqrt(r * r - (r - half) * (r - half));
  m.attribute = 0;  // the leaves, one picture across both
  const int steps = 10;
  auto heightAt = [&](float dx) {  // the pointed outline over the leaves
    const float d = half - std::fabs(dx);
    return spring + std::sqrt(std::max(0.0f, r * r - (r - d) * (r - d)));
  };
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  for (int i = 0; i <= 2 * steps; ++i) {
    const float dx = -half + half * float(i) / float(steps);
    const float u = (dx + half) / (2 * half);
    m.Add({{x + dx, Floor, z + 0.3f}, {0, 0, 1}, u, 1});
    m.Add({{x + dx, heightAt(dx), z + 0.3f}, {0, 0, 1}, u, 1 - (heightAt(dx) - Floor) / (top - Floor)});
  }
  for (int i = 0; i < 2 * steps; ++i) {
    const std::uint32_t a = first + std::uint32_t(2 * i);
    m.Quad(a, a + 2, a + 3, a + 1, {0, 0, 1});
  }
  m.attribute = 1;  // the stone frame
  for (float side : {-1.0f, 1.0f})
    TiledBox(m, {x + side * half - (side > 0 ? 0.0f : 0.6f), Floor, z}, {x + side * half + (side > 0 ? 0.6f : 0.0f), spring, z + 0.7f}, 1);
  for (int i = 0; i < 2 * steps; ++i) {
    const float dx0 = -half + half * float(i) / float(steps), dx1 = -half + half * float(i + 1) / float(steps);
    const Vec3 a{x + dx0, heightAt(dx0), z}, b{x + dx1, heightAt(dx1), z};
    const Vec3 n = Unit({-(b.y - a.y), b.x - a.x, 0});
    const Vec3 o{n.x * 0.6f, n.y * 0.6f, 0};
    auto v = [&](Vec3 p, float zz, Vec3 nn) { return m.Add({{p.x, p.y, zz}, nn, p.x, p.y}); };
    const Vec3 A{a.x + o.x, a.y + o.y, 0}, B{b.x + o.x, b.y + o.y, 0};
    m.Quad(v(a, z + 0.7f, {0, 0, 1}), v(b, z + 0.7f, {0, 0, 1}), v(B, z + 0.7f, {0, 0, 1}), v(A, z + 0.7f, {0, 0, 1}), {0, 0, 1});
    m.Quad(v(a, z, {-n.x, -n.y, 0}), v(b, z, {-n.x, -n.y, 0}), v(b, z + 0.7f, {-n.x, -n.y, 0}), v(a, z + 0.7f, {-n.x, -n.y, 0}),
           {-n.x, -n.y, 0});
  }
  m.attribute = 2;  // iron hinges across the leaves
  for (float y : {Floor + 1.2f, Floor + 3.6f})
    for (float side : {-1.0f, 1.0f})
      TiledBox(m, {x + side * 0.15f + (side > 0 ? 0 : -2.0f), y, z + 0.3f}, {x + side * 0.15f + (side > 0 ? 2.0f : 0), y + 0.18f, z + 0.36f}, 1);
  return m;
}

// A candle standing on `base` whose wick tip lies at `tip`: wax up to 0.09 under the tip, the
// wick (of radius `wickRadius` at its top) from there.
void CandleAt(Mesh& m, Vec3 base, Vec3 tip, float radius, std::uint32_t wax, std::uint32_t wick,
              float wickRadius = 0.012f) {
  m.attribute = wax;
  const float top = tip.y - 0.09f;
  Profile p{{0, 0, true}, {radius, 0, true}, {radius, top - base.y - 0.03f}, {radius * 0.85f, top - base.y, true},
            {0, top - base.y - 0.02f, true}};
  Lathe(m, p, 12, base);
  m.attribute = wick;
  Cylinder(m, {tip.x, top - 0.03f, tip.z}, wickRadius + 0.006f, wickRadius, tip.y - top + 0.03f, 6);
}

// A holder for the row of candles, in its own units: 66.67 units tall (2 world units at its
// scale 0.03), so that rescaled by 1.7 - i/4 along the row its dish meets the candle's foot.
Mesh CandleHolder() {
  Mesh m;
  const float h = 2.0f / 0.03f;
  Profile p{{0, 0, true},          {14, 0, true},        {14, 2, true},         {8, 5},
            {3.2f, 9, true},       {3.2f, h - 9, true},  {5, h - 7},            {4, h - 4, true},
            {10, h - 3.5f, true},  {10, h, true},        {0, h, true}};
  Lathe(m, p, 16);
  return m;
}

// The candle of the row, around (-25, 2.5, 40), its wick at x + 0.05 under the flame.
Mesh RowCandle() {
  Mesh m;
  CandleAt(m, {-25, 2.5f, 40}, {-24.95f, 3.13f, 40}, 0.12f, 0, 1);
  return m;
}

// The candelabra in its local frame (world units before its turn, around its place): a foot, a
// column and a rising bar of six cups, the candles' wicks where both placements' flames burn.
Mesh Candelabra() {
  Mesh m;
  const Vec3 tips[6] = {{-2.356f, 2.11f, 0.029f}, {-1.345f, 2.55f, 0.028f}, {-0.424f, 2.95f, 0.009f},
                        {0.598f, 3.41f, 0.030f},  {1.603f, 3.81f, 0.017f},  {2.555f, 4.32f, 0.018f}};
  const float foot = Floor + 1;  // the hall places it at y = -1
  m.attribute = 0;
  Profile column{{0, foot, true}, {0.7f, foot, true}, {0.7f, foot + 0.15f, true}, {0.25f, foot + 0.4f},
                 {0.1f, foot + 0.7f, true}, {0.1f, 1.4f, true}, {0.2f, 1.5f, true}, {0, 1.55f, true}};
  Lathe(m, column, 14);
  // The bar rises from the lowest cup to the highest.
  for (int k = 0; k < 6; ++k) {
    const Vec3 cup{tips[k].x, tips[k].y - 0.62f, tips[k].z};
    Profile dish{{0, -0.08f, true}, {0.05f, -0.08f, true}, {0.17f, 0, true}, {0.17f, 0.04f, true}, {0, 0.04f, true}};
    Lathe(m, dish, 12, cup);
    // A stem from the bar up to the cup.
    const float barY = 1.45f + (tips[k].x + 2.4f) * 0.08f;
    if (cup.y - 0.08f > barY) Cylinder(m, {cup.x, barY, cup.z}, 0.04f, 0.04f, cup.y - 0.08f - barY, 6);
  }
  for (int k = 0; k < 5; ++k) {
    const float x0 = tips[k].x, x1 = tips[k + 1].x;
    const float y0 = 1.45f + (x0 + 2.4f) * 0.08f, y1 = 1.45f + (x1 + 2.4f) * 0.08f;
    const float len = std::hypot(x1 - x0, y1 - y0);
    const std::uint32_t first = std::uint32_t(m.vertices.size());
    Cylinder(m, {0, 0, 0}, 0.05f, 0.05f, len, 6);
    // Lay it along the bar: up (y) becomes the bar's direction in x/y.
    const float c = (x1 - x0) / len, s = (y1 - y0) / len;
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
      MeshVertex& v = m.vertices[i];
      const Vec3 p = v.position, n = v.normal;
      v.position = {x0 + p.y * c + p.x * s, y0 + p.y * s - p.x * c, (tips[k].z + tips[k + 1].z) / 2 + p.z};
      v.normal = {n.y * c + n.x * s, n.y * s - n.x * c, n.z};
    }
  }
  // The two placements' flames lie up to 0.13 apart on a candle: its wick stands between them,
  // thick enough to lie under both.
  for (const Vec3& tip : tips) CandleAt(m, {tip.x, tip.y - 0.62f + 0.04f, tip.z}, tip, 0.1f, 1, 2, 0.03f);
  return m;
}

// A tall floor stand with a burnt-down candle, at (-30, 0) (the hall turns it by pi).
Mesh TallStand() {
  Mesh m;
  const float x = -30, z = 0;
  m.attribute = 0;
  for (int k = 0; k < 3; ++k) {
    const float a = 2 * Pi * float(k) / 3;
    TurnedBox(m, {x + std::cos(a) * 0.4f, Floor + 0.15f, z + std::sin(a) * 0.4f}, {0.45f, 0.15f, 0.08f}, -a, 1);
  }
  Profile p{{0, Floor, true}, {0.2f, Floor, true}, {0.12f, Floor + 0.6f}, {0.07f, Floor + 0.8f, true},
            {0.07f, 3.4f, true}, {0.16f, 3.55f}, {0.35f, 3.7f, true}, {0.35f, 3.78f, true}, {0, 3.78f, true}};
  Lathe(m, p, 14, {x, 0, z});
  CandleAt(m, {x, 3.78f, z}, {x, 4.35f, z}, 0.14f, 1, 2);
  return m;
}

// The three-armed holder in its local frame (around its place, its foot on the floor): arms
// whose candles' wicks reach 3.55 above the place, at x -0.28, -0.015 and 0.265.
Mesh ThreeArms() {
  Mesh m;
  const float foot = Floor + 0.9f;  // the hall places it at y = -0.9
  const float xs[3] = {-0.28f, -0.015f, 0.265f};
  const float tipY = 3.55f, cupY = tipY - 0.5f;
  m.attribute = 0;
  Profile column{{0, foot, true}, {0.35f, foot, true}, {0.35f, foot + 0.08f, true}, {0.12f, foot + 0.3f},
                 {0.05f, foot + 0.5f, true}, {0.05f, cupY - 0.35f, true}, {0.09f, cupY - 0.3f, true}, {0, cupY - 0.28f, true}};
  Lathe(m, column, 12, {-0.015f, 0, 0});
  // The arms: a bar across, stems up to each cup.
  TiledBox(m, {xs[0] - 0.03f, cupY - 0.33f, -0.03f}, {xs[2] + 0.03f, cupY - 0.27f, 0.03f}, 1);
  for (float x : xs) {
    Cylinder(m, {x, cupY - 0.3f, 0}, 0.025f, 0.025f, 0.25f, 6);
    Profile dish{{0, -0.05f, true}, {0.03f, -0.05f, true}, {0.09f, 0, true}, {0.09f, 0.03f, true}, {0, 0.03f, true}};
    Lathe(m, dish, 10, {x, cupY, 0});
    CandleAt(m, {x, cupY + 0.02f, 0}, {x, tipY - 0.01f, 0}, 0.05f, 1, 2);
  }
  return m;
}

// The fireplace on the right wall around (30, 10): a stone hearth with its opening towards the
// hall, a mantel shelf, a hood and the flue up into the vault.
Mesh Fireplace() {
  Mesh m;
  const float wall = Right, front = 28.6f, z0 = 6.5f, z1 = 13.5f, open0 = 8.2f, open1 = 11.8f, openTop = Floor + 3.2f;
  m.attribute = 0;
  TiledBox(m, {front, Floor, z0}, {wall, openTop + 0.6f, open0}, 2);
  TiledBox(m, {front, Floor, open1}, {wall, openTop + 0.6f, z1}, 2);
  TiledBox(m, {front, openTop, open0}, {wall, openTop + 0.6f, open1}, 2);
  TiledBox(m, {front - 0.5f, openTop + 0.6f, z0 - 0.4f}, {wall, openTop + 0.9f, z1 + 0.4f}, 2);  // the mantel
  m.attribute = 1;  // soot in the opening
  TiledBox(m, {front + 0.4f, Floor, open0}, {wall, openTop, open1}, 2, true, 2 | 8 | 16 | 32);
  m.attribute = 0;  // the hood and the flue
  const float hoodBase = openTop + 0.9f, hoodTop = hoodBase + 3.5f;
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Slab(m, {{(wall - front + 0.5f) / 2, (z1 - z0 + 0.8f) / 2, 0}, {1.0f, 1.6f, hoodTop - hoodBase}}, 3);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    const float t = v.position.y / (hoodTop - hoodBase);
    v.position.x += (front - 0.5f + wall) / 2 + t * ((wall - 1.0f) - (front - 0.5f + wall) / 2);
    v.position.z += (z0 + z1) / 2;
    v.position.y += hoodBase;
  }
  TiledBox(m, {wall - 2.0f, hoodTop, (z0 + z1) / 2 - 1.6f}, {wall, VaultY(wall - 2.0f) + 1, (z0 + z1) / 2 + 1.6f}, 2);
  // Andirons and a few logs, cold.
  m.attribute = 2;
  for (float z : {open0 + 0.8f, open1 - 0.8f}) TiledBox(m, {front + 0.9f, Floor, z - 0.06f}, {front + 2.2f, Floor + 0.5f, z + 0.06f}, 1);
  m.attribute = 3;
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t f = std::uint32_t(m.vertices.size());
    Cylinder(m, {0, 0, 0}, 0.22f, 0.2f, open1 - open0 - 0.6f, 8);
    for (std::size_t i = f; i < m.vertices.size(); ++i) {
      MeshVertex& v = m.vertices[i];
      const Vec3 p = v.position, n = v.normal;
      // Laid along z: up becomes +z, z becomes down (a turn, not a mirror).
      v.position = {front + 1.3f + p.x + 0.45f * float(k % 2), Floor + 0.55f - p.z + 0.3f * float(k / 2), open0 + 0.3f + p.y};
      v.normal = {n.x, -n.z, n.y};
    }
  }
  return m;
}

// Shelves against the left wall around (-30.3, 16.3): sides, four boards, books and jars.
Mesh Shelves() {
  Mesh m;
  const float back = Left, depth = 1.3f, z0 = 14.2f, z1 = 18.4f, top = Floor + 5.2f;
  m.attribute = 0;
  for (float z : {z0, z1 - 0.12f}) TiledBox(m, {back, Floor, z}, {back + depth, top, z + 0.12f}, 2);
  TiledBox(m, {back, Floor, z0}, {back + 0.08f, top, z1}, 2);
  for (int k = 0; k < 5; ++k) {
    const float y = Floor + 0.2f + float(k) * 1.2f;
    TiledBox(m, {back, y, z0}, {back + depth, y + 0.1f, z1}, 2);
  }
  m.attribute = 1;  // books
  std::uint32_t seed = 17;
  for (int k = 1; k < 4; ++k) {
    const float y = Floor + 0.3f + float(k) * 1.2f;
    float z = z0 + 0.25f;
    while (z < z1 - 0.6f) {
      seed = seed * 1103515245u + 12345u;
      const float w = 0.12f + float((seed >> 8) % 100) / 100 * 0.14f, h = 0.6f + float((seed >> 16) % 100) / 100 * 0.35f;
      if ((seed >> 20) % 7 == 0) {
        z += 0.3f;
        continue;
      }
      m.attribute = 1 + (seed >> 12) % 2;
      TiledBox(m, {back + 0.15f, y, z}, {back + 1.0f, y + h, z + w}, 1);
      z += w + 0.02f;
    }
  }
  m.attribute = 3;  // jars on the lowest and top boards
  for (int k = 0; k < 4; ++k) {
    Profile jar{{0, 0, true}, {0.22f, 0}, {0.28f, 0.3f}, {0.15f, 0.55f}, {0.16f, 0.62f, true}, {0, 0.62f, true}};
    Lathe(m, jar, 10, {back + 0.6f, Floor + 0.3f + (k % 2 ? 4.8f : 0), z0 + 0.8f + float(k) * 0.9f});
  }
  return m;
}

// A three-legged stool around (-25, 10).
Mesh Stool() {
  Mesh m;
  const float x = -25, z = 10, seat = Floor + 1.1f;
  Cylinder(m, {x, seat - 0.12f, z}, 0.55f, 0.55f, 0.12f, 16);
  for (int k = 0; k < 3; ++k) {
    const float a = 2 * Pi * float(k) / 3;
    const std::uint32_t first = std::uint32_t(m.vertices.size());
    const float len = seat - 0.12f - Floor;
    Cylinder(m, {0, 0, 0}, 0.06f, 0.05f, len, 6);
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
      MeshVertex& v = m.vertices[i];
      const float out = 0.5f - 0.2f * v.position.y / len;
      v.position.x += x + std::cos(a) * out;
      v.position.z += z + std::sin(a) * out;
      v.position.y += Floor;
    }
  }
  return m;
}

}  // namespace

void WriteHauntedHallModels(const std::filesystem::path& root) {
  // The hall's light is pale green and its ambient level high: the stone stays dark under it.
  const MeshMaterial stone{0.3f, 0.29f, 0.3f, 0.05f, 8, "stonew.jpg"}, flags{0.36f, 0.34f, 0.32f, 0.2f, 12, "backg3.jpg"};
  const MeshMaterial iron{0.16f, 0.15f, 0.15f, 0.5f, 20, ""}, wax{0.92f, 0.88f, 0.75f, 0.2f, 10, ""};
  const MeshMaterial wick{0.05f, 0.04f, 0.03f, 0, 4, ""}, brass{0.6f, 0.45f, 0.2f, 0.8f, 40, ""};
  const MeshMaterial wood{0.36f, 0.24f, 0.15f, 0.1f, 8, ""};
  const Vec3 hall{0, -3.1f, 5};
  Save(root, "envhr1.x", WallsAndVault(), hall, 0, Same(0.55f), {stone});
  Save(root, "envhr2.x", FloorWithPit(), {0, -4, 5}, 0, Same(0.55f), {flags});
  Save(root, "envhr3.x", Arcade(), {0, 2, 5}, 0, Same(0.55f), {{0.42f, 0.4f, 0.4f, 0.1f, 8, "gothic14.jpg"}});
  Save(root, "envhr4.x", Runner(), {-1.5f, -1.6f, -8}, 0, {0.1f, 0.55f, 0.1f}, {{1, 1, 1, 0.05f, 4, "carpet3.jpg"}});
  Save(root, "door4.x", GothicDoor(), {-1.5f, 1.3f, -46.2f}, 0, Same(0.04f),
       {{0.9f, 0.9f, 0.9f, 0.1f, 8, "door121.jpg"}, stone, iron});
  SaveMesh(root, "Data/khalter.x", CandleHolder(), {brass});
  Save(root, "kerze.x", RowCandle(), {-25, 2.5f, 40}, 0, Same(0.03f), {wax, wick});
  // The candelabra's frame is already its own (turned by the hall); only its scale is undone.
  Save(root, "kerzen.x", Candelabra(), {0, 0, 0}, 0, Same(0.03f), {iron, wax, wick});
  Save(root, "cndlhold3.x", TallStand(), {-30, -2, 0}, Pi, Same(0.05f), {iron, wax, wick});
  Save(root, "cndlhold4.x", ThreeArms(), {0, 0, 0}, 0, Same(0.01f), {brass, wax, wick});
  Save(root, "chimney.x", Fireplace(), {30, 1, 10}, Pi / 2, Same(0.03f),
       {stone, {0.04f, 0.035f, 0.03f, 0, 4, ""}, iron, {0.3f, 0.2f, 0.12f, 0.05f, 4, ""}});
  Save(root, "shelves.x", Shelves(), {-28.6f, 1.5f, 16.3f}, Pi / 2, Same(0.05f),
       {wood, {0.45f, 0.12f, 0.1f, 0.1f, 6, ""}, {0.15f, 0.22f, 0.12f, 0.1f, 6, ""}, {0.55f, 0.4f, 0.3f, 0.2f, 10, ""}});
  Save(root, "stool1.x", Stool(), {-25, 0, 10}, Pi / 2, Same(0.02f), {wood});
}

}  // namespace korvane::assetgen
