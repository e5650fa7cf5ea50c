// The shots of the older build (the figures' attacks use them): an emitter that fires single
// particles along a direction, a new one every FireInterval milliseconds while fewer than
// MaxShots exist, stops a shot after 5000 ms or once it lies strictly inside TargetBox, and
// sounds when it fires and when a shot hits. A stopped shot is dealt with on the next update by
// the emit mode: 0 fires it again from the emitter, 1 removes it, other values let it fly on.
// The system finishes only in an update that ends with no shot. The shots are drawn in
// ShotColor with depth writes on, so a beam hides what lies behind it.
#pragma once

#include <cstdint>

#include "d3d8/particles.h"
#include "engine/geometry.h"

namespace korvane::d3d8 {

using engine::TBoundingBox;

// Thin shots every 200 ms.
class TParticleLaserCanon : public TParticlesystem {
 public:
  TParticleLaserCanon(TEngine& AEngine, const D3DXVECTOR3& APosition,
                      const D3DXVECTOR3& ADirection, int32_t AMaxShots, int32_t ATexture,
                      const TBoundingBox& ATargetBox, D3DCOLOR AShotColor, uint8_t AEmitMode);
  void InitAll() override;
  void UpdateParticles() override;
  void Render() override;
  // State blocks recorded again, one shot, the fire interval, the timer at 0, InitAll.
  virtual void ResetShots();
  virtual void InitParticle(int32_t I);  // a shot leaving the emitter
  virtual void PlayHitSound();
  virtual void PlayFireSound();

  static constexpr float ShotLifetime = 5000;  // ms
  static constexpr float ShotSpeed = 1.7f, ShotAcceleration = 0.7f;  // times Direction

  D3DXVECTOR3 Direction;  // unit vector
  float FireInterval = 0, ShotTimer = 0;  // ms
  int32_t MaxShots = 0;
  TBoundingBox TargetBox;
  D3DCOLOR ShotColor = 0;

 protected:
  // The plasma's start: its own constructor body calls Construct, so ResetShots and InitAll
  // reach its own operations.
  explicit TParticleLaserCanon(TEngine& AEngine) : TParticlesystem(AEngine) {}
  void Construct(const D3DXVECTOR3& APosition, const D3DXVECTOR3& ADirection, int32_t AMaxShots,
                 int32_t ATexture, const TBoundingBox& ATargetBox, D3DCOLOR AShotColor,
                 uint8_t AEmitMode);
};

// Larger shots every 1000 ms with a fire sound of their own.
class TParticlePlasmaCanon : public TParticleLaserCanon {
 public:
  TParticlePlasmaCanon(TEngine& AEngine, const D3DXVECTOR3& APosition,
                       const D3DXVECTOR3& ADirection, int32_t AMaxShots, int32_t ATexture,
                       const TBoundingBox& ATargetBox, D3DCOLOR AShotColor, uint8_t AEmitMode);
  void ResetShots() override;
  void InitParticle(int32_t I) override;
  void PlayHitSound() override;
  void PlayFireSound() override;
};

// The canons' sounds (engine sound indices): the laser's and the plasma's fire and the hit both
// share. They start at -1: an index outside the engine's sound list plays nothing, so the shots
// are silent until the scene that made the sounds assigns them (left unassigned they would all
// have named the engine's first sound, a move).
extern int32_t LaserFireSound, PlasmaFireSound, CanonHitSound;
void SetCanonSounds(int32_t LaserFire, int32_t PlasmaFire, int32_t Hit);

}  // namespace korvane::d3d8
