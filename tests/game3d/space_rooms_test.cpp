// The planet and the space station: what each build makes, in order and with its flags, what the
// device's effects decide, and how the generated models fit where the builds place them (the
// platform just under the board, the captured pieces on the planet's table, the hills outside
// the camera's reach, the screens on their walls).
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "effects/background.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "engine/assets.h"
#include "engine/sound.h"
#include "game3d/space_rooms.h"
#include "platform/d3d9/null_backend.h"
#include "scene/md2_object.h"
#include "scene/sky.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

class SpaceRoomsTest : public SceneTest {
 protected:
  void Stop() {
    DestroyPhysics();
    Figures.clear();
    if (engine_) engine_->Cleanup();
    delete engine_;
    engine_ = nullptr;
    TheEngine = nullptr;
  }
};

constexpr float kPi = 3.14159265358979f;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string TextureName(int32_t index) {
  return index >= 0 && std::size_t(index) < TheEngine->Textures.size() && TheEngine->Textures[std::size_t(index)]
             ? Upper(TheEngine->Textures[std::size_t(index)]->GetName())
             : "";
}

// The build's entries of one kind, in creation order.
std::vector<int32_t> Logged(uint8_t kind) {
  std::vector<int32_t> list;
  for (const TLoggedObject& o : TheEngine->LoggedObjects)
    if (o.Kind == kind) list.push_back(o.Index);
  return list;
}

TD3DObject& Obj(int32_t index) { return *TheEngine->Objects[std::size_t(index)]; }
TD3DTerrain& Ground() { return *TheEngine->Terrains[std::size_t(Logged(KindTerrain).front())]; }

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-4) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

bool SameBox(const TBoundingBox& a, const TBoundingBox& b) {
  return a.MinX == b.MinX && a.MinY == b.MinY && a.MinZ == b.MinZ && a.MaxX == b.MaxX && a.MaxY == b.MaxY &&
         a.MaxZ == b.MaxZ;
}

// Where a ray from Start along Direction first meets Object; a negative distance when it misses.
float HitDistance(TD3DObject& object, const D3DXVECTOR3& start, const D3DXVECTOR3& direction) {
  float u = 0, v = 0, distance = -1;
  D3DXVECTOR3 hit;
  if (!object.Intersect(start, start + direction * 100.0f, u, v, distance, hit, true, true)) return -1;
  return distance;
}

float TopAt(TD3DObject& object, float x, float z) {
  const float d = HitDistance(object, D3DXVECTOR3(x, 200, z), D3DXVECTOR3(0, -1, 0));
  return d < 0 ? std::nanf("") : 200 - d;
}

