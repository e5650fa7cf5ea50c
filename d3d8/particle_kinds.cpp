// The older build's ten particle kinds (d3d8/particle_kinds.h). Random numbers are drawn in
// the order the rules read them (x before y before z), so a seeded run repeats exactly.
#include "d3d8/particle_kinds.h"

#include <algorithm>
#include <cmath>

#include "d3d8/engine.h"

namespace korvane::d3d8 {

// Holds the motion and drawing rules of the particle kinds, which share one life cycle. A
// constructor stores its arguments, sizes the list and starts each particle with InitParticle;
// then each Render draws the list and advances it by one UpdateParticles, the smoke alone updating
// before it draws. A particle at the end of its life goes to Die, which starts it again through
// the callback or removes it and returns true. After a removal the next particle sits in the same
// slot, so the loops hold their index. A system whose list has run empty sets Finished.
std::array<int32_t, 3> FireworkCrackleSounds = {-1, -1, -1};

// The indices are read when a spark bursts, so a call also reaches fireworks already running.
// Until then they are -1, outside the engine's sound list, and bursts are silent.
void SetFireworkCrackleSounds(int32_t First, int32_t Second, int32_t Third) {
  FireworkCrackleSounds = {First, Second, Third};
}

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr DWORD kBlack = 0xFF000000;
constexpr D3DCOLOR kFlakeColor = 0xE0FFFFFF;
constexpr float kTinyHeight = 1e-6f;

float R() { return ParticleR(); }
int32_t Random(int32_t N) { return ParticleRandom(N); }
// Halves to even; held inside the integer range, so a far value cannot overflow.
int32_t Round(float V) { return int32_t(std::clamp(std::nearbyint(V), -2.0e9f, 2.0e9f)); }
// For lengths that are later divided by: the flame, bank and jet heights and the smoke's fade
// distance. Only an exact 0 is replaced; a negative value passes through.
float NonZero(float V) { return V == 0 ? kTinyHeight : V; }

// Distance in the ground plane, used as the radius of a particle's circle.
float horizontal(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

// A random offset (R - 0.5) × Side: the square or box the snow, fog and magic start in.
float centred(float Side) { return (R() - 0.5f) * Side; }

}  // namespace

// ---- Snow and rain

TParticleSnow::TParticleSnow(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                             float ASpread, float AGroundLevel, float, int32_t ATexture,
                             uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  Construct(APosition, ACount, ASpread, AGroundLevel, ATexture, AEmitMode);
}

TParticleRain::TParticleRain(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                             float ASpread, float AGroundLevel, float, int32_t ATexture,
                             uint8_t AEmitMode)
    : TParticleSnow(AEngine) {
  // Must be set before Construct, which starts the drops: InitParticle reads it to choose size and
  // falling speed.
  Rain = true;
  Construct(APosition, ACount, ASpread, AGroundLevel, ATexture, AEmitMode);
}

void TParticleSnow::Construct(const D3DXVECTOR3& APosition, int32_t ACount, float ASpread,
                              float AGroundLevel, int32_t ATexture, uint8_t AEmitMode) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Spread = ASpread;
  GroundLevel = AGroundLevel;
  // A negative count becomes an empty list instead of a huge unsigned size, and the first update
  // then sets Finished.
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleSnow::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

// The start that snow and rain share: a random point of a square at the emitter's own height. With
// a Spread of 25, x and z lie within 12.5 of the emitter.
void TParticleSnow::Place(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  const float x = centred(Spread);
  const float z = centred(Spread);
  p.Position = Position + D3DXVECTOR3(x, 0, z);
  p.Radius = horizontal(p.Position, Position);
  // A turning rate of -0.02 to -0.04, so a flake 10 units from the centre line drifts sideways at
  // 0.2 to 0.4 units per second.
  p.Spin = -(20 * R() + 20) / 1000;
  p.Acceleration = D3DXVECTOR3(0, 0, 0);
  p.Age = 0;
}

void TParticleSnow::InitParticle(int32_t I) {
  Place(I);
  TParticle& p = Particles[std::size_t(I)];
  if (Rain) {
    p.Size = 0.01f;
    p.Velocity.y = -4.0f - float(Random(2));
  } else {
    p.Size = 0.02f;
    // Between -2 and -1: snow sinks at 1 to 2 units per second, far slower than the rain.
    p.Velocity.y = R() - 2;
  }
}

void TParticleSnow::UpdateParticles() {
  const float dt = FrameTime(), t = TotalTime();
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    // Tested before the move, so a flake that has sunk below the ground is drawn there once and
    // dealt with in the next update.
    if (p.Position.y < GroundLevel) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    } else {
      const float a = p.Spin * t;
      // cos(kPi / 2 - a) is sin a, and the matching sine is cos a, so the flake circles with its
      // own Radius while it falls at Velocity.y.
      p.Position += D3DXVECTOR3(std::cos(kPi / 2 - a) * p.Radius * p.Spin, p.Velocity.y,
                                std::sin(kPi / 2 - a) * p.Radius * p.Spin) * dt;
    }
    ++i;
  }
  // Each flake that stays raises i, so 0 means that none is left.
  if (i == 0) Finished = true;
}

