// The older game's piece sets on the null device with the generated models, skins and sounds:
// the figures' render objects and turns before and after a set is chosen, the creatures' sounds
// shared by name, their sound modes, attack loops and move speeds, and the data tables' rows.
#include <map>
#include <numbers>
#include <vector>

#include "d3d8/particles.h"
#include "d3d8/piece_tables.h"
#include "d3d8/sound.h"
#include "tests/d3d8/table_fixture.h"

namespace korvane::d3d8 {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

using OlderPieceSetTest = OlderTableTest;

int32_t Count(const auto& list) {
  int32_t n = 0;
  for (const auto* entry : list) n += entry != nullptr;
  return n;
}

TEST_F(OlderPieceSetTest, FiguresTurnToTheirSidesAndGetRenderObjectsOnlyOnceASetIsChosen) {
  TEngine& e = BuildScene();
  ASSERT_EQ(Figures.size(), 32u);
  EXPECT_EQ(Count(e.Objects), 3) << "only the table, the board body and the top";
  EXPECT_EQ(Count(e.MD2Objects), 0);
  EXPECT_TRUE(IsStaticPieceSet()) << "no set chosen yet counts as static";
  for (const auto& f : Figures) {
    EXPECT_FLOAT_EQ(f->Rotation.y, f->GetColor() == 1 ? Pi : 0.0f);
    uint8_t kind = 0;
    EXPECT_EQ(f->GetModel(kind), -1);
    EXPECT_EQ(kind, FigureModelNone);
  }

  Apply(0, 5);  // "Fantasy (animiert)"
  EXPECT_EQ(CurrentPieceSet, 6);
  EXPECT_FALSE(IsStaticPieceSet());
  EXPECT_EQ(Count(e.MD2Objects), 32);
  EXPECT_EQ(Count(e.MD2Files), 6) << "one model per kind, shared by both colours";
  for (const auto& f : Figures) EXPECT_FLOAT_EQ(f->Rotation.y, f->GetColor() == 1 ? -Pi / 2 : Pi / 2);
  // Each colour's goblins wear their own skin.
  std::map<std::string, int> skins;
  for (const TD3DMD2File* m : e.MD2Objects)
    if (m && m->Model == e.FindMD2File("goblin.md2")) ++skins[TextureName(m->Texture)];
  EXPECT_EQ(skins, (std::map<std::string, int>{{"md2goblinb.jpg", 8}, {"md2goblinw.jpg", 8}}));

  Apply(0, 2);  // "Klassisch III": static again, White turned to face Black
  EXPECT_EQ(Count(e.MD2Objects), 0);
  EXPECT_EQ(Count(e.Objects), 3 + 32 + 1) << "and the table-and-board mirror's model";
  for (const auto& f : Figures) EXPECT_FLOAT_EQ(f->Rotation.y, f->GetColor() == 1 ? Pi : 0.0f);
  std::map<uint8_t, int> groups;
  for (const TD3DObject* o : e.Objects)
    if (o) ++groups[o->Group];
  EXPECT_EQ(groups, (std::map<uint8_t, int>{{0, 16}, {1, 16}, {2, 4}})) << "White 0, Black 1, the scene 2";
}

// What each deletion of a switch saw: the kind deleted, whether the physics world was down and
// whether a model of the new set was loaded yet.
struct TDeletion {
  uint8_t kind;
  bool physicsDown;
  bool newModelLoaded;
};
std::vector<TDeletion>* gDeletions = nullptr;

TEST_F(OlderPieceSetTest, ASwitchFreesTheOldCreaturesThenMakesTheNewOnesInsideAPhysicsRebuild) {
  TEngine& e = BuildScene();
  // A table is chosen (item 3), so the set brings its podiums, fires and fire sound; the board
  // mirror has no model of its own to delete.
  DefaultHost().buttons[std::size_t(TButton::btMirrorTisch)] = false;
  Apply(0, 5);  // "Fantasy (animiert)"
  ASSERT_EQ(Decorations.size(), 9u);
  ASSERT_NE(World, nullptr);
  const uint32_t generation = PhysicsGeneration();
  std::vector<TDeletion> deletions;
  gDeletions = &deletions;
  e.OnDeleteObject = [](uint8_t kind) {
    gDeletions->push_back({kind, World == nullptr, TheEngine->FindMD2File("avatar.md2") >= 0});
  };

  Apply(0, 6);  // "Medieval (animiert)"
  e.OnDeleteObject = nullptr;
  int models = 0, instances = 0;
  for (const TDeletion& d : deletions) {
    EXPECT_TRUE(d.physicsDown);
    EXPECT_FALSE(d.newModelLoaded);
    models += d.kind == KindMD2File;
    instances += d.kind == KindMD2Object;
  }
  EXPECT_EQ(models, 6) << "each shared model freed once, with the first figure holding it";
  EXPECT_EQ(instances, 32);
  // Then the decorations: the four podiums after their shared model, the fires, the sound.
  ASSERT_EQ(int32_t(deletions.size()), 38 + 10);
  std::vector<uint8_t> decorations;
  for (std::size_t i = 38; i < deletions.size(); ++i) decorations.push_back(deletions[i].kind);
  EXPECT_EQ(decorations, (std::vector<uint8_t>{KindXFile, KindObject, KindObject, KindObject, KindObject,
                                               KindParticleSystem, KindParticleSystem, KindParticleSystem,
                                               KindParticleSystem, KindSound}));
  EXPECT_EQ(Decorations.size(), 10u) << "the flags of the new set";
  Decorations.clear();
  EXPECT_EQ(e.FindMD2File("goblin.md2"), -1);
  EXPECT_EQ(Count(e.MD2Objects), 32);
  EXPECT_EQ(Count(e.MD2Files), 6);
  // The world was made once more, after the creatures: every body is sized to its new model.
  EXPECT_EQ(PhysicsGeneration(), generation + 1);
  for (const auto& f : Figures) {
    ASSERT_NE(f->Geom, nullptr);
    dVector3 lengths;
    dGeomBoxGetLengths(f->Geom, lengths);
    EXPECT_NEAR(lengths[1], f->GetExtents().y, 1e-4) << f->Name;
    EXPECT_GT(lengths[1], 0.05);
  }
}

TEST_F(OlderPieceSetTest, APromotedPawnTakesTheQueensCreatureAndStaysAQueenAcrossASwitch) {
  TEngine& e = BuildScene();
  Apply(0, 8);  // "Horror (animiert)": the pig plays its own frames
  TFigur& pawn = FigureOf(FigPawn, 1);
  ASSERT_EQ(pawn.AnimFrames[StateWalk], (std::array<int32_t, 2>{0, 12}));
  pawn.SetKind(FigQueen, true);
  EXPECT_EQ(pawn.GetKind(), FigQueen);
  EXPECT_EQ(pawn.Name, "Queen");
  const TD3DMD2File& instance = *e.MD2Objects[std::size_t(pawn.MD2Index)];
  EXPECT_EQ(instance.Model, e.FindMD2File("witch.md2"));
  EXPECT_EQ(instance.Texture, e.FindTexture("md2witchw.jpg"));
  EXPECT_FLOAT_EQ(instance.BaseScale.x, 0.014f);
  EXPECT_EQ(pawn.WalkSound, e.FindSound("witchm.wav"));
  EXPECT_EQ(pawn.DieSound, e.FindSound("witchd.wav"));
  EXPECT_EQ(pawn.WalkSoundMode, WalkSoundOnce);
  EXPECT_EQ(pawn.AnimFrames[StateWalk], (std::array<int32_t, 2>{10, 15})) << "the queen's default frames";
  EXPECT_FLOAT_EQ(pawn.AnimSpeed, 8.0f);

  // Without the model only the name and the kind change.
  TFigur& other = FigureOf(FigPawn, -1);
  const int32_t model = e.MD2Objects[std::size_t(other.MD2Index)]->Model;
  other.SetKind(FigRook, false);
  EXPECT_EQ(other.Name, "Rook");
  EXPECT_EQ(e.MD2Objects[std::size_t(other.MD2Index)]->Model, model);
  EXPECT_TRUE(other.Attachments.empty());

  const int32_t index = pawn.Index;
  Apply(0, 5);  // "Fantasy (animiert)"
  EXPECT_EQ(Figures[std::size_t(index)]->GetKind(), FigQueen);
  EXPECT_EQ(e.MD2Objects[std::size_t(Figures[std::size_t(index)]->MD2Index)]->Model, e.FindMD2File("hydra.md2"));
  Apply(0, 0);  // a static set: the queen's .x model
  EXPECT_EQ(e.Objects[std::size_t(Figures[std::size_t(index)]->ObjectIndex)]->Model, e.FindXFile("dame0.x"));
}

TEST_F(OlderPieceSetTest, TheHorrorRooksSwarmIsMadeAgainWithEverySetUp) {
  TEngine& e = BuildScene();
  Apply(0, 8);
  TFigur& rook = FigureOf(FigRook, -1);
  ASSERT_EQ(rook.Attachments.size(), 1u);
  const TAttachment first = rook.Attachments[0];
  EXPECT_EQ(first.Name, "p1");
  EXPECT_EQ(first.Kind, KindParticleSystem);
  EXPECT_TRUE(first.Follow);
  EXPECT_FLOAT_EQ(first.Offset.y, 0.4f);
  ASSERT_TRUE(IsValidIndex(e.ParticleSystems, first.Index));

  SetupFigureModel(rook.Index, FigRook);
  ASSERT_EQ(rook.Attachments.size(), 1u) << "the reset took the old swarm away";
  EXPECT_NE(rook.Attachments[0].Index, first.Index);
  EXPECT_TRUE(e.ParticleSystems[std::size_t(first.Index)]->Finished);
  EXPECT_FALSE(e.ParticleSystems[std::size_t(rook.Attachments[0].Index)]->Finished);
  EXPECT_TRUE(FigureOf(FigBishop, -1).Attachments.empty());
}

TEST_F(OlderPieceSetTest, EverySoundFileIsLoadedOnceHoweverManyCreaturesUseIt) {
  TEngine& e = BuildScene();
  ASSERT_NE(e.DirectSound, nullptr) << "the tests run with a silent sound device";
  Apply(0, 6);  // "Medieval (animiert)": pawn, queen and king walk with "avatarm.wav"
  std::map<std::string, int> loaded;
  for (const TD3DSound* s : e.Sounds)
    if (s) ++loaded[s->Name];
  for (const auto& [name, count] : loaded) EXPECT_EQ(count, 1) << name;
  const int32_t avatar = e.FindSound("avatarm.wav");
  ASSERT_GE(avatar, 0);
  EXPECT_EQ(FigureOf(FigPawn, 1).WalkSound, avatar);
  EXPECT_EQ(FigureOf(FigQueen, -1).WalkSound, avatar);
  EXPECT_EQ(FigureOf(FigKing, 1).WalkSound, avatar);
  EXPECT_EQ(FigureOf(FigKing, 1).DieSound, -1) << "the king has no death sound";
  EXPECT_EQ(FigureOf(FigKnight, 1).AttackSound, e.FindSound("avatara.wav"));
}

TEST_F(OlderPieceSetTest, SoundModesAttackLoopsAndMoveSpeedsFollowTheSetAndTheSlider) {
  BuildScene();
  DefaultHost().sliders[std::size_t(TSlider::pgAnimSpeed)] = 7;
  struct Case {
    int16_t item;  // piece-set item
    uint8_t kind;
    uint8_t soundMode;
    bool attackLoop;
    float moveSpeed;
  };
  const Case cases[] = {
      {7, FigPawn, WalkSoundLoop, true, 3.5f},     {7, FigKnight, WalkSoundLoop, false, 3.5f},
      {7, FigQueen, WalkSoundSteps, true, 3.5f},   {7, FigRook, WalkSoundSteps, false, 3.5f},
      {8, FigQueen, WalkSoundOnce, false, 3.5f},   {8, FigKing, WalkSoundOnce, false, 3.5f},
      {8, FigPawn, WalkSoundSteps, false, 3.5f},   {0, FigPawn, WalkSoundSteps, false, 7.0f},
      {4, FigQueen, WalkSoundSteps, false, 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << " kind " << int(c.kind));
    Apply(0, c.item);
    for (int32_t colour : {1, -1}) {
      const TFigur& f = FigureOf(c.kind, colour);
      EXPECT_EQ(f.WalkSoundMode, c.soundMode);
      EXPECT_EQ(f.AttackLoop != 0, c.attackLoop);
      EXPECT_FLOAT_EQ(f.MoveSpeed, c.moveSpeed);
    }
  }
}

TEST_F(OlderPieceSetTest, WithoutAReadyEngineNothingIsAddedOrSwitched) {
  EXPECT_EQ(AddFigure(FigPawn, 1, {0, 7}), -1);
  EXPECT_TRUE(Figures.empty());
  CurrentPieceSet = 6;
  EXPECT_FALSE(SwitchPieceSet());
  EXPECT_EQ(GetFigureModel(FigPawn), -1);
  EXPECT_EQ(GetFigureSkin(1, FigPawn), -1);
  EXPECT_FALSE(CreateFigures(0, FigPawn, 1)) << "no figure 0";
}

TEST_F(OlderPieceSetTest, LookUpsFindTheCurrentSetsLoadedModelsAndSkins) {
  TEngine& e = BuildScene();
  EXPECT_EQ(GetFigureModel(FigQueen), -1) << "set 0 has no models";
  Apply(0, 8);  // "Horror (animiert)"
  EXPECT_EQ(GetFigureModel(FigQueen), e.FindMD2File("witch.md2"));
  EXPECT_GE(GetFigureModel(FigQueen), 0);
  EXPECT_EQ(GetFigureSkin(1, FigQueen), e.FindTexture("md2witchw.jpg"));
  EXPECT_EQ(GetFigureSkin(-1, FigQueen), e.FindTexture("md2witchb.jpg"));
  EXPECT_GE(GetFigureSkin(-1, FigQueen), 0);
  EXPECT_EQ(GetFigureModel(0), -1);
  EXPECT_EQ(GetFigureModel(7), -1);
  Apply(0, 1);  // "Standard II"
  EXPECT_EQ(GetFigureModel(FigKnight), e.FindXFile("springer1.x"));
  EXPECT_GE(GetFigureModel(FigKnight), 0);
  EXPECT_EQ(GetFigureSkin(1, FigKnight), -1) << "static sets have no skins";
}

TEST(OlderPieceTables, RowsOfTheModelAndCreatureTables) {
  EXPECT_EQ(FigureModelFile(3, FigPawn), "bauer2.x");
  EXPECT_FLOAT_EQ(FigureLoadScale(3, FigPawn), 0.0022f);
  EXPECT_FLOAT_EQ(FigureLoadScale(5, FigKnight), 0.26f);
  EXPECT_FLOAT_EQ(FigureLoadScale(8, FigKnight), 1.0f);
  EXPECT_EQ(FigureModelFile(8, FigKnight), "slingshot.md2");
  EXPECT_EQ(FigureSkinFile(8, FigKnight, 1), FigureSkinFile(8, FigPawn, 1)) << "shared skins";
  EXPECT_EQ(FigureSkinFile(9, FigKing, -1), "md2belzebubb.jpg");
  for (uint8_t set : {0, 10, 255}) EXPECT_EQ(FigureModelFile(set, FigPawn), "") << int(set);
  EXPECT_EQ(FigureModelFile(1, 0), "");
  EXPECT_EQ(FigureSkinFile(2, FigPawn, 1), "");
  EXPECT_EQ(CreatureOf(5, FigPawn), nullptr);
  ASSERT_NE(CreatureOf(8, FigRook), nullptr);
  EXPECT_EQ(CreatureOf(8, FigRook)->AttackSound, nullptr);

  // Set 9's own frames: the pawn, the rook and the knight play their own, the queen the default
  // frames faster.
  const TOwnFrames* rook = OwnAnimFrames(9, FigRook);
  ASSERT_NE(rook, nullptr);
  EXPECT_TRUE(rook->HasFrames);
  EXPECT_EQ(rook->Ranges[4], (TFrameRange{0, 81})) << "state 7";
  EXPECT_EQ(rook->FirstMark, 2);
  const TOwnFrames* queen = OwnAnimFrames(9, FigQueen);
  ASSERT_NE(queen, nullptr);
  EXPECT_FALSE(queen->HasFrames);
  EXPECT_FLOAT_EQ(queen->AnimSpeed, 8.0f);
  EXPECT_EQ(OwnAnimFrames(9, FigBishop), nullptr);
  EXPECT_EQ(OwnAnimFrames(8, FigPawn), nullptr);
}

}  // namespace
}  // namespace korvane::d3d8
