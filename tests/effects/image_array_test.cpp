// Image arrays on the null device: the three layouts and their counts, placement on a terrain,
// the sway of the top corners and its bounds, which items are drawn, the device's states after
// the draw, and the texture reference the array holds.
#include <cmath>
#include <memory>
#include <set>
#include <string_view>

#include "platform/d3d9/device.h"
#include "scene/terrain.h"
#include "tests/effects/image_fixture.h"
#include "tests/scene/terrain_fixture.h"

namespace korvane::engine::testing {
namespace {

class ImageArrayTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // The kinds' pictures and one of the caller's, found by name as LoadTexture finds them.
    for (const char* name : {"pgrass1.jpg", "tree2.jpg"}) SolidTexture(E(), name, 8, 8, 0xFF80C040);
    field_ = SolidTexture(E(), "field.jpg", 8, 8, 0xFF80C040);
    // The eye at (0, 0.1, -10) looking along +z (a narrow view: 15 degrees high).
    E().Eye = D3DXVECTOR3(0, 0.1f, -10);
    E().CameraRotation = D3DXVECTOR3(0, 0, 0);
    E().SetupProjection();
    E().SetupView();
  }
  TImageArray& Array(uint8_t kind, D3DVECTOR lo, D3DVECTOR hi, int32_t countX, int32_t countZ,
                     uint8_t flags = 0, D3DVECTOR sway = {0.2f, 0, 0.1f}) {
    const int32_t i = E().CreateImageArray(lo, hi, sway, countX, countZ, kind, 0.5f, flags,
                                           "field.jpg", 0, int32_t(0xFFFFFFFF));
    EXPECT_GE(i, 0);
    return dynamic_cast<TImageArray&>(*E().Images[std::size_t(i)]);
  }
  int32_t field_ = -1;
};

TEST_F(ImageArrayTest, LayoutsSpanTheAreaWithTheirCounts) {
  const D3DVECTOR lo{-30, -4, 50}, hi{30, -4, 60};
  struct Case {
    uint8_t kind;
    int32_t countX, countZ;
    std::size_t items;
    std::set<float> xs;
  };
  const Case cases[] = {
      {1, 3, 30, 90, {-30, 0, 30}},   // grass
      {0, 3, 30, 90, {-30, 0, 30}},   // plain: a grid inside the area, no row beyond it
      {8, 2, 2, 8, {-30, 30}},        // trees: two crossed pictures per point
      {0, 1, 4, 4, {-30}},            // one column: no step, on AreaMin.x
      {1, 4, 1, 4, {-30, -10, 10, 30}},
      {0, 0, 5, 0, {}},
      {1, 5, -1, 0, {}},
      {8, -3, 2, 0, {}},
  };
  for (const Case& c : cases) {
    const TImageArray& a = Array(c.kind, lo, hi, c.countX, c.countZ);
    const std::string what = "kind " + std::to_string(c.kind) + " " + std::to_string(c.countX) +
                              " x " + std::to_string(c.countZ);
    ASSERT_EQ(a.Items.size(), c.items) << what;
    std::set<float> xs;
    for (const TImageItem& item : a.Items) {
      xs.insert(item.Position.x);
      EXPECT_GE(item.Position.z, 50) << what;
      EXPECT_LE(item.Position.z, 60.0001f) << what;
      EXPECT_FLOAT_EQ(item.Position.y, 0) << what;  // the ground: nothing there
      EXPECT_GE(item.Width, 0.9f * a.ItemWidth) << what;
      EXPECT_LE(item.Width, 1.1f * a.ItemWidth) << what;
      EXPECT_FLOAT_EQ(item.Width / a.ItemWidth, item.Height / a.ItemHeight) << what;
    }
    EXPECT_EQ(xs, c.xs) << what;
  }
  // The grid's corners are the area's: z runs from 50 to 60 in 29 steps.
  const TImageArray& grass = Array(1, lo, hi, 3, 30);
  EXPECT_FLOAT_EQ(grass.Items.front().Position.z, 50);
  EXPECT_FLOAT_EQ(grass.Items[29].Position.z, 60);
}

