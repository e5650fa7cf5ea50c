// The older game's figure on the null device: animation states and their sounds, footsteps in
// time with the walk, the reach radius of the fighting creatures and the once-only nearness
// report, keeping to the board or to a straight line, sizes, attachments, the capture fight by
// kind and set, and the collision sound.
#include <set>

#include "tests/d3d8/figure_fixture.h"

namespace korvane::d3d8 {
namespace {

// Drives single figures through walking, fighting, dying and colliding on the null device and
// checks what they report, show and play. Most tests make a figure through the fixture, give it
// one order and then step it by hand, either with Frame or by updating its MD2 instance or missile
// directly. Arrived and Near are hooked to a figure's events and append to two file-wide lists,
// which the assertions read afterwards. Tests that loop over cases change the game's globals and
// clear Figures themselves, so each case depends on what the one before it left behind.
struct Report {
  uint8_t sender;
  int32_t index;
  TPos cell;
};
std::vector<Report> gArrivals, gNears;
void Arrived(uint8_t sender, int32_t index, TPos& cell) { gArrivals.push_back({sender, index, cell}); }
void Near(uint8_t sender, int32_t index, TPos& cell) { gNears.push_back({sender, index, cell}); }

class FigureTest : public FigureFixture {
 protected:
  void SetUp() override {
    FigureFixture::SetUp();
    // The lists outlive a test object, so reports of an earlier test would be counted here if they
    // were not emptied.
    gArrivals.clear();
    gNears.clear();
  }
  // Frames until the figure arrives (at most Limit), with the distance left at each near report.
  int WalkUntilArrived(TFigur& f, int limit = 2000) {
    // The check comes before the step, so a figure that already stands gives 0. At the limit the
    // test fails but still returns, which keeps a figure that never arrives from hanging the run.
    for (int i = 0; i < limit; ++i) {
      if (!f.IsMoving()) return i;
      Frame();
    }
    ADD_FAILURE() << "the figure did not arrive in " << limit << " frames";
    return limit;
  }
};

TEST_F(FigureTest, WithoutAnimationsACaptureShowsNoFightOrDeathButTheIdlePoseIsSet) {
  ASSERT_GE(MakeBoard(), 0);
  Animated = 0;
  CurrentPieceSet = 8;
  TFigur& attacker = AddAnimated({0, 7}, FigQueen);
  TFigur& victim = AddAnimated({0, 6}, FigRook);
  victim.DieSound = LoadSound("die.wav");
  TD3DMD2File& md2 = MD2Of(attacker);
  // Starts from a running loop over frames 10 to 15, so the change to a single pass over frames 0
  // to 0 can only come from the SetAnimation call that follows.
  md2.SetAnimation(MD2Loop, 10, 15);
  attacker.SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
  EXPECT_EQ(md2.PlayMode, MD2ForwardOnce);
  EXPECT_EQ(md2.EndFrame, 0.0f) << "the idle pose, frames 0 to 0";

  attacker.AttackPoint = victim.GetPosition();
  attacker.CaptureFight();
  victim.Die();
  EXPECT_EQ(LiveParticleSystems(), 0);
  EXPECT_TRUE(attacker.Attachments.empty());
  EXPECT_EQ(attacker.AnimState, StateIdle);
  EXPECT_EQ(victim.AnimState, StateIdle);
  EXPECT_FALSE(Started(victim.DieSound));

  // The same victim dies properly once Animated is set, which shows that the flag alone held back
  // the pose, the sound and the smoke above.
  Animated = 1;
  victim.Die();
  EXPECT_EQ(victim.AnimState, StateDie);
  EXPECT_EQ(MD2Of(victim).PlayMode, MD2ForwardHold);
  EXPECT_TRUE(Started(victim.DieSound));
  EXPECT_EQ(LiveParticleSystems(), 1) << "a dying rook smokes";
}

TEST_F(FigureTest, WalkSoundsTwicePerCycleInStepModeLoopsInModeZeroAndPlaysOnceInModeOne) {
  TFigur& f = AddAnimated({-1, -1}, FigPawn);
  f.WalkSound = LoadSound("step.wav");
  ASSERT_GE(f.WalkSound, 0) << "a sound device (loopback)";
  TD3DMD2File& md2 = MD2Of(f);
  engine_->FrameTime = 0.05;
  for (uint8_t mode : {0, 1, 2}) {
    SCOPED_TRACE(int(mode));
    f.WalkSoundMode = mode;
    f.SetAnimation(StateWalk, MD2Loop, 10.0f);  // half a frame per step over frames 10 to 15
    // The result is a set of status bits: nonzero while the sound plays at all, with the looping
    // bit added only in mode 0.
    const DWORD status = SoundOf(f.WalkSound).IsPlaying();
    EXPECT_EQ(status != 0, mode != 2) << "the walk sound starts with the walk";
    EXPECT_EQ((status & sound::DSBSTATUS_LOOPING) != 0, mode == 0);
    SoundOf(f.WalkSound).Stop();
    // Two whole cycles, from the first wrap to the third, through the instance's own reports.
    int steps = 0, plays = 0;
    while (f.LoopCount < 1 && steps++ < 100) md2.Update();
    // The result is dropped on purpose: the call stops a step sound left from before the first
    // wrap, so that plays counts only the two whole cycles that follow.
    Started(f.WalkSound);
    // LoopCount must have started again from 0 in this mode; if it still stood at 3 from the mode
    // before, both loops would be skipped and mode 2 would count no plays.
    while (f.LoopCount < 3 && steps++ < 200) {
      md2.Update();
      // Started also stops the sound, so two steps in one cycle count as two starts even if the
      // first would still be sounding.
      plays += Started(f.WalkSound);
    }
    ASSERT_EQ(f.LoopCount, 3);
    // Two cycles with two footsteps each give 4. In modes 0 and 1 the sound was stopped by hand
    // above, and nothing may start it again during the walk.
    EXPECT_EQ(plays, mode == 2 ? 4 : 0);
    f.SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
    EXPECT_EQ(SoundOf(f.WalkSound).IsPlaying() != 0, false);
  }
}

TEST_F(FigureTest, ReachRadiusByCreatureAndSet) {
  ASSERT_GE(MakeBoard(), 0);
  struct Case {
    uint8_t kind, set;
    bool animated;
    float radius;
  };
  const Case cases[] = {
      {FigBishop, 6, true, 5.0f}, {FigBishop, 7, true, 5.0f}, {FigBishop, 8, true, 5.0f},
      {FigBishop, 9, true, 0.5f}, {FigQueen, 7, true, 2.0f},  {FigQueen, 8, true, 0.5f},
      {FigRook, 8, true, 5.0f},   {FigRook, 9, true, 0.5f},   {FigBishop, 1, false, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " set " << int(c.set));
    Figures.clear();
    gNears.clear();
    CurrentPieceSet = c.set;
    TFigur& f = c.animated ? AddAnimated({0, 8}, c.kind) : AddStatic({0, 8}, c.kind);
    f.OnNearTarget = Near;
    f.MoveToSquare({7, 1}, 2.0f, 0);
    EXPECT_EQ(f.MoveBlock.NearRadius, c.radius);
    const D3DXVECTOR3 target = Board().GetCellPoint({7, 1}, 1);
    float at = -1;
    for (int i = 0; i < 1000 && f.IsMoving() && gNears.empty(); ++i) {
      // Measured before the step, because the figure tests its nearness from the place it holds
      // when the frame begins. After the loop this is the distance at which the report was made.
      at = DistanceOf(f.GetPosition(), target);
      Frame();
    }
    ASSERT_EQ(gNears.size(), 1u);
    EXPECT_LE(at, c.radius) << "reported within the radius";
    // One frame covers 2.0 * 0.02 = 0.04, so the first distance within a radius of 5.0 lies
    // between 4.96 and 5.0. A smaller one would mean that the report came a frame late.
    EXPECT_GT(at, c.radius - 2.0f * 0.02f - 1e-4f) << "in the first frame within it";
    EXPECT_EQ(gNears[0].sender, SenderFigure);
    EXPECT_EQ(gNears[0].cell, (TPos{7, 1}));
  }
}

TEST_F(FigureTest, NearnessIsReportedOncePerMoveAlsoAcrossAPauseAndArrivalOnTheCell) {
  ASSERT_GE(MakeBoard(), 0);
  CurrentPieceSet = 6;
  TFigur& f = AddAnimated({0, 8}, FigBishop);  // reach 5.0 of a way of 5.9
  f.OnNearTarget = Near;
  f.OnArrive = Arrived;
  f.MoveToSquare({7, 1}, 3.0f, 0);
  // The way is 7 cells of 0.6 along both axes, about 5.94. One frame at speed 3 takes 0.06 off it,
  // which leaves the figure still outside its reach of 5.0.
  Frame();
  EXPECT_TRUE(gNears.empty());
  EXPECT_EQ(f.AnimState, StateWalk);
  while (gNears.empty() && f.IsMoving()) Frame();
  // The pause falls inside the radius, just after the report, so resuming would report a second
  // time if the move did not remember that it had done so.
  f.SetPaused(true);
  EXPECT_EQ(f.AnimState, StateIdle);
  const D3DXVECTOR3 held = f.GetPosition();
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(DistanceOf(f.GetPosition(), held), 0.0f) << "a paused figure stands";
  f.SetPaused(false);
  EXPECT_EQ(f.AnimState, StateWalk);
  WalkUntilArrived(f);
  ASSERT_EQ(gNears.size(), 1u);
  ASSERT_EQ(gArrivals.size(), 1u);
  EXPECT_EQ(gArrivals[0].sender, SenderFigure);
  EXPECT_EQ(gArrivals[0].index, f.Index);
  EXPECT_EQ(gArrivals[0].cell, (TPos{7, 1}));
  EXPECT_EQ(f.GetSquare(), (TPos{7, 1}));
  EXPECT_LT(DistanceOf(f.GetPosition(), Board().GetCellPoint({7, 1}, 1)), 1e-5f);
  EXPECT_EQ(f.AnimState, StateIdle);

  // A second move reports again.
  f.MoveToSquare({0, 8}, 3.0f, 0);
  WalkUntilArrived(f);
  EXPECT_EQ(gNears.size(), 2u);
}

TEST_F(FigureTest, WithoutABoardAMoveEndsOnTheCellAtOnce) {
  TFigur& f = AddStatic({2, 2}, FigPawn);
  f.OnArrive = Arrived;
  f.MoveToSquare({2, 3}, -1, 0);
  // No Frame has run: the arrival and the new square come from within MoveToSquare itself.
  EXPECT_FALSE(f.IsMoving());
  EXPECT_EQ(f.GetSquare(), (TPos{2, 3}));
  ASSERT_EQ(gArrivals.size(), 1u);
  EXPECT_EQ(gArrivals[0].cell, (TPos{2, 3}));
}

TEST_F(FigureTest, HeightValueMinusOneDescendsStraightAndZeroFollowsTheSlope) {
  ASSERT_GE(MakeBoard(0.1f), 0);  // rising 0.1 a column toward +x
  TFigur& f = AddStatic({0, 4}, FigRook);
  const D3DXVECTOR3 target = Board().GetCellPoint({7, 4}, 1);
  ASSERT_GT(target.y, Board().GetCellPoint({0, 4}, 1).y + 0.5f) << "a slope";

  // From a point 1.5 above the first cell straight down the line to the last cell.
  const D3DXVECTOR3 start = f.GetPosition() + D3DXVECTOR3(0, 1.5f, 0);
  f.SetPosition(start);
  f.MoveToSquare({7, 4}, 2.0f, -1);
  const D3DXVECTOR3 way = target - start;
  float worst = 0;
  while (f.IsMoving()) {
    Frame();
    const D3DXVECTOR3 p = f.GetPosition() - start;
    // The share of the way covered, found by projecting the figure's offset onto the line. start +
    // way * t is then the nearest point of the line, so the distance measures sideways drift only,
    // whatever the speed.
    const float t = (p.x * way.x + p.y * way.y + p.z * way.z) / (way.x * way.x + way.y * way.y + way.z * way.z);
    worst = std::max(worst, DistanceOf(f.GetPosition(), start + way * t));
  }
  EXPECT_LT(worst, 1e-4f) << "off the straight line";

  // Back with height value 0: on the surface at every frame.
  f.MoveToSquare({0, 4}, 2.0f, 0);
  worst = 0;
  int frames = 0;
  while (f.IsMoving()) {
    Frame();
    ++frames;
    const D3DXVECTOR3 p = f.GetPosition();
    worst = std::max(worst, std::fabs(p.y - Board().GetHeight(p.x, p.z)));
  }
  // Guards the next check: if the move ended at once, worst would stay 0 and pass without a single
  // height compared.
  EXPECT_GT(frames, 10);
  EXPECT_LT(worst, 1e-4f) << "off the surface";

  // A point in the air is reached keeping to the line too.
  f.MoveToPoint(target + D3DXVECTOR3(0, 1, 0), 2.0f);
  // Only the choice of path is checked here, with no frame run: a target 1 above the surface
  // selects the straight line, and the same point on the surface selects following the ground.
  EXPECT_EQ(f.MoveBlock.HeightValue, -1.0f);
  f.MoveToPoint(target, 2.0f);
  EXPECT_EQ(f.MoveBlock.HeightValue, 0.0f);
}

TEST_F(FigureTest, SetSizeTwiceEqualsOnceAndTheModelsVerticesAreShared) {
  TFigur& a = AddStatic({-1, -1}, FigPawn);
  TFigur& b = AddStatic({-1, -1}, FigPawn);
  a.SetSize(2.0f);
  const D3DXVECTOR3 once = a.GetExtents();
  a.SetSize(2.0f);
  const D3DXVECTOR3 twice = a.GetExtents();
  // The size is measured from the model's original height, 2 * 0.8 = 1.6. Were it applied to the
  // current vertices, the second call would give 3.2, and so would sizing b, whose vertices a has
  // already scaled.
  EXPECT_NEAR(once.y, 2 * kPieceHeight, 1e-5f);
  EXPECT_NEAR(twice.y, once.y, 1e-5f);
  EXPECT_NEAR(twice.x, once.x, 1e-5f);
  b.SetSize(2.0f);
  EXPECT_NEAR(b.GetExtents().y, once.y, 1e-5f) << "the same model, the same size";

  TFigur& c = AddAnimated({-1, -1}, FigPawn);
  const float base = c.GetExtents().y;
  c.SetSize(1.5f);
  c.SetSize(1.5f);
  EXPECT_NEAR(c.GetExtents().y, 1.5f * base, 1e-5f);
}

TEST_F(FigureTest, OnlyParticleAttachmentsAreRemovedAndTheyEndAtOnce) {
  ASSERT_GE(MakeBoard(), 0);
  TFigur& f = AddAnimated({1, 7}, FigRook);
  const int32_t swarm = engine_->CreateParticleEffect({0, 0, 0}, 20, 0, nullptr);
  ASSERT_GE(swarm, 0);
  f.AddAttachment(KindParticleSystem, swarm, true, "p1", {0, 0.4f, 0});
  f.AddAttachment(KindObject, 0, false, "p1", {0, 0, 0});
  // A following attachment stands at the offset turned with the figure.
  f.SetRotation({0, 0.7f, 0});
  const D3DXVECTOR3 offset(0.3f, 0.4f, 0);
  f.AddAttachment(KindParticleSystem, engine_->CreateParticleEffect({0, 0, 0}, 2, 0, nullptr),
                  true, "p0", offset);
  const TParticlesystem& smoke = *engine_->ParticleSystems[std::size_t(f.Attachments[2].Index)];
  // Offsets turn by the figure's yaw plus a quarter turn. With 0.7 the angle is about 2.27, which
  // takes the 0.3 along x to about -0.19 in x and -0.23 in z, while the height stays 0.4.
  const float yaw = 0.7f + 1.57079632679f;
  const D3DXVECTOR3 expected = f.GetPosition() + D3DXVECTOR3(0.3f * std::cos(yaw), 0.4f, -0.3f * std::sin(yaw));
  EXPECT_LT(DistanceOf(smoke.Position, expected), 1e-4f);

  // The name matches without regard to case. Both p1 attachments match it, but only the particle
  // system goes.
  f.RemoveAttachment("P1");
  ASSERT_EQ(f.Attachments.size(), 2u);
  EXPECT_EQ(f.Attachments[0].Kind, KindObject) << "a non-particle attachment stays";
  EXPECT_TRUE(engine_->ParticleSystems[std::size_t(swarm)]->Finished) << "the swarm ends at once";
  // Refused because entry 0 is now the object attachment; index 5 is refused because it lies past
  // the end.
  EXPECT_FALSE(f.DeleteAttachment(0));
  EXPECT_FALSE(f.DeleteAttachment(5));
  f.ClearAttachments();
  EXPECT_EQ(f.Attachments.size(), 1u);
  EXPECT_EQ(LiveParticleSystems(), 0);
}

TEST_F(FigureTest, CaptureFightByKindAndSet) {
  ASSERT_GE(MakeBoard(), 0);
  struct Case {
    uint8_t kind, set;
    int effects;      // particle systems made
    bool atTarget;    // the first made at the attack point
    bool aimed;       // the figure turned toward the attack point
    bool flying;      // on its way there, the figure off the board until it lands
    uint8_t playMode; // of the attack
  };
  const Case cases[] = {
      {FigPawn, 8, 1, true, false, false, MD2Loop},
      {FigPawn, 9, 0, false, false, false, MD2ForwardOnce},
      {FigRook, 8, 2, false, true, false, MD2Loop},
      {FigBishop, 6, 1, false, false, true, MD2ForwardOnce},
      {FigBishop, 7, 1, false, false, true, MD2ForwardOnce},
      {FigBishop, 8, 2, false, true, false, MD2ForwardOnce},
      {FigBishop, 9, 0, false, false, false, MD2ForwardOnce},
      {FigKnight, 9, 1, true, false, false, MD2ForwardOnce},
      {FigQueen, 7, 1, true, true, false, MD2ForwardOnce},
      {FigQueen, 8, 1, true, false, false, MD2Loop},
      {FigQueen, 9, 1, true, false, false, MD2ForwardOnce},
      {FigKing, 9, 1, true, false, false, MD2ForwardOnce},
      {FigKing, 8, 0, false, false, false, MD2ForwardOnce},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.kind) << " set " << int(c.set));
    Figures.clear();
    // Finishes the effects of the earlier cases, since the search below takes every unfinished
    // system as made by this fight.
    for (TParticlesystem* ps : engine_->ParticleSystems)
      if (ps) ps->Finished = true;
    CurrentPieceSet = c.set;
    TFigur& f = AddAnimated({2, 6}, c.kind);
    f.AttackPoint = Board().GetCellPoint({4, 3}, 1);
    f.CaptureFight();
    std::vector<const TParticlesystem*> made;
    for (size_t i = 0; i < engine_->ParticleSystems.size(); ++i)
      if (engine_->ParticleSystems[i] && !engine_->ParticleSystems[i]->Finished) made.push_back(engine_->ParticleSystems[i]);
    ASSERT_EQ(int(made.size()), c.effects);
    EXPECT_EQ(int(f.Attachments.size()), c.effects) << "every effect attached";
    for (const TAttachment& a : f.Attachments) EXPECT_EQ(a.Name, "p0");
    if (c.atTarget) {
      EXPECT_LT(DistanceOf(made[0]->Position, f.AttackPoint), 1e-4f);
    }
    if (c.flying) {
      EXPECT_LT(DistanceOf(made[0]->Position, f.GetPosition()), 0.61f);
      EXPECT_GT(made[0]->Position.y, f.GetPosition().y + 0.29f);
    }
    const D3DXVECTOR3 d = f.AttackPoint - f.GetPosition();
    const float facing = std::atan2(-d.z, d.x);  // the yaw that faces the point
    // Compares in both directions: an aimed figure must face the point, and the others must not
    // face it even by chance.
    EXPECT_EQ(std::fabs(f.Rotation.y - facing) < 1e-4f, c.aimed) << f.Rotation.y;
    EXPECT_EQ(f.IsOnBoard(), !c.flying);
    EXPECT_EQ(f.AnimState, StateAttack);
    EXPECT_EQ(f.PlayMode, c.playMode);
  }

