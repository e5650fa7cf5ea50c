// The older build's 3D text on the null device: its quads in its own space, the label list's
// pictures, the character index, flat alignment, hiding with and without the frustum rule, the
// turn toward the eye, and characters whose picture is missing.
#include "d3d8/text3d.h"

#include <cmath>

#include "d3d8/sprite.h"
#include "d3d8/textures.h"
#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

constexpr char kLabels[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

class Text3DTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Make();
    for (const char* name : {"FA.jpg", "FB.jpg", "FC.jpg"}) WritePicture(name, 32, 32);
  }
  TD2DText& Make3D(const std::string& text, uint8_t flat = 0, uint8_t face = 0,
                   const std::string& list = kLabels, uint8_t alignment = 0) {
    const int32_t i = engine_->CreateText3D(text, {0, 0, 0}, 0.06f, 0.06f, flat, face, list, 0,
                                            alignment, 255);
    return *engine_->Texts3D[std::size_t(i)];
  }
};

TEST_F(Text3DTest, ThreeCharactersSpanTheirQuadsAndTakeTheLabelPictures) {
  TD2DText& t = Make3D("ABC");
  ASSERT_EQ(t.Quads.size(), 3u);
  EXPECT_FLOAT_EQ(t.Quads[0].Vertices[0].X, -0.06f);
  EXPECT_FLOAT_EQ(t.Quads[2].Vertices[3].X, 0.30f);
  EXPECT_FLOAT_EQ(t.Quads[0].Vertices[0].Y, 0);
  EXPECT_FLOAT_EQ(t.Quads[0].Vertices[1].Y, 0.12f);
  EXPECT_EQ(engine_->Textures[std::size_t(t.Quads[0].Texture)]->Name, "FA.jpg");
  EXPECT_EQ(engine_->Textures[std::size_t(t.Quads[2].Texture)]->Name, "FC.jpg");
  EXPECT_EQ(engine_->Textures[std::size_t(t.Quads[0].Texture)]->AlphaBlend, 1);
  EXPECT_EQ(t.Quads[1].TexWidth, 32);
  // A space takes no quad; the pictures are shared between texts.
  TD2DText& spaced = Make3D("A B");
  EXPECT_EQ(spaced.Quads.size(), 2u);
  EXPECT_EQ(spaced.Quads[0].Texture, t.Quads[0].Texture);
}

TEST_F(Text3DTest, CharIndexIgnoresCaseTakesTheLastAndIsZeroWhenAbsent) {
  TD2DText& t = Make3D("A", 0, 0, "a,B,A,b|P,Q,R,S");
  EXPECT_EQ(t.CharIndex("A"), 2);
  EXPECT_EQ(t.CharIndex("b"), 3);
  EXPECT_EQ(t.CharIndex("Z"), 0);
}

TEST_F(Text3DTest, FlatAlignmentPlacesTheLine) {
  struct Case {
    uint8_t alignment;
    float first;  // the first character's x for a line of 3 x 32 x 0.5 = 48 pixels at x 100
  };
  for (const Case c : {Case{1, 76}, Case{4, 52}, Case{5, 100}, Case{9, 100}}) {
    SCOPED_TRACE(int(c.alignment));
    const int32_t i =
        engine_->CreateText3D("ABC", {100, 40, 0}, 0.5f, 0.5f, 1, 0, kLabels, 0, c.alignment, 255);
    const TD2DText& t = *engine_->Texts3D[std::size_t(i)];
    EXPECT_FLOAT_EQ(t.Quads[0].ScreenPos.x, c.first);
    EXPECT_FLOAT_EQ(t.Quads[2].ScreenPos.x + 32 * 0.5f, c.first + 48);
    EXPECT_FLOAT_EQ(t.Quads[0].ScreenPos.y, 40);
  }
}

