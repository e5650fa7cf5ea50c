// Environment 1: a panelled room around a marble table, with its furniture. Every model is built
// in world units where the room needs it and saved in its own units (room_kit.h).
#include <cmath>

#include "tools/assetgen/room_kit.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;

// The room's inside.
constexpr float Left = -30, Right = 30, Front = -27, Back = 33, Ceiling = 31;
constexpr float Floor = RoomFloorY;
// The board's centre (origin (-3.025, -0.048), board scale 0.2).
constexpr BoardRect Board = BoardOf(-3.025f, -0.048f, 0.2f);

// The room's placements: the shell at the origin at 0.7, the furniture at the common place at
// 0.052 and then moved.
const Placement Shell{{0, 0, 0}, 0, {0.7f, 0.7f, 0.7f}};
const Vec3 Common{-0.55f, 0.62f, -0.28f};
const Vec3 Small{0.052f, 0.052f, 0.052f};
const Placement TablePlace{{-0.55f, -4.9f, -0.28f}, 0, Small};
const Placement SideboardPlace{{3, 1.2f, 7.5f}, 0, Small};
const Placement AtCommon{Common, 0, Small};
const Placement Moved13{{Common.x + 5, Common.y - 0.6f, Common.z + 1}, 0, Small};
const Placement Moved14{{Common.x - 4, Common.y + 0.6f, Common.z + 3}, 0, Small};
const Placement Moved20{{Common.x + 5, Common.y - 0.8f, Common.z + 1.3f}, 1.0f, Small};

void Save(const std::filesystem::path& root, const char* name, Mesh mesh, const Placement& place,
          const std::vector<MeshMaterial>& materials) {
  ToModel(mesh, place);
  SaveMesh(root, std::string("Data/") + name, mesh, materials);
}

// A chair facing `facing` (radians about y; 0 looks towards -z) with its seat's centre at (x, z).
void Chair(Mesh& m, float x, float z, float facing) {
  const float seatTop = Floor + 5.2f, half = 1.8f;
  auto at = [&](float dx, float dz) {
    const float c = std::cos(facing), s = std::sin(facing);
    return Vec3{x + dx * c + dz * s, 0, z - dx * s + dz * c};
  };
  auto part = [&](float dx, float y, float dz, Vec3 h) {
    const Vec3 p = at(dx, dz);
    TurnedBox(m, {p.x, y, p.z}, h, facing, 4);
  };
  part(0, seatTop - 0.25f, 0, {half, 0.25f, half});
  const float legHalf = (seatTop - 0.5f - Floor) / 2;
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) part(sx * (half - 0.3f), Floor + legHalf, sz * (half - 0.3f), {0.22f, legHalf, 0.22f});
  // The back rises behind the seat (on +z before the turn): two posts and three slats.
  const float backTop = seatTop + 6.5f;
  for (float sx : {-1.0f, 1.0f}) part(sx * (half - 0.3f), (seatTop + backTop) / 2, half - 0.25f, {0.22f, (backTop - seatTop) / 2, 0.22f});
  for (float y : {seatTop + 2.5f, seatTop + 4.3f, backTop - 0.5f}) part(0, y, half - 0.25f, {half - 0.3f, 0.4f, 0.15f});
}

Mesh Table() {
  Mesh m;
  const float cx = Board.centreX(), cz = Board.centreZ();
  const float top = RoomTableTop, thick = 0.5f, hx = 6.0f, hz = 5.5f;
  // The top: a slab with a chamfered lower edge.
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Slab(m, {{hx - 0.35f, hz - 0.35f, 0}, {hx, hz, 0.3f}, {hx, hz, thick}}, 6);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    m.vertices[i].position.x += cx;
    m.vertices[i].position.y += top - thick;
    m.vertices[i].position.z += cz;
  }
  // A turned pedestal from a round foot on the floor up to the top.
  const float h = top - thick - Floor;
  Profile p{{0, 0, true}, {2.6f, 0, true}, {2.6f, 0.5f, true}};
  AddArc(p, 2.6f, 0.5f + 0.9f, 1.7f, 0.9f, -90, 0, 4);
  p.push_back({0.9f, 2.2f, true});
  p.push_back({0.7f, h * 0.45f});
  p.push_back({1.1f, h * 0.55f});
  p.push_back({0.7f, h * 0.65f});
  p.push_back({0.8f, h - 0.8f, true});
  p.push_back({2.0f, h, true});
  p.push_back({0, h, true});
  Lathe(m, p, 28, {cx, Floor, cz});
  return m;
}

