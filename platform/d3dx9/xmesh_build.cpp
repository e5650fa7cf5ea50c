/*
 * Turns a parsed .x document into one triangle mesh with packed vertices, and writes such a mesh
 * back out as .x text. BuildFileMesh walks the frames to find placed meshes, has BuildMesh turn
 * each into a part, moves the parts by their frame matrices and joins them into one layout.
 * BuildMesh reads the object's bytes through a bounds-checked cursor, splits vertices that need
 * several normals, cuts faces into triangles and derives adjacency. Failures travel back as false
 * plus a text in `error`, and the output may then be half filled. WriteMeshText works from a built
 * mesh alone and needs no document.
 */
#include "platform/d3dx9/xmesh_build.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace korvane::d3dx9::xfile {

namespace {

// Serves both as "no neighbour" in adjacency and as "no normal chosen yet" while vertices are
// split.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Reads an object's data with every read checked: a file may declare its own template under a
// standard id with a different layout.
class Cursor {
 public:
  // Keeps a reference to the object's bytes, so the object must outlive the cursor.
  explicit Cursor(const DataObject& o) : data_(o.data) {}
  bool ok() const { return ok_; }
  // pos_ never passes the size, so the subtraction cannot wrap. Counts are multiplied in 64 bits
  // by the callers, so a huge count fails here instead of wrapping to a small one.
  bool Has(uint64_t bytes) const { return ok_ && bytes <= data_.size() - pos_; }
  uint32_t DWord() { return Read<uint32_t>(); }
  float Float() { return Read<float>(); }
  const char* String() { return Read<const char*>(); }