void TParticleSnow::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, kFlakeColor, kBlack);
    FlushDraws();
  }
  // Runs whether or not BeginDraw allowed drawing, so the fall goes on while nothing is drawn.
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- Fire

TParticleFire::TParticleFire(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                             float ASpread, float AFlameHeight, float AMaxAge, int32_t ATexture,
                             uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Spread = ASpread;
  // The size of a flame at the foot: a Spread of 0.2 gives 0.4.
  SizeBase = 2 * ASpread;
  FlameHeight = NonZero(AFlameHeight);
  MaxAge = AMaxAge;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

// T is the height as a fraction of the flame. Green falls from 160 at the foot to 95 at one half
// (130 * 0.5 = 65), turning orange towards red; the callers stay within that half, so it cannot go
// below 0.
D3DCOLOR TParticleFire::FlameColor(float T) {
  return D3DCOLOR_ARGB(255, 255, unsigned(160 - int32_t(std::trunc(130 * T))), 20);
}

void TParticleFire::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

// Sets size and colour from the height alone. With a SizeBase of 0.4 a flame shrinks to 0.2 at
// half height; just above, it becomes smoke, jumps to 0.35 and shrinks slowly to 0.3 at the top.
void TParticleFire::Shade(TParticle& P) const {
  const float t = (P.Position.y - Position.y) / FlameHeight;
  if (t > 0.5f) {
    P.Size = (1 - t / 4) * SizeBase;
    P.Color = SmokeColor;
  } else {
    P.Size = (1 - t) * SizeBase;
    P.Color = FlameColor(t);
  }
}

void TParticleFire::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  p.Age = 0;
  // Reaches a full Spread to either side, twice as far as centred(Spread) would.
  const float x = 2 * Spread * R() - Spread;
  // Flames start in the lowest fifth: up to 0.12 for a height of 0.6.
  const float y = R() * FlameHeight / 5;
  const float z = 2 * Spread * R() - Spread;
  p.Position = Position + D3DXVECTOR3(x, y, z);
  p.Radius = horizontal(p.Position, Position);
  const float t = (p.Position.y - Position.y) / FlameHeight;
  p.Size = (1 - t) * SizeBase;
  p.Color = FlameColor(t);
  p.Spin = -0.01f * R();
  p.Velocity = D3DXVECTOR3(0, 0.2f * R(), 0);
  p.Acceleration = D3DXVECTOR3(0.01f, 0.05f * R() + 0.01f, 0.01f);
}

