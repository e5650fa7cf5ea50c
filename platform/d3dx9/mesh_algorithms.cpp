/*
 * Works on indexed triangle meshes held as raw vertex bytes, 32-bit indices and one attribute per
 * face: it welds, splits, reorders and simplifies them, computes normals and tests rays. Vertices
 * are first grouped by position into representatives, and adjacency, welding and simplification
 * build on that grouping, so vertices that differ only in normal or texture coordinates still
 * count as one point. Steps that drop or renumber vertices pass a new -> old list to one shared
 * helper that rewrites vertices and indices together. The ray code reads a lighter face view and
 * can skip runs of faces by boxes, which must first have been built successfully from the same
 * faces.
 */
#include "platform/d3dx9/mesh_algorithms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <span>
#include <unordered_map>

#include "platform/d3d9/d3d9types.h"

namespace korvane::d3dx9::meshops {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

// Puts the smaller number in the high half, so both directions of an edge share one key: (7, 3)
// and (3, 7) both give 3 << 32 | 7. The Simplifier constructor takes the two ends back out of the
// key.
std::uint64_t EdgeKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return std::uint64_t(a) << 32 | b;
}

// Hash of a position snapped to a grid of `cell` (or its exact bits when cell is 0).
struct GridKey {
  std::int64_t x, y, z;
  bool operator==(const GridKey&) const = default;
};
// Different keys may share a hash. The map then tells them apart by GridKey's equality, so a
// collision costs time but cannot merge two cells.
struct GridHash {
  std::size_t operator()(const GridKey& k) const {
    return std::size_t(k.x * 73856093) ^ std::size_t(k.y * 19349663) ^ std::size_t(k.z * 83492791);
  }
};
std::int64_t Snap(float v, float cell) {
  if (cell <= 0) {
    v += 0.0f;  // -0 and +0 meet
    std::int32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
  }
  return std::int64_t(std::floor(double(v) / cell));
}

// Usages without a tolerance of their own get 0, which for floats means equal values. A colour
// with any usage index other than 0 takes the specular tolerance, and texture coordinates past the
// eighth set must match exactly.
float ToleranceFor(const Element& e, const WeldTolerances& t) {
  using namespace d3d9;
  switch (e.usage) {
    case D3DDECLUSAGE_BLENDWEIGHT: return t.blendWeights;
    case D3DDECLUSAGE_NORMAL: return t.normal;
    case D3DDECLUSAGE_PSIZE: return t.pointSize;
    case D3DDECLUSAGE_COLOR: return e.usageIndex == 0 ? t.diffuse : t.specular;
    case D3DDECLUSAGE_TEXCOORD: return e.usageIndex < 8 ? t.texcoord[e.usageIndex] : 0.0f;
    case D3DDECLUSAGE_TANGENT: return t.tangent;
    case D3DDECLUSAGE_BINORMAL: return t.binormal;
    case D3DDECLUSAGE_TESSFACTOR: return t.tessFactor;
    default: return 0.0f;
  }
}

// Whether one component of two vertices agrees within the tolerance.
bool ComponentMatches(const Element& e, const std::uint8_t* a, const std::uint8_t* b, float tol) {
  using namespace d3d9;
  const std::uint32_t size = DeclTypeSize(e.type);
  // The four float types come first in the D3D9 enumeration, so this one test covers them and size
  // / 4 is their number of floats.
  if (e.type <= D3DDECLTYPE_FLOAT4) {
    for (std::uint32_t k = 0; k < size / 4; ++k) {
      float fa, fb;
      std::memcpy(&fa, a + e.offset + 4 * k, 4);
      std::memcpy(&fb, b + e.offset + 4 * k, 4);
      // Written as a negated <= so that a NaN on either side counts as a mismatch; a plain > would
      // let it through as a match.
      if (!(std::fabs(fa - fb) <= tol)) return false;
    }
    return true;
  }
  // Byte channels are compared as fractions of 255, so tolerances mean the same as for float
  // colours: bytes 100 and 102 differ by about 0.0078.
  if (e.type == D3DDECLTYPE_D3DCOLOR || e.type == D3DDECLTYPE_UBYTE4N) {
    for (std::uint32_t k = 0; k < 4; ++k)
      if (std::fabs(float(a[e.offset + k]) - float(b[e.offset + k])) / 255.0f > tol) return false;
    return true;
  }
  // The remaining types ignore the tolerance and must agree byte for byte.
  return std::memcmp(a + e.offset, b + e.offset, size) == 0;
}

// Keeps the vertices listed in `order` (new -> old), renumbering the indices; vertices not listed
// must not be referenced.
void ReorderVertices(MeshData& mesh, const std::vector<std::uint32_t>& order) {
  // Inverts `order` to renumber the indices: with three vertices and order {2, 0}, newIndex
  // becomes {1, kNone, 0}. An index to the dropped vertex 1 would turn into kNone, hence the
  // precondition above.
  std::vector<std::uint32_t> newIndex(mesh.VertexCount(), kNone);
  std::vector<std::uint8_t> vertices(order.size() * mesh.stride);
  for (std::size_t n = 0; n < order.size(); ++n) {
    newIndex[order[n]] = std::uint32_t(n);
    std::memcpy(&vertices[n * mesh.stride], &mesh.vertices[std::size_t(order[n]) * mesh.stride], mesh.stride);
  }
  for (std::uint32_t& i : mesh.indices) i = newIndex[i];
  mesh.vertices = std::move(vertices);
}

// For each vertex the corners that use it (corner = 3 * face + k), in ascending order: one array
// for all, not a vector each (a mesh's load builds these for thousands of vertices).
class CornerLists {
 public:
  // A counting sort: count the corners of each vertex, sum the counts into start offsets, then
  // drop each corner into its slot. Indices {0, 1, 2, 0, 2, 3} give start_ {0, 2, 3, 5, 6}, so
  // vertex 0 owns corners 0 and 3 and vertex 2 owns 2 and 4. Every index must be below
  // vertexCount.
  CornerLists(const std::vector<std::uint32_t>& indices, std::uint32_t vertexCount)
      : start_(std::size_t(vertexCount) + 1, 0), corners_(indices.size()) {
    for (std::uint32_t i : indices) ++start_[std::size_t(i) + 1];
    for (std::uint32_t v = 0; v < vertexCount; ++v) start_[v + 1] += start_[v];
    std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
    for (std::uint32_t c = 0; c < indices.size(); ++c) corners_[next[indices[c]]++] = c;
  }
  // The span points into this object and must not outlive it. It shows the indices as they were at
  // construction; later edits to the mesh do not reach it.
  std::span<const std::uint32_t> Of(std::uint32_t v) const {
    return {corners_.data() + start_[v], start_[v + 1] - start_[v]};
  }

 private:
  std::vector<std::uint32_t> start_, corners_;
};

}  // namespace

