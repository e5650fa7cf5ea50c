// Where the planet (environment 4) and the space station (5) put their models, and the heights
// those models are fitted to. The station's hall and walls are seen from within and from the
// orbiting camera outside: their walls and ceiling face inwards only, so the camera looks
// through the near ones.
#pragma once

#include <filesystem>

#include "tools/assetgen/room_kit.h"

namespace korvane::assetgen {

// The boards: the planet's at scale 0.4 from (-3.5, 0.8, -3.5), the station's at 0.3 from
// (-3.5, -0.05, -3.5).
constexpr BoardRect PlanetBoard = BoardOf(-3.5f, -3.5f, 0.4f);
constexpr float PlanetBoardY = 0.8f;
constexpr BoardRect StationBoard = BoardOf(-3.5f, -3.5f, 0.3f);
constexpr float StationBoardY = -0.05f;

// "env32.x", the platform under the board, serves both at placements of their own; its top lies
// at this height in its own units, a little under both boards.
constexpr float PlatformTopModel = 0.9f;

// The planet's table "table5.x": its top carries the captured pieces; it rocks by up to 0.017
// radians about its origin, which keeps it clear of the platform above it.
constexpr float PlanetTableTop = 0.4f;
// The planet's ground where the board stands (the heightmap's hollow).
constexpr float PlanetHollowY = -0.1f;

// The station: its floor, its ceiling, and how far its walls stand from the centre.
constexpr float StationFloorY = -0.6f;
constexpr float StationCeilingY = 3.8f;
constexpr float StationWallZ = 8.644f;     // the two window walls' inner face ("env31.x")
constexpr float StationSideWall = 8.7f;    // the four slanted walls' distance from the centre

void WriteSpaceModels(const std::filesystem::path& root);    // environments 4 and 5
void WriteSpacePictures(const std::filesystem::path& root);  // their textures and screen strips

}  // namespace korvane::assetgen