TEST_F(Text3DTest, HiddenTextStaysWithoutFrustumCullAndGoesWithIt) {
  TEngine& e = *engine_;
  TD2DText& kept = Make3D("A");
  kept.Visible = 0;
  TD2DText& culled = Make3D("B");
  culled.FrustumCull = 1;
  culled.Visible = 0;
  InScene([&] { e.RenderScene(0); });
  EXPECT_NE(e.Texts3D[0], nullptr);
  EXPECT_EQ(e.Texts3D[1], nullptr);
  EXPECT_EQ(kept.Visible, 0);
}

// The side the text is read from (its own -z) points toward the eye.
float Facing(const TD2DText& t, const D3DXVECTOR3& eye) {
  D3DXVECTOR3 toEye = eye - t.Position;
  d3dx8::D3DXVec3Normalize(&toEye, &toEye);
  const D3DXVECTOR3 front(-t.Orientation._31, -t.Orientation._32, -t.Orientation._33);
  return d3dx8::D3DXVec3Dot(&front, &toEye);
}

TEST_F(Text3DTest, ACameraFacingTextTurnsWithTheEyeAlsoOnTheZAxisLine) {
  TEngine& e = *engine_;
  TD2DText& t = Make3D("ABC", 0, 1);
  for (const D3DXVECTOR3 eye : {D3DXVECTOR3(5, 1, 0), D3DXVECTOR3(-5, 1, 0), D3DXVECTOR3(3, 1, 4),
                                D3DXVECTOR3(-3, 1, -4), D3DXVECTOR3(0, 1, 5),
                                D3DXVECTOR3(0, 1, -5)}) {
    SCOPED_TRACE(testing::Message() << eye.x << ", " << eye.z);
    e.Eye = eye;
    t.UpdateOrientation();
    EXPECT_GT(Facing(t, D3DXVECTOR3(eye.x, 0, eye.z)), 0.999f);
  }
  // d.x = 0: the quarter turns, no division.
  e.Eye = D3DXVECTOR3(0, 0, -5);
  t.UpdateOrientation();
  EXPECT_NEAR(t.Orientation._11, 1, 1e-6);
  e.Eye = D3DXVECTOR3(0, 0, 5);
  t.UpdateOrientation();
  EXPECT_NEAR(t.Orientation._11, -1, 1e-6);
  // The eye straight above keeps the last turn.
  const D3DXMATRIX before = t.Orientation;
  e.Eye = D3DXVECTOR3(0, 7, 0);
  t.UpdateOrientation();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(t.Orientation.m[r][c], before.m[r][c]);
}

TEST_F(Text3DTest, CharactersWithoutAPictureAreLeftOutOfTheDraw) {
  TEngine& e = *engine_;
  TD2DText& noBar = Make3D("AB", 0, 0, "A,B");
  ASSERT_EQ(noBar.Quads.size(), 2u);
  EXPECT_EQ(noBar.Quads[0].Texture, -1);
  TD2DText& missing = Make3D("AQ", 0, 0, "A,Q|FA,NoSuchPicture");
  EXPECT_GE(missing.Quads[0].Texture, 0);
  EXPECT_EQ(missing.Quads[1].Texture, -1);
  d3d9::NullLog().Clear();
  InScene([&] { e.RenderScene(0); });
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 1u);  // only "A" of the second text
}

TEST_F(Text3DTest, AFlatTextDrawsNothingBeforeTheDrawerExists) {
  TEngine& e = *engine_;
  TD2DText& t = Make3D("AB", 1);
  EXPECT_EQ(e.Sprite, nullptr);
  InScene([&] { t.Render(); });  // no drawer: nothing, no crash
  EXPECT_EQ(t.Finished, 0);
}

TEST_F(Text3DTest, StateBlocksGoAndComeBackWithTheDevice) {
  TEngine& e = *engine_;
  TD2DText& t = Make3D("A");
  EXPECT_NE(t.DrawBlock, 0u);
  e.InvalidateDeviceObjects();
  EXPECT_EQ(t.DrawBlock, 0u);
  EXPECT_EQ(t.SavedBlock, 0u);
  e.RestoreDeviceObjects();
  EXPECT_NE(t.DrawBlock, 0u);
}

}  // namespace
}  // namespace korvane::d3d8
