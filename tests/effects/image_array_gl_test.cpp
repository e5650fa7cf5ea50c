// An image array on the OpenGL device: a field of the generated grass standing on the generated
// landscape terrain; each tuft's picture shows just above the ground point it stands on, and
// the white around the blades leaves the terrain as it was. The picture is saved.
#include <cmath>
#include <string>

#include "effects/image.h"
#include "scene/light.h"
#include "scene/terrain.h"
#include "tests/effects/image_fixture.h"
#include "tests/scene/gl_scene.h"

namespace korvane::engine::testing {
namespace {

constexpr int kW = 320, kH = 240;

class FieldOnScreen : public ::testing::Test, public GlScene {
 protected:
  FieldOnScreen() : GlScene(kW, kH) {}
  void SetUp() override {
    Start();
    ASSERT_TRUE(Engine().Initialized);
    TEngine& e = Engine();
    e.BackgroundColor = 0xFF9DB8D8;
    // The landscape made 8 units wide with low hills, under a white ambient light.
    ASSERT_EQ(e.CreateTerrain("hm1.jpg", "env41.jpg", D3DXVECTOR3(0, 0, 0), 0.002f, 0.125f,
                              0.125f, 1, 1, 6, 6, false, true, 5),
              0);
    e.Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    const D3DXVECTOR3 centre(0, 0.2f, 0);
    e.SetCameraMode(1, &centre, -1, KindNone);
    e.SetCameraEye(D3DXVECTOR3(0, 1.2f, 4));
    e.CameraOrbitCommand(0);
  }
};

int Difference(DWORD a, DWORD b) {
  int d = 0;
  for (int shift : {16, 8, 0}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

TEST_F(FieldOnScreen, GrassStandsOnTheTerrainAndItsWhiteVanishes) {
  TEngine& e = Engine();
  const std::vector<DWORD> bare = Frame();
  // One row of tufts, far enough apart that none covers another.
  const int32_t i = e.CreateImageArray(D3DXVECTOR3(-0.6f, 0, 0.1f), D3DXVECTOR3(0.6f, 0, 0.1f),
                                       D3DXVECTOR3(0, 0, 0), 6, 1, 1, 0, 0, "", 0,
                                       int32_t(0xFFFFFFFF));
  ASSERT_GE(i, 0);
  auto& field = dynamic_cast<TImageArray&>(*e.Images[std::size_t(i)]);
  ASSERT_EQ(field.Items.size(), 6u);
  // Each turned to face the eye, so its corners lie beside its blades on the screen.
  for (TImageItem& item : field.Items) item.Rotation.y = 0;
  const std::vector<DWORD> grown = Frame();
  Save(grown, "effects_grass_field.png");

  // Just above each tuft's foot the grass shows (its blades meet at the bottom middle); near
  // the bottom corners of its quad (which do not sway), beside the blades, the picture is white
  // and leaves the terrain as it was.
  const TD3DTerrain& land = *e.Terrains[0];
  for (const TImageItem& item : field.Items) {
    EXPECT_FLOAT_EQ(item.Position.y, land.HeightAt(item.Position.x, item.Position.z));
    const D3DXVECTOR3 foot(item.Position.x, item.Position.y + 0.15f * item.Height, item.Position.z);
    EXPECT_GT(Difference(PixelAt(grown, foot), PixelAt(bare, foot)), 30) << item.Position.x;
    field.SetItemTransform(item.Position, item.Rotation, item.Width, item.Height);
    for (const D3DXVECTOR3 local : {D3DXVECTOR3(-0.42f, 0.06f, 0), D3DXVECTOR3(0.42f, 0.06f, 0)}) {
      D3DXVECTOR3 corner;
      D3DXVec3TransformCoord(&corner, &local, &field.World);
      EXPECT_LT(Difference(PixelAt(grown, corner), PixelAt(bare, corner)), 12)
          << item.Position.x << " " << local.x;
    }
  }
}

}  // namespace
}  // namespace korvane::engine::testing
