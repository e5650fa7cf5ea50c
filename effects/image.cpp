/*
 * Draws a textured quad in the world that can play flip-book animations, turn to the eye, fly to a
 * point and be picked. Each TAnimation owns one engine texture reference and steps by the shared
 * rules; the image keeps a list of them and a current index. In Render, Update steps animation and
 * flight, the drawing state block is applied, UpdateMatrices places the quad, and the current
 * cell's texture coordinates are written before an effect or the plain path draws it. Intersect
 * works from the matrices and cell left by those steps, so it answers for the image as last
 * placed.
 */
#include "effects/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "scene/effect_file.h"

namespace korvane::engine {

float SharedUniform() { return float(double(std::rand()) / (double(RAND_MAX) + 1.0)); }

// Measures mip level 0. On failure Width and Height keep the caller's values, so callers must
// preset them or test the result.
bool EngineTextureSize(int32_t Index, int32_t& Width, int32_t& Height) {
  if (!TheEngine || !IsValidIndex(TheEngine->Textures, Index)) return false;
  d3d9::IDirect3DTexture9* texture = TheEngine->Textures[std::size_t(Index)]->Texture;
  D3DSURFACE_DESC desc{};
  if (!texture || texture->GetLevelDesc(0, &desc) != D3D_OK) return false;
  Width = int32_t(desc.Width);
  Height = int32_t(desc.Height);
  return true;
}

// ---- TAnimation

TAnimation::TAnimation(int32_t ATexture, int32_t AFrameCount, int32_t AColumns, int32_t ARows) {
  Texture = ATexture;
  FrameCount = AFrameCount;
  Columns = AColumns;
  Rows = ARows;
  // Both counts are divisors in RefreshSize, so they are checked before it runs.
  if (Columns < 1 || Rows < 1) {
    Texture = -1;  // not taken over
    throw std::out_of_range("animation without columns or rows");
  }
  try {
    RefreshSize();
  } catch (...) {
    Texture = -1;
    throw;
  }
}

TAnimation::~TAnimation() {
  if (Texture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, Texture);
}

// The source's index becomes -1 so that its destructor gives nothing back: the reference moves and
// is not released twice. AddAnimation relies on this when it moves its local into the list.
TAnimation::TAnimation(TAnimation&& Other) noexcept : TAnimationData(Other) { Other.Texture = -1; }

TAnimation& TAnimation::operator=(TAnimation&& Other) noexcept {
  // Without the self test the object would release the very texture it goes on using.
  if (this != &Other) {
    if (Texture >= 0 && TheEngine) TheEngine->DeleteObject(KindTexture, Texture);
    static_cast<TAnimationData&>(*this) = Other;
    Other.Texture = -1;
  }
  return *this;
}

uint8_t TAnimation::Advance() {
  return AdvanceAnimation(*this, TheEngine ? float(TheEngine->FrameTime) : 0.0f, &SharedUniform);
}

void TAnimation::RefreshSize() {
  if (!EngineTextureSize(Texture, TextureWidth, TextureHeight))
    throw std::out_of_range("texture index " + std::to_string(Texture) + " out of range");
  // Whole-number division: a texture 100 texels wide in 3 columns gives frames of 33, and one
  // texel column belongs to no frame.
  FrameWidth = TextureWidth / Columns;
  FrameHeight = TextureHeight / Rows;
}

// Accepts just a texture of the same size, which keeps FrameWidth and FrameHeight valid without
// recomputing them. A refusal changes nothing.
bool TAnimation::SetTexture(int32_t Index) {
  int32_t w = 0, h = 0;
  if (!EngineTextureSize(Index, w, h) || w != TextureWidth || h != TextureHeight) return false;
  Texture = Index;
  return true;
}

// ---- TD3DImage

namespace {

// A colour value as packed ARGB: each channel 255 above 1, 0 below 0, else trunc(c * 255 + 0.5).
D3DCOLOR packColour(const D3DCOLORVALUE& c) {
  auto channel = [](float v) -> DWORD {
    if (v > 1) return 255;
    if (v < 0) return 0;
    return DWORD(v * 255.0f + 0.5f);
  };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

D3DXVECTOR3 transformed(const D3DVECTOR& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

// Formats whose texels carry alpha; any other texel is opaque.
bool hasAlpha(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8: case D3DFMT_A8B8G8R8: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4:
    case D3DFMT_A8: case D3DFMT_A8L8:
      return true;
    default:
      return false;
  }
}

// Whether the texel at texture coordinates (u, v) of the engine texture is not fully
// transparent; a texture without alpha, or one that cannot be read, counts as opaque.
bool texelOpaque(int32_t textureIndex, float u, float v) {
  if (!TheEngine || !IsValidIndex(TheEngine->Textures, textureIndex) || !std::isfinite(u) ||
      !std::isfinite(v))
    return true;
  d3d9::IDirect3DTexture9* texture = TheEngine->Textures[std::size_t(textureIndex)]->Texture;
  D3DSURFACE_DESC desc{};
  if (!texture || texture->GetLevelDesc(0, &desc) != D3D_OK || !hasAlpha(desc.Format) ||
      desc.Width == 0 || desc.Height == 0)
    return true;
  // A coordinate of 1 would land one past the end, at 64 in a texture 64 wide; the clamp takes it
  // back to 63.
  const int32_t x = std::clamp(int32_t(std::floor(u * float(desc.Width))), 0, int32_t(desc.Width) - 1);
  const int32_t y = std::clamp(int32_t(std::floor(v * float(desc.Height))), 0, int32_t(desc.Height) - 1);
  D3DLOCKED_RECT locked{};
  if (texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK || !locked.pBits)
    return true;
  // Rows lie Pitch bytes apart, which can be more than the width times the texel size.
  const BYTE* texel = static_cast<const BYTE*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch +
                      std::ptrdiff_t(x) * std::ptrdiff_t(d3d9::FormatBytesPerPixel(desc.Format));
  const DWORD alpha = d3d9::UnpackColor(desc.Format, texel) >> 24;
  texture->UnlockRect(0);
  return alpha != 0;
}

// A coordinate as the sampler reads it: repeated with tiles, else clamped.
float addressed(float t, int16_t tiles) {
  if (tiles == 1) return std::clamp(t, 0.0f, 1.0f);
  return t - std::floor(t);
}

}  // namespace

TD3DImage::TD3DImage(int32_t ATag) : TRenderobject(ATag) { SetDefaults(); }

TD3DImage::~TD3DImage() {
  Animations.clear();  // each gives its texture reference back
  ReleaseStateBlocks();
}

// SetColor reads Transparency, and CreateStateBlocks reads BlendMode, so the factories set these
// before calling here; CreateBlend leaves Transparency at its default of 0. BuildVertices follows
// SetColor because unlit vertices carry the colour.
void TD3DImage::Setup(float AWidth, float AHeight, const D3DVECTOR& APosition,
                      const D3DVECTOR& ARotation, uint8_t AUserKind, bool ALit, bool ATwoSided,
                      bool ABillboard, D3DCOLOR AColour) {
  Scale = D3DXVECTOR3(AWidth, AHeight, 0);
  Rotation = ARotation;
  Position = APosition;
  UserKind = AUserKind;
  Billboard = ABillboard;
  Lit = ALit;
  Lighting = ALit;
  TwoSided = ATwoSided;
  SetColor(AColour);
  BuildVertices();
  UpdateMatrices();
  CreateStateBlocks();
}

TD3DImage* TD3DImage::Create(int32_t ATag, float AWidth, float AHeight,
                             const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                             uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard,
                             D3DCOLOR AColour, float ATransparency) {
  auto* image = new TD3DImage(ATag);
  image->BlendMode = 5;
  image->Transparency = ATransparency;
  image->Setup(AWidth, AHeight, APosition, ARotation, AUserKind, ALit, ATwoSided, ABillboard,
               AColour);
  return image;
}

TD3DImage* TD3DImage::CreateBlend(int32_t ATag, float AWidth, float AHeight,
                                  const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                                  uint8_t AUserKind, bool ALit, bool ATwoSided, bool ABillboard,
                                  D3DCOLOR AColour, uint8_t ABlendMode) {
  auto* image = new TD3DImage(ATag);
  image->BlendMode = ABlendMode;
  image->Setup(AWidth, AHeight, APosition, ARotation, AUserKind, ALit, ATwoSided, ABillboard,
               AColour);
  return image;
}

void TD3DImage::SetDefaults() {
  Finished = false;
  CurrentAnimation = 0;
  TilesU = TilesV = 1;
  Scale = D3DXVECTOR3(1, 1, 0);
  Transparency = 0;
  Kind = KindImage;
  // The origin is the middle of the bottom edge, so Position is where the image stands: with Scale
  // (2, 3) at (10, 0, 5) and no rotation it covers x 9 to 11 and y 0 to 3. The triangle strip and
  // Intersect's two triangles both depend on this order of corners.
  Corners[0] = D3DXVECTOR3(-0.5f, 0, 0);
  Corners[1] = D3DXVECTOR3(-0.5f, 1, 0);
  Corners[2] = D3DXVECTOR3(0.5f, 0, 0);
  Corners[3] = D3DXVECTOR3(0.5f, 1, 0);
}

// ---- Animations

int32_t TD3DImage::AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                                int32_t AFrameCount, int32_t AColumns, int32_t ARows) {
  // The reasons to refuse are tested before a TAnimation exists, so a refusal gives -1 and leaves
  // the texture reference with the caller; on success the animation in the list owns it. The limit
  // on animations also matters to SetAnimation, which stores the index in a signed byte.
  const char* refused = nullptr;
  int32_t w = 0, h = 0;
  if (Animations.size() >= std::size_t(MaxAnimations))
    refused = "more than 128 animations";
  else if (AFrameCount > MaxAnimationFrames)
    refused = "more than 128 frames";
  else if (AColumns < 1 || ARows < 1)
    refused = "no columns or rows";
  else if (!EngineTextureSize(ATexture, w, h))
    refused = "texture not loaded";
  if (refused) {
    if (TheEngine)
      TheEngine->Log("Image " + std::to_string(Tag) + ": animation of texture " +
                     std::to_string(ATexture) + " refused, " + refused);
    return -1;
  }
  TAnimation animation(ATexture, AFrameCount, AColumns, ARows);
  animation.SetMode(AMode);
  animation.SetFramesPerSecond(AFramesPerSecond);
  Animations.push_back(std::move(animation));
  Texture = ATexture;
  return int32_t(Animations.size() - 1);
}

// An animation that is already current is not restarted, so asking for it every frame lets it run
// on. An index out of range is ignored.
void TD3DImage::SetAnimation(int32_t Index) {
  if (Index < 0 || std::size_t(Index) >= Animations.size() || Index == CurrentAnimation) return;
  Animations[std::size_t(Index)].Start(0);
  CurrentAnimation = int8_t(Index);
}

bool TD3DImage::SetAnimationTexture(int32_t Index, int32_t ATexture) {
  if (Index < 0 || std::size_t(Index) >= Animations.size()) return false;
  return Animations[std::size_t(Index)].SetTexture(ATexture);
}

// Update copies the current animation's texture into Texture, so animation 0 has to take the new
// index too; otherwise, while it is current, the next Update would bring the old one back.
void TD3DImage::SetTexture(int32_t Index) {
  TRenderobject::SetTexture(Index);
  SetAnimationTexture(0, Index);
}

// ---- Colour, vertices, states

void TD3DImage::SetColor(D3DCOLOR AColour) {
  // The alpha byte of AColour is kept in PackedColour alone; the drawn alpha comes from
  // Transparency. 0x80FF8000 with Transparency 0.25 gives alpha 0.75 and the vertex colour
  // 0xBFFF8000.
  PackedColour = AColour;
  Colour = D3DCOLORVALUE{float((AColour >> 16) & 0xFF) / 255.0f,
                         float((AColour >> 8) & 0xFF) / 255.0f, float(AColour & 0xFF) / 255.0f,
                         1.0f - Transparency};
  const D3DCOLOR packed = packColour(Colour);
  for (TVertexColorTex& v : QuadColoured) v.Diffuse = packed;
  SetMaterial(MaterialRGBA(Colour.r, Colour.g, Colour.b, Colour.a));
}

void TD3DImage::BuildVertices() {
  if (Transparency > 0) {
    Colour.a = 1.0f - Transparency;
    SetMaterial(MaterialRGBA(Colour.r, Colour.g, Colour.b, Colour.a));
  }
  // Strip order: bottom left, top left, bottom right, top right.
  static const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  // Fills the vertex array that Lit selects. These texture coordinates span the whole texture and
  // hold until Render writes those of the current cell.
  for (int i = 0; i < 4; ++i) {
    const D3DXVECTOR3& c = Corners[i];
    if (Lit)
      QuadLit[i] = MakeVertexNormalTex(c.x, c.y, c.z, D3DVECTOR{0, 0, 1}, uv[i][0], uv[i][1]);
    else
      QuadColoured[i] = MakeVertexColorTex(c.x, c.y, c.z, packColour(Colour), 0, uv[i][0], uv[i][1]);
  }
}

void TD3DImage::SetBlendMode(uint8_t Mode) {
  BlendMode = Mode;
  CreateStateBlocks();
}

// D3DRS_LIGHTING, and in mode 5 D3DRS_COLORVERTEX, are recorded from Lit, so the blocks have to be
// recorded anew.
void TD3DImage::SetLighting(bool On) {
  Lit = On;
  Lighting = On;
  CreateStateBlocks();
}

void TD3DImage::ReleaseStateBlocks() {
  if (SavedStates) SavedStates->Release();
  if (DrawStates) DrawStates->Release();
  SavedStates = DrawStates = nullptr;
}

// Between BeginStateBlock and EndStateBlock the device records the calls instead of carrying them
// out, so the current drawing states are left alone. Capture refreshes just the states a block
// already holds; that is why both blocks must name the same ones, or the saved block could not put
// back what the drawing block changes. The saved block is made first, so a drawing block does not
// exist without it.
HRESULT TD3DImage::CreateStateBlocks() {
  ReleaseStateBlocks();
  d3d9::IDirect3DDevice9* d = TheEngine ? TheEngine->Device : nullptr;
  if (!d) return E_FAIL;
  struct Blend {
    bool on;
    DWORD source, destination;
  };
  static const Blend blends[7] = {
      {false, D3DBLEND_ONE, D3DBLEND_ZERO},          {true, D3DBLEND_SRCCOLOR, D3DBLEND_ONE},
      {true, D3DBLEND_ONE, D3DBLEND_SRCCOLOR},       {true, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR},
      {true, D3DBLEND_ONE, D3DBLEND_ONE},            {true, D3DBLEND_DESTCOLOR, D3DBLEND_INVSRCALPHA},
      {true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA}};
  // A mode beyond the table records only what every block holds.
  const Blend* blend = BlendMode < 7 ? &blends[BlendMode] : nullptr;
  HRESULT hr = D3D_OK;
  // The first recording is the saved block, the second the drawing block: the same states.
  for (d3d9::IDirect3DStateBlock9** block : {&SavedStates, &DrawStates}) {
    if (FAILED(hr = d->BeginStateBlock())) return hr;
    if (blend) {
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend->on ? TRUE : FALSE);
      d->SetRenderState(D3DRS_SRCBLEND, blend->source);
      d->SetRenderState(D3DRS_DESTBLEND, blend->destination);
    }
    if (BlendMode == 5) d->SetRenderState(D3DRS_COLORVERTEX, Lit ? FALSE : TRUE);
    if (BlendMode == 6) {
      d->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(50, 0, 0, 0));
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_CURRENT);
      d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
    }
    if (BlendMode >= 1 && BlendMode <= 6) {
      d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
      d->SetRenderState(D3DRS_ALPHAREF, 8);
      d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
      d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
      d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    }
    d->SetRenderState(D3DRS_LIGHTING, Lit ? TRUE : FALSE);
    // Recording the two texture stages also puts them in the saved block, so the textures bound
    // before Render come back after it.
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    hr = d->EndStateBlock(block);
    if (FAILED(hr)) {
      *block = nullptr;
      return hr;
    }
  }
  return hr;
}

