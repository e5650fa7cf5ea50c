// The older build's screen sprites (kind 1): pictures drawn in screen pixels through the engine's
// one sprite drawer (`TDXSprite`, the engine's `Sprite`, made by the first screen text), and the
// screen text, a sprite whose picture is a rendered text that fades and ends by itself. The
// anchor, bounds and fade rules are the shared ones of effects/screen_rules.h; the motion toward a
// target and the scale change are this build's own. The engine deletes a sprite whose Finished
// flag is set after its draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d8/animation.h"
#include "d3d8/text_bitmap.h"
#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8core.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;
using d3dx8::D3DXVECTOR2;

// The engine's sprite drawer: one D3DX 8 sprite on the engine's device, released when the device
// is lost and made again after the reset.
class TDXSprite {
 public:
  explicit TDXSprite(TEngine& AEngine);  // makes the interface at once
  ~TDXSprite();
  TDXSprite(const TDXSprite&) = delete;
  TDXSprite& operator=(const TDXSprite&) = delete;

  // Releases a held interface and makes a new one; D3DXCreateSprite's result.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();  // releases the interface; 0
  // One call of the sprite's Draw with these seven values (no Begin or End: D3DX 8's sprite
  // draws at once). Nothing without an interface.
  void Draw(IDirect3DTexture8* Texture, const RECT* SourceRect, const D3DXVECTOR2* Scaling,
            const D3DXVECTOR2* RotationCenter, float Rotation, const D3DXVECTOR2* Translation,
            D3DCOLOR Color);

  d3dx8::ID3DXSprite* Sprite = nullptr;

 private:
  TEngine& Engine_;
};

class TD3DSprite {
 public:
  // The animation index is a signed byte.
  static constexpr int32_t MaxAnimations = 128;

  // At position (X, Y) pixels with that scale; Placement anchors the frame at the position
  // (screen_rules.h's codes). White, animation 0, visible.
  TD3DSprite(TEngine& AEngine, float X, float Y, float ScaleX, float ScaleY, uint8_t APlacement,
             int32_t AAlpha);
  virtual ~TD3DSprite() = default;  // the animations delete their textures
  TD3DSprite(const TD3DSprite&) = delete;
  TD3DSprite& operator=(const TD3DSprite&) = delete;

  // Appends an animation of engine texture ATexture (which it then owns); its frame size becomes
  // the sprite's and the frame is anchored again. A 129th animation: -1, nothing added.
  int32_t AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                       int32_t AFrameCount, int32_t AColumns, int32_t ARows);
  // Nothing while invisible or without a current animation; else update, advance, draw the
  // current frame at Position + AnchorOffset (lighting kept, world identity), after-render.
  void Render();
  void GetDrawPosition(float& X, float& Y) const {
    X = Position.x + AnchorOffset.x;
    Y = Position.y + AnchorOffset.y;
  }
  void SetPosition(float X, float Y) { Position = D3DXVECTOR2(X, Y); }
  // Stores the scale and anchors the frame again.
  void SetScale(float X, float Y);
  // Moves toward (X, Y) from now on with Speed pixels a second, gaining Acceleration a second.
  void MoveTo(float X, float Y, float ASpeed, float AAcceleration);
  // Changes the scale by Step a second (both axes) until it reaches Limit.
  void ChangeScale(float Step, float Limit);
  // The frame's screen rectangle at the current scale.
  virtual engine::TFloatRect GetBounds() const;
  // Before each draw: the motion and the scale change, with the frame time taken once from the
  // engine's averaged frame time.
  virtual void Update();
  virtual void AfterRender() {}

  std::vector<TAnimation> Animations;
  int8_t CurrentAnimation = 0;
  D3DXVECTOR2 Scale{1, 1};
  D3DXVECTOR2 RotationCentre{0, 0};
  float Rotation = 0;
  D3DXVECTOR2 Position{0, 0};
  int32_t Red = 255, Green = 255, Blue = 255;
  int32_t Alpha = 255;
  D3DXVECTOR2 AnchorOffset{0, 0};
  uint8_t Finished = 0;
  uint8_t Visible = 1;
  // The anchor code, the frame size, the frame time and this build's motion and scale change
  uint8_t Placement = 0;
  int32_t FrameWidth = 0, FrameHeight = 0;
  double TimeStep = 0;
  uint8_t Moving = 0;  // moving toward Target
  D3DXVECTOR2 Target{0, 0}, MoveStart{0, 0};
  float Speed = 0, Acceleration = 0;
  uint8_t ScaleChanging = 0;
  float ScaleStep = 0, ScaleLimit = 1;

 protected:
  // The frame size the bounds use: the largest over the animations.
  virtual void FrameSize(float& W, float& H) const;
  // Within 5 pixels of the target or past it.
  bool TargetReached() const;

  TEngine& Engine_;
};

// A picture shown beside a screen text: 4 right, 5 left, 13 above, else below the text.
struct TTextIcon {
  vcl::TBitmap* Picture = nullptr;  // not owned
  uint8_t Placement = 0;
};

class TScreenText : public TD3DSprite {
 public:
  // Scale (1, 1) and white at that alpha; Duration in seconds, -1 forever; the engine's clock
  // now is its start.
  TScreenText(TEngine& AEngine, float X, float Y, uint8_t APlacement, int32_t AAlpha,
              int32_t AFadeStep, float ADuration);

  // Draws the text with MakeTxtBmp (the icon beside it) and makes, or re-makes in place, the
  // engine texture Text + "TxtIdx:" + EngineIndex; the same text once made changes nothing.
  void SetText(const std::string& AText, const TTextIcon* Icon);
  void Update() override;       // the motion, then the fade once the duration has passed
  void AfterRender() override;  // finished once faded out, or at its target
  engine::TFloatRect GetBounds() const override;  // of its bitmap

  int32_t FadeStep = 0;
  float FadeAlpha = 0;
  double StartTime = 0;
  double Duration = -1;
  std::string Text;
  int32_t EngineIndex = -1;
  TTextInfo TextInfo;
  int32_t BitmapWidth = 0, BitmapHeight = 0;

 protected:
  void FrameSize(float& W, float& H) const override;
};

// The rows of the sprites (kind 1) and of the sprite drawer.
void FillSpriteOps(THolderOps& Sprites, THolderOps& Drawer);
void FillSpriteFrameOps(TFrameOps& Sprites);

}  // namespace korvane::d3d8
