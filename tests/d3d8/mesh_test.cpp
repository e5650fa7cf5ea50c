// The older build's mesh on the null device: which subsets each pass draws, the texture stages of
// the plain and normal-mapped paths, the states the draw guards, the tangent frame and the light
// vectors in the vertex colours.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/d3d8/bridge.h"
#include "tests/d3d8/mesh_fixture.h"

namespace korvane::d3d8 {
namespace {

class MeshTest : public MeshFixture {
 protected:
  // The mesh of Data/<name> loaded and restored on an initialised engine.
  std::unique_ptr<TD3DMesh> Load(const std::string& name, const std::string& text) {
    WriteModel(name, text);
    auto mesh = std::make_unique<TD3DMesh>(*engine_);
    EXPECT_EQ(mesh->LoadFromFile(name), D3D_OK);
    EXPECT_EQ(mesh->RestoreDeviceObjects(), 0);
    return mesh;
  }
  // The subsets the draws of the log drew (each test subset is one face, sorted by subset).
  static std::vector<int> DrawnSubsets() {
    std::vector<int> out;
    for (const d3d9::LoggedCall* c : d3d9::NullLog().Draws()) out.push_back(int(c->draw.start / 3));
    return out;
  }
  void Draw(TD3DMesh& mesh, bool opaque, bool transparent, int32_t texture, int32_t cube,
            int32_t bump, int32_t texture3, const D3DMATERIAL8* material = nullptr) {
    engine_->Device->BeginScene();
    d3d9::NullLog().Clear();
    mesh.Render(opaque, transparent, texture, cube, bump, texture3, material);
    engine_->Device->EndScene();
  }
  const void* Inner8(int32_t texture) const {
    return d3d8::Inner(engine_->Textures[std::size_t(texture)]->Texture);
  }
};

TEST_F(MeshTest, EachPassDrawsTheSubsetsOfItsAlphas) {
  Make();
  auto mesh = Load("alphas.x", TriangleModel({{1.0f}, {0.5f}, {1.5f}}));
  ASSERT_EQ(mesh->SubsetCount, 3u);
  // The ambient colour is replaced by the diffuse one.
  EXPECT_EQ(mesh->Materials[1].Ambient.r, 0.8f);
  EXPECT_EQ(mesh->Materials[1].Ambient.a, 0.5f);
  Draw(*mesh, true, false, -1, -1, -1, -1);
  EXPECT_EQ(DrawnSubsets(), (std::vector<int>{0, 2}));
  Draw(*mesh, false, true, -1, -1, -1, -1);
  EXPECT_EQ(DrawnSubsets(), (std::vector<int>{1, 2}));

  // A given material of alpha 0.5 rules every subset: nothing opaque, all blended.
  D3DMATERIAL8 half = engine::MaterialRGBA(1, 1, 1, 0.5f);
  Draw(*mesh, true, false, -1, -1, -1, -1, &half);
  EXPECT_TRUE(DrawnSubsets().empty());
  Draw(*mesh, false, true, -1, -1, -1, -1, &half);
  EXPECT_EQ(DrawnSubsets(), (std::vector<int>{0, 1, 2}));
  const auto& calls = d3d9::NullLog().Calls();
  const auto blend = std::find_if(calls.begin(), calls.end(), [](const d3d9::LoggedCall& c) {
    return std::string(c.method) == "SetRenderState" && c.arg(0) == D3DRS_ALPHABLENDENABLE &&
           c.arg(1) == TRUE;
  });
  const auto draw = std::find_if(calls.begin(), calls.end(),
                                 [](const d3d9::LoggedCall& c) { return c.isDraw; });
  EXPECT_LT(blend, draw);
  EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL}),
            3u);
}

TEST_F(MeshTest, WithoutAnyTextureOnlyStageZeroIsUnboundAndNoBlockSetsStages) {
  Make();
  auto mesh = Load("plain.x", TriangleModel({{1.0f}, {0.5f}}));
  Draw(*mesh, true, true, -1, -1, -1, -1);
  ASSERT_EQ(DrawnSubsets().size(), 2u);
  EXPECT_EQ(d3d9::NullLog().Count("SetTexture"), 2u);
  EXPECT_EQ(d3d9::NullLog().Count("SetTexture", {0, 0}), 2u);
  // Only the guard's capture and apply.
  EXPECT_EQ(d3d9::NullLog().Count("StateBlock.Apply"), 1u);
  EXPECT_EQ(d3d9::NullLog().Count("StateBlock.Capture"), 1u);
  EXPECT_EQ(d3d9::NullLog().Count("SetTextureStageState"), 0u);
}