HRESULT TD3DImage::InvalidateDeviceObjects() {
  if (FAILED(TRenderobject::InvalidateDeviceObjects())) return E_FAIL;
  // Direct3D 9 cannot reset a device while state blocks are alive, so they go before the reset and
  // are recorded again after it.
  ReleaseStateBlocks();
  return D3D_OK;
}

HRESULT TD3DImage::RestoreDeviceObjects() {
  if (FAILED(TRenderobject::RestoreDeviceObjects())) return E_FAIL;
  CreateStateBlocks();
  return D3D_OK;
}

// ---- Matrices, update, flight

void TD3DImage::UpdateMatrices(const D3DVECTOR* PositionOverride, const D3DVECTOR* ScaleOverride,
                               const D3DVECTOR* RotationOverride) {
  // The rotation override is kept in Rotation, unlike the position and scale overrides, which
  // serve this call alone.
  if (RotationOverride) Rotation = *RotationOverride;
  if (Billboard && TheEngine) {
    D3DXVECTOR3 d = VecSub(TheEngine->Eye, Position);
    D3DXVec3Normalize(&d, &d);
    // Straight in line with the eye in x: the previous matrices stay for this frame.
    if (d.x == 0) return;
    // Turns the quad's local -z side, its front under counter-clockwise culling, to the eye by yaw
    // alone. With the eye due +x, d.z / d.x is 0 and Rotation.y becomes -pi / 2; due -x it becomes
    // +pi / 2. atan covers half a circle, so the sign of d.x has to choose the half.
    const float yaw = -std::atan(d.z / d.x);
    Rotation.y = d.x > 0 ? yaw - float(M_PI) / 2 : yaw + float(M_PI) / 2;
  }
  const D3DVECTOR& p = PositionOverride ? *PositionOverride : static_cast<const D3DVECTOR&>(Position);
  const float sx = ScaleOverride ? ScaleOverride->x : Scale.x;
  const float sy = ScaleOverride ? ScaleOverride->y : Scale.y;
  D3DXMATRIX s, r, t, sr;
  // The z scale is 1 and not Scale.z, which Setup makes 0: a zero here would leave World without
  // an inverse, and Intersect needs InvWorld. Points go through scale, then rotation, then
  // translation, so the order of the products matters.
  D3DXMatrixScaling(&s, sx, sy, 1);
  D3DXMatrixRotationYawPitchRoll(&r, Rotation.y, Rotation.x, Rotation.z);
  D3DXMatrixTranslation(&t, p.x, p.y, p.z);
  D3DXMatrixMultiply(&sr, &s, &r);
  D3DXMatrixMultiply(&World, &sr, &t);
  D3DXMatrixInverse(&InvWorld, nullptr, &World);
  D3DXVECTOR3 lo = transformed(Corners[0], World), hi = lo;
  for (int i = 1; i < 4; ++i) {
    const D3DXVECTOR3 c = transformed(Corners[i], World);
    lo = D3DXVECTOR3(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
    hi = D3DXVECTOR3(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
  }
  WorldBox = MakeBox(lo.x, hi.x, lo.y, hi.y, lo.z, hi.z);
}

void TD3DImage::Update() {
  if (CurrentAnimation < 0 || std::size_t(CurrentAnimation) >= Animations.size()) return;
  const uint8_t state = Animations[std::size_t(CurrentAnimation)].Advance();
  // Index 2 is the random choice when there are three animations, and 2 or 3 when there are more.
  // Index 1 is not chosen here.
  if (state == AnimWrapped && Animations.size() > 2) {
    // 19 chances in 100: one of the animations kept for a change after a loop.
    if (int32_t(SharedUniform() * 100) > 80)
      SetAnimation(Animations.size() == 3 ? 2 : 2 + int32_t(SharedUniform() * 2));
  } else if (state == AnimEnded) {
    SetAnimation(0);
  }
  // Read after the switches above, so the texture belongs to the animation that is now current.
  Texture = Animations[std::size_t(CurrentAnimation)].Texture;

  if (Flying && TheEngine) {
    const float dt = float(TheEngine->FrameTime);
    // This step uses the speed before acceleration: FlySpeed 2, FlyAcceleration 4 and a frame time
    // of 0.5 move the image by 1 and leave a speed of 4 for the next frame.
    const float step = FlySpeed * dt;
    FlySpeed += FlyAcceleration * dt;
    // Measured from FlyStart and not from Position, so the direction stays the same during the
    // whole flight.
    D3DXVECTOR3 direction = VecSub(FlyTarget, FlyStart);
    D3DXVec3Normalize(&direction, &direction);
    const D3DXVECTOR3 next = VecAdd(Position, VecScale(direction, step));
    if (RemainingDistance() < 0) {
      Flying = false;
      if (HideOnArrival) Finished = true;
    }
    Position = next;
  }
}

// Sets the flight up; Update does the moving. A call during a flight replaces it, starting from
// where the image is now.
void TD3DImage::FlyTo(const D3DVECTOR& Target, bool AHideOnArrival, float Speed,
                      float Acceleration) {
  FlySpeed = FlyAcceleration = 0;
  FlyStart = FlyTarget = D3DXVECTOR3(0, 0, 0);
  Flying = true;
  FlyStart = Position;
  FlyTarget = Target;
  FlySpeed = Speed;
  FlyAcceleration = Acceleration;
  FlySteps = 0;
  ArriveDistance = 0.25f;
  NearDistance = 0.5f;
  HideOnArrival = AHideOnArrival;
}

// Signed: it falls below 0 once the image is farther from FlyStart than the target is, which
// Update takes as arrival. With the target 10 away and 10.5 travelled it is -0.5.
float TD3DImage::RemainingDistance() const {
  return VecLength(VecSub(FlyTarget, FlyStart)) - VecLength(VecSub(Position, FlyStart));
}

// ---- Drawing

int32_t TD3DImage::DrawQuad(d3d9::IDirect3DDevice9* Device) {
  HRESULT hr;
  if (Lit) {
    Device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    hr = Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, QuadLit, sizeof(TVertexNormalTex));
  } else {
    Device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    hr = Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, QuadColoured, sizeof(TVertexColorTex));
  }
  return SUCCEEDED(hr) ? 4 : 0;
}

