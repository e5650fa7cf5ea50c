// Stencil shadows: a shadow volume holds an object's silhouette as seen from one light, extruded
// away from the light into an open band of quads; the shadow quad darkens every pixel whose
// stencil value the volumes left at 1 or more.
#pragma once

#include "engine/current_build.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "engine/shadow_edges.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::engine {

class TD3DShadowVolume {
 public:
  static constexpr float ExtrusionLength = 1000000.0f;

  TD3DShadowVolume() { D3DXMatrixIdentity(&ObjectWorld); }
  ~TD3DShadowVolume();
  TD3DShadowVolume(const TD3DShadowVolume&) = delete;
  TD3DShadowVolume& operator=(const TD3DShadowVolume&) = delete;

  void SetWorld(const D3DMATRIX& M) { ObjectWorld = M; }
  // Rebuilds the volume from FaceCount triangles (16-bit indices into vertices of Stride bytes
  // that start with their position) seen from Light (model space). Skipped, with false, when
  // the light moved less than 0.01 since the last build, Floor is the last build's and Force
  // is off. Length is not used: the extrusion is ExtrusionLength, or ends just beyond Floor.
  // Corners (CornerCount entries, optional) names for each vertex one that stands at the same
  // place in every frame (a mesh whose faces keep vertices of their own): an edge shared by
  // two faces that face away from the light then cancels, as it does in a welded mesh, instead
  // of giving two quads whose stencil counts cancel; the volume counts the same. A vertex whose
  // named one stands elsewhere keeps its own number; faces that wind a shared edge alike make
  // the build use the vertices' own numbers throughout.
  bool Build(const void* AVertices, const uint16_t* AIndices, int32_t FaceCount, int32_t Stride,
             const D3DVECTOR& Light, bool Force, float Length, const uint32_t* Corners = nullptr,
             std::size_t CornerCount = 0);
  void Reset() { VertexCount = 0; }
  // The silhouette step of the plain edge list: a pair (A, B) or (B, A) already in the list is
  // removed (the last pair moves into its place), otherwise (A, B) is appended. Linear in the
  // list; Build uses the hashed search unless UseLinearEdgeSearch is set.
  static void AddEdge(std::vector<uint32_t>& Edges, int32_t& EdgeCount, uint32_t A, uint32_t B) {
    TSilhouetteEdges::AddLinear(Edges, EdgeCount, A, B);
  }
  // Vertices drawn; 0 when not Active, or when the volume's box lies outside the engine's view
  // (a volume out of view gives the rasteriser nothing, so the stencil is the same without it).
  int32_t Render();

  int32_t VertexCount = 0;
  std::vector<D3DVECTOR> Vertices;  // grows with the silhouette; VertexCount are in use
  std::vector<uint32_t> Indices;    // Indices[i] = i for the vertices in use
  D3DXMATRIX ObjectWorld;
  D3DXVECTOR3 LastLight;
  // A plane (model space, a x + b y + c z + d > 0 above it) under everything the shadows can
  // fall on: an edge that heads down through it ends on it, not ExtrusionLength away, which
  // leaves the stencil counts as they were and spares the rasteriser the rest of the band. All
  // zero: no such plane.
  D3DXPLANE Floor{0, 0, 0, 0};
  // The box of the vertices in use (model space), from the last build.
  D3DXVECTOR3 BoundsMin, BoundsMax;
  // The volume's triangles (vertex i is Vertices[i]); a mesh kept from a larger volume has
  // faces with no area after them.
  ID3DXMesh* VolumeMesh = nullptr;
  bool Active = false;
  // The linear search above in place of the hashed one (for comparison in the benchmark).
  bool UseLinearEdgeSearch = false;

 private:
  D3DXVECTOR3 extruded(const D3DVECTOR& V, const D3DVECTOR& Light) const;

  D3DXPLANE builtFloor_{0, 0, 0, 0};
  TSilhouetteEdges edges_;  // the silhouette of the last build
};

class TD3DShadowQuad {
 public:
  TD3DShadowQuad();
  ~TD3DShadowQuad();
  TD3DShadowQuad(const TD3DShadowQuad&) = delete;
  TD3DShadowQuad& operator=(const TD3DShadowQuad&) = delete;

  // The quad for the current back-buffer size and its two state blocks.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  // Blends every pixel whose stencil value is 1 or more toward black by ShadowAlpha / 255.
  HRESULT Render();

  d3d9::IDirect3DVertexBuffer9* VertexBuffer = nullptr;
  d3d9::IDirect3DStateBlock9* DrawStates = nullptr;
  d3d9::IDirect3DStateBlock9* SavedStates = nullptr;
  uint8_t ShadowAlpha = 100;

 private:
  d3d9::IDirect3DStateBlock9* RecordStateBlock();
};

}  // namespace korvane::engine
