// The device front: state, validation, recording, resources and the Reset rule.
#include "platform/d3d9/device.h"
#include "platform/d3d9/vertex_blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvane::d3d9 {

namespace {

DWORD Ptr(const void* p) { return p ? 1u : 0u; }

bool ValidPrimitive(D3DPRIMITIVETYPE type) {
  return type >= D3DPT_POINTLIST && type <= D3DPT_TRIANGLEFAN;
}

UINT FullMipChain(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++levels;
  }
  return levels;
}

bool UsableFormat(D3DFORMAT format) {
  return FormatBytesPerPixel(format) != 0 || IsBlockCompressed(format);
}

Surface* AsSurface(IDirect3DSurface9* surface) {
  return static_cast<Surface*>(surface);
}

}  // namespace

// ---- Life

Device::Device(Direct3D* d3d, std::unique_ptr<DeviceBackend> backend,
               const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type)
    : d3d_(d3d), backend_(std::move(backend)), log_(backend_->Log()), type_(type),
      params_(params) {
  d3d_->AddRef();
  d3d_->AdapterBackend().GetCaps(type_, caps_);
  swapChain_ = std::make_unique<SwapChain>(this);
  MakeImplicitSurfaces();
  InitDefaultState(state_, params_);
  BindTarget(renderTarget_, backBuffer_);
  BindTarget(depthStencil_, autoDepth_);
  state_.renderTarget = backBuffer_->Ref();
  state_.depthStencil = autoDepth_ ? autoDepth_->Ref() : SurfaceRef{};
  backend_->SetRenderTarget(0, state_.renderTarget);
  backend_->SetDepthStencil(state_.depthStencil);
}

Device::~Device() {
  if (recording_) recording_->DropBind();
  recording_ = nullptr;
  DropBindings();
  if (backBuffer_) backBuffer_->DropBind();
  if (autoDepth_) autoDepth_->DropBind();
  swapChain_.reset();
  backend_.reset();
  d3d_->Release();
}

ULONG Device::AddRef() { return ++refs_; }

ULONG Device::Release() {
  if (refs_ == 0) return 0;
  if (--refs_ == 0) {
    delete this;
    return 0;
  }
  return refs_;
}

void Device::MakeImplicitSurfaces() {
  ResourceInfo info;
  info.type = D3DRTYPE_SURFACE;
  info.format = params_.BackBufferFormat;
  info.usage = D3DUSAGE_RENDERTARGET;
  info.pool = D3DPOOL_DEFAULT;
  info.width = params_.BackBufferWidth;
  info.height = params_.BackBufferHeight;
  // The back buffer and its depth buffer describe the samples they really have.
  const int given = backend_->BackBufferSamples();
  info.multisample = given < 0 ? params_.MultiSampleType : D3DMULTISAMPLE_TYPE(given);
  backBuffer_ = new Surface(this, info, backend_->BackBuffer());
  backBuffer_->AddBind();
  autoDepth_ = nullptr;
  if (params_.EnableAutoDepthStencil && backend_->AutoDepthStencil()) {
    info.format = params_.AutoDepthStencilFormat;
    info.usage = D3DUSAGE_DEPTHSTENCIL;
    autoDepth_ = new Surface(this, info, backend_->AutoDepthStencil());
    autoDepth_->AddBind();
  }
}

void Device::BindTarget(Surface*& slot, Surface* surface) {
  if (surface) surface->AddBind();
  if (slot) slot->DropBind();
  slot = surface;
}

void Device::DropBindings() {
  for (DWORD s = 0; s < D3DMAXSAMPLERS; ++s) ApplyTexture(s, {});
  for (DWORD s = 0; s < D3DMAXSTREAMS; ++s) ApplyStream(s, nullptr, 0, 0);
  ApplyIndices(nullptr);
  ApplyDeclaration(nullptr);
  BindTarget(renderTarget_, nullptr);
  BindTarget(depthStencil_, nullptr);
  state_.renderTarget = {};
  state_.depthStencil = {};
}

HRESULT Device::Done(const char* method, std::initializer_list<DWORD> args, HRESULT result,
                     const void* object) {
  if (CallLog* log = Log()) log->Add(method, args, object, result);
  return result;
}

// ---- Device and presentation

HRESULT Device::TestCooperativeLevel() {
  HRESULT hr = backend_->CooperativeLevel();
  if (hr != D3D_OK) lost_ = true;
  return Done("TestCooperativeLevel", {}, hr);
}

UINT Device::GetAvailableTextureMem() { return 256u << 20; }

HRESULT Device::EvictManagedResources() { return Done("EvictManagedResources", {}, D3D_OK); }