Vec3 MeshData::Position(std::uint32_t v) const {
  Vec3 p;
  if (positionOffset + sizeof p > stride) return p;  // a layout without room for a position
  // Copied bytewise because a vertex is a run of raw bytes with any stride and offset, so the
  // floats need not be aligned.
  std::memcpy(&p, &vertices[std::size_t(v) * stride + positionOffset], sizeof p);
  return p;
}

void MeshData::SetPosition(std::uint32_t v, const Vec3& p) {
  if (positionOffset + sizeof p > stride) return;
  std::memcpy(&vertices[std::size_t(v) * stride + positionOffset], &p, sizeof p);
}

// Gives the byte offset of the first matching element within a vertex, or -1 when the layout has
// none.
int MeshData::Find(std::uint8_t usage, std::uint8_t usageIndex) const {
  for (const Element& e : elements)
    if (e.usage == usage && e.usageIndex == usageIndex) return e.offset;
  return -1;
}

bool MeshData::IndicesValid() const {
  const std::uint32_t n = VertexCount();
  return std::all_of(indices.begin(), indices.end(), [n](std::uint32_t i) { return i < n; });
}

// ---- Point representatives and adjacency

std::vector<std::uint32_t> PointReps(const MeshData& mesh, float epsilon) {
  // Each vertex is compared only with earlier ones, already in the grid, and takes over the
  // representative of the first match, so reps[v] <= v and a representative represents itself.
  // Matches chain: with epsilon 1 and x at 0, 0.8 and 1.6, the third matches the second and so
  // gets representative 0, although it lies 1.6 away from it.
  const std::uint32_t n = mesh.VertexCount();
  std::vector<std::uint32_t> reps(n);
  const float cell = epsilon > 0 ? epsilon : 0;
  std::unordered_map<GridKey, std::vector<std::uint32_t>, GridHash> grid;
  for (std::uint32_t v = 0; v < n; ++v) {
    const Vec3 p = mesh.Position(v);
    const GridKey key{Snap(p.x, cell), Snap(p.y, cell), Snap(p.z, cell)};
    reps[v] = v;
    // Cells are as wide as epsilon, so a match lies at most one cell away on each axis and 27
    // cells suffice. For exact matching equal positions share one key, and the own cell is enough.
    const int reach = cell > 0 ? 1 : 0;
    for (int dx = -reach; dx <= reach && reps[v] == v; ++dx)
      for (int dy = -reach; dy <= reach && reps[v] == v; ++dy)
        for (int dz = -reach; dz <= reach && reps[v] == v; ++dz) {
          auto it = grid.find({key.x + dx, key.y + dy, key.z + dz});
          if (it == grid.end()) continue;
          for (std::uint32_t w : it->second) {
            const Vec3 q = mesh.Position(w);
            // The cells only narrow the search; this decides. With a negative epsilon no pair
            // passes, and a NaN coordinate matches nothing, so such vertices stay their own
            // representatives.
            if (std::fabs(p.x - q.x) <= epsilon && std::fabs(p.y - q.y) <= epsilon && std::fabs(p.z - q.z) <= epsilon) {
              reps[v] = reps[w];
              break;
            }
          }
        }
    // Every vertex goes in, not only the representatives; otherwise a later vertex could not chain
    // through a merged one.
    grid[key].push_back(v);
  }
  return reps;
}

std::vector<std::uint32_t> Adjacency(const MeshData& mesh, float epsilon) {
  // With a bad index the result keeps its full size, three entries per face, but names no
  // neighbours.
  if (!mesh.IndicesValid()) return std::vector<std::uint32_t>(std::size_t(mesh.FaceCount()) * 3, kNone);
  return AdjacencyFromReps(mesh, PointReps(mesh, epsilon));
}

std::vector<std::uint32_t> AdjacencyFromReps(const MeshData& mesh, const std::vector<std::uint32_t>& reps) {
  // Entry 3 * f + k is the face across the edge from corner k to corner k + 1 of face f, or kNone.
  // Faces (0, 1, 2) and (2, 1, 3), with each vertex its own representative, share edge 1-2, so
  // entry 1 becomes face 1 and entry 3 becomes face 0.
  const std::uint32_t faces = mesh.FaceCount();
  std::vector<std::uint32_t> adjacency(std::size_t(faces) * 3, kNone);
  if (!mesh.IndicesValid() || reps.size() != mesh.VertexCount()) return adjacency;
  // The table comes from the caller, so its values are checked before the loop below relies on
  // them.
  for (std::uint32_t r : reps)
    if (r >= reps.size()) return adjacency;
  // Every face's sides in one array sorted by edge, stably: each edge's run then holds its sides
  // in face order, without a list per edge.
  struct Side {
    std::uint64_t key;
    std::uint32_t face, edge, from;
  };
  std::vector<Side> all;
  all.reserve(std::size_t(faces) * 3);
  for (std::uint32_t f = 0; f < faces; ++f)
    for (std::uint32_t k = 0; k < 3; ++k) {
      const std::uint32_t a = reps[mesh.indices[3 * f + k]], b = reps[mesh.indices[3 * f + (k + 1) % 3]];
      // A side whose ends fall on one point is no edge; its entry stays kNone.
      if (a != b) all.push_back({EdgeKey(a, b), f, k, a});
    }
  std::stable_sort(all.begin(), all.end(), [](const Side& x, const Side& y) { return x.key < y.key; });
  for (std::size_t runStart = 0, runEnd = 0; runStart < all.size(); runStart = runEnd) {
    while (runEnd < all.size() && all[runEnd].key == all[runStart].key) ++runEnd;
    const std::span<const Side> sides(all.data() + runStart, runEnd - runStart);
    for (std::size_t i = 0; i < sides.size(); ++i) {
      // An earlier side of the run has already taken this one as its partner.
      if (adjacency[3 * sides[i].face + sides[i].edge] != kNone) continue;
      std::size_t best = sides.size();
      for (std::size_t j = i + 1; j < sides.size(); ++j) {
        // A folded face can list the same edge twice, and must not become its own neighbour.
        if (sides[j].face == sides[i].face || adjacency[3 * sides[j].face + sides[j].edge] != kNone) continue;
        // The first free side running the same way is only a fallback; the search goes on for one
        // running the opposite way, as two faces with the same winding have.
        if (best == sides.size()) best = j;
        if (sides[j].from != sides[i].from) { best = j; break; }  // opposite direction: the proper twin
      }
      if (best == sides.size()) continue;
      // Both entries are set together, so links are mutual. When three faces meet at an edge, two
      // are paired and the third keeps kNone.
      adjacency[3 * sides[i].face + sides[i].edge] = sides[best].face;
      adjacency[3 * sides[best].face + sides[best].edge] = sides[i].face;
    }
  }
  return adjacency;
}

