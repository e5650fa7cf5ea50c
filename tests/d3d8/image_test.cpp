// The older build's images and billboards on the null device: the frame's texture coordinates,
// animation switching, the billboard's turn, the texel under a ray, shared textures, the state
// blocks across a reset and the creator.
#include <cmath>

#include "d3d8/image.h"
#include "platform/d3d8/bridge.h"
#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

class ImageTest : public OverlayTest {
 protected:
  // A W x H picture, opaque white but where Clear says (alpha 0 under the black colour key).
  template <class F>
  void WriteKeyed(const std::string& Name, int W, int H, F&& Clear) {
    test_pictures::PixelImage img;
    img.width = W;
    img.height = H;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) img.pixels.push_back(Clear(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
    const std::vector<uint8_t> data = test_pictures::WriteBMP(img, 24, true);
    std::filesystem::create_directories(home_ / "Textures");
    std::ofstream(home_ / "Textures" / Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  // A plain image of 2 x 1 (half sizes 1 and 0.5) at the origin facing -z... +z.
  TD3DImage* MakeImage(uint8_t Mirror = 0, uint8_t Lit = 0) {
    image_ = std::make_unique<TD3DImage>(*engine_, D3DXVECTOR3(0, 0, 0), 1.0f, 0.5f,
                                         D3DXVECTOR3(0, 0, 0), 0, Mirror, Lit);
    return image_.get();
  }
  int32_t Texture(const std::string& Name) { return engine_->LoadTexture(Name, 1, 0); }
  float LeftU() const { return image_->Quad[0].Tu; }
  float RightU() const { return image_->Quad[2].Tu; }
  void Draw() { InScene([&] { image_->Render(); }); }
  // The image's answer for a ray along +z through (x, y).
  bool Through(float x, float y, float* distance = nullptr) {
    float u, v, d;
    D3DXVECTOR3 local, world;
    bool transparent = false;
    const bool r = image_->Intersect(D3DXVECTOR3(x, y, -5), D3DXVECTOR3(x, y, 5), u, v, d, local,
                                     world, transparent);
    EXPECT_EQ(r, transparent);
    if (distance) *distance = d;
    return r;
  }
  void TearDown() override {
    image_.reset();
    OverlayTest::TearDown();
  }
  std::unique_ptr<TD3DImage> image_;
};

TEST_F(ImageTest, TheFrameTilingAndMirrorSetTheTextureAcross) {
  Make();
  WritePicture("strip.bmp", 64, 16);
  WritePicture("other.bmp", 16, 16);
  // Tiling 4 x 1 with one frame: the texture four times across; v as the tiling says.
  MakeImage();
  image_->SetTiling(4, 1);
  image_->AddAnimation(Texture("strip.bmp"), 1, 5, 1, 1, 1);
  Draw();
  EXPECT_FLOAT_EQ(LeftU(), 0);
  EXPECT_FLOAT_EQ(RightU(), 4);
  EXPECT_FLOAT_EQ(image_->Quad[0].Tv, 1);
  EXPECT_FLOAT_EQ(image_->Quad[1].Tv, 0);
  EXPECT_FLOAT_EQ(image_->QuadLit[3].Normal.z, 1);  // tiled normals (-hw, hh, 1)
  EXPECT_FLOAT_EQ(image_->QuadLit[3].Normal.x, -1);

  // Four frames: a quarter of the width each, stepping by a quarter.
  image_->SetTiling(1, 1);
  image_->Animations[0].FrameCount = 4;
  image_->Animations[0].CurrentFrame = 2;
  Draw();
  EXPECT_FLOAT_EQ(LeftU(), 0.5f);
  EXPECT_FLOAT_EQ(RightU(), 0.75f);

  // Mirrored: 1 .. 2 under mirror addressing, but not for animation 1.
  MakeImage(1);
  image_->AddAnimation(Texture("strip.bmp"), 1, 5, 1, 1, 1);
  image_->AddAnimation(Texture("other.bmp"), 1, 5, 1, 1, 1);
  Draw();
  EXPECT_FLOAT_EQ(LeftU(), 1);
  EXPECT_FLOAT_EQ(RightU(), 2);
  image_->SetAnimation(1);
  Draw();
  EXPECT_FLOAT_EQ(LeftU(), 0);
  EXPECT_FLOAT_EQ(RightU(), 1);
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 4u);
}

TEST_F(ImageTest, AnEndedRunBringsBackAnimationZeroAndTheListHoldsAtMost128) {
  Make();
  WritePicture("a.bmp", 32, 16);
  WritePicture("b.bmp", 32, 16);
  MakeImage();
  image_->AddAnimation(Texture("a.bmp"), 7, 5, 2, 2, 1);
  image_->AddAnimation(Texture("b.bmp"), 3, 10, 2, 2, 1);  // forward, then end
  image_->SetAnimation(1);
  ASSERT_EQ(image_->CurrentAnimation, 1);
  engine_->FrameTime = 0.2;
  for (int i = 0; i < 4 && image_->CurrentAnimation == 1; ++i) image_->Update();
  EXPECT_EQ(image_->CurrentAnimation, 0);
  image_->SetAnimation(7);  // beyond the list
  EXPECT_EQ(image_->CurrentAnimation, 0);

  while (image_->Animations.size() < std::size_t(TD3DImage::MaxAnimations))
    image_->AddAnimation(-1, 1, 5, 1, 1, 1);
  EXPECT_EQ(image_->AddAnimation(-1, 1, 5, 1, 1, 1), -1);
  EXPECT_EQ(image_->Animations.size(), 128u);
}

TEST_F(ImageTest, ABillboardFacesTheEyeAndKeepsItsTurnStraightAlongZ) {
  Make();
  engine_->Eye = D3DXVECTOR3(0, 1, 5);
  TD3DBillboard board(*engine_, D3DXVECTOR3(0, 0, 0), 1, 1, D3DXVECTOR3(0, 0.3f, 0), 0, 0, 0);
  EXPECT_FLOAT_EQ(board.Rotation.y, 0.3f);  // d.x exactly 0: nothing changes
  engine_->Eye = D3DXVECTOR3(5, 1, 0);
  board.UpdateMatrices();
  // The quad's front (-z, whose normal the world turns) points at the eye along +x.
  D3DXVECTOR3 front(0, 0, -1), turned;
  d3dx8::D3DXVec3TransformNormal(&turned, &front, &board.World);
  EXPECT_NEAR(turned.x, 1, 1e-5);
  EXPECT_NEAR(turned.z, 0, 1e-5);
  const float yaw = board.Rotation.y;
  engine_->Eye = D3DXVECTOR3(0, 1, -5);
  board.UpdateMatrices();
  EXPECT_FLOAT_EQ(board.Rotation.y, yaw);
}

TEST_F(ImageTest, ARayAnswersTheTransparencyOfTheTexelItHits) {
  Make();
  // 4 x 2 texels over a 2 x 1 quad: the first column clear, and the last column and the
  // bottom row clear in the second picture (the texels a hit on those edges must read).
  WriteKeyed("left.bmp", 4, 2, [](int x, int) { return x == 0; });
  WriteKeyed("edges.bmp", 4, 2, [](int x, int y) { return (x == 3 && y == 0) || (y == 1 && x == 1); });
  MakeImage();
  image_->AddAnimation(Texture("left.bmp"), 1, 5, 1, 1, 1);
  float distance = 0;
  EXPECT_TRUE(Through(-0.9f, 0.5f, &distance));
  EXPECT_NEAR(distance, 5, 1e-4);
  EXPECT_FALSE(Through(0.5f, 0.5f));
  EXPECT_FALSE(Through(3, 0.5f));  // beside the quad
  // On the right edge (column 4 of 4) and the bottom edge (row 2 of 2): read inside the frame.
  MakeImage();
  image_->AddAnimation(Texture("edges.bmp"), 1, 5, 1, 1, 1);
  EXPECT_TRUE(Through(0.999f, 0.9f));
  EXPECT_TRUE(Through(-0.5f, 0.001f));
  EXPECT_FALSE(Through(0.999f, 0.001f));
  // No texture: "not transparent".
  MakeImage();
  image_->AddAnimation(-1, 1, 5, 1, 1, 1);
  EXPECT_FALSE(Through(-0.9f, 0.5f));
}

TEST_F(ImageTest, DestroyingAnImageTakesItsTexturesAndTheSharerDrawsNothing) {
  TEngine& e = *Make();
  WritePicture("zaun.bmp", 16, 16);
  engine::TAnimInfo fence;
  fence.Mode = 1;
  fence.FrameCount = fence.Columns = fence.Rows = 1;
  fence.TextureName = "zaun.bmp";
  fence.ColourKeyed = 1;
  const int32_t a = e.CreateAnimatedImage({0, 0, 0}, {0, 0, 0}, {fence}, 1, 1, 0, 0, 0, 0, 4, 1);
  const int32_t b = e.CreateAnimatedImage({0, 0, 0}, {0, 3.14f, 0}, {fence}, 1, 1, 0, 0, 0, 0, 4, 1);
  ASSERT_GE(b, 0);
  const int32_t texture = e.Images[std::size_t(a)]->Animations[0].GetTexture();
  EXPECT_EQ(e.Images[std::size_t(b)]->Animations[0].GetTexture(), texture);
  EXPECT_EQ(e.Images[std::size_t(a)]->TileU, 4);
  ASSERT_TRUE(e.DeleteObject(KindImage, a));
  EXPECT_EQ(e.Textures[std::size_t(texture)], nullptr);
  EXPECT_FALSE(e.DeleteObject(KindTexture, texture));
  InScene([&] { e.RenderScene(0); });
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 0u);
  EXPECT_TRUE(e.DeleteObject(KindImage, b));
}

TEST_F(ImageTest, TheCreatorPicksTheClassAndRefusesAnEmptyList) {
  TEngine& e = *Make();
  engine::TAnimInfo missing;
  missing.TextureName = "none.bmp";
  EXPECT_EQ(e.CreateAnimatedImage({0, 0, 0}, {0, 0, 0}, {}, 1, 1, 0, 0, 0, 0, 1, 1), -1);
  const int32_t board = e.CreateAnimatedImage({1, 0, 0}, {0, 0, 0}, {missing}, 1, 1, 0, 1, 0, 0, 1, 1);
  const int32_t plain = e.CreateAnimatedImage({1, 0, 0}, {0, 0, 0}, {missing}, 1, 1, 0, 0, 0, 0, 1, 1);
  EXPECT_NE(dynamic_cast<TD3DBillboard*>(e.Images[std::size_t(board)]), nullptr);
  EXPECT_EQ(dynamic_cast<TD3DBillboard*>(e.Images[std::size_t(plain)]), nullptr);
  // A picture that did not load: texture -1, nothing drawn, never transparent.
  EXPECT_EQ(e.Images[std::size_t(plain)]->Animations[0].GetTexture(), -1);
  InScene([&] { e.RenderScene(0); });
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 0u);
}