TEST_F(MeshTest, AThirdTextureAloneShowsOpaqueButNotInTheTransparentPass) {
  Make();
  const int32_t third = MakeTexture("third", vcl::clRed);
  auto mesh = Load("third.x", TriangleModel({{1.0f}, {0.5f}}));
  Draw(*mesh, true, true, -1, -1, -1, third);
  const auto draws = d3d9::NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->draw.textures[0], Inner8(third));
  EXPECT_EQ(draws[1]->draw.textures[0], nullptr);
}

TEST_F(MeshTest, PlainPathStagesAndIndicesOutsideTheirListsBindNothing) {
  Make();
  const int32_t base = MakeTexture("base", vcl::clRed);
  const int32_t third = MakeTexture("third", vcl::clBlue);
  const int32_t cube = engine_->LoadCubicEnv("target", 1);
  ASSERT_GE(cube, 0);
  const void* cubeTexture = d3d8::Inner(engine_->CubicEnvs[std::size_t(cube)]->Texture);
  auto mesh = Load("stages.x", TriangleModel({{1.0f}}));
  struct Case {
    int32_t texture, cube, texture3;
    std::vector<const void*> stages;  // stage 0, 1, 2 at the draw
    int reflectionStage;              // -1: no stage with the reflection vector
  };
  const Case cases[] = {
      {base, cube, -1, {Inner8(base), cubeTexture, nullptr}, 1},
      {base, cube, third, {Inner8(base), Inner8(third), cubeTexture}, 2},
      {-1, cube, -1, {cubeTexture, nullptr, nullptr}, 0},
      {base, -1, third, {Inner8(base), Inner8(third), nullptr}, -1},
      {-1, -1, third, {Inner8(third), nullptr, nullptr}, -1},
      // Indices past the lists: nothing bound there, no fault.
      {base, 7, -1, {Inner8(base), nullptr, nullptr}, 1},
      {99, -1, 98, {nullptr, nullptr, nullptr}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.texture) + " " + std::to_string(c.cube) + " " +
                 std::to_string(c.texture3));
    for (DWORD s = 0; s < 3; ++s) engine_->Device->SetTexture(s, nullptr);
    Draw(*mesh, true, false, c.texture, c.cube, -1, c.texture3);
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), 1u);
    for (int s = 0; s < 3; ++s) EXPECT_EQ(draws[0]->draw.textures[s], c.stages[std::size_t(s)]) << s;
    EXPECT_EQ(d3d9::NullLog().Count("SetTextureStageState",
                                    {DWORD(c.reflectionStage), D3DTSS_TEXCOORDINDEX,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR}),
              c.reflectionStage >= 0 ? 1u : 0u);
  }
}

TEST_F(MeshTest, TheGuardedStatesAreAsBeforeAfterADraw) {
  Make();
  const int32_t base = MakeTexture("base", vcl::clRed);
  const int32_t third = MakeTexture("third", vcl::clBlue);
  const int32_t cube = engine_->LoadCubicEnv("target", 1);
  auto mesh = Load("guard.x", TriangleModel({{1.0f}, {0.5f}}));
  IDirect3DDevice8* d = engine_->Device;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHAREF, 99);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  d->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 0);
  const D3DRENDERSTATETYPE states[] = {D3DRS_ALPHABLENDENABLE, D3DRS_ALPHATESTENABLE,
                                       D3DRS_ALPHAREF, D3DRS_ALPHAFUNC, D3DRS_TEXTUREFACTOR};
  // The stage states the guard covers.
  const std::pair<DWORD, D3DTEXTURESTAGESTATETYPE> stageStates[] = {
      {0, D3DTSS_COLOROP},         {0, D3DTSS_COLORARG1},
      {0, D3DTSS_COLORARG2},       {0, D3DTSS_TEXCOORDINDEX},
      {0, D3DTSS_TEXTURETRANSFORMFLAGS}, {1, D3DTSS_COLOROP},
      {1, D3DTSS_TEXCOORDINDEX},   {1, D3DTSS_TEXTURETRANSFORMFLAGS},
      {2, D3DTSS_TEXCOORDINDEX},   {2, D3DTSS_TEXTURETRANSFORMFLAGS},
      {3, D3DTSS_COLOROP},         {3, D3DTSS_COLORARG1},
      {3, D3DTSS_ALPHAOP},         {3, D3DTSS_ALPHAARG1}};
  auto snapshot = [&] {
    std::vector<DWORD> v;
    for (auto s : states) {
      DWORD value = 0;
      d->GetRenderState(s, &value);
      v.push_back(value);
    }
    for (auto [stage, s] : stageStates) {
      DWORD value = 0;
      d->GetTextureStageState(stage, s, &value);
      v.push_back(value);
    }
    return v;
  };
  const std::vector<DWORD> before = snapshot();
  D3DMATERIAL8 half = engine::MaterialRGBA(1, 1, 1, 0.5f);
  Draw(*mesh, true, true, base, cube, -1, third);
  EXPECT_EQ(snapshot(), before);
  Draw(*mesh, false, true, base, cube, -1, third, &half);
  EXPECT_EQ(snapshot(), before);
  // A glowing material on the normal-mapped path adds its emissive colour on stage 3 for the draw
  // (of each of the two subsets: the material's alpha 1 draws both in the opaque pass).
  const int32_t bump = MakeTexture("bump", vcl::clGray);
  mesh->SetLightSources({engine::TLightSource{}});
  D3DMATERIAL8 glowing = engine::MaterialRGBA(1, 1, 1, 1);
  glowing.Emissive = {200, 0.5f, -1, 1};
  Draw(*mesh, true, false, base, -1, bump, -1, &glowing);
  const d3d9::CallLog& log = d3d9::NullLog();
  EXPECT_EQ(log.Count("SetTextureStageState", {3, D3DTSS_COLOROP, D3DTOP_ADD}), 2u);
  EXPECT_EQ(log.Count("SetTextureStageState", {3, D3DTSS_COLORARG1, D3DTA_TFACTOR}), 2u);
  EXPECT_EQ(log.Count("SetRenderState", {D3DRS_TEXTUREFACTOR, 0xFFFF8000u}), 2u) << "each channel saturated";
  EXPECT_EQ(snapshot(), before);
}

