// The older build's texture font (kind 4): text on the screen from a font texture of 16 x 16
// character cells, laid out into lines at every device set-up and drawn each frame as
// pre-transformed quads from a small dynamic vertex buffer, 50 characters a batch. The cell,
// glyph and line rules are the shared ones of effects/screen_rules.h; what is this build's own
// is that its two state blocks are device state-block tokens, and that a deletion the device
// refuses shows "Cant delete Stateblock". The engine draws fonts first in its overlay pass and
// deletes one whose Finished flag is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/screen_rules.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;

class TD3DTextureFont {
 public:
  static constexpr int32_t BufferVertices = 300;

  // Position's x and y are the screen position of the first line. With AAutoDelete the text
  // finishes after ALifetime seconds (0 or less: no limit) or once wholly above the screen.
  // Makes its device objects at once; Valid tells whether that worked.
  TD3DTextureFont(TEngine& AEngine, const std::string& AFontTexture, const std::string& AText,
                  const D3DVECTOR& APosition, int32_t AColourKey, uint8_t AAutoDelete,
                  int32_t ALifetime, uint8_t ACentred);
  ~TD3DTextureFont();
  TD3DTextureFont(const TD3DTextureFont&) = delete;
  TD3DTextureFont& operator=(const TD3DTextureFont&) = delete;

  // Loads the font texture (once), makes the vertex buffer and the state blocks, lays the text
  // out and restarts the lifetime. 0; 1 when the texture or the buffer cannot be made.
  HRESULT RestoreDeviceObjects();
  // Releases the vertex buffer, deletes both state blocks ("Cant delete Stateblock" when the
  // device refuses) and forgets the lines; both handles are 0 afterwards.
  HRESULT InvalidateDeviceObjects();
  // Moves by the scroll velocity over the engine's frame time, then DrawText(Centred, X, Y).
  void Render();
  // Flags: bit 0 starts each line at its laid-out x, bit 2 filters the font linearly. The
  // vertices drawn.
  int32_t DrawText(uint32_t Flags, float AX, float AY);

  std::string FontTexture;
  int32_t ColourKey = 0;
  uint8_t Centred = 0;
  int32_t TextureWidth = 0, TextureHeight = 0;
  float Advance = 0.5f;
  float LineSpacing = 1.0f;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  DWORD SavedBlock = 0, DrawBlock = 0;  // state-block tokens, 0 when none
  uint8_t AutoDelete = 0;
  bool Valid = false;
  D3DCOLOR VertexColour = 0xFFFFFFFF;
  int32_t TextureIndex = -1;
  std::string Text;
  float X = 0, Y = 0;
  // Pixels a second the text moves (this build's own; 0 at creation): a credits text scrolls up
  // and, with AutoDelete, ends once wholly above the screen.
  d3dx8::D3DXVECTOR2 ScrollVelocity{0, 0};
  std::vector<engine::TFontLine> Lines;
  float LayoutX = 0;  // X when the lines were laid out: centred lines move with the text
  int32_t Lifetime = 0;
  double StartTime = 0;
  float MaxY = 0;
  uint8_t Finished = 0;

 private:
  void Layout();
  HRESULT RecordStateBlocks();
  TEngine& Engine_;
};

// The rows of the texture fonts (kind 4).
void FillTextureFontOps(THolderOps& Fonts);
void FillTextureFontFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
