// The device front: the objects behind the Direct3D interfaces. One implementation for every
// backend; it keeps the state, counts references, validates, records into the backend's log and
// hands drawing and resource work to the backend (backend.h).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/d3d9/backend.h"
#include "platform/d3d9/call_log.h"

namespace korvane::d3d9 {

class Device;
class Direct3D;

// Reference counts of a front object. `refs` are the application's (AddRef/Release); `binds`
// are the device's own holds (bound to a stage, stream or target, or kept by a state block), so
// a resource the application released while bound lives on until it is unbound. While the
// application holds references the object holds one on its device.
class Lifetime {
 public:
  virtual void AddBind() { ++binds_; }
  virtual void DropBind();
  ULONG AddExternal();
  ULONG ReleaseExternal();
  ULONG ExternalRefs() const { return refs_; }

 protected:
  explicit Lifetime(Device* device) : device_(device) {}
  virtual ~Lifetime() = default;
  // Called when the application's count leaves or returns to 0.
  virtual void ExternalAlive(bool /*alive*/) {}

  Device* device_;
  ULONG refs_ = 0, binds_ = 0;
};

// Memory of one texture level, face or plain surface.
struct LevelMemory {
  std::vector<BYTE> bytes;
  UINT width = 0, height = 0;
  UINT pitch = 0;  // bytes per row (of blocks for DXTn)
  UINT rows = 0;   // rows (of blocks for DXTn)
};
// Allocates memory for a level of the given size and format.
void AllocateLevel(LevelMemory& memory, UINT width, UINT height, D3DFORMAT format);
// Byte offset of a pixel (block for DXTn) of a level.
UINT LevelOffset(const LevelMemory& memory, D3DFORMAT format, UINT x, UINT y);

template <class Interface>
class ResourceObject : public Interface, public Lifetime {
 public:
  ULONG AddRef() override { return AddExternal(); }
  ULONG Release() override { return ReleaseExternal(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD SetPriority(DWORD priority) override {
    DWORD old = priority_;
    priority_ = priority;
    return old;
  }
  DWORD GetPriority() override { return priority_; }
  void PreLoad() override {}

  const ResourceInfo& Info() const { return info_; }
  BackendResource* Backend() const { return backend_.get(); }

 protected:
  ResourceObject(Device* device, const ResourceInfo& info) : Lifetime(device), info_(info) {}
  void ExternalAlive(bool alive) override;

  ResourceInfo info_;
  std::unique_ptr<BackendResource> backend_;
  DWORD priority_ = 0;
};

class Surface;

// Shared part of plain and cube textures: the levels' memory (none for render-target textures,
// whose contents the backend owns) and one surface object per face and level.
class TextureStore {
 public:
  TextureStore(const ResourceInfo& info, UINT faces);
  ~TextureStore();
  UINT Faces() const { return faces_; }
  UINT Levels() const { return levels_; }
  bool HasMemory() const { return !memory_.empty(); }
  LevelMemory* Memory(UINT face, UINT level);
  HRESULT Lock(Device* device, BackendResource* backend, const ResourceInfo& info, UINT face,
               UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags,
               const void* object);
  HRESULT Unlock(Device* device, BackendResource* backend, const ResourceInfo& info, UINT face,
                 UINT level, const void* object);
  // Sends every level to the backend (after creation, UpdateTexture ...).
  void UploadAll(Device* device, BackendResource* backend, const ResourceInfo& info);
  std::vector<std::unique_ptr<Surface>> surfaces;  // face * levels + level

 private:
  struct LockState {
    bool locked = false;
    DWORD flags = 0;
    RECT rect{};
  };
  UINT faces_, levels_;
  std::vector<LevelMemory> memory_;
  std::vector<LockState> locks_;
};

class Texture final : public ResourceObject<IDirect3DTexture9> {
 public:
  Texture(Device* device, const ResourceInfo& info);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return store_.Levels(); }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }

  TextureStore& Store() { return store_; }
  HRESULT Init();

 private:
  TextureStore store_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

class CubeTexture final : public ResourceObject<IDirect3DCubeTexture9> {
 public:
  CubeTexture(Device* device, const ResourceInfo& info);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return store_.Levels(); }
  DWORD SetLOD(DWORD lod) override;
  DWORD GetLOD() override { return lod_; }
  HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
  D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return autoGenFilter_; }
  void GenerateMipSubLevels() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                            IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }

  TextureStore& Store() { return store_; }
  HRESULT Init();

 private:
  TextureStore store_;
  DWORD lod_ = 0;
  D3DTEXTUREFILTERTYPE autoGenFilter_ = D3DTEXF_LINEAR;
};

// A texture of either kind as the device binds it.
struct TextureHandle {
  Lifetime* lifetime = nullptr;
  IDirect3DBaseTexture9* object = nullptr;
  BackendResource* backend = nullptr;
  const ResourceInfo* info = nullptr;
  TextureStore* store = nullptr;
};
// The front object behind a texture interface, or an empty handle for a foreign object.
TextureHandle HandleOf(IDirect3DBaseTexture9* texture);

// A surface: a level or face of a texture (its references are the texture's), or a surface of
// its own: render target, depth-stencil surface, off-screen plain surface, or one of the device's
// implicit ones (back buffer, automatic depth buffer).
class Surface final : public ResourceObject<IDirect3DSurface9> {
 public:
  // Of a texture.
  Surface(Device* device, Lifetime* container, IUnknown* containerObject, TextureStore* store,
          const ResourceInfo& info, UINT face, UINT level, BackendResource* backend);
  // Of its own. `implicitResource` is set for the back buffer and the automatic depth buffer.
  Surface(Device* device, const ResourceInfo& info, BackendResource* implicitResource);