// ---- Normal mapping

TEST_F(MeshTest, LightVectorsInTangentSpaceComeFromTheLastLightSource) {
  Make();
  const int32_t bump = MakeTexture("bump", vcl::clGray);
  const int32_t base = MakeTexture("base", vcl::clRed);
  const int32_t third = MakeTexture("third", vcl::clBlue);
  auto mesh = Load("lit.x", TriangleModel({{1.0f}, {1.0f}}));
  engine::TLightSource first{}, second{};
  first.Position = {1000, 0.5f, 0};   // along the tangent: red
  second.Position = {1, 0.5f, -1000};  // in front of the faces (they face -z): blue
  mesh->SetLightSources({first, second});
  Draw(*mesh, true, false, base, -1, bump, third);
  ASSERT_TRUE(mesh->NormalMapping);
  ASSERT_EQ(mesh->DrawMesh->GetFVF(), NormalMapFVF);
  ASSERT_EQ(mesh->Tangents.size(), mesh->DrawMesh->GetNumVertices());
  BYTE* data = nullptr;
  ASSERT_EQ(mesh->DrawMesh->LockVertexBuffer(0, &data), D3D_OK);
  for (DWORD k = 0; k < mesh->DrawMesh->GetNumVertices(); ++k) {
    D3DCOLOR colour;
    std::memcpy(&colour, data + k * 44 + 24, 4);
    EXPECT_NEAR(int(colour & 0xFF), 255, 1) << k;         // z: toward the light
    EXPECT_NEAR(int((colour >> 16) & 0xFF), 128, 2) << k;  // x
    float u0, u1;
    std::memcpy(&u0, data + k * 44 + 28, 4);
    std::memcpy(&u1, data + k * 44 + 36, 4);
    EXPECT_EQ(u0, u1) << k;  // set 1 copies set 0
  }
  mesh->DrawMesh->UnlockVertexBuffer();
  // The normal map on stage 0 (dot product with the colours), the texture on 1, the third on 2.
  const auto draws = d3d9::NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0]->draw.textures[0], Inner8(bump));
  EXPECT_EQ(draws[0]->draw.textures[1], Inner8(base));
  EXPECT_EQ(draws[0]->draw.textures[2], Inner8(third));
  EXPECT_EQ(d3d9::NullLog().Count("SetTextureStageState", {0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}) +
                d3d9::NullLog().Count("SetSamplerState", {0, d3d9::D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}),
            2u);
}

TEST_F(MeshTest, WithoutTheCapabilitiesANormalMapDrawsOnThePlainPath) {
  Construct();
  d3d9::NullConfig().caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_MODULATE2X);
  panel_ = MakePanel(64, 48);
  ASSERT_TRUE(engine_->Init(panel_));
  const int32_t bump = MakeTexture("bump", vcl::clGray);
  const int32_t base = MakeTexture("base", vcl::clRed);
  auto mesh = Load("nocaps.x", TriangleModel({{1.0f}}));
  mesh->SetLightSources({engine::TLightSource{}});
  d3dx8::ID3DXMesh* before = mesh->DrawMesh;
  Draw(*mesh, true, false, base, -1, bump, -1);
  EXPECT_FALSE(mesh->NormalMapping);
  EXPECT_EQ(mesh->DrawMesh, before);
  const auto draws = d3d9::NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->draw.textures[0], Inner8(base));
  EXPECT_FALSE(mesh->SetNormalMapping(true));
}

