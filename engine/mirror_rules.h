// What both builds' planar mirrors decide alike, free of either engine.
#pragma once

#include <cstdint>

#include "platform/d3dx9/d3dx9math.h"

namespace korvane::engine {

// The side of the mirror's square render target: the largest of 2048, 1024, 512 and 256 that
// both of the device's maximum texture sizes allow; 0 when none does (no mirror).
inline int16_t MirrorTargetSize(uint32_t MaxTextureWidth, uint32_t MaxTextureHeight) {
  for (int16_t size : {int16_t(2048), int16_t(1024), int16_t(512), int16_t(256)})
    if (MaxTextureWidth >= uint32_t(size) && MaxTextureHeight >= uint32_t(size)) return size;
  return 0;
}

// The frame in which the reflected projection's window is measured, from the mirror's unit edges
// (EdgeU from C towards D, EdgeV from D towards A) and its normal: a turn about y by the angle of
// EdgeU from the x axis, then about x by the angle of EdgeV from the y axis, the turn about y
// taken the other way when the frame's z axis would point away from the normal. In it the
// corners' x and y run as the reflected view's do, so the window fits the surface's picture.
d3dx9::D3DXMATRIX MirrorOrientation(const d3dx9::D3DXVECTOR3& EdgeU,
                                    const d3dx9::D3DXVECTOR3& EdgeV,
                                    const d3dx9::D3DXVECTOR3& Normal);

}  // namespace korvane::engine
