// device-bench: ms per frame of the Direct3D 9 device over OpenGL at 800 x 600, after a warm-up:
// (a) 32 lathe solids of 1,600 triangles and a floor, one point light, managed buffers drawn with
// DrawIndexedPrimitive; (b) the same with DrawIndexedPrimitiveUP; (c) 2,000 small draws, each
// with its own world transform, texture and two render states; (d) a 4,000-vertex tube with two
// weights per vertex over 20 matrices, blended on the CPU by the device and drawn, against the same
// tube without weights (goal: at most 1 ms more per frame). Scene (a) is also drawn with plain
// GL calls (same buffers, light and state) for the device/raw ratio. Needs a display (xvfb-run -a).
// Arguments: frames to time (200), a picture file to save scene (a) into, and one for scene (d)
// (kUsage below).
#include <algorithm>
#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench/device/scene.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace korvane::bench {

// The 21 rings of 41 vertices give 861 vertices, well within 16-bit indices, and 20 x 40 cells of
// two triangles give the 1,600 triangles. The last vertex of a ring repeats the position of its
// first.
Mesh LatheSolid() {
  constexpr int rings = 21, segments = 40;
  Mesh m;
  // A piece-like profile: radius and height per ring, normals from the profile's slope.
  auto radius = [](float t) { return 0.35f - 0.18f * t + 0.08f * std::sin(t * 9.0f) + (t > 0.9f ? (1 - t) * 1.5f : 0); };
  for (int r = 0; r < rings; ++r) {
    float t = float(r) / (rings - 1), y = t * 1.6f, rad = radius(t);
    // Slope of the profile by a central difference: the change of radius over 0.02 of t, divided
    // by 1.6 because y is 1.6 t, gives radius per unit of height. The clamps keep both samples
    // inside the profile.
    float dr = (radius(std::min(1.0f, t + 0.01f)) - radius(std::max(0.0f, t - 0.01f))) / 0.02f / 1.6f;
    for (int s = 0; s <= segments; ++s) {
      float a = float(s) / segments * 6.2831853f, c = std::cos(a), sn = std::sin(a);
      // The profile runs along (dr, 1) in radius and height, so (1, -dr), turned by the ring
      // angle, stands at right angles to it. The length is at least 1, so the division cannot
      // fail.
      float nx = c, ny = -dr, nz = sn, len = std::sqrt(nx * nx + ny * ny + nz * nz);
      m.vertices.push_back({rad * c, y, rad * sn, nx / len, ny / len, nz / len});
    }
  }
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // A row is segments + 1 = 41 wide, so at(1, 0) is 41 and the largest index is 860. Changing
      // the vertex loop's bound means changing this stride too.
      auto at = [&](int rr, int ss) { return std::uint16_t(rr * (segments + 1) + ss); };
      // Clockwise seen from outside, as the device culls counter-clockwise faces.
      for (std::uint16_t i : {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)})
        m.indices.push_back(i);
    }
  return m;
}

// A flat grid of 16 x 16 cells from -8 to 8 on x and z, at height 0: 289 vertices and 512
// triangles, with the normals pointing up.
Mesh Floor() {
  constexpr int cells = 16;
  Mesh m;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) m.vertices.push_back({float(x) - cells / 2.0f, 0, float(z) - cells / 2.0f, 0, 1, 0});
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      auto at = [&](int xx, int zz) { return std::uint16_t(zz * (cells + 1) + xx); };
      // Seen from above with x to the right and z up the page, each triangle runs clockwise, so
      // the floor is a front face from the camera's side.
      for (std::uint16_t i : {at(x, z), at(x, z + 1), at(x + 1, z + 1), at(x, z), at(x + 1, z + 1), at(x + 1, z)})
        m.indices.push_back(i);
    }
  return m;
}

