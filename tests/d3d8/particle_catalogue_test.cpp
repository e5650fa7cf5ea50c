// The older build's particle-effect catalogue on the null device, with the effect pictures as
// small bitmaps in the user's "Textures/" folder: every effect number's class, picture,
// arguments and velocity scale from one table, the slots, the fog's bank height, the canons with
// and without their record, the numbers without an effect, and the freely textured sparkles.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "d3d8/particle_clouds.h"
#include "d3d8/particle_params.h"
#include "d3d8/textures.h"
#include "platform/settings/paths.h"
#include "tests/d3d8/particle_fixture.h"
#include "tests/platform/picture_files.h"

namespace korvane::d3d8 {
namespace {

// Checks the engine's effect factory against one table of expected results. A row of kCatalogue
// gives the effect number to ask for and what must come back, and Describe reduces the built
// system to a Kind and a list of floats so that a single loop can compare unlike classes. The
// fixture writes the pictures named in the table to the user's folder in SetUp, before a test
// starts the engine and creates effects. The other tests cover what a table cannot show: how slots
// are reused, how the fog depends on its height, and what the canons and effect 30 take from a
// caller's record.
enum class Kind {
  Snow, Rain, Smoke, Sprinkler, Fountain, Firework, Fire, Cloud, IceCloud, FireCloud,
  PoisonCloud, Fog, Mosquito, Magic, Laser, Plasma, Unknown
};

// The class of a system and its constructor's values after the position, in their order (the
// texture and the emit mode checked apart).
struct Built {
  // Describe leaves this default for a class it does not recognise. No row expects Unknown, so
  // such a system fails the kind comparison.
  Kind kind = Kind::Unknown;
  // Integers and colours are stored as floats too, so the order here must match the order of the
  // values in the kCatalogue row.
  std::vector<float> args;
};

// dynamic_cast also succeeds for a base class, so a derived class has to be asked for before its
// base. A null system fails every cast and comes back as Unknown with no values.
Built Describe(TParticlesystem* s) {
  // Takes the base class pointer, so the plain cloud and the three classes derived from it share
  // one list of values.
  const auto cloudArgs = [](const TParticleCloud* c) {
    return std::vector<float>{c->Spread, c->CloudHeight, c->MaxAge};
  };
  if (auto* c = dynamic_cast<TParticleRain*>(s)) return {Kind::Rain, {c->Spread, c->GroundLevel}};
  if (auto* c = dynamic_cast<TParticleSnow*>(s)) return {Kind::Snow, {c->Spread, c->GroundLevel}};
  if (auto* c = dynamic_cast<TParticleSmoke*>(s))
    return {Kind::Smoke, {c->FadeDistance, float(c->Variant)}};
  if (auto* c = dynamic_cast<TParticleSprinkler*>(s)) return {Kind::Sprinkler, {float(c->Variant)}};
  if (auto* c = dynamic_cast<TParticleFountain*>(s))
    return {Kind::Fountain,
            {c->JetHeight, float(c->JetColor[0]), float(c->JetColor[1]), float(c->JetColor[2])}};
  if (dynamic_cast<TParticleFirework*>(s)) return {Kind::Firework, {}};
  if (auto* c = dynamic_cast<TParticleFire*>(s))
    return {Kind::Fire, {c->Spread, c->FlameHeight, c->MaxAge}};
  // The three special clouds come before TParticleCloud. With the base first, effects 15, 16, 17
  // and 29 would all be described as plain clouds.
  if (auto* c = dynamic_cast<TParticleIceCloud*>(s)) return {Kind::IceCloud, cloudArgs(c)};
  if (auto* c = dynamic_cast<TParticleFireCloud*>(s)) return {Kind::FireCloud, cloudArgs(c)};
  if (auto* c = dynamic_cast<TParticlePoisonCloud*>(s)) return {Kind::PoisonCloud, cloudArgs(c)};
  if (auto* c = dynamic_cast<TParticleCloud*>(s)) return {Kind::Cloud, cloudArgs(c)};
  if (auto* c = dynamic_cast<TParticleFog*>(s))
    return {Kind::Fog, {c->Extent, c->BankHeight, c->MaxAge, float(c->FogColor)}};
  if (auto* c = dynamic_cast<TParticleMosquito*>(s))
    return {Kind::Mosquito, {c->SwarmRadius, c->SwarmHeight, c->MaxAge}};
  if (auto* c = dynamic_cast<TParticleMagic*>(s))
    return {Kind::Magic, {c->Spread, c->SparkHeight, c->MaxAge}};
  const auto canonArgs = [](const TParticleLaserCanon* c) {
    return std::vector<float>{c->Direction.x, c->Direction.y, c->Direction.z,
                              float(c->MaxShots), float(c->ShotColor)};
  };
  // The plasma canon is also a laser canon, so it is asked for first; otherwise effect 25 would be
  // described as a laser.
  if (auto* c = dynamic_cast<TParticlePlasmaCanon*>(s)) return {Kind::Plasma, canonArgs(c)};
  if (auto* c = dynamic_cast<TParticleLaserCanon*>(s)) return {Kind::Laser, canonArgs(c)};
  return {};
}

// 0xFFFFFF is 16777215, one less than 2 to the 24th, so a float holds it exactly. A colour with
// its alpha byte set, such as 0xFF123456, could be rounded.
constexpr float kWhite = float(0xFFFFFF);

// Every effect number: class, picture ("" none), particles, values, velocity scale.
const struct Row {
  int effect;
  Kind kind;
  const char* texture;
  // Particles present straight after creation, before any update has added or removed one.
  std::size_t count;
  std::vector<float> args;
  // Compared for the smoke rows only; in the other rows the value is not read.
  D3DXVECTOR3 scale;
} kCatalogue[] = {
    {0, Kind::Snow, "snow.jpg", 1000, {25, 0}, {}},
    {1, Kind::Rain, "rain.jpg", 500, {25, 0}, {}},
    {2, Kind::Smoke, "smoke.jpg", 15, {0.5f, 0}, {3, 3, 3}},
    {3, Kind::Smoke, "smoke.jpg", 3, {1, 1}, {1, 1, 1}},
    {4, Kind::Smoke, "smoke.jpg", 20, {3, 0}, {0.2f, 0.2f, 0.2f}},
    {5, Kind::Sprinkler, "", 50, {0}, {}},
    {6, Kind::Sprinkler, "", 50, {1}, {}},
    {7, Kind::Sprinkler, "", 50, {2}, {}},
    {8, Kind::Fountain, "particle2.jpg", 10, {0.4f, 100, 150, 250}, {}},
    {9, Kind::Firework, "star.jpg", 50, {}, {}},
    {10, Kind::Firework, "spark.jpg", 5, {}, {}},
    {11, Kind::Fire, "flame.jpg", 30, {0.2f, 0.6f, 5000}, {}},
    {12, Kind::Fire, "flame.jpg", 50, {0.1f, 1, 5000}, {}},
    {13, Kind::Fire, "particle.jpg", 30, {0.2f, 2, 5000}, {}},
    {14, Kind::Cloud, "smoke.jpg", 10, {0.5f, 0.8f, 5000}, {}},
    {15, Kind::IceCloud, "smoke.jpg", 10, {0.5f, 0.8f, 5000}, {}},
    {16, Kind::FireCloud, "smoke.jpg", 10, {0.5f, 0.8f, 5000}, {}},
    {17, Kind::PoisonCloud, "smoke.jpg", 5, {0.1f, 0.1f, 5000}, {}},
    {18, Kind::Cloud, "sprk.jpg", 50, {0.5f, 0.8f, 5000}, {}},
    // Created at height 0.25: the bank reaches up to height 1.
    {19, Kind::Fog, "particlesmog.jpg", 50, {10, 0.75f, -1, kWhite}, {}},
    {20, Kind::Mosquito, "fliege.jpg", 10, {0.3f, 0.3f, 500}, {}},
    {23, Kind::Magic, "plasmablue.jpg", 20, {0.3f, 0.5f, 3000}, {}},
    // Without a record: straight up, white, one shot on its way.
    {24, Kind::Laser, "flame.jpg", 1, {0, 1, 0, 100, kWhite}, {}},
    {25, Kind::Plasma, "particle2.jpg", 1, {0, 1, 0, 100, kWhite}, {}},
    {26, Kind::Magic, "blitz.jpg", 15, {0.3f, 0.5f, 500}, {}},
    {27, Kind::Magic, "blitz2.jpg", 15, {0.3f, 0.5f, 500}, {}},
    {28, Kind::Magic, "muzzle.jpg", 15, {0.3f, 0.5f, 500}, {}},
    {29, Kind::FireCloud, "muzzle.jpg", 20, {0.5f, 0.8f, 5000}, {}},
    {30, Kind::Magic, "star.jpg", 15, {0.3f, 0.5f, 250}, {}},
};

class ParticleCatalogueTest : public ParticleTest {
 protected:
  // The base SetUp runs first because the paths below are built from home_. Several rows share a
  // picture, such as smoke.jpg, and simply write the same file again.
  void SetUp() override {
    ParticleTest::SetUp();
    // Only the user's folder: the generated pictures beside the program stay out of sight.
    saved_ = settings::ProgramDir();
    settings::SetProgramDir((home_ / "program").string());
    for (const Row& row : kCatalogue)
      if (*row.texture) WritePicture(row.texture);
  }
  void TearDown() override {
    // The program folder is a setting outside the fixture, so it is put back for the tests that
    // run afterwards.
    settings::SetProgramDir(saved_);
    ParticleTest::TearDown();
  }
  // A small grey bitmap under "Textures/" (the loader reads what the bytes are).
  void WritePicture(const std::string& Name) {
    test_pictures::PixelImage img;
    img.width = img.height = 8;
    // The pixel count must equal width times height: 8 x 8 = 64.
    img.pixels.assign(64, 0xFF808080);
    const std::vector<uint8_t> data = test_pictures::WriteBMP(img, 24, true);
    // An output stream does not create missing folders, while this call does and accepts one that
    // already exists.
    std::filesystem::create_directories(home_ / "Textures");
    std::ofstream(home_ / "Textures" / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  // An index outside the list, such as -1, gives an empty name. That equals the picture entry of
  // rows without one, so the same comparison also checks that no texture was set.
  std::string TextureName(int32_t Index) const {
    if (!IsValidIndex(engine_->Textures, Index)) return "";
    return engine_->Textures[std::size_t(Index)]->Name;
  }
  // Null for an index outside the list as well as for an empty slot, so a test can pass the result
  // of CreateParticleEffect straight in and check one pointer.
  TParticlesystem* System(int32_t Index) const {
    return IsValidIndex(engine_->ParticleSystems, Index)
               ? engine_->ParticleSystems[std::size_t(Index)]
               : nullptr;
  }
  std::string saved_;
};

TEST_F(ParticleCatalogueTest, EveryEffectNumberBuildsItsClassPictureAndArguments) {
  TEngine& e = Engine();
  // A record full of values: only the canons and effect 30 read it.
  TParticleParams record;
  record.Direction = D3DXVECTOR3(1, 0, 0);
  record.TargetBox = TBoundingBox{-9, -9, -9, 9, 9, 9};
  record.Color = 0xFF123456;
  record.SetTextureName("rain.jpg");
  const TParticleParams* junk = &record;
  for (const Row& row : kCatalogue) {
    SCOPED_TRACE(row.effect);
    // These three are built without a record only, because the filled one would change the values
    // the table expects. The other 26 rows run twice, which shows that they ignore the record.
    const bool readsParams = row.effect == 24 || row.effect == 25 || row.effect == 30;
    // The cast gives both list entries the same type; a bare nullptr beside a pointer would not
    // let the compiler deduce one.
    for (const TParticleParams* params : {static_cast<const TParticleParams*>(nullptr), junk}) {
      if (params && readsParams) continue;
      const int32_t index = e.CreateParticleEffect({0.5f, 0.25f, -1}, uint8_t(row.effect), 2,
                                                   params);
      TParticlesystem* s = System(index);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->EngineIndex, index);
      const Built built = Describe(s);
      EXPECT_EQ(built.kind, row.kind);
      // Stops the test on a length mismatch, since the loop below indexes both lists by the row's
      // size.
      ASSERT_EQ(built.args.size(), row.args.size());
      for (std::size_t k = 0; k < row.args.size(); ++k)
        EXPECT_FLOAT_EQ(built.args[k], row.args[k]) << "argument " << k;
      EXPECT_EQ(TextureName(s->Texture), row.texture);
      // Without a picture the texture index need not be valid, so the texture is looked up only
      // when the row names one.
      if (*row.texture) {
        EXPECT_EQ(e.Textures[std::size_t(s->Texture)]->AlphaBlend, 1);
      }
      EXPECT_EQ(s->Particles.size(), row.count);
      if (row.kind == Kind::Smoke) {
        EXPECT_EQ(s->VelocityScale, row.scale);
      }
      // The call asks for mode 2 throughout; the fog alone overrides it with 0.
      EXPECT_EQ(s->EmitMode, row.effect == 19 ? 0 : 2);
      EXPECT_EQ(s->Position, D3DXVECTOR3(0.5f, 0.25f, -1));
      // Frees the slot, so that systems do not pile up over the run.
      EXPECT_TRUE(e.DeleteObject(KindParticleSystem, index));
    }
  }
  // An undefined effect number reports itself with a message box, so an empty list means that none
  // of the creations above raised one.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ParticleCatalogueTest, EffectsTakeTheFirstFreeSlotAndNumbersWithoutOneLeaveItEmpty) {
  TEngine& e = Engine();
  EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, 2, 0, nullptr), 0);
  EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, 2, 0, nullptr), 1) << "independent, consecutive";
  EXPECT_NE(e.ParticleSystems[0], e.ParticleSystems[1]);
  for (const uint8_t undefined : {21, 22, 31, 255}) {
    SCOPED_TRACE(int(undefined));
    // Cleared for each number, so the comparison below proves exactly one message per call.
    boxes_.clear();
    EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, undefined, 0, nullptr), -1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Partikeleffekt nicht definiert"});
    // The first undefined number grows the list from two entries to three; the next ones find that
    // empty entry again, so the size stays at three.
    ASSERT_EQ(e.ParticleSystems.size(), 3u) << "the grown list keeps its empty last entry";
    EXPECT_EQ(e.ParticleSystems[2], nullptr);
  }
  EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, 14, 0, nullptr), 2) << "the empty slot is taken";
  EXPECT_TRUE(e.DeleteObject(KindParticleSystem, 0));
  // The deleted slot 0 is now the first free one. The failed call must leave it empty, so that the
  // next valid effect gets index 0.
  EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, 21, 0, nullptr), -1);
  EXPECT_EQ(e.ParticleSystems[0], nullptr);
  EXPECT_EQ(e.CreateParticleEffect({0, 0, 0}, 15, 0, nullptr), 0);
}