 private:
  // A failed read is sticky: it returns zero, leaves the position alone and makes every later read
  // fail too. Callers can therefore read a run of fields and test ok() once at the end. The memcpy
  // is needed because packed data gives no alignment.
  template <typename T>
  T Read() {
    T v{};
    if (!Has(sizeof(T))) {
      ok_ = false;
      return v;
    }
    std::memcpy(&v, data_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// The ids are looked up by template name once and then compared by GUID. Each name here must exist
// in the standard set, as the result of Find is dereferenced directly.
struct StandardIds {
  Guid mesh, normals, texcoords, colours, materialList, material, texture, frame, matrix;
  StandardIds() {
    const TemplateSet& s = StandardTemplates();
    mesh = s.Find("Mesh")->guid;
    normals = s.Find("MeshNormals")->guid;
    texcoords = s.Find("MeshTextureCoords")->guid;
    colours = s.Find("MeshVertexColors")->guid;
    materialList = s.Find("MeshMaterialList")->guid;
    material = s.Find("Material")->guid;
    texture = s.Find("TextureFilename")->guid;
    frame = s.Find("Frame")->guid;
    matrix = s.Find("FrameTransformMatrix")->guid;
  }
};

// Built on the first call, so the standard templates are not needed during static initialisation.
const StandardIds& Ids() {
  static const StandardIds ids;
  return ids;
}

// Accepts null, which lets callers pass the target of an unresolved reference straight in.
bool Is(const DataObject* o, const Guid& id) { return o && o->type && o->type->guid == id; }

// A child as the object it stands for: nested, or the target of a reference.
const DataObject* ChildObject(const Child& c) { return c.object ? c.object.get() : c.target; }

// Takes the first match in file order, nested or referenced; further children of the same type are
// ignored.
const DataObject* FirstChild(const DataObject& o, const Guid& id) {
  for (const Child& c : o.children)
    if (Is(ChildObject(c), id)) return ChildObject(c);
  return nullptr;
}

bool Fail(std::string& error, const std::string& what) {
  error = what;
  return false;
}

// Packs to 0xAARRGGBB with each channel clamped and rounded: {1, 0.5, 0, 1} gives 0xFFFF8000,
// since 0.5 * 255 + 0.5 is 128.
uint32_t ColorFromFloats(const float rgba[4]) {
  auto channel = [](float f) {
    // Written as a negated test so that NaN lands here too, before the cast to an integer.
    if (!(f > 0)) return 0u;
    if (f >= 1) return 255u;
    return static_cast<uint32_t>(f * 255.0f + 0.5f);
  };
  return (channel(rgba[3]) << 24) | (channel(rgba[0]) << 16) | (channel(rgba[1]) << 8) | channel(rgba[2]);
}

// Reads eleven floats in the order they lie in the data: four diffuse, power, three specular,
// three emissive. One ok() test after them is enough because a failed read sticks.
bool ReadMaterial(const DataObject& o, MeshMaterial& m, std::string& error) {
  Cursor c(o);
  for (float& f : m.diffuse) f = c.Float();
  m.power = c.Float();
  for (float& f : m.specular) f = c.Float();
  for (float& f : m.emissive) f = c.Float();
  if (!c.ok()) return Fail(error, "malformed Material " + o.name);
  if (const DataObject* t = FirstChild(o, Ids().texture)) {
    Cursor tc(*t);
    const char* name = tc.String();
    if (!tc.ok()) return Fail(error, "malformed TextureFilename");
    m.texture = name ? name : "";
  }
  return true;
}

// Copies bytes rather than storing through a float pointer; the caller must already have sized the
// buffer for n floats at `at`.
void PutFloats(std::vector<uint8_t>& v, size_t at, const float* f, size_t n) { std::memcpy(&v[at], f, n * 4); }

// Hashes the raw bits of the three coordinates, matching the bitwise comparison of the array keys.
struct PositionHash {
  size_t operator()(const std::array<uint32_t, 3>& p) const {
    return (size_t(p[0]) * 73856093u) ^ (size_t(p[1]) * 19349663u) ^ (size_t(p[2]) * 83492791u);
  }
};

// Each vertex's first vertex at the same position: faces meet where their positions do, whether
// the file split a point for another normal, texture coordinate or colour.
std::vector<uint32_t> PointsByPosition(const BuiltMesh& m) {
  std::vector<uint32_t> pointOf(m.vertexCount);
  std::unordered_map<std::array<uint32_t, 3>, uint32_t, PositionHash> first;
  first.reserve(m.vertexCount);
  uint32_t stride = m.Stride();
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    // Positions match only when their bits are equal: there is no tolerance, and 0.0 and -0.0
    // count as different points.
    std::array<uint32_t, 3> key;
    std::memcpy(key.data(), &m.vertices[size_t(v) * stride], 12);
    // emplace leaves an existing entry alone, so the lowest vertex index at a position stands for
    // all of them.
    pointOf[v] = first.emplace(key, v).first->second;
  }
  return pointOf;
}

}  // namespace

// Fixes the component order used throughout: position, normal, colour, texture coordinate. All
// four together take 12 + 12 + 4 + 8 = 36 bytes. A change here must be matched in the code that
// fills, converts and writes vertices.
uint32_t FvfStride(uint32_t fvf) {
  uint32_t s = 12;
  if (fvf & kFvfNormal) s += 12;
  if (fvf & kFvfDiffuse) s += 4;
  if (fvf & kFvfTex1) s += 8;
  return s;
}

// Records every directed edge, then looks for each edge running the other way, which is how two
// faces with the same winding meet. With faces (0,1,2) and (2,1,3), edge 1 of the first is 1->2
// and edge 0 of the second is 2->1, so adjacency[1] = 1 and adjacency[3] = 0. If several faces
// share a directed edge, only the first is found as a neighbour.
std::vector<uint32_t> TriangleAdjacency(const std::vector<uint32_t>& indices, const std::vector<uint32_t>& pointOf) {
  size_t faces = indices.size() / 3;
  std::vector<uint32_t> adjacency(faces * 3, kNone);
  std::unordered_map<uint64_t, uint32_t> edges;  // directed edge of points -> face
  edges.reserve(faces * 3);
  // A vertex beyond pointOf stands for itself, so an empty pointOf compares plain indices.
  auto point = [&](uint32_t v) { return v < pointOf.size() ? pointOf[v] : v; };
  auto key = [](uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; };
  for (size_t f = 0; f < faces; ++f)
    for (int e = 0; e < 3; ++e)
      edges.emplace(key(point(indices[f * 3 + e]), point(indices[f * 3 + (e + 1) % 3])), static_cast<uint32_t>(f));
  for (size_t f = 0; f < faces; ++f)
    for (int e = 0; e < 3; ++e) {
      auto it = edges.find(key(point(indices[f * 3 + (e + 1) % 3]), point(indices[f * 3 + e])));
      // A degenerate triangle can contain both directions of an edge; the test keeps it from
      // becoming its own neighbour.
      if (it != edges.end() && it->second != f) adjacency[f * 3 + e] = it->second;
    }
  return adjacency;
}

// Works in file order: positions and faces first, then the optional children, then vertex
// splitting, packing, triangles and adjacency. The result is in the mesh's own space; frame
// matrices are left to BuildFileMesh.
bool BuildMesh(const DataObject& mesh, BuiltMesh& out, std::string& error) {
  out = BuiltMesh();
  const StandardIds& ids = Ids();
  Cursor c(mesh);
  uint32_t nVertices = c.DWord();
  // Tested before the allocation, so a count larger than the data fails without reserving memory
  // for it.
  if (!c.Has(uint64_t(nVertices) * 12)) return Fail(error, "malformed Mesh data");
  std::vector<float> positions(size_t(nVertices) * 3);
  for (float& f : positions) f = c.Float();
  uint32_t nFaces = c.DWord();
  if (!c.Has(uint64_t(nFaces) * 4)) return Fail(error, "malformed Mesh data");
  // Face f owns corners[faceStart[f]] up to but not including corners[faceStart[f + 1]]. A
  // triangle followed by a quad gives 0, 3, 7.
  std::vector<uint32_t> faceStart(size_t(nFaces) + 1, 0), corners;
  for (uint32_t f = 0; f < nFaces; ++f) {
    uint32_t k = c.DWord();
    if (!c.Has(uint64_t(k) * 4)) return Fail(error, "malformed Mesh data");
    // The triangle fan below needs at least three corners to yield a triangle.
    if (k < 3) return Fail(error, "face " + std::to_string(f) + " has fewer than three corners");
    for (uint32_t j = 0; j < k; ++j) {
      uint32_t v = c.DWord();
      if (v >= nVertices)
        return Fail(error, "face " + std::to_string(f) + " uses vertex " + std::to_string(v) + " of " +
                               std::to_string(nVertices));
      corners.push_back(v);
    }
    faceStart[f + 1] = static_cast<uint32_t>(corners.size());
  }
  if (!c.ok()) return Fail(error, "malformed Mesh data");

  // Normals: a list of vectors and, per face, which vector each corner takes.
  std::vector<float> normals;
  // Runs parallel to `corners`: the checks on face and corner counts below make it the same
  // length, or leave it empty when the mesh has no normals.
  std::vector<uint32_t> normalOfCorner;
  if (const DataObject* o = FirstChild(mesh, ids.normals)) {
    Cursor n(*o);
    uint32_t count = n.DWord();
    if (!n.Has(uint64_t(count) * 12)) return Fail(error, "malformed MeshNormals");
    normals.resize(size_t(count) * 3);
    for (float& f : normals) f = n.Float();
    uint32_t faces = n.DWord();
    // The ok() test comes first so that truncated data is reported as malformed rather than as a
    // mismatch against a zero read past the end.
    if (n.ok() && faces != nFaces)
      return Fail(error, "MeshNormals has " + std::to_string(faces) + " faces, the mesh " + std::to_string(nFaces));
    normalOfCorner.reserve(corners.size());
    for (uint32_t f = 0; f < nFaces && n.ok(); ++f) {
      uint32_t k = n.DWord();
      if (n.ok() && k != faceStart[f + 1] - faceStart[f])
        return Fail(error, "MeshNormals face " + std::to_string(f) + " has another corner count");
      for (uint32_t j = 0; j < k && n.ok(); ++j) {
        uint32_t idx = n.DWord();
        if (n.ok() && idx >= count) return Fail(error, "normal index " + std::to_string(idx) + " out of range");
        normalOfCorner.push_back(idx);
      }
    }
    if (!n.ok()) return Fail(error, "malformed MeshNormals");
  }

  std::vector<float> texcoords;
  if (const DataObject* o = FirstChild(mesh, ids.texcoords)) {
    Cursor t(*o);
    uint32_t count = t.DWord();
    if (!t.Has(uint64_t(count) * 8)) return Fail(error, "malformed MeshTextureCoords");
    // Too few coordinates is an error, while surplus ones are accepted and left unread.
    if (count < nVertices)
      return Fail(error, std::to_string(count) + " texture coordinates for " + std::to_string(nVertices) + " vertices");
    texcoords.resize(size_t(nVertices) * 2);
    for (float& f : texcoords) f = t.Float();
  }

  std::vector<uint32_t> colours;
  if (const DataObject* o = FirstChild(mesh, ids.colours)) {
    Cursor k(*o);
    uint32_t count = k.DWord();
    // An entry takes 20 bytes: a vertex index and four floats.
    if (!k.Has(uint64_t(count) * 20)) return Fail(error, "malformed MeshVertexColors");
    // Vertices the list does not mention stay opaque white; when one is listed twice, the later
    // colour wins.
    colours.assign(nVertices, 0xFFFFFFFFu);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v = k.DWord();
      float rgba[4];
      for (float& f : rgba) f = k.Float();
      if (v >= nVertices) return Fail(error, "colour for vertex " + std::to_string(v) + " out of range");
      colours[v] = ColorFromFloats(rgba);
    }
  }

