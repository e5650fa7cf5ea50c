// device-demo: a form whose panel shows a lit, textured, rotating cube drawn through the
// Direct3D 9 device (the OpenGL backend), or with `--d3d8` the same cube through the Direct3D 8
// device. `--frames N --shot file.png` draws N frames, saves the last one as read back from the
// device and quits (for looking at it without a person).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"
#include "tools/cli/shot.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

// Each vertex is eight floats, 32 bytes, in the order the flexible vertex format fixes: position,
// normal, one texture coordinate pair. MakeCube fills the fields by position and both views pass
// sizeof(Vertex) as the stream stride, so a change here must be matched in kFVF and in MakeCube.
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT kTextureSize = 64;

// The cube's 24 vertices (four per face, each face with its normal) and 36 indices.
void MakeCube(std::vector<Vertex>& v, std::vector<WORD>& idx) {
  // The six outward normals double as the face centres, as the cube reaches from -1 to 1 on each
  // axis.
  static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : faces) {
    D3DXVECTOR3 normal(n[0], n[1], n[2]);
    // The vector a lies in the face: the y axis, except on the top and bottom faces, where y is
    // parallel to the normal and the cross product would be zero, so x is taken.
    D3DXVECTOR3 a = std::abs(n[1]) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0), b;
    // With b = normal x a, the product a x b points along the normal again. The triangles 0,1,2
    // and 0,2,3 are therefore clockwise seen from outside in the left-handed space, and the
    // default culling keeps them.
    D3DXVec3Cross(&b, &normal, &a);
    // Taken before the face's vertices are added, so its indices count from its own first corner:
    // 0 for the first face, 20 for the last, whose highest index is 23.
    WORD base = WORD(v.size());
    const float st[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Example for normal (0,0,1): a is (0,1,0) and b is (-1,0,0), so corner (-1,-1) becomes
    // (1,-1,1) with u = 0 and v = 1. v falls as a rises because texture rows run downwards.
    for (const auto& c : st)
      v.push_back({n[0] + a.x * c[0] + b.x * c[1], n[1] + a.y * c[0] + b.y * c[1], n[2] + a.z * c[0] + b.z * c[1],
                   n[0], n[1], n[2], (c[1] + 1) / 2, (1 - c[0]) / 2});
    for (WORD i : {0, 1, 2, 0, 2, 3}) idx.push_back(WORD(base + i));
  }
}

// A framed chequer board.
DWORD Texel(UINT x, UINT y) {
  // Squares of 8 texels, eight to a side. Texel (8,0) gives 1 + 0, which is odd, so its square is
  // dark; the two outermost texels on every edge belong to the frame instead.
  bool light = ((x / 8) + (y / 8)) % 2 == 0;
  bool frame = x < 2 || y < 2 || x >= kTextureSize - 2 || y >= kTextureSize - 2;
  return frame ? 0xFF402010 : light ? 0xFFE8D0A0 : 0xFF8A5A30;
}

void FillTexture(const D3DLOCKED_RECT& lr) {
  for (UINT y = 0; y < kTextureSize; ++y) {
    // Pitch is the length of a row in bytes and may be more than the 256 bytes of 64 texels, so
    // the row's address is worked out on a byte pointer before the cast.
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch));
    for (UINT x = 0; x < kTextureSize; ++x) row[x] = Texel(x, y);
  }
}

