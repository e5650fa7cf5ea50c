// For test programs only (includes GoogleTest): a fixture with a fresh null device, and broken
// draw rules reported as failures of the running test.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/null_backend.h"

namespace korvane::d3d9 {

inline void FailTestsOnDrawViolations() {
  SetDrawViolationHandler([](const std::string& m) { ADD_FAILURE() << "draw check: " << m; });
}

// Windowed presentation parameters for a null device with a back buffer of the given size and
// a D24S8 depth buffer.
inline D3DPRESENT_PARAMETERS NullPresentParams(UINT width = 64, UINT height = 48) {
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  return p;
}

// A null device made fresh for each test, with default null settings (set `Configure` to change
// them before the device is made) and the log cleared after creation.
class NullDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBackend(BackendKind::Null);
    ResetNullConfig();
    FailTestsOnDrawViolations();
    Configure(NullConfig());
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    params = NullPresentParams();
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    NullLog().Clear();
  }
  void TearDown() override {
    if (device) device->Release();
    if (d3d) d3d->Release();
    ResetNullConfig();
  }
  virtual void Configure(NullSettings&) {}

 public:  // reachable from helpers and case tables of the tests
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

}  // namespace korvane::d3d9
