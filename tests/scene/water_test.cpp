// The water on the null device: what the factory makes or refuses, the order of its two passes
// within a frame, the mirrored view and the values it hands to its effect, where the scene pass
// draws it, objects moving once per frame however often they are drawn, and a device reset with
// a water in the scene.
#include <cmath>
#include <string>
#include <vector>

#include "engine/effect_params.h"
#include "engine/object_lists.h"
#include "scene/simple_obj.h"
#include "scene/water.h"
#include "scene/xobject.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

using namespace d3d9;

IDirect3DSurface9* LevelZero(IDirect3DTexture9* texture) {
  IDirect3DSurface9* s = nullptr;
  texture->GetSurfaceLevel(0, &s);
  if (s) s->Release();  // the texture keeps it alive
  return s;
}

class WaterTest : public XModelTest {
 protected:
  void SetUp() override {
    XModelTest::SetUp();
    Start();
  }
  TD3DWater& MakeWater(float height = 1.0f) {
    const int32_t slot = engine_->CreateWater(height, D3DVECTOR{8, 0.5f, 8});
    EXPECT_GE(slot, 0);
    return *engine_->Waters[std::size_t(slot)];
  }
  // The frame's calls that matter here, as words: the targets bound (by whose they are), clears,
  // clip plane 0 switched, and draws.
  std::vector<std::string> Trace(const TD3DWater& w) {
    IDirect3DSurface9 *back = nullptr, *depth = nullptr;
    engine_->Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    engine_->Device->GetDepthStencilSurface(&depth);
    back->Release();
    depth->Release();
    auto name = [&](const void* s) -> std::string {
      if (s == back) return "back";
      if (s == depth) return "depth";
      if (s == w.DepthSurface) return "water-depth";
      if (s == LevelZero(w.ReflectionTexture)) return "reflection";
      if (s == LevelZero(w.RefractionTexture)) return "refraction";
      return "?";
    };
    std::vector<std::string> words;
    for (const LoggedCall& c : NullLog().Calls()) {
      const std::string m = c.method;
      if (m == "SetRenderTarget") words.push_back("target " + name(c.object));
      else if (m == "SetDepthStencilSurface") words.push_back("depth " + name(c.object));
      else if (m == "Clear") words.push_back("clear");
      else if (m == "SetClipPlane") words.push_back("plane " + std::to_string(c.arg(0)));
      else if (m == "SetRenderState" && c.arg(0) == D3DRS_CLIPPLANEENABLE)
        words.push_back("clip " + std::to_string(c.arg(1)));
      else if (c.isDraw) words.push_back("draw");
    }
    return words;
  }
};

TEST_F(WaterTest, FactoryMakesTargetsPlanesAndSurface) {
  TD3DWater& w = MakeWater(1.5f);
  ASSERT_TRUE(w.Usable());
  for (IDirect3DTexture9* t : {w.ReflectionTexture, w.RefractionTexture}) {
    D3DSURFACE_DESC d{};
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 512u);
    EXPECT_EQ(d.Height, 512u);
    EXPECT_EQ(d.Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
  }
  D3DSURFACE_DESC depth{};
  w.DepthSurface->GetDesc(&depth);
  EXPECT_EQ(depth.Format, D3DFMT_D16);
  EXPECT_EQ(depth.Width, 512u);
  // Reflection keeps y >= h, refraction y <= h (a point is kept where the plane is >= 0).
  EXPECT_EQ(w.ReflectionPlane, D3DXPLANE(0, 1, 0, -1.5f));
  EXPECT_EQ(w.RefractionPlane, D3DXPLANE(0, -1, 0, 1.5f));
  w.Surface->UpdateWorldMatrix();
  EXPECT_NEAR(w.Surface->WorldBox.MaxY, 1.5f, 1e-5f);
  EXPECT_NEAR(w.Surface->WorldBox.MinY, 1.0f, 1e-5f);
  EXPECT_NEAR(w.Surface->WorldBox.MaxX - w.Surface->WorldBox.MinX, 8.0f, 1e-5f);
}

TEST_F(WaterTest, FactoryRefusesWithoutTargetsAndTakesNoSlot) {
  NullConfig().failingPools = PoolBit(D3DPOOL_DEFAULT);
  EXPECT_EQ(engine_->CreateWater(1, D3DVECTOR{4, 1, 4}), -1);
  EXPECT_TRUE(engine_->Waters.empty());
}

