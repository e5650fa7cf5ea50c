// A generated piece of the older build on the OpenGL device (needs the test display and the
// generated data beside the tests): drawn plain under marble, with the cube map "metal1.dds", and
// normal-mapped, where a light source moved from left to right moves the bright side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "platform/d3d8/bridge.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr D3DCOLOR kXFileBackground = 0xFF203040;

class OlderModelGl : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    ASSERT_TRUE(engine_->Init(panel_));
    TEngine& e = *engine_;
    model_ = e.LoadXFile("dame0.x", {1, 1, 1}, 1, 0);
    ASSERT_GE(model_, 0) << "dame0.x (built by assetgen into Data/)";
    marble_ = e.LoadTexture("white0.jpg", 0, 0);
    cube_ = e.LoadCubicEnv("metal1.dds", 0);
    normalMap_ = e.LoadTexture("env41n.jpg", 0, 0);
    ASSERT_GE(marble_, 0);
    ASSERT_GE(cube_, 0);
    ASSERT_GE(normalMap_, 0);
    // To 1.6 units of height, standing 6 units in front of the camera.
    TD3DMesh& mesh = *Model().RootMesh();
    BYTE* data = nullptr;
    float top = 0;
    ASSERT_EQ(mesh.Mesh->LockVertexBuffer(0, &data), D3D_OK);
    for (DWORD k = 0; k < mesh.Mesh->GetNumVertices(); ++k) {
      float y;
      std::memcpy(&y, data + k * mesh.Mesh->GetNumBytesPerVertex() + 4, 4);
      top = std::max(top, y);
    }
    mesh.Mesh->UnlockVertexBuffer();
    ASSERT_GT(top, 0);
    Model().SetMeshScale(1.6f / top);
    d3dx8::D3DXMatrixTranslation(&world_, e.Eye.x, e.Eye.y - 0.8f, e.Eye.z + 6);
    ASSERT_EQ(e.CreateLight("key"), 0);
    TD3DLight& light = *e.Lights[0];
    light.SetDirection({0.6f, -0.5f, 0.7f});
    light.SetDiffuse({1, 1, 1, 1});
    light.SetAmbient({0.25f, 0.25f, 0.25f, 1});
    light.SetSpecular({0, 0, 0, 0});
    light.Enable(true);
    light.Apply();
  }
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
  }
  TXFile& Model() { return *engine_->XFiles[std::size_t(model_)]; }

  // One picture of the piece: plain (cube -1, no light source), with a cube map, or normal-mapped
  // with a light source at LightX (in front of the piece, a little above it).
  // Texture and Turn (about the piece's axis) for the pictures without the device's lighting.
  // Material: the piece's own (white when null).
  std::vector<DWORD> Draw(int32_t cube, bool normalMapped, float lightX = 0, int32_t texture = -2,
                          float turn = 0, bool lighting = true, const D3DMATERIAL8* own = nullptr) {
    TEngine& e = *engine_;
    IDirect3DDevice8* d = e.Device;
    e.SetupView();
    e.SetupProjection();
    D3DXMATRIX turned;
    d3dx8::D3DXMatrixRotationY(&turned, turn);
    turned = turned * world_;
    d->SetTransform(D3DTS_WORLD, &turned);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d->SetRenderState(D3DRS_LIGHTING, normalMapped || !lighting ? FALSE : TRUE);
    if (texture == -2) texture = marble_;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kXFileBackground, 1.0f, 0);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    D3DMATERIAL8 material{};
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    if (own) material = *own;
    if (normalMapped) {
      // The light source in the model's own space: the piece only moves.
      engine::TLightSource source{};
      source.Position = {lightX, 1.2f, -3};
      Model().SetLightSources({source});
      EXPECT_TRUE(Model().SetNormalMapping(true));
      Model().Render(false, texture, -1, normalMap_, -1, &material);
    } else {
      Model().Render(false, texture, cube, -1, -1, &material);
    }
    d->EndScene();
    return window_.ReadBackBuffer(Inner(d));
  }
  // The mean brightness of the piece's pixels left and right of the middle column.
  std::pair<double, double> Sides(const std::vector<DWORD>& pixels) {
    double sum[2] = {0, 0};
    int count[2] = {0, 0};
    const int w = window_.Width();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const DWORD p = pixels[i] & 0xFFFFFF;
      if (p == (kXFileBackground & 0xFFFFFF)) continue;
      const int side = int(i % std::size_t(w)) < w / 2 ? 0 : 1;
      sum[side] += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
      ++count[side];
    }
    return {count[0] ? sum[0] / count[0] : 0, count[1] ? sum[1] / count[1] : 0};
  }
  static int Covered(const std::vector<DWORD>& pixels) {
    return int(std::count_if(pixels.begin(), pixels.end(), [](DWORD p) {
      return (p & 0xFFFFFF) != (kXFileBackground & 0xFFFFFF);
    }));
  }

  GlWindow window_{160, 160};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
  int32_t model_ = -1, marble_ = -1, cube_ = -1, normalMap_ = -1;
  D3DXMATRIX world_;
};

