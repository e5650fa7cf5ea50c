// The room, the garden and the cellar kitchen: what each build makes, in order and with its
// flags, and how the generated models fit where the builds place them (the board base on the
// table, the table and the furniture on the floor, the plants and trees on the valley floor,
// the candle's wick under its flame).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "effects/image.h"
#include "engine/assets.h"
#include "game3d/rooms.h"
#include "platform/d3d9/null_backend.h"
#include "scene/sky.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::game3d::testing {
namespace {

class RoomsTest : public SceneTest {
 protected:
  // Ends the engine of the last build, for a new one on another device or design.
  void Stop() {
    DestroyPhysics();
    Figures.clear();
    if (engine_) engine_->Cleanup();
    delete engine_;
    engine_ = nullptr;
    TheEngine = nullptr;
  }
};

std::string UpperCase(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The environment's own objects (group 4 and 5, before the table), in creation order.
std::vector<TD3DObject*> RoomContent() {
  std::vector<TD3DObject*> list;
  for (const TLoggedObject& o : TheEngine->LoggedObjects) {
    if (o.Kind != KindObject) continue;
    TD3DObject* object = TheEngine->Objects[std::size_t(o.Index)];
    if (object->Group == 2) break;  // the table comes after the contents
    list.push_back(object);
  }
  return list;
}

std::string TextureName(int32_t index) {
  return index >= 0 && std::size_t(index) < TheEngine->Textures.size() && TheEngine->Textures[std::size_t(index)]
             ? UpperCase(TheEngine->Textures[std::size_t(index)]->GetName())
             : "";
}

struct Expected {
  const char* model;
  D3DXVECTOR3 position;
  float yaw;
  bool pickable, shadow;
  uint8_t group;
};

void ExpectObjects(const std::vector<Expected>& expected) {
  const std::vector<TD3DObject*> made = RoomContent();
  ASSERT_EQ(made.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const TD3DObject& o = *made[i];
    SCOPED_TRACE(std::to_string(i) + " " + e.model);
    EXPECT_EQ(UpperCase(o.ModelName), UpperCase(e.model));
    EXPECT_NEAR(o.Position.x, e.position.x, 1e-4);
    EXPECT_NEAR(o.Position.y, e.position.y, 1e-4);
    EXPECT_NEAR(o.Position.z, e.position.z, 1e-4);
    EXPECT_NEAR(o.Rotation.y, e.yaw, 1e-4);
    EXPECT_EQ(o.Pickable, e.pickable);
    EXPECT_EQ(o.CastShadow, e.shadow);
    EXPECT_EQ(o.Group, e.group);
  }
}

constexpr float kHalfTurn = 3.14159265358979f;

TEST_F(RoomsTest, TheRoomIsMadeInItsOrderWithTheFurnitureMoved) {
  BuildScene(1, false);
  const D3DXVECTOR3 c(-0.55f, 0.62f, -0.28f);
  ExpectObjects({
      {"room1.x", {0, 0, 0}, 0, false, false, 5},
      {"room11.x", {3, 1.2f, 7.5f}, 0, false, true, 5},
      {"room12.x", c, 0, false, false, 5},
      {"room13.x", {c.x + 5, c.y - 0.6f, c.z + 1}, 0, true, true, 5},
      {"room14.x", {c.x - 4, c.y + 0.6f, c.z + 3}, 0, false, true, 5},
      {"room15.x", c, 0, true, true, 5},
      {"room16.x", c, 0, true, false, 5},
      {"room17.x", c, 0, true, true, 5},
      {"room18.x", c, 0, true, true, 5},
      {"room19.x", c, 0, true, true, 5},
      {"room20.x", {c.x + 5, c.y - 0.8f, c.z + 1.3f}, 1, true, true, 5},
      {"room1d.x", {0, 0, 0}, 0, true, true, 5},
      {"room1w.x", {0, 0, 0}, 0, true, true, 5},
      {"room1s.x", {0, 0, 0}, 0, true, true, 5},
      {"room1f.x", {0, 0, 0}, 0, true, true, 5},
  });
  const TD3DObject& walls = *RoomContent()[0];
  EXPECT_EQ(TextureName(walls.Texture), "WALL0.JPG");
}

TEST_F(RoomsTest, TheGardenIsMadeInItsOrderUnderItsSky) {
  BuildScene(2, false);
  const bool pickable = true, shadow = true;
  ExpectObjects({
      {"env4f.x", {0, -6, 0}, 0, pickable, !shadow, 5},
      {"bank.x", {-5, -4, 60}, -kHalfTurn / 5, pickable, shadow, 5},
      {"stuhl.x", {0, -2, 12}, 0, pickable, shadow, 5},
      {"stuhl.x", {0, -2, -9}, kHalfTurn, pickable, shadow, 5},
      {"berg2.x", {-110, -12, 15}, kHalfTurn, !pickable, shadow, 5},
      {"huette.x", {-10, -7, -50}, kHalfTurn, !pickable, shadow, 5},
      {"felsen.x", {15, -7, 62}, kHalfTurn / 8, !pickable, !shadow, 5},
      {"felsen.x", {41, -7, 50}, kHalfTurn / 2, !pickable, !shadow, 5},
      {"felsen.x", {51, -7, -20}, 0, !pickable, !shadow, 5},
      {"tree09.x", {15, -6, 40}, 0, !pickable, !shadow, 5},
      {"tree09.x", {-18, -6, 32}, kHalfTurn / 5, !pickable, !shadow, 5},
      {"tree03.x", {-20, -6, 50}, 0, !pickable, !shadow, 5},
      {"tree03.x", {-54, -6, 36}, kHalfTurn / 3, !pickable, !shadow, 5},
      {"tree03.x", {4, -6, 57}, -kHalfTurn / 3, !pickable, !shadow, 5},
      {"tree09.x", {46, -6, -31}, kHalfTurn / 3, !pickable, !shadow, 5},
      {"tree09.x", {46, -6, 36}, -kHalfTurn / 3, !pickable, !shadow, 5},
      {"tree03.x", {45, -6, -2.5f}, kHalfTurn / 3, !pickable, !shadow, 5},
      {"tree19.x", {-52, -6, -34}, 0, !pickable, !shadow, 5},
  });
  const std::vector<TD3DObject*> made = RoomContent();
  // The rocks' own object scales, on top of the model's scale 1.
  const D3DXVECTOR3 rocks[] = {{0.2f, 0.06f, 0.06f}, {0.1f, 0.1f, 0.1f}, {0.05f, 0.3f, 0.3f}};
  for (int k = 0; k < 3; ++k) {
    D3DXVECTOR3 s;
    made[std::size_t(6 + k)]->GetScaleEx(false, s);
    EXPECT_NEAR(s.x, rocks[k].x, 1e-5) << k;
    EXPECT_NEAR(s.y, rocks[k].y, 1e-5) << k;
    EXPECT_NEAR(s.z, rocks[k].z, 1e-5) << k;
  }
  EXPECT_EQ(TextureName(made[0]->Texture), "GGRASS.JPG");
  EXPECT_EQ(TextureName(made[2]->Texture), "WOOD.JPG");
  ASSERT_NE(engine_->SkyBox, nullptr);
  EXPECT_EQ(engine_->SkyBox->SkyPosition.y, -0.1f);
  EXPECT_EQ(TextureName(engine_->SkyBox->FaceTextures[3]), "SKYB3.JPG") << "the third name on face 3";
  EXPECT_EQ(TextureName(engine_->SkyBox->FaceTextures[2]), "SKYB2.JPG");
  EXPECT_NE(engine_->SkyDome, nullptr);
  // Two plant fields of 3 x 30, then three billboard trees.
  int fields = 0, trees = 0;
  for (const TD3DImage* image : engine_->Images) {
    if (!image) continue;
    if (const auto* field = dynamic_cast<const TImageArray*>(image)) {
      ++fields;
      EXPECT_EQ(field->Items.size(), 90u);
    } else {
      ++trees;
      EXPECT_TRUE(image->Billboard);
      EXPECT_FALSE(image->Pickable);
    }
  }
  EXPECT_EQ(fields, 2);
  EXPECT_EQ(trees, 3);
}

TEST_F(RoomsTest, TheKitchenIsMadeInItsOrderWithItsGlowCobwebsAndFlame) {
  BuildScene(3, false);
  ExpectObjects({
      {"room3.x", {0, -1, 0}, 0, false, false, 5},
      {"room1f.x", {0, 0, 0}, 0, false, true, 5},
      {"room31.x", {0, 0, 0}, 0, false, false, 5},
      {"book.x", {-6, 4.15f, 0}, 0, true, true, 4},
      {"bucket.x", {15, -6.5f, -22}, 0, true, false, 5},
      {"chest2.x", {-15, -4, -20}, kHalfTurn, true, false, 5},
      {"ofen.x", {0, 0, 0}, 0, true, false, 5},
      {"schemel.x", {0, -5.5f, -6}, 0, true, true, 5},
      {"candle.x", {5.5f, 4.5f, 2}, 0, true, true, 4},
  });
  EXPECT_EQ(TextureName(RoomContent()[1]->Texture), "FLOOR.JPG");
  int images = 0;
  for (const TD3DImage* image : engine_->Images) images += image != nullptr;
  EXPECT_EQ(images, 4) << "the glow and three cobwebs";
  int flames = 0;
  for (const auto* system : engine_->ParticleSystems) flames += system != nullptr;
  EXPECT_EQ(flames, 1);
}

// The device decides the effects: without shaders (the null device's default) every effect is
// refused, the normal maps stay unset and "room31.x" takes its own dull material; with shaders
// 2.0 the maps are set and the beams keep the engine's default material.
TEST_F(RoomsTest, RefusedEffectsLeaveTheMapsOutAndGiveTheBeamsTheirMaterial) {
  for (bool shaders : {false, true}) {
    SCOPED_TRACE(shaders ? "shaders 2.0" : "no shaders");
    d3d9::ResetNullConfig();
    if (shaders) d3d9::NullConfig().SetShaderVersion(2, 0);
    Start(false);
    BuildScene(3, false);
    const std::vector<TD3DObject*> made = RoomContent();
    ASSERT_EQ(made.size(), 9u);
    const TD3DObject& beams = *made[2];
    EXPECT_EQ(beams.UseOwnMaterial, !shaders);
    if (!shaders) {
      EXPECT_FLOAT_EQ(beams.Material.Diffuse.r, 0.5f);
      EXPECT_FLOAT_EQ(beams.Material.Specular.g, 0.1f);
      EXPECT_FLOAT_EQ(beams.Material.Power, 100);
    } else {
      EXPECT_FLOAT_EQ(beams.Material.Power, DefaultObjectMaterial().Power);
    }
    EXPECT_EQ(TextureName(made[0]->Texture2), shaders ? "WALLN.JPG" : "");
    EXPECT_EQ(TextureName(made[1]->Texture2), shaders ? "FLOORN.JPG" : "");
    EXPECT_EQ(made[6]->Effects.size(), shaders ? 1u : 0u) << "the stove's per-pixel lighting";
    // The room's panelling keeps its picture either way and takes its map with the effect.
    CreateEnvironment(1, false);
    const TD3DObject& walls = *RoomContent()[0];
    EXPECT_EQ(TextureName(walls.Texture), "WALL0.JPG");
    EXPECT_EQ(TextureName(walls.Texture2), shaders ? "WALL0B.JPG" : "");
    Stop();
  }
}

TEST_F(RoomsTest, AnAnimatedSetMakesBothSidesSet2InTheRoomAndTheGarden) {
  BuildScene(9, false);
  for (uint8_t index : {1, 2}) {
    for (bool initial : {true, false}) {
      // Under the sanitizers the room's first build and the switch into the garden: each
      // environment's own rule and each way of applying it (kept for the new game, applied now)
      // still run once.
      if (korvane::test::UnderSanitizers && initial != (index == 1)) continue;
      SCOPED_TRACE(std::to_string(index) + (initial ? " initial" : " a switch"));
      ApplyBoardDesign(0, 4, 5, 2, false);  // an animated white set
      CreateEnvironment(index, initial);
      EXPECT_EQ(WhitePieceSet, initial ? 5 : 2);
      EXPECT_EQ(BlackPieceSet, 2);
      ApplyBoardDesign(0, 4, 2, 7, false);  // an animated black set
      CreateEnvironment(index, initial);
      EXPECT_EQ(BlackPieceSet, initial ? 7 : 2);
    }
  }
}

// ---- The fitting of the generated models

// The height where a vertical ray through (x, z) meets Object, or NaN.
float TopAt(TD3DObject& object, float x, float z) {
  float u = 0, v = 0, distance = 0;
  D3DXVECTOR3 hit;
  if (!object.Intersect(D3DXVECTOR3(x, 200, z), D3DXVECTOR3(x, -200, z), u, v, distance, hit, true, true))
    return std::nanf("");
  return hit.y;
}

TD3DObject& ObjectAt(int32_t index) { return *TheEngine->Objects[std::size_t(index)]; }

void ExpectBaseOnTable() {
  ASSERT_GE(BoardBase, 0);
  ASSERT_GE(TableObject, 0);
  TD3DObject& base = ObjectAt(BoardBase);
  D3DXVECTOR3 p;
  base.GetPosition(p);
  const float top = TopAt(ObjectAt(TableObject), p.x, p.z);
  EXPECT_NEAR(base.WorldBox.MinY, top, 0.02f) << "the board base rests on the table";
  // The table is wider than the base on every side.
  const TBoundingBox& t = ObjectAt(TableObject).WorldBox;
  EXPECT_LT(t.MinX, base.WorldBox.MinX);
  EXPECT_GT(t.MaxX, base.WorldBox.MaxX);
  EXPECT_LT(t.MinZ, base.WorldBox.MinZ);
  EXPECT_GT(t.MaxZ, base.WorldBox.MaxZ);
}

TEST_F(RoomsTest, TheBoardBaseRestsOnEachTable) {
  // The room keeps every table design 0 to 5; the garden, the kitchen and the vault force theirs.
  // Under the sanitizers the first and the last design: the fit is one path for every table.
  for (int8_t design = 0; design <= 5; ++design) {
    if (korvane::test::UnderSanitizers && design != 0 && design != 5) continue;
    SCOPED_TRACE("room, design " + std::to_string(design));
    DesignIndex = design;
    BuildScene(1, false);
    ExpectBaseOnTable();
    if (design != 5) Stop();
  }
  // Switched to from the last room: a switch applies the environment's own design at once.
  for (uint8_t index : {2, 3, 6}) {
    SCOPED_TRACE(int(index));
    CreateEnvironment(index, false);
    ExpectBaseOnTable();
  }
}

TEST_F(RoomsTest, TheRoomsFurnitureAndTablesStandOnTheFloor) {
  BuildScene(1, false);
  std::vector<TD3DObject*> made = RoomContent();
  const float floor = made[14]->WorldBox.MaxY;  // "room1f.x"
  EXPECT_NEAR(floor, -10, 0.01f);
  EXPECT_NEAR(ObjectAt(TableObject).WorldBox.MinY, floor, 0.02f);
  for (std::size_t i = 1; i <= 10; ++i)
    EXPECT_NEAR(made[i]->WorldBox.MinY, floor, 0.02f) << made[i]->ModelName;
  // The room holds the table and its furniture.
  const TBoundingBox& room = made[0]->WorldBox;
  for (std::size_t i = 1; i <= 10; ++i) {
    const TBoundingBox& b = made[i]->WorldBox;
    EXPECT_TRUE(b.MinX >= room.MinX && b.MaxX <= room.MaxX && b.MinZ >= room.MinZ && b.MaxZ <= room.MaxZ)
        << made[i]->ModelName;
  }

  CreateEnvironment(3, false);
  made = RoomContent();
  EXPECT_NEAR(made[1]->WorldBox.MaxY, -10, 0.01f) << "the same floor";
  EXPECT_NEAR(ObjectAt(TableObject).WorldBox.MinY, -10, 0.02f);
  for (std::size_t i : {4u, 5u, 6u, 7u}) EXPECT_NEAR(made[i]->WorldBox.MinY, -10, 0.02f) << made[i]->ModelName;
  // The book and the candle lie on the table.
  const float top = TopAt(ObjectAt(TableObject), -6, 0.2f);
  EXPECT_NEAR(made[3]->WorldBox.MinY, top, 0.02f);
  EXPECT_NEAR(made[8]->WorldBox.MinY, TopAt(ObjectAt(TableObject), 5.5f, 2), 0.02f);
  // The wick's tip just under the flame's point (5.51, 5.45, 2.0).
  const TBoundingBox& candle = made[8]->WorldBox;
  EXPECT_LE(candle.MaxY, 5.45f);
  EXPECT_GE(candle.MaxY, 5.35f);
  EXPECT_NEAR((candle.MinX + candle.MaxX) / 2, 5.51f, 0.05f);
  EXPECT_NEAR((candle.MinZ + candle.MaxZ) / 2, 2.0f, 0.05f);
}

// The start view rises from the reset's eye (above the board's centre, at the near end of the
// world bounds) until a click finds every piece; the kitchen's beams and shelves take no click,
// so wherever the eye stops on that rise up to the camera's reach none of them may stand between
// it and a square of the board.
TEST_F(RoomsTest, NoBeamOfTheKitchenHidesTheBoardFromTheRiseOfTheStartView) {
  BuildScene(3, false);
  TD3DObject& beams = *RoomContent()[2];
  ASSERT_EQ(beams.ModelName, "room31.x");
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  const TBoundingBox& box = board.WorldBox;
  const float x = (box.MinX + box.MaxX) / 2, z = (box.MinZ + box.MaxZ) / 2 + engine::WorldBounds.MinZ;
  int hidden = 0;
  float firstHeight = 0;
  for (float y = 10; y <= engine::WorldBounds.MaxY; y += 0.5f)
    for (int column = 0; column < 8; ++column)
      for (int row = 0; row < 8; ++row) {
        const D3DXVECTOR3 eye(x, y, z), square = board.GetCellPoint(TPos{column, row}, 1);
        float u = 0, v = 0, distance = 0;
        D3DXVECTOR3 hit;
        if (beams.Intersect(eye, square, u, v, distance, hit, true, true) &&
            distance < VecLength(VecSub(square, eye)) && hidden++ == 0)
          firstHeight = y;
      }
  EXPECT_EQ(hidden, 0) << "squares hidden, the first with the eye at height " << firstHeight;
}

TEST_F(RoomsTest, TheGardensPlantsTreesAndTableStandOnTheValleyFloor) {
  BuildScene(2, false);
  const std::vector<TD3DObject*> made = RoomContent();
  TD3DObject& ground = *made[0];
  int items = 0;
  for (const TD3DImage* image : engine_->Images) {
    if (!image) continue;
    if (const auto* field = dynamic_cast<const TImageArray*>(image)) {
      for (const TImageItem& item : field->Items) {
        EXPECT_NEAR(item.Position.y, TopAt(ground, item.Position.x, item.Position.z), 0.01f);
        ++items;
      }
    } else {
      EXPECT_NEAR(image->Position.y, TopAt(ground, image->Position.x, image->Position.z), 0.01f) << "a tree";
    }
  }
  EXPECT_EQ(items, 180);
  for (std::size_t i = 9; i < made.size(); ++i) {
    D3DXVECTOR3 p;
    made[i]->GetPosition(p);
    const float g = TopAt(ground, p.x, p.z);
    EXPECT_LE(made[i]->WorldBox.MinY, g) << "tree " << i;
    EXPECT_GE(made[i]->WorldBox.MinY, g - 0.6f) << "tree " << i;
  }
  // The table's feet, the chairs' and the bench's on the ground.
  for (int32_t index : {TableObject}) EXPECT_NEAR(ObjectAt(index).WorldBox.MinY, TopAt(ground, 20, 3), 0.02f);
  for (std::size_t i : {1u, 2u, 3u}) {
    EXPECT_LE(made[i]->WorldBox.MinY, -6) << made[i]->ModelName;
    EXPECT_GE(made[i]->WorldBox.MinY, -6.5f) << made[i]->ModelName;
  }
}

// ---- The kitchen's physics: the table's box holds a knocked piece, the candle (a static box of
// group 4) stops one.

TFigur* PieceAt(TPos square) {
  for (auto& f : Figures)
    if (f && f->GetSquare() == square) return f.get();
  return nullptr;
}

void Settle(TFigur* f, double seconds) {
  PhysicsStepSize = 1.0f / 60;
  for (int i = 0; i < int(seconds * 60); ++i) {
    UpdateODEWorld();
    TheEngine->FrameTime = 1.0 / 60;
    f->Update();
  }
}

TEST_F(RoomsTest, InTheKitchenPiecesLandOnTheTableAndBumpIntoTheCandle) {
  PhysicsOn = 1;
  BuildScene(3, false);
  CreatePhysics();
  const float top = ObjectAt(TableObject).WorldBox.MaxY;
  // The rook on the corner square (7, 7), knocked off the board's edge: it stays on the table.
  TFigur* rook = PieceAt({7, 7});
  ASSERT_NE(rook, nullptr);
  ASSERT_NE(rook->Body, nullptr);
  const float edge = ObjectAt(BoardBase).WorldBox.MinZ;
  ASSERT_LT(rook->Position.z, edge + 1);
  dBodySetLinearVel(rook->Body, 0, 0, -2.5);
  Settle(rook, 6.0);
  EXPECT_LT(rook->Position.z, edge) << "off the board";
  dReal box[6];
  dGeomGetAABB(rook->Geom, box);
  EXPECT_NEAR(float(box[2]), top, 0.1) << "its box lies on the table, not on the floor";
  // The other rook of that file, put on the board's edge beside the candle and pushed towards it.
  TFigur* pushed = PieceAt({7, 0});
  ASSERT_NE(pushed, nullptr);
  pushed->SetPosition(D3DXVECTOR3(4.1f, pushed->Position.y, 2.0f));
  dBodyEnable(pushed->Body);
  dBodySetLinearVel(pushed->Body, 4, 0, 0);
  Settle(pushed, 4.0);
  const TBoundingBox& candle = RoomContent()[8]->WorldBox;
  EXPECT_LT(pushed->Position.x, candle.MinX + 0.1f) << "stopped by the candle";
  dGeomGetAABB(pushed->Geom, box);
  EXPECT_GT(float(box[2]), top - 0.1f);
}

}  // namespace
}  // namespace korvane::game3d::testing