  ULONG AddRef() override;
  ULONG Release() override;
  void AddBind() override;
  void DropBind() override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  HRESULT Init();
  SurfaceRef Ref() const;
  // Front memory, or null when the backend owns the contents.
  LevelMemory* Memory() const;
  // Sends the whole front memory to the backend, when both exist.
  void Upload();
  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  D3DFORMAT Format() const { return info_.format; }
  D3DPOOL Pool() const { return info_.pool; }
  DWORD Usage() const { return info_.usage; }
  bool IsImplicit() const { return implicitResource_ != nullptr; }

 protected:
  void ExternalAlive(bool alive) override;

 private:
  Lifetime* container_ = nullptr;
  TextureStore* store_ = nullptr;
  BackendResource* containerBackend_ = nullptr;
  BackendResource* implicitResource_ = nullptr;
  UINT face_ = 0, level_ = 0;
  UINT width_ = 0, height_ = 0;
  LevelMemory ownMemory_;
  bool hasOwnMemory_ = false;
  bool locked_ = false;
  DWORD lockFlags_ = 0;
  RECT lockRect_{};
};

// Vertex and index buffers: front memory, uploaded on Unlock.
template <class Interface, class Desc>
class Buffer : public ResourceObject<Interface> {
 public:
  Buffer(Device* device, const ResourceInfo& info, const char* name);
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT Init();
  const BYTE* Memory() const { return memory_.data(); }
  UINT Size() const { return UINT(memory_.size()); }

 protected:
  std::vector<BYTE> memory_;
  const char* lockName_;
  const char* unlockName_;
  UINT lockCount_ = 0;
  UINT dirtyBegin_ = 0, dirtyEnd_ = 0;
  DWORD lockFlags_ = 0;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC> {
 public:
  VertexBuffer(Device* device, const ResourceInfo& info);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC> {
 public:
  IndexBuffer(Device* device, const ResourceInfo& info);
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
};

class VertexDeclaration final : public IDirect3DVertexDeclaration9, public Lifetime {
 public:
  VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements);
  ULONG AddRef() override { return AddExternal(); }
  ULONG Release() override { return ReleaseExternal(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }

 private:
  std::vector<D3DVERTEXELEMENT9> elements_;  // without the end element
};

// A state block: the states it holds (recorded between BeginStateBlock and EndStateBlock, or all
// of a kind for CreateStateBlock) with their values. Apply sets them on the device, Capture
// refreshes the values from it.
class StateBlock final : public IDirect3DStateBlock9, public Lifetime {
 public:
  enum class Kind : BYTE {
    RenderState, StageState, SamplerState, Transform, Material, Light, LightEnable, Viewport,
    ClipPlane, Scissor, FVF, Declaration, Texture, Stream, Indices, VertexShader, PixelShader,
  };

  explicit StateBlock(Device* device);
  ~StateBlock() override;
  ULONG AddRef() override { return AddExternal(); }
  ULONG Release() override { return ReleaseExternal(); }
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT Capture() override;
  HRESULT Apply() override;

  // Recording: the value a Set call would have given the device.
  void SetValue(Kind kind, DWORD index, DWORD sub, DWORD value);
  void SetMatrix(DWORD transform, const D3DMATRIX& matrix);
  void SetMaterial(const D3DMATERIAL9& material);
  void SetLight(DWORD index, const D3DLIGHT9& light);
  void SetViewport(const D3DVIEWPORT9& viewport);
  void SetClipPlane(DWORD index, const float* plane);
  void SetScissor(const RECT& rect);
  // Bindings: the block holds the object (a bind) until replaced or the block dies.
  void SetTexture(DWORD stage, const TextureHandle& texture);
  void SetStream(DWORD stream, VertexBuffer* buffer, UINT offset, UINT stride);
  void SetIndices(IndexBuffer* buffer);
  void SetDeclaration(VertexDeclaration* declaration);
  // Adds an entry for a state with the device's current value (CreateStateBlock).
  void Include(Kind kind, DWORD index, DWORD sub = 0);

 protected:
  void ExternalAlive(bool alive) override;

 private:
  struct Entry {
    Kind kind;
    DWORD index;
    DWORD sub;
    DWORD value;        // the value, or an index into the side tables below
    Lifetime* object;   // bound object (held with a bind), or null
  };
  Entry& Slot(Kind kind, DWORD index, DWORD sub);
  void Hold(Entry& entry, Lifetime* object);
  void CaptureEntry(Entry& entry);

  std::vector<Entry> entries_;
  std::vector<D3DMATRIX> matrices_;
  std::vector<D3DLIGHT9> lights_;
  std::vector<std::array<float, 4>> planes_;
  D3DMATERIAL9 material_{};
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  std::vector<TextureHandle> textures_;
  struct StreamValue {
    VertexBuffer* buffer;
    UINT offset, stride;
  };
  std::vector<StreamValue> streams_;
};

class SwapChain final : public IDirect3DSwapChain9 {
 public:
  explicit SwapChain(Device* device) : device_(device) {}
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND override, const void* dirtyRegion,
                  DWORD flags) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* params) override;
  ~SwapChain() override = default;

 private:
  Device* device_;
};

}  // namespace korvane::d3d9
