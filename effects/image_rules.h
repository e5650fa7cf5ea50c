// The rules of image arrays free of the engine, which both builds' plant fields call.
#pragma once

#include <cstdint>

namespace korvane::engine {

// The distance between neighbouring grid points of Count points from First to Second along one
// axis: the span over Count - 1, or 0 for fewer than two points (they all stand on First).
inline float ImageGridStep(float First, float Second, int32_t Count) {
  return Count >= 2 ? (Second - First) / float(Count - 1) : 0.0f;
}

}  // namespace korvane::engine
