// The physics world and the shapes and bodies of .x objects: world life cycle, rotation
// conversions, shape kinds, a box coming to rest on a plane, rolling friction of spheres, and
// triangle-mesh shapes with their size limit.
#include <cmath>

#include "engine/physics.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

// Runs real ODE worlds on small generated models and compares ODE's state with the engine's
// objects. A written .x file goes through CreateObject and CreateGeom into an ODE shape, with a
// body where the shape has one; Step then moves the bodies, and Update brings the result back to
// the objects. Contact joints live in the global ContactGroup for the length of a single step.
// InitPhysics has to come before CreateGeom, as shapes are made in its space.
const D3DVECTOR kUnitVector{1, 1, 1}, kZeroVector{0, 0, 0};

// Contacts between touching shapes, as the game's step makes them.
void NearCallback(void*, dGeomID a, dGeomID b) {
  dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
  if (!ba && !bb) return;
  dContact contacts[8];
  // At most 8 contacts are taken per pair. The stride of sizeof(dContact) makes dCollide place
  // each geom inside its own dContact instead of packing them together.
  const int n = dCollide(a, b, 8, &contacts[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    // The flag makes ODE read bounce and bounce_vel; a contact slower than 0.1 does not bounce,
    // which helps bodies come to rest.
    contacts[i].surface.mode = dContactBounce;
    contacts[i].surface.mu = dInfinity;
    contacts[i].surface.bounce = 0.1;
    contacts[i].surface.bounce_vel = 0.1;
    // The joint belongs to ContactGroup, so emptying the group destroys it. A shape without a body
    // attaches as null, which ties the other body to the static world.
    dJointID j = dJointCreateContact(TheEngine->PhysicsWorld, ContactGroup, &contacts[i]);
    dJointAttach(j, ba, bb);
  }
}

class PhysicsTest : public XModelTest {
 protected:
  // The physics world stays closed here, so that a test can look at the state before InitPhysics.
  // The ball has radius 1, hence a box of 2 x 2 x 2.
  void SetUp() override {
    XModelTest::SetUp();
    Start();
    Write("Data/ball.x", XFileText(SphereMesh(16, 8)));
    Write("Data/quad.x", XFileText(QuadsMesh({{}})));
  }
  TD3DObject* Create(const std::string& name, const D3DVECTOR& at, uint8_t mode = 0) {
    const int32_t i = engine_->CreateObject(name, at, kZeroVector, kUnitVector, 3, mode, 0, 1.0f);
    EXPECT_GE(i, 0);
    return i >= 0 ? Object(i) : nullptr;
  }
  // The order matters: colliding makes the joints that the world step then obeys, the joints are
  // dropped before the next round makes new ones, and Update comes last to pick up the new poses.
  // Without the emptying, old contacts would pile up and keep acting.
  void Step(int steps, double dt, const std::vector<TD3DObject*>& objects) {
    PhysicsStepSize = float(dt);
    for (int s = 0; s < steps; ++s) {
      dSpaceCollide(engine_->PhysicsSpace, nullptr, &NearCallback);
      dWorldStep(engine_->PhysicsWorld, dt);
      dJointGroupEmpty(ContactGroup);
      for (TD3DObject* o : objects) o->Update();
    }
  }
};

TEST_F(PhysicsTest, TheWorldIsMadeAndClosedOnce) {
  EXPECT_FALSE(engine_->ClosePhysics());
  EXPECT_FALSE(engine_->ClosePhysics());
  ASSERT_TRUE(engine_->InitPhysics());
  dWorldID first = engine_->PhysicsWorld;
  // A second InitPhysics without a close succeeds as well, and one ClosePhysics below is enough
  // after both: the calls are not counted.
  ASSERT_TRUE(engine_->InitPhysics());
  ASSERT_NE(engine_->PhysicsWorld, nullptr);
  ASSERT_NE(engine_->PhysicsSpace, nullptr);
  ASSERT_NE(ContactGroup, nullptr);
  (void)first;
  dVector3 g;
  dWorldGetGravity(engine_->PhysicsWorld, g);
  EXPECT_EQ(g[1], -10);
  EXPECT_DOUBLE_EQ(dWorldGetERP(engine_->PhysicsWorld), 0.6);
  EXPECT_TRUE(engine_->ClosePhysics());
  EXPECT_EQ(engine_->PhysicsWorld, nullptr);
  EXPECT_EQ(engine_->PhysicsSpace, nullptr);
  EXPECT_EQ(ContactGroup, nullptr);
  EXPECT_FALSE(engine_->ClosePhysics());
}

TEST_F(PhysicsTest, RotationsAreTransposedIntoRowVectorMatrices) {
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, M_PI / 2);  // x to y in ODE's column convention
  D3DMATRIX m{};
  m._41 = 5, m._42 = 6, m._43 = 7, m._44 = 1;
  ASSERT_TRUE(ODERotToMatrix4(r, m));
  // A row vector (1, 0, 0) times M gives (0, 1, 0) as well.
  EXPECT_NEAR(m._12, 1.0f, 1e-6f);
  // r holds 1 in r[4] and -1 in r[1]; the transposition puts them at _12 and _21.
  EXPECT_NEAR(m._21, -1.0f, 1e-6f);
  EXPECT_EQ(m._14, 0.0f);
  EXPECT_EQ((std::vector<float>{m._41, m._42, m._43, m._44}), (std::vector<float>{5, 6, 7, 1}));
  dMatrix3 identity, back;
  dRSetIdentity(identity);
  D3DMATRIX keep{};
  keep._41 = 5, keep._42 = 6, keep._43 = 7, keep._44 = 1;
  ODERotToMatrix4(identity, keep);
  EXPECT_EQ(keep._11 + keep._22 + keep._33, 3.0f);
  EXPECT_EQ(keep._42, 6.0f);
  ASSERT_TRUE(ODERotToMatrix3(r, back));
  // The 3 x 3 form is transposed too, so back[1] takes the 1 from r[4]. back starts uninitialised,
  // so the conversion has to write the padding at back[3] itself.
  EXPECT_NEAR(back[1], r[4], 1e-12);
  EXPECT_EQ(back[3], 0);
}

