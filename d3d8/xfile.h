// One loaded .x model of the older build (object kind 13), shared by every .x object made from
// it, and its frame tree. Every model of this build is one mesh on a root frame named "root";
// the frame operations work on any tree (the frame's mesh, then its child, then its sibling).
#pragma once

#include <cstdint>
#include <string>

#include "d3d8/mesh.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

struct THolderOps;
class TEngine;
using d3dx8::D3DXMATRIX;

class TD3DFrame {
 public:
  TD3DFrame();
  ~TD3DFrame();  // lets the device objects go, then frees the mesh and both subtrees
  TD3DFrame(const TD3DFrame&) = delete;
  TD3DFrame& operator=(const TD3DFrame&) = delete;

  HRESULT Clear();  // frees the mesh, the child and the sibling subtrees; 0
  HRESULT RestoreDeviceObjects();     // every mesh of the tree; 0 whatever the meshes report
  HRESULT InvalidateDeviceObjects();  // 0
  void ScaleVertices(const D3DXVECTOR3& Factors);
  // Calls Callback with this frame, then walks the child subtree, then the sibling subtree.
  using TFrameCallback = void (*)(TD3DFrame& Frame, void* Data);
  void ForEach(TFrameCallback Callback, void* Data);
  // World := Matrix × the world it finds; the mesh, then the child with that world; the world
  // set back; then the sibling with the world it found.
  void Render(IDirect3DDevice8* Device, bool Opaque, bool Transparent, int32_t Texture,
              int32_t Texture2, int32_t BumpTexture, int32_t Texture3,
              const D3DMATERIAL8* Material);

  std::string Name;
  D3DXMATRIX Matrix;  // identity at creation
  TD3DFrame* Sibling = nullptr;
  TD3DFrame* Child = nullptr;
  TD3DMesh* Mesh = nullptr;
};

class TXFile {
 public:
  // Loads the model, makes its drawn copies at once and, when it loaded, scales its vertices by
  // LoadScale unless that is (1, 1, 1); VertexScale stays (1, 1, 1). The load option 1 reads the
  // file as one mesh; this program passes nothing else, and 0 is read as one mesh too.
  TXFile(TEngine& AEngine, const std::string& AName, const D3DXVECTOR3& LoadScale,
         uint8_t ASingleMesh, uint8_t AGroup);
  ~TXFile();
  TXFile(const TXFile&) = delete;
  TXFile& operator=(const TXFile&) = delete;

  HRESULT Load();  // the root frame's mesh from "Data/" + Name, else the data pack
  std::string GetName() const { return Name; }
  // A new reference to the root mesh's drawn copy; null without one.
  d3dx8::ID3DXMesh* GetMesh() const;
  TD3DMesh* RootMesh() const { return Root ? Root->Mesh : nullptr; }
  // Brings the vertices from VertexScale to Scale (factors Scale / VertexScale). A scale with a
  // zero component is refused: it would leave nothing to scale from.
  void SetMeshScale(const D3DXVECTOR3& Scale);
  void SetMeshScale(float Scale) { SetMeshScale(D3DXVECTOR3{Scale, Scale, Scale}); }
  bool SetNormalMapping(bool On);  // the root mesh's result; true without a root mesh
  void SetLightSources(const engine::TLightSourceArray& Sources);
  HRESULT RestoreDeviceObjects();     // 0
  HRESULT InvalidateDeviceObjects();  // 0
  // The opaque part, then the transparent part (source-alpha blending, or additive without
  // depth writes when Transparent is set), under the world found × the root frame's matrix;
  // blending off, depth writes on and the world set back afterwards.
  void Render(bool Transparent, int32_t Texture, int32_t Texture2, int32_t BumpTexture,
              int32_t Texture3, const D3DMATERIAL8* Material);

  std::string Name;  // up to 255 characters, extension included: the finder's key
  TD3DFrame* Root = nullptr;
  uint8_t SingleMesh = 1;
  D3DXVECTOR3 VertexScale{1, 1, 1};
  uint8_t Loaded = 0;
  std::string BaseName;  // the name without its extension
  uint8_t Group = 0;     // of the object that first asked for the model

 private:
  TEngine& Engine_;
};

// The row of the x-file holder (kind 13).
void FillXFileOps(THolderOps& XFiles);

}  // namespace korvane::d3d8
