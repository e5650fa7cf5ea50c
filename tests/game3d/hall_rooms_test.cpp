// The vault, the pillared hall and the haunted hall: what each build makes, in order and with
// its flags, the turn fires of the side to move, the light record the game tick takes over, the
// haunted hall's random events, and how the generated models fit where the builds place them
// (the fires on their pillars and stands, the dais and floor as physics boxes, every candle
// flame on a wick).
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "chess/board.h"
#include "effects/image.h"
#include "effects/particles.h"
#include "engine/object_lists.h"
#include "game3d/hall_rooms.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

constexpr float Pi = 3.14159265358979f;

class HallRoomsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    chess::SideToMove = 1;
    TimedEvents.fill(TTimedEvent{});
  }
  void TearDown() override {
    chess::SideToMove = 1;
    TimedEvents.fill(TTimedEvent{});
    SceneTest::TearDown();
  }
};

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The environment's own models (group 5 before the board base), in creation order.
std::vector<TD3DObject*> ContentObjects() {
  std::vector<TD3DObject*> list;
  for (const TLoggedObject& o : TheEngine->LoggedObjects) {
    if (o.Kind != KindObject) continue;
    TD3DObject* object = TheEngine->Objects[std::size_t(o.Index)];
    if (object->Group != 5 || o.Index == BoardBase) continue;
    list.push_back(object);
  }
  return list;
}

// The environment's particle systems (the pieces' own effects are not in its log).
std::vector<TParticlesystem*> Systems() {
  std::vector<TParticlesystem*> list;
  for (const TLoggedObject& o : TheEngine->LoggedObjects)
    if (o.Kind == KindParticleSystem && TheEngine->ParticleSystems[std::size_t(o.Index)])
      list.push_back(TheEngine->ParticleSystems[std::size_t(o.Index)]);
  return list;
}

TD3DObject& Obj(int32_t index) { return *TheEngine->Objects[std::size_t(index)]; }

// The model rows as made: name, place, turn, scale and flags, in the table's order.
void ExpectRows(uint8_t index, std::size_t extra = 0) {
  const auto rows = HallModels(index);
  const std::vector<TD3DObject*> made = ContentObjects();
  ASSERT_EQ(made.size(), rows.size() + extra);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const THallModel& r = rows[i];
    const TD3DObject& o = *made[i];
    SCOPED_TRACE(std::to_string(i) + " " + r.Model);
    EXPECT_EQ(Upper(o.ModelName), Upper(r.Model));
    EXPECT_NEAR(o.Position.x, r.Position.x, 1e-4);
    EXPECT_NEAR(o.Position.y, r.Position.y, 1e-4);
    EXPECT_NEAR(o.Position.z, r.Position.z, 1e-4);
    EXPECT_NEAR(o.Rotation.x, r.Rotation.x, 1e-4);
    EXPECT_NEAR(o.Rotation.y, r.Rotation.y, 1e-4);
    EXPECT_EQ(o.Pickable, !(r.Flags & RowNotPickable));
    if (r.Flags & RowNoShadow) {
      EXPECT_FALSE(o.CastShadow);
    }
    EXPECT_EQ(o.UseOwnMaterial, (r.Flags & (RowOwnMaterial | RowDaisMaterial)) != 0);
  }
}

