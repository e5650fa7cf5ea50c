/*
 * Simulates and draws particle effects on top of the billboard image, which supplies the state
 * blocks, blend modes and quad drawing. Apart from smoke, which steps before it draws, a kind's
 * Render goes through DrawFrame: the emitter flies, device states are saved, the particles are
 * drawn and then stepped, and the states come back. In the step UpdateParticle ages and moves one
 * particle and ParticleRule gives it the look and end of its kind; both return false when the
 * particle was erased, so the loop must stay at that index. KillParticle decides by EmitMode
 * between erasing and starting again. Constructors fill their own particles, because virtual calls
 * made in a base constructor do not reach the subclass.
 */
#include "effects/particles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"

namespace korvane::engine {

// Indices handed to PlayParticleSound, which ignores negative ones, so an effect whose sound was
// not loaded runs silently.
int32_t LaserSound = -1, ImpactSound = -1, PlasmaSound = -1;
int32_t FireworkSound1 = -1, FireworkSound2 = -1, FireworkSound3 = -1;
// When set, this function receives the particle sounds in place of the engine's PlaySound.
TParticleSoundPlayer ParticleSoundPlayer = nullptr;

namespace {

// A vector of length 0 comes back as zero instead of being divided by 0, so a smoke or canon
// direction of zero gives particles without speed rather than NaN positions.
D3DXVECTOR3 unitVector(const D3DVECTOR& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0, 0, 0);
}

// In the default rounding mode a half goes to the even neighbour: 12.5 gives 12 and 13.5 gives 14.
// The particle counts and the magic colour index depend on this.
int32_t nearest(float v) { return int32_t(std::nearbyint(v)); }

// R: uniform in [0, 1); Random(n): uniform in 0..n-1; both from the shared generator.
float R() { return SharedUniform(); }
// The cast cuts the fraction off and the min caps the result at n - 1. Random(2) is 0 for draws
// below 0.5 and 1 from 0.5 up.
int32_t Random(int32_t n) { return std::min(n - 1, int32_t(SharedUniform() * float(n))); }

// Without an engine no time passes: particles keep their place and age.
float frameTime() { return TheEngine ? float(TheEngine->FrameTime) : 0.0f; }

// Four values 0..1 as ARGB: each 255 above 1, 0 below 0, else trunc(v * 255 + 0.5).
D3DCOLOR pack(float r, float g, float b, float a) {
  // Both range checks come before the cast, since converting a float outside the target's range to
  // an unsigned integer is undefined. Callers rely on the clamp, for instance for fades that run
  // below 0 or above 1. A value of 0.5 becomes 127.5 + 0.5 = 128.
  auto channel = [](float v) -> DWORD {
    if (v > 1) return 255;
    if (v < 0) return 0;
    return DWORD(v * 255.0f + 0.5f);
  };
  return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

// A point through a view matrix (row vector, w = 1).
D3DXVECTOR3 toView(const D3DVECTOR& p, const D3DMATRIX& m) {
  return D3DXVECTOR3(p.x * m._11 + p.y * m._21 + p.z * m._31 + m._41,
                     p.x * m._12 + p.y * m._22 + p.z * m._32 + m._42,
                     p.x * m._13 + p.y * m._23 + p.z * m._33 + m._43);
}

// The yaw that turns a quad at At toward the camera's eye about the vertical axis (the image's
// billboard turn, which faces -z at yaw 0); in line with the eye in x, the limit of that turn.
float faceCameraYaw(const D3DVECTOR& At) {
  // The arctangent covers half a circle, so the sign of dx picks which quarter turn is added. With
  // the eye straight along +x (dx = 1, dz = 0) the yaw is -pi/2, which turns the quad's -z normal
  // to +x. The case dx = 0 is taken out first because it would divide by 0.
  if (!TheEngine) return 0;
  const float dx = TheEngine->Eye.x - At.x, dz = TheEngine->Eye.z - At.z;
  if (dx == 0) return dz < 0 ? 0.0f : float(M_PI);
  const float yaw = -std::atan(dz / dx);
  return dx > 0 ? yaw - float(M_PI) / 2 : yaw + float(M_PI) / 2;
}

}  // namespace

// ---- The base

TParticlesystem::TParticlesystem(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                 int32_t ATexture)
    : TD3DImage(ATag) {
  BlendMode = 4;  // additive: black adds nothing
  // Set up as an unlit, one-sided billboard of size 1 x 1. Each particle brings its own size when
  // it is drawn.
  Setup(1.0f, 1.0f, APosition, D3DVECTOR{0, 0, 0}, 0, false, false, true, 0xFFFFFFFF);
  // The animation holds the texture's reference; the particles draw the whole picture.
  if (ATexture >= 0) AddAnimation(ATexture, 7, 1, 4, 4, 1);
  // Inside this constructor the call runs the base version even for a subclass that overrides it,
  // which is why such a subclass calls SetDefaults again in its own constructor.
  SetDefaults();
  Position = APosition;
  if (ACount > MaxParticles) {
    if (TheEngine)
      TheEngine->Log("Particle system " + std::to_string(ATag) + ": " + std::to_string(ACount) +
                     " particles cut to " + std::to_string(MaxParticles));
    ACount = MaxParticles;
  }
  // A negative count becomes 0 before it is turned into a size_t, where it would be enormous.
  Count = std::max(ACount, 0);
  // The particles are blank here; the constructor of the kind fills them through InitAll.
  Particles.assign(std::size_t(Count), TParticle{});
  // A value of 0 or below switches ageing off in UpdateParticle. A kind or owner that wants a
  // lifetime sets a positive one.
  MaxAge = -1;
}

TParticlesystem::~TParticlesystem() {
  Particles.clear();
  OnNearTarget = OnArrive = nullptr;
}

// Resets Colour to white and replaces the image's bottom-centred quad by one centred on its
// origin. A constructor must therefore set its colour after this call, not before. EmitMode 0
// makes ended particles start again.
void TParticlesystem::SetDefaults() {
  Kind = KindParticleSystem;
  Colour = D3DCOLORVALUE{1, 1, 1, 1};
  Lit = Lighting = false;
  EmitMode = 0;
  // The unit quad as a strip, centred: top left, top right, bottom left, bottom right.
  static const float corners[4][4] = {{-0.5f, 0.5f, 0, 0}, {0.5f, 0.5f, 1, 0},
                                      {-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 1, 1}};
  // Both vertex arrays are filled, since Lit decides later which one is drawn. The normal points
  // to -z, the side faceCameraYaw turns toward the eye.
  for (int i = 0; i < 4; ++i) {
    const float* c = corners[i];
    QuadLit[i] = MakeVertexNormalTex(c[0], c[1], 0, D3DVECTOR{0, 0, -1}, c[2], c[3]);
    QuadColoured[i] = MakeVertexColorTex(c[0], c[1], 0, 0xFFFFFFFF, 0xFF000000, c[2], c[3]);
  }
}

// Particles read the scale when they start, so all of them are started again to take it up; their
// current positions are lost.
void TParticlesystem::SetVelocityScale(const D3DVECTOR& AScale) {
  VelocityScale = AScale;
  InitAll();
}

// The new particle is blank and the caller has to initialise it. Growing the vector may move its
// storage, so references to particles taken before the call must not be used afterwards.
int32_t TParticlesystem::AddParticle() {
  Particles.push_back(TParticle{});
  return int32_t(Particles.size() - 1);
}

// Returns true when the particle was erased (EmitMode 1): the following ones have then moved down
// by one, and a reference or index held by the caller no longer means the same particle. In the
// other modes it starts again in place and the result is false. Callers hand back the negated
// result, "still there".
bool TParticlesystem::KillParticle(int32_t Index) {
  if (EmitMode == 1) {
    Particles.erase(Particles.begin() + Index);
    return true;
  }
  InitParticle(Index);
  return false;
}

void TParticlesystem::InitAll() {
  for (int32_t i = 0; i < int32_t(Particles.size()); ++i) InitParticle(i);
}

// Returns false when the particle was erased. One that ended but started again returns true
// without being moved in this step, so it shows up first at its starting place.
bool TParticlesystem::UpdateParticle(int32_t Index) {
  const float dt = frameTime();
  TParticle& p = Particles[std::size_t(Index)];
  bool dead = false;
  if (MaxAge > 0) {
    p.Age += dt;
    if (p.Age > MaxAge) dead = true;
  }
  // Alpha 0 is how a kind ends a particle: its rule clears the colour and the next step ends it
  // here. Kinds that leave Color unset switch ColouredParticles off, or this test could end their
  // particles.
  if (ColouredParticles && (p.Color >> 24) == 0) dead = true;
  if (dead) return !KillParticle(Index);
  // The position moves with the velocity from before this frame's acceleration.
  p.Position += p.Velocity * dt;
  // Changes the velocity after the move, so a new particle covers its first step at its starting
  // speed.
  p.Velocity += p.Acceleration * dt;
  return true;
}

// The index advances only past a particle that is still there. With three particles and number 1
// erased, the former number 2 is now number 1 and is handled next. An index still at 0 after the
// loop means the list is empty, and the system is done.
void TParticlesystem::UpdateParticles() {
  int32_t i = 0;
  while (i < int32_t(Particles.size())) {
    if (!UpdateParticle(i)) continue;  // the next particle has moved into place i
    if (ParticleRule(i)) ++i;
  }
  if (i == 0) Done = true;
}

// Moves the emitter along its flight; the particles have their own step. Kinds that store offsets
// carry their particles along, while those with world positions leave them behind.
void TParticlesystem::Update() {
  if (!Flying || !TheEngine) return;
  TEngine& e = *TheEngine;
  const float dt = frameTime();
  const float remaining = RemainingDistance();
  // A copy, so that a handler which starts another flight does not change the target it is being
  // told about.
  D3DXVECTOR3 target = FlyTarget;
  // An emitter that has left the visible depth ends its flight as if it had arrived.
  const bool beyondFar = e.FarPlane > 0 && VecLength(VecSub(Position, e.Eye)) > e.FarPlane;
  if (remaining <= ArriveDistance || beyondFar) {
    // Cleared before the handler runs: a handler may set a new flight going, which the test below
    // then finds and steps in this same frame. Clearing it afterwards would cancel that flight.
    Flying = false;
    if (OnArrive) OnArrive(KindParticleSystem, EngineIndex, target);
    if (EmitMode == 2) Done = true;
  } else if (remaining <= NearDistance) {
    if (OnNearTarget) OnNearTarget(KindParticleSystem, EngineIndex, target);
    // Counts the frames spent within NearDistance but not yet arrived; the near handler is called
    // in each of them, not just once.
    ++FlySteps;
  }
  if (!Flying) return;
  const D3DXVECTOR3 toTarget = VecSub(FlyTarget, Position);
  const float length = VecLength(toTarget);
  // The step is speed times frame time along the unit direction: speed 5 and a frame of 0.02 move
  // it by 0.1. On the target itself the length is 0 and there is no direction to divide out. A
  // step may carry it past the target; the remaining distance is then negative and counts as
  // arrived for an ArriveDistance of 0 or more.
  const D3DXVECTOR3 step = length > 0 ? toTarget * (FlySpeed * dt / length) : D3DXVECTOR3();
  FlySpeed += FlyAcceleration * dt;
  Position += step;
}

// Pass flag 1 marks a pass that draws the same frame again. Particles are drawn in it but not
// moved, or they would run faster whenever such a pass is on.
bool TParticlesystem::Advancing() { return !(TheEngine && (TheEngine->PassFlags & 1)); }

// More than a query: a missing texture also finishes the system and, if it is in flight, reports
// the arrival. Render methods call it before any device state is touched, so they can simply
// return 0.
bool TParticlesystem::TextureMissing() {
  const bool missing = !TheEngine || !IsValidIndex(TheEngine->Textures, Texture) ||
                       !TheEngine->Textures[std::size_t(Texture)]->Texture;
  if (missing && !Done && Flying && OnArrive) {
    // A flight that ends for want of its picture still lands: whoever waits for it goes on.
    Flying = false;
    D3DXVECTOR3 target = FlyTarget;
    OnArrive(KindParticleSystem, EngineIndex, target);
  }
  if (missing) Done = true;
  return missing;
}

// Opens the drawing part of a frame. FrameDevice stays null without a device, and the drawing
// helpers test it. LastTexture goes back to -1 because whatever was bound between frames is
// unknown, so the first valid texture is bound anew.
void TParticlesystem::BeginFrame() {
  FrameDevice = TheEngine ? TheEngine->Device : nullptr;
  LastTexture = -1;
  if (!FrameDevice) return;
  // The capture has to come before the drawing block is applied, or it would store the particles'
  // own states as the ones to bring back.
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();
  // Particles overlap and are blended in no sorted order. If they wrote depth, a near one drawn
  // first would cut out those behind it.
  FrameDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

// Closes what BeginFrame opened. Depth writing is left on whatever it was before, and clearing
// FrameDevice makes later draw calls do nothing until the next frame.
void TParticlesystem::EndFrame() {
  if (!FrameDevice) return;
  if (SavedStates) SavedStates->Apply();
  FrameDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  FrameDevice = nullptr;
}

// Binds a texture only when the index changes, so a system whose particles share one picture binds
// it once a frame. An index that names no texture binds none. Code that sets the device's texture
// directly bypasses LastTexture and should do so after its last quad.
void TParticlesystem::SetFrameTexture(int32_t Index) {
  if (Index == LastTexture || !FrameDevice) return;
  LastTexture = Index;
  TEngine& e = *TheEngine;
  FrameDevice->SetTexture(0, IsValidIndex(e.Textures, Index) ? e.Textures[std::size_t(Index)]->Texture
                                                              : nullptr);
}

int32_t TParticlesystem::DrawQuad() {
  if (!FrameDevice) return 0;
  // An attached effect draws the quad unless pass flag 32 is set; when it draws nothing, the plain
  // quad is used instead.
  if (!Effects.empty() && !(TheEngine->PassFlags & 32) && RenderEffect(FrameDevice)) return 4;
  return TD3DImage::DrawQuad(FrameDevice);
}

// Needs a FrameDevice. Returns the view matrix it replaced: the caller transforms its points with
// it and must set it back afterwards, or everything drawn later would lose the camera. The world
// matrix stays at identity.
D3DMATRIX TParticlesystem::EnterViewSpace() {
  D3DMATRIX view{};
  FrameDevice->GetTransform(D3DTS_VIEW, &view);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  FrameDevice->SetTransform(D3DTS_VIEW, &identity);
  FrameDevice->SetTransform(D3DTS_WORLD, &identity);
  return view;
}

// Treats each particle's position as a world position, unlike DrawWorldQuads, which adds the
// emitter's. The centre is taken into view space and the corners are offset there along x and y,
// so the quads face the camera without any rotation. A null Diffuse asks BillboardColour for each
// particle.
int32_t TParticlesystem::DrawBillboards(const D3DCOLOR* Diffuse, D3DCOLOR Specular) {
  if (!FrameDevice) return 0;
  const D3DMATRIX view = EnterViewSpace();
  int32_t drawn = 0;
  for (const TParticle& p : Particles) {
    const D3DXVECTOR3 c = toView(p.Position, view);
    const D3DXVECTOR2 half = BillboardHalfSize(p);
    const float w = half.x, h = half.y;
    const D3DCOLOR diffuse = Diffuse ? *Diffuse : BillboardColour(p);
    // The shared quad is rewritten for each particle, in the strip order of SetDefaults. Its
    // earlier contents are gone after a billboard frame.
    QuadColoured[0] = MakeVertexColorTex(c.x - w, c.y + h, c.z, diffuse, Specular, 0, 0);
    QuadColoured[1] = MakeVertexColorTex(c.x + w, c.y + h, c.z, diffuse, Specular, 1, 0);
    QuadColoured[2] = MakeVertexColorTex(c.x - w, c.y - h, c.z, diffuse, Specular, 0, 1);
    QuadColoured[3] = MakeVertexColorTex(c.x + w, c.y - h, c.z, diffuse, Specular, 1, 1);
    SetFrameTexture(p.Texture);
    drawn += DrawQuad();
  }
  FrameDevice->SetTransform(D3DTS_VIEW, &view);
  return drawn;
}

// At is a world position, and Sx and Sy are full sizes: the unit quad reaches half of each to both
// sides, so Sx = 2 covers At.x - 1 to At.x + 1. A null Turn makes the quad face the camera about
// the vertical axis only. The object's World matrix is overwritten by each call.
int32_t TParticlesystem::DrawWorldQuad(const D3DVECTOR& At, float Sx, float Sy, D3DCOLOR Colour,
                                       const D3DMATERIAL9& ParticleMaterial,
                                       const D3DVECTOR* Turn) {
  if (!FrameDevice) return 0;
  // A lit quad takes its colour from the material, an unlit one from its vertices, so callers pass
  // both.
  if (Lit) {
    FrameDevice->SetMaterial(&ParticleMaterial);
  } else {
    for (TVertexColorTex& v : QuadColoured) v.Diffuse = Colour;
  }
  float pitch = 0, yaw = 0, roll = 0;
  if (Turn) {
    pitch = Turn->x;
    yaw = Turn->y;
    roll = Turn->z;
  } else {
    yaw = faceCameraYaw(At);
  }
  D3DXMATRIX s, r, sr;
  D3DXMatrixScaling(&s, Sx, Sy, 1);
  D3DXMatrixRotationYawPitchRoll(&r, yaw, pitch, roll);
  // Scaling comes first, so the size applies along the quad's own axes; the other order would skew
  // a turned quad. The position is then written straight into the fourth row.
  D3DXMatrixMultiply(&sr, &s, &r);
  World = sr;
  World._41 = At.x;
  World._42 = At.y;
  World._43 = At.z;
  FrameDevice->SetTransform(D3DTS_WORLD, &World);
  return DrawQuad();
}

void TParticlesystem::PlayParticleSound(int32_t Index, bool Restart) {
  if (Index < 0) return;  // not loaded
  if (ParticleSoundPlayer)
    ParticleSoundPlayer(Index, Restart);
  else if (TheEngine)
    TheEngine->PlaySound(Index, Restart, false, 0);
}

void TParticlesystem::SetParticleColour(D3DCOLOR AColour) {
  // SetColor keeps the packed alpha as transparency. Colour.a is written after it, so that
  // particle colours can use the alpha directly: 0x80 gives 128 / 255, about 0.5.
  SetColor(AColour);
  Colour.a = float(AColour >> 24) / 255.0f;
}

// Particle positions are offsets from the emitter here, so the whole cloud follows when the
// emitter moves. OwnTextures binds each particle's texture instead of the system's for all.
int32_t TParticlesystem::DrawWorldQuads(const D3DVECTOR* Turn, float ScaleX, float ScaleY,
                                        bool OwnTextures) {
  SetFrameTexture(Texture);
  int32_t drawn = 0;
  for (const TParticle& p : Particles) {
    if (OwnTextures) SetFrameTexture(p.Texture);
    drawn += DrawWorldQuad(VecAdd(Position, p.Position), p.Size.x * ScaleX, p.Size.y * ScaleY,
                           p.Color, p.Material, Turn);
  }
  return drawn;
}

// The fixed order of a frame: the emitter moves first, then the particles are drawn as the
// previous step left them, and only then stepped. The callback also runs without a device, so it
// must test FrameDevice before using it directly.
template <class DrawFn>
int32_t TParticlesystem::DrawFrame(DrawFn DrawParticles) {
  const bool advancing = Advancing();
  if (advancing) Update();
  BeginFrame();
  const int32_t drawn = DrawParticles();
  if (advancing) UpdateParticles();
  EndFrame();
  return drawn;
}

int32_t TParticlesystem::RenderBillboards(const D3DCOLOR* Diffuse, D3DCOLOR Specular) {
  // The test comes before the frame, so a system without its picture is neither moved nor drawn,
  // just marked as done.
  if (TextureMissing()) return 0;
  return DrawFrame([&] { return DrawBillboards(Diffuse, Specular); });
}

// Does not look for a missing texture itself; the caller does that first.
int32_t TParticlesystem::RenderWorldQuads(const D3DVECTOR* Turn) {
  return DrawFrame([&] { return DrawWorldQuads(Turn, 1, 1, false); });
}

// ---- Snow, rain, flies

TParticleSnow::TParticleSnow(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                             float AExtent, float AGroundLevel, int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture), Extent(AExtent), GroundLevel(AGroundLevel) {
  // InitParticle gives the flakes no colour, so the alpha test of UpdateParticle must not apply to
  // them. They are drawn in one fixed colour.
  ColouredParticles = false;
  InitAll();
}

void TParticleSnow::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  // Starts at the emitter's height in a square of side Extent around it: an Extent of 10 gives
  // offsets from -5 to just under 5. The result is a world position, as DrawBillboards expects.
  p.Position = VecAdd(Position, D3DXVECTOR3((R() - 0.5f) * Extent, 0, (R() - 0.5f) * Extent));
  p.Size = D3DXVECTOR2(0.02f, 0.02f);
  // Falls at a speed between 1 and 2. Only y is set here; x and z keep what they had.
  p.Velocity.y = R() - 2.0f;
  p.Acceleration = D3DXVECTOR3();
  p.Age = 0;
  p.Texture = Texture;
}

bool TParticleSnow::ParticleRule(int32_t Index) {
  if (Particles[std::size_t(Index)].Position.y < GroundLevel) return !KillParticle(Index);
  return true;
}

// The flakes, drops and flies: white, a little transparent, in view space.
const D3DCOLOR FlakeColour = 0xE0FFFFFF;

int32_t TParticleSnow::Render() { return RenderBillboards(&FlakeColour, 0xFF000000); }

TParticleRain::TParticleRain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                             float AExtent, float AGroundLevel, int32_t ATexture)
    : TParticleSnow(ATag, APosition, ACount, AExtent, AGroundLevel, ATexture) {
  // The snow constructor has already filled the particles, but with the snow's InitParticle, so
  // they are started again with the rain's size and speed.
  InitAll();
}

