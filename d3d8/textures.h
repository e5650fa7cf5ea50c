// The older build's textures and cube maps: plain list entries without a use count. An entry
// lives until it is deleted (a texture by kind 11) or the engine goes; an index keeps naming the
// same entry when its picture is replaced or reloaded in place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/vcl/types.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::d3d8 {

class TEngine;

// One entry of TEngine::Textures.
class TTexture {
 public:
  TTexture() = default;
  ~TTexture();
  TTexture(const TTexture&) = delete;
  TTexture& operator=(const TTexture&) = delete;
  void ReleaseTexture();

  int32_t Count = 0;  // set to 0 and never counted
  std::string Name;   // up to 255 characters
  IDirect3DTexture8* Texture = nullptr;
  d3dx8::D3DXIMAGE_INFO Info{};  // the source's description
  uint8_t AlphaBlend = 0;        // drawn with source-alpha blending
  uint8_t FromFile = 0;          // 1 when loaded by name, 0 when made from a picture
};

// One entry of TEngine::CubicEnvs.
class TCubicEnv {
 public:
  TCubicEnv() = default;
  ~TCubicEnv();
  TCubicEnv(const TCubicEnv&) = delete;
  TCubicEnv& operator=(const TCubicEnv&) = delete;
  void ReleaseTexture();

  std::string Name;  // up to 255 characters
  IDirect3DCubeTexture8* Texture = nullptr;
  uint8_t RenderTarget = 0;  // 1: an empty render target (default pool), remade after a reset
};

// The D3DCOLOR colour key of a TColor: opaque with its red, green and blue when AlphaBlend is set,
// else 0 (no key).
D3DCOLOR TextureColorKey(uint8_t AlphaBlend, vcl::TColor ColorKey);

// Loads a picture into Bitmap (made when null, and only when a source was read): a name ending in
// ".jpg" (any case) as JPEG, any other as a bitmap file. Sources in order: "Textures/" + Name (the
// user's folder, then beside the program), the data-pack entry, for bitmaps a resource named like
// the file without folder and extension. True when a source was read.
bool LoadPicture(vcl::TBitmap*& Bitmap, const std::string& Name);

// The rows of the texture and cube-map holders (textures.cpp).
struct THolderOps;
void FillTextureOps(THolderOps& Textures, THolderOps& CubicEnvs);

}  // namespace korvane::d3d8