  // Without a material list every face belongs to subset 0.
  std::vector<uint32_t> faceMaterial(nFaces, 0);
  if (const DataObject* o = FirstChild(mesh, ids.materialList)) {
    Cursor m(*o);
    uint32_t nMaterials = m.DWord();
    uint32_t nIndexes = m.DWord();
    if (!m.Has(uint64_t(nIndexes) * 4)) return Fail(error, "malformed MeshMaterialList");
    std::vector<uint32_t> indexes(nIndexes);
    for (uint32_t& i : indexes) {
      i = m.DWord();
      if (i >= nMaterials)
        return Fail(error, "material index " + std::to_string(i) + " of " + std::to_string(nMaterials));
    }
    // One index covers every face; a shorter list leaves its last index to the remaining faces.
    for (uint32_t f = 0; f < nFaces && !indexes.empty(); ++f)
      faceMaterial[f] = indexes[std::min<size_t>(f, indexes.size() - 1)];
    for (const Child& child : o->children) {
      const DataObject* mat = ChildObject(child);
      // Materials past the declared count are skipped, so together with the test after the loop
      // the list ends up holding exactly nMaterials.
      if (!Is(mat, ids.material) || out.materials.size() >= nMaterials) continue;
      MeshMaterial material;
      if (!ReadMaterial(*mat, material, error)) return false;
      out.materials.push_back(std::move(material));
    }
    if (out.materials.size() < nMaterials)
      return Fail(error, "MeshMaterialList names " + std::to_string(nMaterials) + " materials but holds " +
                             std::to_string(out.materials.size()));
  }