void TParticleRain::InitParticle(int32_t Index) {
  TParticleSnow::InitParticle(Index);
  TParticle& p = Particles[std::size_t(Index)];
  p.Size = D3DXVECTOR2(0.01f, 0.01f);
  // Either -4 or -5, replacing the slower fall the snow part has just set.
  p.Velocity.y = -4.0f - float(Random(2));
}

TParticleMosquito::TParticleMosquito(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                     float AExtent, float AHeight, int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture), Extent(AExtent), Height(AHeight) {
  // As with snow, InitParticle sets no colour, so the alpha test is off.
  ColouredParticles = false;
  InitAll();
}

void TParticleMosquito::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Position = VecAdd(Position, D3DXVECTOR3((R() - 0.5f) * Extent, (R() - 0.5f) * Height,
                                            (R() - 0.5f) * Extent));
  p.Size = D3DXVECTOR2(0.02f, 0.02f);
  p.Age = 0;
  p.Texture = Texture;
}

bool TParticleMosquito::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const float buzz = 0.1f * Extent;
  const float dx = float(1 - Random(2)) * buzz;
  const float dy = float(1 - Random(2)) * buzz;
  const float dz = float(1 - Random(2)) * buzz;
  p.Position += D3DXVECTOR3(dx, dy, dz);
  const float hx = p.Position.x - Position.x, hz = p.Position.z - Position.z;
  // The cylinder's surface belongs to it; a fly that left it starts again in any mode.
  if (std::sqrt(hx * hx + hz * hz) > Extent || p.Position.y < Position.y ||
      p.Position.y > Position.y + Height)
    InitParticle(Index);
  return true;
}