TEST_F(HallRoomsTest, TheVaultIsMadeInOrderWithTheFiresOfTheSideToMove) {
  for (int side : {1, -1}) {
    SCOPED_TRACE(side == 1 ? "White to move" : "Black to move");
    BuildScene(9, false);
    chess::SideToMove = int16_t(side);  // after the new game of the 3D start
    CreateEnvironment(6, false);
    ExpectRows(6);
    EXPECT_EQ(Upper(Obj(TableObject).ModelName), "TABLE.X");
    EXPECT_EQ(engine_->BackgroundColor, 0xFF0000FFu);
    const std::vector<TParticlesystem*> fires = Systems();
    ASSERT_EQ(fires.size(), 2u);
    const TTurnFires& places = TurnFiresOf(6);
    for (int k = 0; k < 2; ++k) {
      const int32_t slot = EnvParticles[std::size_t(side == 1 ? k : 2 + k)];
      EXPECT_EQ(EnvParticles[std::size_t(side == 1 ? 2 + k : k)], -1) << "the other end burns nothing";
      ASSERT_GE(slot, 0);
      const TParticlesystem& fire = *engine_->ParticleSystems[std::size_t(slot)];
      const D3DXVECTOR3 at = side == 1 ? places.White[k] : places.Black[k];
      EXPECT_NEAR(fire.Position.x, at.x, 1e-4);
      EXPECT_NEAR(fire.Position.y, 1.2f, 1e-4);
      EXPECT_NEAR(fire.Position.z, side == 1 ? -3.4f : 8.0f, 1e-4);
      EXPECT_EQ(fire.Count, 148);
      EXPECT_EQ(fire.PackedColour, side == 1 ? WhiteFireColour : BlackFireColour);
    }
    // The next build deletes the fires through their slots.
    CreateEnvironment(9, false);
    EXPECT_TRUE(Systems().empty());
    DestroyPhysics();
    Figures.clear();
    engine_->Cleanup();
    delete engine_;
    engine_ = nullptr;
    TheEngine = nullptr;
  }
}

TEST_F(HallRoomsTest, ThePillaredHallHasItsDecorationsBoxesBoundsBeamAndFires) {
  BuildScene(9, false);
  chess::SideToMove = -1;
  CreateEnvironment(7, false);
  ExpectRows(7);
  const std::vector<TD3DObject*> made = ContentObjects();
  EXPECT_EQ(&Obj(EnvDecorations[0]), made[11]);
  EXPECT_EQ(&Obj(EnvDecorations[1]), made[12]);
  EXPECT_EQ(EnvDecorations[2], -1);
  EXPECT_FLOAT_EQ(made[0]->Material.Power, 200);
  EXPECT_FLOAT_EQ(made[0]->Material.Specular.r, 1);
  EXPECT_FLOAT_EQ(made[16]->Material.Specular.r, 0.5f) << "the dais's own material";
  EXPECT_FLOAT_EQ(made[16]->Material.Emissive.a, 0);
  const TBoundingBox& dais = made[16]->WorldBox;
  EXPECT_EQ(FloorBox.MinY, dais.MinY);
  EXPECT_EQ(FloorBox.MaxY, dais.MaxY);
  EXPECT_EQ(PhysicsBox.MaxY, made[17]->WorldBox.MaxY);
  EXPECT_EQ(BoardBase, -1);
  EXPECT_EQ(WorldBounds.MinX, -16.5f);
  EXPECT_EQ(WorldBounds.MaxY, 10);
  EXPECT_EQ(WorldBounds.MaxZ, 16.5f);
  EXPECT_FLOAT_EQ(EnvironmentScale, 1.4f);
  EXPECT_FLOAT_EQ(CapturedSlotOffset, 1.0f);
  // Black to move: the cyan pair only, then the beam.
  EXPECT_EQ(EnvParticles[0], -1);
  EXPECT_EQ(EnvParticles[1], -1);
  const std::vector<TParticlesystem*> systems = Systems();
  ASSERT_EQ(systems.size(), 3u);
  EXPECT_EQ(systems[0]->Count, 86);
  EXPECT_EQ(systems[0]->PackedColour, BlackFireColour);
  EXPECT_NEAR(systems[1]->Position.x, -5, 1e-4);
  EXPECT_NEAR(systems[1]->Position.z, 5, 1e-4);
  EXPECT_NE(dynamic_cast<TParticleBeam*>(systems[2]), nullptr);
  EXPECT_EQ(systems[2]->GetEmitMode(), 1);
  EXPECT_TRUE(systems[2]->Lit);
}

