// The scene-viewer's particle systems, made by the engine's effect catalogue with the
// generated particle pictures (snow and rain by their classes, denser over one place).
#include "tools/scene-viewer/particle_scene.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "scene/light.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

constexpr vcl::TColor KeyBlack = 0;

// The candle record of the haunted hall's candelabras.
TParticleParams CandleRecord() {
  TParticleParams p{};
  p.Colour = 0xFFFFFF00;
  p.Value1 = 0.5f;   // height
  p.Value2 = 0.01f;  // spread
  p.Factor2 = 6;
  p.Factor3 = 10;
  TParticleParams::SetName(p.Texture2Name, "shine.tga");
  return p;
}

}  // namespace

void BuildParticles(TEngine& engine) {
  engine.BackgroundColor = 0xFF101420;
  const D3DXVECTOR3 centre(0, 1.0f, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  // A wider view than the game's, so that the whole row fits.
  engine.SetProjection(engine.NearPlane, 300, 0.7f);
  engine.SetCameraEye(D3DXVECTOR3(0, 3.2f, -12.5f));
  engine.CameraOrbitCommand(0);

  // A dark floor, and a light wall behind the dark smoke, which darkens what lies behind it.
  engine.CreateBox(D3DXVECTOR3(0, -0.05f, 3), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(24, 0.1f, 16),
                   int32_t(0xFF303438), true);
  engine.CreateBox(D3DXVECTOR3(1.8f, 1.2f, 0.8f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1.4f, 2.4f, 0.1f),
                   int32_t(0xFFC8C8C0), true);
  const int32_t light = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(light)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 100;
  lamp.SetDiffuse(D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1});
  lamp.SetPosition(D3DXVECTOR3(0, 8, -6));
  lamp.Apply();

  const auto at = [](float x, float y, float z = 0) { return D3DVECTOR{x, y, z}; };
  const auto texture = [&](const char* name) { return engine.LoadTexture(name, true, KeyBlack); };
  const auto place = [&](TParticlesystem* system) {
    const int32_t slot = TakeSlot(engine, KindParticleSystem, engine.ParticleSystems);
    engine.ParticleSystems[std::size_t(slot)] = system;
    system->EngineIndex = slot;
  };
  // Weather between the camera and the row, near enough for flakes and drops to be seen as
  // close as the game's camera sees them: snow on the left, rain on the right.
  place(new TParticleSnow(0, at(-3.5f, 5, -6), 400, 6, 0, texture("snow.jpg")));
  // Rain ends only by age: a drop lives about as long as it takes to leave the view.
  auto* rain = new TParticleRain(0, at(2.2f, 4.5f, -9.5f), 400, 3, 0, texture("rain.jpg"));
  rain->MaxAge = 1.0f;
  place(rain);
  // The row, left to right.
  engine.CreateParticleEffect(at(0.8f, 2.2f, -11), 23, 0, nullptr, -1);  // flies, near the camera
  engine.CreateParticleEffect(at(-3.3f, 0), 11, 0, nullptr, -1);         // small fire
  const TParticleParams candle = CandleRecord();
  engine.CreateParticleEffect(at(-2.1f, 0.6f), 12, 0, &candle, -1);      // candle with its glow
  engine.CreateParticleEffect(at(-0.9f, 0), 13, 0, nullptr, -1);         // tall fire
  engine.CreateParticleEffect(at(0.5f, 0.2f), 2, 0, nullptr, -1);        // smoke
  engine.CreateParticleEffect(at(1.8f, 0.2f), 3, 0, nullptr, -1);        // dark smoke
  engine.CreateParticleEffect(at(3.1f, 0.2f), 4, 0, nullptr, -1);        // wide smoke
  TParticleParams beam{};  // colour 0: random grey levels
  beam.Value1 = 3.5f;      // length
  beam.Value2 = 0.5f;      // width
  engine.CreateParticleEffect(at(4.6f, 0), 22, 0, &beam, -1);
  // A dim fog bank at the back.
  TParticleParams bank{};
  bank.Colour = 0xFF141820;
  bank.Value1 = 1;   // height
  bank.Value2 = 12;  // extent
  engine.CreateParticleEffect(at(0, 0, 9), 20, 0, &bank, -1);
  // Lit ground fog over the floor, lower and fainter than the space environments' (whose
  // hundred-unit quads would wash this close row out).
  TParticleParams ground{};
  ground.Colour = 0xFF383830;
  ground.Value1 = 0.2f;
  ground.Value2 = 30;
  const int32_t fog = engine.CreateParticleEffect(D3DVECTOR{0, 0.2f, 0}, 21, 0, &ground, -1);
  if (fog >= 0) engine.ParticleSystems[std::size_t(fog)]->SetLighting(true);
}

