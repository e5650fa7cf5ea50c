// .x meshes on the null device: the two alpha passes, textures per subset, the shadow mesh and
// its file, the tangent layout across resets, and scrolling the texture coordinate.
#include <cstring>

#include "engine/effect_params.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "scene/effect_file.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

class XMeshTest : public XModelTest {
 protected:
  // Loads Data/<name> (written from body) as a single-mesh model; its mesh.
  TD3DMesh* LoadMesh(const std::string& name, const std::string& body, float ratio = 1.0f) {
    Write("Data/" + name, XFileText(body));
    const int32_t m = engine_->LoadXFile(name, D3DVECTOR{1, 1, 1}, 0, 0, ratio);
    EXPECT_GE(m, 0);
    return m >= 0 ? Model(m)->GetMesh() : nullptr;
  }
  // The texture coordinate of vertex v of a mesh, read at byte offset `at`.
  static void TexCoord(ID3DXMesh* mesh, uint32_t v, int at, float uv[2]) {
    void* data = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
    std::memcpy(uv, static_cast<uint8_t*>(data) + v * mesh->GetNumBytesPerVertex() + at,
                2 * sizeof(float));
    mesh->UnlockVertexBuffer();
  }
};

// Quad i of the mesh is subset i, so its draw starts at index 6 i.
TEST_F(XMeshTest, SubsetsAreDrawnInTheirAlphaPasses) {
  Start();
  TD3DMesh* mesh = LoadMesh("alpha.x", QuadsMesh({{1, 1, 1, 1.0f}, {1, 1, 1, 0.5f}, {1, 1, 1, 1.5f}}));
  ASSERT_NE(mesh, nullptr);
  BeginScene();
  NullLog().Clear();
  EXPECT_EQ(mesh->Render(false, -1, -1, -1, -1, nullptr, nullptr), 12);
  // Pass 0: alpha >= 1 (subsets 0 and 2); pass 1: alpha != 1 (subsets 1 and 2), blended.
  EXPECT_EQ(DrawStarts(), (std::vector<UINT>{0, 12, 6, 12}));
  const auto& calls = NullLog().Calls();
  std::size_t draws = 0, blendOnAt = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].isDraw) ++draws;
    if (std::string(calls[i].method) == "SetRenderState" && calls[i].arg(0) == D3DRS_ALPHABLENDENABLE &&
        calls[i].arg(1) == TRUE && !blendOnAt)
      blendOnAt = draws;
  }
  EXPECT_EQ(blendOnAt, 2u);  // switched on after the two opaque draws

  // The opaque-only pass flag draws everything once, in pass 0, even for a transparent draw.
  engine_->PassFlags = 4;
  NullLog().Clear();
  mesh->Render(true, -1, -1, -1, -1, nullptr, nullptr);
  EXPECT_EQ(DrawStarts(), (std::vector<UINT>{0, 6, 12}));
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_ONE}), 0u);
  engine_->PassFlags = 0;

  // A given material's alpha rules every subset.
  D3DMATERIAL9 half{};
  half.Diffuse.a = 0.5f;
  NullLog().Clear();
  mesh->Render(false, -1, -1, -1, -1, &half, nullptr);
  EXPECT_EQ(DrawStarts(), (std::vector<UINT>{0, 6, 12}));
}

TEST_F(XMeshTest, MaterialsTakeTheDiffuseAsAmbientAndTheirTextures) {
  Start();
  WriteTexture("wood.bmp");
  TD3DMesh* mesh = LoadMesh(
      "tex.x", QuadsMesh({{0.2f, 0.4f, 0.6f, 1, "wood.bmp"}, {1, 1, 1, 1, ""}, {1, 1, 1, 1, "gone.bmp"}}));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->MaterialCount, 3u);
  EXPECT_FLOAT_EQ(mesh->Materials[0].Ambient.b, 0.6f);
  EXPECT_GE(mesh->Textures[0], 0);
  EXPECT_EQ(mesh->TextureNames[0], "wood.bmp");
  EXPECT_EQ(mesh->Textures[1], -1);
  EXPECT_EQ(mesh->Textures[2], -1);  // named but missing: drawn untextured
  EXPECT_EQ(mesh->TextureNames[2], "gone.bmp");

  BeginScene();
  NullLog().Clear();
  mesh->Render(false, -1, -1, -1, -1, nullptr, nullptr);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_NE(draws[0]->draw.textures[0], nullptr);
  EXPECT_EQ(draws[1]->draw.textures[0], nullptr);  // stage 0 cleared for an untextured subset
  EXPECT_EQ(draws[2]->draw.textures[0], nullptr);
}