TEST_F(SpaceRoomsTest, ThePlanetIsMadeInItsOrder) {
  BuildScene(4, false);
  // The ground first, then the board.
  const std::vector<int32_t> terrains = Logged(KindTerrain);
  ASSERT_EQ(terrains.size(), 2u);
  EXPECT_EQ(terrains[1], BoardTerrain);
  const TD3DTerrain& ground = Ground();
  EXPECT_EQ(ground.Columns, 63) << "one cell per pixel";
  EXPECT_FLOAT_EQ(ground.CellWidth, 2.5f);
  EXPECT_FLOAT_EQ(ground.TexRepeatU, 20);
  EXPECT_NEAR((ground.WorldBox.MinX + ground.WorldBox.MaxX) / 2, 10, 1e-3) << "centred on its origin";
  EXPECT_NEAR((ground.WorldBox.MinZ + ground.WorldBox.MaxZ) / 2, -30, 1e-3);
  EXPECT_EQ(ground.Group, 5);
  EXPECT_EQ(TextureName(ground.Texture), "ENV41.JPG");

  // The platform, then the table the game tick rocks.
  const std::vector<int32_t> objects = Logged(KindObject);
  ASSERT_EQ(objects.size(), 2u);
  const TD3DObject& platform = Obj(objects[0]);
  EXPECT_EQ(Upper(platform.ModelName), "ENV32.X");
  ExpectNear(platform.Position, {1.25f, 0.7f, 1.2f}, "platform");
  EXPECT_EQ(TextureName(platform.Texture), "EISENB.JPG");
  EXPECT_EQ(objects[1], TableObject);
  EXPECT_EQ(Upper(Obj(TableObject).ModelName), "TABLE5.X");
  EXPECT_EQ(EnvDecorations[0], TableObject);
  EXPECT_EQ(BoardBase, -1);

  // Eight sparkles around the origin, then the lit ground fog.
  const std::vector<int32_t> systems = Logged(KindParticleSystem);
  ASSERT_EQ(systems.size(), 9u);
  const float h = SparkleHalfSide;
  const D3DXVECTOR3 at[8] = {{h, -1.5f, h},  {-h, -1.5f, h}, {-h, -1.5f, -h}, {h, -1.5f, -h},
                             {0, -1.5f, -h}, {0, -1.5f, h},  {h, -1.5f, 0},   {-h, -1.5f, 0}};
  for (int k = 0; k < 8; ++k) {
    const auto* sparkle = dynamic_cast<const TParticleMagic*>(engine_->ParticleSystems[std::size_t(systems[k])]);
    ASSERT_NE(sparkle, nullptr) << k;
    ExpectNear(sparkle->Position, at[k], "sparkle");
    EXPECT_EQ(sparkle->Particles.size(), 10u);
    EXPECT_FLOAT_EQ(sparkle->Height, 3.0f);
    EXPECT_FLOAT_EQ(sparkle->Width, 2.0f);
  }
  const auto* fog = dynamic_cast<const TParticleFog*>(engine_->ParticleSystems[std::size_t(systems[8])]);
  ASSERT_NE(fog, nullptr);
  ExpectNear(fog->Position, {0, 0.2f, 0}, "fog");
  EXPECT_TRUE(fog->Lit);
  EXPECT_NE(engine_->SkyDome, nullptr);

  // The builder's frame: the light, the levels, the scale, no physics boxes.
  ASSERT_EQ(engine_->LightSources.size(), 1u);
  const TLightSource& light = engine_->LightSources[0];
  EXPECT_EQ(light.Position.y, 20);
  EXPECT_EQ(light.BaseRadius, 50);
  EXPECT_EQ(light.MinRadius, 20);
  EXPECT_FLOAT_EQ(light.Diffuse.g, 0.7f);
  EXPECT_EQ(AmbientLevel, 150);
  EXPECT_EQ(AmbientMinimum, 50);
  EXPECT_EQ(EnvironmentScale, 0.5f);
  EXPECT_TRUE(IsEmptyBox(FloorBox));
  EXPECT_TRUE(IsEmptyBox(PhysicsBox));
}

TEST_F(SpaceRoomsTest, ThePlanetsTimeStampIsTheBuildsTime) {
  BuildScene(9, false);
  engine_->TotalTime = 123.5;
  CreateEnvironment(4, false);
  EXPECT_EQ(engine_->GameTimeStamp2, 123.5);
  EXPECT_EQ(engine_->GameTimeStamp1, 123.5);
  engine_->TotalTime = 200;
  CreateEnvironment(5, false);
  EXPECT_EQ(engine_->GameTimeStamp2, 123.5) << "only the planet sets it";
}

