// .x object instances: the engine's factory and deletion, ray tests, highlight, mesh scale shared
// by instances, the stencil of objects without shadows, and the order of the shadowed scene.
#include <algorithm>
#include <cstring>

#include "tests/scene/xmodel_fixture.h"

#include "engine/globals.h"
#include "scene/simple_obj.h"

namespace korvane::engine::testing {
namespace {

// Drives .x objects through the engine's own calls and reads the outcome from its slots, its
// boxes, its messages and the null device's call log. Create returns a slot index, or -1 on
// failure, and Object turns the index into the instance; instances of one file share a model that
// counts them. The drawing tests put their objects at z 10, begin a scene and clear the log just
// before the call they measure, so that earlier calls do not count.
const D3DVECTOR kOnes{1, 1, 1}, kZeros{0, 0, 0};

class XObjectTest : public XModelTest {
 protected:
  // layers.x holds two equal quads, in frame A at z 2 and in frame B at z 4, so one ray along z
  // can meet both.
  void WriteModels() {
    Write("Data/ball.x", XFileText(SphereMesh(24, 12)));
    Write("Data/quad.x", XFileText(QuadsMesh({{}})));
    const float a[3] = {0, 0, 2}, b[3] = {0, 0, 4};
    Write("Data/layers.x", XFileText(FrameText("A", QuadsMesh({{}}), a) +
                                     FrameText("B", QuadsMesh({{}}), b)));
  }
  int32_t Create(const std::string& name, const D3DVECTOR& at = kZeros, uint8_t mode = 0) {
    return engine_->CreateObject(name, at, kZeros, kOnes, 0, mode, 0, 1.0f);
  }
};

TEST_F(XObjectTest, DeletedSlotsAreReusedAndTheLastInstanceFreesTheModel) {
  Start();
  WriteModels();
  const int32_t a = Create("ball.x"), b = Create("ball.x"), c = Create("quad.x");
  ASSERT_EQ((std::vector<int32_t>{a, b, c}), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(engine_->CountObjects(KindObject), 3);
  EXPECT_EQ(engine_->CountObjects(KindXFile), 2);
  const int32_t ball = Object(a)->GetModel();
  EXPECT_EQ(Model(ball)->RefCount, 2);

  EXPECT_TRUE(engine_->DeleteObject(KindObject, a));
  EXPECT_EQ(engine_->CountObjects(KindXFile), 2);  // b still shows the ball
  // The freed slot 0 is taken before the list grows, while c keeps its index, as deleting does not
  // shift the slots.
  EXPECT_EQ(Create("quad.x"), a);
  EXPECT_EQ(Object(c)->Tag, c);
  EXPECT_TRUE(engine_->DeleteObject(KindObject, b));
  EXPECT_EQ(engine_->CountObjects(KindXFile), 1);
  // The model's slot is emptied rather than erased, so the indices of other models still hold.
  EXPECT_EQ(engine_->XFiles[std::size_t(ball)], nullptr);
  EXPECT_FALSE(engine_->DeleteObject(KindObject, b));  // an empty slot
}

TEST_F(XObjectTest, AMissingModelTakesNoSlotAndIsReportedOnce) {
  Start();
  WriteModels();
  ASSERT_EQ(Create("ball.x"), 0);
  // The log starts after the ball, so it should list the quad alone: neither the earlier object
  // nor the one that fails.
  engine_->BeginObjectLog();
  EXPECT_EQ(Create("nothing.x"), -1);
  EXPECT_EQ(messages_, std::vector<std::string>{"Can not create xFile!"});
  EXPECT_EQ(engine_->Objects.size(), 1u);
  EXPECT_EQ(engine_->XFiles.size(), 1u);
  EXPECT_EQ(Create("quad.x"), 1);
  ASSERT_EQ(engine_->LoggedObjects.size(), 1u);
  EXPECT_EQ(engine_->LoggedObjects[0].Kind, KindObject);
  EXPECT_EQ(engine_->LoggedObjects[0].Index, 1);
}

TEST_F(XObjectTest, RayTestsTryTheBoxFirstAndAnswerInWorldUnits) {
  Start();
  WriteModels();
  TD3DObject* ball = Object(Create("ball.x", D3DVECTOR{10, 0, 0}));
  ball->SetScale(2.0f);
  float u = 0, v = 0, d = 0;
  D3DXVECTOR3 hit;
  // Beside the box: no mesh test (which would write LastResult).
  LastResult = 12345;
  // At scale 2 the ball spans x 8 to 12 and y -2 to 2, so a ray at x 14, y 5 passes outside its
  // box.
  EXPECT_FALSE(ball->Intersect(D3DVECTOR{14, 5, -10}, D3DVECTOR{14, 5, 10}, u, v, d, hit, false, false));
  EXPECT_EQ(LastResult, 12345);
  // Through the box: the mesh is hit at z = -2 (radius 1 scaled by 2).
  EXPECT_TRUE(ball->Intersect(D3DVECTOR{10, 0, -10}, D3DVECTOR{10, 0, 10}, u, v, d, hit, false, false));
  EXPECT_NE(LastResult, 12345);
  // From z -10 to the surface at -2 is 8; in the ball's own units, at scale 2, it would be 4.
  EXPECT_NEAR(d, 8.0f, 0.05f);
  EXPECT_NEAR(hit.z, -2.0f, 0.05f);
  // From inside the box the mesh test runs at once.
  LastResult = 12345;
  EXPECT_TRUE(ball->Intersect(D3DVECTOR{10, 0, 0}, D3DVECTOR{10, 0, 10}, u, v, d, hit, false, false));
  EXPECT_EQ(LastResult, D3D_OK);
  EXPECT_NEAR(d, 2.0f, 0.05f);
  // Unpickable (unless asked to ignore it) and invisible objects leave the outputs alone.
  ball->SetPickable(false);
  // No hit can give a distance of -7, so finding it afterwards shows that d was not written.
  d = -7;
  EXPECT_FALSE(ball->Intersect(D3DVECTOR{10, 0, -10}, D3DVECTOR{10, 0, 10}, u, v, d, hit, false, false));
  EXPECT_EQ(d, -7);
  EXPECT_TRUE(ball->Intersect(D3DVECTOR{10, 0, -10}, D3DVECTOR{10, 0, 10}, u, v, d, hit, false, true));
  ball->SetVisible(false);
  d = -7;
  // The last argument lifts the pickable check but not the visible one.
  EXPECT_FALSE(ball->Intersect(D3DVECTOR{10, 0, -10}, D3DVECTOR{10, 0, 10}, u, v, d, hit, false, true));
  EXPECT_EQ(d, -7);
}

TEST_F(XObjectTest, AHierarchyRayTestListsEveryFrameHit) {
  Start();
  WriteModels();
  TD3DObject* layers = Object(Create("layers.x", kZeros, 1));
  layers->SetScale(2.0f);
  // The local box stays in model units, 2 to 4, in spite of the scale of 2.
  EXPECT_FLOAT_EQ(layers->LocalBox.MinZ, 2.0f);
  EXPECT_FLOAT_EQ(layers->LocalBox.MaxZ, 4.0f);
  float u = 0, v = 0, d = 0;
  D3DXVECTOR3 hit;
  ASSERT_TRUE(layers->Intersect(D3DVECTOR{1, 1, -10}, D3DVECTOR{1, 1, 10}, u, v, d, hit, false, false));
  // Both quads are listed, while d and hit belong to the nearer one: B stands at world z 8, a
  // distance of 18.
  ASSERT_EQ(layers->HitFrames.size(), 2u);
  EXPECT_NEAR(d, 14.0f, 1e-3f);  // frame A at model z 2, world z 4
  EXPECT_NEAR(hit.z, 4.0f, 1e-3f);
  std::vector<std::string> names;
  for (const TFrameHit& h : layers->HitFrames) names.push_back(h.FrameName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));

  // The ground height finds the top of what stands under a point.
  TD3DObject* ball = Object(Create("ball.x", D3DVECTOR{20, 3, 0}));
  // A ball of radius 1 centred at height 3 has its top at 4. With its group's bit in the last
  // argument it is passed over and the height is 0.
  EXPECT_NEAR(engine_->GetGroundHeight(0x01, 0, 20, 0, 0), 4.0f, 0.05f);
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x01, 0, 20, 0, 1u << ball->Group), 0.0f);
}