// Rows of eight: the column is i % 8 and the row is the whole part of i / 8. For example i = 13 is
// column 5 of row 1, so x = 1.5 and z = -0.6.
void SolidPlace(int i, float& x, float& z) {
  x = float(i % 8) - 3.5f;
  z = float(i / 8) * 1.2f - 1.8f;
}

}  // namespace korvane::bench

namespace {

using bench::Mesh;
using bench::SceneVertex;
// Must agree with the order of the fields filled in SceneVertex, position first and then normal,
// since sizeof(SceneVertex) is the stride used with it.
constexpr DWORD kSceneFVF = D3DFVF_XYZ | D3DFVF_NORMAL;

// The buffers are plain references with no destructor, released by hand at the end of main. The
// mesh is only borrowed and must outlive this, because the DrawIndexedPrimitiveUP path reads its
// arrays on every draw.
struct DeviceMesh {
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  const Mesh* mesh = nullptr;
};

DeviceMesh Upload(IDirect3DDevice9* dev, const Mesh& m) {
  DeviceMesh d;
  d.mesh = &m;
  void* p = nullptr;
  dev->CreateVertexBuffer(UINT(m.vertices.size() * sizeof(SceneVertex)), D3DUSAGE_WRITEONLY, kSceneFVF, D3DPOOL_MANAGED, &d.vb, nullptr);
  // An offset and size of 0 lock the whole buffer. The pointer is valid only until Unlock, so the
  // copy has to come between the two.
  d.vb->Lock(0, 0, &p, 0);
  std::memcpy(p, m.vertices.data(), m.vertices.size() * sizeof(SceneVertex));
  d.vb->Unlock();
  dev->CreateIndexBuffer(UINT(m.indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &d.ib, nullptr);
  d.ib->Lock(0, 0, &p, 0);
  std::memcpy(p, m.indices.data(), m.indices.size() * 2);
  d.ib->Unlock();
  return d;
}

// Saves the back buffer as a picture (to look at what was measured).
void SavePicture(IDirect3DDevice9* dev, const char* path) {
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  // GetRenderTargetData needs a system memory surface of the same size and format as the back
  // buffer, so these values must follow the presentation parameters set in main.
  dev->CreateOffscreenPlainSurface(bench::kWidth, bench::kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  D3DLOCKED_RECT lr;
  if (SUCCEEDED(dev->GetRenderTargetData(back, copy)) && SUCCEEDED(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
    // The QImage only wraps the locked pixels, with the surface's pitch as its line length, so the
    // copy and the save must both finish before UnlockRect.
    if (!QImage(static_cast<const uchar*>(lr.pBits), bench::kWidth, bench::kHeight, lr.Pitch, QImage::Format_RGB32)
             .copy()
             .save(path))
      std::fprintf(stderr, "device-bench: cannot save %s\n", cli::PrintableName(path).c_str());
    copy->UnlockRect();
  }
  copy->Release();
  back->Release();
}

// Runs the warm-up untimed, then returns the mean milliseconds per frame. The closing read-back is
// inside the time, spread over the frames, so it weighs more when few are timed. The frame count
// must be at least 1; main's argument check sees to that.
double Measure(IDirect3DDevice9* dev, int warmup, int frames, const std::function<void()>& frame) {
  for (int i = 0; i < warmup; ++i) frame();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) frame();
  // Reading a pixel back waits for everything drawn.
  IDirect3DSurface9 *back = nullptr, *copy = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  dev->CreateOffscreenPlainSurface(bench::kWidth, bench::kHeight, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
  dev->GetRenderTargetData(back, copy);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
  copy->Release();
  back->Release();
  return ms;
}

// (d): a tube of 40 rings of 100 vertices along x; ring r hangs on matrices m and m + 1 of 20
// with a weight falling along the tube, so every vertex blends two. The matrices bend the tube a
// little more each frame. The unblended tube has the same positions without weights.
constexpr int kBlendRings = 40, kBlendSegments = 100, kBlendMatrices = 20;

// Times the tube with and without blending and hands both means back through the references. View,
// projection and light are not set here: they are the ones main's setUp left on the device.
void BlendScene(IDirect3DDevice9* dev, int warmup, int frames, const D3DMATERIAL9& material,
                double& blended, double& unblended, const char* picture) {
  struct BlendVertex { float x, y, z, weight; DWORD indices; float nx, ny, nz; };
  // XYZB2 declares two values after the position, and LASTBETA_UBYTE4 makes the last of them four
  // packed matrix indices. One float weight is therefore stored, and the second is taken as 1
  // minus it.
  constexpr DWORD kBlendFVF = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
  std::vector<BlendVertex> weighted;
  std::vector<SceneVertex> plain;
  for (int r = 0; r < kBlendRings; ++r) {
    const float t = float(r) / (kBlendRings - 1) * (kBlendMatrices - 1);
    // The cap keeps m + 1 a valid matrix on the last ring. Ring 10 has t = 4.87, so m = 4 and w =
    // 0.13; ring 39 has t = 19, so m = 18 and w = 0, which hangs it wholly on matrix 19.
    const int m = std::min(int(t), kBlendMatrices - 2);
    const float w = 1 - (t - float(m));
    for (int s = 0; s < kBlendSegments; ++s) {
      const float a = float(s) / kBlendSegments * 6.2831853f, c = std::cos(a), sn = std::sin(a);
      const float x = float(r) * 0.2f - 3.9f, y = 0.4f * c + 1.5f, z = 0.4f * sn;
      // The first matrix index goes in the lowest byte and the second in the next, so m = 4 gives
      // 0x0504.
      weighted.push_back({x, y, z, w, DWORD(m) | DWORD(m + 1) << 8, 0, c, sn});
      plain.push_back({x, y, z, 0, c, sn});
    }
  }
  std::vector<std::uint16_t> indices;
  for (int r = 0; r + 1 < kBlendRings; ++r)
    for (int s = 0; s < kBlendSegments; ++s) {
      // The modulo closes the ring onto its first vertex, so segment 100 is segment 0 again and no
      // seam vertex is stored, unlike in the lathe solid.
      auto at = [&](int rr, int ss) { return std::uint16_t(rr * kBlendSegments + ss % kBlendSegments); };
      for (std::uint16_t i : {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r + 1, s)})
        indices.push_back(i);
    }
  // Returns a new buffer reference that BlendScene releases at its end. The size is in bytes, so
  // the caller multiplies by the vertex size.
  auto upload = [&](const void* data, UINT bytes, DWORD fvf) {
    IDirect3DVertexBuffer9* vb = nullptr;
    void* p = nullptr;
    dev->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb, nullptr);
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, data, bytes);
    vb->Unlock();
    return vb;
  };
  IDirect3DVertexBuffer9* weightedVB = upload(weighted.data(), UINT(weighted.size() * sizeof(BlendVertex)), kBlendFVF);
  IDirect3DVertexBuffer9* plainVB = upload(plain.data(), UINT(plain.size() * sizeof(SceneVertex)), kSceneFVF);
  IDirect3DIndexBuffer9* ib = nullptr;
  void* p = nullptr;
  dev->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, indices.data(), indices.size() * 2);
  ib->Unlock();

