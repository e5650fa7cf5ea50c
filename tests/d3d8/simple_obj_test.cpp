// The older build's cube on the null device: its corners under scale, corners and rotation, the
// wireframe draw that puts the fill mode and lighting back, and the engine's list of them.
#include <cmath>
#include <numbers>

#include "d3d8/simple_obj.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using CubeTest = OlderEngineTest;

// The smallest and largest world position of the cube's corners.
void WorldSpan(const TCube& cube, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
  for (std::size_t k = 0; k < 8; ++k) {
    const D3DXVECTOR3 c(cube.Corners[k].x, cube.Corners[k].y, cube.Corners[k].z);
    D3DXVECTOR3 p;
    d3dx8::D3DXVec3TransformCoord(&p, &c, &cube.World);
    if (k == 0) lo = hi = p;
    d3dx8::D3DXVec3Minimize(&lo, &lo, &p);
    d3dx8::D3DXVec3Maximize(&hi, &hi, &p);
  }
}

TEST_F(CubeTest, CornersFollowScaleCornersAndRotation) {
  TEngine& e = *Make();
  TCube cube(e, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 0xFF00FF00);
  // Corner k: x from bit 1, y from bit 0, z from bit 2.
  EXPECT_EQ(cube.Corners[2].x, 0.5f);
  EXPECT_EQ(cube.Corners[2].y, -0.5f);
  EXPECT_EQ(cube.Corners[1].y, 0.5f);
  EXPECT_EQ(cube.Corners[4].z, 0.5f);
  EXPECT_EQ(cube.Corners[7].Color, 0xFF00FF00u);
  D3DXVECTOR3 lo, hi;
  WorldSpan(cube, lo, hi);
  EXPECT_NEAR(lo.x, -0.5f, 1e-6f);
  EXPECT_NEAR(hi.x, 0.5f, 1e-6f);
  EXPECT_NEAR(lo.y, -1.0f, 1e-6f);
  EXPECT_NEAR(hi.y, 1.0f, 1e-6f);
  EXPECT_NEAR(lo.z, -1.5f, 1e-6f);
  EXPECT_NEAR(hi.z, 1.5f, 1e-6f);

  cube.SetCorners({0, 0, 0}, {2, 2, 2});
  EXPECT_EQ(cube.Scale, D3DXVECTOR3(2, 2, 2));
  EXPECT_EQ(cube.Position, D3DXVECTOR3(1, 1, 1));
  WorldSpan(cube, lo, hi);
  EXPECT_NEAR(lo.x, 0.0f, 1e-6f);
  EXPECT_NEAR(hi.z, 2.0f, 1e-6f);

  // A quarter turn about y takes +x to -z.
  cube.SetCorners({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  cube.SetScale({2, 1, 1});
  cube.SetRotation({0, std::numbers::pi_v<float> / 2, 0});
  WorldSpan(cube, lo, hi);
  EXPECT_NEAR(hi.x - lo.x, 1.0f, 1e-5f);
  EXPECT_NEAR(hi.z - lo.z, 2.0f, 1e-5f);
  const D3DXVECTOR3 along(1, 0, 0);
  D3DXVECTOR3 turned;
  d3dx8::D3DXVec3TransformNormal(&turned, &along, &cube.RotationMatrix);
  EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
}

TEST_F(CubeTest, WireframeDrawPutsStatesBack) {
  TEngine& e = *Make();
  TCube cube(e, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFF00);
  for (const DWORD lighting : {DWORD(TRUE), DWORD(FALSE)}) {
    SCOPED_TRACE(lighting);
    e.Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    e.Device->SetRenderState(D3DRS_LIGHTING, lighting);
    d3d9::NullLog().Clear();
    e.Device->BeginScene();
    cube.Render();
    e.Device->EndScene();
    const auto draws = d3d9::NullLog().Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->draw.primitiveCount, 12u);
    EXPECT_EQ(draws[0]->draw.vertexCount, 8u);
    EXPECT_EQ(draws[0]->draw.stride, 16u);
    EXPECT_EQ(draws[0]->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_FILLMODE, D3DFILL_WIREFRAME}), 1u);
    DWORD fill = 0, lit = 7;
    e.Device->GetRenderState(D3DRS_FILLMODE, &fill);
    e.Device->GetRenderState(D3DRS_LIGHTING, &lit);
    EXPECT_EQ(fill, DWORD(D3DFILL_SOLID));
    EXPECT_EQ(lit, lighting);
  }
}

TEST_F(CubeTest, EngineListDrawsVisibleCubesAndEndsFinishedOnes) {
  TEngine& e = *Make();
  const int32_t hidden = e.CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
  const int32_t ending = e.CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFFFFFFFF);
  ASSERT_EQ(hidden, 0);
  ASSERT_EQ(ending, 1);
  e.SimpleObjects[0]->Visible = 0;
  e.SimpleObjects[1]->Finished = 1;
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  e.RenderScene(0);
  e.Device->EndScene();
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 1u);  // the finished one still draws once
  ASSERT_EQ(e.SimpleObjects.size(), 2u);
  EXPECT_NE(e.SimpleObjects[0], nullptr);  // the hidden one keeps its slot
  EXPECT_EQ(e.SimpleObjects[1], nullptr);
  EXPECT_EQ(e.CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0), 1);  // the freed slot is taken
}

}  // namespace
}  // namespace korvane::d3d8