// The transforms, material and light of a frame at `angle`, for a back buffer of the given size.
struct Scene {
  D3DXMATRIX world, view, proj;
  D3DMATERIAL9 material{};
  D3DLIGHT9 light{};
  // The size must not be zero, as width / height becomes the aspect ratio of the projection.
  Scene(float angle, UINT width, UINT height) {
    D3DXMATRIX spin, tilt;
    D3DXMatrixRotationY(&spin, angle);
    D3DXMatrixRotationX(&tilt, 0.5f);
    // Vectors are rows here, so the left matrix acts first: the cube turns about its own y axis
    // and is then tipped by a fixed 0.5 radians towards the eye's line. Swapped, the tilt itself
    // would go round with the angle.
    D3DXMatrixMultiply(&world, &spin, &tilt);
    D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // The corners lie about 1.73 from the centre and the eye 4 away, so depths stay between about
    // 2.3 and 5.7, well inside the planes at 0.5 and 20.
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(width) / float(height), 0.5f, 20.0f);
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 0.95f, 0.85f, 1};
    light.Position = {-3, 3, -4};
    light.Range = 50;
    // Only the constant term is set, so the light does not fade with distance inside its range.
    // Left at zero with the other two, the attenuation would divide by zero.
    light.Attenuation0 = 1;
  }
};
constexpr D3DCOLOR kAmbient = 0xFF202028, kBackground = 0xFF203040;

// The cube on one version of the device.
class View {
 public:
  // CubeForm deletes the view through this base class, so the destructor has to be virtual for the
  // device interfaces to be released.
  virtual ~View() = default;
  virtual bool Init(HWND window) = 0;
  virtual void Frame(float angle) = 0;
  virtual void Reset() = 0;
  virtual bool SaveShot(const std::string& path) = 0;
};

// Owns one reference to each interface it creates. Init must succeed before Frame, Reset or
// SaveShot is called, since these use dev_ unchecked; the destructor also copes with an Init that
// stopped halfway, because the pointers start as null.
class View9 final : public View {
 public:
  ~View9() override {
    if (texture_) texture_->Release();
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
  }

  bool Init(HWND window) override {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_) return false;
    pp_.Windowed = TRUE;
    pp_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The device makes the depth buffer along with the back buffer and again on Reset. Depth
    // testing is then on by default, and Frame can clear the depth.
    pp_.EnableAutoDepthStencil = TRUE;
    pp_.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Present does not wait for the display's refresh, so the form's timer or main's frame loop
    // sets the pace.
    pp_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp_.hDeviceWindow = window;
    // The size fields of pp_ are still zero, which in a window means the client area of the panel.
    // The call writes the actual size back, and Frame reads it from there.
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &dev_)))
      return false;
    std::vector<Vertex> v;
    std::vector<WORD> idx;
    MakeCube(v, idx);
    void* p = nullptr;
    // The managed pool keeps its own copy of the data, so the buffers and the texture outlive a
    // device Reset. In the default pool they would have to be released before it and filled again
    // after.
    dev_->CreateVertexBuffer(UINT(v.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vb_, nullptr);
    vb_->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
    vb_->Unlock();
    dev_->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr);
    ib_->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib_->Unlock();
    // A single mip level, so only level 0 is filled.
    dev_->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    D3DLOCKED_RECT lr;
    texture_->LockRect(0, &lr, nullptr, 0);
    FillTexture(lr);
    texture_->UnlockRect(0);
    return true;
  }

  // Sets all the state it depends on in each frame, since a device Reset puts transforms, light
  // and render states back to their defaults.
  void Frame(float angle) override {
    Scene s(angle, pp_.BackBufferWidth, pp_.BackBufferHeight);
    dev_->SetTransform(D3DTS_WORLD, &s.world);
    dev_->SetTransform(D3DTS_VIEW, &s.view);
    dev_->SetTransform(D3DTS_PROJECTION, &s.proj);
    dev_->SetMaterial(&s.material);
    dev_->SetLight(0, &s.light);
    dev_->LightEnable(0, TRUE);
    dev_->SetRenderState(D3DRS_AMBIENT, kAmbient);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetTexture(0, texture_);
    dev_->SetFVF(kFVF);
    dev_->SetStreamSource(0, vb_, 0, sizeof(Vertex));
    dev_->SetIndices(ib_);
    // 24 vertices and 12 triangles, the 36 indices of MakeCube; both counts are written out here
    // and must follow a change there.
    dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void Reset() override {
    // pp_ still holds the size written back last time; without the zeros the back buffer would
    // keep the old size after the panel changed.
    pp_.BackBufferWidth = pp_.BackBufferHeight = 0;  // the panel's client size
    dev_->Reset(&pp_);
  }

  bool SaveShot(const std::string& path) override { return cli::SaveBackBuffer(dev_, path); }

 private:
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
};

