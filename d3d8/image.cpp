// The older build's images and billboards (d3d8/image.h).
#include "d3d8/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "d3d8/engine.h"
#include "d3d8/frame_ops.h"
#include "d3d8/textures.h"

namespace korvane::d3d8 {

using namespace d3dx8;

namespace {

// These formats must list the fields in the order the two vertex structures store them:
// DrawPrimitiveUP reads the arrays as raw memory, so a field added or moved there needs the same
// change here.
constexpr DWORD kLitFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr DWORD kUnlitFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr float kPi = 3.14159265358979f;

// Random(N): 0 .. N-1 from the C library's generator (seeded at start-up).
int32_t randomBelow(int32_t n) { return int32_t(std::rand() % n); }

}  // namespace

// ---- TD3DImage

TD3DImage::TD3DImage(TEngine& AEngine, const D3DXVECTOR3& APosition, float AHalfWidth,
                     float AHalfHeight, const D3DXVECTOR3& ARotation, uint8_t AFlag,
                     uint8_t AMirror, uint8_t ALit)
    : HalfWidth(AHalfWidth),
      HalfHeight(AHalfHeight),
      Flag(AFlag),
      Mirror(AMirror),
      Lit(ALit),
      Position(APosition),
      Rotation(ARotation),
      Engine_(AEngine) {
  D3DXMatrixIdentity(&World);
  D3DXMatrixIdentity(&InverseWorld);
  BuildQuads(false);
  // Named with its class because a virtual call cannot reach an override during construction; the
  // billboard's constructor calls its own version afterwards.
  TD3DImage::UpdateMatrices();
  // The result is not needed here: a recording that fails leaves its handle 0, and Render tests
  // each handle before using it.
  CreateStateBlocks();
}

TD3DImage::~TD3DImage() {
  Animations.clear();  // each deletes its texture
  InvalidateDeviceObjects();
}

// Corners run in strip order, and v falls from bottom to top because texture rows run downwards.
// With HalfWidth 2 and HalfHeight 3 the quad spans x -2 to 2 and y 0 to 6. Render overwrites the u
// values of both quads before each draw, so only the v values set here last.
void TD3DImage::BuildQuads(bool Tiled) {
  const float hw = HalfWidth, h = 2 * HalfHeight;
  const float xs[4] = {-hw, -hw, hw, hw}, ys[4] = {0, h, 0, h};
  const float u = Tiled ? float(TileU) : 1.0f, v = Tiled ? float(TileV) : 1.0f;
  const float us[4] = {0, 0, u, u}, vs[4] = {v, 0, v, 0};
  for (int i = 0; i < 4; ++i) {
    Corners[i] = D3DXVECTOR3(xs[i], ys[i], 0);
    Quad[i] = {xs[i], ys[i], 0, D3DCOLOR_ARGB(15, 15, 15, 15), 0, us[i], vs[i]};
    // At creation each normal is the vertex's own (x, y, -1); a tiled quad's are all (-hw, hh, 1).
    QuadLit[i] = Tiled ? TVertexNormalTex{xs[i], ys[i], 0, {-hw, HalfHeight, 1}, us[i], vs[i]}
                       : TVertexNormalTex{xs[i], ys[i], 0, {xs[i], ys[i], -1}, us[i], vs[i]};
  }
}

// Null while the list is empty, although CurrentAnimation starts at 0. The pointer goes into the
// vector, so an AddAnimation that makes it grow invalidates it.
TAnimation* TD3DImage::Current() {
  if (CurrentAnimation < 0 || std::size_t(CurrentAnimation) >= Animations.size()) return nullptr;
  return &Animations[std::size_t(CurrentAnimation)];
}

// Between Begin and End the calls are recorded, not applied. Both blocks record the same states on
// purpose: DrawBlock supplies the values, while SavedBlock serves as the list of states that a
// capture refreshes. A state set for only one of them would not be put back after drawing.
HRESULT TD3DImage::CreateStateBlocks() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return D3D_OK;
  InvalidateDeviceObjects();  // a block held is not recorded over
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    const HRESULT hr = d->BeginStateBlock();
    if (FAILED(hr)) return hr;
    d->SetRenderState(D3DRS_LIGHTING, Lit ? TRUE : FALSE);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    // The alpha test cuts out the picture, not the blending: ONE and ZERO replace the pixel
    // outright, so alpha 7 is dropped and alpha 8 is written at full strength.
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHAREF, 8);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    if (!Lit) {
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    }
    // Must follow the WRAP setting above, since the later value recorded for a state wins. The
    // shift by 1 in Render relies on this addressing.
    if (Mirror) d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
    const HRESULT end = d->EndStateBlock(block);
    if (FAILED(end)) {
      *block = 0;
      return end;
    }
  }
  return D3D_OK;
}

