// The older build's texture font on the null device: its state-block tokens across a lost
// device, a device that refuses their deletion, and a font whose picture does not load.
#include "d3d8/texture_font.h"

#include "platform/d3d8/bridge.h"

#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

class TextureFontTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Make();
    WritePicture("font.bmp", 256, 256);
  }
};

TEST_F(TextureFontTest, TokensAreDeletedOnInvalidationAndRecordedOnRestore) {
  TEngine& e = *engine_;
  const UINT before = LiveStateBlockTokens(e.Device);
  const int32_t i = e.CreateTextureFont("font.bmp", "Korvane", {10, 20, 0}, 0, 0, 0);
  ASSERT_EQ(i, 0);
  TD3DTextureFont& font = *e.TextureFonts[0];
  EXPECT_NE(font.SavedBlock, 0u);
  EXPECT_NE(font.DrawBlock, 0u);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  EXPECT_EQ(font.TextureWidth, 256);
  EXPECT_EQ(font.Lines.size(), 1u);

  e.InvalidateDeviceObjects();
  EXPECT_EQ(font.SavedBlock, 0u);
  EXPECT_EQ(font.DrawBlock, 0u);
  EXPECT_EQ(font.VertexBuffer, nullptr);
  EXPECT_TRUE(font.Lines.empty());
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before);

  EXPECT_EQ(e.RestoreDeviceObjects(), 0);
  EXPECT_NE(font.SavedBlock, 0u);
  EXPECT_NE(font.VertexBuffer, nullptr);
  EXPECT_EQ(font.Lines.size(), 1u);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  EXPECT_TRUE(boxes_.empty());
  // Two triangles for each character but the space.
  font.Text = "Kor vane";
  int32_t drawn = 0;
  InScene([&] { drawn = font.DrawText(0, 10, 20); });
  EXPECT_EQ(drawn, 42);
}

TEST_F(TextureFontTest, ARefusedDeletionShowsTheMessageAndLeavesNoHandle) {
  TEngine& e = *engine_;
  ASSERT_EQ(e.CreateTextureFont("font.bmp", "x", {0, 0, 0}, 0, 0, 0), 0);
  d3d9::NullConfig().failStateBlockDeletion = true;
  e.TextureFonts[0]->InvalidateDeviceObjects();
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Cant delete Stateblock", "Cant delete Stateblock"}));
  EXPECT_EQ(e.TextureFonts[0]->SavedBlock, 0u);
  EXPECT_EQ(e.TextureFonts[0]->DrawBlock, 0u);
  d3d9::NullConfig().failStateBlockDeletion = false;
}

TEST_F(TextureFontTest, AFontWhosePictureDoesNotLoadLeavesNoEntry) {
  TEngine& e = *engine_;
  EXPECT_EQ(e.CreateTextureFont("missing.bmp", "x", {0, 0, 0}, 0, 0, 0), -1);
  EXPECT_TRUE(e.TextureFonts.empty());
  EXPECT_TRUE(e.Textures.empty());
  // A slot before it stays; the one it took is given back.
  ASSERT_EQ(e.CreateTextureFont("font.bmp", "x", {0, 0, 0}, 0, 0, 0), 0);
  EXPECT_EQ(e.CreateTextureFont("missing.bmp", "x", {0, 0, 0}, 0, 0, 0), -1);
  EXPECT_EQ(e.TextureFonts.size(), 1u);
}

TEST_F(TextureFontTest, AnAutoDeletingFontEndsAfterItsLifetime) {
  TEngine& e = *engine_;
  ASSERT_EQ(e.CreateTextureFont("font.bmp", "bye", {0, 10, 0}, 1, 2, 0), 0);
  Overlays();
  ASSERT_NE(e.TextureFonts[0], nullptr);
  e.TotalTime += 2.5;
  Overlays();
  EXPECT_EQ(e.TextureFonts[0], nullptr);
}

TEST_F(TextureFontTest, AScrollingFontEndsOnceWhollyAboveTheScreen) {
  TEngine& e = *engine_;
  ASSERT_EQ(e.CreateTextureFont("font.bmp", "up\nand away", {0, 20, 0}, 1, 0, 1), 0);
  TD3DTextureFont& font = *e.TextureFonts[0];
  font.ScrollVelocity = d3dx8::D3DXVECTOR2(0, -100);
  e.FrameTime = 0.1;  // 10 pixels a frame
  Overlays();
  EXPECT_FLOAT_EQ(font.Y, 10);
  Overlays();
  Overlays();
  ASSERT_NE(e.TextureFonts[0], nullptr);  // its second line is still on the screen
  for (int i = 0; i < 3; ++i) Overlays();
  EXPECT_EQ(e.TextureFonts[0], nullptr);
}

}  // namespace
}  // namespace korvane::d3d8
