// Vertex blending done on the CPU before a fixed-function draw (OpenGL's fixed function has
// none): vertices with blend weights (XYZB1..XYZB5, the last beta UBYTE4 indices when the format
// says so) are moved into world space by WORLDMATRIX(n) as VERTEXBLEND and
// INDEXEDVERTEXBLENDENABLE say, and handed on as plain XYZ vertices drawn with an identity world.
#pragma once

#include <vector>

#include "platform/d3d9/backend.h"

namespace korvane::d3d9 {

// True for a vertex format with blend weights.
bool HasBlendWeights(DWORD fvf);

// The format blended vertices get (the betas dropped, XYZ kept).
DWORD BlendedFvf(DWORD fvf);

// Blends `count` vertices of `fvf` from `src` (stride bytes apart) with the state's blend
// settings and world matrices into `out` (BlendedFvf layout). Positions are blended as points,
// normals by the matrices' 3 x 3 part.
void BlendVertices(const DeviceState& state, DWORD fvf, const BYTE* src, UINT stride, UINT count,
                   std::vector<BYTE>& out);

}  // namespace korvane::d3d9
