/*
 * Carries out the front's drawing and resource work with OpenGL. An adapter object answers
 * capability questions from a short-lived probe context and creates devices; a device owns a
 * context, a back buffer and a pipeline, held in a shared block that its resources and programs
 * also keep. State arrives with Clear and Draw as the front's full state plus dirty bits: Sync
 * copies the changed groups, BindTarget then picks the framebuffer, and only after that is
 * anything drawn. Work that binds another framebuffer or texture in between has to restore the
 * target or tell the pipeline to forget the unit, because both are cached.
 */
#include "platform/d3d9/gl/gl_backend.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/gl/gl_context.h"
#include "platform/d3d9/gl/gl_pipeline.h"
#include "platform/d3d9/gl/gl_program.h"
#include "platform/d3d9/gl/gl_tables.h"
#include "platform/d3d9/gl/gl_targets.h"
#include "platform/vcl/controls.h"

namespace korvane::d3d9 {

namespace gl {

namespace {
// Process-wide, so the count and the first message cover all devices together.
bool gChecks = false;
int gErrors = 0;
std::string gFirstError;
}  // namespace

void SetErrorChecks(bool on) { gChecks = on; }
int ErrorCount() { return gErrors; }
std::string FirstError() { return gFirstError; }
// Clearing the count also re-arms the message, since Check stores text only while the count is 0.
void ResetErrors() {
  gErrors = 0;
  gFirstError.clear();
}

namespace {

// Counts a pending GL error when checks are on. Only the first one is kept as text, because later
// errors are often consequences of it; `where` names the operation that had just finished.
void Check(const char* where) {
  if (!gChecks) return;
  GLenum e = TakeGlError();
  if (e == GL_NO_ERROR) return;
  if (gErrors++ == 0) {
    char text[96];
    std::snprintf(text, sizeof text, "GL error 0x%04X after %s", unsigned(e), where);
    gFirstError = text;
  }
}

// What the device and its resources share; resources outliving their device skip GL.
struct Shared {
  GlContext context;
  FramebufferCache framebuffers;
  Pipeline pipeline;
  // True from the creation of the context until the device's destructor. Resources and programs
  // hold this block by shared_ptr, so they can still read the flag after the device is gone.
  bool alive = false;
};

// A resource's GL part: a texture, a renderbuffer or a buffer.
class GlResource : public BackendResource {
 public:
  GlResource(std::shared_ptr<Shared> shared, const ResourceInfo& info) : shared_(std::move(shared)), info(info) {}
  // The caches are told before the names are deleted: GL may hand the same number to the next
  // object, and a stale entry would then be taken for the new one.
  ~GlResource() override {
    if (!shared_->alive || !shared_->context.MakeCurrent()) return;
    shared_->framebuffers.Forget(renderbuffer, texture);
    if (texture) {
      shared_->pipeline.ForgetTexture(texture);
      glDeleteTextures(1, &texture);
    }
    // The wrappers for the back buffer and automatic depth buffer only borrow their renderbuffer
    // names, which back_ releases itself.
    if (renderbuffer && ownsRenderbuffer) glDeleteRenderbuffers(1, &renderbuffer);
    if (buffer) {
      shared_->pipeline.ForgetArrays();
      glDeleteBuffers(1, &buffer);
    }
  }

