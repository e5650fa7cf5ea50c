// Text on the screen from a font texture of 16 x 16 character cells (kind 6), laid out into
// lines at every device set-up (word wrap at the viewport's width, optional centring) and drawn
// each frame as pre-transformed quads from a small dynamic vertex buffer, 50 characters a
// batch. The engine draws texture fonts first in its overlay pass and deletes one whose
// Finished flag is set.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "effects/screen_rules.h"
#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DTextureFont {
 public:
  static constexpr int32_t BufferVertices = 300;

  // Position's x and y are the screen position of the first line. With AAutoDelete the text
  // finishes after ALifetime seconds (0 or less: no limit) or once wholly above the screen.
  // A font texture that cannot be loaded raises std::runtime_error "Can not create Texture
  // Font".
  TD3DTextureFont(const std::string& AFontTexture, const std::string& AText,
                  const D3DVECTOR& APosition, int32_t AColourKey, bool AAutoDelete,
                  int32_t ALifetime, bool ACentred);
  ~TD3DTextureFont();
  TD3DTextureFont(const TD3DTextureFont&) = delete;
  TD3DTextureFont& operator=(const TD3DTextureFont&) = delete;

  // Loads the font texture through the engine's cache (one reference, held until the text
  // goes), makes the vertex buffer and state blocks, lays the text out and restarts the
  // lifetime. 1 when the vertex buffer cannot be made.
  HRESULT RestoreDeviceObjects();
  // Releases the vertex buffer and the state blocks and forgets the lines.
  HRESULT InvalidateDeviceObjects();
  // DrawText(Centred, X, Y); the characters' vertices drawn.
  int32_t Render();
  // Flags: bit 0 starts each line at its laid-out x, bit 2 filters the font linearly.
  int32_t DrawText(uint32_t Flags, float AX, float AY);
  void Layout();

  std::string FontTexture;
  int32_t ColourKey = 0;
  bool Centred = false;
  int32_t TextureWidth = 0, TextureHeight = 0;
  float Advance = 0.5f;
  float LineSpacing = 1.0f;
  d3d9::IDirect3DVertexBuffer9* VertexBuffer = nullptr;
  d3d9::IDirect3DStateBlock9* SavedStates = nullptr;
  d3d9::IDirect3DStateBlock9* DrawStates = nullptr;
  bool AutoDelete = false;
  // Set at the end of a successful construction.
  bool Valid = false;
  D3DCOLOR VertexColour = 0xFFFFFFFF;
  int32_t TextureIndex = -1;
  std::string Text;
  float X = 0, Y = 0;
  std::vector<TFontLine> Lines;
  int32_t Lifetime = 0;
  double StartTime = 0;
  float MaxY = 0;
  bool Finished = false;

 private:
  void ReleaseDeviceObjects();
  HRESULT CreateStateBlocks();
};

}  // namespace korvane::engine
