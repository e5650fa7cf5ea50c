// The older build's particle-system base (d3d8/particles.h).
#include "d3d8/particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "d3d8/engine.h"
#include "d3d8/frame_ops.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"

namespace korvane::d3d8 {

namespace {

// Must match the order in which MakeQuad fills a vertex: position, diffuse, specular, one texture
// pair. The sum is 0x002 + 0x040 + 0x080 + 0x100 = 0x1C2.
constexpr DWORD kParticleFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(kParticleFVF == 0x1C2);

D3DMATRIX identity() {
  D3DXMATRIX m;
  d3dx8::D3DXMatrixIdentity(&m);
  return m;
}

float distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return engine::VecLength(a - b); }

}  // namespace

float ParticleR() {
  // In double, so the largest draws do not round up to 1 as a float.
  const double r = double(std::rand()) / (double(RAND_MAX) + 1.0);
  // The cap is still needed: with a 31-bit RAND_MAX the top draws are nearer to 1 than a float can
  // show, and the cast alone would give exactly 1. The result stays in 0 <= r < 1.
  return std::min(float(r), 0.99999994f);
}

int32_t ParticleRandom(int32_t N) {
  if (N <= 0) return 0;
  return std::min(N - 1, int32_t(double(std::rand()) / (double(RAND_MAX) + 1.0) * N));
}

// ---- Construction and destruction

TParticlesystem::TParticlesystem(TEngine& AEngine) : Engine_(AEngine) {}

// A negative count gives an empty system. InitAll is left to the derived constructor, because a
// virtual call made here would not reach its override.
TParticlesystem::TParticlesystem(TEngine& AEngine, const D3DXVECTOR3& APosition, int32_t ACount,
                                 uint8_t AEmitMode)
    : Engine_(AEngine) {
  ResetStateBlocks();
  Position = APosition;
  Particles.resize(std::size_t(std::max(ACount, 0)));
  EmitMode = AEmitMode;
}

// The state blocks are deleted through Engine_, so the engine must outlive its particle systems.
TParticlesystem::~TParticlesystem() {
  Particles.clear();
  Particles.shrink_to_fit();
  OnNearTarget = nullptr;
  OnArrive = nullptr;
  InvalidateDeviceObjects();
}

// ---- State blocks

HRESULT TParticlesystem::CreateStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return D3D_OK;
  // Old handles go first; EndStateBlock would otherwise overwrite them and leave their blocks
  // undeleted.
  InvalidateDeviceObjects();
  // Both blocks record the same list of states. DrawBlock keeps these values, while SavedBlock
  // only needs the list, since BeginDraw captures the device's current values into it. A state
  // added for drawing must be in both, or EndDraw will not put it back.
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    const HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // One plus one blending adds each particle to the picture, so overlapping particles get
    // brighter.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // A zero handle marks a missing block, which BeginDraw and EndDraw skip.
    if (FAILED(d->EndStateBlock(block))) *block = 0;
  }
  return D3D_OK;
}

// Forgets the handles without deleting them, so it is for handles that hold nothing live; live
// blocks go through InvalidateDeviceObjects.
void TParticlesystem::ResetStateBlocks() {
  SavedBlock = 0;
  DrawBlock = 0;
  CreateStateBlocks();
}

HRESULT TParticlesystem::RestoreDeviceObjects() {
  CreateStateBlocks();
  return D3D_OK;
}

HRESULT TParticlesystem::InvalidateDeviceObjects() {
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    if (*block && Engine_.Device) Engine_.Device->DeleteStateBlock(*block);
    *block = 0;
  }
  return D3D_OK;
}

// ---- Setters, moves and flights

void TParticlesystem::SetVelocityScale(const D3DXVECTOR3& Scale) {
  VelocityScale = Scale;
  InitAll();
}

void TParticlesystem::MoveTo(const D3DXVECTOR3& Point) {
  // Particles hold world positions, so they are shifted by the same offset to keep the cloud's
  // shape around the emitter.
  const D3DXVECTOR3 offset = Point - Position;
  Position = Point;
  for (TParticle& p : Particles) p.Position += offset;
}

