// Texture fonts on the null device: the font's size, the batches of the vertex buffer, the
// ends by lifetime and above the screen, and a device reset.
#include <stdexcept>

#include "tests/effects/overlay_fixture.h"

#include "effects/texture_font.h"

namespace korvane::engine::testing {
namespace {

// Draws texts from one 512 x 512 font picture on the null device and checks both the font object's
// own fields and the calls the device logged. The tests move the engine's TotalTime by hand, so
// lifetimes are exact and nothing waits. A font takes its start time when it is built, so the
// clock has to be set before the constructor runs.
class TextureFontTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Picture("font.bmp", 512, 512);
  }
};

TEST_F(TextureFontTest, ManyCharactersGoInBatchesOfFiftyAndTheDeviceIsPutBack) {
  TD3DTextureFont font("font.bmp", std::string(120, 'A'), D3DVECTOR{0, 10, 0}, 0, false, 0, false);
  EXPECT_EQ(font.TextureWidth, 512);
  EXPECT_EQ(font.Lines.size(), 1u);  // no space: no break however long
  // Depth testing goes on before the draw, so reading it back as on afterwards shows that Render
  // restored it.
  E().Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  NullLog().Clear();
  EXPECT_EQ(font.Render(), 720);
  std::vector<UINT> batches;
  for (const LoggedCall* d : NullLog().Draws()) {
    batches.push_back(d->draw.primitiveCount);
    EXPECT_EQ(d->draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(d->draw.stride, 28u);
  }
  // Each character is two triangles of six vertices: 120 characters give 720 vertices, in batches
  // of 50, 50 and 20 characters, with one buffer lock per batch.
  EXPECT_EQ(batches, (std::vector<UINT>{100, 100, 40}));
  EXPECT_EQ(NullLog().Count("VertexBuffer.Lock"), 3u);
  // Both start at the opposite of the expected value, so a read that wrote nothing would fail the
  // checks.
  DWORD alphaBlend = 1, z = 0;
  E().Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &alphaBlend);
  E().Device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(alphaBlend, DWORD(FALSE));
  EXPECT_EQ(z, DWORD(TRUE));
  EXPECT_FALSE(font.Finished);

  TD3DTextureFont spaces("font.bmp", "   ", D3DVECTOR{0, 10, 0}, 0, false, 0, false);
  NullLog().Clear();
  EXPECT_EQ(spaces.Render(), 0);  // nothing to draw, nothing drawn
  EXPECT_TRUE(NullLog().Draws().empty());
}

TEST_F(TextureFontTest, AutoDeleteEndsByLifetimeOrAboveTheScreen) {
  E().TotalTime = 10;
  TD3DTextureFont timed("font.bmp", "hello", D3DVECTOR{0, 10, 0}, 0, true, 5, false);
  TD3DTextureFont kept("font.bmp", "hello", D3DVECTOR{0, 10, 0}, 0, false, 5, false);
  E().TotalTime = 15;
  timed.Render();
  EXPECT_FALSE(timed.Finished);  // not more than 5 s yet
  E().TotalTime = 15.01;
  timed.Render();
  kept.Render();
  EXPECT_TRUE(timed.Finished);
  EXPECT_FALSE(kept.Finished);

  // Both fonts start at the current 15.01 s, so no time has passed and only their height can tell
  // them apart.
  TD3DTextureFont above("font.bmp", "hello", D3DVECTOR{0, -40, 0}, 0, true, 0, false);
  TD3DTextureFont onScreen("font.bmp", "hello", D3DVECTOR{0, 0, 0}, 0, true, 0, false);
  above.Render();
  onScreen.Render();
  EXPECT_TRUE(above.Finished);
  EXPECT_FLOAT_EQ(above.MaxY, -40);
  EXPECT_FALSE(onScreen.Finished);
}

TEST_F(TextureFontTest, AResetLaysTheTextOutAgainAndRestartsTheLifetime) {
  E().TotalTime = 1;
  TD3DTextureFont font("font.bmp", "one two", D3DVECTOR{0, 10, 0}, 0, true, 5, true);
  EXPECT_DOUBLE_EQ(font.StartTime, 1);
  // A copy, because invalidating empties font.Lines.
  const std::vector<TFontLine> lines = font.Lines;
  const int32_t texture = font.TextureIndex;
  EXPECT_EQ(font.InvalidateDeviceObjects(), D3D_OK);
  EXPECT_TRUE(font.Lines.empty());
  EXPECT_EQ(font.VertexBuffer, nullptr);
  EXPECT_EQ(font.Render(), 0);  // no buffer: nothing drawn, no crash
  E().TotalTime = 7;
  EXPECT_EQ(font.RestoreDeviceObjects(), D3D_OK);
  EXPECT_DOUBLE_EQ(font.StartTime, 7);
  ASSERT_EQ(font.Lines.size(), lines.size());
  EXPECT_EQ(font.Lines[0].StartX, lines[0].StartX);
  EXPECT_EQ(font.TextureIndex, texture);
  EXPECT_EQ(E().Textures[std::size_t(texture)]->RefCount, 1);  // one reference however many resets
  // Four seconds after the restart at 7, within the lifetime of 5; counted from the first start at
  // 1 it would be ten, and the text would have ended.
  E().TotalTime = 11;
  font.Render();
  EXPECT_FALSE(font.Finished);
}

TEST_F(TextureFontTest, AMissingFontIsAnError) {
  try {
    TD3DTextureFont font("nofont.bmp", "x", D3DVECTOR{}, 0, false, 0, false);
    // Reached only when the constructor does not throw.
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can not create Texture Font");
  }
}

}  // namespace
}  // namespace korvane::engine::testing
