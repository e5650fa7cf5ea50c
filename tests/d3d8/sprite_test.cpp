// Screen sprites and screen texts of the older build on the null device: the creator's refusals
// and its new text on every call, the move clear of other texts, the fade and the deletion with
// its texture, the anchor and what a sprite without animations does.
#include "d3d8/sprite.h"

#include <cmath>

#include "d3d8/textures.h"
#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

class SpriteTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Make();
  }
  // A screen text with the font and size the tests share.
  int32_t Text(const std::string& text, float x, float y, int32_t alpha = 255,
               int32_t fadeStep = -50, int32_t duration = -1, uint8_t avoid = 0,
               int32_t size = 12, uint8_t flag = 1) {
    return engine_->CreateScreenText("DejaVu Sans", text, size, 0xFFFFFF, x, y, 0, duration, flag,
                                     alpha, fadeStep, nullptr, 0, avoid);
  }
  TScreenText& At(int32_t i) { return *static_cast<TScreenText*>(engine_->Sprites[std::size_t(i)]); }
};

TEST_F(SpriteTest, CreatorRefusesNoFontOrSizeAndMakesANewTextOnEveryCall) {
  TEngine& e = *engine_;
  EXPECT_EQ(e.CreateScreenText("", "Check", 12, 0, 10, 10, 0, -1, 1, 255, 0, nullptr, 0, 0), -1);
  EXPECT_EQ(e.CreateScreenText("DejaVu Sans", "Check", 0, 0, 10, 10, 0, -1, 1, 255, 0, nullptr, 0, 0),
            -1);
  EXPECT_EQ(e.Sprite, nullptr);
  EXPECT_TRUE(e.Sprites.empty());

  // A text without a picture (nothing to draw) leaves no entry.
  EXPECT_EQ(Text("", 30, 20), -1);
  EXPECT_TRUE(e.Sprites.empty());

  const int32_t a = Text("Check", 30, 20), b = Text("Check", 30, 20);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  ASSERT_NE(e.Sprite, nullptr);
  EXPECT_NE(e.Sprite->Sprite, nullptr);
  // Each has a texture of its own, named by its text and index, sized like its bitmap.
  const TScreenText& first = At(a);
  EXPECT_EQ(first.EngineIndex, 0);
  ASSERT_GE(first.TextInfo.TextureIndex, 0);
  EXPECT_EQ(e.Textures[std::size_t(first.TextInfo.TextureIndex)]->Name, "CheckTxtIdx:0");
  EXPECT_EQ(e.Textures[std::size_t(At(b).TextInfo.TextureIndex)]->Name, "CheckTxtIdx:1");
  EXPECT_GT(first.BitmapWidth, 0);
  EXPECT_EQ(first.FrameWidth, first.BitmapWidth);
  // Centred (flag 1) on its position.
  const TFloatRect r = first.GetBounds();
  EXPECT_NEAR((r.Left + r.Right) / 2, 30, 1);
  EXPECT_NEAR((r.Top + r.Bottom) / 2, 20, 1);
}

TEST_F(SpriteTest, AvoidOverlapMovesDownInStepsOfTenUntilClear) {
  engine_->Panel->SetBounds(0, 0, 64, 400);  // room below
  const int32_t other = Text("Older", 30, 20);
  const int32_t moved = Text("Newer", 30, 20, 255, -50, -1, 1);
  const TFloatRect o = At(other).GetBounds(), n = At(moved).GetBounds();
  const float y = At(moved).Position.y;
  EXPECT_GT(y, 20);
  EXPECT_FLOAT_EQ(std::fmod(y - 20, 10.0f), 0);
  EXPECT_GE(n.Top, o.Bottom);        // clear (touching counts as clear)
  EXPECT_LT(n.Top - 10, o.Bottom);   // one step less would overlap
  EXPECT_FLOAT_EQ(At(moved).Position.x, 30);
}

TEST_F(SpriteTest, AvoidOverlapGoesBackWhenClearWouldBeBelowTheViewport) {
  Text("Big", 30, 24, 255, -50, -1, 0, 40);  // covers the 48 pixels' height
  const int32_t moved = Text("Small", 30, 24, 255, -50, -1, 1);
  EXPECT_FLOAT_EQ(At(moved).Position.y, 24);
}

TEST_F(SpriteTest, AvoidOverlapIgnoresFaintMovingAndSameTexts) {
  engine_->Panel->SetBounds(0, 0, 64, 400);
  struct Case {
    const char* name;
    int32_t alpha;
    bool moving;
    const char* text;
  };
  for (const Case c : {Case{"alpha 150", 150, false, "Other"}, Case{"moving", 255, true, "Other"},
                       Case{"same text", 255, false, "Same"}}) {
    SCOPED_TRACE(c.name);
    const int32_t other = Text(c.text, 30, 20, c.alpha);
    if (c.moving) At(other).MoveTo(30, 300, 10, 0);
    const int32_t placed = Text("Same", 30, 20, 255, -50, -1, 1);
    EXPECT_FLOAT_EQ(At(placed).Position.y, 20);
    engine_->DeleteObject(KindSprite, other);
    engine_->DeleteObject(KindSprite, placed);
  }
}

