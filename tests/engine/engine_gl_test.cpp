// The engine on a panel with the OpenGL device (needs the test display): frames clear to the
// background colour, a resized panel resizes the back buffer, keys on the GL window reach the
// engine's key states, multisampling smooths the edges.
#include <QImage>
#include <QTest>
#include <QWindow>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/vcl/vcl.h"
#include "scene/simple_obj.h"
#include "tests/support/wait.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

class EngineOnPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBackend(BackendKind::OpenGL);
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    form_.SetBounds(0, 0, 240, 200);
    panel_ = new vcl::TPanel(&form_);
    panel_->SetParent(&form_);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetBounds(0, 0, 96, 64);
    form_.Show();
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(panel_);
    ASSERT_TRUE(engine_->Initialized);
  }
  void TearDown() override {
    if (engine_) engine_->Cleanup();
    delete engine_;
    UseBackend(BackendKind::Default);
  }

  // The back buffer's size and its pixels as 0xAARRGGBB.
  std::vector<DWORD> ReadBackBuffer(UINT& width, UINT& height) {
    IDirect3DDevice9* device = engine_->Device;
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return {};
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    width = d.Width;
    height = d.Height;
    std::vector<DWORD> pixels = GlWindow::ReadSurface(device, back, int(d.Width), int(d.Height));
    back->Release();
    return pixels;
  }

  vcl::TForm form_{nullptr};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(EngineOnPanel, FramesClearToTheBackgroundColour) {
  engine_->BackgroundColor = 0xFF3366CC;
  EXPECT_EQ(engine_->Render(), D3D_OK);
  UINT w = 0, h = 0;
  const std::vector<DWORD> pixels = ReadBackBuffer(w, h);
  EXPECT_EQ(w, 96u);
  EXPECT_EQ(h, 64u);
  QImage(reinterpret_cast<const uchar*>(pixels.data()), int(w), int(h), QImage::Format_ARGB32)
      .save(KORVANE_ARTIFACTS "/engine_background.png");
  EXPECT_EQ(pixels[0] | 0xFF000000u, 0xFF3366CCu);
  EXPECT_EQ(pixels[pixels.size() / 2 + 10] | 0xFF000000u, 0xFF3366CCu);
}

TEST_F(EngineOnPanel, ResizedPanelResizesTheBackBuffer) {
  panel_->SetBounds(0, 0, 160, 120);
  EXPECT_EQ(engine_->Resize(), D3D_OK);
  EXPECT_TRUE(engine_->DeviceObjectsValid);
  engine_->BackgroundColor = 0xFF10E020;
  engine_->Render();
  UINT w = 0, h = 0;
  const std::vector<DWORD> pixels = ReadBackBuffer(w, h);
  EXPECT_EQ(w, 160u);
  EXPECT_EQ(h, 120u);
  EXPECT_EQ(pixels.back() | 0xFF000000u, 0xFF10E020u);
}

TEST_F(EngineOnPanel, KeysOnTheDeviceWindowReachTheKeyStates) {
  QWindow* window = panel_->HostedWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, korvane::test::WaitBoundMs()));
  QTest::keyPress(window, Qt::Key_Up);
  EXPECT_EQ(KeyStates[0], 1);
  QTest::keyRelease(window, Qt::Key_Up);
  EXPECT_EQ(KeyStates[0], 0);
  QTest::keyPress(window, Qt::Key_PageDown);
  EXPECT_EQ(KeyStates[7], 1);
  QTest::keyRelease(window, Qt::Key_PageDown);
}

// The engine asks for multisampling where the device has it, and the picture shows it: a tilted
// white box on black has grey pixels along its edges while multisampling is on, none while it is
// switched off.
TEST_F(EngineOnPanel, MultisamplingSmoothsTheEdges) {
  if (engine_->PresentParams.MultiSampleType == D3DMULTISAMPLE_NONE)
    GTEST_SKIP() << "no multisampling here";
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(engine_->Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  EXPECT_GE(int(desc.MultiSampleType), int(engine_->PresentParams.MultiSampleType));

  engine_->BackgroundColor = 0xFF000000;
  const int32_t box = engine_->CreateBox(D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0.5f},
                                         D3DVECTOR{2, 2, 2}, int32_t(0xFFFFFFFF), true);
  ASSERT_GE(box, 0);
  engine_->Boxes[std::size_t(box)]->Lighting = false;
  const D3DXVECTOR3 centre(0, 0, 0);
  engine_->SetCameraMode(1, &centre, -1, KindNone);
  engine_->SetCameraEye(D3DXVECTOR3(0, 0, -9));
  engine_->CameraOrbitCommand(0);
  auto greyPixels = [&](const char* name) {
    EXPECT_EQ(engine_->Render(), D3D_OK);
    UINT w = 0, h = 0;
    const std::vector<DWORD> pixels = ReadBackBuffer(w, h);
    GlWindow::SavePixels(pixels, int(w), int(h), name, 4);
    int grey = 0;
    for (DWORD c : pixels) grey += (c & 0xFF) > 20 && (c & 0xFF) < 235;
    return grey;
  };
  EXPECT_GT(greyPixels("engine_multisampling_on.png"), 40);
  engine_->SetMultisampling(false);
  EXPECT_EQ(greyPixels("engine_multisampling_off.png"), 0);
}

}  // namespace
}  // namespace korvane::engine
