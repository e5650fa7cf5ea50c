// Textures and lights of the older build on the OpenGL device (needs the test display): a quad
// that keeps its texture index shows the replaced picture, and a face lit by light 0 is bright
// only on the light's side.
#include <gtest/gtest.h>

#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/textures.h"
#include "platform/d3d8/bridge.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

// Draws one quad over the whole view on a real device and reads back its middle pixel to judge
// texture replacement and lighting. The fixture opens a window and starts an engine on its panel;
// each test sets up a texture or a light, calls DrawQuad and then Centre. DrawQuad leaves
// lighting, material and texture as the test set them, so these must be in place before it runs.
// The vertex fields lie in the order the device reads them: position, normal, texture coordinates.
struct LightVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// A quad over the whole view, facing the viewer, drawn with identity transforms.
void DrawQuad(TEngine& e) {
  const LightVertex quad[6] = {{-1, -1, 0.5f, 0, 0, -1, 0, 1}, {-1, 1, 0.5f, 0, 0, -1, 0, 0},
                          {1, 1, 0.5f, 0, 0, -1, 1, 0},   {-1, -1, 0.5f, 0, 0, -1, 0, 1},
                          {1, 1, 0.5f, 0, 0, -1, 1, 0},   {1, -1, 0.5f, 0, 0, -1, 1, 1}};
  // With identity transforms the corners are already clip coordinates: -1 to 1 fills the view, and
  // z = 0.5 lies inside the depth range of 0 to 1.
  D3DMATRIX identity{};
  identity._11 = identity._22 = identity._33 = identity._44 = 1;
  for (auto t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) e.Device->SetTransform(t, &identity);
  e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  e.Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(e.Device->BeginScene(), D3D_OK);
  e.Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
  e.Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(LightVertex));
  e.Device->EndScene();
}

// The caller owns the bitmap and deletes it.
vcl::TBitmap* Filled(vcl::TColor colour) {
  auto* b = new vcl::TBitmap(8, 8);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(vcl::TRect(0, 0, 8, 8));
  return b;
}

class OlderTextureLightGl : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    ASSERT_TRUE(engine_->Init(panel_));
  }
  // Runs even when an assertion in SetUp fails, which is why engine_ is set before Init is
  // checked. window_ is a member and so outlives the engine drawing into it.
  void TearDown() override {
    engine_->Cleanup();
    delete engine_;
  }
  DWORD Centre() {
    const std::vector<DWORD> pixels = window_.ReadBackBuffer(Inner(engine_->Device));
    // For 96 x 64 pixels, size / 2 = 3072 is the start of row 32, and 48 more is the middle
    // column. The 48 is half the window's width and must change with it. The mask drops alpha.
    return pixels[pixels.size() / 2 + 48] & 0xFFFFFF;
  }
  GlWindow window_{96, 64};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(OlderTextureLightGl, AReplacedTextureChangesTheQuadThatKeepsItsIndex) {
  TEngine& e = *engine_;
  e.Device->SetRenderState(D3DRS_LIGHTING, 0);
  vcl::TBitmap* red = Filled(vcl::RGB(255, 0, 0));
  const int32_t index = e.CreateTextureFromBitmap(red, "quad", 0, 0, 0, 0);
  ASSERT_GE(index, 0);
  e.SetTexture(index);
  DrawQuad(e);
  // The back buffer has red in the high byte, the reverse of vcl::RGB, so red reads as 0xFF0000
  // here.
  EXPECT_EQ(Centre(), 0xFF0000u);
  vcl::TBitmap* blue = Filled(vcl::RGB(0, 0, 255));
  ASSERT_TRUE(e.ReplaceTextureFromBitmap(blue, "", int16_t(index), 0, 0));
  e.SetTexture(index);
  DrawQuad(e);
  EXPECT_EQ(Centre(), 0x0000FFu);
  window_.Save(window_.ReadBackBuffer(Inner(e.Device)), "d3d8_texture_replaced.png");
  delete red;
  delete blue;
}

TEST_F(OlderTextureLightGl, AFaceLitByLightZeroIsBrightOnlyOnTheLightsSide) {
  TEngine& e = *engine_;
  D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  e.Device->SetMaterial(&material);
  e.Device->SetTexture(0, nullptr);
  e.Device->SetRenderState(D3DRS_LIGHTING, 1);
  ASSERT_EQ(e.CreateLight("table"), 0);
  TD3DLight& light = *e.Lights[0];
  light.SetDiffuse({1, 1, 1, 1});
  light.SetAmbient({0, 0, 0, 0});
  light.SetSpecular({0, 0, 0, 0});
  light.Enable(true);
  // The quad's normal is (0, 0, -1), so light travelling along +z meets it head on and gives full
  // diffuse brightness.
  light.SetDirection({0, 0, 1});  // shining on the face's side
  light.Apply();
  DrawQuad(e);
  const DWORD lit = Centre();
  light.SetDirection({0, 0, -1});  // from behind it
  light.Apply();
  DrawQuad(e);
  const DWORD behind = Centre();
  EXPECT_GT(lit & 0xFF, 0xF0u);
  EXPECT_LT(behind & 0xFF, 0x40u) << "only the ambient light";
  light.Enable(false);
  // Pointing the light at the face again leaves the switch as the sole reason for a dark picture.
  light.SetDirection({0, 0, 1});
  light.Apply();
  DrawQuad(e);
  EXPECT_LT(Centre() & 0xFF, 0x40u) << "a light switched off lights nothing";
}

}  // namespace
}  // namespace korvane::d3d8
