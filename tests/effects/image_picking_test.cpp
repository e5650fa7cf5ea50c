// Picking images: the engine's ray cast against the quad and the texel under the hit, on the
// null device.
#include <cmath>

#include "scene/xobject.h"
#include "tests/effects/image_fixture.h"

namespace korvane::engine::testing {
namespace {

// A 2 x 2 atlas of 4 x 4 texels like a cobweb: in the cells of row 0 only the left half is
// opaque, in those of row 1 only the right half.
int32_t Cobweb(TEngine& e, bool alpha = true) {
  return MakeTexture(
      e, "cobweb", 8, 8,
      [](int x, int y) {
        const bool left = x % 4 < 2, top = y < 4;
        return left == top ? 0xFFFFFFFFu : 0x00000000u;
      },
      alpha);
}

class ImagePickTest : public ImageTest {
 protected:
  // A 2 x 2 quad standing at the origin, facing -z, on the cobweb atlas.
  TD3DImage& Web(bool alpha = true) {
    TD3DImage* image = AddImage(E(), {0, 0, 0}, 2, 2);
    image->AddAnimation(Cobweb(E(), alpha), 1, 5, 4, 2, 2);
    return *image;
  }
  // The ray along +z through (x, y) from z = -5 to z = 5.
  bool Cast(float x, float y, float maxDist = 100, uint8_t mask = 0x10) {
    D3DXVECTOR3 point, data;
    return E().RayCast(mask, D3DVECTOR{x, y, -5}, D3DVECTOR{x, y, 5}, point, data, maxDist, true,
                       0, KindNone);
  }
};

TEST_F(ImagePickTest, TransparentTexelsLetTheRayThroughInTheFramesRow) {
  TD3DImage& web = Web();
  // Frame 0 (row 0): the left half of the quad is opaque.
  EXPECT_TRUE(Cast(-0.5f, 1));
  EXPECT_FALSE(Cast(0.5f, 1));
  // Frame 2 (row 1): the right half.
  web.Animations[0].CurrentFrame = 2;
  EXPECT_FALSE(Cast(-0.5f, 1));
  EXPECT_TRUE(Cast(0.5f, 1));
  // Beside the quad, and with the image's bit off in the mask.
  EXPECT_FALSE(Cast(1.5f, 1));
  EXPECT_FALSE(Cast(0.5f, 1, 100, 0x83));
  // Not pickable or not visible: never hit.
  web.SetPickable(false);
  EXPECT_FALSE(Cast(0.5f, 1));
  web.SetPickable(true);
  web.SetVisible(false);
  EXPECT_FALSE(Cast(0.5f, 1));
}

TEST_F(ImagePickTest, ATextureWithoutAlphaIsHitEverywhere) {
  Web(false);
  EXPECT_TRUE(Cast(-0.5f, 1));
  EXPECT_TRUE(Cast(0.5f, 1));
}

TEST_F(ImagePickTest, AnAtlasThatIsNoMultipleOfItsGridIsReadInsideTheTexture) {
  // 10 x 7 texels in 3 x 3 cells: opaque only in the last texel row and column.
  const int32_t t = MakeTexture(E(), "odd", 10, 7, [](int x, int y) {
    return (x == 9 || y == 6) ? 0xFFFFFFFFu : 0u;
  });
  TD3DImage* image = AddImage(E(), {0, 0, 0}, 2, 2);
  image->AddAnimation(t, 1, 5, 9, 3, 3);
  image->Animations[0].CurrentFrame = 8;  // the bottom right cell
  EXPECT_TRUE(Cast(0.999f, 0.001f));     // its bottom right corner
  EXPECT_FALSE(Cast(-0.9f, 1.9f));       // its top left
  image->SetTiling(2, 2);                 // repeated: still inside
  EXPECT_TRUE(Cast(0.999f, 0.001f));
}

TEST_F(ImagePickTest, HitIsInWorldUnitsWithThePointInFrontOfTheSurface) {
  TD3DImage& web = Web();
  web.SetPositionRaw(D3DVECTOR{0, 0, 1});
  web.UpdateMatrices();
  ASSERT_TRUE(Cast(-0.5f, 1.5f));
  const TCollisionInfo& hit = E().PickList.front();
  EXPECT_EQ(hit.Kind, KindImage);
  EXPECT_EQ(hit.Index, web.Tag);
  EXPECT_NEAR(hit.Distance, 6, 1e-4);
  EXPECT_LT(hit.HitPoint.z, 1);
  EXPECT_GT(hit.HitPoint.z, 0);
  // The image's own hit values: the local point on the quad.
  EXPECT_NEAR(hit.HitData.x, -0.25f, 1e-5);
  EXPECT_NEAR(hit.HitData.y, 0.75f, 1e-5);
  EXPECT_EQ(hit.SubHit, 1);
  // A hit exactly at MaxDist is kept; a shorter reach misses.
  EXPECT_TRUE(Cast(-0.5f, 1.5f, hit.Distance));
  EXPECT_FALSE(Cast(-0.5f, 1.5f, hit.Distance - 0.01f));
}

TEST_F(ImagePickTest, ObjectComesBeforeAnImageAtTheSameDistance) {
  Write("Data/quad.x", XFileText(QuadsMesh({XMaterial(1, 1, 1, 1)})));
  // The model's quad spans x 0..1, y 0..1 at z 0, as does the image in front of the web.
  const int32_t object = E().CreateObject("quad.x", D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0,
                                          0, 0, 1);
  ASSERT_GE(object, 0);
  TD3DImage* image = AddImage(E(), {0.5f, 0, 0}, 1, 1);
  image->AddAnimation(SolidTexture(E(), "solid", 4, 4, 0xFFFFFFFF), 1, 5, 1, 1, 1);
  ASSERT_TRUE(Cast(0.5f, 0.5f, 100, 0x11));
  ASSERT_EQ(E().PickList.size(), 2u);
  EXPECT_FLOAT_EQ(E().PickList[0].Distance, E().PickList[1].Distance);
  EXPECT_EQ(E().PickList[0].Kind, KindObject);
  EXPECT_EQ(E().PickList[1].Kind, KindImage);
}

}  // namespace
}  // namespace korvane::engine::testing
