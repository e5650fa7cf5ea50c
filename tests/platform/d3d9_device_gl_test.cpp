// The Direct3D 9 device over OpenGL, checked by pixels read back with GetRenderTargetData: the
// conventions (pixel centres, top-down render targets, winding, BGRA memory, destination alpha),
// lighting, texture stages, alpha test, blending, two-sided stencil, cube reflection and Reset.
// Every backend call is followed by a GL error check; no test may leave one.
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl/gl_backend.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/vcl/vcl.h"
#include "tests/support/wait.h"
#include "tests/support_gl/gl_window.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::d3dx9;

namespace {

// Side of the window's client area, and so of the back buffer that follows it. Tests hard-code
// positions that suit 64, such as the centre at 32 and the texel columns 16 pixels wide, so a new
// value means working those out again.
constexpr int kSize = 64;

// The field order must match kRhwFVF: position with rhw, diffuse colour, then one texture
// coordinate pair. That is 16 + 4 + 8 = 28 bytes, and sizeof is passed as the stride, so an added
// field would need a matching FVF flag.
struct RhwVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kRhwFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Laid out as kLitFVF describes it: position, normal, diffuse colour. A field out of order would
// still compile but feed the device wrong normals or colours.
struct LitVertex {
  float x, y, z, nx, ny, nz;
  D3DCOLOR color;
};
constexpr DWORD kLitFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

// The channels of a 0xAARRGGBB value: 0xFFFF8000 gives red 255, green 128 and blue 0.
int Red(DWORD c) { return int((c >> 16) & 0xFF); }
int Green(DWORD c) { return int((c >> 8) & 0xFF); }
int Blue(DWORD c) { return int(c & 0xFF); }

// Fixture that gives each test its own window and device, so render states set in one test do not
// reach the next. A test sets states, draws between BeginScene and EndScene, then calls Read to
// copy the target into a vector and At to look up a pixel. Read leaves the picture's width in
// width_, which At and Save depend on. TearDown releases the device and then checks the GL error
// count.
class Device : public ::testing::Test {
 protected:
  GlWindow window{kSize, kSize};
  vcl::TPanel* panel = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  // Kept after SetUp so that a test can change the size and hand the same parameters to Reset.
  D3DPRESENT_PARAMETERS pp{};
  // SetUp reads this when it creates the device, so a derived fixture has to set it earlier, in
  // its constructor.
  D3DMULTISAMPLE_TYPE multisample_ = D3DMULTISAMPLE_NONE;