TEST_F(XMeshTest, ShadowRatioIsClampedAndAShadowFileWins) {
  Start();
  TD3DMesh* mesh = LoadMesh("ball.x", SphereMesh(24, 12));
  ASSERT_NE(mesh, nullptr);
  auto shadowVertices = [&](float ratio) {
    mesh->CreateShadowMesh(ratio);
    return mesh->ShadowMesh ? mesh->ShadowMesh->GetNumVertices() : 0u;
  };
  const DWORD tenth = shadowVertices(0.1f), full = shadowVertices(1.0f);
  EXPECT_LT(tenth, full);
  EXPECT_EQ(shadowVertices(0.05f), tenth);
  EXPECT_EQ(shadowVertices(2.0f), full);

  // A companion file <name>sh is the shadow mesh; one that does not parse leaves none, and the
  // device copy stands in.
  Write("Data/quad.x", XFileText(QuadsMesh({{}}, "", 0, 3)));
  Write("Data/quad.xsh", XFileText(QuadsMesh({{}}, "", 0, 1)));
  Write("Data/bad.x", XFileText(QuadsMesh({{}})));
  Write("Data/bad.xsh", "xof 0303txt 0032\nMesh { 3; 0;0;0;");
  TD3DMesh* quad = Model(engine_->LoadXFile("quad.x", D3DVECTOR{1, 1, 1}, 0, 0, 1))->GetMesh();
  ASSERT_NE(quad->ShadowMesh, nullptr);
  EXPECT_EQ(quad->ShadowMesh->GetNumFaces(), 2u);
  TD3DMesh* bad = Model(engine_->LoadXFile("bad.x", D3DVECTOR{1, 1, 1}, 0, 0, 1))->GetMesh();
  EXPECT_EQ(bad->ShadowMesh, nullptr);
  ID3DXMesh* standIn = bad->GetShadowMesh();
  EXPECT_EQ(standIn, bad->DeviceMesh);
  if (standIn) standIn->Release();
}

TEST_F(XMeshTest, NormalMappingClonesOnceAndSurvivesAReset) {
  Start();
  TD3DMesh* mesh = LoadMesh("nm.x", QuadsMesh({{}}));
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->DeviceMesh->GetNumBytesPerVertex(), 32u);
  ASSERT_TRUE(mesh->SetNormalMapping(true));
  ID3DXMesh* tangent = mesh->DeviceMesh;
  EXPECT_EQ(tangent->GetNumBytesPerVertex(), 52u);
  EXPECT_EQ(mesh->Tangents.size(), tangent->GetNumVertices());
  EXPECT_TRUE(mesh->SetNormalMapping(true));
  EXPECT_EQ(mesh->DeviceMesh, tangent);  // not cloned again

  engine_->InvalidateDeviceObjects();
  EXPECT_EQ(mesh->DeviceMesh, nullptr);
  EXPECT_EQ(mesh->Render(false, -1, -1, -1, -1, nullptr, nullptr), 0);
  engine_->RestoreDeviceObjects();
  ASSERT_NE(mesh->DeviceMesh, nullptr);
  EXPECT_TRUE(mesh->NormalMapping);
  EXPECT_EQ(mesh->DeviceMesh->GetNumBytesPerVertex(), 52u);

  EXPECT_TRUE(mesh->SetNormalMapping(false));
  EXPECT_EQ(mesh->DeviceMesh->GetNumBytesPerVertex(), 32u);
}

class XMeshWithoutModulate2x : public XMeshTest {
  void Configure(NullSettings& s) override { s.caps.TextureOpCaps &= ~DWORD(D3DTEXOPCAPS_MODULATE2X); }
};

TEST_F(XMeshWithoutModulate2x, NormalMappingAnswersTrueAndStaysOff) {
  Start();
  TD3DMesh* mesh = LoadMesh("nm.x", QuadsMesh({{}}));
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->SetNormalMapping(true));
  EXPECT_FALSE(mesh->NormalMapping);
  EXPECT_EQ(mesh->DeviceMesh->GetNumBytesPerVertex(), 32u);
  // A bump draw then textures the subset plainly instead of writing light vectors.
  engine_->LoadTexture("n.bmp", false, 0);
  BeginScene();
  EXPECT_EQ(mesh->Render(false, -1, -1, 0, -1, nullptr, nullptr), 4);
}

