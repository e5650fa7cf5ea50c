#include "engine/mesh_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  DWORD* Data() const { return static_cast<DWORD*>(buffer->GetBufferPointer()); }
};

void Replace(ID3DXMesh*& mesh, ID3DXMesh* replacement) {
  mesh->Release();
  mesh = replacement;
}

}  // namespace

bool ComputeTangents(void* vertices, const void* indices, uint32_t vertexCount, uint32_t indexCount,
                     uint32_t stride, TVectorarray* tangents, TVectorarray* normals,
                     TVectorarray* binormals, bool indices16) {
  if (!vertices || (!indices && indexCount >= 3) || stride < kVertexBytes) return false;
  const bool arrays = tangents && normals && binormals;
  if (arrays) {
    tangents->assign(vertexCount, D3DVECTOR{0, 0, 0});
    normals->assign(vertexCount, D3DVECTOR{0, 0, 0});
    binormals->assign(vertexCount, D3DVECTOR{0, 0, 0});
  }
  auto* base = static_cast<uint8_t*>(vertices);
  auto index = [&](uint32_t i) -> uint32_t {
    if (indices16) return static_cast<const uint16_t*>(indices)[i];
    return static_cast<const uint32_t*>(indices)[i];
  };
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
  if (FAILED(mesh->LockVertexBuffer(0, &vertices))) return false;
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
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

void OptimizeMesh(ID3DXMesh*& mesh, uint16_t options, float ratio) {
  if (options == 0 || !mesh) return;
  ratio = std::clamp(ratio, 0.1f, 1.0f);
  const DWORD adjacencySize = mesh->GetNumFaces() * 3 * sizeof(DWORD);
  BufferHolder adjacency, cleanAdjacency;
  if (FAILED(D3DXCreateBuffer(adjacencySize, &adjacency.buffer)) ||
      FAILED(D3DXCreateBuffer(adjacencySize, &cleanAdjacency.buffer)))
    return;
  if (FAILED(mesh->GenerateAdjacency(0.0f, adjacency.Data()))) return;

  ID3DXMesh* cleaned = nullptr;
  if (FAILED(D3DXCleanMesh(D3DXCLEAN_SIMPLIFICATION, mesh, adjacency.Data(), &cleaned, cleanAdjacency.Data(),
                           nullptr)))
    return;
  Replace(mesh, cleaned);
  DWORD* adj = cleanAdjacency.Data();

  const DWORD weld = options & kOptimizeWeldAll       ? D3DXWELDEPSILONS_WELDALL
                     : options & kOptimizeWeldPartial ? D3DXWELDEPSILONS_WELDPARTIALMATCHES
                                                      : 0;
  if (options & kOptimizeReorder) {
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adj, adj, nullptr, nullptr))) return;
    if (weld && FAILED(D3DXWeldVertices(mesh, weld, nullptr, adj, adj, nullptr, nullptr))) return;
    if (FAILED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj, adj,
                                     nullptr, nullptr)))
      return;
  } else if (weld && FAILED(D3DXWeldVertices(mesh, weld, nullptr, adj, adj, nullptr, nullptr))) {
    return;
  }

  if (ratio < 1.0f) {
    const DWORD target = DWORD(std::nearbyint(double(mesh->GetNumVertices()) * double(ratio)));
    ID3DXMesh* simplified = nullptr;
    if (SUCCEEDED(D3DXSimplifyMesh(mesh, adj, nullptr, nullptr, target, D3DXMESHSIMP_VERTEX, &simplified)))
      Replace(mesh, simplified);
  }
}

}  // namespace korvane::engine