TEST_F(ImageArrayTest, EachLayoutGivesItsItemsTheirTurnAndSway) {
  const D3DVECTOR lo{0, 0, 0}, hi{4, 0, 4}, sway{0.2f, 0, 0.1f};
  const TImageArray& plain = Array(0, lo, hi, 2, 2, 0, sway);
  for (const TImageItem& item : plain.Items) {
    EXPECT_FALSE(item.CornerMoving[0] || item.CornerMoving[2]);
    EXPECT_TRUE(item.CornerMoving[1] && item.CornerMoving[3]);
    EXPECT_FLOAT_EQ(item.CornerVelocity[1].z, sway.z);
    EXPECT_FLOAT_EQ(item.CornerVelocity[3].x, sway.x);
    EXPECT_GE(item.Rotation.y, 0);
    EXPECT_LT(item.Rotation.y, 2 * float(M_PI));
    EXPECT_FLOAT_EQ(item.Rotation.x + item.Rotation.z, 0);
  }
  const TImageArray& grass = Array(1, lo, hi, 4, 4, 0, sway);
  for (const TImageItem& item : grass.Items) {
    // Sideways only, at most 0.1, the same for both corners.
    EXPECT_LE(std::fabs(item.CornerVelocity[1].x), 0.1f);
    EXPECT_EQ(item.CornerVelocity[1], item.CornerVelocity[3]);
    EXPECT_FLOAT_EQ(item.CornerVelocity[1].y + item.CornerVelocity[1].z, 0);
    EXPECT_TRUE(item.CornerMoving[1] && item.CornerMoving[3]);
  }
  const TImageArray& trees = Array(8, lo, hi, 2, 2, 0, sway);
  for (std::size_t i = 0; i < trees.Items.size(); i += 2) {
    const TImageItem &a = trees.Items[i], &b = trees.Items[i + 1];
    EXPECT_EQ(a.Position, b.Position);
    EXPECT_NEAR(b.Rotation.y - a.Rotation.y, float(M_PI) / 2, 1e-5f);
    EXPECT_FALSE(a.CornerMoving[1] || b.CornerMoving[3]);
  }
  EXPECT_FLOAT_EQ(trees.ItemWidth, 0.4f);
  EXPECT_FLOAT_EQ(plain.ItemWidth, 0.5f);  // kind 0: the size given
}

// A terrain of 8 x 8 cells of 1 x 1 from x = 0, z = 0, rising with x.
class ImageArrayOnTerrain : public ImageArrayTest {
 protected:
  void SetUp() override {
    ImageArrayTest::SetUp();
    WriteHeightmapFile(dir_ / "Textures" / "slope.bmp", 16, 16,
                       [](int x, int) { return uint8_t(x * 16); });
    ASSERT_EQ(E().CreateTerrain("slope.bmp", "", D3DVECTOR{0, 1, 0}, 0.01f, 1, 1, 8, 8, 1, 1,
                                true, false, 5),
              0);
  }
  const TD3DTerrain& Terrain() { return *E().Terrains[0]; }
};

TEST_F(ImageArrayOnTerrain, TerrainPlacementKeepsOnlyPlacesOverATerrain) {
  // Half of the area lies beside the terrain (x < 0): those places are left out, no empty
  // item is left behind, and every item stands on the terrain's height under it.
  for (uint8_t flags : {1, 3}) {
    const TImageArray& a = Array(0, {-4, 7, 1}, {4, 7, 7}, 9, 4, flags);
    if (flags == 1) {
      EXPECT_EQ(a.Items.size(), 5u * 4u);
    }
    EXPECT_FALSE(a.Items.empty());
    for (const TImageItem& item : a.Items) {
      EXPECT_GE(item.Position.x, 0) << int(flags);
      EXPECT_GT(item.Width, 0);
      EXPECT_FLOAT_EQ(item.Position.y, Terrain().HeightAt(item.Position.x, item.Position.z));
    }
  }
  // Wholly beside it: an empty array, not a failure.
  EXPECT_TRUE(Array(0, {-9, 0, 0}, {-5, 0, 4}, 3, 3, 1).Items.empty());
  // Without the flag, grass and trees, the ground under each place (the terrain, or 0 beside it).
  for (uint8_t kind : {0, 1, 8})
    for (const TImageItem& item : Array(kind, {-4, 7, 1}, {4, 7, 7}, 5, 3).Items) {
      const float ground = item.Position.x >= 0 ? Terrain().HeightAt(item.Position.x, item.Position.z) : 0.0f;
      EXPECT_FLOAT_EQ(item.Position.y, ground) << int(kind);
    }
  // Random places lie inside the area.
  for (const TImageItem& item : Array(0, {1, 0, 2}, {3, 0, 5}, 6, 6, 3).Items) {
    EXPECT_TRUE(item.Position.x >= 1 && item.Position.x <= 3 && item.Position.z >= 2 &&
                item.Position.z <= 5);
  }
}