HRESULT TD3DImage::RestoreDeviceObjects() { return CreateStateBlocks(); }

// State blocks do not survive a device reset, so this runs before one and RestoreDeviceObjects
// after it. The handles become 0 even without a device, which makes a second call harmless.
HRESULT TD3DImage::InvalidateDeviceObjects() {
  for (DWORD* block : {&SavedBlock, &DrawBlock}) {
    if (*block && Engine_.Device) Engine_.Device->DeleteStateBlock(*block);
    *block = 0;
  }
  return D3D_OK;
}

int32_t TD3DImage::AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                                int32_t AFrameCount, int32_t AColumns, int32_t ARows) {
  if (Animations.size() >= std::size_t(MaxAnimations)) return -1;
  TAnimation a(Engine_, ATexture, AFrameCount, AColumns, ARows);
  a.SetMode(AMode);
  a.SetFramesPerSecond(AFramesPerSecond);
  Animations.push_back(std::move(a));
  return int32_t(Animations.size()) - 1;
}

// Stores the counts first because BuildQuads reads them from the members. CreateAnimatedImage
// calls this for every image, so those images carry the tiled quad's normals even at 1 x 1.
void TD3DImage::SetTiling(int16_t U, int16_t V) {
  TileU = U;
  TileV = V;
  BuildQuads(true);
}

// Asking for the current animation does not restart it: when animation 0 itself ends, the
// SetAnimation(0) in Update leaves it as it stands.
void TD3DImage::SetAnimation(int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= Animations.size() || Index == CurrentAnimation) return;
  Animations[std::size_t(Index)].Start(0);
  CurrentAnimation = int8_t(Index);
}

// D3DX takes yaw, pitch, roll, hence the order y, x, z. The inverse comes last so that it includes
// the translation; Intersect depends on it. A plain image's Update does not call this, so code
// that changes Position or Rotation has to.
void TD3DImage::UpdateMatrices() {
  D3DXMatrixRotationYawPitchRoll(&World, Rotation.y, Rotation.x, Rotation.z);
  World._41 = Position.x;
  World._42 = Position.y;
  World._43 = Position.z;
  D3DXMatrixInverse(&InverseWorld, nullptr, &World);
}

void TD3DImage::Update() {
  TAnimation* a = Current();
  if (a && a->Advance() == engine::AnimEnded) SetAnimation(0);
}

void TD3DImage::Render() {
  // The mirror pass draws the frame again: the picture shows without advancing (a billboard
  // still faces the eye).
  if (Engine_.PassFlags & PassRepeat)
    UpdateMatrices();
  else
    Update();
  // Fetched only after Update, which may have switched to another animation.
  TAnimation* a = Current();
  IDirect3DDevice8* device = Engine_.Device;
  if (!a || !device) return;
  // A texture that did not load, or whose slot another image's destruction emptied, draws
  // nothing (rather than with whatever texture is still bound).
  IDirect3DTexture8* texture = EngineTexture(Engine_, a->GetTexture());
  if (!texture) return;
  // The share of u that one frame covers. With TileU 1 and 4 frames it is 0.25, so frame 2 runs
  // from 0.5 to 0.75; with TileU 3 and a single frame, u runs from 0 to 3 and the picture repeats
  // three times.
  const float s = float(TileU) / float(std::max(1, a->FrameCount));
  const float f = float(a->GetFrame());
  // Frames lie side by side along u; under mirror addressing 1 .. 2 shows the picture flipped,
  // except for animation 1.
  const float shift = Mirror && CurrentAnimation != 1 ? 1.0f : 0.0f;
  const float left = f * s + shift, right = f * s + s + shift;
  // Corners 0 and 1 are the left edge, 2 and 3 the right.
  for (int i = 0; i < 4; ++i) {
    Quad[i].Tu = QuadLit[i].Tu = i < 2 ? left : right;
  }
  // The capture has to come before DrawBlock is applied, or the final apply would bring back the
  // image's own states. The world matrix, texture and vertex format are in neither block and stay
  // set after drawing.
  if (SavedBlock) device->CaptureStateBlock(SavedBlock);
  if (DrawBlock) device->ApplyStateBlock(DrawBlock);
  device->SetTransform(D3DTS_WORLD, &World);
  device->SetTexture(0, texture);
  if (Lit) {
    device->SetVertexShader(kLitFVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, QuadLit, sizeof(TVertexNormalTex));
  } else {
    device->SetVertexShader(kUnlitFVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Quad, sizeof(TVertexColorTex));
  }
  if (SavedBlock) device->ApplyStateBlock(SavedBlock);
}

