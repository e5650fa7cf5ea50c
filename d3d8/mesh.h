// One mesh of a .x model of the older build (d3d8/xfile.h holds the model and its frames). The
// mesh keeps the loaded copy in system memory and draws a copy made from it, through the
// fixed-function pipeline only: an opaque and a transparent pass over its subsets, each subset
// with plain texturing, a cube environment map, or a normal map lit per vertex (the light vector
// in tangent space written into the vertex colours). Three state blocks carry the stage set-ups
// and guard the states a draw changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8mesh.h"

namespace korvane::d3d8 {

class TEngine;
using d3dx8::D3DXVECTOR3;

// The drawn copy's vertex format while normal mapping is on (44 bytes): position, normal, the
// packed light vector as the diffuse colour, texture set 0 and its copy as set 1.
constexpr DWORD NormalMapFVF = 0x252;

// The tangent frame of every vertex from its faces (three 16-bit indices each, set 0's u at byte
// 28 of a 44-byte vertex): per face the normal, the tangent along the u direction ((1, 0, 0) when
// u hardly changes along the first edge) and the binormal; per vertex the normalised mean of its
// faces' frames, (0, 0, 0) for a vertex no face uses. Texture set 1 becomes a copy of set 0 for
// every vertex a face uses. False (the arrays empty) when an index lies outside the vertices.
bool BuildTangentFrame(BYTE* Vertices, DWORD VertexCount, DWORD Stride, const uint16_t* Indices,
                       DWORD IndexCount, std::vector<D3DXVECTOR3>& Tangents,
                       std::vector<D3DXVECTOR3>& Normals, std::vector<D3DXVECTOR3>& Binormals);

class TD3DMesh {
 public:
  explicit TD3DMesh(TEngine& AEngine);
  ~TD3DMesh();  // ReleaseResources, then Clear
  TD3DMesh(const TD3DMesh&) = delete;
  TD3DMesh& operator=(const TD3DMesh&) = delete;

  // Records TexturingBlock, NormalMapBlock and GuardBlock, deleting the ones held before.
  void RecordStateBlocks();
  // Lets the drawn copy and the three blocks go (before a device reset, and at the end); 0.
  HRESULT ReleaseResources();
  // The opaque pass (subsets of diffuse alpha 1.0 and above) and the transparent pass (every
  // alpha but exactly 1.0). Texture and Texture3 are texture indices, Texture2 a cube map's,
  // BumpTexture a normal map's; -1 for none. Material, when given, replaces every subset's.
  void Render(bool DrawOpaque, bool DrawTransparent, int32_t Texture, int32_t Texture2,
              int32_t BumpTexture, int32_t Texture3, const D3DMATERIAL8* Material);
  // The stages for one subset: the normal-mapped path with a normal map and light sources (and
  // a tangent frame), else the plain path. An index outside its list, or an entry without a
  // texture, binds nothing on its stage. The normal-mapped path draws without the device's
  // lighting and adds the subset's Material's emissive colour on a fourth stage.
  void SetTextures(int32_t Texture, int32_t Texture2, int32_t BumpTexture, int32_t Texture3,
                   const D3DMATERIAL8* Material = nullptr);
  void SetLightSources(const engine::TLightSourceArray& Sources) { LightSources = Sources; }
  // On: the drawn copy in the 44-byte layout with its tangent frame (needs the device's modulate
  // and modulate-2x texture operations). Off: back to a copy in the mesh's own format. The
  // result says whether the frame was built (on) or the copy made (off, when it was on).
  bool SetNormalMapping(bool On);
  // "Data/" + name beside the program, else the data pack's entry: loaded, welded and optimised;
  // materials (ambient := diffuse) and their textures taken over. E_FAIL when neither exists.
  HRESULT LoadFromFile(const std::string& FileName);
  // The drawn copy made again from the loaded one (default pool), the blocks recorded again.
  HRESULT RestoreDeviceObjects();
  // Scales the loaded positions (normals stay) and makes the drawn copy again.
  HRESULT ScaleVertices(const D3DXVECTOR3& Factors);
  // Lets both meshes, the buffers and every array go; the textures stay in the engine's list. 0.
  HRESULT Clear();

  std::string Name;  // up to 255 characters
  uint32_t SubsetCount = 0;
  d3dx8::ID3DXMesh* Mesh = nullptr;      // as loaded, system memory
  d3dx8::ID3DXMesh* DrawMesh = nullptr;  // the drawn copy; null until restored
  d3dx8::ID3DXBuffer* Adjacency = nullptr;
  d3dx8::ID3DXBuffer* MaterialBuffer = nullptr;
  std::vector<D3DMATERIAL8> Materials;
  std::vector<std::string> TextureNames;
  std::vector<int32_t> TextureIndices;
  std::vector<D3DXVECTOR3> Tangents, Normals, Binormals;  // per vertex of DrawMesh
  engine::TLightSourceArray LightSources;
  bool NormalMapping = false;
  DWORD TexturingBlock = 0, NormalMapBlock = 0, GuardBlock = 0;

 private:
  void DeleteStateBlocks();
  // Writes the light vector of the last light source, in tangent space, into every vertex's
  // colour; false when there is nothing to write into.
  bool WriteLightVectors();
  void SetNormalMappedTextures(int32_t Texture, int32_t BumpTexture, int32_t Texture3,
                               const D3DMATERIAL8* Material);
  void SetPlainTextures(int32_t Texture, int32_t Texture2, int32_t Texture3);
  void BindTexture(DWORD Stage, int32_t Index);
  void BindCubicEnv(DWORD Stage, int32_t Index);
  // The adjacency of the load when it covers the mesh's faces, else null.
  const DWORD* LoadAdjacency(d3dx8::ID3DXMesh* For) const;
  void Optimize(d3dx8::ID3DXMesh* Target) const;

  TEngine& Engine_;
};

}  // namespace korvane::d3d8
