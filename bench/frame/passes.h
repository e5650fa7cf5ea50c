// frame-bench's diagnostic run and pictures, shared by the bench's own scene and the game's
// environments: each part of the frame timed with the device waited for after it, and the
// complete frame saved as a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>

#include "engine/engine.h"

class QImage;

namespace korvane::bench {

struct TPassFigures {
  double Ms[std::size_t(engine::TFramePass::Count)]{};
  double Triangles[std::size_t(engine::TFramePass::Count)]{};
  bool Seen[std::size_t(engine::TFramePass::Count)]{};
  double Whole = 0;  // ms of the whole frame, with the waits
  // Overdraw, from one more frame: the samples each part drew that passed the depth and stencil
  // tests, and the pixels the opaque scene and the mirror pass left covered (-1 when not known).
  // What a part shades beyond its covered pixels is what a near-to-far order could spare at most.
  unsigned long long Samples[std::size_t(engine::TFramePass::Count)]{};
  long OpaquePixels = -1, MirrorPixels = -1;
};

// Frames frames after 10 of warm-up, the device waited for at the end of each part; mean per frame.
// Then one frame with the samples counted and the covered pixels read back.
TPassFigures MeasurePasses(engine::TEngine& e, int frames);
void PrintPasses(const TPassFigures& f, int frames);
// The complete frame as it is presented (multisampling off), saved as a PNG picture; a walking
// figure shows one pose so that two runs' pictures compare.
bool TakeShot(engine::TEngine& e, const std::string& path);
bool SavePicture(const QImage& image, const std::string& path);
// The back buffer as it is now (0xAARRGGBB rows top-down; empty when it cannot be read); to be
// called within the frame (from OnFramePass).
std::vector<uint32_t> ReadBack(engine::TEngine& e, int& width, int& height);
// A render target's pixels, the same way.
std::vector<uint32_t> ReadSurface(d3d9::IDirect3DDevice9* device, d3d9::IDirect3DSurface9* surface, int& width,
                                  int& height);

}  // namespace korvane::bench
