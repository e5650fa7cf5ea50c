#include "effects/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace korvane::engine {

namespace {

D3DXVECTOR3 unitVector(const D3DVECTOR& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0, 0, 0);
}

int32_t nearest(float v) { return int32_t(std::nearbyint(v)); }

}  // namespace

TParticlesystem::TParticlesystem(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                 int32_t ATexture)
    : TD3DImage(ATag), Count(ACount) {
  Kind = KindParticleSystem;
  Position = APosition;
  Texture = ATexture;
  UpdateWorldMatrix();
}

TParticleFire::TParticleFire(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                             float ASpread, float AHeight, const D3DXVECTOR2& ASizeFactor,
                             D3DCOLOR AColour, int32_t ATexture, int32_t AGlowTexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      Spread(ASpread),
      FlameSize(2 * ASpread),
      Height(AHeight),
      SizeFactor(ASizeFactor.x > 0 ? ASizeFactor.x : 1.0f,
                 ASizeFactor.y > 0 ? ASizeFactor.y : 1.0f),
      GlowTexture(AGlowTexture) {
  SetColor(AColour);
}

TParticleSmoke::TParticleSmoke(int32_t ATag, const D3DVECTOR& APosition,
                               const D3DVECTOR& ADirection, int32_t ACount, float AExtent,
                               float AParticleSize, int32_t ATexture, uint8_t ADark)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      Extent(AExtent),
      ParticleSize(AParticleSize),
      Dark(ADark) {
  VelocityScale = unitVector(ADirection);
}

int32_t TParticleFog::CountFor(float Extent, float Height, bool Flat) {
  return std::min(50, nearest(Extent + Height) + (Flat ? 5 : 10));
}

TParticleFog::TParticleFog(int32_t ATag, const D3DVECTOR& APosition, float AExtent,
                           float AHeight, int32_t ATexture, D3DCOLOR AColour, uint8_t AFlat)
    : TParticlesystem(ATag, APosition, CountFor(AExtent, AHeight, AFlat != 0), ATexture),
      Extent(AExtent),
      Height(AHeight),
      Flat(AFlat) {
  if (Flat) Billboard = false;
  SetColor(AColour);
  WorldBox = MakeBox(APosition.x - AExtent, APosition.x + AExtent, APosition.y,
                     APosition.y + AHeight, APosition.z - AExtent, APosition.z + AExtent);
}

int32_t TParticleBeam::CountFor(float Width, float Length) {
  return std::min(50, nearest(Width + Length) + 20);
}

TParticleBeam::TParticleBeam(int32_t ATag, const D3DVECTOR& APosition, float AWidth,
                             float ALength, int32_t ATexture, D3DCOLOR AColour)
    : TParticlesystem(ATag, APosition, CountFor(AWidth, ALength), ATexture),
      Width(AWidth),
      Length(ALength),
      RandomColors(AColour == 0) {
  SetColor(RandomColors ? 0xFFF0F0F0 : AColour);
  WorldBox = MakeBox(APosition.x - AWidth, APosition.x + AWidth, APosition.y,
                     APosition.y + ALength, APosition.z - AWidth, APosition.z + AWidth);
}

TParticleCloud::TParticleCloud(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                               float ABoxWidth, float ABoxHeight, float ASizeX, float ASizeY,
                               float ASpeed, int32_t ATexture, D3DCOLOR AColour,
                               uint8_t ABlendMode)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      BoxWidth(ABoxWidth),
      BoxHeight(ABoxHeight),
      SizeX(ASizeX),
      SizeY(ASizeY),
      Speed(ASpeed) {
  SetColor(AColour);
  Billboard = true;
  SetBlendMode(ABlendMode);
}

TParticleFountain::TParticleFountain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                     float AHeightOffset, float ARed, float AGreen, float ABlue,
                                     int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      HeightOffset(AHeightOffset),
      TopHeight(APosition.y + AHeightOffset) {
  Colour = D3DCOLORVALUE{ARed / 255, AGreen / 255, ABlue / 255, 1};
}

TParticleLaserCanon::TParticleLaserCanon(int32_t ATag, const D3DVECTOR& APosition,
                                         const D3DVECTOR& ADirection, int32_t ATexture,
                                         const TBoundingBox& ATargetBox, D3DCOLOR AColour)
    : TParticlesystem(ATag, APosition, 0, ATexture),
      Direction(unitVector(ADirection)),
      TargetBox(ATargetBox) {
  SetColor(AColour);
}

}  // namespace korvane::engine
