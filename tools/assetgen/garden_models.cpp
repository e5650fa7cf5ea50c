// Environment 2: a garden in a valley. The valley floor is flat around the table and out to
// where the trees, the bench, the hut and the rocks stand, and rises into hills beyond; a ridge
// of mountains closes it on one side. Models built in world units (room_kit.h).
#include <algorithm>
#include <cmath>

#include "tools/assetgen/pictures.h"
#include "tools/assetgen/room_kit.h"

namespace korvane::assetgen {

namespace {

constexpr float Ground = GardenGroundY;

void Save(const std::filesystem::path& root, const char* name, Mesh mesh, const Placement& place,
          const std::vector<MeshMaterial>& materials) {
  ToModel(mesh, place);
  SaveMesh(root, std::string("Data/") + name, mesh, materials);
}

float Smooth(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// The valley floor: flat within 72 units of the table, then hills up to about 26 units higher.
float ValleyHeight(float x, float z) {
  const float r = std::sqrt(x * x + z * z);
  const float rise = Smooth(72, 135, r);
  if (rise <= 0) return Ground;
  const float n = Fbm((x + 160) / 320, (z + 160) / 320, 6, 4, 77);
  return Ground + rise * (20 + 14 * (n - 0.5f)) + rise * rise * 6;
}

Mesh Valley() {
  Mesh m;
  HeightGrid(m, 140, 70, ValleyHeight, 8);
  return m;
}

// A ridge around `at` before the turn, heights in world units: along z, peaks in the middle of
// x, its feet under the rising valley floor.
Mesh Ridge(const Vec3& at) {
  Mesh m;
  const int nx = 16, nz = 48;
  const float hx = 36, hz = 130;
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  auto height = [&](float lx, float lz) {
    const float across = 1 - std::pow(std::fabs(lx) / hx, 1.6f);
    const float along = 0.55f + 0.45f * Fbm(lz / (2 * hz) + 0.5f, 0.3f, 5, 4, 58);
    const float edge = Smooth(hz, hz - 30, std::fabs(lz));
    return -14 + std::max(0.0f, across) * along * edge * 62 + 4 * Fbm(lx / hx, lz / hz, 8, 3, 59);
  };
  for (int j = 0; j <= nz; ++j)
    for (int i = 0; i <= nx; ++i) {
      const float lx = -hx + 2 * hx * float(i) / float(nx), lz = -hz + 2 * hz * float(j) / float(nz);
      const float d = 2.0f;
      const float gx = height(lx + d, lz) - height(lx - d, lz), gz = height(lx, lz + d) - height(lx, lz - d);
      const float len = std::sqrt(gx * gx + 4 * d * d + gz * gz);
      m.Add({{at.x + lx, height(lx, lz), at.z + lz}, {-gx / len, 2 * d / len, -gz / len},
             lx / 24, lz / 24});
    }
  const auto idx = [&](int i, int j) { return first + std::uint32_t(j * (nx + 1) + i); };
  for (int j = 0; j < nz; ++j)
    for (int i = 0; i < nx; ++i) m.Quad(idx(i, j), idx(i + 1, j), idx(i + 1, j + 1), idx(i, j + 1), {0, 1, 0});
  return m;
}

// A slatted garden bench around (x, z), its front towards -z before the turn.
Mesh Bench(float x, float z) {
  Mesh m;
  const float seat = Ground + 3.0f, half = 5.5f;
  for (float sx : {-1.0f, 1.0f}) {
    TiledBox(m, {x + sx * (half - 0.6f) - 0.3f, Ground - 0.3f, z - 1.3f}, {x + sx * (half - 0.6f) + 0.3f, seat, z - 0.8f}, 3);
    TiledBox(m, {x + sx * (half - 0.6f) - 0.3f, Ground - 0.3f, z + 0.8f}, {x + sx * (half - 0.6f) + 0.3f, seat + 3.6f, z + 1.3f}, 3);
    TiledBox(m, {x + sx * (half - 0.6f) - 0.3f, seat + 1.2f, z - 1.3f}, {x + sx * (half - 0.6f) + 0.3f, seat + 1.5f, z + 1.3f}, 3);
  }
  for (int k = 0; k < 4; ++k) {
    const float z0 = z - 1.4f + float(k) * 0.72f;
    TiledBox(m, {x - half, seat, z0}, {x + half, seat + 0.3f, z0 + 0.6f}, 3);
  }
  for (int k = 0; k < 3; ++k) {
    const float y0 = seat + 1.4f + float(k) * 0.8f;
    TiledBox(m, {x - half, y0, z + 1.3f}, {x + half, y0 + 0.6f, z + 1.6f}, 3);
  }
  return m;
}

// A garden chair around (x, z): its front towards -z, its back on +z.
Mesh GardenChair(float x, float z) {
  Mesh m;
  const float seat = Ground + 3.4f, half = 1.7f;
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      const float top = sz > 0 ? seat + 4.4f : seat;
      TiledBox(m, {x + sx * half - 0.2f, Ground - 0.2f, z + sz * half - 0.2f}, {x + sx * half + 0.2f, top, z + sz * half + 0.2f}, 3);
    }
  for (int k = 0; k < 4; ++k) {
    const float z0 = z - half - 0.1f + float(k) * 0.9f;
    TiledBox(m, {x - half - 0.2f, seat, z0}, {x + half + 0.2f, seat + 0.25f, z0 + 0.75f}, 3);
  }
  for (float y : {seat + 1.6f, seat + 2.6f, seat + 3.6f})
    TiledBox(m, {x - half, y, z + half - 0.1f}, {x + half, y + 0.6f, z + half + 0.1f}, 3);
  return m;
}

// A wooden hut around (x, z): walls, a gabled roof, a door on -z before the turn (the engine
// turns it to face the garden), a window.
Mesh Hut(float x, float z) {
  Mesh m;
  const float hx = 6, hz = 5, wallTop = Ground + 7, ridge = wallTop + 5, eave = 1.2f;
  m.attribute = 0;  // planks
  TiledBox(m, {x - hx, Ground - 1, z - hz}, {x + hx, wallTop, z + hz}, 4, false, 1 | 2 | 16 | 32);
  // The gables.
  for (float side : {-1.0f, 1.0f}) {
    const float zz = z + side * hz;
    const std::uint32_t a = m.Add({{x - hx, wallTop, zz}, {0, 0, side}, 0, 0});
    const std::uint32_t b = m.Add({{x + hx, wallTop, zz}, {0, 0, side}, 3, 0});
    const std::uint32_t c = m.Add({{x, ridge, zz}, {0, 0, side}, 1.5f, -1.2f});
    m.Triangle(a, b, c, {0, 0, side});
  }
  m.attribute = 1;  // the roof
  for (float side : {-1.0f, 1.0f}) {
    const float slope = std::atan2(ridge - wallTop, hx);
    const Vec3 n{side * std::sin(slope), std::cos(slope), 0};
    const float ex = x + side * (hx + eave), ey = wallTop - eave * std::tan(slope);
    for (float t : {0.0f, 0.4f}) {
      const Vec3 off{n.x * t, n.y * t, 0};
      const std::uint32_t a = m.Add({{x + off.x, ridge + off.y, z - hz - eave}, n, 0, 0});
      const std::uint32_t b = m.Add({{x + off.x, ridge + off.y, z + hz + eave}, n, 3, 0});
      const std::uint32_t c = m.Add({{ex + off.x, ey + off.y, z + hz + eave}, n, 3, 2});
      const std::uint32_t d = m.Add({{ex + off.x, ey + off.y, z - hz - eave}, n, 0, 2});
      m.Quad(a, b, c, d, t > 0 ? n : Vec3{-n.x, -n.y, 0});
    }
  }
  m.attribute = 2;  // the door and the window, dark
  TiledBox(m, {x - 1.4f, Ground, z - hz - 0.15f}, {x + 1.4f, Ground + 5.2f, z - hz}, 3);
  TiledBox(m, {x + 2.6f, Ground + 2.8f, z - hz - 0.15f}, {x + 4.6f, Ground + 4.8f, z - hz}, 3);
  return m;
}

// The garden table: a slatted top over four legs; its top at GardenTableTopModel in its own
// units, within reach of both boards that stand on it (the garden's and the vault's). Its back
// edge stays in front of the vault's back torch pillars.
Mesh GardenTable() {
  Mesh m;
  const float cx = 12.5f, cz = 54.3f, hx = 118, hz = 100.3f, top = GardenTableTopModel, thick = 14, foot = -172.5f;
  TiledBox(m, {cx - hx, top - thick, cz - hz}, {cx + hx, top, cz + hz}, 120);
  TiledBox(m, {cx - hx + 12, top - thick - 12, cz - hz + 12}, {cx + hx - 12, top - thick, cz + hz - 12}, 120,
           false, 1 | 2 | 4 | 16 | 32);
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      const float x = cx + sx * (hx - 22), z = cz + sz * (hz - 22);
      TiledBox(m, {x - 9, foot, z - 9}, {x + 9, top - thick, z + 9}, 60);
    }
  return m;
}

// A round tree: a trunk on y = 0 and a crown of lumps (model units; the garden scales it).
Mesh LeafTree(float trunkHeight, float crown, std::uint32_t seed) {
  Mesh m;
  m.attribute = 0;
  Cylinder(m, {0, -0.05f, 0}, 0.09f, 0.05f, trunkHeight + 0.2f, 10);
  m.attribute = 1;
  const Vec3 lumps[] = {{0, 0.45f, 0}, {0.45f, 0.2f, 0.1f}, {-0.4f, 0.25f, -0.2f}, {0.1f, 0.15f, 0.45f},
                        {-0.15f, 0.2f, -0.45f}, {0.05f, 0.75f, 0.05f}};
  for (const Vec3& l : lumps)
    Lump(m, {l.x * crown, trunkHeight + l.y * crown, l.z * crown}, crown * 0.55f, 0.3f, 0.85f, seed++, 8);
  return m;
}

// A fir: a trunk and three cones, the widest lowest.
Mesh Fir() {
  Mesh m;
  m.attribute = 0;
  Cylinder(m, {0, -0.05f, 0}, 0.05f, 0.03f, 0.5f, 8);
  m.attribute = 1;
  Cylinder(m, {0, 0.18f, 0}, 0.36f, 0.0f, 0.65f, 14);
  Cylinder(m, {0, 0.55f, 0}, 0.29f, 0.0f, 0.6f, 14);
  Cylinder(m, {0, 0.9f, 0}, 0.2f, 0.0f, 0.6f, 14);
  return m;
}

}  // namespace

