// Particle systems on the null device, with the shared generator seeded and the frame time set
// by each test: the base's ageing, removal, emit modes, flight and its callbacks, the texture
// test and the mirror pass; then the rules of snow, rain, flies, fire, smoke, fog and beam.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "effects/particles.h"
#include "platform/d3d9/null_backend.h"
#include "tests/effects/image_fixture.h"

namespace korvane::engine::testing {
namespace {

// Maps the alpha byte to 0..1 so that checks can be written as fractions: 0xC8 gives 200 / 255,
// about 0.784. One step of the byte is about 0.0039, which is why the comparisons below allow
// 0.003 or 1 / 255.
float AlphaOf(D3DCOLOR c) { return float(c >> 24) / 255.0f; }

// A kind of our own for the base's rules: particles at the origin moving along +x with an
// upward acceleration, opaque; Spin keeps the particle's first index; InitParticle is counted.
struct Probe : TParticlesystem {
  // Fills the particles here because a virtual call from the base constructor would not reach this
  // class. The loop runs over the size the base settled on, not over `count`: a count of -5 leaves
  // no particle and 20000 leaves 10000, so indexing by `count` would run past the end.
  Probe(int32_t count, bool coloured = true) : TParticlesystem(0, D3DVECTOR{}, count, -1) {
    ColouredParticles = coloured;
    for (int32_t i = 0; i < int32_t(Particles.size()); ++i) {
      InitParticle(i);
      Particles[std::size_t(i)].Spin = float(i);
    }
    // Forgets the calls made by the loop above, so that `Inits` counts just the restarts a test
    // provokes.
    Inits = 0;
  }
  void InitParticle(int32_t i) override {
    TParticle& p = Particles[std::size_t(i)];
    p.Position = D3DXVECTOR3(0, 0, 0);
    p.Velocity = D3DXVECTOR3(1, 0, 0);
    p.Acceleration = D3DXVECTOR3(0, 1, 0);
    p.Age = 0;
    p.Color = 0xFF808080;
    // Marks a restarted particle. The constructor overwrites this with the index, so a Spin of -1
    // later means that the particle got new start values after construction, while 0 and up names
    // its first place in the list.
    p.Spin = -1;
    ++Inits;
  }
  int Inits = 0;
};

// Fixture for the tests that drive systems directly or through the engine's scene pass. Systems
// given to `Add` belong to the engine's list, which removes them when they are done; those built
// on the stack or deleted by the test never enter that list.
class ParticleTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // Start values and choices come from the shared generator, so a fixed seed gives the same run
    // whichever tests went before.
    std::srand(4242);
    texture_ = SolidTexture(E(), "particle", 16, 16, 0xFFFFFFFF);
  }
  // A system placed in the engine's list, as the catalogue places it.
  template <class T>
  T* Add(T* system) {
    // The slot is taken first and then told to the system, since `EngineIndex` is what the
    // flight's callbacks report and what tests use to ask whether the system still exists.
    const int32_t slot = TakeSlot(E(), KindParticleSystem, E().ParticleSystems);
    E().ParticleSystems[std::size_t(slot)] = system;
    system->EngineIndex = slot;
    return system;
  }
  // One more reference to the test texture, for a system that takes one over.
  int32_t Tex() {
    // A system gives its texture reference back when it is destroyed. Without the extra reference
    // the first system to go would take the shared texture with it, and later systems in the same
    // test would count as having none.
    E().Textures[std::size_t(texture_)]->IncRef();
    return texture_;
  }
  int32_t texture_ = -1;
};

// ---- The base

TEST_F(ParticleTest, AgeingColourEndAndMotion) {
  // One row of the ageing table. `inits` is the total for the two particles of the probe, so 2
  // means that both restarted once. In the third row four frames of 0.25 s bring the age to
  // exactly 1, which is still allowed, and the fifth frame ends them.
  struct Case {
    const char* what;
    float maxAge, dt;
    D3DCOLOR colour;
    bool coloured;
    int frames;
    int inits;  // particles given new start values
  };
  const Case cases[] = {
      {"unlimited age -1", -1, 0.5f, 0xFF808080, true, 20, 0},
      {"unlimited age 0", 0, 0.5f, 0xFF808080, true, 20, 0},
      {"aged out after 1 s", 1, 0.25f, 0xFF808080, true, 5, 2},
      {"dt 0 ends alpha 0", 5, 0, 0x00FFFFFF, true, 1, 2},
      {"uncoloured kinds ignore alpha", 5, 0, 0x00FFFFFF, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    E().FrameTime = c.dt;
    Probe probe(2, c.coloured);
    probe.MaxAge = c.maxAge;
    // Replaces the opaque colour set by `InitParticle`. With alpha 0 a coloured kind ends its
    // particles in the next update; the restart makes them opaque again, so the count stays at one
    // restart for each particle.
    for (TParticle& p : probe.Particles) p.Color = c.colour;
    for (int f = 0; f < c.frames; ++f) probe.UpdateParticles();
    EXPECT_EQ(probe.Inits, c.inits);
    EXPECT_EQ(probe.Particles.size(), 2u);
    EXPECT_FALSE(probe.Done);
  }
  // dt 0 neither ages nor moves.
  E().FrameTime = 0;
  // One particle with a limited age, so a frame of no length could show up as ageing as well as
  // motion.
  Probe still(1);
  still.MaxAge = 5;
  still.UpdateParticles();
  EXPECT_EQ(still.Particles[0].Age, 0);
  EXPECT_EQ(still.Particles[0].Position.x, 0);
  // The position moves with the velocity from before the frame's acceleration.
  E().FrameTime = 0.5;
  Probe moving(1);
  moving.UpdateParticles();
  EXPECT_FLOAT_EQ(moving.Particles[0].Position.x, 0.5f);
  EXPECT_FLOAT_EQ(moving.Particles[0].Position.y, 0);
  EXPECT_FLOAT_EQ(moving.Particles[0].Velocity.y, 0.5f);
  // Second frame: the height gains 0.5 s * 0.5, the speed left by the first frame, which makes
  // 0.25. Adding the acceleration before the move would already have lifted the particle in the
  // first frame.
  moving.UpdateParticles();
  EXPECT_FLOAT_EQ(moving.Particles[0].Position.y, 0.25f);
}

TEST_F(ParticleTest, ModeOneRemovesKeepingTheOrderAndFinishesWithTheLast) {
  E().FrameTime = 0.1;
  Probe probe(5);
  probe.SetEmitMode(1);
  // Two ended particles with a survivor between them: removal while walking the list must neither
  // skip the neighbour that moves up nor swap the last one in. The Spin values 0, 2, 4 below prove
  // both.
  probe.Particles[1].Color = probe.Particles[3].Color = 0;
  probe.UpdateParticles();
  ASSERT_EQ(probe.Particles.size(), 3u);
  EXPECT_EQ(probe.Particles[0].Spin, 0);
  EXPECT_EQ(probe.Particles[1].Spin, 2);
  EXPECT_EQ(probe.Particles[2].Spin, 4);
  EXPECT_EQ(probe.Inits, 0);
  // Done waits for the list to be empty, so a system with survivors stays alive.
  EXPECT_FALSE(probe.Done);
  for (TParticle& p : probe.Particles) p.Color = 0;
  probe.UpdateParticles();
  EXPECT_TRUE(probe.Particles.empty());
  EXPECT_TRUE(probe.Done);

  // Modes 0 and 2 give the same particles new start values in place.
  for (uint8_t mode : {0, 2}) {
    // Three particles with the middle one ended: the size stays 3, one restart is counted, and
    // Spin -1 at index 1 shows that the restart used the same slot rather than appending.
    Probe again(3);
    again.SetEmitMode(mode);
    again.Particles[1].Color = 0;
    again.UpdateParticles();
    EXPECT_EQ(again.Particles.size(), 3u);
    EXPECT_EQ(again.Inits, 1);
    EXPECT_EQ(again.Particles[1].Spin, -1);
    EXPECT_FALSE(again.Done);
  }
}

TEST_F(ParticleTest, CountsBelowZeroGiveAnEmptySystemAndLargeOnesAreCut) {
  E().FrameTime = 0.1;
  // A negative count is treated as zero in both the list and `Count`. Such a system has nothing to
  // restart, so its first update finishes it even though the emit mode was not changed.
  Probe none(-5);
  EXPECT_TRUE(none.Particles.empty());
  EXPECT_EQ(none.Count, 0);
  none.UpdateParticles();
  EXPECT_TRUE(none.Done);
  Probe many(20000);
  EXPECT_EQ(many.Particles.size(), 10000u);
  EXPECT_EQ(many.Count, 10000);
  // Reads the engine's log back from disk, so the message about the cut has to be written out by
  // this point and not held in a buffer.
  std::ifstream log(TEngine::LogFileName());
  const std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("20000 particles cut to 10000"), std::string::npos);
  // A new particle is all zero; the record is appended at the end.
  EXPECT_EQ(many.AddParticle(), 10000);
  static const unsigned char zero[sizeof(TParticle)] = {};
  // A comparison of raw bytes, padding included. It works as long as TParticle stays plain data; a
  // member with a constructor or a pointer of its own would need a different check here.
  EXPECT_EQ(std::memcmp(&many.Particles.back(), zero, sizeof zero), 0);
}

