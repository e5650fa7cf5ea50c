// Screen sprites, screen texts, character-image texts and texture fonts on the null device: an
// engine over a program folder of the test's own with a clock the test sets, the sprite
// renderer made, a scene begun, and 24-bit BMP pictures of any size written into Textures/.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "effects/sprite.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {

inline int64_t OverlayClockNow = 0;
inline int64_t OverlayClock() { return OverlayClockNow; }

// RGB of pixel (x, y), top row first.
using PixelFunction = std::function<uint32_t(int x, int y)>;

inline std::vector<uint8_t> BmpBytes(int w, int h, const PixelFunction& pixel) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> b(54 + std::size_t(stride) * std::size_t(h), 0);
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, uint32_t(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, h - 1 - y);  // bottom-up rows
      uint8_t* p = &b[54 + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3];
      p[0] = uint8_t(c);
      p[1] = uint8_t(c >> 8);
      p[2] = uint8_t(c >> 16);
    }
  return b;
}

class OverlayTest : public XModelTest {
 protected:
  void SetUp() override {
    XModelTest::SetUp();
    OverlayClockNow = 0;
    SetClockSource(&OverlayClock);
    Start();
    engine_->FrameTime = engine_->AvgFrameTime = 0.02;
    engine_->SpriteRenderer = new TDXSprite;
    BeginScene();
  }
  void TearDown() override {
    XModelTest::TearDown();
    SetClockSource(nullptr);
  }
  TEngine& E() { return *engine_; }
  static void SetSeconds(double s) { OverlayClockNow = int64_t(s * 1e9); }
  void Picture(const std::string& name, int w, int h, const PixelFunction& pixel) const {
    const std::vector<uint8_t> bytes = BmpBytes(w, h, pixel);
    std::ofstream out(dir_ / "Textures" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void Picture(const std::string& name, int w, int h, uint32_t rgb = 0xFFFFFF) const {
    Picture(name, w, h, [rgb](int, int) { return rgb; });
  }
};

}  // namespace korvane::engine::testing
