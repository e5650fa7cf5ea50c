// D3DX meshes: ID3DXMesh over a device's vertex and index buffers plus an attribute per face,
// and the mesh operations the program uses: creation from a vertex format or a declaration, the
// box, clones, locks, the attribute table and DrawSubset, adjacency, reordering, cleaning,
// welding, quadric simplification, normals and ray hits.
//
// The buffers live in the pool the mesh options name (SYSTEMMEM 0x110 in memory, MANAGED 0x220 in
// the device's managed buffers); operations read them through locks and write their result back,
// so a mesh behaves the same on every backend.
#pragma once

#include "platform/d3dx9/d3dx9core.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::d3dx9 {

using d3d9::D3DMATERIAL9;
using d3d9::D3DVERTEXELEMENT9;
using d3d9::IDirect3DDevice9;
using d3d9::IDirect3DIndexBuffer9;
using d3d9::IDirect3DVertexBuffer9;

// Mesh options: where the buffers live and how they are used.
constexpr DWORD D3DXMESH_32BIT = 0x001, D3DXMESH_DONOTCLIP = 0x002, D3DXMESH_POINTS = 0x004,
                D3DXMESH_RTPATCHES = 0x008, D3DXMESH_NPATCHES = 0x4000,
                D3DXMESH_VB_SYSTEMMEM = 0x010, D3DXMESH_VB_MANAGED = 0x020,
                D3DXMESH_VB_WRITEONLY = 0x040, D3DXMESH_VB_DYNAMIC = 0x080,
                D3DXMESH_VB_SOFTWAREPROCESSING = 0x8000, D3DXMESH_IB_SYSTEMMEM = 0x100,
                D3DXMESH_IB_MANAGED = 0x200, D3DXMESH_IB_WRITEONLY = 0x400,
                D3DXMESH_IB_DYNAMIC = 0x800, D3DXMESH_IB_SOFTWAREPROCESSING = 0x10000,
                D3DXMESH_VB_SHARE = 0x1000, D3DXMESH_USEHWONLY = 0x2000,
                D3DXMESH_SYSTEMMEM = 0x110, D3DXMESH_MANAGED = 0x220,
                D3DXMESH_WRITEONLY = 0x440, D3DXMESH_DYNAMIC = 0x880,
                D3DXMESH_SOFTWAREPROCESSING = 0x18000;

// Reordering flags of Optimize and OptimizeInplace.
constexpr DWORD D3DXMESHOPT_COMPACT = 0x01000000, D3DXMESHOPT_ATTRSORT = 0x02000000,
                D3DXMESHOPT_VERTEXCACHE = 0x04000000, D3DXMESHOPT_STRIPREORDER = 0x08000000,
                D3DXMESHOPT_IGNOREVERTS = 0x10000000, D3DXMESHOPT_DONOTSPLIT = 0x20000000,
                D3DXMESHOPT_DEVICEINDEPENDENT = 0x00400000;

constexpr DWORD D3DXCLEAN_BACKFACING = 1, D3DXCLEAN_BOWTIES = 2, D3DXCLEAN_SKINNING = 1,
                D3DXCLEAN_OPTIMIZATION = 1, D3DXCLEAN_SIMPLIFICATION = 3;

constexpr DWORD D3DXWELDEPSILONS_WELDALL = 1, D3DXWELDEPSILONS_WELDPARTIALMATCHES = 2,
                D3DXWELDEPSILONS_DONOTREMOVEVERTICES = 4, D3DXWELDEPSILONS_DONOTSPLIT = 8;

constexpr DWORD D3DXMESHSIMP_VERTEX = 1, D3DXMESHSIMP_FACE = 2;

// Room for the longest declaration a vertex format gives, end element included.
constexpr UINT MAX_FVF_DECL_SIZE = d3d9::MAXD3DDECLLENGTH + 1;

struct D3DXATTRIBUTERANGE {
  DWORD AttribId;
  DWORD FaceStart;
  DWORD FaceCount;
  DWORD VertexStart;
  DWORD VertexCount;
};

struct D3DXMATERIAL {
  D3DMATERIAL9 MatD3D;
  char* pTextureFilename;
};

struct D3DXWELDEPSILONS {
  float Position;
  float BlendWeights;
  float Normal;
  float PSize;
  float Specular;
  float Diffuse;
  float Texcoord[8];
  float Tangent;
  float Binormal;
  float TessFactor;
};

struct D3DXATTRIBUTEWEIGHTS {
  float Position;
  float Boundary;
  float Normal;
  float Diffuse;
  float Specular;
  float Texcoord[8];
  float Tangent;
  float Binormal;
};

struct D3DXINTERSECTINFO {
  DWORD FaceIndex;
  float U;
  float V;
  float Dist;
};

