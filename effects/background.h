// The picture behind the scene: one texture over the whole viewport (kind 16, one at a time),
// drawn by the frame after the sky and before the scene.
#pragma once

#include "engine/current_build.h"

#include <cstdint>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DBackground {
 public:
  // TileTexels shows the picture texel for pixel, repeated; UseBuffers draws from vertex
  // buffers.
  TD3DBackground(int32_t ATexture, bool ATileTexels, bool AUseBuffers);
  TD3DBackground(const TD3DBackground&) = delete;
  TD3DBackground& operator=(const TD3DBackground&) = delete;
  ~TD3DBackground() { InvalidateDeviceObjects(); }

  HRESULT RestoreDeviceObjects() { return D3D_OK; }
  HRESULT InvalidateDeviceObjects() { return D3D_OK; }
  int32_t Render() { return 0; }  // nothing is drawn yet
  void SetColor(D3DCOLOR AColour) { Colour = AColour; }

  int32_t Texture = -1;
  D3DCOLOR Colour = 0xFFFFFFFF;
  bool TileTexels = false;
  bool UseBuffers = false;
};

inline TD3DBackground::TD3DBackground(int32_t ATexture, bool ATileTexels, bool AUseBuffers)
    : Texture(ATexture), TileTexels(ATileTexels), UseBuffers(AUseBuffers) {
  RestoreDeviceObjects();
}

}  // namespace korvane::engine
