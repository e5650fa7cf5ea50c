// The ten particle kinds of the older build on the base of particles.h: snow, rain, fire, fog,
// magic sparkles, a mosquito swarm, smoke, a sprinkler, a fountain and a firework. Each has its
// constructor (built in the base's order: state blocks, Finished cleared, position, its own
// values, the particle count, the texture, InitAll, then the emit mode), InitParticle(i) for the
// start values, UpdateParticles for motion and the death rule, and Render for its look.
//
// Times: dt is the engine's FrameTime, T its TotalTime, both in seconds. Heights of 0 (flame,
// fog bank, smoke fade distance, fountain jet) are taken as a very small positive value, so no
// rule divides by zero.
#pragma once

#include <array>
#include <cstdint>

#include "d3d8/particles.h"

namespace korvane::d3d8 {

// Flakes circling down over a square of side Spread from the emitter's height; dead below
// GroundLevel. Rain is the same with faster, thinner drops.
class TParticleSnow : public TParticlesystem {
 public:
  // AUnused is kept as the constructor's third Single; nothing reads it.
  TParticleSnow(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                float AGroundLevel, float AUnused, int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  float Spread = 0, GroundLevel = 0;

 protected:
  explicit TParticleSnow(TEngine& AEngine) : TParticlesystem(AEngine) {}
  void Construct(const D3DXVECTOR3& APosition, int32_t ACount, float ASpread, float AGroundLevel,
                 int32_t ATexture, uint8_t AEmitMode);
  void Place(int32_t I);  // position, radius, spin: what snow and rain share
  bool Rain = false;
};

class TParticleRain : public TParticleSnow {
 public:
  TParticleRain(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                float AGroundLevel, float AUnused, int32_t ATexture, uint8_t AEmitMode);
};

// Flames rising from within ±Spread of the emitter, yellow-orange at the bottom to red at half
// the flame height, dark grey and larger (smoke) above it; a flame that leaves the top starts
// again at the bottom in every emit mode, so only age (ms) ends one.
class TParticleFire : public TParticlesystem {
 public:
  TParticleFire(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                float AFlameHeight, float AMaxAge, int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  float Spread = 0, SizeBase = 0, FlameHeight = 0, MaxAge = 0;
  static constexpr D3DCOLOR SmokeColor = 0xFF141414;
  // The flame colour at height fraction t: ARGB(255, 255, 160 - Trunc(130 t), 20).
  static D3DCOLOR FlameColor(float T);

 private:
  void Shade(TParticle& P) const;  // size and colour of its height
};

// A bank of grey puffs in a box of side Extent and height BankHeight, rising slowly (no maximum
// age, -1) or, with a maximum age, ageing by Random(5) an update without moving.
class TParticleFog : public TParticlesystem {
 public:
  TParticleFog(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float AExtent,
               float ABankHeight, float AMaxAge, int32_t ATexture, D3DCOLOR AFogColor,
               uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);  // leaves Age alone
  // The grey of a puff at height Y: g = Round((1.3 - (Y - Ey) / BankHeight) × 255), not below
  // 0, packed through the shared ColorRGBA, which limits it to 255 (white low in the bank).
  D3DCOLOR GreyAt(float Y) const;
  // What a puff of that grey adds to the picture: a quarter of it. The puffs are large (4 units
  // across, most of the board), drawn additively and overlap several deep over the table; at
  // their full grey they add up to a white glare that hides the board and its figures.
  static constexpr int32_t kFogGlowDivisor = 4;
  static D3DCOLOR Glow(D3DCOLOR Grey);
  float Extent = 0, BankHeight = 0, MaxAge = 0;
  D3DCOLOR FogColor = 0;  // kept; the puffs are drawn in their own grey
};

// Sparkles circling in place in a box of side Spread and height SparkHeight, each corner of a
// jittered quad in one of five colours drawn anew every frame.
class TParticleMagic : public TParticlesystem {
 public:
  TParticleMagic(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                 float ASparkHeight, float AMaxAge, int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);  // leaves Age alone
  float Spread = 0, SparkHeight = 0, MaxAge = 0;
  static constexpr std::array<D3DCOLOR, 5> SparkColors = {0xFF0000FF, 0xFFFF00FF, 0xFFFF0000,
                                                          0xFF00FF00, 0xFFFF00FF};
};

// Flies jittering in a vertical cylinder of radius SwarmRadius and height SwarmHeight standing
// on the emitter; one outside after its step is placed again in the same update.
class TParticleMosquito : public TParticlesystem {
 public:
  TParticleMosquito(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                    float ASwarmRadius, float ASwarmHeight, float AMaxAge, int32_t ATexture,
                    uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  float SwarmRadius = 0, SwarmHeight = 0, MaxAge = 0;
};

// Puffs drifting from the emitter by their velocity (the unit direction times the start
// velocity, VelocityScale), shrinking and fading with their distance; dead once their grey is
// below 10 or their size gone. Updated before drawing; its quad stands on the particle.
// Variants other than 0 darken what lies behind them.
class TParticleSmoke : public TParticlesystem {
 public:
  TParticleSmoke(TEngine& AEngine, const D3DXVECTOR3& APosition, const D3DXVECTOR3& ADirection,
                 int32_t ACount, float AFadeDistance, int32_t ATexture, uint8_t AEmitMode,
                 uint8_t AVariant);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  // The standing quad: bottom left, top left, bottom right, top right.
  static std::array<TVertexColorTex, 4> MakeStandingQuad(const D3DXVECTOR3& V, float S,
                                                         D3DCOLOR Diffuse);
  float FadeDistance = 0;
  uint8_t Variant = 0;
};

// Untextured water drops thrown up from the emitter and drawn as short streaks (only the first
// half of the particles); the jet turns with Angle (ms) for variants 1 and 2.
class TParticleSprinkler : public TParticlesystem {
 public:
  TParticleSprinkler(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                     uint8_t AVariant, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  uint8_t Variant = 0;
  float Angle = 0;
};

// A jet from a column of height JetHeight above the emitter that rises and falls back, in
// shades of JetColor fading with age (seconds).
class TParticleFountain : public TParticlesystem {
 public:
  TParticleFountain(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                    float AJetHeight, uint8_t ARed, uint8_t AGreen, uint8_t ABlue,
                    int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  // Alpha of a particle of this age: Round(255 - 127.5 × Age), stopping at 0.
  static uint8_t AlphaOf(float Age);
  float JetHeight = 0;
  std::array<uint8_t, 3> JetColor{};
};

// Sparks shot up from the emitter that fall, crackle once older than 2000 ms and start again
// below the emitter in every emit mode, each drawn in a new random colour every frame.
class TParticleFirework : public TParticlesystem {
 public:
  TParticleFirework(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                    int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  void InitParticle(int32_t I);
  // Alpha of a spark of this age (ms): Round(255 - 0.51 × Age), stopping at 0.
  static uint8_t AlphaOf(float Age);
  std::array<uint8_t, 3> SparkColor{};  // rewritten while drawing
};

// The three crackle sounds of every firework (engine sound indices). They start at -1: an index
// outside the engine's sound list plays nothing, so no crackle is heard until an owner sets them.
extern std::array<int32_t, 3> FireworkCrackleSounds;
void SetFireworkCrackleSounds(int32_t First, int32_t Second, int32_t Third);

}  // namespace korvane::d3d8
