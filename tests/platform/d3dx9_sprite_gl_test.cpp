// ID3DXSprite on the OpenGL device, by pixels read back: a picture lands on exactly its pixels
// with its texels, the colour tints and its alpha blends, a source rectangle picks a frame, the
// centre and the sprite transform move it, and the device is left as found.
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx9/d3dx9sprite.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d9 {
namespace {

using d3dx9::D3DXMATRIX;
using d3dx9::D3DXMatrixTranslation;
using d3dx9::D3DXVECTOR3;

constexpr int kSize = 64;
constexpr DWORD kBackground = 0xFF204060;

class SpriteGl : public ::testing::Test {
 protected:
  void SetUp() override {
    device = window.OpenDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(d3dx9::D3DXCreateSprite(device, &sprite), D3D_OK);
  }
  void TearDown() override {
    for (IDirect3DTexture9* t : textures) t->Release();
    if (sprite) sprite->Release();
    window.Close();
  }
  // A texture of w x h texels, ARGB from `texel`.
  template <class F>
  IDirect3DTexture9* Texture(int w, int h, F texel) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr{};
    t->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = texel(x, y);
    t->UnlockRect(0);
    textures.push_back(t);
    return t;
  }
  // One sprite draw over the background; the frame read back.
  std::vector<DWORD> DrawOne(IDirect3DTexture9* t, const RECT* source, const D3DXVECTOR3* centre,
                             const D3DXVECTOR3& at, D3DCOLOR colour, DWORD flags = d3dx9::D3DXSPRITE_ALPHABLEND) {
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    device->BeginScene();
    EXPECT_EQ(sprite->Begin(flags), D3D_OK);
    EXPECT_EQ(sprite->Draw(t, source, centre, &at, colour), D3D_OK);
    EXPECT_EQ(sprite->End(), D3D_OK);
    device->EndScene();
    return window.ReadBackBuffer(device);
  }
  static DWORD At(const std::vector<DWORD>& p, int x, int y) { return p[std::size_t(y * kSize + x)] & 0xFFFFFF; }

  GlWindow window{kSize, kSize};
  IDirect3DDevice9* device = nullptr;
  d3dx9::ID3DXSprite* sprite = nullptr;
  std::vector<IDirect3DTexture9*> textures;
};

TEST_F(SpriteGl, APictureCoversExactlyItsPixelsWithItsTexels) {
  // Four quadrants of different colours show that every texel lands on its own pixel.
  auto quadrant = [](int x, int y) -> DWORD {
    static const DWORD c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    return c[(y / 8) * 2 + x / 8];
  };
  IDirect3DTexture9* t = Texture(16, 16, quadrant);
  const std::vector<DWORD> p = DrawOne(t, nullptr, nullptr, D3DXVECTOR3(10, 10, 0), 0xFFFFFFFF);
  window.Save(p, "d3dx9_sprite.png", 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= 10 && x <= 25 && y >= 10 && y <= 25;
      const DWORD want = inside ? quadrant(x - 10, y - 10) & 0xFFFFFF : kBackground & 0xFFFFFF;
      ASSERT_EQ(At(p, x, y), want) << x << "," << y;
    }
}

TEST_F(SpriteGl, TheColourTintsAndItsAlphaBlends) {
  IDirect3DTexture9* t = Texture(8, 8, [](int, int) { return 0xFFFFFFFFu; });
  const struct {
    D3DCOLOR colour;
    DWORD flags;
    DWORD want;
  } cases[] = {
      {0xFF808000, d3dx9::D3DXSPRITE_ALPHABLEND, 0x808000},
      // Half alpha over (0x20, 0x40, 0x60): about half of each and half of white.
      {0x80FFFFFF, d3dx9::D3DXSPRITE_ALPHABLEND, 0x90A0B0},
      {0x80FFFFFF, 0, 0xFFFFFF},  // without blending alpha is ignored
  };
  for (const auto& c : cases) {
    const std::vector<DWORD> p = DrawOne(t, nullptr, nullptr, D3DXVECTOR3(20, 20, 0), c.colour, c.flags);
    const DWORD got = At(p, 23, 23);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((c.want >> shift) & 0xFF), 2) << std::hex << c.colour;
  }
}

TEST_F(SpriteGl, ASourceRectangleTheCentreAndTheTransformPlaceAFrame) {
  // A strip of four 8 x 8 frames: red, green, blue, white.
  IDirect3DTexture9* t = Texture(32, 8, [](int x, int) {
    static const DWORD c[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    return c[x / 8];
  });
  const RECT third{16, 0, 24, 8};
  const D3DXVECTOR3 centre(4, 4, 0);
  std::vector<DWORD> p = DrawOne(t, &third, &centre, D3DXVECTOR3(30, 30, 0), 0xFFFFFFFF);
  EXPECT_EQ(At(p, 26, 26), 0x0000FFu);
  EXPECT_EQ(At(p, 33, 33), 0x0000FFu);
  EXPECT_EQ(At(p, 25, 30), kBackground & 0xFFFFFF);
  EXPECT_EQ(At(p, 34, 30), kBackground & 0xFFFFFF);

  D3DXMATRIX moved;
  D3DXMatrixTranslation(&moved, 10, 0, 0);
  sprite->SetTransform(&moved);
  p = DrawOne(t, &third, &centre, D3DXVECTOR3(30, 30, 0), 0xFFFFFFFF);
  EXPECT_EQ(At(p, 36, 26), 0x0000FFu);
  EXPECT_EQ(At(p, 30, 30), kBackground & 0xFFFFFF);
}

TEST_F(SpriteGl, TheDeviceIsLeftAsFound) {
  IDirect3DTexture9* t = Texture(8, 8, [](int, int) { return 0xFFFFFFFFu; });
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  device->SetTexture(0, nullptr);
  DrawOne(t, nullptr, nullptr, D3DXVECTOR3(5, 5, 0), 0xFFFFFFFF);
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_LIGHTING, TRUE}, {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_ALPHABLENDENABLE, FALSE},
                {D3DRS_CULLMODE, D3DCULL_CW}};
  for (const auto& s : states) {
    DWORD v = 0;
    device->GetRenderState(s.state, &v);
    EXPECT_EQ(v, s.value) << s.state;
  }
  IDirect3DBaseTexture9* bound = nullptr;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  if (bound) bound->Release();
}

}  // namespace
}  // namespace korvane::d3d9