HRESULT Device::GetDirect3D(IDirect3D9** d3d) {
  if (!d3d) return D3DERR_INVALIDCALL;
  d3d_->AddRef();
  *d3d = d3d_;
  return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  if (params_.Windowed) return d3d_->AdapterBackend().GetDisplayMode(*mode);
  *mode = {params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
           params_.BackBufferFormat};
  return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT swapChain, IDirect3DSwapChain9** result) {
  if (!result) return D3DERR_INVALIDCALL;
  *result = nullptr;
  if (swapChain != 0) return D3DERR_INVALIDCALL;
  swapChain_->AddRef();
  *result = swapChain_.get();
  return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params || resetBlockers_ > 0) return Done("Reset", {}, D3DERR_INVALIDCALL);
  // Everything the reset destroys goes first: the bindings (which may hold the last reference
  // of released DEFAULT-pool resources), a block being recorded and the implicit surfaces.
  if (recording_) recording_->DropBind();
  recording_ = nullptr;
  DropBindings();
  backBuffer_->DropBind();
  if (autoDepth_) autoDepth_->DropBind();
  backBuffer_ = autoDepth_ = nullptr;

  D3DPRESENT_PARAMETERS p = *params;
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.Windowed && p.BackBufferFormat == D3DFMT_UNKNOWN) {
    D3DDISPLAYMODE mode{};
    d3d_->AdapterBackend().GetDisplayMode(mode);
    p.BackBufferFormat = mode.Format;
  }
  HRESULT hr = backend_->Reset(p);
  if (SUCCEEDED(hr)) {
    params_ = p;
    *params = p;
    lost_ = false;
  } else {
    lost_ = true;
  }
  MakeImplicitSurfaces();
  InitDefaultState(state_, params_);
  BindTarget(renderTarget_, backBuffer_);
  BindTarget(depthStencil_, autoDepth_);
  state_.renderTarget = backBuffer_->Ref();
  state_.depthStencil = autoDepth_ ? autoDepth_->Ref() : SurfaceRef{};
  backend_->SetRenderTarget(0, state_.renderTarget);
  backend_->SetDepthStencil(state_.depthStencil);
  dirty_ = DirtyAll;
  return Done("Reset", {p.BackBufferWidth, p.BackBufferHeight}, hr);
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND override, const void*) {
  HRESULT hr = D3DERR_DEVICELOST;
  if (!lost_) {
    hr = backend_->Present(source, dest, override);
    if (hr == D3DERR_DEVICELOST) lost_ = true;
  }
  return Done("Present", {}, hr);
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE,
                              IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || index >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

// ---- Resources

namespace {

// Hands a new front object to the application, or frees it when its creation failed.
template <class Object, class Interface>
HRESULT Publish(Object* object, HRESULT hr, Interface** out) {
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  object->AddExternal();
  *out = object;
  return D3D_OK;
}

}  // namespace

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                              HANDLE*) {
  HRESULT hr = D3D_OK;
  if (texture) *texture = nullptr;
  const UINT full = FullMipChain(width, height);
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels == 0) levels = 1;
  if (levels == 0) levels = full;
  if (!texture || width == 0 || height == 0 || width > caps_.MaxTextureWidth ||
      height > caps_.MaxTextureHeight || levels > full || !UsableFormat(format) ||
      pool > D3DPOOL_SCRATCH ||
      ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    ResourceInfo info;
    info.type = D3DRTYPE_TEXTURE;
    info.format = format;
    info.usage = usage;
    info.pool = pool;
    info.width = width;
    info.height = height;
    info.levels = levels;
    auto* t = new Texture(this, info);
    hr = Publish(t, t->Init(), texture);
  }
  return Done("CreateTexture", {width, height, levels, DWORD(pool)}, hr,
              texture ? *texture : nullptr);
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE*) {
  HRESULT hr = D3D_OK;
  if (texture) *texture = nullptr;
  const UINT full = FullMipChain(edge, edge);
  if ((usage & D3DUSAGE_AUTOGENMIPMAP) && levels == 0) levels = 1;
  if (levels == 0) levels = full;
  if (!texture || edge == 0 || edge > caps_.MaxTextureWidth || levels > full ||
      !UsableFormat(format) || pool > D3DPOOL_SCRATCH ||
      ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    ResourceInfo info;
    info.type = D3DRTYPE_CUBETEXTURE;
    info.format = format;
    info.usage = usage;
    info.pool = pool;
    info.width = info.height = edge;
    info.levels = levels;
    auto* t = new CubeTexture(this, info);
    hr = Publish(t, t->Init(), texture);
  }
  return Done("CreateCubeTexture", {edge, levels, DWORD(pool)}, hr, texture ? *texture : nullptr);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE*) {
  HRESULT hr = D3D_OK;
  if (buffer) *buffer = nullptr;
  if (!buffer || length == 0 || pool > D3DPOOL_SCRATCH ||
      (fvf && length < FVFVertexSize(fvf)) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    ResourceInfo info;
    info.type = D3DRTYPE_VERTEXBUFFER;
    info.format = D3DFMT_VERTEXDATA;
    info.usage = usage;
    info.pool = pool;
    info.width = length;
    info.height = 1;
    info.fvf = fvf;
    auto* b = new VertexBuffer(this, info);
    hr = Publish(b, b->Init(), buffer);
  }
  return Done("CreateVertexBuffer", {length, usage, fvf, DWORD(pool)}, hr,
              buffer ? *buffer : nullptr);
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE*) {
  HRESULT hr = D3D_OK;
  if (buffer) *buffer = nullptr;
  if (!buffer || length == 0 || pool > D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    ResourceInfo info;
    info.type = D3DRTYPE_INDEXBUFFER;
    info.format = format;
    info.usage = usage;
    info.pool = pool;
    info.width = length;
    info.height = 1;
    auto* b = new IndexBuffer(this, info);
    hr = Publish(b, b->Init(), buffer);
  }
  return Done("CreateIndexBuffer", {length, usage, DWORD(format), DWORD(pool)}, hr,
              buffer ? *buffer : nullptr);
}

namespace {

ResourceInfo SurfaceInfo(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         D3DMULTISAMPLE_TYPE multisample) {
  ResourceInfo info;
  info.type = D3DRTYPE_SURFACE;
  info.format = format;
  info.usage = usage;
  info.pool = pool;
  info.width = width;
  info.height = height;
  info.multisample = multisample;
  return info;
}

}  // namespace

HRESULT Device::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multisample, DWORD, BOOL,
                                   IDirect3DSurface9** surface, HANDLE*) {
  HRESULT hr = D3D_OK;
  if (surface) *surface = nullptr;
  if (!surface || width == 0 || height == 0 || FormatBytesPerPixel(format) == 0 ||
      IsDepthFormat(format)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    auto* s = new Surface(this, SurfaceInfo(width, height, format, D3DUSAGE_RENDERTARGET,
                                            D3DPOOL_DEFAULT, multisample),
                          nullptr);
    hr = Publish(s, s->Init(), surface);
  }
  return Done("CreateRenderTarget", {width, height, DWORD(format)}, hr,
              surface ? *surface : nullptr);
}

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multisample, DWORD, BOOL,
                                          IDirect3DSurface9** surface, HANDLE*) {
  HRESULT hr = D3D_OK;
  if (surface) *surface = nullptr;
  if (!surface || width == 0 || height == 0 || !IsDepthFormat(format)) {
    hr = D3DERR_INVALIDCALL;
  } else {
    auto* s = new Surface(this, SurfaceInfo(width, height, format, D3DUSAGE_DEPTHSTENCIL,
                                            D3DPOOL_DEFAULT, multisample),
                          nullptr);
    hr = Publish(s, s->Init(), surface);
  }
  return Done("CreateDepthStencilSurface", {width, height, DWORD(format)}, hr,
              surface ? *surface : nullptr);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DSurface9** surface,
                                            HANDLE*) {
  HRESULT hr = D3D_OK;
  if (surface) *surface = nullptr;
  if (!surface || width == 0 || height == 0 || !UsableFormat(format) ||
      pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH) {
    hr = D3DERR_INVALIDCALL;
  } else {
    auto* s = new Surface(this, SurfaceInfo(width, height, format, 0, pool, D3DMULTISAMPLE_NONE),
                          nullptr);
    hr = Publish(s, s->Init(), surface);
  }
  return Done("CreateOffscreenPlainSurface", {width, height, DWORD(format), DWORD(pool)}, hr,
              surface ? *surface : nullptr);
}