Mesh Walls() {
  Mesh m;
  TiledBox(m, {Left, Floor, Front}, {Right, Ceiling, Back}, 10, true, 1 | 2 | 16 | 32);
  return m;
}

Mesh SkirtingAndCeiling() {
  Mesh m;
  m.attribute = 0;  // dark wood
  const float t = 0.35f, h = 1.2f;
  TiledBox(m, {Left, Floor, Front}, {Left + t, Floor + h, Back}, 6);
  TiledBox(m, {Right - t, Floor, Front}, {Right, Floor + h, Back}, 6);
  TiledBox(m, {Left, Floor, Front}, {Right, Floor + h, Front + t}, 6);
  TiledBox(m, {Left, Floor, Back - t}, {Right, Floor + h, Back}, 6);
  // A rail along the panelling at a third of the height.
  const float rail = Floor + 13;
  TiledBox(m, {Left, rail, Front}, {Left + 0.25f, rail + 0.5f, Back}, 6);
  TiledBox(m, {Right - 0.25f, rail, Front}, {Right, rail + 0.5f, Back}, 6);
  TiledBox(m, {Left, rail, Back - 0.25f}, {Right, rail + 0.5f, Back}, 6);
  TiledBox(m, {Left, rail, Front}, {Right, rail + 0.5f, Front + 0.25f}, 6);
  m.attribute = 1;  // white plaster: the ceiling and its cornice
  TiledBox(m, {Left, Floor, Front}, {Right, Ceiling, Back}, 10, true, 8);
  const float c = 0.8f;
  TiledBox(m, {Left, Ceiling - c, Front}, {Left + c, Ceiling, Back}, 10);
  TiledBox(m, {Right - c, Ceiling - c, Front}, {Right, Ceiling, Back}, 10);
  TiledBox(m, {Left, Ceiling - c, Front}, {Right, Ceiling, Front + c}, 10);
  TiledBox(m, {Left, Ceiling - c, Back - c}, {Right, Ceiling, Back}, 10);
  return m;
}

Mesh FloorBoards() {
  Mesh m;
  TiledBox(m, {Left - 1, Floor - 0.5f, Front - 1}, {Right + 1, Floor, Back + 1}, 8, false, 8);
  return m;
}

// A door in the right wall: its frame and a panelled leaf, and a brass handle.
Mesh Door() {
  Mesh m;
  const float z0 = 12, z1 = 20, top = Floor + 17, x = Right;
  m.attribute = 0;
  TiledBox(m, {x - 0.5f, Floor, z0 - 0.8f}, {x, top + 0.8f, z0}, 4);
  TiledBox(m, {x - 0.5f, Floor, z1}, {x, top + 0.8f, z1 + 0.8f}, 4);
  TiledBox(m, {x - 0.5f, top, z0 - 0.8f}, {x, top + 0.8f, z1 + 0.8f}, 4);
  TiledBox(m, {x - 0.25f, Floor, z0}, {x, top, z1}, 4);
  for (float y0 : {Floor + 2, Floor + 9.5f})
    TiledBox(m, {x - 0.4f, y0, z0 + 1}, {x - 0.25f, y0 + 5.5f, z1 - 1}, 4);
  m.attribute = 1;
  TiledBox(m, {x - 1.0f, Floor + 7.5f, z0 + 0.6f}, {x - 0.25f, Floor + 8.0f, z0 + 1.6f}, 1);
  return m;
}

