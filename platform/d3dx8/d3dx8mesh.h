// D3DX 8 meshes: the D3DX 9 mesh (platform/d3dx9/d3dx9mesh.h, xmesh_load.h) behind the
// Direct3D 8 argument forms. Only the device type, the byte pointers of the locks and the
// welding record differ; every operation is D3DX 9's.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx9/d3dx9mesh.h"

namespace korvane::d3dx8 {

using d3d8::IDirect3DIndexBuffer8, d3d8::IDirect3DVertexBuffer8, d3d8::BYTE;
using d3dx9::D3DXATTRIBUTERANGE, d3dx9::D3DXMATERIAL, d3dx9::D3DXINTERSECTINFO;
using d3dx9::D3DXMESH_32BIT, d3dx9::D3DXMESH_SYSTEMMEM, d3dx9::D3DXMESH_MANAGED,
    d3dx9::D3DXMESH_WRITEONLY, d3dx9::D3DXMESH_DYNAMIC, d3dx9::D3DXMESH_VB_SYSTEMMEM,
    d3dx9::D3DXMESH_VB_MANAGED, d3dx9::D3DXMESH_IB_SYSTEMMEM, d3dx9::D3DXMESH_IB_MANAGED;
using d3dx9::D3DXMESHOPT_COMPACT, d3dx9::D3DXMESHOPT_ATTRSORT, d3dx9::D3DXMESHOPT_VERTEXCACHE,
    d3dx9::D3DXMESHOPT_STRIPREORDER;
using d3dx9::D3DXWELDEPSILONS_WELDALL, d3dx9::D3DXWELDEPSILONS_WELDPARTIALMATCHES,
    d3dx9::D3DXWELDEPSILONS_DONOTREMOVEVERTICES;
using d3dx9::D3DXGetFVFVertexSize;

// D3DX 8's welding record: epsilons of the components besides the position (positions weld
// only when equal) and the D3DXWELDEPSILONS_* flags.
struct D3DXWELDEPSILONS {
  float SkinWeights;
  float Normal;
  float Tex[8];
  DWORD Flags;
};

class ID3DXMesh;

class ID3DXBaseMesh : public d3d8::IUnknown {
 public:
  // Sets the vertex format, stream 0 and the indices (base vertex 0) and draws one attribute.
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  virtual DWORD GetFVF() = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device,
                               ID3DXMesh** cloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, BYTE** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
  virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;

  // The D3DX 9 mesh underneath (no new reference).
  virtual d3dx9::ID3DXMesh* Inner() = 0;
};

class ID3DXMesh : public ID3DXBaseMesh {
 public:
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                  DWORD* faceRemap, ID3DXBuffer** vertexRemap) = 0;
};

// Failures and their reasons (XFileLastError()) are D3DX 9's, handed on unchanged.
HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice8* device,
                          ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials,
                          ID3DXMesh** mesh);
HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options,
                                  IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                                  ID3DXBuffer** materials, DWORD* numMaterials,
                                  ID3DXMesh** mesh);
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice8* device, ID3DXMesh** mesh);
// Null epsilons: every epsilon 0, no flags.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, const D3DXWELDEPSILONS* epsilons,
                         const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                         ID3DXBuffer** vertexRemap);
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir,
                      BOOL* hit, DWORD* faceIndex, float* u, float* v, float* distance,
                      ID3DXBuffer** allHits, DWORD* countOfHits);

}  // namespace korvane::d3dx8
