// D3DX 8 textures from pictures: D3DX 9's loaders (platform/d3dx9/d3dx9tex.h) on the device
// under the Direct3D 8 one, handing back Direct3D 8 textures. Failures and their reasons
// (LastTextureError()) are D3DX 9's, unchanged.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx9/d3dx9tex.h"

namespace korvane::d3dx8 {

using d3d8::D3DFORMAT, d3d8::D3DPOOL, d3d8::IDirect3DCubeTexture8;
using d3dx9::D3DXIMAGE_INFO, d3dx9::PALETTEENTRY, d3dx9::HMODULE, d3dx9::LastTextureError,
    d3dx9::D3DXGetImageInfoFromFile, d3dx9::D3DXGetImageInfoFromFileInMemory;

// A null device or a null texture pointer gives D3DERR_INVALIDCALL before anything is loaded. In
// every other case *texture is overwritten, with null when the load fails, so a texture the caller
// still holds there must be released first.
HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice8* device, const char* file, UINT width,
                                    UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                    D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                    IDirect3DTexture8** texture);
// size is the number of bytes at data. srcInfo and palette are D3DX 9 types and are written by the
// D3DX 9 loader without conversion.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);
// A resource is a file in <ProgramDir>/Resources (the module is ignored).
HRESULT D3DXCreateTextureFromResourceEx(IDirect3DDevice8* device, HMODULE module,
                                        const char* resource, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                        PALETTEENTRY* palette, IDirect3DTexture8** texture);
// Takes the D3DX 9 defaults; use the Ex form to choose size, mip levels, pool or filters.
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice8* device, const char* file,
                                  IDirect3DTexture8** texture);
// The same defaults as the file form, for a picture of size bytes already in memory.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, const void* data, UINT size,
                                          IDirect3DTexture8** texture);
// Output and null handling match the 2D loaders, but the result is a cube texture.
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice8* device, const char* file,
                                      IDirect3DCubeTexture8** texture);
// Memory form of the cube loader, with the same null checks and the same clearing of *texture on
// failure.
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice8* device, const void* data,
                                              UINT size, IDirect3DCubeTexture8** texture);

}  // namespace korvane::d3dx8
