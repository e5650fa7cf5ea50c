// The models and pictures of the vault (environment 6), the pillared hall (7) and the haunted
// hall (8), built in world units where the environments place them (room_kit.h) and taken back
// into each model's own coordinates.
#pragma once

#include <filesystem>

#include "tools/assetgen/room_kit.h"

namespace korvane::assetgen {

// The floors, in world units.
constexpr float VaultFloorY = -6.4f;   // environment 6: where "table.x"'s feet stand
constexpr float HallFloorY = -3.0f;    // environment 7: the hall floor around the dais
constexpr float DaisTopY = -1.09f;     // environment 7: just under the board
constexpr float HauntedFloorY = -0.92f;  // environment 8: under the board base and the carpets

// Takes the vertices from `first` on from world units into a model placed at `position`,
// turned by (pitch, yaw) and scaled: the engine turns by pitch first, then by yaw.
void ToTurnedModel(Mesh& mesh, Vec3 position, float pitch, float yaw, Vec3 scale, std::uint32_t first = 0);

// A round arch ring in the plane x = const or z = const: voussoirs from one spring point to the
// other over a half circle (AlongX: the arch spans along x). Depth is its thickness across.
void ArchRing(Mesh& mesh, Vec3 centre, float radius, float band, float depth, bool alongX, int stones);

void WriteVaultModels(const std::filesystem::path& root);         // environments 6 and 7
void WriteHauntedHallModels(const std::filesystem::path& root);   // environment 8
void WriteHallPictures(const std::filesystem::path& root);        // their textures

}  // namespace korvane::assetgen
