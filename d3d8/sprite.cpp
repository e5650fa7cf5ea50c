// The sprite drawer, screen sprites and screen texts of the older build, and the engine's
// screen-text creator with its move clear of other texts.
#include "d3d8/sprite.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "d3d8/engine.h"
#include "effects/screen_rules.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

namespace {

// Built once, on first use, and shared by the sprite draws.
const D3DMATRIX& identity() {
  static const D3DMATRIX m = [] {
    D3DMATRIX i{};
    i._11 = i._22 = i._33 = i._44 = 1.0f;
    return i;
  }();
  return m;
}

// D3DCOLOR_ARGB keeps only the low byte of each channel, so an unclamped alpha of 260 would come
// out as 4, nearly invisible, and -5 as 251, nearly opaque.
int32_t channel(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

// ---- TDXSprite

TDXSprite::TDXSprite(TEngine& AEngine) : Engine_(AEngine) { RestoreDeviceObjects(); }
TDXSprite::~TDXSprite() { InvalidateDeviceObjects(); }

HRESULT TDXSprite::RestoreDeviceObjects() {
  // Releasing first lets this be called repeatedly without leaking an interface.
  InvalidateDeviceObjects();
  if (!Engine_.Device) return E_FAIL;
  const HRESULT hr = d3dx8::D3DXCreateSprite(Engine_.Device, &Sprite);
  // A null Sprite is what makes Draw do nothing until a later restore succeeds.
  if (FAILED(hr)) Sprite = nullptr;
  return hr;
}

HRESULT TDXSprite::InvalidateDeviceObjects() {
  if (Sprite) Sprite->Release();
  Sprite = nullptr;
  return 0;
}

void TDXSprite::Draw(IDirect3DTexture8* Texture, const RECT* SourceRect,
                     const D3DXVECTOR2* Scaling, const D3DXVECTOR2* RotationCenter, float Rotation,
                     const D3DXVECTOR2* Translation, D3DCOLOR Color) {
  if (Sprite) Sprite->Draw(Texture, SourceRect, Scaling, RotationCenter, Rotation, Translation, Color);
}

// ---- TD3DSprite

TD3DSprite::TD3DSprite(TEngine& AEngine, float X, float Y, float ScaleX, float ScaleY,
                       uint8_t APlacement, int32_t AAlpha)
    : Scale(ScaleX, ScaleY),
      Position(X, Y),
      Alpha(AAlpha),
      Placement(APlacement),
      Engine_(AEngine) {}

int32_t TD3DSprite::AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                                 int32_t AFrameCount, int32_t AColumns, int32_t ARows) {
  // The limit keeps the last index at 127, the largest that CurrentAnimation, a signed byte, can
  // hold.
  if (Animations.size() >= std::size_t(MaxAnimations)) return -1;
  TAnimation animation(Engine_, ATexture, AFrameCount, AColumns, ARows);
  animation.SetMode(AMode);
  animation.SetFramesPerSecond(AFramesPerSecond);
  FrameWidth = animation.FrameWidth;
  FrameHeight = animation.FrameHeight;
  Animations.push_back(std::move(animation));
  // The scale is unchanged; the call is for the anchor offset, which depends on the frame size
  // just stored.
  SetScale(Scale.x, Scale.y);
  return int32_t(Animations.size() - 1);
}

// The one place AnchorOffset is computed. Code that changes FrameWidth, FrameHeight or Placement
// must call it again, even with the same scale; a change of Position needs no call, as the offset
// is added at draw time.
void TD3DSprite::SetScale(float X, float Y) {
  Scale = D3DXVECTOR2(X, Y);
  engine::SpriteAnchorOffset(Placement, float(FrameWidth), float(FrameHeight), X, Y,
                             AnchorOffset.x, AnchorOffset.y);
}

// MoveStart is kept for TargetReached, which needs the original direction to notice an overshoot.
// A new call during a move starts over from the current position.
void TD3DSprite::MoveTo(float X, float Y, float ASpeed, float AAcceleration) {
  Target = D3DXVECTOR2(X, Y);
  MoveStart = Position;
  Speed = ASpeed;
  Acceleration = AAcceleration;
  Moving = 1;
}

// A negative Step shrinks; a Step of 0 stops a running change.
void TD3DSprite::ChangeScale(float Step, float Limit) {
  ScaleStep = Step;
  ScaleLimit = Limit;
  ScaleChanging = Step != 0 ? 1 : 0;
}

// Each axis is taken separately: frames of 32×64 and 64×16 give 64×64. Without animations the size
// is 0.
void TD3DSprite::FrameSize(float& W, float& H) const {
  W = H = 0;
  for (const TAnimation& a : Animations) {
    W = std::max(W, float(a.FrameWidth));
    H = std::max(H, float(a.FrameHeight));
  }
}

engine::TFloatRect TD3DSprite::GetBounds() const {
  float w = 0, h = 0;
  FrameSize(w, h);
  const engine::TSpriteBounds b = engine::SpriteBounds(Position.x, Position.y, AnchorOffset.x,
                                                       AnchorOffset.y, w, h, Scale.x, Scale.y);
  return engine::TFloatRect{b.Right, b.Left, b.Bottom, b.Top};
}

bool TD3DSprite::TargetReached() const {
  const float dx = Target.x - Position.x, dy = Target.y - Position.y;
  // 25 is 5 pixels squared, which spares the square root.
  if (dx * dx + dy * dy <= 25.0f) return true;
  // Past it: the way left points back against the way it set out.
  return dx * (Target.x - MoveStart.x) + dy * (Target.y - MoveStart.y) < 0;
}

void TD3DSprite::Update() {
  // The first nonzero average is kept for the sprite's whole life, so later frame-rate changes do
  // not alter its step. While the average is still 0 nothing moves, and the next draw asks again.
  if (TimeStep == 0) TimeStep = Engine_.AvgFrameTime;
  const float dt = float(TimeStep);
  if (Moving) {
    // Speed grows before the step is taken: speed 100, acceleration 50 and dt 0.02 give speed 101
    // and a step of 2.02 pixels.
    Speed += Acceleration * dt;
    const float dx = Target.x - Position.x, dy = Target.y - Position.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Exactly on the target there is no direction, and the division below would be by zero.
    if (distance > 0) {
      const float step = Speed * dt;
      Position.x += dx / distance * step;
      Position.y += dy / distance * step;
    }
  }
  if (ScaleChanging) {
    // Both axes continue from Scale.x, so a sprite with uneven scales becomes uniform at the first
    // step.
    float s = Scale.x + ScaleStep * dt;
    // The sign of the step decides which side of the limit counts as past it. With limit 1.2, a
    // step from 1.18 to 1.23 is cut to 1.2 and the change ends. A limit already behind the start
    // is taken at once.
    if ((ScaleStep > 0 && s >= ScaleLimit) || (ScaleStep < 0 && s <= ScaleLimit)) {
      s = ScaleLimit;
      ScaleChanging = 0;
    }
    SetScale(s, s);
  }
}

void TD3DSprite::Render() {
  // A hidden sprite skips Update and AfterRender too: its motion and scale change stand still, and
  // a hidden text cannot become Finished.
  if (!Visible || CurrentAnimation < 0 || std::size_t(CurrentAnimation) >= Animations.size())
    return;
  Update();
  TAnimation& animation = Animations[std::size_t(CurrentAnimation)];
  // Advances before the source rectangle is read, so this draw already shows the new frame.
  animation.Advance();
  const engine::TTexelRect r = animation.GetSourceRect();
  const RECT source{r.Left, r.Top, r.Right, r.Bottom};
  const D3DXVECTOR2 translation(Position.x + AnchorOffset.x, Position.y + AnchorOffset.y);
  if (IDirect3DDevice8* device = Engine_.Device) {
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->SetTransform(D3DTS_WORLD, &identity());
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture8* texture =
        EngineTexture(Engine_, animation.Texture);
    // A texture that did not load draws nothing (rather than what is still bound).
    if (Engine_.Sprite && texture)
      Engine_.Sprite->Draw(texture, &source, &Scale, &RotationCentre, Rotation, &translation,
                           D3DCOLOR_ARGB(channel(Alpha), channel(Red), channel(Green),
                                         channel(Blue)));
    device->SetRenderState(D3DRS_LIGHTING, lighting);
  }
  // Runs even when nothing was drawn, so a text still ends without a device or texture.
  AfterRender();
}

// ---- TScreenText

TScreenText::TScreenText(TEngine& AEngine, float X, float Y, uint8_t APlacement, int32_t AAlpha,
                         int32_t AFadeStep, float ADuration)
    : TD3DSprite(AEngine, X, Y, 1, 1, APlacement, AAlpha),
      FadeStep(AFadeStep),
      FadeAlpha(float(AAlpha)),
      StartTime(AEngine.Timer(5)),
      Duration(ADuration) {}

// Measures the rendered bitmap instead of the animation frames. The base GetBounds picks this up
// through the virtual call.
void TScreenText::FrameSize(float& W, float& H) const {
  W = float(BitmapWidth);
  H = float(BitmapHeight);
}

engine::TFloatRect TScreenText::GetBounds() const { return TD3DSprite::GetBounds(); }

void TScreenText::Update() {
  // Must come first: it fills in TimeStep, which the fade uses.
  TD3DSprite::Update();
  engine::ScreenTextFade(Engine_.Timer(5) - StartTime, Duration, FadeStep, TimeStep, FadeAlpha,
                         Alpha);
}

void TScreenText::AfterRender() {
  const bool expired = engine::ScreenTextExpired(Engine_.Timer(5) - StartTime, Duration);
  // The target counts only while Moving. Target starts as (0,0), so a still text near the top left
  // corner would otherwise end after its first draw.
  if (engine::ScreenTextEnded(Alpha, FadeStep, expired) || (Moving && TargetReached()))
    Finished = 1;
}

namespace {

// Joins the rendered text T and the icon into one bitmap as its placement asks. The joined
// bitmap starts in the key colour, so what neither covers stays transparent.
void addIcon(vcl::TBitmap& T, const TTextIcon& icon) {
  vcl::TBitmap* P = icon.Picture;
  if (!P || P->Empty()) return;
  const engine::TPicturePlacement at = engine::PlacePictureBesideText(
      icon.Placement, T.Width(), T.Height(), P->Width(), P->Height());
  vcl::TBitmap joined;
  joined.SetPixelFormat(vcl::pf16bit);
  joined.SetSize(at.Width, at.Height);
  joined.Canvas()->Brush()->SetColor(TextKeyColour);
  joined.Canvas()->FillRect(vcl::TRect(0, 0, at.Width, at.Height));
  // Drawn opaque, so every pixel of the text bitmap is copied, key-coloured ones included.
  T.SetTransparent(false);
  joined.Canvas()->Draw(at.TextX, at.TextY, &T);
  joined.Canvas()->Draw(at.PictureX, at.PictureY, P);
  T.Assign(joined);
}

}  // namespace

void TScreenText::SetText(const std::string& AText, const TTextIcon* Icon) {
  // The icon is not compared: the same wording with another icon keeps the existing picture.
  if (AText == Text && TextInfo.TextureIndex >= 0) return;
  Text = AText;
  TextInfo.Text = AText;
  auto* bitmap = new vcl::TBitmap;
  std::unique_ptr<vcl::TBitmap> owner(bitmap);
  bitmap->SetPixelFormat(vcl::pf16bit);
  Engine_.MakeTxtBmp(TextInfo, *bitmap);
  if (Icon) addIcon(*bitmap, *Icon);
  // The slot number keeps equal wordings apart: "Go" in slot 3 is named "GoTxtIdx:3". EngineIndex
  // must therefore be set before this method is called.
  const std::string name = Text + "TxtIdx:" + std::to_string(EngineIndex);
  // Later texts replace the picture under the same texture index, so the animation that refers to
  // it stays valid.
  if (TextInfo.TextureIndex < 0) {
    TextInfo.TextureIndex = Engine_.CreateTextureFromBitmap(bitmap, name, 1, TextKeyColour, 0, 0);
  } else {
    Engine_.ReplaceTextureFromBitmap(bitmap, name, int16_t(TextInfo.TextureIndex), 1,
                                     TextKeyColour);
  }
  // Read after the icon was joined, so the bounds cover text and icon together.
  BitmapWidth = bitmap->Width();
  BitmapHeight = bitmap->Height();
  // The animation owns the texture: it deletes it when the text goes.
  if (Animations.empty() && TextInfo.TextureIndex >= 0)
    AddAnimation(TextInfo.TextureIndex, 1, 1, 1, 1, 1);
  // The new wording may have another size, so the frame sizes are read again before SetScale
  // anchors the text anew.
  for (TAnimation& a : Animations) {
    a.RefreshSize();
    FrameWidth = a.FrameWidth;
    FrameHeight = a.FrameHeight;
  }
  SetScale(Scale.x, Scale.y);
}

// ---- The engine's creator

namespace {

// Moves the new text at Index down in steps of 10 pixels until no other visible, still, opaque
// enough screen text with another wording overlaps it; back to its place when that would take
// it below the viewport.
void avoidOverlap(TEngine& e, int32_t Index) {
  // The cast relies on the caller having just put a TScreenText into this slot.
  auto* text = static_cast<TScreenText*>(e.Sprites[std::size_t(Index)]);
  const D3DXVECTOR2 asked = text->Position;
  D3DXVECTOR2 p = asked;
  D3DVIEWPORT8 viewport{};
  e.GetViewport(viewport);
  for (;;) {
    // Measured once per pass. Each overlap found in the pass adds 10 pixels, so two overlapping
    // texts move this one by 20 before it is measured again.
    const engine::TFloatRect r = text->GetBounds();
    bool placed = true;
    for (std::size_t i = 0; i < e.Sprites.size(); ++i) {
      if (int32_t(i) == Index || !e.Sprites[i]) continue;
      auto* other = dynamic_cast<TScreenText*>(e.Sprites[i]);
      // An alpha of exactly 150 is already too faint to count. Texts with the same wording are
      // left to lie on top of each other.
      if (!other || !other->Visible || other->Moving || float(other->Alpha) <= 150.0f ||
          other->Text == text->Text)
        continue;
      engine::TFloatRect common;
      if (engine::IntersectFloatRect(other->GetBounds(), r, common)) {
        p.y += 10.0f;
        placed = false;
        text->SetPosition(p.x, p.y);
      }
    }
    if (placed) return;
    // Below the viewport, or so far off that a step no longer moves it: back to its place.
    if (p.y > float(viewport.Height) || p.y + 10.0f == p.y) {
      text->SetPosition(asked.x, asked.y);
      return;
    }
  }
}

void freeSprite(TEngine& e, int32_t i) { delete e.Sprites[std::size_t(i)]; }
// There is only one drawer, so the index is ignored here and in the next two functions.
void freeDrawer(TEngine& e, int32_t) { delete e.Sprite; }
void invalidateDrawer(TEngine& e, int32_t) { e.Sprite->InvalidateDeviceObjects(); }
HRESULT restoreDrawer(TEngine& e, int32_t) { return e.Sprite->RestoreDeviceObjects(); }
void renderSprite(TEngine& e, int32_t i) { e.Sprites[std::size_t(i)]->Render(); }
bool spriteFinished(const TEngine& e, int32_t i) {
  // An empty slot reports not finished instead of being dereferenced.
  return e.Sprites[std::size_t(i)] && e.Sprites[std::size_t(i)]->Finished;
}

}  // namespace

// Only the drawer gets device rows: it holds the D3DX interface, while a sprite refers to its
// textures by engine index.
void FillSpriteOps(THolderOps& Sprites, THolderOps& Drawer) {
  Sprites.Free = &freeSprite;
  Drawer.Free = &freeDrawer;
  Drawer.Invalidate = &invalidateDrawer;
  Drawer.Restore = &restoreDrawer;
}

void FillSpriteFrameOps(TFrameOps& Sprites) {
  Sprites.Render = &renderSprite;
  Sprites.Finished = &spriteFinished;
}

int32_t TEngine::CreateScreenText(const std::string& FontName, const std::string& Text,
                                  int32_t Size, vcl::TColor Color, float X, float Y,
                                  uint8_t Shadow, int32_t Duration, uint8_t Flag, int32_t Alpha,
                                  int32_t FadeStep, const TTextIcon* Icon,
                                  vcl::TColor ShadowColor, uint8_t AvoidOverlap) {
  if (FontName.empty() || Size <= 0) return -1;
  if (!Sprite) Sprite = new TDXSprite(*this);
  TTextInfo info;
  info.Text = Text;
  info.FontName = FontName;
  info.Size = Size;
  info.Color = Color;
  info.Shadow = Shadow;
  info.ShadowColor = ShadowColor;
  // -1 makes SetText create a texture instead of replacing one.
  info.TextureIndex = -1;
  vcl::TBitmap bitmap;
  bitmap.SetPixelFormat(vcl::pf16bit);
  MakeTxtBmp(info, bitmap);
  const int32_t slot = TakeFreeSlot(Sprites);
  auto* text = new TScreenText(*this, X, Y, Flag, Alpha, FadeStep, float(Duration));
  Sprites[std::size_t(slot)] = text;
  // The index and the text settings must be in place before SetText, which builds the texture name
  // from the one and renders with the other.
  text->EngineIndex = slot;
  text->TextInfo = info;
  text->BitmapWidth = bitmap.Width();
  text->BitmapHeight = bitmap.Height();
  text->SetText(Text, Icon);
  // A text whose picture could not be made (an empty text has none) would stand for ever
  // without being drawn: nothing half-made stays in the list.
  if (text->TextInfo.TextureIndex < 0) {
    delete text;
    Sprites[std::size_t(slot)] = nullptr;
    GiveBackSlot(Sprites, slot);
    return -1;
  }
  // Comes last because the overlap test needs the bitmap size and anchor that SetText has set.
  if (AvoidOverlap) avoidOverlap(*this, slot);
  return slot;
}

}  // namespace korvane::d3d8