  // Runs before each test body. When an ASSERT or the skip leaves it early, the body is not run
  // but TearDown still is, with dev possibly null.
  void SetUp() override {
    gl::SetErrorChecks(true);
    // Clears the count before the window and device exist, so errors raised while creating them
    // are charged to this test and those of an earlier test are not.
    gl::ResetErrors();
    panel = window.Open();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    pp = GlWindow::PresentParameters(panel->Handle());
    if (multisample_ != D3DMULTISAMPLE_NONE) {
      // TRUE asks about windowed mode. The skip returns from SetUp before a device is made.
      if (FAILED(d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, multisample_, nullptr)))
        GTEST_SKIP() << "no multisampling here";
      pp.MultiSampleType = multisample_;
    }
    // pp goes in by address because CreateDevice writes the size it settled on back into it, which
    // the next check relies on.
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, panel->Handle(),
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, UINT(kSize));  // 0 x 0 means the client size
  }

  // Releases in reverse order of creation: the device before the interface that made it, and both
  // before the window they draw to. The null checks cover a SetUp that stopped halfway. The error
  // count comes last so that it includes errors raised during destruction.
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    window.Close();
    EXPECT_EQ(gl::ErrorCount(), 0) << gl::FirstError();
  }

  // The pixels of a render target (the current one by default) as the device stores them, the
  // alpha byte of an X8 format kept (GlWindow::ReadSurface sets it), rows top-down.
  std::vector<DWORD> Read(IDirect3DSurface9* target = nullptr) {
    // GetRenderTarget adds a reference, so a target fetched here is released at the end. One
    // passed in stays the caller's to release.
    bool own = !target;
    if (own) {
      EXPECT_EQ(dev->GetRenderTarget(0, &target), D3D_OK);
    }
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
    // so the copy is made from the target's own description.
    EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(target, copy), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<DWORD> pixels(std::size_t(desc.Width) * desc.Height);
    // Copied row by row because Pitch may be larger than the visible row. The factor 4 limits this
    // to 32-bit formats.
    for (UINT y = 0; y < desc.Height; ++y)
      std::memcpy(&pixels[y * desc.Width], static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch), desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    if (own) target->Release();
    // At and Save use the width of the latest Read. After reading a 32-wide texture, a 64-wide
    // picture read earlier would be indexed wrongly, so look at one picture before reading the
    // next of another size.
    width_ = int(desc.Width);
    return pixels;
  }
  // Rows are packed without padding: in a 64-wide picture, (5, 2) is element 2 * 64 + 5 = 133. The
  // position must lie inside the picture last read.
  DWORD At(const std::vector<DWORD>& p, int x, int y) const { return p[std::size_t(y * width_ + x)]; }

  void Save(const std::vector<DWORD>& p, const char* name) {
    // The height follows from the pixel count: 4096 pixels at width 64 make 64 rows.
    GlWindow::SavePixels(p, width_, int(p.size()) / width_, name);
  }

  // Makes a managed texture with a single level from w * h texels given row by row, top row first.
  // The texels may differ, as in the alpha test. The caller owns the returned reference and must
  // release it.
  IDirect3DTexture9* SolidTexture(const std::vector<DWORD>& texels, UINT w, UINT h, D3DFORMAT format = D3DFMT_A8R8G8B8) {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // The source rows are packed but the locked rows are Pitch bytes apart, hence one copy per
    // row.
    for (UINT y = 0; y < h; ++y) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * UINT(lr.Pitch), &texels[y * w], w * 4);
    tex->UnlockRect(0);
    return tex;
  }

  // A pretransformed quad over pixels [x0, x1) x [y0, y1), drawn clockwise on screen.
  void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
    // Strip order is top left, top right, bottom left, bottom right, so the first triangle is
    // clockwise and passes the default culling. Texture coordinates run from 0 to 1 across the
    // quad, and rhw 1 means no perspective.
    RhwVertex v[4] = {{x0, y0, z, 1, color, 0, 0}, {x1, y0, z, 1, color, 1, 0},
                      {x0, y1, z, 1, color, 0, 1}, {x1, y1, z, 1, color, 1, 1}};
    dev->SetFVF(kRhwFVF);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex)), D3D_OK);
  }

  // A triangle list of lit vertices drawn over the clear colour; the pixels read back.
  std::vector<DWORD> DrawLitTriangles(const std::vector<LitVertex>& triangles, D3DCOLOR clear) {
    // Transforms, material and lights must be set before the call. Depth is cleared to the far
    // value along with the colour, so nothing drawn earlier can hide the triangles.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    dev->BeginScene();
    dev->SetFVF(kLitFVF);
    // The primitive count is the vertex count divided by 3, so the vector should hold whole
    // triangles; a remainder would be dropped.
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles.size() / 3), triangles.data(),
                                   sizeof(LitVertex)), D3D_OK);
    dev->EndScene();
    return Read();
  }

  D3DMULTISAMPLE_TYPE BackBufferSamples() {
    IDirect3DSurface9* back = nullptr;
    EXPECT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Zeroed first, so if the back buffer cannot be had the answer is D3DMULTISAMPLE_NONE, next to
    // the failed expectation.
    D3DSURFACE_DESC desc{};
    if (back) back->GetDesc(&desc);
    if (back) back->Release();
    return desc.MultiSampleType;
  }

  // Draws a white triangle on black whose long edge crosses the picture diagonally; answers how
  // many pixels are neither black nor white, and saves the picture when given a name.
  int GreyPixelsOfADiagonalEdge(const char* name) {
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    const float n = float(kSize);
    // The long edge runs from (64, 0) to (0, 44.8). At that slope it cuts pixels at varying
    // places, so their coverage varies along the edge.
    RhwVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {n, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                      {0, n * 0.7f, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    dev->SetFVF(kRhwFVF);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwVertex)), D3D_OK);
    dev->EndScene();
    const auto p = Read();
    if (name) Save(p, name);
    int grey = 0;
    // Red alone is enough, since white over black gives equal channels. With four samples a partly
    // covered pixel is near 64, 128 or 191, well inside the limits of 20 and 235.
    for (DWORD c : p) grey += Red(c) > 20 && Red(c) < 235;
    return grey;
  }

  int width_ = kSize;
};

TEST_F(Device, PretransformedQuadFillsExactlyItsPixels) {
  // The clear colour differs from the quad's red, so a pixel equal to 0xFFFF0000 must come from
  // the quad.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
  dev->BeginScene();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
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
  // The three checks together fix the square: 100 pixels with no x or y above 9 can only be
  // columns 0 to 9 of rows 0 to 9. A shift by a pixel or a picture stored bottom-up would break at
  // least one of them.
  EXPECT_EQ(count, 100);
  EXPECT_EQ(maxX, 9);
  EXPECT_EQ(maxY, 9);
  EXPECT_EQ(At(p, 20, 20), 0xFF000080u);  // no alpha on the desktop format: reads 0xFF
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A cube turned 45 degrees: its +x face on the right of the screen, its -z face on the left.
void DrawCube(IDirect3DDevice9* dev) {
  // Each entry is a face's outward normal and also its centre, as the cube reaches from -1 to 1 on
  // each axis.
  static const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<LitVertex> v;
  for (const auto& n : faces) {
    D3DXVECTOR3 normal(n[0], n[1], n[2]);
    // Two axes across the face, ordered so the face is clockwise seen from outside.
    D3DXVECTOR3 a = std::abs(n[1]) > 0.5f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    D3DXVECTOR3 b;
    // For the normal (1, 0, 0), a is (0, 1, 0) and b comes out as (0, 0, 1). The corners then run
    // (1,-1,-1), (1,1,-1), (1,1,1), (1,-1,1), clockwise from outside. Swapping the operands would
    // turn the winding round and the default culling would drop the outer faces.
    D3DXVec3Cross(&b, &normal, &a);
    // Starts from the face centre and steps s along a and t along b. The normal is the same at the
    // four corners, which keeps the face flat-shaded.
    auto corner = [&](float s, float t) {
      return LitVertex{n[0] + a.x * s + b.x * t, n[1] + a.y * s + b.y * t, n[2] + a.z * s + b.z * t, n[0], n[1], n[2], 0xFFFFFFFF};
    };
    LitVertex q[4] = {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
    // Splits the face into triangles 0-1-2 and 0-2-3, both with the quad's winding. Six faces give
    // 36 vertices, the 12 triangles drawn below.
    for (int i : {0, 1, 2, 0, 2, 3}) v.push_back(q[i]);
  }
  dev->SetFVF(kLitFVF);
  EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, v.data(), sizeof(LitVertex)), D3D_OK);
}

