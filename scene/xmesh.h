// One mesh of a .x model: the mesh as loaded (system memory), the copy the device draws, a
// simplified shadow mesh, one material and texture per subset, tangent data for bump mapping and
// the three recorded state blocks of its draws. A TD3DMesh belongs to one shared model
// (TXFile); every instance of the model draws it with its own world matrix, material and
// textures, through the fixed-function pipeline (plain, cube reflection or dot3 bump mapping)
// or through an effect of the engine's catalogue.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/dxfile.h"

namespace korvane::engine {

struct TEffectParams;

class TD3DMesh {
 public:
  TD3DMesh() = default;
  // ReleaseResources, then FreeMesh.
  ~TD3DMesh();
  TD3DMesh(const TD3DMesh&) = delete;
  TD3DMesh& operator=(const TD3DMesh&) = delete;

  // The whole file <ProgramDir>/Data/<Name>, else the pack entry Name, as one mesh. E_FAIL when
  // neither exists; else the loader's result.
  HRESULT LoadFromFile(const std::string& AName, uint16_t AOptions, float ShadowRatio);
  // One Mesh data object of an open .x file.
  HRESULT LoadFromXof(IDirectXFileData* Data, uint16_t AOptions, float ShadowRatio);

  // The lost-device pair: the device copy (rebuilt in its tangent layout when normal mapping
  // is on) and the state blocks. Both always 0.
  HRESULT RestoreResources();
  HRESULT ReleaseResources();

  // Draws the subsets (pass 0 the opaque ones, pass 1 the translucent ones); the vertex count
  // of the device copy, 0 when there is none. Texture arguments are engine indices, -1 none.
  int32_t Render(bool Transparent, int32_t Texture, int32_t EnvTexture, int32_t Texture2,
                 int32_t ExtraTexture, const D3DMATERIAL9* Material, TEffectParams* Params);

  // Switches the device copy to the 52-byte tangent layout (on a device with MODULATE and
  // MODULATE2X) or back; false without a device copy or when the clone fails.
  bool SetNormalMapping(bool On);
  // A simplified copy for the shadow volumes: Data/<Name>sh when that file exists, else a
  // clone of the mesh; Ratio clamped to 0.1 .. 1.
  void CreateShadowMesh(float Ratio);
  // The shadow mesh, else the device copy, with a reference added (null when neither exists).
  ID3DXMesh* GetShadowMesh();
  // Bakes S into the positions of the mesh and the shadow mesh; rebuilds the device copy.
  HRESULT ScaleVertices(const D3DVECTOR& S);
  // Moves the first texture coordinate of every vertex; nothing without one.
  void ScrollTexture(float DU, float DV);
  HRESULT SaveToFile(const std::string& FileName);

  std::string Name;
  uint32_t MaterialCount = 0;
  ID3DXMesh* Mesh = nullptr;
  ID3DXMesh* DeviceMesh = nullptr;
  ID3DXMesh* ShadowMesh = nullptr;
  ID3DXBuffer* Adjacency = nullptr;
  ID3DXBuffer* MaterialBuffer = nullptr;
  std::vector<D3DMATERIAL9> Materials;
  std::vector<std::string> TextureNames;
  std::vector<int32_t> Textures;
  uint16_t Options = 0;
  TVectorarray Tangents, Normals, Binormals;
  bool NormalMapping = false;
  IDirect3DStateBlock9* TextureBlock = nullptr;
  IDirect3DStateBlock9* BumpBlock = nullptr;
  IDirect3DStateBlock9* SaveBlock = nullptr;

 private:
  void RecordStateBlocks();
  void ReadMaterials();
  void FreeMesh();
  // A fresh default-pool clone of Mesh, in the tangent layout again when normal mapping is on.
  bool RebuildDeviceMesh();
  void SetupTextures(int32_t T, int32_t Env, int32_t T2, int32_t Extra);
  bool WriteLightVectors();
  int32_t RenderEffect(bool Transparent, int32_t Texture, const D3DMATERIAL9* Material,
                       TEffectParams& Params);
};

}  // namespace korvane::engine
