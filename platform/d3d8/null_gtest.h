// For test programs only (includes GoogleTest): the Direct3D 8 form of d3d9's NullDeviceTest, a
// fresh 64 x 48 null device for each test, with broken draw rules reported as failures.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d8/bridge.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3d9/null_gtest.h"

namespace korvane::d3d8 {

// Windowed presentation values for a null device with a back buffer of the given size and a
// D24S8 depth buffer.
inline D3DPRESENT_PARAMETERS NullPresentParams8(UINT width = 64, UINT height = 48) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  return p;
}

class NullDevice8Test : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBackend(BackendKind::Null);
    d3d9::ResetNullConfig();
    d3d9::FailTestsOnDrawViolations();
    Configure(d3d9::NullConfig());
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    params = NullPresentParams8();
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    d3d9::NullLog().Clear();
  }
  void TearDown() override {
    if (device) device->Release();
    if (d3d) d3d->Release();
    d3d9::ResetNullConfig();
  }
  virtual void Configure(d3d9::NullSettings&) {}

 public:
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

}  // namespace korvane::d3d8
