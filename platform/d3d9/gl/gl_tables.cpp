/*
 * Turns Direct3D state, sampler, primitive and format numbers into the values OpenGL calls take.
 * Unknown blend, compare, stencil and address numbers fall back to a usable enum, while the
 * primitive and format lookups answer 0, null or false so that a caller can refuse them. Blend
 * pairs go through BlendFactors, which asks BlendFactor for the ordinary cases. TakeGlError makes
 * the one GL call here and needs a current context; the rest is pure translation without state.
 */
#include "platform/d3d9/gl/gl_tables.h"

namespace korvane::d3d9::gl {

GLenum BlendFactor(std::uint32_t blend) {
  switch (blend) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    // With one side at hand, 12 and 13 can give no more than their source half, the same enums as
    // 5 and 6.
    case 12: return GL_SRC_ALPHA;
    case 13: return GL_ONE_MINUS_SRC_ALPHA;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// The test is on src alone: src 12 with dst 2 still gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA,
// and the 2 is ignored.
void BlendFactors(std::uint32_t src, std::uint32_t dst, GLenum& glSrc, GLenum& glDst) {
  if (src == 12) {  // BOTHSRCALPHA: source alpha, destination inverse source alpha
    glSrc = GL_SRC_ALPHA;
    glDst = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == 13) {  // BOTHINVSRCALPHA: the reverse
    glSrc = GL_ONE_MINUS_SRC_ALPHA;
    glDst = GL_SRC_ALPHA;
  } else {
    glSrc = BlendFactor(src);
    glDst = BlendFactor(dst);
  }
}

GLenum BlendEquation(std::uint32_t op) {
  switch (op) {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

GLenum CompareFunc(std::uint32_t cmp) {
  switch (cmp) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum StencilOp(std::uint32_t op) {
  switch (op) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;        // saturating in both APIs
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    // Direct3D's plain INCR and DECR wrap round, whereas GL's plain names are the saturating ones
    // above.
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum TextureAddress(std::uint32_t address) {
  switch (address) {
    case 2: return GL_MIRRORED_REPEAT;
    case 3: return GL_CLAMP_TO_EDGE;
    case 4: return GL_CLAMP_TO_BORDER;
    case 5: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum MinFilter(std::uint32_t minFilter, std::uint32_t mipFilter) {
  bool linear = minFilter >= 2;  // LINEAR and ANISOTROPIC
  switch (mipFilter) {
    // Without a mip filter the enum must not name mipmaps: a texture holding just its base level
    // would be incomplete under a mipmap filter.
    case 0: return linear ? GL_LINEAR : GL_NEAREST;
    case 1: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  }
}

// GL has no mipmap variants for magnification, and ANISOTROPIC (3) counts as linear.
GLenum MagFilter(std::uint32_t magFilter) { return magFilter >= 2 ? GL_LINEAR : GL_NEAREST; }

GLenum PrimitiveMode(std::uint32_t type) {
  switch (type) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_LINE_STRIP;
    case 4: return GL_TRIANGLES;
    case 5: return GL_TRIANGLE_STRIP;
    case 6: return GL_TRIANGLE_FAN;
    default: return 0;
  }
}

// Lists spend separate vertices on each primitive while strips and fans share them: 10 triangles
// take 30 vertices as a list and 12 as a strip or fan. Zero primitives still give 1 or 2 for
// strips and fans.
std::uint32_t PrimitiveVertexCount(std::uint32_t type, std::uint32_t primitives) {
  switch (type) {
    case 1: return primitives;
    case 2: return primitives * 2;
    case 3: return primitives + 1;
    case 4: return primitives * 3;
    case 5: case 6: return primitives + 2;
    default: return 0;
  }
}

namespace {

// Direct3D names formats by their bits from high to low in a little-endian word, so A8R8G8B8
// lies in memory as B, G, R, A: GL's BGRA order of bytes.
const TexelFormat kFormats[] = {
    {20, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3, false},                     // R8G8B8
    {21, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true},                    // A8R8G8B8
    {22, GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false},                    // X8R8G8B8
    {23, GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, false},              // R5G6B5
    {24, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, false},       // X1R5G5B5
    {25, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, true},       // A1R5G5B5
    {26, GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, true},       // A4R4G4B4
    {28, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE, 1, true},                  // A8
    {30, GL_RGB8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, false},       // X4R4G4B4
    {50, GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false},         // L8
    {51, GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 2, true},  // A8L8
};

}  // namespace

// The result points into the static table, so it stays valid for the whole run and is not to be
// freed.
const TexelFormat* FindTexelFormat(std::uint32_t format) {
  for (const TexelFormat& f : kFormats)
    if (f.format == format) return &f;
  return nullptr;
}

bool IsSupportedDepthFormat(std::uint32_t format) {
  switch (format) {
    case 70: case 71: case 73: case 75: case 77: case 79: case 80: return true;
    default: return false;
  }
}

// GL can hold several error flags and hands out one per call, so the others are drained after the
// first. The limit of 16 ends the loop where glGetError keeps reporting errors, as it may without
// a current context.
GLenum TakeGlError() {
  GLenum first = glGetError();
  for (int i = 0; first != GL_NO_ERROR && i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  return first;
}

}  // namespace korvane::d3d9::gl
