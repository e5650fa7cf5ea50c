// The picture behind the scene: one texture over the whole viewport (kind 16, one at a time),
// drawn by the frame after the sky and before the scene, with depth testing off.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DBackground {
 public:
  // TileTexels shows the picture texel for pixel, repeated; UseBuffers draws from managed
  // vertex buffers. The quad is built at once for the engine's viewport. The background holds
  // one reference to engine texture ATexture and gives it back when it goes.
  TD3DBackground(int32_t ATexture, bool ATileTexels, bool AUseBuffers);
  TD3DBackground(const TD3DBackground&) = delete;
  TD3DBackground& operator=(const TD3DBackground&) = delete;
  ~TD3DBackground();

  // The quad for the viewport and texture size of now, and with UseBuffers its buffers. A
  // buffer that cannot be made is logged ("Create Vertexbuffer for Background failed", or
  // "... Background Stars failed"), its result kept in LastResult and returned; the quad is
  // then drawn from memory.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();  // releases both buffers
  // The diffuse colour of the four corners (the game's brightness as a grey); rebuilds.
  void SetColor(D3DCOLOR AColour);
  // Draws the quad (and the stars) and leaves depth testing and writes on, culling
  // counter-clockwise, lighting and the view as they were; 4.
  int32_t Render();

  TVertexScreenTex Vertices[4]{};  // top left, top right, bottom left, bottom right
  // Points drawn over the picture; nothing adds any, but they are drawn and buffered when there.
  std::vector<TVertexScreenTex> Stars;
  d3d9::IDirect3DVertexBuffer9* QuadBuffer = nullptr;
  d3d9::IDirect3DVertexBuffer9* StarBuffer = nullptr;
  int32_t Texture = -1;
  D3DCOLOR Colour = 0xFFFFFFFF;
  bool TileTexels = false;
  bool UseBuffers = false;

 private:
  void ReleaseBuffers();
};

}  // namespace korvane::engine