TEST_F(XObjectTest, HighlightChangesTheMaterialAndRestoresItExactly) {
  Start();
  WriteModels();
  WriteTexture("wood.bmp");
  TD3DObject* plain = Object(Create("ball.x"));
  TD3DObject* textured = Object(Create("ball.x"));
  textured->SetTexture(std::string("wood.bmp"));
  ASSERT_GE(textured->Texture, 0);
  for (TD3DObject* o : {plain, textured}) {
    const D3DMATERIAL9 normal = o->Material;
    o->SetHighlight(true);
    EXPECT_FLOAT_EQ(o->Material.Emissive.r, 0.5f);
    // Both objects glow through Emissive; the textured one also has its diffuse and ambient
    // colours replaced.
    const bool recoloured = o->Material.Diffuse.r == 0.2f && o->Material.Ambient.r == 0.2f &&
                            o->Material.Diffuse.g == 0;
    EXPECT_EQ(recoloured, o == textured);
    o->SetHighlight(false);
    // Comparing bytes works because D3DMATERIAL9 is made of floats alone, without padding. It asks
    // for the very values from before, so a result off by rounding would fail.
    EXPECT_EQ(std::memcmp(&o->Material, &normal, sizeof normal), 0);
  }
}

TEST_F(XObjectTest, MeshScaleOnOneInstanceRescalesEveryInstance) {
  Start();
  WriteModels();
  TD3DObject* a = Object(Create("ball.x"));
  TD3DObject* b = Object(Create("ball.x"));
  // With true the scale goes into the shared mesh, so the box grows to 2 while the instance's own
  // Scale stays 1.
  a->SetScaleEx(D3DVECTOR{2, 2, 2}, true);
  EXPECT_NEAR(a->LocalBox.MaxY, 2.0f, 1e-4f);
  EXPECT_EQ(a->Scale, D3DXVECTOR3(1, 1, 1));
  b->ComputeBounds();
  EXPECT_NEAR(b->LocalBox.MaxY, 2.0f, 1e-4f);
  D3DXVECTOR3 s;
  b->GetScaleEx(true, s);
  EXPECT_EQ(s, D3DXVECTOR3(2, 2, 2));
  b->SetScaleEx(D3DVECTOR{3, 3, 3}, false);  // the instance's own scale only
  a->GetScaleEx(false, s);
  EXPECT_EQ(s, D3DXVECTOR3(1, 1, 1));
}

