// Particle systems (kind 10): one image object that draws one small quad per particle and moves
// its particles itself. The engine's catalogue (CreateParticleEffect) makes them by effect
// number; the engine calls Render once per drawn pass and deletes a system right after the
// Render call that left its Done flag set.
//
// How a kind is built on the base (see effects/README.md):
//  - its constructor calls the base one (which records the states, takes the texture and sizes
//    the particle array with zeroed records), stores its own values, and ends with InitAll;
//  - InitParticle(i) gives particle i its start values; UpdateParticles runs UpdateParticle
//    (age, colour end, motion) over every particle through the ParticleRule hook;
//  - Render is one frame (DrawFrame: the flight, BeginFrame, the kind's draws, the particle
//    update, EndFrame; moving only when Advancing, so a pass with flag 1, the mirror's, draws
//    the particles where they are) guarded by TextureMissing; the draws are billboards in view
//    space (DrawBillboards; whole: RenderBillboards) or world quads (DrawWorldQuads; whole:
//    RenderWorldQuads).
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <type_traits>
#include <vector>

#include "effects/image.h"
#include "engine/geometry.h"

namespace korvane::engine {

// One particle: 144 bytes, a new one all zero.
struct TParticle {
  D3DXVECTOR3 Position;  // world coordinates, or relative to the emitter where the kind says so
  D3DXVECTOR3 Origin;    // a second point (the sprinkler's line start)
  D3DXVECTOR3 Velocity;  // units per second
  float Spin;
  D3DXVECTOR3 Acceleration;  // units per second squared
  float Age;                 // seconds lived
  D3DXVECTOR2 Size;  // half width and height in view space; x and y scale of a world quad
  float Radius;      // the kind's distance for size and fade
  D3DCOLOR Color;    // for the kinds that colour their particles, alpha 0 ends the particle
  D3DMATERIAL9 Material;  // used when the system is lit
  int32_t Texture;        // engine texture the particle is drawn with
};
static_assert(sizeof(TParticle) == 144);
static_assert(std::is_trivially_copyable_v<TParticle>);

// Told the object kind (always 10), the system's engine index and the flight's target.
using TParticleEvent = void (*)(uint8_t Kind, int32_t EngineIndex, D3DXVECTOR3& Target);

class TParticlesystem : public TD3DImage {
 public:
  // More particles than this are cut to it (with an engine-log line); fewer than 0 give none.
  static constexpr int32_t MaxParticles = 10000;

  // An additive billboard (blend mode 4) at APosition with ACount zeroed particles; a texture
  // index of 0 or more becomes the object's texture (the system takes over one reference).
  TParticlesystem(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, int32_t ATexture);
  ~TParticlesystem() override;

  void SetDefaults() override;  // 25
  // 27: the emitter's flight toward FlyTarget (FlyTo): OnNearTarget in every frame within
  // NearDistance, OnArrive once within ArriveDistance or beyond the far plane (and Done in
  // emit mode 2).
  void Update() override;
  // 29: the kind's drawing; the base draws nothing (kinds still without their particles).
  int32_t Render() override { return 0; }

  // 31: UpdateParticle over every particle, the kind's rule after each that lived; Done when
  // no particle is left.
  virtual void UpdateParticles();
  virtual void InitParticle(int32_t) {}  // 32: start values of particle Index
  // 33: ageing (MaxAge > 0), the colour end (alpha 0, for colouring kinds), then position +=
  // velocity * dt and velocity += acceleration * dt. False when the particle was removed.
  virtual bool UpdateParticle(int32_t Index);
  virtual void InitAll();  // 35: InitParticle for every particle
  // The colour and half size DrawBillboards gives particle P when no colour is given: its own
  // colour and Size unless the kind flickers or scales them.
  virtual D3DCOLOR BillboardColour(const TParticle& P) { return P.Color; }
  virtual D3DXVECTOR2 BillboardHalfSize(const TParticle& P) { return P.Size; }

  // Mode 1 removes particle Index (the later ones move down) and answers true; any other mode
  // gives it new start values and answers false.
  bool KillParticle(int32_t Index);
  // Appends an all-zero particle; its index.
  int32_t AddParticle();
  // 0 respawn dead particles, 1 let the system die out, 2 as 0 and finish when the flight ends.
  void SetEmitMode(uint8_t Mode) { EmitMode = Mode; }
  uint8_t GetEmitMode() const { return EmitMode; }
  // Per-axis factor of the random start velocity (smoke); every particle starts again.
  void SetVelocityScale(const D3DVECTOR& AScale);

