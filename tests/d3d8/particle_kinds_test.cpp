// The older build's ten particle kinds on the null device with a seeded generator: each kind's
// birth, death and edge rules, the fog, fountain and firework colour limits, the sprinkler's
// lines and the firework's crackle on the loopback sound output.
#include <cmath>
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

// Builds each particle system directly, overwrites ages, positions and velocities in its
// Particles, runs a chosen number of updates and reads the same fields back. The systems never
// enter the engine's list, so nothing but the test's own Step or Draw moves them, and Engine() or
// Construct() has to come first because both helpers work through engine_. Step sets the frame
// time and advances TotalTime itself, while Draw does neither and runs an update as part of
// Render. The sound fixture further down adds a program folder with one wave file and the loopback
// output before any engine exists.
class ParticleKindTest : public ParticleTest {};

TEST_F(ParticleKindTest, EveryKindInEmitModeZeroKeepsItsCountAndStaysFinite) {
  TEngine& e = Engine();
  const D3DXVECTOR3 at(1, 0.5f, -2);
  const std::vector<std::pair<const char*, std::function<TParticlesystem*()>>> kinds = {
      {"snow", [&] { return new TParticleSnow(e, at, 40, 5, 0, -1, -1, 0); }},
      {"rain", [&] { return new TParticleRain(e, at, 40, 5, 0, -1, -1, 0); }},
      {"fire", [&] { return new TParticleFire(e, at, 30, 0.2f, 0.6f, 500, -1, 0); }},
      {"fog", [&] { return new TParticleFog(e, at, 20, 10, 0.5f, -1, -1, 0xFFFFFF, 0); }},
      {"aged fog", [&] { return new TParticleFog(e, at, 20, 10, 0.5f, 30, -1, 0xFFFFFF, 0); }},
      {"magic", [&] { return new TParticleMagic(e, at, 20, 0.3f, 0.5f, 300, -1, 0); }},
      {"mosquito", [&] { return new TParticleMosquito(e, at, 10, 0.3f, 0.3f, 500, -1, 0); }},
      {"smoke", [&] { return new TParticleSmoke(e, at, {0, 1, 0}, 15, 0.5f, -1, 0, 0); }},
      {"sprinkler", [&] { return new TParticleSprinkler(e, at, 50, 1, 0); }},
      {"fountain", [&] { return new TParticleFountain(e, at, 10, 0.4f, 100, 150, 250, -1, 0); }},
      {"firework", [&] { return new TParticleFirework(e, at, 50, -1, 0); }},
  };
  for (const auto& [name, make] : kinds) {
    SCOPED_TRACE(name);
    std::unique_ptr<TParticlesystem> s(make());
    // Counted from the built system rather than from the constructor argument, so the comparison
    // holds however a kind turns that argument into particles.
    const std::size_t count = s->Particles.size();
    // 300 frames of 20 ms make 6000 ms, far past the life spans of 300 and 500 ms given above, so
    // those particles are born again many times.
    for (int frame = 0; frame < 300; ++frame) {
      // Draw leaves TotalTime alone, so it is advanced here by the same 0.02 that Engine() set as
      // the frame time.
      e.TotalTime += 0.02;
      Draw(*s);
    }
    EXPECT_EQ(s->Particles.size(), count);
    EXPECT_FALSE(s->Finished);
    for (const TParticle& p : s->Particles) {
      ASSERT_TRUE(std::isfinite(p.Position.x) && std::isfinite(p.Position.y) &&
                  std::isfinite(p.Position.z) && std::isfinite(p.Size));
    }
  }
}