// The build sets the record's radii, ambient and specular; its position and diffuse colour stay
// those of the environment before until the game tick moves them.
TEST_F(HallRoomsTest, TheTorchLightKeepsThePreviousPositionAndColour) {
  BuildScene(8, false);
  for (uint8_t index : {6, 7}) {
    SCOPED_TRACE(int(index));
    if (index != 6) CreateEnvironment(8, false);  // the vault follows the build itself
    CreateEnvironment(index, false);
    ASSERT_EQ(engine_->LightSources.size(), 1u);
    const TLightSource& light = engine_->LightSources[0];
    EXPECT_FLOAT_EQ(light.Position.x, -1);
    EXPECT_FLOAT_EQ(light.Position.y, 20);
    EXPECT_FLOAT_EQ(light.Position.z, 9.4f);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 0.8f);
    EXPECT_FLOAT_EQ(light.Diffuse.g, 1);
    EXPECT_FLOAT_EQ(light.Ambient.r, 1);
    EXPECT_FLOAT_EQ(light.Ambient.b, 1);
    EXPECT_FLOAT_EQ(light.BaseRadius, index == 6 ? 15 : 30);
    EXPECT_FLOAT_EQ(light.MinRadius, index == 6 ? 10 : 15);
    EXPECT_EQ(light.Type, 1);
    EXPECT_EQ(light.On, 1);
    EXPECT_EQ(AmbientLevel, 80);
    EXPECT_EQ(AmbientMinimum, 20);
  }
  // With no record before, the light rests over the fires of the side to move.
  engine_->LightSources.clear();
  CreateEnvironment(6, false);
  EXPECT_FLOAT_EQ(engine_->LightSources[0].Position.z, -1.5f);
  EXPECT_FLOAT_EQ(engine_->LightSources[0].Diffuse.b, 0.2f);
}

TEST_F(HallRoomsTest, TheHauntedHallMakesItsCandlesImagesSpiderAndEvents) {
  BuildScene(8);
  // The hall, then per candle holder its candle, the candelabras, the tall stand, the four
  // three-armed holders, the chimney, the shelves and the stool.
  std::vector<std::string> names;
  for (const THallModel& r : HallModels(8)) names.push_back(Upper(r.Model));
  for (int i = 0; i < 6; ++i) names.insert(names.end(), {"KHALTER.X", "KERZE.X"});
  names.insert(names.end(), {"KERZEN.X", "KERZEN.X", "CNDLHOLD3.X"});
  for (int i = 0; i < 4; ++i) names.push_back("CNDLHOLD4.X");
  names.insert(names.end(), {"CHIMNEY.X", "SHELVES.X", "STOOL1.X"});
  const std::vector<TD3DObject*> made = ContentObjects();
  ASSERT_EQ(made.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Upper(made[i]->ModelName), names[i]) << i;
  ExpectRows(8, names.size() - HallModels(8).size());
  // The holders get shorter along the row.
  for (int i = 0; i < 6; ++i) {
    D3DXVECTOR3 s;
    made[6 + 2 * std::size_t(i)]->GetScaleEx(false, s);
    EXPECT_NEAR(s.y, 1.7f - float(i) / 4, 1e-5) << i;
    EXPECT_NEAR(s.x, 1, 1e-6);
  }
  // 30 flames: 18 of record A (40 particles each), 12 of record B (34).
  const std::vector<TParticlesystem*> flames = Systems();
  ASSERT_EQ(flames.size(), 30u);
  const auto points = HallFlamePoints();
  for (std::size_t i = 0; i < flames.size(); ++i) {
    EXPECT_EQ(flames[i]->Count, i < 18 ? 40 : 34) << i;
    EXPECT_EQ(flames[i]->PackedColour, i < 18 ? 0xFFFFFF00u : 0xFFFFF000u) << i;
    EXPECT_NEAR(flames[i]->Position.x, points[i].x, 1e-4) << i;
  }
  // The web, nine more cobwebs, three skeletons and two carpets.
  std::vector<TD3DImage*> images;
  for (TD3DImage* image : engine_->Images)
    if (image) images.push_back(image);
  ASSERT_EQ(images.size(), 15u);
  EXPECT_EQ(images[0]->PackedColour, 0xFF606060u);
  EXPECT_EQ(images[3]->Pickable, true);
  EXPECT_EQ(images[1]->Lit, false);
  for (std::size_t i = 10; i < 13; ++i) EXPECT_EQ(images[i]->BlendMode, 6) << "skeleton " << i;
  EXPECT_EQ(images[13]->BlendMode, 0);
  // The spider on its web, and the events: the spider first, then the five hall sounds, all
  // stamped with the build's time, none due before 60 or 30 seconds.
  const int32_t spider = TimedEvents[0].Index;
  ASSERT_TRUE(IsValidIndex(engine_->MD2Objects, spider));
  EXPECT_NEAR(engine_->MD2Objects[std::size_t(spider)]->Position.z, 39, 1e-4);
  EXPECT_EQ(TimedEvents[0].Kind, 1);
  EXPECT_EQ(TimedEvents[0].MinimumSeconds, 60);
  EXPECT_EQ(TimedEvents[0].RandomSeconds, 300);
  for (std::size_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(TimedEvents[i].Index, HauntSounds[i - 1]) << i;
    EXPECT_GE(TimedEvents[i].Index, 0) << i;
    EXPECT_EQ(TimedEvents[i].Kind, 17);
    EXPECT_EQ(TimedEvents[i].MinimumSeconds, 30);
    EXPECT_EQ(TimedEvents[i].RandomSeconds, 250);
  }
  for (std::size_t i = 0; i <= 5; ++i) {
    EXPECT_EQ(TimedEvents[i].Active, 1);
    EXPECT_EQ(TimedEvents[i].Stamp, engine_->TotalTime);
  }
  EXPECT_EQ(TimedEvents[6].Active, 0);
  // Another environment leaves the table as it was.
  engine_->TotalTime += 5;
  CreateEnvironment(6, false);
  EXPECT_EQ(TimedEvents[0].Index, spider);
  EXPECT_EQ(TimedEvents[3].Stamp, engine_->TotalTime - 5);
}