HRESULT Device::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                              IDirect3DSurface9* dest, const POINT* destPoint) {
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(dest);
  HRESULT hr = D3DERR_INVALIDCALL;
  if (src && dst && src->Pool() == D3DPOOL_SYSTEMMEM && dst->Pool() == D3DPOOL_DEFAULT &&
      src->Format() == dst->Format() && src->Memory() && dst->Memory() &&
      !IsBlockCompressed(src->Format())) {
    RECT r = sourceRect ? *sourceRect : RECT{0, 0, LONG(src->Width()), LONG(src->Height())};
    POINT at = destPoint ? *destPoint : POINT{0, 0};
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w > 0 && h > 0 && r.left >= 0 && r.top >= 0 && UINT(r.right) <= src->Width() &&
        UINT(r.bottom) <= src->Height() && at.x >= 0 && at.y >= 0 &&
        UINT(at.x + w) <= dst->Width() && UINT(at.y + h) <= dst->Height()) {
      const LevelMemory& from = *src->Memory();
      LevelMemory& to = *dst->Memory();
      const UINT bpp = FormatBytesPerPixel(src->Format());
      for (LONG y = 0; y < h; ++y)
        std::memcpy(&to.bytes[LevelOffset(to, dst->Format(), UINT(at.x), UINT(at.y + y))],
                    &from.bytes[LevelOffset(from, src->Format(), UINT(r.left), UINT(r.top + y))],
                    std::size_t(w) * bpp);
      dst->Upload();
      hr = D3D_OK;
    }
  }
  return Done("UpdateSurface", {}, hr, dest);
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) {
  TextureHandle src = HandleOf(source), dst = HandleOf(dest);
  HRESULT hr = D3DERR_INVALIDCALL;
  if (src.store && dst.store && source->GetType() == dest->GetType() &&
      src.info->pool == D3DPOOL_SYSTEMMEM && dst.info->pool == D3DPOOL_DEFAULT &&
      src.info->format == dst.info->format && src.info->width == dst.info->width &&
      src.info->height == dst.info->height && src.store->Levels() >= dst.store->Levels() &&
      src.store->HasMemory() && dst.store->HasMemory()) {
    for (UINT f = 0; f < dst.store->Faces(); ++f)
      for (UINT l = 0; l < dst.store->Levels(); ++l)
        dst.store->Memory(f, l)->bytes = src.store->Memory(f, l)->bytes;
    dst.store->UploadAll(this, dst.backend, *dst.info);
    hr = D3D_OK;
  }
  return Done("UpdateTexture", {}, hr, dest);
}

HRESULT Device::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) {
  Surface* src = AsSurface(renderTarget);
  Surface* dst = AsSurface(dest);
  HRESULT hr = D3DERR_INVALIDCALL;
  if (src && dst && !src->Memory() && src->Ref() && (src->Usage() & D3DUSAGE_RENDERTARGET) &&
      dst->Memory() && dst->Pool() == D3DPOOL_SYSTEMMEM && src->Width() == dst->Width() &&
      src->Height() == dst->Height() && src->Format() == dst->Format()) {
    LevelMemory& memory = *dst->Memory();
    hr = lost_ ? D3DERR_DEVICELOST
               : backend_->ReadSurface(src->Ref(), memory.bytes.data(), memory.pitch);
  }
  return Done("GetRenderTargetData", {}, hr, renderTarget);
}

HRESULT Device::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                            IDirect3DSurface9* dest, const RECT* destRect,
                            D3DTEXTUREFILTERTYPE filter) {
  Surface* src = AsSurface(source);
  Surface* dst = AsSurface(dest);
  HRESULT hr = D3DERR_INVALIDCALL;
  if (src && dst && src != dst && src->Pool() == D3DPOOL_DEFAULT &&
      dst->Pool() == D3DPOOL_DEFAULT && src->Ref() && dst->Ref()) {
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(src->Width()), LONG(src->Height())};
    RECT dr = destRect ? *destRect : RECT{0, 0, LONG(dst->Width()), LONG(dst->Height())};
    hr = lost_ ? D3D_OK : backend_->StretchRect(src->Ref(), sr, dst->Ref(), dr, filter);
  }
  return Done("StretchRect", {DWORD(filter)}, hr, dest);
}

HRESULT Device::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
  Surface* s = AsSurface(surface);
  HRESULT hr = D3DERR_INVALIDCALL;
  if (s && s->Pool() == D3DPOOL_DEFAULT) {
    RECT r = rect ? *rect : RECT{0, 0, LONG(s->Width()), LONG(s->Height())};
    const bool inside = r.left >= 0 && r.top >= 0 && r.left <= r.right && r.top <= r.bottom &&
                        UINT(r.right) <= s->Width() && UINT(r.bottom) <= s->Height();
    if (!inside) {
      hr = D3DERR_INVALIDCALL;
    } else if (LevelMemory* memory = s->Memory()) {
      BYTE pixel[16];
      const UINT bpp = FormatBytesPerPixel(s->Format());
      if (PackColor(s->Format(), color, pixel)) {
        for (LONG y = r.top; y < r.bottom; ++y)
          for (LONG x = r.left; x < r.right; ++x)
            std::memcpy(&memory->bytes[LevelOffset(*memory, s->Format(), UINT(x), UINT(y))],
                        pixel, bpp);
        s->Upload();
        hr = D3D_OK;
      }
    } else {
      hr = lost_ ? D3D_OK : backend_->ColorFill(s->Ref(), r, color);
    }
  }
  return Done("ColorFill", {color}, hr, surface);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** decl) {
  HRESULT hr = D3DERR_INVALIDCALL;
  if (decl) *decl = nullptr;
  if (elements && decl) {
    std::vector<D3DVERTEXELEMENT9> list;
    bool ok = false;
    for (UINT i = 0; i < MAXD3DDECLLENGTH; ++i) {
      const D3DVERTEXELEMENT9& e = elements[i];
      if (e.Stream == 0xFF) {
        ok = true;
        break;
      }
      if (e.Stream >= D3DMAXSTREAMS || e.Type >= D3DDECLTYPE_UNUSED ||
          e.Usage > D3DDECLUSAGE_SAMPLE)
        break;
      list.push_back(e);
    }
    if (ok) {
      auto* d = new VertexDeclaration(this, std::move(list));
      d->AddExternal();
      *decl = d;
      hr = D3D_OK;
    }
  }
  return Done("CreateVertexDeclaration", {}, hr, decl ? *decl : nullptr);
}

