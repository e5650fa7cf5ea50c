// Render targets as framebuffer objects: renderbuffers for back buffers and depth surfaces,
// texture levels for render-target textures, any colour paired with any depth. Rows are kept
// top-down (row 0 is the top of the picture, as Direct3D addresses it), so a texture drawn into
// is read with its first row at the top; the window is given the picture the right way up.
#pragma once

#include <vector>

#include "platform/d3d9/gl/gl_api.h"

namespace korvane::d3d9::gl {

// A colour or depth attachment: a renderbuffer, or a level of a texture (2D or a cube face).
struct Attachment {
  GLuint renderbuffer = 0;
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
  GLint level = 0;
  bool Empty() const { return renderbuffer == 0 && texture == 0; }
  bool operator==(const Attachment&) const = default;
};

// Makes a renderbuffer (samples 0: single-sampled); 0 on failure.
GLuint MakeRenderbuffer(GLenum internalFormat, int width, int height, int samples);

class FramebufferCache {
 public:
  ~FramebufferCache();
  // Binds, for drawing and reading, the framebuffer of this pair (made on first use); false when
  // GL calls it incomplete (a size or sample mismatch GL cannot pair).
  bool Bind(const Attachment& colour, const Attachment& depth);
  // The framebuffer of this pair without binding it for drawing (0 when incomplete).
  GLuint Get(const Attachment& colour, const Attachment& depth);
  // Forgets the framebuffers using this renderbuffer or texture, before it is deleted.
  void Forget(GLuint renderbuffer, GLuint texture);
  void Clear();

 private:
  struct Entry {
    Attachment colour, depth;
    GLuint fbo;
    bool complete;
  };
  std::vector<Entry> entries_;
};

// The device's back buffer and automatic depth-stencil buffer, and the copy to the window.
class BackBuffer {
 public:
  ~BackBuffer() { Release(); }
  // Depth internal format 0: no automatic depth buffer. False when GL refuses the sizes.
  bool Create(int width, int height, GLenum colourFormat, int samples, GLenum depthFormat);
  // Deletes the renderbuffers; with a cache, first the framebuffers using them (a name GL gives
  // again must not find a framebuffer of the old storage).
  void Release(FramebufferCache* cache = nullptr);
  Attachment Colour() const { return {colour_, 0, GL_TEXTURE_2D, 0}; }
  Attachment Depth() const { return {depth_, 0, GL_TEXTURE_2D, 0}; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Samples() const { return samples_; }       // as asked
  int GivenSamples() const { return given_; }    // as GL made them
  // Copies the picture into the window's framebuffer scaled to its size, resolving samples and
  // turning the rows the right way up. Leaves the window's framebuffer bound and the scissor
  // test off.
  void CopyToWindow(FramebufferCache& cache, GLuint windowFbo, int windowWidth, int windowHeight);
  // A single-sampled copy of the picture to read from (the colour itself when not multisampled).
  Attachment Resolved(FramebufferCache& cache);

 private:
  GLuint colour_ = 0, depth_ = 0, resolved_ = 0;
  int width_ = 0, height_ = 0, samples_ = 0, given_ = 0;
  GLenum colourFormat_ = 0;
};

}  // namespace korvane::d3d9::gl