std::uint32_t SplitBowties(MeshData& mesh, const std::vector<std::uint32_t>& adjacency) {
  // Where separate fans of faces meet only in one vertex, the fan holding that vertex's first
  // corner keeps it and each other fan gets its own copy. Copies are appended, so existing vertex
  // numbers stay valid. Returns the number of copies, 0 also for unusable input.
  const std::uint32_t faces = mesh.FaceCount();
  if (!mesh.IndicesValid() || adjacency.size() != std::size_t(faces) * 3) return 0;
  const CornerLists cornersOf(mesh.indices, mesh.VertexCount());
  std::uint32_t copies = 0;
  const std::uint32_t originalCount = mesh.VertexCount();
  for (std::uint32_t v = 0; v < originalCount; ++v) {
    const std::span<const std::uint32_t> corners = cornersOf.Of(v);
    if (corners.size() < 2) continue;
    // Faces around v joined across the two edges that meet at v.
    std::vector<std::uint32_t> group(corners.size());
    // A union-find over positions in `corners`, not over faces or vertices: at first each corner
    // is a set of its own.
    for (std::size_t i = 0; i < group.size(); ++i) group[i] = std::uint32_t(i);
    // Follows the links to the set's root and shortens the path on the way, so later lookups take
    // fewer steps.
    auto root = [&](std::uint32_t i) {
      while (group[i] != i) i = group[i] = group[group[i]];
      return i;
    };
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const std::uint32_t f = corners[i] / 3, k = corners[i] % 3;
      // Edge k leaves corner k and edge (k + 2) % 3 arrives at it: for k = 0 these are edges 0 and
      // 2. The third edge does not touch v.
      for (std::uint32_t edge : {k, (k + 2) % 3}) {
        const std::uint32_t g = adjacency[3 * f + edge];
        if (g >= faces) continue;
        // Only faces that use v itself can be joined. A neighbour that has another vertex at the
        // same position is not among these corners and is passed over.
        for (std::size_t j = 0; j < corners.size(); ++j)
          if (corners[j] / 3 == g) group[root(std::uint32_t(i))] = root(std::uint32_t(j));
      }
    }
    std::vector<std::uint32_t> copyOf(corners.size(), kNone);
    const std::uint32_t first = root(0);
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const std::uint32_t r = root(std::uint32_t(i));
      if (r == first) continue;
      // The slot belongs to the root, so the corners of one fan share a single copy.
      if (copyOf[r] == kNone) {
        copyOf[r] = mesh.VertexCount();
        // The bytes are taken out first because a vector may not insert a range of its own
        // elements: growing would invalidate the source.
        const std::vector<std::uint8_t> vertex(mesh.vertices.begin() + std::ptrdiff_t(v * mesh.stride),
                                               mesh.vertices.begin() + std::ptrdiff_t((v + 1) * mesh.stride));
        mesh.vertices.insert(mesh.vertices.end(), vertex.begin(), vertex.end());
        ++copies;
      }
      mesh.indices[corners[i]] = copyOf[r];
    }
  }
  return copies;
}

// ---- Welding

std::vector<std::uint32_t> Weld(MeshData& mesh, const WeldTolerances& tolerances, std::uint32_t flags) {
  // Picks a target vertex for each vertex, redirects the indices and then drops the vertices that
  // were merged away. The result maps old numbers to new ones, the opposite direction of
  // Optimize's remaps.
  const std::uint32_t n = mesh.VertexCount();
  const std::vector<std::uint32_t> reps = PointReps(mesh, tolerances.position);
  std::vector<std::uint32_t> target(n);
  if (flags & WeldAll) {
    // Position alone decides here. A representative represents itself, so the targets need no
    // second lookup.
    target = reps;
  } else {
    std::vector<Element> others;
    for (const Element& e : mesh.elements)
      if (e.usage != d3d9::D3DDECLUSAGE_POSITION) others.push_back(e);
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> kept;  // rep -> vertices kept so far
    for (std::uint32_t v = 0; v < n; ++v) {
      target[v] = v;
      std::uint8_t* a = &mesh.vertices[std::size_t(v) * mesh.stride];
      // Candidates are only vertices that were kept themselves, so a target is never itself merged
      // away and one hop reaches the final vertex.
      for (std::uint32_t w : kept[reps[v]]) {
        const std::uint8_t* b = &mesh.vertices[std::size_t(w) * mesh.stride];
        bool all = true;
        for (const Element& e : others) {
          const bool match = ComponentMatches(e, a, b, ToleranceFor(e, tolerances));
          // The copy happens even if another component fails: a vertex whose normal matches but
          // whose texture coordinate does not stays separate, yet takes over the kept vertex's
          // normal. For this reason the loop does not stop at the first mismatch.
          if (match && (flags & WeldPartialMatches)) std::memcpy(a + e.offset, b + e.offset, d3d9::DeclTypeSize(e.type));
          all = all && match;
        }
        if (all) {
          target[v] = w;
          break;
        }
      }
      if (target[v] == v) kept[reps[v]].push_back(v);
    }
  }
  for (std::uint32_t& i : mesh.indices)
    if (i < n) i = target[i];
  std::vector<std::uint32_t> oldToNew(n);
  // The merged vertices stay in the buffer without references, so the table holds the old numbers
  // of the targets.
  if (flags & DoNotRemoveVertices) {
    for (std::uint32_t v = 0; v < n; ++v) oldToNew[v] = target[v];
    return oldToNew;
  }
  std::vector<std::uint32_t> order;
  for (std::uint32_t v = 0; v < n; ++v)
    if (target[v] == v) order.push_back(v);
  // The indices now name targets only, and each target is in `order`, as ReorderVertices demands.
  ReorderVertices(mesh, order);
  std::vector<std::uint32_t> renumber(n, kNone);
  for (std::uint32_t k = 0; k < order.size(); ++k) renumber[order[k]] = k;
  // Two steps, old to target and target to new number: targets {0, 1, 0, 3} give order {0, 1, 3}
  // and the result {0, 1, 0, 2}.
  for (std::uint32_t v = 0; v < n; ++v) oldToNew[v] = renumber[target[v]];
  return oldToNew;
}

// ---- Reordering

