// The older build's canons (d3d8/particle_canons.h).
#include "d3d8/particle_canons.h"

#include "d3d8/engine.h"

namespace korvane::d3d8 {

// Fires single particles along a fixed direction and ends them by age or on entering a box.
// Construct stores the arguments and calls ResetShots, which starts one shot through InitAll and
// InitParticle. From then on each Render draws the shots as they stand and then calls
// UpdateParticles, which moves, ends and fires them. The plasma keeps that whole path and replaces
// only the reset, the start of a shot and the sounds. The sound indices are shared by all canons
// and read when a sound is played.
int32_t LaserFireSound = -1, PlasmaFireSound = -1, CanonHitSound = -1;

void SetCanonSounds(int32_t LaserFire, int32_t PlasmaFire, int32_t Hit) {
  LaserFireSound = LaserFire;
  PlasmaFireSound = PlasmaFire;
  CanonHitSound = Hit;
}

namespace {

// The timer must exceed the interval and then restarts at 0, so the rest of a frame is lost: with
// 16 ms frames the laser fires every 208 ms, not every 200.
constexpr float kLaserInterval = 200, kPlasmaInterval = 1000;  // ms between shots
constexpr float kLaserShotSize = 0.05f, kPlasmaShotSize = 0.1f;

// Restarted with every shot or hit, not looped, at the sound's own volume.
void playCanonSound(TEngine& Engine, int32_t Sound) { Engine.PlaySound(Sound, true, false, 0); }

}  // namespace

// ---- The laser

TParticleLaserCanon::TParticleLaserCanon(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                         const D3DXVECTOR3& ADirection, int32_t AMaxShots,
                                         int32_t ATexture, const TBoundingBox& ATargetBox,
                                         D3DCOLOR AShotColor, uint8_t AEmitMode)
    : TParticlesystem(AEngine) {
  Construct(APosition, ADirection, AMaxShots, ATexture, ATargetBox, AShotColor, AEmitMode);
}

void TParticleLaserCanon::Construct(const D3DXVECTOR3& APosition, const D3DXVECTOR3& ADirection,
                                    int32_t AMaxShots, int32_t ATexture,
                                    const TBoundingBox& ATargetBox, D3DCOLOR AShotColor,
                                    uint8_t AEmitMode) {
  Position = APosition;
  // Unit length makes ShotSpeed the real starting speed, 1.7 units per second, however long the
  // caller's vector is.
  Direction = engine::VecNormalize(ADirection);
  ShotColor = AShotColor;
  MaxShots = AMaxShots;
  Texture = ATexture;
  TargetBox = ATargetBox;
  EmitMode = AEmitMode;
  // Comes last because InitParticle, reached from here, copies Position and Direction into the
  // first shot.
  ResetShots();
}

void TParticleLaserCanon::ResetShots() {
  ResetStateBlocks();
  // Exactly one shot remains, so a reset in mid-flight drops the others. This first shot makes no
  // sound; only UpdateParticles plays the fire sound.
  Particles.resize(1);
  FireInterval = kLaserInterval;
  ShotTimer = 0;
  InitAll();
}

void TParticleLaserCanon::InitAll() {
  for (int32_t i = 0; Inside(i); ++i) InitParticle(i);
}

// Sets every field the update reads, so it serves a new slot and a slot used again alike.
void TParticleLaserCanon::InitParticle(int32_t I) {
  TParticle& p = Particles[std::size_t(I)];
  p.Position = Position;
  p.Velocity = Direction * ShotSpeed;
  p.Acceleration = Direction * ShotAcceleration;
  p.Age = 0;
  p.Size = kLaserShotSize;
  p.Alive = 1;
}

void TParticleLaserCanon::PlayHitSound() { playCanonSound(Engine_, CanonHitSound); }
void TParticleLaserCanon::PlayFireSound() { playCanonSound(Engine_, LaserFireSound); }

// A shot that ends here keeps its slot until the next update. Render does not look at Alive, so
// the shot is drawn once more before the emit mode deals with it.
void TParticleLaserCanon::UpdateParticles() {
  const float dt = FrameTime();
  int32_t i = 0;
  while (Inside(i)) {
    if (!Particles[std::size_t(i)].Alive) {
      if (EmitMode == 0) {
        // Firing a slot again also puts off the next additional shot: with 150 ms on the timer,
        // the laser waits a full 200 ms more.
        ShotTimer = 0;
        InitParticle(i);
        PlayFireSound();
      } else if (EmitMode == 1) {
        RemoveParticle(i);
        continue;  // the next shot has moved into slot i
      }
    }
    TParticle& p = Particles[std::size_t(i)];
    p.Position += p.Velocity * dt;
    p.Velocity += p.Acceleration;  // once per update: the shot speeds up along its direction
    p.Age += dt * 1000;
    if (p.Age > ShotLifetime) p.Alive = 0;
    // In modes 0 and 1 an ended shot is replaced or removed before this test runs again, so one
    // hit sounds once.
    if (engine::PointInBox(p.Position, TargetBox)) {
      p.Alive = 0;
      PlayHitSound();
    }
    ++i;
  }
  ShotTimer += dt * 1000;
  // Runs after the loop, so a new shot is first drawn at the emitter and moves from the next
  // update on.
  if (ShotTimer > FireInterval && int32_t(Particles.size()) < MaxShots) {
    Particles.emplace_back();
    InitParticle(int32_t(Particles.size() - 1));
    ShotTimer = 0;
    PlayFireSound();
  }
  // In mode 1 a laser shot that hits after 100 ms is gone long before the 200 ms are up, so the
  // list is empty and the system ends after that one shot.
  if (Particles.empty()) Finished = true;
}

void TParticleLaserCanon::Render() {
  UpdateFlight();
  if (BeginDraw()) {
    // A beam hides what lies behind it (the saved block puts the caller's value back).
    Engine_.Device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    BindTexture();
    for (const TParticle& p : Particles) DrawParticle(p, ShotColor, 0);
    FlushDraws();
  }
  // Outside the drawing test: shots go on flying and sounding when BeginDraw returns false.
  UpdateParticles();
  if (Engine_.Device) EndDraw();
}

// ---- The plasma

TParticlePlasmaCanon::TParticlePlasmaCanon(TEngine& AEngine, const D3DXVECTOR3& APosition,
                                           const D3DXVECTOR3& ADirection, int32_t AMaxShots,
                                           int32_t ATexture, const TBoundingBox& ATargetBox,
                                           D3DCOLOR AShotColor, uint8_t AEmitMode)
    : TParticleLaserCanon(AEngine) {
  Construct(APosition, ADirection, AMaxShots, ATexture, ATargetBox, AShotColor, AEmitMode);
}

void TParticlePlasmaCanon::ResetShots() {
  TParticleLaserCanon::ResetShots();
  Particles.resize(1);
  // Must follow the laser's reset, which writes 200 ms into the same field.
  FireInterval = kPlasmaInterval;
  ShotTimer = 0;
  InitAll();
}

void TParticlePlasmaCanon::InitParticle(int32_t I) {
  TParticleLaserCanon::InitParticle(I);
  Particles[std::size_t(I)].Size = kPlasmaShotSize;
}

void TParticlePlasmaCanon::PlayHitSound() { playCanonSound(Engine_, CanonHitSound); }
void TParticlePlasmaCanon::PlayFireSound() { playCanonSound(Engine_, PlasmaFireSound); }

}  // namespace korvane::d3d8
