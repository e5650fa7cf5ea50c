// The older build's particle-system base on the null device: the emit modes and the finished
// flag with the engine's deletion, the emitter's flights and moves, the restart, the quads and
// the states put back after drawing.
#include <cstring>
#include <memory>

#include "d3d8/terrain.h"
#include "platform/d3d8/bridge.h"
#include "tests/d3d8/particle_fixture.h"

namespace korvane::d3d8 {
namespace {

class ParticleBaseTest : public ParticleTest {};

struct FlightLog {
  int near = 0, arrive = 0;
  uint8_t sender = 0;
  int32_t index = -2;
  TPos cell{7, 7};
};
FlightLog gFlight;

void Near(uint8_t Sender, int32_t Index, TPos& Cell) {
  ++gFlight.near;
  gFlight.sender = Sender;
  gFlight.index = Index;
  gFlight.cell = Cell;
}
void Arrive(uint8_t Sender, int32_t Index, TPos& Cell) {
  ++gFlight.arrive;
  gFlight.sender = Sender;
  gFlight.index = Index;
  gFlight.cell = Cell;
}

std::vector<int> gDeleted;

TEST_F(ParticleBaseTest, EmitModeOneFinishesWithTheLastRemovalAndTheEngineDeletesItAfterThatFrame) {
  TEngine& e = Engine();
  gDeleted.clear();
  e.OnDeleteObject = [](uint8_t Kind) { gDeleted.push_back(Kind); };
  // Flames live 50 ms; the frames are 30 ms apart.
  auto* fire = Put(new TParticleFire(e, {0, 0, 0}, 3, 0.1f, 1.0f, 50.0f, -1, 1));
  gNow += 30'000'000;
  e.Render();
  EXPECT_EQ(fire->Particles.size(), 3u);
  EXPECT_FALSE(fire->Finished);
  ASSERT_EQ(e.ParticleSystems[0], fire);
  gNow += 30'000'000;
  e.Render();
  EXPECT_EQ(e.ParticleSystems.size(), 1u);
  EXPECT_EQ(e.ParticleSystems[0], nullptr);
  EXPECT_EQ(gDeleted, std::vector<int>{KindParticleSystem});

  // Directly: one dead flame is removed (order kept), the system finishes only once empty.
  TParticleFire alone(e, {0, 0, 0}, 3, 0.1f, 1.0f, 50.0f, -1, 1);
  for (uint8_t k = 0; k < 3; ++k) alone.Particles[k].Grey = k;  // a mark the fire leaves alone
  alone.Particles[0].Age = 100;
  Step(alone, 1, 0.001);
  ASSERT_EQ(alone.Particles.size(), 2u);
  EXPECT_EQ(alone.Particles[0].Grey, 1);
  EXPECT_EQ(alone.Particles[1].Grey, 2);
  EXPECT_FALSE(alone.Finished);
  for (TParticle& p : alone.Particles) p.Age = 100;
  Step(alone, 1, 0.001);
  EXPECT_TRUE(alone.Particles.empty());
  EXPECT_TRUE(alone.Finished);
}

TEST_F(ParticleBaseTest, AnEmptySystemFinishesOnItsFirstFrameWhateverItsEmitMode) {
  TEngine& e = Engine();
  for (const uint8_t mode : {0, 1, 2}) {
    TParticleSnow snow(e, {0, 5, 0}, 0, 10, 0, -1, -1, mode);
    EXPECT_FALSE(snow.Finished);
    Draw(snow);
    EXPECT_TRUE(snow.Finished) << int(mode);
  }
}

TEST_F(ParticleBaseTest, FlightsArriveNearOnceAndMoveEmitterAndParticlesByTheSameStep) {
  struct Case {
    const char* name;
    D3DXVECTOR3 target;
    float speed, dt;
    int updates;              // until the update that arrives, included
    int nearAt;               // the update of the near event, 0 none
    D3DXVECTOR3 endEmitter;
  } cases[] = {
      // 0 -> 0.2 -> 0.4 -> 0.6 (near at 0.4 away) -> 0.8, arrives within 0.25.
      {"steady", {1, 0, 0}, 1, 0.2f, 5, 4, {0.8f, 0, 0}},
      // One step of 1.5 from 1.0 away overshoots; nothing fell within 0.5: no near event.
      {"overshoot", {1, 0, 0}, 10, 0.15f, 2, 0, {1.5f, 0, 0}},
      // Within 0.25 at the start: arrives on the first update and moves nothing.
      {"start near", {0.2f, 0, 0}, 5, 0.1f, 1, 0, {0, 0, 0}},
  };
  TEngine& e = Engine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gFlight = {};
    TParticleSnow snow(e, {0, 0, 0}, 4, 2, -100, -1, -1, 0);
    snow.EngineIndex = 6;
    snow.OnNearTarget = &Near;
    snow.OnArrive = &Arrive;
    snow.FlyTo(c.target, c.speed);
    EXPECT_EQ(snow.TargetCell, TPos{});
    for (int u = 1; u <= c.updates; ++u) {
      ASSERT_TRUE(snow.Flying) << "update " << u;
      const D3DXVECTOR3 before = snow.Position;
      std::vector<TParticle> particles = snow.Particles;
      e.FrameTime = c.dt;
      snow.UpdateFlight();
      const D3DXVECTOR3 step = snow.Position - before;
      // (The step read back from the emitter carries its rounding: compared within 1e-6.)
      for (std::size_t i = 0; i < particles.size(); ++i) {
        EXPECT_NEAR(snow.Particles[i].Position.x, particles[i].Position.x + step.x, 1e-6f);
        EXPECT_NEAR(snow.Particles[i].Position.y, particles[i].Position.y + step.y, 1e-6f);
      }
      EXPECT_EQ(gFlight.near, c.nearAt && u >= c.nearAt ? 1 : 0) << "update " << u;
      EXPECT_EQ(gFlight.arrive, u == c.updates ? 1 : 0) << "update " << u;
    }
    EXPECT_FALSE(snow.Flying);
    EXPECT_NEAR(snow.Position.x, c.endEmitter.x, 1e-5f);
    EXPECT_EQ(gFlight.sender, 2);
    EXPECT_EQ(gFlight.index, 6);
    EXPECT_EQ(gFlight.cell, TPos{});
    // Nothing more once arrived.
    snow.UpdateFlight();
    EXPECT_EQ(gFlight.arrive, 1);
  }
}

TEST_F(ParticleBaseTest, MoveToCarriesEveryParticleAndTheRestartDrawsNewStartValues) {
  TEngine& e = Engine();
  TParticleSmoke smoke(e, {1, 0, 2}, {0, 1, 0}, 5, 3.0f, -1, 0, 0);
  Step(smoke, 10);
  const std::vector<TParticle> before = smoke.Particles;
  const D3DXVECTOR3 d(0.5f, -2, 3);
  smoke.MoveTo(smoke.Position + d);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(smoke.Particles[i].Position.x, before[i].Position.x + d.x, 1e-6f);
    EXPECT_NEAR(smoke.Particles[i].Position.y, before[i].Position.y + d.y, 1e-6f);
    EXPECT_NEAR(smoke.Particles[i].Position.z, before[i].Position.z + d.z, 1e-6f);
  }
  // Every puff starts again at the emitter, its velocity under the new scale.
  smoke.SetVelocityScale({0, 2, 0});
  for (const TParticle& p : smoke.Particles) {
    EXPECT_EQ(p.Position, smoke.Position);
    EXPECT_EQ(p.Grey, 255);
    EXPECT_FLOAT_EQ(p.Size, 0.2f);
    EXPECT_EQ(p.Velocity.x, 0);
    EXPECT_GE(p.Velocity.y, 0.2f);
    EXPECT_LT(p.Velocity.y, 0.4f);
  }
}

