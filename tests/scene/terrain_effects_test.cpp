// Terrains with effects on the null device (the program's effect files from bin/Shader): the
// managed buffers with tangents for a bump effect, their rebuild when the effects are cleared,
// the whole terrain and the cells drawn per pass, and the fixed path when no technique draws.
#include <stdexcept>

#include "engine/effect_params.h"
#include "scene/terrain.h"
#include "tests/scene/scene_fixture.h"
#include "tests/scene/terrain_fixture.h"

namespace korvane::engine::testing {
namespace {

using namespace d3d9;

class TerrainEffectsTest : public SceneTest {
 protected:
  void Configure(NullSettings& s) override { s.SetShaderVersion(2, 0); }
  int32_t Texture(const std::string& name) {
    vcl::TBitmap bmp(4, 4, vcl::pf24bit);
    return engine_->CreateTextureFromBitmap(&bmp, name, false, 0, false, 0);
  }
  // A textured hilly landscape of 8 x 8 cells, one pixel each.
  std::unique_ptr<TD3DTerrain> Landscape() {
    auto t = std::make_unique<TD3DTerrain>(D3DVECTOR{0, 0, 0}, 0, 5);
    auto pic = Heightmap(9, 9, [](int x, int y) { return uint8_t((x * 37 + y * 91) % 256); });
    EXPECT_TRUE(t->Build(pic.get(), Texture("ground"), 4, 4, 0.05f, 2.5f, 2.5f, 1, 1, false, true));
    return t;
  }
};

TEST_F(TerrainEffectsTest, BumpEffectMakesBuffersWithTangentsAndClearingRebuildsThem) {
  auto t = Landscape();
  EXPECT_EQ(t->VertexBuffer, nullptr);
  ASSERT_TRUE(t->SetTexture2(Texture("normals")));
  ASSERT_TRUE(t->AddEffect(3, "NormalMappingPointLighting"));
  ASSERT_NE(t->VertexBuffer, nullptr);
  ASSERT_NE(t->IndexBuffer, nullptr);
  EXPECT_EQ(t->Stride, 52);
  D3DVERTEXBUFFER_DESC desc{};
  t->VertexBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, UINT(t->VertexCount * 52));
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  // The cells took the buffer's vertices: tangents along x, their own texture coordinates.
  const TTerrainCellVertex& v = t->Cells[2][3].Vertices[1];
  EXPECT_GT(std::abs(v.Tangent[0]), 0.5f);
  EXPECT_FLOAT_EQ(v.Tu, 1);
  EXPECT_FLOAT_EQ(v.Tv, 1);

  t->ClearEffects();
  EXPECT_FALSE(t->UseTexture2);
  EXPECT_EQ(t->Stride, 36);
  ASSERT_NE(t->VertexBuffer, nullptr);
  t->VertexBuffer->GetDesc(&desc);
  EXPECT_EQ(desc.Size, UINT(t->VertexCount * 36));
}

TEST_F(TerrainEffectsTest, EachPassDrawsTheWholeTerrainFromItsBuffers) {
  auto t = Landscape();
  t->SetTexture2(Texture("normals"));
  ASSERT_TRUE(t->AddEffect(3, "NormalMappingPointLighting"));
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(t->Render(), t->IndexCount);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_STREQ(draws[0]->method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[0]->draw.stride, 52u);
  EXPECT_EQ(draws[0]->draw.declaration, t->VertexDecl);
  EXPECT_EQ(NullLog().Count("SetMaterial"), 0u);
  EXPECT_EQ(EffectParams.Tex0, t->Texture);
  EXPECT_EQ(EffectParams.Tex1, t->Texture2);
  EXPECT_FLOAT_EQ(EffectParams.Material.Diffuse.r, 0.5f);
  EXPECT_FLOAT_EQ(EffectParams.ScaleBias[0], t->ParallaxScale);

  // A technique that cannot be set leaves the terrain to the fixed path.
  t->Effects[0].Technique = "NoSuchTechnique";
  NullLog().Clear();
  EXPECT_EQ(t->Render(), t->IndexCount);
  EXPECT_EQ(NullLog().Count("SetMaterial"), 1u);
  EXPECT_EQ(NullLog().Draws().size(), 1u);
}

TEST_F(TerrainEffectsTest, CellsOfTheBoardDrawPerPassWithTheirMaterial) {
  auto board = Board();
  const int32_t wood = Texture("wood");
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) board->SetCellInfo(TPos{x, y}, -1, wood, -1, -1, -1, -1, 0);
  board->MarkCell(TPos{7, 7});  // drawn last
  ASSERT_TRUE(board->AddEffect(2, "PerPixelPointLighting"));
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(board->Render(), 384);  // no terrain texture: only the cells
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 64u);
  EXPECT_EQ(draws[0]->draw.stride, 52u);
  EXPECT_EQ(EffectParams.Tex0, wood);
  EXPECT_FLOAT_EQ(EffectParams.Material.Diffuse.b, 1);  // the highlight material
  EXPECT_FLOAT_EQ(EffectParams.Material.Diffuse.r, 0);
  EXPECT_EQ(NullLog().Count("SetMaterial"), 0u);
}

TEST_F(TerrainEffectsTest, BuffersThatCannotBeMadeAreReported) {
  auto t = Landscape();
  NullConfig().failingPools = PoolBit(D3DPOOL_MANAGED);
  try {
    t->AddEffect(3, "NormalMappingPointLighting");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Create Vertexbuffer for Terrain failed");
  }
  NullConfig().failingPools = 0;
  // It still draws from memory.
  BeginScene();
  t->ClearEffects();
  EXPECT_EQ(t->Render(), t->IndexCount);
}

}  // namespace
}  // namespace korvane::engine::testing
