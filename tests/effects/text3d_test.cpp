// Character-image texts on the null device: glyphs from the character set, their quads in 3D
// and their places flat, lighting, the turn toward the camera and what a bad set does.
#include <cmath>
#include <stdexcept>

#include "tests/effects/overlay_fixture.h"

#include "effects/text3d.h"
#include "engine/object_lists.h"

namespace korvane::engine::testing {
namespace {

const char kBoardSet[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";
constexpr float kW = 0.06f;

class Text3DTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Picture("F1.jpg", 32, 32);
    Picture("FA.jpg", 64, 32);
    Picture("FB.jpg", 16, 32);
  }
  TD2DText& Make(const std::string& text, bool flat = false, uint8_t alignment = 5,
                 bool lit = false) {
    const int32_t i = E().CreateText3D(text, D3DVECTOR{0, 0, 0}, kW, kW, flat, 0, lit, kBoardSet,
                                       false, alignment, 255);
    EXPECT_GE(i, 0);
    return *E().Texts3D[std::size_t(i)];
  }
  std::string TextureName(int32_t t) { return E().Textures[std::size_t(t)]->GetName(); }
};

TEST_F(Text3DTest, EachCharacterIsAQuadOfItsImageOnATwoHalfWidthPitch) {
  TD2DText& t = Make("A1");
  ASSERT_EQ(t.Glyphs.size(), 2u);
  EXPECT_EQ(TextureName(t.Glyphs[0].Texture), "FA.jpg");
  EXPECT_EQ(TextureName(t.Glyphs[1].Texture), "F1.jpg");
  EXPECT_FLOAT_EQ(t.Glyphs[0].ColouredVertices[0].X, -kW);  // the first centred on the origin
  EXPECT_FLOAT_EQ(t.Glyphs[1].ColouredVertices[0].X, kW);
  EXPECT_FLOAT_EQ(t.Glyphs[1].ColouredVertices[3].X, 3 * kW);
  EXPECT_FLOAT_EQ(t.Glyphs[1].ColouredVertices[3].Y, 2 * kW);
  EXPECT_EQ(t.Glyphs[0].ImageWidth, 64);

  t.SetText("A B");  // a space adds no glyph and no gap in 3D
  ASSERT_EQ(t.Glyphs.size(), 2u);
  EXPECT_FLOAT_EQ(t.Glyphs[1].ColouredVertices[0].X, kW);
  EXPECT_EQ(TextureName(t.Glyphs[1].Texture), "FB.jpg");
}

TEST_F(Text3DTest, CharactersAreFoundWithoutCaseTheLastMatchOrTheFirstImage) {
  TD2DText& t = Make("");
  EXPECT_TRUE(t.Glyphs.empty());
  const struct {
    char ch;
    int32_t index;
  } cases[] = {{'a', 8}, {'A', 8}, {'h', 15}, {'1', 0}, {'8', 7}, {'?', 0}, {' ', 0}, {'\xE4', 0}};
  for (const auto& c : cases) EXPECT_EQ(t.CharIndex(c.ch), c.index) << c.ch;
  t.SetText("?");  // not in the set: the first image
  ASSERT_EQ(t.Glyphs.size(), 1u);
  EXPECT_EQ(TextureName(t.Glyphs[0].Texture), "F1.jpg");

  TD2DText twice("A,a|FA,FB", D3DVECTOR{}, kW, kW, false, false, 5, 255);
  EXPECT_EQ(twice.CharIndex('A'), 1);
}

TEST_F(Text3DTest, FlatTextsAlignByTheirImagesAndSpaces) {
  // "A B": A's image (64) for A, again for the space, then B's (16), each times the half width.
  const float total = (64 + 64 + 16) * kW;
  const struct {
    uint8_t alignment;
    float offset;
  } cases[] = {{1, -total / 2}, {4, -total}, {5, 0}, {7, 0}};
  for (const auto& c : cases) {
    TD2DText& t = Make("A B", true, c.alignment);
    EXPECT_FLOAT_EQ(t.TotalWidth, total);
    t.Layout(D3DVECTOR{100, 40, 0});
    ASSERT_EQ(t.Glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(t.Glyphs[0].ScreenPosition.x, 100 + c.offset) << int(c.alignment);
    EXPECT_FLOAT_EQ(t.Glyphs[1].ScreenPosition.x, 100 + c.offset + 64 * kW);
    EXPECT_FLOAT_EQ(t.Glyphs[1].ScreenPosition.y, 40);
  }
  EXPECT_FLOAT_EQ(Make("  A", true).TotalWidth, 64 * kW);  // leading spaces add nothing
}

TEST_F(Text3DTest, LightingRebuildsTheQuadsWithUnitNormalsAndDrawsLit) {
  TD2DText& t = Make("AB");
  NullLog().Clear();
  EXPECT_EQ(t.Render(), 8);
  EXPECT_EQ(NullLog().Draws()[0]->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1));

  t.SetLighting(true);
  E().Device->SetRenderState(D3DRS_LIGHTING, TRUE);
  for (const TD2DGlyph& g : t.Glyphs)
    for (const TVertexNormalTex& v : g.LitVertices) {
      const D3DVECTOR& n = v.Normal;
      EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
      EXPECT_NEAR(n.x / n.z, v.X, 1e-5f);  // still leaning with the corner's place
    }
  NullLog().Clear();
  EXPECT_EQ(t.Render(), 8);
  const std::vector<const LoggedCall*> draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[1]->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
  EXPECT_EQ(draws[1]->draw.stride, 32u);
  EXPECT_NE(NullLog().Find("SetRenderState", {D3DRS_LIGHTING, TRUE}), nullptr);
  // The device is left as found, but for blending, which the text switches off.
  DWORD lighting = 0, src = 0;
  E().Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  E().Device->GetRenderState(D3DRS_SRCBLEND, &src);
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_EQ(src, DWORD(D3DBLEND_ONE));
}

TEST_F(Text3DTest, FacingTheCameraTurnsAboutTheVerticalAxis) {
  const struct {
    D3DXVECTOR3 eye;
    float yaw;  // the rotation about y
  } cases[] = {{{0, 0, 5}, 0},                     // straight in front in x: d.x = 0
               {{0, 0, -5}, float(M_PI)},
               {{5, 0, 0}, -float(M_PI) / 2},      // d.x > 0
               {{-5, 0, 0}, float(M_PI) / 2}};
  for (const auto& c : cases) {
    E().Eye = c.eye;
    TD2DText t(kBoardSet, D3DVECTOR{1, 2, 3}, kW, kW, false, true, 5, 255);
    t.Position = D3DXVECTOR3(0, 0, 0);
    t.UpdateOrientation();
    D3DXMATRIX want;
    D3DXMatrixRotationY(&want, c.yaw);
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.World.m[r][k], want.m[r][k], 1e-5f) << c.yaw;
  }
}

