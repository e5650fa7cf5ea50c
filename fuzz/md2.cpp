// MD2 models: the header, frames and GL commands read from memory by the shared reader and by
// the current build's model on it, then the triangles of a few times taken from what was read.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scene/md2_model.h"

using namespace korvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return -1;
  TMD2Data read;
  std::string error;
  if (!ReadMD2(data, size, 1.0f, read, error))
    korvane::fuzz::Check(read.Frames.empty() && read.GLCommands.empty(),
                         "a refused file left data behind");
  TQuakeModel model;
  if (!model.ParseMD2(data, size, error)) {
    korvane::fuzz::Check(model.Empty(), "a refused file left something to draw");
    return 0;
  }
  for (float time : {0.0f, 0.5f, 1.0f, 7.25f, 1e6f}) {
    TTriangleArray triangles;
    model.GetTriangles(triangles, time);
  }
  return 0;
}