namespace {

// Render, stage and sampler states of the pixel and vertex kinds of state block.
constexpr DWORD kPixelRenderStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_SHADEMODE, D3DRS_ZWRITEENABLE, D3DRS_ALPHATESTENABLE,
    D3DRS_LASTPIXEL, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZFUNC, D3DRS_ALPHAREF,
    D3DRS_ALPHAFUNC, D3DRS_DITHERENABLE, D3DRS_ALPHABLENDENABLE, D3DRS_FOGSTART, D3DRS_FOGEND,
    D3DRS_FOGDENSITY, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL,
    D3DRS_STENCILPASS, D3DRS_STENCILFUNC, D3DRS_STENCILREF, D3DRS_STENCILMASK,
    D3DRS_STENCILWRITEMASK, D3DRS_TEXTUREFACTOR, D3DRS_WRAP0, D3DRS_WRAP1, D3DRS_WRAP2,
    D3DRS_WRAP3, D3DRS_WRAP4, D3DRS_WRAP5, D3DRS_WRAP6, D3DRS_WRAP7, D3DRS_COLORWRITEENABLE,
    D3DRS_BLENDOP, D3DRS_SCISSORTESTENABLE, D3DRS_SLOPESCALEDEPTHBIAS,
    D3DRS_ANTIALIASEDLINEENABLE, D3DRS_TWOSIDEDSTENCILMODE, D3DRS_CCW_STENCILFAIL,
    D3DRS_CCW_STENCILZFAIL, D3DRS_CCW_STENCILPASS, D3DRS_CCW_STENCILFUNC,
    D3DRS_COLORWRITEENABLE1, D3DRS_COLORWRITEENABLE2, D3DRS_COLORWRITEENABLE3,
    D3DRS_BLENDFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_DEPTHBIAS, D3DRS_WRAP8, D3DRS_WRAP9,
    D3DRS_WRAP10, D3DRS_WRAP11, D3DRS_WRAP12, D3DRS_WRAP13, D3DRS_WRAP14, D3DRS_WRAP15,
    D3DRS_SEPARATEALPHABLENDENABLE, D3DRS_SRCBLENDALPHA, D3DRS_DESTBLENDALPHA,
    D3DRS_BLENDOPALPHA};
constexpr DWORD kVertexRenderStates[] = {
    D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGTABLEMODE, D3DRS_FOGSTART,
    D3DRS_FOGEND, D3DRS_FOGDENSITY, D3DRS_RANGEFOGENABLE, D3DRS_AMBIENT, D3DRS_COLORVERTEX,
    D3DRS_FOGVERTEXMODE, D3DRS_CLIPPING, D3DRS_LIGHTING, D3DRS_LOCALVIEWER,
    D3DRS_EMISSIVEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE, D3DRS_DIFFUSEMATERIALSOURCE,
    D3DRS_SPECULARMATERIALSOURCE, D3DRS_VERTEXBLEND, D3DRS_CLIPPLANEENABLE, D3DRS_POINTSIZE,
    D3DRS_POINTSIZE_MIN, D3DRS_POINTSPRITEENABLE, D3DRS_POINTSCALEENABLE, D3DRS_POINTSCALE_A,
    D3DRS_POINTSCALE_B, D3DRS_POINTSCALE_C, D3DRS_MULTISAMPLEANTIALIAS, D3DRS_MULTISAMPLEMASK,
    D3DRS_PATCHEDGESTYLE, D3DRS_POINTSIZE_MAX, D3DRS_INDEXEDVERTEXBLENDENABLE,
    D3DRS_TWEENFACTOR, D3DRS_POSITIONDEGREE, D3DRS_NORMALDEGREE, D3DRS_MINTESSELLATIONLEVEL,
    D3DRS_MAXTESSELLATIONLEVEL, D3DRS_ADAPTIVETESS_X, D3DRS_ADAPTIVETESS_Y,
    D3DRS_ADAPTIVETESS_Z, D3DRS_ADAPTIVETESS_W, D3DRS_ENABLEADAPTIVETESSELLATION,
    D3DRS_NORMALIZENORMALS, D3DRS_SPECULARENABLE, D3DRS_SHADEMODE};
constexpr DWORD kStageStates[] = {
    D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1,
    D3DTSS_ALPHAARG2, D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01, D3DTSS_BUMPENVMAT10,
    D3DTSS_BUMPENVMAT11, D3DTSS_TEXCOORDINDEX, D3DTSS_BUMPENVLSCALE, D3DTSS_BUMPENVLOFFSET,
    D3DTSS_TEXTURETRANSFORMFLAGS, D3DTSS_COLORARG0, D3DTSS_ALPHAARG0, D3DTSS_RESULTARG,
    D3DTSS_CONSTANT};

bool IsVertexStageState(DWORD type) {
  return type == D3DTSS_TEXCOORDINDEX || type == D3DTSS_TEXTURETRANSFORMFLAGS;
}

}  // namespace

HRESULT Device::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
  if (block) *block = nullptr;
  if (!block || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE)
    return Done("CreateStateBlock", {DWORD(type)}, D3DERR_INVALIDCALL);
  using Kind = StateBlock::Kind;
  auto* b = new StateBlock(this);
  const bool all = type == D3DSBT_ALL, pixel = type == D3DSBT_PIXELSTATE,
             vertex = type == D3DSBT_VERTEXSTATE;
  if (all) {
    for (DWORD rs : kPixelRenderStates) b->Include(Kind::RenderState, rs);
    for (DWORD rs : kVertexRenderStates) b->Include(Kind::RenderState, rs);
  } else if (pixel) {
    for (DWORD rs : kPixelRenderStates) b->Include(Kind::RenderState, rs);
  } else {
    for (DWORD rs : kVertexRenderStates) b->Include(Kind::RenderState, rs);
  }
  for (DWORD stage = 0; stage < D3DMAXSTAGES; ++stage)
    for (DWORD t : kStageStates)
      if (all || (vertex == IsVertexStageState(t))) b->Include(Kind::StageState, stage, t);
  for (DWORD sampler = 0; sampler < D3DMAXSAMPLERS; ++sampler)
    for (DWORD t = D3DSAMP_ADDRESSU; t <= D3DSAMP_DMAPOFFSET; ++t)
      if (all || (vertex == (t == D3DSAMP_DMAPOFFSET))) b->Include(Kind::SamplerState, sampler, t);
  if (all || vertex) {
    for (DWORD i = 0; i < state_.lights.size(); ++i) {
      if (!state_.lights[i].defined) continue;
      b->Include(Kind::Light, i);
      b->Include(Kind::LightEnable, i);
    }
    b->Include(Kind::FVF, 0);
    b->Include(Kind::Declaration, 0);
  }
  if (all) {
    b->Include(Kind::Transform, D3DTS_VIEW);
    b->Include(Kind::Transform, D3DTS_PROJECTION);
    for (DWORD t = 0; t < D3DMAXSTAGES; ++t) b->Include(Kind::Transform, D3DTS_TEXTURE0 + t);
    for (DWORD w = 0; w < kMaxWorldMatrices; ++w) b->Include(Kind::Transform, D3DTS_WORLDMATRIX(w));
    b->Include(Kind::Material, 0);
    b->Include(Kind::Viewport, 0);
    b->Include(Kind::Scissor, 0);
    for (DWORD p = 0; p < kMaxClipPlanes; ++p) b->Include(Kind::ClipPlane, p);
    for (DWORD s = 0; s < D3DMAXSAMPLERS; ++s) b->Include(Kind::Texture, s);
    for (DWORD s = 0; s < D3DMAXSTREAMS; ++s) b->Include(Kind::Stream, s);
    b->Include(Kind::Indices, 0);
  }
  b->AddExternal();
  *block = b;
  return Done("CreateStateBlock", {DWORD(type)}, D3D_OK, b);
}