// What the flight's callbacks saw.
struct Calls {
  // Distance left at the moment of each near-target call, in call order, which shows both how
  // often and when the callback ran.
  std::vector<float> nearRemaining;
  int arrivals = 0;
  // Starts at -2, which is neither a slot nor the usual -1 for none, so a callback that never ran
  // cannot pass for one that reported an index.
  int32_t index = -2;
  uint8_t kind = 0;
  D3DXVECTOR3 target;
};
// Global because the callbacks are plain functions with no place for context. A test must reset it
// before each flight, or calls from the round before would be counted again.
Calls gCalls;
// The callbacks get a kind and an index but no system, so the test sets this pointer before the
// flight starts; `NearTarget` reads the remaining distance through it.
TParticlesystem* gFlying = nullptr;

void NearTarget(uint8_t kind, int32_t index, D3DXVECTOR3& target) {
  gCalls.nearRemaining.push_back(gFlying->RemainingDistance());
  gCalls.kind = kind;
  gCalls.index = index;
  gCalls.target = target;
}
// Leaves `target` alone, so the target a test checks after arrival is the one handed to the last
// near-target call.
void Arrived(uint8_t kind, int32_t index, D3DXVECTOR3&) {
  ++gCalls.arrivals;
  gCalls.kind = kind;
  gCalls.index = index;
}

// Flies a fire 2 units at speed 1. The distance is judged before the frame's step: frames 13 and
// 14 see 0.5 and 0.375 and call the near callback, and frame 15 sees 0.25 and arrives without
// moving. That leaves 14 steps of 0.125, so the fire rests at x 1.75, not at the target.
TEST_F(ParticleTest, FlightCallsNearTargetInEveryFrameAndArrivesOnce) {
  // Steps of 1/8 unit: the remaining distance runs 2, 1.875 ... 0.5, 0.375, 0.25 exactly.
  E().FrameTime = 0.125;
  for (uint8_t mode : {0, 2}) {
    SCOPED_TRACE(int(mode));
    gCalls = Calls{};
    auto* fire = Add(new TParticleFire(0, D3DVECTOR{0, 0, 0}, 4, 0.1f, 1, {1, 1}, 0xFFFFFF00, Tex(), -1));
    gFlying = fire;
    fire->SetEmitMode(mode);
    fire->OnNearTarget = &NearTarget;
    fire->OnArrive = &Arrived;
    fire->FlyTo(D3DVECTOR{2, 0, 0}, false, 1, 0);
    // Copied out because in mode 2 the scene pass destroys the fire on arrival, after which the
    // pointer may no longer be read.
    const int32_t index = fire->EngineIndex;
    int frames = 0;
    // Capped at 30 frames, so a flight that never arrives fails the checks instead of hanging the
    // run.
    while (IsValidIndex(E().ParticleSystems, index) && frames < 30) {
      E().RenderScene(0, 0);
      ++frames;
      // The mode is tested first on purpose: in mode 2 the fire may already be gone here, and the
      // short circuit keeps `Flying` from being read through a dead pointer.
      if (mode == 0 && !fire->Flying) break;
    }
    EXPECT_EQ(gCalls.nearRemaining, (std::vector<float>{0.5f, 0.375f}));
    EXPECT_EQ(gCalls.arrivals, 1);
    EXPECT_EQ(gCalls.kind, KindParticleSystem);
    EXPECT_EQ(gCalls.index, index);
    EXPECT_FLOAT_EQ(gCalls.target.x, 2);
    EXPECT_EQ(frames, 15);  // the frame that arrived is the last in mode 2
    if (mode == 0) {
      // Still there, still respawning, no more calls.
      EXPECT_FLOAT_EQ(fire->Position.x, 1.75f);
      E().RenderScene(0, 0);
      EXPECT_TRUE(IsValidIndex(E().ParticleSystems, index));
      EXPECT_EQ(gCalls.arrivals, 1);
      // Mode 0 outlives its arrival, so the fire is taken out by hand; otherwise it would still be
      // in the list while the mode 2 round is rendered.
      EXPECT_TRUE(E().DeleteObject(KindParticleSystem, index));
    } else {
      EXPECT_FALSE(IsValidIndex(E().ParticleSystems, index));
    }
  }
}

TEST_F(ParticleTest, FlightBeyondTheFarPlaneEndsAsArrived) {
  E().FrameTime = 0.1;
  E().Eye = D3DXVECTOR3(0, 0, 0);
  E().FarPlane = 100;
  gCalls = Calls{};
  Probe probe(1);
  gFlying = &probe;
  // One unit short of the far plane at 100. A step is 20 * 0.1 = 2, so the first update ends at
  // 101 but was judged at 99 and keeps flying. The second update sees 101 and ends the flight,
  // with 99 units still to go to the target.
  probe.Position = D3DXVECTOR3(0, 0, 99);
  probe.OnArrive = &Arrived;
  probe.SetEmitMode(2);
  probe.FlyTo(D3DVECTOR{0, 0, 200}, false, 20, 0);
  probe.Update();
  EXPECT_TRUE(probe.Flying);
  EXPECT_FALSE(probe.Done);
  probe.Update();  // now at 101
  EXPECT_FALSE(probe.Flying);
  EXPECT_EQ(gCalls.arrivals, 1);
  // Mode 2 finishes the system with its flight, whether it reached the target or left the visible
  // range.
  EXPECT_TRUE(probe.Done);
}

// Tries both a texture index of none and one beyond the list. The sprinkler is absent because it
// draws lines and lives without a texture. Count and draw log are both checked, since a system
// could be removed after the frame yet still have drawn in it.
TEST_F(ParticleTest, MissingTextureFinishesEveryKindInItsFirstFrame) {
  E().FrameTime = 0.1;
  const D3DVECTOR at{0, 0, 0};
  for (int32_t texture : {-1, 99}) {
    SCOPED_TRACE(texture);
    Add(new TParticleSnow(0, at, 10, 5, 0, texture));
    Add(new TParticleRain(0, at, 10, 5, 0, texture));
    Add(new TParticleMosquito(0, at, 10, 0.5f, 1.5f, texture));
    Add(new TParticleFire(0, at, 10, 0.2f, 1, {1, 1}, 0xFFFFFF00, texture, -1));
    Add(new TParticleSmoke(0, at, D3DVECTOR{0, 1, 0}, 10, 1, 0.2f, texture, 0));
    Add(new TParticleFog(0, at, 10, 1, texture, 0xFFFFFFFF, 0));
    Add(new TParticleFog(0, at, 10, 1, texture, 0xFFFFFFFF, 1));
    Add(new TParticleBeam(0, at, 0.5f, 5, texture, 0));
    Add(new TParticleMagic(0, at, 10, 0.3f, 0.5f, texture));
    Add(new TParticleCloud(0, at, 10, 0.5f, 0.8f, 1, 1, 1, texture, 0xFFFFFFFF, 5));
    Add(new TParticleMagicCloud(0, at, 10, 0.5f, 0.8f, 0.1f, 0.1f, 1, texture, 0xFFFFFFFF, 4));
    Add(new TParticleFireBall(0, at, 10, 1, 1, 1, 1, 1, texture, 0xFFFFFF50, 5));
    Add(new TParticleFountain(0, at, 10, 0.4f, 100, 150, 250, texture));
    Add(new TParticleFirework(0, at, 10, texture));
    Add(new TParticleLaserCanon(0, at, D3DVECTOR{1, 0, 0}, texture, TBoundingBox{}, 0xFFFFFFFF));
    Add(new TParticlePlasmaCanon(0, at, D3DVECTOR{1, 0, 0}, texture, TBoundingBox{}, 0xFFFFFFFF));
    EXPECT_EQ(E().CountObjects(KindParticleSystem), 16);
    // Cleared right before the scene pass, so the check for no draws covers this pass alone.
    NullLog().Clear();
    E().RenderScene(0, 0);
    EXPECT_TRUE(NullLog().Draws().empty());
    EXPECT_EQ(E().CountObjects(KindParticleSystem), 0);
  }
  // With the texture each lives on and draws one quad per particle.
  auto* snow = Add(new TParticleSnow(0, at, 10, 5, -100, Tex()));
  auto* beam = Add(new TParticleBeam(0, at, 0.5f, 5, Tex(), 0));
  NullLog().Clear();
  E().RenderScene(0, 0);
  EXPECT_EQ(NullLog().Draws().size(), snow->Particles.size() + beam->Particles.size());
  EXPECT_EQ(E().CountObjects(KindParticleSystem), 2);
}