// A tall window in the back wall behind the table: white frame, bars and sill over a pale sky.
Mesh Window() {
  Mesh m;
  const float x0 = -7, x1 = 5, y0 = Floor + 11, y1 = Floor + 26, z = Back;
  m.attribute = 1;  // the sky behind the glass
  TiledBox(m, {x0, y0, z - 0.1f}, {x1, y1, z}, 12, false, 16);
  m.attribute = 0;  // painted wood
  const float f = 0.6f, d = 0.6f;
  TiledBox(m, {x0 - f, y0 - f, z - d}, {x0, y1 + f, z}, 4);
  TiledBox(m, {x1, y0 - f, z - d}, {x1 + f, y1 + f, z}, 4);
  TiledBox(m, {x0, y1, z - d}, {x1, y1 + f, z}, 4);
  TiledBox(m, {x0 - 1.2f, y0 - f - 0.4f, z - 1.6f}, {x1 + 1.2f, y0, z}, 4);  // the sill
  const float mid = (x0 + x1) / 2;
  TiledBox(m, {mid - 0.2f, y0, z - 0.4f}, {mid + 0.2f, y1, z - 0.05f}, 4);
  for (float y : {y0 + 5, y0 + 10}) TiledBox(m, {x0, y - 0.2f, z - 0.4f}, {x1, y + 0.2f, z - 0.05f}, 4);
  return m;
}

Mesh Sideboard() {
  Mesh m;
  const float x0 = 8, x1 = 22, z0 = Back - 4.2f, z1 = Back - 0.2f, top = Floor + 8;
  for (float x : {x0 + 0.5f, x1 - 0.5f})
    for (float z : {z0 + 0.5f, z1 - 0.5f}) TiledBox(m, {x - 0.35f, Floor, z - 0.35f}, {x + 0.35f, Floor + 1, z + 0.35f}, 4);
  TiledBox(m, {x0, Floor + 1, z0}, {x1, top - 0.4f, z1}, 6);
  TiledBox(m, {x0 - 0.3f, top - 0.4f, z0 - 0.3f}, {x1 + 0.3f, top, z1}, 6);
  // Drawer fronts and doors, standing out a little.
  for (int i = 0; i < 3; ++i) {
    const float a = x0 + 0.4f + float(i) * (x1 - x0 - 0.8f) / 3, b = a + (x1 - x0 - 0.8f) / 3 - 0.3f;
    TiledBox(m, {a, top - 2.4f, z0 - 0.15f}, {b, top - 0.8f, z0}, 4);
    TiledBox(m, {a, Floor + 1.5f, z0 - 0.15f}, {b, top - 2.8f, z0}, 4);
  }
  return m;
}

Mesh Rug() {
  Mesh m;
  const float cx = Board.centreX(), cz = Board.centreZ();
  // Texture coordinates 0..1 over the whole rug: its border runs round the edge.
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  TiledBox(m, {cx - 14, Floor, cz - 11}, {cx + 14, Floor + 0.06f, cz + 11}, 1, false, 1 | 2 | 8 | 16 | 32);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    v.u = (v.position.x - (cx - 14)) / 28;
    v.v = (v.position.z - (cz - 11)) / 22;
  }
  return m;
}

Mesh FloorLamp() {
  Mesh m;
  const float x = -25, z = 28;
  m.attribute = 0;  // brass
  Cylinder(m, {x, Floor, z}, 1.6f, 1.3f, 0.4f, 20);
  Cylinder(m, {x, Floor + 0.4f, z}, 0.18f, 0.18f, 16.5f, 10);
  m.attribute = 1;  // the shade
  Profile shade{{0.3f, 0, true}, {2.6f, 0, true}, {1.5f, 3.6f, true}, {0.3f, 3.6f, true}};
  Lathe(m, shade, 24, {x, Floor + 15, z});
  return m;
}

