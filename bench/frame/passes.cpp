/*
 * Splits a rendered frame into its parts through the engine's OnFramePass callback and reports
 * what each part costs. MeasurePasses installs one callback for the timed frames and another for a
 * single counting frame; both write through file-level state into the figures it returns, which
 * PrintPasses then lays out. TakeShot uses the same hook to copy the back buffer while the frame
 * is still being drawn, and hands the pixels to SavePicture. Since callbacks and callers share
 * globals, only one measurement or shot can run at a time.
 */
#include "bench/frame/passes.h"

#include <chrono>
#include <cstdio>
#include <iterator>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "platform/vcl/vcl.h"
#include "scene/env_mirror.h"
#include "scene/md2_object.h"
#include "tools/cli/command_line.h"

namespace korvane::bench {

using namespace korvane::engine;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Points at the local figures of MeasurePasses and is null outside it. The callbacks use it
// unchecked, so it must be set before either is installed.
TPassFigures* gPasses = nullptr;
double gPassStart = 0;
unsigned long long gPassPrimitives = 0;

// Charges everything since the previous call to the part that has just ended, then moves the marks
// forward for the next one. With the primitive counter at 5,000 at the last mark and 6,200 now,
// this part gains 1,200 triangles.
void OnePassDone(TFramePass pass) {
  // The device works behind the CPU, so the clock is read only after the queued drawing is
  // finished; otherwise its time would fall to a later part.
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

// The counting frame: the samples of each part, and the pixels the opaque scene and the mirror
// pass cover. The opaque scene's are those it changed (the back buffer read before and after it),
// the mirror pass's those of its target not left in the clear's colour.
std::vector<uint32_t> gBeforeOpaque;
unsigned long long gSamples = 0;

void CountOnePass(TFramePass pass) {
  TEngine& e = *TheEngine;
  gPasses->Samples[std::size_t(pass)] = SamplesPassed(e.Device) - gSamples;
  int width = 0, height = 0;
  // If both parts are reported, the later reading replaces the earlier, so the comparison starts
  // from what stood just before the opaque scene.
  if (pass == TFramePass::Clear || pass == TFramePass::Sky) {
    gBeforeOpaque = ReadBack(e, width, height);
  } else if (pass == TFramePass::Opaque) {
    const std::vector<uint32_t> after = ReadBack(e, width, height);
    // A failed or mismatched reading leaves the count at -1, and PrintPasses then leaves out the
    // overdraw line.
    if (!after.empty() && after.size() == gBeforeOpaque.size()) {
      gPasses->OpaquePixels = 0;
      for (std::size_t i = 0; i < after.size(); ++i) gPasses->OpaquePixels += after[i] != gBeforeOpaque[i];
    }
  } else if (pass == TFramePass::Mirror && e.Mirror && e.Mirror->TargetSurface) {
    const std::vector<uint32_t> target = ReadSurface(e.Device, e.Mirror->TargetSurface, width, height);
    if (!target.empty()) {
      gPasses->MirrorPixels = 0;
      // The mask drops the alpha byte, so only colour decides whether a pixel was covered.
      for (uint32_t p : target) gPasses->MirrorPixels += (p & 0xFFFFFF) != (uint32_t(e.BackgroundColor) & 0xFFFFFF);
    }
  }
  // Read again after the copies above, so that the next part's difference starts from here.
  gSamples = SamplesPassed(e.Device);
}

void ReadBackBuffer(TFramePass pass) {
  if (pass == TFramePass::Overlays) gShot = ReadBack(*TheEngine, gShotWidth, gShotHeight);
}

}  // namespace

// Sums times and triangles over the timed frames and divides at the end, so frames must be at
// least 1. A part taking 3 ms and 5 ms in two frames yields 4 ms.
TPassFigures MeasurePasses(TEngine& e, int frames) {
  for (int i = 0; i < 10; ++i) {
    vcl::Application->ProcessMessages();
    e.Render();
  }
  TPassFigures figures;
  gPasses = &figures;
  for (int i = 0; i < frames; ++i) {
    vcl::Application->ProcessMessages();
    // Work left over from before must be finished here, or the first part would be charged for it.
    FinishDevice(e.Device);
    gPassStart = Now();
    const double start = gPassStart;
    gPassPrimitives = PrimitivesDrawn(e.Device);
    e.OnFramePass = &OnePassDone;
    e.Render();
    e.OnFramePass = nullptr;
    figures.Whole += Now() - start;
  }
  vcl::Application->ProcessMessages();
  // Counting has its own frame because the read-backs would distort the times; its samples and
  // pixels are therefore not divided by frames.
  CountSamples(e.Device, true);
  gSamples = SamplesPassed(e.Device);
  e.OnFramePass = &CountOnePass;
  e.Render();
  e.OnFramePass = nullptr;
  CountSamples(e.Device, false);
  gBeforeOpaque.clear();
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
  // Names are looked up by the enum's value. This check catches a differing count, not a differing
  // order.
  static_assert(std::size(kNames) == std::size_t(TFramePass::Count));
  std::printf("passes (diagnostic run, the device waited for after each; %d frames):\n", frames);
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (!f.Seen[i]) continue;
    std::printf("  %-20s %7.2f ms %9.0f triangles %9llu samples\n", kNames[i], f.Ms[i], f.Triangles[i], f.Samples[i]);
  }
  std::printf("  %-20s %7.2f ms (with the waits)\n", "whole frame", f.Whole);
  // For 150,000 samples over 100,000 pixels this prints an overdraw of 1.500 and 50,000 drawn and
  // then covered.
  auto overdraw = [](const char* what, unsigned long long samples, long pixels) {
    if (pixels <= 0) return;
    std::printf("  %s: %llu samples over %ld covered pixels, overdraw %.3f (%lld drawn and then covered)\n", what,
                samples, pixels, double(samples) / double(pixels), static_cast<long long>(samples) - pixels);
  };
  overdraw("scene (opaque)", f.Samples[std::size_t(TFramePass::Opaque)], f.OpaquePixels);
  overdraw("mirror pass", f.Samples[std::size_t(TFramePass::Mirror)], f.MirrorPixels);
}