// ---- The fitting of the generated models

// Where a vertical ray down through (x, z) from `from` meets Object, or NaN.
float HitBelow(TD3DObject& object, float x, float from, float z) {
  float u = 0, v = 0, distance = 0;
  D3DXVECTOR3 hit;
  if (!object.Intersect(D3DXVECTOR3(x, from, z), D3DXVECTOR3(x, from - 50, z), u, v, distance, hit, true, true))
    return std::nanf("");
  return hit.y;
}

TEST_F(HallRoomsTest, TheTurnFiresBurnOnTheirPillarsAndStands) {
  BuildScene(9, false);
  for (uint8_t index : {6, 7}) {
    for (int side : {1, -1}) {
      SCOPED_TRACE(std::to_string(index) + (side == 1 ? " White" : " Black"));
      chess::SideToMove = int16_t(side);
      CreateEnvironment(index, false);
      const std::vector<TD3DObject*> made = ContentObjects();
      for (TParticlesystem* fire : Systems()) {
        if (dynamic_cast<TParticleBeam*>(fire)) continue;
        const D3DXVECTOR3 p = fire->Position;
        TD3DObject* under = nullptr;
        for (TD3DObject* o : made)
          if ((Upper(o->ModelName) == "ENV2A.X" || Upper(o->ModelName) == "ENV2E.X") &&
              std::fabs(o->Position.x - p.x) < 1e-3 && std::fabs(o->Position.z - p.z) < 1e-3)
            under = o;
        ASSERT_NE(under, nullptr) << "a pillar or stand under the fire";
        // The bed of coals just under the fire, the brazier's rim above it.
        const float bed = HitBelow(*under, p.x, p.y + 0.05f, p.z);
        EXPECT_LE(bed, p.y + 0.05f);
        EXPECT_GE(bed, p.y - 0.3f);
        EXPECT_GT(under->WorldBox.MaxY, p.y);
      }
    }
  }
  // The back pillars of the vault stand clear of its table: nothing of them between the table's
  // back edge and the floor.
  CreateEnvironment(6, false);
  const std::vector<TD3DObject*> made = ContentObjects();
  const TBoundingBox& table = Obj(TableObject).WorldBox;
  for (std::size_t i : {3u, 5u}) {
    const float hit = HitBelow(*made[i], made[i]->Position.x, table.MaxY, table.MaxZ - 0.01f);
    EXPECT_TRUE(std::isnan(hit) || hit < -6.4f) << i;
  }
}

TEST_F(HallRoomsTest, TheHallsDaisCarriesTheBoardAndItsFloorTheDais) {
  BuildScene(7, false);
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  EXPECT_NEAR(FloorBox.MaxY, board.WorldBox.MinY, 0.02f) << "the board lies on the dais";
  EXPECT_LT(FloorBox.MinX, board.WorldBox.MinX - 1);
  EXPECT_GT(FloorBox.MaxX, board.WorldBox.MaxX + 1);
  EXPECT_LT(FloorBox.MinZ, board.WorldBox.MinZ - 1);
  EXPECT_GT(FloorBox.MaxZ, board.WorldBox.MaxZ + 1);
  EXPECT_NEAR(PhysicsBox.MaxY, FloorBox.MinY, 0.01f) << "the dais stands on the floor";
  EXPECT_LE(PhysicsBox.MinX, -16.5f);
  EXPECT_GE(PhysicsBox.MaxZ, 16.5f);
}

