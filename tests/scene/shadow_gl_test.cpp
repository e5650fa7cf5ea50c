// Stencil shadows drawn by the OpenGL device (needs the test display): a box above a floor under
// a point light darkens the floor where its shadow falls, with and without two-sided stencil.
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/vcl/vcl.h"
#include "scene/light.h"
#include "scene/simple_obj.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

constexpr int kWidth = 160, kHeight = 120;

class ShadowOnScreen : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    UseBackend(BackendKind::OpenGL);
    form_.SetBounds(0, 0, kWidth + 40, kHeight + 40);
    panel_ = new vcl::TPanel(&form_);
    panel_->SetParent(&form_);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetBounds(0, 0, kWidth, kHeight);
    form_.Show();
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(panel_);
    ASSERT_TRUE(engine_->Initialized);
    ASSERT_GT(engine_->StencilBits, 0);
  }
  void TearDown() override {
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    UseBackend(BackendKind::Default);
  }

  std::vector<DWORD> ReadBackBuffer() {
    IDirect3DDevice9* device = engine_->Device;
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    EXPECT_EQ(d.Width, UINT(kWidth));
    device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    EXPECT_EQ(device->GetRenderTargetData(back, copy), D3D_OK);
    std::vector<DWORD> pixels(std::size_t(d.Width) * d.Height);
    D3DLOCKED_RECT lr{};
    copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x)
        pixels[y * d.Width + x] = UnpackColor(d.Format, static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * 4);
    copy->UnlockRect();
    copy->Release();
    back->Release();
    return pixels;
  }

  // The back-buffer pixel that shows world point p.
  void ToScreen(const D3DXVECTOR3& p, int& x, int& y) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, reinterpret_cast<const D3DXMATRIX*>(&engine_->View),
                       reinterpret_cast<const D3DXMATRIX*>(&engine_->Projection));
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    x = int((ndc.x + 1) / 2 * kWidth);
    y = int((1 - ndc.y) / 2 * kHeight);
  }

  vcl::TForm form_{nullptr};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

int Channel(DWORD c, int shift) { return int((c >> shift) & 0xFF); }

TEST_P(ShadowOnScreen, FloorUnderTheShadowIsDarkenedByTheQuadAlpha) {
  const bool twoSided = GetParam();
  if (!twoSided) engine_->DeviceCaps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  TEngine& e = *engine_;
  e.CreateBox(D3DVECTOR{0, -0.5f, 0}, D3DVECTOR{}, D3DVECTOR{20, 1, 20}, int32_t(0xFFC0C0C0), true);
  e.Boxes[0]->CastShadow = false;
  e.CreateBox(D3DVECTOR{0, 2, 0}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, int32_t(0xFFC04040), true);
  TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
  lamp.Light.Attenuation0 = 1;
  lamp.SetPosition(D3DVECTOR{4, 8, 0});
  lamp.Apply();
  e.ShadowsOn = true;
  e.SetCameraEyeRotation(D3DVECTOR{0, 12, 0}, D3DVECTOR{float(M_PI / 2), 0, 0});
  ASSERT_EQ(e.Render(), D3D_OK);
  const std::vector<DWORD> pixels = ReadBackBuffer();

  const std::string dir = KORVANE_ARTIFACTS;
  std::filesystem::create_directories(dir);
  QImage image(reinterpret_cast<const uchar*>(pixels.data()), kWidth, kHeight, QImage::Format_RGB32);
  image.save(QString::fromStdString(dir + (twoSided ? "/shadow_two_sided.png" : "/shadow_one_sided.png")));

  // The box at x = 0 throws its shadow toward -x (about -2.1 .. -0.6); +1.5 is lit floor.
  int sx = 0, sy = 0, lx = 0, ly = 0;
  ToScreen(D3DXVECTOR3(-1.4f, 0, 0), sx, sy);
  ToScreen(D3DXVECTOR3(1.5f, 0, 0), lx, ly);
  const DWORD shadow = pixels[std::size_t(sy) * kWidth + sx];
  const DWORD lit = pixels[std::size_t(ly) * kWidth + lx];
  for (int shift : {0, 8, 16}) {
    SCOPED_TRACE(shift);
    EXPECT_GT(Channel(lit, shift), 60);
    EXPECT_NEAR(Channel(shadow, shift), Channel(lit, shift) * 155 / 255, 3);
  }
  // Far from the shadow the floor keeps its colour.
  int fx = 0, fy = 0;
  ToScreen(D3DXVECTOR3(-1.4f, 0, 1.3f), fx, fy);
  EXPECT_EQ(pixels[std::size_t(fy) * kWidth + fx] & 0xFFFFFF, lit & 0xFFFFFF);
}

INSTANTIATE_TEST_SUITE_P(Stencil, ShadowOnScreen, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TwoSided" : "OneSided"; });

}  // namespace
}  // namespace korvane::engine