int32_t TParticleMosquito::Render() { return RenderBillboards(&FlakeColour, 0xFF000000); }

// ---- Fire and smoke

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
  SetParticleColour(AColour);
  InitAll();
}

// The glow texture is a reference of its own, held outside the animations, so it is given back
// here. The flame texture goes with the animation that holds it.
TParticleFire::~TParticleFire() {
  if (GlowTexture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, GlowTexture);
}

void TParticleFire::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Age = 0;
  p.Texture = Texture;
  // An offset from the emitter within a square of half side Spread, not a world position: the fire
  // is drawn by DrawWorldQuads, which adds the emitter's place.
  p.Position = D3DXVECTOR3(2 * R() * Spread - Spread, 0, 2 * R() * Spread - Spread);
  p.Radius = std::sqrt(p.Position.x * p.Position.x + p.Position.z * p.Position.z);
  p.Size = D3DXVECTOR2(FlameSize, FlameSize);
  // Black, which adds nothing when blended additively, but with an alpha above 0, so the first
  // update does not take the particle for an ended one. The rule sets the real colour after the
  // first step.
  p.Color = 0xC8000000;
  p.Velocity = D3DXVECTOR3(0.2f * R() - 0.1f, 2 * R(), 0.2f * R() - 0.1f);
  p.Acceleration = D3DXVECTOR3(0.4f * R() - 0.2f, R() + 1.0f, 0.4f * R() - 0.2f);
}

