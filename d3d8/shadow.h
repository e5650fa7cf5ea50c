// The older build's stencil shadows: a shadow volume holds the silhouette of an object's
// triangles as seen from one light, each silhouette edge extruded away from the light into a
// quad; the engine's stencil pass counts the volumes into the stencil, and the one shadow quad
// darkens every pixel whose count is 1 or more.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/shadow_edges.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8mesh.h"

namespace korvane::d3d8 {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;

class TEngine;
struct THolderOps;
struct TFrameOps;

class TD3DShadowVolume {
 public:
  // A point light's volume ends this far from the light; a direction's this far behind each
  // silhouette vertex.
  static constexpr float PointExtrusion = 50000.0f, DirectionExtrusion = 1000.0f;
  // The light moves less than this, and nothing forces it: the volume stays.
  static constexpr float RebuildDistance = 0.01f;

  TD3DShadowVolume() { d3dx8::D3DXMatrixIdentity(&World); }

  void Reset() { VertexCount = 0; }
  void SetWorld(const D3DXMATRIX& M) { World = M; }
  // The plane (object space, positive above) past which the volume can darken nothing: a
  // silhouette edge that heads down through it ends on it instead of at the full extrusion. The
  // stencil counts of everything above it stay the same. All zero (the default): no floor.
  void SetFloor(const d3dx8::D3DXPLANE& Plane) { Floor = Plane; }
  // The floor plane of world height Height for an object drawn under World.
  static d3dx8::D3DXPLANE FloorPlane(const D3DXMATRIX& World, float Height) {
    return d3dx8::D3DXPLANE(World._12, World._22, World._32, World._42 - Height);
  }
  // The plain list's silhouette step (a pair met again cancels); the builds use the same rule
  // through a hash table.
  static void AddEdge(std::vector<uint32_t>& Edges, int32_t& EdgeCount, uint32_t A, uint32_t B) {
    engine::TSilhouetteEdges::AddLinear(Edges, EdgeCount, A, B);
  }
  // Rebuilds from FaceCount triangles (16-bit indices into vertices of Stride bytes that start
  // with their position) lit by a point light at Light (object space): the faces with n · d >= 0
  // (d from the light to the face's centre) give the edges, extruded to PointExtrusion from the
  // light (or on Floor). A face naming a vertex at or beyond VertexCount is left out. False
  // when the light moved less than RebuildDistance, the floor is the same and Force is off
  // (nothing changes), or when the edge set has no memory.
  bool Build(const void* Vertices, uint32_t VertexCount, const uint16_t* Indices, int32_t Stride,
             int32_t FaceCount, const D3DXVECTOR3& Light, bool Force);
  // The same from a mesh lit from the direction Light (unit, toward the light, object space):
  // faces with n · L >= 0, extruded by DirectionExtrusion (or to Floor). False also when a buffer cannot be
  // locked (the volume is then empty).
  bool BuildFromMesh(d3dx8::ID3DXMesh* Mesh, const D3DXVECTOR3& Light, bool Force);
  // The volume's triangles from its own arrays under World (position-only vertices); true when
  // every draw call succeeded.
  bool Render(IDirect3DDevice8* Device);

  // The triangles P Q farP and Q farQ farP of every silhouette edge; VertexCount are in use.
  // Both arrays grow when a silhouette needs it and keep their size between rebuilds.
  int32_t VertexCount = 0;
  std::vector<D3DXVECTOR3> Vertices;
  std::vector<uint16_t> Indices;  // entry i holds i (a draw covers at most 65,535 vertices)
  D3DXMATRIX World;
  D3DXVECTOR3 LastLight{0, 0, 0};
  d3dx8::D3DXPLANE Floor{0, 0, 0, 0};

 private:
  bool rebuildSkipped(const D3DXVECTOR3& Light, bool Force);
  // The far end of a silhouette vertex V extruded along Away (from the light) to Far, or on the
  // floor where it crosses it sooner.
  D3DXVECTOR3 extruded(const D3DXVECTOR3& V, const D3DXVECTOR3& Away, const D3DXVECTOR3& Far) const;
  // The silhouette of the faces that pass Facing; Wide: 32-bit indices.
  template <class Facing>
  bool collectEdges(const uint8_t* Vertices, uint32_t VertexCount, const void* Indices,
                    bool Wide, int32_t Stride, int32_t FaceCount, Facing&& facing);
  void appendQuad(const D3DXVECTOR3& P, const D3DXVECTOR3& Q, const D3DXVECTOR3& FarP,
                  const D3DXVECTOR3& FarQ);

  // Corner i's place goes by the lowest vertex number at the same position (corners_); false
  // when there is no memory for it.
  bool weldCorners(const uint8_t* Vertices, uint32_t VertexCount, int32_t Stride);

  engine::TSilhouetteEdges edges_;
  std::vector<uint32_t> corners_, order_;  // kept between rebuilds
  d3dx8::D3DXPLANE builtFloor_{0, 0, 0, 0};  // the floor of the last rebuild
};

// One volume for each of the engine's Count lights (made anew when there are fewer).
void EnsureShadowVolumes(std::vector<std::unique_ptr<TD3DShadowVolume>>& Volumes,
                         std::size_t Count);

// Four pre-transformed vertices over the whole back buffer, black with alpha 127, drawn where
// the stencil is 1 or more.
class TD3DShadowQuad {
 public:
  explicit TD3DShadowQuad(TEngine& AEngine);  // builds the quad
  ~TD3DShadowQuad();
  TD3DShadowQuad(const TD3DShadowQuad&) = delete;
  TD3DShadowQuad& operator=(const TD3DShadowQuad&) = delete;

  HRESULT RestoreDeviceObjects();  // the quad for back buffer 0's current size
  HRESULT InvalidateDeviceObjects();
  void Render();

  IDirect3DVertexBuffer8* VertexBuffer = nullptr;

 private:
  TEngine& Engine_;
};

// The row of the shadow quad's holder.
void FillShadowQuadOps(THolderOps& Quad);
void FillShadowQuadFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
