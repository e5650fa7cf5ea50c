// What every part of D3DX 8 shares (D3DX 9's result codes, defaults, filters and ID3DXBuffer,
// under the same names) and the Direct3D 8 sprite.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx9/d3dx9core.h"

namespace korvane::d3dx8 {

using d3d8::BOOL, d3d8::DWORD, d3d8::HRESULT, d3d8::UINT, d3d8::ULONG, d3d8::D3DCOLOR,
    d3d8::SUCCEEDED, d3d8::FAILED, d3d8::RECT;
using d3d8::IDirect3DDevice8, d3d8::IDirect3DTexture8;
using d3dx9::ID3DXBuffer, d3dx9::D3DXCreateBuffer;
using d3dx9::D3DXERR_CANNOTMODIFYINDEXBUFFER, d3dx9::D3DXERR_INVALIDMESH,
    d3dx9::D3DXERR_CANNOTATTRSORT, d3dx9::D3DXERR_SKINNINGNOTSUPPORTED,
    d3dx9::D3DXERR_TOOMANYINFLUENCES, d3dx9::D3DXERR_INVALIDDATA,
    d3dx9::D3DXERR_LOADEDMESHHASNODATA;
using d3dx9::D3DX_DEFAULT, d3dx9::D3DX_FILTER_NONE, d3dx9::D3DX_FILTER_POINT,
    d3dx9::D3DX_FILTER_LINEAR, d3dx9::D3DX_FILTER_TRIANGLE, d3dx9::D3DX_FILTER_BOX,
    d3dx9::D3DX_FILTER_MIRROR_U, d3dx9::D3DX_FILTER_MIRROR_V, d3dx9::D3DX_FILTER_MIRROR,
    d3dx9::D3DX_FILTER_DITHER;

// The sprite of D3DX 8: each Draw draws at once and leaves the device's states, texture, vertex
// format and stream 0 as it found them.
class ID3DXSprite : public d3d8::IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  // The source rectangle of the texture's level 0 (the whole level when null) as a rectangle of
  // its size in pixels, scaled about the origin, turned by `rotation` radians about
  // `rotationCenter`, moved by `translation` (null vectors: no scaling, centre and move at 0),
  // and tinted by `color`.
  virtual HRESULT Draw(IDirect3DTexture8* texture, const RECT* sourceRect,
                       const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                       float rotation, const D3DXVECTOR2* translation, D3DCOLOR color) = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite);

}  // namespace korvane::d3dx8