// Gives the flame its shape from the share t of Height that the particle has climbed: flame colour
// up to the half, bluish smoke above it. Alpha stays at 1 throughout, so height ends a particle
// here, not its colour.
bool TParticleFire::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const int32_t n = int32_t(Particles.size());
  p.Radius = std::sqrt(p.Position.x * p.Position.x + p.Position.z * p.Position.z);
  if (p.Position.y < 0) p.Position.y = 0;  // never below the emitter
  // A flame without height is all smoke and ends as soon as it rises.
  const float t = Height > 0 ? std::clamp(p.Position.y / Height, 0.0f, 1.0f) : 1.0f;
  if (t > 0.5f) {
    // Smoke is twice as tall as it is wide and fades to black toward the top. At t = 0.6 the
    // factor 0.82 scales the size and the colour is 0.08, 0.16, 0.24.
    const float s = (1 - 0.3f * t) * FlameSize;
    p.Size = D3DXVECTOR2(s, 2 * s);
    p.Color = pack(0.2f * (1 - t), 0.4f * (1 - t), 0.6f * (1 - t), 1);
  } else {
    // Flames away from the middle are slimmer: at a radius equal to Spread the width is down to
    // 0.8. Without a spread there is no radius to compare with.
    const float narrowing = Spread > 0 ? 1 - 0.2f * p.Radius / Spread : 1.0f;
    p.Size = D3DXVECTOR2((1 - t) * FlameSize * narrowing, FlameSize);
    // Dims the fire's colour slightly with height, from 1 at the bottom to 0.875 at t = 0.5.
    const float k = 1 - t / 4;
    p.Color = pack(k * Colour.r, k * Colour.g, k * Colour.b, 1);
  }
  // The first half of the particles ends at half the height, the rest at the top.
  if ((2 * Index < n && p.Position.y > Height / 2) || p.Position.y > Height)
    return !KillParticle(Index);
  return true;
}

int32_t TParticleFire::Render() {
  if (TextureMissing()) return 0;
  return DrawFrame([&] {
    int32_t drawn = DrawWorldQuads(nullptr, SizeFactor.x, SizeFactor.y, true);
    if (GlowTexture >= 0) {
      // Flickers at each draw: red 220 to 249, green 150 to 179, blue 50, alpha 255. The parts can
      // be added because none reaches 256 and spills into its neighbour.
      const D3DCOLOR glow = 0xFF000000 + DWORD(220 + Random(30)) * 65536 +
                            DWORD(150 + Random(30)) * 256 + 50;
      const float s = 0.8f + 0.2f * R();
      SetFrameTexture(GlowTexture);
      // The glow stands at the emitter itself, drawn after the flames and between 0.8 and 1 in
      // size.
      drawn += DrawWorldQuad(Position, s, s, glow, MaterialFromColor(glow), nullptr);
    }
    return drawn;
  });
}

TParticleSmoke::TParticleSmoke(int32_t ATag, const D3DVECTOR& APosition,
                               const D3DVECTOR& ADirection, int32_t ACount, float AExtent,
                               float AParticleSize, int32_t ATexture, bool ADark)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      Extent(AExtent),
      ParticleSize(AParticleSize),
      Dark(false) {
  // The direction is stored in VelocityScale, where InitParticle reads it. SetVelocityScale
  // therefore replaces the direction and need not be given a unit vector; a longer one makes
  // faster smoke.
  VelocityScale = unitVector(ADirection);
  InitAll();
  Dark = ADark;
}

void TParticleSmoke::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  // A world position, so puffs already on their way stay behind when the emitter moves.
  p.Position = Position;
  p.Size = D3DXVECTOR2(ParticleSize, ParticleSize);
  // For a direction straight up, the speed is between 0.05 and 0.1. The sideways parts are slower,
  // 0.02 to 0.045 times their share of the direction.
  p.Velocity = D3DXVECTOR3((R() / 40 + 0.02f) * VelocityScale.x, (R() / 20 + 0.05f) * VelocityScale.y,
                           (R() / 40 + 0.02f) * VelocityScale.z);
  p.Acceleration = D3DXVECTOR3();
  p.Texture = Texture;
  p.Color = 0xC8505050;
  p.Age = 0;
}

bool TParticleSmoke::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const int32_t n = int32_t(Particles.size());
  p.Radius = VecLength(VecSub(p.Position, Position));
  // Without an extent a puff is gone at once.
  const float share = Extent > 0 ? p.Radius / Extent : 1.0f;
  // Just the later part of the list shrinks, the rest keeps its size. Half way out the factor is 1
  // - 0.8 * 0.5 = 0.6.
  if (2 * Index > n) {
    const float s = (1 - 0.8f * share) * ParticleSize;
    p.Size = D3DXVECTOR2(s, s);
  }
  // Keeps the grey and replaces the alpha, which falls from 0.8 at the emitter to 0 at Extent.
  // Beyond that pack clamps it to 0, and the next update ends the puff.
  p.Color = (p.Color & 0x00FFFFFF) | (pack(0, 0, 0, 0.8f * (1 - share)) & 0xFF000000);
  if (p.Size.y <= 0) return !KillParticle(Index);
  return true;
}

int32_t TParticleSmoke::Render() {
  if (TextureMissing()) return 0;
  if (Advancing()) {
    Update();
    UpdateParticles();  // smoke moves before it is drawn
  }
  BeginFrame();
  if (Dark && FrameDevice) {
    // Set after BeginFrame, so that the drawing block does not overwrite them. A source factor of
    // 0 and an inverted source colour for the background leave background * (1 - source): the
    // smoke darkens instead of adding light. A source of 0.3 keeps 70 percent.
    FrameDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    FrameDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
  }
  int32_t drawn = 0;
  if (FrameDevice) {
    const D3DMATRIX view = EnterViewSpace();
    // A standing quad: the particle is the middle of its lower edge.
    for (const TParticle& p : Particles) {
      const D3DXVECTOR3 c = toView(p.Position, view);
      const float w = p.Size.x, h = p.Size.y;
      // This strip runs bottom left, top left, bottom right, top right, unlike the one in
      // DrawBillboards, so the texture coordinates differ with it. The height reaches 2 * h above
      // the particle.
      QuadColoured[0] = MakeVertexColorTex(c.x - w, c.y, c.z, p.Color, 0, 0, 1);
      QuadColoured[1] = MakeVertexColorTex(c.x - w, c.y + 2 * h, c.z, p.Color, 0, 0, 0);
      QuadColoured[2] = MakeVertexColorTex(c.x + w, c.y, c.z, p.Color, 0, 1, 1);
      QuadColoured[3] = MakeVertexColorTex(c.x + w, c.y + 2 * h, c.z, p.Color, 0, 1, 0);
      SetFrameTexture(p.Texture);
      drawn += DrawQuad();
    }
    FrameDevice->SetTransform(D3DTS_VIEW, &view);
  }
  EndFrame();
  return drawn;
}

// ---- Fog and beam

int32_t TParticleFog::CountFor(float Extent, float Height, bool Flat) {
  // Static, because it is called in the base initialiser, before any member of the fog has a
  // value. An Extent of 10 and a Height of 3 give 13 + 10 = 23 particles, or 18 when flat; large
  // fogs stop at 50.
  return std::min(50, nearest(Extent + Height) + (Flat ? 5 : 10));
}