TEST_F(OlderModelGl, APieceDrawsPlainWithACubeMapAndNormalMapped) {
  const std::vector<DWORD> plain = Draw(-1, false);
  window_.Save(plain, "d3d8_model_plain.png");
  const int covered = Covered(plain);
  EXPECT_GT(covered, 160 * 160 / 20) << "the piece stands in the view";
  EXPECT_LT(covered, 160 * 160 / 2);

  const std::vector<DWORD> cubeMapped = Draw(cube_, false);
  window_.Save(cubeMapped, "d3d8_model_cubemap.png");
  EXPECT_EQ(Covered(cubeMapped), covered) << "the same shape";
  EXPECT_NE(cubeMapped, plain) << "the reflection changes the colours";

  const std::vector<DWORD> left = Draw(-1, true, -6);
  window_.Save(left, "d3d8_model_normalmap_left.png");
  const std::vector<DWORD> right = Draw(-1, true, 6);
  window_.Save(right, "d3d8_model_normalmap_right.png");
  EXPECT_EQ(Covered(left), covered);
  const auto [leftL, leftR] = Sides(left);
  const auto [rightL, rightR] = Sides(right);
  EXPECT_GT(leftL, leftR + 20) << "lit from the left";
  EXPECT_GT(rightR, rightL + 20) << "lit from the right";
}

// The normal-mapped path draws without the device's lighting: a piece's own material leaves it
// as the normal map lights it, but a highlighted piece (the teaching marks' emissive red, far
// above 1) glows red as it does on the lit paths.
TEST_F(OlderModelGl, ANormalMappedPieceShowsItsEmissiveColourOnly) {
  auto redness = [](const std::vector<DWORD>& pixels) {
    double sum = 0;
    int n = 0;
    for (DWORD p : pixels) {
      if ((p & 0xFFFFFF) == (kXFileBackground & 0xFFFFFF)) continue;
      sum += int((p >> 16) & 0xFF) - (int((p >> 8) & 0xFF) + int(p & 0xFF)) / 2;
      ++n;
    }
    return n ? sum / n : 0.0;
  };
  const std::vector<DWORD> white = Draw(-1, true, -2);
  D3DMATERIAL8 stone{};
  stone.Diffuse = stone.Ambient = {0.4f, 0.4f, 0.4f, 1};
  stone.Specular = {0.6f, 0.6f, 0.6f, 1};
  stone.Emissive = {0, 0, 0, 1};
  stone.Power = 5;
  EXPECT_EQ(Draw(-1, true, -2, -2, 0, true, &stone), white) << "no emissive colour: the same picture";
  D3DMATERIAL8 marked = stone;
  marked.Emissive = {200, 0, 0, 1};
  marked.Diffuse = marked.Ambient = {255, 0, 0, 1};
  const std::vector<DWORD> red = Draw(-1, true, -2, -2, 0, true, &marked);
  window_.Save(red, "d3d8_model_normalmap_marked.png");
  EXPECT_EQ(Covered(red), Covered(white));
  EXPECT_LT(redness(white), 20);
  EXPECT_GT(redness(red), 80) << "the highlight shows";
  // The next draw with the plain material is as before: the glow does not stay on.
  EXPECT_EQ(Draw(-1, true, -2, -2, 0, true, &stone), white);
}

// The cube map is looked up by the reflection vector in camera space: turning the round piece
// about its axis leaves the reflection where it is, while its texture turns with it.
TEST_F(OlderModelGl, TheReflectionFollowsTheCameraNotThePiece) {
  auto difference = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if ((a[i] & 0xFFFFFF) == (kXFileBackground & 0xFFFFFF)) continue;
      for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      ++n;
    }
    return n ? sum / (3.0 * n) : 0.0;
  };
  const auto reflection = Draw(cube_, false, 0, -1, 0, false);
  const auto reflectionTurned = Draw(cube_, false, 0, -1, 1.3f, false);
  window_.Save(reflection, "d3d8_model_reflection_only.png");
  const auto marble = Draw(-1, false, 0, marble_, 0, false);
  const auto marbleTurned = Draw(-1, false, 0, marble_, 1.3f, false);
  const double reflectionMoved = difference(reflection, reflectionTurned);
  const double marbleMoved = difference(marble, marbleTurned);
  EXPECT_LT(reflectionMoved * 3, marbleMoved) << reflectionMoved << " " << marbleMoved;
  EXPECT_NE(reflection, marble);
}

}  // namespace
}  // namespace korvane::d3d8
