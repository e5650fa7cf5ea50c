// Mesh geometry on plain arrays: adjacency, welding, reordering, simplification, normals, rays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "platform/d3d9/d3d9types.h"
#include "platform/d3dx9/mesh_algorithms.h"

namespace korvane::d3dx9::meshops {
namespace {

// A closed sphere of position-only vertices: two poles and `rings` - 1 rings of `segments`.
MeshData SphereMesh(int rings, int segments) {
  // Gives 2 + (rings - 1) * segments vertices and 2 * segments * (rings - 1) faces; 40 rings of 52
  // make 2030 and 4056. The welding and simplifying code sees positions and nothing else.
  MeshData m;
  m.stride = 12;
  m.elements = {{0, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_POSITION, 0}};
  // Appends the raw bytes of three floats, which matches the 12-byte stride and the single
  // position element.
  auto add = [&](float x, float y, float z) {
    const float p[3] = {x, y, z};
    const auto* b = reinterpret_cast<const std::uint8_t*>(p);
    m.vertices.insert(m.vertices.end(), b, b + 12);
  };
  add(0, 1, 0);
  // Starts at 1 and stops before `rings` because at either end the ring would shrink to a pole,
  // which is added once as a single vertex.
  for (int r = 1; r < rings; ++r) {
    const float theta = 3.14159265f * float(r) / float(rings);
    for (int s = 0; s < segments; ++s) {
      const float phi = 2 * 3.14159265f * float(s) / float(segments);
      add(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    }
  }
  add(0, -1, 0);
  // Must be read straight after the south pole is added, since it is the last vertex.
  const std::uint32_t south = m.VertexCount() - 1;
  // The modulo joins the last segment to the first, so the seam shares vertices and the surface
  // closes. Index 0 is the north pole, hence the 1 in front.
  auto ring = [&](int r, int s) { return std::uint32_t(1 + (r - 1) * segments + (s % segments)); };
  // Adds one attribute for every three indices; the two arrays must stay in step.
  auto tri = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
    m.attributes.push_back(0);
  };
  // The two caps run through s in opposite directions so that both face outwards, like the pairs
  // of triangles between the rings.
  for (int s = 0; s < segments; ++s) {
    tri(0, ring(1, s + 1), ring(1, s));
    tri(south, ring(rings - 1, s), ring(rings - 1, s + 1));
    for (int r = 1; r < rings - 1; ++r) {
      tri(ring(r, s), ring(r, s + 1), ring(r + 1, s));
      tri(ring(r, s + 1), ring(r + 1, s + 1), ring(r + 1, s));
    }
  }
  return m;
}

// Closed and sound: every edge has a twin, and V - E + F = 2.
void ExpectClosedSurface(const MeshData& m) {
  // Adjacency has one entry per face edge, and kNone marks an edge without a neighbour. A failed
  // ASSERT leaves just this helper, and the calling test carries on.
  const std::vector<std::uint32_t> adjacency = Adjacency(m, 0.0f);
  for (std::uint32_t a : adjacency) ASSERT_NE(kNone, a) << "a hole";
  std::set<std::pair<std::uint32_t, std::uint32_t>> edges;
  // Counts the vertices that faces refer to, so a stray unused vertex would not upset V.
  std::set<std::uint32_t> used(m.indices.begin(), m.indices.end());
  for (std::uint32_t f = 0; f < m.FaceCount(); ++f)
    for (int k = 0; k < 3; ++k) {
      std::uint32_t a = m.indices[3 * f + k], b = m.indices[3 * f + (k + 1) % 3];
      // Storing the smaller index first makes the two directions of a shared edge one entry in the
      // set.
      edges.insert({std::min(a, b), std::max(a, b)});
    }
  // For the 40 by 52 sphere this is 2030 - 6084 + 4056 = 2. The sizes are cast to int so that the
  // difference can go negative without wrapping.
  EXPECT_EQ(2, int(used.size()) - int(edges.size()) + int(m.FaceCount()));
}

TEST(MeshAlgorithms, BoxAdjacencyAndWelding) {
  // Each of the six sides has its own four vertices and two triangles, because corners shared
  // between sides would need several normals.
  MeshData box = MakeBox(1, 1, 1);
  ASSERT_EQ(24u, box.VertexCount());
  ASSERT_EQ(12u, box.FaceCount());
  // Faces of a box meet across positions only: with epsilon 0 every edge finds its neighbour.
  for (std::uint32_t a : Adjacency(box, 0.0f)) EXPECT_NE(kNone, a);
  // Clockwise seen from outside: each face normal points away from the centre.
  for (std::uint32_t f = 0; f < 12; ++f) {
    const Vec3 p0 = box.Position(box.indices[3 * f]), p1 = box.Position(box.indices[3 * f + 1]),
               p2 = box.Position(box.indices[3 * f + 2]);
    const Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    // The box is centred on the origin, so the centre of a face also serves as the outward
    // direction to compare its normal with.
    const Vec3 c{(p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3};
    EXPECT_GT(n.x * c.x + n.y * c.y + n.z * c.z, 0.0f) << f;
  }

  MeshData all = box;
  // WeldAll merges vertices by position alone and leaves the 8 corners. The remap still has one
  // entry for each of the 24 vertices from before.
  std::vector<std::uint32_t> remap = Weld(all, WeldTolerances(), WeldAll);
  EXPECT_EQ(8u, all.VertexCount());
  EXPECT_EQ(24u, remap.size());
  EXPECT_TRUE(all.IndicesValid());
  // Without WELDALL the differing normals keep the faces apart.
  MeshData partial = box;
  Weld(partial, WeldTolerances(), WeldPartialMatches);
  EXPECT_EQ(24u, partial.VertexCount());
  // Normals within a loose tolerance count as equal.
  WeldTolerances loose;
  // Normals of sides that meet at a corner are at right angles and differ by 1 in two components,
  // a distance of about 1.41, which is below 2.
  loose.normal = 2.0f;
  MeshData relaxed = box;
  Weld(relaxed, loose, 0);
  EXPECT_EQ(8u, relaxed.VertexCount());
}

TEST(MeshAlgorithms, SimplifyingAClosedSphereKeepsItClosed) {
  MeshData sphere = SphereMesh(40, 52);
  ASSERT_GE(sphere.VertexCount(), 2000u);
  ExpectClosedSurface(sphere);
  // 2030 / 10 gives 203 vertices. The result may stop up to two above the target but must not fall
  // below it.
  const std::uint32_t target = sphere.VertexCount() / 10;
  MeshData small = Simplify(sphere, target);
  EXPECT_GE(small.VertexCount(), target);
  EXPECT_LE(small.VertexCount(), target + 2);
  ExpectClosedSurface(small);
  // Still round: every vertex stays near the unit sphere.
  for (std::uint32_t v = 0; v < small.VertexCount(); ++v) {
    const Vec3 p = small.Position(v);
    EXPECT_NEAR(1.0f, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.05f);
  }
  // A target above the vertex count changes nothing.
  EXPECT_EQ(sphere.VertexCount(), Simplify(sphere, 100000).VertexCount());
}

TEST(MeshAlgorithms, SimplifyingAnOpenGridKeepsItsBorder) {
  // A flat grid in y = 0 with 144 vertices and 11 * 11 cells of two triangles. Unlike the sphere
  // it has border edges with a face on one side only.
  MeshData grid;
  grid.stride = 12;
  grid.elements = {{0, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_POSITION, 0}};
  const int n = 12;
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const float p[3] = {float(x), 0, float(z)};
      const auto* b = reinterpret_cast<const std::uint8_t*>(p);
      grid.vertices.insert(grid.vertices.end(), b, b + 12);
    }
  for (int z = 0; z + 1 < n; ++z)
    for (int x = 0; x + 1 < n; ++x) {
      const std::uint32_t a = std::uint32_t(z * n + x);
      // Both triangles of a cell share the diagonal from a + 1 to a + n, which makes them
      // neighbours inside the cell.
      grid.indices.insert(grid.indices.end(), {a, a + n, a + 1, a + 1, a + n, a + n + 1});
      grid.attributes.insert(grid.attributes.end(), {0, 0});
    }
  MeshData small = Simplify(grid, 20);
  EXPECT_GE(small.VertexCount(), 20u);
  // The upper limit is far above the target because keeping the outline can stop the reduction
  // early.
  EXPECT_LT(small.VertexCount(), 60u);
  // The four corners survive and the area is unchanged.
  float area = 0;
  for (std::uint32_t f = 0; f < small.FaceCount(); ++f) {
    const Vec3 a = small.Position(small.indices[3 * f]), b = small.Position(small.indices[3 * f + 1]),
               c = small.Position(small.indices[3 * f + 2]);
    // Half the absolute cross product in the xz plane. Without the absolute value a folded-over
    // triangle would cancel out; with it, an overlap pushes the sum above 121.
    area += std::fabs((b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z)) / 2;
  }
  EXPECT_NEAR(float((n - 1) * (n - 1)), area, 1e-3f);
}

TEST(MeshAlgorithms, AttributeSortAndCacheOrderKeepEveryFace) {
  MeshData box = MakeBox(2, 2, 2);
  // Since 7 % 3 is 1 this deals out 0, 1, 2, 0, 1, 2 and so on: four faces per attribute, none
  // next to its own kind, so the sort has work to do.
  for (std::uint32_t f = 0; f < 12; ++f) box.attributes[f] = (f * 7) % 3;
  // Holds one key per face, made of its corner positions and attribute. The multiset ignores the
  // order of faces, while each key keeps the order of corners and so the winding.
  std::multiset<std::vector<std::uint32_t>> before;
  for (std::uint32_t f = 0; f < 12; ++f) {
    std::vector<std::uint32_t> key;
    for (int k = 0; k < 3; ++k) {
      const Vec3 p = box.Position(box.indices[3 * f + k]);
      // Coordinates are -1 or 1, so adding 5 gives the digits 4 or 6: corner (1, -1, 1) becomes
      // 646. Positions are used because vertex indices change when the mesh is reordered.
      key.push_back(std::uint32_t(int(p.x + 5) * 100 + int(p.y + 5) * 10 + int(p.z + 5)));
    }
    key.push_back(box.attributes[f]);
    before.insert(key);
  }
  std::vector<std::uint32_t> faceRemap, vertexRemap;
  // Reorders the box in place, so the first set of keys has to be taken before this call.
  Optimize(box, 0x07000000, faceRemap, vertexRemap);
  // The table must hold one range per attribute in ascending order, which shows that the faces of
  // each attribute now lie together.
  std::vector<AttributeRange> table = AttributeTable(box);
  ASSERT_EQ(3u, table.size());
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(i, table[i].attribId);
    EXPECT_EQ(4u, table[i].faceCount);
  }
  std::multiset<std::vector<std::uint32_t>> after;
  for (std::uint32_t f = 0; f < 12; ++f) {
    std::vector<std::uint32_t> key;
    for (int k = 0; k < 3; ++k) {
      const Vec3 p = box.Position(box.indices[3 * f + k]);
      key.push_back(std::uint32_t(int(p.x + 5) * 100 + int(p.y + 5) * 10 + int(p.z + 5)));
    }
    key.push_back(box.attributes[f]);
    after.insert(key);
  }
  EXPECT_EQ(before, after);
  EXPECT_EQ(12u, faceRemap.size());
  EXPECT_EQ(24u, vertexRemap.size());
}

TEST(MeshAlgorithms, RayHitsNearestFaceFromEitherSide) {
  MeshData box = MakeBox(1, 1, 1);
  // The x and y avoid the diagonals of the walls, where a ray could meet both triangles of a side
  // and add hits.
  std::vector<RayHit> hits = IntersectRay(box, {0.1f, 0.2f, -5}, {0, 0, 1});
  ASSERT_EQ(2u, hits.size());
  EXPECT_NEAR(4.5f, hits[0].distance, 1e-5f);
  EXPECT_NEAR(5.5f, hits[1].distance, 1e-5f);
  // The hit point rebuilt from U and V lies on the near face.
  const RayHit& h = hits[0];
  // h refers into hits, which is assigned anew further down, so it must not be used after that.
  const Vec3 p0 = box.Position(box.indices[3 * h.face]), p1 = box.Position(box.indices[3 * h.face + 1]),
             p2 = box.Position(box.indices[3 * h.face + 2]);
  EXPECT_NEAR(-0.5f, p0.z + h.u * (p1.z - p0.z) + h.v * (p2.z - p0.z), 1e-5f);
  EXPECT_NEAR(0.1f, p0.x + h.u * (p1.x - p0.x) + h.v * (p2.x - p0.x), 1e-5f);
  // From inside, the far wall is hit from behind.
  hits = IntersectRay(box, {0.1f, 0, 0.27f}, {0, 1, 0});
  // The opposite wall lies behind the origin, at a negative distance, and is not reported.
  ASSERT_EQ(1u, hits.size());
  EXPECT_NEAR(0.5f, hits[0].distance, 1e-5f);
  EXPECT_TRUE(IntersectRay(box, {3, 3, 3}, {1, 0, 0}).empty());
}

// The boxes of runs of faces spare faces, never hits: from outside, from inside and grazing, every
// ray meets the same faces (count, nearest, each hit) as when every face is tested; a face that
// names a vertex beyond the last leaves no boxes.
TEST(MeshAlgorithms, FaceBoxesGiveTheSameHitsAsEveryFace) {
  MeshData sphere = SphereMesh(24, 30);
  // The view points into the arrays of the sphere and owns nothing, so those vectors must neither
  // be resized nor destroyed while it is in use.
  FaceView view;
  view.vertices = sphere.vertices.data();
  view.vertexCount = sphere.VertexCount();
  view.stride = sphere.stride;
  view.indices32 = sphere.indices.data();
  view.faceCount = sphere.FaceCount();
  FaceBoxes boxes;
  ASSERT_TRUE(BuildFaceBoxes(view, boxes));
  // The division rounds up, so a last run with fewer faces still gets its own box.
  ASSERT_EQ(boxes.min.size(), (sphere.FaceCount() + kFacesPerBox - 1) / kFacesPerBox);
  // A fixed seed makes a failure repeatable on the same standard library; the distribution may
  // produce other values on another one.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-1.2f, 1.2f);
  int met = 0;
  for (int i = 0; i < 3000; ++i) {
    // A third from inside the sphere, the rest from outside towards a point near it.
    const float reach = i % 3 == 0 ? 0.5f : 4.0f;
    const Vec3 origin{spread(random) * reach, spread(random) * reach, spread(random) * reach};
    const Vec3 aim{spread(random), spread(random), spread(random)};
    const Vec3 direction{aim.x - origin.x, aim.y - origin.y, aim.z - origin.z};
    RayHit nearest, nearestBoxed;
    std::vector<RayHit> all, allBoxed;
    const std::uint32_t count = RayHits(view, origin, direction, nearest, &all);
    const std::uint32_t countBoxed = RayHits(view, origin, direction, nearestBoxed, &allBoxed, &boxes);
    ASSERT_EQ(count, countBoxed) << i;
    met += count > 0;
    if (count == 0) continue;
    // Exact equality is wanted: the boxes may skip faces but must not change the arithmetic or the
    // order of the hits.
    EXPECT_EQ(nearest.face, nearestBoxed.face) << i;
    EXPECT_EQ(nearest.distance, nearestBoxed.distance) << i;
    ASSERT_EQ(all.size(), allBoxed.size());
    for (std::size_t h = 0; h < all.size(); ++h) {
      EXPECT_EQ(all[h].face, allBoxed[h].face);
      EXPECT_EQ(all[h].u, allBoxed[h].u);
      EXPECT_EQ(all[h].v, allBoxed[h].v);
    }
  }
  // Guards against an empty pass: rays that miss skip the detailed comparison, so a good share
  // must hit.
  EXPECT_GT(met, 1500) << "most rays meet the sphere";
  // Valid indices end at VertexCount() - 1, so this is the first one out of range. It is written
  // in place and therefore visible through the view.
  sphere.indices[40] = sphere.VertexCount();
  EXPECT_FALSE(BuildFaceBoxes(view, boxes));
}

TEST(MeshAlgorithms, NormalsFollowTheFaces) {
  MeshData box = MakeBox(1, 1, 1);
  std::vector<std::uint8_t> original = box.vertices;
  // Clears the normal, which takes bytes 12 to 23 of each 24-byte vertex, and leaves the position
  // alone.
  for (std::uint32_t v = 0; v < 24; ++v) std::memset(&box.vertices[v * 24 + 12], 0, 12);
  ComputeNormals(box);
  // Compares bytes, so even a normal component of -0 instead of 0 would fail. It can match because
  // no vertex is shared between sides.
  EXPECT_EQ(original, box.vertices);
}

TEST(MeshAlgorithms, TangledMeshesComeOutSound) {
  // Loaded models are outside input: coincident points, repeated and degenerate faces,
  // non-manifold fans. Every step must keep indices in range and never loop.
  std::mt19937 random(2026);
  for (int round = 0; round < 60; ++round) {
    MeshData m;
    m.stride = 24;
    m.elements = {{0, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_POSITION, 0},
                  {12, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_NORMAL, 0}};
    // 3 to 62 vertices and 1 to 120 faces; the counts are small so that random indices often
    // collide.
    const std::uint32_t vertices = 3 + random() % 60, faces = 1 + random() % 120;
    for (std::uint32_t v = 0; v < vertices; ++v) {
      float f[6];
      // Four values per axis allow just 64 positions. The normals come from the same draw and are
      // not of unit length.
      for (int k = 0; k < 6; ++k) f[k] = float(random() % 4);  // a coarse grid: many coincide
      const auto* b = reinterpret_cast<const std::uint8_t*>(f);
      m.vertices.insert(m.vertices.end(), b, b + 24);
    }
    for (std::uint32_t f = 0; f < faces; ++f) {
      for (int k = 0; k < 3; ++k) m.indices.push_back(std::uint32_t(random() % vertices));
      m.attributes.push_back(std::uint32_t(random() % 3));
    }
    const std::vector<std::uint32_t> adjacency = Adjacency(m, 0.0f);
    for (std::uint32_t a : adjacency) ASSERT_TRUE(a == kNone || a < faces);
    // The adjacency was computed for m, so splitting starts from an unchanged copy with the same
    // face order.
    MeshData split = m;
    SplitBowties(split, adjacency);
    ASSERT_TRUE(split.IndicesValid());
    MeshData welded = split;
    // Alternates between both ways of welding, with WeldAll in the odd rounds.
    Weld(welded, WeldTolerances(), round % 2 ? WeldAll : WeldPartialMatches);
    ASSERT_TRUE(welded.IndicesValid());
    std::vector<std::uint32_t> faceRemap, vertexRemap;
    Optimize(welded, 0x07000000, faceRemap, vertexRemap);
    ASSERT_TRUE(welded.IndicesValid());
    // Splitting, welding and reordering may change the vertices but must keep every face,
    // degenerate ones included.
    ASSERT_EQ(faces, welded.FaceCount());
    // The + 1 lets the target equal the vertex count and keeps the divisor above zero; a target of
    // 0 can come up too.
    const std::uint32_t target = std::uint32_t(random() % (welded.VertexCount() + 1));
    MeshData small = Simplify(welded, target);
    ASSERT_TRUE(small.IndicesValid());
    ASSERT_EQ(small.FaceCount(), small.attributes.size());
    // Nothing is checked on these last two results; they have to get through whatever faces
    // remain, including none at all or ones without area.
    ComputeNormals(small);
    IntersectRay(small, {0.5f, 0.5f, -9}, {0, 0, 1});
  }
}

}  // namespace
}  // namespace korvane::d3dx9::meshops
