// A native window with its own OpenGL 2.1 compatibility context: the surface the device
// presents to. Everything else is drawn into framebuffer objects made in this context.
#pragma once

#include <memory>
#include <string>

class QWindow;
class QOpenGLContext;

namespace korvane::d3d9::gl {

class GlContext {
 public:
  GlContext();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes the window and the context and makes it current. False, with the reason in `error`,
  // when there is no GUI, no display (the offscreen platform) or no GL with fixed function.
  bool Create(std::string& error);
  // The window to host in a control, or to show frameless over the screen; null after the
  // window's host deleted it.
  QWindow* Window() const;
  bool MakeCurrent();
  // Deletes the context and the window now (the device is gone; resources may outlive it).
  void Destroy();
  // Shows the default framebuffer of the window (after the blit to it).
  void SwapBuffers();
  // Framebuffer object of the window itself (0 on X11).
  unsigned DefaultFramebuffer() const;
  // The window's size in pixels (device pixels).
  int WindowWidth() const;
  int WindowHeight() const;

  const std::string& Renderer() const { return renderer_; }
  const std::string& Vendor() const { return vendor_; }
  const std::string& Version() const { return version_; }
  int MaxTextureSize() const { return maxTextureSize_; }
  int MaxSamples() const { return maxSamples_; }

 private:
  struct Private;
  std::unique_ptr<Private> d_;
  std::string renderer_, vendor_, version_;
  int maxTextureSize_ = 0, maxSamples_ = 0;
};

}  // namespace korvane::d3d9::gl
