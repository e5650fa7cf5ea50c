#include "effects/sprite.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/engine.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine {

// ---- TDXSprite

HRESULT TDXSprite::RestoreDeviceObjects() {
  Created = TheEngine && TheEngine->Device;
  return D3D_OK;
}

HRESULT TDXSprite::InvalidateDeviceObjects() {
  Created = false;
  return D3D_OK;
}

// ---- TD3DSprite

TD3DSprite::TD3DSprite(float X, float Y, float ScaleX, float ScaleY, uint8_t APlacement,
                       int32_t AAlpha)
    : Position(X, Y), Scale(ScaleX, ScaleY), Placement(APlacement), Alpha(AAlpha) {}

void TD3DSprite::SetScale(float X, float Y) {
  Scale = D3DXVECTOR2(X, Y);
  const float w = float(FrameWidth) * X, h = float(FrameHeight) * Y;
  switch (Placement) {
    case 1: AnchorOffset = D3DXVECTOR2(-w / 2, -h / 2); break;
    case 2:
    case 13: AnchorOffset = D3DXVECTOR2(-w / 2, 0); break;
    case 4: AnchorOffset = D3DXVECTOR2(-w, -h / 2); break;
    case 5: AnchorOffset = D3DXVECTOR2(0, -h / 2); break;
    case 6: AnchorOffset = D3DXVECTOR2(0, 0); break;
    case 7: AnchorOffset = D3DXVECTOR2(0, -h); break;
    case 9: AnchorOffset = D3DXVECTOR2(-w, -h); break;
    case 10: AnchorOffset = D3DXVECTOR2(-w, 0); break;
    case 12: AnchorOffset = D3DXVECTOR2(-w / 2, -h); break;
    default: break;  // the anchor stays
  }
}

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
  Left = Position.x + AnchorOffset.x;
  Top = Position.y + AnchorOffset.y;
  Right = Left + std::nearbyint(w * Scale.x);
  Bottom = Top + std::nearbyint(h * Scale.y);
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

namespace {

// Places the picture beside the rendered text in T, growing T as the placement asks.
void addPicture(vcl::TBitmap& T, const TTextPicture& picture) {
  vcl::TBitmap* P = picture.Graphic;
  if (!P || P->Empty()) return;
  vcl::TBitmap B;
  B.SetPixelFormat(vcl::pf16bit);
  B.Canvas()->Brush()->SetColor(T.TransparentColor());
  B.SetSize(P->Width(), P->Height());
  B.Canvas()->Draw(0, 0, P);
  const int tw = T.Width(), th = T.Height(), pw = P->Width(), ph = P->Height();
  switch (picture.Placement) {
    case 4:
      T.SetSize(tw + pw, std::max(th, ph));
      T.Canvas()->Draw(T.Width() - pw, (T.Height() - ph) / 2, &B);
      break;
    case 5:
      B.SetSize(pw + tw, std::max(ph, th));
      B.Canvas()->Draw(pw, (B.Height() - th) / 2, &T);
      T.Assign(B);
      break;
    case 13:
      B.SetSize(std::max(pw, tw), ph + th);
      B.Canvas()->Draw((B.Width() - tw) / 2, ph, &T);
      T.Assign(B);
      break;
    default:
      T.SetSize(std::max(tw, pw), th + ph);
      T.Canvas()->Draw((T.Width() - pw) / 2, T.Height() - ph, &B);
      break;
  }
}

}  // namespace

void TScreenText::SetText(const std::string& Text, const TTextPicture* Picture) {
  if (!TheEngine) return;
  if (Text == TextInfo.Text && TextInfo.TextureIndex >= 0) return;
  TextInfo.Text = Text;
  vcl::TBitmap T;
  T.SetPixelFormat(vcl::pf16bit);
  if (!TheEngine->MakeTxtBmp(TextInfo, T)) return;
  if (Picture) addPicture(T, *Picture);

  const std::string name = Text + "TxtIdx:" + std::to_string(EngineIndex);
  const vcl::TColor key = T.TransparentColor();
  if (TextInfo.TextureIndex < 0)
    TextInfo.TextureIndex = TheEngine->CreateTextureFromBitmap(&T, name, true, key, false, Placement);
  else
    TheEngine->ReplaceTextureFromBitmap(&T, name, int16_t(TextInfo.TextureIndex), true, key);
  BitmapWidth = T.Width();
  BitmapHeight = T.Height();

  if (Animations.empty() && EngineTextureSize(TextInfo.TextureIndex, FrameWidth, FrameHeight)) {
    TAnimation animation(TextInfo.TextureIndex, 1, 1, 1);
    animation.Mode = 1;
    animation.FramesPerSecond = 1;
    Animations.push_back(std::move(animation));
  }
  for (TAnimation& a : Animations) {
    int32_t w = 0, h = 0;
    if (!EngineTextureSize(a.Texture, w, h)) continue;  // a texture that could not be made
    a.RefreshSize();
    FrameWidth = a.FrameWidth;
    FrameHeight = a.FrameHeight;
  }
  SetScale(Scale.x, Scale.y);
}

}  // namespace korvane::engine
