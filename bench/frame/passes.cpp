#include "bench/frame/passes.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/vcl/vcl.h"
#include "scene/md2_object.h"
#include "tools/cli/command_line.h"

namespace korvane::bench {

using namespace korvane::engine;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TPassFigures* gPasses = nullptr;
double gPassStart = 0;
unsigned long long gPassPrimitives = 0;

void OnePassDone(TFramePass pass) {
  FinishDevice(TheEngine->Device);
  const double now = Now();
  const unsigned long long drawn = PrimitivesDrawn(TheEngine->Device);
  const auto i = std::size_t(pass);
  gPasses->Ms[i] += now - gPassStart;
  gPasses->Triangles[i] += double(drawn - gPassPrimitives);
  gPasses->Seen[i] = true;
  gPassStart = now;
  gPassPrimitives = drawn;
}

// The back buffer before Present (multisampling off).
std::vector<uint32_t> gShot;
int gShotWidth = 0, gShotHeight = 0;

void ReadBackBuffer(TFramePass pass) {
  if (pass == TFramePass::Overlays) gShot = ReadBack(*TheEngine, gShotWidth, gShotHeight);
}

}  // namespace

TPassFigures MeasurePasses(TEngine& e, int frames) {
  for (int i = 0; i < 10; ++i) {
    vcl::Application->ProcessMessages();
    e.Render();
  }
  TPassFigures figures;
  gPasses = &figures;
  for (int i = 0; i < frames; ++i) {
    vcl::Application->ProcessMessages();
    FinishDevice(e.Device);
    gPassStart = Now();
    const double start = gPassStart;
    gPassPrimitives = PrimitivesDrawn(e.Device);
    e.OnFramePass = &OnePassDone;
    e.Render();
    e.OnFramePass = nullptr;
    figures.Whole += Now() - start;
  }
  gPasses = nullptr;
  for (std::size_t i = 0; i < std::size(figures.Ms); ++i) {
    figures.Ms[i] /= frames;
    figures.Triangles[i] /= frames;
  }
  figures.Whole /= frames;
  return figures;
}

void PrintPasses(const TPassFigures& f, int frames) {
  static const char* const kNames[] = {"mirror pass", "clear", "sky", "scene (opaque)",
                                       "shadow volumes", "shadow quad", "scene (transparent)",
                                       "mirror quad", "overlays", "present"};
  static_assert(std::size(kNames) == std::size_t(TFramePass::Count));
  std::printf("passes (diagnostic run, the device waited for after each; %d frames):\n", frames);
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (!f.Seen[i]) continue;
    std::printf("  %-20s %7.2f ms %9.0f triangles\n", kNames[i], f.Ms[i], f.Triangles[i]);
  }
  std::printf("  %-20s %7.2f ms (with the waits)\n", "whole frame", f.Whole);
}

std::vector<uint32_t> ReadBack(TEngine& e, int& width, int& height) {
  std::vector<uint32_t> pixels;
  IDirect3DDevice9* device = e.Device;
  IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return pixels;
  D3DSURFACE_DESC d{};
  back->GetDesc(&d);
  IDirect3DSurface9* copy = nullptr;
  if (!FAILED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM,
                                                  &copy, nullptr))) {
    D3DLOCKED_RECT lr{};
    if (!FAILED(device->GetRenderTargetData(back, copy)) &&
        !FAILED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      width = int(d.Width);
      height = int(d.Height);
      pixels.resize(std::size_t(d.Width) * d.Height);
      for (UINT y = 0; y < d.Height; ++y)
        for (UINT x = 0; x < d.Width; ++x)
          pixels[y * d.Width + x] =
              UnpackColor(d.Format, static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch) + x * 4);
      copy->UnlockRect();
    }
    copy->Release();
  }
  back->Release();
  return pixels;
}

bool SavePicture(const QImage& image, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  std::string error;
  if (!image.save(&buffer, "PNG")) error = "the picture could not be encoded";
  else if (cli::ReplaceFile(path, std::string_view(bytes.constData(), std::size_t(bytes.size())), error))
    return true;
  std::fprintf(stderr, "frame-bench: %s: %s\n", cli::Printable(path).c_str(), error.c_str());
  return false;
}

bool TakeShot(TEngine& e, const std::string& path) {
  gShot.clear();
  for (TD3DMD2* figure : e.MD2Objects)
    if (figure) figure->Frame = 12;
  e.OnFramePass = &ReadBackBuffer;
  e.Render();
  e.OnFramePass = nullptr;
  if (gShot.empty()) {
    std::fprintf(stderr, "frame-bench: the frame could not be read back\n");
    return false;
  }
  const QImage image(reinterpret_cast<const uchar*>(gShot.data()), gShotWidth, gShotHeight,
                     QImage::Format_RGB32);
  return SavePicture(image, path);
}

}  // namespace korvane::bench
