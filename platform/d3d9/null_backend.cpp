// The null backend: adapter answers from NullConfig, render targets in memory, draw checks,
// simulated device loss.
#include "platform/d3d9/null_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/d3d9/front.h"
#include "platform/vcl/controls.h"

namespace korvane::d3d9 {

namespace {

// The simulated device loss, one state shared by all null devices. Lost turns into NotReset once
// CooperativeLevel has given lostAnswers answers, and a successful Reset or ResetNullConfig
// returns it to None.
struct LossState {
  enum Phase { None, Lost, NotReset } phase = None;
  UINT lostAnswers = 0;
};

LossState& Loss() {
  static LossState loss;
  return loss;
}

void PrintViolation(const std::string& message) {
  std::fprintf(stderr, "d3d9 null device: draw check failed: %s\n", message.c_str());
}

// Returned by reference so that the setter, the capture class and ResetNullConfig can replace the
// handler in place. It may be empty, which Draw tests before calling it.
std::function<void(const std::string&)>& ViolationHandler() {
  static std::function<void(const std::string&)> handler = PrintViolation;
  return handler;
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
  return std::find(list.begin(), list.end(), format) != list.end();
}

bool DisplayFormat(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_R5G6B5 ||
         f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5;
}

// A resource of the null device. Render targets, depth surfaces and the back buffer keep their
// pixels here (one level per face and mip level); everything else lives in the front.
class NullResource final : public BackendResource {
 public:
  // Without pixels levels_ stays empty, and that is how Level, OweFill and HasLevel know to
  // refuse. Otherwise the levels lie face by face: a cube texture with 3 levels has 18 entries,
  // and face 2, level 1 is entry 7. Sizes halve per level but stop at 1, so 8 x 2 is followed by 4
  // x 1 and 2 x 1.
  NullResource(const ResourceInfo& info, bool pixels) : info_(info) {
    if (!pixels) return;
    const UINT faces = info.type == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    levels_.resize(std::size_t(faces) * info.levels);
    for (UINT f = 0; f < faces; ++f)
      for (UINT l = 0; l < info.levels; ++l)
        AllocateLevel(levels_[f * info.levels + l], std::max(1u, info.width >> l),
                      std::max(1u, info.height >> l), info.format);
    // Runs parallel to levels_, with the same index for the same level.
    owed_.resize(levels_.size());
  }
  // A level's pixels, with a whole-level fill still owed written first.
  LevelMemory* Level(UINT face, UINT level) {
    const std::size_t i = std::size_t(face) * info_.levels + level;
    if (i >= levels_.size()) return nullptr;
    if (owed_[i].bpp) {
      // The debt is copied out and struck off before it is paid, so a later call cannot write the
      // old fill over newer pixels.
      const OwedFill fill = owed_[i];
      owed_[i].bpp = 0;
      LevelMemory& memory = levels_[i];
      const std::size_t rowBytes = std::size_t(memory.width) * fill.bpp;
      BYTE* first = memory.bytes.data();
      // Builds the first row pixel by pixel, then copies it down. Rows start pitch bytes apart but
      // just width times bpp bytes are copied, so padding keeps its contents.
      for (UINT x = 0; x < memory.width; ++x)
        std::memcpy(first + std::size_t(x) * fill.bpp, fill.pixel, fill.bpp);
      for (UINT y = 1; y < memory.height; ++y)
        std::memcpy(first + std::size_t(y) * memory.pitch, first, rowBytes);
    }
    return &levels_[i];
  }
  // Fills a whole level with one pixel value later, when its pixels are next needed: a test
  // renders thousands of frames, each cleared whole and seldom read, and writing every clear
  // took a quarter of such a test's time.
  bool OweFill(UINT face, UINT level, const BYTE* pixel, UINT bpp) {
    const std::size_t i = std::size_t(face) * info_.levels + level;
    // A refusal tells the caller to write the pixels itself.
    if (i >= levels_.size() || bpp == 0 || bpp > sizeof(OwedFill::pixel)) return false;
    // A newer whole fill replaces one still owed, since nothing of the older one would remain
    // visible.
    owed_[i].bpp = bpp;
    std::memcpy(owed_[i].pixel, pixel, bpp);
    return true;
  }
  // Answers without going through Level, which would write out an owed fill.
  bool HasLevel(UINT face, UINT level) const {
    return std::size_t(face) * info_.levels + level < levels_.size();
  }
  const ResourceInfo& Info() const { return info_; }

