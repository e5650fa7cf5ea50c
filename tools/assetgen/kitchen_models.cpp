// Environment 3: a vaulted cellar kitchen with a stove in its back corner, beams and shelves, a
// high work table with a book and a candle, a bucket, a chest and a stool. The cobwebs hang in
// its corners and the stove's glow fills the fire opening (where the environment puts them).
// Models built in world units (room_kit.h).
#include <cmath>

#include "tools/assetgen/room_kit.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;
// The inside of the cellar: its corners meet the cobwebs' edges. The vault and the beams at its
// foot lie above the camera's reach (the world bounds' top, 30): the start view rises until a
// click finds every piece, which the beams do not stop, and a beam between the eye and the board
// would hide all of it.
constexpr float Left = -19.8f, Right = 18.1f, Front = -26.1f, Back = 24.8f, Spring = 31.5f, Crown = 44;
constexpr float Floor = RoomFloorY;
constexpr BoardRect Board = BoardOf(-1.5f, -1.8f, 0.2f);
// The stove fills the back right corner; its front and fire opening face the room.
constexpr float StoveLeft = 12.77f, StoveFront = 17.15f;

const Vec3 Seven{0.7f, 0.7f, 0.7f};

void Save(const std::filesystem::path& root, const char* name, Mesh mesh, const Placement& place,
          const std::vector<MeshMaterial>& materials) {
  ToModel(mesh, place);
  SaveMesh(root, std::string("Data/") + name, mesh, materials);
}

// Walls, the end walls up to the vault's crown and the barrel vault along z.
Mesh Cellar() {
  Mesh m;
  TiledBox(m, {Left, Floor, Front}, {Right, Spring, Back}, 8, true, 1 | 2);
  TiledBox(m, {Left, Floor, Front}, {Right, Crown, Back}, 8, true, 16 | 32);
  const int steps = 16, rows = 12;
  const float cx = (Left + Right) / 2, rx = (Right - Left) / 2, ry = Crown - Spring;
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= steps; ++i) {
      const float a = Pi * float(i) / float(steps);
      const float z = Front + (Back - Front) * float(j) / float(rows);
      const Vec3 p{cx + rx * std::cos(a), Spring + ry * std::sin(a), z};
      // The inward normal of the ellipse.
      Vec3 n{-std::cos(a) / rx, -std::sin(a) / ry, 0};
      const float len = std::sqrt(n.x * n.x + n.y * n.y);
      m.Add({p, {n.x / len, n.y / len, 0}, a * rx / 8, z / 8});
    }
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < steps; ++i) {
      const std::uint32_t a = first + std::uint32_t(j * (steps + 1) + i), c = a + std::uint32_t(steps + 1);
      const float ang = Pi * (float(i) + 0.5f) / float(steps);
      m.Quad(a, a + 1, c + 1, c, {-std::cos(ang), -std::sin(ang), 0});
    }
  return m;
}

// Beams across the vault's foot and shelves with jars on the left wall.
Mesh BeamsAndShelves() {
  Mesh m;
  m.attribute = 0;
  for (float z = Front + 6; z < Back - 2; z += 9)
    TiledBox(m, {Left, Spring - 0.9f, z - 0.45f}, {Right, Spring, z + 0.45f}, 4);
  TiledBox(m, {Left, Spring - 0.9f, Front}, {Left + 0.9f, Spring, Back}, 4);
  TiledBox(m, {Right - 0.9f, Spring - 0.9f, Front}, {Right, Spring, Back}, 4);
  for (float y : {Floor + 8.5f, Floor + 12.5f}) {
    TiledBox(m, {Left, y - 0.3f, -12}, {Left + 2.2f, y, 4}, 4);
    for (float z : {-10.0f, 2.0f}) TiledBox(m, {Left, y - 1.2f, z - 0.15f}, {Left + 0.3f, y - 0.3f, z + 0.15f}, 2);
  }
  m.attribute = 1;  // clay jars and pots
  int k = 0;
  for (float y : {Floor + 8.5f, Floor + 12.5f})
    for (float z = -10.8f; z < 3; z += 2.6f, ++k) {
      const float r = 0.6f + 0.2f * float(k % 3), h = 1.4f + 0.5f * float((k * 2) % 3);
      Profile jar{{0, 0, true}, {r * 0.8f, 0}, {r, h * 0.5f}, {r * 0.6f, h * 0.9f}, {r * 0.65f, h, true}, {0, h, true}};
      Lathe(m, jar, 14, {Left + 1.1f, y, z});
    }
  return m;
}