// A mirrored view shows the same moment a second time, so drawing it must not age, move or fly
// anything; otherwise systems would run faster whenever a mirror is in sight. The same systems are
// then rendered with the flags cleared, to show that they do advance in a normal pass.
TEST_F(ParticleTest, TheMirrorPassDrawsWithoutAdvancing) {
  E().FrameTime = 0.1;
  const D3DVECTOR at{0, 0, 0};
  std::vector<TParticlesystem*> systems = {
      new TParticleSnow(0, at, 5, 5, -100, Tex()),
      new TParticleFire(0, at, 5, 0.2f, 1, {1, 1}, 0xFFFFFF00, Tex(), -1),
      new TParticleSmoke(0, at, D3DVECTOR{0, 1, 0}, 5, 1, 0.2f, Tex(), 0),
      new TParticleFog(0, at, 10, 1, Tex(), 0xFFFFFFFF, 1),
      new TParticleBeam(0, at, 0.5f, 5, Tex(), 0),
      new TParticleMagic(0, at, 5, 0.3f, 0.5f, Tex()),
      new TParticleCloud(0, at, 5, 0.5f, 0.8f, 1, 1, 1, Tex(), 0xFFFFFFFF, 5),
      new TParticleMagicCloud(0, at, 5, 0.5f, 0.8f, 0.1f, 0.1f, 1, Tex(), 0xFFFFFFFF, 4),
      new TParticleFireBall(0, at, 5, 1, 1, 1, 1, 1, Tex(), 0xFFFFFF50, 5),
      new TParticleFountain(0, at, 5, 0.4f, 100, 150, 250, Tex()),
      new TParticleFirework(0, at, 5, Tex()),
      new TParticlePlasmaCanon(0, at, D3DVECTOR{1, 0, 0}, Tex(), TBoundingBox{}, 0xFFFFFFFF)};
  for (TParticlesystem* s : systems) {
    SCOPED_TRACE(typeid(*s).name());
    // Gives each system a flight too, so the test covers the emitter's position as well as the
    // particles: it stays at 0 in the mirror pass and moves 1 * 0.1 in the normal one.
    s->FlyTo(D3DVECTOR{0, 10, 0}, false, 1, 0);
    const std::vector<TParticle> before = s->Particles;
    E().PassFlags = 32 | 1;
    // The return value counts vertices, four for each particle's quad, so a mirror pass that drew
    // nothing would fail here.
    EXPECT_EQ(s->Render(), int32_t(4 * before.size()));
    EXPECT_EQ(std::memcmp(before.data(), s->Particles.data(), before.size() * sizeof(TParticle)), 0);
    EXPECT_FLOAT_EQ(s->Position.y, 0);
    E().PassFlags = 0;
    s->Render();
    EXPECT_NE(std::memcmp(before.data(), s->Particles.data(), before.size() * sizeof(TParticle)), 0);
    EXPECT_FLOAT_EQ(s->Position.y, 0.1f);
    // These systems were never put in the engine's list, so the test owns them and deletes them
    // itself.
    delete s;
  }
}

// The device objects must go when the device is lost and come back afterwards, while the particles
// live in plain memory and have to come through byte for byte. A restore that started them anew
// would make the fog jump.
TEST_F(ParticleTest, ParticlesSurviveALostDevice) {
  auto* fog = Add(new TParticleFog(0, D3DVECTOR{}, 10, 1, Tex(), 0xFF404020, 1));
  const std::vector<TParticle> before = fog->Particles;
  EXPECT_EQ(fog->InvalidateDeviceObjects(), D3D_OK);
  EXPECT_EQ(fog->DrawStates, nullptr);
  EXPECT_EQ(fog->RestoreDeviceObjects(), D3D_OK);
  EXPECT_NE(fog->DrawStates, nullptr);
  ASSERT_EQ(fog->Particles.size(), before.size());
  EXPECT_EQ(std::memcmp(before.data(), fog->Particles.data(), before.size() * sizeof(TParticle)), 0);
}

// ---- Snow, rain and flies

TEST_F(ParticleTest, SnowBelowTheGroundStartsAgainOrGoesAndRainFallsOn) {
  E().FrameTime = 0.1;
  const D3DVECTOR at{0, 5, 0};
  for (uint8_t mode : {0, 1}) {
    // Three flakes over a width of 10 with the ground at 1. Texture -1 is enough here because
    // these checks call the update directly, and the texture is tested in the render path.
    TParticleSnow snow(0, at, 3, 10, 1, -1);
    snow.SetEmitMode(mode);
    // Flakes fall at 1 to 2 units a second, so 0.1 s takes this one to 0.95 or lower, past the
    // ground. A restart puts it back at the emitter's height of 5.
    snow.Particles[1].Position.y = 1.05f;  // falls below 1 in this frame
    snow.UpdateParticles();
    if (mode == 0) {
      ASSERT_EQ(snow.Particles.size(), 3u);
      EXPECT_FLOAT_EQ(snow.Particles[1].Position.y, 5);
    } else {
      EXPECT_EQ(snow.Particles.size(), 2u);
    }
    for (const TParticle& p : snow.Particles) {
      // The width is split evenly about the emitter, so a width of 10 allows 5 to either side.
      EXPECT_LE(std::fabs(p.Position.x), 5);
      EXPECT_LT(p.Velocity.y, -1 + 1e-6f);
      EXPECT_GE(p.Velocity.y, -2);
    }
  }
  // Same ground height as the snow, in the mode that would remove ended drops. At 4 units a second
  // a drop falls 12 units in 3 s, far past the ground at 1, and still all three must be there:
  // rain does not look at the ground.
  TParticleRain rain(0, at, 3, 10, 1, -1);
  rain.SetEmitMode(1);
  for (int f = 0; f < 30; ++f) rain.UpdateParticles();  // 3 s at 4 or 5 units a second
  ASSERT_EQ(rain.Particles.size(), 3u);
  for (const TParticle& p : rain.Particles) {
    EXPECT_LT(p.Position.y, -5);
    EXPECT_TRUE(p.Velocity.y == -4 || p.Velocity.y == -5);
  }
}

TEST_F(ParticleTest, FliesStayInTheirCylinderAndStartAgainOutsideIt) {
  // Without an extent the flies do not buzz, so each case keeps its position unless it left.
  E().FrameTime = 0;
  const D3DVECTOR at{1, 2, 3};
  const struct {
    const char* what;
    D3DXVECTOR3 offset;
    bool stays;
  } cases[] = {{"on the top", {0, 1.5f, 0}, true},
               {"on the bottom", {0, 0, 0}, true},
               {"above", {0, 1.501f, 0}, false},
               {"below", {0, -0.001f, 0}, false},
               {"beside", {0.001f, 1, 0}, false}};
  for (uint8_t mode : {0, 1}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
      // One fly in a cylinder of radius 0 and height 1.5. Both ends belong to the cylinder, so
      // offsets of exactly 0 and 1.5 stay, while a thousandth beyond them, or off the axis, does
      // not.
      TParticleMosquito flies(0, at, 1, 0, 1.5f, -1);
      flies.SetEmitMode(mode);
      const D3DXVECTOR3 start = VecAdd(at, c.offset);
      flies.Particles[0].Position = start;
      flies.UpdateParticles();
      // Holds in mode 1 as well: a fly that leaves its cylinder is given a new place instead of
      // being removed, unlike a flake that reaches the ground.
      ASSERT_EQ(flies.Particles.size(), 1u);
      const D3DXVECTOR3& p = flies.Particles[0].Position;
      if (c.stays) {
        EXPECT_FLOAT_EQ(p.y, start.y);
      } else {
        EXPECT_FLOAT_EQ(p.x, 1);
        EXPECT_FLOAT_EQ(p.z, 3);
        EXPECT_GE(p.y, 2 - 0.75f);
        EXPECT_LT(p.y, 2 + 0.75f);
      }
    }
  }
  // With an extent each step is 0 or a tenth of it on every axis, never back.
  TParticleMosquito swarm(0, at, 20, 1, 100, -1);
  // Starts the swarm at the middle of a cylinder 100 high, so no fly can leave it and have its
  // step hidden by a restart. The frame time is still 0, so the buzz is a step per frame, not a
  // speed.
  for (TParticle& p : swarm.Particles) p.Position = VecAdd(at, D3DXVECTOR3(0, 50, 0));
  swarm.UpdateParticles();
  std::set<float> steps;
  for (const TParticle& p : swarm.Particles)
    for (float d : {p.Position.x - 1, p.Position.y - 52, p.Position.z - 3})
      steps.insert(std::round(d * 1000) / 1000);
  EXPECT_EQ(steps, (std::set<float>{0, 0.1f}));
}

// ---- Fire and smoke