Mesh Bookcase() {
  Mesh m;
  const float x0 = Left, x1 = Left + 3.2f, z0 = 2, z1 = 16, top = Floor + 22;
  m.attribute = 0;
  TiledBox(m, {x0, Floor, z0}, {x1, top, z0 + 0.5f}, 6);
  TiledBox(m, {x0, Floor, z1 - 0.5f}, {x1, top, z1}, 6);
  TiledBox(m, {x0, Floor, z0}, {x0 + 0.3f, top, z1}, 6);
  TiledBox(m, {x0, top - 0.5f, z0 - 0.3f}, {x1 + 0.3f, top, z1 + 0.3f}, 6);
  const int shelves = 5;
  for (int i = 0; i < shelves; ++i) {
    const float y = Floor + 0.5f + float(i) * 4.2f;
    TiledBox(m, {x0, y - 0.4f, z0 + 0.5f}, {x1, y, z1 - 0.5f}, 6);
    if (i == 0) continue;
    // A row of books of three colours and uneven heights.
    float z = z0 + 0.7f;
    for (int k = 0; z < z1 - 1.3f; ++k) {
      const float w = 0.45f + 0.25f * float((k * 7 + i * 3) % 4) / 3, h = 2.6f + 0.9f * float((k * 5 + i) % 3) / 2;
      m.attribute = 1 + std::uint32_t((k + i) % 3);
      TiledBox(m, {x0 + 0.5f, y, z}, {x1 - 0.2f, y + h, z + w}, 2);
      z += w + 0.05f;
    }
    m.attribute = 0;
  }
  return m;
}

Mesh Plant() {
  Mesh m;
  const float x = 25.5f, z = 28.5f;
  m.attribute = 0;  // the clay pot
  Profile pot{{0, 0, true}, {1.4f, 0, true}, {2.0f, 3.4f, true}, {2.3f, 3.6f, true}, {2.3f, 4.0f, true}, {0, 4.0f, true}};
  Lathe(m, pot, 24, {x, Floor, z});
  m.attribute = 1;  // leaves
  const Vec3 clumps[] = {{0, 6.5f, 0}, {1.4f, 5.6f, 0.6f}, {-1.3f, 5.8f, -0.5f}, {0.3f, 8.0f, -0.7f}, {-0.5f, 7.6f, 1.0f}};
  std::uint32_t seed = 91;
  for (const Vec3& c : clumps) Lump(m, {x + c.x, Floor + c.y, z + c.z}, 1.9f, 0.35f, 0.8f, seed++, 8);
  return m;
}

Mesh Clock() {
  Mesh m;
  const float x0 = -19, x1 = -14.5f, z1 = Back, z0 = Back - 2.6f;
  m.attribute = 0;  // wood
  TiledBox(m, {x0, Floor, z0}, {x1, Floor + 1.2f, z1}, 4);
  TiledBox(m, {x0 + 0.5f, Floor + 1.2f, z0 + 0.4f}, {x1 - 0.5f, Floor + 15, z1}, 4);
  TiledBox(m, {x0 - 0.2f, Floor + 15, z0 - 0.2f}, {x1 + 0.2f, Floor + 20.5f, z1}, 4);
  TiledBox(m, {x0 - 0.5f, Floor + 20.5f, z0 - 0.4f}, {x1 + 0.5f, Floor + 21.2f, z1}, 4);
  m.attribute = 1;  // the dial
  const float cx = (x0 + x1) / 2;
  Profile dial{{0, 0, true}, {1.7f, 0, true}, {1.7f, 0.2f, true}, {0, 0.2f, true}};
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Lathe(m, dial, 24, {});
  Pose(m, first, {1, 1, 1}, -Pi / 2, 0, {cx, Floor + 17.8f, z0 - 0.2f});
  m.attribute = 2;  // hands and the pendulum's window
  TiledBox(m, {cx - 0.08f, Floor + 17.7f, z0 - 0.45f}, {cx + 0.08f, Floor + 19.1f, z0 - 0.4f}, 1);
  TiledBox(m, {cx - 0.08f, Floor + 17.7f, z0 - 0.45f}, {cx + 1.0f, Floor + 17.86f, z0 - 0.4f}, 1);
  TiledBox(m, {cx - 1.0f, Floor + 4, z0 + 0.3f}, {cx + 1.0f, Floor + 13, z0 + 0.4f}, 4);
  m.attribute = 3;  // the brass pendulum
  Cylinder(m, {cx, Floor + 6, z0 + 0.2f}, 0.7f, 0.7f, 0.1f, 16);
  return m;
}

