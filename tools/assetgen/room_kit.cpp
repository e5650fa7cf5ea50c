/*
 * Appends textured boxes, cylinders, height fields and rough lumps to a mesh the caller owns, and
 * moves vertices already built in world space into a placed model's own space. New vertices go at
 * the end of the mesh, so a vertex count taken before a call marks where its shape begins.
 * TurnedBox uses such a mark to turn only its own box, and ToModel takes one as a parameter.
 */
#include "tools/assetgen/room_kit.h"

#include <cmath>

#include "tools/assetgen/pictures.h"

namespace korvane::assetgen {

namespace {

constexpr float Pi = 3.14159265358979f;

// A zero vector comes back unchanged, which avoids a division by zero.
Vec3 Unit(Vec3 a) {
  const float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return len > 0 ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

}  // namespace

// Undoes the placement in reverse order: position, then yaw, then scale. With yaw 0, position x 5
// and scale x 2, a vertex at x = 9 ends at 2. Every scale component must be nonzero. Vertices
// before `first` stay untouched.
void ToModel(Mesh& mesh, const Placement& p, std::uint32_t first) {
  // The engine turns by yaw as x' = x cos + z sin, z' = -x sin + z cos; undone here.
  const float c = std::cos(p.yaw), s = std::sin(p.yaw);
  auto unturn = [&](Vec3 v) { return Vec3{v.x * c - v.z * s, v.y, v.x * s + v.z * c}; };
  for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
    MeshVertex& v = mesh.vertices[i];
    const Vec3 local = unturn({v.position.x - p.position.x, v.position.y - p.position.y, v.position.z - p.position.z});
    v.position = {local.x / p.scale.x, local.y / p.scale.y, local.z / p.scale.z};
    const Vec3 n = unturn(v.normal);
    // Normals scale inversely to positions, so undoing the scale multiplies here where the
    // position divides; the result then needs its length restored.
    v.normal = Unit({n.x * p.scale.x, n.y * p.scale.y, n.z * p.scale.z});
  }
}

void TiledBox(Mesh& mesh, Vec3 lo, Vec3 hi, float tile, bool inward, unsigned faces) {
  const float sign = inward ? -1.0f : 1.0f;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      // Bits 0 to 5 select -x, +x, -y, +y, -z, +z; for example +y is axis 1, side 1, so bit 3,
      // value 8.
      if (!(faces & (1u << (axis * 2 + side)))) continue;
      Vec3 n{0, 0, 0};
      (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = (side ? 1.0f : -1.0f) * sign;
      auto corner = [&](int i, int j) {
        // i, j: the two other axes' ends.
        float v[3];
        const float lo3[3] = {lo.x, lo.y, lo.z}, hi3[3] = {hi.x, hi.y, hi.z};
        v[axis] = side ? hi3[axis] : lo3[axis];
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        v[a1] = i ? hi3[a1] : lo3[a1];
        v[a2] = j ? hi3[a2] : lo3[a2];
        // Walls carry their pictures upright: u across, v down.
        float u, t;
        // Coordinates come from the position, not the box's corner, so neighbouring boxes continue
        // one pattern: with tile 2, x from 3 to 7 gives u from 1.5 to 3.5.
        if (axis == 1) {
          u = v[0] / tile;
          t = v[2] / tile;
        } else {
          u = (axis == 0 ? v[2] : v[0]) / tile;
          t = -v[1] / tile;
        }
        return mesh.Add({{v[0], v[1], v[2]}, n, u, t});
      };
      const std::uint32_t a = corner(0, 0), b = corner(1, 0), c = corner(1, 1), d = corner(0, 1);
      mesh.Quad(a, b, c, d, n);
    }
}

// The box is built round the origin, so its tiling is fixed before the turn and follows the box.
// The turn is the one ToModel undoes.
void TurnedBox(Mesh& mesh, Vec3 centre, Vec3 half, float yaw, float tile) {
  const std::uint32_t first = std::uint32_t(mesh.vertices.size());
  TiledBox(mesh, {-half.x, -half.y, -half.z}, {half.x, half.y, half.z}, tile);
  const float c = std::cos(yaw), s = std::sin(yaw);
  for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
    MeshVertex& v = mesh.vertices[i];
    const Vec3 p = v.position, n = v.normal;
    v.position = {p.x * c + p.z * s + centre.x, p.y + centre.y, -p.x * s + p.z * c + centre.z};
    v.normal = {n.x * c + n.z * s, n.y, -n.x * s + n.z * c};
  }
}