void Optimize(MeshData& mesh, std::uint32_t flags, std::vector<std::uint32_t>& faceRemap,
              std::vector<std::uint32_t>& vertexRemap) {
  constexpr std::uint32_t kCompact = 0x01000000, kAttrSort = 0x02000000, kVertexCache = 0x04000000,
                          kStrip = 0x08000000, kIgnoreVerts = 0x10000000;
  // Faces are put in order first and vertices second, because the vertex order follows the new
  // face order. Both remaps list the old number for each new place. The mesh must have one
  // attribute per face and valid indices.
  const std::uint32_t faces = mesh.FaceCount();
  const std::uint32_t n = mesh.VertexCount();
  faceRemap.resize(faces);
  for (std::uint32_t f = 0; f < faces; ++f) faceRemap[f] = f;
  const bool cache = flags & (kVertexCache | kStrip);
  // The stable sort keeps the old order within an attribute. The cache ordering below needs the
  // sort too, since it treats each attribute as one contiguous run.
  if (flags & (kAttrSort | kVertexCache | kStrip))
    std::stable_sort(faceRemap.begin(), faceRemap.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return mesh.attributes[a] < mesh.attributes[b]; });

  if (cache && faces > 0) {
    // Greedy order per attribute group: next the face with most corners in a small FIFO cache.
    const CornerLists cornersOf(mesh.indices, n);
    std::vector<std::uint8_t> done(faces, 0);
    // Whether a vertex stands in the FIFO, and how many of each face's corners do (a face listing
    // a vertex twice counts it twice): kept as vertices come and go, so that scoring a candidate
    // is one read.
    std::vector<std::uint8_t> cached(n, 0), score(faces, 0);
    const auto enter = [&](std::uint32_t v) {
      cached[v] = 1;
      for (std::uint32_t c : cornersOf.Of(v)) ++score[c / 3];
    };
    const auto leave = [&](std::uint32_t v) {
      cached[v] = 0;
      for (std::uint32_t c : cornersOf.Of(v)) --score[c / 3];
    };
    std::vector<std::uint32_t> ordered;
    ordered.reserve(faces);
    std::size_t start = 0;
    while (start < faces) {
      std::size_t end = start;
      const std::uint32_t attr = mesh.attributes[faceRemap[start]];
      while (end < faces && mesh.attributes[faceRemap[end]] == attr) ++end;
      std::vector<std::uint32_t> fifo;
      // Moves only forward within the group, so the fallback search passes each face at most once.
      std::size_t scan = start;
      for (std::size_t emitted = start; emitted < end; ++emitted) {
        std::uint32_t best = kNone;
        int bestScore = 0;
        // Only faces touching a cached vertex can score above 0, so walking the FIFO's corners
        // finds every face worth considering.
        for (std::uint32_t v : fifo)
          for (std::uint32_t c : cornersOf.Of(v)) {
            const std::uint32_t f = c / 3;
            if (done[f] || mesh.attributes[f] != attr) continue;
            // Ties go to the lowest face number, which makes the choice independent of the order
            // in which the FIFO lists the candidates.
            if (score[f] > bestScore || (score[f] == bestScore && f < best)) best = f, bestScore = score[f];
          }
        // No unfinished face touches the cache, so the order restarts at the group's first
        // remaining face. One exists, because fewer faces have been emitted than the group holds.
        if (best == kNone) {
          while (done[faceRemap[scan]]) ++scan;
          best = faceRemap[scan];
        }
        done[best] = 1;
        ordered.push_back(best);
        for (int k = 0; k < 3; ++k) {
          const std::uint32_t v = mesh.indices[3 * best + k];
          // A hit does not move the vertex back in the queue: eviction goes by time of entry, not
          // by last use.
          if (cached[v]) continue;
          fifo.push_back(v);
          enter(v);
          // The FIFO holds 16 vertices; the seventeenth pushes out the oldest, and `leave` takes
          // that one off the scores of its faces.
          if (fifo.size() > 16) {
            leave(fifo.front());
            fifo.erase(fifo.begin());
          }
        }
      }
      for (std::uint32_t v : fifo) leave(v);  // each attribute group starts with an empty FIFO
      start = end;
    }
    faceRemap = std::move(ordered);
  }

  // Gathered into new arrays, since writing in place would overwrite faces that later entries of
  // faceRemap still have to read.
  std::vector<std::uint32_t> indices(mesh.indices.size()), attributes(faces);
  for (std::uint32_t f = 0; f < faces; ++f) {
    for (int k = 0; k < 3; ++k) indices[3 * f + k] = mesh.indices[3 * faceRemap[f] + k];
    attributes[f] = mesh.attributes[faceRemap[f]];
  }
  mesh.indices = std::move(indices);
  mesh.attributes = std::move(attributes);

  vertexRemap.clear();
  // Vertices stay in place here, and the remap is the identity over the full vertex count.
  if ((flags & kIgnoreVerts) || !(flags & (kCompact | kAttrSort | kVertexCache | kStrip))) {
    for (std::uint32_t v = 0; v < n; ++v) vertexRemap.push_back(v);
    return;
  }
  std::vector<bool> used(n, false);
  // Numbers vertices by first use, so fetches run forward through the buffer: indices starting 5,
  // 2, 5, 7 give a remap starting 5, 2, 7.
  if (flags & (kAttrSort | kVertexCache | kStrip)) {
    for (std::uint32_t i : mesh.indices)
      if (!used[i]) used[i] = true, vertexRemap.push_back(i);
  } else {
    // Compacting alone closes the gaps but keeps the vertices in their old relative order.
    for (std::uint32_t i : mesh.indices) used[i] = true;
    for (std::uint32_t v = 0; v < n; ++v)
      if (used[v]) vertexRemap.push_back(v);
  }
  // Without compaction nothing is dropped: unused vertices follow the used ones, and the vertex
  // count stays the same.
  if (!(flags & kCompact))
    for (std::uint32_t v = 0; v < n; ++v)
      if (!used[v]) vertexRemap.push_back(v);
  ReorderVertices(mesh, vertexRemap);
}

// A row covers a run of consecutive faces with the same attribute, so a mesh not sorted by
// attribute yields several rows for one attribute.
std::vector<AttributeRange> AttributeTable(const MeshData& mesh) {
  std::vector<AttributeRange> table;
  for (std::uint32_t f = 0; f < mesh.FaceCount(); ++f) {
    if (table.empty() || table.back().attribId != mesh.attributes[f])
      table.push_back({mesh.attributes[f], f, 0, kNone, 0});
    AttributeRange& r = table.back();
    ++r.faceCount;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t i = mesh.indices[3 * f + k];
      // The old end must be worked out before vertexStart moves. Face (4, 9, 6) ends with start 4
      // and count 6: the range runs from the lowest to the highest index, including vertices in
      // between that the face does not use.
      const std::uint32_t last = r.vertexStart == kNone ? i : std::max(i, r.vertexStart + r.vertexCount - 1);
      r.vertexStart = r.vertexStart == kNone ? i : std::min(i, r.vertexStart);
      r.vertexCount = last - r.vertexStart + 1;
    }
  }
  return table;
}

// ---- Simplification

