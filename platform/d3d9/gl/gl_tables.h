// Direct3D's enumerated values (the same numbers in versions 8 and 9) as OpenGL enums, and the
// texel layouts of the surface formats. Plain numbers in, so both device stand-ins share them.
#pragma once

#include <cstdint>

#include "platform/d3d9/gl/gl_api.h"

namespace korvane::d3d9::gl {

// Blend factor (ZERO 1 ... INVBLENDFACTOR 15) for the source or destination side; BOTHSRCALPHA and
// BOTHINVSRCALPHA set both sides at once, so they are resolved by BlendFactors.
GLenum BlendFactor(std::uint32_t blend);
// Source and destination factors of a blend pair, with the BOTH* source factors overriding the
// destination as Direct3D does.
void BlendFactors(std::uint32_t src, std::uint32_t dst, GLenum& glSrc, GLenum& glDst);
GLenum BlendEquation(std::uint32_t op);
// Comparison (NEVER 1 ... ALWAYS 8) for depth, alpha and stencil tests.
GLenum CompareFunc(std::uint32_t cmp);
GLenum StencilOp(std::uint32_t op);
GLenum TextureAddress(std::uint32_t address);
// Minification filter from the MIN and MIP filters (MIP NONE: no mipmaps are sampled).
GLenum MinFilter(std::uint32_t minFilter, std::uint32_t mipFilter);
GLenum MagFilter(std::uint32_t magFilter);

// Primitive type (POINTLIST 1 ... TRIANGLEFAN 6): the GL mode and the number of vertices a count
// of primitives uses; mode 0 for an unknown type.
GLenum PrimitiveMode(std::uint32_t type);
std::uint32_t PrimitiveVertexCount(std::uint32_t type, std::uint32_t primitives);

// How a surface format's texels are stored in memory and handed to GL.
struct TexelFormat {
  std::uint32_t format;  // the Direct3D format number
  GLenum internal;       // GL internal format
  GLenum pixelFormat, pixelType;  // client memory layout for uploads and read-backs
  int bytes;             // bytes per texel
  bool alpha;            // whether the format stores alpha (others read alpha 1)
};
// Null for formats the device does not make (compressed, palettes, bump formats, depth).
const TexelFormat* FindTexelFormat(std::uint32_t format);
// Depth formats the device makes as renderbuffers (D16, D24S8, D24X8, D32, D15S1, D24X4S4).
bool IsSupportedDepthFormat(std::uint32_t format);

// Reads and clears the GL error flags: the first error, or GL_NO_ERROR.
GLenum TakeGlError();

}  // namespace korvane::d3d9::gl