  // The lowest and highest index of each index range drawn from this buffer since its last
  // upload: a mesh draws the same ranges every frame, and the draw check would read every index.
  struct IndexSpan {
    // The first three fields are the key, with size in bytes per index. The extremes are raw
    // indices before the base vertex is added, so one entry serves draws with different base
    // vertices and streams.
    unsigned long long start, count, size, lowest, highest;
  };
  // Filled by CheckDrawRules and emptied by UploadBuffer. Index contents must not change without
  // an upload, or the kept extremes no longer hold.
  std::vector<IndexSpan> spans;

 private:
  struct OwedFill {
    BYTE pixel[16];
    UINT bpp = 0;  // 0: nothing owed
  };
  ResourceInfo info_;
  std::vector<LevelMemory> levels_;
  std::vector<OwedFill> owed_;
};

// Null when there is no resource or it holds no such level. The cast needs a resource made by this
// backend. Asking also settles an owed fill, so the pixels returned are current.
LevelMemory* LevelOf(const SurfaceRef& ref) {
  auto* r = static_cast<NullResource*>(ref.resource);
  return r ? r->Level(ref.face, ref.level) : nullptr;
}

ResourceInfo SurfaceInfo(D3DFORMAT format, DWORD usage, UINT width, UINT height) {
  ResourceInfo info;
  info.type = D3DRTYPE_SURFACE;
  info.format = format;
  info.usage = usage;
  info.width = width;
  info.height = height;
  return info;
}

// Fills the 0 x 0 size of a windowed back buffer from the window's client area.
HRESULT ResolveSize(D3DPRESENT_PARAMETERS& p, HWND focus) {
  // Fullscreen has no client area to measure, so both dimensions must be given.
  if (!p.Windowed) return p.BackBufferWidth && p.BackBufferHeight ? D3D_OK : D3DERR_INVALIDCALL;
  if (p.BackBufferWidth && p.BackBufferHeight) return D3D_OK;
  // These sizes serve when there is no window or no control belongs to it. Just a dimension of 0
  // is filled in: 300 x 0 keeps its width of 300.
  UINT w = NullConfig().windowWidth, h = NullConfig().windowHeight;
  HWND window = p.hDeviceWindow ? p.hDeviceWindow : focus;
  if (window) {
    if (vcl::TWinControl* control = vcl::FindControl(window)) {
      // An empty client area becomes 1 x 1, so a filled-in dimension is not 0 again.
      w = UINT(std::max(1, control->ClientWidth()));
      h = UINT(std::max(1, control->ClientHeight()));
    }
  }
  if (!p.BackBufferWidth) p.BackBufferWidth = w;
  if (!p.BackBufferHeight) p.BackBufferHeight = h;
  return D3D_OK;
}

// Declared early for NullDevice::Draw; the definition stands in the anonymous namespace reopened
// at the end.
std::string CheckDrawRules(const DrawCall& call, const DeviceState& state, NullResource* indexBuffer);

// A device that keeps colour pixels for clears, fills and copies but rasterises nothing: Draw
// checks the call and stops there. What ReadSurface returns therefore comes from Clear, ColorFill
// and StretchRect, not from geometry.
class NullDevice final : public DeviceBackend {
 public:
  explicit NullDevice(const D3DPRESENT_PARAMETERS& params) { MakeBuffers(params); }

  HRESULT CreateResource(const ResourceInfo& info,
                         std::unique_ptr<BackendResource>& out) override {
    // Tested before the pools that need no backend object, so a test can make creation fail in
    // those as well.
    if (NullConfig().failingPools & PoolBit(info.pool)) return D3DERR_OUTOFVIDEOMEMORY;
    // Success with out left untouched: for these pools the caller has to manage without a backend
    // object.
    if (info.pool == D3DPOOL_SYSTEMMEM || info.pool == D3DPOOL_SCRATCH) return D3D_OK;
    // Other resources still get a NullResource, without levels; an index buffer needs it for its
    // spans.
    const bool pixels = info.usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL);
    out = std::make_unique<NullResource>(info, pixels);
    return D3D_OK;
  }
  // No draw here samples a texture, so uploaded texels need not be kept.
  void UploadLevel(BackendResource*, const ResourceInfo&, UINT, UINT, const RECT&, const void*,
                   UINT) override {}
  // New contents can change the extremes of any kept range, so all spans go, whichever part was
  // written. A buffer without a backend object has none to drop.
  void UploadBuffer(BackendResource* resource, UINT, UINT, const void*, DWORD) override {
    if (resource) static_cast<NullResource*>(resource)->spans.clear();
  }

