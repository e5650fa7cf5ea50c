/*
 * Builds triangle meshes from simple shapes (turned profiles, extruded outlines, boxes, slabs) and
 * saves them as text .x files through D3DX. The shape functions append to a shared Mesh: they add
 * vertices with normals and texture coordinates, then pass triangles with a wanted direction to
 * Mesh::Triangle, which settles the winding. Because they append, several shapes can go into one
 * mesh, and Pose can move the part added last. SaveMesh comes at the end and copies the vertices,
 * indices and attributes into a D3DX mesh made on a null device.
 */
#include "tools/assetgen/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/xmesh_load.h"
#include "tools/assetgen/files.h"

namespace korvane::assetgen {

namespace {

using d3d9::DWORD;
using d3d9::HRESULT;
using d3d9::FAILED;
using d3d9::TRUE;

constexpr float Pi = 3.14159265358979f;

Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of length zero comes back unchanged instead of being divided by zero.
Vec3 Normalized(Vec3 a) {
  float len = std::sqrt(Dot(a, a));
  return len > 0 ? Vec3{a.x / len, a.y / len, a.z / len} : a;
}

// The device D3DX needs to hold meshes: a null one, made once.
d3d9::IDirect3DDevice9* NullDevice() {
  // Runs once, on the first call, and the result is kept for the rest of the program; a failure is
  // kept as well, as null. The backend has to be chosen before Direct3DCreate9. The 16 by 16 back
  // buffer is a formality, since nothing is drawn.
  static d3d9::IDirect3DDevice9* device = [] {
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::IDirect3D9* d3d = d3d9::Direct3DCreate9(d3d9::D3D_SDK_VERSION);
    d3d9::D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = d3d9::D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = d3d9::D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    d3d9::IDirect3DDevice9* made = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(d3d9::D3DADAPTER_DEFAULT, d3d9::D3DDEVTYPE_HAL, nullptr,
                                         d3d9::D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &made)))
      made = nullptr;
    return made;
  }();
  return device;
}

}  // namespace

std::uint32_t Mesh::Add(const MeshVertex& v) {
  vertices.push_back(v);
  return std::uint32_t(vertices.size() - 1);
}

// Only the direction of `wanted` matters, not its length, so callers can pass a sum of normals.
// For (0,0,0), (1,0,0), (0,0,1) the cross product is (0,-1,0); if up is wanted, b and c are
// swapped.
void Mesh::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 wanted) {
  Vec3 pa = vertices[a].position, pb = vertices[b].position, pc = vertices[c].position;
  // In a left-handed system the clockwise front of (a, b, c) faces along (b - a) x (c - a).
  if (Dot(Cross(Sub(pb, pa), Sub(pc, pa)), wanted) < 0) std::swap(b, c);
  indices.insert(indices.end(), {a, b, c});
  // One entry per triangle, taken from the mesh's current attribute, so that must be set before a
  // shape is added. SaveMesh relies on there being as many attributes as faces.
  attributes.push_back(attribute);
}

// The corners must go round the quad in order, either way, because it is split along the line from
// a to c.
void Mesh::Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, Vec3 wanted) {
  Triangle(a, b, c, wanted);
  Triangle(a, c, d, wanted);
}

// Adds the points after the start of the arc; the start itself is left out, so the profile should
// already end there. `steps` must be at least 1 to add anything.
void AddArc(Profile& profile, float centreR, float centreY, float rx, float ry, float fromDegrees, float toDegrees,
            int steps) {
  for (int i = 1; i <= steps; ++i) {
    float a = (fromDegrees + (toDegrees - fromDegrees) * float(i) / float(steps)) * Pi / 180.0f;
    // Lathe takes a point for one on the axis only if r <= 0. The cosine of 90 degrees in floats
    // is not exactly 0, so tiny and negative radii are set to 0 here.
    float r = centreR + rx * std::cos(a);
    profile.push_back({r < 1e-3f ? 0.0f : r, centreY + ry * std::sin(a), false});
  }
}