TEST_F(Device, PointLightLightsTheFaceTowardItInWorldSpace) {
  D3DXMATRIX world, view, proj;
  // The turn takes the +x normal to about (0.71, 0, -0.71) and the -z normal to (-0.71, 0, -0.71),
  // so both faces look toward the eye at z = -6, one on each side of the middle.
  D3DXMatrixRotationY(&world, D3DX_PI / 4);
  D3DXVECTOR3 eye(0, 0, -6), at(0, 0, 0), up(0, 1, 0), down(0, -1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 20.0f);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  // Zeroed, so ambient and emissive add nothing and a face turned away from the light comes out
  // exactly black. The dark count depends on that.
  D3DMATERIAL9 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1, 1, 1, 1};
  light.Position = {10, 0, 0};
  light.Range = 100;
  // Constant attenuation of 1 with the other two terms at zero: distance does not dim the light
  // within its range.
  light.Attenuation0 = 1;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);

  // Bright pixels on the right half, black ones (the unlit face, not the blue background) left.
  auto sides = [&](const char* picture) {
    // Redraws the cube with the states now in force, so the same counts can be taken again after
    // the view or the light changes.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0);
    dev->BeginScene();
    DrawCube(dev);
    dev->EndScene();
    auto p = Read();
    if (picture) Save(p, picture);
    int brightLeft = 0, brightRight = 0, darkLeft = 0, darkRight = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        DWORD c = At(p, x, y);
        // Dark means exactly black. The background keeps a blue of 0x40, so empty pixels count
        // neither as dark nor as bright.
        bool bright = Red(c) > 100, dark = (c & 0xFFFFFF) == 0;
        (x < kSize / 2 ? brightLeft : brightRight) += bright;
        (x < kSize / 2 ? darkLeft : darkRight) += dark;
      }
    // Order of the results: bright left, bright right, dark left, dark right. The checks below
    // index them by position.
    return std::vector<int>{brightLeft, brightRight, darkLeft, darkRight};
  };
  auto lit = sides("lit_cube.png");
  EXPECT_GT(lit[1], 200) << "the +x face, toward the light, is bright";
  EXPECT_GT(lit[2], 200) << "the -z face, away from it, is dark";
  // The edge between the two faces lies at the middle of the picture, so a few pixels may fall on
  // the other side of the split.
  EXPECT_LT(lit[0], 20);
  EXPECT_LT(lit[3], 20);

  // Upside down: the light stays where it is in the world, so the bright face is now on the left.
  D3DXMatrixLookAtLH(&view, &eye, &at, &down);
  // SetLight is not repeated here on purpose of the check: OpenGL fixes a light's position with
  // the matrix current when it is given, while Direct3D keeps it in world space. A position left
  // over from the first view would light the wrong side.
  dev->SetTransform(D3DTS_VIEW, &view);
  auto turned = sides(nullptr);
  EXPECT_GT(turned[0], 200);
  EXPECT_GT(turned[3], 200);
  EXPECT_LT(turned[1], 20);

  // The light moved after the view changed: the other face lights up.
  light.Position = {-10, 0, 0};
  // From x = -10 the light is in front of the -z face, whose normal has a negative x, and behind
  // the +x face.
  dev->SetLight(0, &light);
  auto moved = sides(nullptr);
  EXPECT_GT(moved[1], 200) << "the -z face, on the right when upside down";
  EXPECT_LT(moved[0], 20);
}

TEST_F(Device, ColorVertexChoosesBetweenVertexColourAndMaterial) {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  // The light travels along +z and the quad's normal is -z, so the diffuse factor is 1 and the
  // source colour arrives at full strength.
  light.Direction = {0, 0, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  D3DMATERIAL9 mat{};
  // Green here against red in the vertices, so the pixel shows which of the two was used.
  mat.Diffuse = {0, 1, 0, 1};
  dev->SetMaterial(&mat);
  // A quad facing the camera (-z normal) in clip space with identity transforms.
  LitVertex v[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFFFF0000}, {1, 1, 0.5f, 0, 0, -1, 0xFFFF0000},
                    {-1, -1, 0.5f, 0, 0, -1, 0xFFFF0000}, {1, -1, 0.5f, 0, 0, -1, 0xFFFF0000}};
  struct Case { BOOL colorVertex; DWORD expected; };
  for (Case c : {Case{TRUE, 0xFFFF0000}, Case{FALSE, 0xFF00FF00}}) {
    dev->SetRenderState(D3DRS_COLORVERTEX, c.colorVertex);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    dev->SetFVF(kLitFVF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    dev->EndScene();
    EXPECT_EQ(At(Read(), 32, 32), c.expected) << "COLORVERTEX " << c.colorVertex;
  }
}

TEST_F(Device, ModulateMultipliesTextureAndDiffuseInMemoryOrder) {
  // Texel bytes B, G, R, A = 0x00, 0x80, 0xFF, 0xFF; diffuse 0x80FFFF.
  IDirect3DTexture9* tex = SolidTexture(std::vector<DWORD>(4, 0xFFFF8000), 2, 2);
  // No stage state is set: by default stage 0 modulates the texture with the diffuse colour.
  dev->SetTexture(0, tex);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0xFF80FFFF);
  dev->EndScene();
  DWORD c = At(Read(), 32, 32);
  // Red is 0xFF * 0x80 / 255 = 0x80, green 0x80 * 0xFF / 255 = 0x80, and blue 0 * 0xFF = 0. With
  // red and blue swapped in the texel, red would be 0 and blue 0xFF.
  EXPECT_NEAR(Red(c), 0x80, 1);
  EXPECT_NEAR(Green(c), 0x80, 1);
  EXPECT_EQ(Blue(c), 0);
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Device, AStageWithoutItsTexturePassesTheDiffuseColourAndAlpha) {
  // Default stages and no texture: half-transparent red blended over blue.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0x80FF0000);
  dev->EndScene();
  DWORD c = At(Read(), 32, 32);
  // Alpha 0x80 is 128 / 255, so red is 255 * 128 / 255 = 128 and the blue left is 255 * 127 / 255
  // = 127. If the alpha were lost and taken as 1, blue would be 0.
  EXPECT_NEAR(Red(c), 0x80, 2);
  EXPECT_NEAR(Blue(c), 0x7F, 2);
}