  // Vertices: position i keeps index i with the first normal its corners use; another normal at a
  // corner of the same position makes a new vertex after the file's own.
  std::vector<uint32_t> firstNormal(nVertices, kNone);
  // Maps each output vertex to the file's position; the first nVertices entries map to themselves,
  // and split vertices are appended.
  std::vector<uint32_t> pointOf(nVertices);
  // The normal of each appended vertex, so entry i belongs to vertex nVertices + i.
  std::vector<uint32_t> extraNormal;
  std::unordered_map<uint64_t, uint32_t> extra;
  for (uint32_t v = 0; v < nVertices; ++v) pointOf[v] = v;
  std::vector<uint32_t> vertexOfCorner(corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    uint32_t p = corners[i];
    if (normalOfCorner.empty()) {
      vertexOfCorner[i] = p;
      continue;
    }
    uint32_t n = normalOfCorner[i];
    if (firstNormal[p] == kNone || firstNormal[p] == n) {
      firstNormal[p] = n;
      vertexOfCorner[i] = p;
      continue;
    }
    // The key pairs position and normal, so equal pairs share one new vertex. With four positions,
    // if point 1 is used with normals 5, 7 and 7, the first use keeps vertex 1, the second creates
    // vertex 4 and the third reuses it.
    auto [it, added] = extra.emplace((uint64_t(p) << 32) | n, static_cast<uint32_t>(pointOf.size()));
    if (added) {
      pointOf.push_back(p);
      extraNormal.push_back(n);
    }
    vertexOfCorner[i] = it->second;
  }

