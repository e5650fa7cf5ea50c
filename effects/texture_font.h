// Text on the screen from a font texture of 16 x 16 character cells (kind 6). The engine draws
// texture fonts first in its overlay pass and deletes one whose Finished flag is set.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DTextureFont {
 public:
  // Position's x and y are the screen position of the first line. A font texture that cannot
  // be loaded raises std::runtime_error "Can not create Texture Font".
  TD3DTextureFont(const std::string& AFontTexture, const std::string& AText,
                  const D3DVECTOR& APosition, int32_t AColourKey, bool AAutoDelete,
                  int32_t ALifetime, bool ACentred);
  ~TD3DTextureFont();
  TD3DTextureFont(const TD3DTextureFont&) = delete;
  TD3DTextureFont& operator=(const TD3DTextureFont&) = delete;

  // Loads the font texture through the engine's cache and takes its size.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects() { return D3D_OK; }
  int32_t Render() { return 0; }  // nothing is drawn yet

  std::string FontTexture;
  int32_t ColourKey = 0;
  bool Centred = false;
  int32_t TextureWidth = 0, TextureHeight = 0;
  float Advance = 0.5f;
  float LineSpacing = 1.0f;
  bool AutoDelete = false;
  // Set at the end of a successful construction: its device objects were created.
  bool Valid = false;
  D3DCOLOR VertexColour = 0xFFFFFFFF;
  int32_t TextureIndex = -1;
  std::string Text;
  float X = 0, Y = 0;
  int32_t Lifetime = 0;
  double StartTime = 0;
  bool Finished = false;
};

}  // namespace korvane::engine