// ---- Targets

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  Surface* s = AsSurface(surface);
  HRESULT hr = D3D_OK;
  if (index >= std::max<DWORD>(1, caps_.NumSimultaneousRTs) || !s ||
      !(s->Usage() & D3DUSAGE_RENDERTARGET) || !s->Ref())
    hr = D3DERR_INVALIDCALL;
  else
    hr = backend_->SetRenderTarget(index, s->Ref());
  if (SUCCEEDED(hr)) {
    BindTarget(renderTarget_, s);
    state_.renderTarget = s->Ref();
    // A new render target brings a viewport and scissor rectangle of its full size.
    state_.viewport = {0, 0, s->Width(), s->Height(), 0.0f, 1.0f};
    state_.scissor = {0, 0, LONG(s->Width()), LONG(s->Height())};
    dirty_ |= DirtyTargets | DirtyViewport | DirtyScissor;
  }
  return Done("SetRenderTarget", {index}, hr, surface);
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (index != 0) return index < D3DMAXSTAGES ? D3DERR_NOTFOUND : D3DERR_INVALIDCALL;
  renderTarget_->AddRef();
  *surface = renderTarget_;
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Surface* s = AsSurface(surface);
  HRESULT hr = D3D_OK;
  if (s && (!(s->Usage() & D3DUSAGE_DEPTHSTENCIL) || !s->Ref()))
    hr = D3DERR_INVALIDCALL;
  else
    hr = backend_->SetDepthStencil(s ? s->Ref() : SurfaceRef{});
  if (SUCCEEDED(hr)) {
    BindTarget(depthStencil_, s);
    state_.depthStencil = s ? s->Ref() : SurfaceRef{};
    dirty_ |= DirtyTargets;
  }
  return Done("SetDepthStencilSurface", {Ptr(surface)}, hr, surface);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = depthStencil_;
  if (!depthStencil_) return D3DERR_NOTFOUND;
  depthStencil_->AddRef();
  return D3D_OK;
}

// ---- Scene

HRESULT Device::BeginScene() {
  HRESULT hr = state_.inScene ? D3DERR_INVALIDCALL : D3D_OK;
  if (SUCCEEDED(hr)) {
    state_.inScene = true;
    backend_->BeginScene();
  }
  return Done("BeginScene", {}, hr);
}

HRESULT Device::EndScene() {
  HRESULT hr = state_.inScene ? D3D_OK : D3DERR_INVALIDCALL;
  if (SUCCEEDED(hr)) {
    state_.inScene = false;
    backend_->EndScene();
  }
  return Done("EndScene", {}, hr);
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
  HRESULT hr = D3D_OK;
  const D3DFORMAT depth = depthStencil_ ? depthStencil_->Format() : D3DFMT_UNKNOWN;
  const bool hasStencil = depth == D3DFMT_D24S8 || depth == D3DFMT_D24X4S4 ||
                          depth == D3DFMT_D15S1 || depth == D3DFMT_D24FS8;
  if ((count && !rects) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
      ((flags & D3DCLEAR_ZBUFFER) && !depthStencil_) ||
      ((flags & D3DCLEAR_STENCIL) && !hasStencil) ||
      ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f))) {
    hr = D3DERR_INVALIDCALL;
  } else if (!lost_) {
    hr = backend_->Clear(count, rects, flags, color, z, stencil, state_, dirty_);
    dirty_ = 0;
  }
  return Done("Clear", {count, flags, color, stencil}, hr);
}

// ---- Fixed-function state: setters shared with state blocks

D3DMATRIX* Device::TransformSlot(DWORD t) {
  if (t == D3DTS_VIEW) return &state_.view;
  if (t == D3DTS_PROJECTION) return &state_.projection;
  if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) return &state_.textureTransforms[t - D3DTS_TEXTURE0];
  if (t >= D3DTS_WORLD && t < D3DTS_WORLD + kMaxWorldMatrices) return &state_.world[t - D3DTS_WORLD];
  return nullptr;
}

const D3DMATRIX* Device::Transform(DWORD t) const {
  return const_cast<Device*>(this)->TransformSlot(t);
}

const LightSlot* Device::Light(DWORD index) const {
  return index < state_.lights.size() ? &state_.lights[index] : nullptr;
}

void Device::ApplyRenderState(DWORD s, DWORD v) {
  state_.renderStates[s] = v;
  dirty_ |= DirtyRenderStates;
}

void Device::ApplyStageState(DWORD stage, DWORD type, DWORD v) {
  state_.stageStates[stage][type] = v;
  dirty_ |= DirtyStageStates;
}

void Device::ApplySamplerState(DWORD sampler, DWORD type, DWORD v) {
  state_.samplerStates[sampler][type] = v;
  dirty_ |= DirtySamplerStates;
}

void Device::ApplyTransform(DWORD t, const D3DMATRIX& m) {
  if (D3DMATRIX* slot = TransformSlot(t)) {
    *slot = m;
    dirty_ |= DirtyTransforms;
  }
}

void Device::ApplyMaterial(const D3DMATERIAL9& m) {
  state_.material = m;
  dirty_ |= DirtyMaterial;
}

void Device::ApplyLight(DWORD index, const D3DLIGHT9& light) {
  if (index >= state_.lights.size()) state_.lights.resize(index + 1);
  state_.lights[index].light = light;
  state_.lights[index].defined = true;
  dirty_ |= DirtyLights;
}

void Device::ApplyLightEnable(DWORD index, bool enable) {
  if (index >= state_.lights.size()) state_.lights.resize(index + 1);
  LightSlot& slot = state_.lights[index];
  if (!slot.defined) {
    // Enabling a light never set defines it as the default light: white, directional, +z.
    std::memset(&slot.light, 0, sizeof slot.light);
    slot.light.Type = D3DLIGHT_DIRECTIONAL;
    slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    slot.light.Direction = {0.0f, 0.0f, 1.0f};
    slot.defined = true;
  }
  slot.enabled = enable;
  dirty_ |= DirtyLights;
}

void Device::ApplyViewport(const D3DVIEWPORT9& viewport) {
  state_.viewport = viewport;
  dirty_ |= DirtyViewport;
}

void Device::ApplyClipPlane(DWORD index, const float* plane) {
  std::copy(plane, plane + 4, state_.clipPlanes[index]);
  dirty_ |= DirtyClipPlanes;
}

void Device::ApplyScissor(const RECT& rect) {
  state_.scissor = rect;
  dirty_ |= DirtyScissor;
}

void Device::ApplyFVF(DWORD fvf) {
  // The last of SetFVF and SetVertexDeclaration rules.
  state_.fvf = fvf;
  if (declaration_) {
    declaration_->DropBind();
    declaration_ = nullptr;
    state_.declaration = {};
  }
  dirty_ |= DirtyVertexInput;
}