TEST_F(ParticleTest, FireRisesFromItsBaseAndEndsByHalves) {
  E().FrameTime = 0;
  TParticleFire fire(0, D3DVECTOR{0, 1, 0}, 4, 0.2f, 2, {0, -1}, 0xFFFF8000, -1, -1);
  // Size factors of zero or less, here 0 and -1, fall back to 1, so a caller that leaves them
  // empty still gets a visible flame.
  EXPECT_FLOAT_EQ(fire.SizeFactor.x, 1);
  EXPECT_FLOAT_EQ(fire.SizeFactor.y, 1);
  for (const TParticle& p : fire.Particles) {
    // Fire positions are relative to the emitter: it stands at y 1, yet fresh particles are at 0.
    EXPECT_EQ(p.Position.y, 0);
    EXPECT_LE(std::fabs(p.Position.x), 0.2f);
    EXPECT_EQ(p.Color, 0xC8000000u);
  }
  // Height 2, four particles. The first half of the list, 0 and 1, ends above half the height, so
  // 1.1 is past its limit of 1; the second half, 2 and 3, goes on to the full height, so 1.5 stays
  // and 2.1 ends. A particle below the base, here -0.5, is lifted back to it.
  const struct {
    int index;
    float y;
    bool ends;
  } cases[] = {{0, 1.1f, true}, {1, -0.5f, false}, {2, 1.5f, false}, {3, 2.1f, true}};
  for (const auto& c : cases) fire.Particles[std::size_t(c.index)].Position.y = c.y;
  // Puts particle 1 on the axis, where the flame has its full width of twice the spread: 2 * 0.2 =
  // 0.4.
  fire.Particles[1].Position.x = fire.Particles[1].Position.z = 0;
  fire.UpdateParticles();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const TParticle& p = fire.Particles[std::size_t(c.index)];
    if (c.ends) {
      EXPECT_EQ(p.Color, 0xC8000000u);  // started again, at the base
      EXPECT_EQ(p.Position.y, 0);
    } else {
      EXPECT_GE(p.Position.y, 0);
    }
  }
  // At the base the flame has the fire's colour and full width; at 3/4 of the height it is
  // blue-grey smoke twice as high as wide.
  EXPECT_EQ(fire.Particles[1].Color, 0xFFFF8000u);
  EXPECT_FLOAT_EQ(fire.Particles[1].Size.x, 0.4f);
  // Particle 2 at 1.5 of 2. Each channel of the smoke fades with 1 - t and is rounded: red 0.2 *
  // 0.25 * 255 + 0.5 gives 13 and blue 0.6 * 0.25 * 255 + 0.5 gives 38.
  const float t = 0.75f;
  EXPECT_EQ(fire.Particles[2].Color,
            D3DCOLOR_ARGB(255, int(0.2f * (1 - t) * 255 + 0.5f), int(0.4f * (1 - t) * 255 + 0.5f),
                          int(0.6f * (1 - t) * 255 + 0.5f)));
  EXPECT_FLOAT_EQ(fire.Particles[2].Size.y, 2 * fire.Particles[2].Size.x);
}

// The glow is one more quad, drawn after the flames with its own texture, so it adds 4 vertices
// and one draw: 28 and 7 with it, 24 and 6 without. No extra reference is taken for the glow
// texture, so its slot must be free once the fire has gone out of scope.
TEST_F(ParticleTest, FireDrawsItsGlowQuadOnlyWithAGlowTexture) {
  E().FrameTime = 0.05;
  const int32_t glow = SolidTexture(E(), "glow", 8, 8, 0xFFFFFFFF);
  for (int32_t g : {-1, glow}) {
    TParticleFire fire(0, D3DVECTOR{}, 6, 0.1f, 1, {1, 1}, 0xFFFFFF00, Tex(), g);
    NullLog().Clear();
    EXPECT_EQ(fire.Render(), 4 * (6 + (g >= 0)));
    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), 6u + (g >= 0));
    EXPECT_EQ(draws.front()->draw.textures[0], E().Textures[std::size_t(texture_)]->Texture);
    if (g >= 0) {
      EXPECT_EQ(draws.back()->draw.textures[0], E().Textures[std::size_t(glow)]->Texture);
    }
  }
  // The fire gave the glow texture's reference back.
  EXPECT_FALSE(IsValidIndex(E().Textures, glow));
}

TEST_F(ParticleTest, SmokeFadesWithDistanceAndShrinksInItsSecondHalf) {
  E().FrameTime = 0;
  TParticleSmoke smoke(0, D3DVECTOR{1, 0, 0}, D3DVECTOR{0, 1, 0}, 4, 2, 0.3f, -1, 0);
  // In this mode an ended puff leaves the list, so the size shows which puffs ended. Note that the
  // indexes move down with it.
  smoke.SetEmitMode(1);
  for (const TParticle& p : smoke.Particles) {
    // Unlike fire, smoke keeps its positions in world space: a fresh puff is at the emitter's x of
    // 1, not at 0.
    EXPECT_FLOAT_EQ(p.Position.x, 1);
    EXPECT_EQ(p.Color, 0xC8505050u);
  }
  // Particle 0 at the extent; particle 3 (second half) at 1.25 extent; 1 halfway.
  smoke.Particles[0].Position = D3DXVECTOR3(1, 2, 0);
  smoke.Particles[1].Position = D3DXVECTOR3(1, 1, 0);
  smoke.Particles[3].Position = D3DXVECTOR3(1, 2.5f, 0);
  smoke.UpdateParticles();
  // The extent is 2 and the frame time 0, so distance alone decides. Puff 3 is past the extent and
  // in the shrinking half, so it goes at once. Puff 0 reached alpha 0 in this update but is still
  // listed, because alpha is tested at the start of the next one.
  ASSERT_EQ(smoke.Particles.size(), 3u);  // the second-half puff ended at size 0
  EXPECT_EQ(smoke.Particles[0].Color >> 24, 0u);
  EXPECT_EQ(smoke.Particles[0].Color & 0xFFFFFF, 0x505050u);
  EXPECT_NEAR(AlphaOf(smoke.Particles[1].Color), 0.4f, 0.003f);
  EXPECT_FLOAT_EQ(smoke.Particles[1].Size.x, 0.3f);  // first half keeps its size
  smoke.UpdateParticles();
  EXPECT_EQ(smoke.Particles.size(), 2u);  // alpha 0 ends at the next update
  // After puff 0 has gone, the halfway puff has moved up to index 0, still one unit above the
  // emitter.
  EXPECT_FLOAT_EQ(smoke.Particles[0].Position.y, 1);
}

TEST_F(ParticleTest, SmokeMovesAlongTheVelocityScaleAndTheDarkVariantSubtracts) {
  for (float scale : {3.0f, 1.0f, 0.2f}) {
    TParticleSmoke smoke(0, D3DVECTOR{}, D3DVECTOR{0, 1, 0}, 10, 1, 0.2f, -1, 0);
    // Takes effect on the puffs already built, not just on later ones: the velocities are checked
    // without an update in between. For scale 3 the rise must lie between 0.15 and 0.3 and the
    // sideways drift in x between 0.06 and 0.135.
    smoke.SetVelocityScale(D3DVECTOR{scale, scale, scale});
    for (const TParticle& p : smoke.Particles) {
      EXPECT_GE(p.Velocity.x, 0.02f * scale);
      EXPECT_LT(p.Velocity.x, 0.045f * scale);
      EXPECT_GE(p.Velocity.y, 0.05f * scale);
      EXPECT_LT(p.Velocity.y, 0.1f * scale);
      EXPECT_GE(p.Velocity.z, 0.02f * scale);
    }
  }
  // Built with a direction only, a puff moves straight along it.
  TParticleSmoke plain(0, D3DVECTOR{}, D3DVECTOR{0, 2, 0}, 3, 1, 0.2f, -1, 0);
  EXPECT_EQ(plain.Particles[0].Velocity.x, 0);

  E().FrameTime = 0.1;
  for (uint8_t dark : {0, 1}) {
    TParticleSmoke smoke(0, D3DVECTOR{}, D3DVECTOR{0, 1, 0}, 3, 1, 0.2f, Tex(), dark);
    NullLog().Clear();
    EXPECT_EQ(smoke.Render(), 12);
    // Source zero with inverse source colour keeps the background times 1 minus the picture's
    // colour, which darkens instead of adding light. The states are set once for the whole system,
    // and the plain variant must not touch them in this way.
    EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_ZERO}), dark ? 1u : 0u);
    EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR}), dark ? 1u : 0u);
  }
}

// ---- Fog and beam

