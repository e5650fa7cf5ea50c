/*
 * Writes tangents into bump-mapped vertices and runs a clean, weld, reorder and simplify pass over
 * meshes. The tangent code works on raw vertex and index memory, given directly or locked from a
 * mesh. The optimiser turns options, ratio and mesh content into a key; on a hit it rebuilds the
 * kept outcome from bytes, otherwise it runs the pass and keeps the resulting mesh's bytes.
 * MeshBytes and MeshFromBytes must therefore agree on the order and size of every field.
 */
#include "engine/mesh_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/d3dx9/kept_outcomes.h"

namespace korvane::engine {

namespace {

// Offsets inside a bump-mapped vertex.
constexpr uint32_t kNormalAt = 12, kTexAt = 28, kTangentAt = 36, kVertexBytes = 52;

D3DXVECTOR3 ReadVec3(const uint8_t* p) {
  D3DXVECTOR3 v;
  std::memcpy(&v.x, p, 12);
  return v;
}

// Holds a buffer released when it goes out of scope.
struct BufferHolder {
  ID3DXBuffer* buffer = nullptr;
  ~BufferHolder() {
    if (buffer) buffer->Release();
  }
  // Needs a buffer that was created; the pointer is not tested here.
  DWORD* Data() const { return static_cast<DWORD*>(buffer->GetBufferPointer()); }
};

// Drops the reference to the old mesh and takes over the caller's reference to the replacement,
// which therefore must not be released again.
void Replace(ID3DXMesh*& mesh, ID3DXMesh* replacement) {
  mesh->Release();
  mesh = replacement;
}

}  // namespace

// Takes the index list three at a time and gives all corners of a triangle the same tangent.
// Nothing is summed, so a vertex shared by several triangles ends with the tangent of the last
// one. An index past vertexCount returns false, with the tangents of earlier triangles already
// written.
bool ComputeTangents(void* vertices, const void* indices, uint32_t vertexCount, uint32_t indexCount,
                     uint32_t stride, TVectorarray* tangents, TVectorarray* normals,
                     TVectorarray* binormals, bool indices16) {
  // The four-float tangent ends at byte 36 + 16 = 52, so a shorter stride would spill into the
  // next vertex. Null indices pass only when there are too few for one triangle, as none is then
  // read.
  if (!vertices || (!indices && indexCount >= 3) || stride < kVertexBytes) return false;
  // The arrays are filled only when all three are given; otherwise none is touched.
  const bool arrays = tangents && normals && binormals;
  if (arrays) {
    // Vertices that no triangle names keep these zero vectors.
    tangents->assign(vertexCount, D3DVECTOR{0, 0, 0});
    normals->assign(vertexCount, D3DVECTOR{0, 0, 0});
    binormals->assign(vertexCount, D3DVECTOR{0, 0, 0});
  }
  auto* base = static_cast<uint8_t*>(vertices);
  auto index = [&](uint32_t i) -> uint32_t {
    if (indices16) return static_cast<const uint16_t*>(indices)[i];
    return static_cast<const uint32_t*>(indices)[i];
  };
  // Left-over indices are ignored: with 7, the loop runs for p = 0 and 3.
  for (uint32_t p = 0; p + 2 < indexCount; p += 3) {
    const uint32_t corner[3] = {index(p), index(p + 1), index(p + 2)};
    if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) return false;
    uint8_t* v[3];
    D3DXVECTOR3 pos[3], nrm[3];
    D3DXVECTOR2 st[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = base + std::size_t(corner[k]) * stride;
      pos[k] = ReadVec3(v[k]);
      nrm[k] = ReadVec3(v[k] + kNormalAt);
      std::memcpy(&st[k].x, v[k] + kTexAt, 8);
    }
    const D3DXVECTOR3 average = (nrm[0] + nrm[1] + nrm[2]) * 0.33333334f;
    D3DXVECTOR4 tangent;
    TriangleTangent(pos[0], pos[1], pos[2], st[0], st[1], st[2], average, tangent);
    for (int k = 0; k < 3; ++k) std::memcpy(v[k] + kTangentAt, &tangent.x, 16);
    if (arrays) {
      for (int k = 0; k < 3; ++k) (*normals)[corner[k]] = nrm[k];
      const D3DXVECTOR3 t(tangent.x, tangent.y, tangent.z);
      // One binormal, from the first corner's normal, serves all three corners; tangent.w plays no
      // part in it.
      const D3DXVECTOR3 b = VecCross(t, (*normals)[corner[0]]);
      for (int k = 0; k < 3; ++k) {
        (*tangents)[corner[k]] = t;
        (*binormals)[corner[k]] = b;
      }
    }
  }
  return true;
}

