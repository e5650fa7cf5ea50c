// The null backend: draws nothing, needs no display, and records every device call into one
// process-wide log (NullLog) for tests. Its adapter answers (caps, formats, modes), resource
// failures and device loss are set through NullConfig and LoseNullDevice. See README.md.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/backend.h"
#include "platform/d3d9/call_log.h"

namespace korvane::d3d9 {

constexpr DWORD PoolBit(D3DPOOL pool) { return 1u << DWORD(pool); }

// What the null adapter answers. Read whenever asked, so a test sets it before creating the
// Direct3D object or the device (caps are copied into a device when it is created).
struct NullSettings {
  // The desktop mode (GetAdapterDisplayMode) and the modes listed for its format.
  D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;
  bool displayModeFails = false;
  // Depth-stencil formats the device accepts (CheckDeviceFormat, CheckDepthStencilMatch).
  std::vector<D3DFORMAT> depthFormats{D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16, D3DFMT_D32};
  // Multisample types supported besides NONE.
  std::vector<D3DMULTISAMPLE_TYPE> multisampleTypes;
  // The device caps: shader versions 0 (effects stay off), 4096 textures, every texture
  // operation, two-sided stencil, MaxVertexBlendMatrixIndex 0 ... Edit fields freely.
  D3DCAPS9 caps{};
  // D3DCREATE_*_VERTEXPROCESSING flags with which CreateDevice fails (D3DERR_NOTAVAILABLE).
  DWORD failingVertexProcessing = 0;
  // PoolBit(pool) of the pools whose resource creations fail (D3DERR_OUTOFVIDEOMEMORY).
  DWORD failingPools = 0;
  // SetRenderTarget / SetDepthStencilSurface fail (D3DERR_INVALIDCALL) while set.
  bool failRenderTargetBinding = false;
  bool failDepthStencilBinding = false;
  // Client size taken for a 0 x 0 windowed back buffer when the window is unknown.
  UINT windowWidth = 640, windowHeight = 480;
  // The Direct3D 8 device's DeleteStateBlock fails (D3DERR_INVALIDCALL, the block kept) while set.
  bool failStateBlockDeletion = false;

  NullSettings();
  void SetShaderVersion(unsigned major, unsigned minor);
};

NullSettings& NullConfig();
// Back to the defaults, with the log cleared, no device loss and the violation handler reset.
void ResetNullConfig();

// The log every null device records into.
CallLog& NullLog();

// Simulated device loss: from now on Present fails with D3DERR_DEVICELOST; TestCooperativeLevel
// answers D3DERR_DEVICELOST `lostAnswers` times, then D3DERR_DEVICENOTRESET; Reset fails with
// D3DERR_DEVICELOST until then and afterwards succeeds (when the Reset rule holds).
void LoseNullDevice(UINT lostAnswers = 1);

// A broken draw rule is recorded in the log (the draw's entry and Violations()), the draw
// answers D3DERR_INVALIDCALL, and the handler is called with the message. The default handler
// prints it to standard error; null_gtest.h turns it into a test failure.
void SetDrawViolationHandler(std::function<void(const std::string&)> handler);

// While alive, draw violations are collected here instead of going to the handler (for tests
// that provoke them on purpose).
class DrawViolationCapture {
 public:
  DrawViolationCapture();
  ~DrawViolationCapture();
  DrawViolationCapture(const DrawViolationCapture&) = delete;
  DrawViolationCapture& operator=(const DrawViolationCapture&) = delete;
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
  std::function<void(const std::string&)> previous_;
};

// The message of the first Direct3D draw rule the call breaks with this state, or empty.
std::string CheckDraw(const DrawCall& call, const DeviceState& state);

std::unique_ptr<Backend> MakeNullBackend();

}  // namespace korvane::d3d9