void TParticleFire::UpdateParticles() {
  const float dt = FrameTime(), time = TotalTime();
  int32_t i = 0;
  while (Inside(i)) {
    // A flag instead of a continue, because the check against the top below looks at slot i in
    // either case. After a removal that is the next flame, or none if the last one went, hence the
    // Inside test there.
    bool removed = false;
    {
      TParticle& p = Particles[std::size_t(i)];
      p.Age += dt * 1000;
      if (p.Age > MaxAge) {
        removed = Die(i, [this](int32_t k) { InitParticle(k); });
      } else {
        const float a = p.Spin * time;
        p.Position += D3DXVECTOR3(std::cos(a) * p.Radius * p.Spin, p.Velocity.y,
                                  std::sin(a) * p.Radius * p.Spin) * dt;
        p.Velocity.y += p.Acceleration.y * dt;
        // Measured again after each move, so the circle follows the flame's real distance from the
        // centre line.
        p.Radius = horizontal(p.Position, Position);
        if (p.Position.y < Position.y) p.Position.y = Position.y;
        // Comes after the height is held at the foot: a negative fraction would lift the green
        // above 160 and the size above SizeBase.
        Shade(p);
      }
    }
    // Out of the top: born again at the bottom whatever the emit mode.
    if (Inside(i) && Particles[std::size_t(i)].Position.y > Position.y + FlameHeight)
      InitParticle(i);
    if (!removed) ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleFire::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, p.Color, kBlack);
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- Fog

TParticleFog::TParticleFog(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                           float AExtent, float ABankHeight, float AMaxAge, int32_t ATexture,
                           D3DCOLOR AFogColor, uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Extent = AExtent;
  // The catalogue passes 1.0f - at.y, which is 0 for an emitter at height 1, and GreyAt divides by
  // this.
  BankHeight = NonZero(ABankHeight);
  MaxAge = AMaxAge;
  FogColor = AFogColor;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

// The fog darkens upwards: three tenths up the bank the value is 255, at the top about 76. The
// lower bound matters above 1.3 bank heights, where the formula turns negative.
D3DCOLOR TParticleFog::GreyAt(float Y) const {
  const int32_t g = std::max(0, Round((1.3f - (Y - Position.y) / BankHeight) * 255));
  return engine::ColorRGBA(g, g, g, 255);
}

void TParticleFog::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) {
    InitParticle(i);
    // Set here because InitParticle leaves Age alone; a puff started again from the top of the
    // bank keeps its count.
    Particles[std::size_t(i)].Age = 0;
  }
}

void TParticleFog::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  const float x = centred(Extent);
  const float y = R() * BankHeight;
  const float z = centred(Extent);
  p.Position = Position + D3DXVECTOR3(x, y, z);
  p.Radius = horizontal(p.Position, Position);
  p.Size = 2.0f;
  p.Spin = 0;
  p.Velocity.y = R() / 100 + 0.05f;
  p.Acceleration = D3DXVECTOR3(0, 0, 0);
  p.Color = GreyAt(p.Position.y);
}

void TParticleFog::UpdateParticles() {
  const float dt = FrameTime();
  int32_t i = 0;
  while (Inside(i)) {
    bool removed = false;
    {
      TParticle& p = Particles[std::size_t(i)];
      // A MaxAge of -1 means no age limit: the puffs rise and are shaded by height. With a limit
      // they stay where they started and only age, by a random step per update and not by time.
      if (MaxAge > -1) {
        p.Age += float(Random(5));
        if (p.Age > MaxAge) removed = Die(i, [this](int32_t k) { InitParticle(k); });
      } else {
        p.Position.y += p.Velocity.y * dt;
        // Tests the world height of the bank's top: at or below 0 the puffs keep the grey they
        // started with.
        if (Position.y + BankHeight > 0) p.Color = GreyAt(p.Position.y);
        if (p.Position.y < Position.y) p.Position.y = Position.y;
      }
    }
    // A puff above the bank starts again at a random height inside it, whatever the emit mode, so
    // fog without an age limit does not run out.
    if (Inside(i) && Particles[std::size_t(i)].Position.y > Position.y + BankHeight)
      InitParticle(i);
    if (!removed) ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleFog::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, Glow(p.Color), kBlack);
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// Splits the grey into its channels, divides each by the same number and packs them again with
// full alpha. It is applied only when drawing; the stored colour stays undimmed.
D3DCOLOR TParticleFog::Glow(D3DCOLOR Grey) {
  const auto part = [Grey](int Shift) { return int32_t((Grey >> Shift) & 0xFF) / kFogGlowDivisor; };
  return engine::ColorRGBA(part(16), part(8), part(0), 255);
}

// ---- Magic

TParticleMagic::TParticleMagic(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                               float ASpread, float ASparkHeight, float AMaxAge, int32_t ATexture,
                               uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Spread = ASpread;
  SparkHeight = ASparkHeight;
  MaxAge = AMaxAge;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleMagic::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) {
    InitParticle(i);
    // InitParticle does not touch Age, so a spark started again for rising too high goes on ageing
    // from where it was.
    Particles[std::size_t(i)].Age = 0;
  }
}

