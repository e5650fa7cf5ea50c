// Screen sprites and screen texts on the null device: the drawn frame and its states, the
// fade and end through the engine's overlay pass, the text texture made once and replaced,
// and the picture beside a text.
#include <cmath>

#include "tests/effects/overlay_fixture.h"

#include "effects/image.h"
#include "effects/sprite.h"
#include "engine/assets.h"
#include "engine/object_lists.h"
#include "platform/vcl/graphics.h"

namespace korvane::engine::testing {
namespace {

class SpriteTest : public OverlayTest {
 protected:
  // A screen text as the game shows one.
  int32_t Text(const std::string& text, float y, int32_t duration, int32_t fadeStep,
               int32_t alpha = 255, const TTextPicture* picture = nullptr) {
    return E().CreateScreenText("Times New Roman", text, 28, 0xFFFFFF, 200, y, 2, duration, 1,
                                alpha, fadeStep, picture, 0x303030, false);
  }
  TScreenText* At(int32_t i) {
    return IsValidIndex(E().Sprites, i) ? dynamic_cast<TScreenText*>(E().Sprites[std::size_t(i)]) : nullptr;
  }
};

TEST_F(SpriteTest, AFrameOfItsStripIsDrawnAnchoredWithLightingOffAndRestored) {
  Picture("strip.bmp", 256, 32);
  const int32_t t = E().LoadTexture("strip.bmp", false, 0);
  TD3DSprite sprite(100, 50, 1, 1, 1, 128);
  EXPECT_EQ(sprite.AddAnimation(-5, 1, 1, 1, 1, 1), -1);  // not a texture: nothing added
  EXPECT_EQ(sprite.AddAnimation(t, 7, 10, 4, 4, 1), 0);
  EXPECT_EQ(sprite.FrameWidth, 64);
  EXPECT_FLOAT_EQ(sprite.AnchorOffset.x, -32);  // centred on its position
  EXPECT_FLOAT_EQ(sprite.AnchorOffset.y, -16);
  float r = 0, l = 0, b = 0, top = 0;
  sprite.GetBounds(r, l, b, top);
  EXPECT_EQ(std::vector<float>({r, l, b, top}), std::vector<float>({132, 68, 66, 34}));

  E().Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  E().Device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  NullLog().Clear();
  EXPECT_EQ(sprite.Render(), 4);
  const std::vector<const LoggedCall*> draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
  EXPECT_EQ(draws[0]->draw.textures[0], E().Textures[std::size_t(t)]->Texture);
  DWORD lighting = 0, z = 0;
  E().Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  E().Device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_EQ(z, DWORD(D3DZB_TRUE));
  EXPECT_DOUBLE_EQ(sprite.TimeStep, 0.02);  // taken once from the average
  E().AvgFrameTime = 0.5;
  sprite.Render();
  EXPECT_DOUBLE_EQ(sprite.TimeStep, 0.02);
}

TEST_F(SpriteTest, FadeAndEndThroughTheOverlayPass) {
  const struct {
    const char* what;
    int32_t duration, fadeStep, alpha;
    int framesToEnd;  // counted from 3.5 s after creation; 0: still there after 200
  } cases[] = {{"fades", 3, -255, 255, 50},   {"forever", -1, -255, 255, 0},
               {"at once", 3, 0, 255, 1},     {"positive step", 3, 20, 255, 1},
               {"born invisible", -1, -50, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetSeconds(0);
    const int32_t i = Text("Check", 30, c.duration, c.fadeStep, c.alpha);
    ASSERT_GE(i, 0);
    if (c.alpha == 255) {  // before its duration the text stands
      E().RenderOverlays();
      EXPECT_EQ(At(i)->Alpha, 255);
    }
    SetSeconds(3.5);
    int frames = 0;
    while (At(i) && frames < 200) {
      E().RenderOverlays();
      ++frames;
      if (frames == 1 && At(i) && c.duration == 3 && c.fadeStep == -255) {
        EXPECT_EQ(At(i)->Alpha, 250);
      }
    }
    EXPECT_EQ(At(i) ? 0 : frames, c.framesToEnd);
    if (At(i)) E().DeleteObject(KindSprite, i);
  }
}

TEST_F(SpriteTest, TheSameTextRendersOnceAndANewOneReplacesTheTexture) {
  const int32_t i = Text("Check", 30, -1, -50);
  TScreenText& text = *At(i);
  const int32_t texture = text.TextInfo.TextureIndex;
  const std::size_t made = NullLog().Count("CreateTexture");
  text.SetText("Check", nullptr);
  EXPECT_EQ(NullLog().Count("CreateTexture"), made);
  text.SetText("Checkmate", nullptr);
  EXPECT_GT(NullLog().Count("CreateTexture"), made);
  EXPECT_EQ(text.TextInfo.TextureIndex, texture);
  EXPECT_EQ(E().Textures[std::size_t(texture)]->GetName(), "CheckmateTxtIdx:" + std::to_string(i));
  EXPECT_EQ(text.Animations.size(), 1u);
  EXPECT_EQ(text.FrameWidth, text.Animations[0].FrameWidth);
}

// The texel of engine texture t at (x, y).
DWORD Texel(TEngine& e, int32_t t, int x, int y) {
  d3d9::IDirect3DTexture9* texture = e.Textures[std::size_t(t)]->Texture;
  D3DLOCKED_RECT lr{};
  EXPECT_EQ(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  const DWORD c = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
  texture->UnlockRect(0);
  return c;
}

TEST_F(SpriteTest, APictureBesideTheTextKeepsEverythingElseTransparent) {
  // A red 16 x 100 picture, taller than the text, with a pure blue (transparent) column.
  Picture("icon.bmp", 16, 100, [](int x, int) { return x == 0 ? 0x0000FFu : 0xFF0000u; });
  vcl::TBitmap* icon = nullptr;
  ASSERT_TRUE(LoadPictureBitmap(icon, "icon.bmp", true, vcl::TColor(0xFF0000)));
  const int32_t plain = Text("Check", 30, -1, -50);
  const int32_t tw = At(plain)->BitmapWidth, th = At(plain)->BitmapHeight;
  ASSERT_LT(th, 100);
  for (uint8_t placement : {uint8_t(4), uint8_t(5)}) {
    SCOPED_TRACE(int(placement));
    TTextPicture picture{icon, placement};
    const int32_t i = Text("Check", 100 + placement, -1, -50, 255, &picture);
    TScreenText& text = *At(i);
    EXPECT_EQ(text.BitmapWidth, tw + 16);
    EXPECT_EQ(text.BitmapHeight, 100);
    const int32_t t = text.TextInfo.TextureIndex;
    // The texture is the bitmap centred in powers of two (the text's placement 1).
    int32_t W = 0, H = 0;
    ASSERT_TRUE(EngineTextureSize(t, W, H));
    const int ox = int(std::lrint((W - text.BitmapWidth) / 2.0)), oy = int(std::lrint((H - 100) / 2.0));
    const int px = ox + (placement == 4 ? tw : 0), tx = ox + (placement == 4 ? 0 : 16);
    EXPECT_EQ(Texel(E(), t, px + 5, oy + 50) >> 24, 0xFFu);  // the picture
    EXPECT_EQ(Texel(E(), t, px, oy + 50) >> 24, 0u);         // its transparent colour
    EXPECT_EQ(Texel(E(), t, tx + 1, oy + 99) >> 24, 0u);     // below the text: grown, transparent
    EXPECT_EQ(Texel(E(), t, tx + 1, oy) >> 24, 0u);          // above it
  }
  delete icon;
}

TEST_F(SpriteTest, EmptyAndOverlongTextsWithAPictureStayWithinTheirBitmaps) {
  Picture("icon.bmp", 16, 16, 0xFF0000u);
  vcl::TBitmap* icon = nullptr;
  ASSERT_TRUE(LoadPictureBitmap(icon, "icon.bmp", true, vcl::TColor(0xFF0000)));
  TTextPicture picture{icon, 4};
  const std::string texts[] = {"", std::string(4000, 'W')};
  for (const std::string& t : texts) {
    const int32_t i = Text(t, 200 + float(t.size()), -1, -50, 255, &picture);
    ASSERT_GE(i, 0);
    TScreenText& text = *At(i);
    EXPECT_GE(text.BitmapWidth, 16);
    // The text's bitmap is no wider than the device's largest texture; the picture adds its own.
    EXPECT_LE(text.BitmapWidth, int32_t(E().DeviceCaps.MaxTextureWidth) + 16);
    E().RenderOverlays();
  }
  delete icon;
}

}  // namespace
}  // namespace korvane::engine::testing
