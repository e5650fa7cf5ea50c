// The older build's MD2 instance casting shadows: one volume per engine light from the mesh of
// the frame last drawn, lit from each enabled light's direction, rebuilt when the frame changes.
#include "d3d8/light.h"
#include "d3d8/md2_object.h"
#include "tests/d3d8/md2_fixture.h"

namespace korvane::d3d8 {
namespace {

using MD2ShadowTest = OlderMD2Test;

TEST_F(MD2ShadowTest, VolumesFollowTheDrawnFrameAndTheEnabledLights) {
  TEngine& e = *engine_;
  WriteData("walk.md2", MD2Bytes(MovingTriangle(4)));
  const int32_t index = e.CreateMD2Object("walk.md2", "", {0, 0, 0}, {0, 0, 0}, 1.0f);
  ASSERT_GE(index, 0);
  TD3DMD2File& o = *e.MD2Objects[std::size_t(index)];
  // Lights on both sides of the triangle's plane (z = 0), and one switched off.
  for (const float z : {-10.0f, 10.0f, 10.0f}) {
    TD3DLight& light = *e.Lights[std::size_t(e.CreateLight("l"))];
    light.SetPosition({0.5f, 0.5f, z});
  }
  e.Lights[0]->Enable(true);
  e.Lights[1]->Enable(true);
  const auto draw = [&] {
    e.Device->BeginScene();
    o.Render();
    e.Device->EndScene();
  };
  draw();
  o.BuildShadowVolumes();
  ASSERT_EQ(o.ShadowVolumes.size(), 3u);
  // The triangle faces one light: its three edges, extruded away from that light.
  EXPECT_EQ(o.ShadowVolumes[0]->VertexCount + o.ShadowVolumes[1]->VertexCount, 18);
  EXPECT_EQ(o.ShadowVolumes[2]->VertexCount, 0);
  EXPECT_FALSE(o.ShadowDirty);
  const TD3DShadowVolume& lit =
      o.ShadowVolumes[0]->VertexCount ? *o.ShadowVolumes[0] : *o.ShadowVolumes[1];
  EXPECT_NEAR(d3dx8::D3DXVec3Length(&lit.LastLight), 1.0f, 1e-5f);  // a direction
  const D3DXVECTOR3 first = lit.Vertices[0];

  // A step to the next frame, drawn: the volume is rebuilt from the new frame's mesh.
  o.SetAnimation(MD2Loop, 0, 3);
  e.FrameTime = 0.2;
  o.Update();
  draw();
  o.BuildShadowVolumes();
  EXPECT_NE(lit.Vertices[0], first);

  // The shadow pass draws the volumes in both stencil passes; a hidden instance none.
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  e.ShadowVolumesToStencil();
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 2u);
  o.SetVisible(false);
  d3d9::NullLog().Clear();
  e.ShadowVolumesToStencil();
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 0u);
  e.Device->EndScene();
}

}  // namespace
}  // namespace korvane::d3d8