  // Layout bits follow from which arrays hold data, so an empty list in the file adds no
  // component.
  out.fvf = kFvfXYZ | (normals.empty() ? 0 : kFvfNormal) | (colours.empty() ? 0 : kFvfDiffuse) |
            (texcoords.empty() ? 0 : kFvfTex1);
  out.vertexCount = static_cast<uint32_t>(pointOf.size());
  out.sourcePoint = pointOf;
  uint32_t stride = out.Stride();
  // The zero fill matters: a vertex that no face uses has no normal chosen and keeps a zero one.
  out.vertices.assign(size_t(out.vertexCount) * stride, 0);
  for (uint32_t v = 0; v < out.vertexCount; ++v) {
    uint32_t p = pointOf[v];
    size_t at = size_t(v) * stride;
    PutFloats(out.vertices, at, &positions[size_t(p) * 3], 3);
    at += 12;
    if (out.fvf & kFvfNormal) {
      uint32_t n = v < nVertices ? firstNormal[v] : extraNormal[v - nVertices];
      if (n != kNone) PutFloats(out.vertices, at, &normals[size_t(n) * 3], 3);
      at += 12;
    }
    if (out.fvf & kFvfDiffuse) {
      // Colours and texture coordinates are per file position, hence p and not v: split vertices
      // copy those of their origin.
      std::memcpy(&out.vertices[at], &colours[p], 4);
      at += 4;
    }
    if (out.fvf & kFvfTex1) PutFloats(out.vertices, at, &texcoords[size_t(p) * 2], 2);
  }

