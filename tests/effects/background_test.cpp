// The screen background on the null device: its quad over the viewport with texel tiling, the
// colour in the quad and its buffer, the states around its draw, the rebuild after a reset for a
// new viewport size, a buffer that cannot be made, and the factory's replacement and texture
// references.
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>

#include "effects/background.h"
#include "platform/d3d9/device.h"
#include "platform/vcl/vcl.h"
#include "tests/effects/image_fixture.h"

namespace korvane::engine::testing {
namespace {

// Each test builds a background through the engine's factory and then checks it from three sides:
// the vertices kept in memory, the same vertices read back from the vertex buffer, and the calls
// the null device logged. Set-up order matters: the base fixture starts the engine first, then the
// panel is attached, since the quads are measured from it, and the shared picture is loaded. Tests
// that count or search calls clear the log just before the step they examine.
class BackgroundTest : public ImageTest {
 protected:
  void SetUp() override {
    ImageTest::SetUp();
    // The viewport is the panel's client area.
    panel_ = std::make_unique<vcl::TPanel>(nullptr);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetBounds(0, 0, 800, 600);
    E().Panel = panel_.get();
    stars_ = SolidTexture(E(), "stars.jpg", 256, 256, 0xFF102040);
  }
  // The engine holds only a raw pointer to the panel, which this fixture owns, so the pointer is
  // dropped before the base class tears down.
  void TearDown() override {
    if (engine_) engine_->Panel = nullptr;
    ImageTest::TearDown();
  }
  // The reference lasts only until the next call, because creating a background frees the one
  // before it.
  TD3DBackground& Make(bool tile, bool buffers, const std::string& name = "stars.jpg") {
    E().CreateBackground(name, tile, buffers, false, 0);
    EXPECT_NE(E().Background, nullptr);
    return *E().Background;
  }
  // The four vertices the quad buffer holds.
  static std::vector<TVertexScreenTex> BufferVertices(const TD3DBackground& b) {
    std::vector<TVertexScreenTex> v(4);
    void* data = nullptr;
    EXPECT_EQ(b.QuadBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(v.data(), data, 4 * sizeof(TVertexScreenTex));
    b.QuadBuffer->Unlock();
    return v;
  }
  std::unique_ptr<vcl::TPanel> panel_;
  int32_t stars_ = -1;
};

// Corners come in strip order: top left, top right, bottom left, bottom right. Direct3D 9 puts
// pixel centres on whole coordinates, so the half-pixel shift lines texel centres up with them; an
// 800 wide quad runs from -0.5 to 799.5.
void ExpectQuad(const TVertexScreenTex* v, float w, float h, float u, float t, D3DCOLOR colour) {
  const float expected[4][4] = {{-0.5f, -0.5f, 0, 0}, {w - 0.5f, -0.5f, u, 0}, {-0.5f, h - 0.5f, 0, t},
                                {w - 0.5f, h - 0.5f, u, t}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(v[i].X, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(v[i].Y, expected[i][1]) << i;
    EXPECT_FLOAT_EQ(v[i].Tu, expected[i][2]) << i;
    EXPECT_FLOAT_EQ(v[i].Tv, expected[i][3]) << i;
    EXPECT_FLOAT_EQ(v[i].Z, 0.5f);
    EXPECT_FLOAT_EQ(v[i].Rhw, 1.0f);
    EXPECT_EQ(v[i].Diffuse, colour) << i;
  }
}

TEST_F(BackgroundTest, TexelTilingRepeatsThePictureOverTheViewport) {
  TD3DBackground& tiled = Make(true, true);
  // The repeats are viewport size over picture size: 800 / 256 = 3.125 and 600 / 256 = 2.34375.
  ExpectQuad(tiled.Vertices, 800, 600, 3.125f, 2.34375f, 0xFFFFFFFF);
  ASSERT_NE(tiled.QuadBuffer, nullptr);
  ExpectQuad(BufferVertices(tiled).data(), 800, 600, 3.125f, 2.34375f, 0xFFFFFFFF);
  EXPECT_EQ(tiled.StarBuffer, nullptr);  // no stars, no buffer

  // Stretched once over the viewport; a picture that did not load has no size: (1, 1).
  ExpectQuad(Make(false, false).Vertices, 800, 600, 1, 1, 0xFFFFFFFF);
  // Tiling is asked for here, so the single repeat comes from the missing size and not from
  // stretching.
  TD3DBackground& missing = Make(true, false, "gone.jpg");
  EXPECT_EQ(missing.Texture, -1);
  ExpectQuad(missing.Vertices, 800, 600, 1, 1, 0xFFFFFFFF);
}

TEST_F(BackgroundTest, SetColorRebuildsTheQuadAndItsBufferInThatColour) {
  TD3DBackground& b = Make(true, true);
  NullLog().Clear();
  b.SetColor(0xFF808080);
  // The log was cleared after creation, so this one call belongs to SetColor: the buffer is made
  // anew.
  EXPECT_EQ(NullLog().Count("CreateVertexBuffer"), 1u);
  ASSERT_NE(b.QuadBuffer, nullptr);
  ExpectQuad(b.Vertices, 800, 600, 3.125f, 2.34375f, 0xFF808080);
  ExpectQuad(BufferVertices(b).data(), 800, 600, 3.125f, 2.34375f, 0xFF808080);
}

TEST_F(BackgroundTest, RenderDrawsBehindEverythingAndLeavesDepthAndCullingOn) {
  IDirect3DDevice9* d = E().Device;
  D3DMATRIX view{};
  // A scale of 2 differs from the identity, so a view matrix replaced and not put back would show
  // in the comparison at the end.
  view._11 = view._22 = view._33 = view._44 = 2;
  for (bool buffers : {true, false}) {
    TD3DBackground& b = Make(true, buffers);
    // Depth and culling start opposite to what Render must leave behind, so a draw that merely
    // restored the old values would fail.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetTransform(D3DTS_VIEW, &view);
    // Clearing here keeps the state calls just above out of the search below.
    NullLog().Clear();
    EXPECT_EQ(b.Render(), 4);

    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), 1u);
    const LoggedCall& draw = *draws[0];
    EXPECT_EQ(std::string_view(draw.method), buffers ? "DrawPrimitive" : "DrawPrimitiveUP");
    EXPECT_EQ(draw.draw.primitive, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(draw.draw.primitiveCount, 2u);
    // 16 bytes of position with rhw, 4 of colour and 8 of texture coordinates make 28.
    EXPECT_EQ(draw.draw.stride, 28u);
    EXPECT_EQ(draw.draw.fvf, DWORD(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(draw.draw.textures[0], E().Textures[std::size_t(stars_)]->Texture);
    // At the draw: no depth test, no culling, the picture wrapping.
    auto stateAtDraw = [&](std::string_view method, DWORD which, DWORD argument) {
      DWORD value = 0xFFFFFFFF;
      for (const LoggedCall& c : NullLog().Calls()) {
        if (c.isDraw) break;
        if (std::string_view(c.method) == method && c.arg(argument - 1) == which) value = c.arg(argument);
      }
      return value;
    };
    EXPECT_EQ(stateAtDraw("SetRenderState", D3DRS_ZENABLE, 1), DWORD(FALSE));
    EXPECT_EQ(stateAtDraw("SetRenderState", D3DRS_ZWRITEENABLE, 1), DWORD(TRUE));
    EXPECT_EQ(stateAtDraw("SetRenderState", D3DRS_CULLMODE, 1), DWORD(D3DCULL_NONE));
    EXPECT_EQ(stateAtDraw("SetSamplerState", D3DSAMP_ADDRESSU, 2), DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(stateAtDraw("SetSamplerState", D3DSAMP_ADDRESSV, 2), DWORD(D3DTADDRESS_WRAP));

    DWORD z = 0, zWrite = 0, cull = 0, lighting = 0;
    d->GetRenderState(D3DRS_ZENABLE, &z);
    d->GetRenderState(D3DRS_ZWRITEENABLE, &zWrite);
    d->GetRenderState(D3DRS_CULLMODE, &cull);
    d->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(z, DWORD(TRUE));
    EXPECT_EQ(zWrite, DWORD(TRUE));
    EXPECT_EQ(cull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(lighting, DWORD(TRUE));
    D3DMATRIX after{};
    d->GetTransform(D3DTS_VIEW, &after);
    EXPECT_EQ(std::memcmp(&after, &view, sizeof view), 0);
    IDirect3DBaseTexture9* bound = nullptr;
    d->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // GetTexture adds a reference to what it returns, so a texture still bound must be released.
    if (bound) bound->Release();
  }
}

TEST_F(BackgroundTest, AResetAfterAResizeRebuildsTheQuadForTheNewViewport) {
  TD3DBackground& b = Make(true, true);
  panel_->SetBounds(0, 0, 640, 480);
  ASSERT_EQ(E().ResetDevice(), D3D_OK);
  // The same object is checked after the reset, now with 640 / 256 = 2.5 and 480 / 256 = 1.875
  // repeats.
  ExpectQuad(b.Vertices, 640, 480, 2.5f, 1.875f, 0xFFFFFFFF);
  ASSERT_NE(b.QuadBuffer, nullptr);
  ExpectQuad(BufferVertices(b).data(), 640, 480, 2.5f, 1.875f, 0xFFFFFFFF);
}

TEST_F(BackgroundTest, ABufferThatCannotBeMadeIsLoggedAndTheQuadDrawnFromMemory) {
  // Set only after the fixture has made its texture, which also lives in the managed pool.
  NullConfig().failingPools = PoolBit(D3DPOOL_MANAGED);
  TD3DBackground& b = Make(true, true);
  EXPECT_EQ(b.QuadBuffer, nullptr);
  std::ifstream in(TEngine::LogFileName());
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("Create Vertexbuffer for Background failed"), std::string::npos) << log;
  NullLog().Clear();
  EXPECT_EQ(b.Render(), 4);
  EXPECT_EQ(NullLog().Count("DrawPrimitiveUP"), 1u);
}

TEST_F(BackgroundTest, ANewBackgroundFreesTheOldOneAndItsTextureReference) {
  const int32_t before = RefCount(stars_);
  Make(true, true);
  EXPECT_EQ(RefCount(stars_), before + 1);
  Make(false, true);  // the first goes, with its reference
  // Both backgrounds use the same picture, so a count of before + 1, not + 2, shows that the first
  // gave its reference back.
  EXPECT_EQ(RefCount(stars_), before + 1);
  E().FreeBackground();
  EXPECT_EQ(RefCount(stars_), before);
  EXPECT_EQ(E().Background, nullptr);
}

}  // namespace
}  // namespace korvane::engine::testing
