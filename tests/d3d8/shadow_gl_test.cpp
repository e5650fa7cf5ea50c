// The older build's stencil shadows on the OpenGL device (needs the test display and the
// generated pieces beside the tests): the shadow quad darkens exactly the stencilled pixels that
// received geometry, and pieces on a plane lit from the upper left throw their shadows to the
// lower right; a walking creature's shadow follows the frame it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/md2_object.h"
#include "d3d8/shadow.h"
#include "d3d8/xobject.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

class OlderShadowGl : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(panel_));
  }
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
  }
  static int Red(DWORD pixel) { return int((pixel >> 16) & 255); }

  GlWindow window_{160, 120};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(OlderShadowGl, QuadDarkensPixelsWhoseStencilIsOneOrMore) {
  TEngine& e = *engine_;
  IDirect3DDevice8* d = e.Device;
  ASSERT_NE(e.ShadowQuad, nullptr);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 1.0f, 0);
  // Stencil 1 on the left third, 2 in the middle third, 0 on the right; the top 80 rows hold
  // something drawn (depth 0.5), the rows below nothing (the clear's depth).
  const D3DRECT one{0, 0, 53, 120}, two{53, 0, 106, 120}, drawn{0, 0, 160, 80};
  d->Clear(1, &one, D3DCLEAR_STENCIL, 0, 1.0f, 1);
  d->Clear(1, &two, D3DCLEAR_STENCIL, 0, 1.0f, 2);
  d->Clear(1, &drawn, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  e.ShadowQuad->Render();
  d->EndScene();
  const auto pixels = window_.ReadBackBuffer(Inner(d));
  window_.Save(pixels, "d3d8_shadow_quad.png");
  for (const int x : {10, 80, 140}) {
    SCOPED_TRACE(x);
    const DWORD p = pixels[std::size_t(40 * 160 + x)];
    if (x < 106) {
      EXPECT_NEAR(Red(p), 128, 3);  // white blended toward black by 127 / 255
    } else {
      EXPECT_EQ(p & 0xFFFFFF, 0xFFFFFFu);
    }
    // A count over empty background (a volume that ends before it, or cut off by the far
    // plane) darkens nothing.
    EXPECT_EQ(pixels[std::size_t(100 * 160 + x)] & 0xFFFFFF, 0xFFFFFFu);
  }
  // The quad leaves the states it changed as the next draws expect them.
  DWORD z = 0, stencil = 1, blend = 1;
  d->GetRenderState(D3DRS_ZENABLE, &z);
  d->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  d->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(z, DWORD(TRUE));
  EXPECT_EQ(stencil, DWORD(FALSE));
  EXPECT_EQ(blend, DWORD(FALSE));
}

void DrawPlane(uint8_t mirrorPass) {
  if (mirrorPass || !TheEngine) return;
  IDirect3DDevice8* d = TheEngine->Device;
  struct Vertex {
    float x, y, z, nx, ny, nz;
  };
  const Vertex plane[4] = {{-4, 0, 2, 0, 1, 0}, {-4, 0, 10, 0, 1, 0}, {4, 0, 2, 0, 1, 0},
                           {4, 0, 10, 0, 1, 0}};
  D3DXMATRIX identity;
  d3dx8::D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {0.8f, 0.8f, 0.8f, 1};
  d->SetMaterial(&material);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTexture(0, nullptr);
  d->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plane, sizeof(Vertex));
}