TEST_F(MeshTest, NormalMappingOffWhenItIsOffChangesNothingAndBackFromOnKeepsTheShape) {
  Make();
  auto mesh = Load("toggle.x", TriangleModel({{1.0f}}));
  d3dx8::ID3DXMesh* before = mesh->DrawMesh;
  EXPECT_FALSE(mesh->SetNormalMapping(false));
  EXPECT_EQ(mesh->DrawMesh, before);
  EXPECT_TRUE(mesh->SetNormalMapping(true));
  EXPECT_EQ(mesh->DrawMesh->GetFVF(), NormalMapFVF);
  EXPECT_EQ(mesh->DrawMesh->GetOptions() & 0x110, 0x110u);  // written every draw: system memory
  EXPECT_TRUE(mesh->SetNormalMapping(false));
  EXPECT_FALSE(mesh->NormalMapping);
  EXPECT_TRUE(mesh->Tangents.empty());
  EXPECT_EQ(mesh->DrawMesh->GetFVF(), mesh->Mesh->GetFVF());
  EXPECT_EQ(Positions(mesh->DrawMesh), Positions(mesh->Mesh));
}

// The tangent frame on a hand-made vertex list (44-byte vertices).
TEST(TangentFrame, FacesGiveTheirFrameToTheirVerticesAndAnUnusedVertexGetsNone) {
  struct V {
    float x, y, z, nx, ny, nz;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
  };
  static_assert(sizeof(V) == 44);
  std::vector<V> v = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9},  // face 0 (u grows along its first edge)
      {2, 0, 0, 0, 0, 0, 0, 1, 0, 9, 9},
      {0, 2, 0, 0, 0, 0, 0, 0, 1, 9, 9},
      {5, 5, 5, 0, 0, 0, 0, 0, 0, 9, 9},  // no face
      {0, 0, 1, 0, 0, 0, 0, 0.5f, 0, 9, 9},  // face 1: u the same along its first edge
      {0, 1, 1, 0, 0, 0, 0, 0.5f, 0, 9, 9},
      {1, 0, 1, 0, 0, 0, 0, 0.7f, 1, 9, 9},
  };
  const uint16_t indices[] = {0, 2, 1, 4, 5, 6};
  std::vector<D3DXVECTOR3> t, n, b;
  ASSERT_TRUE(BuildTangentFrame(reinterpret_cast<BYTE*>(v.data()), DWORD(v.size()), 44, indices,
                                6, t, n, b));
  auto near = [](const D3DXVECTOR3& a, D3DXVECTOR3 e) {
    return std::fabs(a.x - e.x) < 1e-5f && std::fabs(a.y - e.y) < 1e-5f &&
           std::fabs(a.z - e.z) < 1e-5f;
  };
  // Face 0: u the same along its first edge (0, 2, 0): the tangent (1, 0, 0) by rule.
  EXPECT_TRUE(near(t[0], {1, 0, 0}));
  EXPECT_TRUE(near(n[0], {0, 0, -1}));
  EXPECT_TRUE(near(b[0], {0, 1, 0}));
  EXPECT_TRUE(near(t[3], {0, 0, 0}) && near(n[3], {0, 0, 0}) && near(b[3], {0, 0, 0}));
  EXPECT_TRUE(near(t[5], {1, 0, 0}));
  EXPECT_EQ(v[2].u1, 0.0f);  // set 1 copied from set 0 for the vertices faces use
  EXPECT_EQ(v[3].u1, 9.0f);
  // A face whose u grows along its first edge takes that edge's direction.
  const uint16_t along[] = {1, 0, 2};
  ASSERT_TRUE(BuildTangentFrame(reinterpret_cast<BYTE*>(v.data()), DWORD(v.size()), 44, along, 3,
                                t, n, b));
  EXPECT_TRUE(near(t[0], {1, 0, 0}));  // e1 = (-2, 0, 0), du = -1
  // An index past the vertices builds nothing.
  const uint16_t bad[] = {0, 1, 7};
  EXPECT_FALSE(BuildTangentFrame(reinterpret_cast<BYTE*>(v.data()), DWORD(v.size()), 44, bad, 3,
                                 t, n, b));
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace korvane::d3d8
