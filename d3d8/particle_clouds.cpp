// The older build's clouds (d3d8/particle_clouds.h). Random numbers are drawn in the order the
// rules read them (x before y before z), so a seeded run repeats exactly.
#include "d3d8/particle_clouds.h"

#include <algorithm>
#include <cmath>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

namespace {

// Moves puffs in circles while they bounce between the emitter's height and the cloud's top.
// Construct stores the fields and starts each puff through the virtual InitParticle; after that
// each Render draws the puffs and then calls UpdateParticles to age, move and shrink them. A puff
// past MaxAge goes to Die, which either starts it again through the callback or takes it out and
// returns true. The variants run the base's InitParticle first and then overwrite parts of it, so
// their extra random numbers come after the base's.
constexpr DWORD kCloudSpecular = 0xFF000000;

float cloudR() { return ParticleR(); }
// Halves to even, as the rest of the particle rules round.
int32_t cloudRound(float V) { return int32_t(std::nearbyint(V)); }

// Leaves the height out: the result is the radius of a puff's circle round the vertical line
// through the emitter.
float cloudHorizontal(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

}  // namespace

// ---- The grey cloud

TParticleCloud::TParticleCloud(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                               float ASpread, float ACloudHeight, float AMaxAge, int32_t ATexture,
                               uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  Construct(APosition, ACount, ASpread, ACloudHeight, AMaxAge, ATexture, AEmitMode);
}

void TParticleCloud::Construct(const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                               float ACloudHeight, float AMaxAge, int32_t ATexture,
                               uint8_t AEmitMode) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Spread = ASpread;
  CloudHeight = ACloudHeight;
  MaxAge = AMaxAge;
  // A negative count gives an empty list instead of a huge unsigned size; the first update then
  // sets Finished.
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  // InitParticle reads Position, Spread and CloudHeight, so they must be stored by now.
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleCloud::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleCloud::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  // Each number gets its own statement because C++ leaves the order of evaluating a call's
  // arguments open. With a Spread of 0.5, x and z lie between -0.25 and 0.25.
  const float x = (cloudR() - 0.5f) * Spread;
  const float y = cloudR() * CloudHeight;
  const float z = (cloudR() - 0.5f) * Spread;
  p.Position = Position + D3DXVECTOR3(x, y, z);
  p.Radius = cloudHorizontal(p.Position, Position);
  // Holds only until the first update, which works the size out from Age, MaxAge and Spread.
  p.Size = 0.2f;
  p.Spin = -0.5f * cloudR();
  p.Velocity.y = cloudR();
  p.Acceleration = D3DXVECTOR3(0, 0, 0);
  p.Age = 0;
  const unsigned g = unsigned(cloudRound(100 * cloudR()) + 10);
  p.Color = D3DCOLOR_ARGB(255, g, g, g);
}

void TParticleCloud::UpdateParticles() {
  const float dt = FrameTime(), time = TotalTime();
  const float top = Position.y + CloudHeight;
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    p.Age += dt * 1000;
    if (p.Age > MaxAge) {
      // After a removal the next puff sits in slot i, so the index must not advance.
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    } else {
      // Only the stored vertical speed moves a puff; its circling comes from Spin and Radius.
      const float a = p.Spin * time;
      // The sideways part is the speed of a point on a circle: summed over time it traces a circle
      // of the puff's own Radius, Spin being the turning rate.
      p.Position += D3DXVECTOR3(std::cos(a) * p.Radius * p.Spin, p.Velocity.y,
                                std::sin(a) * p.Radius * p.Spin) * dt;
      // The puff is set back to the edge before its speed is reversed; left outside, it could be
      // reversed again in the next update and stick there. With the top at 0.8, a puff at 0.85
      // rising at 0.6 goes to 0.8 and falls at 0.6.
      if (p.Position.y > top) {
        p.Position.y = top;
        p.Velocity.y = -p.Velocity.y;
      }
      if (p.Position.y < Position.y) {
        p.Position.y = Position.y;
        p.Velocity.y = -p.Velocity.y;
      }
      // A cloud without a life span has no size to shrink from (no division by zero).
      p.Size = MaxAge > 0 ? (1 - p.Age / MaxAge) * Spread : 0;
    }
    ++i;
  }
  // Each puff that stays raises i, so 0 means the list is empty.
  if (i == 0) Finished = true;
}

void TParticleCloud::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, p.Color, kCloudSpecular);
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) {
    Engine_.Device->SetTexture(0, nullptr);
    EndDraw();
  }
}

// ---- Variants

TParticleIceCloud::TParticleIceCloud(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                     int32_t ACount, float ASpread, float ACloudHeight,
                                     float AMaxAge, int32_t ATexture, uint8_t AEmitMode)
    : TParticleCloud(AEngine) {
  Construct(APosition, ACount, ASpread, ACloudHeight, AMaxAge, ATexture, AEmitMode);
}

void TParticleIceCloud::InitParticle(int32_t I) {
  TParticleCloud::InitParticle(I);
  // Red and green share a value from 50 to 100 under full blue.
  const unsigned g = unsigned(cloudRound(50 * cloudR()) + 50);
  Particles[std::size_t(I)].Color = D3DCOLOR_ARGB(255, g, g, 255);
}

TParticleFireCloud::TParticleFireCloud(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                       int32_t ACount, float ASpread, float ACloudHeight,
                                       float AMaxAge, int32_t ATexture, uint8_t AEmitMode)
    : TParticleCloud(AEngine) {
  Construct(APosition, ACount, ASpread, ACloudHeight, AMaxAge, ATexture, AEmitMode);
}

void TParticleFireCloud::InitParticle(int32_t I) {
  TParticleCloud::InitParticle(I);
  Particles[std::size_t(I)].Color = D3DCOLOR_ARGB(255, 255, unsigned(ParticleRandom(250)), 0);
}

void TParticleFireCloud::UpdateParticles() {
  // Must run first: a puff the base has started again has Age 0 and so escapes the smoke test
  // below.
  TParticleCloud::UpdateParticles();
  for (TParticle& p : Particles)
    if (p.Age > MaxAge / 2) {
      p.Color = SmokeColor;
      // Written anew in each update, so it undoes the base's reversal at the top: the puff is set
      // to the top, turned to -0.5 and turned back here, and so stays up. Only the y part moves
      // it.
      p.Velocity = D3DXVECTOR3(0.5f, 0.5f, 0.5f);
    }
}

TParticlePoisonCloud::TParticlePoisonCloud(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                           int32_t ACount, float ASpread, float ACloudHeight,
                                           float AMaxAge, int32_t ATexture, uint8_t AEmitMode)
    : TParticleCloud(AEngine) {
  Construct(APosition, ACount, ASpread, ACloudHeight, AMaxAge, ATexture, AEmitMode);
}

void TParticlePoisonCloud::InitParticle(int32_t I) {
  TParticleCloud::InitParticle(I);
  TParticle& p = Particles[std::size_t(I)];
  p.Size = 0.01f;
  // At most a fiftieth of the grey cloud's turning rate.
  p.Spin = -0.01f * cloudR();
  const float x = 0.1f * float(1 - ParticleRandom(2));
  const float y = 0.1f * cloudR();
  const float z = 0.1f * float(1 - ParticleRandom(2));
  p.Velocity = D3DXVECTOR3(x, y, z);
  p.Color = PoisonColor;
}

}  // namespace korvane::d3d8
