// The older build's canons on the null device: the shot rules of each emit mode with the fire
// and hit sounds counted, the fire intervals of both canons, the finish, the drawing with depth
// writes, and the canon sounds on the loopback output (silent until assigned, the fire sound
// restarted by every shot, the hit sound on a hit).
#include <fstream>
#include <functional>
#include <memory>

#include "d3d8/sound.h"
#include "platform/settings/paths.h"
#include "platform/sound/wave_file.h"
#include "tests/d3d8/particle_fixture.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::d3d8 {
namespace {

class ParticleCanonTest : public ParticleTest {};

// A canon that counts the sounds it would play.
template <class Canon>
class Counting : public Canon {
 public:
  using Canon::Canon;
  void PlayHitSound() override { ++hits; }
  void PlayFireSound() override { ++fires; }
  int hits = 0, fires = 0;
};
using Laser = Counting<TParticleLaserCanon>;
using Plasma = Counting<TParticlePlasmaCanon>;

const TBoundingBox kNone{};
// A box from -1 to 1 on every axis around the origin.
const TBoundingBox kAround{-1, -1, -1, 1, 1, 1};

TEST_F(ParticleCanonTest, ACanonStartsWithOneShotOnItsWayAlongItsUnitDirection) {
  TEngine& e = Engine();
  const struct {
    const char* name;
    TParticleLaserCanon* canon;
    float size, interval;
  } cases[] = {
      {"laser", new TParticleLaserCanon(e, {1, 2, 3}, {0, 0, 4}, 7, 5, kAround, 0xFF112233, 1),
       0.05f, 200},
      {"plasma", new TParticlePlasmaCanon(e, {1, 2, 3}, {0, 0, 4}, 7, 5, kAround, 0xFF112233, 1),
       0.1f, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TParticleLaserCanon> canon(c.canon);
    EXPECT_EQ(canon->Direction, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(canon->MaxShots, 7);
    EXPECT_EQ(canon->Texture, 5);
    EXPECT_EQ(canon->ShotColor, 0xFF112233u);
    EXPECT_EQ(canon->EmitMode, 1);
    EXPECT_EQ(canon->FireInterval, c.interval);
    EXPECT_EQ(canon->ShotTimer, 0);
    ASSERT_EQ(canon->Particles.size(), 1u);
    const TParticle& shot = canon->Particles[0];
    EXPECT_EQ(shot.Position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(shot.Velocity, D3DXVECTOR3(0, 0, 1.7f));
    EXPECT_EQ(shot.Acceleration, D3DXVECTOR3(0, 0, 0.7f));
    EXPECT_EQ(shot.Size, c.size);
    EXPECT_EQ(shot.Alive, 1);
    // It speeds up once per update: the velocity grows by the acceleration each time.
    Step(*canon, 2, 0.125);
    EXPECT_NEAR(canon->Particles[0].Position.z, 3 + 1.7f * 0.125f + 2.4f * 0.125f, 1e-5f);
    EXPECT_NEAR(canon->Particles[0].Velocity.z, 3.1f, 1e-5f);
  }
}

// Frames of 1/64 s (15.625 ms, exact) on a canon that never stops a shot: a new shot in every
// Every-th frame, each leaving the emitter with its fire sound.
template <class Canon>
void ExpectAShotEvery(TEngine& E, int Every, const std::function<void(TParticlesystem&)>& Step) {
  Canon canon(E, {0, 0, 0}, {0, 1, 0}, 100, -1, kNone, 0, 2);
  for (int frame = 1; frame <= 3 * Every; ++frame) {
    Step(canon);
    EXPECT_EQ(canon.Particles.size(), std::size_t(1 + frame / Every)) << frame;
    EXPECT_EQ(canon.fires, frame / Every) << frame;
  }
  EXPECT_EQ(canon.Particles.back().Position, D3DXVECTOR3(0, 0, 0)) << "new shots leave E";
}

TEST_F(ParticleCanonTest, TheLaserFiresEvery200MsAndThePlasmaEvery1000Ms) {
  TEngine& e = Engine();
  const auto step = [this](TParticlesystem& s) { Step(s, 1, 1.0 / 64); };
  // The timer passes 200 in the 13th frame after a shot; it reaches 1000 exactly in the 64th
  // (not past it) and passes it in the 65th.
  ExpectAShotEvery<Laser>(e, 13, step);
  ExpectAShotEvery<Plasma>(e, 65, step);
}

TEST_F(ParticleCanonTest, AnEmitterInsideItsTargetBoxStopsEveryNewShotAfterItsFirstMove) {
  TEngine& e = Engine();
  // Frames of 250 ms: a new shot every frame; emit mode 1 removes the stopped one.
  Laser canon(e, {0, 0, 0}, {1, 0, 0}, 100, -1, kAround, 0, 1);
  for (int frame = 1; frame <= 4; ++frame) {
    Step(canon, 1, 0.25);
    EXPECT_EQ(canon.hits, frame);
    EXPECT_EQ(canon.fires, frame);
    ASSERT_EQ(canon.Particles.size(), 2u) << frame;
    EXPECT_EQ(canon.Particles[0].Alive, 0) << "stopped inside the box after its first move";
    EXPECT_NEAR(canon.Particles[0].Position.x, 0.425f, 1e-6f);
    EXPECT_EQ(canon.Particles[1].Alive, 1) << "the new shot, not moved yet";
    EXPECT_FALSE(canon.Finished);
  }
}

TEST_F(ParticleCanonTest, InEmitModeTwoStoppedShotsFlyOnAndHitOnEveryUpdateInsideTheBox) {
  TEngine& e = Engine();
  // A box from 0.2 to 1.2 up; one shot only, so no new shot joins.
  Laser canon(e, {0, 0, 0}, {0, 1, 0}, 1, -1, TBoundingBox{-1, 0.2f, -1, 1, 1.2f, 1}, 0, 2);
  const TParticle& shot = canon.Particles[0];
  // Heights after each 50 ms update: 0.085, 0.205 (in), 0.36, 0.55, 0.775, 1.035, 1.33 (out).
  const int hitsAfter[] = {0, 1, 2, 3, 4, 5, 5, 5};
  float last = 0;
  for (const int hits : hitsAfter) {
    Step(canon, 1, 0.05);
    EXPECT_EQ(canon.hits, hits) << shot.Position.y;
    EXPECT_GT(shot.Position.y, last) << "still flying";
    last = shot.Position.y;
  }
  EXPECT_EQ(shot.Alive, 0);
  EXPECT_EQ(canon.fires, 0);
  EXPECT_EQ(canon.Particles.size(), 1u);
}

TEST_F(ParticleCanonTest, InEmitModeOneAStoppedShotGoesOnTheNextUpdateWhileNewOnesStillCome) {
  TEngine& e = Engine();
  Laser canon(e, {0, 0, 0}, {0, 1, 0}, 100, -1, kNone, 0, 1);
  Step(canon, 1, 0.125);  // timer 125
  canon.Particles[0].Age = 5000;
  Step(canon, 1, 0.125);  // aged out: stopped; timer 250: a new shot
  ASSERT_EQ(canon.Particles.size(), 2u);
  EXPECT_EQ(canon.Particles[0].Alive, 0);
  EXPECT_EQ(canon.fires, 1);
  canon.Particles[1].Alive = 0;
  Step(canon, 1, 0.125);  // both removed; timer 125: none comes, nothing left
  EXPECT_TRUE(canon.Particles.empty());
  EXPECT_TRUE(canon.Finished);

  // A stopped shot removed in an update whose timer passes the interval: a new shot replaces
  // it, and the canon is not finished.
  Laser again(e, {0, 0, 0}, {0, 1, 0}, 100, -1, kNone, 0, 1);
  Step(again, 1, 0.125);
  again.Particles[0].Alive = 0;
  Step(again, 1, 0.125);
  ASSERT_EQ(again.Particles.size(), 1u);
  EXPECT_EQ(again.Particles[0].Alive, 1);
  EXPECT_EQ(again.Particles[0].Position, again.Position);
  EXPECT_FALSE(again.Finished);
}

TEST_F(ParticleCanonTest, WithOneShotAtMostNoneIsAddedAndEmitModeZeroFiresTheOneAgain) {
  TEngine& e = Engine();
  Laser canon(e, {0, 0, 0}, {0, 1, 0}, 1, -1, TBoundingBox{-1, 0.3f, -1, 1, 5, 1}, 0, 0);
  int fired = 0;
  for (int frame = 0; frame < 40; ++frame) {
    const bool stopped = canon.Particles[0].Alive == 0;
    Step(canon, 1, 0.05);
    ASSERT_EQ(canon.Particles.size(), 1u);
    if (stopped) {
      ++fired;
      // Fired again from the emitter and moved once: below the box again.
      EXPECT_NEAR(canon.Particles[0].Position.y, 0.085f, 1e-6f);
      EXPECT_EQ(canon.ShotTimer, 50);
    }
    EXPECT_EQ(canon.fires, fired);
  }
  EXPECT_GE(fired, 10);
  EXPECT_EQ(canon.hits, fired + (canon.Particles[0].Alive == 0 ? 1 : 0));
}

TEST_F(ParticleCanonTest, ShotsAreDrawnInTheShotColourWithDepthWritesOn) {
  TEngine& e = Engine();
  TParticleLaserCanon canon(e, {0, 0, 0}, {0, 1, 0}, 100, -1, kNone, 0xFFFF0000, 2);
  Step(canon, 12, 0.02);  // 240 ms: a second shot
  ASSERT_EQ(canon.Particles.size(), 2u);
  d3d9::NullLog().Clear();
  Draw(canon);
  const auto& calls = d3d9::NullLog().Calls();
  std::size_t drawBlock = calls.size(), depthWrites = calls.size(), firstDraw = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string method = calls[i].method;
    if (method == "StateBlock.Apply" && drawBlock == calls.size()) drawBlock = i;
    if (method == "SetRenderState" && calls[i].arg(0) == D3DRS_ZWRITEENABLE &&
        calls[i].arg(1) == TRUE)
      depthWrites = i;
    if (calls[i].isDraw && firstDraw == calls.size()) firstDraw = i;
  }
  EXPECT_LT(drawBlock, depthWrites);
  EXPECT_LT(depthWrites, firstDraw);
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 2u);
  const auto* lastDraw = d3d9::NullLog().Draws().back();
  EXPECT_GT(d3d9::NullLog().FindLast("StateBlock.Apply"), lastDraw)
      << "the saved block puts the depth writes back";
}

// The canon sounds on the loopback output.
class CanonSoundTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_ / "Sound");
    saved_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
    sound::SetOutputKind(sound::OutputKind::Loopback);
    for (const char* name : {"move1.wav", "lazer.wav", "impact.wav", "plasma.wav"}) {
      const auto wave = sound::MakeWaveImage(1, sound::OutputRate, 16,
                                             sound::test::Sine16(sound::test::Ms(1000)));
      std::ofstream(program_ / "Sound" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    }
  }
  void TearDown() override {
    ParticleTest::TearDown();
    sound::SetOutputKind(sound::OutputKind::Device);
    settings::SetProgramDir(saved_);
  }
  bool Playing(int32_t Index) { return engine_->Sounds[std::size_t(Index)]->IsPlaying() != 0; }
  std::filesystem::path program_;
  std::string saved_;
};