TEST_F(Device, AlphaTestComparesWithTheEightBitReference) {
  // Four texel columns with alpha 7, 8, 9 and 255, point-sampled over 16 pixels each.
  IDirect3DTexture9* tex = SolidTexture({0x07FFFFFF, 0x08FFFFFF, 0x09FFFFFF, 0xFFFFFFFF}, 4, 1);
  dev->SetTexture(0, tex);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // The reference equals the second column's alpha, with 7 and 9 on either side, so the four
  // functions each give a different pattern and an error of one step shows.
  dev->SetRenderState(D3DRS_ALPHAREF, 8);
  struct Case { DWORD func; bool drawn[4]; };
  for (Case c : {Case{D3DCMP_GREATEREQUAL, {false, true, true, true}}, Case{D3DCMP_GREATER, {false, false, true, true}},
                 Case{D3DCMP_LESS, {true, false, false, false}}, Case{D3DCMP_EQUAL, {false, true, false, false}}}) {
    dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    Quad(0, 0, kSize, kSize, 0xFFFFFFFF);
    dev->EndScene();
    auto p = Read();
    // Samples the middle of each column, x = 8, 24, 40 and 56. A rejected pixel keeps the black of
    // the clear.
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(At(p, col * 16 + 8, 8) == 0xFFFFFFFFu, c.drawn[col]) << "func " << c.func << " column " << col;
  }
  tex->Release();
}

TEST_F(Device, DotProduct3OfTextureAndFactor) {
  IDirect3DTexture9* tex = SolidTexture(std::vector<DWORD>(4, 0xFF8080FF), 2, 2);  // normal (0, 0, 1)
  dev->SetTexture(0, tex);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Each channel c stands for a signed value 2c - 1, and the dot product of the two vectors goes
  // to red, green and blue alike.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  struct Case { D3DCOLOR factor; int expected; };
  // The first factor equals the texel, so the product is about 1 and gives 255. The second is at
  // right angles, but 0x80 is slightly above one half, so the result is about 2 instead of 0; the
  // tolerance of 4 allows for that.
  for (Case c : {Case{0xFF8080FF, 255}, Case{0xFFFF8080, 0}}) {  // light along z, then along x
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000080, 1.0f, 0);
    dev->BeginScene();
    Quad(0, 0, kSize, kSize, 0xFFFFFFFF);
    dev->EndScene();
    DWORD px = At(Read(), 32, 32);
    EXPECT_NEAR(Red(px), c.expected, 4);
    EXPECT_NEAR(Green(px), c.expected, 4);
    EXPECT_NEAR(Blue(px), c.expected, 4);
  }
  tex->Release();
}

TEST_F(Device, InverseDestColourWithDestAlphaOnATargetWithoutAlpha) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_DESTALPHA);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x004080C0, 1.0f, 0);  // alpha 0 is not stored
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0x00804020);
  dev->EndScene();
  DWORD c = At(Read(), 32, 32);
  // The source is scaled by 1 - d and the destination by its alpha, which counts as 1 here. For
  // red, s = 128 and d = 64 give 64 + 128 - 32 = 160. If the cleared alpha of 0 were used, the 64
  // would drop out and leave 96.
  auto expect = [](int s, int d) { return d + s - s * d / 255; };
  EXPECT_NEAR(Red(c), expect(0x80, 0x40), 2);
  EXPECT_NEAR(Green(c), expect(0x40, 0x80), 2);
  EXPECT_NEAR(Blue(c), expect(0x20, 0xC0), 2);
}

