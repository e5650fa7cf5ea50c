// The Direct3D 8 device over OpenGL, checked by pixels read back through the device underneath:
// the Direct3D 9 pixel tests that matter to the older build rerun through the Direct3D 8
// interfaces, and the translations that carry meaning (stage-state addressing and filtering,
// SetIndices' base vertex, the two-surface SetRenderTarget) and the D3DX 8 sprite.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d8/bridge.h"
#include "platform/d3d9/gl/gl_backend.h"
#include "platform/d3dx8/d3dx8core.h"
#include "tests/support_gl/gl_window.h"

using namespace korvane;
using namespace korvane::d3d8;
using namespace korvane::d3dx8;
namespace d9 = korvane::d3d9;

namespace {

// The window is kSize pixels square. Several tests count on 64: four sampled columns are 16 pixels
// wide, with centres at 8, 24, 40 and 56, and the literal coordinates assume it too.
constexpr int kSize = 64;

// Passed to the device as raw memory with sizeof as the stride, so the fields must keep the order
// kRhwFVF implies: four position floats, colour, one texture coordinate pair, 28 bytes in all.
struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
// XYZRHW marks positions as already in pixels, so the transforms set on the device do not move
// these vertices.
constexpr DWORD kRhwFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Laid out for kLitFVF: position, normal, then diffuse. There are no texture coordinates, so a
// test that samples a texture with it must have the stage generate them.
struct LitVertex {
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
};
constexpr DWORD kLitFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// The channel helpers take a colour packed as 0xAARRGGBB: 0xFFFF8000 gives red 255, green 128 and
// blue 0.
int Red(DWORD c) { return int((c >> 16) & 0xFF); }
int Green(DWORD c) { return int((c >> 8) & 0xFF); }
int Blue(DWORD c) { return int(c & 0xFF); }

// Gives each test its own window and device, so a test may leave render and stage states changed
// without affecting the next. The usual path is to set states, draw through Quad or Frame, fetch
// the pixels with Read and look at them with At.
class Device8Gl : public ::testing::Test {
 protected:
  GlWindow window{kSize, kSize};
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;

  void SetUp() override {
    // Checking is turned on and the count cleared before the device exists, so errors raised while
    // creating it count against this test and earlier ones do not.
    d9::gl::SetErrorChecks(true);
    d9::gl::ResetErrors();
    vcl::TPanel* panel = window.Open();
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // The back buffer size stays zero here, which asks a windowed device to take it from the
    // window.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.hDeviceWindow = panel->Handle();
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel->Handle(),
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
              D3D_OK);
    // CreateDevice must write the size it chose back into the caller's structure.
    EXPECT_EQ(pp.BackBufferWidth, UINT(kSize));
  }

  // This runs even when an ASSERT in SetUp failed, hence the null checks. The window outlives the
  // device drawing into it, and the error count is read last so that errors raised during release
  // and closing are included.
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    window.Close();
    EXPECT_EQ(d9::gl::ErrorCount(), 0) << d9::gl::FirstError();
  }

  // The pixels of a target (the current one by default), rows top-down.
  std::vector<DWORD> Read(IDirect3DSurface8* target = nullptr) {
    // GetRenderTarget hands out a reference, so a surface fetched here is released below, while
    // one passed in stays the caller's.
    IDirect3DSurface8* own = nullptr;
    if (!target) {
      EXPECT_EQ(dev->GetRenderTarget(&own), D3D_OK);
      target = own;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    // At and Save use the width of the latest Read. After reading a 32-pixel target, pixels kept
    // from an earlier 64-pixel read would be indexed wrongly.
    width_ = int(desc.Width);
    auto pixels = GlWindow::ReadSurface(Inner(dev), Inner(target), int(desc.Width), int(desc.Height));
    if (own) own->Release();
    return pixels;
  }
  // Rows follow one another without padding, so (10, 2) in a 64-pixel frame is element 138.
  // Nothing checks the range.
  DWORD At(const std::vector<DWORD>& p, int x, int y) const { return p[std::size_t(y * width_ + x)]; }
  void Save(const std::vector<DWORD>& p, const char* name) {
    GlWindow::SavePixels(p, width_, int(p.size()) / width_, name, 4);
  }

  // Makes a texture with a single level from w * h texels given row by row. The caller owns the
  // result and must release it.
  IDirect3DTexture8* Texture(const std::vector<DWORD>& texels, UINT w, UINT h) {
    IDirect3DTexture8* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    D3DLOCKED_RECT lr{};
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Copied a row at a time because the locked pitch may be larger than w * 4 bytes.
    for (UINT y = 0; y < h; ++y)
      std::memcpy(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch), &texels[y * w], w * 4);
    tex->UnlockRect(0);
    return tex;
  }

  // A pretransformed quad over pixels [x0, x1) x [y0, y1), clockwise on screen, u and v from 0
  // to `repeat`.
  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f, float repeat = 1) {
    // The strip runs top left, top right, bottom left, bottom right. That makes its first triangle
    // clockwise, which the default culling keeps; swapping the middle two would turn the quad
    // away.
    RhwVertex v[4] = {{x0, y0, z, 1, color, 0, 0}, {x1, y0, z, 1, color, repeat, 0},
                      {x0, y1, z, 1, color, 0, repeat}, {x1, y1, z, 1, color, repeat, repeat}};
    // In Direct3D 8 a vertex format code goes through SetVertexShader, which selects the
    // fixed-function pipeline.
    dev->SetVertexShader(kRhwFVF);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
  }

  // Draws a quad with lighting off and reads the frame back.
  std::vector<DWORD> Frame(D3DCOLOR clear, D3DCOLOR color, float repeat = 1) {
    // Textures and stage states are left as the caller set them. The depth clear to 1 lets the
    // quad at 0.5 pass the depth test every time Frame is called.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    dev->BeginScene();
    Quad(0, 0, kSize, kSize, color, 0.5f, repeat);
    dev->EndScene();
    return Read();
  }

  int width_ = kSize;
};

