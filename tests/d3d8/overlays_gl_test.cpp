// The older build's overlays on the OpenGL device (needs the test display), saved in
// build/artifacts: the word "ABC" of the board's label pictures lying on a plane and the same
// text turned by pi, a screen text with its shadow, and a tiled and a stretched background.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "d3d8/background.h"
#include "d3d8/engine.h"
#include "d3d8/sprite.h"
#include "d3d8/text3d.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/platform/picture_files.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kOverlayWidth = 320, kOverlayHeight = 240;
constexpr char kLabels[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

bool Lit(DWORD p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 0x80; }

class OlderOverlaysGl : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) / ("d3d8_overlays_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_ / "Textures");
    setenv("KORVANE_HOME", home_.c_str(), 1);
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(panel_));
    engine_->BackgroundColor = 0xFF000000;
  }
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    std::filesystem::remove_all(home_);
  }
  // One frame drawn by the engine; its pixels.
  std::vector<DWORD> Frame() {
    engine_->Render();
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }

  std::filesystem::path home_;
  GlWindow window_{kOverlayWidth, kOverlayHeight};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(OlderOverlaysGl, LettersLyingOnAPlaneReadFromTheNearSideAndTurnedFromTheFarSide) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Textures/FA.jpg").empty())
    GTEST_SKIP() << "Textures/FA.jpg is missing: assetgen has not run";
  TEngine& e = *engine_;
  // Looking straight down, the far side (+z) at the top of the picture.
  e.SetCameraEyeRotation({0, 2, 0}, {1.5707964f, 0, 0});
  e.BackgroundColor = 0xFF303030;
  const float w = 0.06f;
  // Both texts centred under the eye: the quads span x -w ... 5w and y 0 ... 2w in their space.
  const int32_t near = e.CreateText3D("ABC", {-2 * w, 0, -w}, w, w, 0, 0, kLabels, 0, 0, 255);
  e.Texts3D[std::size_t(near)]->SetRotation({1.5707964f, 0, 0});
  const std::vector<DWORD> lying = Frame();
  window_.Save(lying, "d3d8_text3d_lying.png");
  e.Texts3D[std::size_t(near)]->Layout({2 * w, 0, w});
  e.Texts3D[std::size_t(near)]->SetRotation({1.5707964f, float(M_PI), 0});
  const std::vector<DWORD> turned = Frame();
  window_.Save(turned, "d3d8_text3d_turned.png");

  // The turned text is the lying one turned half round in the picture (a pixel either way for
  // the rasteriser); "ABC" itself is not.
  const auto litNear = [&](const std::vector<DWORD>& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < kOverlayWidth && v < kOverlayHeight && Lit(p[std::size_t(v * kOverlayWidth + u)]))
          return true;
      }
    return false;
  };
  int lit = 0, same = 0, symmetric = 0;
  for (int y = 0; y < kOverlayHeight; ++y)
    for (int x = 0; x < kOverlayWidth; ++x) {
      if (!Lit(lying[std::size_t(y * kOverlayWidth + x)])) continue;
      ++lit;
      same += litNear(turned, kOverlayWidth - 1 - x, kOverlayHeight - 1 - y);
      symmetric += Lit(lying[std::size_t((kOverlayHeight - 1 - y) * kOverlayWidth + (kOverlayWidth - 1 - x))]);
    }
  ASSERT_GT(lit, 600);
  EXPECT_GT(same, lit * 95 / 100);
  EXPECT_LT(symmetric, lit * 75 / 100);
  // The pictures' black adds nothing: between the letters and in the quads' corners (the text
  // spans pixels 100 ... 220 across and 100 ... 140 down: this build's w is the view z + 1) the
  // clear colour shows unchanged.
  for (const auto& [x, y] : {std::pair{140, 120}, {180, 120}, {102, 102}, {218, 138}, {102, 138}}) {
    const DWORD p = lying[std::size_t(y * kOverlayWidth + x)];
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((p >> shift) & 0xFF), 0x30, 6) << x << ", " << y;
  }
}

TEST_F(OlderOverlaysGl, ScreenTextCheckInBoldWithItsShadowCentredAtY30) {
  TEngine& e = *engine_;
  // White letters, a pure red shadow (TColor is 0xBBGGRR).
  ASSERT_EQ(e.CreateScreenText("DejaVu Sans", "Check", 14, 0xFFFFFF, 160, 30, 1, -1, 1, 255, 0,
                               nullptr, 0x0000FF, 0),
            0);
  const std::vector<DWORD> pixels = Frame();
  window_.Save(pixels, "d3d8_screen_text_check.png", 2);
  long sx = 0, sy = 0, n = 0, reds = 0, redsUnderLetters = 0;
  const auto at = [&](int x, int y) { return pixels[std::size_t(y * kOverlayWidth + x)] & 0xFFFFFF; };
  for (int y = 1; y < kOverlayHeight; ++y)
    for (int x = 2; x < kOverlayWidth; ++x) {
      const DWORD p = at(x, y);
      if (p == 0xFFFFFF) {
        sx += x, sy += y, ++n;
      } else if (p == 0xFF0000) {
        ++reds;
        // The shadow lies 2 right of and 1 below the letters.
        redsUnderLetters += at(x - 2, y - 1) == 0xFFFFFF;
      }
    }
  ASSERT_GT(n, 50);
  EXPECT_NEAR(double(sx) / double(n), 160, 4);
  EXPECT_NEAR(double(sy) / double(n), 30, 3);
  ASSERT_GT(reds, 20);
  EXPECT_GT(redsUnderLetters, reds * 90 / 100);
}

TEST_F(OlderOverlaysGl, BackgroundTiledTexelForPixelOrStretched) {
  // 16 x 16: the top-left quarter red, the rest blue.
  test_pictures::PixelImage img;
  img.width = img.height = 16;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) img.pixels.push_back(x < 8 && y < 8 ? 0xFFFF0000 : 0xFF0000FF);
  const std::vector<uint8_t> data = test_pictures::WriteBMP(img, 24, true);
  std::ofstream(home_ / "Textures" / "quarter.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  TEngine& e = *engine_;
  for (const uint8_t tile : {uint8_t(1), uint8_t(0)}) {
    SCOPED_TRACE(int(tile));
    e.SetBackgroundPicture("quarter.bmp", tile);
    ASSERT_NE(e.Background, nullptr);
    const std::vector<DWORD> pixels = Frame();
    window_.Save(pixels, tile ? "d3d8_background_tiled.png" : "d3d8_background_stretched.png");
    // Tiled: every pixel its texel. Stretched: the middle of each quarter (the filter blends
    // near the quarters' borders and, wrapping, at the picture's edges).
    const std::vector<std::pair<int, int>> samples =
        tile ? std::vector<std::pair<int, int>>{{0, 0}, {7, 7}, {8, 0}, {0, 8}, {20, 4}, {100, 30},
                                                 {45, 70}, {319, 239}}
             : std::vector<std::pair<int, int>>{{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    for (const auto& [x, y] : samples) {
      const bool red = tile ? (x % 16 < 8 && y % 16 < 8) : (x < kOverlayWidth / 2 && y < kOverlayHeight / 2);
      EXPECT_EQ(pixels[std::size_t(y * kOverlayWidth + x)] & 0xFFFFFF, red ? 0xFF0000u : 0x0000FFu)
          << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace korvane::d3d8