TEST_F(Device, TwoSidedStencilCountsOverlappingVolumes) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  // The stencil starts at 0, the base the counts are built on.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0xFF000000, 0.5f);  // the floor the volumes cross
  // With depth writes off the volumes are tested against the floor at 0.5 and not against each
  // other. Masking colour keeps them out of the picture, and culling is off so that back faces
  // reach the stencil too.
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
  // In two-sided mode this operation serves clockwise faces and the CCW one below serves
  // counter-clockwise faces. Both act only where the depth test passes.
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  dev->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
  // A volume: its front face clockwise at `front`, its back face counter-clockwise at `back`.
  auto volume = [&](float x0, float x1, float front, float back) {
    Quad(x0, 0, x1, kSize, 0, front);
    // Top left, bottom left, top right, bottom right: the reverse winding of Quad. The draw uses
    // the vertex format that the Quad call just above has set.
    RhwVertex v[4] = {{x0, 0, back, 1, 0, 0, 0}, {x0, kSize, back, 1, 0, 0, 0},
                      {x1, 0, back, 1, 0, 0, 0}, {x1, kSize, back, 1, 0, 0, 0}};
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(RhwVertex));
  };
  // The front at 0.2 passes against the floor at 0.5 and adds 1; the back at 0.9 fails and leaves
  // the count alone.
  volume(0, 40, 0.2f, 0.9f);   // crosses the floor: counts 1
  volume(20, 60, 0.2f, 0.9f);  // overlaps it: 2 where both are
  volume(0, 60, 0.1f, 0.3f);   // wholly in front of the floor: +1 then -1
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  dev->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
  // From here the stencil alone decides which pixels are painted.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  // Keeping the value lets the pass for 2 read the same counts as the pass for 1.
  dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  dev->SetRenderState(D3DRS_STENCILREF, 1);
  Quad(0, 0, kSize, kSize, 0xFF00FF00);
  dev->SetRenderState(D3DRS_STENCILREF, 2);
  Quad(0, 0, kSize, kSize, 0xFFFF0000);
  dev->EndScene();
  auto p = Read();
  // x = 10 is in the first and third volumes, 1 + 0 = 1, green. x = 30 is in all three, 2, red. x
  // = 50 is in the second and third, 1, green. x = 62 is outside them and stays black.
  EXPECT_EQ(At(p, 10, 32), 0xFF00FF00u);
  EXPECT_EQ(At(p, 30, 32), 0xFFFF0000u);
  EXPECT_EQ(At(p, 50, 32), 0xFF00FF00u);
  EXPECT_EQ(At(p, 62, 32), 0xFF000000u);
}

TEST_F(Device, RenderTargetTextureIsReadWithItsFirstRowAtVZero) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr), D3D_OK);
  IDirect3DSurface9 *surface = nullptr, *back = nullptr;
  // Both calls hand out references, released at the end. The back buffer is remembered so that it
  // can be made the target again.
  target->GetSurfaceLevel(0, &surface);
  dev->GetRenderTarget(0, &back);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);

  // Red over the upper half, drawn as transformed geometry (identity transforms, clip y > 0) and
  // clockwise, so the default culling keeps it in the texture as on screen.
  ASSERT_EQ(dev->SetRenderTarget(0, surface), D3D_OK);
  D3DVIEWPORT9 vp{0, 0, 32, 32, 0, 1};
  dev->SetViewport(&vp);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  struct V { float x, y, z; D3DCOLOR c; };
  V upper[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, 0, 0.5f, 0xFFFF0000}, {1, 0, 0.5f, 0xFFFF0000}};
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, upper, sizeof(V));
  dev->EndScene();
  // Reads the texture's surface, so width_ is 32 until the back buffer is read further down.
  auto inTexture = Read(surface);
  EXPECT_EQ(At(inTexture, 16, 4), 0xFFFF0000u);
  EXPECT_EQ(At(inTexture, 16, 28), 0xFF0000FFu);

  // Drawn with the texture: v < 0.5 is red.
  dev->SetRenderTarget(0, back);
  vp = {0, 0, kSize, kSize, 0, 1};
  dev->SetViewport(&vp);
  dev->SetTexture(0, target);
  // Takes the texture colour as it is, so the diffuse colour has no part in the result.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, kSize, kSize, 0xFFFFFFFF);
  dev->EndScene();
  dev->SetTexture(0, nullptr);
  auto p = Read();
  // Row 8 samples v near 0.13 and row 56 v near 0.88. A texture stored the other way up would swap
  // the two colours.
  EXPECT_EQ(At(p, 32, 8), 0xFFFF0000u);
  EXPECT_EQ(At(p, 32, 56), 0xFF0000FFu);
  surface->Release();
  back->Release();
  target->Release();
}