TEST_F(SpriteTest, FadeLowersAlphaByTheStepASecondAndTheEngineDeletesTheFadedText) {
  TEngine& e = *engine_;
  e.AvgFrameTime = 0.5;  // the frame time the text takes at its first update
  const int32_t i = Text("Fade", 30, 20, 100, -50, 0);
  const int32_t texture = At(i).TextInfo.TextureIndex;
  Advance(0.01);  // past the duration of 0
  Overlays();
  EXPECT_EQ(At(i).Alpha, 75);
  Overlays();
  EXPECT_EQ(At(i).Alpha, 50);
  Overlays();
  Overlays();  // alpha 0: deleted after this draw
  EXPECT_EQ(e.Sprites[std::size_t(i)], nullptr);
  EXPECT_EQ(e.Textures[std::size_t(texture)], nullptr);
}

TEST_F(SpriteTest, FadeStepZeroEndsAtOnceAfterTheDurationAndDurationMinusOneNever) {
  TEngine& e = *engine_;
  e.AvgFrameTime = 0.5;
  const int32_t once = Text("Once", 30, 10, 255, 0, 2);
  const int32_t ever = Text("Ever", 30, 30, 255, -50, -1);
  Overlays();
  ASSERT_NE(e.Sprites[std::size_t(once)], nullptr);
  EXPECT_EQ(At(once).Alpha, 255);
  Advance(2.5);
  Overlays();
  EXPECT_EQ(e.Sprites[std::size_t(once)], nullptr);
  Advance(1000);
  Overlays();
  EXPECT_EQ(At(ever).Alpha, 255);
}

TEST_F(SpriteTest, AnchorOffsetMovesTheDrawnPictureAndTheWorldIsLeftAtIdentity) {
  TEngine& e = *engine_;
  vcl::TBitmap bitmap(16, 8);
  vcl::TBitmap* picture = &bitmap;
  const int32_t texture = e.CreateTextureFromBitmap(picture, "sprite", 0, 0, 0, 0);
  e.Sprite = new TDXSprite(e);
  TD3DSprite sprite(e, 400, 30, 1, 1, 0, 255);
  ASSERT_EQ(sprite.AddAnimation(texture, 1, 5, 1, 1, 1), 0);
  sprite.AnchorOffset = D3DXVECTOR2(-40, -10);
  float x = 0, y = 0;
  sprite.GetDrawPosition(x, y);
  EXPECT_FLOAT_EQ(x, 360);
  EXPECT_FLOAT_EQ(y, 20);

  D3DMATRIX moved{};
  moved._11 = moved._22 = moved._33 = moved._44 = 2;
  e.Device->SetTransform(D3DTS_WORLD, &moved);
  e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  InScene([&] { sprite.Render(); });
  D3DMATRIX world{};
  e.Device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_FLOAT_EQ(world._11, 1);
  EXPECT_FLOAT_EQ(world._44, 1);
  DWORD lighting = 0;
  e.Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, DWORD(TRUE));  // kept
  sprite.Animations.clear();  // the animation deletes its texture
  EXPECT_EQ(e.Textures[std::size_t(texture)], nullptr);
}

TEST_F(SpriteTest, WithoutAnimationsOrInvisibleNothingIsUpdated) {
  TEngine& e = *engine_;
  e.AvgFrameTime = 0.5;
  TD3DSprite empty(e, 10, 10, 1, 1, 1, 255);
  InScene([&] { empty.Render(); });
  EXPECT_EQ(empty.TimeStep, 0);

  vcl::TBitmap bitmap(4, 4);
  vcl::TBitmap* picture = &bitmap;
  TD3DSprite hidden(e, 10, 10, 1, 1, 1, 255);
  hidden.AddAnimation(e.CreateTextureFromBitmap(picture, "hidden", 0, 0, 0, 0), 1, 5, 1, 1, 1);
  hidden.Visible = 0;
  InScene([&] { hidden.Render(); });
  EXPECT_EQ(hidden.TimeStep, 0);
  hidden.Visible = 1;
  InScene([&] { hidden.Render(); });
  EXPECT_EQ(hidden.TimeStep, 0.5);
}

TEST_F(SpriteTest, AHundredAndTwentyNinthAnimationIsRefused) {
  TD3DSprite sprite(*engine_, 0, 0, 1, 1, 1, 255);
  for (int i = 0; i < TD3DSprite::MaxAnimations; ++i)
    ASSERT_EQ(sprite.AddAnimation(-1, 1, 5, 1, 1, 1), i);
  EXPECT_EQ(sprite.AddAnimation(-1, 1, 5, 1, 1, 1), -1);
  EXPECT_EQ(sprite.Animations.size(), 128u);
}

TEST_F(SpriteTest, AMovingTextEndsAtItsTarget) {
  TEngine& e = *engine_;
  e.AvgFrameTime = 0.1;
  const int32_t i = Text("Away", 10, 10);
  At(i).MoveTo(10, 40, 100, 0);  // 10 pixels a frame
  Overlays();
  Overlays();
  ASSERT_NE(e.Sprites[std::size_t(i)], nullptr);
  EXPECT_FLOAT_EQ(At(i).Position.y, 30);
  Overlays();  // at 40: within 5 pixels
  EXPECT_EQ(e.Sprites[std::size_t(i)], nullptr);
}

TEST_F(SpriteTest, TheDrawerGoesAndComesBackWithTheDevice) {
  Text("Reset", 10, 10);
  TEngine& e = *engine_;
  e.InvalidateDeviceObjects();
  EXPECT_EQ(e.Sprite->Sprite, nullptr);
  EXPECT_EQ(e.RestoreDeviceObjects(), 0);
  EXPECT_NE(e.Sprite->Sprite, nullptr);
}

}  // namespace
}  // namespace korvane::d3d8