TParticleFog::TParticleFog(int32_t ATag, const D3DVECTOR& APosition, float AExtent,
                           float AHeight, int32_t ATexture, D3DCOLOR AColour, bool AFlat)
    : TParticlesystem(ATag, APosition, CountFor(AExtent, AHeight, AFlat), ATexture),
      Extent(AExtent),
      Height(AHeight),
      Flat(AFlat),
      FlatRotation(float(M_PI) / 2, 0, 0) {
  // Runs again because the base constructor could not reach this class's version, which turns the
  // billboard off for a flat fog. It has to stand before the colour is set, as it resets Colour to
  // white.
  SetDefaults();
  SetParticleColour(AColour);
  WorldBox = MakeBox(APosition.x - AExtent, APosition.x + AExtent, APosition.y,
                     APosition.y + AHeight, APosition.z - AExtent, APosition.z + AExtent);
  SetMaterial(MaterialRGBA(Colour.r, Colour.g, Colour.b, Colour.a));
  InitAll();
}

void TParticleFog::SetDefaults() {
  TParticlesystem::SetDefaults();
  if (Flat) Billboard = false;
}

// A parabola over the height: 0 at the bottom and the top, 1 in the middle. With a Height of 4, Y
// = 1 gives d = -1 and 1 - 4 / 16 = 0.75. Outside the fog it is negative, which ParticleRule takes
// as the end.
float TParticleFog::Fade(float Y) const {
  if (Height <= 0) return 0;
  const float d = Y - Height / 2;
  return 1 - 4 * d * d / (Height * Height);
}

void TParticleFog::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  if (Flat) {
    // A size between one and two fifths of Extent. The place is drawn from Extent less that size,
    // so that the sheet does not reach out of the square: for Extent 10 and s = 2 the centre stays
    // within 4 of the middle.
    const float s = (R() + 1) * Extent / 5;
    p.Size = D3DXVECTOR2(s, s);
    p.Position.x = (R() - 0.5f) * (Extent - s);
    p.Position.z = (R() - 0.5f) * (Extent - s);
    p.Velocity = D3DXVECTOR3(0.1f * R() - 0.05f, 0.005f * R() + 0.005f, 0.1f * R() - 0.05f);
    p.Acceleration = D3DXVECTOR3(0, 0.005f * R(), 0);
  } else {
    const float f = R() + 1;
    p.Size = D3DXVECTOR2(5 * f, 8 * f * Height);
    p.Position.x = (R() - 0.5f) * Extent;
    p.Position.z = (R() - 0.5f) * Extent;
    p.Velocity = D3DXVECTOR3(0, R() / 100 + 0.05f, 0);
    p.Acceleration = D3DXVECTOR3(0.1f, 0.5f, 0.1f);
  }
  // A little above the bottom, where the fade is not 0, so that the particle lives to rise
  // through the fog (at the bottom its colour would end it before it moved).
  p.Position.y = 0.05f * Height;
  // At 5 percent of the height this is 1 - 4 * 0.45 * 0.45 = 0.19. The same factor dims the colour
  // and sets the alpha.
  const float a = Fade(p.Position.y);
  p.Color = pack(a * Colour.r, a * Colour.g, a * Colour.b, a);
  p.Material = MaterialFromColor(p.Color);
  p.Radius = VecLength(p.Position);
  p.Age = 0;
  p.Texture = Texture;
}

// The lift comes after InitParticle, so a lifted particle still has the colour of the bottom until
// the first ParticleRule works out its fade.
void TParticleFog::InitAll() {
  for (int32_t i = 0; i < int32_t(Particles.size()); ++i) {
    InitParticle(i);
    // The first particles spread over the whole height; later ones start at the bottom.
    if (Flat) Particles[std::size_t(i)].Position.y += R() * Height;
    Particles[std::size_t(i)].Age = 0;
  }
}

bool TParticleFog::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const float a = Fade(p.Position.y);
  if (a <= 0)
    p.Color = 0;  // ends at the next update
  else
    p.Color = pack(a * Colour.r, a * Colour.g, a * Colour.b, a);
  // The material is refreshed only for a lit fog; an unlit one is drawn from Color.
  if (Lit) p.Material = MaterialFromColor(p.Color);
  if (p.Position.y >= Height) return !KillParticle(Index);
  return true;
}

int32_t TParticleFog::Render() {
  // A fog without height has no fade to show.
  if (Height <= 0) Done = true;
  if (Done || TextureMissing()) return 0;
  // The flat fog passes a fixed pitch of a quarter turn, which lays its quads level. The other
  // kind passes null and faces the camera.
  return RenderWorldQuads(Flat ? &FlatRotation : nullptr);
}

// A Width of 1 and a Length of 4 give 5 + 20 = 25 particles, at most 50. Static for the same
// reason as the fog's: it runs before the members exist.
int32_t TParticleBeam::CountFor(float Width, float Length) {
  return std::min(50, nearest(Width + Length) + 20);
}

TParticleBeam::TParticleBeam(int32_t ATag, const D3DVECTOR& APosition, float AWidth,
                             float ALength, int32_t ATexture, D3DCOLOR AColour)
    : TParticlesystem(ATag, APosition, CountFor(AWidth, ALength), ATexture),
      Width(AWidth),
      Length(ALength),
      RandomColors(AColour == 0) {
  SetDefaults();
  // Colour 0 asks for random colours. The near-white used instead still serves the material and
  // the particles' first colour, until ParticleRule draws new ones.
  SetParticleColour(RandomColors ? 0xFFF0F0F0 : AColour);
  WorldBox = MakeBox(APosition.x - AWidth, APosition.x + AWidth, APosition.y,
                     APosition.y + ALength, APosition.z - AWidth, APosition.z + AWidth);
  SetMaterial(MaterialRGBA(Colour.r, Colour.g, Colour.b, Colour.a));
  InitAll();
}

void TParticleBeam::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const float f = (R() + 1) / 2;
  p.Size = D3DXVECTOR2(f * Width, f * Length);
  p.Position.x = (R() - 0.5f) * Width;
  // Quads are centred, so this puts the upper edge at the emitter's height, and the quad rises
  // into the beam from below.
  p.Position.y = -p.Size.y / 2;
  p.Position.z = (R() - 0.5f) * Width;
  p.Radius = VecLength(p.Position);
  p.Velocity.y = R() / 100 + 0.05f;
  p.Acceleration = D3DXVECTOR3(0, Length / 20, 0);
  // Below the emitter the value exceeds 1: with Length 4 and y = -1 it is 1.25, and pack clamps
  // the alpha to full.
  const float a = Length > 0 ? std::max(0.0f, 1 - p.Position.y / Length) : 0.0f;
  p.Color = pack(a * Colour.r, a * Colour.g, a * Colour.b, a);
  p.Material = MaterialFromColor(p.Color);
  p.Age = 0;
  p.Texture = Texture;
}

void TParticleBeam::InitAll() {
  for (int32_t i = 0; i < int32_t(Particles.size()); ++i) {
    InitParticle(i);
    // Spreads the first particles along the beam, so that it stands at full length at once. Later
    // ones start at the bottom.
    Particles[std::size_t(i)].Position.y += R() * Length;
    Particles[std::size_t(i)].Age = 0;
  }
}

// The colour fades evenly with height and reaches 0 at Length, where alpha 0 ends the particle at
// its next update. A beam without length ends its particles in the same way.
bool TParticleBeam::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const float a = Length > 0 ? 1 - p.Position.y / Length : 0.0f;
  if (a <= 0)
    p.Color = 0;  // ends at the next update
  else if (RandomColors)
    p.Color = pack(R() * a, R() * a, R() * a, a);
  else
    p.Color = pack(a * Colour.r, a * Colour.g, a * Colour.b, a);
  if (Lit) p.Material = MaterialFromColor(p.Color);
  return true;
}

// Count is the number at construction, not the number still alive, so the share stays the same
// while a dying beam loses particles. With 25 particles each is drawn at 6 / 25 = 0.24 of its
// colour; up to 6 are drawn in full.
float TParticleBeam::Share() const { return Count > 6 ? 6.0f / float(Count) : 1.0f; }