TEST_F(ParticleKindTest, SnowAtGroundLevelStillFallsAndRainDropsAreThinAndFast) {
  TEngine& e = Engine();
  TParticleSnow snow(e, {0, 0, 0}, 20, 4, 0, -1, -1, 0);
  Step(snow);
  // The emitter is at height 0, so a flake put back there would fail this strict comparison.
  for (const TParticle& p : snow.Particles) EXPECT_LT(p.Position.y, 0) << "moved, not placed anew";

  TParticleRain rain(e, {0, 3, 0}, 200, 25, 0, -1, -1, 0);
  // Each drop has one of two exact speeds; the flags prove that both turn up among the 200 drops,
  // which the check on a single drop cannot show.
  bool four = false, five = false;
  for (const TParticle& p : rain.Particles) {
    EXPECT_EQ(p.Size, 0.01f);
    EXPECT_TRUE(p.Velocity.y == -4.0f || p.Velocity.y == -5.0f) << p.Velocity.y;
    four |= p.Velocity.y == -4.0f;
    five |= p.Velocity.y == -5.0f;
  }
  EXPECT_TRUE(four && five);
}

TEST_F(ParticleKindTest, AFlameIsFlameColouredUpToHalfItsHeightThenGreySmokeAndLarger) {
  TEngine& e = Engine();
  const float h = 1.0f, spread = 0.1f;
  // With h = 1 and spread = 0.1 the flame's size falls to 0.5 * 0.2 = 0.1 at exactly half the
  // height. Just above, at 0.501, it jumps to (1 - 0.12525) * 0.2, about 0.175, and the colour
  // becomes grey. The half itself still belongs to the flame.
  struct Case {
    float height;
    D3DCOLOR color;
    float size;
  } cases[] = {
      {0.5f, D3DCOLOR_ARGB(255, 255, 95, 20), 0.5f * 2 * spread},
      {0.5f + 1e-3f, 0xFF141414, (1 - (0.5f + 1e-3f) / 4) * 2 * spread},
      {0.2f, D3DCOLOR_ARGB(255, 255, 134, 20), 0.8f * 2 * spread},
  };
  for (const Case& c : cases) {
    TParticleFire fire(e, {0, 1, 0}, 1, spread, h, 5000, -1, 0);
    TParticle& p = fire.Particles[0];
    // Heights count from the emitter, which sits at y = 1, so a rule using the absolute y would
    // fail here.
    p.Position.y = 1 + c.height;
    // Even a 1 ms step with some speed left would carry the 0.5 case over the boundary and turn it
    // grey.
    p.Velocity.y = p.Acceleration.y = p.Spin = 0;  // held at this height
    Step(fire, 1, 0.001);
    EXPECT_EQ(p.Color, c.color) << c.height;
    EXPECT_NEAR(p.Size, c.size, 1e-5f) << c.height;
  }
}

TEST_F(ParticleKindTest, FlamesLeavingTheTopStartAgainInEmitModeOneAndOnlyAgeEndsThem) {
  TEngine& e = Engine();
  TParticleFire fire(e, {0, 0, 0}, 4, 0.2f, 0.6f, 5000, -1, 1);
  // 0.7 is above the top at 0.6, while the age is still far below the life span of 5000.
  for (TParticle& p : fire.Particles) p.Position.y = 0.7f;
  Step(fire, 1, 0.001);
  ASSERT_EQ(fire.Particles.size(), 4u);
  for (const TParticle& p : fire.Particles) {
    EXPECT_LE(p.Position.y, 0.6f / 5);
    // A flame that had merely lived through the update would be 1 ms old; age 0 and a place in the
    // lowest fifth (up to 0.12) show a new start.
    EXPECT_EQ(p.Age, 0);
  }
  // One past the life span: in emit mode 1 this removes the flame, and the system finishes when
  // the last one is gone.
  for (TParticle& p : fire.Particles) p.Age = 5001;
  Step(fire, 1, 0.001);
  EXPECT_TRUE(fire.Particles.empty());
  EXPECT_TRUE(fire.Finished);
}