// The same cube through the Direct3D 8 interfaces.
class View8 final : public View {
 public:
  ~View8() override {
    if (texture_) texture_->Release();
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
  }

  bool Init(HWND window) override {
    d3d_ = d3d8::Direct3DCreate8(d3d8::D3D_SDK_VERSION);
    if (!d3d_) return false;
    D3DDISPLAYMODE desktop{};
    // Direct3D 8 wants the back buffer of a windowed device in the desktop's format, so it is
    // asked for rather than fixed as in View9.
    if (FAILED(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) return false;
    pp_.Windowed = TRUE;
    pp_.SwapEffect = d3d8::D3DSWAPEFFECT_DISCARD;
    pp_.BackBufferFormat = desktop.Format;
    pp_.EnableAutoDepthStencil = TRUE;
    pp_.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp_.hDeviceWindow = window;
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                  D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp_, &dev_)))
      return false;
    std::vector<Vertex> v;
    std::vector<WORD> idx;
    MakeCube(v, idx);
    BYTE* p = nullptr;
    dev_->CreateVertexBuffer(UINT(v.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vb_);
    vb_->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
    vb_->Unlock();
    dev_->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_);
    ib_->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib_->Unlock();
    dev_->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_);
    D3DLOCKED_RECT lr;
    texture_->LockRect(0, &lr, nullptr, 0);
    FillTexture(lr);
    texture_->UnlockRect(0);
    return true;
  }

  void Frame(float angle) override {
    Scene s(angle, pp_.BackBufferWidth, pp_.BackBufferHeight);
    dev_->SetTransform(D3DTS_WORLD, &s.world);
    dev_->SetTransform(D3DTS_VIEW, &s.view);
    dev_->SetTransform(D3DTS_PROJECTION, &s.proj);
    dev_->SetMaterial(&s.material);
    dev_->SetLight(0, &s.light);
    dev_->LightEnable(0, TRUE);
    dev_->SetRenderState(D3DRS_AMBIENT, kAmbient);
    // Direct3D 8 has no sampler states; the filters belong to the texture stage.
    dev_->SetTextureStageState(0, d3d8::D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetTextureStageState(0, d3d8::D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetTexture(0, texture_);
    // In Direct3D 8 a vertex format code passed as the shader selects the fixed pipeline, in place
    // of SetFVF.
    dev_->SetVertexShader(kFVF);
    dev_->SetStreamSource(0, vb_, sizeof(Vertex));
    // The base vertex index is given here, which is why the draw call below has one argument fewer
    // than in View9.
    dev_->SetIndices(ib_, 0);
    dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, 0, 12);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  void Reset() override {
    pp_.BackBufferWidth = pp_.BackBufferHeight = 0;
    dev_->Reset(&pp_);
  }

  bool SaveShot(const std::string& path) override { return cli::SaveBackBuffer(d3d8::Inner(dev_), path); }

 private:
  d3d8::IDirect3D8* d3d_ = nullptr;
  d3d8::IDirect3DDevice8* dev_ = nullptr;
  d3d8::IDirect3DVertexBuffer8* vb_ = nullptr;
  d3d8::IDirect3DIndexBuffer8* ib_ = nullptr;
  d3d8::IDirect3DTexture8* texture_ = nullptr;
  d3d8::D3DPRESENT_PARAMETERS pp_{};
};

// Ties a View to a panel that fills the window: the timer asks for frames and a resize resets the
// device. Both handlers can fire before InitDevice has run, so they do nothing while view_ is
// null.
class CubeForm : public vcl::TForm {
 public:
  explicit CubeForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetBounds(100, 100, 480, 400);
    // The form given as owner frees the panel and the timer, so the class keeps plain pointers to
    // them.
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetAlign(vcl::alClient);
    timer_ = new vcl::TTimer(this);
    timer_->SetInterval(15);
    timer_->OnTimer = [this](vcl::TObject*) { Frame(); };
    panel_->OnResize = [this](vcl::TObject*) { ResetDevice(); };
  }

  // The view is kept only once its Init has succeeded. After a failure view_ stays null, and the
  // half-built view is released on return.
  bool InitDevice(bool direct3d8) {
    SetCaption(direct3d8 ? "Device demo (Direct3D 8)" : "Device demo");
    auto view = direct3d8 ? std::unique_ptr<View>(new View8) : std::unique_ptr<View>(new View9);
    if (!view->Init(panel_->Handle())) return false;
    view_ = std::move(view);
    return true;
  }

  void Frame() {
    if (!view_) return;
    // The step is per call, not per elapsed time: a full turn takes about 314 frames, close to
    // five seconds at the timer's 15 ms.
    angle_ += 0.02f;
    view_->Frame(angle_);
  }

  bool SaveShot(const std::string& path) { return view_ && view_->SaveShot(path); }

 private:
  void ResetDevice() {
    // A panel without area is skipped, as a back buffer of no height would leave Scene dividing by
    // zero; the next resize to a real size resets the device.
    if (!view_ || panel_->ClientWidth() <= 0 || panel_->ClientHeight() <= 0) return;
    view_->Reset();
  }

  vcl::TPanel* panel_ = nullptr;
  vcl::TTimer* timer_ = nullptr;
  std::unique_ptr<View> view_;
  float angle_ = 0.6f;
};

