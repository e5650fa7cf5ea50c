// The older build's image arrays on the null device: the grid, trees' crossed planes, the half
// turn toward the viewer, the sway bounds, terrain placement, a missing picture and the state
// blocks across a reset.
#include <cmath>

#include "d3d8/animation.h"
#include "d3d8/image_array.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/d3d8/overlay_fixture.h"

namespace korvane::d3d8 {
namespace {

constexpr float kPi = 3.14159265358979f;

class ImageArrayTest : public OverlayTest {
 protected:
  TImageArray* Field(uint8_t Kind, int32_t CountX, int32_t CountZ, uint8_t Flags = 0) {
    array_.reset(MakeImageArray(*engine_, {-5, -0.3f, -1.2f}, {-4, 7, 1}, CountX, CountZ, Kind,
                                2.0f, Flags));
    return array_.get();
  }
  void TearDown() override {
    array_.reset();
    OverlayTest::TearDown();
  }
  std::unique_ptr<TImageArray> array_;
};

TEST_F(ImageArrayTest, TheGridSpansTheCornersAndACountOfOneStandsOnTheFirst) {
  Make();
  TImageArray* a = Field(99, 3, 5);
  ASSERT_EQ(a->Items.size(), 15u);
  EXPECT_FLOAT_EQ(a->Items[0].Position.x, -5);
  EXPECT_FLOAT_EQ(a->Items[14].Position.x, -4);
  EXPECT_FLOAT_EQ(a->Items[14].Position.z, 1);
  EXPECT_FLOAT_EQ(a->Items[7].Position.y, -0.3f);  // the second corner's y is not used
  EXPECT_FLOAT_EQ(a->Items[0].Width, 0.4f);        // any other kind: 0.2 x 0.3 times 2
  EXPECT_FLOAT_EQ(a->Items[0].Height, 0.6f);
  a = Field(1, 1, 3);
  for (const TImageArrayItem& item : a->Items) EXPECT_FLOAT_EQ(item.Position.x, -5);
  a = Field(1, 4, 1);
  for (const TImageArrayItem& item : a->Items) EXPECT_FLOAT_EQ(item.Position.z, -1.2f);
}

TEST_F(ImageArrayTest, KindsPickGrassTreesOrPlainAndTreesCrossTwoPlanes) {
  Make();
  EXPECT_NE(dynamic_cast<TImgArrGrass*>(Field(5, 2, 2)), nullptr);
  EXPECT_FLOAT_EQ(array_->Width, 0.2f);  // plant1: 0.1 x 0.4 times 2
  TImageArray* trees = Field(6, 2, 3);
  EXPECT_NE(dynamic_cast<TImgArrTrees*>(trees), nullptr);
  ASSERT_EQ(trees->Items.size(), 12u);
  EXPECT_NEAR(trees->Items[1].Rotation.y - trees->Items[0].Rotation.y, kPi / 2, 1e-6);
  EXPECT_EQ(trees->Items[0].Sways[1], 0);
  TImageArray* plain = Field(11, 2, 2);
  EXPECT_EQ(dynamic_cast<TImgArrGrass*>(plain), nullptr);
  EXPECT_EQ(dynamic_cast<TImgArrTrees*>(plain), nullptr);
  // Grass: a yaw within half a turn, the top corners swaying alike at up to 0.25 a second.
  TImageArray* grass = Field(0, 3, 3);
  for (const TImageArrayItem& item : grass->Items) {
    EXPECT_GE(item.Rotation.y, 0);
    EXPECT_LT(item.Rotation.y, kPi);
    EXPECT_LE(std::fabs(item.CornerVelocity[1].x), 0.25f);
    EXPECT_EQ(item.CornerVelocity[1].x, item.CornerVelocity[3].x);
    EXPECT_EQ(item.Sways[1] + item.Sways[3], 2);
    EXPECT_EQ(item.Sways[0] + item.Sways[2], 0);
  }
}

TEST_F(ImageArrayTest, AnItemSeenFromBehindTurnsHalfATurnWithItsPictureMirrored) {
  Make();
  engine_->Eye = D3DXVECTOR3(0, 0, 0);
  TImageArray* a = Field(99, 1, 1);
  struct Case {
    D3DXVECTOR3 Position;
    float Yaw;
    bool Turned;
  };
  const Case cases[] = {
      {{0, 0, 1}, 0, false},     // a = pi / 2
      {{-1, 0, 0}, 0, false},    // a = pi exactly
      {{0, 0, -1}, 0, true},     // a = 3 pi / 2
      {{0, 0, 1}, 2.0f, true},   // pi / 2 + 2
      {{0, -1, 0}, 0.5f, false}, // straight below the eye: keeps its yaw
  };
  for (const Case& c : cases) {
    a->SetItemTransform(c.Position, {0, c.Yaw, 0}, {1, 1, 1});
    D3DXMATRIX expected, move;
    d3dx8::D3DXMatrixRotationY(&expected, c.Yaw + (c.Turned ? kPi : 0));
    d3dx8::D3DXMatrixTranslation(&move, c.Position.x, c.Position.y, c.Position.z);
    expected = expected * move;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(a->ItemMatrix(r, k), expected(r, k), 1e-5);
    EXPECT_FLOAT_EQ(a->Quad[0].Tu, c.Turned ? 1 : 0);
    EXPECT_FLOAT_EQ(a->Quad[1].Tu, c.Turned ? 1 : 0);
    EXPECT_FLOAT_EQ(a->Quad[3].Tu, c.Turned ? 0 : 1);
  }
}

TEST_F(ImageArrayTest, GrassTopsReverseAtTheirBounds) {
  Make();
  TImageArray* grass = Field(1, 1, 1);
  engine_->FrameTime = 0;
  struct Case {
    int Corner;
    float Offset, Velocity, X, NewVelocity;
  };
  const Case cases[] = {
      {1, -0.6f, -0.2f, -1.0f, 0.2f},  // left top below -1
      {1, 0.6f, 0.2f, 0.0f, -0.2f},    // left top above 0
      {1, -0.2f, -0.2f, -0.7f, -0.2f}, // within: unchanged
      {3, 0.6f, 0.2f, 1.0f, -0.2f},    // right top above 1
      {3, -0.6f, -0.2f, 0.0f, 0.2f},   // right top below 0
  };
  for (const Case& c : cases) {
    TImageArrayItem& item = grass->Items[0];
    item.CornerOffset[c.Corner].x = c.Offset;
    item.CornerVelocity[c.Corner].x = c.Velocity;
    grass->UpdateItem(0);
    EXPECT_FLOAT_EQ(grass->Quad[c.Corner].X, c.X) << c.Corner << " " << c.Offset;
    EXPECT_FLOAT_EQ(item.CornerVelocity[c.Corner].x, c.NewVelocity);
    EXPECT_FLOAT_EQ(item.CornerOffset[c.Corner].x, c.Offset);  // offsets are not clamped
  }
  // The frame time moves the offsets.
  engine_->FrameTime = 0.5;
  grass->Items[0].CornerOffset[1].x = 0;
  grass->Items[0].CornerVelocity[1].x = -0.2f;
  grass->UpdateItem(0);
  EXPECT_FLOAT_EQ(grass->Items[0].CornerOffset[1].x, -0.1f);
  EXPECT_FLOAT_EQ(grass->Quad[1].X, -0.6f);
}

// A terrain that covers x < 0 at height 2.
bool fakeTerrainRay(TEngine&, int32_t, const D3DXVECTOR3& Start, const D3DXVECTOR3&, uint8_t,
                    engine::TCollisionInfo& Hit) {
  if (Start.x >= 0) return false;
  Hit.HitPoint = D3DXVECTOR3(Start.x, 2, Start.z);
  return true;
}

TEST_F(ImageArrayTest, FlagBitZeroTakesTheFirstTerrainsHeightWhereThereIsOne) {
  TEngine& e = *Make();
  e.FrameOps[KindTerrain].IntersectRay = &fakeTerrainRay;
  e.Ops[KindTerrain].Free = nullptr;
  int stand_in = 0;
  e.Terrains.push_back(reinterpret_cast<TD3DTerrain*>(&stand_in));
  array_.reset(MakeImageArray(e, {-1, -0.3f, 0}, {1, 0, 0}, 2, 1, 99, 1, 1));
  EXPECT_FLOAT_EQ(array_->Items[0].Position.y, 2);
  EXPECT_FLOAT_EQ(array_->Items[1].Position.y, -0.3f);  // beside the terrain
  array_.reset(MakeImageArray(e, {-1, -0.3f, 0}, {1, 0, 0}, 2, 1, 99, 1, 0));
  EXPECT_FLOAT_EQ(array_->Items[0].Position.y, -0.3f);
  e.Terrains.clear();
}

TEST_F(ImageArrayTest, AMissingPictureDrawsNothingAndALoadedOneDrawsEveryItem) {
  TEngine& e = *Make();
  // Only the user's folder: the generated pictures beside the program stay out of sight.
  const std::string programDir = settings::ProgramDir();
  settings::SetProgramDir((home_ / "program").string());
  const int32_t none = e.CreateImageArray({0, 0, 0}, {1, 0, 1}, 2, 2, 1, 1, 0);
  EXPECT_EQ(e.ImageArrays[std::size_t(none)]->Texture, -1);
  InScene([&] { e.RenderScene(0); });
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 0u);
  WritePicture("tree2.jpg", 16, 16);
  const int32_t trees = e.CreateImageArray({0, 0, 0}, {1, 0, 1}, 2, 2, 7, 1, 0);
  InScene([&] { e.RenderScene(0); });
  EXPECT_EQ(d3d9::NullLog().Count("DrawPrimitiveUP"), 8u);
  EXPECT_EQ(e.ImageArrays[std::size_t(trees)]->LastResult, D3D_OK);
  EXPECT_TRUE(e.DeleteObject(KindImageArray, none));
  settings::SetProgramDir(programDir);
}

TEST_F(ImageArrayTest, AResetDeletesTheStateBlocksAndRecordsThemAgain) {
  TEngine& e = *Make();
  const UINT before = LiveStateBlockTokens(e.Device);
  e.CreateImageArray({0, 0, 0}, {1, 0, 1}, 2, 2, 7, 1, 0);
  EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  for (int i = 0; i < 3; ++i) {
    e.InvalidateDeviceObjects();
    EXPECT_EQ(LiveStateBlockTokens(e.Device), before);
    e.RestoreDeviceObjects();
    EXPECT_EQ(LiveStateBlockTokens(e.Device), before + 2);
  }
}

}  // namespace
}  // namespace korvane::d3d8

namespace korvane::d3d8 {
namespace {

TEST_F(ImageArrayTest, PicturesUnderTexturesD3d8AreFoundFirst) {
  TEngine& e = *Make();
  WritePicture("pgrass1.jpg", 16, 16);
  WritePicture("d3d8/pgrass1.jpg", 8, 4);
  WritePicture("zaun.bmp", 16, 16);
  int32_t w = 0, h = 0;
  EXPECT_TRUE(TextureLevelSize(e, Field(0, 1, 1)->Texture, w, h));
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 4);
  // A name with no picture of this build's own falls back to the shared one.
  EXPECT_TRUE(TextureLevelSize(e, e.LoadTexture("zaun.bmp", 1, 0), w, h));
  EXPECT_EQ(w, 16);
}

}  // namespace
}  // namespace korvane::d3d8