// The coordinate moves wherever the layout keeps it, and a normal-mapped copy keeps its layout.
TEST_F(XMeshTest, ScrollTextureFindsTheCoordinateAndKeepsTheTangentLayout) {
  Start();
  TD3DMesh* mesh = LoadMesh("scroll.x", QuadsMesh({{}}));
  ASSERT_NE(mesh, nullptr);
  float before[2], after[2];
  TexCoord(mesh->Mesh, 1, 24, before);
  mesh->ScrollTexture(0.25f, 0.5f);
  TexCoord(mesh->Mesh, 1, 24, after);
  EXPECT_FLOAT_EQ(after[0], before[0] + 0.25f);
  EXPECT_FLOAT_EQ(after[1], before[1] + 0.5f);

  ASSERT_TRUE(mesh->SetNormalMapping(true));
  TexCoord(mesh->DeviceMesh, 1, 28, before);
  mesh->ScrollTexture(0.25f, 0);
  ASSERT_NE(mesh->DeviceMesh, nullptr);
  EXPECT_TRUE(mesh->NormalMapping);
  EXPECT_EQ(mesh->DeviceMesh->GetNumBytesPerVertex(), 52u);
  EXPECT_EQ(mesh->Tangents.size(), mesh->DeviceMesh->GetNumVertices());
  TexCoord(mesh->DeviceMesh, 1, 28, after);
  EXPECT_FLOAT_EQ(after[0], before[0] + 0.25f);

  // Without normals the coordinate sits at byte 12; without one there is nothing to move.
  std::string body = QuadsMesh({{}});
  const std::size_t n0 = body.find(" MeshNormals"), n1 = body.find(" MeshTextureCoords");
  TD3DMesh* plain = LoadMesh("nonormals.x", body.substr(0, n0) + body.substr(n1));
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->Mesh->GetNumBytesPerVertex(), 20u);
  TexCoord(plain->Mesh, 1, 12, before);
  plain->ScrollTexture(0.5f, 0);
  TexCoord(plain->Mesh, 1, 12, after);
  EXPECT_FLOAT_EQ(after[0], before[0] + 0.5f);
  TD3DMesh* bare = LoadMesh("bare.x", SphereMesh(6, 3));
  ASSERT_NE(bare, nullptr);
  bare->ScrollTexture(0.5f, 0.5f);  // positions and normals only: unchanged, no crash
  EXPECT_NE(bare->DeviceMesh, nullptr);
}

// An effect whose technique T has one pass and, when present, TTrans two: the draw count shows
// which technique each alpha pass used.
std::string EffectText(bool withTrans) {
  std::string text =
      "shared { uniform mat4 worldViewProjectionMatrix; }\n"
      "vertex V { void main() { gl_Position = worldViewProjectionMatrix * vec4(inPosition, 1.0); } }\n"
      "fragment F { void main() { gl_FragColor = vec4(1.0); } }\n"
      "technique T { pass { VertexShader = V; FragmentShader = F; } }\n";
  if (withTrans)
    text += "technique TTrans { pass { VertexShader = V; FragmentShader = F; } "
            "pass { VertexShader = V; FragmentShader = F; } }\n";
  return text;
}

TEST_F(XMeshTest, TheEffectPathTakesTheTransTechniqueWhereThereIsOne) {
  Start();
  TD3DMesh* mesh = LoadMesh("fx.x", QuadsMesh({{1, 1, 1, 1.0f}, {1, 1, 1, 0.5f}}));
  ASSERT_NE(mesh, nullptr);
  BeginScene();
  struct Case {
    bool withTrans, transparent;
    std::size_t draws;
  };
  for (const Case& c : {Case{true, false, 3}, Case{false, false, 2}, Case{true, true, 4}}) {
    const std::string text = EffectText(c.withTrans);
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(engine_->Device, text.data(), UINT(text.size()), nullptr, nullptr, 0,
                               nullptr, &effect, nullptr),
              D3D_OK);
    engine_->EffectFiles.push_back(new TEffectFile(effect, 2));
    effect->Release();
    TEffectParams params;
    params.EffectIndex = int32_t(engine_->EffectFiles.size() - 1);
    params.Technique = "T";
    NullLog().Clear();
    EXPECT_EQ(mesh->Render(c.transparent, -1, -1, -1, -1, nullptr, &params), 8);
    EXPECT_EQ(NullLog().Draws().size(), c.draws) << c.withTrans << c.transparent;
  }
  // An empty effect entry draws nothing.
  TEffectParams none;
  none.EffectIndex = 99;
  none.Technique = "T";
  NullLog().Clear();
  mesh->Render(false, -1, -1, -1, -1, nullptr, &none);
  EXPECT_TRUE(NullLog().Draws().empty());
}

TEST_F(XMeshTest, SaveToFileWritesAMeshThatLoadsBack) {
  Start();
  WriteTexture("wood.bmp");
  TD3DMesh* mesh = LoadMesh("save.x", QuadsMesh({{1, 0, 0, 1, "wood.bmp"}, {0, 1, 0, 0.5f}}));
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->SaveToFile((dir_ / "Data" / "copy.x").string()), D3D_OK);
  const int32_t copy = engine_->LoadXFile("copy.x", D3DVECTOR{1, 1, 1}, 0, 0, 1);
  ASSERT_GE(copy, 0);
  TD3DMesh* back = Model(copy)->GetMesh();
  EXPECT_EQ(back->MaterialCount, 2u);
  EXPECT_EQ(back->TextureNames[0], "wood.bmp");
  EXPECT_FLOAT_EQ(back->Materials[1].Diffuse.a, 0.5f);
  EXPECT_EQ(back->Mesh->GetNumVertices(), mesh->Mesh->GetNumVertices());
}

}  // namespace
}  // namespace korvane::engine::testing
