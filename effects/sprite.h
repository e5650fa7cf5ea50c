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

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::engine {

// The engine's sprite renderer, made once by the first screen text. It stands for the
// device's sprite interface, which is made again after every device reset.
class TDXSprite {
 public:
  TDXSprite() { RestoreDeviceObjects(); }
  TDXSprite(const TDXSprite&) = delete;
  TDXSprite& operator=(const TDXSprite&) = delete;
  ~TDXSprite() { InvalidateDeviceObjects(); }

  // 0 in every case; the sprite interface exists afterwards only with a device.
  HRESULT RestoreDeviceObjects();
  HRESULT InvalidateDeviceObjects();
  bool Created = false;
};

class TD3DSprite {
 public:
  // Position and Scale are two singles each; Placement anchors the frame at Position.
  TD3DSprite(float X, float Y, float ScaleX, float ScaleY, uint8_t APlacement, int32_t AAlpha);
  virtual ~TD3DSprite() = default;
  TD3DSprite(const TD3DSprite&) = delete;
  TD3DSprite& operator=(const TD3DSprite&) = delete;

  int32_t Render() { return 0; }  // nothing is drawn yet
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

  D3DXVECTOR2 Position;
  D3DXVECTOR2 Scale{1, 1};
  D3DXVECTOR2 AnchorOffset{0, 0};
  uint8_t Placement = 0;
  int32_t Alpha = 255;
  int32_t FrameWidth = 0, FrameHeight = 0;
  std::vector<TAnimation> Animations;
  int32_t CurrentAnimation = 0;
  bool Visible = true;
  int32_t EngineIndex = -1;
  bool Dead = false;

 protected:
  // The frame size used to anchor and to bound the sprite.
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