TEST_F(ParticleKindTest, FogWithoutMaximumAgeNeverAgesOrFinishesAndItsLowPuffsAreWhite) {
  TEngine& e = Engine();
  // Emit mode 1 removes what dies, so six puffs left after the run means that none died of age.
  TParticleFog fog(e, {0, 0, 0}, 6, 4, 1, -1, -1, 0xFFFFFF, 1);
  Step(fog, 400, 0.1);  // 40 s: every puff has risen out of the bank and been placed anew
  EXPECT_EQ(fog.Particles.size(), 6u);
  EXPECT_FALSE(fog.Finished);
  for (const TParticle& p : fog.Particles) {
    EXPECT_EQ(p.Age, 0);
    EXPECT_LE(p.Position.y, 1.0f);
  }
  // Grey by height: above 255 low in the bank, limited there instead of spilling.
  const struct {
    float y;
    D3DCOLOR color;
  } greys[] = {{0, 0xFFFFFFFF}, {0.3f, 0xFFFFFFFF}, {1.0f, 0xFF4C4C4C}, {2.0f, 0xFF000000}};
  for (const auto& g : greys) EXPECT_EQ(fog.GreyAt(g.y), g.color) << g.y;
}

TEST_F(ParticleKindTest, ASmokePuffBeyondItsFadeDistanceIsDeadWhateverItsSize) {
  TEngine& e = Engine();
  TParticleSmoke smoke(e, {0, 0, 0}, {0, 1, 0}, 3, 1.0f, -1, 1, 0);
  smoke.Particles[1].Position = D3DXVECTOR3(0, 2, 0);  // grey 255 - 510: below 0
  // A large size must not keep the puff alive; only the grey value, driven below 0 by the
  // distance, decides.
  smoke.Particles[1].Size = 5;
  Step(smoke, 1, 0.01);
  ASSERT_EQ(smoke.Particles.size(), 2u);
  for (const TParticle& p : smoke.Particles) EXPECT_GT(p.Grey, 200);
  // In emit mode 0 it starts again at the emitter.
  smoke.SetEmitMode(0);
  // At distance 3 the grey would be 255 - 765, so this puff dies in the next update. It is then
  // expected exactly at the emitter with grey 255, so a reborn puff is not moved in the update
  // that restarts it.
  smoke.Particles[0].Position = D3DXVECTOR3(0, -3, 0);
  Step(smoke, 1, 0.01);
  EXPECT_EQ(smoke.Particles[0].Position, smoke.Position);
  EXPECT_EQ(smoke.Particles[0].Grey, 255);
}

TEST_F(ParticleKindTest, TheSprinklerDrawsTheFirstHalfAsLinesUntextured) {
  TEngine& e = Engine();
  // Seven is odd on purpose of the count: half of it rounds down to three lines.
  TParticleSprinkler sprinkler(e, {0, 0, 0}, 7, 0, 0);
  // Three lines: one draw each, or one list of three.
  for (const bool batched : {false, true}) {
    // The switch is static and shared by all systems; the fixture's TearDown turns it off again
    // after the last pass leaves it on.
    TParticlesystem::BatchDraws = batched;
    d3d9::NullLog().Clear();
    Draw(sprinkler);
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), batched ? 1u : 3u);
    for (const auto* d : draws) {
      EXPECT_EQ(d->draw.primitive, D3DPT_LINELIST);
      EXPECT_EQ(d->draw.primitiveCount, batched ? 3u : 1u);
      EXPECT_EQ(d->draw.stride, 28u);
      EXPECT_EQ(d->draw.textures[0], nullptr);
    }
  }
  // The loop above drew twice, and each Render made one update of 20 ms.
  EXPECT_FLOAT_EQ(sprinkler.Angle, 40.0f);  // once per update, in ms
}