// Copies the surface into system memory, where it can be locked, and unpacks it pixel by pixel. On
// failure the result is empty and width and height keep their old values, so callers test the
// vector first.
std::vector<uint32_t> ReadSurface(IDirect3DDevice9* device, IDirect3DSurface9* surface, int& width, int& height) {
  std::vector<uint32_t> pixels;
  D3DSURFACE_DESC d{};
  surface->GetDesc(&d);
  IDirect3DSurface9* copy = nullptr;
  if (FAILED(device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
    return pixels;
  D3DLOCKED_RECT lr{};
  if (!FAILED(device->GetRenderTargetData(surface, copy)) && !FAILED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    width = int(d.Width);
    height = int(d.Height);
    pixels.resize(std::size_t(d.Width) * d.Height);
    // Rows are stepped by the pitch, which may exceed the width in bytes; the step of 4 requires a
    // 32-bit format.
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x)
        pixels[y * d.Width + x] =
            UnpackColor(d.Format, static_cast<const BYTE*>(lr.pBits) + y * UINT(lr.Pitch) + x * 4);
    copy->UnlockRect();
  }
  copy->Release();
  return pixels;
}

std::vector<uint32_t> ReadBack(TEngine& e, int& width, int& height) {
  IDirect3DSurface9* back = nullptr;
  // GetBackBuffer adds a reference, which the Release below gives back.
  if (FAILED(e.Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return {};
  std::vector<uint32_t> pixels = ReadSurface(e.Device, back, width, height);
  back->Release();
  return pixels;
}

// Encodes into memory first, so a picture that fails to encode never touches the file at path.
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
  // Emptied first, so that a failed reading shows up as an empty shot instead of saving the
  // previous picture.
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
  // QImage only wraps the pixels of gShot here, so the vector must stay unchanged until the
  // picture is saved.
  const QImage image(reinterpret_cast<const uchar*>(gShot.data()), gShotWidth, gShotHeight,
                     QImage::Format_RGB32);
  return SavePicture(image, path);
}

}  // namespace korvane::bench