TEST_F(Text3DTest, ASetWithoutImagesIsRefusedAndMissingPicturesDrawTheDefault) {
  try {
    TD2DText t("1,2,3", D3DVECTOR{}, kW, kW, false, false, 5, 255);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("1,2,3"), std::string::npos);
  }
  TD2DText& t = Make("C");  // FC.jpg was never written
  ASSERT_EQ(t.Glyphs.size(), 1u);
  EXPECT_EQ(t.Glyphs[0].Texture, -1);
  NullLog().Clear();
  EXPECT_EQ(t.Render(), 4);
  EXPECT_EQ(NullLog().Draws()[0]->draw.textures[0], E().DefaultTexture);

  TD2DText few("A,B|FA", D3DVECTOR{}, kW, kW, false, false, 5, 255);  // B has no image
  few.SetText("AB");
  ASSERT_EQ(few.Glyphs.size(), 2u);
  EXPECT_EQ(few.Glyphs[1].Texture, -1);
}

TEST_F(Text3DTest, GlyphTexturesAreGivenBack) {
  TD2DText& t = Make("AAA");
  const int32_t fa = t.Glyphs[0].Texture;
  EXPECT_EQ(E().Textures[std::size_t(fa)]->RefCount, 3);
  t.SetText("A");
  EXPECT_EQ(E().Textures[std::size_t(fa)]->RefCount, 1);
  E().DeleteObject(KindText3D, 0);
  EXPECT_FALSE(IsValidIndex(E().Textures, fa));
}

}  // namespace
}  // namespace korvane::engine::testing
