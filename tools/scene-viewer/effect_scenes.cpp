// The scene-viewer's billboard images, with their pictures painted in code.
#include "tools/scene-viewer/effect_scenes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "effects/image.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"

namespace korvane::viewer {

using namespace korvane::engine;
using namespace korvane::d3d9;

namespace {

constexpr float kPi = 3.14159265f;

// An engine texture of w x h texels from colour(x, y) (ARGB), counted once.
int32_t PaintTexture(TEngine& engine, const std::string& name, int w, int h,
                     const std::function<D3DCOLOR(int, int)>& colour) {
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(engine.Device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          &texture, nullptr)))
    return -1;
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
            colour(x, y);
    texture->UnlockRect(0);
  }
  const int32_t slot = TakeSlot(engine, KindTexture, engine.Textures);
  auto* entry = new TTexture(name);
  entry->Texture = texture;
  entry->IncRef();
  engine.Textures[std::size_t(slot)] = entry;
  return slot;
}

D3DCOLOR Argb(float a, float r, float g, float b) {
  auto c = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return D3DCOLOR_ARGB(c(a), c(r), c(g), c(b));
}

// A round glow, bright and opaque in the middle, transparent black at its rim.
D3DCOLOR Glow(int x, int y, int size) {
  const float h = float(size - 1) / 2;
  const float dx = (float(x) - h) / h, dy = (float(y) - h) / h;
  const float v = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
  return Argb(v, v, v * 0.75f, v * 0.35f);
}

// Cell k of 16 (row by row in a 4 x 4 atlas of 32-texel cells): a dot going round a dial, its
// colour turning from blue to orange; the rest transparent.
D3DCOLOR DialCell(int x, int y) {
  const int k = (y / 32) * 4 + x / 32;
  const float cx = float(x % 32) - 15.5f, cy = float(y % 32) - 15.5f;
  const float angle = 2 * kPi * float(k) / 16;
  const float px = 10 * std::sin(angle), py = -10 * std::cos(angle);
  const float d = std::hypot(cx - px, cy - py), ring = std::fabs(std::hypot(cx, cy) - 10);
  const float t = float(k) / 15;
  if (d < 5) return Argb(1, 0.2f + 0.8f * t, 0.5f, 1 - 0.8f * t);
  if (ring < 1) return Argb(0.7f, 0.8f, 0.8f, 0.8f);
  return 0;
}

// A sign on a post: a yellow diamond with a dark border, transparent around it.
D3DCOLOR Sign(int x, int y) {
  const float cx = float(x) - 31.5f, cy = float(y) - 22;
  const float diamond = std::fabs(cx) + std::fabs(cy);
  if (diamond < 17) return Argb(1, 0.95f, 0.8f, 0.1f);
  if (diamond < 21) return Argb(1, 0.15f, 0.12f, 0.05f);
  if (std::fabs(cx) < 2.5f && y > 40) return Argb(1, 0.45f, 0.3f, 0.15f);
  return 0;
}

int32_t gSpark = -1;     // the flying image's slot
int32_t gSparkTexture = -1;

void LaunchSpark(TEngine& engine) {
  engine.Textures[std::size_t(gSparkTexture)]->IncRef();
  const int32_t slot = TakeSlot(engine, KindImage, engine.Images);
  TD3DImage* spark = TD3DImage::CreateBlend(slot, 0.6f, 0.6f, D3DVECTOR{3.2f, 0.2f, 2.5f},
                                            D3DVECTOR{0, 0, 0}, 0, false, true, true, 0xFFFFFFFF, 4);
  engine.Images[std::size_t(slot)] = spark;
  spark->AddAnimation(gSparkTexture, 1, 5, 1, 1, 1);
  spark->FlyTo(D3DVECTOR{-3.2f, 2.6f, 3.5f}, true, 1.2f, 0.6f);
  gSpark = slot;
}

// The spark comes again once the engine has deleted it.
void RelaunchSpark(TEngine* engine) {
  if (gSpark < 0 || !IsValidIndex(engine->Images, gSpark)) LaunchSpark(*engine);
}

TD3DImage* Add(TEngine& engine, const D3DVECTOR& at, float w, float h, uint8_t mode,
               int32_t texture, bool billboard = false) {
  const int32_t slot = TakeSlot(engine, KindImage, engine.Images);
  TD3DImage* image = TD3DImage::CreateBlend(slot, w, h, at, D3DVECTOR{0, 0, 0}, 0, false, false,
                                            billboard, 0xFFFFFFFF, mode);
  engine.Images[std::size_t(slot)] = image;
  if (texture >= 0) image->AddAnimation(texture, 1, 5, 1, 1, 1);
  return image;
}

}  // namespace

void BuildImages(TEngine& engine) {
  engine.BackgroundColor = 0xFF203048;
  const D3DXVECTOR3 centre(0, 0.8f, 1.5f);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 8, -24));
  engine.CameraOrbitCommand(0);

  // The floor: one image laid flat, its checker picture repeated 8 x 8 times.
  const int32_t checker = PaintTexture(engine, "viewer checker", 16, 16, [](int x, int y) {
    return ((x / 8 + y / 8) % 2) ? 0xFFD8D8D0u : 0xFF505860u;
  });
  TD3DImage* floor = Add(engine, D3DVECTOR{0, 0, -4}, 12, 12, 0, checker);
  floor->Rotation = D3DXVECTOR3(kPi / 2, 0, 0);
  floor->SetTiling(8, 8);
  floor->TwoSided = true;

  // One glow per blend mode, left to right 0 to 6, standing in a row.
  const int32_t glow = PaintTexture(engine, "viewer glow", 64, 64, [](int x, int y) { return Glow(x, y, 64); });
  for (uint8_t mode = 0; mode < 7; ++mode) {
    if (mode) engine.Textures[std::size_t(glow)]->IncRef();
    Add(engine, D3DVECTOR{-3.6f + 1.2f * float(mode), 0.05f, 0}, 1, 1, mode, glow);
  }

  // The dial: 16 frames of a 4 x 4 atlas in a loop at 8 frames a second.
  const int32_t dial = PaintTexture(engine, "viewer dial", 128, 128, &DialCell);
  TD3DImage* clock = Add(engine, D3DVECTOR{1.8f, 0.05f, 2.5f}, 1.4f, 1.4f, 6, -1);
  clock->AddAnimation(dial, 7, 8, 16, 4, 4);

  // The sign turns toward the camera about its post.
  const int32_t sign = PaintTexture(engine, "viewer sign", 64, 64, &Sign);
  Add(engine, D3DVECTOR{-1.8f, 0.0f, 2.5f}, 1.2f, 1.2f, 6, sign, true);

  gSparkTexture = PaintTexture(engine, "viewer spark", 32, 32, [](int x, int y) { return Glow(x, y, 32); });
  LaunchSpark(engine);
  engine.OnFrame = &RelaunchSpark;
}

}  // namespace korvane::viewer