// The first effect entry's technique, pass by pass; false when it did not draw.
bool TD3DImage::RenderEffect(d3d9::IDirect3DDevice9* Device) {
  TEngine& e = *TheEngine;
  const TEffect& entry = Effects.front();
  if (!IsValidIndex(e.EffectFiles, entry.EffectIndex)) return false;
  ID3DXEffect* effect = nullptr;
  e.EffectFiles[std::size_t(entry.EffectIndex)]->GetEffect(effect);
  if (!effect) return false;
  ClearEffectParams(EffectParams);
  EffectParams.EffectIndex = entry.EffectIndex;
  EffectParams.Tex0 = Texture;
  EffectParams.Tex1 = EffectParams.Tex2 = -1;
  EffectParams.M2 = World;
  EffectParams.World = World;
  EffectParams.Technique = entry.Technique;
  EffectParams.Material = Material;
  e.SetEffectParams(&EffectParams);
  bool drew = false;
  D3DXHANDLE technique = effect->GetTechniqueByName(entry.Technique.c_str());
  UINT passes = 0;
  // An unknown technique name gives a null handle; then no pass runs, and the false result sends
  // Render to the plain drawing.
  if (technique && SUCCEEDED(effect->SetTechnique(technique)) &&
      SUCCEEDED(effect->Begin(&passes, 0))) {
    for (UINT i = 0; i < passes; ++i) {
      effect->Pass(i);
      // DrawQuad has to stand first: with drew in front, the short circuit would skip the drawing
      // in the passes after the first success.
      drew = DrawQuad(Device) > 0 || drew;
    }
    effect->End();
  }
  effect->Release();
  return drew;
}