TEST_F(OlderShadowGl, PiecesThrowShadowsToTheLowerRight) {
  TEngine& e = *engine_;
  const int32_t light = e.CreateLight("sun");
  TD3DLight& sun = *e.Lights[std::size_t(light)];
  const D3DXVECTOR3 at{-3, 4.5f, 9}, centre{0, 0, 6};
  sun.SetPosition(at);
  sun.SetDirection(centre - at);
  sun.SetDiffuse({1, 1, 1, 1});
  sun.SetAmbient({0.3f, 0.3f, 0.3f, 1});
  sun.Apply();
  sun.Enable(true);
  e.SetCameraEyeRotation({0, 3.8f, -0.6f}, {0.5f, 0, 0});
  for (const float x : {-0.9f, 0.0f, 0.9f}) {
    const int32_t i = e.CreateObject("bauer0.x", {x, 0, 6}, {0, 0, 0}, {1, 1, 1}, 0, 1);
    ASSERT_GE(i, 0) << "bauer0.x (built by assetgen into Data/)";
    TD3DObject& piece = *e.Objects[std::size_t(i)];
    const float s = 0.8f / (piece.LocalMax.y - piece.LocalMin.y);
    piece.SetScaleEx({s, s, s}, false);
    piece.SetPosition({x, -piece.LocalMin.y * s, 6});
  }
  e.BeforeRender = &DrawPlane;
  e.BackgroundColor = 0xFF202830;
  const auto frame = [&](bool shadows) {
    e.ShadowsOn = shadows;
    e.Render();
    return window_.ReadBackBuffer(Inner(e.Device));
  };
  const auto lit = frame(true);
  const auto plain = frame(false);
  window_.Save(lit, "d3d8_shadow_test_on.png");
  window_.Save(plain, "d3d8_shadow_test_off.png");
  // The plane's pixels that the shadows darken lie right of and below the pieces' feet.
  int darkened = 0, right = 0, below = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      const std::size_t k = std::size_t(y * 160 + x);
      if (Red(plain[k]) - Red(lit[k]) < 30) continue;
      ++darkened;
      right += x > 80;
      below += y > 60;
    }
  EXPECT_GT(darkened, 150);
  EXPECT_GT(right, darkened / 2);
  EXPECT_GT(below, darkened / 2);
}


TEST_F(OlderShadowGl, ACreaturesShadowFollowsTheFrameItShows) {
  if (settings::FindFileNoCase(settings::ProgramDir(), "Data/goblin.md2").empty())
    GTEST_SKIP() << "Data/goblin.md2 is missing: assetgen has not run";
  TEngine& e = *engine_;
  TD3DLight& sun = *e.Lights[std::size_t(e.CreateLight("sun"))];
  const D3DXVECTOR3 at{-3, 4.5f, 9}, centre{0, 0, 6};
  sun.SetPosition(at);
  sun.SetDirection(centre - at);
  sun.SetDiffuse({1, 1, 1, 1});
  sun.SetAmbient({0.3f, 0.3f, 0.3f, 1});
  sun.Apply();
  sun.Enable(true);
  e.SetCameraEyeRotation({0, 3.8f, -0.6f}, {0.5f, 0, 0});
  const int32_t i = e.CreateMD2Object("goblin.md2", "", {0, 0, 6}, {0, 0, 0}, 1);
  ASSERT_GE(i, 0);
  TD3DMD2File& goblin = *e.MD2Objects[std::size_t(i)];
  const float s = 1.2f / (goblin.LocalMax.y - goblin.LocalMin.y);
  goblin.SetScale({s, s, s});
  goblin.SetPosition({0, -goblin.LocalMin.y * s, 6});
  goblin.SetAnimation(MD2Keep, 10, 15);
  e.BeforeRender = &DrawPlane;
  e.BackgroundColor = 0xFF202830;
  // The pixels a frame's shadow darkens: drawn without and with shadows at the same frame.
  const auto shadowOf = [&](float frame) {
    goblin.CurrentFrame = frame;
    e.ShadowsOn = 0;
    e.Render();
    const std::vector<DWORD> plain = window_.ReadBackBuffer(Inner(e.Device));
    e.ShadowsOn = 1;
    e.Render();
    const std::vector<DWORD> lit = window_.ReadBackBuffer(Inner(e.Device));
    window_.Save(lit, "d3d8_md2_shadow_" + std::to_string(int(frame)) + ".png");
    std::vector<bool> dark(plain.size());
    for (std::size_t k = 0; k < plain.size(); ++k) dark[k] = Red(plain[k]) - Red(lit[k]) >= 30;
    return dark;
  };
  const std::vector<bool> a = shadowOf(10), b = shadowOf(13);
  int inA = 0, inB = 0, differ = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    inA += a[k];
    inB += b[k];
    differ += a[k] != b[k];
  }
  EXPECT_GT(inA, 100) << "the creature throws a shadow";
  EXPECT_GT(inB, 100);
  EXPECT_GT(differ, 20) << "and its shadow moves with its legs";
}
}  // namespace
}  // namespace korvane::d3d8