int32_t TParticleBeam::Render() {
  if (TextureMissing()) return 0;
  // Each quad spans most of the column's width and half to all of its length, so about half the
  // particles overlap at any point of the shaft: drawn additively at their full colour they sum
  // to flat white and hide what stands behind. Each is drawn with its share of the colour (the
  // particle keeps its own): the overlapping quads, each soft towards its edges, then add up to
  // about the beam colour at the shaft's core, fading upward, and the board shows through; as
  // the particles of a dying beam go, it fades.
  const float share = Share();
  const auto scaled = [share](D3DCOLORVALUE c) { return D3DCOLORVALUE{c.r * share, c.g * share, c.b * share, c.a}; };
  const auto channel = [](D3DCOLOR c, int shift) { return float(c >> shift & 0xFF) / 255; };
  return DrawFrame([&] {
    SetFrameTexture(Texture);
    int32_t drawn = 0;
    for (const TParticle& p : Particles) {
      const D3DCOLOR colour = pack(share * channel(p.Color, 16), share * channel(p.Color, 8),
                                   share * channel(p.Color, 0), channel(p.Color, 24));
      // A copy, so that the particle keeps its own material. Scaling the original would darken it
      // again at each frame.
      D3DMATERIAL9 material = p.Material;
      material.Diffuse = scaled(material.Diffuse);
      material.Ambient = scaled(material.Ambient);
      material.Specular = scaled(material.Specular);
      drawn += DrawWorldQuad(VecAdd(Position, p.Position), p.Size.x, p.Size.y, colour, material, nullptr);
    }
    return drawn;
  });
}

// ---- Magic sparkles

TParticleMagic::TParticleMagic(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                               float AWidth, float AHeight, int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      Width(AWidth),
      Height(AHeight),
      Colors{0xFF0000FF, 0xFFFF00FF, 0xFFFF0000, 0xFF00FF00, 0xFFFF00FF} {
  InitAll();  // the cycle is in place: every particle has one of its colours from the start
}

// Rounding 4 * R() gives 0 to 4, with the two ends at half the chance of the others: index 0 needs
// a draw up to 0.125, index 1 one from there to 0.375.
D3DCOLOR TParticleMagic::CycleColour() const { return Colors[nearest(4 * R())]; }

void TParticleMagic::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  const D3DXVECTOR3 offset((R() - 0.5f) * Width, R() * Height, (R() - 0.5f) * Width);
  p.Position = VecAdd(Position, offset);
  // The distance from the vertical axis only; height does not count.
  p.Radius = std::sqrt(offset.x * offset.x + offset.z * offset.z);
  p.Size = D3DXVECTOR2(0.2f, 0.2f);
  p.Velocity = D3DXVECTOR3();
  p.Acceleration = D3DXVECTOR3();
  p.Color = CycleColour();
  p.Texture = Texture;
  p.Age = 0;
}

// Picks a new colour at each step. The sparkles start without speed, so it is mainly a moving
// emitter that takes them out of the box, which is measured from its current place.
bool TParticleMagic::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Color = CycleColour();
  if (p.Position.y > Position.y + Height) {
    InitParticle(Index);  // lifted out of the box: starts again in every mode
  } else if (p.Position.y < Position.y) {
    // Left below a rising emitter: kicked up after it.
    p.Position.y = Position.y;
    // An upward speed between 3 and 5. Nothing slows it down, so the sparkle rises until it leaves
    // the box at the top and starts again.
    p.Velocity.y = 5 - 2 * R();
  }
  return true;
}

// Both half sizes are drawn separately, from 0 up to the particle's size, so a sparkle changes its
// shape as well as its size.
D3DXVECTOR2 TParticleMagic::BillboardHalfSize(const TParticle& P) {
  const float a = R(), b = R();  // the size flickers every frame
  return D3DXVECTOR2(a * P.Size.x, b * P.Size.y);
}

int32_t TParticleMagic::Render() {
  if (TextureMissing()) return 0;
  return DrawFrame([&] {
    const int32_t drawn = DrawBillboards(nullptr, 0xFFFFFFFF);
    // Leaves no texture bound. LastTexture is not told, which is harmless after the last quad
    // because BeginFrame resets it.
    if (FrameDevice) FrameDevice->SetTexture(0, nullptr);
    return drawn;
  });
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
  SetParticleColour(AColour);
  Billboard = true;
  SetBlendMode(ABlendMode);  // rebuilds the state blocks
  InitAll();
}

void TParticleCloud::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  // Starts in a small block next to the emitter, 0 to 0.2 of the box along each axis, as an offset
  // from the emitter.
  p.Position = D3DXVECTOR3(0.2f * R() * BoxWidth, 0.2f * R() * BoxHeight, 0.2f * R() * BoxWidth);
  p.Radius = VecLength(p.Position);
  p.Size = D3DXVECTOR2(SizeX, SizeY);
  p.Velocity = D3DXVECTOR3(R() - 0.5f, 0.9f * R() + 0.1f, R() - 0.5f) * Speed;
  p.Acceleration = D3DXVECTOR3();
  p.Age = 0;
  // Each channel scaled by its own factor 0.7..1.0 of the cloud colour (blue too, so a yellow
  // or black cloud keeps its hue).
  p.Color = pack((0.3f * R() + 0.7f) * Colour.r, (0.3f * R() + 0.7f) * Colour.g,
                 (0.3f * R() + 0.7f) * Colour.b, 1);
  p.Texture = Texture;
}

bool TParticleCloud::UpdateParticle(int32_t Index) {
  // Must be left at once on false: the particle has been erased, and Index may already lie past
  // the end of the list.
  if (!TParticlesystem::UpdateParticle(Index)) return false;
  TParticle& p = Particles[std::size_t(Index)];
  // Put back on a wall it crossed, moving away from it.
  auto bounce = [](float& at, float& velocity, float limit) {
    if (at > limit) {
      at = limit;
      velocity = -velocity;
    } else if (at < -limit) {
      at = -limit;
      velocity = -velocity;
    }
  };
  // The walls stand at plus and minus each measure, so the box is 2 * BoxWidth wide and 2 *
  // BoxHeight high around the emitter.
  bounce(p.Position.y, p.Velocity.y, BoxHeight);
  bounce(p.Position.x, p.Velocity.x, BoxWidth);
  bounce(p.Position.z, p.Velocity.z, BoxWidth);
  p.Radius = VecLength(p.Position);
  // A box without width or height has no room: size 0 and alpha 0, so the particle ends.
  const float byWidth = BoxWidth > 0 ? p.Radius / BoxWidth : 0.0f;
  // The size grows with the distance from the emitter and replaces the one from InitParticle. At
  // half of BoxWidth it equals SizeX by SizeY, which Render then halves.
  p.Size = D3DXVECTOR2(2 * SizeX * byWidth, 2 * SizeY * byWidth);
  // The nearer limit decides the fade. With BoxWidth 2, BoxHeight 1 and a radius of 0.5 the shares
  // are 0.25 and 0.5, so alpha is 0.5. At alpha 0 the next update ends the particle.
  const float share = BoxWidth > 0 && BoxHeight > 0 ? std::max(byWidth, p.Radius / BoxHeight) : 1.0f;
  const float alpha = std::max(0.0f, 1 - share);
  p.Color = (p.Color & 0x00FFFFFF) | (pack(0, 0, 0, alpha) & 0xFF000000);
  return true;
}

int32_t TParticleCloud::Render() {
  if (TextureMissing()) return 0;
  return DrawFrame([&] {
    const int32_t drawn = DrawWorldQuads(nullptr, 0.5f, 0.5f, false);
    if (FrameDevice) FrameDevice->SetTexture(0, nullptr);
    return drawn;
  });
}

TParticleMagicCloud::TParticleMagicCloud(int32_t ATag, const D3DVECTOR& APosition,
                                         int32_t ACount, float ABoxWidth, float ABoxHeight,
                                         float ASizeX, float ASizeY, float ASpeed,
                                         int32_t ATexture, D3DCOLOR AColour, uint8_t ABlendMode)
    : TParticleCloud(ATag, APosition, ACount, ABoxWidth, ABoxHeight, ASizeX, ASizeY, ASpeed,
                     ATexture, AColour, ABlendMode) {
  // The cloud's constructor could only run the cloud's InitParticle, so the particles are started
  // again to receive their fall.
  InitAll();  // with the throw of this kind
}

