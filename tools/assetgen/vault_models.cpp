// Environment 6: a stone vault under a barrel vault with transverse ribs, piers and blind arches
// along its walls, four torch pillars whose braziers hold the turn fires, and an iron cage
// hanging from the vault. Environment 7: a pillared hall of dark marble with a great door at
// each end between gateposts, a medallion over each door, a stepped dais under the board with
// an iron torch stand at each corner, under the vault of environment 6 raised by two units.
// Models built in world units (hall_kit.h).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "tools/assetgen/hall_kit.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;

// The vault (environment 6): its shell, and the barrel vault springing from the walls.
constexpr float ShellX = 23, ShellFront = -31, ShellBack = 34, ShellTop = 14;
constexpr float VaultHalf = 21, VaultSpring = 4, VaultCrown = 13;
const float RibZ[] = {-26, -18, -10, -2, 6, 14, 22, 30};

Vec3 Unit(Vec3 a) {
  const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0 ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

void Save(const std::filesystem::path& root, const char* name, Mesh mesh, Vec3 position, float yaw, Vec3 scale,
          const std::vector<MeshMaterial>& materials, float pitch = 0) {
  ToTurnedModel(mesh, position, pitch, yaw, scale);
  SaveMesh(root, std::string("Data/") + name, mesh, materials);
}

Vec3 Same(float s) { return {s, s, s}; }

// A turned stone's picture: twice round, and once every `span` units up instead of once along
// the whole profile (which stretches it up a tall shaft).
void TilesUp(Mesh& m, std::uint32_t first, float span) {
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    m.vertices[i].u *= 2;
    m.vertices[i].v = -m.vertices[i].position.y / span;
  }
}

// The rough shell: floor, walls and ceiling, seen from inside.
Mesh Shell() {
  Mesh m;
  TiledBox(m, {-ShellX, VaultFloorY, ShellFront}, {ShellX, ShellTop, ShellBack}, 5, true);
  return m;
}

// The vault's section: a half ellipse from the spring height at x = -half to the crown and down.
Vec3 VaultPoint(float a, float shrink) {
  const float rx = VaultHalf, ry = VaultCrown - VaultSpring;
  return Vec3{-std::cos(a) * (rx - shrink), VaultSpring + std::sin(a) * (ry - shrink), 0};
}
Vec3 VaultInward(float a) {
  const float rx = VaultHalf, ry = VaultCrown - VaultSpring;
  return Unit({std::cos(a) / rx, -std::sin(a) / ry, 0});
}

// A barrel vault along z over [-half, half] in x, from the spring height to the crown, with a
// ledge along each wall at the spring: a smooth shell (the pillared hall's ceiling too, whose
// shadows it casts), its ribs are the walls'.
Mesh BarrelVault() {
  Mesh m;
  const int steps = 24;
  const float rx = VaultHalf;
  auto at = VaultPoint;
  auto inward = VaultInward;
  // The shell of the vault, tiled along its arc.
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  for (int j = 0; j <= 1; ++j)
    for (int i = 0; i <= steps; ++i) {
      const float a = Pi * float(i) / float(steps);
      Vec3 p = at(a, 0);
      p.z = j ? ShellBack : ShellFront;
      m.Add({p, inward(a), a * rx / 2, p.z / 2});
    }
  for (int i = 0; i < steps; ++i) {
    const std::uint32_t a = first + std::uint32_t(i), c = a + std::uint32_t(steps + 1);
    m.Quad(a, a + 1, c + 1, c, inward(Pi * (float(i) + 0.5f) / float(steps)));
  }
  // The ledges where the vault meets the walls.
  TiledBox(m, {-ShellX, VaultSpring - 0.5f, ShellFront}, {-VaultHalf + 0.3f, VaultSpring, ShellBack}, 2);
  TiledBox(m, {VaultHalf - 0.3f, VaultSpring - 0.5f, ShellFront}, {ShellX, VaultSpring, ShellBack}, 2);
  return m;
}