namespace {

// A symmetric 4 × 4 error quadric: the sum of squared distances to a set of planes.
struct Quadric {
  double a2 = 0, ab = 0, ac = 0, ad = 0, b2 = 0, bc = 0, bd = 0, c2 = 0, cd = 0, d2 = 0;
  // With a unit normal (a, b, c), ax + by + cz + d is the distance from the plane, and w weights
  // its square. The plane z = 2 is (0, 0, 1, -2) and with w = 1 adds c2 = 1, cd = -2, d2 = 4;
  // Error at z = 5 is then 25 - 20 + 4 = 9, the square of 3.
  void AddPlane(double a, double b, double c, double d, double w) {
    a2 += w * a * a, ab += w * a * b, ac += w * a * c, ad += w * a * d;
    b2 += w * b * b, bc += w * b * c, bd += w * b * d;
    c2 += w * c * c, cd += w * c * d, d2 += w * d * d;
  }
  void Add(const Quadric& q) {
    a2 += q.a2, ab += q.ab, ac += q.ac, ad += q.ad, b2 += q.b2, bc += q.bc, bd += q.bd, c2 += q.c2,
        cd += q.cd, d2 += q.d2;
  }
  double Error(const Vec3& p) const {
    const double x = p.x, y = p.y, z = p.z;
    return a2 * x * x + 2 * ab * x * y + 2 * ac * x * z + 2 * ad * x + b2 * y * y + 2 * bc * y * z +
           2 * bd * y + c2 * z * z + 2 * cd * z + d2;
  }
};

// Removes vertices by moving one point p onto a neighbouring point q, cheapest first, so no new
// positions arise. The topology is judged on representatives, which keeps texture and normal seams
// closed, while the indices go on naming the actual vertices. The constructor builds the state and
// queues every edge, Run takes candidates from the queue, Collapse checks and applies one, and
// Output gathers what is left.
class Simplifier {
 public:
  Simplifier(const MeshData& mesh) : m_(mesh) {
    const std::uint32_t n = m_.VertexCount(), faces = m_.FaceCount();
    rep_ = PointReps(m_, 0);
    members_.resize(n);
    // Only representatives have members at first. An empty list later marks a point that has been
    // merged away.
    for (std::uint32_t v = 0; v < n; ++v) members_[rep_[v]].push_back(v);
    repFaces_.resize(n);
    corners_.assign(n, 0);
    alive_.assign(faces, true);
    quadric_.resize(n);
    version_.assign(n, 0);
    std::unordered_map<std::uint64_t, int> edgeUse;
    for (std::uint32_t f = 0; f < faces; ++f) {
      const std::uint32_t a = R(f, 0), b = R(f, 1), c = R(f, 2);
      // Faces with two corners on one point are out from the start: they count in none of the
      // tables below and do not reach the output.
      if (a == b || b == c || a == c) {
        alive_[f] = false;
        continue;
      }
      for (int k = 0; k < 3; ++k) {
        ++corners_[m_.indices[3 * f + k]];
        repFaces_[R(f, k)].push_back(f);
        ++edgeUse[EdgeKey(R(f, k), R(f, (k + 1) % 3))];
      }
      const Vec3 pa = m_.Position(a), pb = m_.Position(b), pc = m_.Position(c);
      Vec3 nrm = Cross(Sub(pb, pa), Sub(pc, pa));
      const float len = Length(nrm);
      // A face without area has no normal and adds no plane, but stays alive and keeps its edges.
      if (len <= 0) continue;
      nrm = {nrm.x / len, nrm.y / len, nrm.z / len};
      // The cross product is twice the face's area long, hence the half. Weighting by area keeps
      // many small faces from outweighing one large one.
      const double d = -Dot(nrm, pa), area = len * 0.5;
      for (std::uint32_t r : {a, b, c}) quadric_[r].AddPlane(nrm.x, nrm.y, nrm.z, d, area);
    }
    // Open edges get a steep plane across them so that borders keep their shape.
    for (std::uint32_t f = 0; f < faces; ++f) {
      if (!alive_[f]) continue;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t r0 = R(f, k), r1 = R(f, (k + 1) % 3);
        // Counted on representatives, so a seam between split vertices is not mistaken for an open
        // edge.
        if (edgeUse[EdgeKey(r0, r1)] != 1) continue;
        const Vec3 p0 = m_.Position(r0), p1 = m_.Position(r1), p2 = m_.Position(R(f, (k + 2) % 3));
        const Vec3 edge = Sub(p1, p0);
        // The double cross product lies in the face and is square to the edge: edge (1, 0, 0) with
        // third corner (0, 1, 0) gives (0, -1, 0), the plane y = 0 through the edge. Moving along
        // the border costs nothing by this plane, moving off it does.
        Vec3 across = Cross(edge, Cross(edge, Sub(p2, p0)));
        const float len = Length(across);
        if (len <= 0) continue;
        across = {across.x / len, across.y / len, across.z / len};
        // The squared edge length scales with the mesh as the face areas do, so the balance
        // between border and surface does not depend on its size.
        const double w = 1000.0 * Dot(edge, edge);
        quadric_[r0].AddPlane(across.x, across.y, across.z, -Dot(across, p0), w);
        quadric_[r1].AddPlane(across.x, across.y, across.z, -Dot(across, p0), w);
      }
    }
    // Counts vertices in use, not points, since the limit passed to Run is compared with vertices.
    for (std::uint32_t v = 0; v < n; ++v) live_ += corners_[v] > 0;
    // Both directions are queued because the costs differ: the error is measured at the position
    // of the point that stays.
    for (auto& [key, uses] : edgeUse) {
      const std::uint32_t a = std::uint32_t(key >> 32), b = std::uint32_t(key);
      Push(a, b);
      Push(b, a);
    }
  }

  MeshData Run(std::uint32_t minVertices) {
    // Even if the limit already holds and nothing collapses, Output still leaves out degenerate
    // faces and unused vertices.
    while (live_ > minVertices && !heap_.empty()) {
      const Candidate c = heap_.top();
      heap_.pop();
      if (members_[c.from].empty() || members_[c.to].empty()) continue;
      // Outdated entries are not searched for in the heap but dropped when they surface. The
      // collapse that raised the version has already queued fresh ones.
      if (c.fromVersion != version_[c.from] || c.toVersion != version_[c.to]) continue;
      // A refused candidate is not put back; the pair returns only when a later collapse onto one
      // of its ends queues it again.
      if (!Collapse(c.from, c.to, minVertices)) {
        if (stop_) break;
      }
    }
    return Output();
  }

 private:
  struct Candidate {
    double cost;
    std::uint32_t from, to, fromVersion, toVersion;
    bool operator<(const Candidate& o) const { return cost > o.cost; }  // smallest cost on top
  };

  // Reads the current indices and representatives, so the answer already includes the collapses
  // made so far.
  std::uint32_t R(std::uint32_t f, int k) const { return rep_[m_.indices[3 * f + std::uint32_t(k)]]; }
  bool HasRep(std::uint32_t f, std::uint32_t r) const { return R(f, 0) == r || R(f, 1) == r || R(f, 2) == r; }

  // The cost is the combined error of both points at the target's position, where the collapse
  // would put them. The versions record the state for which it was computed.
  void Push(std::uint32_t from, std::uint32_t to) {
    Quadric q = quadric_[from];
    q.Add(quadric_[to]);
    heap_.push({q.Error(m_.Position(to)), from, to, version_[from], version_[to]});
  }