const char kUsage[] =
    "usage: device-demo [--d3d8] [--frames N [--shot FILE.png]]\n"
    "Shows a lit, textured, rotating cube drawn through the Direct3D device over OpenGL in a\n"
    "window (an X display is needed).\n"
    "  --d3d8           draws it through the Direct3D 8 device instead of the Direct3D 9 one\n"
    "  --frames N       draws N frames (1 to 100000) and quits\n"
    "  --shot FILE.png  then saves the last frame as read back from the device\n"
    "Exit status: 0 done, 1 no display or device, or the picture could not be saved, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  // Freed memory at the top of the heap is returned to the system only beyond 64 MiB, so blocks
  // below the 32 MiB mapping threshold can be reused from one draw to the next.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Zero stands for an option not given, as the parser accepts only 1 and up; the window then runs
  // until it is closed.
  long frames = 0;
  std::string shot;
  cli::CommandLine line("device-demo", kUsage);
  bool direct3d8 = false;
  line.Number("--frames", 1, 100000, frames).Text("--shot", shot).Flag("--d3d8", direct3d8);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (!shot.empty() && frames == 0) return line.Fail("--shot needs --frames");
  if (const int status = cli::NeedDisplay("device-demo"); status != cli::kRun) return status;
  // Only the program's name is counted, which keeps the demo's own options away from Qt.
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  auto* form = vcl::Application->CreateForm<CubeForm>();
  form->Show();
  // Lets the window appear and the panel take its size before the device is created on the panel's
  // handle.
  vcl::Application->ProcessMessages();
  if (!form->InitDevice(direct3d8)) {
    std::fprintf(stderr, "device-demo: no Direct3D device\n");
    return cli::kExitFaults;
  }
  if (frames > 0) {
    for (int i = 0; i < frames; ++i) {
      form->Frame();
      vcl::Application->ProcessMessages();
    }
    // Without --shot there is nothing to save, and the run counts as done.
    bool ok = shot.empty() || form->SaveShot(shot);
    if (!ok) std::fprintf(stderr, "device-demo: cannot save %s\n", cli::PrintableName(shot).c_str());
    vcl::Application->Finalize();
    return ok ? cli::kExitOk : cli::kExitFaults;
  }
  vcl::Application->Run();
  vcl::Application->Finalize();
  return cli::kExitOk;
}
