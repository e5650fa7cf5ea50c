// Without a display (the offscreen platform of the plain widget tests) the OpenGL device cannot be
// made: CreateDevice fails cleanly and the adapter still answers, so the program can fall back.
#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"

namespace korvane::d3d9 {

TEST(GlDeviceWithoutDisplay, CreateDeviceFailsAndNothingIsLeftBehind) {
  UseBackend(BackendKind::OpenGL);
  vcl::TForm form(nullptr);
  auto* panel = new vcl::TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 64, 48);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DADAPTER_IDENTIFIER9 id;
  EXPECT_EQ(d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id), D3D_OK);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = panel->Handle();
  IDirect3DDevice9* dev = nullptr;
  EXPECT_TRUE(FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel->Handle(),
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)));
  EXPECT_EQ(dev, nullptr);
  EXPECT_EQ(panel->HostedWindow(), nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  UseBackend(BackendKind::Default);
}

}  // namespace korvane::d3d9
