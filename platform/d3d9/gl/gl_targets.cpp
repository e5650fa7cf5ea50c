/*
 * Supplies framebuffer objects for pairs of colour and depth attachments, and keeps the back
 * buffer in renderbuffers until its picture is blitted to a window. FramebufferCache builds a
 * framebuffer when a pair is first asked for and remembers it, complete or not, by the GL names in
 * the pair. GL may hand out a deleted name again, so Forget has to run before a renderbuffer or
 * texture is deleted. BackBuffer takes the framebuffers for its copies from a cache passed in. The
 * GL context must be current throughout, also when the destructors run.
 */
#include "platform/d3d9/gl/gl_targets.h"

#include <algorithm>

namespace korvane::d3d9::gl {

namespace {

bool HasStencil(GLenum internalFormat) {
  return internalFormat == GL_DEPTH24_STENCIL8 || internalFormat == GL_DEPTH32F_STENCIL8 ||
         internalFormat == GL_DEPTH_STENCIL;
}

// A renderbuffer wins over a texture, and an empty attachment leaves the point unattached.
void Attach(GLenum point, const Attachment& a) {
  if (a.renderbuffer) glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, a.renderbuffer);
  else if (a.texture) glFramebufferTexture2D(GL_FRAMEBUFFER, point, a.target, a.texture, a.level);
}

// Asks GL, since an Attachment carries names but no format; rb stays bound afterwards.
GLint RenderbufferFormat(GLuint rb) {
  GLint format = 0;
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
  return format;
}

}  // namespace

// Success is judged by the GL error flag, so no error from earlier calls may be pending. The new
// renderbuffer stays bound.
GLuint MakeRenderbuffer(GLenum internalFormat, int width, int height, int samples) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  if (samples > 0) glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
  else glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteRenderbuffers(1, &rb);
    return 0;
  }
  return rb;
}

FramebufferCache::~FramebufferCache() { Clear(); }

bool FramebufferCache::Bind(const Attachment& colour, const Attachment& depth) {
  GLuint fbo = Get(colour, depth);
  if (fbo) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  return fbo != 0;
}

GLuint FramebufferCache::Get(const Attachment& colour, const Attachment& depth) {
  // An incomplete pair is found here too, and answers 0 without being built again.
  for (const Entry& e : entries_)
    if (e.colour == colour && e.depth == depth) return e.complete ? e.fbo : 0;
  // The draw binding is put back below, so asking for a framebuffer does not change where the
  // caller draws.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  Entry e{colour, depth, 0, false};
  glGenFramebuffers(1, &e.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, e.fbo);
  Attach(GL_COLOR_ATTACHMENT0, colour);
  if (depth.renderbuffer) {
    GLint format = RenderbufferFormat(depth.renderbuffer);
    // At the plain depth point a packed format would give the framebuffer no stencil buffer.
    Attach(HasStencil(GLenum(format)) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth);
  }
  // With no colour attached, draw and read buffers still naming one can make the framebuffer
  // incomplete.
  if (colour.Empty()) {
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  e.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  entries_.push_back(e);
  return e.complete ? e.fbo : 0;
}

void FramebufferCache::Forget(GLuint renderbuffer, GLuint texture) {
  // A name of 0 means not given; without these tests Forget(rb, 0) would match each attachment
  // that has no texture.
  auto uses = [&](const Attachment& a) {
    return (renderbuffer && a.renderbuffer == renderbuffer) || (texture && a.texture == texture);
  };
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (uses(it->colour) || uses(it->depth)) {
      glDeleteFramebuffers(1, &it->fbo);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void FramebufferCache::Clear() {
  for (const Entry& e : entries_) glDeleteFramebuffers(1, &e.fbo);
  entries_.clear();
}

bool BackBuffer::Create(int width, int height, GLenum colourFormat, int samples, GLenum depthFormat) {
  // This call has no cache to clean, so an owner with cached framebuffers of the old buffers must
  // first call Release with that cache.
  Release();
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  samples_ = samples;
  colourFormat_ = colourFormat;
  colour_ = MakeRenderbuffer(colourFormat, width_, height_, samples);
  if (depthFormat) depth_ = MakeRenderbuffer(depthFormat, width_, height_, samples);
  // GL may give more samples than asked (the next count it supports).
  given_ = 0;
  if (colour_ && samples > 0) {
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &given_);
  }
  // A missing depth buffer is a failure just when one was asked for. After a failure, whatever was
  // made stays until Release.
  return colour_ && (depth_ || !depthFormat);
}

void BackBuffer::Release(FramebufferCache* cache) {
  GLuint rbs[] = {colour_, depth_, resolved_};
  for (GLuint rb : rbs) {
    if (!rb) continue;
    if (cache) cache->Forget(rb, 0);
    glDeleteRenderbuffers(1, &rb);
  }
  colour_ = depth_ = resolved_ = 0;
}

Attachment BackBuffer::Resolved(FramebufferCache& cache) {
  if (samples_ == 0) return Colour();
  if (!resolved_) resolved_ = MakeRenderbuffer(colourFormat_, width_, height_, 0);
  Attachment target{resolved_, 0, GL_TEXTURE_2D, 0};
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, cache.Get(Colour(), {}));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, cache.Get(target, {}));
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  return target;
}

void BackBuffer::CopyToWindow(FramebufferCache& cache, GLuint windowFbo, int windowWidth, int windowHeight) {
  // GL does not scale while it resolves samples, so the blit to the window starts from a
  // single-sampled picture.
  Attachment source = Resolved(cache);
  // The scissor test also clips blits.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, cache.Get(source, {}));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFbo);
  // At equal size GL_NEAREST keeps the pixels exact; 800 x 600 shown in 1024 x 768 is smoothed.
  bool scaled = windowWidth != width_ || windowHeight != height_;
  // Destination rows given from top to bottom: the top-down picture lands upright.
  glBlitFramebuffer(0, 0, width_, height_, 0, windowHeight, windowWidth, 0, GL_COLOR_BUFFER_BIT,
                    scaled ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, windowFbo);
}

}  // namespace korvane::d3d9::gl