// Turns the profile about the y axis. It needs at least two points and should run from bottom to
// top: that makes the piece normals point outward and gives an axis point at the start a downward
// normal, one at the end an upward one. Each piece gets two rings of its own, so a sharp point can
// carry a different normal on either side.
void Lathe(Mesh& mesh, const Profile& profile, int segments, Vec3 offset) {
  // Profile normals (r, y) of each piece of the profile, pointing out of the solid.
  std::vector<std::pair<float, float>> pieceNormal(profile.size() - 1);
  std::vector<float> arc(profile.size(), 0.0f);
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    float dr = profile[k + 1].r - profile[k].r, dy = profile[k + 1].y - profile[k].y;
    float len = std::hypot(dr, dy);
    // The piece's direction turned by a quarter: a piece going straight up, (0, 1), gets the
    // normal (1, 0), away from the axis. A piece of length zero gets no normal and is skipped
    // below.
    pieceNormal[k] = len > 0 ? std::make_pair(dy / len, -dr / len) : std::make_pair(0.0f, 0.0f);
    arc[k + 1] = arc[k] + len;
  }
  // If this is 0, all pieces have length zero and are skipped, so the division for v is not
  // reached.
  const float total = arc.back();
  // Normal at point j on piece k (j = k or k + 1).
  auto normalAt = [&](std::size_t j, std::size_t k) {
    const ProfilePoint& p = profile[j];
    if (p.r <= 0) return std::make_pair(0.0f, j == 0 ? -1.0f : 1.0f);
    // For k = 0 the subtraction wraps round, but hasOther is then false and the index is not used.
    std::size_t other = j == k ? k - 1 : k + 1;  // the piece on the point's other side
    bool hasOther = j == k ? k > 0 : k + 1 < pieceNormal.size();
    if (p.sharp || !hasOther) return pieceNormal[k];
    float nr = pieceNormal[k].first + pieceNormal[other].first;
    float ny = pieceNormal[k].second + pieceNormal[other].second;
    float len = std::hypot(nr, ny);
    return len > 0 ? std::make_pair(nr / len, ny / len) : pieceNormal[k];
  };
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    if (arc[k + 1] == arc[k]) continue;
    std::uint32_t ring[2];
    for (int end = 0; end < 2; ++end) {
      std::size_t j = k + std::size_t(end);
      auto [nr, ny] = normalAt(j, k);
      ring[end] = std::uint32_t(mesh.vertices.size());
      // One vertex more than there are segments: the seam needs both u = 0 and u = 1. The
      // remainder in the angle puts both at exactly the same place, so no crack opens.
      for (int i = 0; i <= segments; ++i) {
        float a = 2 * Pi * float(i % segments) / float(segments);
        float c = std::cos(a), s = std::sin(a);
        MeshVertex v;
        v.position = {profile[j].r * c + offset.x, profile[j].y + offset.y, profile[j].r * s + offset.z};
        v.normal = {nr * c, ny, nr * s};
        v.u = float(i) / float(segments);
        v.v = 1.0f - arc[j] / total;
        mesh.Add(v);
      }
    }
    bool startOnAxis = profile[k].r <= 0, endOnAxis = profile[k + 1].r <= 0;
    for (int i = 0; i < segments; ++i) {
      std::uint32_t a0 = ring[0] + std::uint32_t(i), a1 = a0 + 1;
      std::uint32_t b0 = ring[1] + std::uint32_t(i), b1 = b0 + 1;
      auto wanted = [&](std::uint32_t x, std::uint32_t y, std::uint32_t z) {
        return Add(Add(mesh.vertices[x].normal, mesh.vertices[y].normal), mesh.vertices[z].normal);
      };
      // A piece along the axis has no surface. A piece that touches the axis at one end needs one
      // triangle per segment, as the second would have no area.
      if (startOnAxis && endOnAxis) continue;
      if (startOnAxis) {
        mesh.Triangle(a0, b0, b1, wanted(a0, b0, b1));
      } else if (endOnAxis) {
        mesh.Triangle(a0, b0, a1, wanted(a0, b0, a1));
      } else {
        mesh.Triangle(a0, b0, a1, wanted(a0, b0, a1));
        mesh.Triangle(a1, b0, b1, wanted(a1, b0, b1));
      }
    }
  }
}

namespace {

// The shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The
// unit square (0,0), (1,0), (1,1), (0,1) gives 1.
float SignedArea(const std::vector<std::pair<float, float>>& p) {
  float area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % p.size()];
    area += a.first * b.second - b.first * a.second;
  }
  return area / 2;
}

