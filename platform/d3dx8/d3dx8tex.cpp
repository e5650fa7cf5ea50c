// D3DX 8's texture loaders: D3DX 9's, with the result handed back as a Direct3D 8 texture.
#include "platform/d3dx8/d3dx8tex.h"

#include "platform/d3d8/bridge.h"

namespace korvane::d3dx8 {

namespace {

// Shared body of the loaders below. Texture9 is named by the caller because it appears only inside
// the body; Texture8 and Load are deduced from the arguments. The load callback gets the inner
// Direct3D 9 device and the address of a Texture9 pointer, so a loader differs from the others
// only in the D3DX 9 call it makes.
template <class Texture9, class Texture8, class Load>
HRESULT Loaded(IDirect3DDevice8* device, Texture8** texture, Load load) {
  // Checked before the output is cleared, since a null texture could not be written. No D3DX 9
  // call has run at this point, so LastTextureError() gets no new reason for this failure.
  if (!device || !texture) return d3d8::D3DERR_INVALIDCALL;
  *texture = nullptr;
  // The D3DX 9 result stays in a local, so the caller sees either a wrapped texture or null, never
  // the Direct3D 9 pointer itself.
  Texture9* inner = nullptr;
  HRESULT hr = load(d3d8::Inner(device), &inner);
  // Wrapping needs the Direct3D 8 device as well as the inner texture. On a failed load nothing is
  // wrapped, *texture stays null and the code of the D3DX 9 call is returned as it came.
  if (SUCCEEDED(hr)) *texture = d3d8::Wrap(device, inner);
  return hr;
}

}  // namespace

// usage, format, pool, the filters and the colour key go through untranslated; only the device and
// the resulting texture change type.
HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice8* device, const char* file, UINT width,
                                    UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                    D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                    IDirect3DTexture8** texture) {
  // The lambda captures by reference, which holds because Loaded runs it before returning. srcInfo
  // and palette are thus filled by the D3DX 9 call directly.
  return Loaded<d3d9::IDirect3DTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateTextureFromFileEx(d, file, width, height, mipLevels, usage, format,
                                              pool, filter, mipFilter, colorKey, srcInfo,
                                              palette, t);
  });
}

// data and size are not checked here; the D3DX 9 loader receives them as given.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture) {
  return Loaded<d3d9::IDirect3DTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateTextureFromFileInMemoryEx(d, data, size, width, height, mipLevels,
                                                      usage, format, pool, filter, mipFilter,
                                                      colorKey, srcInfo, palette, t);
  });
}

// module is passed along only to keep the D3DX argument list.
HRESULT D3DXCreateTextureFromResourceEx(IDirect3DDevice8* device, HMODULE module,
                                        const char* resource, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                        PALETTEENTRY* palette, IDirect3DTexture8** texture) {
  return Loaded<d3d9::IDirect3DTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateTextureFromResourceEx(d, module, resource, width, height, mipLevels,
                                                  usage, format, pool, filter, mipFilter,
                                                  colorKey, srcInfo, palette, t);
  });
}

// Goes to the short D3DX 9 form, so the default size, mip levels, format and filters are chosen
// there.
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice8* device, const char* file,
                                  IDirect3DTexture8** texture) {
  return Loaded<d3d9::IDirect3DTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateTextureFromFile(d, file, t);
  });
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                          IDirect3DTexture8** texture) {
  return Loaded<d3d9::IDirect3DTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateTextureFromFileInMemory(d, data, size, t);
  });
}

// Naming the cube type makes Loaded hold a Direct3D 9 cube pointer, and Wrap is then chosen by
// that type.
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice8* device, const char* file,
                                      IDirect3DCubeTexture8** texture) {
  return Loaded<d3d9::IDirect3DCubeTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateCubeTextureFromFile(d, file, t);
  });
}

HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice8* device, const void* data,
                                              UINT size, IDirect3DCubeTexture8** texture) {
  return Loaded<d3d9::IDirect3DCubeTexture9>(device, texture, [&](auto* d, auto** t) {
    return d3dx9::D3DXCreateCubeTextureFromFileInMemory(d, data, size, t);
  });
}

}  // namespace korvane::d3dx8