// Works in the quad's local space, where the surface is the plane z = 0. The two triangles share
// the diagonal from corner 1 to corner 2 and together cover the rectangle.
bool TD3DImage::Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                          float& Distance, D3DXVECTOR3& LocalHit, D3DXVECTOR3& WorldHit,
                          bool& Transparent) {
  Transparent = false;
  D3DXVECTOR3 start, end;
  D3DXVec3TransformCoord(&start, &Start, &InverseWorld);
  D3DXVec3TransformCoord(&end, &End, &InverseWorld);
  // Left unnormalised, so t is a fraction of the way from start to end, not a length.
  const D3DXVECTOR3 dir = end - start;
  float t = 0;
  if (!D3DXIntersectTri(&Corners[0], &Corners[1], &Corners[2], &start, &dir, &U, &V, &t) &&
      !D3DXIntersectTri(&Corners[1], &Corners[2], &Corners[3], &start, &dir, &U, &V, &t))
    return false;
  LocalHit = start + dir * t;
  // Nine tenths of the way to the hit, so the gap grows with the distance: a ray that starts 10
  // units away gives a point 1 unit short. Distance is still measured to the true hit.
  const D3DXVECTOR3 nearer = start + dir * (t * 0.9f);
  D3DXVec3TransformCoord(&WorldHit, &nearer, &World);
  D3DXVECTOR3 worldHit;
  D3DXVec3TransformCoord(&worldHit, &LocalHit, &World);
  const D3DXVECTOR3 along = worldHit - Start;
  Distance = D3DXVec3Length(&along);

  // The texel of the current frame under the hit; a hit on the right or bottom edge is read
  // from the frame's last column or row, never beyond it.
  TAnimation* a = Current();
  IDirect3DTexture8* texture = a ? EngineTexture(Engine_, a->GetTexture()) : nullptr;
  if (!texture || a->FrameWidth <= 0 || a->FrameHeight <= 0 || HalfWidth <= 0 || HalfHeight <= 0)
    return Transparent;
  // The read below takes four bytes per texel with alpha in the last, which holds only for this
  // format.
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8)
    return Transparent;
  const int32_t fw = a->FrameWidth, fh = a->FrameHeight;
  const int32_t first = int32_t(a->GetFrame()) * fw;
  // Maps x from -HalfWidth..HalfWidth onto the frame's columns, then moves to the frame's place in
  // the strip. With HalfWidth 2, 64-texel frames and frame 1, x = 1 gives 48 + 64 = 112; the right
  // edge gives 128 and is clamped to 127.
  int32_t column = int32_t(std::nearbyint((LocalHit.x + HalfWidth) * float(fw) / (2 * HalfWidth))) + first;
  // Counted from the top, as rows are stored: with HalfHeight 2 and 64 rows, y = 1 gives 64 - 16 =
  // 48, and y = 0 gives 64, clamped to 63.
  int32_t row = int32_t(std::nearbyint(float(fh) - float(fh) / (2 * HalfHeight) * LocalHit.y));
  column = std::clamp(column, first, first + fw - 1);
  row = std::clamp(row, 0, fh - 1);
  // The frame may claim more than the texture holds; this keeps the read inside the locked memory.
  if (column >= int32_t(desc.Width) || row >= int32_t(desc.Height)) return Transparent;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE)))
    return Transparent;
  // Pitch is the row length in bytes and can exceed four times the width, so rows are stepped by
  // it.
  const BYTE* texel = static_cast<const BYTE*>(locked.pBits) +
                      std::ptrdiff_t(row) * locked.Pitch + 4 * std::ptrdiff_t(column);
  Transparent = texel[3] == 0;
  texture->UnlockRect(0);
  return Transparent;
}

// ---- TD3DBillboard

TD3DBillboard::TD3DBillboard(TEngine& AEngine, const D3DXVECTOR3& APosition, float AHalfWidth,
                             float AHalfHeight, const D3DXVECTOR3& ARotation, uint8_t AFlag,
                             uint8_t AMirror, uint8_t ALit)
    : TD3DImage(AEngine, APosition, AHalfWidth, AHalfHeight, ARotation, AFlag, AMirror, ALit) {
  TD3DBillboard::UpdateMatrices();  // turned at once
}

