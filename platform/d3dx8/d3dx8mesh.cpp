// The D3DX 8 mesh: a D3DX 9 mesh made on the device under the Direct3D 8 one.
#include "platform/d3dx8/d3dx8mesh.h"

#include "platform/d3d8/bridge.h"
#include "platform/d3dx9/xmesh_load.h"

namespace korvane::d3dx8 {

namespace {

// Presents a Direct3D 9 mesh through the Direct3D 8 interface. Most calls go straight to inner_;
// the wrapper steps in where a device, buffer or mesh crosses between the two interfaces or where
// pointer types differ. It owns one reference on the inner mesh and one on the device, and both
// are given back when its own count reaches zero. inner_ must not be null, since the methods use
// it unchecked; the code that creates a Mesh tests for that first.
class Mesh final : public ID3DXMesh {
 public:
  // Takes over the reference on `inner`.
  Mesh(IDirect3DDevice8* device, d3dx9::ID3DXMesh* inner) : device_(device), inner_(inner) {
    device_->AddRef();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // Guards the unsigned count against wrapping below zero.
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }

  HRESULT DrawSubset(DWORD attribId) override {
    HRESULT hr = inner_->DrawSubset(attribId);
    // The inner mesh draws on the device underneath, bypassing the Direct3D 8 one, so that device
    // is told afterwards that its indices were replaced. This happens whether or not the draw
    // succeeded.
    d3d8::IndicesReplaced(device_);
    return hr;
  }
  DWORD GetNumFaces() override { return inner_->GetNumFaces(); }
  DWORD GetNumVertices() override { return inner_->GetNumVertices(); }
  DWORD GetFVF() override { return inner_->GetFVF(); }
  DWORD GetNumBytesPerVertex() override { return inner_->GetNumBytesPerVertex(); }
  DWORD GetOptions() override { return inner_->GetOptions(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return d3d8::D3DERR_INVALIDCALL;
    // The reference added here belongs to the caller.
    device_->AddRef();
    *device = device_;
    return d3d8::D3D_OK;
  }
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device,
                       ID3DXMesh** cloneMesh) override {
    if (!device || !cloneMesh) return d3d8::D3DERR_INVALIDCALL;
    *cloneMesh = nullptr;
    d3dx9::ID3DXMesh* clone = nullptr;
    // The clone is made on the device passed in, which may differ from this mesh's own, and its
    // wrapper is tied to that same device. The output was cleared above, so a failure leaves the
    // caller with null.
    HRESULT hr = inner_->CloneMeshFVF(options, fvf, d3d8::Inner(device), &clone);
    if (SUCCEEDED(hr) && clone) *cloneMesh = new Mesh(device, clone);
    return hr;
  }
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) override {
    if (!buffer) return d3d8::D3DERR_INVALIDCALL;
    d3d9::IDirect3DVertexBuffer9* inner = nullptr;
    HRESULT hr = inner_->GetVertexBuffer(&inner);
    *buffer = SUCCEEDED(hr) ? d3d8::Wrap(device_, inner) : nullptr;
    return hr;
  }
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) override {
    if (!buffer) return d3d8::D3DERR_INVALIDCALL;
    d3d9::IDirect3DIndexBuffer9* inner = nullptr;
    HRESULT hr = inner_->GetIndexBuffer(&inner);
    *buffer = SUCCEEDED(hr) ? d3d8::Wrap(device_, inner) : nullptr;
    return hr;
  }
  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override {
    void* p = nullptr;
    // The inner call wants a void** and the caller passes a BYTE**, so the address goes through a
    // local. A null data is handed on as null, leaving the inner mesh to decide the result.
    // Because p starts as null, the caller sees null unless the inner call sets it.
    HRESULT hr = inner_->LockVertexBuffer(flags, data ? &p : nullptr);
    if (data) *data = static_cast<BYTE*>(p);
    return hr;
  }
  HRESULT UnlockVertexBuffer() override { return inner_->UnlockVertexBuffer(); }
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override {
    void* p = nullptr;
    // Uses the same detour through a local void* as LockVertexBuffer.
    HRESULT hr = inner_->LockIndexBuffer(flags, data ? &p : nullptr);
    if (data) *data = static_cast<BYTE*>(p);
    return hr;
  }
  HRESULT UnlockIndexBuffer() override { return inner_->UnlockIndexBuffer(); }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override {
    return inner_->GetAttributeTable(table, size);
  }
  HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) override {
    return inner_->GenerateAdjacency(epsilon, adjacency);
  }
  // Lends the inner mesh without adding a reference, so it is good only while this wrapper lives.
  // D3DXWeldVertices and D3DXIntersect use it to reach the Direct3D 9 functions.
  d3dx9::ID3DXMesh* Inner() override { return inner_; }
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override {
    return inner_->LockAttributeBuffer(flags, data);
  }
  HRESULT UnlockAttributeBuffer() override { return inner_->UnlockAttributeBuffer(); }
  HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                          DWORD* faceRemap, ID3DXBuffer** vertexRemap) override {
    return inner_->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
  }

 private:
  ~Mesh() {
    // The mesh goes before the device it was made on.
    inner_->Release();
    device_->Release();
  }
  ULONG refs_ = 1;
  IDirect3DDevice8* device_;
  d3dx9::ID3DXMesh* inner_;
};

