// A synthetic animated MD2 model for the benchmarks: a 20 x 20 grid of quads (800 triangles in
// 20 strips) whose heights ripple through the frames.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/scene/md2_fixture.h"

namespace korvane::bench {

inline std::vector<std::uint8_t> WaveMD2(int frames) {
  using namespace engine::testing;
  constexpr int n = 20;
  MD2Spec s;
  for (int f = 0; f < frames; ++f) {
    std::vector<MD2Point> frame;
    for (int z = 0; z <= n; ++z)
      for (int x = 0; x <= n; ++x) {
        const float h = 100 + 60 * std::sin(0.4f * float(x) + 0.3f * float(z) + 0.2f * float(f));
        frame.push_back({std::uint8_t(x * 12), std::uint8_t(h), std::uint8_t(z * 12)});
      }
    s.frames.push_back(frame);
  }
  for (int z = 0; z < n; ++z) {
    MD2Command strip;
    strip.count = 2 * (n + 1);
    for (int x = 0; x <= n; ++x)
      for (int row : {z, z + 1})
        strip.vertices.push_back({float(x) / n, float(row) / n, row * (n + 1) + x});
    s.commands.push_back(strip);
  }
  s.commands.push_back(MD2Command{});
  return MD2Bytes(s);
}

}  // namespace korvane::bench
