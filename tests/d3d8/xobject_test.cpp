// The older build's .x object on the null device: its material and highlight, scale and render
// offset, the texture setters, the model switches, picking by box and by mesh, the bounding-box
// display, shadow volumes per engine light and the shadow floor they end on, and objects of
// models that are missing.
#include <cstdio>
#include <functional>

#include "d3d8/env_mirror.h"
#include "d3d8/light.h"
#include "d3d8/simple_obj.h"
#include "d3d8/xobject.h"
#include "tests/d3d8/mesh_fixture.h"

namespace korvane::d3d8 {
namespace {

class XObjectTest : public MeshFixture {
 protected:
  void SetUp() override {
    MeshFixture::SetUp();
    Make();
    WriteModel("cube.x", BoxesModel({{{-1, -1, -1}, {1, 1, 1}}}));
    // A unit cube and a small box far to its right: a large bounding box with a hollow.
    WriteModel("pair.x", BoxesModel({{{-1, -1, -1}, {1, 1, 1}}, {{5, -0.2f, -0.2f}, {6, 0.2f, 0.2f}}}));
  }
  TD3DObject& Object(int32_t index) { return *engine_->Objects[std::size_t(index)]; }
  int32_t Create(const std::string& name, D3DXVECTOR3 at = {0, 0, 0}) {
    return engine_->CreateObject(name, at, {0, 0, 0}, {1, 1, 1}, 3, 1);
  }
  // One draw of the object inside a scene; the device's world at its end.
  D3DMATRIX Draw(TD3DObject& object) {
    engine_->Device->BeginScene();
    object.Render();
    engine_->Device->EndScene();
    D3DMATRIX world{};
    engine_->Device->GetTransform(D3DTS_WORLD, &world);
    return world;
  }
};

TEST_F(XObjectTest, CreationAndTheBoundingBoxDisplay) {
  TEngine& e = *engine_;
  // Another owner's cube at index 0 survives the creation of objects, which show no box.
  const int32_t foreign = e.CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0xFF0000FF);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Create("cube.x", {float(i) * 3, 0, 0}), i);
  ASSERT_EQ(e.SimpleObjects.size(), 1u);
  EXPECT_EQ(e.SimpleObjects[std::size_t(foreign)]->Position, D3DXVECTOR3(0, 0, 0));
  TD3DObject& o = Object(1);
  EXPECT_EQ(o.Index, 1);
  EXPECT_EQ(o.Group, 3);
  EXPECT_EQ(o.BoxDisplay, -1);
  EXPECT_EQ(o.WorldMin, D3DXVECTOR3(2, -1, -1));
  EXPECT_EQ(o.WorldMax, D3DXVECTOR3(4, 1, 1));
  EXPECT_EQ(o.Material.Diffuse.r, 0.5f);
  EXPECT_EQ(o.Texture, -1);

