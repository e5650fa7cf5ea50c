// Particle systems from the engine's catalogue on the OpenGL device with the generated
// pictures: a candle flame with its glow, the lit ground fog of the space environments, smoke
// and a light beam. Each shows where it should over the dark background, and its picture is
// saved among the test artifacts.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "effects/particles.h"
#include "engine/stop_watch.h"
#include "engine/particle_params.h"
#include "scene/light.h"
#include "scene/simple_obj.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine::testing {
namespace {

constexpr D3DCOLOR kBackground = 0xFF101010;

// The engine's clock, stepped a sixtieth of a second a frame by `Run`: particles age by frames,
// not by how fast a busy machine draws them.
int64_t ParticleClockNow = 0;
int64_t ParticleClock() { return ParticleClockNow; }

class ParticlesOnScreen : public ::testing::Test, public GlScene {
 protected:
  ParticlesOnScreen() : GlScene(320, 240) {}
  void SetUp() override {
    // The same particles in every run, whichever tests ran before in the process.
    std::srand(1);
    ParticleClockNow = ClockTicks();
    SetClockSource(&ParticleClock);
    Start();
    ASSERT_TRUE(Engine().Initialized);
    Engine().BackgroundColor = kBackground;
  }
  // The eye at Eye looking at Centre, with a field of view of 0.8.
  void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& centre) {
    Engine().SetProjection(Engine().NearPlane, 200, 0.8f);
    Engine().SetCameraMode(1, &centre, -1, KindNone);
    Engine().SetCameraEye(eye);
    Engine().CameraOrbitCommand(0);
  }
  // Frames rendered, the last one read back.
  void TearDown() override { SetClockSource(nullptr); }

  std::vector<DWORD> Run(int frames) {
    for (int i = 1; i < frames; ++i) {
      ParticleClockNow += ClockTicksPerSecond / 60;
      Engine().Render();
    }
    ParticleClockNow += ClockTicksPerSecond / 60;
    return Frame();
  }
  // The brightest pixel within Radius pixels of world point P.
  DWORD BrightestNear(const std::vector<DWORD>& pixels, const D3DXVECTOR3& p, int radius) const {
    int cx = 0, cy = 0;
    ToScreen(p, cx, cy);
    DWORD best = 0;
    for (int y = std::max(0, cy - radius); y <= std::min(239, cy + radius); ++y)
      for (int x = std::max(0, cx - radius); x <= std::min(319, cx + radius); ++x) {
        const DWORD c = pixels[std::size_t(y) * 320 + std::size_t(x)];
        if (Brightness(c) > Brightness(best)) best = c;
      }
    return best;
  }
  void AddLamp(const D3DXVECTOR3& at) {
    const int32_t light = Engine().CreateLight("lamp");
    TD3DLight& lamp = *Engine().Lights[std::size_t(light)];
    lamp.Light.Attenuation0 = 1;
    lamp.Light.Range = 100;
    lamp.SetPosition(at);
    lamp.Apply();
  }
};

int Red(DWORD c) { return int((c >> 16) & 0xFF); }
int Blue(DWORD c) { return int(c & 0xFF); }