TEST_F(ParticleKindTest, AFlyBelowTheBaseAfterItsStepIsPlacedAgainInTheSameUpdate) {
  TEngine& e = Engine();
  const float a = 0.3f, b = 0.4f;
  TParticleMosquito swarm(e, {0, 1, 0}, 3, a, b, 500, -1, 0);
  TParticle& p = swarm.Particles[0];
  p.Position = D3DXVECTOR3(0, 0.5f, 0);
  // A fly that lived on would show age 27 after the 20 ms step, so age 0 below can only come from
  // a new start.
  p.Age = 7;
  Step(swarm);
  EXPECT_EQ(p.Age, 0);
  EXPECT_LE(std::fabs(p.Position.x), a / 2);
  EXPECT_LE(std::fabs(p.Position.z), a / 2);
  // With the base at 1 and b = 0.4 the start box runs from 0.8 to 1.2.
  EXPECT_GE(p.Position.y, 1 - b / 2) << "the start box reaches half the height below the base";
  EXPECT_LE(p.Position.y, 1 + b / 2);
}

TEST_F(ParticleKindTest, FountainAndFireworkAlphaStopsAtZero) {
  const struct {
    // The result is an unsigned byte, so the fade has to be limited before the conversion: a
    // negative float has no defined value there. The two kinds fade on different scales, reaching
    // 128 at age 1 for the fountain and at 250 for the firework.
    uint8_t (*alpha)(float);
    float age;
    uint8_t expected;
  } cases[] = {
      {&TParticleFountain::AlphaOf, 0, 255},    {&TParticleFountain::AlphaOf, 1, 128},
      {&TParticleFountain::AlphaOf, 2.5f, 0},   {&TParticleFountain::AlphaOf, 3, 0},
      {&TParticleFirework::AlphaOf, 0, 255},    {&TParticleFirework::AlphaOf, 250, 128},
      {&TParticleFirework::AlphaOf, 600, 0},    {&TParticleFirework::AlphaOf, 2500, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.alpha(c.age), c.expected) << c.age;
}

// The firework's crackle on the loopback output: the engine's first sound stands for a crackle.
class FireworkSoundTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_ / "Sound");
    // The program folder is a process-wide setting, kept here so that TearDown can put it back for
    // later tests.
    saved_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
    sound::SetOutputKind(sound::OutputKind::Loopback);
    const auto wave = sound::MakeWaveImage(1, sound::OutputRate, 16,
                                           sound::test::Sine16(sound::test::Ms(300)));
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // test loads it.
    std::ofstream(program_ / "Sound" / "pop.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
  }
  void TearDown() override {
    // The base teardown runs first, while the loopback output and the test's program folder are
    // still in place.
    ParticleTest::TearDown();
    sound::SetOutputKind(sound::OutputKind::Device);
    settings::SetProgramDir(saved_);
  }
  std::filesystem::path program_;
  std::string saved_;
};

TEST_F(FireworkSoundTest, AnOldSparkInEmitModeTwoCrackesOnEveryUpdateOnceSoundsAreAssigned) {
  TEngine& e = *Construct();
  const int32_t pop = e.CreateSound("pop.wav", 0);
  // Index 0 matters: a crackle left unassigned must be -1, since 0 would play this very sound.
  ASSERT_EQ(pop, 0);
  TD3DSound& sound = *e.Sounds[0];
  TParticleFirework firework(e, {0, 0, 0}, 1, -1, 2);
  firework.Particles[0].Age = 2500;
  firework.Particles[0].Velocity = D3DXVECTOR3(0, 1, 0);
  // Unassigned: the engine's first sound is not what a crackle plays.
  Step(firework, 1, 0.001);
  EXPECT_EQ(sound.IsPlaying(), 0u);
  // All three crackles get the same sound, so whichever one is picked shows up on it.
  SetFireworkCrackleSounds(pop, pop, pop);
  for (int update = 0; update < 3; ++update) {
    Step(firework, 1, 0.001);
    EXPECT_NE(sound.IsPlaying(), 0u) << update;
    EXPECT_GT(firework.Particles[0].Age, 2000) << "the spark stays old";
    // Stopped after each pass; otherwise the sound started by the first update could satisfy the
    // check in the next ones.
    e.StopSound(pop);
  }
}

}  // namespace
}  // namespace korvane::d3d8