void TParticleMagic::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  const float x = centred(Spread);
  const float y = R() * SparkHeight;
  const float z = centred(Spread);
  p.Position = Position + D3DXVECTOR3(x, y, z);
  p.Radius = horizontal(p.Position, Position);
  p.Size = 0.2f;
  // Between -2 and 0, much faster than the other circling kinds here.
  p.Spin = -2 * R();
  p.Velocity.y = 0;
  p.Acceleration = D3DXVECTOR3(0, 0, 0);
}

void TParticleMagic::UpdateParticles() {
  const float dt = FrameTime(), time = TotalTime();
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    // Ageing counts updates, not time: each adds at most 5, so a MaxAge of 500 lasts at least 100
    // updates.
    p.Age += 5 * R();
    if (p.Age > MaxAge) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    } else if (p.Position.y > Position.y + SparkHeight) {
      InitParticle(i);
    } else {
      const float a = p.Spin * time;
      // The sideways speed is worked out anew in each update from the common time and the spark's
      // own Spin, so whatever x and z held before is lost.
      p.Velocity.x = std::cos(a) * p.Radius * p.Spin;
      p.Velocity.z = std::sin(a) * p.Radius * p.Spin;
      p.Position += p.Velocity * dt;
      if (p.Position.y < Position.y) {
        p.Position.y = Position.y;
        p.Velocity.y = 5 - 2 * R();
      }
    }
    ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleMagic::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) {
      const D3DXVECTOR3 v = ToView(p.Position, SavedView_);
      // Half the width and half the height are drawn separately for each spark and frame, between
      // 0 and Size, which makes the sparks flicker. Drawing a spark takes six random numbers with
      // its corner colours, so a frame that is not drawn shifts the sequence of a seeded run.
      const float a = R() * p.Size, b = R() * p.Size;
      std::array<TVertexColorTex, 4> quad = {{{v.x - a, v.y + b, v.z, 0, 0, 0, 0},
                                              {v.x + a, v.y + b, v.z, 0, 0, 1, 0},
                                              {v.x - a, v.y - b, v.z, 0, 0, 0, 1},
                                              {v.x + a, v.y - b, v.z, 0, 0, 1, 1}}};
      // Rounding gives the indices 0 to 4, with 0 and 4 about half as likely as the three between
      // them.
      for (TVertexColorTex& corner : quad)
        corner.Diffuse = SparkColors[std::size_t(Round(4 * R()))];
      DrawStrip(quad);
    }
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) {
    Engine_.Device->SetTexture(0, nullptr);
    EndDraw();
  }
}

// ---- Mosquito

TParticleMosquito::TParticleMosquito(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                     int32_t ACount, float ASwarmRadius, float ASwarmHeight,
                                     float AMaxAge, int32_t ATexture, uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  SwarmRadius = ASwarmRadius;
  SwarmHeight = ASwarmHeight;
  MaxAge = AMaxAge;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleMosquito::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleMosquito::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  const float x = centred(SwarmRadius);
  const float y = centred(SwarmHeight);
  const float z = centred(SwarmRadius);
  p.Position = Position + D3DXVECTOR3(x, y, z);
  p.Size = 0.007f;
  p.Age = 0;
}