  // Cuts each polygon into a fan around its first corner: a quad a, b, c, d becomes (a, b, c) and
  // (a, c, d). Every triangle inherits the face's material, so attributes stay one per triangle.
  for (uint32_t f = 0; f < nFaces; ++f)
    for (uint32_t j = faceStart[f] + 1; j + 1 < faceStart[f + 1]; ++j) {
      out.indices.push_back(vertexOfCorner[faceStart[f]]);
      out.indices.push_back(vertexOfCorner[j]);
      out.indices.push_back(vertexOfCorner[j + 1]);
      out.attributes.push_back(faceMaterial[f]);
    }
  // Needs the finished vertex bytes, since neighbours are matched by position rather than by the
  // index the file used.
  out.adjacency = TriangleAdjacency(out.indices, PointsByPosition(out));
  return true;
}

namespace {

using Matrix = std::array<float, 16>;

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-major product for row vectors: the result applies a first and b second.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
  return r;
}

// Points into the document, which must stay alive until the mesh is built.
struct Placed {
  const DataObject* mesh;
  Matrix world;
};

// Descends through frames only and stops at a mesh; any other object ends that branch. Each mesh
// is listed with the product of the matrices above it.
void CollectMeshes(const DataObject& o, const Matrix& parent, int depth, std::vector<Placed>& out) {
  const StandardIds& ids = Ids();
  if (Is(&o, ids.mesh)) {
    out.push_back({&o, parent});
    return;
  }
  if (!Is(&o, ids.frame) || depth > kMaxNesting) return;
  Matrix world = parent;
  // A frame with no matrix, or with one shorter than 16 floats, simply passes on its parent's
  // transform.
  if (const DataObject* m = FirstChild(o, ids.matrix); m && m->data.size() >= 64) {
    Matrix local;
    std::memcpy(local.data(), m->data.data(), 64);
    // The frame's own matrix comes first. With a local shift of 1 in x under a parent scaling by
    // 2, the origin goes to 1 and then to 2.
    world = Multiply(local, parent);
  }
  for (const Child& c : o.children)
    if (c.object) CollectMeshes(*c.object, world, depth + 1, out);
}

void TransformVertices(BuiltMesh& m, const Matrix& w) {
  uint32_t stride = m.Stride();
  for (uint32_t v = 0; v < m.vertexCount; ++v) {
    float* p = reinterpret_cast<float*>(&m.vertices[size_t(v) * stride]);
    float x = p[0], y = p[1], z = p[2];
    float in[3] = {x, y, z}, outp[3];
    // The translation is in elements 12 to 14 and applies to positions; the normals below use the
    // upper 3x3 part alone.
    for (int j = 0; j < 3; ++j) outp[j] = in[0] * w[j] + in[1] * w[4 + j] + in[2] * w[8 + j] + w[12 + j];
    std::memcpy(p, outp, 12);
    if (m.fvf & kFvfNormal) {
      float n[3], r[3];
      std::memcpy(n, p + 3, 12);
      for (int j = 0; j < 3; ++j) r[j] = n[0] * w[j] + n[1] * w[4 + j] + n[2] * w[8 + j];
      float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
      // Rescales to unit length, since the matrix may scale. A zero normal, as unused vertices
      // have, stays zero instead of being divided by zero.
      if (len > 0)
        for (float& f : r) f /= len;
      std::memcpy(p + 3, r, 12);
    }
  }
}

// Copies one vertex between layouts; components the source lacks take their defaults.
void ConvertVertex(const uint8_t* src, uint32_t srcFvf, uint8_t* dst, uint32_t dstFvf) {
  // The position is always present in both layouts, so it is copied without a test.
  std::memcpy(dst, src, 12);
  src += 12;
  dst += 12;
  if (dstFvf & kFvfNormal) {
    if (srcFvf & kFvfNormal) std::memcpy(dst, src, 12);
    else std::memset(dst, 0, 12);
    dst += 12;
  }
  // The source steps over its normal even when the destination has none; otherwise the colour
  // would be read from the wrong offset.
  if (srcFvf & kFvfNormal) src += 12;
  if (dstFvf & kFvfDiffuse) {
    uint32_t white = 0xFFFFFFFFu;
    std::memcpy(dst, (srcFvf & kFvfDiffuse) ? src : reinterpret_cast<const uint8_t*>(&white), 4);
    dst += 4;
  }
  if (srcFvf & kFvfDiffuse) src += 4;
  if (dstFvf & kFvfTex1) {
    if (srcFvf & kFvfTex1) std::memcpy(dst, src, 8);
    else std::memset(dst, 0, 8);
  }
}

}  // namespace

