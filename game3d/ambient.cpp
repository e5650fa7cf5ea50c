#include "game3d/ambient.h"

#include <algorithm>
#include <cmath>

#include "chess/board.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "game3d/timed_events.h"
#include "scene/light.h"
#include "scene/md2_object.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLORVALUE;
using d3d9::D3DVECTOR;
using engine::TEngine;

namespace {

// The brightness slider as a fraction (full brightness when the slider has no range).
float Brightness() {
  const int32_t maxValue = Host().SliderMax(TSlider::Brightness);
  return maxValue != 0 ? float(Host().SliderValue(TSlider::Brightness)) / float(maxValue) : 1.0f;
}

engine::TD3DLight* FirstLight(TEngine& e) { return e.Lights.empty() ? nullptr : e.Lights[0]; }

// The cellar kitchen: the fire's light changes its reach about every fifth frame.
void FlickerFireLight(TEngine& e) {
  if (e.LightSources.empty() || chess::Random() <= 0.8) return;
  engine::TLightSource& light = e.LightSources[0];
  const double f = 0.95 + 0.05 * chess::Random();
  light.Radius = std::max(float(Brightness() * f * light.BaseRadius), light.MinRadius);
}

// The planet: the table's surface scrolls and the table rocks; the pieces put aside stand on it.
void RockTable(TEngine& e) {
  constexpr double ScrollInterval = 0.05;
  constexpr float ScrollStep = 0.066666f;
  const double t = e.TotalTime;
  if (engine::IsValidIndex(e.Objects, EnvDecorations[0])) {
    engine::TD3DObject& table = *e.Objects[std::size_t(EnvDecorations[0])];
    if (t - e.GameTimeStamp1 > ScrollInterval) {
      table.ScrollTexture("", ScrollStep, 0);
      e.GameTimeStamp1 = t;
    }
    table.SetRotation(D3DVECTOR{float(0.017 * std::sin(2 * t)), 0, float(0.017 * std::cos(2 * t))});
  }
  // The table and the board (groups 2 and 3) carry them, nothing else.
  constexpr uint32_t TerrainsAndObjects = 0x81;
  constexpr uint8_t TableAndBoard = (1u << 2) | (1u << 3);
  for (const auto& figure : Figures) {
    if (!figure) continue;
    const TPos square = figure->GetSquare();
    if (square.X != -1 || square.Y != -1) continue;
    d3dx9::D3DXVECTOR3 p = figure->GetPosition();
    p.y = e.GetGroundHeight(TerrainsAndObjects, TableAndBoard, p.x, p.z, 0);
    figure->SetPosition(p);
  }
}

// The space station: the light turns from blue over violet to red and back.
void CycleStationLight(TEngine& e) {
  const float p = float((std::sin(e.TotalTime) + 1) / 2);
  const D3DCOLORVALUE c{p, 0.2f, 1 - p, 1};
  if (!e.LightSources.empty()) {
    e.LightSources[0].Diffuse = c;
    e.LightSources[0].Ambient = c;
  } else if (engine::TD3DLight* light = FirstLight(e)) {
    light->SetDiffuse(c);
    light->SetAmbient(c);
    light->Apply();
  }
}

// The two torches lit at one end of a vault, in the side's colour.
struct TTorchPair {
  D3DVECTOR At[2];
  uint32_t Colour;  // ARGB
  float Value1, Value2;
};

const TTorchPair& TorchPairOf(uint8_t index, bool white) {
  static const TTorchPair pairs[4] = {
      {{{3.5f, 1.2f, -3.2f}, {-4.5f, 1.2f, -3.2f}}, 0xFFF0F050, 5.5f, 0.4f},  // vault, White
      {{{3.5f, 1.2f, 8.0f}, {-4.5f, 1.2f, 8.0f}}, 0xFF00FFFF, 5.5f, 0.4f},    // vault, Black
      {{{5.0f, 0, -5.0f}, {-5.0f, 0, -5.0f}}, 0xFFF0F050, 2.5f, 0.3f},        // hall, White
      {{{5.0f, 0, 5.0f}, {-5.0f, 0, 5.0f}}, 0xFF00FFFF, 2.5f, 0.3f},          // hall, Black
  };
  return pairs[(index == 7 ? 2 : 0) + (white ? 0 : 1)];
}

// When a torch of the side to move is out, the other side's torches die out (untracked: they
// burn down on their own) and the side to move lights its pair.
void PassTorches(TEngine& e, uint8_t index, bool white) {
  const std::size_t own = white ? 0 : 2, other = white ? 2 : 0;
  if (EnvParticles[own] >= 0 && EnvParticles[own + 1] >= 0) return;
  for (std::size_t k = other; k < other + 2; ++k) {
    if (engine::IsValidIndex(e.ParticleSystems, EnvParticles[k]))
      e.ParticleSystems[std::size_t(EnvParticles[k])]->SetEmitMode(1);
    EnvParticles[k] = -1;
  }
  const TTorchPair& pair = TorchPairOf(index, white);
  engine::TParticleParams record;
  record.Colour = pair.Colour;
  record.Value1 = pair.Value1;
  record.Value2 = pair.Value2;
  for (std::size_t k = 0; k < 2; ++k) EnvParticles[own + k] = e.CreateParticleEffect(pair.At[k], 12, 0, &record, -1.0f);
}

// The vaults: the light flickers over the fires of the side to move, in their colour.
void BurnTorches(TEngine& e, uint8_t index) {
  const bool white = chess::SideToMove == chess::White;
  if (e.LightSources.empty()) {
    engine::TD3DLight* light = FirstLight(e);
    if (!light || chess::Random() <= 0.8) return;
    const float f = float(0.7 + 0.1 * chess::Random());
    light->SetAmbient(D3DCOLORVALUE{f, f, f - 0.2f, 1});
    light->SetDiffuse(D3DCOLORVALUE{f, f, f - 0.2f, 1});
    light->Apply();
    return;
  }
  const float b = Brightness();
  const float z = index == 6 ? (white ? -1.5f : 3.0f) : (white ? -3.5f : 2.0f);
  const D3DVECTOR at = index == 6 ? D3DVECTOR{-0.7f, 3.0f, z} : D3DVECTOR{0, 2.0f, z};
  for (engine::TLightSource& light : e.LightSources) {
    const float f = float(0.7 + 0.3 * chess::Random() * std::sin(e.TotalTime));
    light.Radius = std::max(float((light.BaseRadius - chess::Random() / 2) * b), light.MinRadius);
    light.Diffuse = white ? D3DCOLORVALUE{f, f, 0.2f, 1} : D3DCOLORVALUE{0, f, f, 1};
    light.Position = at;
    PassTorches(e, index, white);
  }
  // The device light follows record 0; the lighting pass applies it.
  if (engine::TD3DLight* light = FirstLight(e)) {
    const engine::TLightSource& source = e.LightSources[0];
    light->SetDiffuse(source.Diffuse);
    light->SetAmbient(source.Diffuse);
    light->SetPosition(source.Position);
    light->Light.Range = source.Radius;
  }
}

// The haunted hall: each actor wakes when its interval is over; the spider crawls and hisses.
void WakeActors(TEngine& e) {
  const double t = e.TotalTime;
  for (TTimedEvent& actor : TimedEvents) {
    if (!actor.Active || !TimedEventDue(actor, t, chess::Random())) continue;
    if (actor.Kind == engine::KindMD2Object && engine::IsValidIndex(e.MD2Objects, actor.Index)) {
      const int32_t repeats = 2 + int32_t(std::nearbyint(5 * chess::Random()));
      const bool first = chess::Random() > 0.5;
      e.MD2Objects[std::size_t(actor.Index)]->SetAnimation(engine::MD2PingPong, repeats, first ? 0.0f : 7.0f,
                                                           first ? 3.0f : 10.0f, 5.0f);
      PlaySoundFx(SpiderSound, true, false);
    } else if (actor.Kind == engine::KindSound && engine::IsValidIndex(e.Sounds, actor.Index)) {
      PlaySoundFx(actor.Index, true, false);
    }
    actor.Stamp = t;
  }
}

}  // namespace

void AnimateEnvironment() {
  TEngine* e = engine::TheEngine;
  if (!e) return;
  switch (Environment) {
    case 3: FlickerFireLight(*e); break;
    case 4: RockTable(*e); break;
    case 5: CycleStationLight(*e); break;
    case 6:
    case 7: BurnTorches(*e, Environment); break;
    case 8: WakeActors(*e); break;
    default: break;
  }
}

}  // namespace korvane::game3d
