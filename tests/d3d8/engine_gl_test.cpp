// The older build's engine on the OpenGL device (needs the test display): the panel cleared to
// the background colour at initialisation, and a resized panel taken over through Resize.
#include <gtest/gtest.h>

#include "d3d8/engine.h"
#include "platform/d3d8/bridge.h"
#include "platform/vcl/dialogs.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

TEST(OlderEngineGl, PanelIsClearedToTheBackgroundAndFollowsAResize) {
  GlWindow window(96, 64);
  vcl::TPanel* panel = window.Open();
  TEngine::SetLogFileName("");
  auto* engine = new TEngine;
  engine->BackgroundColor = 0xFF3080C0;
  ASSERT_TRUE(engine->Init(panel));
  std::vector<DWORD> pixels = window.ReadBackBuffer(Inner(engine->Device));
  window.Save(pixels, "d3d8_engine_clear.png");
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x3080C0u);
  EXPECT_EQ(pixels[pixels.size() / 2] & 0xFFFFFF, 0x3080C0u);
  EXPECT_EQ(pixels.back() & 0xFFFFFF, 0x3080C0u);

  panel->SetBounds(0, 0, 120, 50);
  vcl::Application->ProcessMessages();
  ASSERT_EQ(engine->Resize(), D3D_OK);
  EXPECT_EQ(engine->PresentParams.BackBufferWidth, 120u);
  EXPECT_EQ(engine->PresentParams.BackBufferHeight, 50u);
  EXPECT_EQ(engine->DeviceObjectsValid, 1);
  ASSERT_EQ(engine->Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF40A020, 1.0f, 0), D3D_OK);
  d3d9::IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(Inner(engine->Device)->GetBackBuffer(0, 0, d3d9::D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  pixels = GlWindow::ReadSurface(Inner(engine->Device), back, 120, 50);
  back->Release();
  EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x40A020u);
  EXPECT_EQ(pixels.back() & 0xFFFFFF, 0x40A020u);
  engine->Cleanup();
  delete engine;
}

}  // namespace
}  // namespace korvane::d3d8