TEST_F(ImageArrayTest, SwayingCornersBounceBetweenTheirBounds) {
  // One plain item whose corners move fast, stepped with uneven frame times.
  TImageArray& a = Array(0, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, {0.35f, 0, 0.1f});
  ASSERT_EQ(a.Items.size(), 1u);
  TImageItem& item = a.Items[0];
  const float dts[] = {0.016f, 0.05f, 0.002f, 0.033f, 0.1f, 0.008f};
  int leftTurns = 0, rightTurns = 0;
  bool leftLow = false, leftHigh = false, rightLow = false, rightHigh = false;
  for (int step = 0; step < 400; ++step) {
    E().FrameTime = dts[step % 6];
    const D3DXVECTOR3 before1 = item.CornerVelocity[1], before3 = item.CornerVelocity[3];
    a.UpdateItem(0);
    const float left = a.QuadLit[1].X, right = a.QuadLit[3].X;
    ASSERT_GE(left, -1.0f) << step;
    ASSERT_LE(left, -0.5f) << step;
    ASSERT_GE(right, 0.5f) << step;
    ASSERT_LE(right, 1.0f) << step;
    leftLow |= left == -1.0f;
    leftHigh |= left == -0.5f;
    rightLow |= right == 0.5f;
    rightHigh |= right == 1.0f;
    // A corner beyond a bound and heading outward is turned back, the whole velocity at once;
    // otherwise it keeps its velocity.
    const float rawLeft = -0.5f + item.CornerOffset[1].x;
    const bool leftOut = (rawLeft < -1.0f && before1.x < 0) || (rawLeft > -0.5f && before1.x > 0);
    EXPECT_EQ(item.CornerVelocity[1], leftOut ? VecScale(before1, -1) : before1) << step;
    leftTurns += leftOut;
    const float rawRight = 0.5f + item.CornerOffset[3].x;
    rightTurns += (rawRight > 1.0f && before3.x > 0) || (rawRight < 0.5f && before3.x < 0);
    // At rest the quad is flat: the top corners lean in depth by their offsets only.
    EXPECT_FLOAT_EQ(a.QuadLit[1].Z, item.CornerOffset[1].z);
  }
  EXPECT_TRUE(leftLow && leftHigh && rightLow && rightHigh);
  EXPECT_GE(leftTurns, 4);
  EXPECT_GE(rightTurns, 4);
  // Offsets stay near the bounds' range: a corner is never stuck past one.
  EXPECT_LT(std::fabs(item.CornerOffset[1].x), 0.6f);

  // A pass that draws the frame again shows the sway without advancing it.
  const D3DXVECTOR3 offset = item.CornerOffset[1], velocity = item.CornerVelocity[1];
  E().PassFlags = 32 | 1;
  a.UpdateItem(0);
  E().PassFlags = 0;
  EXPECT_EQ(item.CornerOffset[1], offset);
  EXPECT_EQ(item.CornerVelocity[1], velocity);
}

TEST_F(ImageArrayTest, ItemsOutOfViewAreNeitherDrawnNorSwayed) {
  // Two rows of grass: one in front of the eye (z = 0), one behind it (z = -20).
  TImageArray& a = Array(1, {-1, 0, -20}, {1, 0, 0}, 3, 2);
  ASSERT_EQ(a.Items.size(), 6u);
  E().FrameTime = 0.5;
  E().Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  E().Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  E().Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  NullLog().Clear();
  EXPECT_EQ(a.Render(), 3 * 4);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 3u);
  for (const LoggedCall* d : draws) {
    EXPECT_EQ(d->draw.primitive, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(d->draw.primitiveCount, 2u);
    EXPECT_EQ(d->draw.stride, 32u);
    EXPECT_EQ(d->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(d->draw.textures[0], E().Textures[std::size_t(a.Texture)]->Texture);
  }
  // Drawn with culling off, then the device as found.
  DWORD cullAtDraw = 0;
  for (const LoggedCall& c : NullLog().Calls()) {
    if (c.isDraw) break;
    if (std::string_view(c.method) == "SetRenderState" && c.arg(0) == D3DRS_CULLMODE) cullAtDraw = c.arg(1);
  }
  EXPECT_EQ(cullAtDraw, DWORD(D3DCULL_NONE));
  DWORD cull = 0, blend = 1, lighting = 1;
  E().Device->GetRenderState(D3DRS_CULLMODE, &cull);
  E().Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  E().Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(cull, DWORD(D3DCULL_CW));
  EXPECT_EQ(blend, DWORD(FALSE));
  EXPECT_EQ(lighting, DWORD(FALSE));
  for (const TImageItem& item : a.Items) {
    const bool drawn = item.Position.z == 0;
    EXPECT_EQ(item.CornerOffset[1].x != 0, drawn && item.CornerVelocity[1].x != 0);
  }
  // With frustum culling off every item is drawn.
  E().CullingOn = false;
  EXPECT_EQ(a.Render(), 6 * 4);
}

TEST_F(ImageArrayTest, FactoryRefusesMissingPicturesAndTheArrayGivesItsTextureBack) {
  const D3DVECTOR lo{0, 0, 0}, hi{1, 0, 1}, sway{0, 0, 0};
  const int32_t textures = E().CountObjects(KindTexture);
  EXPECT_EQ(E().CreateImageArray(lo, hi, sway, 2, 2, 0, 1, 0, "", 0, -1), -1);  // kind 0, no name
  EXPECT_EQ(E().CreateImageArray(lo, hi, sway, 2, 2, 9, 1, 0, "", 0, -1), -1);  // no tree3.jpg
  EXPECT_EQ(E().CountObjects(KindTexture), textures);
  const int32_t field = field_;
  const int32_t before = RefCount(field);
  const int32_t i = E().CreateImageArray(lo, hi, sway, 2, 2, 0, 1, 0, "field.jpg", 0, -1);
  ASSERT_GE(i, 0);
  EXPECT_EQ(RefCount(field), before + 1);
  EXPECT_TRUE(E().DeleteObject(KindImage, i));
  EXPECT_EQ(RefCount(field), before);
}

}  // namespace
}  // namespace korvane::engine::testing
