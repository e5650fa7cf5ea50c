// The geometry work behind ID3DXMesh on plain arrays: adjacency, welding, reordering, edge-collapse
// simplification, normals and ray hits. The mesh object copies its buffers into a MeshData, runs
// one of these and writes the result back, so the algorithms know nothing of devices or locks;
// ray tests, which run every frame, read the locked buffers in place through a FaceView.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::d3dx9::meshops {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// One component of a vertex: byte offset, D3DDECLTYPE, D3DDECLUSAGE and usage index.
struct Element {
  std::uint16_t offset = 0;
  std::uint8_t type = 0;
  std::uint8_t usage = 0;
  std::uint8_t usageIndex = 0;
};

struct MeshData {
  std::uint32_t stride = 0;
  std::uint32_t positionOffset = 0;
  std::vector<Element> elements;
  std::vector<std::uint8_t> vertices;    // stride bytes per vertex
  std::vector<std::uint32_t> indices;    // three per face
  std::vector<std::uint32_t> attributes;  // one per face

  std::uint32_t VertexCount() const { return stride ? std::uint32_t(vertices.size() / stride) : 0; }
  std::uint32_t FaceCount() const { return std::uint32_t(indices.size() / 3); }
  // The position at positionOffset; (0, 0, 0) when the layout has no room for one.
  Vec3 Position(std::uint32_t v) const;
  void SetPosition(std::uint32_t v, const Vec3& p);
  // Offset of the first element of a usage (and index), or -1.
  int Find(std::uint8_t usage, std::uint8_t usageIndex = 0) const;
  // Every index is below the vertex count.
  bool IndicesValid() const;
};

struct AttributeRange {
  std::uint32_t attribId = 0, faceStart = 0, faceCount = 0, vertexStart = 0, vertexCount = 0;
};

// For each vertex the lowest-numbered vertex at the same position (within epsilon, per axis).
std::vector<std::uint32_t> PointReps(const MeshData& mesh, float epsilon);
// Three entries per face: the face across each edge (v0-v1, v1-v2, v2-v0) or kNone.
std::vector<std::uint32_t> Adjacency(const MeshData& mesh, float epsilon);
// The same from given point representatives (one per vertex).
std::vector<std::uint32_t> AdjacencyFromReps(const MeshData& mesh, const std::vector<std::uint32_t>& reps);
// Gives each fan of faces around a vertex that the adjacency does not connect (a bow tie) its own
// copy of the vertex; returns the number of copies made.
std::uint32_t SplitBowties(MeshData& mesh, const std::vector<std::uint32_t>& adjacency);

// Welding tolerances by component, as D3DXWELDEPSILONS orders them.
struct WeldTolerances {
  float position = 1e-6f, blendWeights = 1e-6f, normal = 1e-6f, pointSize = 1e-6f, specular = 1e-6f,
        diffuse = 1e-6f;
  float texcoord[8] = {1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f, 1e-6f};
  float tangent = 1e-6f, binormal = 1e-6f, tessFactor = 1e-6f;
};
enum WeldFlags : std::uint32_t { WeldAll = 1, WeldPartialMatches = 2, DoNotRemoveVertices = 4 };
// Merges coincident vertices; returns for each old vertex its new index.
std::vector<std::uint32_t> Weld(MeshData& mesh, const WeldTolerances& tolerances, std::uint32_t flags);

// Reordering as D3DXMESHOPT_* asks (COMPACT, ATTRSORT, VERTEXCACHE bits). Fills the face remap
// (new face -> old face) and vertex remap (new vertex -> old vertex).
void Optimize(MeshData& mesh, std::uint32_t flags, std::vector<std::uint32_t>& faceRemap,
              std::vector<std::uint32_t>& vertexRemap);
// Runs of equal attributes in face order, with the vertex range each run uses.
std::vector<AttributeRange> AttributeTable(const MeshData& mesh);

// Edge collapse by quadric error until at most `minVertices` vertices remain or no collapse keeps
// the surface sound (no flipped face, no pinched or opened edge). Never goes below minVertices.
MeshData Simplify(const MeshData& mesh, std::uint32_t minVertices);

// Vertex normals as the normalised sum of the normals of the faces that use each vertex.
void ComputeNormals(MeshData& mesh);

struct RayHit {
  std::uint32_t face = 0;
  float u = 0, v = 0, distance = 0;
};
// Every face the ray meets (both sides), nearest first.
std::vector<RayHit> IntersectRay(const MeshData& mesh, const Vec3& origin, const Vec3& direction);

// A mesh's positions and faces where they lie (a locked buffer), for ray tests that copy nothing.
struct FaceView {
  const std::uint8_t* vertices = nullptr;  // stride bytes per vertex
  std::uint32_t vertexCount = 0, stride = 0, positionOffset = 0;
  const std::uint32_t* indices32 = nullptr;  // three per face: these, or else indices16
  const std::uint16_t* indices16 = nullptr;
  std::uint32_t faceCount = 0;
};
// The box of each run of kFacesPerBox faces in face order: a ray test passes the runs whose box
// the ray misses (a room's ray starts inside the whole mesh's box, but meets few of its parts).
constexpr std::uint32_t kFacesPerBox = 32;
struct FaceBoxes {
  std::vector<Vec3> min, max;  // one per run
};
// False (boxes unusable) when a face names a vertex beyond the last or a corner is not finite.
bool BuildFaceBoxes(const FaceView& mesh, FaceBoxes& boxes);
// The number of faces the ray meets (both sides), the nearest in `nearest` (of equal distances
// the lowest face) and, when `all` is given, every hit appended in face order. A face that names
// a vertex beyond the last makes the mesh meet nothing, as IntersectRay does. With `boxes`
// (BuildFaceBoxes of these very faces, which also checked the indices) the runs whose box the
// ray passes are skipped: the same hits, fewer faces tested.
std::uint32_t RayHits(const FaceView& mesh, const Vec3& origin, const Vec3& direction, RayHit& nearest,
                      std::vector<RayHit>* all = nullptr, const FaceBoxes* boxes = nullptr);
// The box of every vertex's position; false when there is none or a position is not finite (a
// box would then not hold every face).
bool PositionBox(const FaceView& mesh, Vec3& min, Vec3& max);
// Whether the ray (origin, direction; forward only) certainly passes the box: true only when it
// misses the box grown by a margin far above rounding, so that no face inside is met.
bool RayMissesBox(const Vec3& origin, const Vec3& direction, const Vec3& min, const Vec3& max);

// A box centred on the origin: 24 vertices (position, normal) and 12 faces, clockwise outside.
MeshData MakeBox(float width, float height, float depth);

}  // namespace korvane::d3dx9::meshops
