// Effect files: read, checked and compiled on the null device (shared declarations, shaders,
// samplers, techniques and passes with their states); a good one has its first technique's
// passes run.
#include <cstdint>

#include "fuzz/null_device.h"
#include "platform/d3dx9/d3dx9effect.h"

using namespace korvane::d3d9;
using namespace korvane::d3dx9;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return -1;
  ID3DXEffect* effect = nullptr;
  ID3DXBuffer* errors = nullptr;
  if (D3DXCreateEffect(korvane::fuzz::NullDevice(), data, UINT(size), nullptr, nullptr, 0, nullptr, &effect,
                       &errors) == D3D_OK) {
    UINT passes = 0;
    if (SUCCEEDED(effect->Begin(&passes, 0))) {
      for (UINT p = 0; p < passes && p < 8; ++p)
        if (SUCCEEDED(effect->BeginPass(p))) effect->EndPass();
      effect->End();
    }
    effect->Release();
  }
  if (errors) errors->Release();
  return 0;
}