TEST_F(ParticleTest, FogParticlesRiseAndFadeInFromTheStart) {
  E().FrameTime = 0.1;
  for (uint8_t flat : {0, 1}) {
    SCOPED_TRACE(int(flat));
    const float height = flat ? 0.2f : 1.0f;
    TParticleFog fog(0, D3DVECTOR{0, 0.2f, 0}, 100, height, -1, 0xFF404020, flat);
    EXPECT_EQ(fog.Particles.size(), 50u);
    // The constructor may place particles anywhere in the height, so this one is restarted to
    // follow a life from its beginning.
    fog.InitParticle(0);  // as a respawned particle starts
    const float startY = fog.Particles[0].Position.y;
    EXPECT_GT(AlphaOf(fog.Particles[0].Color), 0);
    for (int f = 0; f < 10; ++f) {
      fog.UpdateParticles();
      // Alpha must never touch 0 on the way up: a coloured particle with alpha 0 is ended in the
      // next update, and the fog would restart for ever near the floor without being seen.
      EXPECT_GT(AlphaOf(fog.Particles[0].Color), 0) << f;
    }
    EXPECT_GT(fog.Particles[0].Position.y, startY);
    // Ten frames make one second, in which the particle rises but stays under the height in both
    // variants, so the rise has to follow the height: the flat fog has just 0.2 to climb.
    EXPECT_LT(fog.Particles[0].Position.y, height);
    // The fade peaks in the middle of the height.
    EXPECT_FLOAT_EQ(fog.Fade(height / 2), 1);
    EXPECT_FLOAT_EQ(fog.Fade(0), 0);
  }
  // A particle reaching the height ends (here: is removed).
  TParticleFog fog(0, D3DVECTOR{}, 10, 1, -1, 0xFFFFFFFF, 0);
  fog.SetEmitMode(1);
  E().FrameTime = 0;
  const std::size_t n = fog.Particles.size();
  // Set exactly to the height, with no frame time to carry it further, so the limit itself already
  // ends a particle.
  fog.Particles[2].Position.y = 1;
  fog.UpdateParticles();
  EXPECT_EQ(fog.Particles.size(), n - 1);
}

TEST_F(ParticleTest, FogOfNoHeightIsFinishedAtOnceAndCountsStayAtFifty) {
  E().FrameTime = 0.1;
  auto* fog = Add(new TParticleFog(0, D3DVECTOR{}, 10, 0, Tex(), 0xFFFFFFFF, 1));
  // Kept apart from the pointer, because the scene pass below deletes the fog.
  const int32_t index = fog->EngineIndex;
  NullLog().Clear();
  E().RenderScene(0, 0);
  EXPECT_TRUE(NullLog().Draws().empty());
  EXPECT_FALSE(IsValidIndex(E().ParticleSystems, index));
  // Expected counts for a size pair: the first row is the least a system gets, even for size 0,
  // the second lies between, and the last is held at 50 however large the area is.
  const struct {
    float a, b;
    int32_t fog, flatFog, beam;
  } counts[] = {{0, 0, 10, 5, 20}, {10, 1, 21, 16, 31}, {1000, 1000, 50, 50, 50}};
  for (const auto& c : counts) {
    EXPECT_EQ(TParticleFog::CountFor(c.a, c.b, false), c.fog);
    EXPECT_EQ(TParticleFog::CountFor(c.a, c.b, true), c.flatFog);
    EXPECT_EQ(TParticleBeam::CountFor(c.a, c.b), c.beam);
  }
  // Zero sizes give quads of size 0 and no division by zero.
  TParticleBeam beam(0, D3DVECTOR{}, 0, 0, -1, 0xFFFFFFFF);
  beam.UpdateParticles();
  for (const TParticle& p : beam.Particles) {
    EXPECT_EQ(p.Size.x, 0);
    EXPECT_TRUE(std::isfinite(p.Position.y));
  }
}

TEST_F(ParticleTest, BeamColoursFadeUpwardRandomForColourZero) {
  E().FrameTime = 0;
  for (D3DCOLOR colour : {D3DCOLOR(0), D3DCOLOR(0xFF4080C0)}) {
    SCOPED_TRACE(colour);
    // The beam's particle heights count from its emitter, here at 3, which is why the share below
    // divides the bare y by the length of 10.
    TParticleBeam beam(0, D3DVECTOR{0, 3, 0}, 1, 10, -1, colour);
    EXPECT_EQ(beam.RandomColors, colour == 0);
    beam.UpdateParticles();
    std::set<D3DCOLOR> rgb;
    for (const TParticle& p : beam.Particles) {
      const float a = 1 - p.Position.y / 10;
      // At or above the top the whole colour is zero, not just its alpha, so such a particle adds
      // nothing under additive blending either.
      if (a <= 0) {
        EXPECT_EQ(p.Color, 0u);
        continue;
      }
      EXPECT_NEAR(AlphaOf(p.Color), std::min(a, 1.0f), 0.003f);
      // The colour channels are scaled by the same share as alpha, so none may exceed it. Halfway
      // up, the fixed colour's green is 0.5 * 0x80 / 255, about 0.25.
      for (int shift : {16, 8, 0}) EXPECT_LE((p.Color >> shift) & 0xFF, p.Color >> 24);
      if (colour != 0) {
        EXPECT_NEAR(float((p.Color >> 8) & 0xFF) / 255, std::min(a * 0x80 / 255.0f, 1.0f), 0.003f);
      }
      rgb.insert(p.Color & 0xFFFFFF);
    }
    // With a random colour the particles differ by choice, with a fixed one by their height alone;
    // either way more than half must be distinct, or the beam would be one flat colour.
    EXPECT_GT(rgb.size(), beam.Particles.size() / 2);
  }
}


// ---- Magic sparkles

bool InCycle(const TParticleMagic& m, D3DCOLOR c) {
  return std::find(std::begin(m.Colors), std::end(m.Colors), c) != std::end(m.Colors);
}

TEST_F(ParticleTest, SparklesHaveCycleColoursFromTheStartAndStayInTheirBox) {
  E().FrameTime = 0.1;
  TParticleMagic magic(0, D3DVECTOR{1, 2, 3}, 40, 0.5f, 0.8f, Tex());
  std::set<D3DCOLOR> seen;
  for (int frame = 0; frame < 3; ++frame) {
    // Checked before the first update as well, so the constructor has to give valid colours and
    // places. The box is centred on the emitter sideways, 0.25 to each side, but stands on it: y
    // runs from 2 to 2.8.
    for (const TParticle& p : magic.Particles) {
      EXPECT_TRUE(InCycle(magic, p.Color)) << std::hex << p.Color;
      seen.insert(p.Color);
      EXPECT_LE(std::abs(p.Position.x - 1), 0.25f);
      EXPECT_LE(std::abs(p.Position.z - 3), 0.25f);
      EXPECT_GE(p.Position.y, 2.0f);
      EXPECT_LE(p.Position.y, 2.8f);
    }
    magic.UpdateParticles();
  }
  // A set drops the repeated entry, so 4 means that every colour of the cycle was seen. The 40
  // sparkles over three frames give 120 samples.
  EXPECT_EQ(seen.size(), 4u);  // magenta twice in the cycle
}

TEST_F(ParticleTest, SparklesLeftBelowARisingEmitterAreKickedUpAndStartAgainAboveTheBox) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    TParticleMagic magic(0, D3DVECTOR{0, 0, 0}, 20, 0.5f, 0.8f, Tex());
    magic.SetEmitMode(mode);
    // Sparkles keep their world positions when the emitter moves, so all 20 are suddenly far below
    // it. The next update puts them at the emitter's height and throws them upward at 3 to 5 units
    // a second, without yet moving them.
    magic.Position.y = 10;  // the emitter flew up
    E().FrameTime = 0.01;
    magic.UpdateParticles();
    for (const TParticle& p : magic.Particles) {
      EXPECT_FLOAT_EQ(p.Position.y, 10);
      EXPECT_GT(p.Velocity.y, 3.0f);
      EXPECT_LE(p.Velocity.y, 5.0f);
    }
    E().FrameTime = 0.5;  // at least 1.5 up: out of the 0.8 box
    // Two updates cover both the rise past 10.8 and the restart after it. The restart clears the
    // throw, so the sparkles are at rest again, and it happens in mode 1 too: leaving the box does
    // not remove a sparkle.
    magic.UpdateParticles();
    magic.UpdateParticles();
    ASSERT_EQ(magic.Particles.size(), 20u);
    for (const TParticle& p : magic.Particles) {
      EXPECT_GE(p.Position.y, 10.0f);
      EXPECT_LE(p.Position.y, 10.8f);
      EXPECT_FLOAT_EQ(p.Velocity.y, 0);
    }
  }
}

TEST_F(ParticleTest, SparklesEndAtTheirAgeInModeOneAndStartAgainInModeZero) {
  for (float maxAge : {5.0f, 0.5f}) {
    for (uint8_t mode : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << maxAge << " mode " << int(mode));
      TParticleMagic magic(0, D3DVECTOR{}, 10, 0.3f, 0.5f, Tex());
      magic.SetEmitMode(mode);
      magic.MaxAge = maxAge;
      // A quarter of either limit is exact in binary, so after four frames the age equals MaxAge
      // without rounding. A sparkle lives at that age and ends in the fifth frame.
      E().FrameTime = maxAge / 4;
      for (int frame = 0; frame < 4; ++frame) magic.UpdateParticles();
      EXPECT_EQ(magic.Particles.size(), 10u);
      magic.UpdateParticles();  // past MaxAge
      EXPECT_EQ(magic.Particles.size(), mode == 1 ? 0u : 10u);
      EXPECT_EQ(magic.Done, mode == 1);
    }
  }
}

