// Particle systems (kind 10): one image object drawing many small quads. Each kind keeps the
// values it was built with; the engine's catalogue (CreateParticleEffect) makes them by
// effect number, and the engine deletes a system whose Done flag is set after its draw.
#pragma once

#include "engine/current_build.h"

#include <cstdint>

#include "effects/image.h"
#include "engine/geometry.h"

namespace korvane::engine {

class TParticlesystem : public TD3DImage {
 public:
  TParticlesystem(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, int32_t ATexture);

  int32_t Render() override { return 0; }  // nothing is drawn yet
  // Per-axis factor of the random start velocity.
  void SetVelocityScale(const D3DVECTOR& AScale) { VelocityScale = AScale; }
  // 0 respawn dead particles, 1 let the system die out, 2 finish when the flight ends.
  void SetEmitMode(uint8_t Mode) { EmitMode = Mode; }

  uint8_t EmitMode = 0;
  D3DXVECTOR3 VelocityScale{1, 1, 1};
  int32_t Count = 0;
  bool Done = false;
  int16_t OwnerIndex = 0;
  int32_t EngineIndex = -1;
  float MaxAge = -1;  // seconds; 0 or less: unlimited
};

// Snow and rain fall within Extent of the emitter down to GroundLevel.
class TParticleSnow : public TParticlesystem {
 public:
  TParticleSnow(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AExtent,
                float AGroundLevel, int32_t ATexture)
      : TParticlesystem(ATag, APosition, ACount, ATexture),
        Extent(AExtent),
        GroundLevel(AGroundLevel) {}
  float Extent, GroundLevel;
};

class TParticleRain : public TParticleSnow {
 public:
  using TParticleSnow::TParticleSnow;
};

class TParticleMosquito : public TParticlesystem {
 public:
  TParticleMosquito(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AExtent,
                    float AHeight, int32_t ATexture)
      : TParticlesystem(ATag, APosition, ACount, ATexture), Extent(AExtent), Height(AHeight) {}
  float Extent, Height;
};

class TParticleFire : public TParticlesystem {
 public:
  // A size factor of 0 or less is taken as 1; GlowTexture -1: none.
  TParticleFire(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ASpread,
                float AHeight, const D3DXVECTOR2& ASizeFactor, D3DCOLOR AColour,
                int32_t ATexture, int32_t AGlowTexture);
  float Spread, FlameSize, Height;
  D3DXVECTOR2 SizeFactor;
  int32_t GlowTexture;
};

class TParticleSmoke : public TParticlesystem {
 public:
  // The velocity scale becomes the unit vector of Direction.
  TParticleSmoke(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ADirection,
                 int32_t ACount, float AExtent, float AParticleSize, int32_t ATexture,
                 uint8_t ADark);
  float Extent, ParticleSize;
  uint8_t Dark;
};

class TParticleFog : public TParticlesystem {
 public:
  // The count follows from the size: nearest(Extent + Height) + 5 flat, + 10 otherwise, at
  // most 50.
  TParticleFog(int32_t ATag, const D3DVECTOR& APosition, float AExtent, float AHeight,
               int32_t ATexture, D3DCOLOR AColour, uint8_t AFlat);
  static int32_t CountFor(float Extent, float Height, bool Flat);
  float Extent, Height;
  uint8_t Flat;
};

class TParticleBeam : public TParticlesystem {
 public:
  // Count nearest(Width + Length) + 20, at most 50; colour 0 gives random colours.
  TParticleBeam(int32_t ATag, const D3DVECTOR& APosition, float AWidth, float ALength,
                int32_t ATexture, D3DCOLOR AColour);
  static int32_t CountFor(float Width, float Length);
  float Width, Length;
  bool RandomColors;
};

class TParticleMagic : public TParticlesystem {
 public:
  TParticleMagic(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AWidth,
                 float AHeight, int32_t ATexture)
      : TParticlesystem(ATag, APosition, ACount, ATexture), Width(AWidth), Height(AHeight) {}
  float Width, Height;
};

class TParticleCloud : public TParticlesystem {
 public:
  TParticleCloud(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ABoxWidth,
                 float ABoxHeight, float ASizeX, float ASizeY, float ASpeed, int32_t ATexture,
                 D3DCOLOR AColour, uint8_t ABlendMode);
  float BoxWidth, BoxHeight, SizeX, SizeY, Speed;
};

class TParticleMagicCloud : public TParticleCloud {
 public:
  using TParticleCloud::TParticleCloud;
};

class TParticleFireBall : public TParticleCloud {
 public:
  using TParticleCloud::TParticleCloud;
};

// Water without texture in one of three patterns (Variant 0..2).
class TParticleSprinkler : public TParticlesystem {
 public:
  TParticleSprinkler(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, uint8_t AVariant)
      : TParticlesystem(ATag, APosition, ACount, -1), Variant(AVariant) {}
  uint8_t Variant;
};

class TParticleFountain : public TParticlesystem {
 public:
  // Red, Green, Blue on the scale 0..255; the top is HeightOffset above the emitter.
  TParticleFountain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                    float AHeightOffset, float ARed, float AGreen, float ABlue, int32_t ATexture);
  float HeightOffset, TopHeight;
};

class TParticleFirework : public TParticlesystem {
 public:
  TParticleFirework(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, int32_t ATexture)
      : TParticlesystem(ATag, APosition, ACount, ATexture) {
    MaxAge = 10.0f;
  }
};

class TParticleLaserCanon : public TParticlesystem {
 public:
  // One shot along Direction (kept as its unit vector) toward TargetBox; no particles.
  TParticleLaserCanon(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ADirection,
                      int32_t ATexture, const TBoundingBox& ATargetBox, D3DCOLOR AColour);
  D3DXVECTOR3 Direction;
  TBoundingBox TargetBox;
  D3DXVECTOR2 ShotSize{1.0f, 1.5f};
};

class TParticlePlasmaCanon : public TParticleLaserCanon {
 public:
  using TParticleLaserCanon::TParticleLaserCanon;
};

}  // namespace korvane::engine
