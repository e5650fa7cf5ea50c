// An engine on the OpenGL device in a small window of its own, for the scene tests that look at
// what was drawn (they need the test display): the back buffer read back, the screen position
// of a world point, and pictures saved among the test artifacts.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::engine {

class GlScene {
 public:
  static constexpr int kWidth = 160, kHeight = 120;  // unless the scene is given a size

  explicit GlScene(int width = kWidth, int height = kHeight) : window_(width, height) {}
  // Call from SetUp, followed by ASSERT_TRUE(Engine().Initialized).
  void Start() {
    window_.Open();
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(window_.Panel());
  }
  ~GlScene() {
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
  }
  TEngine& Engine() { return *engine_; }
  GlWindow& Window() { return window_; }

  std::vector<DWORD> ReadBackBuffer() { return window_.ReadBackBuffer(engine_->Device); }
  // Renders a frame and reads it back.
  std::vector<DWORD> Frame() {
    EXPECT_EQ(engine_->Render(), D3D_OK);
    return ReadBackBuffer();
  }

  // The pixel column and row that show world point p.
  void ToScreen(const D3DXVECTOR3& p, int& x, int& y) const {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, reinterpret_cast<const D3DXMATRIX*>(&engine_->View),
                       reinterpret_cast<const D3DXMATRIX*>(&engine_->Projection));
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    x = int((ndc.x + 1) / 2 * float(window_.Width()));
    y = int((1 - ndc.y) / 2 * float(window_.Height()));
  }
  DWORD PixelAt(const std::vector<DWORD>& pixels, const D3DXVECTOR3& p) const {
    int x = 0, y = 0;
    ToScreen(p, x, y);
    return pixels[std::size_t(y) * std::size_t(window_.Width()) + std::size_t(x)];
  }

  void Save(const std::vector<DWORD>& pixels, const std::string& name) const { window_.Save(pixels, name); }

 private:
  GlWindow window_;
  TEngine* engine_ = nullptr;
};

inline int Brightness(DWORD c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

}  // namespace korvane::engine