TEST_F(ParticleTest, SparklesClearTheTextureAfterDrawing) {
  E().FrameTime = 0.01;
  auto* magic = Add(new TParticleMagic(0, D3DVECTOR{}, 10, 0.3f, 0.5f, Tex()));
  NullLog().Clear();
  EXPECT_EQ(magic->Render(), 40);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 10u);
  EXPECT_NE(draws.back()->draw.textures[0], nullptr);
  const auto* cleared = NullLog().FindLast("SetTexture", {0});
  ASSERT_NE(cleared, nullptr);
  // Log entries are compared by address: a later call lies at a higher one. The texture of stage 0
  // must be cleared after the last quad, or the next thing drawn without a texture of its own
  // would show the sparkle picture.
  EXPECT_GT(cleared, draws.back());
  EXPECT_EQ(cleared->object, nullptr);
}

// ---- Clouds and fireball

TEST_F(ParticleTest, CloudSizeAndAlphaFollowTheDistanceFromTheCentre) {
  E().FrameTime = 0;  // no motion: the update only measures
  TParticleCloud cloud(0, D3DVECTOR{5, 5, 5}, 1, 0.5f, 0.8f, 1.0f, 2.0f, 1, Tex(), 0xFFFFFFFF, 5);
  // The reference stays valid as long as the one particle is neither removed nor joined by others;
  // it must not be used after the mode 1 update at the end.
  TParticle& p = cloud.Particles[0];
  struct Case {
    D3DXVECTOR3 at;
    float size, alpha;
  } cases[] = {
      {{0, 0, 0}, 0, 1},          // the centre
      {{0.25f, 0, 0}, 1, 0.5f},   // half way to the width
      {{0, 0.5f, 0}, 2, 0},       // the width comes before the height
      {{0.5f, 0, 0}, 2, 0},       // at the wall
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.at.x << "," << c.at.y);
    p.Position = c.at;
    p.Velocity = D3DXVECTOR3();
    // The third row leaves alpha 0, which marks a particle as ended, so each row starts opaque
    // again. The velocity is cleared for a similar reason: touching a wall may have changed it.
    p.Color = 0xFFFFFFFF;
    ASSERT_TRUE(cloud.UpdateParticle(0));
    EXPECT_FLOAT_EQ(p.Size.x, c.size);
    EXPECT_FLOAT_EQ(p.Size.y, 2 * c.size);
    EXPECT_NEAR(AlphaOf(p.Color), c.alpha, 1 / 255.0f);
  }
  // Alpha 0 ends it at the next update: mode 1 removes it.
  cloud.SetEmitMode(1);
  cloud.UpdateParticles();
  EXPECT_TRUE(cloud.Particles.empty());
  EXPECT_TRUE(cloud.Done);
}

TEST_F(ParticleTest, CloudParticlesBounceOffTheWallsBackIntoTheBox) {
  TParticleCloud cloud(0, D3DVECTOR{}, 1, 0.5f, 0.8f, 1, 1, 1, Tex(), 0xFFFFFFFF, 5);
  TParticle& p = cloud.Particles[0];
  E().FrameTime = 0.1;
  // A step of 0.1 would carry the particle to 0.55, 0.85 and -0.55. It is set back on the walls at
  // 0.5, 0.8 and -0.5 and its velocity is turned on all three axes, so that it cannot stick
  // outside.
  p.Position = D3DXVECTOR3(0.45f, 0.75f, -0.45f);
  p.Velocity = D3DXVECTOR3(1, 1, -1);
  p.Acceleration = D3DXVECTOR3();
  p.Color = 0xFFFFFFFF;
  ASSERT_TRUE(cloud.UpdateParticle(0));
  EXPECT_FLOAT_EQ(p.Position.x, 0.5f);
  EXPECT_FLOAT_EQ(p.Position.y, 0.8f);
  EXPECT_FLOAT_EQ(p.Position.z, -0.5f);
  EXPECT_FLOAT_EQ(p.Velocity.x, -1);
  EXPECT_FLOAT_EQ(p.Velocity.y, -1);
  EXPECT_FLOAT_EQ(p.Velocity.z, 1);
  // In the corner the distance exceeds the width, so alpha has dropped to 0; it is restored to let
  // the particle live for the step back inside.
  p.Color = 0xFFFFFFFF;
  ASSERT_TRUE(cloud.UpdateParticle(0));
  EXPECT_LT(p.Position.x, 0.5f);
  EXPECT_GT(p.Position.z, -0.5f);
}

TEST_F(ParticleTest, ABoxWithoutWidthKeepsItsCloudAtSizeZeroAndEndsIt) {
  E().FrameTime = 0.1;
  TParticleCloud cloud(0, D3DVECTOR{}, 5, 0, 0, 1, 1, 1, Tex(), 0xFFFFFFFF, 5);
  cloud.SetEmitMode(1);
  // Width 0 would divide by zero in the distance rule. It counts as being at the wall instead:
  // size 0 and alpha 0 now, and the end in the next update, so the cloud finishes itself.
  cloud.UpdateParticles();
  for (const TParticle& p : cloud.Particles) {
    EXPECT_EQ(p.Size.x, 0);
    EXPECT_EQ(AlphaOf(p.Color), 0);
  }
  cloud.UpdateParticles();
  EXPECT_TRUE(cloud.Done);
}

TEST_F(ParticleTest, CloudColoursKeepTheirHue) {
  // A yellow cloud gets no more blue than its colour's, a black one stays black.
  for (D3DCOLOR colour : {0xFFFFF050u, 0xFF000000u, 0xFF5050C0u}) {
    SCOPED_TRACE(::testing::Message() << std::hex << colour);
    TParticleCloud cloud(0, D3DVECTOR{}, 30, 0.2f, 1, 1, 1, 1, Tex(), colour, 5);
    TParticleMagicCloud magic(0, D3DVECTOR{}, 30, 0.2f, 1, 0.1f, 0.1f, 1, Tex(), colour, 4);
    E().FrameTime = 0.01;
    // The cloud is checked as built, the magic cloud after an update, so both ways of setting a
    // colour are covered.
    magic.UpdateParticles();
    // The casts give both pointers one type; a list of two different pointer types could not be
    // deduced.
    for (const TParticlesystem* s : {static_cast<TParticlesystem*>(&cloud),
                                     static_cast<TParticlesystem*>(&magic)})
      for (const TParticle& p : s->Particles) {
        EXPECT_LE(p.Color & 0xFF, colour & 0xFF) << std::hex << p.Color;
        EXPECT_LE((p.Color >> 8) & 0xFF, (colour >> 8) & 0xFF);
        EXPECT_LE((p.Color >> 16) & 0xFF, (colour >> 16) & 0xFF);
      }
  }
}

TEST_F(ParticleTest, MagicCloudAndFireballNeverFadeAndTheMagicCloudEndsBelowItsEmitter) {
  E().FrameTime = 0.05;
  TParticleMagicCloud magic(0, D3DVECTOR{}, 20, 0.5f, 0.8f, 0.1f, 0.1f, 1, Tex(), 0xFF8040FF, 4);
  TParticleFireBall ball(0, D3DVECTOR{}, 25, 1, 1, 1, 1, 1, Tex(), 0xFFFFFF50, 5);
  // Shorter than the 30 frames of 0.05 s, 1.5 s in all, so fireball particles that started again
  // are checked for full alpha as well.
  ball.MaxAge = 1;
  for (const TParticle& p : magic.Particles) {
    EXPECT_GT(p.Velocity.y, 0);
    // Losing a fifth of its start speed each second, a particle stops climbing after 5 s and then
    // falls back toward the emitter.
    EXPECT_FLOAT_EQ(p.Acceleration.y, -p.Velocity.y / 5);  // the throw turns into a fall
  }
  for (int frame = 0; frame < 30; ++frame) {
    magic.UpdateParticles();
    ball.UpdateParticles();
    for (const TParticlesystem* s : {static_cast<TParticlesystem*>(&magic),
                                     static_cast<TParticlesystem*>(&ball)})
      for (const TParticle& p : s->Particles) ASSERT_EQ(p.Color >> 24, 255u);
  }
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    magic.SetEmitMode(mode);
    const std::size_t before = magic.Particles.size();
    TParticle& p = magic.Particles[0];
    p.Position = D3DXVECTOR3(0, -0.01f, 0);
    p.Velocity = D3DXVECTOR3(0, -1, 0);
    p.Acceleration = D3DXVECTOR3();
    // Updates one particle directly. In mode 1 this removes it, so `p` must not be read
    // afterwards; the checks index the list anew.
    magic.UpdateParticle(0);
    if (mode == 0) {
      EXPECT_EQ(magic.Particles.size(), before);
      EXPECT_GE(magic.Particles[0].Position.y, 0);
      EXPECT_GT(magic.Particles[0].Velocity.y, 0);
    } else {
      EXPECT_EQ(magic.Particles.size(), before - 1);
    }
  }
}