TEST_F(WaterTest, FramesDrawRefractionThenReflectionThenSurfaceThenTheScene) {
  TD3DWater& w = MakeWater();
  engine_->CreateBox(D3DVECTOR{0, 2, 3}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, int32_t(0xFFFF0000), true);
  engine_->SetCameraEyeRotation(D3DVECTOR{0, 4, -8}, D3DVECTOR{0.3f, 0, 0});
  NullLog().Clear();
  ASSERT_EQ(engine_->Render(), D3D_OK);
  const std::vector<std::string> expected = {
      "clear",  // the frame's own
      // Refraction: the water's targets, cleared, the box below the plane, the frame's back.
      "depth water-depth", "target refraction", "clear", "plane 0", "clip 1", "draw", "clip 0",
      "target back", "depth depth",
      // Reflection, likewise (no sky in this scene).
      "depth water-depth", "target reflection", "clear", "plane 0", "clip 1", "draw", "clip 0",
      "target back", "depth depth",
      "draw",   // the surface
      "draw"};  // the box in the frame's pass
  EXPECT_EQ(Trace(w), expected) << NullLog().Text();
  // The reflection pass set plane 0 last; clipping is off again.
  float plane[4] = {};
  engine_->Device->GetClipPlane(0, plane);
  EXPECT_EQ(D3DXPLANE(plane[0], plane[1], plane[2], plane[3]), w.ReflectionPlane);
  DWORD clip = 1;
  engine_->Device->GetRenderState(D3DRS_CLIPPLANEENABLE, &clip);
  EXPECT_EQ(clip, 0u);
}

TEST_F(WaterTest, ScenePassLeavesWaterOutWhenSkippedAndInTheTransparentPass) {
  MakeWater();
  BeginScene();
  for (auto [mode, skip] : {std::pair<uint8_t, TKindSet>{2, 0}, {0, KindBit(KindWater)},
                            {1, KindBit(KindWater)}}) {
    NullLog().Clear();
    engine_->RenderScene(mode, skip);
    EXPECT_EQ(NullLog().Count("SetRenderTarget"), 0u) << int(mode);
    EXPECT_TRUE(NullLog().Draws().empty()) << int(mode);
  }
  NullLog().Clear();
  engine_->RenderScene(1, 0);
  EXPECT_EQ(NullLog().Count("SetRenderTarget"), 4u);
}

// The water's passes end with fog off; the scene drawn after the waters has it again.
TEST_F(WaterTest, FogIsOnAgainForTheSceneAfterTheWaters) {
  MakeWater();
  engine_->CreateBox(D3DVECTOR{0, 2, 3}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, int32_t(0xFFFF0000), true);
  engine_->FogOn = true;
  BeginScene();
  NullLog().Clear();
  engine_->RenderScene(0, 0);
  std::vector<DWORD> fogAtDraw;
  DWORD fog = 0;
  for (const LoggedCall& c : NullLog().Calls()) {
    if (c.method == std::string("SetRenderState") && c.arg(0) == D3DRS_FOGENABLE) fog = c.arg(1);
    if (c.isDraw) fogAtDraw.push_back(fog);
  }
  // Box in the refraction pass, box in the reflection pass, the surface, the box itself.
  EXPECT_EQ(fogAtDraw, (std::vector<DWORD>{TRUE, TRUE, FALSE, TRUE}));
}