TEST_F(Device8Gl, ClearAndAPretransformedQuadCoverExactlyTheirPixels) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, 10, 10, 0xFFFF0000);
  dev->EndScene();
  auto p = Read();
  int count = 0, maxX = -1, maxY = -1;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (At(p, x, y) == 0xFFFF0000u) {
        ++count;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
  // The count and the two maxima together pin the square: 100 pixels with none beyond column or
  // row 9 can only be 0 to 9 both ways. An edge off by one pixel changes at least one of them.
  EXPECT_EQ(count, 100);
  EXPECT_EQ(maxX, 9);
  EXPECT_EQ(maxY, 9);
  EXPECT_EQ(At(p, 20, 20), 0xFF000080u);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A cube turned 45 degrees: its +x face on the right of the screen, its -z face on the left.
void DrawCube(IDirect3DDevice8* dev) {
  static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<LitVertex> v;
  for (const auto& n : faces) {
    D3DXVECTOR3 normal(n[0], n[1], n[2]);
    // The first edge direction must not be parallel to the normal, or the cross product would be
    // zero. The two y faces therefore use the x axis and the others the y axis.
    D3DXVECTOR3 a = std::abs(n[1]) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    D3DXVECTOR3 b;
    D3DXVec3Cross(&b, &normal, &a);
    auto corner = [&](float s, float t) {
      return LitVertex{n[0] + a.x * s + b.x * t, n[1] + a.y * s + b.y * t, n[2] + a.z * s + b.z * t,
                       n[0], n[1], n[2], 0xFFFFFFFF};
    };
    // This order is clockwise seen from outside in left-handed space, so default culling keeps the
    // outer sides. For the -z face it gives bottom left, top left, top right, bottom right as the
    // viewer sees them.
    LitVertex q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    // Each face becomes two triangles sharing the diagonal from 0 to 2; six faces make the 12
    // triangles drawn below.
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(q[i]);
  }
  dev->SetVertexShader(kLitFVF);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, v.data(), sizeof(LitVertex)), D3D_OK);
}