TEST_F(Device, CubeReflectionPicksTheFaceTheViewBouncesTo) {
  // Indexed by D3DCUBEMAP_FACES, in the order +x, -x, +y, -y, +z, -z. Six different colours make
  // it clear which face was sampled.
  static const DWORD kFaceColours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  IDirect3DCubeTexture9* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
  for (int f = 0; f < 6; ++f) {
    D3DLOCKED_RECT lr;
    ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = kFaceColours[f];
    cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
  }
  dev->SetTexture(0, cube);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The vertices carry no texture coordinates; the device generates them from the eye-space
  // position and normal. A cube lookup needs three components, hence COUNT3 on the next line.
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  D3DXMATRIX proj;
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 0.5f, 10.0f);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The view looks along +z at a small quad; its normal decides where the view bounces.
  struct Case { float nx, ny, nz; D3DCUBEMAP_FACES face; };
  // One over the square root of 2, so the slanted normals have length 1 and lie at 45 degrees to
  // the view.
  const float h = 0.70710678f;
  // The reflection is R = E - 2(E.n)n with E = (0, 0, 1). For n = (-h, 0, -h), E.n is -h and 2 * h
  // * h is 1, so R = (0, 0, 1) - (1, 0, 1) = (-1, 0, 0), the -x face.
  for (Case c : {Case{0, 0, -1, D3DCUBEMAP_FACE_NEGATIVE_Z}, Case{-h, 0, -h, D3DCUBEMAP_FACE_NEGATIVE_X},
                 Case{h, 0, -h, D3DCUBEMAP_FACE_POSITIVE_X}, Case{0, -h, -h, D3DCUBEMAP_FACE_NEGATIVE_Y},
                 Case{0, h, -h, D3DCUBEMAP_FACE_POSITIVE_Y}}) {
    // At z = 3 the quad reaches about 5 pixels from the centre of the picture. The view direction
    // there stays close to +z, so the reflection stays well within one face.
    LitVertex v[4] = {{-0.2f, 0.2f, 3, c.nx, c.ny, c.nz, 0}, {0.2f, 0.2f, 3, c.nx, c.ny, c.nz, 0},
                      {-0.2f, -0.2f, 3, c.nx, c.ny, c.nz, 0}, {0.2f, -0.2f, 3, c.nx, c.ny, c.nz, 0}};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    dev->SetFVF(kLitFVF);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(LitVertex));
    dev->EndScene();
    EXPECT_EQ(At(Read(), 32, 32), kFaceColours[c.face]) << "face " << c.face;
  }
  dev->SetTexture(0, nullptr);
  cube->Release();
}

TEST_F(Device, ResetToANewSizeKeepsAManagedTexture) {
  IDirect3DTexture9* tex = SolidTexture(std::vector<DWORD>(4, 0xFF00C000), 2, 2);
  // Explicit sizes replace the client size taken at creation. Width and height differ so that a
  // mix-up of the two would show.
  pp.BackBufferWidth = 48;
  pp.BackBufferHeight = 40;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  IDirect3DSurface9* back = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 48u);
  EXPECT_EQ(desc.Height, 40u);
  // Texture and render states are set after Reset, which puts the device state back to its
  // defaults.
  dev->SetTexture(0, tex);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, 48, 40, 0xFFFFFFFF);
  dev->EndScene();
  auto p = Read();
  // The last pixel of the new size. It is green only if the drawing area grew to match the new
  // buffer and the texels written before Reset are still there.
  EXPECT_EQ(At(p, 47, 39), 0xFF00C000u);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// Two quads of four pretransformed vertices: red over x 0..16, green over x 32..48.
struct PlainVertex {
  // Position and rhw take 16 bytes and the colour follows at offset 16. Both the FVF and the
  // vertex declaration used below depend on this layout.
  float x, y, z, rhw;
  D3DCOLOR color;
};
// Writes eight vertices, so v needs room for that many. Quad q takes elements 4q to 4q + 3 in
// strip order, and both cover y 0..16.
void TwoQuads(PlainVertex* v) {
  const float left[2] = {0, 32};
  const D3DCOLOR colour[2] = {0xFFFF0000, 0xFF00FF00};
  for (int q = 0; q < 2; ++q) {
    float x = left[q];
    v[q * 4 + 0] = {x, 0, 0.5f, 1, colour[q]};
    v[q * 4 + 1] = {x + 16, 0, 0.5f, 1, colour[q]};
    v[q * 4 + 2] = {x, 16, 0.5f, 1, colour[q]};
    v[q * 4 + 3] = {x + 16, 16, 0.5f, 1, colour[q]};
  }
}

// System-memory buffers have no GL copy; the device draws from their front memory.
TEST_F(Device, IndexedDrawsHonourBaseVertexStartIndexAndWideIndicesInEveryPool) {
  for (D3DPOOL pool : {D3DPOOL_MANAGED, D3DPOOL_SYSTEMMEM}) {
    SCOPED_TRACE(pool == D3DPOOL_MANAGED ? "managed" : "system memory");
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(PlainVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                      pool, &vb, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(12 * 4, D3DUSAGE_WRITEONLY, D3DFMT_INDEX32, pool, &ib, nullptr), D3D_OK);
    void* p = nullptr;
    // Offset 0 with size 0 locks the whole buffer.
    vb->Lock(0, 0, &p, 0);
    TwoQuads(static_cast<PlainVertex*>(p));
    vb->Unlock();
    // Two clockwise triangles per quad. The last six are the first six plus 4, which lets the
    // cases below reach the green quad in two ways.
    const std::uint32_t indices[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof indices);
    ib->Unlock();
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    dev->SetStreamSource(0, vb, 0, sizeof(PlainVertex));
    dev->SetIndices(ib);
    struct Case { INT base; UINT start, minIndex; };
    // Base 4 adds 4 to indices 0..3 and so reads vertices 4..7. Start 6 skips the red quad's six
    // indices and reads 4..7 directly. If either argument were ignored, red would appear at x = 8.
    for (Case c : {Case{4, 0, 0}, Case{0, 6, 4}}) {  // both reach the green quad only
      dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      dev->BeginScene();
      EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, c.base, c.minIndex, 4, c.start, 2), D3D_OK);
      dev->EndScene();
      auto px = Read();
      EXPECT_EQ(At(px, 40, 8), 0xFF00FF00u) << "base " << c.base << " start " << c.start;
      EXPECT_EQ(At(px, 8, 8), 0xFF000000u) << "base " << c.base << " start " << c.start;
    }
    // Unbinds both buffers so that the device no longer refers to them when they are released, and
    // the next pool starts from a clean binding.
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
  }
}