TEST_F(SpaceRoomsTest, TheStationIsMadeInItsOrderWithBothPhysicsBoxes) {
  BuildScene(5, false);
  const std::vector<int32_t> objects = Logged(KindObject);
  const auto rows = SpaceModels(5);
  ASSERT_EQ(objects.size(), rows.size()) << "no table";
  const struct {
    const char* model;
    D3DXVECTOR3 position;
    float yaw;
    bool pickable, shadow;
    const char* texture;
  } expected[] = {
      {"env3.x", {0, 0.25f, 0}, 0, false, false, ""},
      {"env31.x", {0, 0.25f, 8.5f}, 0, true, false, "ENV31.JPG"},
      {"env31.x", {0, 0.25f, -8.5f}, kPi, true, false, "ENV32.JPG"},
      {"env32.x", {0.1f, -0.12f, 0}, 0, true, true, ""},
      {"env3c.x", {0, -0.04f, 0}, 0, true, false, ""},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TD3DObject& o = Obj(objects[i]);
    SCOPED_TRACE(expected[i].model);
    EXPECT_EQ(Upper(o.ModelName), Upper(expected[i].model));
    ExpectNear(o.Position, expected[i].position, "position");
    EXPECT_NEAR(o.Rotation.y, expected[i].yaw, 1e-5);
    EXPECT_EQ(o.Pickable, expected[i].pickable);
    EXPECT_EQ(o.CastShadow, expected[i].shadow);
    EXPECT_EQ(o.Group, 5);
    if (*expected[i].texture) {
      EXPECT_EQ(TextureName(o.Texture), expected[i].texture);
    }
  }
  EXPECT_TRUE(SameBox(PhysicsBox, Obj(objects[3]).WorldBox)) << "the platform";
  EXPECT_TRUE(SameBox(FloorBox, Obj(objects[4]).WorldBox)) << "the floor";
  EXPECT_FALSE(IsEmptyBox(PhysicsBox));
  EXPECT_EQ(BoardBase, -1);
  EXPECT_EQ(TableObject, -1);

  // Six looping strips of four frames, opaque and unlit.
  const std::vector<int32_t> images = Logged(KindImage);
  const auto screens = StationScreens();
  ASSERT_EQ(images.size(), screens.size());
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const TD3DImage& image = *engine_->Images[std::size_t(images[i])];
    SCOPED_TRACE(screens[i].Texture);
    ExpectNear(image.Position, screens[i].Position, "screen");
    EXPECT_FLOAT_EQ(image.Scale.x, screens[i].Size);
    EXPECT_FLOAT_EQ(image.Scale.y, screens[i].Size);
    EXPECT_EQ(image.UserKind, 1);
    EXPECT_FALSE(image.Billboard);
    EXPECT_FALSE(image.Lit);
    EXPECT_FALSE(image.TwoSided);
    EXPECT_FALSE(image.Pickable);
    EXPECT_EQ(image.BlendMode, 0);
    ASSERT_EQ(image.Animations.size(), 1u);
    EXPECT_EQ(image.Animations[0].Mode, 7);
    EXPECT_EQ(image.Animations[0].FrameCount, 4);
    EXPECT_EQ(image.Animations[0].Columns, 4);
    EXPECT_EQ(image.Animations[0].Rows, 1);
    EXPECT_EQ(image.Animations[0].FramesPerSecond, screens[i].FramesPerSecond);
  }

  // Three ships turning outside, the stars behind everything.
  const std::vector<int32_t> ships = Logged(KindMD2Object);
  const auto expectedShips = StationShips();
  ASSERT_EQ(ships.size(), expectedShips.size());
  for (std::size_t i = 0; i < ships.size(); ++i) {
    const TD3DMD2& ship = *engine_->MD2Objects[std::size_t(ships[i])];
    ExpectNear(ship.Position, expectedShips[i].Position, expectedShips[i].Model);
    EXPECT_EQ(ship.Move.Spinning, 1);
    EXPECT_FLOAT_EQ(ship.Move.AngularVelocity.y, expectedShips[i].Spin);
    EXPECT_EQ(ship.Group, 5);
  }
  ASSERT_NE(engine_->Background, nullptr);
  EXPECT_TRUE(engine_->Background->TileTexels);
  EXPECT_TRUE(engine_->Background->UseBuffers);
  EXPECT_GE(engine_->Background->Texture, 0) << "skystars.jpg";
  ASSERT_EQ(engine_->LightSources.size(), 1u);
  EXPECT_EQ(engine_->LightSources[0].Position.y, 10);
  EXPECT_EQ(engine_->LightSources[0].MinRadius, 12);
}

// Without shaders (the null device's default) the effects are refused: the planet's ground keeps
// the terrain's own material and neither the ground nor the station's floor has a normal map;
// with shaders 2.0 the ground is lit white with "env41n.jpg" and the floor takes "floor2b.jpg".
TEST_F(SpaceRoomsTest, TheDeviceDecidesTheGroundsMaterialAndTheFloorsMap) {
  for (bool shaders : {false, true}) {
    SCOPED_TRACE(shaders ? "shaders 2.0" : "no shaders");
    d3d9::ResetNullConfig();
    if (shaders) d3d9::NullConfig().SetShaderVersion(2, 0);
    Start(false);
    BuildScene(4, false);
    const TD3DTerrain& ground = Ground();
    EXPECT_EQ(ground.Effects.size(), shaders ? 1u : 0u);
    EXPECT_FLOAT_EQ(ground.TerrainMaterials[1].Diffuse.r, shaders ? 1.0f : 0.7f);
    EXPECT_FLOAT_EQ(ground.TerrainMaterials[2].Diffuse.r, shaders ? 1.0f : 0.5f);
    EXPECT_FLOAT_EQ(ground.TerrainMaterials[2].Power, shaders ? 20.0f : 1.0f);
    EXPECT_EQ(TextureName(ground.Texture2), shaders ? "ENV41N.JPG" : "") << "the landscape's own normal map";
    CreateEnvironment(5, false);
    const TD3DObject& floor = Obj(Logged(KindObject)[4]);
    EXPECT_EQ(TextureName(floor.Texture2), shaders ? "FLOOR2B.JPG" : "");
    Stop();
  }
}

