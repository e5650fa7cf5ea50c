// What stands around the board in the torch-lit vault (environment 6), the pillared hall (7) and
// the haunted hall (8): their models, the turn fires of the side to move, the hall's light beam,
// the haunted hall's candles, cobwebs, skeletons, carpets and spider, and the table of its random
// events. Made in a fixed order (the order decides the engine's list indices); the environment
// builder calls it inside its object log, before the table and the board are made.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "game3d/rooms.h"
#include "game3d/timed_events.h"

namespace korvane::game3d {

// The haunted hall fills TimedEvents (game3d/timed_events.h); other builds leave it as it is.

// Flags of a hall row beyond the room rows' own (TRowFlag).
enum THallRowFlag : uint8_t {
  RowOwnMaterial = 16,  // the hall's material M1 with the object's own-material flag
  RowDaisMaterial = 32, // the dais's material M2 with the own-material flag
  RowNormalFirst = 64,  // the normal map is set before the effect is added
};

// One model of environments 6 to 8: as a room row, and the normal map (when there is one) is
// set whether or not the device took the effect.
struct THallModel {
  const char* Model;
  d3dx9::D3DXVECTOR3 Position, Rotation, Scale;
  const char* Texture;
  const char* NormalMap;
  uint8_t Effect;  // 2 per-pixel lighting, 3 normal mapping
  uint8_t Flags;   // TRowFlag and THallRowFlag bits
};

// The model rows of environments 6 and 7, and environment 8's hall, in creation order.
std::span<const THallModel> HallModels(uint8_t Index);

// The turn fires: the places of the two fires at each end (White's first), their colours and
// their size (height, spread) in environments 6 and 7.
struct TTurnFires {
  d3dx9::D3DXVECTOR3 White[2], Black[2];
  float Height, Spread;
};
const TTurnFires& TurnFiresOf(uint8_t Index);
constexpr uint32_t WhiteFireColour = 0xFFFFFF00;
constexpr uint32_t BlackFireColour = 0xFF00FFFF;

// The haunted hall's candle flames in creation order: the row of six candle holders, the two
// candelabras, then the four three-armed holders (30 in all; the first 18 with record A).
std::span<const d3dx9::D3DXVECTOR3> HallFlamePoints();
constexpr int HallFlamesOfRecordA = 18;

// Light record 0 of environments 6 and 7: on, type 1, white ambient and specular, the radii;
// its position and diffuse colour stay those of the record before (the game tick moves and
// colours it). A first record, with none before it, starts where the tick's light rests over
// the fires of the side to move.
void SetTorchLight(uint8_t Index, float BaseRadius, float MinRadius);

// Builds the contents of environment Index (6 to 8; other indices make nothing).
void BuildHallContents(uint8_t Index);

}  // namespace korvane::game3d