TEST_F(Device8Gl, APointLightLightsTheFaceTowardIt) {
  D3DXMATRIX world, view, proj;
  // The turn takes the +x normal to about (0.71, 0, -0.71) and the -z normal to about (-0.71, 0,
  // -0.71). Both faces are then visible, but only the first points toward a light at x = 10.
  D3DXMatrixRotationY(&world, D3DX_PI / 4);
  D3DXVECTOR3 eye(0, 0, -6), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 20.0f);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  // Ambient and emissive stay zero, so a face turned from the light comes out exactly black, which
  // the dark count relies on.
  D3DMATERIAL8 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  dev->SetMaterial(&mat);
  // Makes lighting take the diffuse colour from the material and not from the vertices.
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1, 1, 1, 1};
  light.Position = {10, 0, 0};
  light.Range = 100;
  // With the other two attenuation terms zero, brightness does not fall off with distance inside
  // the range.
  light.Attenuation0 = 1;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  // The background is dark blue, not black, so that pixels beside the cube are not counted as an
  // unlit face.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
  dev->BeginScene();
  DrawCube(dev);
  dev->EndScene();
  auto p = Read();
  Save(p, "d3d8_lit_cube.png");
  int brightLeft = 0, brightRight = 0, darkLeft = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      DWORD c = At(p, x, y);
      (x < kSize / 2 ? brightLeft : brightRight) += Red(c) > 100;
      darkLeft += x < kSize / 2 && (c & 0xFFFFFF) == 0;
    }
  EXPECT_GT(brightRight, 200) << "the +x face, toward the light";
  EXPECT_GT(darkLeft, 200) << "the -z face, away from it";
  // A few bright pixels are allowed because the edge between the two faces lies on the middle of
  // the screen.
  EXPECT_LT(brightLeft, 20);
}

TEST_F(Device8Gl, ModulateMultipliesTextureAndDiffuse) {
  // Relies on stage 0 multiplying texture by diffuse by default. Red is 0xFF times 0x80 and green
  // 0x80 times 0xFF, both about 0x80, while blue is zero in the texture; the tolerance of 1 covers
  // rounding.
  IDirect3DTexture8* tex = Texture(std::vector<DWORD>(4, 0xFFFF8000), 2, 2);
  dev->SetTexture(0, tex);
  DWORD c = At(Frame(0, 0xFF80FFFF), 32, 32);
  EXPECT_NEAR(Red(c), 0x80, 1);
  EXPECT_NEAR(Green(c), 0x80, 1);
  EXPECT_EQ(Blue(c), 0);
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Device8Gl, AlphaTestAgainstReferenceEight) {
  // Four texel columns with alpha 7, 8, 9 and 255, point-sampled over 16 pixels each.
  IDirect3DTexture8* tex = Texture({0x07FFFFFF, 0x08FFFFFF, 0x09FFFFFF, 0xFFFFFFFF}, 4, 1);
  dev->SetTexture(0, tex);
  // Linear filtering would blend alpha between neighbouring columns and blur the cases around the
  // reference.
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAREF, 8);
  struct Case {
    DWORD func;
    bool drawn[4];
  };
  // Only the column with alpha 8 tells the two functions apart: equal to the reference, it passes
  // GREATEREQUAL and fails GREATER.
  for (Case c : {Case{D3DCMP_GREATEREQUAL, {false, true, true, true}},
                 Case{D3DCMP_GREATER, {false, false, true, true}}}) {
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    // A rejected pixel keeps the black clear colour. A drawn one must read back as 0xFFFFFFFF even
    // where the texel's alpha was 8 or 9, since the X8R8G8B8 target keeps no alpha.
    auto p = Frame(0xFF000000, 0xFFFFFFFF);
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(At(p, col * 16 + 8, 8) == 0xFFFFFFFFu, c.drawn[col]) << "func " << c.func << " column " << col;
  }
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Device8Gl, DotProduct3OfTextureAndFactor) {
  IDirect3DTexture8* tex = Texture(std::vector<DWORD>(4, 0xFF8080FF), 2, 2);  // normal (0, 0, 1)
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  struct Case {
    D3DCOLOR factor;
    int expected;
  };
  // Each channel is expanded from 0..1 to -1..1 before the dot product. The same normal gives 1,
  // hence 255; (1, 0, 0) against (0, 0, 1) gives nearly 0. Since 0x80 is slightly above one half,
  // the second case lands around 2, within the tolerance of 4.
  for (Case c : {Case{0xFF8080FF, 255}, Case{0xFFFF8080, 0}}) {
    // The result is copied to all colour channels, so red and blue must agree. The clear colour's
    // blue of 0x80 makes a quad that was not drawn fail in either case.
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
    DWORD px = At(Frame(0xFF000080, 0xFFFFFFFF), 32, 32);
    EXPECT_NEAR(Red(px), c.expected, 4);
    EXPECT_NEAR(Blue(px), c.expected, 4);
  }
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// Direct3D 8 has no two-sided stencil: front faces count up in one pass, back faces down in a
// second, with the culling turned between them.
TEST_F(Device8Gl, ShadowVolumesCountedIntoTheStencilInTwoPasses) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0xFF000000, 0.5f);  // the floor the volumes cross
  // Volumes must be tested against the floor alone; if they wrote depth, one volume would hide
  // another and spoil the counts.
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Zero times the source plus one times the target leaves the colour untouched while the stencil
  // still counts.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  // Each volume: its front face clockwise at `front`, its back face counter-clockwise at `back`.
  auto volumes = [&] {
    // Each row is left, right, front depth, back depth. The first two volumes enclose the floor at
    // 0.5: the front passes and adds 1, the back at 0.9 fails and takes nothing. The third lies
    // wholly before the floor, so its +1 and -1 cancel. The stencil ends as 1 for x 0 to 20, 2 up
    // to 40, 1 up to 60 and 0 beyond.
    const float spans[3][4] = {{0, 40, 0.2f, 0.9f}, {20, 60, 0.2f, 0.9f}, {0, 60, 0.1f, 0.3f}};
    for (const auto& s : spans) {
      Quad(s[0], 0, s[1], kSize, 0, s[2]);
      // Listing the bottom left corner second reverses the winding that Quad uses, which makes
      // this the back face.
      RhwVertex v[4] = {{s[0], 0, s[3], 1, 0, 0, 0}, {s[0], kSize, s[3], 1, 0, 0, 0},
                        {s[1], 0, s[3], 1, 0, 0, 0}, {s[1], kSize, s[3], 1, 0, 0, 0}};
      dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex));
    }
  };
  // Culling counter-clockwise triangles leaves the front faces. All of them are counted before any
  // back face subtracts, so no count drops below zero.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  volumes();
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  volumes();
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // With depth testing off, the stencil alone decides where the two full-window quads land.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  // KEEP preserves the counts through the green quad, so the red one still finds its 2s.
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILREF, 1);
  Quad(0, 0, kSize, kSize, 0xFF00FF00);
  dev->SetRenderState(D3DRS_STENCILREF, 2);
  Quad(0, 0, kSize, kSize, 0xFFFF0000);
  dev->EndScene();
  auto p = Read();
  EXPECT_EQ(At(p, 10, 32), 0xFF00FF00u);
  EXPECT_EQ(At(p, 30, 32), 0xFFFF0000u);
  EXPECT_EQ(At(p, 50, 32), 0xFF00FF00u);
  EXPECT_EQ(At(p, 62, 32), 0xFF000000u);
}