void Device::ApplyDeclaration(VertexDeclaration* declaration) {
  if (declaration) declaration->AddBind();
  if (declaration_) declaration_->DropBind();
  declaration_ = declaration;
  if (declaration) {
    state_.declaration = {declaration, declaration->Elements().data(),
                          UINT(declaration->Elements().size())};
    state_.fvf = 0;
  } else {
    state_.declaration = {};
  }
  dirty_ |= DirtyVertexInput;
}

void Device::ApplyTexture(DWORD stage, const TextureHandle& texture) {
  TextureHandle& slot = textures_[stage];
  if (slot.lifetime == texture.lifetime) return;
  if (texture.lifetime) texture.lifetime->AddBind();
  Lifetime* old = slot.lifetime;
  slot = texture;
  TextureBinding& b = state_.textures[stage];
  if (texture.lifetime) {
    b = {texture.object, texture.backend, texture.info->type, texture.store->Levels()};
  } else {
    b = {};
  }
  dirty_ |= DirtyTextures;
  if (old) old->DropBind();
}

void Device::ApplyStream(DWORD stream, VertexBuffer* buffer, UINT offset, UINT stride) {
  VertexBuffer*& slot = streams_[stream];
  if (buffer) buffer->AddBind();
  if (slot) slot->DropBind();
  slot = buffer;
  StreamBinding& b = state_.streams[stream];
  if (buffer)
    b = {buffer, buffer->Backend(), buffer->Memory(), buffer->Size(), offset, stride};
  else
    b = {};
  dirty_ |= DirtyVertexInput;
}

void Device::ApplyIndices(IndexBuffer* buffer) {
  if (buffer) buffer->AddBind();
  if (indices_) indices_->DropBind();
  indices_ = buffer;
  if (buffer)
    state_.indices = {buffer, buffer->Backend(), buffer->Memory(), buffer->Size(),
                      buffer->Info().format};
  else
    state_.indices = {};
  dirty_ |= DirtyVertexInput;
}