void TParticlesystem::FlyTo(const D3DXVECTOR3& Target, float Speed) {
  Flying = true;
  FlightStart = Position;
  FlightTarget = Target;
  TargetCell = TPos{};
  FlightSpeed = Speed;
  // Rearms OnNearTarget, which fires at most once per flight.
  NearCount = 0;
}

void TParticlesystem::FlyToCell(const TPos& Cell, float Speed) {
  // Without a first terrain no flight starts, and one already under way goes on unchanged.
  if (Engine_.Terrains.empty() || !Engine_.Terrains[0]) return;
  FlyTo(Engine_.Terrains[0]->GetCellPoint(Cell, 1), Speed);
  // Set after FlyTo, which clears TargetCell.
  TargetCell = Cell;
}

void TParticlesystem::UpdateFlight() {
  if (!Flying) return;
  const D3DXVECTOR3 e = Position, g = FlightTarget;
  bool arrived = distance(e, g) <= ArriveDistance;
  // Catches a step that jumped over the goal: with start 0, goal 10 and position 10.4, the emitter
  // is farther from the start than the goal is, so it has arrived.
  if (!arrived) arrived = distance(FlightStart, g) < distance(FlightStart, e);
  if (arrived) {
    // Cleared before the callback, so that OnArrive can start the next flight with FlyTo.
    Flying = false;
    if (OnArrive) OnArrive(FlightSender, EngineIndex, TargetCell);
    return;
  }
  if (distance(e, g) <= NearDistance && OnNearTarget && NearCount == 0) {
    ++NearCount;
    OnNearTarget(FlightSender, EngineIndex, TargetCell);
  }
  // Speed is in units per second: 10 at a frame time of 0.02 s moves the emitter and its particles
  // by 0.2.
  const D3DXVECTOR3 step = engine::VecNormalize(g - e) * (FlightSpeed * FrameTime());
  for (TParticle& p : Particles) p.Position += step;
  Position += step;
}

// An index outside the list is ignored. Later particles move down by one, so a loop that removes
// must not step past the one that takes the freed place.
void TParticlesystem::RemoveParticle(int32_t Index) {
  if (!Inside(Index)) return;
  Particles.erase(Particles.begin() + Index);
}

float TParticlesystem::FrameTime() const { return float(Engine_.FrameTime); }
float TParticlesystem::TotalTime() const { return float(Engine_.TotalTime); }

// ---- Drawing

D3DXVECTOR3 TParticlesystem::ToView(const D3DXVECTOR3& P, const D3DMATRIX& M) {
  // Row vector times matrix, with the translation in the fourth row.
  return {P.x * M._11 + P.y * M._21 + P.z * M._31 + M._41,
          P.x * M._12 + P.y * M._22 + P.z * M._32 + M._42,
          P.x * M._13 + P.y * M._23 + P.z * M._33 + M._43};
}

// V is the centre in view space and S half the edge, so S = 2 gives a quad 4 units across. Built
// along the view axes, it always faces the camera.
std::array<TVertexColorTex, 4> TParticlesystem::MakeQuad(const D3DXVECTOR3& V, float S,
                                                         D3DCOLOR Diffuse, D3DCOLOR Specular) {
  return {{{V.x - S, V.y + S, V.z, Diffuse, Specular, 0, 0},
           {V.x + S, V.y + S, V.z, Diffuse, Specular, 1, 0},
           {V.x - S, V.y - S, V.z, Diffuse, Specular, 0, 1},
           {V.x + S, V.y - S, V.z, Diffuse, Specular, 1, 1}}};
}

// Returns false without a device; the caller must then skip the drawing and EndDraw, which use the
// device unchecked.
bool TParticlesystem::BeginDraw() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return false;
  d->GetTransform(D3DTS_VIEW, &SavedView_);
  // The vertices arrive already in view space through ToView, so the device must not transform
  // them again.
  const D3DMATRIX one = identity();
  d->SetTransform(D3DTS_VIEW, &one);
  d->SetTransform(D3DTS_WORLD, &one);
  // Capture comes before apply; the other way round, EndDraw would restore the particle states
  // instead of the caller's.
  if (SavedBlock) d->CaptureStateBlock(SavedBlock);
  if (DrawBlock) d->ApplyStateBlock(DrawBlock);
  return true;
}