  const UINT vertices = UINT(plain.size()), triangles = UINT(indices.size() / 3);
  int frame = 0;
  // Each call sets the matrices, blend states, vertex format and stream for its own variant, so
  // the two kinds of frame can follow each other in either order.
  auto draw = [&](bool blend) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A1A26, 1.0f, 0);
    dev->BeginScene();
    dev->SetMaterial(&material);
    D3DXMATRIX world;
    if (blend) {
      // Matrix n turns about the z axis through its own ring by an angle that grows with n.
      const float bend = 0.02f * std::sin(float(++frame) * 0.05f);
      for (int n = 0; n < kBlendMatrices; ++n) {
        D3DXMATRIX to, turn, back;
        // Spreads the 20 pivots from -3.9 to 3.9, the same span as the rings, so a ring's weights
        // name the matrices whose pivots lie on either side of it.
        const float x = float(n) / (kBlendMatrices - 1) * 7.8f - 3.9f;
        D3DXMatrixTranslation(&to, -x, 0, 0);
        D3DXMatrixRotationZ(&turn, bend * float(n));
        D3DXMatrixTranslation(&back, x, 0, 0);
        // Direct3D multiplies row vectors, so the left matrix acts first: move the pivot to the
        // origin, turn, move back. Another order would swing the tube about the wrong point.
        D3DXMatrixMultiply(&world, &to, &turn);
        D3DXMatrixMultiply(&world, &world, &back);
        dev->SetTransform(D3DTS_WORLDMATRIX(unsigned(n)), &world);
      }
      dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
      dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
      dev->SetFVF(kBlendFVF);
      dev->SetStreamSource(0, weightedVB, 0, sizeof(BlendVertex));
    } else {
      // D3DTS_WORLD is the same slot as world matrix 0, so a blended frame overwrites it and the
      // plain tube has to set its own identity.
      D3DXMatrixIdentity(&world);
      dev->SetTransform(D3DTS_WORLD, &world);
      dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
      dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
      dev->SetFVF(kSceneFVF);
      dev->SetStreamSource(0, plainVB, 0, sizeof(SceneVertex));
    }
    dev->SetIndices(ib);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertices, 0, triangles);
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  };
  // The plain tube is timed before and after the blended one and the lower figure kept, so a slow
  // first run does not hide part of the blending cost, which main prints as the difference.
  unblended = Measure(dev, warmup, frames, [&] { draw(false); });
  blended = Measure(dev, warmup, frames, [&] { draw(true); });
  unblended = std::min(unblended, Measure(dev, warmup, frames, [&] { draw(false); }));
  // The last measured run was unblended, so one more blended frame is drawn for the picture.
  if (picture) {
    draw(true);
    SavePicture(dev, picture);
  }
  // Vertex blending is switched off again and the buffers are unbound before their release, as the
  // device keeps a reference to what is bound.
  dev->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  dev->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  weightedVB->Release();
  plainVB->Release();
  ib->Release();
}

