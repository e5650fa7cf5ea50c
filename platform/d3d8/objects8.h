// The objects behind the Direct3D 8 interfaces: each holds one reference on the Direct3D 9
// object it translates onto and one on its device while the application holds it.
#pragma once

#include <vector>

#include "platform/d3d8/d3d8.h"

namespace korvane::d3d9 {
// Wraps Direct3D 9 objects so that they answer through Direct3D 8 interfaces, each wrapper with a
// reference count separate from the inner object's. Calls whose arguments match in both versions
// are forwarded inline; those that need translation or bookkeeping are defined out of line.
// Control starts at Direct3D8, whose CreateDevice makes a Device8; the resource wrappers are given
// a device and keep it alive until their own last Release. Device8 also carries what Direct3D 9
// does not keep as device state, chiefly the base vertex index and the tokens that name state
// blocks.
class StateBlock;
}

namespace korvane::d3d8 {

class Device8;

// A reference count of its own over an inner Direct3D 9 object, released with it.
template <class Interface, class Inner9>
class Wrapper : public Interface {
 public:
  // The caller's reference on inner becomes the wrapper's: there is no AddRef here, yet Release
  // drops one. The device does get a new reference, so it must not be null, and the caller keeps
  // its own.
  Wrapper(IDirect3DDevice8* device, Inner9* inner) : device_(device), inner_(inner) {
    device_->AddRef();
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    // The order matters. device_ is copied to a local because the member is gone after the delete,
    // and the inner object is let go while this wrapper's reference still keeps the device alive.
    // The device comes last, as that Release may be the one that ends it.
    IDirect3DDevice8* device = device_;
    inner_->Release();
    delete this;
    device->Release();
    return 0;
  }
  // A borrowed pointer: no reference is added, so it must not be released by the receiver or used
  // after the wrapper's last Release.
  Inner9* Inner() const { return inner_; }

 protected:
  // Virtual so that the delete in Release destroys the whole derived object; protected so that
  // outside code cannot delete through a Wrapper pointer and skip the two releases.
  virtual ~Wrapper() = default;
  HRESULT DeviceOut(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *device = device_;
    return D3D_OK;
  }

