// What surrounds the board in the two science-fiction environments: the rocky planet (4), with
// its ground terrain, the metal platform under the board, eight star sparkles, the starry dome
// and a low ground fog; and the space station (5), with its hall, two window walls, the platform
// and the floor (the two physics boxes), six looping screens, three turning ships outside and a
// background of stars. The environment builder calls it inside its object log, before the table
// and the board are made.
#pragma once

#include <cstdint>
#include <span>

#include "game3d/rooms.h"

namespace korvane::game3d {

// A looping screen of environment 5: a strip of four frames side by side.
struct TStationScreen {
  const char* Texture;
  int32_t FramesPerSecond;
  d3dx9::D3DXVECTOR3 Position, Rotation;
  float Size;  // width and height
};

// A ship outside the station, turned about y at Spin radians per second.
struct TStationShip {
  const char* Model;
  const char* Skin;
  d3dx9::D3DXVECTOR3 Position;
  float Spin;
};

// Environment 5's tables in creation order (other indices: empty).
std::span<const TRoomModel> SpaceModels(uint8_t Index);
std::span<const TStationScreen> StationScreens();
std::span<const TStationShip> StationShips();

// Environment 4's star sparkles rise from the corners and edge midpoints of this square around
// the world's origin, at this height (under the ground: they climb out of it).
constexpr float SparkleHalfSide = 4.0f;
constexpr float SparkleY = -1.5f;

// Builds the contents of environment Index (4 or 5; other indices make nothing).
void BuildSpaceContents(uint8_t Index);

}  // namespace korvane::game3d
