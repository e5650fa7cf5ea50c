// The older build's MD2 instance on the OpenGL device (needs the test display), with the goblin
// that assetgen writes: two frames of its walk differ where its legs are, and the highlight's
// saturated material shows the creature without blue.
#include <gtest/gtest.h>

#include <algorithm>

#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/md2_model.h"
#include "d3d8/md2_object.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kWidth = 160, kHeight = 200;
// Opaque black. The engine clears to this colour, and OffBackground takes whatever differs from it
// as part of the creature.
constexpr DWORD kBackground = 0xFF000000;

class OlderMD2Gl : public ::testing::Test {
 protected:
  // The skip returns before an engine exists, so engine_ may still be null when TearDown runs.
  void SetUp() override {
    if (settings::FindFileNoCase(settings::ProgramDir(), "Data/goblin.md2").empty())
      GTEST_SKIP() << "Data/goblin.md2 is missing: assetgen has not run";
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->BackgroundColor = kBackground;
    ASSERT_TRUE(engine_->Init(window_.Open()));
    TD3DLight& sun = *engine_->Lights[std::size_t(engine_->CreateLight("sun"))];
    sun.SetDirection({0.3f, -0.5f, 1.0f});
    sun.SetDiffuse({1, 1, 1, 1});
    sun.SetAmbient({0.3f, 0.3f, 0.3f, 1});
    sun.Apply();
    sun.Enable(true);
    // Seen from the side, walking toward +x, filling most of the picture.
    const int32_t i = engine_->CreateMD2Object("goblin.md2", "", {0, 0, 0}, {0, 0, 0}, 1);
    goblin_ = engine_->MD2Objects[std::size_t(i)];
    // Scales the model to a height of one unit: a model 50 units tall gets s = 0.02.
    const float s = 1.0f / (goblin_->LocalMax.y - goblin_->LocalMin.y);
    goblin_->SetScale({s, s, s});
    // Subtracting the scaled lowest point makes the placement independent of the model's origin:
    // the feet stand at y = 0.5 and the head at 1.5.
    goblin_->SetPosition({0, 1 - 0.5f - goblin_->LocalMin.y * s, 3.5f});
    // The frame must stay where Draw puts it, so the mode is one that does not advance it while
    // rendering.
    goblin_->SetAnimation(MD2Keep, 10, 15);
  }
  void TearDown() override {
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
  }
  // Writes the frame straight into the instance, past the play mode, and reads the picture after a
  // single Render. A failed Render is reported but does not stop the test.
  std::vector<DWORD> Draw(float frame) {
    goblin_->CurrentFrame = frame;
    EXPECT_EQ(engine_->Render(), D3D_OK);
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }

  GlWindow window_{kWidth, kHeight};
  TEngine* engine_ = nullptr;
  TD3DMD2File* goblin_ = nullptr;
};

// Compares colour only; the alpha byte is masked out on both sides.
bool OffBackground(DWORD p) { return (p & 0xFFFFFF) != (kBackground & 0xFFFFFF); }

TEST_F(OlderMD2Gl, TwoFramesOfTheWalkDifferWhereTheLegsAre) {
  const std::vector<DWORD> a = Draw(10);
  window_.Save(a, "d3d8_md2_walk_10.png", 2);
  const std::vector<DWORD> b = Draw(13);
  window_.Save(b, "d3d8_md2_walk_13.png", 2);
  // The creature's rows, and where the two pictures differ.
  int top = kHeight, bottom = -1;
  // The rows come from the first picture alone. If nothing was drawn, bottom - top is -1 - 200 =
  // -201 and the assertion below stops the test.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (OffBackground(a[std::size_t(y * kWidth + x)])) top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GT(bottom - top, kHeight / 3) << "the goblin fills the picture";
  // Six tenths of the way down the creature: with rows 20 to 180 the hips are at 20 + 96 = 116.
  const int hips = top + (bottom - top) * 6 / 10;
  int legs = 0, above = 0;
  // Counts pixels covered in one picture and bare in the other. A change of shade inside the
  // outline does not count.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (OffBackground(a[std::size_t(y * kWidth + x)]) != OffBackground(b[std::size_t(y * kWidth + x)]))
        ++(y >= hips ? legs : above);
  EXPECT_GT(legs, 30) << "the legs move";
  EXPECT_GT(legs, above / 2) << "more moves below the hips than the arms swing above";
}

TEST_F(OlderMD2Gl, TheHighlightSaturatesTheCreatureWithoutBlue) {
  // Counts the pixels with red and green nearly full and blue nearly zero. It also sets lit to the
  // number of creature pixels in the same picture, so each call replaces the previous total.
  const auto blueless = [](const std::vector<DWORD>& p, int& lit) {
    int count = 0;
    lit = 0;
    for (DWORD c : p) {
      if (!OffBackground(c)) continue;
      ++lit;
      if ((c & 0xFF) < 8 && (c >> 16 & 0xFF) > 240 && (c >> 8 & 0xFF) > 240) ++count;
    }
    return count;
  };
  int lit = 0;
  const std::vector<DWORD> plain = Draw(10);
  // Kept in a statement of its own, because lit must be filled before the next line reads it. An
  // empty picture fails there, since 0 is not less than 0.
  const int plainBlueless = blueless(plain, lit);
  EXPECT_LT(plainBlueless, lit / 20);
  goblin_->SetHighlight(true);
  const std::vector<DWORD> bright = Draw(10);
  window_.Save(bright, "d3d8_md2_highlight.png", 2);
  // All but the smoothed edges.
  const int brightBlueless = blueless(bright, lit);
  EXPECT_GT(brightBlueless, lit * 3 / 4);
  goblin_->SetHighlight(false);
  const std::vector<DWORD> again = Draw(10);
  // The same frame is drawn again, so the pictures match pixel for pixel only if switching off
  // leaves nothing of the highlight behind.
  EXPECT_EQ(again, plain);
}

}  // namespace
}  // namespace korvane::d3d8
