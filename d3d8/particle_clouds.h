// The puffing clouds of the older build (the figures' attacks use them): puffs bouncing between
// the emitter's height and the cloud's top while they circle, shrinking from Spread to nothing
// over MaxAge milliseconds, drawn like the fire in each puff's own colour. The variants differ
// only in how a puff starts (and the fire cloud in how it ages): InitParticle is virtual, so a
// puff born again in any variant starts with that variant's colours.
#pragma once

#include <cstdint>

#include "d3d8/particles.h"

namespace korvane::d3d8 {

// Grey puffs (g from 10 to 110).
class TParticleCloud : public TParticlesystem {
 public:
  TParticleCloud(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                 float ACloudHeight, float AMaxAge, int32_t ATexture, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  virtual void InitParticle(int32_t I);
  float Spread = 0, CloudHeight = 0, MaxAge = 0;

 protected:
  // A variant's start: its own constructor body calls Construct, so InitAll reaches the
  // variant's InitParticle.
  explicit TParticleCloud(TEngine& AEngine) : TParticlesystem(AEngine) {}
  void Construct(const D3DXVECTOR3& APosition, int32_t ACount, float ASpread, float ACloudHeight,
                 float AMaxAge, int32_t ATexture, uint8_t AEmitMode);
};

// Pale blue puffs.
class TParticleIceCloud : public TParticleCloud {
 public:
  TParticleIceCloud(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                    float ACloudHeight, float AMaxAge, int32_t ATexture, uint8_t AEmitMode);
  void InitParticle(int32_t I) override;
};

// Red to yellow puffs that turn to grey smoke in the older half of their life and rise to the
// cloud's top.
class TParticleFireCloud : public TParticleCloud {
 public:
  TParticleFireCloud(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                     float ASpread, float ACloudHeight, float AMaxAge, int32_t ATexture,
                     uint8_t AEmitMode);
  void InitParticle(int32_t I) override;
  void UpdateParticles() override;
  static constexpr D3DCOLOR SmokeColor = 0xFF646464;
};

// Tiny green puffs drifting slowly.
class TParticlePoisonCloud : public TParticleCloud {
 public:
  TParticlePoisonCloud(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                       float ASpread, float ACloudHeight, float AMaxAge, int32_t ATexture,
                       uint8_t AEmitMode);
  void InitParticle(int32_t I) override;
  static constexpr D3DCOLOR PoisonColor = 0xFF00FF00;
};

}  // namespace korvane::d3d8