// ---- Fixed-function state: the calls

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* matrix) {
  if (!matrix || !TransformSlot(t)) return Done("SetTransform", {DWORD(t)}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetMatrix(t, *matrix);
  else
    ApplyTransform(t, *matrix);
  return Done("SetTransform", {DWORD(t)}, D3D_OK);
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* matrix) {
  const D3DMATRIX* slot = TransformSlot(t);
  if (!matrix || !slot) return D3DERR_INVALIDCALL;
  *matrix = *slot;
  return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* matrix) {
  const D3DMATRIX* current = TransformSlot(t);
  if (!matrix || !current) return Done("MultiplyTransform", {DWORD(t)}, D3DERR_INVALIDCALL);
  // The given matrix times the current one.
  D3DMATRIX product;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += matrix->m[r][k] * current->m[k][c];
      product.m[r][c] = sum;
    }
  if (recording_)
    recording_->SetMatrix(t, product);
  else
    ApplyTransform(t, product);
  return Done("MultiplyTransform", {DWORD(t)}, D3D_OK);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  const SurfaceRef& target = state_.renderTarget;
  if (!v || v->X + v->Width > target.width || v->Y + v->Height > target.height ||
      v->Width == 0 || v->Height == 0 || !(v->MinZ >= 0.0f && v->MinZ <= 1.0f) ||
      !(v->MaxZ >= 0.0f && v->MaxZ <= 1.0f))
    return Done("SetViewport", {}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetViewport(*v);
  else
    ApplyViewport(*v);
  return Done("SetViewport", {v->X, v->Y, v->Width, v->Height});
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* material) {
  if (!material) return Done("SetMaterial", {}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetMaterial(*material);
  else
    ApplyMaterial(*material);
  return Done("SetMaterial", {}, D3D_OK);
}

HRESULT Device::GetMaterial(D3DMATERIAL9* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  bool ok = light && index < kMaxLights && light->Type >= D3DLIGHT_POINT &&
            light->Type <= D3DLIGHT_DIRECTIONAL;
  if (ok && light->Type != D3DLIGHT_POINT) {
    const D3DVECTOR& d = light->Direction;
    ok = d.x != 0.0f || d.y != 0.0f || d.z != 0.0f;
  }
  if (ok && light->Type != D3DLIGHT_DIRECTIONAL) ok = light->Range >= 0.0f;
  if (!ok) return Done("SetLight", {index}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetLight(index, *light);
  else
    ApplyLight(index, *light);
  return Done("SetLight", {index, DWORD(light->Type)}, D3D_OK);
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT9* light) {
  const LightSlot* slot = Light(index);
  if (!light || !slot || !slot->defined) return D3DERR_INVALIDCALL;
  *light = slot->light;
  return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return Done("LightEnable", {index}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetValue(StateBlock::Kind::LightEnable, index, 0, enable != 0);
  else
    ApplyLightEnable(index, enable != 0);
  return Done("LightEnable", {index, DWORD(enable != 0)}, D3D_OK);
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable) {
  const LightSlot* slot = Light(index);
  if (!enable || !slot || !slot->defined) return D3DERR_INVALIDCALL;
  *enable = slot->enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  if (!plane || index >= std::min<DWORD>(kMaxClipPlanes, caps_.MaxUserClipPlanes))
    return Done("SetClipPlane", {index}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetClipPlane(index, plane);
  else
    ApplyClipPlane(index, plane);
  return Done("SetClipPlane", {index}, D3D_OK);
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  if (!plane || index >= kMaxClipPlanes) return D3DERR_INVALIDCALL;
  std::copy(state_.clipPlanes[index], state_.clipPlanes[index] + 4, plane);
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE s, DWORD value) {
  if (s >= D3DRS_TABLE_SIZE) return Done("SetRenderState", {DWORD(s), value}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetValue(StateBlock::Kind::RenderState, s, 0, value);
  else
    ApplyRenderState(s, value);
  return Done("SetRenderState", {DWORD(s), value}, D3D_OK);
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE s, DWORD* value) {
  if (!value || s >= D3DRS_TABLE_SIZE) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[s];
  return D3D_OK;
}

HRESULT Device::BeginStateBlock() {
  if (recording_) return Done("BeginStateBlock", {}, D3DERR_INVALIDCALL);
  recording_ = new StateBlock(this);
  recording_->AddBind();  // the device holds it until EndStateBlock
  return Done("BeginStateBlock", {}, D3D_OK);
}

HRESULT Device::EndStateBlock(IDirect3DStateBlock9** block) {
  if (!block || !recording_) return Done("EndStateBlock", {}, D3DERR_INVALIDCALL);
  StateBlock* b = recording_;
  recording_ = nullptr;
  b->AddExternal();
  b->DropBind();
  *block = b;
  return Done("EndStateBlock", {}, D3D_OK, b);
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (!texture || stage >= D3DMAXSAMPLERS) return D3DERR_INVALIDCALL;
  *texture = textures_[stage].object;
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  TextureHandle h = HandleOf(texture);
  if (stage >= D3DMAXSAMPLERS || (texture && !h.lifetime) ||
      (h.info && h.info->pool != D3DPOOL_DEFAULT && h.info->pool != D3DPOOL_MANAGED))
    return Done("SetTexture", {stage, Ptr(texture)}, D3DERR_INVALIDCALL, texture);
  if (recording_)
    recording_->SetTexture(stage, h);
  else
    ApplyTexture(stage, h);
  return Done("SetTexture", {stage, Ptr(texture)}, D3D_OK, texture);
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (!value || stage >= D3DMAXSTAGES || type >= D3DTSS_TABLE_SIZE) return D3DERR_INVALIDCALL;
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= D3DMAXSTAGES || type >= D3DTSS_TABLE_SIZE)
    return Done("SetTextureStageState", {stage, DWORD(type), value}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetValue(StateBlock::Kind::StageState, stage, type, value);
  else
    ApplyStageState(stage, type, value);
  return Done("SetTextureStageState", {stage, DWORD(type), value}, D3D_OK);
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (!value || sampler >= D3DMAXSAMPLERS || type >= D3DSAMP_TABLE_SIZE)
    return D3DERR_INVALIDCALL;
  *value = state_.samplerStates[sampler][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= D3DMAXSAMPLERS || type >= D3DSAMP_TABLE_SIZE)
    return Done("SetSamplerState", {sampler, DWORD(type), value}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetValue(StateBlock::Kind::SamplerState, sampler, type, value);
  else
    ApplySamplerState(sampler, type, value);
  return Done("SetSamplerState", {sampler, DWORD(type), value}, D3D_OK);
}

HRESULT Device::ValidateDevice(DWORD* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return Done("ValidateDevice", {}, D3D_OK);
}

HRESULT Device::SetScissorRect(const RECT* rect) {
  if (!rect) return Done("SetScissorRect", {}, D3DERR_INVALIDCALL);
  if (recording_)
    recording_->SetScissor(*rect);
  else
    ApplyScissor(*rect);
  return Done("SetScissorRect", {DWORD(rect->left), DWORD(rect->top), DWORD(rect->right),
                                 DWORD(rect->bottom)});
}

HRESULT Device::GetScissorRect(RECT* rect) {
  if (!rect) return D3DERR_INVALIDCALL;
  *rect = state_.scissor;
  return D3D_OK;
}

// ---- Drawing

HRESULT Device::SubmitDraw(const char* method, std::initializer_list<DWORD> args,
                           const DrawCall& call) {
  CallLog* log = Log();
  if (log) {
    LoggedCall* entry = log->Add(method, args);
    entry->isDraw = true;
    DrawRecord& d = entry->draw;
    d.primitive = call.type;
    d.primitiveCount = call.primitiveCount;
    const bool indexed = call.kind == DrawCall::Indexed || call.kind == DrawCall::IndexedUP;
    d.vertexCount = indexed ? call.numVertices : VerticesForPrimitives(call.type, call.primitiveCount);
    d.start = call.kind == DrawCall::Indexed ? call.startIndex : call.startVertex;
    d.baseVertexIndex = call.baseVertexIndex;
    d.fvf = state_.declaration.declaration ? 0 : state_.fvf;
    d.declaration = state_.declaration.declaration;
    d.stride = call.vertexData ? call.vertexStride : state_.streams[0].stride;
    for (UINT s = 0; s < D3DMAXSTAGES; ++s) d.textures[s] = state_.textures[s].texture;
  }
  HRESULT hr = D3D_OK;
  if (!lost_) {
    primitivesDrawn_ += call.primitiveCount;
    if (HasBlendWeights(state_.fvf) && !state_.declaration.declaration && !state_.program.program) {
      hr = DrawBlended(call);
    } else {
      hr = backend_->Draw(call, state_, dirty_);
      dirty_ = 0;
    }
  }
  if (log) log->Last().result = hr;
  return hr;
}

// Blends the draw's vertices on the CPU and draws them as plain ones from memory, with an
// identity world and no blend states; the device's own state is put back afterwards.
HRESULT Device::DrawBlended(const DrawCall& call) {
  const bool indexed = call.kind == DrawCall::Indexed || call.kind == DrawCall::IndexedUP;
  const bool up = call.kind == DrawCall::PrimitiveUP || call.kind == DrawCall::IndexedUP;
  const StreamBinding& stream = state_.streams[0];
  const BYTE* base = up ? static_cast<const BYTE*>(call.vertexData) : stream.memory ? stream.memory + stream.offset : nullptr;
  const UINT stride = up ? call.vertexStride : stream.stride;
  if (!base || stride == 0) return D3DERR_INVALIDCALL;
  // First source vertex and how many: indexed draws keep their index values, so the copy starts
  // at vertex 0 of the index range.
  INT first = 0;
  UINT count = 0;
  if (indexed) {
    first = call.kind == DrawCall::Indexed ? call.baseVertexIndex : 0;
    count = call.minVertexIndex + call.numVertices;
  } else {
    first = call.kind == DrawCall::Primitive ? INT(call.startVertex) : 0;
    count = VerticesForPrimitives(call.type, call.primitiveCount);
  }
  const size_t available = up ? SIZE_MAX : (stream.size > stream.offset ? (stream.size - stream.offset) / stride : 0);
  if (first < 0 || size_t(first) + count > available) return D3DERR_INVALIDCALL;
  const DWORD fvf = state_.fvf;
  BlendVertices(state_, fvf, base + size_t(first) * stride, stride, count, blended_);
  const DWORD outFvf = BlendedFvf(fvf);
  const UINT outStride = count ? UINT(blended_.size() / count) : 12;

  DrawCall plain = call;
  plain.vertexData = blended_.data();
  plain.vertexStride = outStride;
  if (indexed) {
    plain.kind = DrawCall::IndexedUP;
    if (call.kind == DrawCall::Indexed) {
      const IndexBinding& ib = state_.indices;
      const UINT isize = ib.format == D3DFMT_INDEX32 ? 4 : 2;
      const size_t need = (size_t(call.startIndex) + VerticesForPrimitives(call.type, call.primitiveCount)) * isize;
      if (!ib.memory || need > ib.size) return D3DERR_INVALIDCALL;
      plain.indexData = ib.memory + size_t(call.startIndex) * isize;
      plain.indexFormat = ib.format;
    }
  } else {
    plain.kind = DrawCall::PrimitiveUP;
  }
  const D3DMATRIX world = state_.world[0];
  const DWORD blend = state_.renderStates[D3DRS_VERTEXBLEND];
  const DWORD indexedBlend = state_.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE];
  state_.fvf = outFvf;
  state_.world[0] = D3DMATRIX{};
  for (int i = 0; i < 4; ++i) state_.world[0].m[i][i] = 1.0f;
  state_.renderStates[D3DRS_VERTEXBLEND] = 0;
  state_.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] = 0;
  const DWORD changed = DirtyTransforms | DirtyVertexInput | DirtyRenderStates;
  HRESULT hr = backend_->Draw(plain, state_, dirty_ | changed);
  state_.fvf = fvf;
  state_.world[0] = world;
  state_.renderStates[D3DRS_VERTEXBLEND] = blend;
  state_.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] = indexedBlend;
  dirty_ = changed;
  return hr;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  if (!ValidPrimitive(type))
    return Done("DrawPrimitive", {DWORD(type), startVertex, primitiveCount}, D3DERR_INVALIDCALL);
  DrawCall call;
  call.kind = DrawCall::Primitive;
  call.type = type;
  call.startVertex = startVertex;
  call.primitiveCount = primitiveCount;
  return SubmitDraw("DrawPrimitive", {DWORD(type), startVertex, primitiveCount}, call);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  const std::initializer_list<DWORD> args = {DWORD(type), numVertices, startIndex, primitiveCount};
  if (!ValidPrimitive(type)) return Done("DrawIndexedPrimitive", args, D3DERR_INVALIDCALL);
  DrawCall call;
  call.kind = DrawCall::Indexed;
  call.type = type;
  call.baseVertexIndex = baseVertexIndex;
  call.minVertexIndex = minVertexIndex;
  call.numVertices = numVertices;
  call.startIndex = startIndex;
  call.primitiveCount = primitiveCount;
  return SubmitDraw("DrawIndexedPrimitive", args, call);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                const void* vertexData, UINT stride) {
  const std::initializer_list<DWORD> args = {DWORD(type), primitiveCount, stride};
  if (!ValidPrimitive(type) || !vertexData || stride == 0)
    return Done("DrawPrimitiveUP", args, D3DERR_INVALIDCALL);
  DrawCall call;
  call.kind = DrawCall::PrimitiveUP;
  call.type = type;
  call.primitiveCount = primitiveCount;
  call.vertexData = vertexData;
  call.vertexStride = stride;
  HRESULT hr = SubmitDraw("DrawPrimitiveUP", args, call);
  // The UP draws leave stream 0 unbound, as Direct3D does.
  ApplyStream(0, nullptr, 0, 0);
  return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex,
                                       UINT numVertices, UINT primitiveCount,
                                       const void* indexData, D3DFORMAT indexFormat,
                                       const void* vertexData, UINT stride) {
  const std::initializer_list<DWORD> args = {DWORD(type), numVertices, primitiveCount, stride};
  if (!ValidPrimitive(type) || !vertexData || !indexData || stride == 0 ||
      (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return Done("DrawIndexedPrimitiveUP", args, D3DERR_INVALIDCALL);
  DrawCall call;
  call.kind = DrawCall::IndexedUP;
  call.type = type;
  call.minVertexIndex = minVertexIndex;
  call.numVertices = numVertices;
  call.primitiveCount = primitiveCount;
  call.vertexData = vertexData;
  call.vertexStride = stride;
  call.indexData = indexData;
  call.indexFormat = indexFormat;
  HRESULT hr = SubmitDraw("DrawIndexedPrimitiveUP", args, call);
  ApplyStream(0, nullptr, 0, 0);
  ApplyIndices(nullptr);
  return hr;
}

// ---- Vertex input

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
  auto* d = static_cast<VertexDeclaration*>(decl);
  if (recording_)
    recording_->SetDeclaration(d);
  else
    ApplyDeclaration(d);
  return Done("SetVertexDeclaration", {Ptr(decl)}, D3D_OK, decl);
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) {
  if (!decl) return D3DERR_INVALIDCALL;
  *decl = declaration_;
  if (declaration_) declaration_->AddRef();
  return D3D_OK;
}

HRESULT Device::SetFVF(DWORD fvf) {
  if (recording_)
    recording_->SetValue(StateBlock::Kind::FVF, 0, 0, fvf);
  else
    ApplyFVF(fvf);
  return Done("SetFVF", {fvf}, D3D_OK);
}

HRESULT Device::GetFVF(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  return Done("SetVertexShader", {Ptr(shader)}, shader ? D3DERR_INVALIDCALL : D3D_OK);
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  return D3D_OK;
}

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader) {
  return Done("SetPixelShader", {Ptr(shader)}, shader ? D3DERR_INVALIDCALL : D3D_OK);
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                UINT stride) {
  auto* b = static_cast<VertexBuffer*>(buffer);
  if (stream >= D3DMAXSTREAMS || (b && offset > b->Size()))
    return Done("SetStreamSource", {stream, offset, stride}, D3DERR_INVALIDCALL, buffer);
  if (!b) offset = stride = 0;
  if (recording_)
    recording_->SetStream(stream, b, offset, stride);
  else
    ApplyStream(stream, b, offset, stride);
  return Done("SetStreamSource", {stream, offset, stride}, D3D_OK, buffer);
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset,
                                UINT* stride) {
  if (!buffer || !offset || !stride || stream >= D3DMAXSTREAMS) return D3DERR_INVALIDCALL;
  *buffer = streams_[stream];
  if (*buffer) (*buffer)->AddRef();
  *offset = state_.streams[stream].offset;
  *stride = state_.streams[stream].stride;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  auto* b = static_cast<IndexBuffer*>(buffer);
  if (recording_)
    recording_->SetIndices(b);
  else
    ApplyIndices(b);
  return Done("SetIndices", {Ptr(buffer)}, D3D_OK, buffer);
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = indices_;
  if (indices_) indices_->AddRef();
  return D3D_OK;
}

// ---- Swap chain 0: the device's own presentation, sharing the device's count.

ULONG SwapChain::AddRef() { return device_->AddRef(); }
ULONG SwapChain::Release() { return device_->Release(); }

HRESULT SwapChain::Present(const RECT* source, const RECT* dest, HWND override,
                           const void* dirtyRegion, DWORD) {
  return device_->Present(source, dest, override, dirtyRegion);
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                 IDirect3DSurface9** surface) {
  return device_->GetBackBuffer(0, index, type, surface);
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE* mode) { return device_->GetDisplayMode(0, mode); }

HRESULT SwapChain::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  device_->AddRef();
  *device = device_;
  return D3D_OK;
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  *params = device_->params_;
  return D3D_OK;
}

// Every device is the front's Device (the one implementation of the interface).
void FinishDevice(IDirect3DDevice9* device) {
  if (device) static_cast<Device*>(device)->Finish();
}

unsigned long long PrimitivesDrawn(IDirect3DDevice9* device) {
  return device ? static_cast<Device*>(device)->PrimitivesDrawn() : 0;
}

void CountSamples(IDirect3DDevice9* device, bool on) {
  if (device) static_cast<Device*>(device)->CountSamples(on);
}

unsigned long long SamplesPassed(IDirect3DDevice9* device) {
  return device ? static_cast<Device*>(device)->SamplesPassed() : 0;
}

}  // namespace korvane::d3d9