void TParticleMagicCloud::InitParticle(int32_t Index) {
  TParticleCloud::InitParticle(Index);
  TParticle& p = Particles[std::size_t(Index)];
  // A fifth of the upward speed per unit of time, so that each particle stops rising after 5 units
  // whatever its speed: 2 upward gives -0.4. It needs the velocity the cloud part has just set.
  p.Acceleration = D3DXVECTOR3(0, -p.Velocity.y / 5, 0);  // the throw turns into a fall
}

bool TParticleMagicCloud::UpdateParticle(int32_t Index) {
  if (!TParticleCloud::UpdateParticle(Index)) return false;
  TParticle& p = Particles[std::size_t(Index)];
  // A new brightness of 0.2 to 1 for each channel at each step. The alpha of 1 replaces the
  // cloud's fade, so a particle ends by sinking below the emitter instead.
  p.Color = pack((0.8f * R() + 0.2f) * Colour.r, (0.8f * R() + 0.2f) * Colour.g,
                 (0.8f * R() + 0.2f) * Colour.b, 1);
  if (p.Position.y < 0) return !KillParticle(Index);
  return true;
}

TParticleFireBall::TParticleFireBall(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                     float ABoxWidth, float ABoxHeight, float ASizeX,
                                     float ASizeY, float ASpeed, int32_t ATexture,
                                     D3DCOLOR AColour, uint8_t ABlendMode)
    : TParticleCloud(ATag, APosition, ACount, ABoxWidth, ABoxHeight, ASizeX, ASizeY, ASpeed,
                     ATexture, AColour, ABlendMode) {
  // Started again for the same reason as the magic cloud, with this kind's velocities.
  InitAll();  // flying out in all directions
}

void TParticleFireBall::InitParticle(int32_t Index) {
  TParticleCloud::InitParticle(Index);
  TParticle& p = Particles[std::size_t(Index)];
  p.Size = D3DXVECTOR2(SizeX, SizeY);
  // Replaces the cloud's upward throw: each axis gets up to half of Speed in either direction, and
  // a random acceleration that stays with the particle.
  p.Velocity = D3DXVECTOR3(R() - 0.5f, R() - 0.5f, R() - 0.5f) * Speed;
  p.Acceleration = D3DXVECTOR3(R() - 0.5f, R() - 0.5f, R() - 0.5f);
}

bool TParticleFireBall::UpdateParticle(int32_t Index) {
  if (!TParticleCloud::UpdateParticle(Index)) return false;
  TParticle& p = Particles[std::size_t(Index)];
  const float d = p.Radius;
  const float byHeight = BoxHeight > 0 ? d / BoxHeight : 0.0f;
  p.Color = pack(Colour.r * byHeight, Colour.g * byHeight, Colour.b * byHeight, 1);
  // Replaces the size from the cloud's step, growing with the distance relative to BoxHeight
  // instead of BoxWidth.
  p.Size = D3DXVECTOR2(SizeX * byHeight, SizeY * byHeight);
  // Drawn anew at each step, so a particle flickers between smoke and flame. The upward velocity
  // set for smoke remains when a later step shows it as flame.
  if (R() < 0.5f) {
    // Smoke: grey 100 at the start, black at MaxAge.
    const float life = MaxAge > 0 ? p.Age / MaxAge : 0.0f;
    // At three quarters of MaxAge the grey is 25. Without a lifetime it stays at 100.
    const DWORD v = DWORD(std::clamp(nearest((1 - life) * 100), 0, 255));
    p.Color = 0xFF000000 | (v << 16) | (v << 8) | v;
    p.Velocity = D3DXVECTOR3(0, 0.5f, 0);
  } else if (d < 0.3f * BoxWidth) {
    // Red and green alike, 200 to 254 out of 255. The bands below are measured against BoxWidth:
    // core up to 0.3, shell up to 0.5, edge beyond.
    const float c = float(nearest(54 * R()) + 200) / 255;
    p.Color = pack(c, c, 0, 1);  // yellow core
  } else if (d < 0.5f * BoxWidth) {
    p.Color = 0xFF000000 | (DWORD(nearest(154 * R() + 100)) << 16);  // red shell
  } else {
    const float c = float(nearest(50 * R())) / 255;
    p.Color = pack(c, c, 0, 1);  // dark edge
  }
  return true;
}

// ---- Sprinkler and fountain

TParticleSprinkler::TParticleSprinkler(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                       uint8_t AVariant)
    : TParticlesystem(ATag, APosition, ACount, -1), Variant(AVariant) {
  // The drops get no colour of their own and are drawn as lines in a fixed one, so the alpha test
  // is off.
  ColouredParticles = false;
  InitAll();
}

void TParticleSprinkler::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Position = Position;
  // Origin is where the drop's line begins. Equal to Position at the start, it gives a line
  // without length instead of one from the place where the drop last ended.
  p.Origin = Position;
  if (Variant <= 2) {
    // Angle is in radians and points the throw around the vertical axis; variants 1 and 2 turn 500
    // times slower than variant 0.
    const float a = Variant == 0 ? Angle : Angle / 500;
    p.Velocity = D3DXVECTOR3(std::sin(a) + 0.1f * R() - 0.05f, 0.5f * R() + 0.5f,
                             std::cos(a) + 0.1f * R() - 0.05f) *
                 0.02f;
  } else {
    p.Velocity = p.Velocity * 0.02f;  // no throw of its own
  }
  p.Acceleration = D3DXVECTOR3(0, -0.00098f, 0);
  p.Age = 0;
}

void TParticleSprinkler::UpdateParticles() {
  // Turned before the particles are stepped, so drops that start again in this step leave in the
  // new direction.
  Angle += 1000 * frameTime();
  TParticlesystem::UpdateParticles();
}

bool TParticleSprinkler::UpdateParticle(int32_t Index) {
  // Has to be stored before the base moves the drop, or the line would have no length.
  Particles[std::size_t(Index)].Origin = Particles[std::size_t(Index)].Position;
  return TParticlesystem::UpdateParticle(Index);
}

bool TParticleSprinkler::ParticleRule(int32_t Index) {
  if (Particles[std::size_t(Index)].Position.y < Position.y) return !KillParticle(Index);
  return true;
}

// Does not ask TextureMissing: the sprinkler has no texture, and the test would finish it at its
// first frame.
int32_t TParticleSprinkler::Render() {
  return DrawFrame([&] {
    int32_t drawn = 0;
    if (!FrameDevice) return drawn;
    const D3DMATRIX view = EnterViewSpace();
    FrameDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    FrameDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    FrameDevice->SetTexture(0, nullptr);
    // The lines go to the device directly instead of through DrawQuad, so the vertex format is set
    // here. It must match the layout of TVertexColorTex.
    FrameDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    // Every drop's line, from where it was to where it is.
    for (const TParticle& p : Particles) {
      const D3DXVECTOR3 a = toView(p.Origin, view), b = toView(p.Position, view);
      const TVertexColorTex line[2] = {MakeVertexColorTex(a.x, a.y, a.z, 0x50FFFFFF, 0xFFFFFFFF, 0, 0),
                                       MakeVertexColorTex(b.x, b.y, b.z, 0x50FFFFFF, 0xFFFFFFFF, 0, 0)};
      if (SUCCEEDED(FrameDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(TVertexColorTex))))
        drawn += 2;
    }
    FrameDevice->SetTransform(D3DTS_VIEW, &view);
    return drawn;
  });
}

TParticleFountain::TParticleFountain(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                     float AHeightOffset, float ARed, float AGreen, float ABlue,
                                     int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture),
      HeightOffset(AHeightOffset),
      TopHeight(APosition.y + AHeightOffset) {
  ColouredParticles = false;
  // Stands before the colour, which it would otherwise reset to white.
  SetDefaults();
  // The channels come in as 0 to 255 and are kept as 0 to 1.
  Colour = D3DCOLORVALUE{ARed / 255, AGreen / 255, ABlue / 255, 1};
  InitAll();
}