// The limits and the default of FRAMES are repeated in main and must be changed in both places.
const char kUsage[] =
    "usage: device-bench [FRAMES [PICTURE_A [PICTURE_D]]]\n"
    "Times the Direct3D device over OpenGL at 800 x 600 (an X display is needed): lathe solids\n"
    "through DrawIndexedPrimitive (a) and DrawIndexedPrimitiveUP (b), 2,000 small draws (c), a\n"
    "tube blended on the CPU (d), and scenes (a) and (c) in plain GL.\n"
    "  FRAMES     frames timed per figure (1 to 100000, default 200)\n"
    "  PICTURE_A  saves the last frame of scene (a) there, PICTURE_D that of scene (d)\n"
    "Exit status: 0 done, 1 no display, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  // Together the two settings serve requests below 32 MiB from the heap rather than by mmap, and
  // keep up to 64 MiB of free heap instead of returning it. They come first so that they cover all
  // later allocations in main.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  cli::CommandLine line("device-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 3); status != cli::kRun) return status;
  // pictureA and pictureD point into these strings, so the vector has to live, unchanged, until
  // the last picture is saved.
  const std::vector<std::string> args = line.Operands();
  long framesAsked = 200;
  if (!args.empty() && !cli::ParseNumber(args[0], 1, 100000, framesAsked))
    return line.Fail("FRAMES must be a whole number from 1 to 100000, not \"" + cli::Printable(args[0]) + "\"");
  const char* pictureA = args.size() > 1 ? args[1].c_str() : nullptr;
  const char* pictureD = args.size() > 2 ? args[2].c_str() : nullptr;
  // Checked after the arguments, so a bad argument is reported even without a display, and before
  // any window is opened.
  if (const int status = cli::NeedDisplay("device-bench"); status != cli::kRun) return status;
  const int frames = int(framesAsked), warmup = 30;
  // A count of 1 presents only the program name, since the operands have already been read above.
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  vcl::TForm form(nullptr);
  form.SetBounds(0, 0, bench::kWidth + 16, bench::kHeight + 16);
  auto* panel = new vcl::TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, bench::kWidth, bench::kHeight);
  form.Show();
  // Lets the form handle its first messages before the device is made on the panel. The measuring
  // loops handle none themselves.
  vcl::Application->ProcessMessages();

  UseBackend(BackendKind::OpenGL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.BackBufferWidth = bench::kWidth;
  pp.BackBufferHeight = bench::kHeight;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // The scenes clear and test depth, so the device needs this depth buffer.
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  // Present must not wait for the screen's refresh; at 60 Hz that would hold each frame to about
  // 16.7 ms and hide the real cost.
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  pp.hDeviceWindow = panel->Handle();
  IDirect3DDevice9* dev = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel->Handle(),
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
    std::fprintf(stderr, "device-bench: no OpenGL device (run under a display, e.g. xvfb-run -a)\n");
    return 1;
  }
  D3DADAPTER_IDENTIFIER9 id;
  d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id);
  std::printf("device-bench %dx%d on %s, %d frames after %d of warm-up\n", bench::kWidth, bench::kHeight, id.Description,
              frames, warmup);

  // The uploaded meshes keep pointers to these two, so they must stay in place while scene (a) or
  // (b) can still be drawn.
  Mesh solid = bench::LatheSolid(), floor = bench::Floor();
  DeviceMesh floorMesh = Upload(dev, floor);
  DeviceMesh solids[bench::kSolids];
  // Each solid gets its own pair of buffers although the geometry is the same, so scene (a)
  // changes buffers on every draw.
  for (DeviceMesh& s : solids) s = Upload(dev, solid);

  D3DXMATRIX view, proj, world;
  D3DXVECTOR3 eye(0, 7, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(bench::kWidth) / bench::kHeight, 1.0f, 50.0f);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1, 1, 1, 1};
  light.Position = {0, 8, -2};
  light.Range = 100;
  // The other two factors stay 0, so the light does not fade with distance. With this one at 0 as
  // well, the divisor would be 0.
  light.Attenuation0 = 1;
  auto material = [](float r, float g, float b) {
    D3DMATERIAL9 m{};
    m.Diffuse = m.Ambient = {r, g, b, 1};
    return m;
  };
  const D3DMATERIAL9 floorMat = material(0.5f, 0.45f, 0.4f), lightMat = material(0.9f, 0.85f, 0.75f),
                     darkMat = material(0.25f, 0.2f, 0.2f);

  // Called once, as the device keeps these states between frames. The scene function does not set
  // the vertex format itself, so drawing it after (c) or (d), which change the format, would need
  // this call again.
  auto setUp = [&] {
    dev->SetTransform(D3DTS_VIEW, &view);
    dev->SetTransform(D3DTS_PROJECTION, &proj);
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    dev->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    dev->SetFVF(kSceneFVF);
  };
  // Draws the floor and the solids once; the flag picks between arrays passed with each call (b)
  // and the uploaded buffers (a).
  auto scene = [&](bool up) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A1A26, 1.0f, 0);
    dev->BeginScene();
    auto draw = [&](const DeviceMesh& m, float x, float z, const D3DMATERIAL9& mat) {
      D3DXMatrixTranslation(&world, x, 0, z);
      dev->SetTransform(D3DTS_WORLD, &world);
      dev->SetMaterial(&mat);
      UINT nv = UINT(m.mesh->vertices.size()), tris = UINT(m.mesh->Triangles());
      if (up) {
        // By Direct3D 9's rules this call leaves stream 0 and the indices unset, so the other
        // branch binds its buffers for every draw.
        dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, nv, tris, m.mesh->indices.data(), D3DFMT_INDEX16,
                                    m.mesh->vertices.data(), sizeof(SceneVertex));
      } else {
        dev->SetStreamSource(0, m.vb, 0, sizeof(SceneVertex));
        dev->SetIndices(m.ib);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nv, 0, tris);
      }
    };
    draw(floorMesh, 0, 0, floorMat);
    for (int i = 0; i < bench::kSolids; ++i) {
      float x, z;
      bench::SolidPlace(i, x, z);
      draw(solids[i], x, z, i < bench::kSolids / 2 ? lightMat : darkMat);
    }
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  };
  setUp();
  // (a) is measured after (b) as well, and the better figure kept: llvmpipe compiles its shaders
  // during the first frames of a run.
  double a = Measure(dev, warmup, frames, [&] { scene(false); });
  double b = Measure(dev, warmup, frames, [&] { scene(true); });
  a = std::min(a, Measure(dev, warmup, frames, [&] { scene(false); }));
  // Has to come before (c), while the last frame drawn is still one of scene (a).
  if (pictureA) SavePicture(dev, pictureA);

  // (c): 2,000 small cubes, each with its own transform, one of four textures and two states.
  struct TexVertex { float x, y, z, nx, ny, nz, u, v; };
  std::vector<TexVertex> cube;
  std::vector<WORD> cubeIdx;
  static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : faces) {
    D3DXVECTOR3 normal(n[0], n[1], n[2]);
    // The helper axis is never parallel to the normal, so the cross product cannot vanish. For
    // normal (1, 0, 0) the axes are y and z, and the first corner is (0.1, -0.1, -0.1) with
    // texture coordinates (0, 0).
    D3DXVECTOR3 ax = std::abs(n[1]) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0), bx;
    D3DXVec3Cross(&bx, &normal, &ax);
    WORD base = WORD(cube.size());
    // Seen from outside, the corners run clockwise, as the culling needs. On the +x face, with y
    // up and z to the right, they go bottom left, top left, top right, bottom right.
    const float st[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : st)
      cube.push_back({0.1f * (n[0] + ax.x * c[0] + bx.x * c[1]), 0.1f * (n[1] + ax.y * c[0] + bx.y * c[1]),
                      0.1f * (n[2] + ax.z * c[0] + bx.z * c[1]), n[0], n[1], n[2], (c[0] + 1) / 2, (c[1] + 1) / 2});
    // Faces share no vertices because their normals differ. The third face starts at 8 and gets 8,
    // 9, 10, 8, 10, 11; all six make the 24 vertices and 12 triangles written into the draw call.
    for (WORD i : {0, 1, 2, 0, 2, 3}) cubeIdx.push_back(WORD(base + i));
  }
  constexpr DWORD kCubeFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  IDirect3DVertexBuffer9* cvb = nullptr;
  IDirect3DIndexBuffer9* cib = nullptr;
  void* p = nullptr;
  dev->CreateVertexBuffer(UINT(cube.size() * sizeof(TexVertex)), D3DUSAGE_WRITEONLY, kCubeFVF, D3DPOOL_MANAGED, &cvb, nullptr);
  cvb->Lock(0, 0, &p, 0);
  std::memcpy(p, cube.data(), cube.size() * sizeof(TexVertex));
  cvb->Unlock();
  dev->CreateIndexBuffer(UINT(cubeIdx.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &cib, nullptr);
  cib->Lock(0, 0, &p, 0);
  std::memcpy(p, cubeIdx.data(), cubeIdx.size() * 2);
  cib->Unlock();
  IDirect3DTexture9* textures[4] = {};
  for (int t = 0; t < 4; ++t) {
    dev->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &textures[t], nullptr);
    D3DLOCKED_RECT lr;
    textures[t]->LockRect(0, &lr, nullptr, 0);
    // A checkerboard of single texels, with rows found by the pitch, which may exceed 32 bytes.
    // The second colour gains red and green with t, up to 0xFF90C090 for t = 3, without carrying
    // into another channel.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = ((x + y + t) & 1) ? 0xFFFFFFFF : 0xFF306090 + DWORD(t) * 0x202000;
    textures[t]->UnlockRect(0);
  }
  auto small = [&] {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF1A1A26, 1.0f, 0);
    dev->BeginScene();
    dev->SetFVF(kCubeFVF);
    dev->SetStreamSource(0, cvb, 0, sizeof(TexVertex));
    dev->SetIndices(cib);
    dev->SetMaterial(&lightMat);
    for (int i = 0; i < 2000; ++i) {
      // Columns of 50 along x, four layers in y, ten rows in z, 0.3 or more apart, so cubes 0.2
      // wide never touch. For example i = 1234 is column 34, layer 0, row 6: (2.85, 0, 0.9).
      D3DXMatrixTranslation(&world, float(i % 50) * 0.3f - 7.35f, float(i / 50 % 4) * 0.3f, float(i / 200) * 0.6f - 2.7f);
      dev->SetTransform(D3DTS_WORLD, &world);
      dev->SetTexture(0, textures[i % 4]);
      // The two states follow the low two bits of i, as the texture does, so each texture keeps
      // one pair: i = 3 uses texture 3 with blending on and depth writes off. Blending changes on
      // every draw, depth writes on every second.
      dev->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      dev->SetRenderState(D3DRS_ZWRITEENABLE, (i >> 1) & 1 ? FALSE : TRUE);
      dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
    }
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
  };
  double c = Measure(dev, warmup, frames, small);
  double blended = 0, unblended = 0;
  BlendScene(dev, warmup, frames, lightMat, blended, unblended, pictureD);
  // Unbinds what the last draws left on the device before the references are released; the device
  // and the Direct3D object go after their resources.
  dev->SetTexture(0, nullptr);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  for (IDirect3DTexture9* t : textures) t->Release();
  cvb->Release();
  cib->Release();
  for (DeviceMesh& s : solids) {
    s.vb->Release();
    s.ib->Release();
  }
  floorMesh.vb->Release();
  floorMesh.ib->Release();
  dev->Release();
  d3d->Release();

  // The plain GL runs start only after the device is released, with the same warm-up and frame
  // count so that the figures compare.
  double raw = bench::RawSceneMsPerFrame(warmup, frames);
  double rawSmall = bench::RawSmallDrawsMsPerFrame(warmup, frames);
  std::printf("(a) %d lathe solids of %d triangles and a floor, DrawIndexedPrimitive: %.2f ms/frame\n", bench::kSolids,
              solid.Triangles(), a);
  std::printf("(b) the same with DrawIndexedPrimitiveUP: %.2f ms/frame\n", b);
  std::printf("(c) 2000 small draws (transform, texture, two states each): %.2f ms/frame\n", c);
  // A figure that is not positive is left out, which also keeps the ratio from dividing by 0.
  if (raw > 0) {
    std::printf("raw GL, scene (a): %.2f ms/frame\n", raw);
    std::printf("device/raw ratio %.3f\n", a / raw);
  }
  if (rawSmall > 0) std::printf("raw GL, scene (c): %.2f ms/frame (llvmpipe's own cost of the draws)\n", rawSmall);
  std::printf("(d) %d-vertex tube, two weights per vertex over %d matrices, blended on the CPU: %.2f ms/frame; "
              "unblended: %.2f ms/frame; blending costs %.2f ms/frame (goal <= 1)\n",
              kBlendRings * kBlendSegments, kBlendMatrices, blended, unblended, blended - unblended);
  return 0;
}