Mesh Table() {
  Mesh m;
  const float cx = Board.centreX(), cz = Board.centreZ(), hx = 9.4f, hz = 5.6f, top = KitchenTableTop;
  TiledBox(m, {cx - hx, top - 0.8f, cz - hz}, {cx + hx, top, cz + hz}, 6);
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      const float x = cx + sx * (hx - 1.0f), z = cz + sz * (hz - 1.0f);
      TiledBox(m, {x - 0.45f, Floor, z - 0.45f}, {x + 0.45f, top - 0.8f, z + 0.45f}, 6);
    }
  // Stretchers low between the legs.
  for (float sz : {-1.0f, 1.0f})
    TiledBox(m, {cx - hx + 1, Floor + 2, cz + sz * (hz - 1) - 0.2f}, {cx + hx - 1, Floor + 2.6f, cz + sz * (hz - 1) + 0.2f}, 6);
  return m;
}

Mesh Book() {
  Mesh m;
  const float x = -6, z = 0.2f, yaw = 0.35f, top = KitchenTableTop;
  m.attribute = 0;  // the cover
  TurnedBox(m, {x, top + 0.06f, z}, {1.2f, 0.06f, 1.6f}, yaw, 2);
  TurnedBox(m, {x, top + 0.54f, z}, {1.2f, 0.06f, 1.6f}, yaw, 2);
  const float c = std::cos(yaw), s = std::sin(yaw);
  TurnedBox(m, {x - 1.15f * c, top + 0.3f, z + 1.15f * s}, {0.06f, 0.3f, 1.6f}, yaw, 2);
  m.attribute = 1;  // the pages
  TurnedBox(m, {x + 0.03f * c, top + 0.3f, z - 0.03f * s}, {1.1f, 0.19f, 1.52f}, yaw, 2);
  return m;
}

Mesh Bucket() {
  Mesh m;
  Profile p{{0, 0, true}, {1.5f, 0, true}, {1.9f, 3.6f, true}, {1.75f, 3.6f, true}, {1.38f, 0.35f, true}, {0, 0.35f, true}};
  Lathe(m, p, 24, {15, Floor, -22});
  return m;
}

// A chest around (x, z), its front on -z before the turn (the kitchen turns it to the room).
Mesh Chest(float x, float z) {
  Mesh m;
  const float hx = 3.6f, hz = 2.3f, body = Floor + 4.2f;
  m.attribute = 0;
  TiledBox(m, {x - hx, Floor, z - hz}, {x + hx, body, z + hz}, 4);
  // The lid: a low curved top.
  Profile lid{{0, 0, true}, {hz, 0, true}};
  AddArc(lid, 0, 0, hz, 1.4f, 0, 90, 6);
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Lathe(m, lid, 24, {});
  // A turned lid is round: stretch it along x into a barrel top.
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    v.position.x = x + v.position.x / hz * hx;
    v.position.y += body;
    v.position.z += z;
  }
  m.attribute = 1;  // iron bands and the lock
  for (float bx : {-hx + 0.8f, hx - 0.8f}) TiledBox(m, {x + bx - 0.2f, Floor, z - hz - 0.05f}, {x + bx + 0.2f, body, z + hz + 0.05f}, 2);
  TiledBox(m, {x - 0.4f, body - 1.2f, z - hz - 0.12f}, {x + 0.4f, body - 0.2f, z - hz}, 1);
  return m;
}

// The stove: a brick body with a recessed fire opening, an iron plate on top, and a hood with
// its flue up into the vault.
Mesh Stove() {
  Mesh m;
  const float x0 = StoveLeft, x1 = Right, z0 = StoveFront, z1 = Back, top = Floor + 9;
  const float ox0 = 13.4f, ox1 = 16.6f, oy0 = -7, oy1 = -3.4f, depth = 2.4f;
  m.attribute = 0;  // brick
  TiledBox(m, {x0, Floor, z0}, {x1, oy0, z1}, 4);
  TiledBox(m, {x0, oy1, z0}, {x1, top, z1}, 4);
  TiledBox(m, {x0, oy0, z0}, {ox0, oy1, z1}, 4);
  TiledBox(m, {ox1, oy0, z0}, {x1, oy1, z1}, 4);
  m.attribute = 1;  // soot inside the opening
  TiledBox(m, {ox0, oy0, z0}, {ox1, oy1, z0 + depth}, 4, true, 1 | 2 | 4 | 8 | 32);
  m.attribute = 2;  // the iron plate
  TiledBox(m, {x0 - 0.2f, top, z0 - 0.2f}, {x1, top + 0.4f, z1}, 4);
  m.attribute = 0;  // hood and flue
  const float hoodTop = 14;
  const float fx0 = 14.2f, fz0 = 20.5f;
  const std::uint32_t first = std::uint32_t(m.vertices.size());
  Slab(m, {{(x1 - x0) / 2, (z1 - z0) / 2, 0}, {(x1 - fx0) / 2, (z1 - fz0) / 2, hoodTop - (top + 3)}}, 4);
  for (std::size_t i = first; i < m.vertices.size(); ++i) {
    MeshVertex& v = m.vertices[i];
    const float t = (v.position.y) / (hoodTop - (top + 3));
    v.position.x += (x0 + x1) / 2 + t * ((fx0 + x1) / 2 - (x0 + x1) / 2);
    v.position.z += (z0 + z1) / 2 + t * ((fz0 + z1) / 2 - (z0 + z1) / 2);
    v.position.y += top + 3;
  }
  TiledBox(m, {x0, top + 0.4f, z0 + 3}, {x1, top + 3, z1}, 4);
  TiledBox(m, {fx0, hoodTop, fz0}, {x1, Crown, z1}, 4);
  return m;
}

