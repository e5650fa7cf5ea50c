// Screen sprites (kind 3): pictures drawn in screen pixels through the engine's one sprite
// renderer, and the screen text, a sprite whose picture is a rendered text that fades and
// ends by itself. The engine deletes a sprite whose Dead flag is set after its draw.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>
#include <vector>

#include "effects/image.h"
#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9sprite.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::engine {

// The device texture of engine texture Index: the default texture for -1, null for an index
// that names nothing loaded.
d3d9::IDirect3DTexture9* EngineTexture(int32_t Index);

// The engine's sprite renderer, made by the first screen text: the device's sprite interface,
// released when the device is lost and made again after the reset.
class TDXSprite {
 public:
  TDXSprite() { RestoreDeviceObjects(); }
  TDXSprite(const TDXSprite&) = delete;
  TDXSprite& operator=(const TDXSprite&) = delete;
  ~TDXSprite() { InvalidateDeviceObjects(); }

  // 0 in every case; without a device, or when it cannot be made, there is no interface.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  // One alpha-blended rectangle in screen pixels: Centre of the source rectangle (the whole
  // texture when null) at Position, tinted by Colour. Nothing without an interface.
  void Draw(d3d9::IDirect3DTexture9* Texture, const d3d9::RECT* SourceRect,
            const D3DXVECTOR3& Centre, const D3DXVECTOR3& Position, D3DCOLOR Colour);

  d3dx9::ID3DXSprite* Sprite = nullptr;
};

class TD3DSprite {
 public:
  static constexpr int MaxAnimations = 128;

  // Position and Scale are two singles each; Placement anchors the frame at Position. White,
  // animation 0, no frame yet.
  TD3DSprite(float X, float Y, float ScaleX, float ScaleY, uint8_t APlacement, int32_t AAlpha);
  virtual ~TD3DSprite() = default;  // the animations give their texture references back
  TD3DSprite(const TD3DSprite&) = delete;
  TD3DSprite& operator=(const TD3DSprite&) = delete;

  // Appends an animation of engine texture ATexture (taking over one reference to it); its
  // frame size becomes the sprite's and the frame is anchored again. A 129th animation, more
  // than 128 frames, no columns or rows or a texture that is not loaded: -1, nothing added.
  int32_t AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                       int32_t AFrameCount, int32_t AColumns, int32_t ARows);
  // Updates, steps the current animation and draws its frame (one frame of a one-row strip)
  // at Position + AnchorOffset in the sprite's colour, lighting off meanwhile; then
  // AfterRender. 4 when a frame was drawn, else 0.
  int32_t Render();
  HRESULT RestoreDeviceObjects() { return D3D_OK; }
  HRESULT InvalidateDeviceObjects() { return D3D_OK; }
  void GetPosition(float& X, float& Y) const {
    X = Position.x;
    Y = Position.y;
  }
  void SetPosition(float X, float Y) { Position = D3DXVECTOR2(X, Y); }
  float GetAlpha() const { return float(Alpha); }
  // Stores the scale and anchors the frame again.
  void SetScale(float X, float Y);
  // Right, left, bottom, top of the frame on the screen (a screen text: of its bitmap).
  virtual void GetBounds(float& Right, float& Left, float& Bottom, float& Top) const;
  // Before each draw: the frame time used by fades, taken once from the engine's average.
  virtual void Update();
  // After each draw.
  virtual void AfterRender() {}

  std::vector<TAnimation> Animations;
  int8_t CurrentAnimation = 0;
  D3DXVECTOR2 Scale{1, 1};
  D3DXVECTOR2 Position;
  double TimeStep = 0;
  int32_t Red = 255, Green = 255, Blue = 255;
  int32_t Alpha = 255;
  int32_t FrameWidth = 0, FrameHeight = 0;
  D3DXVECTOR2 AnchorOffset{0, 0};
  uint8_t Placement = 0;
  int32_t EngineIndex = -1;
  bool Dead = false;
  bool Visible = true;

 protected:
  // The frame size used to bound the sprite.
  virtual void FrameSize(float& W, float& H) const;
};

// The picture beside a screen text: a graphic and where it stands (4 right, 5 left, 13 above,
// else below the text).
struct TTextPicture {
  vcl::TBitmap* Graphic = nullptr;
  uint8_t Placement = 0;
};

class TScreenText : public TD3DSprite {
 public:
  // Duration in seconds, -1 forever; the creation time is the engine's clock.
  TScreenText(float X, float Y, uint8_t APlacement, int32_t AAlpha, int32_t AFadeStep,
              float ADuration);

  // Renders Text with TextInfo's font through the engine's text renderer into the engine
  // texture Text + "TxtIdx:" + EngineIndex (made once, then replaced) and shows it. The
  // same text with a texture already made changes nothing.
  void SetText(const std::string& Text, const TTextPicture* Picture);
  // The fade once the duration has passed (see ScreenTextFade).
  void Update() override;
  // Dead once the alpha is 0 with a fade step of 0 or less, or after the duration.
  void AfterRender() override;

  int32_t FadeStep = 0;
  float FadeAlpha = 0;
  double CreationTime = 0;
  double Duration = -1;
  int32_t BitmapWidth = 0, BitmapHeight = 0;
  TTextInfo TextInfo;
  bool Finished = false;

 protected:
  void FrameSize(float& W, float& H) const override;
};

}  // namespace korvane::engine