TEST_F(ParticleTest, FireballSmokeDarkensOverItsAgeAndFlamesColourByDistance) {
  TParticleFireBall ball(0, D3DVECTOR{}, 1, 1, 1, 1, 1, 1, Tex(), 0xFFFFFF50, 5);
  ball.MaxAge = 1;
  E().FrameTime = 0;
  TParticle& p = ball.Particles[0];
  std::set<DWORD> greysAtStart, greysAtEnd, yellows, reds, darks;
  // Each update picks smoke or flame at random, so 200 rounds are run to see both. The remainders
  // by 3 and by 2 pair each distance with both ages every six rounds.
  for (int i = 0; i < 200; ++i) {
    const float at = (i % 3) == 0 ? 0.1f : (i % 3) == 1 ? 0.4f : 0.8f;
    p.Position = D3DXVECTOR3(at, 0, 0);
    p.Velocity = D3DXVECTOR3(1, 0, 0);
    p.Age = (i % 2) ? 0.0f : 1.0f;
    ASSERT_TRUE(ball.UpdateParticle(0));
    const DWORD r = (p.Color >> 16) & 0xFF, g = (p.Color >> 8) & 0xFF, b = p.Color & 0xFF;
    // The start velocity is reset to 1 along x in each round, so a zero here can only mean that
    // the update chose smoke, which drifts straight up. Its grey falls from 100 at age 0 to black
    // at MaxAge.
    if (p.Velocity.x == 0) {  // smoke
      EXPECT_EQ(r, g);
      EXPECT_EQ(g, b);
      EXPECT_FLOAT_EQ(p.Velocity.y, 0.5f);
      (p.Age == 0 ? greysAtStart : greysAtEnd).insert(r);
    } else if (at < 0.3f) {
      EXPECT_TRUE(r >= 200 && r == g && b == 0) << std::hex << p.Color;
      yellows.insert(r);
    } else if (at < 0.5f) {
      EXPECT_TRUE(r >= 100 && g == 0 && b == 0) << std::hex << p.Color;
      reds.insert(r);
    } else {
      EXPECT_TRUE(r <= 50 && r == g && b == 0) << std::hex << p.Color;
      darks.insert(r);
    }
    EXPECT_EQ(p.Color >> 24, 255u);
  }
  EXPECT_EQ(greysAtStart, std::set<DWORD>{100});
  EXPECT_EQ(greysAtEnd, std::set<DWORD>{0});
  // Makes sure that each distance band really got a flame; otherwise its checks above might never
  // have run.
  EXPECT_FALSE(yellows.empty() || reds.empty() || darks.empty());
}

// ---- Sprinkler and fountain

TEST_F(ParticleTest, TheSprinklerDrawsEveryDropAsALineAndNeedsNoTexture) {
  E().FrameTime = 0.01;
  for (int32_t count : {1, 7, 50}) {
    SCOPED_TRACE(count);
    auto* sprinkler = Add(new TParticleSprinkler(0, D3DVECTOR{}, count, 0));
    NullLog().Clear();
    // A drop is a line of two vertices instead of a quad of four, each drawn on its own and with
    // no texture bound.
    EXPECT_EQ(sprinkler->Render(), 2 * count);
    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), std::size_t(count));
    for (const auto* d : draws) {
      EXPECT_EQ(d->draw.primitive, D3DPT_LINELIST);
      EXPECT_EQ(d->draw.primitiveCount, 1u);
      EXPECT_EQ(d->draw.textures[0], nullptr);
    }
    EXPECT_FALSE(sprinkler->Done);
  }
  // In the engine's pass it lives on without a texture.
  E().RenderScene(0, 0);
  // The three sprinklers from the loop are all still listed.
  EXPECT_EQ(E().CountObjects(KindParticleSystem), 3);
}

TEST_F(ParticleTest, SprinklerDropsAreThrownByTheRunningAngleOrOnlyFall) {
  E().FrameTime = 0.001;  // the angle turns by one radian a frame
  TParticleSprinkler spray(0, D3DVECTOR{0, 1, 0}, 10, 0);
  // The last argument selects the throw: with 0 the drops leave at the running angle, with 3 they
  // start at rest and gravity alone moves them.
  TParticleSprinkler other(0, D3DVECTOR{0, 1, 0}, 10, 3);
  for (const TParticle& p : spray.Particles) {
    EXPECT_NEAR(p.Velocity.z, 0.02f, 0.001f);  // angle 0: along z
    EXPECT_GE(p.Velocity.y, 0.01f);
  }
  for (const TParticle& p : other.Particles) EXPECT_EQ(p.Velocity, D3DXVECTOR3());
  spray.UpdateParticles();
  EXPECT_FLOAT_EQ(spray.Angle, 1);
  spray.Particles[0].Position.y = 0.5f;  // below the emitter: thrown again at the new angle
  spray.UpdateParticles();
  // The angle is advanced before the drops are updated: it is 1 after the first frame and 2 when
  // this drop is thrown, so x is 0.02 * sin 2, about 0.018.
  EXPECT_NEAR(spray.Particles[0].Velocity.x, 0.02f * std::sin(2.0f), 0.001f);
  other.UpdateParticles();
  for (const TParticle& p : other.Particles) {
    EXPECT_EQ(p.Velocity.x, 0);
    EXPECT_LT(p.Velocity.y, 0);  // falling only
    EXPECT_EQ(p.Origin.y, 1);    // the line starts where the drop was
  }
}

TEST_F(ParticleTest, FountainDropsFadeOverTwoSecondsAndEndBelowTheEmitter) {
  TParticleFountain fountain(0, D3DVECTOR{}, 10, 0.4f, 100, 150, 250, Tex());
  // Long enough that age never ends a drop here, which leaves the fall below the emitter as the
  // reason.
  fountain.MaxAge = 10;
  for (const TParticle& p : fountain.Particles) {
    EXPECT_GE(p.Position.y, 0);
    EXPECT_LE(p.Position.y, 0.4f);
    // Drops start smaller the higher they are: 0.2 at the emitter, 0.15 at a quarter of the 0.4
    // height, nothing at the top.
    EXPECT_NEAR(p.Size.x, 0.2f * (1 - p.Position.y / 0.4f), 1e-6f);
  }
  TParticle drop{};
  for (float age : {0.0f, 1.0f, 2.0f, 3.0f}) {
    drop.Age = age;
    // The fade is worked out from the age when drawing, and the last row, age 3, shows that it
    // stops at 0 instead of turning negative and wrapping to a bright alpha.
    const float alpha = AlphaOf(fountain.BillboardColour(drop));
    EXPECT_NEAR(alpha, std::max(0.0f, 1 - age / 2), 1 / 255.0f);
  }
  fountain.SetEmitMode(1);
  E().FrameTime = 0.1;
  for (int frame = 0; frame < 20 && !fountain.Done; ++frame) {
    fountain.UpdateParticles();
    for (const TParticle& p : fountain.Particles) EXPECT_GE(p.Position.y, 0);
  }
  EXPECT_TRUE(fountain.Done);  // each fell below the emitter within two seconds
}

// ---- Firework and canons: the sounds go to a recorder of our own

struct SoundPlay {
  int32_t index;
  bool restart;
};
// Global because the player hook is a plain function; `SetUp` clears it so that plays from an
// earlier test are not counted.
std::vector<SoundPlay> gPlays;
void RecordSound(int32_t index, bool restart) { gPlays.push_back({index, restart}); }

// Adds a recording sound player to the particle fixture. The hook and the sound numbers are shared
// by the whole process, so `TearDown` puts them back; later tests would otherwise play into this
// recorder.
class ParticleSoundTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    gPlays.clear();
    ParticleSoundPlayer = RecordSound;
  }
  void TearDown() override {
    ParticleSoundPlayer = nullptr;
    // -1 means that no sound is set, in which case the systems do not call the player.
    LaserSound = ImpactSound = PlasmaSound = -1;
    FireworkSound1 = FireworkSound2 = FireworkSound3 = -1;
    ParticleTest::TearDown();
  }
  int Plays(int32_t index) const {
    return int(std::count_if(gPlays.begin(), gPlays.end(),
                             [index](const SoundPlay& p) { return p.index == index; }));
  }
};

