// The environments' ambient animation frame by frame on the null device: the kitchen's fire
// light, the planet's rocking table and the pieces it carries, the station's colour cycle, the
// vaults' torches by the side to move, the haunted hall's actors, and the environments and
// registers that must be left alone.
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "effects/particles.h"
#include "engine/object_lists.h"
#include "engine/sound.h"
#include "game3d/ambient.h"
#include "game3d/timed_events.h"
#include "scene/light.h"
#include "scene/md2_object.h"
#include "scene/xfile.h"
#include "scene/xmesh.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"
#include "tests/support/sanitized.h"

namespace korvane::game3d::testing {
namespace {

constexpr double Pi = 3.14159265358979;

class AmbientTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (!started_) return;
    chess::SeedRandom(67);
    TimedEvents.fill(TTimedEvent{});
    EnvDecorations.fill(-1);
    BuildScene(9);
  }
  void TearDown() override {
    chess::SideToMove = 1;
    TimedEvents.fill(TTimedEvent{});
    EnvDecorations.fill(-1);
    SceneTest::TearDown();
  }
  // Builds environment Index with Side to move.
  void Switch(uint8_t index, int side = 1) {
    chess::SideToMove = int16_t(side);
    CreateEnvironment(index, false);
  }
  // One frame of Seconds.
  void Frame(double seconds = 0.02) {
    engine_->TotalTime += seconds;
    AnimateEnvironment();
  }
  static void SetBrightness(int32_t value) { DefaultHost().SetSliderValue(TSlider::Brightness, value); }
  static float Brightness() { return 180.0f / 200.0f; }  // the default host's slider

  TLightSource& Source() { return engine_->LightSources.at(0); }
  TD3DLight& Light0() { return *engine_->Lights.at(0); }
  int LiveSystems() { return Count(engine_->ParticleSystems); }
  int DyingSystems() {
    int n = 0;
    for (TParticlesystem* p : engine_->ParticleSystems) n += p && p->GetEmitMode() == 1;
    return n;
  }
};

void ExpectColour(const D3DCOLORVALUE& c, float r, float g, float b, float eps = 1e-5f) {
  EXPECT_NEAR(c.r, r, eps);
  EXPECT_NEAR(c.g, g, eps);
  EXPECT_NEAR(c.b, b, eps);
  EXPECT_NEAR(c.a, 1, eps);
}

void ExpectVector(const D3DVECTOR& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5);
  EXPECT_NEAR(v.y, y, 1e-5);
  EXPECT_NEAR(v.z, z, 1e-5);
}

// ---- The cellar kitchen

TEST_F(AmbientTest, TheKitchenFireChangesItsReachAboutOneFrameInFiveWithinItsBand) {
  Switch(3);
  const float base = Source().BaseRadius, b = Brightness();
  ASSERT_GT(b * 0.95f * base, Source().MinRadius);  // the band lies above the minimum
  int changes = 0;
  std::set<float> seen;
  for (int i = 0; i < 1000; ++i) {
    const float before = Source().Radius;
    Frame();
    const float r = Source().Radius;
    changes += r != before;
    seen.insert(r);
    ASSERT_GE(r, b * 0.95f * base - 1e-4f) << "frame " << i;
    ASSERT_LE(r, b * base + 1e-4f) << "frame " << i;
  }
  EXPECT_GT(changes, 140);
  EXPECT_LT(changes, 260);
  EXPECT_GT(seen.size(), 100u) << "a new radius each time, not a few steps";
}

// With the slider at 0 every flickering light falls to its smallest radius.
TEST_F(AmbientTest, AtNoBrightnessTheFlickeringLightsFallToTheirMinimum) {
  for (uint8_t index : {3, 6, 7}) {
    // Under the sanitizers the kitchen and one vault: the two vaults share their flicker.
    if (korvane::test::UnderSanitizers && index == 7) continue;
    SCOPED_TRACE(int(index));
    SetBrightness(180);
    Switch(index);
    SetBrightness(0);
    for (int i = 0; i < 60; ++i) Frame();
    for (const TLightSource& light : engine_->LightSources) EXPECT_FLOAT_EQ(light.Radius, light.MinRadius);
  }
}

// ---- The planet