Mesh Stool() {
  Mesh m;
  const float x = 0, z = -6, seat = -5.8f;
  m.attribute = 0;
  Cylinder(m, {x, seat - 0.6f, z}, 1.8f, 1.8f, 0.6f, 20);
  for (int k = 0; k < 3; ++k) {
    const float a = 2 * Pi * float(k) / 3 + 0.3f;
    const std::uint32_t first = std::uint32_t(m.vertices.size());
    const float len = seat - 0.6f - Floor;
    Cylinder(m, {0, 0, 0}, 0.2f, 0.16f, len + 0.1f, 8);
    // Splayed outwards at the foot.
    for (std::size_t i = first; i < m.vertices.size(); ++i) {
      MeshVertex& v = m.vertices[i];
      const float out = 1.3f * (1 - v.position.y / len) + 0.6f;
      v.position.x += x + std::cos(a) * out;
      v.position.z += z + std::sin(a) * out;
      v.position.y += Floor;
    }
  }
  return m;
}

Mesh Candle() {
  Mesh m;
  const float x = 5.5f, z = 2, base = KitchenTableTop;
  m.attribute = 0;  // a brass dish
  Profile dish{{0, 0, true}, {0.55f, 0, true}, {0.85f, 0.12f, true}, {0.85f, 0.18f, true}, {0.6f, 0.1f, true}, {0, 0.1f, true}};
  Lathe(m, dish, 20, {x, base, z});
  m.attribute = 1;  // wax, burnt down a little at the top
  Profile wax{{0, 0, true}, {0.24f, 0, true}, {0.24f, 0.95f}, {0.2f, 1.02f, true}, {0, 1.0f, true}};
  Lathe(m, wax, 16, {x, base + 0.1f, z});
  m.attribute = 2;  // the wick, its tip under the flame
  Cylinder(m, {x, base + 1.05f, z}, 0.03f, 0.02f, 5.41f - (base + 1.05f), 6);
  return m;
}

}  // namespace

void WriteKitchenModels(const std::filesystem::path& root) {
  const MeshMaterial dark{1, 1, 1, 0.1f, 8, "tex1.jpg"}, clay{0.62f, 0.36f, 0.22f, 0.2f, 10, ""};
  const MeshMaterial iron{0.16f, 0.15f, 0.15f, 0.5f, 20, ""};
  Save(root, "room3.x", Cellar(), {{0, -1, 0}, 0, Seven}, {{1, 1, 1, 0.1f, 6, "room3.jpg"}});
  Save(root, "room31.x", BeamsAndShelves(), {{0, 0, 0}, 0, Seven}, {dark, clay});
  Save(root, "table2.x", Table(), {{0, -0.95f, 0.5f}, 0, {0.7f, 0.7f, 1}}, {{1, 1, 1, 0.2f, 10, "bucketi.jpg"}});
  Save(root, "book.x", Book(), {{-6, 4.15f, 0}, 0, Seven}, {{0.42f, 0.1f, 0.08f, 0.2f, 10, ""}, {0.92f, 0.88f, 0.76f, 0.05f, 4, ""}});
  Save(root, "bucket.x", Bucket(), {{15, -6.5f, -22}, 0, Seven}, {{1, 1, 1, 0.1f, 8, "bucket.jpg"}});
  Save(root, "chest2.x", Chest(-15, -20), {{-15, -4, -20}, 0, {0.15f, 0.15f, 0.15f}}, {dark, iron});
  Save(root, "ofen.x", Stove(), {{0, 0, 0}, 0, Seven},
       {{0.95f, 0.62f, 0.5f, 0.1f, 6, "room3.jpg"}, {0.05f, 0.04f, 0.04f, 0, 4, ""}, iron});
  Save(root, "schemel.x", Stool(), {{0, -5.5f, -6}, 0, {0.15f, 0.25f, 0.15f}}, {dark});
  Save(root, "candle.x", Candle(), {{5.5f, 4.5f, 2}, 0, Seven},
       {{0.85f, 0.68f, 0.3f, 0.9f, 40, ""}, {0.95f, 0.92f, 0.8f, 0.2f, 10, ""}, {0.05f, 0.05f, 0.05f, 0, 4, ""}});
}

}  // namespace korvane::assetgen
