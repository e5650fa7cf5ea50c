// Textures from pictures: BMP, JPEG, TGA and DDS from a file, from memory or from a program
// resource, into 2D or cube textures with their mip chains, and empty textures.
//
// Sizes come from the source (no rounding to powers of two); a full mip chain is built with the
// filter asked for (POINT, LINEAR, BOX, TRIANGLE as BOX-like averaging, NONE keeps the corner);
// the texture takes A8R8G8B8 when the source has alpha or a colour key is given, else X8R8G8B8,
// unless the caller names a format. A broken or unsupported picture gives D3DXERR_INVALIDDATA and
// LastTextureError() says why.
#pragma once

#include <string>

#include "platform/d3dx9/d3dx9core.h"

namespace korvane::d3dx9 {

using d3d9::D3DCOLOR;
using d3d9::D3DFORMAT;
using d3d9::D3DPOOL;
using d3d9::D3DRESOURCETYPE;
using d3d9::IDirect3DCubeTexture9;
using d3d9::IDirect3DDevice9;
using d3d9::IDirect3DTexture9;

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3, D3DXIFF_DDS = 4,
  D3DXIFF_PPM = 5, D3DXIFF_DIB = 6, D3DXIFF_HDR = 7, D3DXIFF_PFM = 8,
};

// What a picture file holds (28 bytes).
struct D3DXIMAGE_INFO {
  UINT Width;
  UINT Height;
  UINT Depth;
  UINT MipLevels;
  D3DFORMAT Format;
  D3DRESOURCETYPE ResourceType;
  D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
  d3d9::BYTE peRed, peGreen, peBlue, peFlags;
};

using HMODULE = void*;

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture);

HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const char* file, UINT width,
                                    UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                    D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                    IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);
// A resource is a file in <ProgramDir>/Resources, found without regard to case; the module is
// ignored.
HRESULT D3DXCreateTextureFromResourceEx(IDirect3DDevice9* device, HMODULE module,
                                        const char* resource, UINT width, UINT height,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                        PALETTEENTRY* palette, IDirect3DTexture9** texture);
// The short forms: D3DX defaults (full chain, source format, managed pool, box mip filter).
HRESULT D3DXCreateTextureFromFile(IDirect3DDevice9* device, const char* file,
                                  IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);

// Cube maps come from cube DDS files: six faces, each with its levels.
HRESULT D3DXCreateCubeTextureFromFileEx(IDirect3DDevice9* device, const char* file, UINT size,
                                        UINT mipLevels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                        D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                        PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data,
                                                UINT dataSize, UINT size, UINT mipLevels,
                                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                                IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFile(IDirect3DDevice9* device, const char* file,
                                      IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateCubeTextureFromFileInMemory(IDirect3DDevice9* device, const void* data,
                                              UINT size, IDirect3DCubeTexture9** texture);

HRESULT D3DXGetImageInfoFromFile(const char* file, D3DXIMAGE_INFO* info);
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// Why the last texture load or image query on this thread failed ("" after a success).
const std::string& LastTextureError();
// The D3DFMT_ name of a format ("D3DFMT_X8R8G8B8"), or its number.
std::string FormatName(D3DFORMAT format);

}  // namespace korvane::d3dx9
