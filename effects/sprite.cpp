/*
 * Draws textured rectangles in screen pixels through one shared D3DX sprite interface, and builds
 * fading text on top of them. A sprite holds a list of animations; Render updates it, advances the
 * current animation and passes that animation's source rectangle to the engine's SpriteRenderer.
 * The screen text takes the same path: SetText renders the string to a bitmap, makes it an engine
 * texture and shows that as an animation, while Update fades it and AfterRender sets Dead.
 */
#include "effects/sprite.h"

#include <algorithm>
#include <cmath>

#include "effects/screen_rules.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine {

d3d9::IDirect3DTexture9* EngineTexture(int32_t Index) {
  if (!TheEngine) return nullptr;
  if (Index == -1) return TheEngine->DefaultTexture;
  if (!IsValidIndex(TheEngine->Textures, Index)) return nullptr;
  return TheEngine->Textures[std::size_t(Index)]->Texture;
}

// ---- TDXSprite

HRESULT TDXSprite::RestoreDeviceObjects() {
  // Releasing first lets a second restore replace the interface instead of leaking the old one.
  InvalidateDeviceObjects();
  if (!TheEngine || !TheEngine->Device) return D3D_OK;
  if (FAILED(d3dx9::D3DXCreateSprite(TheEngine->Device, &Sprite))) {
    Sprite = nullptr;
    return D3D_OK;
  }
  Sprite->SetWorldViewLH(nullptr, nullptr);  // screen pixels
  return D3D_OK;
}

HRESULT TDXSprite::InvalidateDeviceObjects() {
  if (Sprite) Sprite->Release();
  Sprite = nullptr;
  return D3D_OK;
}

void TDXSprite::Draw(d3d9::IDirect3DTexture9* Texture, const d3d9::RECT* SourceRect,
                     const D3DXVECTOR3& Centre, const D3DXVECTOR3& Position, D3DCOLOR Colour) {
  if (!Sprite || !Texture) return;
  // After a failed Begin neither Draw nor End may run, so the rectangle is left out. A Begin and
  // End pair per call also sends the rectangles out in call order.
  if (FAILED(Sprite->Begin(d3dx9::D3DXSPRITE_ALPHABLEND))) return;
  Sprite->Draw(Texture, SourceRect, &Centre, &Position, Colour);
  Sprite->End();
}

// ---- TD3DSprite

TD3DSprite::TD3DSprite(float X, float Y, float ScaleX, float ScaleY, uint8_t APlacement,
                       int32_t AAlpha)
    : Scale(ScaleX, ScaleY), Position(X, Y), Alpha(AAlpha), Placement(APlacement) {}

int32_t TD3DSprite::AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                                 int32_t AFrameCount, int32_t AColumns, int32_t ARows) {
  int32_t w = 0, h = 0;
  // The limit of 128 keeps the last index at 127, the largest value the int8_t CurrentAnimation
  // can hold. EngineTextureSize serves here as the test that the texture is loaded; on -1 the
  // caller still owns its reference.
  if (Animations.size() >= std::size_t(MaxAnimations) || AFrameCount > MaxAnimationFrames ||
      AColumns < 1 || ARows < 1 || !EngineTextureSize(ATexture, w, h))
    return -1;
  TAnimation animation(ATexture, AFrameCount, AColumns, ARows);
  animation.SetMode(AMode);
  animation.SetFramesPerSecond(AFramesPerSecond);
  FrameWidth = animation.FrameWidth;
  FrameHeight = animation.FrameHeight;
  Animations.push_back(std::move(animation));
  // The anchor offset depends on the frame size just stored, so it is worked out again with the
  // scale unchanged.
  SetScale(Scale.x, Scale.y);
  return int32_t(Animations.size() - 1);
}

void TD3DSprite::SetScale(float X, float Y) {
  Scale = D3DXVECTOR2(X, Y);
  SpriteAnchorOffset(Placement, float(FrameWidth), float(FrameHeight), X, Y, AnchorOffset.x,
                     AnchorOffset.y);
}

// Width and height are maximised separately over the animations, so frames of 64x16 and 32x48 give
// 64x48. Without animations both are 0.
void TD3DSprite::FrameSize(float& W, float& H) const {
  W = H = 0;
  for (const TAnimation& a : Animations) {
    W = std::max(W, float(a.FrameWidth));
    H = std::max(H, float(a.FrameHeight));
  }
}

void TD3DSprite::GetBounds(float& Right, float& Left, float& Bottom, float& Top) const {
  float w = 0, h = 0;
  FrameSize(w, h);
  const TSpriteBounds b =
      SpriteBounds(Position.x, Position.y, AnchorOffset.x, AnchorOffset.y, w, h, Scale.x, Scale.y);
  Right = b.Right;
  Left = b.Left;
  Bottom = b.Bottom;
  Top = b.Top;
}

void TD3DSprite::Update() {
  // 0 means not taken yet: while the engine's average is still 0, the next draw tries again.
  if (TimeStep == 0 && TheEngine) TimeStep = TheEngine->AvgFrameTime;
}

