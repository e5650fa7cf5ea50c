// An engine on the OpenGL device in a small window of its own, for the scene tests that look at
// what was drawn (they need the test display): the back buffer read back, the screen position
// of a world point, and pictures saved among the test artifacts.
#pragma once

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/vcl/vcl.h"

namespace korvane::engine {

class GlScene {
 public:
  static constexpr int kWidth = 160, kHeight = 120;

  // Call from SetUp, followed by ASSERT_TRUE(Engine().Initialized).
  void Start() {
    d3d9::UseBackend(d3d9::BackendKind::OpenGL);
    form_.SetBounds(0, 0, kWidth + 40, kHeight + 40);
    panel_ = new vcl::TPanel(&form_);
    panel_->SetParent(&form_);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetBounds(0, 0, kWidth, kHeight);
    form_.Show();
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(panel_);
  }
  ~GlScene() {
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    d3d9::UseBackend(d3d9::BackendKind::Default);
  }
  TEngine& Engine() { return *engine_; }

  std::vector<DWORD> ReadBackBuffer() {
    using namespace d3d9;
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

  // The pixel column and row that show world point p.
  void ToScreen(const D3DXVECTOR3& p, int& x, int& y) const {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, reinterpret_cast<const D3DXMATRIX*>(&engine_->View),
                       reinterpret_cast<const D3DXMATRIX*>(&engine_->Projection));
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &p, &m);
    x = int((ndc.x + 1) / 2 * kWidth);
    y = int((1 - ndc.y) / 2 * kHeight);
  }
  DWORD PixelAt(const std::vector<DWORD>& pixels, const D3DXVECTOR3& p) const {
    int x = 0, y = 0;
    ToScreen(p, x, y);
    return pixels[std::size_t(y) * kWidth + std::size_t(x)];
  }

  static void Save(const std::vector<DWORD>& pixels, const std::string& name) {
    const std::string dir = KORVANE_ARTIFACTS;
    std::filesystem::create_directories(dir);
    QImage image(reinterpret_cast<const uchar*>(pixels.data()), kWidth, kHeight, QImage::Format_RGB32);
    image.save(QString::fromStdString(dir + "/" + name));
  }

 private:
  vcl::TForm form_{nullptr};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

inline int Brightness(DWORD c) { return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF); }

}  // namespace korvane::engine