  HRESULT ReadSurface(const SurfaceRef& source, void* dest, UINT pitch) override {
    const LevelMemory* level = LevelOf(source);
    if (!level) return D3DERR_INVALIDCALL;
    // The two pitches may differ, so rows are copied one by one at the shorter length. The
    // destination needs room for the level's rows at its own pitch.
    const UINT row = std::min(pitch, level->pitch);
    for (UINT y = 0; y < level->rows; ++y)
      std::memcpy(static_cast<BYTE*>(dest) + std::size_t(y) * pitch,
                  level->bytes.data() + std::size_t(y) * level->pitch, row);
    return D3D_OK;
  }

  HRESULT ColorFill(const SurfaceRef& surface, const RECT& rect, D3DCOLOR color) override {
    // FillRect uses the resource and its level without testing them, so a surface without pixels
    // is turned away here.
    if (!LevelOf(surface)) return D3DERR_INVALIDCALL;
    FillRect(surface, rect, color);
    return D3D_OK;
  }

  HRESULT StretchRect(const SurfaceRef& source, const RECT& sr, const SurfaceRef& dest,
                      const RECT& dr, D3DTEXTUREFILTERTYPE) override {
    const LevelMemory* from = LevelOf(source);
    LevelMemory* to = LevelOf(dest);
    const UINT bpp = FormatBytesPerPixel(source.format);
    // Only surfaces the null device holds pixels for can be copied; a texture source has its
    // pixels in the front and stays as it is.
    if (!to) return D3D_OK;
    // The copy moves raw pixel bytes and converts nothing, so both formats must agree and have a
    // size per pixel.
    if (!from || source.format != dest.format || bpp == 0) return D3DERR_INVALIDCALL;
    const LONG dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return D3DERR_INVALIDCALL;
    for (LONG y = 0; y < dh; ++y)
      for (LONG x = 0; x < dw; ++x) {
        // Nearest sampling in whole numbers, whatever filter was asked for: shrinking 4 columns to
        // 2 reads columns 0 and 2, and stretching 2 to 4 reads 0, 0, 1, 1. Since x stays below dw,
        // the result stays below sr.right. Nothing clips here, so both rectangles must lie inside
        // their levels.
        const UINT sx = UINT(sr.left + x * sw / dw), sy = UINT(sr.top + y * sh / dh);
        std::memcpy(&to->bytes[LevelOffset(*to, dest.format, UINT(dr.left + x), UINT(dr.top + y))],
                    &from->bytes[LevelOffset(*from, source.format, sx, sy)], bpp);
      }
    return D3D_OK;
  }

  // The device keeps ownership of both buffers. Reset replaces them, so these pointers must be
  // fetched again afterwards.
  BackendResource* BackBuffer() override { return backBuffer_.get(); }
  BackendResource* AutoDepthStencil() override { return depth_.get(); }

  HRESULT Reset(D3DPRESENT_PARAMETERS& params) override {
    LossState& loss = Loss();
    // Reset is refused until CooperativeLevel has counted the loss down to NotReset.
    if (loss.phase == LossState::Lost) return D3DERR_DEVICELOST;
    // Settled before anything changes, so a refused size leaves the loss phase and the old buffers
    // as they were.
    HRESULT hr = ResolveSize(params, nullptr);
    if (FAILED(hr)) return hr;
    loss.phase = LossState::None;
    MakeBuffers(params);
    return D3D_OK;
  }

  // Shows nothing. Lost and NotReset give the same answer here; CooperativeLevel tells them apart.
  HRESULT Present(const RECT*, const RECT*, HWND) override {
    return Loss().phase == LossState::None ? D3D_OK : D3DERR_DEVICELOST;
  }

  HRESULT CooperativeLevel() override {
    LossState& loss = Loss();
    switch (loss.phase) {
      case LossState::None: return D3D_OK;
      case LossState::Lost:
        // The count is unsigned, hence the test before the decrement. Starting from 2, the first
        // call leaves 1, the second leaves 0 and moves on to NotReset, and both answer
        // D3DERR_DEVICELOST; the third answers D3DERR_DEVICENOTRESET.
        if (loss.lostAnswers > 0) --loss.lostAnswers;
        if (loss.lostAnswers == 0) loss.phase = LossState::NotReset;
        return D3DERR_DEVICELOST;
      case LossState::NotReset: return D3DERR_DEVICENOTRESET;
    }
    return D3D_OK;
  }