// Transverse ribs under the vault over the piers: a band 0.7 deep, 1.2 wide.
void VaultRibs(Mesh& m) {
  const int steps = 24;
  auto at = VaultPoint;
  auto inward = VaultInward;
  for (float z : RibZ) {
    for (int i = 0; i < steps; ++i) {
      const float a0 = Pi * float(i) / float(steps), a1 = Pi * float(i + 1) / float(steps);
      const Vec3 o0 = at(a0, 0), o1 = at(a1, 0), n0 = at(a0, 0.7f), n1 = at(a1, 0.7f);
      const float z0 = z - 0.6f, z1 = z + 0.6f;
      auto v = [&](Vec3 p, float zz, Vec3 n, float u) { return m.Add({{p.x, p.y, zz}, n, u, zz / 2}); };
      const Vec3 down = inward((a0 + a1) / 2);
      m.Quad(v(n0, z0, down, a0 * 3), v(n1, z0, down, a1 * 3), v(n1, z1, down, a1 * 3), v(n0, z1, down, a0 * 3), down);
      for (float side : {-1.0f, 1.0f}) {
        const float zz = side < 0 ? z0 : z1;
        const Vec3 n{0, 0, side};
        m.Quad(v(o0, zz, n, a0 * 3), v(o1, zz, n, a1 * 3), v(n1, zz, n, a1 * 3), v(n0, zz, n, a0 * 3), n);
      }
    }
  }
}

void ArchStones(Mesh& m, Vec3 centre, float radius, float band, float depth, bool alongX, int stones);

// Piers under the ribs and blind arches between them along both side walls.
Mesh VaultWalls() {
  Mesh m;
  const float wall = VaultHalf + 0.2f;
  for (float side : {-1.0f, 1.0f}) {
    const float face = side * wall;
    for (float z : RibZ) {
      const float inner = face - side * 1.4f;
      TiledBox(m, {std::min(face, inner), VaultFloorY, z - 0.8f}, {std::max(face, inner), VaultSpring - 0.5f, z + 0.8f}, 1.5f);
      // A plinth at the foot.
      const float plinth = face - side * 1.7f;
      TiledBox(m, {std::min(face, plinth), VaultFloorY, z - 1.0f}, {std::max(face, plinth), VaultFloorY + 1.2f, z + 1.0f}, 2);
    }
    // The wall between the piers, its face proud of the shell, and the blind arches on it.
    TiledBox(m, {side > 0 ? wall - 0.1f : -ShellX, VaultFloorY, ShellFront}, {side > 0 ? ShellX : -wall + 0.1f, VaultSpring - 0.5f, ShellBack}, 1.5f);
    for (std::size_t k = 0; k + 1 < std::size(RibZ); ++k) {
      const float zc = (RibZ[k] + RibZ[k + 1]) / 2, r = (RibZ[k + 1] - RibZ[k]) / 2 - 1.4f;
      const float spring = VaultSpring - 1.2f - r;
      ArchStones(m, {face - side * 0.35f, spring, zc}, r, 0.6f, 0.5f, false, 9);
      // The jambs under the arch's springs.
      for (float end : {-1.0f, 1.0f})
        TiledBox(m, {std::min(face, face - side * 0.6f), VaultFloorY, zc + end * (r + 0.3f) - 0.3f},
                 {std::max(face, face - side * 0.6f), spring, zc + end * (r + 0.3f) + 0.3f}, 2);
    }
  }
  // A low bench along the back wall.
  TiledBox(m, {-12, VaultFloorY, ShellBack - 1.2f}, {12, VaultFloorY + 1.0f, ShellBack}, 2);
  VaultRibs(m);
  return m;
}

