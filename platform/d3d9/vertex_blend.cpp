/*
 * Blends vertices on the CPU with the device's world matrices and writes them in a layout without
 * blend weights. BetaCount reads the number of betas from the format, which fixes where the rest
 * of each vertex starts. BlendVertices then sums each position, and the normal if there is one,
 * over the chosen matrices through Transform, and copies the remaining bytes unchanged.
 */
#include "platform/d3d9/vertex_blend.h"

#include <cstring>

namespace korvane::d3d9 {

namespace {

// Floats after the position: 1..5 for XYZB1..XYZB5.
UINT BetaCount(DWORD fvf) {
  const DWORD p = fvf & D3DFVF_POSITION_MASK;
  // The XYZB codes are two apart, so XYZB3 (0xA) gives (0xA - 0x6) / 2 + 1 = 3.
  return (p >= D3DFVF_XYZB1 && p <= D3DFVF_XYZB5) ? (p - D3DFVF_XYZB1) / 2 + 1 : 0;
}

// Adds to out rather than setting it, so the caller must zero out first. A w of 1 includes the
// matrix's translation row, and 0 leaves it out for normals.
void Transform(const D3DMATRIX& m, const float* v, float w, float* out, float weight) {
  for (int c = 0; c < 3; ++c)
    out[c] += weight * (v[0] * m.m[0][c] + v[1] * m.m[1][c] + v[2] * m.m[2][c] + w * m.m[3][c]);
}

}  // namespace

bool HasBlendWeights(DWORD fvf) { return BetaCount(fvf) > 0; }

DWORD BlendedFvf(DWORD fvf) {
  return (fvf & ~(D3DFVF_POSITION_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) | D3DFVF_XYZ;
}

void BlendVertices(const DeviceState& state, DWORD fvf, const BYTE* src, UINT stride, UINT count,
                   std::vector<BYTE>& out) {
  const UINT betas = BetaCount(fvf);
  const bool packedIndices = (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0;
  // With XYZB2 and a stride of 32, the head is 20 bytes, rest is 12 and the output stride is 24.
  const UINT inHead = 12 + 4 * betas;
  const UINT rest = stride > inHead ? stride - inHead : 0;
  const UINT outStride = 12 + rest;
  const bool hasNormal = (fvf & D3DFVF_NORMAL) != 0;
  const DWORD blend = state.renderStates[D3DRS_VERTEXBLEND];
  const bool indexed = state.renderStates[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0 && packedIndices;
  // Matrices used: weights + 1 (the last weight is 1 minus the others), none for DISABLE.
  UINT weights = 0;
  if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) weights = blend;
  const UINT available = packedIndices ? betas - 1 : betas;
  if (weights > available) weights = available;
  const bool blending = blend != D3DVBF_DISABLE && blend != D3DVBF_TWEENING;
  out.resize(size_t(count) * outStride);
  for (UINT v = 0; v < count; ++v) {
    const BYTE* in = src + size_t(v) * stride;
    BYTE* o = out.data() + size_t(v) * outStride;
    float pos[3], w[4] = {0, 0, 0, 0};
    std::memcpy(pos, in, 12);
    std::memcpy(w, in + 12, 4 * weights);
    BYTE idx[4] = {0, 1, 2, 3};
    if (indexed) std::memcpy(idx, in + 12 + 4 * (betas - 1), 4);
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    if (hasNormal && rest >= 12) std::memcpy(normal, in + inHead, 12);
    const UINT matrices = blending ? weights + 1 : 1;
    float last = 1.0f;
    for (UINT k = 0; k < matrices; ++k) {
      float weight = k + 1 < matrices ? w[k] : last;
      // Weights 0.5 and 0.3 leave 0.2 for the third matrix, so the weights sum to 1.
      last -= k + 1 < matrices ? w[k] : 0;
      const D3DMATRIX& m = state.world[blending ? idx[k] : 0];
      Transform(m, pos, 1.0f, p, weight);
      if (hasNormal) Transform(m, normal, 0.0f, n, weight);
    }
    std::memcpy(o, p, 12);
    std::memcpy(o + 12, in + inHead, rest);
    // Must follow the copy of the rest, which has just put the unblended normal here.
    if (hasNormal && rest >= 12) std::memcpy(o + 12, n, 12);
  }
}

}  // namespace korvane::d3d9