TEST_F(PhysicsTest, ShapesNeedASpaceAndPlanesHaveNoBody) {
  TD3DObject* floor = Create("quad.x", D3DVECTOR{0, 0.5f, 0});
  EXPECT_FALSE(floor->CreateGeom(GeomPlane, true));
  EXPECT_TRUE(floor->Geoms.empty());
  engine_->InitPhysics();
  ASSERT_TRUE(floor->CreateGeom(GeomPlane, true));
  ASSERT_EQ(floor->Geoms.size(), 1u);
  // An ODE plane cannot be placed or moved, so it gets no body, though the same flag gives the
  // ball one below.
  EXPECT_EQ(floor->Body, nullptr);
  dVector4 plane;
  dGeomPlaneGetParams(floor->Geoms[0].Geom, plane);
  EXPECT_FLOAT_EQ(float(plane[3]), 0.5f);
  auto* id = static_cast<TObjectID*>(dGeomGetData(floor->Geoms[0].Geom));
  EXPECT_EQ(id->Kind, KindObject);
  EXPECT_EQ(id->Group, 3);
  EXPECT_EQ(id->Tag, floor->Tag);

  TD3DObject* ball = Create("ball.x", D3DVECTOR{1, 2, 3});
  struct Case {
    uint8_t kind;
    int cls;
  };
  for (const Case& c : {Case{GeomBox, dBoxClass}, Case{GeomSphere, dSphereClass},
                        Case{GeomCylinder, dCylinderClass}}) {
    // CreateGeom replaces the shape of the round before, so the list stays at one entry instead of
    // growing to three.
    ASSERT_TRUE(ball->CreateGeom(c.kind, true));
    ASSERT_EQ(ball->Geoms.size(), 1u);
    EXPECT_EQ(dGeomGetClass(ball->Geoms[0].Geom), c.cls);
    ASSERT_NE(ball->Body, nullptr);
    EXPECT_EQ(dGeomGetBody(ball->Geoms[0].Geom), ball->Body);
    const dReal* p = dGeomGetPosition(ball->Geoms[0].Geom);
    EXPECT_FLOAT_EQ(float(p[2]), 3.0f);
  }
  dReal radius = 0, length = 0;
  dGeomCylinderGetParams(ball->Geoms[0].Geom, &radius, &length);
  EXPECT_NEAR(radius, 1.0, 0.01);  // half the sphere's width
  EXPECT_NEAR(length, 2.0, 0.01);
  ball->ShowGeomBox(true);
  EXPECT_EQ(CountEntries(engine_->Boxes), 1);
  ball->DestroyBody();
  EXPECT_EQ(ball->Body, nullptr);
  EXPECT_TRUE(ball->Geoms.empty());
  EXPECT_EQ(CountEntries(engine_->Boxes), 0);
}