TEST_F(ParticlesOnScreen, ACandleFlameBurnsYellowInItsGlow) {
  Look(D3DXVECTOR3(0, 0.25f, -1.2f), D3DXVECTOR3(0, 0.2f, 0));
  TParticleParams candle{};
  candle.Colour = 0xFFFFFF00;
  candle.Value1 = 0.5f;
  candle.Value2 = 0.01f;
  candle.Factor2 = 6;
  candle.Factor3 = 10;
  TParticleParams::SetName(candle.Texture2Name, "shine.tga");
  const int32_t index = Engine().CreateParticleEffect(D3DVECTOR{0, 0, 0}, 12, 0, &candle, -1);
  ASSERT_GE(index, 0);
  ASSERT_GE(static_cast<TParticleFire*>(Engine().ParticleSystems[std::size_t(index)])->GlowTexture, 0);
  const std::vector<DWORD> pixels = Run(40);
  Save(pixels, "effects_particles_candle.png");
  // The flame just above the wick is bright and warm; the glow lights the air beside it, and
  // far off the background stays.
  const DWORD flame = BrightestNear(pixels, D3DXVECTOR3(0, 0.06f, 0), 6);
  EXPECT_GT(Brightness(flame), 450);
  EXPECT_GT(Red(flame), Blue(flame) + 60);
  EXPECT_GT(Brightness(PixelAt(pixels, D3DXVECTOR3(0.2f, 0, 0))), Brightness(kBackground) + 30);
  EXPECT_LT(Brightness(PixelAt(pixels, D3DXVECTOR3(0.6f, 0.55f, 0))), Brightness(kBackground) + 15);
}