  IDirect3DDevice8* device_;
  Inner9* inner_;
  // Starts at 1 for the creator, so a new wrapper can be handed out without AddRef. After one
  // AddRef it takes two Releases to end it.
  ULONG refs_ = 1;
};

// The resource methods every Direct3D 8 resource forwards alike.
template <class Interface, class Inner9>
class ResourceWrapper : public Wrapper<Interface, Inner9> {
 public:
  using Wrapper<Interface, Inner9>::Wrapper;
  // The this-> is required in this class: unqualified lookup does not search a base that depends
  // on the template parameters.
  HRESULT GetDevice(IDirect3DDevice8** device) override { return this->DeviceOut(device); }
  D3DRESOURCETYPE GetType() override { return this->inner_->GetType(); }
  DWORD SetPriority(DWORD priority) override { return this->inner_->SetPriority(priority); }
  DWORD GetPriority() override { return this->inner_->GetPriority(); }
  void PreLoad() override { this->inner_->PreLoad(); }
};

D3DSURFACE_DESC ToDesc8(const d3d9::D3DSURFACE_DESC& d);

// Derives from Wrapper directly because a Direct3D 8 surface is not a resource: it has no type,
// priority or preload methods. GetDevice is therefore repeated here instead of coming from
// ResourceWrapper.
class Surface8 final : public Wrapper<IDirect3DSurface8, d3d9::IDirect3DSurface9> {
 public:
  using Wrapper::Wrapper;
  HRESULT GetDevice(IDirect3DDevice8** device) override { return DeviceOut(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return inner_->LockRect(locked, rect, flags);
  }
  HRESULT UnlockRect() override { return inner_->UnlockRect(); }
};

class Texture8 final : public ResourceWrapper<IDirect3DTexture8, d3d9::IDirect3DTexture9> {
 public:
  using ResourceWrapper::ResourceWrapper;
  DWORD SetLOD(DWORD lod) override { return inner_->SetLOD(lod); }
  DWORD GetLOD() override { return inner_->GetLOD(); }
  DWORD GetLevelCount() override { return inner_->GetLevelCount(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return inner_->LockRect(level, locked, rect, flags);
  }
  HRESULT UnlockRect(UINT level) override { return inner_->UnlockRect(level); }
  HRESULT AddDirtyRect(const RECT* rect) override { return inner_->AddDirtyRect(rect); }
};

class CubeTexture8 final
    : public ResourceWrapper<IDirect3DCubeTexture8, d3d9::IDirect3DCubeTexture9> {
 public:
  using ResourceWrapper::ResourceWrapper;
  DWORD SetLOD(DWORD lod) override { return inner_->SetLOD(lod); }
  DWORD GetLOD() override { return inner_->GetLOD(); }
  DWORD GetLevelCount() override { return inner_->GetLevelCount(); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                            IDirect3DSurface8** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override {
    return inner_->LockRect(face, level, locked, rect, flags);
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override {
    return inner_->UnlockRect(face, level);
  }
};

class VertexBuffer8 final
    : public ResourceWrapper<IDirect3DVertexBuffer8, d3d9::IDirect3DVertexBuffer9> {
 public:
  using ResourceWrapper::ResourceWrapper;
  // Direct3D 9 hands out the mapped memory through a void**, and a BYTE** does not convert to that
  // implicitly, so neither buffer class forwards Lock inline.
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override { return inner_->Unlock(); }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
};

class IndexBuffer8 final
    : public ResourceWrapper<IDirect3DIndexBuffer8, d3d9::IDirect3DIndexBuffer9> {
 public:
  using ResourceWrapper::ResourceWrapper;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override { return inner_->Unlock(); }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
};

class Direct3D8 final : public IDirect3D8 {
 public:
  Direct3D8(d3d9::IDirect3D9* inner, bool null) : inner_(inner), null_(null) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;
  UINT GetAdapterCount() override { return inner_->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                               D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* result) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    return inner_->GetAdapterDisplayMode(adapter, mode);
  }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override {
    return inner_->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed);
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    return inner_->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType,
                                     checkFormat);
  }
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                     BOOL windowed, D3DMULTISAMPLE_TYPE multisample) override {
    // The last argument would receive the number of quality levels, which a Direct3D 8 caller has
    // no way to ask for; null declines it.
    return inner_->CheckDeviceMultiSampleType(adapter, type, surfaceFormat, windowed,
                                              multisample, nullptr);
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override {
    return inner_->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat,
                                          depthStencilFormat);
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

 private:
  ~Direct3D8();
  d3d9::IDirect3D9* inner_;
  // Settled once in Direct3DCreate8 and passed to each Device8 that CreateDevice makes, so
  // choosing another backend later does not change what this object tells its devices.
  bool null_;
  ULONG refs_ = 1;
};

// Direct3D 8's caps from the Direct3D 9 ones of the same device: no two-sided stencil, no
// shaders.
D3DCAPS8 ToCaps8(const d3d9::D3DCAPS9& caps);
d3d9::D3DPRESENT_PARAMETERS ToParams9(const D3DPRESENT_PARAMETERS& params);
void CopyBack(const d3d9::D3DPRESENT_PARAMETERS& from, D3DPRESENT_PARAMETERS& to);

class Device8 final : public IDirect3DDevice8 {
 public:
  // `null`: the device underneath is the null one (its settings apply).
  Device8(Direct3D8* d3d, d3d9::IDirect3DDevice9* inner, bool null);
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  // Direct3D 9 asks for a swap chain number here; 0 is the device's implicit one.
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return inner_->GetDisplayMode(0, mode); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override,
                  const void* dirtyRegion) override {
    return inner_->Present(source, dest, override, dirtyRegion);
  }
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface8** surface) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                             D3DMULTISAMPLE_TYPE multisample, BOOL lockable,
                             IDirect3DSurface8** surface) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                    D3DMULTISAMPLE_TYPE multisample,
                                    IDirect3DSurface8** surface) override;

  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget,
                          IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;

  HRESULT BeginScene() override { return inner_->BeginScene(); }
  HRESULT EndScene() override { return inner_->EndScene(); }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override {
    return inner_->Clear(count, rects, flags, color, z, stencil);
  }

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    return inner_->SetTransform(state, matrix);
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
    return inner_->GetTransform(state, matrix);
  }
  // Viewport, material and light records are handed on without conversion, so each Direct3D 8 type
  // has to stay pointer-compatible with its Direct3D 9 one.
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
    return inner_->SetViewport(viewport);
  }
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return inner_->GetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL8* material) override {
    return inner_->SetMaterial(material);
  }
  HRESULT GetMaterial(D3DMATERIAL8* material) override { return inner_->GetMaterial(material); }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override {
    return inner_->SetLight(index, light);
  }
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override {
    return inner_->GetLight(index, light);
  }
  HRESULT LightEnable(DWORD index, BOOL enable) override {
    return inner_->LightEnable(index, enable);
  }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override {
    return inner_->GetLightEnable(index, enable);
  }
  // The two versions do not share every render state: D3DRS_ZBIAS, for one, exists only in
  // Direct3D 8, so state and value cannot simply be forwarded.
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  // Direct3D 8 keeps texture filters and address modes among the stage states, while Direct3D 9
  // made them sampler states with calls of their own. The type therefore decides where a value
  // lives.
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                               DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;

  HRESULT BeginStateBlock() override;
  // Direct3D 8 names a state block by a DWORD, where Direct3D 9 returns an object; tokens_ links
  // the two.
  HRESULT EndStateBlock(DWORD* token) override;
  HRESULT ApplyStateBlock(DWORD token) override;
  HRESULT CaptureStateBlock(DWORD token) override;
  HRESULT DeleteStateBlock(DWORD token) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    return inner_->DrawPrimitive(type, startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override {
    // Direct3D 9 takes the base vertex with each draw instead of with the index buffer, so the
    // stored one is supplied here. With baseVertex_ at 100, an index of 5 fetches vertex 105.
    // minIndex is relative to the same base and goes through unchanged.
    return inner_->DrawIndexedPrimitive(type, INT(baseVertex_), minIndex, numVertices,
                                        startIndex, primitiveCount);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                          UINT stride) override {
    return inner_->DrawPrimitiveUP(type, primitiveCount, vertexData, stride);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                 UINT primitiveCount, const void* indexData,
                                 D3DFORMAT indexFormat, const void* vertexData,
                                 UINT stride) override {
    // baseVertex_ plays no part here: the indices count from the start of vertexData.
    return inner_->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount,
                                          indexData, indexFormat, vertexData, stride);
  }

  HRESULT SetVertexShader(DWORD handle) override;
  // With no shaders, a Direct3D 8 vertex shader handle is just an FVF code, so the inner device's
  // FVF answers the query.
  HRESULT GetVertexShader(DWORD* handle) override { return inner_->GetFVF(handle); }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;

  d3d9::IDirect3DDevice9* Inner() const { return inner_; }
  // Later DrawIndexedPrimitive calls add nothing to their indices until another base is stored:
  // index 5 fetches vertex 5.
  void IndicesReplaced() { baseVertex_ = 0; }
  UINT LiveTokens() const;

 private:
  ~Device8();
  // A state block known by its token (its index + 1). The block is held as the device's own
  // (a bind, not an application reference), so it neither blocks Reset nor dies with it. The
  // base vertex index is not a Direct3D 9 state: the entry keeps it when the block recorded it.
  struct Token {
    d3d9::StateBlock* block = nullptr;
    // Tells a recorded base of 0 apart from a block that recorded none; base has a meaning only
    // when this is true.
    bool hasBase = false;
    UINT base = 0;
  };
  // Token 1 is tokens_[0] and token 3 is tokens_[2], which leaves 0 free to name no block.
  Token* FindToken(DWORD token);
  ULONG refs_ = 1;
  Direct3D8* d3d_;
  d3d9::IDirect3DDevice9* inner_;
  bool null_;
  UINT baseVertex_ = 0;
  bool recording_ = false;
  bool recordedBase_ = false;
  UINT recordedBaseValue_ = 0;
  // Entries must keep their positions while the application holds tokens: erasing an earlier one
  // would shift the rest, and token 3 would then name what had been token 4's block. Growth may
  // move the storage, so a pointer to an entry must not be kept across an insertion.
  std::vector<Token> tokens_;
};

}  // namespace korvane::d3d8