  // The rocket knight's exhaust from its walk goes when it fights.
  Figures.clear();
  CurrentPieceSet = 8;
  TFigur& knight = AddAnimated({2, 6}, FigKnight);
  knight.MoveToSquare({3, 4}, -1, 0);
  ASSERT_EQ(knight.Attachments.size(), 1u);
  EXPECT_EQ(knight.Attachments[0].Name, "p0");
  // A knight of set 8 has no effect of its own in the fight, so an empty list means that the
  // exhaust was removed and nothing took its place.
  knight.CaptureFight();
  EXPECT_TRUE(knight.Attachments.empty());
}

TEST_F(FigureTest, AFlyingMissileReportsItsEndAsTheFiringFigure) {
  ASSERT_GE(MakeBoard(), 0);
  CurrentPieceSet = 6;
  TFigur& f = AddAnimated({2, 6}, FigBishop);
  f.OnArrive = Arrived;
  f.MoveToSquare({2, 3}, -1, 0);
  f.SetPaused(true);
  f.AttackPoint = Board().GetCellPoint({2, 3}, 1);
  f.CaptureFight();
  TParticlesystem& missile = *engine_->ParticleSystems[std::size_t(f.Attachments[0].Index)];
  engine_->FrameTime = 0.05;
  // Only the missile is stepped, for at most 400 * 0.05 = 20 seconds. The figure is paused and
  // never updated, so its own arrival cannot be mistaken for the landing.
  for (int i = 0; i < 400 && gArrivals.empty(); ++i) missile.UpdateFlight();
  ASSERT_EQ(gArrivals.size(), 1u) << "the missile did not land";
  EXPECT_EQ(gArrivals[0].sender, 2);
  EXPECT_EQ(gArrivals[0].index, f.Index);
  EXPECT_EQ(gArrivals[0].cell, (TPos{2, 3}));
}