  // Alive faces around a representative, refreshing its list.
  std::vector<std::uint32_t>& FacesOf(std::uint32_t r) {
    auto& list = repFaces_[r];
    // Collapse appends faces to these lists without looking for duplicates or dead entries, so
    // they are tidied here on use. The reference is to the stored list, which a later collapse
    // changes.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    list.erase(std::remove_if(list.begin(), list.end(), [&](std::uint32_t f) { return !alive_[f] || !HasRep(f, r); }),
               list.end());
    return list;
  }

  std::vector<std::uint32_t> Neighbours(std::uint32_t r) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t f : FacesOf(r))
      for (int k = 0; k < 3; ++k)
        if (R(f, k) != r) out.push_back(R(f, k));
    // Sorted and free of duplicates, as the set intersection and the comparison in Collapse
    // require.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  bool OnBorder(std::uint32_t r) {
    // Inside a closed fan each neighbour appears in two faces, while at an open end it appears in
    // one. A point with a single face sees both neighbours once and is on the border.
    std::unordered_map<std::uint32_t, int> uses;
    for (std::uint32_t f : FacesOf(r))
      for (int k = 0; k < 3; ++k)
        if (R(f, k) != r) ++uses[R(f, k)];
    for (auto& [n, count] : uses)
      if (count == 1) return true;
    return false;
  }

  bool Collapse(std::uint32_t p, std::uint32_t q, std::uint32_t minVertices) {
    // The checks come first and change no geometry, so a refusal leaves the mesh as it was. The
    // list is copied because p's stored list is emptied further down while this one is still
    // needed.
    const std::vector<std::uint32_t> fp = FacesOf(p);
    std::vector<std::uint32_t> shared, moved;
    for (std::uint32_t f : fp) (HasRep(f, q) ? shared : moved).push_back(f);
    // Without a shared face the edge no longer exists; with more than two, the surface branches
    // there and the edge is left alone.
    if (shared.empty() || shared.size() > 2) return false;
    // Link condition: the only common neighbours are the corners opposite the edge.
    std::vector<std::uint32_t> np = Neighbours(p), nq = Neighbours(q), common, opposite;
    std::set_intersection(np.begin(), np.end(), nq.begin(), nq.end(), std::back_inserter(common));
    for (std::uint32_t f : shared)
      for (int k = 0; k < 3; ++k)
        if (R(f, k) != p && R(f, k) != q) opposite.push_back(R(f, k));
    std::sort(opposite.begin(), opposite.end());
    opposite.erase(std::unique(opposite.begin(), opposite.end()), opposite.end());
    if (common != opposite) return false;
    if (shared.size() == 2 && OnBorder(p)) return false;  // would tear the border inwards
    if (shared.size() == 1 && OnBorder(q) && !OnBorder(p)) return false;
    // No face around p may flip or collapse when p moves onto q.
    const Vec3 target = m_.Position(q);
    for (std::uint32_t f : moved) {
      Vec3 c[3], d[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = m_.Position(R(f, k));
        d[k] = R(f, k) == p ? target : c[k];
      }
      const Vec3 before = Cross(Sub(c[1], c[0]), Sub(c[2], c[0]));
      const Vec3 after = Cross(Sub(d[1], d[0]), Sub(d[2], d[0]));
      // Refuses a turn of the normal beyond about 87 degrees, where the cosine is 0.05, and a face
      // left with practically no area.
      if (Dot(before, after) <= 0.05f * Length(before) * Length(after) || Length(after) <= 1e-12f) return false;
    }
    // Vertices of p that share a face with a vertex of q merge into it; the others move.
    std::vector<std::uint32_t> partner(members_[p].size(), kNone);
    std::uint32_t merging = 0;
    for (std::size_t i = 0; i < members_[p].size(); ++i) {
      const std::uint32_t a = members_[p][i];
      for (std::uint32_t f : shared) {
        const std::uint32_t* idx = &m_.indices[3 * f];
        if (idx[0] != a && idx[1] != a && idx[2] != a) continue;
        for (int k = 0; k < 3; ++k)
          if (rep_[idx[k]] == q) partner[i] = idx[k];
        if (partner[i] != kNone) break;
      }
      merging += partner[i] != kNone;
    }
    // Ends the whole run rather than just this collapse: with 10 live vertices, a limit of 9 and 2
    // merging, 8 would be too few, so the run stops at 10.
    if (live_ - merging < minVertices) {
      stop_ = true;
      return false;
    }

    std::vector<std::uint32_t> touched;
    for (std::uint32_t f : fp)
      for (int k = 0; k < 3; ++k) touched.push_back(m_.indices[3 * f + k]);
    for (std::size_t i = 0; i < partner.size(); ++i)
      if (partner[i] != kNone) touched.push_back(partner[i]);
    // Duplicates must go, or a vertex that loses its last corner would be taken off live_ more
    // than once.
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // Recorded before the corner counts change, so that afterwards only vertices that have just
    // died are subtracted.
    std::vector<bool> wasLive;
    for (std::uint32_t v : touched) wasLive.push_back(corners_[v] > 0);

    for (std::uint32_t f : shared) {
      alive_[f] = false;
      for (int k = 0; k < 3; ++k) --corners_[m_.indices[3 * f + k]];
    }
    for (std::uint32_t f : moved) {
      for (int k = 0; k < 3; ++k) {
        std::uint32_t& idx = m_.indices[3 * f + k];
        // Corners at other points keep their vertex. Those at p are redirected only if they have a
        // partner; the rest keep their index and move with the vertex below.
        if (rep_[idx] != p) continue;
        const auto it = std::find(members_[p].begin(), members_[p].end(), idx);
        const std::uint32_t to = partner[std::size_t(it - members_[p].begin())];
        if (to != kNone) {
          --corners_[idx];
          ++corners_[to];
          idx = to;
        }
      }
      repFaces_[q].push_back(f);
    }
    // Must follow the loop above, which recognises p's corners by rep_ still being p. These
    // vertices keep their other components and only change position and point.
    for (std::size_t i = 0; i < partner.size(); ++i) {
      if (partner[i] != kNone) continue;
      const std::uint32_t a = members_[p][i];
      rep_[a] = q;
      members_[q].push_back(a);
      m_.SetPosition(a, target);
    }
    members_[p].clear();
    repFaces_[p].clear();
    for (std::size_t i = 0; i < touched.size(); ++i)
      if (wasLive[i] && corners_[touched[i]] == 0) --live_;

    // q also takes on p's planes, so later collapses are measured against the surface gathered
    // from both, not just against the latest shape.
    quadric_[q].Add(quadric_[p]);
    // Raised before the pushes, so the queued entries for q expire and the new ones count. The
    // neighbours' versions stay, as their quadrics and positions have not changed.
    ++version_[q];
    for (std::uint32_t nb : Neighbours(q)) {
      Push(q, nb);
      Push(nb, q);
    }
    return true;
  }

  MeshData Output() {
    // Starts from a full copy to carry over the layout, then refills the faces. Surviving faces
    // and vertices keep their relative order.
    MeshData out = m_;
    out.indices.clear();
    out.attributes.clear();
    for (std::uint32_t f = 0; f < m_.FaceCount(); ++f) {
      if (!alive_[f]) continue;
      for (int k = 0; k < 3; ++k) out.indices.push_back(m_.indices[3 * f + k]);
      out.attributes.push_back(m_.attributes[f]);
    }
    std::vector<std::uint32_t> order;
    std::vector<bool> used(m_.VertexCount(), false);
    for (std::uint32_t i : out.indices) used[i] = true;
    for (std::uint32_t v = 0; v < m_.VertexCount(); ++v)
      if (used[v]) order.push_back(v);
    ReorderVertices(out, order);
    return out;
  }

  // A private copy that collapses edit in place; the caller's mesh is not touched.
  MeshData m_;
  // For each vertex, the point it currently belongs to. Entries of merged vertices go stale, but
  // no live face refers to them any more.
  std::vector<std::uint32_t> rep_;
  // Both are indexed by representative. Unlike members_, repFaces_ may hold dead or repeated faces
  // until FacesOf is called.
  std::vector<std::vector<std::uint32_t>> members_, repFaces_;
  // Corners of live faces per vertex; a vertex counts in live_ while this is above 0.
  std::vector<std::uint32_t> corners_;
  // Faces are only marked dead, so face numbers in the lists stay valid until Output.
  std::vector<bool> alive_;
  std::vector<Quadric> quadric_;
  std::vector<std::uint32_t> version_;
  std::priority_queue<Candidate> heap_;
  std::uint32_t live_ = 0;
  bool stop_ = false;
};

}  // namespace

