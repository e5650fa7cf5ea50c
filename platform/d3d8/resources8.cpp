// Textures, surfaces and buffers of the Direct3D 8 device over those of the Direct3D 9 front,
// and the bridge between the two (bridge.h).
#include "platform/d3d8/bridge.h"
#include "platform/d3d8/objects8.h"

namespace korvane::d3d8 {

// Wraps Direct3D 9 objects as Direct3D 8 ones and unwraps them again. Calls on a wrapper go to the
// object in its inner_, and descriptions come back converted field by field. Surfaces reached
// through a texture are wrapped on the way out, carrying the device of their texture. The Inner
// and Wrap overloads cross between the two interfaces for callers that hold one side and need the
// other; both turn null into null.
D3DSURFACE_DESC ToDesc8(const d3d9::D3DSURFACE_DESC& d) {
  D3DSURFACE_DESC r{};
  r.Format = d.Format;
  r.Type = d.Type;
  r.Usage = d.Usage;
  r.Pool = d.Pool;
  // Computed here because the Direct3D 9 description carries no size: 256 x 128 at 4 bytes per
  // pixel gives 131072. Row padding is not counted.
  r.Size = d.Width * d.Height * d3d9::FormatBytesPerPixel(d.Format);
  r.MultiSampleType = d.MultiSampleType;
  r.Width = d.Width;
  r.Height = d.Height;
  return r;
}

namespace {

// d must stay a reference: callers fill it in the same argument list that passes it, so a by-value
// parameter could be copied before the fill. On failure desc is left untouched.
HRESULT DescOut(HRESULT hr, const d3d9::D3DSURFACE_DESC& d, D3DSURFACE_DESC* desc) {
  if (SUCCEEDED(hr)) *desc = ToDesc8(d);
  return hr;
}

// Makes a new wrapper on every success, so asking twice for one level gives two distinct Surface8
// objects. On failure nothing is written, and the caller's earlier null stands.
HRESULT SurfaceOut(HRESULT hr, IDirect3DDevice8* device, d3d9::IDirect3DSurface9* inner,
                   IDirect3DSurface8** surface) {
  if (SUCCEEDED(hr) && inner) *surface = new Surface8(device, inner);
  return hr;
}

}  // namespace

HRESULT Surface8::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  d3d9::D3DSURFACE_DESC d{};
  return DescOut(inner_->GetDesc(&d), d, desc);
}

HRESULT Texture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  d3d9::D3DSURFACE_DESC d{};
  return DescOut(inner_->GetLevelDesc(level, &d), d, desc);
}

HRESULT Texture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  HRESULT hr = inner_->GetSurfaceLevel(level, &inner);
  return SurfaceOut(hr, device_, inner, surface);
}

HRESULT CubeTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  d3d9::D3DSURFACE_DESC d{};
  return DescOut(inner_->GetLevelDesc(level, &d), d, desc);
}

HRESULT CubeTexture8::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                        IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  d3d9::IDirect3DSurface9* inner = nullptr;
  HRESULT hr = inner_->GetCubeMapSurface(face, level, &inner);
  return SurfaceOut(hr, device_, inner, surface);
}

HRESULT VertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  void* p = nullptr;
  // A null data is passed on as null, not as &p, so the inner buffer sees the same argument the
  // caller gave and decides the result.
  HRESULT hr = inner_->Lock(offset, size, data ? &p : nullptr, flags);
  // Written on failure too: the caller then gets null unless the inner Lock set p.
  if (data) *data = static_cast<BYTE*>(p);
  return hr;
}

HRESULT VertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  d3d9::D3DVERTEXBUFFER_DESC d{};
  HRESULT hr = inner_->GetDesc(&d);
  // Filled by position, so the values must keep the order in which D3DVERTEXBUFFER_DESC declares
  // its fields.
  if (SUCCEEDED(hr)) *desc = {d.Format, d.Type, d.Usage, d.Pool, d.Size, d.FVF};
  return hr;
}

HRESULT IndexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  void* p = nullptr;
  HRESULT hr = inner_->Lock(offset, size, data ? &p : nullptr, flags);
  if (data) *data = static_cast<BYTE*>(p);
  return hr;
}

HRESULT IndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  d3d9::D3DINDEXBUFFER_DESC d{};
  HRESULT hr = inner_->GetDesc(&d);
  // By position as for vertex buffers, but without an FVF.
  if (SUCCEEDED(hr)) *desc = {d.Format, d.Type, d.Usage, d.Pool, d.Size};
  return hr;
}

// ---- Bridge

d3d9::IDirect3DDevice9* Inner(IDirect3DDevice8* device) {
  // The cast is unchecked: the device must be a Device8, as any other implementation of the
  // interface would be misread.
  return device ? static_cast<Device8*>(device)->Inner() : nullptr;
}

d3d9::IDirect3DBaseTexture9* Inner(IDirect3DBaseTexture8* texture) {
  if (!texture) return nullptr;
  // The base interface does not tell the concrete class, so the reported type picks the cast.
  // Everything but a cube is taken for a Texture8; a further texture kind would need its own
  // branch here.
  if (texture->GetType() == D3DRTYPE_CUBETEXTURE)
    return static_cast<CubeTexture8*>(texture)->Inner();
  return static_cast<Texture8*>(texture)->Inner();
}

d3d9::IDirect3DTexture9* Inner(IDirect3DTexture8* texture) {
  return texture ? static_cast<Texture8*>(texture)->Inner() : nullptr;
}

d3d9::IDirect3DCubeTexture9* Inner(IDirect3DCubeTexture8* texture) {
  return texture ? static_cast<CubeTexture8*>(texture)->Inner() : nullptr;
}

d3d9::IDirect3DSurface9* Inner(IDirect3DSurface8* surface) {
  return surface ? static_cast<Surface8*>(surface)->Inner() : nullptr;
}

d3d9::IDirect3DVertexBuffer9* Inner(IDirect3DVertexBuffer8* buffer) {
  return buffer ? static_cast<VertexBuffer8*>(buffer)->Inner() : nullptr;
}

d3d9::IDirect3DIndexBuffer9* Inner(IDirect3DIndexBuffer8* buffer) {
  return buffer ? static_cast<IndexBuffer8*>(buffer)->Inner() : nullptr;
}

// Does not look for an existing wrapper: wrapping one texture twice gives two objects with
// different addresses, so compare their Inner results to test identity.
IDirect3DTexture8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DTexture9* texture) {
  return texture ? new Texture8(device, texture) : nullptr;
}

IDirect3DCubeTexture8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DCubeTexture9* texture) {
  return texture ? new CubeTexture8(device, texture) : nullptr;
}

IDirect3DVertexBuffer8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DVertexBuffer9* buffer) {
  return buffer ? new VertexBuffer8(device, buffer) : nullptr;
}

IDirect3DIndexBuffer8* Wrap(IDirect3DDevice8* device, d3d9::IDirect3DIndexBuffer9* buffer) {
  return buffer ? new IndexBuffer8(device, buffer) : nullptr;
}

void IndicesReplaced(IDirect3DDevice8* device) {
  if (device) static_cast<Device8*>(device)->IndicesReplaced();
}

// A null device counts as having no tokens.
UINT LiveStateBlockTokens(IDirect3DDevice8* device) {
  return device ? static_cast<Device8*>(device)->LiveTokens() : 0;
}

}  // namespace korvane::d3d8
