// The piece on the 3D board: moves and their events, turning, sizes, squares, attachments,
// footfalls, the near radius of the fighting figures and the blink.
#include <cmath>
#include <vector>

#include "chess/hooks.h"
#include "effects/particles.h"
#include "game3d/scene_hooks.h"
#include "tests/game3d/figure_fixture.h"

namespace korvane::game3d::testing {
namespace {

// The near and arrive handlers are free functions with no test object to write to, so they report
// to this log in the namespace. It outlives a test, and FigureMoves therefore empties it in SetUp.
// The order of the entries is the order of the events.
struct Events {
  std::vector<std::string> log;
};
Events events;

void NoteNear(int32_t index, TPos) { events.log.push_back("near " + std::to_string(index)); }
// Notes the animation state at the moment of the event, which lets a test tell whether the piece
// went idle before or after its arrival was reported.
void NoteArrive(int32_t index, TPos) {
  TFigur* f = FigureAt(index);
  events.log.push_back("arrive " + std::to_string(index) + " state " + std::to_string(f->AnimState));
}

class FigureMoves : public FigureTest {
 protected:
  void SetUp() override {
    FigureTest::SetUp();
    events.log.clear();
  }
};

TEST_F(FigureMoves, ATargetNearerThanATenthArrivesAtOnceWithoutNearEvent) {
  TFigur* f = AddPiece({4, 6}, KindPawn);
  f->OnNearTarget = NoteNear;
  f->OnArrive = NoteArrive;
  // 0.05 from the target is under the limit of 0.1, so one frame ends the move, and the near event
  // is left out although the piece is inside the near radius as well.
  f->SetPosition(Cell({4, 5}) + D3DXVECTOR3(0.05f, 0, 0));
  f->MoveToSquare({4, 5}, true, 1.0f);
  Frame(0.01);
  EXPECT_FALSE(f->IsMoving());
  EXPECT_EQ(events.log, std::vector<std::string>{"arrive 0 state 0"});
  EXPECT_EQ(f->GetSquare(), (TPos{4, 5}));
}

// Two cells of 2 units make a way of 4. The first frame covers 10 * 0.1 = 1 unit and the second
// would cover 50, so the step has to be cut to what is left. One more short frame lets the arrival
// be noted.
TEST_F(FigureMoves, AnOvershootingStepEndsExactlyOnTheTarget) {
  TFigur* f = AddPiece({4, 6}, KindPawn);
  f->MoveToSquare({4, 4}, true, 10.0f);
  Frame(0.1);  // 1 unit of 4
  EXPECT_TRUE(f->IsMoving());
  Frame(5.0);  // far beyond
  const D3DXVECTOR3 target = Cell({4, 4});
  EXPECT_NEAR(f->Position.x, target.x, 1e-4);
  EXPECT_NEAR(f->Position.z, target.z, 1e-4);
  Frame(0.01);
  EXPECT_FALSE(f->IsMoving());
  EXPECT_EQ(f->GetSquare(), (TPos{4, 4}));
}

// At speed 2 a frame of 0.25 s covers 0.5 units, so the way of 19.8 takes about 40 frames; the
// limit of 200 merely stops a move that never ends. Pausing right after the near event shows that
// neither the pause nor going on sends it again, since the log must end with two entries.
TEST_F(FigureMoves, TheNearEventFiresOnceInTheFirstFrameWithinItsRadiusAcrossAPause) {
  Animated = 1;
  TFigur* f = AddPiece({0, 7}, KindBishop, true, 5);  // bishop of set 5: radius 5.0
  f->OnNearTarget = NoteNear;
  f->OnArrive = NoteArrive;
  f->MoveToSquare({7, 0}, true, 2.0f);  // about 19.8 units away
  EXPECT_FLOAT_EQ(f->MoveBlock.NearRadius, 5.0f);
  const D3DXVECTOR3 target = Cell({7, 0});
  int firstWithin = -1;
  for (int frame = 0; frame < 200 && f->IsMoving(); ++frame) {
    const bool before = events.log.size() == 1;
    Frame(0.25);
    const float d = std::hypot(f->Position.x - target.x, f->Position.z - target.z);
    if (firstWithin < 0 && events.log.size() == 1) {
      firstWithin = frame;
      EXPECT_FALSE(before);
      // The distance is measured after the frame has moved the piece, so one step of 0.5 is
      // allowed on top of the radius.
      EXPECT_LE(d, 5.0f + 0.5f + 1e-3f);  // within the radius before this frame's step
      f->SetPaused(true);
      Frame(0.25);
      Frame(0.25);
      f->SetPaused(false);
    }
  }
  ASSERT_EQ(events.log.size(), 2u);
  EXPECT_EQ(events.log[0], "near 0");
  // The arrival is reported while still walking; the piece stands idle after it.
  EXPECT_EQ(events.log[1], "arrive 0 state 2");
  EXPECT_EQ(f->AnimState, 0);
}

// MoveToSquare picks the radius from kind and set, so no frame needs to run. It is 5 for the
// bishops of sets 5, 7 and 8 and the rook of set 8, 2 for the queen of set 6, and 0.5 for the
// other pairs listed.
TEST_F(FigureMoves, TheNearRadiusOfTheFightingFigures) {
  struct Case {
    uint8_t kind, set;
    float radius;
  };
  const Case cases[] = {{KindBishop, 5, 5.0f}, {KindBishop, 6, 0.5f}, {KindBishop, 7, 5.0f},
                        {KindBishop, 8, 5.0f}, {KindRook, 8, 5.0f},   {KindRook, 7, 0.5f},
                        {KindQueen, 6, 2.0f},  {KindQueen, 5, 0.5f},  {KindKnight, 8, 0.5f},
                        {KindPawn, 5, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.kind) << " of set " << int(c.set));
    TFigur* f = AddPiece({3, 3}, c.kind, true, c.set);
    f->MoveToSquare({3, 0}, true, 1.0f);
    EXPECT_FLOAT_EQ(f->MoveBlock.NearRadius, c.radius);
  }
  // A .x piece keeps the plain radius whatever its set.
  TFigur* x = AddPiece({2, 2}, KindBishop, false, 5);
  x->MoveToSquare({2, 0}, true, 1.0f);
  EXPECT_FLOAT_EQ(x->MoveBlock.NearRadius, 0.5f);
}

// Five frames of 0.2 s at speed 2 cover 2 units of about 11.7, so the piece is still on its way
// when its yaw and state are checked.
TEST_F(FigureMoves, AnXPieceNeverTurnsAndStaysInStateZero) {
  TFigur* f = AddPiece({0, 0}, KindRook);
  f->SetRotation(D3DXVECTOR3(0, 0.3f, 0));
  f->MoveToSquare({5, 3}, true, 2.0f);
  for (int i = 0; i < 5; ++i) Frame(0.2);
  EXPECT_TRUE(f->IsMoving());
  EXPECT_FLOAT_EQ(f->Rotation.y, 0.3f);
  EXPECT_EQ(f->AnimState, 0);
}

// Yaw 0 faces along +x, so the figure has to leave its rest yaw of 1.0 in the first frame and
// return to it on arrival. The way of 8 units at speed 4 takes about 20 frames; 40 is the limit.
TEST_F(FigureMoves, AnMD2FigureTurnsTowardItsWayAndBackWhenItArrives) {
  TFigur* f = AddPiece({0, 4}, KindPawn, true, 5);
  f->SetRotation(D3DXVECTOR3(0, 1.0f, 0));
  f->Reset();  // the rest rotation is the current one
  f->MoveToSquare({4, 4}, true, 4.0f);  // along +x
  Frame(0.1);
  EXPECT_NEAR(f->Rotation.y, 0.0f, 1e-4);
  EXPECT_EQ(f->AnimState, 2);
  for (int i = 0; i < 40 && f->IsMoving(); ++i) Frame(0.1);
  EXPECT_NEAR(f->Rotation.y, 1.0f, 1e-5);
}

TEST_F(FigureTest, SizesSquaresAndTheResetThatLeavesNoHalfSizedPiece) {
  TFigur* f = AddPiece({2, 2}, KindQueen);
  TRenderobject* model = f->ModelObject();
  const D3DXVECTOR3 base = model->Scale;
  f->SetSize(1.005f);  // within 0.01: nothing
  EXPECT_EQ(model->Scale, base);
  f->SetSize(0.5f);
  EXPECT_NEAR(model->Scale.x, base.x * 0.5f, 1e-6);
  // SetSize skips a change smaller than 0.01. If Reset put the size back to 1 but not the model's
  // scale, the next SetSize(1) would do nothing and the piece would stay at half size.
  f->Reset();
  f->SetSize(1.0f);
  EXPECT_NEAR(model->Scale.x, base.x, 1e-6) << "the reset brought the base scale back";

  const D3DXVECTOR3 at = f->Position;
  // Taking a piece off the board changes its square but not its position, and LastSquare keeps the
  // square it came from.
  f->SetSquare({-1, -1});
  EXPECT_EQ(f->GetSquare(), (TPos{-1, -1}));
  EXPECT_EQ(f->LastSquare, (TPos{2, 2}));
  EXPECT_EQ(f->Position, at);
}

// Kind 10 marks an attached particle system. Removing "P0" must take both "p0" systems whatever
// the case of the name, and leave "p1" and the kind 3 attachment that is itself called "P0".
TEST_F(FigureTest, RemovingAttachmentsByNameIgnoresCaseAndEndsTheirSystems) {
  TFigur* f = AddPiece({2, 2}, KindKnight);
  const D3DVECTOR zero{0, 0, 0};
  const int32_t a = engine_->CreateParticleEffect(zero, 2, 0, nullptr, 0);
  const int32_t b = engine_->CreateParticleEffect(zero, 2, 1, nullptr, 0);
  const int32_t c = engine_->CreateParticleEffect(zero, 2, 0, nullptr, 0);
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
  f->AddAttachment(10, a, D3DXVECTOR3(1, 0, 0), "p0", true);
  f->AddAttachment(10, b, D3DXVECTOR3(0, 0, 0), "p0", true);
  f->AddAttachment(10, c, D3DXVECTOR3(0, 0, 0), "p1", true);
  f->AddAttachment(3, 7, D3DXVECTOR3(0, 0, 0), "P0", false);  // not a particle system: stays
  // The offset turns with the piece: yaw 0 puts (1, 0, 0) at a quarter turn.
  const D3DXVECTOR3 placed = engine_->ParticleSystems[std::size_t(a)]->Position - f->Position;
  EXPECT_NEAR(std::hypot(placed.x, placed.z), 1.0f, 1e-5);
  EXPECT_NEAR(placed.x, 0.0f, 1e-5);
  // Its smoke starts again there (puffs start at the emitter).
  for (const engine::TParticle& p : engine_->ParticleSystems[std::size_t(a)]->Particles)
    EXPECT_EQ(p.Position, engine_->ParticleSystems[std::size_t(a)]->Position);
  f->RemoveAttachment("P0");
  ASSERT_EQ(f->Attachments.size(), 2u);
  EXPECT_EQ(f->Attachments[0].Name, "p1");
  EXPECT_EQ(f->Attachments[1].Kind, 3);
  EXPECT_TRUE(engine_->ParticleSystems[std::size_t(a)]->Done);         // respawning: ends
  EXPECT_FALSE(engine_->ParticleSystems[std::size_t(b)]->Done);        // dies out instead
  EXPECT_EQ(engine_->ParticleSystems[std::size_t(b)]->EmitMode, 1);
  // Two attachments are left, so index 5 is out of range and is refused with false.
  EXPECT_FALSE(f->RemoveAttachmentAt(5));
}

TEST_F(FigureTest, FootfallsAtTheirFramesAndTheDustOfTheHeavyRook) {
  // The walk loop reports every frame; a report of frame 10 after the loop wrapped is
  // "finished". Set 5's rook raises dust at each footfall.
  struct Case {
    int32_t second;
    std::vector<float> frames;
    std::vector<bool> wrapped;
    std::vector<int> feet;  // StepFoot after each report
    int footfalls;
  };
  // The first case steps at frames 10 and 13: it hears 10, 13, the wrapped 10 and 13 again, four
  // in all, and StepFoot goes 1, 0, 1, 0. In the second, -1 means no second foot, so StepFoot
  // stays 1 and the wrapped report is what lets frame 10 sound again.
  const Case cases[] = {
      {13, {10, 11, 13, 14, 15, 10, 13}, {0, 0, 0, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 1, 0}, 4},
      {-1, {10, 12, 15, 10, 11}, {0, 0, 0, 1, 0}, {1, 1, 1, 1, 1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    TFigur* f = AddPiece({1, 1}, KindRook, true, 5);
    f->StepFrame2 = c.second;
    f->SetAnimation(2, 5.0f);
    // Each footfall leaves one dust system, so the growth of this count is the number of
    // footfalls. The count is taken anew because systems of the earlier case may still be there.
    const int32_t before = engine_->CountObjects(KindParticleSystem);
    std::vector<int> feet;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      f->AnimationEnded(c.wrapped[i], c.frames[i]);
      feet.push_back(f->StepFoot);
    }
    EXPECT_EQ(feet, c.feet);
    EXPECT_EQ(engine_->CountObjects(KindParticleSystem) - before, c.footfalls);
    EXPECT_EQ(f->AnimEndCount, 1);
  }
}

// The blink follows the engine clock and not the frame time. FakeNow advances by 100'000'000 ns, a
// tenth of a second, up to 3.5 s, so the highlight flips at 1, 2 and 3 s.
TEST_F(FigureTest, TheSelectedPieceBlinksOncePerEngineSecond) {
  TFigur* f = AddPiece({1, 1}, KindKing);
  auto* obj = static_cast<TD3DObject*>(f->ModelObject());
  f->SetSelected(true);
  EXPECT_TRUE(obj->Highlighted);
  int toggles = 0;
  bool last = obj->Highlighted;
  for (int tenth = 1; tenth <= 35; ++tenth) {
    FakeNow = int64_t(tenth) * 100'000'000;
    Frame(0.1);
    if (obj->Highlighted != last) ++toggles;
    last = obj->Highlighted;
  }
  EXPECT_EQ(toggles, 3);
  f->SetSelected(false);
  EXPECT_FALSE(obj->Highlighted);
}

TEST_F(FigureTest, AStateOutsideTheTableAndAPieceWithoutModelAreSkipped) {
  TFigur* f = AddPiece({1, 1}, KindPawn, true, 5);
  // State 12 has no row in the table, so the call must leave the current state alone.
  f->SetAnimation(12, 1.0f);
  EXPECT_EQ(f->AnimState, 0);
  Figures.emplace_back();
  Figures.back() = std::make_unique<TFigur>(TPos{3, 3}, KindQueen);
  // A piece that never got SetModel. The calls below must pass over the absent model and the
  // unknown particle system 99; model kind 22 at the end shows that none of them gave it a model.
  TFigur* bare = Figures.back().get();
  EXPECT_EQ(bare->Index, 1);
  bare->SetAnimation(2, 1.0f);
  bare->SetSize(2.0f);
  bare->MoveToSquare({3, 4}, true, 1.0f);
  Frame(0.1);
  bare->AddAttachment(10, 99, D3DXVECTOR3(0, 0, 0), "p0", true);  // no such system
  bare->ClearAttachments();
  EXPECT_EQ(bare->GetModelKind(), 22);
}

}  // namespace
}  // namespace korvane::game3d::testing

namespace korvane::game3d::testing {
namespace {

// The chess code sees the pieces through hooks and by index. An index without a piece gives kind
// 6, meaning none, and selecting one does nothing.
TEST_F(FigureTest, TheGameReachesThePiecesThroughTheSceneHooks) {
  AddPiece({0, 0}, KindRook, false, 0, -1);
  InstallSceneHooks();
  EXPECT_EQ(chess::FigureCount(), 1);
  EXPECT_EQ(chess::FigureGetKind(0), KindRook);
  EXPECT_EQ(chess::FigureGetColor(0), -1);
  EXPECT_EQ(chess::FigureGetKind(5), 6);  // no such piece
  EXPECT_FALSE(chess::IsPhysicsOn());
  PhysicsOn = 1;
  EXPECT_TRUE(chess::IsPhysicsOn());
  chess::FigureSetSelected(0, true);
  EXPECT_TRUE(FigureAt(0)->Selected);
  chess::FigureSetSelected(3, true);  // nothing to select
  chess::ClearHooks();
  // The piece is still in the list; the count is 0 because the cleared hook no longer reaches it.
  EXPECT_EQ(chess::FigureCount(), 0);
}

}  // namespace
}  // namespace korvane::game3d::testing
