// A Direct3D device on the null backend for the fuzz targets whose readers make device
// resources (meshes, effects): no display, every call recorded and forgotten.
#pragma once

#include "fuzz/fuzz_support.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/null_backend.h"

namespace korvane::fuzz {

inline d3d9::IDirect3DDevice9* NullDevice() {
  using namespace korvane::d3d9;
  static IDirect3DDevice9* device = [] {
    UseBackend(BackendKind::Null);
    ResetNullConfig();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    Check(d3d != nullptr, "no Direct3D object");
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 48;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* made = nullptr;
    Check(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                            D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &made) == D3D_OK,
          "no null device");
    return made;
  }();
  // The log of calls would grow with every input.
  NullLog().Clear();
  return device;
}

}  // namespace korvane::fuzz
