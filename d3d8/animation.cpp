/*
 * Cuts one engine texture into a grid of frames and steps through them with the engine's frame
 * time. The frame size is derived from the texture's level 0, while stepping is left to the shared
 * rules, which get the animation's data and a random source. A non-null Engine_ with a texture
 * index of at least 0 marks ownership, and only then is the texture deleted, so the engine must
 * outlive the animation.
 */
#include "d3d8/animation.h"

#include <cstdlib>
#include <utility>

#include "d3d8/engine.h"
#include "d3d8/textures.h"

namespace korvane::d3d8 {

namespace {

// The C library's generator, seeded at start-up (CheckStartup).
float uniform() { return float(std::rand()) / (float(RAND_MAX) + 1.0f); }

}  // namespace

IDirect3DTexture8* EngineTexture(const TEngine& Engine, int32_t Index) {
  return IsValidIndex(Engine.Textures, Index) ? Engine.Textures[std::size_t(Index)]->Texture
                                              : nullptr;
}

bool TextureLevelSize(const TEngine& Engine, int32_t Index, int32_t& Width, int32_t& Height) {
  Width = Height = 0;
  IDirect3DTexture8* texture = EngineTexture(Engine, Index);
  D3DSURFACE_DESC desc{};
  if (!texture || FAILED(texture->GetLevelDesc(0, &desc))) return false;
  Width = int32_t(desc.Width);
  Height = int32_t(desc.Height);
  return true;
}

TAnimation::TAnimation(TEngine& AEngine, int32_t ATexture, int32_t AFrameCount,
                       int32_t AColumns, int32_t ARows)
    : Engine_(&AEngine) {
  Texture = ATexture;
  FrameCount = AFrameCount;
  Columns = AColumns < 1 ? 1 : AColumns;
  Rows = ARows < 1 ? 1 : ARows;
  RefreshSize();
}

TAnimation::~TAnimation() {
  if (Engine_ && Texture >= 0) Engine_->DeleteObject(KindTexture, Texture);
}

// Other keeps its texture index, but its null Engine_ stops its destructor from deleting the
// texture now owned here.
TAnimation::TAnimation(TAnimation&& Other) noexcept
    : engine::TAnimationData(Other), Engine_(std::exchange(Other.Engine_, nullptr)) {}

// The old texture must go before the copy overwrites its index.
TAnimation& TAnimation::operator=(TAnimation&& Other) noexcept {
  if (this != &Other) {
    if (Engine_ && Texture >= 0) Engine_->DeleteObject(KindTexture, Texture);
    static_cast<engine::TAnimationData&>(*this) = Other;
    Engine_ = std::exchange(Other.Engine_, nullptr);
  }
  return *this;
}

uint8_t TAnimation::Advance() {
  const float dt = Engine_ ? float(Engine_->FrameTime) : 0.0f;
  return engine::AdvanceAnimation(*this, dt, &uniform);
}

void TAnimation::RefreshSize() {
  if (!Engine_) return;
  TextureLevelSize(*Engine_, Texture, TextureWidth, TextureHeight);
  // Whole texels only: 256 texels over 5 columns give 51, leaving one unused.
  FrameWidth = TextureWidth / Columns;
  FrameHeight = TextureHeight / Rows;
}

}  // namespace korvane::d3d8