void TParticleMosquito::UpdateParticles() {
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    // Ageing and the steps below go by update and not by elapsed time.
    p.Age += float(Random(5));
    if (p.Age > MaxAge) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    } else {
      // A tenth of the radius on all three axes, the height included: 0.03 for a radius of 0.3.
      const float step = 0.1f * SwarmRadius;
      p.Position.x += float(1 - Random(2)) * step;
      p.Position.y += float(1 - Random(2)) * step;
      p.Position.z += float(1 - Random(2)) * step;
      // An insect that has left the swarm's cylinder starts again inside the swarm with Age 0, so
      // the age limit counts from its last start.
      if (!engine::PointInCylinder(p.Position, Position, SwarmRadius, SwarmHeight))
        InitParticle(i);
    }
    ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleMosquito::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, kFlakeColor, kBlack);
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- Smoke

TParticleSmoke::TParticleSmoke(TEngine& AEngine, const D3DXVECTOR3& APosition,
                               const D3DXVECTOR3& ADirection, int32_t ACount, float AFadeDistance,
                               int32_t ATexture, uint8_t AEmitMode, uint8_t AVariant)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  // The unit direction serves as a factor per axis, not as a heading: straight up, (0, 1, 0),
  // cancels the sideways speeds and leaves a pure rise.
  VelocityScale = engine::VecNormalize(ADirection);
  FadeDistance = NonZero(AFadeDistance);
  Variant = AVariant;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleSmoke::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleSmoke::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  p.Position = Position;
  p.Size = 0.2f;
  // Before scaling, a puff moves sideways at 0.05 to 0.1 and rises at 0.1 to 0.2 units per second.
  const float x = R() / 20 + 0.05f;
  const float y = R() / 10 + 0.1f;
  const float z = R() / 20 + 0.05f;
  p.Velocity = D3DXVECTOR3(x * VelocityScale.x, y * VelocityScale.y, z * VelocityScale.z);
  p.Grey = 255;
  p.Acceleration = D3DXVECTOR3(0, 0, 0);
}

void TParticleSmoke::UpdateParticles() {
  const float dt = FrameTime();
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position += p.Velocity * dt;
    const float d = engine::VecLength(Position - p.Position);
    p.Radius = d;
    // Shrinks in proportion, so a 20 ms frame keeps 98.4 per cent. Short frames never bring the
    // size to 0; a frame of 1.25 s or more does, and the test on Size below catches that.
    p.Size *= 1 - 0.8f * dt;
    // Fades with the distance from the emitter and not with age: halfway to FadeDistance the grey
    // is 127. The clamp keeps a puff beyond that distance from wrapping round to bright.
    p.Grey = uint8_t(std::clamp(255 - Round(255 * d / FadeDistance), 0, 255));
    // A grey below 10 is reached at about 96 per cent of FadeDistance, so a puff leaves just
    // before it would be black.
    if (p.Grey < 10 || p.Size <= 0) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    }
    ++i;
  }
  if (i == 0) Finished = true;
}

std::array<TVertexColorTex, 4> TParticleSmoke::MakeStandingQuad(const D3DXVECTOR3& V, float S,
                                                                D3DCOLOR Diffuse) {
  return {{{V.x - S, V.y, V.z, Diffuse, 0, 0, 1},
           {V.x - S, V.y + 2 * S, V.z, Diffuse, 0, 0, 0},
           {V.x + S, V.y, V.z, Diffuse, 0, 1, 1},
           {V.x + S, V.y + 2 * S, V.z, Diffuse, 0, 1, 0}}};
}

