// Boxes on the null device: placement, FitToBox, colour, drawing, the factory and deletion.
#include <cstring>

#include "engine/object_lists.h"
#include "scene/light.h"
#include "scene/simple_obj.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

using BoxTest = SceneTest;

// The cube spans one unit about its centre, so each world extent is the position plus or minus
// half the size: in y, 5 - 0.5 = 4.5 and 5 + 0.5 = 5.5.
TEST_F(BoxTest, SizeAndPositionGiveTheWorldBox) {
  TSObjCube box(0, D3DVECTOR{0, 5, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{2, 1, 3}, 0xFF00FF00);
  EXPECT_EQ(box.Kind, KindBox);
  const TBoundingBox& w = box.WorldBox;
  EXPECT_FLOAT_EQ(w.MinX, -1);
  EXPECT_FLOAT_EQ(w.MaxX, 1);
  EXPECT_FLOAT_EQ(w.MinY, 4.5f);
  EXPECT_FLOAT_EQ(w.MaxY, 5.5f);
  EXPECT_FLOAT_EQ(w.MinZ, -1.5f);
  EXPECT_FLOAT_EQ(w.MaxZ, 1.5f);

  // Cleared by hand so that the check below shows FitToBox leaves the flag alone; the world box
  // must follow the new fit all the same.
  box.Changed = false;
  // The two arguments are opposite corners: their difference (2, 4, 6) becomes the scale and their
  // midpoint (1, 2, 3) the position.
  box.FitToBox(D3DVECTOR{0, 0, 0}, D3DVECTOR{2, 4, 6});
  EXPECT_FLOAT_EQ(box.Scale.x, 2);
  EXPECT_FLOAT_EQ(box.Scale.z, 6);
  EXPECT_FLOAT_EQ(box.Position.y, 2);
  EXPECT_FLOAT_EQ(box.Position.z, 3);
  EXPECT_FLOAT_EQ(box.BaseScale.x, 2);  // the size it was made with
  EXPECT_FALSE(box.Changed);
  EXPECT_FLOAT_EQ(box.WorldBox.MaxZ, 6);
}

TEST_F(BoxTest, ColourGoesIntoEveryVertexAndTheMaterial) {
  TSObjCube box(0, D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, TSimpleObj::DefaultColour);
  // The colour is ARGB: alpha 0x80 is 128, which the material holds as 128/255 in both Diffuse and
  // Ambient, and red 0xFF becomes 1.
  box.SetColour(0x80FF0000);
  ASSERT_NE(box.Mesh, nullptr);
  EXPECT_EQ(box.Mesh->GetFVF(), TSimpleObj::ColourFVF);
  ASSERT_EQ(box.Mesh->GetNumBytesPerVertex(), 28u);
  void* data = nullptr;
  ASSERT_EQ(box.Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  for (DWORD v = 0; v < box.Mesh->GetNumVertices(); ++v) {
    D3DCOLOR c;
    // The colour directly follows the 12-byte position, so vertex v keeps it at byte v * 28 + 12.
    std::memcpy(&c, static_cast<const uint8_t*>(data) + v * 28 + 12, 4);
    ASSERT_EQ(c, 0x80FF0000u) << v;
  }
  box.Mesh->UnlockVertexBuffer();
  EXPECT_FLOAT_EQ(box.Material.Diffuse.r, 1);
  EXPECT_FLOAT_EQ(box.Material.Diffuse.g, 0);
  EXPECT_FLOAT_EQ(box.Material.Diffuse.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(box.Material.Ambient.a, 128.0f / 255.0f);
}

TEST_F(BoxTest, DrawsTheCubeWithItsMaterialUnlessInvisible) {
  BeginScene();
  TSObjCube box(0, D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFF0000FF);
  // Draw reports the mesh's vertex count, not its triangles; the 12 primitives logged are two for
  // each of the six sides.
  const int32_t cube = int32_t(box.Mesh->GetNumVertices());
  EXPECT_EQ(box.Draw(), cube);
  EXPECT_EQ(NullLog().Count("SetMaterial"), 1u);
  ASSERT_EQ(NullLog().Draws().size(), 1u);
  EXPECT_EQ(NullLog().Draws()[0]->draw.primitiveCount, 12u);
  box.Visible = false;
  NullLog().Clear();
  EXPECT_EQ(box.Draw(), 0);
  EXPECT_TRUE(NullLog().Draws().empty());
}

TEST_F(BoxTest, FactoryMakesWireFramesReusesSlotsAndLogs) {
  BeginScene();
  engine_->BeginObjectLog();
  // The last argument asks for a solid box; false gives the wire frame. The return value is the
  // slot in Boxes, which the box also carries as its Tag.
  const int32_t a = engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true);
  const int32_t b = engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, false);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(engine_->Boxes[0]->Wireframe);
  ASSERT_TRUE(engine_->Boxes[1]->Wireframe);
  EXPECT_EQ(engine_->Boxes[1]->Tag, 1);
  ASSERT_EQ(engine_->LoggedObjects.size(), 2u);
  EXPECT_EQ(engine_->LoggedObjects[1].Kind, KindBox);
  EXPECT_EQ(engine_->LoggedObjects[1].Index, 1);

  // The wire-frame box is drawn in wire-frame fill mode by the scene pass.
  NullLog().Clear();
  engine_->RenderScene(0, 0);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_FILLMODE, D3DFILL_WIREFRAME}), 1u);
  EXPECT_EQ(NullLog().Draws().size(), 2u);

  EXPECT_TRUE(engine_->DeleteObject(KindBox, 0));
  // The slot is already empty, so a second delete reports false. The next box then takes the freed
  // slot 0 instead of slot 2, which brings the count back to 2.
  EXPECT_FALSE(engine_->DeleteObject(KindBox, 0));
  EXPECT_EQ(engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0, true), 0);
  EXPECT_EQ(engine_->CountObjects(KindBox), 2);
}