void BuildParticles2(TEngine& engine) {
  engine.BackgroundColor = 0xFF101420;
  const D3DXVECTOR3 centre(0, 1.0f, 1.5f);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetProjection(engine.NearPlane, 300, 0.7f);
  engine.SetCameraEye(D3DXVECTOR3(0, 3.5f, -9.5f));
  engine.CameraOrbitCommand(0);
  engine.CreateBox(D3DXVECTOR3(0, -0.05f, 3), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(24, 0.1f, 16),
                   int32_t(0xFF303438), true);
  const auto at = [](float x, float y, float z = 0) { return D3DVECTOR{x, y, z}; };
  const auto effect = [&](const D3DVECTOR& where, uint8_t kind, const TParticleParams* record,
                          float maxAge = -1) {
    engine.CreateParticleEffect(where, kind, 0, record, maxAge);
  };
  // Front row, left to right: the five sparkle kinds, then the clouds.
  TParticleParams sparkle{};
  sparkle.Value1 = 1.0f;  // height
  sparkle.Value2 = 0.6f;  // width
  effect(at(-5.0f, 0.1f), 26, &sparkle);
  effect(at(-4.2f, 0.1f), 29, nullptr);
  effect(at(-3.4f, 0.1f), 30, &sparkle);
  effect(at(-2.6f, 0.1f), 31, &sparkle);
  TParticleParams stars = sparkle;  // the environment's star sparkles
  stars.Count = 10;
  stars.Colour = 0xFFFFFFFF;
  TParticleParams::SetName(stars.TextureName, "particle1.jpg");
  effect(at(-1.8f, 0.1f), 32, &stars);
  for (const auto& [x, kind] : {std::pair{-0.9f, 14}, {-0.1f, 15}, {0.7f, 16}, {1.5f, 18}, {2.3f, 19}})
    effect(at(x, 0.6f), uint8_t(kind), nullptr, 3);
  TParticleParams magicCloud{};  // the knight of set 9's magic cloud
  magicCloud.Colour = 0xFF60A0FF;
  magicCloud.Value1 = 1.2f;  // height
  magicCloud.Value2 = 0.8f;  // width
  effect(at(3.3f, 0.2f), 19, &magicCloud, 3);
  effect(at(4.6f, 1.0f), 17, nullptr);  // fireball
  // Back row: the three sprinklers, the fountain, both fireworks, and both canons firing
  // across a target box.
  effect(at(-5.0f, 0.5f, 4), 5, nullptr);
  effect(at(-4.2f, 0.5f, 4), 6, nullptr);
  effect(at(-3.4f, 0.5f, 4), 7, nullptr);
  effect(at(-2.4f, 0.2f, 4), 8, nullptr, 3);
  // The fireworks' sparks grow to three units: far behind the rows.
  effect(at(-6.0f, 0.2f, 30), 9, nullptr, 2);
  effect(at(6.0f, 0.2f, 30), 10, nullptr, 2);
  const float box[6] = {3.4f, 0.6f, 3.4f, 4.6f, 2.6f, 4.6f};
  engine.CreateBox(D3DXVECTOR3(4.0f, 1.6f, 4.6f), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1.2f, 2.0f, 0.1f),
                   int32_t(0xFF505870), true);
  TParticleParams laser{};
  laser.Direction = D3DVECTOR{1, 0, 0};
  laser.Colour = 0xFFFF4040;
  std::copy(std::begin(box), std::end(box), laser.Beam);
  TParticleParams plasma = laser;
  plasma.Colour = 0xFF9664FF;  // the rook of set 8's
  TParticleParams::SetName(laser.TextureName, "laser.jpg");
  TParticleParams::SetName(plasma.TextureName, "particle3.jpg");
  effect(at(1.2f, 1.2f, 4), 27, &laser);
  effect(at(1.2f, 2.0f, 4), 28, &plasma);
}

}  // namespace korvane::viewer