bool ComputeMeshTangents(ID3DXMesh* mesh, TVectorarray* tangents, TVectorarray* normals,
                         TVectorarray* binormals) {
  if (!mesh) return false;
  void* vertices = nullptr;
  void* indices = nullptr;
  // Locked for writing, since the tangents go back into the vertices.
  if (FAILED(mesh->LockVertexBuffer(0, &vertices))) return false;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
    // The vertex lock is already held here and must be undone before leaving.
    mesh->UnlockVertexBuffer();
    return false;
  }
  const bool result = ComputeTangents(vertices, indices, mesh->GetNumVertices(), mesh->GetNumFaces() * 3,
                                      mesh->GetNumBytesPerVertex(), tangents, normals, binormals,
                                      !(mesh->GetOptions() & D3DXMESH_32BIT));
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return result;
}

namespace {

// A mesh's whole content in one byte string after `prefix`: its options, counts, declaration,
// vertex and index bytes, attributes and attribute table; empty when a buffer cannot be read.
std::string MeshBytes(ID3DXMesh* mesh, std::string_view prefix = {}) {
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  if (FAILED(mesh->GetDeclaration(declaration))) return {};
  const DWORD head[] = {mesh->GetOptions(), mesh->GetNumFaces(), mesh->GetNumVertices(),
                        mesh->GetNumBytesPerVertex(), D3DXGetDeclLength(declaration)};
  DWORD tableSize = 0;
  // The first call only asks for the number of ranges, the second fills the table.
  mesh->GetAttributeTable(nullptr, &tableSize);
  std::vector<D3DXATTRIBUTERANGE> table(tableSize);
  mesh->GetAttributeTable(table.data(), &tableSize);
  const std::size_t vertexBytes = std::size_t(head[2]) * head[3];
  // 100 faces take 600 bytes with 16-bit indices and 1200 with 32-bit ones.
  const std::size_t indexBytes = std::size_t(head[1]) * 3 * (head[0] & D3DXMESH_32BIT ? 4 : 2);
  std::string out(prefix);
  out.reserve(prefix.size() + sizeof head + sizeof tableSize + (head[4] + 1) * sizeof(D3DVERTEXELEMENT9) + vertexBytes + indexBytes +
              std::size_t(head[1]) * sizeof(DWORD) + table.size() * sizeof(D3DXATTRIBUTERANGE));
  const auto put = [&out](const void* bytes, std::size_t size) {
    if (size) out.append(static_cast<const char*>(bytes), size);
  };
  put(head, sizeof head);
  put(&tableSize, sizeof tableSize);
  // The declaration length leaves out the end marker, so one more element is stored for the mesh
  // creation to find it.
  put(declaration, (head[4] + 1) * sizeof(D3DVERTEXELEMENT9));
  void* bits = nullptr;
  // Each buffer is unlocked before the next is locked, so an early return leaves none locked.
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &bits))) return {};
  put(bits, vertexBytes);
  mesh->UnlockVertexBuffer();
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &bits))) return {};
  put(bits, indexBytes);
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  if (FAILED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) return {};
  put(attributes, std::size_t(head[1]) * sizeof(DWORD));
  mesh->UnlockAttributeBuffer();
  put(table.data(), table.size() * sizeof(D3DXATTRIBUTERANGE));
  return out;
}

// A new mesh on the device of `like` holding the content MeshBytes gave, or null.
ID3DXMesh* MeshFromBytes(const std::string& bytes, ID3DXMesh* like) {
  // Reads without bounds checks: the bytes must be a complete MeshBytes result made without a
  // prefix.
  const char* at = bytes.data();
  const auto take = [&at](void* to, std::size_t size) {
    if (size) std::memcpy(to, at, size);
    at += size;
  };
  DWORD head[5], tableSize = 0;
  take(head, sizeof head);
  take(&tableSize, sizeof tableSize);
  D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
  take(declaration, (head[4] + 1) * sizeof(D3DVERTEXELEMENT9));
  IDirect3DDevice9* device = nullptr;
  if (FAILED(like->GetDevice(&device))) return nullptr;
  ID3DXMesh* made = nullptr;
  const HRESULT hr = D3DXCreateMesh(head[1], head[2], head[0], declaration, device, &made);
  // GetDevice added a reference, which is given back whether or not the creation succeeded.
  device->Release();
  if (FAILED(hr)) return nullptr;
  void* bits = nullptr;
  DWORD* attributes = nullptr;
  if (FAILED(made->LockVertexBuffer(0, &bits))) return made->Release(), nullptr;
  take(bits, std::size_t(head[2]) * head[3]);
  made->UnlockVertexBuffer();
  if (FAILED(made->LockIndexBuffer(0, &bits))) return made->Release(), nullptr;
  take(bits, std::size_t(head[1]) * 3 * (head[0] & D3DXMESH_32BIT ? 4 : 2));
  made->UnlockIndexBuffer();
  if (FAILED(made->LockAttributeBuffer(0, &attributes))) return made->Release(), nullptr;
  take(attributes, std::size_t(head[1]) * sizeof(DWORD));
  made->UnlockAttributeBuffer();
  std::vector<D3DXATTRIBUTERANGE> table(tableSize);
  take(table.data(), table.size() * sizeof(D3DXATTRIBUTERANGE));
  // The attribute buffer holds only one value per face; the table of ranges has to be set
  // separately.
  if (FAILED(made->SetAttributeTable(table.data(), tableSize))) return made->Release(), nullptr;
  return made;
}