// Belongs after BeginDraw, whose block clears stage 0. With an invalid index or no texture the
// stage stays empty.
void TParticlesystem::BindTexture() {
  if (!IsValidIndex(Engine_.Textures, Texture)) return;
  IDirect3DTexture8* t = Engine_.Textures[std::size_t(Texture)]->Texture;
  if (t) Engine_.Device->SetTexture(0, t);
}

// Shared by all systems. While true, DrawStrip and DrawLine only queue vertices, and nothing
// appears until FlushDraws.
bool TParticlesystem::BatchDraws = false;

void TParticlesystem::DrawStrip(const std::array<TVertexColorTex, 4>& Quad) {
  if (BatchDraws) {
    // The strip's two triangles as a list, each with the strip's own winding.
    for (const int k : {0, 1, 2, 1, 3, 2}) Triangles_.push_back(Quad[std::size_t(k)]);
    return;
  }
  IDirect3DDevice8* d = Engine_.Device;
  d->SetVertexShader(kParticleFVF);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad.data(), sizeof(TVertexColorTex));
}

void TParticlesystem::DrawLine(const TVertexColorTex (&Line)[2]) {
  if (BatchDraws) {
    Lines_.insert(Lines_.end(), Line, Line + 2);
    return;
  }
  IDirect3DDevice8* d = Engine_.Device;
  d->SetVertexShader(kParticleFVF);
  d->DrawPrimitiveUP(D3DPT_LINELIST, 1, Line, sizeof(TVertexColorTex));
}

// Queued shapes are drawn with the states and texture set at this moment, so call it before
// EndDraw, which does not flush. A hundred queued quads are 600 vertices, sent as 200 triangles in
// one call. Empty queues are skipped.
void TParticlesystem::FlushDraws() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!Triangles_.empty()) {
    d->SetVertexShader(kParticleFVF);
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(Triangles_.size() / 3), Triangles_.data(),
                       sizeof(TVertexColorTex));
    Triangles_.clear();
  }
  if (!Lines_.empty()) {
    d->SetVertexShader(kParticleFVF);
    d->DrawPrimitiveUP(D3DPT_LINELIST, UINT(Lines_.size() / 2), Lines_.data(),
                       sizeof(TVertexColorTex));
    Lines_.clear();
  }
}

void TParticlesystem::DrawParticle(const TParticle& P, D3DCOLOR Diffuse, D3DCOLOR Specular) {
  // Uses the view matrix saved by BeginDraw, as the device's own is the identity by now.
  DrawStrip(MakeQuad(ToView(P.Position, SavedView_), P.Size, Diffuse, Specular));
}

void TParticlesystem::EndDraw() {
  IDirect3DDevice8* d = Engine_.Device;
  d->SetTransform(D3DTS_VIEW, &SavedView_);
  if (SavedBlock) d->ApplyStateBlock(SavedBlock);
}

// ---- The holder's rows

namespace {

// The index is not checked here; callers must pass one that holds a system.
TParticlesystem& system(const TEngine& e, int32_t i) { return *e.ParticleSystems[std::size_t(i)]; }
// The deleted pointer stays in the list, so the caller has to clear or remove that entry.
void freeSystem(TEngine& e, int32_t i) { delete e.ParticleSystems[std::size_t(i)]; }
void invalidateSystem(TEngine& e, int32_t i) { system(e, i).InvalidateDeviceObjects(); }
HRESULT restoreSystem(TEngine& e, int32_t i) { return system(e, i).RestoreDeviceObjects(); }
void renderSystem(TEngine& e, int32_t i) { system(e, i).Render(); }
bool systemFinished(const TEngine& e, int32_t i) { return system(e, i).Finished; }

}  // namespace

// Sets the entries through which a holder reaches particle systems by index alone, without knowing
// their type.
void FillParticleOps(THolderOps& Systems) {
  Systems.Free = &freeSystem;
  Systems.Invalidate = &invalidateSystem;
  Systems.Restore = &restoreSystem;
}

void FillParticleFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderSystem;
  Frame.Finished = &systemFinished;
}

}  // namespace korvane::d3d8
