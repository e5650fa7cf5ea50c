// ID3DXSprite on the null device: what Begin sets and End puts back, the calls it refuses, and
// each Draw drawn at once as a pre-transformed quad.
#include "platform/d3d9/null_gtest.h"
#include "platform/d3dx9/d3dx9sprite.h"

namespace korvane::d3d9 {
namespace {

using d3dx9::D3DXCreateSprite;
using d3dx9::D3DXVECTOR3;
using d3dx9::ID3DXSprite;

// Checks the sprite's contract with its caller by reading device states and the log of a device
// that draws nothing. Begin saves the caller's states and sets the sprite's own, Draw works only
// between Begin and End, and End puts the saved states back. Each test gets a fresh sprite and a
// 16 x 16 texture on the base fixture's device.
class SpriteNull : public NullDeviceTest {
 protected:
  void SetUp() override {
    // The base comes first here because it provides `device`, and last in TearDown so that the
    // sprite and texture are released while the device still exists.
    NullDeviceTest::SetUp();
    ASSERT_EQ(D3DXCreateSprite(device, &sprite), D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT stopped SetUp, so either pointer may still be null.
    if (sprite) sprite->Release();
    if (texture) texture->Release();
    NullDeviceTest::TearDown();
  }
  DWORD State(D3DRENDERSTATETYPE s) {
    DWORD v = 0;
    device->GetRenderState(s, &v);
    return v;
  }
  ID3DXSprite* sprite = nullptr;
  IDirect3DTexture9* texture = nullptr;
};

TEST_F(SpriteNull, BeginSetsTheSpritesStatesAndEndPutsTheCallersBack) {
  // These values differ from what Begin sets, for instance lighting on against off, so a state
  // that End forgets to restore is seen.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  const struct {
    DWORD flags;
    DWORD blend;
  } cases[] = {{d3dx9::D3DXSPRITE_ALPHABLEND, TRUE}, {0, FALSE}};
  // Both rounds use the same sprite, so the second Begin must save the caller's states afresh.
  for (const auto& c : cases) {
    ASSERT_EQ(sprite->Begin(c.flags), D3D_OK);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), c.blend);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), c.blend);
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
    // The refused Begin must not save states again: it would take the sprite's own for the
    // caller's, and the checks after End would fail.
    EXPECT_EQ(sprite->Begin(c.flags), D3DERR_INVALIDCALL);  // no second Begin
    ASSERT_EQ(sprite->End(), D3D_OK);
    EXPECT_EQ(State(D3DRS_LIGHTING), DWORD(TRUE));
    EXPECT_EQ(State(D3DRS_ZENABLE), DWORD(D3DZB_TRUE));
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
    EXPECT_EQ(State(D3DRS_SRCBLEND), DWORD(D3DBLEND_ONE));
    DWORD fvf = 0;
    device->GetFVF(&fvf);
    EXPECT_EQ(fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  }
}

TEST_F(SpriteNull, CallsOutOfOrderAreRefused) {
  const D3DXVECTOR3 at(10, 10, 0);
  EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Begin(d3dx9::D3DXSPRITE_OBJECTSPACE), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->Begin(d3dx9::D3DXSPRITE_BILLBOARD), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->SetWorldViewLH(nullptr, nullptr), D3D_OK);
  ASSERT_EQ(sprite->Begin(0), D3D_OK);
  EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  // Left equals right, so the rectangle is 4 high but has no width.
  const RECT empty{4, 4, 4, 8};
  EXPECT_EQ(sprite->Draw(texture, &empty, nullptr, &at, 0xFFFFFFFF), D3DERR_INVALIDCALL);
  // A loss in the middle ends the Begin.
  EXPECT_EQ(sprite->OnLostDevice(), D3D_OK);
  EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
  EXPECT_EQ(sprite->OnResetDevice(), D3D_OK);
  IDirect3DDevice9* own = nullptr;
  ASSERT_EQ(sprite->GetDevice(&own), D3D_OK);
  EXPECT_EQ(own, device);
  // GetDevice hands out a reference, which is given back here.
  own->Release();
}

TEST_F(SpriteNull, EachDrawIsOnePretransformedQuadDrawnAtOnce) {
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(sprite->Begin(d3dx9::D3DXSPRITE_ALPHABLEND), D3D_OK);
  // Cleared after Begin, and read before End, so the three draws must come from the Draw calls
  // themselves and not from a batch sent later.
  NullLog().Clear();
  const D3DXVECTOR3 at(10, 10, 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sprite->Draw(texture, nullptr, nullptr, &at, 0xFFFFFFFF), D3D_OK);
  const std::vector<const LoggedCall*> draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 3u);
  for (const LoggedCall* d : draws) {
    EXPECT_EQ(d->draw.primitive, D3DPT_TRIANGLESTRIP);
    // Two triangles in a strip make the quad from four vertices.
    EXPECT_EQ(d->draw.primitiveCount, 2u);
    EXPECT_EQ(d->draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(d->draw.textures[0], texture);
  }
  EXPECT_EQ(sprite->End(), D3D_OK);
  device->EndScene();
}

}  // namespace
}  // namespace korvane::d3d9