// Returns an unchanged copy if an index is out of range or the attributes do not match the faces
// one to one.
MeshData Simplify(const MeshData& mesh, std::uint32_t minVertices) {
  if (!mesh.IndicesValid() || mesh.attributes.size() != mesh.FaceCount()) return mesh;
  Simplifier s(mesh);
  return s.Run(minVertices);
}

// ---- Normals, rays, the box

void ComputeNormals(MeshData& mesh) {
  const int at = mesh.Find(d3d9::D3DDECLUSAGE_NORMAL);
  if (at < 0 || std::uint32_t(at) + 12 > mesh.stride || !mesh.IndicesValid()) return;
  std::vector<Vec3> sum(mesh.VertexCount());
  for (std::uint32_t f = 0; f < mesh.FaceCount(); ++f) {
    const std::uint32_t* idx = &mesh.indices[3 * f];
    const Vec3 p0 = mesh.Position(idx[0]);
    // The cross product is left unnormalised, so larger faces weigh more in the sum. Sums are kept
    // per vertex, not per position, so split vertices keep separate normals and the crease between
    // them stays sharp.
    const Vec3 n = Cross(Sub(mesh.Position(idx[1]), p0), Sub(mesh.Position(idx[2]), p0));
    for (int k = 0; k < 3; ++k) sum[idx[k]] = {sum[idx[k]].x + n.x, sum[idx[k]].y + n.y, sum[idx[k]].z + n.z};
  }
  for (std::uint32_t v = 0; v < mesh.VertexCount(); ++v) {
    Vec3 n = sum[v];
    const float len = Length(n);
    // Opposing faces can cancel out; a sum of length 0 is written as it is instead of being
    // divided by zero.
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    std::memcpy(&mesh.vertices[std::size_t(v) * mesh.stride + std::size_t(at)], &n, sizeof n);
  }
}

std::vector<RayHit> IntersectRay(const MeshData& mesh, const Vec3& origin, const Vec3& direction) {
  FaceView view;
  view.vertices = mesh.vertices.data();
  view.vertexCount = mesh.VertexCount();
  view.stride = mesh.stride;
  view.positionOffset = mesh.positionOffset;
  view.indices32 = mesh.indices.data();
  view.faceCount = mesh.FaceCount();
  std::vector<RayHit> hits;
  RayHit nearest;
  RayHits(view, origin, direction, nearest, &hits);
  // RayHits reports in face order. The stable sort puts the nearest first and leaves equally
  // distant hits in face order.
  std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
  return hits;
}

// Builds one box for each run of kFacesPerBox consecutive faces. On false the lists may be partly
// filled and must not be used; success also vouches for the indices, which RayHits does not check
// again when it is given boxes.
bool BuildFaceBoxes(const FaceView& mesh, FaceBoxes& boxes) {
  boxes.min.clear();
  boxes.max.clear();
  if (mesh.positionOffset + sizeof(Vec3) > mesh.stride) return false;
  const std::uint8_t* positions = mesh.vertices + mesh.positionOffset;
  // Rounds up, so a last, shorter run gets its box too.
  const std::size_t runs = (std::size_t(mesh.faceCount) + kFacesPerBox - 1) / kFacesPerBox;
  boxes.min.reserve(runs);
  boxes.max.reserve(runs);
  for (std::size_t run = 0; run < runs; ++run) {
    float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    const std::size_t end = std::min(std::size_t(mesh.faceCount), (run + 1) * kFacesPerBox) * 3;
    for (std::size_t i = run * kFacesPerBox * 3; i < end; ++i) {
      const std::uint32_t v = mesh.indices32 ? mesh.indices32[i] : mesh.indices16[i];
      if (v >= mesh.vertexCount) return false;
      float p[3];
      std::memcpy(p, positions + std::size_t(v) * mesh.stride, sizeof p);
      for (int k = 0; k < 3; ++k) {
        // std::min and std::max would silently pass over a NaN here, leaving a box that does not
        // cover the face.
        if (!std::isfinite(p[k])) return false;
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
      }
    }
    boxes.min.push_back({lo[0], lo[1], lo[2]});
    boxes.max.push_back({hi[0], hi[1], hi[2]});
  }
  return true;
}