TEST_F(BoxTest, ScenePassDrawsBoxesInTheOpaqueModesAndDeletesMarkedOnes) {
  BeginScene();
  engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true);
  engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true);
  engine_->Boxes[0]->DeleteFlag = true;
  // Mode 2 draws no boxes, and the second argument of the next pass is a mask of kinds to leave
  // out.
  engine_->RenderScene(2, 0);
  EXPECT_TRUE(NullLog().Draws().empty());
  engine_->RenderScene(0, KindBit(KindBox));
  EXPECT_TRUE(NullLog().Draws().empty());
  // Both boxes are drawn here, so neither earlier pass removed the marked one: deletion comes with
  // the pass that draws it. The slot is then null and its neighbour keeps its index.
  engine_->RenderScene(1, 0);
  EXPECT_EQ(NullLog().Draws().size(), 2u);  // drawn, then deleted
  EXPECT_EQ(engine_->Boxes[0], nullptr);
  EXPECT_NE(engine_->Boxes[1], nullptr);
}

TEST_F(BoxTest, ResetKeepsBoxesAndLights) {
  engine_->CreateBox(D3DVECTOR{}, D3DVECTOR{}, D3DVECTOR{1, 1, 1}, 0xFFFFFFFF, true);
  engine_->CreateLight("l");
  ASSERT_EQ(engine_->ResetDevice(), D3D_OK);
  EXPECT_NE(engine_->Boxes[0]->Mesh, nullptr);
  EXPECT_TRUE(engine_->Lights[0]->Enabled);  // set and enabled again
  BeginScene();
  NullLog().Clear();
  // Drawing after the reset shows that the mesh is still usable, which a non-null pointer alone
  // would not.
  engine_->RenderScene(0, 0);
  EXPECT_EQ(NullLog().Draws().size(), 1u);
}

}  // namespace
}  // namespace korvane::engine
