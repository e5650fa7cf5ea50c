// device-demo: a form whose panel shows a lit, textured, rotating cube drawn through the
// Direct3D 9 device (the OpenGL backend). `--frames N --shot file.png` draws N frames, saves the
// last one as read back from the device and quits (for looking at it without a person).
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

class CubeForm : public vcl::TForm {
 public:
  explicit CubeForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Device demo");
    SetBounds(100, 100, 480, 400);
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetAlign(vcl::alClient);
    timer_ = new vcl::TTimer(this);
    timer_->SetInterval(15);
    timer_->OnTimer = [this](vcl::TObject*) { Frame(); };
    panel_->OnResize = [this](vcl::TObject*) { ResetDevice(); };
  }
  ~CubeForm() override {
    if (texture_) texture_->Release();
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    if (dev_) dev_->Release();
    if (d3d_) d3d_->Release();
  }

  bool InitDevice() {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d_) return false;
    pp_.Windowed = TRUE;
    pp_.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp_.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp_.EnableAutoDepthStencil = TRUE;
    pp_.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    pp_.hDeviceWindow = panel_->Handle();
    if (FAILED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel_->Handle(),
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp_, &dev_)))
      return false;
    MakeCube();
    MakeTexture();
    return true;
  }

  void Frame() {
    if (!dev_) return;
    angle_ += 0.02f;
    D3DXMATRIX world, spin, tilt, view, proj;
    D3DXMatrixRotationY(&spin, angle_);
    D3DXMatrixRotationX(&tilt, 0.5f);
    D3DXMatrixMultiply(&world, &spin, &tilt);
    D3DXVECTOR3 eye(0, 0, -4), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(pp_.BackBufferWidth) / float(pp_.BackBufferHeight), 0.5f, 20.0f);
    dev_->SetTransform(D3DTS_WORLD, &world);
    dev_->SetTransform(D3DTS_VIEW, &view);
    dev_->SetTransform(D3DTS_PROJECTION, &proj);
    D3DMATERIAL9 mat{};
    mat.Diffuse = {1, 1, 1, 1};
    mat.Ambient = {1, 1, 1, 1};
    dev_->SetMaterial(&mat);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = {1, 0.95f, 0.85f, 1};
    light.Position = {-3, 3, -4};
    light.Range = 50;
    light.Attenuation0 = 1;
    dev_->SetLight(0, &light);
    dev_->LightEnable(0, TRUE);
    dev_->SetRenderState(D3DRS_AMBIENT, 0xFF202028);
    dev_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    dev_->BeginScene();
    dev_->SetTexture(0, texture_);
    dev_->SetFVF(kFVF);
    dev_->SetStreamSource(0, vb_, 0, sizeof(Vertex));
    dev_->SetIndices(ib_);
    dev_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
    dev_->EndScene();
    dev_->Present(nullptr, nullptr, nullptr, nullptr);
  }

  bool SaveShot(const std::string& path) {
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    dev_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC d;
    back->GetDesc(&d);
    dev_->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    bool ok = SUCCEEDED(dev_->GetRenderTargetData(back, copy));
    D3DLOCKED_RECT lr;
    if (ok && SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      QImage img(static_cast<const uchar*>(lr.pBits), int(d.Width), int(d.Height), lr.Pitch, QImage::Format_RGB32);
      ok = img.copy().save(QString::fromStdString(path));
      copy->UnlockRect();
    }
    copy->Release();
    back->Release();
    return ok;
  }

 private:
  void MakeCube() {
    static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<Vertex> v;
    std::vector<WORD> idx;
    for (const auto& n : faces) {
      D3DXVECTOR3 normal(n[0], n[1], n[2]);
      D3DXVECTOR3 a = std::abs(n[1]) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0), b;
      D3DXVec3Cross(&b, &normal, &a);
      WORD base = WORD(v.size());
      const float st[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : st)
        v.push_back({n[0] + a.x * c[0] + b.x * c[1], n[1] + a.y * c[0] + b.y * c[1], n[2] + a.z * c[0] + b.z * c[1],
                     n[0], n[1], n[2], (c[1] + 1) / 2, (1 - c[0]) / 2});
      for (WORD i : {0, 1, 2, 0, 2, 3}) idx.push_back(WORD(base + i));
    }
    void* p = nullptr;
    dev_->CreateVertexBuffer(UINT(v.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED, &vb_, nullptr);
    vb_->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
    vb_->Unlock();
    dev_->CreateIndexBuffer(UINT(idx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib_, nullptr);
    ib_->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 2);
    ib_->Unlock();
  }

  void MakeTexture() {
    const UINT size = 64;
    dev_->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
    D3DLOCKED_RECT lr;
    texture_->LockRect(0, &lr, nullptr, 0);
    for (UINT y = 0; y < size; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch));
      for (UINT x = 0; x < size; ++x) {
        bool light = ((x / 8) + (y / 8)) % 2 == 0;
        bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
        row[x] = frame ? 0xFF402010 : light ? 0xFFE8D0A0 : 0xFF8A5A30;
      }
    }
    texture_->UnlockRect(0);
  }

  void ResetDevice() {
    if (!dev_ || panel_->ClientWidth() <= 0 || panel_->ClientHeight() <= 0) return;
    pp_.BackBufferWidth = pp_.BackBufferHeight = 0;  // the panel's client size
    dev_->Reset(&pp_);
  }

  vcl::TPanel* panel_ = nullptr;
  vcl::TTimer* timer_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* dev_ = nullptr;
  IDirect3DVertexBuffer9* vb_ = nullptr;
  IDirect3DIndexBuffer9* ib_ = nullptr;
  IDirect3DTexture9* texture_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  float angle_ = 0.6f;
};

const char kUsage[] =
    "usage: device-demo [--frames N [--shot FILE.png]]\n"
    "Shows a lit, textured, rotating cube drawn through the Direct3D device over OpenGL in a\n"
    "window (an X display is needed).\n"
    "  --frames N       draws N frames (1 to 100000) and quits\n"
    "  --shot FILE.png  then saves the last frame as read back from the device\n"
    "Exit status: 0 done, 1 no display or device, or the picture could not be saved, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  long frames = 0;
  std::string shot;
  cli::CommandLine line("device-demo", kUsage);
  line.Number("--frames", 1, 100000, frames).Text("--shot", shot);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (!shot.empty() && frames == 0) return line.Fail("--shot needs --frames");
  if (const int status = cli::NeedDisplay("device-demo"); status != cli::kRun) return status;
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  auto* form = vcl::Application->CreateForm<CubeForm>();
  form->Show();
  vcl::Application->ProcessMessages();
  if (!form->InitDevice()) {
    std::fprintf(stderr, "device-demo: no Direct3D device\n");
    return cli::kExitFaults;
  }
  if (frames > 0) {
    for (int i = 0; i < frames; ++i) {
      form->Frame();
      vcl::Application->ProcessMessages();
    }
    bool ok = shot.empty() || form->SaveShot(shot);
    if (!ok) std::fprintf(stderr, "device-demo: cannot save %s\n", cli::PrintableName(shot).c_str());
    vcl::Application->Finalize();
    return ok ? cli::kExitOk : cli::kExitFaults;
  }
  vcl::Application->Run();
  vcl::Application->Finalize();
  return cli::kExitOk;
}
