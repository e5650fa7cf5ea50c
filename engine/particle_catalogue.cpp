// The particle-effect catalogue: an effect number becomes one particle system with its fixed
// texture, values and count, adjusted by a TParticleParams record where the kind reads one.
#include <cmath>
#include <cstring>

#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/particle_params.h"

namespace korvane::engine {

namespace {

// Counts from the record's values round half to even.
int32_t rounded(float v) { return int32_t(std::nearbyint(v)); }

constexpr D3DVECTOR Up{0, 1, 0};
constexpr vcl::TColor KeyBlack = 0;

}  // namespace

// Takes the slot first, because the constructors are handed its index, then builds the system in
// the switch and stores it in the list. With a null Params the built-in values apply. In kinds
// that read the record, its numbers are used as they are, so one left at zero does not fall back
// to the built-in value; only an empty or unloadable TextureName does. Returns the slot, or -1 for
// an undefined kind.
int32_t TEngine::CreateParticleEffect(const D3DVECTOR& Position, uint8_t Kind, uint8_t EmitMode,
                                      const TParticleParams* Params, float MaxAge) {
  const int32_t slot = TakeSlot(*this, KindParticleSystem, ParticleSystems);
  const TParticleParams* p = Params;
  // Black texels are transparent in every effect texture.
  const auto load = [this](const std::string& name) { return LoadTexture(name, true, KeyBlack); };
  // The record's texture when it names one that loads, else the kind's own.
  const auto texture = [&](const char* fallback, vcl::TColor key = KeyBlack) {
    if (p && p->TextureName[0]) {
      // The length is capped at 40, so a name that fills the field without a terminator is not
      // read past its end. The key applies to this texture only: the fallback below is loaded with
      // black whatever key was passed.
      const int32_t t = LoadTexture(std::string(p->TextureName, strnlen(p->TextureName, 40)), true, key);
      if (t >= 0) return t;
    }
    return load(fallback);
  };
  // With a record the count comes from its values alone and the plain count is ignored: Value1 0.5
  // and Value2 1.0 give 1.5 × 20 + 30 = 60, and two zeros give 30.
  const auto fireCount = [&](int32_t plain) {
    return p ? rounded((p->Value1 + p->Value2) * 20) + 30 : plain;
  };

  TParticlesystem* system = nullptr;
  // Negative means the kind sets no age of its own, so the caller's MaxAge is used at the end.
  float ownMaxAge = -1;  // the kind's own, when it has one
  const D3DXVECTOR2 unitSize(1, 1);
  switch (Kind) {
    case 0: system = new TParticleSnow(slot, Position, 50, 25.0f, 0, load("snow.jpg")); break;
    case 1: system = new TParticleRain(slot, Position, 50, 25.0f, 0, load("rain.jpg")); break;
    case 2:
      // Value1 sets both the count and the first size argument. 1.0 gives 10 particles, as without
      // a record; 0.5 gives 7, since 2.5 rounds to the even 2 before 5 is added.
      if (p)
        system = new TParticleSmoke(slot, Position, p->Direction, rounded(p->Value1 * 5) + 5,
                                    p->Value1, p->Value2, texture("smoke.jpg"), 0);
      else
        system = new TParticleSmoke(slot, Position, Up, 10, 1.0f, 0.2f, load("smoke.jpg"), 0);
      system->SetVelocityScale(D3DVECTOR{3, 3, 3});
      break;
    case 3:
      system = new TParticleSmoke(slot, Position, Up, 3, 1.0f, 0.2f, load("smoke.jpg"), 1);
      system->SetVelocityScale(D3DVECTOR{1, 1, 1});
      break;
    case 4:
      system = new TParticleSmoke(slot, Position, Up, 20, 3.0f, 0.2f, load("smoke.jpg"), 0);
      system->SetVelocityScale(D3DVECTOR{0.2f, 0.2f, 0.2f});
      break;
    case 5:
    case 6:
    // The three kinds differ only in the last argument, which runs from 0 to 2.
    case 7: system = new TParticleSprinkler(slot, Position, 50, uint8_t(Kind - 5)); break;
    case 8:
      system = new TParticleFountain(slot, Position, 10, 0.4f, 100.0f, 150.0f, 250.0f,
                                     load("particle2.jpg"));
      break;
    case 9: system = new TParticleFirework(slot, Position, 25, load("star.jpg")); break;
    case 10: system = new TParticleFirework(slot, Position, 25, load("spark.jpg")); break;
    case 11:
    case 12:
    case 13: {
      static const struct {
        const char* Texture;
        int32_t Count;
        float S1, S2, MaxAge;
      } fires[] = {{"flame.jpg", 30, 0.2f, 0.6f, 5.0f},
                   {"flame.jpg", 50, 0.15f, 1.5f, 10.0f},
                   {"particle.jpg", 30, 0.2f, 2.0f, 5.0f}};
      // Kinds 11, 12 and 13 index rows 0, 1 and 2, so a new fire kind needs both a row and a
      // number that follows on.
      const auto& f = fires[Kind - 11];
      // Stays -1, meaning no second texture, unless kind 12 has a record that names one.
      int32_t second = -1;
      if (p && Kind == 12 && p->Texture2Name[0])
        second = load(std::string(p->Texture2Name, strnlen(p->Texture2Name, 40)));
      // Value2 goes where the table has S1 and Value1 where it has S2, the reverse of the smoke in
      // kind 2. Colour and both factors also come from the record.
      if (p)
        system = new TParticleFire(slot, Position, fireCount(f.Count), p->Value2, p->Value1,
                                   D3DXVECTOR2(p->Factor2, p->Factor3), p->Colour,
                                   texture(f.Texture), second);
      else
        system = new TParticleFire(slot, Position, f.Count, f.S1, f.S2, unitSize, 0xFFFFFF00,
                                   load(f.Texture), -1);
      // Taken from the table even when a record is given, so the caller's MaxAge has no effect on
      // fires.
      ownMaxAge = f.MaxAge;
      break;
    }
    case 14:
      // The three factors replace the built-in ones in the order Factor2, Factor3, Factor1. The
      // record's texture name is not read here.
      if (p)
        system = new TParticleCloud(slot, Position, 10, p->Value2, p->Value1, p->Factor2,
                                    p->Factor3, p->Factor1, load("smoke.jpg"), 0xFFFFFFFF, 5);
      else
        system = new TParticleCloud(slot, Position, 10, 0.5f, 0.8f, 1, 1, 1, load("smoke.jpg"),
                                    0xFFFFFFFF, 5);
      break;
    case 15:
      system = new TParticleCloud(slot, Position, 20, 0.2f, 0.4f, 1, 1, 1, load("smoke.jpg"),
                                  0xFF5050C0, 5);
      break;
    case 16:
      system = new TParticleCloud(slot, Position, 20, 0.2f, 1, 1, 1, 1, load("smoke.jpg"),
                                  0xFFFFF050, 5);
      break;
    case 17:
      system = new TParticleFireBall(slot, Position, 25, 1, 1, 1, 1, 1, load("flame2.jpg"),
                                     0xFFFFFF50, 5);
      ownMaxAge = 1.0f;
      break;
    case 18:
      system = new TParticleCloud(slot, Position, 15, 0.2f, 0.5f, 1, 1, 1, load("smoke.jpg"),
                                  0xFF50FF50, 5);
      break;
    case 19:
      // The record changes the class as well as the values: a magic cloud with it, a plain cloud
      // without. Values 0.8 and 0.5 give 13 + 50 = 63 particles, against the fixed 50.
      if (p)
        system = new TParticleMagicCloud(slot, Position, rounded((p->Value2 + p->Value1) * 10) + 50,
                                         p->Value2, p->Value1, 0.1f, 0.1f, 1.0f,
                                         texture("sprk.jpg"), p->Colour, 4);
      else
        system = new TParticleCloud(slot, Position, 50, 0.5f, 0.8f, 1, 1, 1, load("sprk.jpg"),
                                    0xFF000000, 4);
      break;
    case 20:
    case 21:
      // Kinds 20 and 21 differ only in the final flag. The record supplies the two values and the
      // colour, but not the texture.
      system = p ? new TParticleFog(slot, Position, p->Value2, p->Value1,
                                    load("particlesmog.jpg"), p->Colour, Kind == 21)
                 : new TParticleFog(slot, Position, 10.0f, 1.0f, load("particlesmog.jpg"),
                                    0x00FFFFFF, Kind == 21);
      break;
    case 22:
      system = p ? new TParticleBeam(slot, Position, p->Value2, p->Value1,
                                     load("particlesmog.jpg"), p->Colour)
                 : new TParticleBeam(slot, Position, 0.5f, 50.0f, load("particlesmog.jpg"),
                                     0xFFFFFFB4);
      break;
    case 23:
      system = new TParticleMosquito(slot, Position, 10, 0.5f, 1.5f, load("fliege.jpg"));
      break;
    case 26:
      // The count never drops below 15 for values that are not negative: 0.5 and 0.3 give 4 + 15 =
      // 19.
      system = p ? new TParticleMagic(slot, Position, rounded((p->Value2 + p->Value1) * 5) + 15,
                                      p->Value2, p->Value1, texture("muzzle.jpg"))
                 : new TParticleMagic(slot, Position, 20, 0.3f, 0.5f, load("muzzle.jpg"));
      ownMaxAge = 5.0f;
      break;
    case 27:
    case 28: {
      const char* name = Kind == 27 ? "laser.jpg" : "particle3.jpg";
      TBoundingBox beam{};
      D3DVECTOR direction = Up;
      D3DCOLOR colour = 0xFFFFFFFF;  // opaque: an alpha of 0 would end every shot at once
      if (p) {
        // Copies raw bytes, so TBoundingBox must stay laid out as six floats, matching Beam.
        // Without a record the box stays all zero.
        std::memcpy(&beam, p->Beam, sizeof beam);
        direction = p->Direction;
        // Replaces the opaque default even when the record's colour is 0, so a caller that passes
        // a record must set an alpha as well as a direction.
        colour = p->Colour;
      }
      const int32_t t = p ? texture(name) : load(name);
      system = Kind == 27 ? new TParticleLaserCanon(slot, Position, direction, t, beam, colour)
                          : new TParticlePlasmaCanon(slot, Position, direction, t, beam, colour);
      ownMaxAge = 5.0f;
      break;
    }
    case 29:
      system = new TParticleMagic(slot, Position, 15, 0.5f, 0.8f, load("blitz.jpg"));
      ownMaxAge = 5.0f;
      break;
    case 30:
      // The sum is not scaled here, so 0.5 and 0.3 add just one particle to the 15; kind 31
      // multiplies the same sum by 20 and adds 16.
      system = p ? new TParticleMagic(slot, Position, rounded(p->Value2 + p->Value1) + 15,
                                      p->Value2, p->Value1, texture("blitz2.jpg"))
                 : new TParticleMagic(slot, Position, 15, 0.3f, 0.5f, load("blitz2.jpg"));
      ownMaxAge = 5.0f;
      break;
    case 31:
      system = p ? new TParticleMagic(slot, Position, rounded((p->Value2 + p->Value1) * 20) + 15,
                                      p->Value2, p->Value1, texture("particle1.jpg"))
                 : new TParticleMagic(slot, Position, 30, 0.3f, 0.8f, load("particle1.jpg"));
      ownMaxAge = 5.0f;
      break;
    case 32:
      // Count is passed on directly, with no minimum added, so a record that leaves it at 0 asks
      // for no particles. Colour serves as the colour key of the record's own texture, not as a
      // tint.
      system = p ? new TParticleMagic(slot, Position, p->Count, p->Value2, p->Value1,
                                      texture("star.jpg", vcl::TColor(p->Colour)))
                 : new TParticleMagic(slot, Position, 15, 0.3f, 0.5f, load("star.jpg"));
      ownMaxAge = 0.5f;
      break;
    default:  // 24, 25 and above 32
      // The slot was taken before the kind was checked, so it has to be returned here. No texture
      // has been loaded yet at this point.
      GiveBackSlot(ParticleSystems, slot);
      ShowMessage("Partikeleffekt nicht definiert");
      return -1;
  }
  ParticleSystems[std::size_t(slot)] = system;
  system->EngineIndex = slot;
  system->SetEmitMode(EmitMode);
  // A kind's own age wins over the argument: kind 17 gets 1.0 whatever is passed, while kind 0
  // gets the caller's MaxAge.
  system->MaxAge = ownMaxAge >= 0 ? ownMaxAge : MaxAge;
  // Records the identity that TakeSlot stamped, which lets DeleteLoggedObjects pass over this
  // entry if the slot is later reused.
  LogObject(KindParticleSystem, slot);
  return slot;
}

}  // namespace korvane::engine