TEST_F(ParticlesOnScreen, LitGroundFogCoversTheFloor) {
  Look(D3DXVECTOR3(0, 3, -8), D3DXVECTOR3(0, 0, 0));
  Engine().CreateBox(D3DXVECTOR3(0, -0.05f, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(30, 0.1f, 30),
                     int32_t(0xFF202020), true);
  AddLamp(D3DXVECTOR3(0, 6, -4));
  const std::vector<DWORD> bare = Run(3);
  TParticleParams ground{};
  ground.Colour = 0xFF404020;
  ground.Value1 = 0.2f;
  ground.Value2 = 100;
  const int32_t index = Engine().CreateParticleEffect(D3DVECTOR{0, 0.2f, 0}, 21, 0, &ground, -1);
  ASSERT_GE(index, 0);
  Engine().ParticleSystems[std::size_t(index)]->SetLighting(true);
  const std::vector<DWORD> foggy = Run(20);
  Save(foggy, "effects_particles_ground_fog.png");
  // Over the floor's visible rows the fog adds light nearly everywhere.
  int lighter = 0, samples = 0;
  for (int y = 130; y < 240; y += 6)
    for (int x = 0; x < 320; x += 8) {
      const std::size_t i = std::size_t(y) * 320 + std::size_t(x);
      ++samples;
      if (Brightness(foggy[i]) > Brightness(bare[i]) + 12) ++lighter;
    }
  EXPECT_GT(lighter, samples * 7 / 10) << lighter << " of " << samples;
}

TEST_F(ParticlesOnScreen, SmokeRisesAndABeamStandsUpright) {
  Look(D3DXVECTOR3(0, 1.5f, -6), D3DXVECTOR3(0, 1.2f, 0));
  ASSERT_GE(Engine().CreateParticleEffect(D3DVECTOR{-1, 0, 0}, 2, 0, nullptr, -1), 0);
  TParticleParams beam{};
  beam.Value1 = 3;     // length
  beam.Value2 = 0.4f;  // width
  ASSERT_GE(Engine().CreateParticleEffect(D3DVECTOR{1.2f, 0, 0}, 22, 0, &beam, -1), 0);
  std::vector<DWORD> pixels = Run(80);
  // The beam's particles shimmer and are placed anew as they age: over the last ten frames its
  // brightest low and high points, so one frame with a gap at a probe decides nothing.
  int low = 0, high = 0;
  for (int frame = 0; frame < 10; ++frame) {
    pixels = Run(1);
    low = std::max(low, Brightness(BrightestNear(pixels, D3DXVECTOR3(1.2f, 0.6f, 0), 6)));
    high = std::max(high, Brightness(BrightestNear(pixels, D3DXVECTOR3(1.2f, 2.4f, 0), 6)));
  }
  Save(pixels, "effects_particles_smoke_beam.png");
  // Smoke above its emitter (drifting right and up), the beam from bottom to top of its column,
  // brighter low than high.
  EXPECT_GT(Brightness(BrightestNear(pixels, D3DXVECTOR3(-0.8f, 0.6f, 0.2f), 14)), Brightness(kBackground) + 60);
  EXPECT_GT(low, Brightness(kBackground) + 90);
  EXPECT_GT(high, Brightness(kBackground) + 15);
  EXPECT_GT(low, high);
  // Nothing beside the beam.
  EXPECT_LT(Brightness(PixelAt(pixels, D3DXVECTOR3(2.3f, 1.5f, 0))), Brightness(kBackground) + 15);
}

// A shadow falls on surfaces only: a fire burning over a floor that lies in a wall's shadow is
// as bright with the shadows on as without them, while the floor beside it is darkened.
TEST_F(ParticlesOnScreen, AFireOverAShadowedFloorKeepsItsBrightnessWithShadowsOn) {
  TEngine& e = Engine();
  ASSERT_GT(e.StencilBits, 0);
  Look(D3DXVECTOR3(0, 4, -5), D3DXVECTOR3(0, 0.3f, 0));
  e.CreateBox(D3DXVECTOR3(0, -0.5f, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(20, 1, 20), int32_t(0xFF909090), true);
  e.Boxes[0]->CastShadow = false;
  // A wall whose shadow, from the lamp behind it, covers the floor from z = -0.2 to the wall.
  e.CreateBox(D3DXVECTOR3(0, 1, 1.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(4, 2, 0.3f), int32_t(0xFF606060), true);
  AddLamp(D3DXVECTOR3(0, 5, 4));
  TParticleParams fire{};
  fire.Colour = 0xFFFFFF00;
  fire.Value1 = 1.0f;  // height
  fire.Value2 = 0.2f;  // spread
  ASSERT_GE(e.CreateParticleEffect(D3DVECTOR{0, 0, 0.5f}, 12, 0, &fire, -1), 0);
  const D3DXVECTOR3 flame(0, 0.25f, 0.5f), floorBeside(1.4f, 0, 0.5f);
  // The flame's brightest pixel over some frames (its particles flicker), and the floor beside.
  auto look = [&](bool shadows, const char* picture) {
    e.ShadowsOn = shadows;
    std::vector<DWORD> pixels = Run(30);
    int brightest = 0;
    for (int frame = 0; frame < 10; ++frame) {
      pixels = Run(1);
      brightest = std::max(brightest, Brightness(BrightestNear(pixels, flame, 10)));
    }
    Save(pixels, picture);
    return std::pair{brightest, Brightness(PixelAt(pixels, floorBeside))};
  };
  const auto [plainFlame, plainFloor] = look(false, "effects_particles_fire_unshadowed.png");
  const auto [shadowedFlame, shadowedFloor] = look(true, "effects_particles_fire_shadowed.png");
  EXPECT_LT(shadowedFloor, plainFloor * 3 / 4) << "the floor beside the fire lies in the shadow";
  EXPECT_GT(plainFlame, 450);
  EXPECT_GE(shadowedFlame, plainFlame * 9 / 10);
}

// The pillared hall's beam (the catalogue's, lit, dying out) in the hall's light (its ambient
// level and a fire's light at the end of the board), seen from near by, is a bright shaft the
// wall behind shows through, not a white bar: across the shaft most pixels are lighter than the
// wall yet not white.
TEST_F(ParticlesOnScreen, TheHallsLightBeamIsATranslucentShaft) {
  TEngine& e = Engine();
  Look(D3DXVECTOR3(0, 2, -8), D3DXVECTOR3(0, 2, 0));
  e.CreateBox(D3DXVECTOR3(0, 2, 1.5f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(10, 8, 0.2f), int32_t(0xFF505050), true);
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF484848);
  TD3DLight& fire = *e.Lights[std::size_t(e.CreateLight("fire"))];
  fire.Light.Attenuation0 = 1;
  fire.Light.Range = 5000;
  fire.SetPosition(D3DXVECTOR3(5, 0, -5));
  fire.SetAmbient(D3DCOLORVALUE{0.9f, 0.9f, 0.9f, 1});
  fire.SetDiffuse(D3DCOLORVALUE{0.9f, 0.75f, 0.3f, 1});
  fire.Apply();
  const std::vector<DWORD> bare = Run(3);
  const int32_t beam = e.CreateParticleEffect(D3DVECTOR{0, -3, 0}, 22, 1, nullptr, -1);
  ASSERT_GE(beam, 0);
  e.ParticleSystems[std::size_t(beam)]->SetLighting(true);
  const std::vector<DWORD> pixels = Run(6);
  Save(pixels, "effects_particles_hall_beam.png");
  // One row across the shaft's lower part.
  int x0 = 0, x1 = 0, y = 0;
  ToScreen(D3DXVECTOR3(-1, 1.5f, 0), x0, y);
  ToScreen(D3DXVECTOR3(1, 1.5f, 0), x1, y);
  const auto white = [](DWORD c) { return ((c >> 16) & 0xFF) >= 250 && ((c >> 8) & 0xFF) >= 250 && (c & 0xFF) >= 250; };
  int shaft = 0, flat = 0;
  for (int x = x0; x <= x1; ++x) {
    const std::size_t i = std::size_t(y) * 320 + std::size_t(x);
    if (Brightness(pixels[i]) > Brightness(bare[i]) + 45) ++shaft;
    flat += white(pixels[i]);
  }
  EXPECT_GE(shaft, 6) << "the shaft is seen";
  EXPECT_LE(flat * 3, shaft) << "the shaft is not a white bar";
}

TEST_F(ParticlesOnScreen, PlasmaShotsFlyToTheirTargetBoxAndEndThere) {
  Look(D3DXVECTOR3(0, 1.5f, -7), D3DXVECTOR3(0, 1.2f, 0));
  // The rook of set 8's two shots: violet, along +x, into a box from x 1.5 to 2.5.
  TParticleParams shot{};
  shot.Direction = D3DVECTOR{1, 0, 0};
  shot.Colour = 0xFF9664FF;
  const float box[6] = {1.5f, 0, -1, 2.5f, 3, 1};
  std::copy(std::begin(box), std::end(box), shot.Beam);
  TParticleParams::SetName(shot.TextureName, "particle3.jpg");
  ASSERT_GE(Engine().CreateParticleEffect(D3DVECTOR{-3, 1.0f, 0}, 28, 1, &shot, -1), 0);
  ASSERT_GE(Engine().CreateParticleEffect(D3DVECTOR{-3, 1.6f, 0}, 28, 1, &shot, -1), 0);
  int violetOnThePath = 0;
  std::vector<DWORD> shown;
  bool longFrame = false;
  for (int frame = 0; frame < 40; ++frame) {
    const std::vector<DWORD> pixels = Run(1);
    bool seen = false;
    for (float x = -2.5f; x < 1.4f; x += 0.25f) {
      const DWORD c = BrightestNear(pixels, D3DXVECTOR3(x, 1.0f, 0), 3);
      if (Blue(c) > Brightness(kBackground) / 3 + 60 && Blue(c) > Red(c)) seen = true;
    }
    if (seen && shown.empty()) shown = pixels;
    violetOnThePath += seen;
    // Nothing passes the box while every frame so far was short enough that no step could jump
    // over it (a shot that jumped it in a long frame flies on in the short ones after).
    longFrame = longFrame || Engine().FrameTime > 0.04;
    if (longFrame) continue;
    for (float y : {1.0f, 1.6f})
      EXPECT_LT(Brightness(BrightestNear(pixels, D3DXVECTOR3(3.3f, y, 0), 4)),
                Brightness(kBackground) + 15);
  }
  if (!shown.empty()) Save(shown, "effects_particles_plasma_shots.png");
  EXPECT_GT(violetOnThePath, 0);
}

}  // namespace
}  // namespace korvane::engine::testing
