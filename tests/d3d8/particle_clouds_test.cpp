// The older build's clouds on the null device with a seeded generator: the start colours of
// each variant (also for a puff born again), the life span's end, the fire cloud's grey smoke
// that rises to the top, the bounce between the emitter and the top, and a cloud of no life span.
#include <cmath>
#include <functional>
#include <memory>

#include "d3d8/particle_clouds.h"
#include "tests/d3d8/particle_fixture.h"

namespace korvane::d3d8 {
namespace {

class ParticleCloudTest : public ParticleTest {};

uint32_t Alpha(D3DCOLOR c) { return c >> 24; }
uint32_t Red(D3DCOLOR c) { return (c >> 16) & 0xFF; }
uint32_t Green(D3DCOLOR c) { return (c >> 8) & 0xFF; }
uint32_t Blue(D3DCOLOR c) { return c & 0xFF; }

TEST_F(ParticleCloudTest, EachVariantStartsAndIsBornAgainInItsOwnColours) {
  TEngine& e = Engine();
  const D3DXVECTOR3 at(1, 2, 3);
  const struct {
    const char* name;
    std::function<TParticleCloud*()> make;
    std::function<void(const TParticle&)> check;
  } cases[] = {
      {"grey", [&] { return new TParticleCloud(e, at, 40, 0.5f, 0.8f, 5000, -1, 0); },
       [](const TParticle& p) {
         EXPECT_EQ(Red(p.Color), Green(p.Color));
         EXPECT_EQ(Red(p.Color), Blue(p.Color));
         EXPECT_GE(Red(p.Color), 10u);
         EXPECT_LE(Red(p.Color), 110u);
         EXPECT_EQ(p.Size, 0.2f);
       }},
      {"ice", [&] { return new TParticleIceCloud(e, at, 40, 0.5f, 0.8f, 5000, -1, 0); },
       [](const TParticle& p) {
         EXPECT_EQ(Red(p.Color), Green(p.Color));
         EXPECT_GE(Red(p.Color), 50u);
         EXPECT_LE(Red(p.Color), 100u);
         EXPECT_EQ(Blue(p.Color), 255u);
       }},
      {"fire", [&] { return new TParticleFireCloud(e, at, 40, 0.5f, 0.8f, 5000, -1, 0); },
       [](const TParticle& p) {
         EXPECT_EQ(Red(p.Color), 255u);
         EXPECT_LE(Green(p.Color), 249u);
         EXPECT_EQ(Blue(p.Color), 0u);
       }},
      {"poison", [&] { return new TParticlePoisonCloud(e, at, 40, 0.1f, 0.1f, 5000, -1, 0); },
       [](const TParticle& p) {
         EXPECT_EQ(p.Color, 0xFF00FF00u);
         EXPECT_EQ(p.Size, 0.01f);
         EXPECT_LE(p.Spin, 0);
         EXPECT_GT(p.Spin, -0.01f);
         for (const float side : {p.Velocity.x, p.Velocity.z})
           EXPECT_TRUE(side == 0 || side == 0.1f) << side;
         EXPECT_GE(p.Velocity.y, 0);
         EXPECT_LT(p.Velocity.y, 0.1f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TParticleCloud> cloud(c.make());
    bool fireGreens[2] = {false, false};  // the fire's green spans red to yellow
    for (const TParticle& p : cloud->Particles) {
      c.check(p);
      EXPECT_EQ(Alpha(p.Color), 255u);
      EXPECT_EQ(p.Age, 0);
      EXPECT_LE(std::fabs(p.Position.x - at.x), cloud->Spread / 2);
      EXPECT_GE(p.Position.y, at.y);
      EXPECT_LE(p.Position.y, at.y + cloud->CloudHeight);
      fireGreens[Green(p.Color) > 125] = true;
    }
    if (std::string(c.name) == "fire") {
      EXPECT_TRUE(fireGreens[0] && fireGreens[1]);
    }
    // Past its life span in emit mode 0 a puff starts again through the variant's own rule.
    for (TParticle& p : cloud->Particles) {
      p.Age = 6000;
      p.Color = 0;
    }
    Step(*cloud, 1, 0.25);
    for (const TParticle& p : cloud->Particles) {
      c.check(p);
      EXPECT_EQ(p.Age, 0);
    }
  }
}

TEST_F(ParticleCloudTest, APuffAsOldAsTheLifeSpanIsAliveWithSizeZeroAndDiesOnTheNextUpdate) {
  TEngine& e = Engine();
  for (const uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    TParticleCloud cloud(e, {0, 0, 0}, 2, 0.5f, 0.8f, 5000, -1, mode);
    cloud.Particles[0].Age = 4750;
    Step(cloud, 1, 0.25);
    ASSERT_EQ(cloud.Particles.size(), 2u);
    EXPECT_EQ(cloud.Particles[0].Age, 5000);
    EXPECT_EQ(cloud.Particles[0].Size, 0);
    EXPECT_NEAR(cloud.Particles[1].Size, (1 - 250.0f / 5000) * 0.5f, 1e-6f) << "shrinks from A";
    Step(cloud, 1, 0.25);
    if (mode == 0) {
      EXPECT_EQ(cloud.Particles[0].Age, 0);
      EXPECT_EQ(cloud.Particles[0].Size, 0.2f);
    } else {
      EXPECT_EQ(cloud.Particles.size(), 1u);
    }
  }
}

TEST_F(ParticleCloudTest, PuffsBounceBetweenTheEmitterAndTheTopMovingSidewaysOnlyByTheirSpin) {
  TEngine& e = Engine();
  TParticleCloud cloud(e, {0, 1, 0}, 2, 0.5f, 0.8f, 50000, -1, 0);
  TParticle& up = cloud.Particles[0];
  up.Position = D3DXVECTOR3(0.1f, 1.7f, 0);
  up.Velocity = D3DXVECTOR3(9, 1, 9);  // the horizontal speeds are never used
  up.Spin = 0;
  TParticle& down = cloud.Particles[1];
  down.Position.y = 1.05f;
  down.Velocity.y = -1;
  Step(cloud, 1, 0.2);
  EXPECT_EQ(up.Position, D3DXVECTOR3(0.1f, 1.8f, 0)) << "held at the top, no sideways drift";
  EXPECT_EQ(up.Velocity.y, -1);
  EXPECT_EQ(down.Position.y, 1.0f);
  EXPECT_EQ(down.Velocity.y, 1);
}

TEST_F(ParticleCloudTest, AFireCloudPuffTurnsGreyOnceHalfItsLifeHasPassedAndRisesToTheTop) {
  TEngine& e = Engine();
  TParticleFireCloud cloud(e, {0, 0, 0}, 1, 0.5f, 0.8f, 5000, -1, 0);
  TParticle& p = cloud.Particles[0];
  const D3DCOLOR fire = p.Color;
  p.Age = 2250;
  p.Position.y = 0;
  p.Velocity.y = 0;
  Step(cloud, 1, 0.25);  // age 2500: half, not past it
  EXPECT_EQ(p.Color, fire);
  EXPECT_EQ(p.Velocity.y, 0);
  Step(cloud, 1, 0.25);  // age 2750
  EXPECT_EQ(p.Color, TParticleFireCloud::SmokeColor);
  EXPECT_EQ(p.Velocity, D3DXVECTOR3(0.5f, 0.5f, 0.5f));
  // 0.125 a step up to the top at 0.8, then held there until its life ends.
  float last = p.Position.y;
  for (int step = 0; step < 8; ++step) {
    Step(cloud, 1, 0.25);
    EXPECT_GE(p.Position.y, last);
    last = p.Position.y;
    EXPECT_EQ(p.Color, TParticleFireCloud::SmokeColor);
  }
  EXPECT_EQ(p.Age, 4750);
  EXPECT_FLOAT_EQ(p.Position.y, 0.8f);
}

TEST_F(ParticleCloudTest, ACloudWithoutLifeSpanHasSizeZeroAndDrawsLikeTheFire) {
  TEngine& e = Engine(0);
  TParticleCloud cloud(e, {0, 0, 0}, 3, 0.5f, 0.8f, 0, -1, 0);
  Step(cloud, 1, 0);
  for (const TParticle& p : cloud.Particles) EXPECT_EQ(p.Size, 0) << "no division by zero";

  // One quad per puff; the stage-0 texture set to none after the update.
  d3d9::NullLog().Clear();
  Draw(cloud);
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 3u);
  const auto* none = d3d9::NullLog().FindLast("SetTexture", {0});
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->object, nullptr);
}

}  // namespace
}  // namespace korvane::d3d8
