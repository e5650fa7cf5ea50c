/*
 * Breaks one rendered frame of the table scene into its parts and measures each, or saves the
 * frame as a picture. Both jobs hang a plain function on the engine's OnFramePass, call Render and
 * take the function off again; the function finds its device and results in the globals here,
 * which must be set before Render. Timing and sample counting use separate renders, so the
 * counting adds nothing to the times. The globals hold one job at a time, so the two entry points
 * must not overlap.
 */
#include "bench/table/passes.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "d3d8/md2_object.h"
#include "d3d8/xobject.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

namespace korvane::bench {

namespace {

using d3d8::TFramePass;
constexpr std::size_t kParts = std::size_t(TFramePass::Count);

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ms and Triangles are sums over the timed frames, divided by their number when printed; Samples
// holds a single frame's count. Seen tells a part that never ran, which gets no line, from one
// that cost nothing.
struct TFigures {
  double Ms[kParts]{}, Triangles[kParts]{};
  unsigned long long Samples[kParts]{};
  bool Seen[kParts]{};
};

// Points at a local of PrintTablePasses, so it is valid only during that call.
TFigures* gFigures = nullptr;
d3d9::IDirect3DDevice9* gDevice = nullptr;
double gStart = 0;
unsigned long long gPrimitives = 0, gSamples = 0;

// Charges everything since the previous mark to this part: with 1000 primitives at the last mark
// and 1600 now, the part gets 600. The wait comes before the clock is read, otherwise work still
// queued would be billed to a later part.
void TimeOnePart(TFramePass pass) {
  d3d9::FinishDevice(gDevice);
  const double now = Now();
  const unsigned long long drawn = d3d9::PrimitivesDrawn(gDevice);
  const auto i = std::size_t(pass);
  gFigures->Ms[i] += now - gStart;
  gFigures->Triangles[i] += double(drawn - gPrimitives);
  gFigures->Seen[i] = true;
  gStart = now;
  gPrimitives = drawn;
}

void CountOnePart(TFramePass pass) {
  const unsigned long long samples = d3d9::SamplesPassed(gDevice);
  gFigures->Samples[std::size_t(pass)] = samples - gSamples;
  gSamples = samples;
}

// The back buffer read before Present (0xAARRGGBB rows top-down).
std::vector<uint32_t> gShot;
int gShotWidth = 0, gShotHeight = 0;

void ReadBackBuffer(TFramePass pass) {
  using namespace d3d9;
  // By the overlays the picture is whole, and Present comes only with the next Render.
  if (pass != TFramePass::Overlays) return;
  d3d9::IDirect3DSurface9* back = nullptr;
  if (FAILED(gDevice->GetBackBuffer(0, 0, d3d9::D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
  d3d9::D3DSURFACE_DESC d{};
  back->GetDesc(&d);
  d3d9::IDirect3DSurface9* copy = nullptr;
  // The pixels are locked in a system memory copy, since a render target in general cannot be
  // locked directly.
  if (SUCCEEDED(gDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, d3d9::D3DPOOL_SYSTEMMEM, &copy,
                                                     nullptr))) {
    d3d9::D3DLOCKED_RECT lr{};
    if (SUCCEEDED(gDevice->GetRenderTargetData(back, copy)) &&
        SUCCEEDED(copy->LockRect(&lr, nullptr, d3d9::D3DLOCK_READONLY))) {
      gShotWidth = int(d.Width);
      gShotHeight = int(d.Height);
      gShot.resize(std::size_t(d.Width) * d.Height);
      // Source rows are Pitch bytes apart, which may exceed the width times 4, while gShot is
      // packed: at width 800, pixel (5, 2) lands at 1605.
      for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x)
          gShot[y * d.Width + x] =
              d3d9::UnpackColor(d.Format, static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch) + x * 4);
      copy->UnlockRect();
    }
    copy->Release();
  }
  back->Release();
}

}  // namespace

// frames must be above zero, as the means divide by it.
void PrintTablePasses(d3d8::TEngine& engine, const char* name, int frames) {
  for (int i = 0; i < 10; ++i) {
    vcl::Application->ProcessMessages();
    engine.Render();
  }
  TFigures figures;
  gFigures = &figures;
  gDevice = d3d8::Inner(engine.Device);
  double whole = 0;
  for (int i = 0; i < frames; ++i) {
    vcl::Application->ProcessMessages();
    // Empties the device's queue so that earlier work is not timed as this frame's.
    d3d9::FinishDevice(gDevice);
    gStart = Now();
    const double start = gStart;
    gPrimitives = d3d9::PrimitivesDrawn(gDevice);
    engine.OnFramePass = &TimeOnePart;
    engine.Render();  // presents the previous frame, then draws this one's parts
    engine.OnFramePass = nullptr;
    whole += Now() - start;
  }
  vcl::Application->ProcessMessages();
  d3d9::CountSamples(gDevice, true);
  // The counter runs on, so its present value is the base for the first part's difference.
  gSamples = d3d9::SamplesPassed(gDevice);
  engine.OnFramePass = &CountOnePart;
  engine.Render();
  engine.OnFramePass = nullptr;
  d3d9::CountSamples(gDevice, false);
  gFigures = nullptr;

  // Must stay in the order of TFramePass: the assertion below checks only the count.
  static const char* const kNames[] = {"mirror pass",    "clear",       "scene (opaque)",
                                       "shadow volumes", "shadow quad", "scene (transparent)",
                                       "mirror quad",    "overlays"};
  static_assert(std::size(kNames) == kParts);
  std::printf("table-bench passes case=%s (the device waited for after each part; %d frames)\n", name, frames);
  for (std::size_t i = 0; i < kParts; ++i) {
    if (!figures.Seen[i]) continue;
    std::printf("  %-20s %8.2f ms %9.0f triangles %10llu samples\n", kNames[i], figures.Ms[i] / frames,
                figures.Triangles[i] / frames, figures.Samples[i]);
  }
  std::printf("  %-20s %8.2f ms (with the waits; the part before the mirror pass is Present)\n", "whole frame",
              whole / frames);
  long casters = 0, triangles = 0;
  // Volumes of 36 and 0 vertices make 12 triangles and one caster; an object whose volumes are all
  // empty is no caster.
  const auto count = [&](const auto& volumes) {
    long own = 0;
    for (const auto& volume : volumes) own += volume->VertexCount / 3;
    casters += own > 0;
    triangles += own;
  };
  for (const d3d8::TD3DObject* object : engine.Objects)
    if (object && object->GetVisible() && object->CastShadow) count(object->ShadowVolumes);
  for (const d3d8::TD3DMD2File* object : engine.MD2Objects)
    if (object && object->GetVisible()) count(object->ShadowVolumes);
  if (engine.ShadowsOn)
    std::printf("  shadow volumes: %ld triangles of %ld casters, floor %s\n", triangles, casters,
                engine.ShadowFloorKnown ? std::to_string(engine.ShadowFloor).c_str() : "none");
  std::fflush(stdout);
}

bool TakeTableShot(d3d8::TEngine& engine, const std::string& path) {
  // An empty gShot afterwards means the read failed, so an earlier picture must not linger.
  gShot.clear();
  gDevice = d3d8::Inner(engine.Device);
  vcl::Application->ProcessMessages();
  engine.OnFramePass = &ReadBackBuffer;
  engine.Render();
  engine.OnFramePass = nullptr;
  if (gShot.empty()) {
    std::fprintf(stderr, "table-bench: the frame could not be read back\n");
    return false;
  }
  // The image borrows gShot's memory, which must stay unchanged until the save is done.
  const QImage image(reinterpret_cast<const uchar*>(gShot.data()), gShotWidth, gShotHeight, QImage::Format_RGB32);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  std::string error;
  if (!image.save(&buffer, "PNG")) error = "the picture could not be encoded";
  else if (cli::ReplaceFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), error))
    return true;
  std::fprintf(stderr, "table-bench: %s: %s\n", cli::Printable(path).c_str(), error.c_str());
  return false;
}

}  // namespace korvane::bench
