// The older build's frame on the OpenGL device (needs the test display): a square drawn in front
// of the camera appears where the hand-built projection puts it, and picking at its centre pixel
// hits it while the pixel beside it misses, so picking unprojects through the drawn matrix.
#include <gtest/gtest.h>

#include <algorithm>

#include "d3d8/engine.h"
#include "platform/d3d8/bridge.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

// The square: centre and half size, facing the camera at the eye Init places at (0, 1, 0).
constexpr float kX = 0.3f, kY = 0.8f, kZ = 10.0f, kHalf = 0.2f;

struct PickVertex {
  float x, y, z;
  D3DCOLOR colour;
};

void DrawSquare(TEngine& e, int32_t) {
  const PickVertex v[4] = {{kX - kHalf, kY - kHalf, kZ, 0xFFFFFFFF},
                       {kX - kHalf, kY + kHalf, kZ, 0xFFFFFFFF},
                       {kX + kHalf, kY - kHalf, kZ, 0xFFFFFFFF},
                       {kX + kHalf, kY + kHalf, kZ, 0xFFFFFFFF}};
  e.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  e.Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  e.Device->SetTexture(0, nullptr);
  e.Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  e.Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  e.Device->SetRenderState(D3DRS_ZENABLE, FALSE);
  e.Device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  e.Device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(PickVertex));
}

bool HitSquare(TEngine&, int32_t, const D3DXVECTOR3& start, const D3DXVECTOR3& end, uint8_t,
               TCollisionInfo& hit) {
  const D3DXVECTOR3 d = end - start;
  if (d.z == 0) return false;
  const float t = (kZ - start.z) / d.z;
  if (t < 0 || t > 1) return false;
  const D3DXVECTOR3 p = start + d * t;
  if (std::abs(p.x - kX) > kHalf || std::abs(p.y - kY) > kHalf) return false;
  hit.Distance = t * d3dx8::D3DXVec3Length(&d);
  hit.HitPoint = hit.HitData = p;
  return true;
}

TEST(OlderFrameGl, SquareAppearsWhereProjectedAndPicksAtItsPixels) {
  GlWindow window(160, 120);
  vcl::TPanel* panel = window.Open();
  TEngine::SetLogFileName("");
  auto* engine = new TEngine;
  TheEngine = engine;
  engine->BackgroundColor = 0xFF000000;
  ASSERT_TRUE(engine->Init(panel));
  static int square = 0;
  engine->Objects.push_back(reinterpret_cast<TD3DObject*>(&square));
  engine->FrameOps[KindObject].Render = &DrawSquare;
  engine->FrameOps[KindObject].IntersectRay = &HitSquare;
  // The fake is no object: the rows that would read one are emptied (a null Visible reads true).
  engine->FrameOps[KindObject].Visible = nullptr;
  engine->FrameOps[KindObject].RenderShadowVolume = nullptr;
  ASSERT_EQ(engine->Render(), D3D_OK);
  std::vector<DWORD> pixels = window.ReadBackBuffer(Inner(engine->Device));
  window.Save(pixels, "d3d8_frame_pick.png", 3);

  // The lit pixels' box, and where the projection (with w = view z + 1) puts the square.
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x)
      if ((pixels[std::size_t(y * 160 + x)] & 0xFFFFFF) == 0xFFFFFF) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  ASSERT_GE(maxX, 0) << "nothing drawn";
  const D3DMATRIX& p = engine->Projection;
  const float w = (kZ - 0) + 1.0f;  // view z + the kept (4,4) entry
  const float centreX = (1 + kX * p._11 / w) * 80;
  const float centreY = (1 - (kY - engine->Eye.y) * p._22 / w) * 60;
  EXPECT_NEAR((minX + maxX + 1) / 2.0f, centreX, 1.0f);
  EXPECT_NEAR((minY + maxY + 1) / 2.0f, centreY, 1.0f);

  static int picked = 0;
  picked = 0;
  engine->OnPick = [](TCollisionInfo&) { ++picked; };
  engine->PickMask = 1u << KindObject;
  const auto pickAt = [&](int x, int y) {
    engine::MouseState.X = x;
    engine::MouseState.Y = y;
    return engine->PickAtMouse();
  };
  EXPECT_TRUE(pickAt((minX + maxX) / 2, (minY + maxY) / 2));
  EXPECT_TRUE(pickAt(minX + 1, minY + 1));
  EXPECT_TRUE(pickAt(maxX - 1, maxY - 1));
  EXPECT_FALSE(pickAt(maxX + 2, (minY + maxY) / 2));
  EXPECT_FALSE(pickAt((minX + maxX) / 2, minY - 2));
  EXPECT_EQ(picked, 3);
  engine::MouseState = engine::TMouseState{};

  engine->Objects.clear();
  engine->Cleanup();
  delete engine;
  TheEngine = nullptr;
}

}  // namespace
}  // namespace korvane::d3d8
