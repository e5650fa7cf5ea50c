// Where the room, garden and kitchen models stand, and the pieces they are built from. The
// environments place each model at a position, a turn about y and a scale of their own; these
// models are built in world units where they must land (the table's top under the board base,
// the feet on the floor) and then taken back into the model's own coordinates.
#pragma once

#include <cstdint>
#include <functional>

#include "tools/assetgen/mesh_builder.h"

namespace korvane::assetgen {

// Where an environment puts a model: world = turn(yaw) (model * scale) + position.
struct Placement {
  Vec3 position;
  float yaw = 0;
  Vec3 scale{1, 1, 1};
};

// The board of an environment: "h2.jpg" is 11 pixels of 2.7 units at the board scale.
struct BoardRect {
  float minX, minZ, size;  // corner and side
  float centreX() const { return minX + size / 2; }
  float centreZ() const { return minZ + size / 2; }
};
constexpr BoardRect BoardOf(float originX, float originZ, float boardScale) {
  return {originX, originZ, 11 * 2.7f * boardScale};
}

// The heights the environments need, in world units.
// The room (1) and the kitchen (3) share "room1f.x": the floor's top.
constexpr float RoomFloorY = -10.0f;
// Under the board base: the table top of each environment, from the board origin's y, the gap
// of 0.01 and the base's height (about 6 model units at the base scale).
constexpr float RoomTableTop = -0.335f;     // environment 1: base scale 0.03, designs 0 to 5
constexpr float KitchenTableTop = 4.1832f;  // environment 3: design 7 at 0.052
// "table.x" serves the garden (2, design 3 at 0.052) and the vault (6, design 6 at 0.065); its
// top lies at this height in its own units, within 0.02 world units of both bases.
constexpr float GardenTableTopModel = -19.58f;
constexpr float GardenGroundY = -6.0f;  // the garden's flat valley floor around the table

// Takes the vertices from `first` on from world units into the placement's model units.
void ToModel(Mesh& mesh, const Placement& placement, std::uint32_t first = 0);

// A box between two corners with texture coordinates of `tile` world units per repeat; Inward
// turns its faces inside (a room seen from within). Faces: bits 1 -x, 2 +x, 4 -y, 8 +y, 16 -z,
// 32 +z; a cleared bit leaves that face out.
void TiledBox(Mesh& mesh, Vec3 min, Vec3 max, float tile, bool inward = false, unsigned faces = 63);
// A box turned about y by yaw around its centre (world units), tiled as TiledBox.
void TurnedBox(Mesh& mesh, Vec3 centre, Vec3 half, float yaw, float tile);
// A cylinder (or cone when the radii differ) standing on `base`, closed at both ends.
void Cylinder(Mesh& mesh, Vec3 base, float radiusBottom, float radiusTop, float height, int segments);
// A ground of n x n cells over the square [-half, half] in x and z, its height from heightAt;
// texture coordinates `tile` world units per repeat.
void HeightGrid(Mesh& mesh, float half, int n, const std::function<float(float x, float z)>& heightAt, float tile);
// A lumpy ball (rock, crown of leaves): a sphere of `radius` pushed in and out by up to `rough`
// of it, flattened by `squash` in y.
void Lump(Mesh& mesh, Vec3 centre, float radius, float rough, float squash, std::uint32_t seed, int rings = 10);

void WriteRoomModels(const std::filesystem::path& root);     // environment 1
void WriteGardenModels(const std::filesystem::path& root);   // environment 2
void WriteKitchenModels(const std::filesystem::path& root);  // environment 3
// Their textures: panelling, parquet, rug, garden wood, grass, rock, marble, cellar stone,
// planks, the fire atlas, the cobweb, the plants and the billboard tree.
void WriteRoomPictures(const std::filesystem::path& root);

}  // namespace korvane::assetgen
