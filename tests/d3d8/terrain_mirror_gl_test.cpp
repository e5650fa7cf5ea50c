// The older build's board and board mirror on the OpenGL device (needs the test display), seen
// from the game's start view: a marked square is blue and plain again after ClearMarks, and two
// blocks standing on the mirror, red on the left and green on the right, are reflected upside
// down right below themselves, the red one still on the left.
#include <gtest/gtest.h>

#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/terrain.h"
#include "platform/d3d8/bridge.h"
#include "platform/vcl/graphics.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;

constexpr int kMirrorWidth = 320, kMirrorHeight = 240;

struct ColourVertex {
  float x, y, z;
  D3DCOLOR colour;
};

// An unlit box of one colour from Min to Max.
void DrawBox(IDirect3DDevice8* device, const D3DXVECTOR3& min, const D3DXVECTOR3& max,
             D3DCOLOR colour) {
  const float xs[2] = {min.x, max.x}, ys[2] = {min.y, max.y}, zs[2] = {min.z, max.z};
  const auto corner = [&](int i) {
    return ColourVertex{xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1], colour};
  };
  // Six faces as two triangles each, by the corners' bits.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  ColourVertex v[36];
  int n = 0;
  for (const auto& f : faces)
    for (int k : {0, 1, 2, 0, 2, 3}) v[n++] = corner(f[k]);
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 12, v, sizeof(ColourVertex));
}

// The height the blocks stand at: the board's cells, or the table's top.
float gBlockFloor = -0.12f;

// The blocks: drawn before the scene in both the mirror pass and the main pass.
void DrawBlocks(uint8_t) {
  IDirect3DDevice8* device = TheEngine->Device;
  D3DXMATRIX world;
  d3dx8::D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  DrawBox(device, {-1.9f, gBlockFloor, 2.2f}, {-1.0f, gBlockFloor + 1, 2.8f}, 0xFFFF0000);
  DrawBox(device, {-1.0f, gBlockFloor, 2.2f}, {-0.1f, gBlockFloor + 1, 2.8f}, 0xFF00FF00);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

class OlderBoardGl : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = window_.Open();
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->BackgroundColor = 0xFF000000;
    ASSERT_TRUE(engine_->Init(panel_));
    engine_->SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  }
  void TearDown() override {
    gBlockFloor = -0.12f;
    engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
  }
  // The board with every square in one plain colour.
  TD3DTerrain& MakeBoard(vcl::TColor colour) {
    vcl::TBitmap square(8, 8);
    square.Canvas()->Brush()->SetColor(colour);
    square.Canvas()->FillRect(vcl::TRect(0, 0, 8, 8));
    vcl::TBitmap* picture = &square;
    const int32_t texture = engine_->CreateTextureFromBitmap(picture, "square", 0, 0, 0, 0);
    vcl::TBitmap* map = new vcl::TBitmap(27, 27);
    map->Canvas()->Brush()->SetColor(vcl::clBlack);
    map->Canvas()->FillRect(vcl::TRect(0, 0, 27, 27));
    const int32_t index = engine_->CreateTerrain(map, "", {-3.025f, -0.12f, -0.048f}, 0.00001f,
                                                 0.2f, 0.2f, 3, 3, 1, 1);
    EXPECT_EQ(index, 0);
    TD3DTerrain& board = *engine_->Terrains[0];
    for (int32_t c = 0; c < board.ColumnCount; ++c)
      for (int32_t r = 0; r < board.RowCount; ++r) board.SetCellInfo(TPos{c, r}, texture, 0);
    return board;
  }
  std::vector<DWORD> Frame(const char* picture) {
    EXPECT_EQ(engine_->Render(), D3D_OK);
    std::vector<DWORD> pixels = window_.ReadBackBuffer(Inner(engine_->Device));
    window_.Save(pixels, picture, 2);
    return pixels;
  }
  // Where the frame's view and projection put a world point (pixel column, row).
  std::pair<int, int> ScreenOf(const D3DXVECTOR3& p) const {
    D3DXMATRIX view(engine_->View), projection(engine_->Projection), both;
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    D3DXVECTOR3 ndc;
    d3dx8::D3DXVec3TransformCoord(&ndc, &p, &both);
    return {int((ndc.x + 1) / 2 * kMirrorWidth), int((1 - ndc.y) / 2 * kMirrorHeight)};
  }
  static DWORD At(const std::vector<DWORD>& pixels, std::pair<int, int> xy) {
    return pixels[std::size_t(xy.second * kMirrorWidth + xy.first)] & 0xFFFFFF;
  }

  GlWindow window_{kMirrorWidth, kMirrorHeight};
  vcl::TPanel* panel_ = nullptr;
  TEngine* engine_ = nullptr;
};

TEST_F(OlderBoardGl, MarkedSquareIsBlueUntilTheMarksAreCleared) {
  TD3DTerrain& board = MakeBoard(vcl::clWhite);
  board.MarkCell(TPos{4, 5});
  const auto e4 = ScreenOf(board.GetCellPoint(TPos{4, 5}, 1));
  const auto d4 = ScreenOf(board.GetCellPoint(TPos{3, 5}, 1));
  std::vector<DWORD> pixels = Frame("d3d8_board_marked.png");
  const DWORD marked = At(pixels, e4), plain = At(pixels, d4);
  EXPECT_GT(marked & 0xFF, (marked >> 16 & 0xFF) + 20) << std::hex << marked;
  EXPECT_EQ(marked >> 16 & 0xFF, 0u) << std::hex << marked;
  EXPECT_GT(plain >> 16 & 0xFF, 20u) << std::hex << plain;
  EXPECT_EQ(plain >> 16 & 0xFF, plain & 0xFF) << std::hex << plain;
  board.ClearMarks();
  pixels = Frame("d3d8_board_cleared.png");
  EXPECT_EQ(At(pixels, e4), plain);
}