TEST_F(SpaceRoomsTest, TheLoopIsMadeInBothAndPlaysOnlyWithSoundOn) {
  Start();
  ASSERT_NE(engine_->DirectSound, nullptr);
  BuildScene(9);
  for (uint8_t index : {4, 5})
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::to_string(index) + (on ? " sound on" : " sound off"));
      SoundOn = on;
      CreateEnvironment(index, false);
      ASSERT_GE(EnvironmentSound, 0);
      const TD3DSound& loop = *engine_->Sounds[std::size_t(EnvironmentSound)];
      EXPECT_EQ(Upper(loop.GetName()), "SPACE.WAV");
      EXPECT_EQ(loop.IsPlaying() != 0, on);
    }
}

// A program folder whose data lacks a few files: the builds log each and go on without them.
TEST_F(SpaceRoomsTest, MissingFilesAreLoggedAndTheBuildGoesOn) {
  namespace fs = std::filesystem;
  const fs::path real = settings::ProgramDir(), dir = home_ / "program";
  const std::set<std::string> missing = {"env31.x", "stbase.md2", "hm1.jpg", "skystars.jpg"};
  fs::create_directories(dir);
  for (const fs::directory_entry& entry : fs::directory_iterator(real)) {
    const std::string name = entry.path().filename().string();
    if (name != "Data" && name != "Textures") {
      fs::create_symlink(entry.path(), dir / name);
      continue;
    }
    fs::create_directories(dir / name);
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
      if (!missing.count(file.path().filename().string()))
        fs::create_symlink(file.path(), dir / name / file.path().filename());
  }
  settings::SetProgramDir(dir.string());
  struct TRestore {
    std::string dir;
    ~TRestore() { settings::SetProgramDir(dir); }
  } restore{real.string()};

  BuildScene(4, false);
  EXPECT_EQ(Logged(KindTerrain).size(), 1u) << "the board only";
  EXPECT_EQ(Logged(KindObject).size(), 2u) << "the platform and the table";
  EXPECT_EQ(Logged(KindParticleSystem).size(), 9u);
  CreateEnvironment(5, false);
  EXPECT_EQ(Logged(KindObject).size(), 3u) << "the hall, the platform and the floor";
  EXPECT_FALSE(IsEmptyBox(PhysicsBox));
  EXPECT_FALSE(IsEmptyBox(FloorBox));
  EXPECT_EQ(Logged(KindImage).size(), 6u);
  EXPECT_EQ(Logged(KindMD2Object).size(), 3u) << "the station's model stays empty";
  std::ifstream in(TEngine::LogFileName());
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* name : {"hm1.jpg", "env31.x"}) EXPECT_NE(log.find(name), std::string::npos) << name;
  EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// ---- The fitting of the generated models

// The platform lies just under the board in both environments, and no wider than the board by
// more than the captured pieces' gap.
TEST_F(SpaceRoomsTest, ThePlatformLiesJustUnderTheBoard) {
  BuildScene(4, false);
  for (uint8_t index : {4, 5}) {
    SCOPED_TRACE(int(index));
    CreateEnvironment(index, false);
    const TBoundingBox& board = engine_->Terrains[std::size_t(BoardTerrain)]->WorldBox;
    TD3DObject* platform = nullptr;
    for (int32_t i : Logged(KindObject))
      if (Upper(Obj(i).ModelName) == "ENV32.X") platform = &Obj(i);
    ASSERT_NE(platform, nullptr);
    const float cx = (board.MinX + board.MaxX) / 2, cz = (board.MinZ + board.MaxZ) / 2;
    const float top = TopAt(*platform, cx, cz);
    EXPECT_LE(top, board.MinY);
    EXPECT_GE(top, board.MinY - 0.05f);
    for (float dx : {-1.0f, 1.0f})
      for (float dz : {-1.0f, 1.0f}) {
        const float x = cx + dx * (board.MaxX - board.MinX) * 0.49f, z = cz + dz * (board.MaxZ - board.MinZ) * 0.49f;
        EXPECT_NEAR(TopAt(*platform, x, z), top, 0.01f) << "under the corner " << dx << " " << dz;
      }
    const TBoundingBox& p = platform->WorldBox;
    EXPECT_LE(p.MinX, board.MinX);
    EXPECT_GE(p.MaxX, board.MaxX);
    EXPECT_LE(p.MinZ, board.MinZ);
    EXPECT_GE(p.MaxZ, board.MaxZ);
    EXPECT_GT(p.MinX, board.MinX - 0.3f) << "the captured pieces' rows stay free";
    EXPECT_LT(p.MaxX, board.MaxX + 0.3f);
  }
}