  std::vector<TParticle> Particles;
  uint8_t EmitMode = 0;
  D3DXVECTOR3 VelocityScale{1, 1, 1};
  int32_t Count = 0;
  TParticleEvent OnNearTarget = nullptr;
  TParticleEvent OnArrive = nullptr;
  bool Done = false;
  int16_t OwnerIndex = 0;  // the creator's; never read here
  int32_t EngineIndex = -1;
  float MaxAge = -1;  // seconds; 0 or less: unlimited

 protected:
  // The kind's rule for particle Index after UpdateParticle kept it; false when the rule
  // removed it (the next particle then has its index).
  virtual bool ParticleRule(int32_t) { return true; }

  // Whether the particles move in this call: not in a pass with flag 1.
  static bool Advancing();
  // The texture test of the drawing kinds: the object's texture missing sets Done.
  bool TextureMissing();
  // Captures the saved block, applies the drawing block, z-writing off; no texture set yet.
  void BeginFrame();
  // Applies the saved block, z-writing on.
  void EndFrame();
  // Binds engine texture Index on stage 0 unless it is the one bound last in this frame.
  void SetFrameTexture(int32_t Index);
  // The quad (lit or coloured) through the first effect entry outside the mirror pass, else
  // directly: 4 per draw that succeeded.
  int32_t DrawQuad();
  // Sets the identity view and world transforms for drawing in view space; the view it replaced
  // (the caller sets it back).
  D3DMATRIX EnterViewSpace();
  // The view-space frame: every particle a quad of half size Size around its position
  // (Diffuse: the given colour, or each particle's own when null); the per-particle texture
  // switch. The caller has begun the frame.
  int32_t DrawBillboards(const D3DCOLOR* Diffuse, D3DCOLOR Specular);
  // Plays engine sound Index (loop off, volume argument 0) through ParticleSoundPlayer when set.
  static void PlayParticleSound(int32_t Index, bool Restart);
  // A world quad of scale (Sx, Sy) at At: unlit with Colour on its four vertices, lit with
  // ParticleMaterial; turned to face the camera about the vertical axis, or by Turn.
  int32_t DrawWorldQuad(const D3DVECTOR& At, float Sx, float Sy, D3DCOLOR Colour,
                        const D3DMATERIAL9& ParticleMaterial, const D3DVECTOR* Turn);
  // Every particle a world quad at emitter + Position, its Size times (ScaleX, ScaleY), with its
  // colour or material, in the object's texture or, with OwnTextures, each particle's own.
  int32_t DrawWorldQuads(const D3DVECTOR* Turn, float ScaleX, float ScaleY, bool OwnTextures);
  // One frame: the flight when Advancing, BeginFrame, DrawParticles() (answers the count
  // drawn), the particle update when Advancing, EndFrame.
  template <class DrawFn>
  int32_t DrawFrame(DrawFn DrawParticles);
  // The frame of the billboard kinds: texture test, then DrawBillboards(Diffuse, Specular).
  int32_t RenderBillboards(const D3DCOLOR* Diffuse, D3DCOLOR Specular);
  // The frame of the world-quad kinds (fog, beam): DrawWorldQuads at their own size.
  int32_t RenderWorldQuads(const D3DVECTOR* Turn);
  // The image colour from ARGB, its alpha the colour's own.
  void SetParticleColour(D3DCOLOR AColour);
  // Whether particles of this kind end when their colour's alpha is 0.
  bool ColouredParticles = true;
  d3d9::IDirect3DDevice9* FrameDevice = nullptr;  // between BeginFrame and EndFrame

 private:
  int32_t LastTexture = -1;  // bound in this frame
};

// Snow flakes fall over a square of side Extent around the emitter and start again below
// GroundLevel (world height). Rain falls faster and ends only by age.
class TParticleSnow : public TParticlesystem {
 public:
  TParticleSnow(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AExtent,
                float AGroundLevel, int32_t ATexture);
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  float Extent, GroundLevel;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// (Its start values replace the snow flakes' the snow constructor gave.)
class TParticleRain : public TParticleSnow {
 public:
  TParticleRain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AExtent,
                float AGroundLevel, int32_t ATexture);
  void InitParticle(int32_t Index) override;