class ID3DXBaseMesh : public d3d9::IUnknown {
 public:
  // Draws the faces of one attribute: by the attribute table when there is one, else by runs of
  // faces whose attribute matches. Sets the stream, indices and vertex format itself.
  virtual HRESULT DrawSubset(DWORD attribId) = 0;
  virtual DWORD GetNumFaces() = 0;
  virtual DWORD GetNumVertices() = 0;
  // The flexible vertex format, or 0 when the declaration has none.
  virtual DWORD GetFVF() = 0;
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
  virtual DWORD GetNumBytesPerVertex() = 0;
  virtual DWORD GetOptions() = 0;
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // Copies keep positions and every component both formats have; added components are zero.
  virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device,
                               class ID3DXMesh** cloneMesh) = 0;
  virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration,
                            IDirect3DDevice9* device, class ID3DXMesh** cloneMesh) = 0;
  virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
  virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
  virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockVertexBuffer() = 0;
  virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
  virtual HRESULT UnlockIndexBuffer() = 0;
  // With table null only the size is answered.
  virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) = 0;
  virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
  virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
  // Three entries per face; vertices within epsilon of each other count as one point.
  virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
  virtual HRESULT UpdateSemantics(const D3DVERTEXELEMENT9* declaration) = 0;
};

class ID3DXMesh : public ID3DXBaseMesh {
 public:
  virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
  virtual HRESULT UnlockAttributeBuffer() = 0;
  virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                           DWORD* faceRemap, ID3DXBuffer** vertexRemap, ID3DXMesh** optMesh) = 0;
  // COMPACT drops unused vertices; ATTRSORT groups faces by attribute and builds the table;
  // VERTEXCACHE also orders faces and vertices for locality. Remaps give new -> old.
  virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                                  DWORD* faceRemap, ID3DXBuffer** vertexRemap) = 0;
  virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) = 0;
};

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice9* device, ID3DXMesh** mesh);
HRESULT D3DXCreateMesh(DWORD numFaces, DWORD numVertices, DWORD options,
                       const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                       ID3DXMesh** mesh);
// A managed box centred on the origin with normals (XYZ | NORMAL), 24 vertices and 12 faces.
HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth,
                      ID3DXMesh** mesh, ID3DXBuffer** adjacency);

// A copy ready for simplification: indices checked, bow-tie vertices split.
HRESULT D3DXCleanMesh(DWORD cleanType, ID3DXMesh* meshIn, const DWORD* adjacencyIn,
                      ID3DXMesh** meshOut, DWORD* adjacencyOut, ID3DXBuffer** errorsAndWarnings);
// In place. WELDALL merges every vertex at one position; otherwise vertices merge when all
// components agree within the epsilons (null: 1e-6 each), and WELDPARTIALMATCHES also makes the
// agreeing components of neighbours equal.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, DWORD flags, const D3DXWELDEPSILONS* epsilons,
                         const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                         ID3DXBuffer** vertexRemap);
// Quadric edge collapse down to minValue vertices (D3DXMESHSIMP_VERTEX) or about minValue faces
// (D3DXMESHSIMP_FACE); never below, never opening a closed surface. Weights are not used.
HRESULT D3DXSimplifyMesh(ID3DXMesh* meshIn, const DWORD* adjacency,
                         const D3DXATTRIBUTEWEIGHTS* attributeWeights, const float* vertexWeights,
                         DWORD minValue, DWORD options, ID3DXMesh** meshOut);
HRESULT D3DXComputeNormals(ID3DXBaseMesh* mesh, const DWORD* adjacency);
// The nearest face the ray meets from either side: face, barycentric U and V (hit = v0 + U (v1 -
// v0) + V (v2 - v0)) and the distance in units of the direction's length. allHits receives every
// hit as D3DXINTERSECTINFO, nearest first.
HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir,
                      BOOL* hit, DWORD* faceIndex, float* u, float* v, float* distance,
                      ID3DXBuffer** allHits, DWORD* countOfHits);
// True: every ray test (D3DXIntersect here, the scene's picks above it) meets every face afresh,
// without the boxes, kept copies and kept triangle lists that spare work; the hits must come
// out the same either way (tests compare).
extern bool ExhaustiveRayTests;

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]);
HRESULT D3DXFVFFromDeclarator(const D3DVERTEXELEMENT9* declaration, DWORD* fvf);
UINT D3DXGetFVFVertexSize(DWORD fvf);
UINT D3DXGetDeclVertexSize(const D3DVERTEXELEMENT9* declaration, DWORD stream);
UINT D3DXGetDeclLength(const D3DVERTEXELEMENT9* declaration);

}  // namespace korvane::d3dx9