// Objects in front of the null engine's camera.
class XObjectDrawTest : public XObjectTest {
 protected:
  void SetUp() override {
    XObjectTest::SetUp();
    Start();
    WriteModels();
  }
  TD3DObject* InView(const std::string& name) {
    TD3DObject* o = Object(Create(name, D3DVECTOR{0, 0, 10}));
    // Without this check, an object outside the view could be mistaken for one that refuses to
    // draw.
    EXPECT_TRUE(engine_->BoxVisible(o->WorldBox));
    return o;
  }
};

TEST_F(XObjectDrawTest, AnObjectWithoutShadowIsDrawnWithoutStencil) {
  TD3DObject* o = InView("ball.x");
  engine_->ShadowsOn = true;
  engine_->Device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  BeginScene();
  o->CastShadow = false;
  // Cleared after BeginScene, so the log holds the calls of Draw alone.
  NullLog().Clear();
  EXPECT_GT(o->Draw(), 0);
  const auto& calls = NullLog().Calls();
  int off = -1, draw = -1, on = -1;
  // off and on keep the last change found, draw keeps the first draw call; the order wanted is
  // off, draw, on.
  for (int i = 0; i < int(calls.size()); ++i) {
    const std::string m = calls[std::size_t(i)].method;
    if (m == "SetRenderState" && calls[std::size_t(i)].arg(0) == D3DRS_STENCILENABLE)
      (calls[std::size_t(i)].arg(1) ? on : off) = i;
    if (calls[std::size_t(i)].isDraw && draw < 0) draw = i;
  }
  EXPECT_LT(off, draw);
  // The starting value -1 would also pass the comparison above, so this makes sure the stencil was
  // really turned off.
  EXPECT_GE(off, 0);
  EXPECT_GT(on, draw);
  o->CastShadow = true;
  NullLog().Clear();
  o->Draw();
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_STENCILENABLE}), 0u);
}

TEST_F(XObjectDrawTest, TheShadowedSceneDrawsTransparentObjectsAfterTheShadowQuad) {
  TD3DObject* opaque = InView("ball.x");
  TD3DObject* clear = InView("quad.x");
  clear->Transparency = 0.5f;
  ASSERT_NE(engine_->ShadowQuad, nullptr);
  engine_->ShadowsOn = true;
  BeginScene();
  NullLog().Clear();
  engine_->RenderShadowed(0);
  std::vector<std::string> order;
  // Draws are told apart by call and size: the shadow quad goes through DrawPrimitive, quad.x has
  // 4 vertices, and what remains is the ball.
  for (const LoggedCall* c : NullLog().Draws())
    order.push_back(std::string(c->method) == "DrawPrimitive" ? "quad"
                    : c->draw.vertexCount == 4            ? "clear"
                                                          : "opaque");
  EXPECT_EQ(order, (std::vector<std::string>{"opaque", "quad", "clear"}));
  (void)opaque;
}

TEST_F(XObjectDrawTest, DeletingAnObjectDeletesItsBoxes) {
  TD3DObject* o = InView("ball.x");
  o->ShowBoundingBox(true);
  o->ShowBounds(true);
  EXPECT_EQ(CountEntries(engine_->Boxes), 2);
  o->SetPosition(D3DVECTOR{1, 0, 10});  // the white box is made again at the new place
  // Still 2: the box at the former place goes when its replacement is made.
  EXPECT_EQ(CountEntries(engine_->Boxes), 2);
  EXPECT_TRUE(engine_->DeleteObject(KindObject, o->Tag));
  EXPECT_EQ(CountEntries(engine_->Boxes), 0);
}

TEST_F(XObjectDrawTest, ADeviceResetRestoresTheModelsBeforeTheObjectsDraw) {
  TD3DObject* o = InView("ball.x");
  // From here to the restore the object exists but draws nothing; afterwards the same object draws
  // again without being created anew.
  engine_->InvalidateDeviceObjects();
  BeginScene();
  EXPECT_EQ(o->Draw(), 0);
  engine_->RestoreDeviceObjects();
  EXPECT_GT(o->Draw(), 0);
}

}  // namespace
}  // namespace korvane::engine::testing
