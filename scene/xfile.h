// A loaded .x model shared by every instance that shows it: a tree of frames under a root named
// "root", each frame with at most one mesh. Mode 0 loads the whole file as one mesh on the root;
// mode 1 reads the file's Frame, FrameTransformMatrix and Mesh objects into frames (children in
// reverse file order). The model owns the scale baked into its vertices, the detail of its
// shadow meshes and the device objects of its meshes.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "engine/resources.h"
#include "platform/d3dx9/dxfile.h"

namespace korvane::engine {

class TD3DMesh;
class TD3DFrame;
class TD3DSkinnedMesh;
struct TEffectParams;

// Called for every frame of a walk with the walk's Data and Owner.
using TFrameCallback = void (*)(void* Owner, TD3DFrame* Frame, void* Data);

// One node. It owns its mesh, its first child and its next sibling. Every walk visits the
// frame, then its first child's subtree, then its next sibling's chain.
class TD3DFrame {
 public:
  TD3DFrame();
  ~TD3DFrame();  // ReleaseResources and FreeChildren of the subtree
  TD3DFrame(const TD3DFrame&) = delete;
  TD3DFrame& operator=(const TD3DFrame&) = delete;

  HRESULT RestoreResources();
  HRESULT ReleaseResources();
  void FreeChildren();
  int32_t Render(bool Transparent, int32_t Texture, int32_t EnvTexture, int32_t Texture2,
                 int32_t ExtraTexture, const D3DMATERIAL9* Material, TEffectParams* Params);
  void ScaleVertices(const D3DVECTOR& S);
  void CreateShadowMeshes(float Ratio);
  bool SetNormalMapping(bool On);
  // Scrolls the first mesh-bearing frame named FrameName (any with an empty name) on each path
  // of the walk; below and beside a scrolled frame nothing more.
  void ScrollTexture(const std::string& FrameName, float DU, float DV);
  TD3DFrame* FindFrame(const std::string& AName);  // case-sensitive
  bool ForEachFrame(void* Data, TFrameCallback Callback, void* Owner);

  std::string Name;
  D3DXMATRIX Matrix;  // bounds, ray tests and physics shapes use it; drawing does not
  TD3DFrame* NextSibling = nullptr;
  TD3DFrame* FirstChild = nullptr;
  TD3DMesh* Mesh = nullptr;
  TD3DSkinnedMesh* SkinnedMesh = nullptr;  // drawn before Mesh (mode 2 models, on the root)
};

class TXFile : public TRefObject {
 public:
  // Creates the model and loads it (callers test Loaded). Mode 2 puts an animated skinned
  // hierarchy on the root; a failed step of its load leaves the model not loaded.
  TXFile(const std::string& AName, const D3DVECTOR& Scale, uint8_t AMode, uint16_t AOptions,
         float AShadowRatio);
  ~TXFile() override;

  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  TD3DMesh* GetMesh() const;
  TD3DFrame* GetRootFrame() const { return Root; }
  int32_t Render(bool Transparent, int32_t Texture, int32_t EnvTexture, int32_t Texture2,
                 int32_t ExtraTexture, const D3DMATERIAL9* Material, TEffectParams* Params);
  // S relative to the loaded (load-scaled) geometry, for every instance.
  void SetMeshScale(const D3DVECTOR& S);
  void SetMeshScale(float S) { SetMeshScale(D3DVECTOR{S, S, S}); }
  void GetMeshScale(bool LoadTime, D3DXVECTOR3& V) const { V = LoadTime ? LoadScale : MeshScale; }
  // A new ratio (> 0) rebuilds the shadow meshes at the next Render.
  void SetShadowDetail(float Ratio);
  void ScrollTexture(const std::string& FrameName, float DU, float DV);
  bool SetNormalMapping(bool On);
  TD3DFrame* FindFrame(const std::string& FrameName) const;
  bool ForEachFrame(void* Data, TFrameCallback Callback, void* Owner);
  // Single-mesh models only: the root mesh as a text .x file.
  bool SaveAs(const std::string& FileName);
  bool Save();  // SaveAs the name without its folders, into the current folder

  TD3DFrame* Root = nullptr;
  uint8_t Mode = 0;
  bool SingleMesh = true;
  uint16_t Options = 0;
  bool ShadowRebuild = false;
  float ShadowRatio = 1.0f;
  D3DXVECTOR3 MeshScale{1, 1, 1};
  D3DXVECTOR3 LoadScale{1, 1, 1};
  bool Loaded = false;

 private:
  HRESULT Load();
  HRESULT LoadHierarchy();
  HRESULT LoadFrame(IDirectXFileData* Object, TD3DFrame* Parent);
  HRESULT LoadFrameMesh(IDirectXFileData* Object, TD3DFrame* Frame);
};

}  // namespace korvane::engine