TEST_F(ImageTest, AResetDeletesTheStateBlocksAndRecordsThemAgain) {
  TEngine& e = *Make();
  engine::TAnimInfo info;
  info.TextureName = "none.bmp";
  const UINT before = LiveStateBlockTokens(e.Device);
  e.CreateAnimatedImage({0, 0, 0}, {0, 0, 0}, {info}, 1, 1, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  for (int i = 0; i < 3; ++i) {
    e.InvalidateDeviceObjects();
    EXPECT_EQ(LiveStateBlockTokens(e.Device), before);
    e.RestoreDeviceObjects();
    EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  }
}

TEST_F(ImageTest, TheRayCastCountsATransparentImageHit) {
  TEngine& e = *Make();
  WriteKeyed("holes.bmp", 4, 2, [](int x, int) { return x < 2; });
  engine::TAnimInfo info;
  info.Mode = 1;
  info.FrameCount = info.Columns = info.Rows = 1;
  info.TextureName = "holes.bmp";
  info.ColourKeyed = 1;
  e.CreateAnimatedImage({0, 0, 0}, {0, 0, 0}, {info}, 1, 0.5f, 0, 0, 0, 0, 1, 1);
  TArrCollisionInfo hits;
  D3DXVECTOR3 point, data;
  EXPECT_TRUE(e.RayCast(1u << KindImage, {-0.5f, 0.5f, -4}, {-0.5f, 0.5f, 4}, hits, point, data,
                        100, 1, -1, 18));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, KindImage);
  EXPECT_EQ(hits[0].SubHit, 1);
  EXPECT_NEAR(hits[0].Distance, 4, 1e-4);
  EXPECT_LT(hits[0].HitPoint.z, 0);  // just short of the surface
  EXPECT_FALSE(e.RayCast(1u << KindImage, {0.5f, 0.5f, -4}, {0.5f, 0.5f, 4}, hits, point, data,
                         100, 1, -1, 18));
}

}  // namespace
}  // namespace korvane::d3d8