// The mirrored view sees a point P where the camera sees P mirrored in the plane, left and right
// swapped; after Render the camera's own view is back, on the engine and on the device.
TEST_F(WaterTest, MirroredViewAndTheValuesHandedToTheEffect) {
  struct Case {
    float height;
    D3DVECTOR eye, rotation;
  };
  const D3DXVECTOR3 points[] = {{0, 2, 3}, {1.5f, 3, 5}, {-2, 1.2f, 1}};
  for (Case c : {Case{1, {0, 4, -8}, {0.3f, 0, 0}}, Case{0, {3, 2, -5}, {0.2f, -0.4f, 0}},
                 Case{-1, {-2, 6, 4}, {0.8f, 2.5f, 0}}}) {
    TD3DWater& w = MakeWater(c.height);
    engine_->SetCameraEyeRotation(c.eye, c.rotation);
    const D3DXMATRIX cameraView(engine_->View);
    ASSERT_EQ(engine_->Device->BeginScene(), D3D_OK);
    w.Render();
    engine_->Device->EndScene();

    const D3DXMATRIX projection(engine_->Projection);
    D3DXMATRIX reflected, camera;
    D3DXMatrixMultiply(&reflected, &w.ReflectionView, &projection);
    D3DXMatrixMultiply(&camera, &cameraView, &projection);
    for (const D3DXVECTOR3& p : points) {
      const D3DXVECTOR3 mirrored(p.x, 2 * c.height - p.y, p.z);
      D3DXVECTOR3 a, b;
      D3DXVec3TransformCoord(&a, &p, &reflected);
      D3DXVec3TransformCoord(&b, &mirrored, &camera);
      EXPECT_NEAR(a.x, -b.x, 1e-4f) << c.height;
      EXPECT_NEAR(a.y, b.y, 1e-4f) << c.height;
      EXPECT_NEAR(a.z, b.z, 1e-4f) << c.height;
    }
    EXPECT_EQ(D3DXMATRIX(engine_->View), cameraView);
    D3DMATRIX deviceView{};
    engine_->Device->GetTransform(D3DTS_VIEW, &deviceView);
    EXPECT_EQ(D3DXMATRIX(deviceView), cameraView);

    EXPECT_EQ(EffectParams.TexIntf0, w.ReflectionTexture);
    EXPECT_EQ(EffectParams.TexIntf1, w.RefractionTexture);
    EXPECT_EQ(EffectParams.F0, 0.5f);
    EXPECT_EQ(EffectParams.F1, 0.5f);
    EXPECT_EQ(EffectParams.F2, 0.01f);
    EXPECT_EQ(D3DXVECTOR3(EffectParams.V0), D3DXVECTOR3(1, 0, -0.5f));
    EXPECT_EQ(D3DXVECTOR3(EffectParams.V1), D3DXVECTOR3(-1, -1, -1));
    EXPECT_EQ(D3DXMATRIX(EffectParams.M0), w.ReflectionView);
  }
}

// The water's passes draw the scene twice more; an object still moves by one frame's time.
TEST_F(WaterTest, ObjectsMoveOncePerFrameWithAWater) {
  Write("Data/ball.x", XFileText(SphereMesh(8, 4)));
  MakeWater();
  const int32_t i = engine_->CreateObject("ball.x", D3DVECTOR{0, 2, 3}, D3DVECTOR{0, 0, 0},
                                          D3DVECTOR{1, 1, 1}, 0, 0, 0, 1.0f);
  ASSERT_GE(i, 0);
  TD3DObject& ball = *engine_->Objects[std::size_t(i)];
  ball.SetSpin(D3DVECTOR{0, 1, 0}, D3DVECTOR{0, 0, 0});
  engine_->CullingOn = false;
  engine_->FrameTime = 0.25;
  BeginScene();
  engine_->RenderScene(0, 0);
  D3DXVECTOR3 angles;
  ball.GetRotation(angles);
  EXPECT_FLOAT_EQ(angles.y, 0.25f);
  EXPECT_EQ(engine_->PassFlags, 0);
}

// A reset needs every default-pool target released: the water gives its targets up and makes
// them again, so the device comes back.
TEST_F(WaterTest, DeviceResetWithAWater) {
  TD3DWater& w = MakeWater();
  BeginScene();
  w.Render();
  engine_->Device->EndScene();
  inScene_ = false;
  ASSERT_EQ(engine_->ResetDevice(), D3D_OK);
  EXPECT_TRUE(engine_->DeviceObjectsValid);
  EXPECT_TRUE(w.Usable());

  // Without its targets (a restore that failed) the water draws just its surface.
  w.InvalidateDeviceObjects();
  EXPECT_EQ(EffectParams.TexIntf0, nullptr);
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(w.Render(), 24);
  EXPECT_EQ(NullLog().Count("SetRenderTarget"), 0u);
  EXPECT_EQ(NullLog().Draws().size(), 1u);
}

}  // namespace
}  // namespace korvane::engine::testing