TEST_F(ParticleCatalogueTest, TheFogBankReachesHeightOneWhereverItStandsAndNeverEnds) {
  TEngine& e = Engine();
  // The bank is 1 minus the height: 1 - 0.3 = 0.7 and 1 - 1.5 = -0.5. Above height 1 it turns
  // negative and is not clamped.
  for (const auto& [height, bank] : {std::pair{0.3f, 0.7f}, std::pair{1.5f, -0.5f}}) {
    SCOPED_TRACE(height);
    const int32_t index = e.CreateParticleEffect({2, height, 3}, 19, 1, nullptr);
    auto* fog = dynamic_cast<TParticleFog*>(System(index));
    ASSERT_NE(fog, nullptr);
    EXPECT_FLOAT_EQ(fog->BankHeight, bank);
    EXPECT_EQ(fog->EmitMode, 0) << "whatever the caller asked";
  }
}

TEST_F(ParticleCatalogueTest, CanonsShootUpInWhiteWithoutARecordAndAsAimedWithOne) {
  TEngine& e = Engine();
  auto* up = dynamic_cast<TParticleLaserCanon*>(System(e.CreateParticleEffect({1, 0, 2}, 24, 0,
                                                                              nullptr)));
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->ShotColor, 0xFFFFFFu);
  const TBoundingBox& box = up->TargetBox;
  for (const float side : {box.MinX, box.MinY, box.MinZ, box.MaxX, box.MaxY, box.MaxZ})
    EXPECT_EQ(side, 0);
  // Thirty updates of 50 ms make 1.5 s, enough for at least six further shots at the laser's 200
  // ms interval. The first shot covers over 2.5 units in that time even at its starting speed of
  // 1.7.
  Step(*up, 30, 0.05);
  const TParticle& first = up->Particles[0];
  EXPECT_EQ(first.Position.x, 1);
  EXPECT_EQ(first.Position.z, 2);
  EXPECT_GT(first.Position.y, 1);
  EXPECT_GT(up->Particles.size(), 5u);

  TParticleParams aim;
  // The length is 5, so the canon's unit direction becomes (0.6, 0, 0.8). The box below is centred
  // on (3, 0, 4), directly in the line of fire.
  aim.Direction = D3DXVECTOR3(3, 0, 4);
  aim.TargetBox = TBoundingBox{2.5f, -1, 3.5f, 3.5f, 1, 4.5f};
  aim.Color = 0xFF40FF40;
  aim.SetTextureName("rain.jpg");  // read by effect 30 only
  auto* plasma =
      dynamic_cast<TParticlePlasmaCanon*>(System(e.CreateParticleEffect({0, 0, 0}, 25, 1, &aim)));
  ASSERT_NE(plasma, nullptr);
  EXPECT_EQ(TextureName(plasma->Texture), "particle2.jpg");
  EXPECT_NEAR(plasma->Direction.x, 0.6f, 1e-6f);
  EXPECT_NEAR(plasma->Direction.z, 0.8f, 1e-6f);
  EXPECT_EQ(plasma->ShotColor, 0xFF40FF40u);
  EXPECT_EQ(plasma->TargetBox.MaxZ, 4.5f);
  // The shot reaches the box 5 units away and stops there; emit mode 1 then lets it go.
  for (int frame = 0; frame < 40 && !plasma->Finished; ++frame) Step(*plasma, 1, 0.05);
  // The shot starts at 1.7 and gains 0.7 per update, so after 15 updates it has gone about 4.95
  // units and is inside the box. That is 750 ms, before the plasma's 1000 ms interval could add
  // another shot and keep the canon unfinished. The limit of 40 updates makes a miss fail here
  // instead of looping forever.
  EXPECT_TRUE(plasma->Finished);
}

