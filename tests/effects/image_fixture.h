// Billboard images on an engine: textures made from a pixel function (one level, A8R8G8B8 or
// X8R8G8B8, counted once like a loaded texture) and images made as the engine's factory makes
// them. The null-device fixture below; the GL tests use it with their own engine.
#pragma once

#include <functional>
#include <string>

#include "effects/image.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {

using namespace d3d9;

// ARGB of texel (x, y).
using TexelFunction = std::function<DWORD(int x, int y)>;

inline int32_t MakeTexture(TEngine& e, const std::string& name, int w, int h,
                           const TexelFunction& texel, bool alpha = true) {
  const int32_t slot = TakeSlot(e, KindTexture, e.Textures);
  auto* t = new TTexture(name);
  e.Textures[std::size_t(slot)] = t;
  t->IncRef();
  const D3DFORMAT format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  EXPECT_EQ(e.Device->CreateTexture(UINT(w), UINT(h), 1, 0, format, D3DPOOL_MANAGED, &t->Texture,
                                    nullptr),
            D3D_OK);
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(t->Texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = texel(x, y);
  t->Texture->UnlockRect(0);
  return slot;
}

inline int32_t SolidTexture(TEngine& e, const std::string& name, int w, int h, DWORD argb) {
  return MakeTexture(e, name, w, h, [argb](int, int) { return argb; });
}

// An image as the factory makes it: a blend mode, no transparency, white.
inline TD3DImage* AddImage(TEngine& e, const D3DVECTOR& position, float w, float h,
                           uint8_t blendMode = 0, bool lit = false, bool billboard = false) {
  const int32_t slot = TakeSlot(e, KindImage, e.Images);
  TD3DImage* image = TD3DImage::CreateBlend(slot, w, h, position, D3DVECTOR{0, 0, 0}, 0, lit,
                                            false, billboard, 0xFFFFFFFF, blendMode);
  e.Images[std::size_t(slot)] = image;
  return image;
}

// An engine on the null device with a program folder of its own, started, a scene begun and a
// frame time of 0.1 s.
class ImageTest : public XModelTest {
 protected:
  void SetUp() override {
    XModelTest::SetUp();
    Start();
    engine_->FrameTime = 0.1;
    BeginScene();
  }
  TEngine& E() { return *engine_; }
  int32_t RefCount(int32_t texture) {
    return IsValidIndex(engine_->Textures, texture) ? engine_->Textures[std::size_t(texture)]->RefCount : 0;
  }
};

}  // namespace korvane::engine::testing