// Ear clipping of a counter-clockwise simple polygon: triangles as index triples.
std::vector<std::array<std::size_t, 3>> Triangulate(const std::vector<std::pair<float, float>>& p) {
  // Holds the indices of the corners not yet cut off. Each ear removes one, so a simple polygon of
  // n points ends up as n - 2 triangles.
  std::vector<std::size_t> left(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) left[i] = i;
  auto cross = [&](std::size_t a, std::size_t b, std::size_t c) {
    return (p[b].first - p[a].first) * (p[c].second - p[a].second) -
           (p[b].second - p[a].second) * (p[c].first - p[a].first);
  };
  std::vector<std::array<std::size_t, 3>> out;
  while (left.size() > 3) {
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      std::size_t a = left[(i + left.size() - 1) % left.size()], b = left[i], c = left[(i + 1) % left.size()];
      if (cross(a, b, c) <= 0) continue;  // reflex corner
      bool inside = false;
      for (std::size_t q : left) {
        if (q == a || q == b || q == c) continue;
        // Points on the edge count as inside too, so an ear that another corner touches is not
        // cut.
        if (cross(a, b, q) >= 0 && cross(b, c, q) >= 0 && cross(c, a, q) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.push_back({a, b, c});
      // The neighbours' angles have changed, so the search starts again from the front after each
      // cut.
      left.erase(left.begin() + std::ptrdiff_t(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not a simple polygon: leave the rest open rather than loop
  }
  if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
  return out;
}

}  // namespace

// Draws a closed Catmull-Rom curve through the points, which must not be empty, and returns
// `count` points evenly spaced along it. The first is points[0]; the others need not fall on given
// points.
std::vector<std::pair<float, float>> SmoothOutline(const std::vector<std::pair<float, float>>& points, int count) {
  const std::size_t n = points.size();
  // The curve finely sampled first, then walked at even steps of its length.
  constexpr int fine = 16;
  std::vector<std::pair<float, float>> dense;
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p0 = points[(i + n - 1) % n];
    const auto& p1 = points[i];
    const auto& p2 = points[(i + 1) % n];
    const auto& p3 = points[(i + 2) % n];
    for (int k = 0; k < fine; ++k) {
      float t = float(k) / fine, t2 = t * t, t3 = t2 * t;
      auto blend = [&](float a, float b, float c, float d) {
        // At t = 0 this is exactly b, and at t = 1 exactly c, so the curve passes through the
        // given points.
        return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (3 * b - a - 3 * c + d) * t3);
      };
      dense.push_back({blend(p0.first, p1.first, p2.first, p3.first),
                       blend(p0.second, p1.second, p2.second, p3.second)});
    }
  }
  // One entry more than there are samples: the last one includes the way back to the start and is
  // the length of the whole closed curve.
  std::vector<float> along(dense.size() + 1, 0.0f);
  for (std::size_t i = 0; i < dense.size(); ++i) {
    const auto& a = dense[i];
    const auto& b = dense[(i + 1) % dense.size()];
    along[i + 1] = along[i] + std::hypot(b.first - a.first, b.second - a.second);
  }
  std::vector<std::pair<float, float>> out;
  std::size_t k = 0;
  for (int i = 0; i < count; ++i) {
    // Stays below the full length, so the end point, which is the first point again, is not
    // repeated. On a curve 400 long, a count of 4 gives 0, 100, 200 and 300. As s only grows, k
    // never has to go back.
    float s = along.back() * float(i) / float(count);
    while (along[k + 1] < s) ++k;
    float t = along[k + 1] > along[k] ? (s - along[k]) / (along[k + 1] - along[k]) : 0.0f;
    const auto& a = dense[k];
    const auto& b = dense[(k + 1) % dense.size()];
    out.push_back({a.first + (b.first - a.first) * t, a.second + (b.second - a.second) * t});
  }
  return out;
}

// Makes a solid of varying thickness from an outline in (z, y): a rounded rim made of rings, then
// two flat sides. Neighbouring outline points must differ, since edge lengths are divided by, and
// bevelSteps must be at least 1. Either direction of the outline will do.
void Extrude(Mesh& mesh, const std::vector<std::pair<float, float>>& outlineZY,
             const std::function<float(float z, float y)>& halfWidth, float bevel, int bevelSteps) {
  std::vector<std::pair<float, float>> p = outlineZY;
  if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
  const std::size_t n = p.size();
  // Each outline point's outside direction (the mean of its two edges'; counter-clockwise in
  // (z, y) the outside of edge (dz, dy) is (dy, -dz)) and how far it moves per unit of inset.
  std::vector<std::pair<float, float>> outside(n);
  std::vector<float> miter(n);
  auto edgeOutside = [&](std::size_t i, std::size_t j) {
    float dz = p[j].first - p[i].first, dy = p[j].second - p[i].second;
    float len = std::hypot(dz, dy);
    return std::make_pair(dy / len, -dz / len);
  };
  for (std::size_t i = 0; i < n; ++i) {
    auto before = edgeOutside((i + n - 1) % n, i), after = edgeOutside(i, (i + 1) % n);
    float oz = before.first + after.first, oy = before.second + after.second;
    float len = std::hypot(oz, oy);
    outside[i] = len > 0 ? std::make_pair(oz / len, oy / len) : after;
    // Keeps the inset edges parallel to the old ones. At a right angle the corner's direction is
    // 45 degrees off each edge, so the point moves 1 / 0.707 = 1.41 times the inset. The floor of
    // 0.7 limits this to about 1.43, or sharp corners would shoot far inward.
    miter[i] = 1.0f / std::max(0.7f, outside[i].first * after.first + outside[i].second * after.second);
  }
  // A point of the rim: outline point i on one side, `angle` along the quarter circle from the
  // rim's middle band (0) to the flat side (pi / 2).
  auto rim = [&](std::size_t i, float side, float angle) {
    float inset = bevel * (1 - std::cos(angle)) * miter[i];
    float z = p[i].first - outside[i].first * inset, y = p[i].second - outside[i].second * inset;
    // Leaves at least 0.5 between the middle plane and the start of the bevel, so the two sides
    // cannot meet or cross where the width function gets small.
    float w = std::max(halfWidth(z, y), bevel + 0.5f);
    MeshVertex v;
    v.position = {side * (w - bevel + bevel * std::sin(angle)), y, z};
    v.normal = Normalized({side * std::sin(angle), outside[i].second * std::cos(angle),
                           outside[i].first * std::cos(angle)});
    return v;
  };
  // Rings of the rim from the -x side's flat edge round to the +x side's.
  std::vector<std::pair<float, float>> rings;  // side, angle
  // With bevelSteps = 3 the angles run 90, 60, 30, 0 on the -x side, then 0, 30, 60, 90 on the +x
  // side. The two rings at 0 bound the flat band in the middle.
  for (int k = bevelSteps; k >= 0; --k) rings.push_back({-1.0f, Pi / 2 * float(k) / float(bevelSteps)});
  for (int k = 0; k <= bevelSteps; ++k) rings.push_back({1.0f, Pi / 2 * float(k) / float(bevelSteps)});
  std::vector<float> along(n + 1, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& b = p[(i + 1) % n];
    along[i + 1] = along[i] + std::hypot(b.first - p[i].first, b.second - p[i].second);
  }
  const std::uint32_t first = std::uint32_t(mesh.vertices.size());
  const std::uint32_t perRing = std::uint32_t(n + 1);  // the seam's point twice, for the texture
  for (std::size_t r = 0; r < rings.size(); ++r)
    for (std::size_t i = 0; i <= n; ++i) {
      MeshVertex v = rim(i % n, rings[r].first, rings[r].second);
      v.u = along[i] / 100.0f;
      v.v = float(r) / float(rings.size() - 1);
      mesh.Add(v);
    }
  for (std::uint32_t r = 0; r + 1 < rings.size(); ++r)
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t a = first + r * perRing + i, b = a + 1, c = b + perRing, d = a + perRing;
      Vec3 wanted = Add(Add(mesh.vertices[a].normal, mesh.vertices[b].normal),
                        Add(mesh.vertices[c].normal, mesh.vertices[d].normal));
      mesh.Quad(a, b, c, d, wanted);
    }
  // The flat sides inside the rim: the inset outline, triangulated.
  std::vector<std::pair<float, float>> inner(n);
  // The rim's z and y do not depend on the side, so one triangulation serves both sides.
  for (std::size_t i = 0; i < n; ++i) {
    Vec3 q = rim(i, 1.0f, Pi / 2).position;
    inner[i] = {q.z, q.y};
  }
  auto triangles = Triangulate(inner);
  for (float side : {-1.0f, 1.0f}) {
    // The sides get vertices of their own, at the same places as the last rim rings, because their
    // normals and texture coordinates differ.
    std::uint32_t start = std::uint32_t(mesh.vertices.size());
    for (std::size_t i = 0; i < n; ++i) {
      // The side's normal leans with the width: (1, -dw/dy, -dw/dz) on the +x side.
      const float e = 1.0f;
      float z = inner[i].first, y = inner[i].second;
      float dwdy = (halfWidth(z, y + e) - halfWidth(z, y - e)) / (2 * e);
      float dwdz = (halfWidth(z + e, y) - halfWidth(z - e, y)) / (2 * e);
      MeshVertex v = rim(i, side, Pi / 2);
      v.normal = Normalized({side, -dwdy, -dwdz});
      v.u = z / 100.0f;
      v.v = y / 100.0f;
      mesh.Add(v);
    }
    for (const auto& t : triangles)
      mesh.Triangle(start + std::uint32_t(t[0]), start + std::uint32_t(t[1]), start + std::uint32_t(t[2]),
                    {side, 0, 0});
  }
}