// The ring of an arch from one spring to the other over the half circle above `centre`: one
// closed band (its stones' joints in the picture), so that its shadow has one outline.
void ArchStones(Mesh& m, Vec3 centre, float radius, float band, float depth, bool alongX, int stones) {
  auto p = [&](float a, float r, float d) {
    const float along = -std::cos(a) * r, up = std::sin(a) * r;
    return alongX ? Vec3{centre.x + along, centre.y + up, centre.z + d} : Vec3{centre.x + d, centre.y + up, centre.z + along};
  };
  const float r0 = radius, r1 = radius + band, d0 = -depth / 2, d1 = depth / 2;
  const int steps = stones * 2;
  for (int i = 0; i < steps; ++i) {
    const float a0 = Pi * float(i) / float(steps), a1 = Pi * float(i + 1) / float(steps);
    const float u0 = float(i) / 2, u1 = float(i + 1) / 2;  // a stone every two steps
    const Vec3 out0 = Unit(Vec3{p(a0, 1, 0).x - centre.x, p(a0, 1, 0).y - centre.y, p(a0, 1, 0).z - centre.z});
    const Vec3 out1 = Unit(Vec3{p(a1, 1, 0).x - centre.x, p(a1, 1, 0).y - centre.y, p(a1, 1, 0).z - centre.z});
    const Vec3 in0{-out0.x, -out0.y, -out0.z}, in1{-out1.x, -out1.y, -out1.z};
    const Vec3 mid = Unit({out0.x + out1.x, out0.y + out1.y, out0.z + out1.z});
    // Under side, upper side, and the two faces across.
    m.Quad(m.Add({p(a0, r0, d0), in0, u0, 0}), m.Add({p(a1, r0, d0), in1, u1, 0}), m.Add({p(a1, r0, d1), in1, u1, 0.3f}),
           m.Add({p(a0, r0, d1), in0, u0, 0.3f}), {-mid.x, -mid.y, -mid.z});
    m.Quad(m.Add({p(a0, r1, d0), out0, u0, 0}), m.Add({p(a1, r1, d0), out1, u1, 0}), m.Add({p(a1, r1, d1), out1, u1, 0.3f}),
           m.Add({p(a0, r1, d1), out0, u0, 0.3f}), mid);
    for (float d : {d0, d1}) {
      const Vec3 n = alongX ? Vec3{0, 0, d < 0 ? -1.0f : 1.0f} : Vec3{d < 0 ? -1.0f : 1.0f, 0, 0};
      m.Quad(m.Add({p(a0, r0, d), n, u0, 0}), m.Add({p(a1, r0, d), n, u1, 0}), m.Add({p(a1, r1, d), n, u1, 0.3f}),
             m.Add({p(a0, r1, d), n, u0, 0.3f}), n);
    }
  }
  // The ends on the springs.
  for (float a : {0.0f, Pi}) {
    const Vec3 n{0, -1, 0};
    m.Quad(m.Add({p(a, r0, d0), n, 0, 0}), m.Add({p(a, r1, d0), n, 0.3f, 0}), m.Add({p(a, r1, d1), n, 0.3f, 0.3f}),
           m.Add({p(a, r0, d1), n, 0, 0.3f}), n);
  }
}

// A torch pillar in its own units (round, so its turn does not matter): a shaft on a plinth
// with a brazier on top whose bed of coals lies at 1.75 (the fires burn at 1.2 world units at
// scales 0.6 and 0.7: between the bed and the rim).
Mesh TorchPillar() {
  Mesh m;
  m.attribute = 0;
  Profile stone{{0, -12.5f, true}, {1.25f, -12.5f, true}, {1.25f, -11.6f, true}, {0.95f, -11.3f, true},
                {0.7f, -11.0f, true},  {0.7f, 0.6f, true},    {0.95f, 0.8f, true},   {1.05f, 1.25f, true},
                {0, 1.25f, true}};
  Lathe(m, stone, 20);
  TilesUp(m, 0, 2);
  m.attribute = 1;  // the iron brazier
  Profile bowl{{0, 1.25f, true}, {0.5f, 1.25f, true}, {1.2f, 1.6f}, {1.35f, 2.25f, true},
               {1.22f, 2.25f, true}, {1.08f, 1.8f, true}, {0, 1.75f, true}};
  Lathe(m, bowl, 20);
  m.attribute = 2;  // glowing coals
  for (int k = 0; k < 7; ++k) {
    const float a = 2 * Pi * float(k) / 7;
    Lump(m, {std::cos(a) * 0.55f, 1.8f, std::sin(a) * 0.55f}, 0.3f, 0.3f, 0.6f, 300 + std::uint32_t(k), 5);
  }
  return m;
}