TEST_F(FigureTest, CollisionSoundTimingThresholdsVolumeAndFile) {
  PhysicsOn = 1;
  CreatePhysics();
  TFigur& f = AddStatic({-1, -1}, FigPawn);
  f.InitPhysics();
  ASSERT_NE(f.Body, nullptr);
  const int32_t move = LoadSound("move1.wav"), collision = LoadSound("collision2.wav");
  struct Case {
    double after;  // seconds since the step before
    float linear, angular;
    int8_t material;
    int32_t sound;  // -1 none
    long volume;
  };
  // The volume is VSound, 50, less 100 times the product of both speeds: 2 and 3 give 50 - 600.
  // Silent attempts do not restart the half-second wait: 0.4 s is too soon, yet 0.11 s later the
  // sound plays. Likewise the sixth row plays with no time added, because the 0.6 s of the fourth
  // still count. Materials 7 and 8 choose the collision file, -1 and 9 the move file.
  const Case cases[] = {
      {0.0, 1, 1, -1, move, 50 - 100},      // the first one
      {0.4, 1, 1, -1, -1, 0},               // too soon
      {0.11, 2, 3, 7, collision, 50 - 600}, // 0.51 s after the last one
      {0.6, 0.2f, 3, 8, -1, 0},             // too slow
      {0.0, 3, 0.2f, 8, -1, 0},             // turning too slowly
      {0.0, 1, 0.8f, 8, collision, 50 - 80},
      {0.6, 1, 0.8f, 9, move, 50 - 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.after << " s, " << c.linear << " x " << c.angular);
    // The clock counts nanoseconds and is moved by hand, so the waits are exact and take no real
    // time.
    gNow += int64_t(c.after * 1e9);
    AppliedMaterial = c.material;
    dBodySetLinearVel(f.Body, c.linear, 0, 0);
    dBodySetAngularVel(f.Body, 0, 0, c.angular);
    f.PlayCollisionSound();
    for (int32_t s : {move, collision}) {
      const bool on = SoundOf(s).IsPlaying() != 0;
      EXPECT_EQ(on, s == c.sound) << SoundOf(s).Name;
      if (on) {
        LONG volume = 1;
        SoundOf(s).Buffer->GetVolume(&volume);
        EXPECT_EQ(volume, c.volume);
      }
      SoundOf(s).Stop();
    }
  }
  SoundOn = 0;
  // Two seconds put the wait out of play, and the body keeps the last row's speeds and material,
  // which were loud enough to sound. The silence can then only come from SoundOn.
  gNow += 2000000000;
  f.PlayCollisionSound();
  EXPECT_FALSE(Started(move)) << "sound off";
}

}  // namespace
}  // namespace korvane::d3d8
