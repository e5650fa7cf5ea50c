// The older build's device light on the null device: its values at creation, the staged values
// that Apply copies, switching on and off, and the restore after a device reset.
#include "d3d8/light.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using LightTest = OlderEngineTest;

// Asks the device itself, not the light's own Enabled field, so the tests see what was really
// switched. The flag starts as FALSE, so a call that leaves it unwritten reads as off.
bool LitOnDevice(TEngine& e, int32_t index) {
  BOOL on = FALSE;
  e.Device->GetLightEnable(DWORD(index), &on);
  return on != FALSE;
}

TEST_F(LightTest, ANewLightAppliedAsItIsIsRedWithAlphaZeroAndStaysOff) {
  TEngine& e = *Make();
  // The name has 60 characters on purpose: the size check below expects it cut to 50.
  EXPECT_EQ(e.CreateLight(std::string(60, 'L')), 0) << "the first light is light 0";
  EXPECT_EQ(e.CreateLight("second"), 1);
  TD3DLight& light = *e.Lights[0];
  EXPECT_EQ(light.Name.size(), 50u);
  EXPECT_EQ(light.Index, 0);
  EXPECT_EQ(light.Light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.Light.Range, 1.8439089e18f);
  // The device refuses a directional light without direction; the result is only handed back.
  EXPECT_EQ(light.Apply(), D3DERR_INVALIDCALL);
  // This refers to the values that Apply copied from the staged ones. They are filled in even
  // though the device turned the light down.
  const D3DLIGHT8& set = light.Light;
  for (const D3DCOLORVALUE& c : {set.Diffuse, set.Ambient, set.Specular}) {
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g + c.b + c.a, 0.0f);
  }
  EXPECT_EQ(set.Direction.x + set.Direction.y + set.Direction.z, 0.0f);
  EXPECT_FALSE(LitOnDevice(e, 0));
  EXPECT_EQ(light.Enabled, 0);
}

TEST_F(LightTest, DirectionIsNormalisedApplyKeepsTheSwitchAndEnableShowsTheValues) {
  TEngine& e = *Make();
  TD3DLight& light = *e.Lights[std::size_t(e.CreateLight("sun"))];
  // A vector of length 2 goes in and {1, 0, 0} is staged, so callers need not pass unit vectors.
  light.SetDirection({2, 0, 0});
  EXPECT_EQ(light.StagedDirection.x, 1.0f);
  light.SetPosition({1, 2, 3});
  light.SetDiffuse({0.5f, 0.25f, 1, 1});
  EXPECT_EQ(light.Light.Direction.x, 0.0f) << "staged only";
  light.Apply();
  EXPECT_FALSE(LitOnDevice(e, 0));
  ASSERT_EQ(light.Enable(true), D3D_OK);
  EXPECT_TRUE(LitOnDevice(e, 0));
  // Read back from the device, so this proves that the staged values got there and not just into
  // the object's own copy.
  D3DLIGHT8 set{};
  e.Device->GetLight(0, &set);
  EXPECT_EQ(set.Direction.x, 1.0f);
  EXPECT_EQ(set.Position.z, 3.0f);
  EXPECT_EQ(set.Diffuse.g, 0.25f);
  // The other half of the rule: Apply on a light that was switched off must not turn it on again.
  light.Enable(false);
  light.Apply();
  EXPECT_FALSE(LitOnDevice(e, 0));
}

TEST_F(LightTest, AfterAResetEveryLightIsAppliedAndSwitchedAgain) {
  TEngine& e = *Make();
  for (const char* name : {"a", "b"}) {
    TD3DLight& l = *e.Lights[std::size_t(e.CreateLight(name))];
    l.SetDirection({0, -1, 0});
    l.SetDiffuse({0, 1, 0, 1});
    l.Apply();
  }
  // Only the second light is on before the reset. The two checks at the end therefore fail both
  // for a restore that forgets the switch and for one that lights everything.
  e.Lights[1]->Enable(true);
  ASSERT_EQ(e.ResetDevice(), D3D_OK);
  for (int32_t i : {0, 1}) {
    D3DLIGHT8 set{};
    ASSERT_EQ(e.Device->GetLight(DWORD(i), &set), D3D_OK) << i;
    EXPECT_EQ(set.Diffuse.g, 1.0f) << i;
    EXPECT_EQ(set.Direction.y, -1.0f) << i;
  }
  EXPECT_FALSE(LitOnDevice(e, 0));
  EXPECT_TRUE(LitOnDevice(e, 1));
}

}  // namespace
}  // namespace korvane::d3d8
