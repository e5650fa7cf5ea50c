// Frame hierarchies with skinned meshes and their animation, loaded from text .x files: the
// frames and mesh containers are made by the caller's allocator, the skin weights become an
// ID3DXSkinInfo per mesh and the file's AnimationSets an ID3DXAnimationController.
//
// Animations: linear rotation (quaternion w, x, y, z), scale, position and matrix keys; a set
// loops over its last key time; ticks per second from AnimTicksPerSecond (4800 without one).
// Failures give D3DXERR_INVALIDDATA with the reason in XFileLastError(): a bone naming no frame,
// weights for vertices outside the mesh, keys out of time order, an animation naming no frame.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::d3dx9 {

constexpr DWORD D3DXMESHTYPE_MESH = 1, D3DXMESHTYPE_PMESH = 2, D3DXMESHTYPE_PATCHMESH = 3;

struct D3DXMESHDATA {
  DWORD Type = D3DXMESHTYPE_MESH;
  ID3DXMesh* pMesh = nullptr;
};

struct D3DXMESHCONTAINER;

struct D3DXFRAME {
  char* Name = nullptr;
  D3DXMATRIX TransformationMatrix;
  D3DXMESHCONTAINER* pMeshContainer = nullptr;
  D3DXFRAME* pFrameSibling = nullptr;
  D3DXFRAME* pFrameFirstChild = nullptr;
};

class ID3DXSkinInfo;

struct D3DXMESHCONTAINER {
  char* Name = nullptr;
  D3DXMESHDATA MeshData;
  D3DXMATERIAL* pMaterials = nullptr;
  void* pEffects = nullptr;
  DWORD NumMaterials = 0;
  DWORD* pAdjacency = nullptr;
  ID3DXSkinInfo* pSkinInfo = nullptr;
  D3DXMESHCONTAINER* pNextMeshContainer = nullptr;
};

// One entry of a converted mesh's bone combination table: the faces and vertices of one
// attribute group and the bone each palette entry holds (0xFFFFFFFF for none).
struct D3DXBONECOMBINATION {
  DWORD AttribId = 0;
  DWORD FaceStart = 0, FaceCount = 0;
  DWORD VertexStart = 0, VertexCount = 0;
  DWORD* BoneId = nullptr;
};

constexpr DWORD UINT_MAX_BONE = 0xFFFFFFFF;

class ID3DXSkinInfo : public d3d9::IUnknown {
 public:
  virtual DWORD GetNumBones() = 0;
  virtual const char* GetBoneName(DWORD bone) = 0;
  virtual D3DXMATRIX* GetBoneOffsetMatrix(DWORD bone) = 0;
  virtual DWORD GetNumBoneInfluences(DWORD bone) = 0;
  virtual HRESULT GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) = 0;
  virtual HRESULT GetMaxVertexInfluences(DWORD* max) = 0;
  // The most bones any face's corners take together, over the given index buffer.
  virtual HRESULT GetMaxFaceInfluences(IDirect3DIndexBuffer9* indices, DWORD numFaces, DWORD* max) = 0;
  // A copy of meshIn with blend weights and UBYTE4 palette indices (XYZBn | LASTBETA_UBYTE4),
  // its faces in attribute groups of at most paletteSize bones each; the group is the new
  // attribute. maxFaceInfluences gets the weights a vertex uses. A face whose bones do not fit
  // the palette fails with D3DXERR_TOOMANYINFLUENCES.
  virtual HRESULT ConvertToIndexedBlendedMesh(ID3DXMesh* meshIn, DWORD options, DWORD paletteSize,
                                              const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                              DWORD* faceRemap, ID3DXBuffer** vertexRemap,
                                              DWORD* maxFaceInfluences, DWORD* numBoneCombinations,
                                              ID3DXBuffer** boneCombinationTable, ID3DXMesh** meshOut) = 0;
};

// Bones by name with the vertices (of the mesh the skin is made for) and weights they move.
struct SkinBone {
  std::string name;
  D3DXMATRIX offset;
  std::vector<DWORD> vertices;
  std::vector<float> weights;
};
HRESULT D3DXCreateSkinInfoFromBones(DWORD numVertices, const std::vector<SkinBone>& bones, ID3DXSkinInfo** out);

class ID3DXAllocateHierarchy {
 public:
  virtual HRESULT CreateFrame(const char* name, D3DXFRAME** newFrame) = 0;
  virtual HRESULT CreateMeshContainer(const char* name, const D3DXMESHDATA* meshData,
                                      const D3DXMATERIAL* materials, const void* effectInstances,
                                      DWORD numMaterials, const DWORD* adjacency, ID3DXSkinInfo* skinInfo,
                                      D3DXMESHCONTAINER** newMeshContainer) = 0;
  virtual HRESULT DestroyFrame(D3DXFRAME* frame) = 0;
  virtual HRESULT DestroyMeshContainer(D3DXMESHCONTAINER* container) = 0;

 protected:
  ~ID3DXAllocateHierarchy() = default;
};

class ID3DXAnimationSet : public d3d9::IUnknown {
 public:
  virtual const char* GetName() = 0;
  virtual double GetPeriod() = 0;  // seconds
};

class ID3DXAnimationController : public d3d9::IUnknown {
 public:
  virtual UINT GetNumAnimationSets() = 0;
  virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;
  virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
  // Moves the global time on and writes the track-0 set's pose into the animated frames.
  virtual HRESULT AdvanceTime(double seconds, void* callbackHandler) = 0;
  virtual double GetTime() = 0;
};

HRESULT D3DXLoadMeshHierarchyFromX(const char* fileName, DWORD options, IDirect3DDevice9* device,
                                   ID3DXAllocateHierarchy* alloc, void* userDataLoader, D3DXFRAME** frameRoot,
                                   ID3DXAnimationController** animController);
HRESULT D3DXLoadMeshHierarchyFromXInMemory(const void* memory, DWORD size, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, void* userDataLoader,
                                           D3DXFRAME** frameRoot, ID3DXAnimationController** animController);
inline HRESULT D3DXLoadMeshHierarchyFromXA(const char* fileName, DWORD options, IDirect3DDevice9* device,
                                           ID3DXAllocateHierarchy* alloc, void* userDataLoader,
                                           D3DXFRAME** frameRoot, ID3DXAnimationController** animController) {
  return D3DXLoadMeshHierarchyFromX(fileName, options, device, alloc, userDataLoader, frameRoot, animController);
}

// Frees the tree (containers, then frames, children and siblings) through the allocator.
HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc);
// The frame of that name (case-sensitive) in the tree, null when none.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name);
// A sphere around every mesh of the tree placed by the frames' matrices.
HRESULT D3DXFrameCalculateBoundingSphere(const D3DXFRAME* root, D3DXVECTOR3* center, float* radius);

}  // namespace korvane::d3dx9
