// The older build's particle-effect catalogue: the game asks for a particle effect by number,
// and this maps the number to one particle class with its picture and fixed arguments.
#include <string>

#include "d3d8/engine.h"
#include "d3d8/particle_canons.h"
#include "d3d8/particle_clouds.h"
#include "d3d8/particle_kinds.h"
#include "d3d8/particle_params.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

namespace {

// The canons' target box when the caller gives none: all zero, so no shot ever lies inside it.
const TBoundingBox kNoTargetBox{};
constexpr D3DCOLOR kWhiteShots = 0xFFFFFF;
// The smoke effects start along this direction, and so do the canons when the caller gives no
// parameters.
const D3DXVECTOR3 kUp(0, 1, 0);

}  // namespace

// Takes a slot, builds the system for the effect number and returns the slot's index, or -1 for a
// number without a case, such as 21 or 22. Params may be null; only effects 24, 25 and 30 read it,
// and each has a fallback.
int32_t TEngine::CreateParticleEffect(const D3DXVECTOR3& Position, uint8_t Effect,
                                      uint8_t EmitMode, const TParticleParams* Params) {
  const int32_t slot = TakeFreeSlot(ParticleSystems);
  // Every effect picture is alpha-flagged with black as its colour key.
  const auto picture = [this](const char* Name) { return LoadTexture(Name, 1, 0); };
  const D3DXVECTOR3& at = Position;
  const uint8_t mode = EmitMode;

  // Still null after the switch means that no case matched.
  TParticlesystem* made = nullptr;
  switch (Effect) {
    case 0:
      // The -1.0f goes to a parameter the constructor leaves unnamed, so it has no effect; snow
      // and rain end at the ground level, here 0, and not by age.
      made = new TParticleSnow(*this, at, 1000, 25.0f, 0.0f, -1.0f, picture("snow.jpg"), mode);
      break;
    case 1:
      made = new TParticleRain(*this, at, 500, 25.0f, 0.0f, -1.0f, picture("rain.jpg"), mode);
      break;
    case 2:
      made = new TParticleSmoke(*this, at, kUp, 15, 0.5f, picture("smoke.jpg"), mode, 0);
      // The constructor has already started the puffs with kUp as their scale, so straight up. A
      // puff started with a scale of 3 on each axis drifts sideways at 0.15 to 0.3 and rises at
      // 0.3 to 0.6.
      made->SetVelocityScale(D3DXVECTOR3(3.0f, 3.0f, 3.0f));
      break;
    case 3:
      // The last argument, 1, selects the darkening blend in the smoke's Render.
      made = new TParticleSmoke(*this, at, kUp, 3, 1.0f, picture("smoke.jpg"), mode, 1);
      made->SetVelocityScale(D3DXVECTOR3(1.0f, 1.0f, 1.0f));
      break;
    case 4:
      made = new TParticleSmoke(*this, at, kUp, 20, 3.0f, picture("smoke.jpg"), mode, 0);
      made->SetVelocityScale(D3DXVECTOR3(0.2f, 0.2f, 0.2f));
      break;
    case 5:
    case 6:
    // Three numbers share one class: 5, 6 and 7 become variants 0, 1 and 2. No picture is loaded,
    // as the sprinkler draws plain lines.
    case 7: made = new TParticleSprinkler(*this, at, 50, uint8_t(Effect - 5), mode); break;
    case 8:
      // 100, 150 and 250 are the red, green and blue of the jet.
      made = new TParticleFountain(*this, at, 10, 0.4f, 100, 150, 250, picture("particle2.jpg"),
                                   mode);
      break;
    case 9: made = new TParticleFirework(*this, at, 50, picture("star.jpg"), mode); break;
    case 10: made = new TParticleFirework(*this, at, 5, picture("spark.jpg"), mode); break;
    case 11:
      made = new TParticleFire(*this, at, 30, 0.2f, 0.6f, 5000.0f, picture("flame.jpg"), mode);
      break;
    case 12:
      made = new TParticleFire(*this, at, 50, 0.1f, 1.0f, 5000.0f, picture("flame.jpg"), mode);
      break;
    case 13:
      made = new TParticleFire(*this, at, 30, 0.2f, 2.0f, 5000.0f, picture("particle.jpg"), mode);
      break;
    case 14:
      made = new TParticleCloud(*this, at, 10, 0.5f, 0.8f, 5000.0f, picture("smoke.jpg"), mode);
      break;
    case 15:
      made = new TParticleIceCloud(*this, at, 10, 0.5f, 0.8f, 5000.0f, picture("smoke.jpg"), mode);
      break;
    case 16:
      made = new TParticleFireCloud(*this, at, 10, 0.5f, 0.8f, 5000.0f, picture("smoke.jpg"), mode);
      break;
    case 17:
      made = new TParticlePoisonCloud(*this, at, 5, 0.1f, 0.1f, 5000.0f, picture("smoke.jpg"),
                                      mode);
      break;
    case 18:
      made = new TParticleCloud(*this, at, 50, 0.5f, 0.8f, 5000.0f, picture("sprk.jpg"), mode);
      break;
    case 19:
      // A fog bank up to height 1 whatever its emitter's height; it never ends by itself.
      made = new TParticleFog(*this, at, 50, 10.0f, 1.0f - at.y, -1.0f,
                              picture("particlesmog.jpg"), 0xFFFFFF, 0);
      break;
    case 20:
      // The 500 is not milliseconds: the swarm ages by a random step in each update.
      made = new TParticleMosquito(*this, at, 10, 0.3f, 0.3f, 500.0f, picture("fliege.jpg"), mode);
      break;
    case 23:
      // Magic also ages per update, by at most 5, so 3000 lasts at least 600 updates and the 500
      // of the effects below at least 100.
      made = new TParticleMagic(*this, at, 20, 0.3f, 0.5f, 3000.0f, picture("plasmablue.jpg"),
                                mode);
      break;
    case 24:
    case 25: {
      // Need not be a unit vector, as the canon normalises it.
      const D3DXVECTOR3 direction = Params ? Params->Direction : kUp;
      // Only a reference here, but the canon copies the box, so the caller's parameters need not
      // outlive this call.
      const TBoundingBox& box = Params ? Params->TargetBox : kNoTargetBox;
      const D3DCOLOR colour = Params ? Params->Color : kWhiteShots;
      if (Effect == 24)
        made = new TParticleLaserCanon(*this, at, direction, 100, picture("flame.jpg"), box,
                                       colour, mode);
      else
        made = new TParticlePlasmaCanon(*this, at, direction, 100, picture("particle2.jpg"), box,
                                        colour, mode);
      break;
    }
    case 26:
      made = new TParticleMagic(*this, at, 15, 0.3f, 0.5f, 500.0f, picture("blitz.jpg"), mode);
      break;
    case 27:
      made = new TParticleMagic(*this, at, 15, 0.3f, 0.5f, 500.0f, picture("blitz2.jpg"), mode);
      break;
    case 28:
      made = new TParticleMagic(*this, at, 15, 0.3f, 0.5f, 500.0f, picture("muzzle.jpg"), mode);
      break;
    case 29:
      made = new TParticleFireCloud(*this, at, 20, 0.5f, 0.8f, 5000.0f, picture("muzzle.jpg"),
                                    mode);
      break;
    case 30: {
      // Here the caller's colour is the picture's colour key and not a tint as for the canons; the
      // sparks take their colours from SparkColors.
      const int32_t texture =
          Params ? LoadTexture(Params->TextureNameString(), 1, vcl::TColor(Params->Color))
                 : picture("star.jpg");
      made = new TParticleMagic(*this, at, 15, 0.3f, 0.5f, 250.0f, texture, mode);
      break;
    }
    default: break;
  }
  if (!made) {
    // The slot taken stays empty (a list grown for it keeps its new last entry).
    vcl::ShowMessage("Partikeleffekt nicht definiert");
    return -1;
  }
  ParticleSystems[std::size_t(slot)] = made;
  // The system is told its own index, which must match the place it was just stored in.
  made->EngineIndex = slot;
  return slot;
}

}  // namespace korvane::d3d8