  std::shared_ptr<Shared> shared_;
  ResourceInfo info;
  // Stays null for vertex and index buffers and for depth surfaces, so code that reads it must
  // first know it has a colour resource.
  const TexelFormat* format = nullptr;
  GLuint texture = 0;
  GLenum target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP
  GLuint renderbuffer = 0;
  bool ownsRenderbuffer = true;
  bool depth = false;
  GLuint buffer = 0;
  GLenum bufferTarget = 0;
  UINT size = 0;
  // 0 means single-sampled. ReadSurface refuses a non-zero value except for the back buffer, which
  // it resolves first.
  int samples = 0;
};

// An unchecked cast: the resource must come from this backend. Null stays null, which callers use
// for resources that have no GL part.
GlResource* Gl(BackendResource* r) { return static_cast<GlResource*>(r); }

// Describes a surface as something a framebuffer can attach. A renderbuffer takes precedence over
// a texture, and an empty reference gives an empty attachment. Direct3D and GL number cube faces
// in the same order, so face 3 is simply GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3.
Attachment AttachmentOf(const SurfaceRef& s) {
  Attachment a;
  if (!s) return a;
  GlResource* r = Gl(s.resource);
  if (r->renderbuffer) {
    a.renderbuffer = r->renderbuffer;
  } else if (r->texture) {
    a.texture = r->texture;
    a.target = r->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face : GL_TEXTURE_2D;
    a.level = GLint(s.level);
  }
  return a;
}

// Length of a full mip chain down to 1x1. The shorter side stops at 1 while the longer goes on
// halving: 8x2, 4x1, 2x1, 1x1 gives 4.
UINT FullLevels(UINT w, UINT h) {
  UINT n = 1;
  while (w > 1 || h > 1) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

// From two samples up the enum's value is the sample count itself. D3DMULTISAMPLE_NONE and
// D3DMULTISAMPLE_NONMASKABLE lie below that and both give 0.
int SamplesOf(D3DMULTISAMPLE_TYPE type) { return type >= D3DMULTISAMPLE_2_SAMPLES ? int(type) : 0; }

// A format missing from the table is treated like one without alpha and gets GL_RGB8.
GLenum BackBufferFormat(D3DFORMAT f) {
  const TexelFormat* t = FindTexelFormat(f);
  return t && t->alpha ? GL_RGBA8 : GL_RGB8;
}

// A program deleted in its device's context, unless the device is gone.
class GlDeviceProgram : public GlProgram {
 public:
  explicit GlDeviceProgram(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~GlDeviceProgram() override {
    if (shared_->alive && shared_->context.MakeCurrent()) Delete();
  }

 private:
  std::shared_ptr<Shared> shared_;
};

class GlDevice : public DeviceBackend {
 public:
  // The order matters: a running query is ended before it is deleted, and the wrappers go before
  // back_ releases the renderbuffers they borrow. All of this needs `alive` still set, because
  // CountSamples and the wrappers' destructors test it.
  ~GlDevice() override {
    if (shared_->context.MakeCurrent()) {
      CountSamples(false);
      if (samplesQuery_) glDeleteQueries(1, &samplesQuery_);
      backRes_.reset();
      depthRes_.reset();
      back_.Release();
      shared_->framebuffers.Clear();
      shared_->pipeline.Release();
    }
    // From here on, resources and programs the application still holds skip their GL clean-up.
    shared_->alive = false;
    // The control lets go of the window before the context is destroyed, but only if it still
    // hosts this device's window and not one put there since.
    if (auto* control = vcl::FindControl(hwnd_); control && control->HostedWindow() == shared_->context.Window())
      control->HostWindow(nullptr);
    shared_->context.Destroy();
  }

  // Creates the context, places its window and builds the back buffer through Reset. `params` is
  // passed on by reference, so sizes and formats that Reset fills in reach the caller. On failure
  // the caller drops the half-built device, and the destructor copes with wrappers not made yet.
  HRESULT Init(HWND window, D3DPRESENT_PARAMETERS& params) {
    std::string error;
    if (!shared_->context.Create(error)) {
      std::fprintf(stderr, "Direct3D over OpenGL: %s\n", error.c_str());
      return D3DERR_NOTAVAILABLE;
    }
    shared_->alive = true;
    hwnd_ = params.hDeviceWindow ? params.hDeviceWindow : window;
    QWindow* w = shared_->context.Window();
    // Null in full-screen mode, and also for a windowed device whose handle belongs to no control;
    // both then take the else branch.
    vcl::TWinControl* control = params.Windowed ? vcl::FindControl(hwnd_) : nullptr;
    if (control) {
      control->HostWindow(w);
    } else {
      // Full screen: a frameless window over the screen; the back buffer is scaled to it.
      w->setFlags(Qt::Window | Qt::FramelessWindowHint);
      if (QScreen* screen = QGuiApplication::primaryScreen()) w->setGeometry(screen->geometry());
      w->show();
    }
    shared_->pipeline.Init();
    // The two wrappers are made once and only refilled by Reset, so pointers given out by
    // BackBuffer and AutoDepthStencil survive a reset.
    backRes_ = std::make_unique<GlResource>(shared_, ResourceInfo{});
    depthRes_ = std::make_unique<GlResource>(shared_, ResourceInfo{});
    backRes_->ownsRenderbuffer = depthRes_->ownsRenderbuffer = false;
    depthRes_->depth = true;
    HRESULT hr = Reset(params);
    Check("CreateDevice");
    return hr;
  }

  // Makes the GL object for a resource. Success with `out` left untouched is a normal result: it
  // means the resource lives in front memory only, and the other methods must expect a null
  // backend resource. On an early error return the destructor of `r` deletes what was already
  // generated.
  HRESULT CreateResource(const ResourceInfo& info, std::unique_ptr<BackendResource>& out) override {
    if (info.pool == D3DPOOL_SYSTEMMEM || info.pool == D3DPOOL_SCRATCH) return D3D_OK;
    if (!Current()) return D3DERR_DEVICELOST;
    auto r = std::make_unique<GlResource>(shared_, info);
    switch (info.type) {
      case D3DRTYPE_VERTEXBUFFER:
      case D3DRTYPE_INDEXBUFFER: {
        r->bufferTarget = info.type == D3DRTYPE_VERTEXBUFFER ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
        r->size = info.width;
        glGenBuffers(1, &r->buffer);
        glBindBuffer(r->bufferTarget, r->buffer);
        // Only reserves storage; the contents come later through UploadBuffer.
        glBufferData(r->bufferTarget, GLsizeiptr(info.width), nullptr,
                     info.usage & D3DUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        glBindBuffer(r->bufferTarget, 0);
        break;
      }
      case D3DRTYPE_TEXTURE:
      case D3DRTYPE_CUBETEXTURE: {
        r->format = FindTexelFormat(info.format);
        if (!r->format || (info.usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
        r->target = info.type == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        // 0 levels asks for the full chain.
        UINT levels = info.levels ? info.levels : FullLevels(info.width, info.height);
        glGenTextures(1, &r->texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(r->target, r->texture);
        int faces = r->target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
        for (int f = 0; f < faces; ++f) {
          GLenum t = faces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(f) : GL_TEXTURE_2D;
          // Storage is given to every level of every face, without data. Sides halve per level but
          // never fall below 1: a 64x16 texture at level 5 is 2x1, because 16 >> 5 is 0 and is
          // raised to 1.
          for (UINT l = 0; l < levels; ++l)
            glTexImage2D(t, GLint(l), GLint(r->format->internal), GLsizei(std::max(1u, info.width >> l)),
                         GLsizei(std::max(1u, info.height >> l)), 0, r->format->pixelFormat, r->format->pixelType, nullptr);
        }
        // GL expects a chain down to 1x1 by default. Without this limit a texture with fewer
        // levels would be incomplete under a mipmapping filter.
        glTexParameteri(r->target, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
        glBindTexture(r->target, 0);
        shared_->pipeline.ForgetTexture(r->texture);  // a reused name
        // The bindings above went through unit 0 behind the pipeline's back, so its record of that
        // unit no longer holds.
        shared_->pipeline.ForgetUnitZero();
        // Allocation problems in glTexImage2D surface only as a GL error, which is read here and
        // reported as lack of video memory.
        if (glGetError() != GL_NO_ERROR) return D3DERR_OUTOFVIDEOMEMORY;
        break;
      }
      case D3DRTYPE_SURFACE: {
        // Either the usage flag or the format alone is enough to make a depth surface.
        bool depth = (info.usage & D3DUSAGE_DEPTHSTENCIL) || IsDepthFormat(info.format);
        if (depth) {
          if (!IsSupportedDepthFormat(info.format)) return D3DERR_INVALIDCALL;
          r->depth = true;
          // Whatever supported depth format was asked for, the storage is the same as the
          // automatic depth buffer's. GL copies depth only between equal formats, so StretchRect
          // relies on this.
          r->renderbuffer = MakeRenderbuffer(GL_DEPTH24_STENCIL8, int(info.width), int(info.height), SamplesOf(info.multisample));
        } else if (info.usage & D3DUSAGE_RENDERTARGET) {
          r->format = FindTexelFormat(info.format);
          if (!r->format) return D3DERR_INVALIDCALL;
          r->renderbuffer = MakeRenderbuffer(r->format->internal, int(info.width), int(info.height), SamplesOf(info.multisample));
        } else {
          return D3D_OK;  // a plain surface lives in front memory only
        }
        r->samples = SamplesOf(info.multisample);
        if (!r->renderbuffer) return D3DERR_OUTOFVIDEOMEMORY;
        break;
      }
      default: return D3DERR_INVALIDCALL;
    }
    out = std::move(r);
    Check("CreateResource");
    return D3D_OK;
  }

  // Sends one rectangle of a level. `data` points to the start of the level's memory, not of the
  // rectangle, and `rect` is in the level's pixels. A resource without a texture is skipped.
  void UploadLevel(BackendResource* resource, const ResourceInfo&, UINT face, UINT level, const RECT& rect,
                   const void* data, UINT pitch) override {
    GlResource* r = Gl(resource);
    if (!r || !r->texture || !Current()) return;
    const TexelFormat* f = r->format;
    GLenum t = r->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(r->target, r->texture);
    // With 4 bytes per pixel, a pitch of 256 and a rectangle starting at left 8, top 2, the first
    // byte is 2 * 256 + 8 * 4 = 544.
    const auto* first = static_cast<const std::uint8_t*>(data) + std::size_t(rect.top) * pitch + std::size_t(rect.left) * std::size_t(f->bytes);
    // GL takes the row length in pixels, so one call suffices only if the pitch is a whole number
    // of them: 256 / 4 = 64. A pitch of 16 with 3-byte pixels is not, and goes row by row.
    if (pitch % UINT(f->bytes) == 0) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(pitch / UINT(f->bytes)));
      glTexSubImage2D(t, GLint(level), rect.left, rect.top, w, h, f->pixelFormat, f->pixelType, first);
      // The row length is context state and would skew later uploads if it were left set.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
      for (int y = 0; y < h; ++y)
        glTexSubImage2D(t, GLint(level), rect.left, rect.top + y, w, 1, f->pixelFormat, f->pixelType, first + std::size_t(y) * pitch);
    }
    shared_->pipeline.ForgetUnitZero();
    Check("UploadLevel");
  }

  // `data` is the start of the whole front buffer; the changed range begins at `offset` both there
  // and in the GL buffer.
  void UploadBuffer(BackendResource* resource, UINT offset, UINT size, const void* data, DWORD flags) override {
    GlResource* r = Gl(resource);
    if (!r || !r->buffer || !Current() || size == 0) return;
    glBindBuffer(r->bufferTarget, r->buffer);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // When everything is replaced, the storage is specified anew instead of being written into, so
    // GL need not wait for draws that still read the old contents.
    if (offset == 0 && size >= r->size) {
      glBufferData(r->bufferTarget, GLsizeiptr(r->size), bytes, r->info.usage & D3DUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    } else {
      // DISCARD: the old contents are not needed any more, so GL may give fresh storage.
      if (flags & D3DLOCK_DISCARD)
        glBufferData(r->bufferTarget, GLsizeiptr(r->size), nullptr, GL_DYNAMIC_DRAW);
      glBufferSubData(r->bufferTarget, GLintptr(offset), GLsizeiptr(size), bytes + offset);
    }
    glBindBuffer(r->bufferTarget, 0);
    Check("UploadBuffer");
  }

  void GenerateMipmaps(BackendResource* resource) override {
    GlResource* r = Gl(resource);
    if (!r || !r->texture || !Current()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(r->target, r->texture);
    glGenerateMipmap(r->target);
    shared_->pipeline.ForgetUnitZero();
    Check("GenerateMipmaps");
  }

  // Copies the surface's pixels to `dest`. Rows are not flipped: GL's row 0 is written first, in
  // line with UploadLevel and the scissor rectangles, which use Direct3D's top as GL's y directly.
  HRESULT ReadSurface(const SurfaceRef& source, void* dest, UINT pitch) override {
    if (!source || !Current()) return D3DERR_INVALIDCALL;
    GlResource* r = Gl(source.resource);
    if (r->depth) return D3DERR_INVALIDCALL;
    const TexelFormat* f = FindTexelFormat(source.format);
    if (!f) return D3DERR_INVALIDCALL;
    Attachment a = AttachmentOf(source);
    // glReadPixels cannot read a multisampled framebuffer. The back buffer offers a resolved copy;
    // other multisampled surfaces are refused.
    if (r == backRes_.get()) a = back_.Resolved(shared_->framebuffers);
    else if (r->samples) return D3DERR_INVALIDCALL;
    GLuint fbo = shared_->framebuffers.Get(a, {});
    if (!fbo) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    if (pitch % UINT(f->bytes) == 0) {
      glPixelStorei(GL_PACK_ROW_LENGTH, GLint(pitch / UINT(f->bytes)));
      glReadPixels(0, 0, GLsizei(source.width), GLsizei(source.height), f->pixelFormat, f->pixelType, dest);
      glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
      for (UINT y = 0; y < source.height; ++y)
        glReadPixels(0, GLint(y), GLsizei(source.width), 1, f->pixelFormat, f->pixelType, static_cast<std::uint8_t*>(dest) + y * pitch);
    }
    // Another framebuffer was bound for reading, while BindTarget would still trust its cached
    // binding.
    RestoreTarget();
    Check("ReadSurface");
    return D3D_OK;
  }

  // The rectangle goes to GL as it is, with no regard to the viewport or the device's own scissor
  // rectangle.
  HRESULT ColorFill(const SurfaceRef& surface, const RECT& rect, D3DCOLOR color) override {
    if (!surface || !Current() || Gl(surface.resource)->depth) return D3DERR_INVALIDCALL;
    if (!shared_->framebuffers.Bind(AttachmentOf(surface), {})) return D3DERR_INVALIDCALL;
    shared_->pipeline.PrepareClear(state_, true, false, false);
    // glClear ignores the viewport and fills the whole attachment, so the scissor is what confines
    // it to the rectangle.
    glEnable(GL_SCISSOR_TEST);
    glScissor(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    // D3DCOLOR holds alpha in the top byte, then red, green and blue: 0x80FF0000 gives red 1.0,
    // green and blue 0.0 and alpha 128 / 255, about 0.5.
    float c[4] = {float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f,
                  float(color >> 24) / 255.0f};
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    RestoreTarget();
    Check("ColorFill");
    return D3D_OK;
  }

  // Copies with a framebuffer blit, which also does the scaling. Colour and depth surfaces cannot
  // be mixed.
  HRESULT StretchRect(const SurfaceRef& source, const RECT& s, const SurfaceRef& dest, const RECT& d,
                      D3DTEXTUREFILTERTYPE filter) override {
    if (!source || !dest || !Current()) return D3DERR_INVALIDCALL;
    bool depth = Gl(source.resource)->depth;
    if (depth != Gl(dest.resource)->depth) return D3DERR_INVALIDCALL;
    Attachment a = AttachmentOf(source), b = AttachmentOf(dest);
    // The second argument of Get is the depth side, so the surfaces are attached there or on the
    // colour side by kind.
    GLuint from = depth ? shared_->framebuffers.Get({}, a) : shared_->framebuffers.Get(a, {});
    GLuint to = depth ? shared_->framebuffers.Get({}, b) : shared_->framebuffers.Get(b, {});
    if (!from || !to) return D3DERR_INVALIDCALL;
    shared_->pipeline.PrepareClear(state_, true, depth, depth);
    // A blit is cut by the scissor of the draw framebuffer, so an enabled test would lose part of
    // the destination.
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    GLbitfield mask = depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
    // GL allows only GL_NEAREST when depth or stencil is copied. For colour, D3DTEXF_NONE and
    // D3DTEXF_POINT lie below D3DTEXF_LINEAR and also give nearest.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask,
                      !depth && filter >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    RestoreTarget();
    Check("StretchRect");
    return D3D_OK;
  }

  BackendResource* BackBuffer() override { return backRes_.get(); }
  // Without an automatic depth buffer the wrapper still exists but has no renderbuffer, and
  // callers get null.
  BackendResource* AutoDepthStencil() override { return depthRes_->renderbuffer ? depthRes_.get() : nullptr; }
  int BackBufferSamples() override { return back_.GivenSamples(); }
  void Finish() override {
    if (Current()) glFinish();
  }
  // Acts only on a change of `on`; a repeated call neither restarts nor ends the query. Switching
  // off waits until GL knows the result and adds it to the running total, so it can stall the
  // caller.
  void CountSamples(bool on) override {
    if (!Current()) return;
    if (on && !countingSamples_) {
      if (!samplesQuery_) glGenQueries(1, &samplesQuery_);
      glBeginQuery(GL_SAMPLES_PASSED, samplesQuery_);
    } else if (!on && countingSamples_) {
      glEndQuery(GL_SAMPLES_PASSED);
      GLuint n = 0;
      glGetQueryObjectuiv(samplesQuery_, GL_QUERY_RESULT, &n);
      samplesPassed_ += n;
    }
    countingSamples_ = on;
    Check("CountSamples");
  }
  unsigned long long SamplesPassed() override {
    // A query's result is only known once it has ended: end it and begin the next.
    if (countingSamples_) {
      CountSamples(false);
      CountSamples(true);
    }
    return samplesPassed_;
  }

  // Rebuilds the back buffer and refills the two wrappers in place. Also the last step of Init.
  HRESULT Reset(D3DPRESENT_PARAMETERS& params) override {
    if (!Current()) return D3DERR_DEVICELOST;
    // A windowed device may leave either side at 0 to take it from the window. The sides are
    // filled separately, at least 1 each, and written back for the caller.
    if (params.Windowed && (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)) {
      vcl::TWinControl* control = vcl::FindControl(hwnd_);
      int w = control ? control->ClientWidth() : shared_->context.WindowWidth();
      int h = control ? control->ClientHeight() : shared_->context.WindowHeight();
      if (params.BackBufferWidth == 0) params.BackBufferWidth = UINT(std::max(1, w));
      if (params.BackBufferHeight == 0) params.BackBufferHeight = UINT(std::max(1, h));
    }
    if (params.BackBufferFormat == D3DFMT_UNKNOWN) params.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The old buffers go first, together with the cached framebuffers that refer to them, so old
    // and new need not fit in memory at once.
    back_.Release(&shared_->framebuffers);
    GLenum depth = params.EnableAutoDepthStencil ? GL_DEPTH24_STENCIL8 : 0;
    if (!back_.Create(int(params.BackBufferWidth), int(params.BackBufferHeight), BackBufferFormat(params.BackBufferFormat),
                      SamplesOf(params.MultiSampleType), depth)) {
      TakeGlError();
      return D3DERR_OUTOFVIDEOMEMORY;
    }
    ResourceInfo bi;
    bi.type = D3DRTYPE_SURFACE;
    bi.format = params.BackBufferFormat;
    bi.usage = D3DUSAGE_RENDERTARGET;
    bi.width = params.BackBufferWidth;
    bi.height = params.BackBufferHeight;
    bi.multisample = params.MultiSampleType;
    backRes_->info = bi;
    backRes_->format = FindTexelFormat(bi.format);
    // A borrowed name, which must be refreshed whenever back_ is created anew.
    backRes_->renderbuffer = back_.Colour().renderbuffer;
    backRes_->samples = back_.Samples();
    depthRes_->info = bi;
    depthRes_->info.format = params.AutoDepthStencilFormat;
    depthRes_->info.usage = D3DUSAGE_DEPTHSTENCIL;
    depthRes_->renderbuffer = back_.Depth().renderbuffer;
    depthRes_->samples = back_.Samples();
    params_ = params;
    shared_->pipeline.Invalidate();
    // The attachments may name deleted renderbuffers, so the next Clear or Draw has to bind its
    // target afresh.
    boundColour_ = boundDepth_ = Attachment{};
    targetBound_ = false;
    Check("Reset");
    return D3D_OK;
  }

  // Shows the whole back buffer; the rectangles and the window override are ignored. A window that
  // is not exposed gets no copy and no swap, and the call still succeeds.
  HRESULT Present(const RECT*, const RECT*, HWND) override {
    if (!Current()) return D3DERR_DEVICELOST;
    GlContext& ctx = shared_->context;
    QWindow* w = ctx.Window();
    if (w && w->isExposed()) {
      back_.CopyToWindow(shared_->framebuffers, ctx.DefaultFramebuffer(), ctx.WindowWidth(), ctx.WindowHeight());
      ctx.SwapBuffers();
    }
    shared_->pipeline.PrepareClear(state_, false, false, false);  // the scissor was switched off
    RestoreTarget();
    Check("Present");
    return D3D_OK;
  }

  HRESULT CooperativeLevel() override { return shared_->context.Window() ? D3D_OK : D3DERR_DEVICELOST; }

  // Only checks the surface; the framebuffer is bound later by BindTarget, from the state passed
  // to Clear or Draw. Target 0 must have a surface, either a colour renderbuffer or a texture
  // created with render-target usage.
  HRESULT SetRenderTarget(DWORD index, const SurfaceRef& surface) override {
    if (index != 0) return D3DERR_INVALIDCALL;
    if (!surface) return D3DERR_INVALIDCALL;
    GlResource* r = Gl(surface.resource);
    if (r->depth || (!r->renderbuffer && !(r->texture && (r->info.usage & D3DUSAGE_RENDERTARGET)))) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }

  // An empty surface is accepted and means drawing without depth.
  HRESULT SetDepthStencil(const SurfaceRef& surface) override {
    if (surface && !Gl(surface.resource)->depth) return D3DERR_INVALIDCALL;
    return D3D_OK;
  }

  // Without a current context, or with a target GL cannot complete, the call does nothing and
  // reports success, as Draw does.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil,
                const DeviceState& state, DWORD dirty) override {
    if (!Current()) return D3D_OK;
    // Has to come before BindTarget, since it is Sync that drops the cached binding when the
    // targets changed.
    Sync(state, dirty);
    if (!BindTarget(state)) return D3D_OK;
    // Depth and stencil are left out when no depth surface is bound; if nothing remains, the call
    // ends early.
    bool colour = flags & D3DCLEAR_TARGET, depth = (flags & D3DCLEAR_ZBUFFER) && !boundDepth_.Empty(),
         sten = (flags & D3DCLEAR_STENCIL) && !boundDepth_.Empty();
    GLbitfield bits = (colour ? GL_COLOR_BUFFER_BIT : 0) | (depth ? GL_DEPTH_BUFFER_BIT : 0) | (sten ? GL_STENCIL_BUFFER_BIT : 0);
    if (!bits) return D3D_OK;
    shared_->pipeline.PrepareClear(state_, colour, depth, sten);
    glClearColor(float((color >> 16) & 0xFF) / 255.0f, float((color >> 8) & 0xFF) / 255.0f, float(color & 0xFF) / 255.0f,
                 float(color >> 24) / 255.0f);
    glClearDepth(z);
    glClearStencil(GLint(stencil & 0xFF));
    // Clear covers the viewport (and the scissor rectangle when its test is on), cut by the
    // rectangles when given.
    const D3DVIEWPORT9& vp = state.viewport;
    // The viewport gives a corner and a size, the rectangle two corners: X 10 with Width 100
    // covers 10 up to but not including 110.
    RECT area{LONG(vp.X), LONG(vp.Y), LONG(vp.X + vp.Width), LONG(vp.Y + vp.Height)};
    if (state.renderStates[D3DRS_SCISSORTESTENABLE]) {
      area.left = std::max(area.left, state.scissor.left);
      area.top = std::max(area.top, state.scissor.top);
      area.right = std::min(area.right, state.scissor.right);
      area.bottom = std::min(area.bottom, state.scissor.bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    // Clears the part of a rectangle that lies within `area`: for an area of 0 to 100, a rectangle
    // from 50 to 200 clears 50 to 100. An empty overlap is skipped, which also covers a scissor
    // rectangle wholly outside the viewport.
    auto clearRect = [&](LONG l, LONG t, LONG r, LONG b) {
      l = std::max(l, area.left);
      t = std::max(t, area.top);
      r = std::min(r, area.right);
      b = std::min(b, area.bottom);
      if (r <= l || b <= t) return;
      glScissor(l, t, r - l, b - t);
      glClear(bits);
    };
    if (count && rects)
      for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    else
      clearRect(area.left, area.top, area.right, area.bottom);
    Check("Clear");
    return D3D_OK;
  }

  // Brings state and target up to date, describes the vertices, then issues one GL draw. Without a
  // program the pipeline supplies the vertices as fixed-function arrays; with one they go in as
  // program inputs, which are switched off again at the end.
  HRESULT Draw(const DrawCall& call, const DeviceState& state, DWORD dirty) override {
    if (!Current()) return D3D_OK;
    Sync(state, dirty);
    if (!BindTarget(state)) return D3D_OK;
    bool up = call.kind == DrawCall::PrimitiveUP || call.kind == DrawCall::IndexedUP;
    // The layout is kept between draws. It is worked out again when the vertex input changed, when
    // drawing switches between user memory and streams, or when the last attempt failed.
    if ((dirty & DirtyVertexInput) || up != layoutForUp_ || !layoutValid_) {
      // A vertex declaration takes precedence over the FVF code.
      if (state.declaration.declaration) layoutValid_ = LayoutFromDeclaration(state.declaration.elements, state.declaration.count, layout_);
      else layoutValid_ = LayoutFromFVF(state.fvf, layout_);
      layoutForUp_ = up;
    }
    if (!layoutValid_) return D3D_OK;
    StreamSource streams[4];
    if (up) {
      // Drawing from user memory has a single stream, whose stride comes with the call and not
      // from the stream bindings.
      layout_.streamStride[0] = int(call.vertexStride);
      streams[0].data = static_cast<const std::uint8_t*>(call.vertexData);
    } else {
      for (int i = 0; i < 4; ++i) {
        const StreamBinding& b = state.streams[i];
        layout_.streamStride[i] = int(b.stride);
        // Buffer 0 marks a stream without a GL copy; its front memory is passed along in `data`.
        streams[i].buffer = b.resource ? Gl(b.resource)->buffer : 0;
        streams[i].data = b.memory;
        streams[i].offset = b.offset;
      }
    }
    GLenum mode = PrimitiveMode(call.type);
    GLsizei n = GLsizei(PrimitiveVertexCount(call.type, call.primitiveCount));
    if (!mode || n == 0) return D3D_OK;
    Pipeline& pipe = shared_->pipeline;
    pipe.Apply(state_, layout_, int(state.renderTarget.width), int(state.renderTarget.height));
    auto* program = static_cast<GlProgram*>(state.program.program);
    unsigned programInputs = 0;
    if (program) {
      program->Use(state.program, state.viewport);
      // Samplers read the texture of their unit, whatever the stage states say.
      for (int i = 0; i < gl::kStages; ++i) {
        // A unit without a texture keeps whatever Apply left there.
        if (!state_.textures[i]) continue;
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glBindTexture(state_.textureTargets[i], state_.textures[i]);
        // The binding was made past the pipeline, so it must not assume the unit still holds what
        // it set.
        pipe.ForgetUnit(i);
      }
      pipe.DisableArrays();
      // The returned value records which inputs were enabled, and DisableProgramInputs needs it
      // after the draw.
      programInputs = BindProgramInputs(state.declaration.declaration ? state.declaration.elements : nullptr,
                                        state.declaration.count, state.fvf, streams, layout_.streamStride);
    }
    // Names the range of vertices the draw can touch. With a program it does nothing, because the
    // inputs are already bound.
    auto bindVertices = [&](int first, int count) {
      if (!program) pipe.BindVertices(state_, layout_, streams, first, count);
    };
    switch (call.kind) {
      case DrawCall::Primitive:
        bindVertices(int(call.startVertex), n);
        glDrawArrays(mode, GLint(call.startVertex), n);
        break;
      case DrawCall::PrimitiveUP:
        bindVertices(0, n);
        glDrawArrays(mode, 0, n);
        break;
      case DrawCall::Indexed: {
        const IndexBinding& ib = state.indices;
        // A system-memory index buffer has no GL copy: its indices are read from the front copy.
        if (!ib.resource && !ib.memory) break;
        bool wide = ib.format == D3DFMT_INDEX32;
        // Byte position of the first index: a startIndex of 6 is byte 12 with 16-bit indices and
        // byte 24 with 32-bit ones.
        std::size_t at = std::size_t(call.startIndex) * (wide ? 4 : 2);
        // Indices in front memory are read directly from there, so a draw that would run past the
        // end is dropped. With 16-bit indices, startIndex 6 and 36 indices need 12 + 72 = 84
        // bytes.
        if (!ib.resource && at + std::size_t(n) * (wide ? 4 : 2) > ib.size) break;
        // Indices are relative to baseVertexIndex, so with a base of 100 and a minimum index of 4
        // the first vertex used is 104.
        bindVertices(call.baseVertexIndex + int(call.minVertexIndex), int(call.numVertices));
        // This binding decides how GL reads the `indices` pointer: as an offset into the bound
        // buffer, or as a real address when 0 is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib.resource ? Gl(ib.resource)->buffer : 0);
        const void* indices = ib.resource ? reinterpret_cast<const void*>(at) : static_cast<const void*>(ib.memory + at);
        // The end of the range is inclusive: minimum 4 with 10 vertices is 4 to 13. Raising the
        // count to at least 1 keeps the end from falling below the start.
        glDrawRangeElementsBaseVertex(mode, call.minVertexIndex, call.minVertexIndex + std::max(1u, call.numVertices) - 1, n,
                                      wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices, call.baseVertexIndex);
        break;
      }
      case DrawCall::IndexedUP:
        bindVertices(int(call.minVertexIndex), int(call.numVertices));
        // The indices lie in the caller's memory, so no element buffer may be bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDrawRangeElements(mode, call.minVertexIndex, call.minVertexIndex + std::max(1u, call.numVertices) - 1, n,
                            call.indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, call.indexData);
        break;
    }
    // Leaves no program active, so that the next draw without one runs through the fixed-function
    // pipeline.
    if (program) {
      DisableProgramInputs(programInputs);
      glUseProgram(0);
    }
    Check("Draw");
    return D3D_OK;
  }

  // `out` is emptied first, so after a failure the caller never holds an older program. `messages`
  // receives the text of the build.
  HRESULT CreateProgram(const std::string& vertexSource, const std::string& fragmentSource,
                        std::unique_ptr<BackendProgram>& out, std::string& messages) override {
    out.reset();
    if (!Current()) {
      messages = "the device has no GL context";
      return D3DERR_INVALIDCALL;
    }
    auto program = std::make_unique<GlDeviceProgram>(shared_);
    if (!program->Build(vertexSource, fragmentSource, messages)) return E_FAIL;
    out = std::move(program);
    return D3D_OK;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();

 private:
  // GL calls go to whichever context is current on the thread, and another device or the adapter
  // probe may have changed that, so methods call this before touching GL.
  bool Current() { return shared_->alive && shared_->context.MakeCurrent(); }

  GLuint samplesQuery_ = 0;
  bool countingSamples_ = false;
  unsigned long long samplesPassed_ = 0;

  // Copies the groups of the front's state that changed into the pipeline's state.
  void Sync(const DeviceState& s, DWORD dirty) {
    // The first call copies every group, whatever the front reports, because state_ has never been
    // filled.
    if (!synced_) dirty = DirtyAll;
    synced_ = true;
    FixedState& f = state_;
    if (dirty & DirtyRenderStates) std::memcpy(f.rs, s.renderStates, sizeof f.rs);
    if (dirty & DirtyStageStates)
      for (int i = 0; i < gl::kStages; ++i) std::memcpy(f.tss[i], s.stageStates[i], sizeof f.tss[i]);
    if (dirty & DirtySamplerStates)
      for (int i = 0; i < gl::kStages; ++i) std::memcpy(f.samp[i], s.samplerStates[i], sizeof f.samp[i]);
    if (dirty & DirtyTransforms) {
      f.world = s.world[0];
      f.view = s.view;
      f.projection = s.projection;
      for (int i = 0; i < gl::kStages; ++i) f.texture[i] = s.textureTransforms[i];
    }
    if (dirty & DirtyLights) {
      // Enabled lights are packed together, so a position here is not the light's Direct3D index.
      // Those beyond kMaxLights are dropped.
      f.lights.clear();
      for (const LightSlot& l : s.lights)
        if (l.enabled && f.lights.size() < std::size_t(gl::kMaxLights)) f.lights.push_back(l.light);
    }
    if (dirty & DirtyMaterial) f.material = s.material;
    if (dirty & DirtyViewport) f.viewport = s.viewport;
    if (dirty & DirtyClipPlanes) std::memcpy(f.clipPlanes, s.clipPlanes, sizeof f.clipPlanes);
    if (dirty & DirtyScissor) f.scissor = s.scissor;
    if (dirty & DirtyTextures) {
      for (int i = 0; i < gl::kStages; ++i) {
        GlResource* r = s.textures[i].resource ? Gl(s.textures[i].resource) : nullptr;
        // Name 0 stands for no texture, which Draw tests before it binds for a program.
        f.textures[i] = r ? r->texture : 0;
        f.textureTargets[i] = r ? r->target : 0;
      }
    }
    // Only marks the binding as stale; BindTarget does the work.
    if (dirty & DirtyTargets) targetBound_ = false;
  }

  // Binds the framebuffer of render target 0 and the depth surface; false when GL cannot pair them.
  bool BindTarget(const DeviceState& s) {
    // The outcome is cached along with the binding, so a pair GL refused is not tried again until
    // the targets change.
    if (targetBound_) return targetComplete_;
    boundColour_ = AttachmentOf(s.renderTarget);
    boundDepth_ = AttachmentOf(s.depthStencil);
    // A depth surface smaller than the target cannot be paired in Direct3D; GL would draw into
    // the common part, which is what the program sees either way.
    targetComplete_ = shared_->framebuffers.Bind(boundColour_, boundDepth_);
    targetBound_ = true;
    return targetComplete_;
  }

  // Puts back the framebuffer of the current target after other work bound its own. If none is
  // cached, nothing is needed, since the next BindTarget will bind one.
  void RestoreTarget() {
    if (targetBound_) shared_->framebuffers.Bind(boundColour_, boundDepth_);
  }

  HWND hwnd_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
  gl::BackBuffer back_;
  std::unique_ptr<GlResource> backRes_, depthRes_;
  FixedState state_;
  VertexLayout layout_;
  bool layoutValid_ = false, layoutForUp_ = false, synced_ = false;
  Attachment boundColour_, boundDepth_;
  bool targetBound_ = false, targetComplete_ = false;
};

// Adapter answers: a probe context, made once, tells what GL offers.
struct AdapterInfo {
  bool probed = false, available = false;
  std::string renderer = "OpenGL", vendor = "Mesa";
  int maxTexture = 2048, maxSamples = 0;
};

// Answers the front's adapter questions and creates devices. Answers that depend on the GL
// implementation run Probe first; the others come from the format tables and fixed values.
class GlBackend : public Backend {
 public:
  void GetIdentifier(D3DADAPTER_IDENTIFIER9& id) override {
    Probe();
    id = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(id.Driver, sizeof id.Driver, "%s", info_.vendor.c_str());
    std::snprintf(id.Description, sizeof id.Description, "%s", info_.renderer.c_str());
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "%s", "DISPLAY1");
    id.WHQLLevel = 1;
  }

  HRESULT GetDisplayMode(D3DDISPLAYMODE& mode) override {
    // Fallback values for when there is no GUI application or no primary screen to ask.
    mode = {800, 600, 60, D3DFMT_X8R8G8B8};
    if (auto* app = qobject_cast<QGuiApplication*>(QGuiApplication::instance()); app && QGuiApplication::primaryScreen()) {
      QScreen* s = QGuiApplication::primaryScreen();
      mode.Width = UINT(s->size().width());
      mode.Height = UINT(s->size().height());
      // Adding 0.5 rounds to the nearest whole rate, so 59.94 becomes 60.
      mode.RefreshRate = UINT(s->refreshRate() + 0.5);
    }
    return D3D_OK;
  }

  // Offers a single mode, the current one, and only for this format; EnumMode accepts the same
  // format and index 0 alone.
  UINT ModeCount(D3DFORMAT format) override { return format == D3DFMT_X8R8G8B8 ? 1 : 0; }

  HRESULT EnumMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE& mode) override {
    if (format != D3DFMT_X8R8G8B8 || index != 0) return D3DERR_INVALIDCALL;
    return GetDisplayMode(mode);
  }

  HRESULT CheckDeviceType(D3DDEVTYPE type, D3DFORMAT, D3DFORMAT back, BOOL) override {
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return back == D3DFMT_UNKNOWN || back == D3DFMT_X8R8G8B8 || back == D3DFMT_A8R8G8B8 ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormat(D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format) override {
    // Depth formats are available as surfaces only, which matches CreateResource refusing depth
    // textures.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return type == D3DRTYPE_SURFACE && IsSupportedDepthFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (type == D3DRTYPE_VERTEXBUFFER || type == D3DRTYPE_INDEXBUFFER) return D3D_OK;
    return gl::FindTexelFormat(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckMultiSample(D3DDEVTYPE, D3DFORMAT format, BOOL, D3DMULTISAMPLE_TYPE type, DWORD* quality) override {
    Probe();
    // D3DMULTISAMPLE_NONMASKABLE is neither of the two cases and is refused. If the probe failed,
    // maxSamples is 0 and only D3DMULTISAMPLE_NONE passes.
    bool ok = type == D3DMULTISAMPLE_NONE ||
              (type >= D3DMULTISAMPLE_2_SAMPLES && int(type) <= info_.maxSamples &&
               (gl::FindTexelFormat(format) || IsSupportedDepthFormat(format)));
    if (quality) *quality = ok ? 1 : 0;
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) override {
    return IsSupportedDepthFormat(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  void GetCaps(D3DDEVTYPE type, D3DCAPS9& c) override {
    Probe();
    // Everything starts at zero, so a capability not set below reads as unsupported.
    c = D3DCAPS9{};
    c.DeviceType = type;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_PROJECTED;
    c.TextureFilterCaps = c.CubeTextureFilterCaps = 0x03030300;  // point and linear min, mag and mip
    c.TextureAddressCaps = 0x1F;
    c.MaxTextureWidth = c.MaxTextureHeight = DWORD(info_.maxTexture);
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = DWORD(info_.maxTexture);
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.StencilCaps = 0xFF | D3DSTENCILCAPS_TWOSIDED;
    c.FVFCaps = 8;
    c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
                      D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
                      D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                      D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                      D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_LERP;
    // The limits taken from gl:: constants are the ones Sync uses to copy stages, lights and clip
    // planes, so the two stay in step.
    c.MaxTextureBlendStages = c.MaxSimultaneousTextures = DWORD(gl::kStages);
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = DWORD(gl::kMaxLights);
    c.MaxUserClipPlanes = DWORD(gl::kClipPlanes);
    c.MaxVertexBlendMatrices = 4;  // blended on the CPU before the draw
    c.MaxVertexBlendMatrixIndex = 255;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = 4;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);  // effects run as GLSL programs
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.NumSimultaneousRTs = 1;
    c.NumberOfAdaptersInGroup = 1;
  }

  HRESULT CreateDevice(D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS& params,
                       std::unique_ptr<DeviceBackend>& out) override {
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    auto device = std::make_unique<GlDevice>();
    // May fill in `params` as Reset does. If it fails, the device is destroyed here and `out`
    // stays untouched.
    HRESULT hr = device->Init(focusWindow, params);
    if (FAILED(hr)) return hr;
    out = std::move(device);
    return D3D_OK;
  }

 private:
  void Probe() {
    if (info_.probed) return;
    // Set before the attempt, so a failed probe is not repeated and the defaults of AdapterInfo
    // stay in force.
    info_.probed = true;
    // Lives only for this call; its answers are copied into info_ before it is destroyed.
    GlContext probe;
    std::string error;
    if (!probe.Create(error)) return;
    info_.available = true;
    info_.renderer = probe.Renderer();
    info_.vendor = probe.Vendor();
    info_.maxTexture = probe.MaxTextureSize();
    info_.maxSamples = probe.MaxSamples();
  }

  AdapterInfo info_;
};

}  // namespace
}  // namespace gl

// Cheap to call: no GL context is made until the first query that probes or the first
// CreateDevice.
std::unique_ptr<Backend> MakeGlBackend() { return std::make_unique<gl::GlBackend>(); }

}  // namespace korvane::d3d9
