// What stands around the board in the room (environment 1), the garden (2) and the cellar
// kitchen (3): their models, images, sky, plant fields and the candle's flame, made in a fixed
// order (the order decides the engine's list indices). The environment builder calls it inside
// its object log, before the table and the board are made.
#pragma once

#include <cstdint>
#include <span>

#include "platform/d3dx9/d3dx9math.h"

namespace korvane::game3d {

// Flags of a model row.
enum TRowFlag : uint8_t {
  RowNotPickable = 1,
  RowShadow = 2,    // casts shadows
  RowNoShadow = 4,  // casts none
  RowGroup4 = 8,    // created in group 4: a static box of the piece physics
};

// One model of an environment. Effect: 0 none, 2 per-pixel lighting, 3 normal mapping (its
// normal map set only when the device took the effect). TextureByIndex: the texture is loaded
// into the engine's list first and set by its index.
struct TRoomModel {
  const char* Model;
  d3dx9::D3DXVECTOR3 Position, Rotation, Scale;
  const char* Texture;
  const char* NormalMap;
  uint8_t Effect;
  uint8_t Flags;
  bool TextureByIndex = false;
};

// The model rows of environments 1 to 3 in creation order (environment 2's rows are made in
// three runs, with the sky, the plant fields and the billboard trees between them; environment
// 3's candle comes after its images).
std::span<const TRoomModel> RoomModels(uint8_t Index);

// Builds the contents of environment Index (1 to 3; other indices make nothing).
void BuildRoomContents(uint8_t Index);

}  // namespace korvane::game3d