  // Nothing is stored, because Clear and Draw receive the bound surfaces in DeviceState. The
  // setting lets a test see a refused binding.
  HRESULT SetRenderTarget(DWORD, const SurfaceRef&) override {
    return NullConfig().failRenderTargetBinding ? D3DERR_INVALIDCALL : D3D_OK;
  }
  HRESULT SetDepthStencil(const SurfaceRef&) override {
    return NullConfig().failDepthStencilBinding ? D3DERR_INVALIDCALL : D3D_OK;
  }

  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float,
                DWORD, const DeviceState& state, DWORD) override {
    // Depth and stencil clears succeed without touching the depth surface's memory.
    if (!(flags & D3DCLEAR_TARGET)) return D3D_OK;
    const SurfaceRef& target = state.renderTarget;
    auto* resource = static_cast<NullResource*>(target.resource);
    // HasLevel instead of Level: a frame cleared whole then replaces the fill owed from the frame
    // before without writing it.
    if (!resource || !resource->HasLevel(target.face, target.level)) return D3D_OK;
    const D3DVIEWPORT9& v = state.viewport;
    const RECT view{LONG(v.X), LONG(v.Y), LONG(v.X + v.Width), LONG(v.Y + v.Height)};
    if (count == 0) {
      FillRect(target, view, color);
      return D3D_OK;
    }
    for (DWORD i = 0; i < count; ++i) {
      // Rectangles are cut to the viewport: with a viewport from 100 to 300, a rectangle from 50
      // to 200 clears 100 to 200. Without overlap the result has left >= right or top >= bottom,
      // which FillRect skips.
      const RECT r{std::max(view.left, rects[i].x1), std::max(view.top, rects[i].y1),
                   std::min(view.right, rects[i].x2), std::min(view.bottom, rects[i].y2)};
      FillRect(target, r, color);
    }
    return D3D_OK;
  }

  HRESULT Draw(const DrawCall& call, const DeviceState& state, DWORD) override {
    // The index buffer's resource may be null; the check then reads the indices on each draw.
    std::string violation = CheckDrawRules(call, state, static_cast<NullResource*>(state.indices.resource));
    if (violation.empty()) return D3D_OK;
    CallLog& log = NullLog();
    // The violation goes to the newest log entry, and just if that is a draw, so the call has to
    // be logged before it arrives here.
    if (log.enabled && log.Size() && log.Last().isDraw) log.AddViolation(log.Last(), violation);
    if (ViolationHandler()) ViolationHandler()(violation);
    return D3DERR_INVALIDCALL;
  }

  CallLog* Log() override { return &NullLog(); }

 private:
  // The size in p must already be resolved. The old depth buffer is dropped first, so that
  // resetting without automatic depth leaves none behind.
  void MakeBuffers(const D3DPRESENT_PARAMETERS& p) {
    backBuffer_ = std::make_unique<NullResource>(
        SurfaceInfo(p.BackBufferFormat, D3DUSAGE_RENDERTARGET, p.BackBufferWidth,
                    p.BackBufferHeight),
        true);
    depth_.reset();
    if (p.EnableAutoDepthStencil)
      depth_ = std::make_unique<NullResource>(
          SurfaceInfo(p.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, p.BackBufferWidth,
                      p.BackBufferHeight),
          true);
  }

  // The caller must have made sure that the resource exists and holds this level.
  static void FillRect(const SurfaceRef& surface, const RECT& r, D3DCOLOR color) {
    auto* resource = static_cast<NullResource*>(surface.resource);
    const ResourceInfo& info = resource->Info();
    const UINT width = std::max(1u, info.width >> surface.level);
    const UINT height = std::max(1u, info.height >> surface.level);
    BYTE pixel[16];
    const UINT bpp = FormatBytesPerPixel(surface.format);
    if (!PackColor(surface.format, color, pixel)) return;
    // A fill of the whole level is merely noted. On a 640 x 480 level the rectangle 0, 0, 640, 480
    // takes this way, while 0, 0, 320, 480 is written below. The size comes from Info so that
    // Level is not called and an older debt is not paid for nothing.
    if (r.left <= 0 && r.top <= 0 && r.right >= LONG(width) && r.bottom >= LONG(height) &&
        resource->OweFill(surface.face, surface.level, pixel, bpp))
      return;
    // A partial fill lies over what was there before, so Level has to write any owed fill first.
    LevelMemory& level = *resource->Level(surface.face, surface.level);
    const D3DFORMAT format = surface.format;
    // ColorFill passes its rectangle unclipped, so it is cut to the level here before any address
    // is computed.
    const LONG left = std::max<LONG>(0, r.left), top = std::max<LONG>(0, r.top);
    const LONG right = std::min<LONG>(r.right, LONG(level.width));
    const LONG bottom = std::min<LONG>(r.bottom, LONG(level.height));
    if (left >= right || top >= bottom) return;
    // The first row pixel by pixel, the others copied from it: a clear of every frame then costs
    // a row's worth of pixel stores (tests render thousands of frames on this device).
    BYTE* first = &level.bytes[LevelOffset(level, format, UINT(left), UINT(top))];
    for (LONG x = left; x < right; ++x) std::memcpy(first + std::size_t(x - left) * bpp, pixel, bpp);
    const std::size_t rowBytes = std::size_t(right - left) * bpp;
    for (LONG y = top + 1; y < bottom; ++y)
      std::memcpy(&level.bytes[LevelOffset(level, format, UINT(left), UINT(y))], first, rowBytes);
  }