int32_t TD3DImage::Render() {
  if (!TheEngine || !TheEngine->Device) return 0;
  TEngine& e = *TheEngine;
  d3d9::IDirect3DDevice9* device = e.Device;
  // A pass that draws the frame again (mirror, water) does not advance the image.
  if (!(e.PassFlags & 1)) Update();
  // Capture comes before Apply, so that the saved block holds the states found on entry.
  if (SavedStates) SavedStates->Capture();
  if (DrawStates) DrawStates->Apply();

  // Sampler addressing and depth writing are in neither state block, so they are saved and put
  // back by hand.
  DWORD addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP, zWrite = TRUE, cull = D3DCULL_CCW;
  device->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
  device->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
  device->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, TilesU == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, TilesV == 1 ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
  if (TwoSided) {
    device->GetRenderState(D3DRS_CULLMODE, &cull);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  }

  // The current frame's cell; without an animation the whole texture is one cell.
  int32_t column = 0, row = 0, columns = 1, rows = 1;
  if (CurrentAnimation >= 0 && std::size_t(CurrentAnimation) < Animations.size()) {
    const TAnimation& a = Animations[std::size_t(CurrentAnimation)];
    a.GetCell(column, row);
    columns = a.Columns;
    rows = a.Rows;
  }
  // The step from one cell to the next. With 4 columns, 2 rows and one tile, column 2 and row 1
  // give du 0.25 and dv 0.5, so u runs from 0.5 to 0.75 and v from 0.5 to 1.
  const float du = float(TilesU) / float(columns), dv = float(TilesV) / float(rows);

  // Worked out on every draw, because Update may have moved the image and a billboard follows the
  // eye.
  UpdateMatrices();
  device->SetTransform(D3DTS_WORLD, &World);
  device->SetMaterial(&Material);
  // A blended image leaves no depth behind, so it does not block what is drawn later behind it.
  if (BlendMode != 0) device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

  const float u0 = float(column) * du, v0 = float(row) * dv;
  const float tu[4] = {u0, u0, u0 + du, u0 + du}, tv[4] = {v0 + dv, v0, v0 + dv, v0};
  for (int i = 0; i < 4; ++i) {
    if (Lit) {
      QuadLit[i].Tu = tu[i];
      QuadLit[i].Tv = tv[i];
    } else {
      QuadColoured[i].Tu = tu[i];
      QuadColoured[i].Tv = tv[i];
    }
  }
  // The texture straight from the engine's list: the blend mode's states stay as recorded.
  device->SetTexture(0, IsValidIndex(e.Textures, Texture) ? e.Textures[std::size_t(Texture)]->Texture
                                                           : nullptr);

  int32_t drawn = 0;
  bool byEffect = false;
  // Bit 32 of PassFlags turns effects off for the pass.
  if (!Effects.empty() && !(e.PassFlags & 32)) byEffect = RenderEffect(device);
  if (byEffect)
    drawn = 4;
  else
    drawn = DrawQuad(device);

  // The culling read above may be the drawing block's own: the saved block, applied last,
  // has the word on every state it holds.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
  device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
  if (TwoSided) device->SetRenderState(D3DRS_CULLMODE, cull);
  if (SavedStates) SavedStates->Apply();
  return drawn;
}

