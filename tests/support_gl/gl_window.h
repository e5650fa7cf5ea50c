// A small window on the OpenGL device for the tests that look at what was drawn (they need the
// test display): a form with a panel of the given size as the device window, a plain device on
// it when a test draws without the engine, the back buffer read back and pictures saved among
// the test artifacts.
#pragma once

#include <QImage>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"

namespace korvane {

class GlWindow {
 public:
  GlWindow(int width, int height) : width_(width), height_(height) {}
  ~GlWindow() { Close(); }
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  vcl::TPanel* Panel() const { return panel_; }

  // Chooses the OpenGL device and shows the form; the panel is where the device draws.
  vcl::TPanel* Open() {
    d3d9::UseBackend(d3d9::BackendKind::OpenGL);
    form_.SetBounds(0, 0, width_ + 40, height_ + 40);
    panel_ = new vcl::TPanel(&form_);
    panel_->SetParent(&form_);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetBounds(0, 0, width_, height_);
    form_.Show();
    return panel_;
  }

  // The device the tests draw on, in `window`: windowed, X8R8G8B8, 24-bit depth with stencil,
  // presenting at once; the back buffer takes the window's size.
  static d3d9::D3DPRESENT_PARAMETERS PresentParameters(d3d9::HWND window) {
    using namespace d3d9;
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp.hDeviceWindow = window;
    return pp;
  }

  // Opens the window and makes a device on it with PresentParameters. Null (with a failed
  // expectation) when there is none; released with the window.
  d3d9::IDirect3DDevice9* OpenDevice() {
    using namespace d3d9;
    Open();
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    EXPECT_NE(d3d_, nullptr);
    if (!d3d_) return nullptr;
    D3DPRESENT_PARAMETERS pp = PresentParameters(panel_->Handle());
    EXPECT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel_->Handle(),
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_),
              D3D_OK);
    return device_;
  }

  // Releases the device made by OpenDevice and goes back to the default device kind.
  void Close() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    device_ = nullptr;
    d3d_ = nullptr;
    if (panel_) d3d9::UseBackend(d3d9::BackendKind::Default);
  }

  // The back buffer's pixels as 0xAARRGGBB, rows top-down; it has the window's size.
  std::vector<d3d9::DWORD> ReadBackBuffer(d3d9::IDirect3DDevice9* device) const {
    using namespace d3d9;
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return std::vector<DWORD>(std::size_t(width_) * std::size_t(height_));
    D3DSURFACE_DESC d{};
    back->GetDesc(&d);
    EXPECT_EQ(d.Width, UINT(width_));
    EXPECT_EQ(d.Height, UINT(height_));
    std::vector<DWORD> pixels = ReadSurface(device, back, width_, height_);
    back->Release();
    return pixels;
  }

  // Saves pixels of the window's size as artifacts/<name>, enlarged `zoom` times.
  void Save(const std::vector<d3d9::DWORD>& pixels, const std::string& name, int zoom = 1) const {
    SavePixels(pixels, width_, height_, name, zoom);
  }

  // A render target's pixels (a back buffer, a texture level) as 0xAARRGGBB, rows top-down, in a
  // picture of width x height (parts of the surface outside it are left out, missing parts 0).
  static std::vector<d3d9::DWORD> ReadSurface(d3d9::IDirect3DDevice9* device,
                                              d3d9::IDirect3DSurface9* surface, int width,
                                              int height) {
    using namespace d3d9;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC d{};
    surface->GetDesc(&d);
    device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    EXPECT_EQ(device->GetRenderTargetData(surface, copy), D3D_OK);
    std::vector<DWORD> pixels(std::size_t(width) * std::size_t(height));
    D3DLOCKED_RECT lr{};
    copy->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < std::min(d.Height, UINT(height)); ++y)
      for (UINT x = 0; x < std::min(d.Width, UINT(width)); ++x)
        pixels[y * UINT(width) + x] =
            UnpackColor(d.Format, static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch) + x * 4);
    copy->UnlockRect();
    copy->Release();
    return pixels;
  }

  // Saves a width x height picture as artifacts/<name>, enlarged `zoom` times.
  static void SavePixels(const std::vector<d3d9::DWORD>& pixels, int width, int height,
                         const std::string& name, int zoom = 1) {
    const std::string dir = KORVANE_ARTIFACTS;
    std::filesystem::create_directories(dir);
    QImage image(reinterpret_cast<const uchar*>(pixels.data()), width, height, QImage::Format_RGB32);
    if (zoom > 1) image = image.scaled(width * zoom, height * zoom);
    image.save(QString::fromStdString(dir + "/" + name));
  }

 private:
  int width_, height_;
  vcl::TForm form_{nullptr};
  vcl::TPanel* panel_ = nullptr;
  d3d9::IDirect3D9* d3d_ = nullptr;
  d3d9::IDirect3DDevice9* device_ = nullptr;
};

}  // namespace korvane
