// The older build's flip-book animation over one engine texture. Its stepping and play modes are
// the shared rules of effects/animation_rules.h; what is this build's own is that the animation
// owns its texture entry outright: textures keep no use count here, so the animation deletes its
// texture (kind 11) when it goes.
#pragma once

#include <cstdint>

#include "effects/animation_rules.h"
#include "platform/d3d8/d3d8.h"

namespace korvane::d3d8 {

class TEngine;

// The device texture of engine texture Index; null when it names nothing loaded.
IDirect3DTexture8* EngineTexture(const TEngine& Engine, int32_t Index);
// The level-0 size of engine texture Index; false (sizes 0) when it names no loaded texture.
bool TextureLevelSize(const TEngine& Engine, int32_t Index, int32_t& Width, int32_t& Height);

class TAnimation : public engine::TAnimationData {
 public:
  // Frames of Columns x Rows over ATexture, sized from the texture's level 0 (0 x 0 when it is
  // not loaded); mode 1 at 5 frames a second, frame 0. Columns and rows below 1 count as 1.
  TAnimation(TEngine& AEngine, int32_t ATexture, int32_t AFrameCount, int32_t AColumns,
             int32_t ARows);
  ~TAnimation();  // deletes its texture from the engine's list
  TAnimation(TAnimation&& Other) noexcept;
  TAnimation& operator=(TAnimation&& Other) noexcept;
  TAnimation(const TAnimation&) = delete;
  TAnimation& operator=(const TAnimation&) = delete;

  void SetMode(uint8_t AMode) { Mode = AMode; }
  void SetFramesPerSecond(int8_t Fps) { FramesPerSecond = Fps; }
  void Start(int32_t Frame) { engine::StartAnimation(*this, Frame); }
  // At most one step with the engine's frame time; the run state (animation_rules.h).
  uint8_t Advance();
  int32_t GetTexture() const { return Texture; }
  int16_t GetFrame() const { return CurrentFrame; }
  // The current frame's texels when the texture is one row of frames.
  engine::TTexelRect GetSourceRect() const { return engine::AnimationSourceRect(*this); }
  // The frame size again from the texture (after its picture was re-made in place).
  void RefreshSize();

 private:
  TEngine* Engine_ = nullptr;  // null once moved from
};

}  // namespace korvane::d3d8