void TParticleSmoke::Render() {
  UpdateFlight();
  // Comes before the early return, so the smoke goes on moving when nothing is drawn.
  UpdateParticles();
  if (!BeginDraw()) return;
  IDirect3DDevice8* d = Engine_.Device;
  if (Variant != 0) {
    // These factors add no light: the screen keeps one minus the source colour. A source of 0.25
    // leaves three quarters, so bright parts of the picture darken most, and a fading puff darkens
    // less and less.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  }
  BindTexture();
  for (const TParticle& p : Particles)
    DrawStrip(MakeStandingQuad(ToView(p.Position, SavedView_), p.Size,
                               engine::ColorRGBA(p.Grey, p.Grey, p.Grey, 1)));
  FlushDraws();
  EndDraw();
}

// ---- Sprinkler

TParticleSprinkler::TParticleSprinkler(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                       int32_t ACount, uint8_t AVariant, uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Variant = AVariant;
  Angle = 0;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  // Render binds no picture, as the drops are plain lines.
  Texture = -1;
  InitAll();
  EmitMode = AEmitMode;
}

void TParticleSprinkler::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleSprinkler::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  p.Position = Position;
  p.TailPosition = Position;
  if (Variant <= 2) {
    // Angle counts milliseconds. Variant 0 takes them straight as radians, so a 16 ms frame turns
    // the jet about two and a half times and the drops seem to scatter; divided by 500, the jet
    // sweeps round once in about 3.1 seconds.
    const float theta = Variant == 0 ? Angle : Angle / 500;
    const float x = std::sin(theta) + 0.1f * R() - 0.05f;
    const float y = 0.5f * R() + 0.5f;
    const float z = std::cos(theta) + 0.1f * R() - 0.05f;
    p.Velocity = D3DXVECTOR3(x, y, z);
  }
  p.Velocity *= 0.02f;
  // Added once per update without the frame time: a drop that starts upwards at 0.02 stops rising
  // after about 20 updates.
  p.Acceleration = D3DXVECTOR3(0, -0.00098f, 0);
  p.Age = 0;
}

void TParticleSprinkler::UpdateParticles() {
  const float dt = FrameTime();
  Angle += dt * 1000;
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    // Taken before the move, so the line drawn from tail to head is the path of the last step.
    p.TailPosition = p.Position;
    p.Position += p.Velocity * dt;
    p.Velocity += p.Acceleration;
    if (p.Position.y < Position.y) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    }
    Particles[std::size_t(i)].Age += dt;
    ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleSprinkler::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    IDirect3DDevice8* d = Engine_.Device;
    // Ordinary transparency: the alpha of 0x50 in the vertices covers about a third of what lies
    // behind.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const std::size_t drawn = Particles.size() / 2;  // the second half is simulated only
    for (std::size_t i = 0; i < drawn; ++i) {
      const D3DXVECTOR3 a = ToView(Particles[i].TailPosition, SavedView_);
      const D3DXVECTOR3 b = ToView(Particles[i].Position, SavedView_);
      const TVertexColorTex line[2] = {{a.x, a.y, a.z, 0x50FFFFFF, 0xFFFFFFFF, 0, 0},
                                       {b.x, b.y, b.z, 0x50FFFFFF, 0xFFFFFFFF, 0, 0}};
      DrawLine(line);
    }
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- Fountain

TParticleFountain::TParticleFountain(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                     int32_t ACount, float AJetHeight, uint8_t ARed,
                                     uint8_t AGreen, uint8_t ABlue, int32_t ATexture,
                                     uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  JetHeight = NonZero(AJetHeight);
  JetColor = {ARed, AGreen, ABlue};
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

// Age is in seconds here: 255 at the start, 128 after one second and 0 from two seconds on, where
// the clamp holds it.
uint8_t TParticleFountain::AlphaOf(float Age) {
  return uint8_t(std::clamp(Round(255 - 127.5f * Age), 0, 255));
}

void TParticleFountain::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleFountain::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  // Drops start at random heights on the jet's centre line, so the column is filled from the first
  // frame.
  p.Position = D3DXVECTOR3(Position.x, Position.y + R() * JetHeight, Position.z);
  const float x = 0.4f * R() - 0.2f;
  const float y = float(Random(2)) / 4 + 0.2f;
  const float z = 0.4f * R() - 0.2f;
  p.Velocity = D3DXVECTOR3(x, y, z);
  p.Acceleration = D3DXVECTOR3(0, -3.5f, 0);
  p.Age = 0;
  p.Size = (1 - (p.Position.y - Position.y) / JetHeight) * 0.2f;
}