// Gives one mesh for the whole document, in file order. A single mesh is moved out with its own
// layout; several are merged into a layout with every component any of them has. One bad mesh
// fails the whole document.
bool BuildFileMesh(const Document& doc, BuiltMesh& out, std::string& error) {
  out = BuiltMesh();
  std::vector<Placed> placed;
  for (const auto& o : doc.objects) CollectMeshes(*o, kIdentity, 0, placed);
  if (placed.empty()) return Fail(error, "the file holds no mesh");
  std::vector<BuiltMesh> parts(placed.size());
  bool anyMaterials = false;
  for (size_t i = 0; i < placed.size(); ++i) {
    if (!BuildMesh(*placed[i].mesh, parts[i], error)) {
      if (!placed[i].mesh->name.empty()) error = "mesh " + placed[i].mesh->name + ": " + error;
      return false;
    }
    // Skipping identity keeps the file's normals as written, since transforming would also
    // normalise them. Adjacency was computed before this and holds only indices, so it stays
    // valid.
    if (placed[i].world != kIdentity) TransformVertices(parts[i], placed[i].world);
    anyMaterials = anyMaterials || !parts[i].materials.empty();
  }
  if (parts.size() == 1) {
    out = std::move(parts[0]);
    return true;
  }
  // The combined layout must be complete before the stride is taken and the first vertex is
  // copied.
  for (const BuiltMesh& p : parts) out.fvf |= p.fvf;
  uint32_t stride = out.Stride();
  for (BuiltMesh& p : parts) {
    // Taken before anything of this part is appended, as these are the offsets added to its
    // indices, neighbours and materials.
    uint32_t firstVertex = out.vertexCount, firstFace = out.FaceCount();
    uint32_t firstMaterial = static_cast<uint32_t>(out.materials.size());
    // A part without materials still has faces in subset 0 and needs a slot of its own. After a
    // part with two materials, its faces become subset 2; without the default entry they would
    // take the next part's first material.
    if (anyMaterials && p.materials.empty()) p.materials.emplace_back();
    out.vertices.resize(size_t(out.vertexCount + p.vertexCount) * stride);
    for (uint32_t v = 0; v < p.vertexCount; ++v)
      ConvertVertex(&p.vertices[size_t(v) * p.Stride()], p.fvf, &out.vertices[size_t(firstVertex + v) * stride],
                    out.fvf);
    out.vertexCount += p.vertexCount;
    for (uint32_t i : p.indices) out.indices.push_back(i + firstVertex);
    for (uint32_t a : p.attributes) out.attributes.push_back(a + firstMaterial);
    // The "no neighbour" mark must not be shifted, or it would wrap to a real-looking face. Parts
    // are not joined to each other, even where their edges touch.
    for (uint32_t a : p.adjacency) out.adjacency.push_back(a == kNone ? kNone : a + firstFace);
    for (MeshMaterial& m : p.materials) out.materials.push_back(std::move(m));
  }
  return true;
}

namespace {

// Writes the shortest text that reads back to the same float, independent of the locale.
// Infinities and NaN become 0, as their text form would not be a number.
void Number(std::string& s, float f) {
  if (!std::isfinite(f)) f = 0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  s.append(buf, ec == std::errc() ? end : buf);
}

void Number(std::string& s, uint32_t n) { s += std::to_string(n); }

// Each value carries its own closing semicolon, as a member of a nested template does.
void Floats(std::string& s, const float* f, int n) {
  for (int i = 0; i < n; ++i) {
    Number(s, f[i]);
    s += ';';
  }
}

}  // namespace

