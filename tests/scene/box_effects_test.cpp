// Boxes with effects on the null device (the program's effect files from bin/Shader): one run of
// each entry's technique, the fixed path when no technique draws, and the effect list rules.
#include "engine/effect_params.h"
#include "scene/effect_file.h"
#include "scene/simple_obj.h"
#include "scene_fixture.h"

namespace korvane::engine {
namespace {

using d3d9::NullLog;

class BoxEffectsTest : public SceneTest {
 protected:
  void Configure(d3d9::NullSettings& s) override { s.SetShaderVersion(2, 0); }
  TSObjCube* Box() {
    const int32_t i = engine_->CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, int32_t(0xFF808080), true);
    return engine_->Boxes[std::size_t(i)];
  }
};

TEST_F(BoxEffectsTest, EachEntryDrawsItsTechniqueOnce) {
  TSObjCube* box = Box();
  ASSERT_TRUE(box->AddEffect(2, "PerPixelPointLightingTrans"));
  ASSERT_TRUE(box->AddEffect(3, "NormalMappingPointLighting"));
  ASSERT_EQ(engine_->EffectFiles.size(), 2u);
  BeginScene();
  NullLog().Clear();
  const int32_t vertices = int32_t(box->Mesh->GetNumVertices());
  EXPECT_EQ(box->Render(), 2 * vertices);
  EXPECT_EQ(NullLog().Count("DrawIndexedPrimitive"), 2u);
  // Only the translucent technique's pass blends; the fixed path's material is never set.
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_ALPHABLENDENABLE, TRUE}), 1u);
  EXPECT_EQ(NullLog().Count("SetMaterial"), 0u);
  // The record the box filled: its world, material and texture, the last entry's index.
  EXPECT_EQ(EffectParams.EffectIndex, box->Effects[1].EffectIndex);
  EXPECT_EQ(EffectParams.World.m[0][0], box->World.m[0][0]);
  EXPECT_EQ(EffectParams.Material.Diffuse.r, box->Material.Diffuse.r);
  EXPECT_EQ(EffectParams.Tex1, -1);
}

TEST_F(BoxEffectsTest, FixedPathWhenNoTechniqueDraws) {
  TSObjCube* box = Box();
  ASSERT_TRUE(box->AddEffect(2, "NoSuchTechnique"));
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(box->Render(), int32_t(box->Mesh->GetNumVertices()));
  EXPECT_EQ(NullLog().Count("SetMaterial"), 1u);
  EXPECT_EQ(NullLog().Count("DrawIndexedPrimitive"), 1u);

  // In the mirror pass a box with a good technique draws fixed-function too.
  box->ClearEffects();
  ASSERT_TRUE(box->AddEffect(2, "PerPixelPointLighting"));
  engine_->PassFlags = 32;
  NullLog().Clear();
  box->Render();
  EXPECT_EQ(NullLog().Count("SetMaterial"), 1u);
  engine_->PassFlags = 0;
}

TEST_F(BoxEffectsTest, EffectListRules) {
  TSObjCube* box = Box();
  EXPECT_TRUE(box->AddEffect(4, "ParallaxNormalMappingPointLighting"));
  EXPECT_TRUE(box->AddEffect(4, "Other"));  // the kind is there: the first technique stays
  ASSERT_EQ(box->Effects.size(), 1u);
  EXPECT_EQ(box->Effects[0].Technique, "ParallaxNormalMappingPointLighting");
  EXPECT_FALSE(box->AddEffect(7, "Ocean"));  // no file
  box->UseTexture2 = box->UseTexture3 = true;
  box->ClearEffects();
  EXPECT_TRUE(box->Effects.empty());
  EXPECT_FALSE(box->UseTexture2);
  EXPECT_TRUE(box->UseTexture3);
  // A second box asking for the kind shares the compiled effect.
  TSObjCube* other = Box();
  EXPECT_TRUE(other->AddEffect(4, "ParallaxNormalMappingPointLighting"));
  EXPECT_EQ(engine_->EffectFiles.size(), 1u);
}

class NoShaderBoxTest : public SceneTest {};

TEST_F(NoShaderBoxTest, DeviceWithoutShadersDrawsFixedFunction) {
  const int32_t i = engine_->CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, -1, true);
  TSObjCube* box = engine_->Boxes[std::size_t(i)];
  EXPECT_FALSE(box->AddEffect(2, "PerPixelPointLighting"));
  EXPECT_TRUE(engine_->EffectFiles.empty());
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(box->Render(), int32_t(box->Mesh->GetNumVertices()));
  EXPECT_EQ(NullLog().Count("SetMaterial"), 1u);
}

}  // namespace
}  // namespace korvane::engine