// Shared ending of the load and create functions: wraps the new inner mesh, whose reference passes
// to the wrapper, and returns hr unchanged. It writes *mesh only on success, so callers must set
// it to null beforehand.
HRESULT MeshOut(HRESULT hr, IDirect3DDevice8* device, d3dx9::ID3DXMesh* inner,
                ID3DXMesh** mesh) {
  if (SUCCEEDED(hr) && inner) *mesh = new Mesh(device, inner);
  return hr;
}

}  // namespace

HRESULT D3DXLoadMeshFromX(const char* fileName, DWORD options, IDirect3DDevice8* device,
                          ID3DXBuffer** adjacency, ID3DXBuffer** materials, DWORD* numMaterials,
                          ID3DXMesh** mesh) {
  if (!device || !mesh) return d3d8::D3DERR_INVALIDCALL;
  *mesh = nullptr;
  d3dx9::ID3DXMesh* inner = nullptr;
  // The Direct3D 9 loader has an extra output for effect instances, which this interface lacks, so
  // null is passed in its place.
  HRESULT hr = d3dx9::D3DXLoadMeshFromX(fileName, options, d3d8::Inner(device), adjacency,
                                        materials, nullptr, numMaterials, &inner);
  return MeshOut(hr, device, inner, mesh);
}

HRESULT D3DXLoadMeshFromXInMemory(const void* memory, DWORD size, DWORD options,
                                  IDirect3DDevice8* device, ID3DXBuffer** adjacency,
                                  ID3DXBuffer** materials, DWORD* numMaterials,
                                  ID3DXMesh** mesh) {
  if (!device || !mesh) return d3d8::D3DERR_INVALIDCALL;
  *mesh = nullptr;
  // Stays null if the loader produces no mesh, and MeshOut then creates no wrapper.
  d3dx9::ID3DXMesh* inner = nullptr;
  HRESULT hr = d3dx9::D3DXLoadMeshFromXInMemory(memory, size, options, d3d8::Inner(device),
                                                adjacency, materials, nullptr, numMaterials,
                                                &inner);
  return MeshOut(hr, device, inner, mesh);
}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          IDirect3DDevice8* device, ID3DXMesh** mesh) {
  if (!device || !mesh) return d3d8::D3DERR_INVALIDCALL;
  *mesh = nullptr;
  d3dx9::ID3DXMesh* inner = nullptr;
  HRESULT hr =
      d3dx9::D3DXCreateMeshFVF(numFaces, numVertices, options, fvf, d3d8::Inner(device), &inner);
  return MeshOut(hr, device, inner, mesh);
}

// Translates the Direct3D 8 epsilons into the Direct3D 9 form, where the flags are a separate
// argument and SkinWeights is called BlendWeights. The weld works on the inner mesh, so the
// wrapper stays valid and shows the result.
HRESULT D3DXWeldVertices(ID3DXMesh* mesh, const D3DXWELDEPSILONS* epsilons,
                         const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                         ID3DXBuffer** vertexRemap) {
  if (!mesh) return d3d8::D3DERR_INVALIDCALL;
  // Zeroed first, so fields that are not filled in below are 0. With null epsilons the weld runs
  // with zero tolerances and no flags.
  d3dx9::D3DXWELDEPSILONS e{};
  DWORD flags = 0;
  if (epsilons) {
    e.BlendWeights = epsilons->SkinWeights;
    e.Normal = epsilons->Normal;
    for (int i = 0; i < 8; ++i) e.Texcoord[i] = epsilons->Tex[i];
    flags = epsilons->Flags;
  }
  return d3dx9::D3DXWeldVertices(mesh->Inner(), flags, &e, adjacencyIn, adjacencyOut, faceRemap,
                                 vertexRemap);
}

HRESULT D3DXIntersect(ID3DXBaseMesh* mesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir,
                      BOOL* hit, DWORD* faceIndex, float* u, float* v, float* distance,
                      ID3DXBuffer** allHits, DWORD* countOfHits) {
  // Only the mesh is checked here, because Inner is called on it; the other arguments go on as
  // they are.
  if (!mesh) return d3d8::D3DERR_INVALIDCALL;
  return d3dx9::D3DXIntersect(mesh->Inner(), rayPos, rayDir, hit, faceIndex, u, v, distance,
                              allHits, countOfHits);
}

}  // namespace korvane::d3dx8