// Changes only the vertices from `first` on, so note the vertex count before adding the shape to
// be posed. The order is scale, turn about x, turn about z, move. Indices are left alone, so a
// mirroring scale would turn the faces inside out.
void Pose(Mesh& mesh, std::uint32_t first, Vec3 scale, float turnX, float turnZ, Vec3 move) {
  const float cx = std::cos(turnX), sx = std::sin(turnX), cz = std::cos(turnZ), sz = std::sin(turnZ);
  auto turn = [&](Vec3 v) {
    Vec3 a{v.x, v.y * cx - v.z * sx, v.y * sx + v.z * cx};
    return Vec3{a.x * cz - a.y * sz, a.x * sz + a.y * cz, a.z};
  };
  for (std::size_t i = first; i < mesh.vertices.size(); ++i) {
    MeshVertex& v = mesh.vertices[i];
    v.position = Add(turn({v.position.x * scale.x, v.position.y * scale.y, v.position.z * scale.z}), move);
    // Normals are divided by the scale to stay square to a stretched surface, so no factor may be
    // 0. With scale (2, 1, 1) the normal (0.71, 0.71, 0) becomes about (0.45, 0.89, 0).
    v.normal = Normalized(turn({v.normal.x / scale.x, v.normal.y / scale.y, v.normal.z / scale.z}));
  }
}