// Writes a single Mesh object whose optional children follow the layout bits. Faces are already
// triangles and normals are listed per vertex, so one face list serves both the mesh and its
// normals.
std::string WriteMeshText(const BuiltMesh& mesh) {
  std::string s;
  // Only an estimate to save reallocations; the string still grows when needed.
  s.reserve(size_t(mesh.vertexCount) * 64 + mesh.indices.size() * 8 + 256);
  uint32_t stride = mesh.Stride(), faces = mesh.FaceCount();
  auto vertex = [&](uint32_t v) { return reinterpret_cast<const float*>(&mesh.vertices[size_t(v) * stride]); };
  // Separates items with commas and ends the array with a semicolon. Two positions come out as
  // "1;2;3;," and "4;5;6;;", where the last semicolon closes the array.
  auto list = [&](uint32_t count, auto item) {
    for (uint32_t i = 0; i < count; ++i) {
      s += ' ';
      item(i);
      s += i + 1 < count ? ",\n" : ";\n";
    }
    if (count == 0) s += " ;\n";
  };
  auto faceList = [&] {
    Number(s, faces);
    s += ";\n";
    list(faces, [&](uint32_t f) {
      // A triangle is written as its corner count and indices, such as "3;0,1,2;".
      s += "3;";
      for (int k = 0; k < 3; ++k) {
        Number(s, mesh.indices[size_t(f) * 3 + k]);
        s += k < 2 ? ',' : ';';
      }
    });
  };
  // Byte offsets within a vertex, following the order in FvfStride. With a normal and a colour the
  // texture coordinate starts at 28; uses through a float pointer divide by 4.
  size_t normalAt = 12, colourAt = normalAt + ((mesh.fvf & kFvfNormal) ? 12 : 0);
  size_t texAt = colourAt + ((mesh.fvf & kFvfDiffuse) ? 4 : 0);

  s += "xof 0303txt 0032\n\nMesh {\n ";
  Number(s, mesh.vertexCount);
  s += ";\n";
  list(mesh.vertexCount, [&](uint32_t v) { Floats(s, vertex(v), 3); });
  s += ' ';
  faceList();
  if (mesh.fvf & kFvfNormal) {
    s += "\n MeshNormals {\n ";
    Number(s, mesh.vertexCount);
    s += ";\n";
    list(mesh.vertexCount, [&](uint32_t v) { Floats(s, vertex(v) + normalAt / 4, 3); });
    s += ' ';
    faceList();  // each corner takes its own vertex's normal
    s += " }\n";
  }
  if (mesh.fvf & kFvfTex1) {
    s += "\n MeshTextureCoords {\n ";
    Number(s, mesh.vertexCount);
    s += ";\n";
    list(mesh.vertexCount, [&](uint32_t v) { Floats(s, vertex(v) + texAt / 4, 2); });
    s += " }\n";
  }
  if (mesh.fvf & kFvfDiffuse) {
    s += "\n MeshVertexColors {\n ";
    Number(s, mesh.vertexCount);
    s += ";\n";
    list(mesh.vertexCount, [&](uint32_t v) {
      uint32_t c;
      std::memcpy(&c, reinterpret_cast<const uint8_t*>(vertex(v)) + colourAt, 4);
      // Undoes ColorFromFloats: red is in bits 16 to 23 and alpha in the top byte. A channel of
      // 128 is written as 128/255 and rounds back to 128.
      float rgba[4] = {((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                       (c >> 24) / 255.0f};
      Number(s, v);
      s += ';';
      Floats(s, rgba, 4);
      // Closes the nested colour, after the semicolon that closed its last float.
      s += ';';
    });
    s += " }\n";
  }
  // With no materials the list is left out and the subset numbers go with it; read back, every
  // face is in subset 0.
  if (!mesh.materials.empty()) {
    // Every subset a face uses gets a material, so the file always reads back.
    size_t count = mesh.materials.size();
    for (uint32_t a : mesh.attributes) count = std::max<size_t>(count, size_t(a) + 1);
    s += "\n MeshMaterialList {\n ";
    Number(s, static_cast<uint32_t>(count));
    s += ";\n ";
    Number(s, faces);
    s += ";\n";
    list(faces, [&](uint32_t f) { Number(s, mesh.attributes[f]); });
    for (size_t i = 0; i < count; ++i) {
      // Subsets beyond the stored materials get a default one: with one material and a highest
      // attribute of 2, entries 1 and 2 are defaults.
      MeshMaterial m = i < mesh.materials.size() ? mesh.materials[i] : MeshMaterial();
      s += "\n  Material {\n   ";
      Floats(s, m.diffuse, 4);
      // The extra semicolon ends a nested colour; power is a plain float and takes just the one
      // from Floats.
      s += ";\n   ";
      Floats(s, &m.power, 1);
      s += "\n   ";
      Floats(s, m.specular, 3);
      s += ";\n   ";
      Floats(s, m.emissive, 3);
      s += ";\n";
      if (!m.texture.empty()) {
        std::string name = m.texture;
        for (char& ch : name)
          if (ch == '"') ch = '\'';  // a quote cannot stand inside a .x string
        s += "   TextureFilename { \"" + name + "\"; }\n";
      }
      s += "  }\n";
    }
    s += " }\n";
  }
  s += "}\n";
  return s;
}

}  // namespace korvane::d3dx9::xfile