TEST_F(ParticleBaseTest, FlyToCellNeedsTheFirstTerrain) {
  TEngine& e = Engine();
  TParticleSnow snow(e, {0, 0, 0}, 2, 1, -100, -1, -1, 0);
  snow.FlyToCell({3, 4}, 1);
  EXPECT_FALSE(snow.Flying);
  EXPECT_EQ(snow.TargetCell, TPos{});
  e.Terrains.push_back(nullptr);  // a first entry that is gone counts as none
  snow.FlyToCell({3, 4}, 1);
  EXPECT_FALSE(snow.Flying);
  e.Terrains.clear();
}

TEST_F(ParticleBaseTest, QuadsGoOneStripEachOrAllInOneListAndTheCallersStatesComeBack) {
  TEngine& e = Engine();
  D3DXMATRIX view;
  d3dx8::D3DXMatrixTranslation(&view, 1, 2, 3);
  view._11 = 2;  // a view that scales x, so a missed transform shows
  e.Device->SetTransform(D3DTS_VIEW, &view);
  e.Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  e.Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  TParticleSnow snow(e, {0, 0, 0}, 3, 2, -100, -1, -1, 0);
  // One strip of two triangles per particle, or the frame's triangles in one list.
  const struct {
    bool batched;
    std::size_t draws;
    D3DPRIMITIVETYPE primitive;
    UINT primitives;
  } cases[] = {{false, 3, D3DPT_TRIANGLESTRIP, 2}, {true, 1, D3DPT_TRIANGLELIST, 6}};
  for (const auto& c : cases) {
    TParticlesystem::BatchDraws = c.batched;
    d3d9::NullLog().Clear();
    Draw(snow);
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), c.draws) << c.batched;
    for (const auto* d : draws) {
      EXPECT_STREQ(d->method, "DrawPrimitiveUP");
      EXPECT_EQ(d->draw.primitive, c.primitive);
      EXPECT_EQ(d->draw.primitiveCount, c.primitives);
      EXPECT_EQ(d->draw.fvf, 0x1C2u);
      EXPECT_EQ(d->draw.stride, 28u);
    }
  }
  D3DMATRIX after{};
  e.Device->GetTransform(D3DTS_VIEW, &after);
  EXPECT_EQ(std::memcmp(&after, &view, sizeof after), 0);
  DWORD z = 0, src = 0, lighting = 0;
  e.Device->GetRenderState(D3DRS_ZWRITEENABLE, &z);
  e.Device->GetRenderState(D3DRS_SRCBLEND, &src);
  e.Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(z, DWORD(TRUE));
  EXPECT_EQ(src, DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(lighting, DWORD(TRUE));

  // The quad: the point through the view (row vector), corners ± size, texture corners.
  const D3DXVECTOR3 v = TParticlesystem::ToView({1, 1, 1}, view);
  EXPECT_EQ(v, D3DXVECTOR3(3, 3, 4));
  const auto q = TParticlesystem::MakeQuad(v, 0.5f, 0xE0FFFFFF, 0xFF000000);
  const float expected[4][5] = {{2.5f, 3.5f, 4, 0, 0}, {3.5f, 3.5f, 4, 1, 0},
                                {2.5f, 2.5f, 4, 0, 1}, {3.5f, 2.5f, 4, 1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(q[k].X, expected[k][0]);
    EXPECT_EQ(q[k].Y, expected[k][1]);
    EXPECT_EQ(q[k].Z, expected[k][2]);
    EXPECT_EQ(q[k].Tu, expected[k][3]);
    EXPECT_EQ(q[k].Tv, expected[k][4]);
    EXPECT_EQ(q[k].Diffuse, 0xE0FFFFFFu);
    EXPECT_EQ(q[k].Specular, 0xFF000000u);
  }
}

TEST_F(ParticleBaseTest, StateBlocksGoWithTheDeviceAndComeBackWithoutLosingTokens) {
  TEngine& e = Engine();
  const UINT before = LiveStateBlockTokens(e.Device);
  auto snow = std::make_unique<TParticleSnow>(e, D3DXVECTOR3{0, 0, 0}, 2, 1, 0, -1, -1, 0);
  EXPECT_NE(snow->SavedBlock, 0u);
  EXPECT_NE(snow->DrawBlock, 0u);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  snow->InvalidateDeviceObjects();
  EXPECT_EQ(snow->SavedBlock, 0u);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before);
  snow->RestoreDeviceObjects();
  snow->RestoreDeviceObjects();  // a second restore records over nothing held
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  EXPECT_EQ(snow->Particles.size(), 2u);
  snow.reset();
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before);
}

TEST_F(ParticleBaseTest, ATextureIndexNamingNoTextureDrawsUntextured) {
  TEngine& e = Engine();
  for (const int32_t texture : {-1, 5}) {
    TParticleSnow snow(e, {0, 0, 0}, 2, 1, -100, -1, texture, 0);
    d3d9::NullLog().Clear();
    Draw(snow);
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), 2u) << texture;
    EXPECT_EQ(draws[0]->draw.textures[0], nullptr) << texture;
  }
}

}  // namespace
}  // namespace korvane::d3d8
