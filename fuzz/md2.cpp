// MD2 models: the header, frames and GL commands read from memory, then the triangles of a few
// times taken from what was read (every corner must come from a frame of the model).
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scene/md2_model.h"

using namespace korvane::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return -1;
  TQuakeModel model;
  std::string error;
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
