// An animated frame hierarchy with skinned meshes (a .x model loaded in mode 2), drawn with
// indexed vertex blending: the frames and mesh containers come from CAllocateHierarchy, the
// animation controller advances by a fixed TimeStep per draw.
#pragma once

#include "engine/current_build.h"

#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/resources.h"
#include "platform/d3dx9/d3dx9anim.h"

namespace korvane::engine {

using d3dx9::D3DXFRAME;
using d3dx9::D3DXMESHCONTAINER;

// A frame with the matrix it has in the world after the parents' transforms.
struct TD3DFrameDerived : D3DXFRAME {
  D3DXMATRIX CombinedMatrix;
};

struct TD3DXMeshContainerDerived : D3DXMESHCONTAINER {
  std::vector<d3d9::IDirect3DTexture9*> Textures;  // one per material, null for none
  d3dx9::ID3DXMesh* OrigMesh = nullptr;             // the mesh as loaded (skinned containers)
  std::vector<d3dx9::D3DXATTRIBUTERANGE> AttributeTable;
  DWORD NumAttributeGroups = 0;
  DWORD NumInfl = 0;
  d3dx9::ID3DXBuffer* BoneCombinationBuf = nullptr;
  std::vector<D3DXMATRIX*> BoneMatrixPtrs;
  std::vector<D3DXMATRIX> BoneOffsetMatrices;
  DWORD NumPaletteEntries = 0;
  bool UseSoftwareVP = false;
};

class CAllocateHierarchy final : public d3dx9::ID3DXAllocateHierarchy {
 public:
  explicit CAllocateHierarchy(d3d9::IDirect3DDevice9* device) : Device(device) {}
  virtual ~CAllocateHierarchy() = default;
  HRESULT CreateFrame(const char* Name, D3DXFRAME** NewFrame) override;
  HRESULT CreateMeshContainer(const char* Name, const d3dx9::D3DXMESHDATA* MeshData,
                              const d3dx9::D3DXMATERIAL* Materials, const void* EffectInstances,
                              DWORD NumMaterials, const DWORD* Adjacency, d3dx9::ID3DXSkinInfo* SkinInfo,
                              D3DXMESHCONTAINER** NewMeshContainer) override;
  HRESULT DestroyFrame(D3DXFRAME* Frame) override;
  HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* Container) override;

 private:
  d3d9::IDirect3DDevice9* Device;
};

// Builds the blended mesh of a skinned container (indexed vertex blending).
HRESULT GenerateSkinnedMesh(d3d9::IDirect3DDevice9* Device, TD3DXMeshContainerDerived* Container);

class TD3DSkinnedMesh {
 public:
  // Loads <ProgramDir>/Data/<Name>; Loaded says whether every step worked (the failures are
  // also shown to the user).
  TD3DSkinnedMesh(d3d9::IDirect3DDevice9* Device, int Method, const std::string& Name);
  ~TD3DSkinnedMesh();
  TD3DSkinnedMesh(const TD3DSkinnedMesh&) = delete;
  TD3DSkinnedMesh& operator=(const TD3DSkinnedMesh&) = delete;

  HRESULT Load() { return D3D_OK; }
  HRESULT RestoreResources() { return D3D_OK; }
  HRESULT ReleaseResources() { return D3D_OK; }
  // 0 when drawn, E_FAIL when the animation step fails.
  HRESULT Render(d3d9::IDirect3DDevice9* Device);

  D3DXFRAME* RootFrame = nullptr;
  d3dx9::ID3DXAnimationController* AnimController = nullptr;
  float TimeStep = 0;
  D3DXMATRIX ParentMatrix;  // the world the model is drawn at (identity until set)
  float SphereRadius = 0;
  D3DXVECTOR3 SphereCentre;
  int32_t AnimationSet = 0;
  bool Loaded = false;

 private:
  HRESULT SetupBoneMatrixPointers(D3DXFRAME* Frame);
  void UpdateFrameMatrices(D3DXFRAME* Frame, const D3DXMATRIX& Parent);
  void DrawFrame(d3d9::IDirect3DDevice9* Device, D3DXFRAME* Frame);
  void DrawMeshContainer(d3d9::IDirect3DDevice9* Device, TD3DXMeshContainerDerived* Container);
  void Destroy();
};

}  // namespace korvane::engine
