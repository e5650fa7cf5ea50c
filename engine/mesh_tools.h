// Mesh helpers of the 3D engine: tangents for bump-mapped meshes, written into the vertices'
// tangent slot, and the clean / weld / reorder / simplify pass over an ID3DXMesh.
#pragma once

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::engine {

// Writes a tangent (x, y, z, handedness w) into every vertex used by a whole triangle. Each vertex
// holds position, normal, a 32-bit value, s, t and then the four-float tangent slot, so Stride must
// be at least 52 bytes. Indices are 16 or 32 bits. With all three arrays given they are set to
// VertexCount entries and receive each corner's normal, the triangle's tangent and
// tangent × normal. Every index is read; one outside the vertex count (or a stride too small for
// the slot) ends the pass and the result is false.
bool ComputeTangents(void* vertices, const void* indices, uint32_t vertexCount, uint32_t indexCount,
                     uint32_t stride, TVectorarray* tangents, TVectorarray* normals,
                     TVectorarray* binormals, bool indices16);

// ComputeTangents over all faces of a mesh (indices as wide as the mesh keeps them); false when a
// buffer cannot be locked.
bool ComputeMeshTangents(ID3DXMesh* mesh, TVectorarray* tangents, TVectorarray* normals,
                         TVectorarray* binormals);

// Option flags of OptimizeMesh.
constexpr uint16_t kOptimizeReorder = 1, kOptimizeWeldPartial = 2, kOptimizeWeldAll = 4;

// Cleans the mesh, then with kOptimizeReorder sorts it by attribute, welds (all with
// kOptimizeWeldAll, else partial matches with kOptimizeWeldPartial) and reorders for the vertex
// cache; without it only welds. With Ratio below 1 (clamped to 0.1 .. 1) it then simplifies to
// Round(vertex count × Ratio) vertices. The mesh is replaced by each result; a failing step
// leaves it as it stands. Options 0 or a null mesh do nothing. The outcome of a whole pass is
// kept for the process, by the options, the ratio and the mesh's whole content (64 MB at most):
// the same mesh again is then made from it, byte for byte what the pass would give.
void OptimizeMesh(ID3DXMesh*& mesh, uint16_t options, float ratio);
// Drops the kept outcomes (for benchmarks that time the pass itself).
void ForgetOptimizedMeshes();

}  // namespace korvane::engine
