// ID3DXSprite of D3DX 9: textured rectangles in screen pixels, drawn on the device through the
// sprite core (pre-transformed quads, each texel onto the pixel it covers). Each Draw draws at
// once in call order, so the sorting flags change nothing; End puts back every device state
// that Begin changed.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::d3dx9 {

using d3d9::D3DCOLOR;
using d3d9::DWORD;
using d3d9::HRESULT;
using d3d9::IDirect3DDevice9;
using d3d9::IDirect3DTexture9;
using d3d9::RECT;

// Begin flags. Object space and billboards are not built (Begin refuses them); the state
// flags are accepted and the states are saved and put back all the same.
constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x01, D3DXSPRITE_DONOTMODIFY_RENDERSTATE = 0x02,
                D3DXSPRITE_OBJECTSPACE = 0x04, D3DXSPRITE_BILLBOARD = 0x08,
                D3DXSPRITE_ALPHABLEND = 0x10, D3DXSPRITE_SORT_TEXTURE = 0x20,
                D3DXSPRITE_SORT_DEPTH_FRONTTOBACK = 0x40,
                D3DXSPRITE_SORT_DEPTH_BACKTOFRONT = 0x80;

class ID3DXSprite : public d3d9::IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // The sprite transform, applied after the placement of each rectangle (identity at first).
  virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
  virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
  // World and view of object-space sprites; nulls (the only use here) keep screen pixels.
  virtual HRESULT SetWorldViewRH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
  virtual HRESULT SetWorldViewLH(const D3DXMATRIX* world, const D3DXMATRIX* view) = 0;
  // Saves the device's states and sets the sprite's: no depth, lighting, culling or fog,
  // texture times colour; with D3DXSPRITE_ALPHABLEND source-alpha blending and an alpha test
  // of alpha above 0, else neither. A second Begin before End is refused.
  virtual HRESULT Begin(DWORD flags) = 0;
  // The source rectangle of the texture's level 0 (the whole level when null) with its point
  // `center` (the origin when null) at `position` (the origin when null; z is not used), moved
  // by the sprite transform, tinted by `color` (0xAARRGGBB multiplied with the texels).
  virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* sourceRect,
                       const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                       D3DCOLOR color) = 0;
  virtual HRESULT Flush() = 0;
  // Puts the device back as Begin found it.
  virtual HRESULT End() = 0;
  // A loss in the middle of a Begin ends it; nothing else depends on the device's memory.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

}  // namespace korvane::d3dx9