TEST_F(Device, DynamicBufferFilledWithDiscardThenNoOverwriteThroughADeclaration) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // FVF 0: the buffer says nothing about its layout, which comes from the declaration alone.
  ASSERT_EQ(dev->CreateVertexBuffer(8 * sizeof(PlainVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                    D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
  // Matches PlainVertex: four floats at offset 0 and the colour at 16. POSITIONT marks the
  // position as already transformed, like XYZRHW in an FVF.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(dev->CreateVertexDeclaration(elements, &decl), D3D_OK);
  PlainVertex quads[8];
  TwoQuads(quads);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetVertexDeclaration(decl);
  dev->SetStreamSource(0, vb, 0, sizeof(PlainVertex));
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  void* p = nullptr;
  // Discard drops the old contents, so the whole buffer is free to fill; just the first four
  // vertices are written.
  vb->Lock(0, 4 * sizeof(PlainVertex), &p, D3DLOCK_DISCARD);
  std::memcpy(p, quads, 4 * sizeof(PlainVertex));
  vb->Unlock();
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // No-overwrite promises to leave alone the vertices the first draw may still be using, so this
  // lock must start after them, at vertex 4.
  vb->Lock(4 * sizeof(PlainVertex), 4 * sizeof(PlainVertex), &p, D3DLOCK_NOOVERWRITE);
  std::memcpy(p, quads + 4, 4 * sizeof(PlainVertex));
  vb->Unlock();
  dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
  dev->EndScene();
  auto px = Read();
  // Red here shows that adding the second quad did not disturb the first draw.
  EXPECT_EQ(At(px, 8, 8), 0xFFFF0000u);
  EXPECT_EQ(At(px, 40, 8), 0xFF00FF00u);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetVertexDeclaration(nullptr);
  decl->Release();
  vb->Release();
}

TEST_F(Device, SpotLightLightsInsideItsConeOnly) {
  D3DXMATRIX proj;
  // World and view stay at identity, so the eye and the light share the origin and both look along
  // +z.
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 20.0f);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  D3DMATERIAL9 mat{};
  mat.Diffuse = {1, 1, 1, 1};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  D3DLIGHT9 spot{};
  spot.Type = D3DLIGHT_SPOT;
  spot.Diffuse = {1, 1, 1, 1};
  spot.Position = {0, 0, 0};
  spot.Direction = {0, 0, 1};
  spot.Range = 100;
  spot.Attenuation0 = 1;
  spot.Falloff = 1;
  spot.Theta = 0.2f;  // inner cone 0.1 rad each side, outer 0.2: about 1 unit wide at z = 5
  spot.Phi = 0.4f;
  dev->SetLight(0, &spot);
  dev->LightEnable(0, TRUE);
  // A wall at z = 5 facing the light, finely divided so that per-vertex lighting shows the cone.
  std::vector<LitVertex> wall;
  const int cells = 32;
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      auto v = [&](int cx, int cy) {
        return LitVertex{-3 + 6.0f * float(cx) / cells, 3 - 6.0f * float(cy) / cells, 5, 0, 0, -1, 0};
      };
      for (LitVertex c : {v(x, y), v(x + 1, y), v(x, y + 1), v(x, y + 1), v(x + 1, y), v(x + 1, y + 1)}) wall.push_back(c);
    }
  auto p = DrawLitTriangles(wall, 0xFF000040);
  EXPECT_GT(Red(At(p, 32, 32)), 150) << "the cone's axis";
  // The view spans about 2.07 units each side at z = 5, so x = 56 is about 1.55 units off the
  // axis, beyond the cone's edge near 1. Exact black, not the blue of the clear, shows that the
  // wall was drawn there and left unlit.
  EXPECT_EQ(At(p, 56, 32) & 0xFFFFFF, 0u) << "outside the outer cone";
  EXPECT_EQ(At(p, 32, 8) & 0xFFFFFF, 0u) << "outside the outer cone";
}

// Without SPECULARENABLE Direct3D adds no specular term whatever the material's power. A model
// scaled down in its world matrix (its normals grow in eye space, as an animated figure's do) with
// a power of 0 once turned the faces between the light and the rim white under OpenGL.
TEST_F(Device, SpecularOffAddsNothingToAScaledModelWithPowerZero) {
  D3DXMATRIX world, proj;
  const float scale = 0.015f;
  D3DXMatrixScaling(&world, scale, scale, scale);
  // Row 4 holds the translation, so this puts the sphere's centre 3 units in front of the eye
  // after scaling.
  world._43 = 3;
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 0.5f, 20.0f);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  D3DMATERIAL9 mat{};
  mat.Diffuse = {0.5f, 0, 0, 1};
  mat.Specular = {0, 0, 0, 1};
  mat.Emissive = {0, 0, 0, 1};
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_COLORVERTEX, FALSE);
  dev->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  dev->SetRenderState(D3DRS_AMBIENT, 0);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  // The light's ambient part adds nothing, as the material's ambient colour stays zero.
  light.Diffuse = light.Specular = light.Ambient = {1, 1, 1, 1};
  light.Position = {-3, 3, 0};
  light.Range = 50;
  light.Attenuation0 = 1.1f;
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  // A sphere of radius 0.6 in the world, its unit normals pointing outward.
  std::vector<LitVertex> sphere;
  const int steps = 24;
  // 0.6 / 0.015 = 40 model units, which the world matrix shrinks back to a radius of 0.6.
  const float r = 0.6f / scale;
  // A point on the sphere: i runs from the top pole to the bottom one, j once round the y axis.
  // The unit direction serves as the normal and, times r, as the position.
  auto at = [&](int i, int j) {
    const float th = D3DX_PI * float(i) / steps, ph = 2 * D3DX_PI * float(j) / steps;
    const float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
    return LitVertex{r * x, r * y, r * z, x, y, z, 0};
  };
  for (int i = 0; i < steps; ++i)
    for (int j = 0; j < steps; ++j)
      for (LitVertex c : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
        sphere.push_back(c);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto p = DrawLitTriangles(sphere, 0xFF000000);
  Save(p, "scaled_sphere_specular_off.png");
  // The long normals saturate the diffuse red (as Direct3D's do); nothing may add green or blue.
  int red = 0, other = 0;
  // Expected pixels are shades of red on black, so a little green or blue is enough to reveal an
  // added white term. The limit of 2 leaves room for rounding.
  for (DWORD c : p) {
    red += Red(c) > 60;
    other += Green(c) > 2 || Blue(c) > 2;
  }
  EXPECT_GT(red, 200) << "the side toward the light shows the diffuse red";
  EXPECT_EQ(other, 0) << "pixels with a specular white in them";
}