TEST_F(OlderBoardGl, BlocksOnTheMirrorAreReflectedRightBelowThemselves) {
  MakeBoard(vcl::clBlack);
  // Over black squares and a black background the surface shows the reflection as it is.
  ASSERT_TRUE(engine_->CreateMirror({-3.216f, -0.11f, 4.91f}, {1.983f, -0.11f, 4.91f},
                                    {1.983f, -0.113f, -0.28f}, {-3.216f, -0.113f, -0.28f}, ""));
  engine_->Mirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
  engine_->Mirror->SetDestBlend(D3DBLEND_DESTALPHA);
  engine_->BeforeRender = &DrawBlocks;
  std::vector<DWORD> pixels = Frame("d3d8_board_mirror.png");
  // Points on the blocks' front faces and their mirror images about the plane (y = -0.11 there).
  const struct {
    D3DXVECTOR3 point;
    DWORD colour;
  } samples[] = {{{-1.45f, 0.5f, 2.2f}, 0xFF0000}, {{-0.55f, 0.5f, 2.2f}, 0x00FF00},
                 {{-1.7f, 0.2f, 2.2f}, 0xFF0000}, {{-0.3f, 0.7f, 2.2f}, 0x00FF00}};
  for (const auto& s : samples) {
    SCOPED_TRACE(testing::Message() << "point " << s.point.x << ", " << s.point.y);
    const D3DXVECTOR3 image(s.point.x, 2 * -0.1115f - s.point.y, s.point.z);
    EXPECT_EQ(At(pixels, ScreenOf(s.point)), s.colour);
    const DWORD reflected = At(pixels, ScreenOf(image));
    // The same colour, a little darker at most where the target's texels are filtered.
    EXPECT_EQ(reflected & ~s.colour & 0xFFFFFF, 0u) << std::hex << reflected;
    EXPECT_GT((reflected & s.colour) >> (s.colour == 0xFF0000 ? 16 : 8) & 0xFF, 0xC0u)
        << std::hex << reflected;
  }
  // Without the mirror the squares below the blocks stay black.
  engine_->FreeMirror();
  pixels = Frame("d3d8_board_no_mirror.png");
  EXPECT_EQ(At(pixels, ScreenOf({-1.45f, -0.722f, 2.2f})), 0u);
}

// The mirror over the whole table takes its surface from the model "mirror.x": the reflection
// it shows stands right below the blocks on the table, as the quad's does, and nowhere else
// (its surface once laid the picture a quarter turn askew: the board's and the figures'
// reflections stood left of and below the board).
TEST_F(OlderBoardGl, TheTableMirrorsModelReflectsRightBelowTheBlocks) {
  gBlockFloor = -0.3f;
  ASSERT_TRUE(engine_->CreateMirror({-7, -0.3f, 8}, {5, -0.3f, 8}, {5, -0.305f, -4}, {-7, -0.305f, -4},
                                    "mirror.x"));
  ASSERT_GE(engine_->Mirror->ModelObject, 0) << "the model loads";
  engine_->Mirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
  engine_->Mirror->SetDestBlend(D3DBLEND_DESTALPHA);
  engine_->BeforeRender = &DrawBlocks;
  const std::vector<DWORD> pixels = Frame("d3d8_table_mirror.png");
  const d3dx8::D3DXPLANE plane = engine_->Mirror->Plane;
  const struct {
    D3DXVECTOR3 point;
    DWORD colour;
  } samples[] = {{{-1.45f, 0.2f, 2.2f}, 0xFF0000}, {{-0.55f, 0.2f, 2.2f}, 0x00FF00},
                 {{-1.7f, 0.0f, 2.2f}, 0xFF0000}, {{-0.3f, 0.5f, 2.2f}, 0x00FF00}};
  for (const auto& s : samples) {
    SCOPED_TRACE(testing::Message() << "point " << s.point.x << ", " << s.point.y);
    EXPECT_EQ(At(pixels, ScreenOf(s.point)), s.colour);
    // The point's image in the mirror's plane.
    const float d = plane.a * s.point.x + plane.b * s.point.y + plane.c * s.point.z + plane.d;
    const D3DXVECTOR3 image(s.point.x - 2 * d * plane.a, s.point.y - 2 * d * plane.b, s.point.z - 2 * d * plane.c);
    const DWORD reflected = At(pixels, ScreenOf(image));
    EXPECT_EQ(reflected & ~s.colour & 0xFFFFFF, 0u) << std::hex << reflected;
    EXPECT_GT((reflected & s.colour) >> (s.colour == 0xFF0000 ? 16 : 8) & 0xFF, 0xC0u) << std::hex << reflected;
  }
  // Away from the blocks and their image the surface shows the black background's reflection.
  for (const D3DXVECTOR3& away : {D3DXVECTOR3(-3.5f, -0.3f, 1), D3DXVECTOR3(1.5f, -0.3f, 0.5f),
                                  D3DXVECTOR3(-1, -0.3f, -1), D3DXVECTOR3(2, -0.3f, 4)})
    EXPECT_EQ(At(pixels, ScreenOf(away)), 0u) << away.x << ", " << away.z;
}

}  // namespace
}  // namespace korvane::d3d8
