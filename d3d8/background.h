// The older build's screen background (kind 14, one at a time): one texture over the whole
// viewport, drawn by the frame after the sky and before the scene with depth testing off. Its
// quad and tiling are the shared rules of effects/animation_rules.h. Textures keep no use count
// in this build: the background leaves its texture entry in the list.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;

class TD3DBackground {
 public:
  // TileTexels shows the picture texel for pixel, repeated; UseBuffers draws from managed
  // vertex buffers. The quad is built at once for the engine's viewport.
  TD3DBackground(TEngine& AEngine, int32_t ATexture, uint8_t ATileTexels, uint8_t AUseBuffers);
  ~TD3DBackground();
  TD3DBackground(const TD3DBackground&) = delete;
  TD3DBackground& operator=(const TD3DBackground&) = delete;

  // The quad for the viewport and texture of now and, with UseBuffers, its buffers. A buffer
  // that cannot be made is logged ("Create Vertexbuffer for Background failed") and its result
  // kept in LastResult and returned; the quad is then drawn from memory.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();  // releases both buffers; 0
  // The diffuse colour of the four corners; rebuilds.
  void SetColor(D3DCOLOR AColour);
  // Draws the quad (and the stars); afterwards depth testing and writes on, culling
  // counter-clockwise, lighting and the view as they were. 4.
  int32_t Render();

  engine::TVertexScreenTex Vertices[4]{};  // top left, top right, bottom left, bottom right
  std::vector<engine::TVertexScreenTex> Stars;  // nothing adds any; drawn when there
  IDirect3DVertexBuffer8* QuadBuffer = nullptr;
  IDirect3DVertexBuffer8* StarBuffer = nullptr;
  int32_t Texture = -1;
  D3DCOLOR Colour = 0xFFFFFFFF;
  uint8_t TileTexels = 0;
  uint8_t UseBuffers = 0;

 private:
  TEngine& Engine_;
};

// The rows of the background (kind 14).
void FillBackgroundOps(THolderOps& Background);
void FillBackgroundFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
