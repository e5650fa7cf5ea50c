/*
 * Makes a 1x1 native window with an OpenGL context on it and turns down any context below version
 * 2.1 or without fixed function. Create makes the context current before it asks GL for its
 * strings and limits, since those queries need one. The window can vanish under its host, so the
 * methods test it first and fall back to false, 0 or doing nothing.
 */
#include "platform/d3d9/gl/gl_context.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPointer>
#include <QSurfaceFormat>
#include <QWindow>

#include "platform/d3d9/gl/gl_api.h"

namespace korvane::d3d9::gl {

struct GlContext::Private {
  QPointer<QWindow> window;  // may be deleted by a host that dies first
  std::unique_ptr<QOpenGLContext> context;
};

GlContext::GlContext() : d_(std::make_unique<Private>()) {}

GlContext::~GlContext() { Destroy(); }

// The context goes before the window it draws to. Deleting a null window does nothing and the
// QPointer clears itself, so a second call, such as the destructor's, is harmless.
void GlContext::Destroy() {
  if (d_->context && d_->window) d_->context->doneCurrent();
  d_->context.reset();
  delete d_->window.data();
}

bool GlContext::Create(std::string& error) {
  if (!QGuiApplication::instance()) {
    error = "no GUI application";
    return false;
  }
  const QString platform = QGuiApplication::platformName();
  if (platform == "offscreen" || platform == "minimal") {
    error = "no display (platform " + platform.toStdString() + ")";
    return false;
  }
  // Compatibility profile: the fixed-function pipeline, texture environment and fog.
  QSurfaceFormat fmt;
  fmt.setRenderableType(QSurfaceFormat::OpenGL);
  fmt.setVersion(2, 1);
  fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
  fmt.setOption(QSurfaceFormat::DeprecatedFunctions);
  fmt.setDepthBufferSize(24);
  fmt.setStencilBufferSize(8);
  fmt.setSwapInterval(0);
  auto* window = new QWindow();
  window->setSurfaceType(QSurface::OpenGLSurface);
  window->setFormat(fmt);
  window->resize(1, 1);
  window->create();
  // Stored before the steps that can fail, so Destroy also cleans up after a failed Create.
  d_->window = window;
  d_->context = std::make_unique<QOpenGLContext>();
  d_->context->setFormat(fmt);
  if (!d_->context->create()) {
    error = "no OpenGL context";
    return false;
  }
  if (!MakeCurrent()) {
    error = "the OpenGL context cannot be made current";
    return false;
  }
  QSurfaceFormat got = d_->context->format();
  // Major times ten plus minor: 2.1 gives 21 and passes, 2.0 gives 20 and fails.
  if (got.profile() == QSurfaceFormat::CoreProfile || got.majorVersion() * 10 + got.minorVersion() < 21) {
    error = "OpenGL 2.1 with fixed function is not available";
    return false;
  }
  auto str = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "");
  };
  renderer_ = str(GL_RENDERER);
  vendor_ = str(GL_VENDOR);
  version_ = str(GL_VERSION);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  // Drains the error queue, so errors from these queries are not taken for a later call's.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

QWindow* GlContext::Window() const { return d_->window.data(); }

bool GlContext::MakeCurrent() {
  if (!d_->context || !d_->window) return false;
  if (QOpenGLContext::currentContext() == d_->context.get() &&
      d_->context->surface() == d_->window.data())
    return true;
  return d_->context->makeCurrent(d_->window.data());
}

void GlContext::SwapBuffers() {
  if (d_->context && d_->window && d_->window->isExposed()) d_->context->swapBuffers(d_->window.data());
}

unsigned GlContext::DefaultFramebuffer() const {
  return d_->context ? d_->context->defaultFramebufferObject() : 0;
}

int GlContext::WindowWidth() const {
  // Qt sizes are device-independent: a width of 800 at a ratio of 1.5 gives 1200 pixels.
  return d_->window ? int(d_->window->width() * d_->window->devicePixelRatio()) : 0;
}

int GlContext::WindowHeight() const {
  return d_->window ? int(d_->window->height() * d_->window->devicePixelRatio()) : 0;
}

}  // namespace korvane::d3d9::gl