// A cage hanging from the vault: bars on rings, a floor plate and a domed top, a chain up.
Mesh Cage() {
  Mesh m;
  const float x = -10, z = 2, bottom = -3.5f, top = 1.0f, r = 1.1f;
  m.attribute = 0;
  for (int k = 0; k < 14; ++k) {
    const float a = 2 * Pi * float(k) / 14;
    Cylinder(m, {x + std::cos(a) * r, bottom, z + std::sin(a) * r}, 0.05f, 0.05f, top - bottom, 6);
  }
  for (float y : {bottom, bottom + 1.6f, top - 0.12f}) {
    // A flat band: a closed loop turned about the axis.
    Profile ring{{r - 0.08f, 0, true}, {r + 0.08f, 0, true}, {r + 0.08f, 0.14f, true}, {r - 0.08f, 0.14f, true},
                 {r - 0.08f, 0, true}};
    Lathe(m, ring, 28, {x, y, z});
  }
  Profile plate{{0, 0, true}, {r + 0.05f, 0, true}, {r + 0.05f, 0.12f, true}, {0, 0.12f, true}};
  Lathe(m, plate, 28, {x, bottom - 0.12f, z});
  Profile dome{{0, 0, true}, {r + 0.06f, 0, true}};
  AddArc(dome, 0, 0, r + 0.06f, 0.8f, 0, 90, 8);
  Lathe(m, dome, 28, {x, top, z});
  // A hook and the chain: links up to the vault.
  const float vaultY = VaultSpring + (VaultCrown - VaultSpring) * std::sqrt(1 - (x / VaultHalf) * (x / VaultHalf)) - 1;
  float y = top + 0.8f;
  for (int k = 0; y < vaultY + 1.5f; ++k, y += 0.5f) {
    const float yaw = k % 2 ? Pi / 2 : 0;
    TurnedBox(m, {x, y + 0.25f, z}, {0.14f, 0.26f, 0.03f}, yaw, 1);
  }
  return m;
}

// ---- Environment 7

constexpr float HallX = 20, HallZ = 17.5f, HallTop = 16;

// The hall's walls, with a plinth and a cornice, seen from inside.
Mesh HallWalls() {
  Mesh m;
  TiledBox(m, {-HallX, HallFloorY - 1, -HallZ}, {HallX, HallTop, HallZ}, 3, true, 1 | 2 | 16 | 32);
  for (float side : {-1.0f, 1.0f}) {
    TiledBox(m, {side > 0 ? HallX - 0.4f : -HallX, HallFloorY, -HallZ}, {side > 0 ? HallX : -HallX + 0.4f, HallFloorY + 0.9f, HallZ}, 2);
    TiledBox(m, {-HallX, HallFloorY, side > 0 ? HallZ - 0.4f : -HallZ}, {HallX, HallFloorY + 0.9f, side > 0 ? HallZ : -HallZ + 0.4f}, 2);
    TiledBox(m, {side > 0 ? HallX - 0.5f : -HallX, 5.3f, -HallZ}, {side > 0 ? HallX : -HallX + 0.5f, 6.0f, HallZ}, 2);
    TiledBox(m, {-HallX, 5.3f, side > 0 ? HallZ - 0.5f : -HallZ}, {HallX, 6.0f, side > 0 ? HallZ : -HallZ + 0.5f}, 2);
  }
  return m;
}

// A column around (0, 0): base, shaft, capital, from the hall floor to the vault's spring.
Mesh Column() {
  Mesh m;
  const float foot = HallFloorY, top = 6.0f;
  Profile p{{0, foot, true},          {1.15f, foot, true},       {1.15f, foot + 0.5f, true}, {0.95f, foot + 0.8f},
            {0.8f, foot + 1.1f, true}, {0.7f, top - 1.4f, true}, {0.9f, top - 0.9f},       {1.15f, top - 0.4f, true},
            {1.15f, top, true},        {0, top, true}};
  Lathe(m, p, 24);
  TilesUp(m, 0, 2.5f);
  return m;
}

// A square gatepost around (0, 0) with a stepped cap and a ball.
Mesh Gatepost() {
  Mesh m;
  const float foot = HallFloorY;
  TiledBox(m, {-0.55f, foot, -0.55f}, {0.55f, foot + 0.6f, 0.55f}, 1.5f);
  TiledBox(m, {-0.42f, foot + 0.6f, -0.42f}, {0.42f, 3.4f, 0.42f}, 1.5f);
  TiledBox(m, {-0.55f, 3.4f, -0.55f}, {0.55f, 3.7f, 0.55f}, 1.5f);
  Lump(m, {0, 4.05f, 0}, 0.35f, 0.0f, 1.0f, 1, 10);
  return m;
}

// A medallion around (0, 0, 0): a disc with a raised rim, the same on both faces.
Mesh Medallion() {
  Mesh m;
  Profile p{{0, -0.2f, true}, {1.2f, -0.2f}, {1.35f, -0.12f, true}, {1.4f, 0, true},
            {1.35f, 0.12f, true}, {1.2f, 0.2f}, {0, 0.2f, true}};
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Lathe(m, p, 32, {0, -0.25f, 0});
  // Stand the disc up: its axis along z. Picture coordinates from x and y across the face.
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    v.position = {v.position.x, v.position.z, v.position.y};
    v.normal = {v.normal.x, v.normal.z, v.normal.y};
    v.u = 0.5f + v.position.x / 2.8f;
    v.v = 0.5f - v.position.y / 2.8f;
  }
  for (std::uint32_t i = 0; i + 2 < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
  return m;
}