 protected:
  bool ParticleRule(int32_t) override { return true; }
};

// Flies buzzing in a vertical cylinder of radius Extent and height Height on the emitter.
class TParticleMosquito : public TParticlesystem {
 public:
  TParticleMosquito(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AExtent,
                    float AHeight, int32_t ATexture);
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  float Extent, Height;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// A flame over a square of half side Spread: particles rise from it, keep the fire colour in
// their lower half and turn to blue-grey smoke above; an optional glow quad over the emitter.
// Particle positions are relative to the emitter.
class TParticleFire : public TParticlesystem {
 public:
  // A size factor of 0 or less is taken as 1; AGlowTexture -1: none (else the system takes
  // over one reference to it).
  TParticleFire(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ASpread,
                float AHeight, const D3DXVECTOR2& ASizeFactor, D3DCOLOR AColour,
                int32_t ATexture, int32_t AGlowTexture);
  ~TParticleFire() override;
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  float Spread, FlameSize, Height;
  D3DXVECTOR2 SizeFactor;
  int32_t GlowTexture;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// Puffs leaving the emitter along VelocityScale, fading out at Extent; the dark variant
// darkens what lies behind them. Particle positions are world coordinates.
class TParticleSmoke : public TParticlesystem {
 public:
  // The velocity scale becomes the unit vector of Direction.
  TParticleSmoke(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ADirection,
                 int32_t ACount, float AExtent, float AParticleSize, int32_t ATexture,
                 bool ADark);
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  float Extent, ParticleSize;
  bool Dark;  // drawn with source factor ZERO and destination factor INVSRCCOLOR

 protected:
  bool ParticleRule(int32_t Index) override;
};

// A fog bank of camera-facing quads, or flat ground fog, over a square of side Extent, fading
// in and out over Height. Particle positions are relative to the emitter.
class TParticleFog : public TParticlesystem {
 public:
  // The count follows from the size: nearest(Extent + Height) + 5 flat, + 10 otherwise, at
  // most 50.
  TParticleFog(int32_t ATag, const D3DVECTOR& APosition, float AExtent, float AHeight,
               int32_t ATexture, D3DCOLOR AColour, bool AFlat);
  static int32_t CountFor(float Extent, float Height, bool Flat);
  void SetDefaults() override;  // flat fog is no billboard
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  void InitAll() override;
  // The fade over the height at y (relative to the emitter): 1 in the middle, 0 at the bottom
  // and the top.
  float Fade(float Y) const;
  float Extent, Height;
  bool Flat;  // quads lying flat (ground fog) instead of facing the camera
  D3DXVECTOR3 FlatRotation;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// A column of light of square base Width and height Length: camera-facing quads that rise and
// fade toward the top; colour 0 shows random grey levels instead of the beam colour.
class TParticleBeam : public TParticlesystem {
 public:
  // Count nearest(Width + Length) + 20, at most 50.
  TParticleBeam(int32_t ATag, const D3DVECTOR& APosition, float AWidth, float ALength,
                int32_t ATexture, D3DCOLOR AColour);
  static int32_t CountFor(float Width, float Length);
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  void InitAll() override;
  // The part of its colour each particle is drawn with, so that the overlapping quads add up
  // to about the beam colour: 6 / Count (all of it for six particles or fewer).
  float Share() const;
  float Width, Length;
  bool RandomColors;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// The sounds the firework and the canons play (engine sound indices; -1, none, until the
// scene's set-up loads them).
extern int32_t LaserSound, ImpactSound, PlasmaSound;
extern int32_t FireworkSound1, FireworkSound2, FireworkSound3;
// Where the particle kinds' sounds go instead of the engine's PlaySound (a test's recorder).
using TParticleSoundPlayer = void (*)(int32_t Index, bool Restart);
extern TParticleSoundPlayer ParticleSoundPlayer;

// Sparkles in a box of square base Width and height Height above the emitter, flickering in
// size and jumping between the five Colors; those left below a rising emitter are kicked up.
class TParticleMagic : public TParticlesystem {
 public:
  TParticleMagic(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float AWidth,
                 float AHeight, int32_t ATexture);
  int32_t Render() override;
  D3DXVECTOR2 BillboardHalfSize(const TParticle& P) override;  // flickers
  void InitParticle(int32_t Index) override;
  D3DCOLOR CycleColour() const;  // a random one of Colors, the end ones half as likely
  float Width, Height;
  D3DCOLOR Colors[5];