  // The box asked for: opaque yellow around the world box; asked again it replaces its own.
  o.ShowBoundingBox(true);
  o.ShowBoundingBox(true);
  ASSERT_EQ(e.SimpleObjects.size(), 2u);
  const auto* box = dynamic_cast<const TCube*>(e.SimpleObjects[1]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Position, D3DXVECTOR3(3, 0, 0));
  EXPECT_EQ(box->Scale, D3DXVECTOR3(2, 2, 2));
  EXPECT_EQ(box->Corners[0].Color, 0xFFFFFF00u);
  // The object goes, and its box with it; the foreign cube stays.
  EXPECT_TRUE(e.DeleteObject(KindObject, 1));
  EXPECT_EQ(e.SimpleObjects[1], nullptr);
  EXPECT_NE(e.SimpleObjects[0], nullptr);
  // A box slot taken over by another owner is not deleted by the object.
  Object(0).ShowBoundingBox(true);
  const int32_t slot = Object(0).BoxDisplay;
  e.DeleteObject(KindSimpleObject, slot);
  EXPECT_EQ(e.CreateBox({0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0), slot);
  e.DeleteObject(KindObject, 0);
  EXPECT_NE(e.SimpleObjects[std::size_t(slot)], nullptr);

  // A model that does not load makes no object.
  EXPECT_EQ(Create("missing.x"), -1);
}

TEST_F(XObjectTest, MaterialHighlightScaleAndRenderOffset) {
  TEngine& e = *engine_;
  TD3DObject& o = Object(Create("cube.x"));
  D3DMATERIAL8 m = DefaultObjectMaterial();
  m.Specular = {1, 1, 1, 0};
  EXPECT_FALSE(o.SetMaterial(m));
  Draw(o);
  EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_SPECULARENABLE, TRUE}), 0u);
  m.Specular.a = 0.5f;
  EXPECT_TRUE(o.SetMaterial(m));
  for (const DWORD lighting : {DWORD(TRUE), DWORD(FALSE)}) {
    e.Device->SetRenderState(D3DRS_LIGHTING, lighting);
    d3d9::NullLog().Clear();
    Draw(o);
    EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_SPECULARENABLE, TRUE}),
              lighting ? 1u : 0u);
    EXPECT_GT(d3d9::NullLog().Draws().size(), 0u);
  }
  e.Device->SetRenderState(D3DRS_LIGHTING, TRUE);

  // Highlight: without textures only the emissive glows; with one, diffuse and ambient too.
  o.SetHighlight(true);
  EXPECT_EQ(o.Material.Emissive.r, 200.0f);
  EXPECT_EQ(o.Material.Diffuse.r, 0.5f);
  const int32_t texture = MakeTexture("red.bmp", 0x0000FF);
  o.SetTexture(texture);
  EXPECT_EQ(o.Texture, texture);
  o.SetHighlight(true);
  EXPECT_EQ(o.Material.Diffuse.r, 255.0f);
  EXPECT_EQ(o.Material.Ambient.g, 0.0f);
  o.SetHighlight(false);
  EXPECT_EQ(o.Material.Diffuse.r, 0.5f);
  EXPECT_EQ(o.Material.Emissive.r, 0.0f);

  // Two uniform rescales multiply.
  o.RescaleUniform(false, 2);
  o.RescaleUniform(false, 2);
  EXPECT_EQ(o.Scale, D3DXVECTOR3(4, 4, 4));
  o.SetScaleEx({1, 1, 1}, false);
  EXPECT_EQ(o.PrevScale, D3DXVECTOR3(4, 4, 4));

  // The render offset lowers one draw; the world afterwards is the one without it.
  o.SetPosition({0, 1, 0});
  o.RenderOffset = {0, -0.308f, 0};
  const D3DMATRIX drawn = Draw(o);
  EXPECT_FLOAT_EQ(drawn._42, 1.0f - 0.308f);
  EXPECT_EQ(o.World._42, 1.0f);
  EXPECT_EQ(o.RenderOffset, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(Draw(o)._42, 1.0f);
}

TEST_F(XObjectTest, TexturesAndModelSwitches) {
  TEngine& e = *engine_;
  TD3DObject& o = Object(Create("cube.x"));
  const int32_t kept = MakeTexture("kept.bmp", 0x00FF00);
  const int32_t gone = MakeTexture("gone.bmp", 0xFF0000);
  e.DeleteObject(KindTexture, gone);
  struct Case {
    void (TD3DObject::*set)(int32_t);
    int32_t TD3DObject::*field;
  } setters[] = {{&TD3DObject::SetTexture, &TD3DObject::Texture},
                 {&TD3DObject::SetTexture2, &TD3DObject::Texture2},
                 {&TD3DObject::SetTexture3, &TD3DObject::Texture3},
                 {&TD3DObject::SetEnvTexture, &TD3DObject::BumpTexture}};
  for (const Case& c : setters) {
    (o.*c.set)(kept);
    EXPECT_EQ(o.*c.field, kept);
    for (const int32_t bad : {gone, -5, 99}) {
      (o.*c.set)(bad);
      EXPECT_EQ(o.*c.field, -1) << bad;
    }
  }
  // The bump texture switches the model's normal mapping.
  TD3DMesh* mesh = o.ModelObject()->RootMesh();
  o.SetEnvTexture(kept);
  EXPECT_TRUE(mesh->NormalMapping);
  d3d9::NullLog().Clear();
  Draw(o);
  EXPECT_FALSE(mesh->LightSources.empty());  // handed over for the draw
  o.SetEnvTexture(-1);
  EXPECT_FALSE(mesh->NormalMapping);
  // A texture that is gone gives no bump texture, and so no normal mapping.
  o.SetEnvTexture(kept);
  o.SetEnvTexture(gone);
  EXPECT_FALSE(mesh->NormalMapping);

  // SetModel ignores an index naming no model.
  const int32_t model = o.Model;
  o.SetModel(7);
  o.SetModel(-1);
  EXPECT_EQ(o.Model, model);
}