  std::unique_ptr<NullResource> backBuffer_, depth_;
};

// Holds no state of its own: the answers come from NullConfig at the time of the call, so a
// changed setting counts from the next query on.
class NullAdapter final : public Backend {
 public:
  void GetIdentifier(D3DADAPTER_IDENTIFIER9& id) override {
    id = D3DADAPTER_IDENTIFIER9{};
    std::snprintf(id.Driver, sizeof id.Driver, "korvane-null");
    std::snprintf(id.Description, sizeof id.Description, "Korvane null device");
    std::snprintf(id.DeviceName, sizeof id.DeviceName, "null");
    id.WHQLLevel = 1;
  }

  HRESULT GetDisplayMode(D3DDISPLAYMODE& mode) override {
    if (NullConfig().displayModeFails) return D3DERR_NOTAVAILABLE;
    mode = NullConfig().displayMode;
    return D3D_OK;
  }

  UINT ModeCount(D3DFORMAT format) override {
    const auto& modes = NullConfig().modes;
    return UINT(std::count_if(modes.begin(), modes.end(),
                              [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
  }

  HRESULT EnumMode(D3DFORMAT format, UINT index, D3DDISPLAYMODE& mode) override {
    // The format is compared first, so index counts down on matching modes alone: index 1 skips
    // the first match and returns the second. Indices from 0 to ModeCount - 1 succeed for the same
    // format.
    for (const D3DDISPLAYMODE& m : NullConfig().modes)
      if (m.Format == format && index-- == 0) {
        mode = m;
        return D3D_OK;
      }
    return D3DERR_INVALIDCALL;
  }

  HRESULT CheckDeviceType(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    if (type != D3DDEVTYPE_HAL || !DisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
    // An unknown back buffer format means the display's own, which is allowed just for windowed
    // devices.
    if (backBufferFormat == D3DFMT_UNKNOWN) return windowed ? D3D_OK : D3DERR_INVALIDCALL;
    return DisplayFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceFormat(D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE,
                            D3DFORMAT format) override {
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // With depth usage the configured list alone decides. Without it a depth format is refused by
    // the next test, before its size per pixel could let it pass as a colour format.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
      return Contains(NullConfig().depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (IsDepthFormat(format)) return D3DERR_NOTAVAILABLE;
    return FormatBytesPerPixel(format) || IsBlockCompressed(format) ? D3D_OK
                                                                      : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckMultiSample(D3DDEVTYPE type, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE multisample,
                           DWORD* qualityLevels) override {
    const auto& types = NullConfig().multisampleTypes;
    // D3DMULTISAMPLE_NONE needs no entry in the configured list.
    const bool ok = type == D3DDEVTYPE_HAL &&
                    (multisample == D3DMULTISAMPLE_NONE ||
                     std::find(types.begin(), types.end(), multisample) != types.end());
    // The pointer is optional, and CreateDevice passes null. A refused type reports 0 levels.
    if (qualityLevels) *qualityLevels = ok ? 1 : 0;
    return ok ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  // The depth format and device type decide; the adapter and render target formats are not looked
  // at.
  HRESULT CheckDepthStencilMatch(D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                 D3DFORMAT depthFormat) override {
    return type == D3DDEVTYPE_HAL && Contains(NullConfig().depthFormats, depthFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  void GetCaps(D3DDEVTYPE type, D3DCAPS9& caps) override {
    caps = NullConfig().caps;
    // Applied after the copy, so the caps name the type asked for, whatever the settings hold.
    caps.DeviceType = type;
  }

  HRESULT CreateDevice(D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS& params,
                       std::unique_ptr<DeviceBackend>& out) override {
    const NullSettings& config = NullConfig();
    // Masked to the three processing flags so that other creation flags cannot cause a refusal. A
    // test can fail hardware processing alone and watch the caller fall back to software.
    const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                              D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                              D3DCREATE_MIXED_VERTEXPROCESSING);
    if (type != D3DDEVTYPE_HAL || (processing & config.failingVertexProcessing))
      return D3DERR_NOTAVAILABLE;
    if (params.EnableAutoDepthStencil && !Contains(config.depthFormats, params.AutoDepthStencilFormat))
      return D3DERR_NOTAVAILABLE;
    if (params.MultiSampleType != D3DMULTISAMPLE_NONE &&
        FAILED(CheckMultiSample(type, params.BackBufferFormat, params.Windowed,
                                params.MultiSampleType, nullptr)))
      return D3DERR_INVALIDCALL;
    // Writes the resolved size into params, where the caller can read it and the new device takes
    // it for its buffers. Being the last check, it leaves params unchanged when the call is
    // refused.
    HRESULT hr = ResolveSize(params, focusWindow);
    if (FAILED(hr)) return hr;
    out = std::make_unique<NullDevice>(params);
    return D3D_OK;
  }
};

}  // namespace

// ---- Settings

NullSettings::NullSettings() {
  // All default modes share one format, so ModeCount answers 3 for X8R8G8B8 and 0 for others.
  modes = {{640, 480, 60, D3DFMT_X8R8G8B8},
           {800, 600, 60, D3DFMT_X8R8G8B8},
           {1024, 768, 60, D3DFMT_X8R8G8B8}};
  D3DCAPS9& c = caps;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                  D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                  D3DPTEXTURECAPS_MIPCUBEMAP;
  c.TextureFilterCaps = c.CubeTextureFilterCaps = 0x03030300;  // point and linear min/mag/mip
  c.TextureAddressCaps = 0x1F;                                 // wrap, mirror, clamp, border, mirror once
  c.MaxTextureWidth = c.MaxTextureHeight = 4096;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 4096;
  c.MaxAnisotropy = 16;
  c.MaxVertexW = 1e10f;
  c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE |
                  D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT |
                  D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR | D3DSTENCILCAPS_TWOSIDED;
  c.FVFCaps = 8;  // texture coordinate sets
  c.TextureOpCaps = 0x03FFFFFF;  // every operation
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 |
                           D3DVTXPCAPS_DIRECTIONALLIGHTS | D3DVTXPCAPS_POSITIONALLIGHTS |
                           D3DVTXPCAPS_LOCALVIEWER;
  c.MaxActiveLights = 8;
  c.MaxUserClipPlanes = 6;
  c.MaxVertexBlendMatrices = 4;
  c.MaxVertexBlendMatrixIndex = 0;
  c.MaxPointSize = 64.0f;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFFF;
  c.MaxStreams = 16;
  c.MaxStreamStride = 255;
  c.NumSimultaneousRTs = 1;
  c.NumberOfAdaptersInGroup = 1;
  // Fixed function by default; a test of shader code raises the version itself.
  SetShaderVersion(0, 0);
}

// Keeps the related caps in step: (2, 0) reports version 2.0 for both shader kinds and 256 vertex
// constants, (0, 0) reports no shaders and no constants.
void NullSettings::SetShaderVersion(unsigned major, unsigned minor) {
  caps.VertexShaderVersion = D3DVS_VERSION(major, minor);
  caps.PixelShaderVersion = D3DPS_VERSION(major, minor);
  caps.MaxVertexShaderConst = major ? 256 : 0;
}

// Built on first use, so it is ready even for callers that run during static initialisation.
NullSettings& NullConfig() {
  static NullSettings settings;
  return settings;
}

// Puts back all the shared state a test may have changed. The settings are assigned in place, so
// references to them stay valid. A DrawViolationCapture alive at this moment stops collecting,
// because its handler is replaced.
void ResetNullConfig() {
  NullConfig() = NullSettings();
  NullLog().Clear();
  NullLog().enabled = true;
  Loss() = LossState();
  ViolationHandler() = PrintViolation;
}

CallLog& NullLog() {
  static CallLog log;
  return log;
}

// With 0 the Lost phase is skipped: the next CooperativeLevel answers D3DERR_DEVICENOTRESET and
// Reset works at once.
void LoseNullDevice(UINT lostAnswers) {
  Loss().phase = lostAnswers ? LossState::Lost : LossState::NotReset;
  Loss().lostAnswers = lostAnswers;
}

// An empty function silences the reports; Draw still fails and logs the violation.
void SetDrawViolationHandler(std::function<void(const std::string&)> handler) {
  ViolationHandler() = std::move(handler);
}

// Keeps the handler in force before putting its own in place, so violations are collected instead
// of printed. The lambda holds this, so the object must stay where it is while it captures.
DrawViolationCapture::DrawViolationCapture() : previous_(ViolationHandler()) {
  ViolationHandler() = [this](const std::string& m) { messages_.push_back(m); };
}

// Restores the handler found at construction, so nested captures must end in the reverse of the
// order they began.
DrawViolationCapture::~DrawViolationCapture() { ViolationHandler() = std::move(previous_); }

std::unique_ptr<Backend> MakeNullBackend() { return std::make_unique<NullAdapter>(); }

// ---- Draw checks

namespace {

// The parameters widen each number to unsigned long long, so patterns must use the ll forms, and
// unused arguments are ignored. Text beyond 159 characters is cut off.
std::string Format(const char* pattern, unsigned long long a = 0, unsigned long long b = 0,
                   unsigned long long c = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
  return buffer;
}

// Index I of an index buffer's memory, of Size bytes.
unsigned long long IndexAt(const BYTE* memory, unsigned long long i, unsigned long long size) {
  // Copied with memcpy, as the memory need not be aligned for the index type. Sizes other than 2
  // are read as 4 bytes.
  if (size == 2) {
    std::uint16_t v;
    std::memcpy(&v, memory + i * 2, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, memory + i * 4, 4);
  return v;
}

// The rules of CheckDraw; IndexBuffer, when given, keeps what was found of the bound index
// buffer's ranges.
std::string CheckDrawRules(const DrawCall& call, const DeviceState& state, NullResource* indexBuffer) {
  // The first broken rule ends the check with its message; an empty string means that the draw may
  // go ahead.
  if (!state.inScene) return "draw outside BeginScene/EndScene";
  const DeclarationBinding& decl = state.declaration;
  // A declaration takes precedence, and the FVF counts just when there is none.
  if (!decl.declaration && state.fvf == 0) return "no FVF or vertex declaration set";

  // Bytes each stream's vertices need.
  UINT need[D3DMAXSTREAMS] = {};
  bool used[D3DMAXSTREAMS] = {};
  if (decl.declaration) {
    for (UINT i = 0; i < decl.count; ++i) {
      const D3DVERTEXELEMENT9& e = decl.elements[i];
      // The stream number serves directly as a subscript, so the counted elements must not include
      // the declaration's end marker, whose stream is 0xFF.
      used[e.Stream] = true;
      // A stream needs bytes up to the end of its furthest element: a FLOAT3 at offset 0 and a
      // D3DCOLOR at offset 12 make 16. Elements may come in any order.
      need[e.Stream] = std::max(need[e.Stream], UINT(e.Offset) + DeclTypeSize(e.Type));
    }
  } else {
    // An FVF describes stream 0 alone.
    used[0] = true;
    need[0] = FVFVertexSize(state.fvf);
    if (need[0] == 0) return Format("FVF 0x%llX has no position", state.fvf);
  }

  using U64 = unsigned long long;
  const U64 vertices = VerticesForPrimitives(call.type, call.primitiveCount);
  const bool up = call.kind == DrawCall::PrimitiveUP || call.kind == DrawCall::IndexedUP;
  if (up) {
    // Memory passed with the call can feed just stream 0.
    for (UINT s = 1; s < D3DMAXSTREAMS; ++s)
      if (used[s]) return Format("drawing from memory with a declaration using stream %llu", s);
    if (call.vertexStride < need[0])
      return Format("stride %llu below the vertex size %llu", call.vertexStride, need[0]);
    if (call.kind == DrawCall::IndexedUP) {
      // Added in 64 bits so that the sum cannot wrap. With minVertexIndex 4 and numVertices 3,
      // indices 4, 5 and 6 are allowed.
      const U64 end = U64(call.minVertexIndex) + call.numVertices;
      for (U64 i = 0; i < vertices; ++i) {
        const U64 index = call.indexFormat == D3DFMT_INDEX16
                              ? static_cast<const std::uint16_t*>(call.indexData)[i]
                              : static_cast<const std::uint32_t*>(call.indexData)[i];
        if (index < call.minVertexIndex || index >= end)
          return Format("index %llu outside the %llu vertices given from %llu", index,
                        call.numVertices, call.minVertexIndex);
      }
    }
    // The call does not say how large its memory is, so there is no capacity to compare with.
    return {};
  }

  // Vertices each used stream holds.
  U64 capacity = ~0ull;
  for (UINT s = 0; s < D3DMAXSTREAMS; ++s) {
    if (!used[s]) continue;
    const StreamBinding& b = state.streams[s];
    if (!b.buffer) return Format("stream %llu not bound", s);
    if (b.stride == 0 || b.stride < need[s])
      return Format("stream %llu stride %llu below the vertex size %llu", s, b.stride, need[s]);
    // An offset at or past the end counts as no vertices; without the test the unsigned difference
    // would wrap to a huge number.
    const U64 count = b.size > b.offset ? (b.size - b.offset) / b.stride : 0;
    // A stream's last vertex may be shorter than the stride when its elements end earlier.
    const U64 tail = b.size > b.offset ? (b.size - b.offset) % b.stride : 0;
    // The shortest stream sets the limit. With stride 32 and 12 bytes needed, 108 bytes hold 3
    // whole vertices and a tail of 12, so 4 count; 100 bytes leave a tail of 4, so 3 count.
    capacity = std::min(capacity, count + (tail >= need[s] ? 1 : 0));
  }

  if (call.kind == DrawCall::Primitive) {
    if (call.startVertex + vertices > capacity)
      return Format("vertices %llu to %llu past the %llu vertices of the stream", call.startVertex,
                    call.startVertex + vertices, capacity);
    return {};
  }

  const IndexBinding& ib = state.indices;
  if (!ib.buffer) return "no index buffer set";
  const U64 indexSize = ib.format == D3DFMT_INDEX16 ? 2 : 4;
  // Compared in bytes: 2 triangles of a list from startIndex 6 with 16-bit indices need (6 + 6) *
  // 2 = 24 bytes. This must pass before IndexAt reads the memory.
  if ((U64(call.startIndex) + vertices) * indexSize > ib.size)
    return Format("indices %llu to %llu past the %llu indices of the index buffer",
                  call.startIndex, call.startIndex + vertices, ib.size / indexSize);
  // The base vertex may be negative, so the sums are signed: base -10 with minVertexIndex 10
  // starts at vertex 0.
  const long long base = call.baseVertexIndex;
  if (base + (long long)call.minVertexIndex + (long long)call.numVertices > (long long)capacity)
    return Format("vertex range %llu + %llu past the %llu vertices of the stream",
                  U64(base + call.minVertexIndex), call.numVertices, capacity);
  // Every index of a range drawn before from the unchanged buffer lies between the two kept.
  if (indexBuffer && vertices > 0) {
    // The kept extremes turn the scan of a repeated range into two comparisons. An empty range is
    // left out because it has no lowest or highest index.
    auto& spans = indexBuffer->spans;
    auto span = std::find_if(spans.begin(), spans.end(), [&](const NullResource::IndexSpan& k) {
      return k.start == call.startIndex && k.count == vertices && k.size == indexSize;
    });
    if (span == spans.end()) {
      U64 lowest = ~0ull, highest = 0;
      for (U64 i = 0; i < vertices; ++i) {
        const U64 index = IndexAt(ib.memory, call.startIndex + i, indexSize);
        lowest = std::min(lowest, index);
        highest = std::max(highest, index);
      }
      // Bounds the list and its linear search for buffers drawn in ever new ranges. Ranges still
      // in use are measured again on their next draw.
      if (spans.size() >= 256) spans.clear();
      span = spans.insert(spans.end(), {call.startIndex, vertices, indexSize, lowest, highest});
    }
    // Base and capacity are applied here, not kept, since they can differ from draw to draw. If an
    // extreme falls outside, the loop below finds the first offending index for the message.
    if (base + (long long)span->lowest >= 0 && U64(base + (long long)span->highest) < capacity) return {};
  }
  for (U64 i = 0; i < vertices; ++i) {
    const U64 index = IndexAt(ib.memory, call.startIndex + i, indexSize);
    const long long vertex = base + (long long)index;
    if (vertex < 0 || U64(vertex) >= capacity)
      return Format("index %llu (vertex %llu) past the %llu vertices of the stream", index,
                    U64(vertex), capacity);
  }
  return {};
}

}  // namespace

// Without a resource to keep spans in, an indexed draw from buffers that passes the earlier rules
// has its indices read on each call.
std::string CheckDraw(const DrawCall& call, const DeviceState& state) { return CheckDrawRules(call, state, nullptr); }

}  // namespace korvane::d3d9