// Each face gets four vertices of its own, 24 in all, so the edges stay sharp and the texture
// covers each face once. The yaw turns the box about its own centre.
void Box(Mesh& mesh, Vec3 centre, Vec3 half, float yaw) {
  float c = std::cos(yaw), s = std::sin(yaw);
  auto turn = [&](Vec3 v) { return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c}; };
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {-1.0f, 1.0f}) {
      Vec3 n{axes[axis].x * side, axes[axis].y * side, axes[axis].z * side};
      // The two directions across this face.
      Vec3 e1 = axes[(axis + 1) % 3], e2 = axes[(axis + 2) % 3];
      std::uint32_t first = std::uint32_t(mesh.vertices.size());
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& k : corners) {
        Vec3 local{n.x * half.x + (e1.x * k[0] + e2.x * k[1]) * half.x,
                   n.y * half.y + (e1.y * k[0] + e2.y * k[1]) * half.y,
                   n.z * half.z + (e1.z * k[0] + e2.z * k[1]) * half.z};
        mesh.Add({Add(centre, turn(local)), turn(n), 0.5f + 0.5f * k[0], 0.5f - 0.5f * k[1]});
      }
      mesh.Quad(first, first + 1, first + 2, first + 3, turn(n));
    }
}

// Stacks rectangular rings, listed from bottom to top, into a solid with sloping sides and closes
// it with the first and last ring. There must be at least one ring.
void Slab(Mesh& mesh, const std::vector<SlabRing>& rings, float span) {
  auto corner = [&](const SlabRing& r, int i) {
    const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
    return Vec3{sx[i] * r.halfX, r.y, sz[i] * r.halfZ};
  };
  // Sides: -z, +x, +z, -x between corners i and i + 1.
  const Vec3 outward[4] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (std::size_t k = 0; k + 1 < rings.size(); ++k)
    for (int i = 0; i < 4; ++i) {
      Vec3 a = corner(rings[k], i), b = corner(rings[k], (i + 1) % 4);
      Vec3 c = corner(rings[k + 1], (i + 1) % 4), d = corner(rings[k + 1], i);
      Vec3 n = Normalized(Cross(Sub(b, a), Sub(d, a)));
      if (Dot(n, outward[i]) < 0) n = {-n.x, -n.y, -n.z};
      bool alongX = i % 2 == 0;
      auto uv = [&](Vec3 p, MeshVertex v) {
        // Texture coordinates come from the position, not the face, so the picture runs on across
        // rings. With a span of 10, x from -10 to 10 gives u from 0 to 1.
        v.u = ((alongX ? p.x : p.z) + span) / (2 * span);
        v.v = 1.0f - p.y / span;
        return v;
      };
      std::uint32_t first = std::uint32_t(mesh.vertices.size());
      for (Vec3 p : {a, b, c, d}) mesh.Add(uv(p, {p, n, 0, 0}));
      mesh.Quad(first, first + 1, first + 2, first + 3, n);
    }
  for (bool top : {false, true}) {
    const SlabRing& r = top ? rings.back() : rings.front();
    Vec3 n{0, top ? 1.0f : -1.0f, 0};
    std::uint32_t first = std::uint32_t(mesh.vertices.size());
    for (int i = 0; i < 4; ++i) {
      Vec3 p = corner(r, i);
      mesh.Add({p, n, (p.x + span) / (2 * span), (span - p.z) / (2 * span)});
    }
    mesh.Quad(first, first + 1, first + 2, first + 3, n);
  }
}

