// Boxes drawn with the three lighting effects by the OpenGL device (needs the test display). A
// box's vertices carry no normals, so the effects light it by its faces' own normals: the face
// toward the light is brighter than a face the light only grazes. Pictures are saved.
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/vcl/vcl.h"
#include "scene/simple_obj.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

constexpr int kWidth = 160, kHeight = 120;

struct EffectCase {
  uint8_t kind;
  const char* technique;
};

class BoxEffectOnScreen : public ::testing::TestWithParam<EffectCase> {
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
  DWORD PixelAt(const std::vector<DWORD>& pixels, const D3DXVECTOR3& p) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, reinterpret_cast<const D3DXMATRIX*>(&engine_->View),
                       reinterpret_cast<const D3DXMATRIX*>(&engine_->Projection));
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    const int x = int((ndc.x + 1) / 2 * kWidth), y = int((1 - ndc.y) / 2 * kHeight);
    return pixels[std::size_t(y) * kWidth + std::size_t(x)];
  }

  vcl::TForm form_{nullptr};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

int Brightness(DWORD c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

TEST_P(BoxEffectOnScreen, FaceTowardTheLightIsBrighter) {
  TEngine& e = *engine_;
  ASSERT_GE(e.GetShaderVersion(false), 2.0f);
  e.BackgroundColor = 0xFF000000;
  e.Device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
  const int32_t i = e.CreateBox(D3DVECTOR{0, 0, 0}, D3DVECTOR{}, D3DVECTOR{2, 2, 2}, int32_t(0xFFC0C0C0), true);
  TSObjCube& box = *e.Boxes[std::size_t(i)];
  ASSERT_TRUE(box.AddEffect(GetParam().kind, GetParam().technique));
  TLightSource lamp{};
  lamp.Position = {6, 0.5f, -0.5f};  // right of the box, level with it
  lamp.Diffuse = lamp.Specular = {1, 1, 1, 1};
  lamp.Ambient = {0, 0, 0, 1};
  lamp.On = 1;
  e.LightSources = {lamp};
  const D3DXVECTOR3 centre(0, 0, 0);
  e.SetCameraMode(1, &centre, -1, KindNone);
  e.SetCameraEye(D3DXVECTOR3(4, 5, -7));
  e.CameraOrbitCommand(0);
  ASSERT_EQ(e.Render(), D3D_OK);
  const std::vector<DWORD> pixels = ReadBackBuffer();

  const std::string dir = KORVANE_ARTIFACTS;
  std::filesystem::create_directories(dir);
  QImage image(reinterpret_cast<const uchar*>(pixels.data()), kWidth, kHeight, QImage::Format_RGB32);
  image.save(QString::fromStdString(dir + "/box_effect_" + GetParam().technique + ".png"));

  const DWORD right = PixelAt(pixels, D3DXVECTOR3(1, 0, 0));   // faces the light
  const DWORD front = PixelAt(pixels, D3DXVECTOR3(0, 0, -1));  // the light grazes it
  const DWORD top = PixelAt(pixels, D3DXVECTOR3(0, 1, 0));
  EXPECT_GT(Brightness(right), Brightness(front) + 60) << std::hex << right << " " << front;
  // Every visible face is drawn (ambient at least), none black from a missing normal.
  for (DWORD c : {right, front, top}) EXPECT_GT(Brightness(c), 3 * 0x18) << std::hex << c;
}

INSTANTIATE_TEST_SUITE_P(Effects, BoxEffectOnScreen,
                         ::testing::Values(EffectCase{2, "PerPixelPointLighting"},
                                           EffectCase{3, "NormalMappingPointLighting"},
                                           EffectCase{4, "ParallaxNormalMappingPointLighting"}),
                         [](const auto& info) { return std::string(info.param.technique); });

}  // namespace
}  // namespace korvane::engine