// ---- Picking

bool TD3DImage::Intersect(const D3DVECTOR& RayStart, const D3DVECTOR& RayEnd, float& U, float& V,
                          float& Dist, D3DXVECTOR3& HitData, D3DXVECTOR3& HitPoint, bool& Hit) {
  Hit = false;
  if (!Visible || !Pickable) return false;
  // The ray is taken into the quad's own space, where the corners are fixed. dir spans the whole
  // segment and is not normalised, so Dist first comes out as a fraction of the segment.
  const D3DXVECTOR3 start = transformed(RayStart, InvWorld);
  const D3DXVECTOR3 dir = VecSub(transformed(RayEnd, InvWorld), start);
  if (!D3DXIntersectTri(&Corners[0], &Corners[1], &Corners[2], &start, &dir, &U, &V, &Dist) &&
      !D3DXIntersectTri(&Corners[1], &Corners[2], &Corners[3], &start, &dir, &U, &V, &Dist))
    return false;
  // Beyond the segment's end the ray does not reach the quad.
  if (Dist > 1) return false;
  Hit = true;
  HitData = VecAdd(start, VecScale(dir, Dist));
  if (CurrentAnimation >= 0 && std::size_t(CurrentAnimation) < Animations.size()) {
    // The texture coordinates the quad is drawn with at the hit, as the sampler reads them.
    const TAnimation& a = Animations[std::size_t(CurrentAnimation)];
    int32_t column = 0, row = 0;
    a.GetCell(column, row);
    const float du = float(TilesU) / float(a.Columns), dv = float(TilesV) / float(a.Rows);
    // HitData.x + 0.5 runs from 0 to 1 left to right and 1 - HitData.y from top to bottom,
    // matching the coordinates Render writes.
    const float u = addressed(float(column) * du + (HitData.x + 0.5f) * du, TilesU);
    const float v = addressed(float(row) * dv + (1.0f - HitData.y) * dv, TilesV);
    // A fully transparent texel clears Hit, yet the method still returns true with the distance
    // and points filled in, so callers must look at Hit as well as the result.
    Hit = texelOpaque(a.Texture, u, v);
  }
  // HitPoint lies in the world a little before the quad, at nine tenths of the way, while Dist
  // becomes the full world distance: a segment of length 10 met at 0.5 gives a point 4.5 from
  // RayStart and a Dist of 5. HitData stays in the quad's own space.
  HitPoint = transformed(VecAdd(start, VecScale(dir, 0.9f * Dist)), World);
  Dist = VecLength(VecSub(transformed(HitData, World), RayStart));
  return true;
}

}  // namespace korvane::engine