TEST_F(ParticleCatalogueTest, Effect30TakesTheRecordsPictureAndKeyAndIsMadeWithoutIt) {
  TEngine& e = Engine();
  TParticleParams params;
  params.SetTextureName("rain.jpg");
  params.Color = 0x000000FF;
  const int32_t own = e.CreateParticleEffect({0, 0, 0}, 30, 0, &params);
  ASSERT_NE(System(own), nullptr);
  EXPECT_EQ(TextureName(System(own)->Texture), "rain.jpg");

  // A picture that cannot be found does not stop the effect: the system is still made, with
  // texture -1 and no message box.
  params.SetTextureName("no such picture.jpg");
  const int32_t missing = e.CreateParticleEffect({0, 0, 0}, 30, 0, &params);
  ASSERT_NE(dynamic_cast<TParticleMagic*>(System(missing)), nullptr);
  EXPECT_EQ(System(missing)->Texture, -1);
  EXPECT_TRUE(boxes_.empty());

  // Names longer than the record holds are cut; a field a caller left without its end is read
  // up to the record's length and no further.
  params.SetTextureName(std::string(300, 'a'));
  EXPECT_EQ(params.TextureNameString(), std::string(TParticleParams::MaxNameLength, 'a'));
  // Fills the whole array, so no zero byte is left to end the name and only the length limit can
  // stop the read.
  std::memset(params.TextureName, 'b', sizeof params.TextureName);
  EXPECT_EQ(params.TextureNameString(), std::string(TParticleParams::MaxNameLength, 'b'));
  // The engine gets the same unterminated field. No picture has the resulting name, so the effect
  // is made without a texture.
  const int32_t unterminated = e.CreateParticleEffect({0, 0, 0}, 30, 0, &params);
  ASSERT_NE(System(unterminated), nullptr);
  EXPECT_EQ(System(unterminated)->Texture, -1);
}

}  // namespace
}  // namespace korvane::d3d8