// Only the horizontal direction counts, and pitch is passed as 0, so the billboard stays upright.
// The yaw turns the quad's visible side, local -z, toward the eye; atan covers half a turn, and
// the sign of d.x picks the other half. An eye offset of (1, 0, 1) gives -45 - 90 = -135 degrees.
void TD3DBillboard::UpdateMatrices() {
  D3DXVECTOR3 d = Engine_.Eye - Position;
  D3DXVec3Normalize(&d, &d);
  // Avoids dividing by zero, also when the eye is exactly at Position. World then stays as last
  // built, at first by the base constructor.
  if (d.x == 0) return;
  const float yaw = d.x > 0 ? -std::atan(d.z / d.x) - kPi / 2 : -std::atan(d.z / d.x) + kPi / 2;
  Rotation.y = yaw;
  D3DXMatrixRotationYawPitchRoll(&World, yaw, 0, Rotation.z);
  World._41 = Position.x;
  World._42 = Position.y;
  World._43 = Position.z;
  D3DXMatrixInverse(&InverseWorld, nullptr, &World);
}

void TD3DBillboard::Update() {
  UpdateMatrices();
  TAnimation* a = Current();
  if (!a) return;
  switch (a->Advance()) {
    case engine::AnimWrapped:
      // randomBelow(100) > 80 holds for 81 to 99. Animation 1 and those from 4 on are not picked
      // here; they play only when SetAnimation is called for them.
      if (Animations.size() > 2 && randomBelow(100) > 80)
        SetAnimation(Animations.size() <= 3 ? 2 : 2 + randomBelow(2));
      break;
    case engine::AnimEnded: SetAnimation(0); break;
    default: break;
  }
}

// ---- The engine's rows and creator

namespace {

TD3DImage& imageAt(const TEngine& e, int32_t i) { return *e.Images[std::size_t(i)]; }
// The slot must hold an image, and its pointer is not cleared here. The virtual destructor lets
// this delete billboards too.
void freeImage(TEngine& e, int32_t i) { delete e.Images[std::size_t(i)]; }
void invalidateImage(TEngine& e, int32_t i) { imageAt(e, i).InvalidateDeviceObjects(); }
HRESULT restoreImage(TEngine& e, int32_t i) { return imageAt(e, i).RestoreDeviceObjects(); }
void renderImage(TEngine& e, int32_t i) { imageAt(e, i).Render(); }
// The hit counts when the texel there is transparent (the image's own answer).
bool intersectImage(TEngine& e, int32_t i, const D3DXVECTOR3& Start, const D3DXVECTOR3& End,
                    uint8_t, engine::TCollisionInfo& Hit) {
  float u = 0, v = 0;
  bool transparent = false;
  const bool hit = imageAt(e, i).Intersect(Start, End, u, v, Hit.Distance, Hit.HitData,
                                           Hit.HitPoint, transparent);
  Hit.SubHit = transparent ? 1 : 0;
  return hit;
}

}  // namespace

void FillImageOps(THolderOps& Images) {
  Images.Free = &freeImage;
  Images.Invalidate = &invalidateImage;
  Images.Restore = &restoreImage;
}

void FillImageFrameOps(TFrameOps& Images) {
  Images.Render = &renderImage;
  Images.IntersectRay = &intersectImage;
}

int32_t TEngine::CreateAnimatedImage(const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation,
                                     const engine::TArrAnimInfo& Animations, float HalfWidth,
                                     float HalfHeight, uint8_t Flag, uint8_t Billboard,
                                     uint8_t Lit, uint8_t Mirror, int16_t TileU, int16_t TileV) {
  // Tested before a slot is taken, so a refused call leaves the list unchanged.
  if (Animations.empty()) return -1;
  const int32_t slot = TakeFreeSlot(Images);
  TD3DImage* image =
      Billboard ? new TD3DBillboard(*this, Position, HalfWidth, HalfHeight, Rotation, Flag, Mirror, Lit)
                : new TD3DImage(*this, Position, HalfWidth, HalfHeight, Rotation, Flag, Mirror, Lit);
  Images[std::size_t(slot)] = image;
  image->SetTiling(TileU, TileV);
  for (const engine::TAnimInfo& info : Animations) {
    // A picture that does not load gives texture -1: the animation stays and draws nothing.
    const int32_t texture =
        LoadTexture(info.TextureName, info.ColourKeyed, vcl::TColor(info.ColourKey));
    if (image->AddAnimation(texture, info.Mode, int8_t(info.FramesPerSecond), info.FrameCount,
                            info.Columns, info.Rows) >= 0)
      continue;
    // Refused (the image is full): the texture goes again unless one of its animations has it.
    const bool held = std::any_of(image->Animations.begin(), image->Animations.end(),
                                  [&](const TAnimation& a) { return a.GetTexture() == texture; });
    // Deleting a texture that an accepted animation also uses would leave that animation drawing
    // nothing, hence the search above.
    if (texture >= 0 && !held) DeleteObject(KindTexture, texture);
  }
  return slot;
}

}  // namespace korvane::d3d8