void WriteGardenModels(const std::filesystem::path& root) {
  // The garden's light adds its own ambient colour to the high ambient level: the models lit
  // without an effect (ground, rocks, mountains, trees) keep their materials near a third of
  // white, so that the sum does not wash their pictures out.
  const MeshMaterial wood{0.62f, 0.6f, 0.58f, 0.2f, 10, "wood.jpg"};
  Save(root, "env4f.x", Valley(), {{0, -6, 0}, 0, {0.8f, 0.5f, 0.8f}}, {{0.55f, 0.55f, 0.55f, 0.05f, 4, "ggrass.jpg"}});
  Save(root, "bank.x", Bench(-5, 60), {{-5, -4, 60}, 0, {0.04f, 0.04f, 0.04f}}, {wood});
  Save(root, "stuhl.x", GardenChair(0, 12), {{0, -2, 12}, 0, {0.3f, 0.3f, 0.3f}}, {wood});
  Save(root, "berg2.x", Ridge({-110, -12, 15}), {{-110, -12, 15}, 0, {1, 1.5f, 2}}, {{0.42f, 0.42f, 0.42f, 0.05f, 4, "berg.jpg"}});
  Save(root, "huette.x", Hut(-10, -50), {{-10, -7, -50}, 0, {0.3f, 0.3f, 0.3f}},
       {wood, {0.36f, 0.18f, 0.12f, 0.1f, 6, ""}, {0.15f, 0.1f, 0.07f, 0.1f, 6, ""}});
  // The rock: one lump centred above its place, which the garden sinks into the ground at
  // three object scales.
  Mesh rock;
  Lump(rock, {0, 15, 0}, 40, 0.28f, 0.8f, 131, 14);
  // The object scales (0.05 to 0.3) reach the lighting as the world matrix, which lengthens the
  // normals by their inverse: the rock's normals are short so that they arrive near unit length.
  for (MeshVertex& v : rock.vertices) v.normal = {v.normal.x * 0.12f, v.normal.y * 0.12f, v.normal.z * 0.12f};
  SaveMesh(root, "Data/felsen.x", rock, {{0.4f, 0.4f, 0.4f, 0.1f, 6, "stone8.jpg"}});
  const MeshMaterial bark{0.3f, 0.22f, 0.14f, 0.05f, 4, ""}, leaves{0.45f, 0.45f, 0.45f, 0.1f, 6, "leaves.jpg"};
  SaveMesh(root, "Data/tree09.x", LeafTree(1.05f, 0.75f, 141), {bark, leaves});
  SaveMesh(root, "Data/tree03.x", Fir(), {bark, {0.3f, 0.4f, 0.33f, 0.1f, 6, "leaves.jpg"}});
  SaveMesh(root, "Data/tree19.x", LeafTree(1.3f, 0.6f, 151), {{0.36f, 0.35f, 0.33f, 0.1f, 6, ""}, {0.5f, 0.5f, 0.4f, 0.1f, 6, "leaves.jpg"}});
  Mesh table = GardenTable();
  SaveMesh(root, "Data/table.x", table, {{0.6f, 0.6f, 0.6f, 0.5f, 40, "watermarble.jpg"}});
}

}  // namespace korvane::assetgen