// The outcomes of whole passes by the options, the ratio and the mesh's bytes.
d3dx9::KeptOutcomes<std::string>& Optimized() {
  // Never destroyed: a mesh may be optimised until the last exit.
  static auto* kept = new d3dx9::KeptOutcomes<std::string>(64u << 20);
  return *kept;
}

// The pass itself; true when every step ran (the mesh is then a new one, made by the steps).
bool RunOptimizeMesh(ID3DXMesh*& mesh, uint16_t options, float ratio) {
  // Three neighbour entries per face: 100 faces need 1200 bytes.
  const DWORD adjacencySize = mesh->GetNumFaces() * 3 * sizeof(DWORD);
  BufferHolder adjacency, cleanAdjacency;
  if (FAILED(D3DXCreateBuffer(adjacencySize, &adjacency.buffer)) ||
      FAILED(D3DXCreateBuffer(adjacencySize, &cleanAdjacency.buffer)))
    return false;
  if (FAILED(mesh->GenerateAdjacency(0.0f, adjacency.Data()))) return false;

  ID3DXMesh* cleaned = nullptr;
  if (FAILED(D3DXCleanMesh(D3DXCLEAN_SIMPLIFICATION, mesh, adjacency.Data(), &cleaned, cleanAdjacency.Data(),
                           nullptr)))
    return false;
  // From here the caller's mesh is the cleaned one, and it stays so even if a later step fails.
  Replace(mesh, cleaned);
  // Passed as both input and output below, so each step gets the adjacency its predecessor left.
  DWORD* adj = cleanAdjacency.Data();

  // Weld-all wins when both bits are set; 0 skips welding.
  const DWORD weld = options & kOptimizeWeldAll       ? D3DXWELDEPSILONS_WELDALL
                     : options & kOptimizeWeldPartial ? D3DXWELDEPSILONS_WELDPARTIALMATCHES
                                                      : 0;
  if (options & kOptimizeReorder) {
    // Welding can change the vertices, so the vertex-cache ordering waits for the second call,
    // after the weld.
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adj, adj, nullptr, nullptr))) return false;
    if (weld && FAILED(D3DXWeldVertices(mesh, weld, nullptr, adj, adj, nullptr, nullptr))) return false;
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj, adj,
                                     nullptr, nullptr)))
      return false;
  } else if (weld && FAILED(D3DXWeldVertices(mesh, weld, nullptr, adj, adj, nullptr, nullptr))) {
    return false;
  }

  if (ratio < 1.0f) {
    // Halves go to the even number in the default rounding mode: 5 vertices at ratio 0.5 give 2.5,
    // so a target of 2.
    const DWORD target = DWORD(std::nearbyint(double(mesh->GetNumVertices()) * double(ratio)));
    ID3DXMesh* simplified = nullptr;
    if (FAILED(D3DXSimplifyMesh(mesh, adj, nullptr, nullptr, target, D3DXMESHSIMP_VERTEX, &simplified)))
      return false;
    Replace(mesh, simplified);
  }
  return true;
}

}  // namespace

// Later calls run the whole pass again; meshes already handed out are unaffected.
void ForgetOptimizedMeshes() { Optimized().Clear(); }

// May replace the caller's pointer and release the old mesh, so copies of the old pointer must not
// be relied on afterwards. With options 0 the mesh is left alone, whatever the ratio.
void OptimizeMesh(ID3DXMesh*& mesh, uint16_t options, float ratio) {
  if (options == 0 || !mesh) return;
  // Clamped before the key is built, so ratios 0.05 and 0.1 share one outcome.
  ratio = std::clamp(ratio, 0.1f, 1.0f);
  char passKey[sizeof options + sizeof ratio];
  std::memcpy(passKey, &options, sizeof options);
  std::memcpy(passKey + sizeof options, &ratio, sizeof ratio);
  std::string key = MeshBytes(mesh, std::string_view(passKey, sizeof passKey));
  if (!key.empty()) {
    std::string result;
    if (Optimized().Find(key, result)) {
      // If rebuilding fails, the mesh is still the original and the pass runs as if nothing had
      // been found.
      if (ID3DXMesh* made = MeshFromBytes(result, mesh)) {
        Replace(mesh, made);
        return;
      }
    }
  }
  // A failed pass is not kept. An empty key means the mesh could not be read: the pass still runs,
  // but its outcome is not stored.
  if (!RunOptimizeMesh(mesh, options, ratio) || key.empty()) return;
  std::string result = MeshBytes(mesh);
  // Taken before the call below, which moves the string away.
  const std::size_t resultBytes = result.size();
  if (!result.empty()) Optimized().Keep(std::move(key), std::move(result), resultBytes);
}

}  // namespace korvane::engine