Mesh Armchair() {
  Mesh m;
  const float x = 20, z = -15, yaw = -0.8f;
  auto part = [&](float dx, float y0, float y1, float dz, float hx, float hz) {
    const float c = std::cos(yaw), s = std::sin(yaw);
    TurnedBox(m, {x + dx * c + dz * s, (y0 + y1) / 2, z - dx * s + dz * c}, {hx, (y1 - y0) / 2, hz}, yaw, 4);
  };
  m.attribute = 0;  // fabric
  part(0, Floor + 1, Floor + 4.5f, 0, 3.6f, 3.4f);    // the seat
  part(0, Floor + 1, Floor + 12, 3.0f, 3.6f, 0.8f);   // the back (on +z before the turn)
  for (float side : {-1.0f, 1.0f}) part(side * 3.3f, Floor + 1, Floor + 7, 0, 0.7f, 3.6f);
  m.attribute = 1;  // wooden feet
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) part(sx * 3.2f, Floor, Floor + 1, sz * 3.2f, 0.3f, 0.3f);
  return m;
}

}  // namespace

void WriteRoomModels(const std::filesystem::path& root) {
  const MeshMaterial walnut{1, 1, 1, 0.3f, 20, "black1.jpg"}, maple{0.8f, 0.7f, 0.6f, 0.3f, 20, "white1.jpg"};
  const MeshMaterial paint{0.95f, 0.94f, 0.9f, 0.2f, 10, ""}, brass{0.85f, 0.68f, 0.3f, 0.9f, 40, ""};
  Save(root, "table1.x", Table(), TablePlace, {{0.78f, 0.76f, 0.72f, 0.6f, 50, "marble15.jpg"}});
  Save(root, "room1.x", Walls(), Shell, {{1, 1, 1, 0.2f, 10, "wall0.jpg"}});
  Save(root, "room1s.x", SkirtingAndCeiling(), Shell, {walnut, paint});
  Save(root, "room1f.x", FloorBoards(), Shell, {{1, 1, 1, 0.4f, 20, "room1f.jpg"}});
  Save(root, "room1d.x", Door(), Shell, {walnut, brass});
  Save(root, "room1w.x", Window(), Shell, {paint, {0.42f, 0.58f, 0.82f, 0.9f, 60, ""}});
  Save(root, "room11.x", Sideboard(), SideboardPlace, {walnut});
  Save(root, "room12.x", Rug(), AtCommon, {{1, 1, 1, 0, 4, "room12.jpg"}});
  Mesh chair;
  Chair(chair, Board.centreX() + 9.2f, Board.centreZ(), Pi / 2);  // on White's right, facing the table
  Save(root, "room13.x", chair, Moved13, {maple});
  Save(root, "room14.x", FloorLamp(), Moved14, {brass, {1.0f, 0.93f, 0.75f, 0.1f, 4, ""}});
  Save(root, "room15.x", Bookcase(), AtCommon,
       {walnut, {0.55f, 0.12f, 0.1f, 0.2f, 8, ""}, {0.12f, 0.25f, 0.45f, 0.2f, 8, ""}, {0.2f, 0.38f, 0.2f, 0.2f, 8, ""}});
  Save(root, "room16.x", Plant(), AtCommon, {{0.7f, 0.35f, 0.2f, 0.1f, 4, ""}, {1, 1, 1, 0.2f, 8, "leaves.jpg"}});
  Save(root, "room17.x", Clock(), AtCommon,
       {walnut, {0.95f, 0.93f, 0.85f, 0.3f, 10, ""}, {0.08f, 0.06f, 0.05f, 0.3f, 10, ""}, brass});
  Mesh chair2;
  Chair(chair2, Board.centreX() - 9.2f, Board.centreZ(), -Pi / 2);  // on White's left
  Save(root, "room18.x", chair2, AtCommon, {maple});
  Save(root, "room19.x", Armchair(), AtCommon, {{0.45f, 0.12f, 0.12f, 0.1f, 4, ""}, walnut});
  Mesh chair3;
  Chair(chair3, Board.centreX() + 1.5f, Board.centreZ() + 10.5f, 0.35f);  // Black's, pulled back
  Save(root, "room20.x", chair3, Moved20, {maple});
}

}  // namespace korvane::assetgen