void Cylinder(Mesh& mesh, Vec3 base, float r0, float r1, float height, int segments) {
  // The outline starts and ends on the axis, which closes both ends.
  Profile profile{{0, 0, true}, {r0, 0, true}, {r1, height, true}, {0, height, true}};
  Lathe(mesh, profile, segments, base);
}

void HeightGrid(Mesh& mesh, float half, int n, const std::function<float(float, float)>& heightAt, float tile) {
  const float step = 2 * half / float(n);
  const std::uint32_t first = std::uint32_t(mesh.vertices.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const float x = -half + step * float(i), z = -half + step * float(j);
      // Height differences across one step, centred on the vertex. At the border this samples half
      // a step outside the grid, so heightAt must accept up to half + step / 2: 10.5 for half 10
      // and n 20.
      const float dx = heightAt(x + step * 0.5f, z) - heightAt(x - step * 0.5f, z);
      const float dz = heightAt(x, z + step * 0.5f) - heightAt(x, z - step * 0.5f);
      mesh.Add({{x, heightAt(x, z), z}, Unit({-dx, step, -dz}), x / tile, z / tile});
    }
  const auto at = [&](int i, int j) { return first + std::uint32_t(j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) mesh.Quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), {0, 1, 0});
}

void Lump(Mesh& mesh, Vec3 centre, float radius, float rough, float squash, std::uint32_t seed, int rings) {
  const int segments = rings * 2;
  const std::uint32_t first = std::uint32_t(mesh.vertices.size());
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i <= segments; ++i) {
      const float lat = Pi * float(j) / float(rings), lon = 2 * Pi * float(i % segments) / float(segments);
      const Vec3 d{std::sin(lat) * std::cos(lon), std::cos(lat), std::sin(lat) * std::sin(lon)};
      // Noise over the sphere, the same at the seam (i = 0 and i = segments).
      const float bump = Fbm(float(i % segments) / float(segments), float(j) / float(rings) * 0.5f, 4, 3, seed);
      // A bump of 0.5 keeps the plain radius; 0 and 1 give radius * (1 - rough) and radius * (1 +
      // rough).
      const float r = radius * (1 + rough * (2 * bump - 1));
      // The normal is that of the smooth squashed ball, without the bumps, and squash must not be
      // 0. The seam's vertices are doubled because u is 0 on one side and 2 on the other.
      mesh.Add({{centre.x + d.x * r, centre.y + d.y * r * squash, centre.z + d.z * r},
                Unit({d.x, d.y / squash, d.z}),
                float(i) / float(segments) * 2,
                float(j) / float(rings)});
    }
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const std::uint32_t a = first + std::uint32_t(j * (segments + 1) + i);
      const std::uint32_t b = a + 1, c = a + std::uint32_t(segments + 1), d = c + 1;
      const auto out = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        const Vec3 p = mesh.vertices[x].position, q = mesh.vertices[y].position, w = mesh.vertices[z].position;
        return Vec3{(p.x + q.x + w.x) / 3 - centre.x, (p.y + q.y + w.y) / 3 - centre.y, (p.z + q.z + w.z) / 3 - centre.z};
      };
      // At the first row a and b both lie on the axis, at the last row c and d do, so each segment
      // gets one triangle there instead of two.
      if (j > 0) mesh.Triangle(a, b, c, out(a, b, c));
      if (j + 1 < rings) mesh.Triangle(b, d, c, out(b, d, c));
    }
}

}  // namespace korvane::assetgen