void TParticleFountain::UpdateParticles() {
  const float dt = FrameTime();
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position += p.Velocity * dt;
    p.Velocity += p.Acceleration * dt;
    p.Age += dt;
    if (p.Position.y < Position.y) {
      if (Die(i, [this](int32_t k) { InitParticle(k); })) continue;
    }
    TParticle& kept = Particles[std::size_t(i)];
    kept.Size = (1 - (kept.Position.y - Position.y) / JetHeight) * 0.25f;
    // The size turns negative once a drop is above the jet: with a JetHeight of 0.4, a drop 0.42
    // up gets -0.0125 and starts again, whatever the emit mode.
    if (kept.Size < 0) InitParticle(i);
    ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleFountain::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) {
      // Each channel is drawn anew for each drop and frame between half and all of the jet's
      // value, so a blue of 250 shimmers from 125 upwards.
      std::array<uint32_t, 3> c{};
      for (std::size_t k = 0; k < 3; ++k)
        c[k] = uint32_t(Round(float(Random(JetColor[k])) * 0.5f + float(JetColor[k]) / 2));
      DrawParticle(p, D3DCOLOR_ARGB(AlphaOf(p.Age), c[0], c[1], c[2]), 0);
    }
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- Firework

TParticleFirework::TParticleFirework(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                     int32_t ACount, int32_t ATexture, uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  ResetStateBlocks();
  Finished = false;
  Position = APosition;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  Texture = ATexture;
  InitAll();
  EmitMode = AEmitMode;
}

// Age is in milliseconds here, unlike the fountain's: the alpha reaches 0 at 500 and stays there,
// while a spark lives on to 2000.
uint8_t TParticleFirework::AlphaOf(float Age) {
  return uint8_t(std::clamp(Round(255 - 0.51f * Age), 0, 255));
}

void TParticleFirework::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

void TParticleFirework::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  p.Position = Position;
  const float x = R() - 0.5f;
  // Sparks leave at 6 to 7 units per second and lose 0.05 per update, so they climb for some 120
  // to 140 updates if they live that long.
  const float y = R() + 6;
  const float z = R() - 0.5f;
  p.Velocity = D3DXVECTOR3(x, y, z);
  p.Acceleration = D3DXVECTOR3(0, -0.05f, 0);
  // Random starting ages spread the bursts, which would otherwise all come in the same update.
  p.Age = float(Random(1000));
}

void TParticleFirework::UpdateParticles() {
  const float dt = FrameTime();
  int32_t i = 0;
  while (Inside(i)) {
    TParticle& p = Particles[std::size_t(i)];
    p.Position += p.Velocity * dt;
    p.Velocity += p.Acceleration;
    // A spark back below the emitter starts again without a crackle; only the end by age sounds.
    if (p.Position.y < Position.y) InitParticle(i);
    p.Age += dt * 1000;
    if (p.Age > 2000) {
      // The result is kept until the sound has played, so a spark that is removed crackles too. A
      // restart draws its random numbers before the sound's choice, an order that seeded runs
      // depend on.
      const bool removed = Die(i, [this](int32_t k) { InitParticle(k); });
      const int32_t x = Random(100);
      // The first two sounds share most bursts about equally, up to 40 and from 41 to 80; the
      // third gets what is left.
      const int32_t sound = FireworkCrackleSounds[x <= 40 ? 0 : x <= 80 ? 1 : 2];
      Engine_.PlaySound(sound, false, false, 0);
      if (removed) continue;
    }
    TParticle& kept = Particles[std::size_t(i)];
    // Sparks grow with age, from 0.01 at 0 to 0.41 at 2000 ms.
    kept.Size = kept.Age / 5000 + 0.01f;
    ++i;
  }
  if (i == 0) Finished = true;
}

void TParticleFirework::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    BindTexture();
    for (const TParticle& p : Particles) {
      // New random colours for each spark in each frame make the firework glitter. SparkColor is
      // shared by the whole system and keeps only the colour drawn last.
      for (uint8_t& c : SparkColor) c = uint8_t(Round(float(Random(255))));
      DrawParticle(p, D3DCOLOR_ARGB(AlphaOf(p.Age), SparkColor[0], SparkColor[1], SparkColor[2]),
                   0);
    }
    FlushDraws();
  }
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

}  // namespace korvane::d3d8