TEST_F(PhysicsTest, ABoxDroppedOnAPlaneComesToRest) {
  engine_->InitPhysics();
  TD3DObject* floor = Create("quad.x", kZeroVector);
  TD3DObject* box = Create("ball.x", D3DVECTOR{0, 3, 0});
  ASSERT_TRUE(floor->CreateGeom(GeomPlane, false));
  ASSERT_TRUE(box->CreateGeom(GeomBox, true));
  box->Physics = true;
  // 3 seconds in all: the box's underside starts 2 above the floor and falls that far in about
  // 0.63 s at gravity 10, which leaves more than 2 s to settle.
  Step(300, 0.01, {box});
  EXPECT_NEAR(box->Position.y, 1.0f, 0.05f);  // a 2 x 2 x 2 box on the floor
  const dReal* v = dBodyGetLinearVel(box->Body);
  EXPECT_LT(std::fabs(v[1]), 0.05);
  EXPECT_NEAR(box->World._42, box->Position.y, 1e-5f);
}

// Without gravity, a spinning sphere slows down by its rolling friction; a box keeps turning.
TEST_F(PhysicsTest, OnlySpheresSlowTheirTurning) {
  engine_->InitPhysics();
  // This has to follow InitPhysics, which sets gravity to -10. The objects stand 10 apart, so no
  // contact disturbs their spin.
  dWorldSetGravity(engine_->PhysicsWorld, 0, 0, 0);
  TD3DObject* ball = Create("ball.x", kZeroVector);
  TD3DObject* box = Create("ball.x", D3DVECTOR{10, 0, 0});
  ASSERT_TRUE(ball->CreateGeom(GeomSphere, true));
  ASSERT_TRUE(box->CreateGeom(GeomBox, true));
  for (TD3DObject* o : {ball, box}) {
    o->Physics = true;
    dBodySetAngularVel(o->Body, 0, 20, 0);
  }
  Step(20, 0.02, {ball, box});
  EXPECT_LT(dBodyGetAngularVel(ball->Body)[1], 19.0);
  // Both bodies share one world, so damping set on the world would slow the box as well.
  EXPECT_NEAR(dBodyGetAngularVel(box->Body)[1], 20.0, 1e-6);
  // The object turns with its body.
  EXPECT_GT(std::fabs(ball->RotationMatrix._13), 0.1f);
}

TEST_F(PhysicsTest, TriangleMeshShapesFollowTheFramesAndHaveASizeLimit) {
  engine_->InitPhysics();
  const float at[3] = {0, 0, 2};
  Write("Data/two.x", XFileText(FrameText("A", QuadsMesh({{}}), at) + FrameText("B", QuadsMesh({{}}, "", 0, 2))));
  TD3DObject* two = Create("two.x", D3DVECTOR{0, 1, 0}, 1);
  ASSERT_TRUE(two->CreateGeom(GeomTrimesh, false));
  ASSERT_EQ(two->Geoms.size(), 2u);
  for (const TGeomInfo& g : two->Geoms) {
    EXPECT_EQ(dGeomGetClass(g.Geom), dTriMeshClass);
    const dReal* p = dGeomGetPosition(g.Geom);
    // Frame A's offset of 2 reaches its shape's position, and B has none. One quad is 2 triangles
    // or 6 indices, so B's two quads make 12.
    EXPECT_FLOAT_EQ(float(p[2]), g.FrameName == "A" ? 2.0f : 0.0f);
    EXPECT_EQ(g.IndexCount, g.FrameName == "A" ? 6 : 12);
  }

  // One vertex beyond the limit: no shape at all.
  Write("Data/large.x", XFileText(QuadsMesh({{}}, "", 0, 16251)));
  TD3DObject* large = Create("large.x", kZeroVector);
  // 16251 quads of 4 vertices make 65004. The model itself still loads; it is the shape that is
  // refused.
  ASSERT_EQ(large->ModelObject()->GetMesh()->Mesh->GetNumVertices(), 65004u);
  EXPECT_FALSE(large->CreateGeom(GeomTrimesh, true));
  EXPECT_TRUE(large->Geoms.empty());
  EXPECT_EQ(large->Body, nullptr);
}

// Objects outliving their world: nothing of the closed world is touched again.
TEST_F(PhysicsTest, ObjectsMayOutliveTheirWorld) {
  engine_->InitPhysics();
  TD3DObject* ball = Create("ball.x", kZeroVector);
  ASSERT_TRUE(ball->CreateGeom(GeomSphere, true));
  // The ball still holds a body and a shape when their world closes, and deleting it afterwards
  // must still succeed.
  engine_->ClosePhysics();
  EXPECT_TRUE(engine_->DeleteObject(KindObject, ball->Tag));
}

}  // namespace
}  // namespace korvane::engine::testing
