// The environment builder: what each build makes and leaves, the parameters of the indices,
// and a complete teardown when the environment changes.
#include <cmath>

#include "effects/text3d.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::game3d::testing {
namespace {

using EnvironmentTest = SceneTest;

// Whether slot Index of Kind's list still holds the object logged with Identity.
bool StillThere(const TLoggedObject& o) {
  const TEngine& e = *TheEngine;
  auto in = [&](const auto& list) { return std::size_t(o.Index) < list.size() && list[std::size_t(o.Index)]; };
  bool held = false;
  switch (o.Kind) {
    case KindObject: held = in(e.Objects); break;
    case KindMD2Object: held = in(e.MD2Objects); break;
    case KindSprite: held = in(e.Sprites); break;
    case KindImage: held = in(e.Images); break;
    case KindText3D: held = in(e.Texts3D); break;
    case KindTerrain: held = in(e.Terrains); break;
    case KindBox: held = in(e.Boxes); break;
    case KindParticleSystem: held = in(e.ParticleSystems); break;
    case KindSound: held = in(e.Sounds); break;
    case KindBackground: held = e.Background != nullptr; break;
    case KindSkyBox: held = e.SkyBox != nullptr; break;
    case KindSkyDome: held = e.SkyDome != nullptr; break;
    default: held = true; break;
  }
  return held && e.SlotIdentity(o.Kind, o.Index) == o.Identity;
}

int Group(uint8_t group) {
  int n = 0;
  for (const TD3DObject* o : TheEngine->Objects) n += o && o->Group == group;
  return n;
}

TEST_F(EnvironmentTest, Environment0IsTheBoardAloneWithItsOwnDesign) {
  BuildScene(9, false);
  const TLightSource light = engine_->LightSources[0];
  CreateEnvironment(0, false);
  EXPECT_EQ(Count(engine_->Terrains), 1);
  EXPECT_EQ(Count(engine_->Texts3D), 32);
  EXPECT_EQ(Group(5), 1) << "the board base only";
  EXPECT_EQ(Group(2), 0) << "no table";
  EXPECT_GE(BoardBase, 0);
  EXPECT_EQ(TableObject, -1);
  EXPECT_EQ(engine_->CameraMode, 1);
  ASSERT_EQ(engine_->LightSources.size(), 1u);
  EXPECT_EQ(engine_->LightSources[0].Position.x, light.Position.x) << "the light record is kept";
  EXPECT_EQ(DesignIndex, 5);
  EXPECT_EQ(MaterialIndex, 6);
  EXPECT_EQ(WhitePieceSet, 2);
  EXPECT_EQ(BlackPieceSet, 2);
  EXPECT_EQ(AmbientLevel, 100);
  EXPECT_EQ(AmbientMinimum, 50);
}

TEST_F(EnvironmentTest, Environment9IsThePlainBoardUnderItsLight) {
  BuildScene(9, false);
  ASSERT_EQ(engine_->LightSources.size(), 1u);
  const TLightSource& light = engine_->LightSources[0];
  EXPECT_EQ(light.Position.x, -1.0f);
  EXPECT_EQ(light.Position.y, 5.0f);
  EXPECT_EQ(light.Position.z, 0.5f);
  EXPECT_EQ(light.BaseRadius, 13.0f);
  EXPECT_EQ(light.MinRadius, 8.0f);
  EXPECT_EQ(light.Type, 1);
  EXPECT_EQ(light.On, 1);
  EXPECT_EQ(light.Specular.r, 1.0f);
  EXPECT_EQ(AmbientLevel, 150);
  EXPECT_EQ(AmbientMinimum, 80);
  EXPECT_EQ(engine_->BackgroundColor, 0xFF000000u);
  EXPECT_EQ(Group(5), 1);
  EXPECT_EQ(Group(2), 0);
  // An index above 9 is the plain board too.
  CreateEnvironment(12, false);
  EXPECT_EQ(Environment, 12);
  EXPECT_EQ(AmbientMinimum, 80);
  EXPECT_EQ(Group(5), 1);
}

TEST_F(EnvironmentTest, LabelsExistButHideWithoutCoordinates) {
  ShowCoordinates = 0;
  BuildScene(9, false);
  int hidden = 0, letters = 0;
  for (const TD2DText* t : engine_->Texts3D)
    if (t) {
      hidden += !t->Visible;
      letters += t->Text >= "A" && t->Text <= "H";
    }
  EXPECT_EQ(hidden, 32);
  EXPECT_EQ(letters, 16);
}

TEST_F(EnvironmentTest, TheWorldBoundsReachAsFarOnEverySide) {
  BuildScene(9, false);
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  const TBoundingBox& box = board.WorldBox;
  const float cx = board.Origin.x + (box.MaxX - box.MinX) / 2, cz = board.Origin.z + (box.MaxZ - box.MinZ) / 2;
  const float reach = 25 * std::sqrt(0.2f / 0.15f);  // board scale 0.2
  EXPECT_NEAR(WorldBounds.MaxX - cx, reach, 1e-3);
  EXPECT_NEAR(cx - WorldBounds.MinX, reach, 1e-3);
  EXPECT_NEAR(WorldBounds.MaxZ - cz, reach, 1e-3) << "Black's side as wide as White's";
  EXPECT_NEAR(cz - WorldBounds.MinZ, reach, 1e-3);
  EXPECT_EQ(WorldBounds.MinY, 0.2f);
  EXPECT_EQ(WorldBounds.MaxY, 30.0f);
  EXPECT_EQ(engine_->CameraTarget.x, cx);
  // Environment 7 has bounds of its own.
  CreateEnvironment(7, false);
  EXPECT_EQ(WorldBounds.MaxX, 16.5f);
  EXPECT_EQ(WorldBounds.MaxY, 10.0f);
}

TEST_F(EnvironmentTest, AFirstBuildLeavesTheDesignToTheNewGame) {
  DesignIndex = 0;
  Start(false);
  CreateEnvironment(3, true);  // design 7, sets 7 / 5
  EXPECT_EQ(DesignIndex, 0);
  EXPECT_EQ(WhitePieceSet, 2);
  ASSERT_GE(BoardBase, 0);
  EXPECT_EQ(engine_->Objects[std::size_t(BoardBase)]->ModelName, "brett2.x") << "the base is design 7's";
}

TEST_F(EnvironmentTest, Environment1KeepsOnlyTheTableDesigns) {
  BuildScene(9, false);
  const struct {
    int8_t before, after;
  } cases[] = {{0, 0}, {3, 3}, {5, 5}, {6, 0}, {9, 0}};
  for (const auto& c : cases) {
    // Under the sanitizers the last design kept and the first one dropped: one rule for all.
    if (korvane::test::UnderSanitizers && c.before != 5 && c.before != 6) continue;
    if (&c != &cases[0]) CreateEnvironment(9, false);  // the first case starts from the build
    ApplyBoardDesign(c.before, 4, 2, 2, false);
    CreateEnvironment(1, false);
    EXPECT_EQ(DesignIndex, c.after) << int(c.before);
    EXPECT_EQ(MaterialIndex, 4);
  }
}

TEST_F(EnvironmentTest, SwitchingLeavesNothingOfTheBuildBefore) {
  BuildScene(9, false);
  auto logged = [this] { return engine_->LoggedObjects; };
  // The second round switches from builds that were themselves switched to; under the sanitizers
  // the first round's switches, one into each environment, take every path.
  for (int round = 0; round < (korvane::test::UnderSanitizers ? 1 : 2); ++round)
    for (uint8_t index = 0; index <= 9; ++index) {
      const TLoggedObjects before = logged();
      ASSERT_FALSE(before.empty());
      // A fire the game lit after the build, outside the object log.
      EnvParticles[1] = engine_->CreateParticleEffect(D3DVECTOR{0, 1, 0}, 1, 0, nullptr, 1);
      const int32_t fire = EnvParticles[1];
      ASSERT_GE(fire, 0);
      const TLoggedObject fireEntry{fire, KindParticleSystem, engine_->SlotIdentity(KindParticleSystem, fire)};
      CreateEnvironment(index, false);
      for (const TLoggedObject& o : before)
        EXPECT_FALSE(StillThere(o))
            << "kind " << int(o.Kind) << " slot " << o.Index << " left by the build before " << int(index);
      EXPECT_FALSE(StillThere(fireEntry)) << "the fire lit after the build before " << int(index);
      // The vaults light their own fires at White's end (the new game: White to move).
      if (index == 6 || index == 7)
        EXPECT_NE(engine_->ParticleSystems[std::size_t(EnvParticles[1])], nullptr);
      else
        EXPECT_EQ(EnvParticles[1], -1);
      EXPECT_EQ(Count(engine_->Terrains), index == 4 ? 2 : 1) << "the board, and the planet's ground";
      EXPECT_EQ(Count(engine_->Texts3D), 32);
    }
}

TEST_F(EnvironmentTest, EachEnvironmentHasItsCheckSound) {
  Start();
  ASSERT_NE(engine_->DirectSound, nullptr);
  BuildScene(9);
  const int expected[10] = {0, 0, 3, 0, 1, 1, 2, 2, 4, 0};
  for (uint8_t index = 0; index <= 9; ++index) {
    // Under the sanitizers each check sound once (0, 2, 4, 6, 8): the choice is one expression,
    // and every environment's build runs there in SwitchingLeavesNothingOfTheBuildBefore.
    if (korvane::test::UnderSanitizers && index % 2 != 0) continue;
    CreateEnvironment(index, false);
    EXPECT_EQ(CheckSound, CheckSounds[std::size_t(expected[index])]) << int(index);
    EXPECT_GE(CheckSound, 0);
  }
  EXPECT_NE(CheckSounds[0], CheckSounds[1]);
}

}  // namespace
}  // namespace korvane::game3d::testing
