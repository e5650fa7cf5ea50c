// What both builds' planar mirrors decide alike, free of either engine.
#pragma once

#include <cstdint>

namespace korvane::engine {

// The side of the mirror's square render target: the largest of 2048, 1024, 512 and 256 that
// both of the device's maximum texture sizes allow; 0 when none does (no mirror).
inline int16_t MirrorTargetSize(uint32_t MaxTextureWidth, uint32_t MaxTextureHeight) {
  for (int16_t size : {int16_t(2048), int16_t(1024), int16_t(512), int16_t(256)})
    if (MaxTextureWidth >= uint32_t(size) && MaxTextureHeight >= uint32_t(size)) return size;
  return 0;
}

}  // namespace korvane::engine