 protected:
  bool ParticleRule(int32_t Index) override;
};

// A puffy cloud of camera-facing quads in a box of half width BoxWidth and half height BoxHeight
// around the emitter: particles drift out from the centre, bounce off the walls, grow with their
// distance and fade toward the box. The cloud colour is the image colour. Particle positions
// are relative to the emitter.
class TParticleCloud : public TParticlesystem {
 public:
  TParticleCloud(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ABoxWidth,
                 float ABoxHeight, float ASizeX, float ASizeY, float ASpeed, int32_t ATexture,
                 D3DCOLOR AColour, uint8_t ABlendMode);
  int32_t Render() override;
  void InitParticle(int32_t Index) override;
  bool UpdateParticle(int32_t Index) override;
  float BoxWidth, BoxHeight, SizeX, SizeY, Speed;
};

// Sparkles thrown up that turn into a fall, flickering in the cloud colour without fading; one
// that falls below the emitter ends.
class TParticleMagicCloud : public TParticleCloud {
 public:
  TParticleMagicCloud(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ABoxWidth,
                      float ABoxHeight, float ASizeX, float ASizeY, float ASpeed,
                      int32_t ATexture, D3DCOLOR AColour, uint8_t ABlendMode);
  void InitParticle(int32_t Index) override;
  bool UpdateParticle(int32_t Index) override;
};

// A ball of flame flying out in all directions: yellow at the core, red further out, dark at
// the edge, half the particles grey smoke that darkens over MaxAge.
class TParticleFireBall : public TParticleCloud {
 public:
  TParticleFireBall(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, float ABoxWidth,
                    float ABoxHeight, float ASizeX, float ASizeY, float ASpeed, int32_t ATexture,
                    D3DCOLOR AColour, uint8_t ABlendMode);
  void InitParticle(int32_t Index) override;
  bool UpdateParticle(int32_t Index) override;
};

// Water drops thrown from the emitter in a direction that turns with the running Angle, each
// drawn as an untextured line from where it was (Origin) to where it is. Variant 0 sprays all
// around, 1 and 2 turn slowly, any other throws without start velocity. Needs no texture.
class TParticleSprinkler : public TParticlesystem {
 public:
  TParticleSprinkler(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, uint8_t AVariant);
  int32_t Render() override;
  void UpdateParticles() override;
  void InitParticle(int32_t Index) override;
  bool UpdateParticle(int32_t Index) override;
  uint8_t Variant;
  float Angle = 0;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// Drops falling from a band above the emitter, shrinking as they sink and fading out over two
// seconds of age, in the image colour.
class TParticleFountain : public TParticlesystem {
 public:
  // Red, Green, Blue on the scale 0..255; TopHeight is the emitter's height plus HeightOffset.
  TParticleFountain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                    float AHeightOffset, float ARed, float AGreen, float ABlue, int32_t ATexture);
  int32_t Render() override;
  D3DCOLOR BillboardColour(const TParticle& P) override;  // fades over 2 s of age
  void InitParticle(int32_t Index) override;
  float HeightOffset, TopHeight;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// Sparks shot up from the emitter at staggered ages, falling back, growing, fading and
// flickering in grey levels; each spark plays one of the firework sounds at every update.
class TParticleFirework : public TParticlesystem {
 public:
  TParticleFirework(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount, int32_t ATexture);
  int32_t Render() override;
  D3DCOLOR BillboardColour(const TParticle& P) override;  // flickers and fades
  void InitParticle(int32_t Index) override;

 protected:
  bool ParticleRule(int32_t Index) override;
};

// Shots fired from the emitter along Direction every ShotInterval milliseconds; a shot strictly
// inside TargetBox has hit (impact sound, ended). The canon colour is the image colour. It does
// not finish when no shot is left: its flight or its owner ends it.
class TParticleLaserCanon : public TParticlesystem {
 public:
  // One shot along Direction (kept as its unit vector) toward TargetBox.
  TParticleLaserCanon(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ADirection,
                      int32_t ATexture, const TBoundingBox& ATargetBox, D3DCOLOR AColour);
  int32_t Render() override;
  D3DXVECTOR2 BillboardHalfSize(const TParticle& P) override;  // times ShotSize
  void UpdateParticles() override;
  void InitParticle(int32_t Index) override;
  virtual void ResetShot();        // 36: one shot, the timer at 0
  virtual void PlayImpactSound();  // 37
  virtual void PlayShotSound();    // 38
  // Whether P lies strictly inside TargetBox on all three axes.
  bool Hits(const D3DVECTOR& P) const;
  D3DXVECTOR3 Direction;
  float ShotInterval = 200.0f;  // milliseconds
  double ShotTimer = 0;         // milliseconds since the last new shot
  TBoundingBox TargetBox;
  D3DXVECTOR2 ShotSize{1.0f, 1.5f};

 protected:
  float ShotHalfSize = 0.1f;

 private:
  D3DCOLOR CanonColour;
};

// Larger shots, one a second, with their own sound.
class TParticlePlasmaCanon : public TParticleLaserCanon {
 public:
  TParticlePlasmaCanon(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ADirection,
                       int32_t ATexture, const TBoundingBox& ATargetBox, D3DCOLOR AColour);
  void ResetShot() override;
  void PlayShotSound() override;
};

}  // namespace korvane::engine