int32_t TD3DSprite::Render() {
  // Returning here skips Update and AfterRender too, so a sprite without a current animation
  // neither advances nor fades.
  if (CurrentAnimation < 0 || std::size_t(CurrentAnimation) >= Animations.size()) return 0;
  Update();
  TAnimation& animation = Animations[std::size_t(CurrentAnimation)];
  animation.Advance();
  const TTexelRect r = animation.GetSourceRect();
  const d3d9::RECT source{r.Left, r.Top, r.Right, r.Bottom};
  d3d9::IDirect3DDevice9* device = TheEngine ? TheEngine->Device : nullptr;
  int32_t drawn = 0;
  if (device) {
    DWORD lighting = FALSE;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (TheEngine->SpriteRenderer) {
      // D3DCOLOR_ARGB keeps the low 8 bits of a channel, so without the clamp an alpha of -1 would
      // become 255, fully opaque, and 256 would become 0.
      auto channel = [](int32_t v) { return std::clamp(v, 0, 255); };
      TheEngine->SpriteRenderer->Draw(
          EngineTexture(animation.Texture), &source, D3DXVECTOR3(0, 0, 0),
          D3DXVECTOR3(Position.x + AnchorOffset.x, Position.y + AnchorOffset.y, 0),
          D3DCOLOR_ARGB(channel(Alpha), channel(Red), channel(Green), channel(Blue)));
      drawn = 4;
    }
    device->SetRenderState(D3DRS_LIGHTING, lighting);
  }
  AfterRender();
  return drawn;
}

// ---- TScreenText

TScreenText::TScreenText(float X, float Y, uint8_t APlacement, int32_t AAlpha, int32_t AFadeStep,
                         float ADuration)
    : TD3DSprite(X, Y, 1, 1, APlacement, AAlpha),
      FadeStep(AFadeStep),
      FadeAlpha(float(AAlpha)),
      CreationTime(TheEngine ? TheEngine->GetTimeSingle() : 0.0),
      Duration(ADuration) {}

void TScreenText::FrameSize(float& W, float& H) const {
  W = float(BitmapWidth);
  H = float(BitmapHeight);
}

void TScreenText::Update() {
  // The base goes first because it sets TimeStep, which the fade takes as input.
  TD3DSprite::Update();
  if (!TheEngine) return;
  ScreenTextFade(TheEngine->GetTime() - CreationTime, Duration, FadeStep, TimeStep, FadeAlpha,
                 Alpha);
}

void TScreenText::AfterRender() {
  const bool expired = TheEngine && ScreenTextExpired(TheEngine->GetTime() - CreationTime, Duration);
  if (ScreenTextEnded(Alpha, FadeStep, expired)) Dead = true;
}

namespace {

// Joins the rendered text T and the picture into one bitmap as the placement asks. The
// joined bitmap starts in the text's transparent colour, so what neither covers stays
// transparent; the picture's own transparent pixels are left out.
void addPicture(vcl::TBitmap& T, vcl::TColor key, const TTextPicture& picture) {
  vcl::TBitmap* P = picture.Graphic;
  if (!P || P->Empty()) return;
  const TPicturePlacement at =
      PlacePictureBesideText(picture.Placement, T.Width(), T.Height(), P->Width(), P->Height());
  // A separate bitmap is needed because T is itself drawn into the result before being overwritten
  // by it.
  vcl::TBitmap joined;
  joined.SetPixelFormat(vcl::pf16bit);
  joined.SetSize(at.Width, at.Height);
  joined.Canvas()->Brush()->SetColor(key);
  joined.Canvas()->FillRect(vcl::TRect(0, 0, at.Width, at.Height));
  joined.Canvas()->Draw(at.TextX, at.TextY, &T);
  joined.Canvas()->Draw(at.PictureX, at.PictureY, P);
  T.Assign(joined);
  T.SetTransparent(true);
  T.SetTransparentColor(key);
}

}  // namespace

void TScreenText::SetText(const std::string& Text, const TTextPicture* Picture) {
  if (!TheEngine) return;
  if (Text == TextInfo.Text && TextInfo.TextureIndex >= 0) return;
  TextInfo.Text = Text;
  vcl::TBitmap T;
  T.SetPixelFormat(vcl::pf16bit);
  if (!TheEngine->MakeTxtBmp(TextInfo, T)) return;
  // Read before a picture is joined, so the joined background and the texture both use the text's
  // own key.
  const vcl::TColor key = T.TransparentColor();
  if (Picture) addPicture(T, key, *Picture);

  // The index keeps equal texts of different sprites apart: "Hi" at EngineIndex 3 is named
  // "HiTxtIdx:3".
  const std::string name = Text + "TxtIdx:" + std::to_string(EngineIndex);
  if (TextInfo.TextureIndex < 0)
    TextInfo.TextureIndex = TheEngine->CreateTextureFromBitmap(&T, name, true, key, false, Placement);
  else
    TheEngine->ReplaceTextureFromBitmap(&T, name, int16_t(TextInfo.TextureIndex), true, key);
  BitmapWidth = T.Width();
  BitmapHeight = T.Height();

  // The animation takes over the texture's one reference.
  if (Animations.empty()) AddAnimation(TextInfo.TextureIndex, 1, 1, 1, 1, 1);
  for (TAnimation& a : Animations) {
    int32_t w = 0, h = 0;
    if (!EngineTextureSize(a.Texture, w, h)) continue;  // a texture that could not be made
    // A replaced texture may have another size, so the frame is measured again before SetScale
    // anchors it.
    a.RefreshSize();
    FrameWidth = a.FrameWidth;
    FrameHeight = a.FrameHeight;
  }
  SetScale(Scale.x, Scale.y);
}

}  // namespace korvane::engine
