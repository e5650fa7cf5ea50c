// What every part of D3DX shares: its result codes, the D3DX_DEFAULT family, the filter flags,
// and ID3DXBuffer, the reference-counted block of bytes that loaders hand out (adjacency,
// materials, remaps, error text).
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"

namespace korvane::d3dx9 {

using d3d9::BOOL;
using d3d9::DWORD;
using d3d9::HRESULT;
using d3d9::UINT;
using d3d9::ULONG;

// D3DX's own result codes (facility 0x876, codes 2900 and up).
constexpr HRESULT D3DXERR_CANNOTMODIFYINDEXBUFFER = d3d9::MakeD3DResult(2900),
                  D3DXERR_INVALIDMESH = d3d9::MakeD3DResult(2901),
                  D3DXERR_CANNOTATTRSORT = d3d9::MakeD3DResult(2902),
                  D3DXERR_SKINNINGNOTSUPPORTED = d3d9::MakeD3DResult(2903),
                  D3DXERR_TOOMANYINFLUENCES = d3d9::MakeD3DResult(2904),
                  D3DXERR_INVALIDDATA = d3d9::MakeD3DResult(2905),  // 0x88760B59
                  D3DXERR_LOADEDMESHHASNODATA = d3d9::MakeD3DResult(2906),
                  D3DXERR_DUPLICATENAMEDFRAGMENT = d3d9::MakeD3DResult(2907),
                  D3DXERR_CANNOTREMOVELASTITEM = d3d9::MakeD3DResult(2908);

// "Choose for me" values of sizes, level counts and filters.
constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr d3d9::D3DFORMAT D3DFMT_FROM_FILE = d3d9::D3DFORMAT(0xFFFFFFFDu);

constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3,
                D3DX_FILTER_TRIANGLE = 4, D3DX_FILTER_BOX = 5, D3DX_FILTER_MIRROR_U = 0x10000,
                D3DX_FILTER_MIRROR_V = 0x20000, D3DX_FILTER_MIRROR_W = 0x40000,
                D3DX_FILTER_MIRROR = 0x70000, D3DX_FILTER_DITHER = 0x80000,
                D3DX_FILTER_DITHER_DIFFUSION = 0x100000, D3DX_FILTER_SRGB_IN = 0x200000,
                D3DX_FILTER_SRGB_OUT = 0x400000, D3DX_FILTER_SRGB = 0x600000;

class ID3DXBuffer : public d3d9::IUnknown {
 public:
  virtual void* GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// A zero-filled buffer of `size` bytes.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

}  // namespace korvane::d3dx9