TEST_F(ParticleSoundTest, FireworkSparksRespawnOrGoBelowTheEmitter) {
  E().FrameTime = 0.01;
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    TParticleFirework firework(0, D3DVECTOR{0, 2, 0}, 10, Tex());
    firework.SetEmitMode(mode);
    for (const TParticle& p : firework.Particles) {
      EXPECT_GE(p.Age, 0);
      EXPECT_LT(p.Age, 5);  // staggered over half of MaxAge 10
      EXPECT_GE(p.Velocity.y, 3);
    }
    // Puts one spark just below the emitter at 2 and falling, the condition that ends it. A
    // restart sends it up again from the emitter with a speed of 3 or more.
    firework.Particles[3].Position.y = 1.9f;
    firework.Particles[3].Velocity.y = -1;
    firework.UpdateParticles();
    if (mode == 0) {
      ASSERT_EQ(firework.Particles.size(), 10u);
      EXPECT_FLOAT_EQ(firework.Particles[3].Position.y, 2);
      EXPECT_GE(firework.Particles[3].Velocity.y, 3);
    } else {
      EXPECT_EQ(firework.Particles.size(), 9u);
    }
  }
}

TEST_F(ParticleSoundTest, FireworkSparksGrowAndFadeOverTheirAge) {
  TParticleFirework firework(0, D3DVECTOR{}, 1, Tex());
  TParticle& p = firework.Particles[0];
  E().FrameTime = 0;
  p.Age = 10;  // MaxAge
  firework.UpdateParticles();
  EXPECT_FLOAT_EQ(p.Size.x, 1.5f);
  // At the end of its life a spark keeps a fifth of its opacity, 0.2 * 255 = 51, so it vanishes by
  // age and not by fading out.
  EXPECT_EQ(firework.BillboardColour(p) >> 24, 51u);
  p.Age = 0;
  EXPECT_EQ(firework.BillboardColour(p) >> 24, 255u);
  E().FrameTime = 0.01;
  p.Age = 10;
  firework.SetEmitMode(1);
  firework.UpdateParticles();  // past MaxAge
  EXPECT_TRUE(firework.Particles.empty());
}

TEST_F(ParticleSoundTest, FireworkPlaysItsThreeSoundsOnlyOnceTheyAreSet) {
  E().FrameTime = 0.001;
  TParticleFirework firework(0, D3DVECTOR{}, 100, Tex());
  firework.UpdateParticles();
  EXPECT_TRUE(gPlays.empty());
  FireworkSound1 = 1;
  FireworkSound2 = 2;
  FireworkSound3 = 3;
  for (int frame = 0; frame < 20; ++frame) firework.UpdateParticles();
  // Each of the 100 sparks plays one sound in each of the 20 frames, 2000 in all. The shares are
  // random but the seed is fixed, and 0.03 is more than twice the usual spread of about 0.011 for
  // this many plays.
  ASSERT_EQ(gPlays.size(), 2000u);
  EXPECT_NEAR(Plays(1) / 2000.0, 0.41, 0.03);
  EXPECT_NEAR(Plays(3) / 2000.0, 0.40, 0.03);
  EXPECT_NEAR(Plays(2) / 2000.0, 0.19, 0.03);
  EXPECT_FALSE(gPlays.front().restart);
}

TBoundingBox Box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
  TBoundingBox b;
  b.MinX = minX, b.MinY = minY, b.MinZ = minZ, b.MaxX = maxX, b.MaxY = maxY, b.MaxZ = maxZ;
  return b;
}

TEST_F(ParticleSoundTest, AShotHitsOnlyStrictlyInsideTheTargetBox) {
  const TParticleLaserCanon canon(0, D3DVECTOR{}, D3DVECTOR{1, 0, 0}, Tex(),
                                  Box(1, -1, -1, 2, 1, 1), 0xFFFFFFFF);
  const TParticleLaserCanon empty(0, D3DVECTOR{}, D3DVECTOR{1, 0, 0}, Tex(), TBoundingBox{},
                                  0xFFFFFFFF);
  // Minimum and maximum swapped. No point can be above the one and below the other, so such a box
  // is never hit, just as the all-zero box is not.
  const TParticleLaserCanon inverted(0, D3DVECTOR{}, D3DVECTOR{1, 0, 0}, Tex(),
                                     Box(2, 1, 1, 1, -1, -1), 0xFFFFFFFF);
  struct Case {
    D3DVECTOR at;
    bool hit;
  } cases[] = {{{1.5f, 0, 0}, true},  {{1, 0, 0}, false},    {{2, 0, 0}, false},
               {{1.5f, 1, 0}, false}, {{1.5f, 0, -1}, false}, {{0.5f, 0, 0}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(canon.Hits(c.at), c.hit) << c.at.x << "," << c.at.y << "," << c.at.z;
    EXPECT_FALSE(inverted.Hits(c.at));
  }
  EXPECT_FALSE(empty.Hits(D3DVECTOR{0, 0, 0}));
}

TEST_F(ParticleSoundTest, CanonsFireEveryIntervalAndHitsEndWithTheImpact) {
  LaserSound = 1;
  ImpactSound = 2;
  PlasmaSound = 3;
  struct Case {
    bool plasma;
    uint8_t mode;
  } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "plasma " << c.plasma << " mode " << int(c.mode));
    gPlays.clear();
    // The box lies 0.5 to 1.0 along x: a shot reaches it in the first tenth of a second.
    const TBoundingBox box = Box(0.5f, -1, -1, 1.0f, 1, 1);
    std::unique_ptr<TParticleLaserCanon> canon(
        c.plasma ? new TParticlePlasmaCanon(0, D3DVECTOR{}, D3DVECTOR{2, 0, 0}, Tex(), box, 0xFF9664FF)
                 : new TParticleLaserCanon(0, D3DVECTOR{}, D3DVECTOR{2, 0, 0}, Tex(), box, 0xFF9664FF));
    canon->SetEmitMode(c.mode);
    canon->MaxAge = 5;
    // In milliseconds, while the frame time is in seconds: a frame of 0.02 adds 20 to the shot
    // timer.
    const float interval = c.plasma ? 1000.0f : 200.0f;
    EXPECT_FLOAT_EQ(canon->ShotInterval, interval);
    ASSERT_EQ(canon->Particles.size(), 1u);
    EXPECT_FLOAT_EQ(canon->Particles[0].Size.x, c.plasma ? 0.2f : 0.1f);
    EXPECT_EQ(canon->Particles[0].Color, 0xFF9664FFu);
    // The direction given has length 2, yet the shot flies at 5, so the speed does not depend on
    // the length of that vector.
    EXPECT_FLOAT_EQ(canon->Particles[0].Velocity.x, 5);
    E().FrameTime = 0.02;
    int frames = 0;
    // Stops with the timer equal to the interval, which does not fire yet: 10 frames for the
    // laser, 50 for the plasma canon. The update after the loop goes past it.
    while (canon->ShotTimer + 20 <= interval) {  // up to the frame before the next shot
      canon->UpdateParticles();
      ++frames;
    }
    // In mode 0 a shot that hits starts again, giving 10 / 5 = 2 impacts for the laser and 50 / 5
    // = 10 for the plasma canon. In mode 1 the first hit removes it, so there is one.
    EXPECT_EQ(Plays(2), c.mode == 0 ? frames / 5 : 1) << frames;  // a hit every 0.1 s in mode 0
    // The shot present from construction makes no firing sound; that comes with the shots sent off
    // by the timer.
    EXPECT_EQ(Plays(c.plasma ? 3 : 1), 0);
    EXPECT_EQ(canon->Particles.size(), c.mode == 0 ? 1u : 0u);
    // An empty list normally finishes a system in mode 1. A canon must be exempt, since it stands
    // empty between a hit and its next shot.
    EXPECT_FALSE(canon->Done);  // no shot left, still firing
    canon->UpdateParticles();  // the next shot
    EXPECT_EQ(Plays(c.plasma ? 3 : 1), 1);
    // The new shot joins the list: beside the one still flying in mode 0, alone in mode 1.
    EXPECT_EQ(canon->Particles.size(), c.mode == 0 ? 2u : 1u);
    EXPECT_FLOAT_EQ(canon->ShotTimer, 0);
    for (const SoundPlay& p : gPlays) EXPECT_TRUE(p.restart);
  }
}

TEST_F(ParticleSoundTest, ShotsAreDrawnAtTheirShotSize) {
  auto* canon = Add(new TParticlePlasmaCanon(0, D3DVECTOR{}, D3DVECTOR{0, 1, 0}, Tex(),
                                              TBoundingBox{}, 0xFFFFFFFF));
  // Half sizes, so the quad is 0.4 wide and 0.6 high in world units.
  const D3DXVECTOR2 half = canon->BillboardHalfSize(canon->Particles[0]);
  EXPECT_FLOAT_EQ(half.x, 0.2f);
  EXPECT_FLOAT_EQ(half.y, 0.3f);
  E().FrameTime = 0.01;
  EXPECT_EQ(canon->Render(), 4);
}

}  // namespace
}  // namespace korvane::engine::testing