// Counts the faces hit from either side, at or in front of the origin. `nearest` is written only
// when there is a hit, and its value on entry is ignored. The distance is in multiples of the
// direction's length, which is not normalised.
std::uint32_t RayHits(const FaceView& mesh, const Vec3& origin, const Vec3& direction, RayHit& nearest,
                      std::vector<RayHit>* all, const FaceBoxes* boxes) {
  // A layout without room for a position puts every corner at the origin: no face has an area.
  if (mesh.positionOffset + sizeof(Vec3) > mesh.stride) return 0;
  const std::size_t indexCount = std::size_t(mesh.faceCount) * 3;
  const auto index = [&](std::size_t i) -> std::uint32_t {
    return mesh.indices32 ? mesh.indices32[i] : mesh.indices16[i];
  };
  if (!boxes)
    for (std::size_t i = 0; i < indexCount; ++i)
      if (index(i) >= mesh.vertexCount) return 0;
  const std::uint8_t* positions = mesh.vertices + mesh.positionOffset;
  const auto position = [&](std::size_t i) {
    Vec3 p;
    std::memcpy(&p, positions + std::size_t(index(i)) * mesh.stride, sizeof p);
    return p;
  };
  std::uint32_t count = 0;
  for (std::uint32_t f = 0; f < mesh.faceCount; ++f) {
    if (boxes && f % kFacesPerBox == 0) {
      const std::size_t run = f / kFacesPerBox;
      if (RayMissesBox(origin, direction, boxes->min[run], boxes->max[run])) {
        f += kFacesPerBox - 1;  // the loop's step moves on to the next run
        continue;
      }
    }
    // Moeller-Trumbore; the barycentric bounds are tested before the division, scaled by the
    // determinant, so the faces the ray misses (nearly all of them) cost no division.
    const Vec3 v0 = position(3 * std::size_t(f));
    const Vec3 e1 = Sub(position(3 * std::size_t(f) + 1), v0);
    const Vec3 e2 = Sub(position(3 * std::size_t(f) + 2), v0);
    const Vec3 pvec = Cross(direction, e2);
    const float det = Dot(e1, pvec);
    // The ray runs parallel to the face, or the face has no area.
    if (std::fabs(det) < 1e-12f) continue;
    const Vec3 tvec = Sub(origin, v0);
    const float uScaled = Dot(tvec, pvec);
    // The comparisons turn round with the sign of det: for det = -4, uScaled = -1 means u = 0.25
    // and passes, while uScaled = 1 means u = -0.25 and fails.
    if (det > 0 ? uScaled < 0 || uScaled > det : uScaled > 0 || uScaled < det) continue;
    const float inv = 1.0f / det;
    const float u = uScaled * inv;
    if (u < 0 || u > 1) continue;
    const Vec3 qvec = Cross(tvec, e1);
    const float v = Dot(direction, qvec) * inv;
    if (v < 0 || u + v > 1) continue;
    const float t = Dot(e2, qvec) * inv;
    if (t < 0) continue;
    // u weighs the second corner and v the third; the first has 1 - u - v.
    const RayHit hit{f, u, v, t};
    // The strict comparison keeps the lower face number when two hits are equally far.
    if (count == 0 || t < nearest.distance) nearest = hit;
    ++count;
    if (all) all->push_back(hit);
  }
  return count;
}

// Covers every vertex, whether a face uses it or not. On false, for an empty mesh, no room for a
// position or a coordinate that is not finite, min and max keep their values.
bool PositionBox(const FaceView& mesh, Vec3& min, Vec3& max) {
  if (mesh.vertexCount == 0 || mesh.positionOffset + sizeof(Vec3) > mesh.stride) return false;
  const std::uint8_t* at = mesh.vertices + mesh.positionOffset;
  float lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (std::uint32_t i = 0; i < mesh.vertexCount; ++i, at += mesh.stride) {
    float p[3];
    std::memcpy(p, at, sizeof p);
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(p[k])) return false;
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  min = {lo[0], lo[1], lo[2]};
  max = {hi[0], hi[1], hi[2]};
  return true;
}

// Clips the ray against the three pairs of box planes and reports a miss once the intervals no
// longer overlap: 1 to 3 on x and 4 to 5 on y leave near 4 beyond far 3. False means only that a
// hit is not ruled out.
bool RayMissesBox(const Vec3& origin, const Vec3& direction, const Vec3& min, const Vec3& max) {
  const float o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  // The margin: a thousandth of the box's size and of its distance from the origin of its space.
  float size = 0;
  for (int k = 0; k < 3; ++k) size = std::max({size, hi[k] - lo[k], std::fabs(lo[k]), std::fabs(hi[k])});
  // Widens the box so that rounding here does not discard faces the triangle test would accept,
  // and gives a flat box some thickness. A size of 10 gives a margin of about 0.01.
  const float margin = 1e-3f * size + 1e-6f;
  // Starting at 0 rather than at minus infinity makes boxes behind the origin count as missed.
  float near = 0, far = INFINITY;
  for (int k = 0; k < 3; ++k) {
    if (!std::isfinite(o[k]) || !std::isfinite(d[k])) return false;
    const float a = lo[k] - margin, b = hi[k] + margin;
    // Dividing by 0 could yield a NaN. A ray parallel to these planes either lies between them
    // throughout or misses the box.
    if (d[k] == 0) {
      if (o[k] < a || o[k] > b) return true;
      continue;
    }
    float t1 = (a - o[k]) / d[k], t2 = (b - o[k]) / d[k];
    // A negative direction meets the upper plane first.
    if (t1 > t2) std::swap(t1, t2);
    near = std::max(near, t1);
    far = std::min(far, t2);
    if (near > far) return true;
  }
  return false;
}

MeshData MakeBox(float width, float height, float depth) {
  // Each side gets four vertices of its own, 24 in total, because corners shared between sides
  // could not hold three different flat normals. The box is centred on the origin.
  MeshData box;
  box.stride = 24;
  box.elements = {{0, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_POSITION, 0},
                  {12, d3d9::D3DDECLTYPE_FLOAT3, d3d9::D3DDECLUSAGE_NORMAL, 0}};
  const float half[3] = {width / 2, height / 2, depth / 2};
  for (int axis = 0; axis < 3; ++axis) {
    for (int sign : {-1, 1}) {
      const int b = (axis + 1) % 3, c = (axis + 2) % 3;
      const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      float pos[4][3], normal[3] = {0, 0, 0};
      normal[axis] = float(sign);
      for (int k = 0; k < 4; ++k) {
        pos[k][axis] = float(sign) * half[axis];
        pos[k][b] = float(corners[k][0]) * half[b];
        pos[k][c] = float(corners[k][1]) * half[c];
      }
      // Clockwise seen from outside: the face normal by (p1 - p0) × (p2 - p0) points outwards.
      const Vec3 p0{pos[0][0], pos[0][1], pos[0][2]}, p1{pos[1][0], pos[1][1], pos[1][2]},
          p2{pos[2][0], pos[2][1], pos[2][2]};
      // Corners are laid out the same way for both signs, so one of two opposite sides winds the
      // wrong way. With positive sizes that is the negative one, whose corners are then read in
      // reverse as 3, 2, 1, 0.
      const bool flip = Dot(Cross(Sub(p1, p0), Sub(p2, p0)), Vec3{normal[0], normal[1], normal[2]}) < 0;
      // Taken before the side's four vertices are appended, so it is the number of the first of
      // them.
      const std::uint32_t base = box.VertexCount();
      for (int k = 0; k < 4; ++k) {
        const int from = flip ? 3 - k : k;
        float vertex[6] = {pos[from][0], pos[from][1], pos[from][2], normal[0], normal[1], normal[2]};
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(vertex);
        box.vertices.insert(box.vertices.end(), bytes, bytes + sizeof vertex);
      }
      // Two triangles split the side along the diagonal from corner 0 to corner 2, and each gets
      // an attribute entry below.
      for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) box.indices.push_back(base + i);
      box.attributes.push_back(0);
      box.attributes.push_back(0);
    }
  }
  return box;
}

}  // namespace korvane::d3dx9::meshops
