// The particle-effect catalogue: every effect kind with and without a parameter record,
// checked against the classes, textures, counts, ages and values the catalogue promises.
#include <functional>
#include <typeinfo>

#include "effects/particles.h"
#include "engine/particle_params.h"
#include "tests/engine/asset_fixture.h"

namespace korvane::engine::testing {
namespace {

// Every file name expected in the rows below has to be listed here, along with custom.jpg and
// glow.jpg, which the parameter record names. A name left out would not load, and its row would
// fail on the texture.
const char* const kTextures[] = {
    "snow.jpg",  "rain.jpg",   "smoke.jpg",         "particle2.jpg", "star.jpg",
    "spark.jpg", "flame.jpg",  "particle.jpg",      "flame2.jpg",    "sprk.jpg",
    "fliege.jpg", "muzzle.jpg", "particlesmog.jpg", "laser.jpg",     "particle3.jpg",
    "blitz.jpg", "blitz2.jpg", "particle1.jpg",     "custom.jpg",    "glow.jpg"};

class ParticleCatalogueTest : public AssetTest {
 protected:
  // The record's values mostly differ from each other and from the kinds' defaults, so an expected
  // number shows which field it came from. Value1 is 0.5, Value2 is 1, the factors are 2, 3 and 4,
  // and Beam runs from 1 to 6.
  void SetUp() override {
    AssetTest::SetUp();
    for (const char* name : kTextures) WriteFile(std::string("Textures/") + name, JpegBytes(8, 8));
    params_.Count = 7;
    params_.Direction = D3DVECTOR{1, 0, 0};
    for (int i = 0; i < 6; ++i) params_.Beam[i] = float(i + 1);
    params_.Colour = 0x80112233;
    params_.Value1 = 0.5f;
    params_.Value2 = 1.0f;
    params_.Factor1 = 2;
    params_.Factor2 = 3;
    params_.Factor3 = 4;
    TParticleParams::SetName(params_.TextureName, "custom.jpg");
    TParticleParams::SetName(params_.Texture2Name, "glow.jpg");
  }
  // A negative index means no texture and gives an empty name, which lets a row state "none" as
  // text. Any other index must belong to a live texture, because the entry is used without a
  // check.
  std::string TextureName(int32_t index) const {
    return index < 0 ? "" : engine_->Textures[std::size_t(index)]->GetName();
  }
  TParticleParams params_{};
};

// A reference cast throws std::bad_cast on the wrong class instead of giving null, so a mismatch
// fails the test before a field is read. Derived classes pass, which lets one checker serve a
// whole family; the exact class is compared separately with typeid.
template <class T>
const T& as(const TParticlesystem* s) {
  return dynamic_cast<const T&>(*s);
}

// One expected result: the call's kind and record, then what the new system must look like. The
// type is held by reference because std::type_info cannot be copied, and typeid's result lives
// until the program ends.
struct Row {
  uint8_t kind;
  bool withParams;
  const std::type_info& type;
  const char* texture;  // "" none
  int32_t count;
  float maxAge;  // with a MaxAge argument of 3
  // Checks the fields that belong to one class. It may be empty, in which case the loop skips it.
  std::function<void(const TParticlesystem*)> values;
};

// Creates one system per row, compares it with the row and deletes it again. The small lambdas
// first turn expected numbers into checkers, so that each row fits on a line or two.
TEST_F(ParticleCatalogueTest, EveryKindBuildsItsSystem) {
  TEngine& e = Start();
  const D3DXVECTOR3 v311(3, 3, 3), up(0, 1, 0);
  const auto vec = [](const D3DXVECTOR3& a, float x, float y, float z) {
    EXPECT_FLOAT_EQ(a.x, x);
    EXPECT_FLOAT_EQ(a.y, y);
    EXPECT_FLOAT_EQ(a.z, z);
  };
  const auto fire = [&](float spread, float height, float sx, float sy, D3DCOLOR colour,
                        const char* glow) {
    // The arguments are copied into the inner lambda because it runs long after fire has returned.
    // It also needs this, since TextureName looks the glow texture up in the fixture's engine.
    return [=, this](const TParticlesystem* s) {
      const auto& f = as<TParticleFire>(s);
      EXPECT_FLOAT_EQ(f.Spread, spread);
      EXPECT_FLOAT_EQ(f.Height, height);
      EXPECT_FLOAT_EQ(f.SizeFactor.x, sx);
      EXPECT_FLOAT_EQ(f.SizeFactor.y, sy);
      EXPECT_EQ(f.PackedColour, colour);
      EXPECT_EQ(TextureName(f.GlowTexture), glow);
    };
  };
  const auto cloud = [](float a, float b, float c, float d, float f, D3DCOLOR colour,
                        uint8_t blend) {
    return [=](const TParticlesystem* s) {
      // Rows 17 and 19 use this checker for TParticleFireBall and TParticleMagicCloud as well, so
      // both must stay derived from TParticleCloud. With a record, kind 14 expects Value2, Value1,
      // Factor2, Factor3 and Factor1 in this order: 1, 0.5, 3, 4 and 2.
      const auto& k = as<TParticleCloud>(s);
      EXPECT_FLOAT_EQ(k.BoxWidth, a);
      EXPECT_FLOAT_EQ(k.BoxHeight, b);
      EXPECT_FLOAT_EQ(k.SizeX, c);
      EXPECT_FLOAT_EQ(k.SizeY, d);
      EXPECT_FLOAT_EQ(k.Speed, f);
      EXPECT_EQ(k.PackedColour, colour);
      EXPECT_EQ(k.BlendMode, blend);
    };
  };
  const auto magic = [](float w, float h) {
    return [=](const TParticlesystem* s) {
      EXPECT_FLOAT_EQ(as<TParticleMagic>(s).Width, w);
      EXPECT_FLOAT_EQ(as<TParticleMagic>(s).Height, h);
    };
  };
  const auto fog = [](float extent, float height, D3DCOLOR colour, bool flat) {
    return [=](const TParticlesystem* s) {
      const auto& f = as<TParticleFog>(s);
      EXPECT_FLOAT_EQ(f.Extent, extent);
      EXPECT_FLOAT_EQ(f.Height, height);
      EXPECT_EQ(f.PackedColour, colour);
      EXPECT_EQ(f.Flat, flat);
    };
  };
  const auto beam = [](float w, float l, D3DCOLOR colour) {
    return [=](const TParticlesystem* s) {
      EXPECT_FLOAT_EQ(as<TParticleBeam>(s).Width, w);
      EXPECT_FLOAT_EQ(as<TParticleBeam>(s).Length, l);
      EXPECT_EQ(s->PackedColour, colour);
    };
  };
  const auto smoke = [&](float extent, float size, bool dark, const D3DXVECTOR3& scale) {
    // Capturing by value copies the vector behind the scale reference. Some rows pass a temporary
    // such as {1, 1, 1}, which is gone by the time the checker runs.
    return [=](const TParticlesystem* s) {
      const auto& k = as<TParticleSmoke>(s);
      EXPECT_FLOAT_EQ(k.Extent, extent);
      EXPECT_FLOAT_EQ(k.ParticleSize, size);
      EXPECT_EQ(k.Dark, dark);
      vec(k.VelocityScale, scale.x, scale.y, scale.z);
    };
  };
  const auto canon = [&](float dx, float beam0, D3DCOLOR colour) {
    return [=](const TParticlesystem* s) {
      const auto& c = as<TParticleLaserCanon>(s);
      // One number covers both directions. With dx 0 the expected vector is (0, 1, 0), straight
      // up, the default; with dx 1 it is (1, 0, 0), the record's Direction.
      vec(c.Direction, dx, 1 - dx, 0);
      // Without a record the box starts at 0; with one, MinX is Beam[0], which SetUp made 1.
      EXPECT_FLOAT_EQ(c.TargetBox.MinX, beam0);
      EXPECT_EQ(c.PackedColour, colour);
    };
  };
  // Rain is checked through TParticleSnow too, so TParticleRain has to remain derived from it.
  const auto snow = [](float extent, float ground) {
    return [=](const TParticlesystem* s) {
      EXPECT_FLOAT_EQ(as<TParticleSnow>(s).Extent, extent);
      EXPECT_FLOAT_EQ(as<TParticleSnow>(s).GroundLevel, ground);
    };
  };
  // An empty function, for rows whose class has no further fields to compare.
  const std::function<void(const TParticlesystem*)> none;
  // Many kinds appear twice, without and with the record, because they differ in what they take
  // from it. Kind 0 gives the same system both ways, kind 14 keeps its own texture and colour, and
  // kind 19 even changes class, from TParticleCloud to TParticleMagicCloud. A maximum age other
  // than 3 shows a kind that sets its own and ignores the argument.
  const Row rows[] = {
      {0, false, typeid(TParticleSnow), "snow.jpg", 50, 3, snow(25, 0)},
      {0, true, typeid(TParticleSnow), "snow.jpg", 50, 3, snow(25, 0)},
      {1, false, typeid(TParticleRain), "rain.jpg", 50, 3, snow(25, 0)},
      {2, false, typeid(TParticleSmoke), "smoke.jpg", 10, 3, smoke(1.0f, 0.2f, false, v311)},
      {2, true, typeid(TParticleSmoke), "custom.jpg", 7, 3, smoke(0.5f, 1.0f, false, v311)},
      {3, true, typeid(TParticleSmoke), "smoke.jpg", 3, 3, smoke(1.0f, 0.2f, true, {1, 1, 1})},
      {4, false, typeid(TParticleSmoke), "smoke.jpg", 20, 3,
       smoke(3.0f, 0.2f, false, {0.2f, 0.2f, 0.2f})},
      {5, false, typeid(TParticleSprinkler), "", 50, 3,
       [](const TParticlesystem* s) { EXPECT_EQ(as<TParticleSprinkler>(s).Variant, 0); }},
      {7, true, typeid(TParticleSprinkler), "", 50, 3,
       [](const TParticlesystem* s) { EXPECT_EQ(as<TParticleSprinkler>(s).Variant, 2); }},
      {8, false, typeid(TParticleFountain), "particle2.jpg", 10, 3,
       [](const TParticlesystem* s) {
         EXPECT_FLOAT_EQ(as<TParticleFountain>(s).HeightOffset, 0.4f);
         EXPECT_FLOAT_EQ(s->Colour.b, 250.0f / 255);
       }},
      {9, false, typeid(TParticleFirework), "star.jpg", 25, 3, none},
      {10, true, typeid(TParticleFirework), "spark.jpg", 25, 3, none},
      {11, false, typeid(TParticleFire), "flame.jpg", 30, 5, fire(0.2f, 0.6f, 1, 1, 0xFFFFFF00, "")},
      {11, true, typeid(TParticleFire), "custom.jpg", 60, 5, fire(1.0f, 0.5f, 3, 4, 0x80112233, "")},
      {12, false, typeid(TParticleFire), "flame.jpg", 50, 10, fire(0.15f, 1.5f, 1, 1, 0xFFFFFF00, "")},
      {12, true, typeid(TParticleFire), "custom.jpg", 60, 10,
       fire(1.0f, 0.5f, 3, 4, 0x80112233, "glow.jpg")},
      {13, false, typeid(TParticleFire), "particle.jpg", 30, 5, fire(0.2f, 2.0f, 1, 1, 0xFFFFFF00, "")},
      {13, true, typeid(TParticleFire), "custom.jpg", 60, 5, fire(1.0f, 0.5f, 3, 4, 0x80112233, "")},
      {14, false, typeid(TParticleCloud), "smoke.jpg", 10, 3, cloud(0.5f, 0.8f, 1, 1, 1, 0xFFFFFFFF, 5)},
      {14, true, typeid(TParticleCloud), "smoke.jpg", 10, 3, cloud(1.0f, 0.5f, 3, 4, 2, 0xFFFFFFFF, 5)},
      {15, false, typeid(TParticleCloud), "smoke.jpg", 20, 3, cloud(0.2f, 0.4f, 1, 1, 1, 0xFF5050C0, 5)},
      {16, false, typeid(TParticleCloud), "smoke.jpg", 20, 3, cloud(0.2f, 1, 1, 1, 1, 0xFFFFF050, 5)},
      {17, true, typeid(TParticleFireBall), "flame2.jpg", 25, 1, cloud(1, 1, 1, 1, 1, 0xFFFFFF50, 5)},
      {18, false, typeid(TParticleCloud), "smoke.jpg", 15, 3, cloud(0.2f, 0.5f, 1, 1, 1, 0xFF50FF50, 5)},
      {19, false, typeid(TParticleCloud), "sprk.jpg", 50, 3, cloud(0.5f, 0.8f, 1, 1, 1, 0xFF000000, 4)},
      {19, true, typeid(TParticleMagicCloud), "custom.jpg", 65, 3,
       cloud(1.0f, 0.5f, 0.1f, 0.1f, 1.0f, 0x80112233, 4)},
      {20, false, typeid(TParticleFog), "particlesmog.jpg", 21, 3, fog(10, 1, 0x00FFFFFF, false)},
      {21, false, typeid(TParticleFog), "particlesmog.jpg", 16, 3, fog(10, 1, 0x00FFFFFF, true)},
      {20, true, typeid(TParticleFog), "particlesmog.jpg", 12, 3, fog(1.0f, 0.5f, 0x80112233, false)},
      {22, false, typeid(TParticleBeam), "particlesmog.jpg", 50, 3, beam(0.5f, 50, 0xFFFFFFB4)},
      {22, true, typeid(TParticleBeam), "particlesmog.jpg", 22, 3, beam(1.0f, 0.5f, 0x80112233)},
      {23, false, typeid(TParticleMosquito), "fliege.jpg", 10, 3,
       [](const TParticlesystem* s) { EXPECT_FLOAT_EQ(as<TParticleMosquito>(s).Height, 1.5f); }},
      {26, false, typeid(TParticleMagic), "muzzle.jpg", 20, 5, magic(0.3f, 0.5f)},
      {26, true, typeid(TParticleMagic), "custom.jpg", 23, 5, magic(1.0f, 0.5f)},
      {27, false, typeid(TParticleLaserCanon), "laser.jpg", 0, 5, canon(0, 0, 0xFFFFFFFF)},
      {27, true, typeid(TParticleLaserCanon), "custom.jpg", 0, 5, canon(1, 1, 0x80112233)},
      {28, false, typeid(TParticlePlasmaCanon), "particle3.jpg", 0, 5, canon(0, 0, 0xFFFFFFFF)},
      {29, true, typeid(TParticleMagic), "blitz.jpg", 15, 5, magic(0.5f, 0.8f)},
      {30, false, typeid(TParticleMagic), "blitz2.jpg", 15, 5, magic(0.3f, 0.5f)},
      {30, true, typeid(TParticleMagic), "custom.jpg", 17, 5, magic(1.0f, 0.5f)},
      {31, false, typeid(TParticleMagic), "particle1.jpg", 30, 5, magic(0.3f, 0.8f)},
      {31, true, typeid(TParticleMagic), "custom.jpg", 45, 5, magic(1.0f, 0.5f)},
      {32, false, typeid(TParticleMagic), "star.jpg", 15, 0.5f, magic(0.3f, 0.5f)},
      {32, true, typeid(TParticleMagic), "custom.jpg", 7, 0.5f, magic(1.0f, 0.5f)},
  };
  const D3DVECTOR at{1, 2, 3};
  for (const Row& r : rows) {
    SCOPED_TRACE("kind " + std::to_string(r.kind) + (r.withParams ? " with params" : ""));
    const int32_t index = e.CreateParticleEffect(at, r.kind, 1, r.withParams ? &params_ : nullptr, 3.0f);
    // This stops the whole test rather than one row, because the index is used as a subscript
    // next.
    ASSERT_GE(index, 0);
    const TParticlesystem* s = e.ParticleSystems[std::size_t(index)];
    // typeid on the dereferenced pointer gives the object's real class, so a derived class in
    // place of the expected one fails here even though as would accept it.
    EXPECT_EQ(typeid(*s), r.type);
    EXPECT_EQ(TextureName(s->Texture), r.texture);
    EXPECT_EQ(s->Count, r.count);
    EXPECT_FLOAT_EQ(s->MaxAge, r.maxAge);
    // The system has to know its own slot, and Tag starts out with the same number.
    EXPECT_EQ(s->EngineIndex, index);
    EXPECT_EQ(s->Tag, index);
    EXPECT_EQ(s->EmitMode, 1);
    EXPECT_EQ(s->Position.y, 2.0f);
    if (r.values) r.values(s);
    // Deleting at the end of each pass means the rows do not pile up in the list. The pointer s is
    // dead from here on.
    EXPECT_TRUE(e.DeleteObject(KindParticleSystem, index));
  }
}

TEST_F(ParticleCatalogueTest, CountsRoundHalfToEven) {
  TEngine& e = Start();
  const struct {
    float value1;
    int32_t count;
  } cases[] = {{0.5f, 7}, {1.5f, 13}, {0.7f, 9}, {0.0f, 5}};
  for (const auto& c : cases) {
    params_.Value1 = c.value1;
    const int32_t i = e.CreateParticleEffect(D3DVECTOR{}, 2, 0, &params_, 0);
    ASSERT_GE(i, 0);
    EXPECT_EQ(e.ParticleSystems[std::size_t(i)]->Count, c.count) << c.value1;
  }
}

// A texture named by the record that cannot be loaded must not cost the effect its picture: kind
// 26 then uses muzzle.jpg, as it does without a record. The second texture has no such substitute,
// so the glow of kind 12 stays at -1.
TEST_F(ParticleCatalogueTest, TextureOfTheRecordFallsBackToTheKindsOwn) {
  TEngine& e = Start();
  TParticleParams::SetName(params_.TextureName, "missing.jpg");
  TParticleParams::SetName(params_.Texture2Name, "");
  int32_t i = e.CreateParticleEffect(D3DVECTOR{}, 26, 0, &params_, 0);
  EXPECT_EQ(TextureName(e.ParticleSystems[std::size_t(i)]->Texture), "muzzle.jpg");
  i = e.CreateParticleEffect(D3DVECTOR{}, 12, 0, &params_, 0);
  EXPECT_EQ(as<TParticleFire>(e.ParticleSystems[std::size_t(i)]).GlowTexture, -1);
  // No kind texture either: the system has none.
  std::filesystem::remove(Path("Textures/fliege.jpg"));
  i = e.CreateParticleEffect(D3DVECTOR{}, 23, 0, nullptr, 0);
  EXPECT_EQ(e.ParticleSystems[std::size_t(i)]->Texture, -1);
}

TEST_F(ParticleCatalogueTest, UndefinedKindsShowTheMessageAndLeaveNoEntry) {
  TEngine& e = Start();
  e.BeginObjectLog();
  for (uint8_t kind : {24, 25, 33, 40, 255}) {
    // Emptied for each kind, so that the comparison proves exactly one message per refused call.
    messages_.clear();
    EXPECT_EQ(e.CreateParticleEffect(D3DVECTOR{}, kind, 0, &params_, 1), -1) << int(kind);
    EXPECT_EQ(messages_, std::vector<std::string>{"Partikeleffekt nicht definiert"});
  }
  // One empty slot may stay behind, but five refused calls must not add five. The count is 0
  // either way, since holes are not counted.
  EXPECT_LE(e.ParticleSystems.size(), 1u);
  EXPECT_EQ(e.CountObjects(KindParticleSystem), 0);
  EXPECT_TRUE(e.LoggedObjects.empty());
  // A defined kind afterwards takes slot 0 and is logged.
  EXPECT_EQ(e.CreateParticleEffect(D3DVECTOR{}, 0, 0, nullptr, 1), 0);
  // Logging has been on since the start of the test, so this single entry shows two things:
  // particle effects log themselves on creation, unlike textures, and the refused ones left no
  // trace.
  ASSERT_EQ(e.LoggedObjects.size(), 1u);
  EXPECT_EQ(e.LoggedObjects[0].Kind, KindParticleSystem);
}

}  // namespace
}  // namespace korvane::engine::testing