void SaveMesh(const std::filesystem::path& root, const std::string& relative, const Mesh& mesh,
              const std::vector<MeshMaterial>& materials) {
  std::filesystem::path path = root / relative;
  // Throws, so nothing after a call to it runs.
  auto fail = [&](const std::string& why) { throw WriteError(path.string() + ": " + why); };
  d3d9::IDirect3DDevice9* device = NullDevice();
  if (!device) fail("no device for D3DX meshes");
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) fail(ec.message());

  const DWORD fvf = d3d9::D3DFVF_XYZ | d3d9::D3DFVF_NORMAL | d3d9::D3DFVF_TEX1;
  const DWORD faces = DWORD(mesh.indices.size() / 3), count = DWORD(mesh.vertices.size());
  // 16-bit indices reach no further than this; larger meshes need the 32-bit flag, and the index
  // loop below must write the matching type.
  const bool wide = count > 65535;
  d3dx9::ID3DXMesh* out = nullptr;
  if (FAILED(d3dx9::D3DXCreateMeshFVF(faces, count, d3dx9::D3DXMESH_SYSTEMMEM | (wide ? d3dx9::D3DXMESH_32BIT : 0),
                                      fvf, device, &out)))
    fail("D3DX cannot make the mesh");
  // Must match the fvf field by field: position, normal, one pair of texture coordinates, eight
  // floats in all.
  struct FileVertex {
    float x, y, z, nx, ny, nz, u, v;
  };
  void* data = nullptr;
  out->LockVertexBuffer(0, &data);
  auto* vertices = static_cast<FileVertex*>(data);
  for (DWORD i = 0; i < count; ++i) {
    const MeshVertex& m = mesh.vertices[i];
    vertices[i] = {m.position.x, m.position.y, m.position.z, m.normal.x, m.normal.y, m.normal.z, m.u, m.v};
  }
  out->UnlockVertexBuffer();
  out->LockIndexBuffer(0, &data);
  for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
    if (wide) static_cast<std::uint32_t*>(data)[i] = mesh.indices[i];
    else static_cast<std::uint16_t*>(data)[i] = std::uint16_t(mesh.indices[i]);
  }
  out->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  out->LockAttributeBuffer(0, &attributes);
  std::copy(mesh.attributes.begin(), mesh.attributes.end(), attributes);
  out->UnlockAttributeBuffer();

  std::vector<d3dx9::D3DXMATERIAL> list(materials.size());
  // D3DX takes a pointer to writable characters, so the names are copied. The vector has its full
  // size from the start and outlives the save call, so the pointers stay good.
  std::vector<std::string> names(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) {
    const MeshMaterial& m = materials[i];
    d3d9::D3DMATERIAL9& d = list[i].MatD3D;
    d.Diffuse = {m.r, m.g, m.b, 1};
    d.Ambient = {m.r, m.g, m.b, 1};
    d.Specular = {m.specular, m.specular, m.specular, 1};
    d.Emissive = {0, 0, 0, 1};
    d.Power = m.power;
    names[i] = m.texture;
    list[i].pTextureFilename = m.texture.empty() ? nullptr : names[i].data();
  }
  HRESULT hr = d3dx9::D3DXSaveMeshToX(path.string().c_str(), out, nullptr, list.data(), nullptr, DWORD(list.size()),
                                     d3dx9::D3DXF_FILEFORMAT_TEXT);
  // Released before the result is checked, so the mesh is freed when the failure throws as well.
  out->Release();
  if (FAILED(hr)) fail("the .x writer failed");
}

}  // namespace korvane::assetgen
