// Lights: initial values, staging, Apply, Enable and the re-apply after a device reset.
#include <bit>
#include <string>

#include "scene/light.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

using LightTest = SceneTest;

TEST_F(LightTest, NewLightIsAWhitePointLightNotOnTheDevice) {
  // The name is ten characters longer than a light keeps, so it comes back cut to its first 50.
  const int32_t slot = engine_->CreateLight(std::string(60, 'x'));
  ASSERT_EQ(slot, 0);
  const TD3DLight& l = *engine_->Lights[0];
  EXPECT_EQ(l.Name, std::string(50, 'x'));
  EXPECT_EQ(l.LightIndex, 0);
  EXPECT_EQ(l.Light.Type, D3DLIGHT_POINT);
  // Compared by its bits, since EXPECT_FLOAT_EQ would also accept a neighbouring float.
  EXPECT_EQ(std::bit_cast<uint32_t>(l.Light.Range), 0x5DCCB70Bu);
  EXPECT_FLOAT_EQ(l.StagedDiffuse.g, 1);
  EXPECT_FLOAT_EQ(l.StagedAmbient.b, 1);
  EXPECT_FLOAT_EQ(l.StagedSpecular.a, 1);
  EXPECT_FALSE(l.Enabled);
  // Creating a light fills only the engine's own record, so the device log holds no light call
  // yet.
  EXPECT_EQ(NullLog().Count("SetLight"), 0u);
  EXPECT_EQ(NullLog().Count("LightEnable"), 0u);
  EXPECT_EQ(engine_->CreateLight("second"), 1);
  EXPECT_TRUE(engine_->LoggedObjects.empty());
}

TEST_F(LightTest, ApplySetsStagedValuesAndKeepsTheGamesFields) {
  engine_->CreateLight("l");
  engine_->CreateLight("m");
  // The second light is used so that its slot, 1, must also be its device index; an Apply that
  // wrote to index 0 would fail here.
  TD3DLight& l = *engine_->Lights[1];
  // Range, attenuation and direction are written straight into Light, while position and diffuse
  // go through setters that hold them until Apply.
  l.Light.Range = 12;
  l.Light.Attenuation1 = 0.5f;
  l.Light.Direction = D3DVECTOR{0, -1, 0};
  l.SetPosition(D3DVECTOR{1, 2, 3});
  l.SetDiffuse(D3DCOLORVALUE{0.5f, 0.25f, 0, 1});
  EXPECT_EQ(NullLog().Count("SetLight"), 0u);
  l.Apply();
  D3DLIGHT9 onDevice{};
  ASSERT_EQ(engine_->Device->GetLight(1, &onDevice), D3D_OK);
  EXPECT_EQ(onDevice.Type, D3DLIGHT_POINT);
  EXPECT_FLOAT_EQ(onDevice.Range, 12);
  EXPECT_FLOAT_EQ(onDevice.Attenuation1, 0.5f);
  EXPECT_FLOAT_EQ(onDevice.Position.z, 3);
  EXPECT_FLOAT_EQ(onDevice.Direction.y, 0);  // a point light has none
  EXPECT_FLOAT_EQ(onDevice.Diffuse.g, 0.25f);
  BOOL on = FALSE;
  engine_->Device->GetLightEnable(1, &on);
  EXPECT_TRUE(on);
  EXPECT_TRUE(l.Enabled);
}

// A directional or spot light needs its direction: Apply keeps it, so the device takes the light.
TEST_F(LightTest, ApplyKeepsTheDirectionOfDirectionalAndSpotLights) {
  for (D3DLIGHTTYPE type : {D3DLIGHT_DIRECTIONAL, D3DLIGHT_SPOT}) {
    SCOPED_TRACE(int(type));
    // Both passes share one engine, so the lights take slots 0 and 1 and the returned slot serves
    // as the device index.
    const int32_t i = engine_->CreateLight("sun");
    TD3DLight& l = *engine_->Lights[std::size_t(i)];
    l.Light.Type = type;
    l.Light.Direction = D3DVECTOR{0.3f, -1, 0.4f};
    // Only the spot light uses Phi, its outer cone angle in radians.
    l.Light.Phi = 1;
    l.Apply();
    D3DLIGHT9 onDevice{};
    ASSERT_EQ(engine_->Device->GetLight(DWORD(i), &onDevice), D3D_OK);
    EXPECT_EQ(onDevice.Type, type);
    EXPECT_FLOAT_EQ(onDevice.Direction.y, -1);
  }
}

TEST_F(LightTest, EnableKeepsThePreviousStateAndResetAppliesStagedValues) {
  engine_->CreateLight("l");
  TD3DLight& l = *engine_->Lights[0];
  l.Enable(false);
  l.Enable(true);
  // PrevEnabled holds the state before the latest call: false, then true, leaves false here.
  EXPECT_FALSE(l.PrevEnabled);
  EXPECT_TRUE(l.Enabled);

  l.SetPosition(D3DVECTOR{4, 5, 6});  // staged, not applied
  ASSERT_EQ(engine_->ResetDevice(), D3D_OK);
  D3DLIGHT9 onDevice{};
  engine_->Device->GetLight(0, &onDevice);
  // Apply was never called, so x = 4 can only have reached the device through the reset.
  EXPECT_FLOAT_EQ(onDevice.Position.x, 4);
  BOOL on = FALSE;
  engine_->Device->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
}

}  // namespace
}  // namespace korvane::engine