// Captured pieces of both colours stand on the planet's table.
TEST_F(SpaceRoomsTest, CapturedPiecesStandOnThePlanetsTable) {
  BuildScene(4, false);
  ASSERT_GE(TableObject, 0);
  TD3DObject& table = Obj(TableObject);
  for (int8_t colour : {int8_t(0), int8_t(1)})
    for (int32_t place = 0; place < 16; ++place) {
      D3DXVECTOR3 p(0, 0, 0);
      CapturePlacePosition(place, colour, place < 8 ? 0 : 1, p);
      const float top = TopAt(table, p.x, p.z);
      ASSERT_FALSE(std::isnan(top)) << "colour " << int(colour) << " place " << place << " off the table";
      // With physics on a captured piece is dropped from a little above its place.
      EXPECT_NEAR(p.y, top + (PhysicsOn ? 0.08f : 0.0f), 1e-3) << "colour " << int(colour) << " place " << place;
    }
}

// Within the camera's bounds the planet's ground stays under the board; beyond them hills rise.
TEST_F(SpaceRoomsTest, ThePlanetsHillsRiseOnlyBeyondTheCamerasReach) {
  BuildScene(4, false);
  const TD3DTerrain& ground = Ground();
  const float board = engine_->Terrains[std::size_t(BoardTerrain)]->WorldBox.MinY;
  const TBoundingBox& w = WorldBounds;
  float highest = -1e9f;
  for (float x = w.MinX; x <= w.MaxX; x += 0.5f)
    for (float z = w.MinZ; z <= w.MaxZ; z += 0.5f) {
      float h = 0;
      if (ground.GetHeight(x, z, h)) highest = std::max(highest, h);
    }
  EXPECT_LT(highest, board) << "a hill within the camera's bounds";
  EXPECT_GT(ground.WorldBox.MaxY, board + 5) << "hills around";
}

// Each screen lies on its wall, a little in front of it and wholly on it (not over a window),
// facing into the hall, with nothing before it.
TEST_F(SpaceRoomsTest, TheScreensSitOnTheirWalls) {
  BuildScene(5, false);
  const std::vector<int32_t> objects = Logged(KindObject);
  const auto screens = StationScreens();
  for (const TStationScreen& s : screens) {
    SCOPED_TRACE(s.Texture);
    // The screen stands on its position (its bottom edge's middle) and looks along
    // (-sin yaw, 0, -cos yaw); its wall lies behind it.
    const D3DXVECTOR3 back(std::sin(s.Rotation.y), 0, std::cos(s.Rotation.y));
    const D3DXVECTOR3 across(std::cos(s.Rotation.y), 0, -std::sin(s.Rotation.y));
    const D3DXVECTOR3 centre = s.Position + D3DXVECTOR3(0, s.Size / 2, 0);
    for (float u : {0.0f, -0.4f, 0.4f})
      for (float v : {0.0f, -0.4f, 0.4f}) {
        const D3DXVECTOR3 at = centre + across * (u * s.Size) + D3DXVECTOR3(0, v * s.Size, 0);
        float nearest = 1e9f;
        for (int32_t o : objects) {
          const float d = HitDistance(Obj(o), at, back);
          if (d >= 0) nearest = std::min(nearest, d);
        }
        EXPECT_GT(nearest, 0.005f) << u << " " << v;
        EXPECT_LT(nearest, 0.2f) << u << " " << v;
      }
    for (int32_t o : objects) {
      const float d = HitDistance(Obj(o), centre + back * -0.003f, back * -1.0f);
      EXPECT_TRUE(d < 0 || d > 2) << Obj(o).ModelName << " " << d;
    }
  }
}

}  // namespace
}  // namespace korvane::game3d::testing