void TParticleFountain::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Position = D3DXVECTOR3(Position.x, Position.y + R() * TopHeight, Position.z);
  // Rises at 0.2 or 0.45 while drifting up to 0.2 sideways. The strong downward pull soon turns it
  // into a fall.
  p.Velocity = D3DXVECTOR3(0.4f * R() - 0.2f, float(Random(2)) / 4 + 0.2f, 0.4f * R() - 0.2f);
  p.Acceleration = D3DXVECTOR3(0, -3.5f, 0);
  p.Age = 0;
  const float share = TopHeight != 0 ? (p.Position.y - Position.y) / TopHeight : 0.0f;
  const float s = 0.2f * (1 - share);
  p.Size = D3DXVECTOR2(s, s);
  p.Texture = Texture;
}

bool TParticleFountain::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  // Without a band every drop is at its top and ends.
  const float share = TopHeight != 0 ? (p.Position.y - Position.y) / TopHeight : 1.0f;
  // Drops are largest at the emitter and shrink with height: a share of 0.4 gives 0.15. Above the
  // top the size turns negative, which ends the drop.
  const float s = 0.25f * (1 - share);
  p.Size = D3DXVECTOR2(s, s);
  if (p.Position.y < Position.y || p.Size.y < 0) return !KillParticle(Index);
  return true;
}

D3DCOLOR TParticleFountain::BillboardColour(const TParticle& P) {
  // Each drop flickers between half and full brightness, drawn anew whenever it is rendered.
  const float k = (R() + 1) / 2;
  return pack(k * Colour.r, k * Colour.g, k * Colour.b, std::max(0.0f, 1 - P.Age / 2));
}

int32_t TParticleFountain::Render() { return RenderBillboards(nullptr, 0); }

// ---- Firework

TParticleFirework::TParticleFirework(int32_t ATag, const D3DVECTOR& APosition, int32_t ACount,
                                     int32_t ATexture)
    : TParticlesystem(ATag, APosition, ACount, ATexture) {
  ColouredParticles = false;
  // Set before InitAll, because InitParticle draws the starting ages from it.
  MaxAge = 10.0f;
  SetDefaults();
  InitAll();
}

void TParticleFirework::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Position = Position;
  p.Velocity = D3DXVECTOR3(R() - 0.5f, 2 * R() + 3.0f, R() - 0.5f);
  p.Acceleration = D3DXVECTOR3(0, -3.0f, 0);
  // Up to half the lifetime, here 0 to 5, so that the sparks do not all grow, fade and end
  // together.
  p.Age = 0.5f * R() * std::max(MaxAge, 0.0f);  // sparks start at different ages
  p.Texture = Texture;
}

bool TParticleFirework::ParticleRule(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  // Grows from 0.5 to 1.5 over the lifetime; at age 5 of 10 the size is 1.
  const float s = (MaxAge > 0 ? p.Age / MaxAge : 0.0f) + 0.5f;
  p.Size = D3DXVECTOR2(s, s);
  const int32_t k = Random(100);
  // Values 0 to 40 choose the first sound, 41 to 80 the third and 81 to 99 the second, so chances
  // are 41, 40 and 19 in 100. The choice is made for each spark at each step, without restarting a
  // sound.
  PlayParticleSound(k < 41 ? FireworkSound1 : k < 81 ? FireworkSound3 : FireworkSound2, false);
  if (p.Position.y < Position.y) return !KillParticle(Index);
  return true;
}

D3DCOLOR TParticleFirework::BillboardColour(const TParticle& P) {
  // Fades to 0.2 at the end of the life, not to 0: age 5 of 10 gives 0.6.
  const float a = std::max(0.0f, 1 - 0.8f * (MaxAge > 0 ? P.Age / MaxAge : 0.0f));
  const float r = R(), g = R(), b = R();
  return pack(r, g, b, a);
}

int32_t TParticleFirework::Render() { return RenderBillboards(nullptr, 0); }

// ---- Laser and plasma canon

TParticleLaserCanon::TParticleLaserCanon(int32_t ATag, const D3DVECTOR& APosition,
                                         const D3DVECTOR& ADirection, int32_t ATexture,
                                         const TBoundingBox& ATargetBox, D3DCOLOR AColour)
    : TParticlesystem(ATag, APosition, 0, ATexture),
      Direction(unitVector(ADirection)),
      TargetBox(ATargetBox),
      CanonColour(AColour) {
  // The system was built with no particles; this adds the first shot. Called from a constructor,
  // it runs this class's version even when a plasma canon is being built.
  ResetShot();
}

void TParticleLaserCanon::ResetShot() {
  SetDefaults();
  SetParticleColour(CanonColour);  // the defaults' white would replace the canon colour
  // Adds one shot to those already there, and InitAll below sends all of them back to the canon.
  AddParticle();
  ShotInterval = 200.0f;
  ShotTimer = 0;
  InitAll();
}

void TParticleLaserCanon::PlayImpactSound() { PlayParticleSound(ImpactSound, true); }
void TParticleLaserCanon::PlayShotSound() { PlayParticleSound(LaserSound, true); }

// Tests the shot's centre against the box; a point exactly on a face is no hit.
bool TParticleLaserCanon::Hits(const D3DVECTOR& P) const {
  const TBoundingBox& b = TargetBox;
  return P.x > b.MinX && P.x < b.MaxX && P.y > b.MinY && P.y < b.MaxY && P.z > b.MinZ &&
         P.z < b.MaxZ;
}

void TParticleLaserCanon::InitParticle(int32_t Index) {
  TParticle& p = Particles[std::size_t(Index)];
  p.Position = Position;
  // Leaves at speed 5 and gains 10 per unit of time along the same direction, so the path is
  // straight.
  p.Velocity = Direction * 5.0f;
  p.Acceleration = Direction * 10.0f;
  p.Age = 0;
  p.Size = D3DXVECTOR2(ShotHalfSize, ShotHalfSize);
  p.Color = pack(Colour.r, Colour.g, Colour.b, Colour.a);
  p.Texture = Texture;
}

// Takes the place of the base loop: the target box stands in for ParticleRule, and an empty list
// does not finish the system, as the canon goes on firing.
void TParticleLaserCanon::UpdateParticles() {
  int32_t i = 0;
  while (i < int32_t(Particles.size())) {
    if (!UpdateParticle(i)) continue;
    if (Hits(Particles[std::size_t(i)].Position)) {
      PlayImpactSound();
      // An erased shot has made room for the next one at the same index. One that started again
      // counts as handled.
      if (KillParticle(i)) continue;
    }
    ++i;
  }
  // Keeps firing, also with no shot left.
  ShotTimer += 1000.0 * frameTime();
  // The timer counts thousandths of the frame time's unit and starts from 0 after each shot,
  // dropping any excess. With frames of 0.016 it grows by 16, so an interval of 200 is passed at
  // the 13th frame, with 208.
  if (ShotTimer > ShotInterval) {
    InitParticle(AddParticle());
    ShotTimer = 0;
    PlayShotSound();
  }
}

D3DXVECTOR2 TParticleLaserCanon::BillboardHalfSize(const TParticle& P) {
  // Combines the size a shot was started with and the factor ShotSize, which therefore also
  // changes shots already in flight.
  return D3DXVECTOR2(P.Size.x * ShotSize.x, P.Size.y * ShotSize.y);
}

int32_t TParticleLaserCanon::Render() { return RenderBillboards(nullptr, 0); }

TParticlePlasmaCanon::TParticlePlasmaCanon(int32_t ATag, const D3DVECTOR& APosition,
                                           const D3DVECTOR& ADirection, int32_t ATexture,
                                           const TBoundingBox& ATargetBox, D3DCOLOR AColour)
    : TParticleLaserCanon(ATag, APosition, ADirection, ATexture, ATargetBox, AColour) {
  // Both values are set after the laser's constructor has made the first shot at its own size and
  // interval, so InitAll has to follow to resize that shot.
  ShotHalfSize = 0.2f;
  ShotInterval = 1000.0f;
  InitAll();  // the first shot at this kind's size
}

void TParticlePlasmaCanon::ResetShot() {
  TParticleLaserCanon::ResetShot();
  // The laser's part has just set its shorter interval, so this must come after it.
  ShotInterval = 1000.0f;
}

void TParticlePlasmaCanon::PlayShotSound() { PlayParticleSound(PlasmaSound, true); }

}  // namespace korvane::engine
