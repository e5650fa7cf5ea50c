#include "game3d/space_rooms.h"

#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "game3d/environment.h"
#include "game3d/scene_state.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

namespace {

constexpr float kPi = 3.14159265358979f;
const D3DXVECTOR3 kNoTurn{0, 0, 0};

constexpr uint8_t PP = 2, NM = 3;

// Environment 5: the hall, the two window walls (one turned to face the other), the platform
// under the board (row 3, the second physics box) and the floor (row 4, the physics floor).
const TRoomModel kStation[] = {
    {"env3.x", {0, 0.25f, 0}, kNoTurn, {0.1f, 0.07f, 0.1f}, nullptr, nullptr, PP, RowNotPickable | RowNoShadow},
    {"env31.x", {0, 0.25f, 8.5f}, kNoTurn, {0.12f, 0.08f, 0.12f}, "env31.jpg", nullptr, PP, RowNoShadow},
    {"env31.x", {0, 0.25f, -8.5f}, {0, kPi, 0}, {0.12f, 0.08f, 0.12f}, "env32.jpg", nullptr, PP, RowNoShadow},
    {"env32.x", {0.1f, -0.12f, 0}, kNoTurn, {0.13f, 0.07f, 0.13f}, nullptr, nullptr, PP, 0},
    {"env3c.x", {0, -0.04f, 0}, kNoTurn, {0.1f, 0.01f, 0.1f}, nullptr, "floor2b.jpg", NM, RowNoShadow},
};
constexpr std::size_t kPlatformRow = 3, kFloorRow = 4;

const TStationScreen kScreens[] = {
    {"env33.jpg", 4, {-1.3f, 0.6f, 8.6f}, kNoTurn, 0.6f},
    {"env34.jpg", 4, {2.7f, 0.55f, 8.6f}, kNoTurn, 1},
    {"env34.jpg", 4, {-2.7f, 0.55f, -8.6f}, {0, kPi, 0}, 1},
    {"env35.jpg", 1, {-7.5f, 1, 4.3f}, {0, -1, 0}, 2},
    {"env36.jpg", 1, {7.2f, 1, -4.2f}, {0, 2.14159f, 0}, 2},
    {"env37.jpg", 10, {1.3f, 0.6f, -8.5f}, {0, -kPi, 0}, 0.6f},
};

const TStationShip kShips[] = {
    {"ssail.md2", "ssail.jpg", {-8, 6, 40}, 1},
    {"ssail.md2", "ssail.jpg", {5, 5, -40}, 1},
    {"stbase.md2", "stbase.jpg", {5, 3, 40}, 0.2f},
};

engine::TD3DObject* ObjectAt(int32_t index) {
  return engine::IsValidIndex(TheEngine->Objects, index) ? TheEngine->Objects[std::size_t(index)] : nullptr;
}

// Makes one row's object with its texture, effect and flags; null when the model is missing.
engine::TD3DObject* CreateRow(const TRoomModel& row) {
  if (!ModelAvailable(row.Model)) return nullptr;
  engine::TD3DObject* o =
      ObjectAt(TheEngine->CreateObject(row.Model, row.Position, row.Rotation, row.Scale, 5, 0, 0, -1));
  if (!o) return nullptr;
  if (row.Texture) o->SetTexture(std::string(row.Texture));
  if (row.Effect == PP) o->AddEffect(2, "PerPixelPointLighting");
  if (row.Effect == NM && o->AddEffect(3, "NormalMappingPointLighting") && row.NormalMap)
    o->SetTexture2(std::string(row.NormalMap));
  if (row.Flags & RowNotPickable) o->SetPickable(false);
  if (row.Flags & RowNoShadow) o->CastShadow = false;
  return o;
}

void BuildPlanet() {
  engine::TEngine& e = *TheEngine;
  // The ground: a 64 x 64 heightmap of 2.5 units a pixel, centred on (10, -30), its picture
  // repeated 20 times; lit white, with the landscape's normal map, when the device takes normal
  // mapping.
  const int32_t ground =
      e.CreateTerrain("hm1.jpg", "env41.jpg", D3DVECTOR{10, -0.1f, -30}, 0.1f, 2.5f, 2.5f, 1, 1, 20, 20, false, true, 5);
  if (engine::IsValidIndex(e.Terrains, ground)) {
    engine::TD3DTerrain& terrain = *e.Terrains[std::size_t(ground)];
    if (terrain.AddEffect(3, "NormalMappingPointLighting")) {
      D3DMATERIAL9 white{};
      white.Diffuse = white.Ambient = white.Specular = D3DCOLORVALUE{1, 1, 1, 1};
      white.Power = 20;
      terrain.TerrainMaterials[1] = terrain.TerrainMaterials[2] = white;
      // The effect reads its normals from texture 2: without the landscape's own map the whole
      // ground would take the engine's flat default and light as one plane.
      terrain.SetTexture2(std::string("env41n.jpg"));
    }
  } else {
    e.LogError("The planet's heightmap hm1.jpg could not be loaded");
  }

  if (ModelAvailable("env32.x")) {
    if (engine::TD3DObject* platform = ObjectAt(e.CreateObject("env32.x", D3DXVECTOR3(1.25f, 0.7f, 1.2f), kNoTurn,
                                                                D3DXVECTOR3(0.17f, 0.07f, 0.17f), 5, 0, 0, -1))) {
      platform->AddEffect(2, "PerPixelPointLighting");
      platform->SetTexture(std::string("eisenb.jpg"));
    }
  }

  engine::TParticleParams sparkle;
  sparkle.Count = 10;
  sparkle.Colour = 0xFFFFFFFF;
  sparkle.Value1 = 3.0f;
  sparkle.Value2 = 2.0f;
  engine::TParticleParams::SetName(sparkle.TextureName, "particle1.jpg");
  constexpr float h = SparkleHalfSide;
  static const float corners[8][2] = {{h, h}, {-h, h}, {-h, -h}, {h, -h}, {0, -h}, {0, h}, {h, 0}, {-h, 0}};
  for (const auto& c : corners) e.CreateParticleEffect(D3DVECTOR{c[0], SparkleY, c[1]}, 32, 0, &sparkle, -1);

  e.CreateSkyDome("sky1.jpg");

  // Light record 0 (position, radii) is the builder's; the fog lies lit on the ground.
  engine::TParticleParams fog;
  fog.Colour = 0xFF404020;
  fog.Value1 = 0.2f;
  fog.Value2 = 100;
  const int32_t f = e.CreateParticleEffect(D3DVECTOR{0, 0.2f, 0}, 21, 0, &fog, -1);
  if (engine::IsValidIndex(e.ParticleSystems, f)) e.ParticleSystems[std::size_t(f)]->SetLighting(true);
}

void BuildStation() {
  engine::TEngine& e = *TheEngine;
  const auto rows = SpaceModels(5);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::TD3DObject* o = CreateRow(rows[i]);
    if (!o) continue;
    // A piece knocked off the board lands on the platform or on the floor.
    if (i == kPlatformRow) PhysicsBox = o->WorldBox;
    if (i == kFloorRow) FloorBox = o->WorldBox;
  }
  for (const TStationScreen& s : kScreens) {
    engine::TAnimInfo strip;
    strip.Mode = 7;
    strip.FrameCount = strip.Columns = 4;
    strip.Rows = 1;
    strip.FramesPerSecond = s.FramesPerSecond;
    strip.TextureName = s.Texture;
    e.CreateImage(s.Position, s.Rotation, strip, s.Size, s.Size, 1, 0, 0, 0, false, 0, 0, 1, 1, int32_t(0xFFFFFFFF));
  }
  for (const TStationShip& ship : kShips) {
    const int32_t i = e.CreateMD2Object(ship.Model, ship.Skin, ship.Position, kNoTurn, 0.01f, 5);
    if (engine::IsValidIndex(e.MD2Objects, i))
      e.MD2Objects[std::size_t(i)]->SetSpin(D3DVECTOR{0, ship.Spin, 0}, D3DVECTOR{0, 0, 0});
  }
  e.CreateBackground("skystars.jpg", 1, 1, false, 0);
}

}  // namespace

std::span<const TRoomModel> SpaceModels(uint8_t Index) {
  if (Index == 5) return kStation;
  return {};
}

std::span<const TStationScreen> StationScreens() { return kScreens; }
std::span<const TStationShip> StationShips() { return kShips; }

void BuildSpaceContents(uint8_t Index) {
  if (Index == 4) BuildPlanet();
  if (Index == 5) BuildStation();
}

}  // namespace korvane::game3d