// A piece pushed off the dais falls onto the hall's floor (the second physics box), not onto
// the plane far below it.
TEST_F(HallRoomsTest, APiecePushedOffTheDaisLandsOnTheHallFloor) {
  PhysicsOn = 1;
  BuildScene(7, false);
  CreatePhysics();
  TFigur* rook = nullptr;
  for (auto& f : Figures)
    if (f && f->GetSquare() == TPos{0, 0}) rook = f.get();
  ASSERT_NE(rook, nullptr);
  ASSERT_NE(rook->Body, nullptr);
  rook->SetPosition(D3DXVECTOR3(rook->Position.x, rook->Position.y, FloorBox.MinZ + 0.4f));
  dBodyEnable(rook->Body);
  dBodySetLinearVel(rook->Body, 0, 0, -3);
  PhysicsStepSize = 1.0f / 60;
  for (int i = 0; i < 6 * 60; ++i) {
    UpdateODEWorld();
    TheEngine->FrameTime = 1.0 / 60;
    rook->Update();
  }
  EXPECT_LT(rook->Position.z, FloorBox.MinZ) << "off the dais";
  dReal box[6];
  dGeomGetAABB(rook->Geom, box);
  EXPECT_NEAR(float(box[2]), PhysicsBox.MaxY, 0.15f) << "on the hall floor";
}

// Every flame point lies within 0.05 of a wick's tip: a ray down near the point meets the
// candle's model within that distance.
TEST_F(HallRoomsTest, EveryCandleFlameOfTheHauntedHallSitsOnAWick) {
  BuildScene(8, false);
  std::vector<TD3DObject*> candles;
  for (TD3DObject* o : ContentObjects()) {
    const std::string name = Upper(o->ModelName);
    if (name == "KERZE.X" || name == "KERZEN.X" || name == "CNDLHOLD4.X") candles.push_back(o);
  }
  ASSERT_EQ(candles.size(), 12u);
  for (const D3DXVECTOR3& p : HallFlamePoints()) {
    float best = 1e9f;
    for (TD3DObject* c : candles) {
      const TBoundingBox& b = c->WorldBox;
      if (p.x < b.MinX - 0.1f || p.x > b.MaxX + 0.1f || p.z < b.MinZ - 0.1f || p.z > b.MaxZ + 0.1f) continue;
      for (int i = -5; i <= 5; ++i)
        for (int k = -5; k <= 5; ++k) {
          const float dx = 0.01f * float(i), dz = 0.01f * float(k);
          const float y = HitBelow(*c, p.x + dx, p.y + 0.05f, p.z + dz);
          if (!std::isnan(y)) best = std::min(best, std::sqrt(dx * dx + dz * dz + (p.y - y) * (p.y - y)));
        }
    }
    EXPECT_LE(best, 0.05f) << p.x << " " << p.y << " " << p.z;
  }
  // The row's candles stand on their holders, which get shorter along the row.
  const std::vector<TD3DObject*> made = ContentObjects();
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_NEAR(made[6 + 2 * i]->WorldBox.MaxY, made[7 + 2 * i]->WorldBox.MinY, 0.02f) << i;
}

TEST_F(HallRoomsTest, TheHauntedHallsBoardLiesOnItsFloor) {
  BuildScene(8, false);
  ASSERT_GE(BoardBase, 0);
  const std::vector<TD3DObject*> made = ContentObjects();
  const float floor = HitBelow(*made[1], -0.3f, 5, 0);  // "envhr2.x" before the board
  EXPECT_NEAR(Obj(BoardBase).WorldBox.MinY, floor, 0.02f);
  // The carpets lie just over the floor, the runners on it.
  EXPECT_LT(floor, -0.9f);
  EXPECT_NEAR(made[3]->WorldBox.MinY, floor, 0.01f);
}

}  // namespace
}  // namespace korvane::game3d::testing