// The great door at the far end (z = HallZ), facing into the hall: a stone frame and two leaves
// under a round top, between the gateposts and under the medallion.
Mesh GreatDoor() {
  Mesh m;
  const float z = HallZ, foot = HallFloorY, half = 2.2f, spring = 0.3f;
  m.attribute = 0;  // the leaves: the picture across both
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  TiledBox(m, {-half, foot, z - 0.3f}, {half, spring, z - 0.05f}, 1, false, 16);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    v.u = (v.position.x + half) / (2 * half);
    v.v = (spring + half - v.position.y) / (spring + half - foot);
  }
  // The round top of the leaves, a fan of triangles.
  const int steps = 12;
  const std::uint32_t centre = m.Add({{0, spring, z - 0.3f}, {0, 0, -1}, 0.5f, half / (spring + half - foot)});
  for (int i = 0; i <= steps; ++i) {
    const float a = Pi * float(i) / float(steps);
    const float x = -std::cos(a) * half, y = spring + std::sin(a) * half;
    m.Add({{x, y, z - 0.3f}, {0, 0, -1}, (x + half) / (2 * half), (spring + half - y) / (spring + half - foot)});
  }
  for (int i = 0; i < steps; ++i) m.Triangle(centre, centre + 1 + std::uint32_t(i), centre + 2 + std::uint32_t(i), {0, 0, -1});
  m.attribute = 1;  // the stone frame and threshold
  for (float side : {-1.0f, 1.0f})
    TiledBox(m, {side * half - (side > 0 ? 0.0f : 0.45f), foot, z - 0.6f}, {side * half + (side > 0 ? 0.45f : 0.0f), spring, z}, 1);
  ArchStones(m, {0, spring, z - 0.3f}, half, 0.45f, 0.6f, true, 11);
  TiledBox(m, {-half - 0.45f, foot, z - 0.9f}, {half + 0.45f, foot + 0.15f, z}, 1);
  return m;
}

// The dais under the board: a top slab and two steps down to the hall floor.
Mesh Dais() {
  Mesh m;
  TiledBox(m, {-7.5f, -2.0f, -7.5f}, {7.5f, DaisTopY, 7.5f}, 3);
  TiledBox(m, {-8.3f, -2.5f, -8.3f}, {8.3f, -2.0f, 8.3f}, 3);
  TiledBox(m, {-9.1f, HallFloorY, -9.1f}, {9.1f, -2.5f, 9.1f}, 3);
  return m;
}

Mesh HallFloor() {
  Mesh m;
  TiledBox(m, {-HallX, HallFloorY - 1, -HallZ}, {HallX, HallFloorY, HallZ}, 4);
  return m;
}

// An iron torch stand around (0, 0) on the dais: three legs, a pole and a bowl whose bed of
// coals lies just under the fire (y = 0).
Mesh TorchStand() {
  Mesh m;
  m.attribute = 0;
  const float foot = DaisTopY;
  for (int k = 0; k < 3; ++k) {
    const float a = 2 * Pi * float(k) / 3 + 0.5f;
    const std::uint32_t first = std::uint32_t(m.vertices.size());
    Cylinder(m, {0, 0, 0}, 0.035f, 0.03f, 0.55f, 6);
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
      MeshVertex& v = m.vertices[i];
      const float out = 0.3f * (1 - v.position.y / 0.55f);
      v.position.x += std::cos(a) * out;
      v.position.z += std::sin(a) * out;
      v.position.y += foot;
    }
  }
  Cylinder(m, {0, foot + 0.3f, 0}, 0.05f, 0.04f, -0.22f - (foot + 0.3f), 8);
  Profile bowl{{0, -0.25f, true}, {0.08f, -0.25f, true}, {0.28f, -0.08f}, {0.33f, 0.12f, true},
               {0.28f, 0.12f, true}, {0.22f, -0.04f, true}, {0, -0.06f, true}};
  Lathe(m, bowl, 16);
  m.attribute = 1;
  for (int k = 0; k < 5; ++k) {
    const float a = 2 * Pi * float(k) / 5;
    Lump(m, {std::cos(a) * 0.1f, -0.04f, std::sin(a) * 0.1f}, 0.08f, 0.3f, 0.6f, 400 + std::uint32_t(k), 4);
  }
  return m;
}

}  // namespace

