// The drawing core of the D3DX sprites: textured rectangles in screen pixels, placed by a 2D
// transform and tinted by a colour, with the device's states saved before and put back after.
// The Direct3D 8 sprite (platform/d3dx8) draws through it one rectangle at a time; the Direct3D 9
// sprite's Begin, Draw and End map onto the calls below.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::d3dx9 {

using d3d9::D3DCOLOR;
using d3d9::IDirect3DDevice9;
using d3d9::IDirect3DTexture9;
using d3d9::RECT;

// Scaling about the origin, then rotation (radians, clockwise on the screen) about the centre,
// then translation; null vectors leave their step out. The D3DX sprites' placement.
D3DXMATRIX SpriteTransform2D(const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                             float rotation, const D3DXVECTOR2* translation);

class SpriteCore {
 public:
  // Holds a reference on the device.
  explicit SpriteCore(IDirect3DDevice9* device);
  ~SpriteCore();
  SpriteCore(const SpriteCore&) = delete;
  SpriteCore& operator=(const SpriteCore&) = delete;

  IDirect3DDevice9* Device() const { return device_; }

  // Saves every device state the sprite changes and sets the sprite's own: alpha blending of
  // source alpha, alpha test of alpha above 0, no depth, culling, lighting, fog or stencil,
  // stage 0 modulating the texture with the vertex colour, stage 1 off, clamped linear sampling.
  void Begin();
  // Puts back what Begin saved (the texture, vertex format, declaration and stream 0 included).
  void End();
  bool InBegin() const { return begun_; }

  // Between Begin and End: the source rectangle of the texture's level 0 (the whole level when
  // null) as a rectangle of its size in pixels with its top left at the origin, moved by
  // `transform` (x' = x _11 + y _21 + _41, y' = x _12 + y _22 + _42), each texel onto the pixel
  // it covers, tinted by `color` (0xAARRGGBB, multiplied with the texels).
  d3d9::HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXMATRIX& transform,
                     D3DCOLOR color);

 private:
  struct Saved;
  IDirect3DDevice9* device_;
  Saved* saved_;
  bool begun_ = false;
};

}  // namespace korvane::d3dx9