TEST_F(Device, ClipPlanesAreGivenInWorldSpace) {
  // Looking from +z back at the origin: world +x is on the left of the screen. The plane keeps
  // x >= 0, so the left half of a quad across the view stays.
  D3DXMATRIX view, proj;
  D3DXVECTOR3 eye(0, 0, 5), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 1.0f, 1.0f, 20.0f);
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  // A point is kept where a*x + b*y + c*z + d >= 0, which here is x >= 0.
  const float plane[4] = {1, 0, 0, 0};
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  struct V { float x, y, z; D3DCOLOR c; };
  // At distance 5 the view spans about 2.07 units each side, so the quad overfills the picture and
  // black can only come from clipping.
  V quad[4] = {{-3, 3, 0, 0xFFFF0000}, {3, 3, 0, 0xFFFF0000}, {-3, -3, 0, 0xFFFF0000}, {3, -3, 0, 0xFFFF0000}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->EndScene();
  auto p = Read();
  EXPECT_EQ(At(p, 16, 32), 0xFFFF0000u);
  EXPECT_EQ(At(p, 48, 32), 0xFF000000u);

  // The same plane seen from -z: world +x is now on the right, and so is what the plane keeps.
  eye = D3DXVECTOR3(0, 0, -5);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  // The plane is not set again, so it has to follow the new view by itself. A plane kept in the
  // old eye space would leave the wrong half.
  dev->SetTransform(D3DTS_VIEW, &view);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  dev->EndScene();
  p = Read();
  EXPECT_EQ(At(p, 16, 32), 0xFF000000u);
  EXPECT_EQ(At(p, 48, 32), 0xFFFF0000u);
}

// Runs the Device fixture with four samples requested. The constructor runs before SetUp, so the
// request is there when the device is created, and the tests are skipped where it is not
// supported.
class MultisampledDevice : public Device {
 protected:
  MultisampledDevice() { multisample_ = D3DMULTISAMPLE_4_SAMPLES; }
};

TEST_F(MultisampledDevice, TheBackBufferIsResolvedForReadingAndPresenting) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
  dev->BeginScene();
  Quad(0, 0, 10, 10, 0xFFFF0000);
  dev->EndScene();
  auto p = Read();
  // Both pixels lie away from the quad's edge, so their samples agree and averaging them gives the
  // exact colour.
  EXPECT_EQ(At(p, 5, 5), 0xFFFF0000u);
  EXPECT_EQ(At(p, 20, 20), 0xFF0000FFu);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// A white triangle's diagonal edge on black: with samples the pixels it cuts are shades of grey,
// without them every pixel is black or white. The back buffer tells how many samples it has.
TEST_F(Device, ADiagonalEdgeWithoutSamplesIsBlackOrWhite) {
  EXPECT_EQ(BackBufferSamples(), D3DMULTISAMPLE_NONE);
  EXPECT_EQ(GreyPixelsOfADiagonalEdge(nullptr), 0);
}

TEST_F(MultisampledDevice, ADiagonalEdgeHasIntermediateColours) {
  // Four samples were asked for, but two or more are accepted.
  EXPECT_GE(int(BackBufferSamples()), 2);
  // The edge crosses the full width of 64 pixels, so grey in more than 32 of them means it is
  // smoothed along much of its length.
  EXPECT_GT(GreyPixelsOfADiagonalEdge("device_multisampled_edge.png"), kSize / 2);
}

TEST_F(Device, EventsOnTheDeviceWindowReachThePanel) {
  QWindow* window = panel->HostedWindow();
  ASSERT_NE(window, nullptr);
  // The click is sent after the window is shown, and the wait has an upper bound so that a window
  // that stays hidden fails the test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, korvane::test::WaitBoundMs()));
  std::vector<std::string> seen;
  panel->OnMouseDown = [&](vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    seen.push_back(std::to_string(x) + "," + std::to_string(y));
  };
  QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(12, 34));
  // One entry with the same numbers: the click arrives once, and its position is neither scaled
  // nor shifted on the way to the panel.
  EXPECT_EQ(seen, std::vector<std::string>{"12,34"});
}

}  // namespace