TEST_F(CanonSoundTest, ShotsAreSilentUntilAssignedThenEveryShotRestartsTheFireSound) {
  TEngine& e = *Construct();
  const int32_t move = e.CreateSound("move1.wav", 0);
  const int32_t lazer = e.CreateSound("lazer.wav", 0);
  const int32_t impact = e.CreateSound("impact.wav", 0);
  const int32_t plasma = e.CreateSound("plasma.wav", 0);
  ASSERT_EQ(move, 0) << "the game's first sound";
  ASSERT_EQ(plasma, 3);
  // A box the shots reach in their third update of 125 ms (heights 0.21, 0.51, 0.9).
  const TBoundingBox box{-1, 0.7f, -1, 1, 5, 1};
  TParticleLaserCanon laser(e, {0, 0, 0}, {0, 1, 0}, 100, -1, box, 0, 1);
  Step(laser, 3, 0.125);
  for (const int32_t s : {move, lazer, impact, plasma}) EXPECT_FALSE(Playing(s)) << s;

  SetCanonSounds(lazer, plasma, impact);
  // 250 ms a step: a new shot each update. Between two shots 100 ms of sound are heard, so a
  // fire sound of 1 s that went on from the first shot would have ended after the tenth;
  // it plays on because each shot starts it again.
  for (int shot = 0; shot < 12; ++shot) {
    Step(laser, 1, 0.25);
    sound::test::Render(sound::test::Ms(100));
    EXPECT_TRUE(Playing(lazer)) << shot;
  }
  EXPECT_FALSE(Playing(plasma));
  EXPECT_FALSE(Playing(move));
  // The hit: a shot inside the box plays the shared hit sound.
  e.StopSound(impact);
  laser.Particles.back().Position = D3DXVECTOR3(0, 1, 0);
  Step(laser, 1, 0.001);
  EXPECT_TRUE(Playing(impact));

  TParticlePlasmaCanon plasmaCanon(e, {0, 0, 0}, {0, 1, 0}, 100, -1, box, 0, 1);
  Step(plasmaCanon, 1, 1.25);
  EXPECT_TRUE(Playing(plasma));
}

}  // namespace
}  // namespace korvane::d3d8