// The mirror's pass: a texture target and a D16 depth surface bound in one call, then the
// saved pair bound back; the texture is read with its first row at v = 0.
TEST_F(Device8Gl, ATextureTargetWithItsDepthSurfaceReadsTheRightWayUp) {
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  IDirect3DSurface8 *surface = nullptr, *depth = nullptr, *savedTarget = nullptr, *savedDepth = nullptr;
  target->GetSurfaceLevel(0, &surface);
  ASSERT_EQ(dev->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  // Both getters hand out references that must be kept until the pair is bound again, then
  // released with the rest.
  ASSERT_EQ(dev->GetRenderTarget(&savedTarget), D3D_OK);
  ASSERT_EQ(dev->GetDepthStencilSurface(&savedDepth), D3D_OK);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);

  ASSERT_EQ(dev->SetRenderTarget(surface, depth), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  // No transforms are set, so these are clip coordinates with y pointing up: y from 0 to 1 is the
  // upper half of the target.
  V upper[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, 0, 0.5f, 0xFFFF0000}, {1, 0, 0.5f, 0xFFFF0000}};
  dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, upper, sizeof(V));
  dev->EndScene();
  // Row 4 must be red and row 28 blue. OpenGL keeps its rows bottom-up, so a missing or doubled
  // flip would swap the two.
  auto inTexture = Read(surface);
  EXPECT_EQ(At(inTexture, 16, 4), 0xFFFF0000u);
  EXPECT_EQ(At(inTexture, 16, 28), 0xFF0000FFu);

  // The texture stops being the target before it is bound for sampling; it must not be both at
  // once.
  ASSERT_EQ(dev->SetRenderTarget(savedTarget, savedDepth), D3D_OK);
  dev->SetTexture(0, target);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The 32-pixel texture is stretched over 64 pixels, so rows 8 and 56 here show texture rows 4
  // and 28. This checks the orientation when sampling, apart from the readback above.
  auto p = Frame(0, 0xFFFFFFFF);
  EXPECT_EQ(At(p, 32, 8), 0xFFFF0000u);
  EXPECT_EQ(At(p, 32, 56), 0xFF0000FFu);
  dev->SetTexture(0, nullptr);
  for (IUnknown* o : {static_cast<IUnknown*>(surface), static_cast<IUnknown*>(depth),
                      static_cast<IUnknown*>(savedTarget), static_cast<IUnknown*>(savedDepth),
                      static_cast<IUnknown*>(target)})
    o->Release();
}