// The first vertex's texture coordinate of the first mesh of an .x object.
float FirstU(TD3DObject& object) {
  TD3DMesh* mesh = object.ModelObject() ? object.ModelObject()->GetMesh() : nullptr;
  if (!mesh || !mesh->Mesh) return NAN;
  const DWORD fvf = mesh->Mesh->GetFVF();
  if ((fvf & d3d9::D3DFVF_TEXCOUNT_MASK) == 0) return NAN;
  const std::size_t offset = 12 + ((fvf & d3d9::D3DFVF_NORMAL) ? 12 : 0);
  void* data = nullptr;
  if (FAILED(mesh->Mesh->LockVertexBuffer(0, &data))) return NAN;
  float u = 0;
  std::memcpy(&u, static_cast<const uint8_t*>(data) + offset, sizeof u);
  mesh->Mesh->UnlockVertexBuffer();
  return u;
}

TEST_F(AmbientTest, ThePlanetTableScrollsEveryThirdFrameAndRocks) {
  Switch(4);
  ASSERT_GE(EnvDecorations[0], 0);
  ASSERT_EQ(EnvDecorations[0], TableObject);
  TD3DObject& table = *engine_->Objects[std::size_t(TableObject)];
  const float u0 = FirstU(table);
  ASSERT_FALSE(std::isnan(u0));
  int scrolls = 0;
  for (int i = 0; i < 50; ++i) {
    const double stamp = engine_->GameTimeStamp1;
    Frame(0.02);
    scrolls += engine_->GameTimeStamp1 != stamp;
    if (engine_->GameTimeStamp1 != stamp) {
      EXPECT_EQ(engine_->GameTimeStamp1, engine_->TotalTime);
    }
    const double t = engine_->TotalTime;
    ASSERT_NEAR(table.Rotation.x, 0.017 * std::sin(2 * t), 1e-6);
    ASSERT_EQ(table.Rotation.y, 0);
    ASSERT_NEAR(table.Rotation.z, 0.017 * std::cos(2 * t), 1e-6);
  }
  EXPECT_EQ(scrolls, 16);
  EXPECT_NEAR(FirstU(table), u0 + 16 * 0.066666f, 1e-4);
}

// A piece put aside stands on the rocking table wherever it tilts; the pieces on the board are
// not moved.
TEST_F(AmbientTest, APieceBesideTheBoardRidesTheTableWhileThoseOnTheBoardStay) {
  Switch(4);
  ASSERT_GE(TableObject, 0);
  ASSERT_GE(Figures.size(), 2u);
  TFigur& aside = *Figures[0];
  TFigur& onBoard = *Figures[1];
  ASSERT_NE(onBoard.GetSquare().X, -1);
  PutFigureAside(int16_t(aside.Index));
  ASSERT_EQ(aside.GetSquare().X, -1);
  const D3DXVECTOR3 board = onBoard.GetPosition();
  TD3DObject& table = *engine_->Objects[std::size_t(TableObject)];
  const D3DXVECTOR3 spot = aside.GetPosition();
  std::set<float> heights;
  for (int i = 0; i < 40; ++i) {
    Frame(0.05);
    const D3DXVECTOR3 p = aside.GetPosition();
    float u = 0, v = 0, d = 0;
    D3DXVECTOR3 hit;
    ASSERT_TRUE(table.Intersect(D3DXVECTOR3(p.x, 1000, p.z), D3DXVECTOR3(p.x, -1000, p.z), u, v, d, hit, false, false));
    ASSERT_NEAR(p.y, hit.y, 1e-4) << "frame " << i;
    EXPECT_FLOAT_EQ(p.x, spot.x);
    EXPECT_FLOAT_EQ(p.z, spot.z);
    heights.insert(p.y);
    const D3DXVECTOR3 q = onBoard.GetPosition();
    ASSERT_EQ(q.y, board.y);
  }
  EXPECT_GT(*heights.rbegin() - *heights.begin(), 1e-4f) << "the table rocks under the piece";
}

// ---- The space station