void ToTurnedModel(Mesh& mesh, Vec3 p, float pitch, float yaw, Vec3 scale, std::uint32_t first) {
  const float cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  // The engine turns by pitch about x (y' = y cos - z sin, z' = y sin + z cos), then by yaw about
  // y (x' = x cos + z sin, z' = -x sin + z cos); undone in the other order.
  auto unturn = [&](Vec3 v) {
    const Vec3 a{v.x * cy - v.z * sy, v.y, v.x * sy + v.z * cy};
    return Vec3{a.x, a.y * cp + a.z * sp, -a.y * sp + a.z * cp};
  };
  for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
    MeshVertex& v = mesh.vertices[i];
    const Vec3 local = unturn({v.position.x - p.x, v.position.y - p.y, v.position.z - p.z});
    v.position = {local.x / scale.x, local.y / scale.y, local.z / scale.z};
    const Vec3 n = unturn(v.normal);
    v.normal = Unit({n.x * scale.x, n.y * scale.y, n.z * scale.z});
  }
}

void ArchRing(Mesh& mesh, Vec3 centre, float radius, float band, float depth, bool alongX, int stones) {
  ArchStones(mesh, centre, radius, band, depth, alongX, stones);
}

void WriteVaultModels(const std::filesystem::path& root) {
  const MeshMaterial stone{0.55f, 0.52f, 0.47f, 0.1f, 10, "stonew.jpg"};
  const MeshMaterial iron{0.2f, 0.18f, 0.17f, 0.5f, 20, ""}, coals{1.0f, 0.45f, 0.12f, 0.1f, 4, ""};
  // Environment 6.
  Save(root, "env2.x", Shell(), {0, 0, 0}, 0, {0.75f, 0.6f, 0.75f}, {{0.8f, 0.78f, 0.74f, 0.1f, 8, "stonewal.jpg"}});
  Save(root, "env2b.x", BarrelVault(), {0, -1, 0}, 0, Same(0.6f), {stone});
  Save(root, "env2c.x", VaultWalls(), {0, 0, 0}, 0, Same(0.6f), {stone});
  SaveMesh(root, "Data/env2a.x", TorchPillar(), {stone, iron, coals});
  Save(root, "cage.x", Cage(), {-10, 0.2f, 2}, 0, Same(0.03f), {{0.75f, 0.7f, 0.65f, 0.5f, 20, "cage.jpg"}}, -Pi / 2);
  // Environment 7: the hall's pieces are built around the origin and placed by the hall.
  Save(root, "env21.x", HallWalls(), {0, 0, 0}, 0, {0.2f, 0.25f, 0.2f}, {{1, 1, 1, 0.6f, 60, "backg6.jpg"}});
  Save(root, "saeule.x", Column(), {0, 0.7f, 0}, 0, Same(0.22f), {{1, 1, 1, 0.3f, 30, "rahmen6.jpg"}});
  Save(root, "gatepost.x", Gatepost(), {0, -2, 0}, 0, Same(0.15f), {{1, 1, 1, 0.3f, 30, "black8.jpg"}});
  Save(root, "env21b.x", Medallion(), {0, 0, 0}, 0, Same(0.12f), {{1, 1, 1, 0.5f, 40, "deko1.jpg"}});
  Save(root, "env21d.x", GreatDoor(), {0, 0, HallZ}, 0, {0.22f, 0.25f, 0.22f},
       {{1, 1, 1, 0.2f, 10, "door121.jpg"}, {0.6f, 0.58f, 0.55f, 0.2f, 10, ""}});
  Save(root, "env2c2.x", Dais(), {0, 4.1f, 0}, 0, {0.3f, 0.5f, 0.3f}, {{1, 1, 1, 0.3f, 30, "backg3.jpg"}});
  Save(root, "env2f.x", HallFloor(), {0, -1, 0}, 0, Same(0.155f), {{0.9f, 0.88f, 0.85f, 0.3f, 30, "backg3.jpg"}});
  Save(root, "env2e.x", TorchStand(), {0, -1, 0}, 0, Same(0.15f), {iron, coals});
}

}  // namespace korvane::assetgen