TEST_F(XObjectTest, PickingByBoxAndByMesh) {
  TEngine& e = *engine_;
  TD3DObject& o = Object(Create("pair.x", {0, 0, 10}));
  float u = 0, v = 0, distance = 0;
  D3DXVECTOR3 hit;
  // From outside: the box's faces; exact: the mesh, with the frame recorded.
  ASSERT_TRUE(o.Intersect({0, 0, 0}, {0, 0, 20}, u, v, distance, hit, false));
  EXPECT_NEAR(distance, 9.0f, 1e-4f);
  EXPECT_NEAR(hit.z, 9.0f, 1e-4f);
  EXPECT_TRUE(o.HitFrames.empty());
  ASSERT_TRUE(o.Intersect({0, 0, 0}, {0, 0, 20}, u, v, distance, hit, true));
  EXPECT_NEAR(distance, 9.0f, 1e-4f);
  ASSERT_FALSE(o.HitFrames.empty());
  EXPECT_EQ(o.HitFrames[0].FrameName, "root");
  // Through the hollow of the box: the box is hit, the mesh is not.
  EXPECT_TRUE(o.Intersect({3, 0, 0}, {3, 0, 20}, u, v, distance, hit, false));
  EXPECT_FALSE(o.Intersect({3, 0, 0}, {3, 0, 20}, u, v, distance, hit, true));
  // From inside the box the mesh is asked even without exact.
  EXPECT_FALSE(o.Intersect({3, 0, 10}, {3, 0, 20}, u, v, distance, hit, false));
  ASSERT_TRUE(o.Intersect({3, 0, 10}, {-3, 0, 10}, u, v, distance, hit, false));
  EXPECT_NEAR(distance, 2.0f, 1e-4f);
  // Not pickable: never hit; the engine's cast skips it.
  o.Pickable = false;
  EXPECT_FALSE(o.Intersect({0, 0, 0}, {0, 0, 20}, u, v, distance, hit, true));
  o.Pickable = true;
  TArrCollisionInfo hits;
  D3DXVECTOR3 point, data;
  ASSERT_TRUE(e.RayCast(1, {0, 0, 0}, {0, 0, 20}, hits, point, data, 100, 1, -1, 18));
  EXPECT_EQ(hits[0].Kind, KindObject);
  EXPECT_NEAR(hits[0].Distance, 9.0f, 1e-4f);
}

TEST_F(XObjectTest, ShadowVolumesPerEnabledLight) {
  TEngine& e = *engine_;
  TD3DObject& o = Object(Create("cube.x"));
  for (int i = 0; i < 2; ++i) {
    TD3DLight& light = *e.Lights[std::size_t(e.CreateLight("l" + std::to_string(i)))];
    light.SetPosition({10, 0, 0});
  }
  e.Lights[0]->Enable(true);
  o.BuildShadowVolumes();
  ASSERT_EQ(o.ShadowVolumes.size(), 2u);
  EXPECT_EQ(o.ShadowVolumes[0]->VertexCount, 24);  // the four edges of the face toward +x
  EXPECT_EQ(o.ShadowVolumes[1]->VertexCount, 0);   // switched off
  EXPECT_FALSE(o.ShadowDirty);
  // Placed elsewhere, the light is seen from the object's own space.
  o.SetPosition({0, 0, 20});
  o.ShadowDirty = true;
  o.BuildShadowVolumes();
  EXPECT_EQ(o.ShadowVolumes[0]->LastLight, D3DXVECTOR3(10, 0, -20));
  // The shadow pass draws every volume under the object's world; hidden or not casting: none.
  e.ShadowsOn = 1;
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  e.ShadowVolumesToStencil();
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 2u);  // one volume with triangles, two passes
  o.CastShadow = false;
  d3d9::NullLog().Clear();
  e.ShadowVolumesToStencil();
  EXPECT_EQ(d3d9::NullLog().Draws().size(), 0u);
  e.Device->EndScene();
}