TEST_F(Device8Gl, CubeReflectionPicksTheFaceTheViewBouncesTo) {
  // Ordered as the D3DCUBEMAP_FACES values, +x, -x, +y, -y, +z, -z, because the enum indexes it
  // both when filling and when checking.
  static const DWORD kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  for (int f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr{};
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = kFaceColours[f];
    cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
  }
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The stage computes its coordinates from position and normal, as the vertices carry none. World
  // and view stay identity, so the normals below are already in camera space.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  // A cube lookup needs a direction, so three components are passed on.
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 0.5f, 10.0f);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  struct Case {
    float nx, ny, nz;
    D3DCUBEMAP_FACES face;
  };
  const float h = 0.70710678f;
  // At the screen centre the view direction is (0, 0, 1), and the reflection is d - 2(d.n)n.
  // Normal (0, 0, -1) sends it back to (0, 0, -1); (-h, 0, -h) turns it to (-1, 0, 0); (0, h, -h)
  // turns it to (0, 1, 0).
  for (Case c : {Case{0, 0, -1, D3DCUBEMAP_FACE_NEGATIVE_Z}, Case{-h, 0, -h, D3DCUBEMAP_FACE_NEGATIVE_X},
                 Case{0, h, -h, D3DCUBEMAP_FACE_POSITIVE_Y}}) {
    // The quad is small and at depth 3, covering about 5 pixels either side of the centre, so the
    // view direction hardly varies over it.
    LitVertex v[4] = {{-0.2f, 0.2f, 3, c.nx, c.ny, c.nz, 0}, {0.2f, 0.2f, 3, c.nx, c.ny, c.nz, 0},
                      {-0.2f, -0.2f, 3, c.nx, c.ny, c.nz, 0}, {0.2f, -0.2f, 3, c.nx, c.ny, c.nz, 0}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    dev->SetVertexShader(kLitFVF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    dev->EndScene();
    EXPECT_EQ(At(Read(), 32, 32), kFaceColours[c.face]) << "face " << c.face;
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

// Red and green texels over u from 0 to 2: wrapped they repeat, mirrored the second copy turns.
TEST_F(Device8Gl, MirrorAddressingSetAsAStageStateFlipsTheTexture) {
  IDirect3DTexture8* tex = Texture({0xFFFF0000, 0xFF00FF00}, 2, 1);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  struct Case {
    DWORD address;
    DWORD columns[4];
  };
  for (Case c : {Case{D3DTADDRESS_WRAP, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000, 0xFF00FF00}},
                 Case{D3DTADDRESS_MIRROR, {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000}}}) {
    dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
    // With u running to 2, each copy of the texture takes 32 pixels and each texel 16, so the four
    // samples fall in the middle of the four texels shown.
    auto p = Frame(0, 0xFFFFFFFF, 2);
    if (c.address == D3DTADDRESS_MIRROR) Save(p, "d3d8_mirror_address.png");
    for (int col = 0; col < 4; ++col) EXPECT_EQ(At(p, col * 16 + 8, 32), c.columns[col]) << c.address << " " << col;
  }
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Device8Gl, PointMagnificationShowsHardTexelEdges) {
  IDirect3DTexture8* tex = Texture({0xFF000000, 0xFFFFFFFF}, 2, 1);
  dev->SetTexture(0, tex);
  // Wrapping would also blend black with white at the outer edges under linear filtering; clamping
  // leaves only the boundary in the middle.
  dev->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  // Counts the pixels of the middle row that are clearly neither black nor white. Linear filtering
  // ramps between the texel centres at x = 16 and x = 48, about 32 pixels, so asking for more than
  // 16 leaves room.
  auto greys = [&](DWORD filter) {
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
    auto p = Frame(0, 0xFFFFFFFF);
    int between = 0;
    for (int x = 0; x < kSize; ++x) between += Red(At(p, x, 32)) > 8 && Red(At(p, x, 32)) < 247;
    return between;
  };
  EXPECT_EQ(greys(D3DTEXF_POINT), 0);
  EXPECT_GT(greys(D3DTEXF_LINEAR), 16);
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Device8Gl, SetIndicesWithBaseFourDrawsTheSecondQuad) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(RhwVertex), D3DUSAGE_WRITEONLY, kRhwFVF, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* bytes = nullptr;
  vb->Lock(0, 0, &bytes, 0);
  auto* v = reinterpret_cast<RhwVertex*>(bytes);
  auto quad = [](RhwVertex* q, float x0, float x1, D3DCOLOR c) {
    q[0] = {x0, 0, 0.5f, 1, c, 0, 0};
    q[1] = {x1, 0, 0.5f, 1, c, 0, 0};
    q[2] = {x0, kSize, 0.5f, 1, c, 0, 0};
    q[3] = {x1, kSize, 0.5f, 1, c, 0, 0};
  };
  quad(v, 0, 32, 0xFFFF0000);
  quad(v + 4, 32, 64, 0xFF00FF00);
  vb->Unlock();
  IDirect3DIndexBuffer8* ib = nullptr;
  // Twelve bytes hold six 16-bit indices.
  ASSERT_EQ(dev->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ib->Lock(0, 0, &bytes, 0);
  // Both triangles are clockwise with the corner order used above, so neither is culled.
  const WORD indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(bytes, indices, sizeof indices);
  ib->Unlock();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetVertexShader(kRhwFVF);
  dev->SetStreamSource(0, vb, sizeof(RhwVertex));
  // The base is added to every index, so 0 to 3 fetch vertices 4 to 7, the green quad on the right
  // half. A lost base would draw the red quad on the left.
  dev->SetIndices(ib, 4);
  EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  dev->EndScene();
  auto p = Read();
  EXPECT_EQ(At(p, 16, 32), 0xFF000000u) << "the first quad is not drawn";
  EXPECT_EQ(At(p, 48, 32), 0xFF00FF00u);
  // The buffers are unbound before the test gives up its references.
  dev->SetStreamSource(0, nullptr, 0);
  dev->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

// A 10 x 10 texel rectangle scaled by 2 at (20, 30) covers exactly the 20 x 20 pixels there.
TEST_F(Device8Gl, TheSpriteDrawsItsRectangleOntoExactlyItsPixels) {
  // Blue texels surround the yellow rectangle, so a source rectangle that is off by a texel brings
  // in blue.
  std::vector<DWORD> texels(16 * 16, 0xFF0000FF);
  for (int y = 3; y < 13; ++y)
    for (int x = 2; x < 12; ++x) texels[std::size_t(y * 16 + x)] = 0xFFFFFF00;
  IDirect3DTexture8* tex = Texture(texels, 16, 16);
  ID3DXSprite* sprite = nullptr;
  ASSERT_EQ(D3DXCreateSprite(dev, &sprite), D3D_OK);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  // Right and bottom are exclusive: 2 to 12 and 3 to 13 select the 10 x 10 yellow texels.
  RECT source{2, 3, 12, 13};
  D3DXVECTOR2 scaling(2, 2), at(20, 30);
  ASSERT_EQ(sprite->Draw(tex, &source, &scaling, nullptr, 0, &at, 0xFFFFFFFF), D3D_OK);
  dev->EndScene();
  auto p = Read();
  Save(p, "d3d8_sprite.png");
  // Any pixel that is not the black background counts, whatever its colour, so blue drawn outside
  // the expected area would raise the count or widen the bounds.
  int count = 0, minX = kSize, minY = kSize, maxX = -1, maxY = -1;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      if (At(p, x, y) != 0xFF000000u) {
        ++count;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
      }
  EXPECT_EQ(count, 400);
  EXPECT_EQ(minX, 20);
  EXPECT_EQ(minY, 30);
  // The destination starts at 20 and spans 10 * 2 pixels, so the last column is 39; likewise the
  // last row is 30 + 20 - 1 = 49.
  EXPECT_EQ(maxX, 39);
  EXPECT_EQ(maxY, 49);
  EXPECT_EQ(At(p, 30, 40), 0xFFFFFF00u);
  sprite->Release();
  tex->Release();
}

}  // namespace