TEST_F(AmbientTest, TheStationLightCyclesFromVioletOverRedToBlue) {
  Switch(5);
  const struct {
    double t;
    float r, b;
  } cases[] = {{0, 0.5f, 0.5f}, {Pi / 2, 1, 0}, {3 * Pi / 2, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    engine_->TotalTime = c.t;
    AnimateEnvironment();
    ExpectColour(Source().Diffuse, c.r, 0.2f, c.b);
    ExpectColour(Source().Ambient, c.r, 0.2f, c.b);
  }
  // Without light records the device light takes the colour at once.
  engine_->LightSources.clear();
  engine_->TotalTime = Pi / 2;
  AnimateEnvironment();
  ExpectColour(Light0().Light.Diffuse, 1, 0.2f, 0);
  ExpectColour(Light0().Light.Ambient, 1, 0.2f, 0);
}

// ---- The vaults

TEST_F(AmbientTest, TheVaultLightStandsOverTheFiresOfTheSideToMoveInItsColour) {
  const struct {
    uint8_t index;
    int side;
    D3DVECTOR at;
  } cases[] = {{6, 1, {-0.7f, 3, -1.5f}}, {6, -1, {-0.7f, 3, 3}}, {7, 1, {0, 2, -3.5f}}, {7, -1, {0, 2, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.index) << " side " << c.side);
    Switch(c.index, -c.side);
    const D3DVECTOR applied = Light0().Light.Position;
    chess::SideToMove = int16_t(c.side);
    for (int i = 0; i < 20; ++i) {
      Frame();
      const TLightSource& s = Source();
      ExpectVector(s.Position, c.at.x, c.at.y, c.at.z);
      const float f = c.side == 1 ? s.Diffuse.r : s.Diffuse.g;
      ASSERT_GE(f, 0.4f);
      ASSERT_LE(f, 1.0f);
      if (c.side == 1)
        ExpectColour(s.Diffuse, f, f, 0.2f);
      else
        ExpectColour(s.Diffuse, 0, f, f);
      ASSERT_GE(s.Radius, (s.BaseRadius - 0.5f) * Brightness() - 1e-4f);
      ASSERT_LE(s.Radius, s.BaseRadius * Brightness() + 1e-4f);
      // The device light copies record 0 and is left for the lighting pass to apply.
      const TD3DLight& light = Light0();
      ExpectColour(light.StagedDiffuse, s.Diffuse.r, s.Diffuse.g, s.Diffuse.b);
      ExpectColour(light.StagedAmbient, s.Diffuse.r, s.Diffuse.g, s.Diffuse.b);
      ExpectVector(light.StagedPosition, c.at.x, c.at.y, c.at.z);
      EXPECT_EQ(light.Light.Range, s.Radius);
      ExpectVector(light.Light.Position, applied.x, applied.y, applied.z);
    }
  }
}

// The torches change ends exactly once per change of the side to move: the new side's pair is
// lit from the table below, the old pair dies out untracked.
TEST_F(AmbientTest, TheTorchesChangeEndsOncePerTurnWithTheirOwnFires) {
  const struct {
    uint8_t index;
    uint32_t colour[2];
    float value1, value2;
    D3DVECTOR at[2][2];  // White's pair, Black's pair
  } cases[] = {
      {6, {0xFFF0F050, 0xFF00FFFF}, 5.5f, 0.4f, {{{3.5f, 1.2f, -3.2f}, {-4.5f, 1.2f, -3.2f}}, {{3.5f, 1.2f, 8}, {-4.5f, 1.2f, 8}}}},
      {7, {0xFFF0F050, 0xFF00FFFF}, 2.5f, 0.3f, {{{5, 0, -5}, {-5, 0, -5}}, {{5, 0, 5}, {-5, 0, 5}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.index));
    Switch(c.index, 1);
    const auto built = EnvParticles;
    ASSERT_GE(built[0], 0);
    ASSERT_GE(built[1], 0);
    // (The fires the last environment let die out burn on untracked.)
    const int live = LiveSystems(), dyingBefore = DyingSystems();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(EnvParticles, built) << "the same side: nothing new";
    EXPECT_EQ(LiveSystems(), live);
    EXPECT_EQ(DyingSystems(), dyingBefore);

    // Black, White, Black: each change lights two fires and lets two die, once.
    int lit = 0, dying = 0;
    for (int side : {-1, 1, -1}) {
      chess::SideToMove = int16_t(side);
      const auto before = EnvParticles;
      const int liveBefore = LiveSystems(), dyingBefore = DyingSystems();
      for (int i = 0; i < 5; ++i) Frame();
      lit += LiveSystems() - liveBefore;
      dying += DyingSystems() - dyingBefore;
      const std::size_t own = side == 1 ? 0 : 2, other = side == 1 ? 2 : 0;
      EXPECT_EQ(EnvParticles[other], -1);
      EXPECT_EQ(EnvParticles[other + 1], -1);
      for (std::size_t k = 0; k < 2; ++k) {
        const int32_t slot = EnvParticles[own + k];
        ASSERT_TRUE(IsValidIndex(engine_->ParticleSystems, slot));
        if (before[other + k] >= 0) {
          EXPECT_EQ(engine_->ParticleSystems[std::size_t(before[other + k])]->GetEmitMode(), 1);
        }
        const auto* fire = dynamic_cast<const TParticleFire*>(engine_->ParticleSystems[std::size_t(slot)]);
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->GetEmitMode(), 0);
        EXPECT_EQ(fire->PackedColour, c.colour[side == 1 ? 0 : 1]);
        EXPECT_FLOAT_EQ(fire->Height, c.value1);
        EXPECT_FLOAT_EQ(fire->Spread, c.value2);
        const D3DVECTOR& at = c.at[side == 1 ? 0 : 1][k];
        ExpectVector(fire->Position, at.x, at.y, at.z);
      }
    }
    EXPECT_EQ(lit, 6);
    EXPECT_EQ(dying, 6);
  }
}

// Torch registers that name nothing or a slot gone are passed over; the side to move gets its
// pair. Without light records the device light flickers by itself.
TEST_F(AmbientTest, VaultRegistersNamingNothingAreSkippedAndWithoutRecordsTheLightFlickers) {
  Switch(6, 1);
  const int32_t gone = EnvParticles[0];
  engine_->DeleteObject(KindParticleSystem, gone);
  EnvParticles = {gone, -1, 100000, -7};
  const int live = LiveSystems();
  Frame();
  EXPECT_EQ(LiveSystems(), live + 2);
  EXPECT_EQ(DyingSystems(), 0);
  EXPECT_GE(EnvParticles[0], 0);
  EXPECT_GE(EnvParticles[1], 0);
  EXPECT_EQ(EnvParticles[2], -1);
  EXPECT_EQ(EnvParticles[3], -1);

  engine_->LightSources.clear();
  chess::SideToMove = -1;
  const auto torches = EnvParticles;
  int changes = 0;
  for (int i = 0; i < 200; ++i) {
    const D3DCOLORVALUE before = Light0().Light.Diffuse;
    Frame();
    const D3DCOLORVALUE& c = Light0().Light.Diffuse;
    if (c.r == before.r && c.g == before.g && c.b == before.b) continue;
    ++changes;
    ASSERT_GE(c.r, 0.7f);
    ASSERT_LE(c.r, 0.8f);
    ExpectColour(c, c.r, c.r, c.r - 0.2f);
    ExpectColour(Light0().Light.Ambient, c.r, c.r, c.r - 0.2f);
  }
  EXPECT_GT(changes, 20);
  EXPECT_LT(changes, 70);
  EXPECT_EQ(EnvParticles, torches) << "no records, no torches passed";
}

// ---- The haunted hall

TEST_F(AmbientTest, AnActorWithAFixedIntervalActsAtTheFirstFrameAfterItAndAgainAfterThat) {
  Environment = 8;
  ASSERT_GE(HauntSounds[0], 0);
  engine_->TotalTime = 0;
  TimedEvents[1] = TTimedEvent{1, HauntSounds[0], KindSound, 0, 5, 0};
  std::vector<double> acted;
  for (int i = 0; i < 24; ++i) {
    const double stamp = TimedEvents[1].Stamp;
    Frame(0.5);
    if (TimedEvents[1].Stamp != stamp) acted.push_back(engine_->TotalTime);
  }
  EXPECT_EQ(acted, (std::vector<double>{5.5, 11.0}));
  EXPECT_NE(engine_->Sounds[std::size_t(HauntSounds[0])]->IsPlaying(), 0u);
}

TEST_F(AmbientTest, TheSpiderCrawlsOneOfItsTwoRowsAFewTimesAndHisses) {
  Environment = 8;
  ASSERT_GE(SpiderSound, 0);
  const int32_t spider = engine_->CreateMD2Object("spinne.md2", "spinne.jpg", D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 0.1f, 5);
  ASSERT_TRUE(IsValidIndex(engine_->MD2Objects, spider));
  TD3DMD2& md2 = *engine_->MD2Objects[std::size_t(spider)];
  std::set<std::pair<float, float>> rows;
  std::set<int32_t> repeats;
  for (int i = 0; i < 100; ++i) {
    TimedEvents[0] = TTimedEvent{1, spider, KindMD2Object, engine_->TotalTime, 0, 0};
    md2.SetAnimation(MD2Stopped, -1, 11, 11, 1);
    Frame();
    ASSERT_EQ(TimedEvents[0].Stamp, engine_->TotalTime);
    ASSERT_EQ(md2.PlayMode, MD2PingPong);
    ASSERT_EQ(md2.Speed, 5.0f);
    rows.insert({md2.StartFrame, md2.EndFrame});
    repeats.insert(md2.Repeats);
  }
  EXPECT_EQ(rows, (std::set<std::pair<float, float>>{{0, 3}, {7, 10}}));
  EXPECT_EQ(repeats, (std::set<int32_t>{2, 3, 4, 5, 6, 7}));
  EXPECT_NE(engine_->Sounds[std::size_t(SpiderSound)]->IsPlaying(), 0u);
}

// Actors whose object or sound never loaded, or of no known kind, only renew their stamp; an
// inactive one is not looked at. With sound off nothing is heard.
TEST_F(AmbientTest, ActorsNamingNothingOnlyRenewTheirStampAndSoundOffIsSilent) {
  Environment = 8;
  SoundOn = 0;
  engine_->TotalTime = 100;
  TimedEvents[0] = TTimedEvent{1, -1, KindMD2Object, 0, 1, 0};
  TimedEvents[1] = TTimedEvent{1, 5000, KindSound, 0, 1, 0};
  TimedEvents[2] = TTimedEvent{1, 0, 5, 0, 1, 0};
  TimedEvents[3] = TTimedEvent{0, HauntSounds[1], KindSound, 0, 1, 0};
  TimedEvents[4] = TTimedEvent{1, HauntSounds[2], KindSound, 0, 1, 0};
  Frame();
  for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(TimedEvents[i].Stamp, engine_->TotalTime) << i;
  EXPECT_EQ(TimedEvents[3].Stamp, 0);
  for (const TD3DSound* s : engine_->Sounds) {
    if (!s) continue;
    EXPECT_EQ(s->IsPlaying(), 0u) << s->GetName();
  }
}

// ---- Everything else

TEST_F(AmbientTest, OtherEnvironmentsAndAMissingTableAreLeftAlone) {
  TimedEvents[0] = TTimedEvent{1, HauntSounds[0], KindSound, 0, 0, 0};
  for (uint8_t index : {0, 1, 2, 9, 10, 255}) {
    SCOPED_TRACE(int(index));
    Environment = index;
    EnvParticles = {-1, -1, -1, -1};
    const std::vector<TLightSource> sources = engine_->LightSources;
    const D3DCOLORVALUE staged = Light0().StagedDiffuse;
    const D3DLIGHT9 applied = Light0().Light;
    const double stamp = engine_->GameTimeStamp1;
    const D3DXVECTOR3 piece = Figures[0]->GetPosition();
    for (int i = 0; i < 30; ++i) Frame(0.1);
    ASSERT_EQ(engine_->LightSources.size(), sources.size());
    EXPECT_EQ(std::memcmp(engine_->LightSources.data(), sources.data(), sources.size() * sizeof(TLightSource)), 0);
    ExpectColour(Light0().StagedDiffuse, staged.r, staged.g, staged.b);
    EXPECT_EQ(std::memcmp(&Light0().Light, &applied, sizeof applied), 0);
    EXPECT_EQ(engine_->GameTimeStamp1, stamp);
    EXPECT_EQ(EnvParticles, (std::array<int32_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(TimedEvents[0].Stamp, 0);
    EXPECT_EQ(Figures[0]->GetPosition(), piece);
  }
  // The planet without its table: no scroll, no rock, nothing raised.
  Switch(4);
  EnvDecorations[0] = -1;
  const double stamp = engine_->GameTimeStamp1;
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_EQ(engine_->GameTimeStamp1, stamp);
}

}  // namespace
}  // namespace korvane::game3d::testing