TEST_F(XObjectTest, ShadowFloorLiesJustBelowWhatCanReceiveAShadow) {
  TEngine& e = *engine_;
  TD3DObject& low = Object(Create("cube.x"));            // y from -1 to 1
  TD3DObject& high = Object(Create("cube.x", {0, 5, 0}));  // y from 4 to 6
  e.Eye = {0, 7, 0};
  e.FindShadowFloor();
  EXPECT_FALSE(e.ShadowFloorKnown);  // not asked for: a BeforeRender hook might draw receivers
  e.ShadowFloorOn = 1;
  const struct {
    const char* what;
    std::function<void()> set;
    bool known;
    float floor;
  } cases[] = {
      {"both cubes", [] {}, true, -1 - 0.07f},
      {"the low one hidden", [&] { low.SetVisible(false); }, true, 4 - 0.02f},
      {"a top at -2.5 over a cube standing lower", [&] {
         TD3DObject& table = Object(Create("cube.x", {0, -3, 0}));
         table.ShadowTop = -2.5f;
       }, true, -2.5f - 0.085f},
      {"the eye below the floor", [&] { e.Eye = {0, -2.7f, 0}; }, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    e.FindShadowFloor();
    EXPECT_EQ(e.ShadowFloorKnown, c.known);
    if (c.known) {
      EXPECT_NEAR(e.ShadowFloor, c.floor, 1e-5f);
    }
  }

  // The volumes of an object end on it, in the object's own space.
  e.Eye = {0, 7, 0};
  e.FindShadowFloor();
  ASSERT_TRUE(e.ShadowFloorKnown);
  TD3DLight& lamp = *e.Lights[std::size_t(e.CreateLight("lamp"))];
  lamp.SetPosition({0.5f, 20, 0.5f});
  lamp.Enable(true);
  high.BuildShadowVolumes();
  ASSERT_EQ(high.ShadowVolumes.size(), 1u);
  const TD3DShadowVolume& volume = *high.ShadowVolumes[0];
  ASSERT_GT(volume.VertexCount, 0);
  for (int32_t q = 0; q < volume.VertexCount; q += 6)
    EXPECT_NEAR(volume.Vertices[std::size_t(q) + 2].y + 5, e.ShadowFloor, 1e-4f);
}

TEST_F(XObjectTest, ObjectOfAMissingModelDoesNothing) {
  TEngine& e = *engine_;
  for (const int32_t model : {-1, 5}) {
    SCOPED_TRACE(model);
    TD3DObject o(e, model, {0, 0, 0}, {0, 0, 0}, 0);
    e.Lights.clear();
    e.CreateLight("l");
    e.Lights.back()->Enable(true);
    d3d9::NullLog().Clear();
    Draw(o);
    o.BuildShadowVolumes();
    o.RenderShadowVolumes();
    EXPECT_TRUE(d3d9::NullLog().Draws().empty());
    EXPECT_TRUE(o.ShadowVolumes.empty());
    float u = 0, v = 0, distance = 0;
    D3DXVECTOR3 hit;
    EXPECT_FALSE(o.Intersect({0, 0, -5}, {0, 0, 5}, u, v, distance, hit, true));
    delete e.Lights.back();
    e.Lights.clear();
  }
}

}  // namespace
// The table mirror: the model as a hidden object whose box sets the quad and whose mesh is drawn;
// freeing the mirror deletes the object.
TEST_F(XObjectTest, AModelMirrorTakesItsHiddenObjectsBoxAndMesh) {
  ASSERT_TRUE(engine_->CreateMirror({0, 1, 0}, {1, 1, 0}, {1, 1, -1}, {0, 1, -1}, "cube.x"));
  const TD3DEnvMirror& m = *engine_->Mirror;
  EXPECT_EQ(m.Ready, 1);
  ASSERT_GE(m.ModelObject, 0);
  const int32_t index = m.ModelObject;
  EXPECT_FALSE(Object(index).GetVisible());
  // The cube (-1 ... 1) at the table's place and scale; the corners keep the given heights.
  EXPECT_NEAR(m.Origin.x, -0.55f - 0.052f, 1e-4f);
  EXPECT_NEAR(m.Origin.z, -0.3f + 0.052f, 1e-4f);
  EXPECT_FLOAT_EQ(m.Origin.y, 1.0f);
  const TD3DMesh& mesh = *Object(index).ModelObject()->RootMesh();
  EXPECT_EQ(m.VertexCount, int32_t(mesh.Mesh->GetNumVertices()));
  EXPECT_EQ(m.PrimitiveCount, 12);
  engine_->FreeMirror();
  EXPECT_EQ(engine_->Objects[std::size_t(index)], nullptr);
}
}  // namespace korvane::d3d8
