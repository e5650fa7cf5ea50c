// The render-object base on the null device: defaults, transform and scale, the texture slots,
// effects, Draw's states, motion, the shadow-volume bookkeeping and the bounds display.
#include <cmath>
#include <cstring>

#include "engine/assets.h"
#include "engine/object_lists.h"
#include "scene/light.h"
#include "scene/render_object.h"
#include "scene/shadow.h"
#include "scene/simple_obj.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

// A render object whose "geometry" is one triangle; it counts the calls of slots 0 and 1.
class Probe : public TRenderobject {
 public:
  explicit Probe(int32_t tag = 0) : TRenderobject(tag) {
    LocalBox = TBoundingBox{-1, -1, -1, 1, 1, 1};
    UpdateWorldMatrix();
  }
  bool UpdateShadowVolumes() override {
    ++shadowAsks;
    return BuildShadowVolumes(triangle, indices, sizeof(D3DVECTOR), 1);
  }
  int32_t Render() override {
    ++renders;
    return 7;
  }
  int renders = 0, shadowAsks = 0;
  D3DVECTOR triangle[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  uint16_t indices[3] = {0, 2, 1};  // facing up, toward the lights above
};

void ExpectVec(const D3DVECTOR& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

using RenderObjectTest = SceneTest;

TEST_F(RenderObjectTest, NewObjectDefaults) {
  Probe o(4);
  TObjectID id;
  o.GetObjectID(id);
  EXPECT_EQ(id.Kind, 22);
  EXPECT_EQ(id.Group, 5);
  EXPECT_EQ(id.Tag, 4);
  EXPECT_TRUE(o.Visible && o.Pickable && o.CastShadow && o.Lighting && o.Changed);
  EXPECT_FALSE(o.Wireframe || o.BoundsShown || o.IsTransparent());
  EXPECT_EQ(o.Texture, -1);
  EXPECT_EQ(o.Texture2, -1);
  EXPECT_EQ(o.Texture3, -1);
  EXPECT_EQ(o.EnvTexture, -1);
  EXPECT_EQ(o.BoundsBox, -1);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  EXPECT_EQ(std::memcmp(&o.World, &identity, sizeof identity), 0);
  EXPECT_EQ(std::memcmp(&o.InvWorld, &identity, sizeof identity), 0);
  EXPECT_TRUE(SameMaterial(o.Material, DefaultObjectMaterial()));
  EXPECT_TRUE(SameMaterial(o.SavedMaterial, DefaultObjectMaterial()));
  EXPECT_FLOAT_EQ(o.Material.Diffuse.r, 0.6f);
  EXPECT_FLOAT_EQ(o.Material.Power, 40.0f);
  EXPECT_FLOAT_EQ(o.ParallaxScale, 0.05f);
  EXPECT_FLOAT_EQ(o.ParallaxBias, -0.05f);
}

TEST_F(RenderObjectTest, ScaleRescaleSizeAndWorldBox) {
  Probe o;
  o.SetScale(D3DVECTOR{-2, 1, 3});
  ExpectVec(o.Scale, 2, 1, 3);
  ExpectVec(o.BaseScale, 2, 1, 3);
  o.Rescale(D3DVECTOR{0.5f, 2, 1});
  ExpectVec(o.Scale, 1, 2, 3);
  ExpectVec(o.BaseScale, 2, 1, 3);
  D3DXVECTOR3 size;
  o.GetSize(size);
  ExpectVec(size, 2, 4, 6);  // extent 2 × (1, 2, 3)
  o.SetPosition(D3DVECTOR{10, 0, 0});
  EXPECT_NEAR(o.WorldBox.MinX, 9, 1e-5f);
  EXPECT_NEAR(o.WorldBox.MaxZ, 3, 1e-5f);
  D3DXVECTOR3 p(1, 1, 1);
  o.LocalToWorld(p);
  ExpectVec(p, 11, 2, 3);
  // A quarter turn of yaw swaps the x and z extents of the world box.
  o.SetRotation(D3DVECTOR{0, float(M_PI / 2), 0});
  EXPECT_NEAR(o.WorldBox.MaxX - o.WorldBox.MinX, 6, 1e-4f);
  EXPECT_NEAR(o.WorldBox.MaxZ - o.WorldBox.MinZ, 2, 1e-4f);
}

TEST_F(RenderObjectTest, OnlyRealPositionAndRotationChangesSetChanged) {
  Probe o;
  o.Changed = false;
  o.SetPosition(D3DVECTOR{0, 0, 0});
  o.SetRotation(D3DVECTOR{0, 0, 0});
  o.SetScale(3.0f);
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  o.SetRotationMatrix(m);
  EXPECT_FALSE(o.Changed);
  o.SetPosition(D3DVECTOR{0, 0.5f, 0});
  EXPECT_TRUE(o.Changed);
  o.Changed = false;
  o.SetRotation(D3DVECTOR{0.1f, 0, 0});
  EXPECT_TRUE(o.Changed);
}

TEST_F(RenderObjectTest, TextureSlotsStoreOnlyLoadedEntries) {
  // Entry 0 holds a texture, entry 1 is empty, entry 2 has no device texture.
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(engine_->Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex,
                                           nullptr),
            D3D_OK);
  engine_->Textures.push_back(new TTexture("a"));
  engine_->Textures.back()->Texture = tex;
  engine_->Textures.push_back(nullptr);
  engine_->Textures.push_back(new TTexture("b"));

  Probe o;
  o.SetTexture(0);
  EXPECT_EQ(o.Texture, 0);
  EXPECT_TRUE(o.SetTexture2(0));
  EXPECT_TRUE(o.SetTexture3(0));
  for (int32_t bad : {-1, 1, 2, 3, 100}) {
    SCOPED_TRACE(bad);
    o.SetTexture(bad);
    EXPECT_EQ(o.Texture, -1);
    EXPECT_TRUE(o.SetTexture2(0));
    EXPECT_FALSE(o.SetTexture2(bad));
    EXPECT_EQ(o.Texture2, -1);
    EXPECT_FALSE(o.UseTexture2);
  }
  o.SetEnvTexture(0);  // no cube environments at all
  EXPECT_EQ(o.EnvTexture, -1);
  // ClearEffects clears UseTexture2 but not UseTexture3.
  o.SetTexture2(0);
  o.ClearEffects();
  EXPECT_FALSE(o.UseTexture2);
  EXPECT_TRUE(o.UseTexture3);
}

TEST_F(RenderObjectTest, EffectThatCannotLoadIsNotAdded) {
  Probe o;
  EXPECT_FALSE(o.AddEffect(3, "Bump"));  // no shaders on this device
  EXPECT_TRUE(o.Effects.empty());
}

TEST_F(RenderObjectTest, DrawSetsOnlyTheStatesItChangesAndRestoresThem) {
  IDirect3DDevice9* d = engine_->Device;
  Probe lit;
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  NullLog().Clear();
  EXPECT_EQ(lit.Draw(), 7);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_LIGHTING}), 0u);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_FILLMODE}), 0u);

  Probe wire;
  wire.Lighting = false;
  wire.Wireframe = true;
  d->SetRenderState(D3DRS_FILLMODE, D3DFILL_POINT);
  NullLog().Clear();
  wire.Draw();
  const CallLog& log = NullLog();
  EXPECT_EQ(log.Count("SetRenderState", {D3DRS_LIGHTING, FALSE}), 1u);
  EXPECT_EQ(log.Count("SetRenderState", {D3DRS_FILLMODE, D3DFILL_WIREFRAME}), 1u);
  DWORD lighting = 0, fill = 0;
  d->GetRenderState(D3DRS_LIGHTING, &lighting);
  d->GetRenderState(D3DRS_FILLMODE, &fill);
  EXPECT_EQ(lighting, DWORD(TRUE));
  EXPECT_EQ(fill, DWORD(D3DFILL_POINT));
}

TEST_F(RenderObjectTest, SpinAndMoveFollowTheFrameTime) {
  Probe o;
  engine_->FrameTime = 0.25;
  o.SetSpin(D3DVECTOR{0, 1, 0}, D3DVECTOR{0, 0, 0});
  o.Changed = false;
  o.Update();
  o.Update();
  EXPECT_NEAR(o.Rotation.y, 0.5f, 1e-6f);
  EXPECT_FALSE(o.Changed);  // the spin writes the field before the setter

  Probe m;
  m.Move.Moving = 1;
  m.Move.MoveStart = D3DXVECTOR3(0, 0, 0);
  m.Move.MoveTarget = D3DXVECTOR3(10, 0, 0);
  m.Move.MoveSpeed = 4;
  m.Move.MoveAcceleration = 4;
  m.Move.ArrivalRadius = 0.5f;
  m.Update();
  ExpectVec(m.Position, 1, 0, 0);
  EXPECT_FLOAT_EQ(m.Move.MoveSpeed, 5);
  m.SetPosition(D3DVECTOR{9.6f, 0, 0});
  m.Changed = false;
  m.Update();  // inside the arrival radius: jumps to the target
  ExpectVec(m.Position, 10, 0, 0);
  EXPECT_FALSE(m.Move.Moving);
  EXPECT_TRUE(m.Changed);
}

TEST_F(RenderObjectTest, TargetReachedByRadiusOrByPassingIt) {
  Probe o;
  o.Move.MoveStart = D3DXVECTOR3(0, 0, 0);
  o.Move.ArrivalRadius = 1;
  const D3DXVECTOR3 target(10, 0, 0);
  struct Case {
    D3DXVECTOR3 p;
    bool reached;
  } cases[] = {{{9.5f, 0.5f, 0}, true},    // inside the radius
               {{10, 1, 0}, true},         // on the sphere
               {{12, 0, 0}, true},         // passed
               {{8.9f, 0, 0}, false},      // short of it
               {{0, 0, 9.9f}, false}};     // beside it, not farther than the target
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(o.TargetReached(c.p, target), c.reached);
  }
}

TEST_F(RenderObjectTest, ShadowVolumesAreAskedForOnlyWhenVisibleAndCasting) {
  BeginScene();
  engine_->CreateLight("sun");
  engine_->Lights[0]->SetPosition(D3DVECTOR{0, 10, 0});
  engine_->Lights[0]->Apply();
  Probe o;
  o.Visible = false;
  EXPECT_EQ(o.RenderShadowVolumes(), 0);
  o.Visible = true;
  o.CastShadow = false;
  EXPECT_EQ(o.RenderShadowVolumes(), 0);
  EXPECT_EQ(o.shadowAsks, 0);
  o.CastShadow = true;
  EXPECT_EQ(o.RenderShadowVolumes(), 18);  // one lit triangle: three edges of six vertices
  EXPECT_EQ(o.shadowAsks, 1);
}

TEST_F(RenderObjectTest, ShadowBuildFollowsTheLights) {
  Probe o;
  // No light at all: false and the list kept.
  o.ShadowVolumes.push_back(new TD3DShadowVolume);
  EXPECT_FALSE(o.UpdateShadowVolumes());
  EXPECT_EQ(o.ShadowVolumes.size(), 1u);

  // Two lights: one volume each; a light that is off leaves its volume inactive.
  engine_->CreateLight("a");
  engine_->CreateLight("b");
  engine_->Lights[0]->SetPosition(D3DVECTOR{0, 5, 0});
  engine_->Lights[0]->Apply();
  engine_->Lights[1]->SetPosition(D3DVECTOR{0, 5, 0});
  EXPECT_TRUE(o.UpdateShadowVolumes());
  ASSERT_EQ(o.ShadowVolumes.size(), 2u);
  EXPECT_TRUE(o.ShadowVolumes[0]->Active);
  EXPECT_FALSE(o.ShadowVolumes[1]->Active);
  EXPECT_FALSE(o.Changed);
  TD3DShadowVolume* const lit = o.ShadowVolumes[0];
  const int32_t litVertices = lit->VertexCount;

  // Out of range: the light's sphere misses the world box; with every light out, no volumes.
  const float range = engine_->Lights[0]->Light.Range;
  engine_->Lights[0]->Light.Range = 1;
  EXPECT_TRUE(o.UpdateShadowVolumes());
  EXPECT_TRUE(o.ShadowVolumes.empty());
  // In range again: the volumes come back (those kept meanwhile) and build as before.
  engine_->Lights[0]->Light.Range = range;
  EXPECT_TRUE(o.UpdateShadowVolumes());
  ASSERT_EQ(o.ShadowVolumes.size(), 2u);
  const bool reused = o.ShadowVolumes[0] == lit || o.ShadowVolumes[1] == lit;
  EXPECT_TRUE(reused);
  EXPECT_TRUE(o.ShadowVolumes[0]->Active);
  EXPECT_FALSE(o.ShadowVolumes[1]->Active);
  EXPECT_EQ(o.ShadowVolumes[0]->VertexCount, litVertices);

  // The light table wins over the light objects when it has entries.
  TLightSource s{};
  s.Position = D3DVECTOR{0, 3, 0};
  s.Radius = 100;
  s.Type = D3DLIGHT_POINT;
  s.On = 1;
  engine_->LightSources.assign(3, s);
  EXPECT_TRUE(o.UpdateShadowVolumes());
  EXPECT_EQ(o.ShadowVolumes.size(), 3u);
}

TEST_F(RenderObjectTest, BoundsBoxComesGoesAndFollows) {
  auto* o = new Probe;
  o->ShowBounds(true);
  ASSERT_EQ(o->BoundsBox, 0);
  TSObjCube* box = engine_->Boxes[0];
  EXPECT_TRUE(box->Wireframe);
  EXPECT_FALSE(box->CastShadow);
  EXPECT_EQ(box->Colour, 0xFFFFFF00u);
  ExpectVec(box->Scale, 2, 2, 2);
  o->SetPosition(D3DVECTOR{5, 0, 0});  // the box follows the world box
  ExpectVec(box->Position, 5, 0, 0);
  o->ShowBounds(true);  // already shown: the same box
  EXPECT_EQ(CountEntries(engine_->Boxes), 1);
  o->ShowBounds(false);
  EXPECT_EQ(o->BoundsBox, -1);
  EXPECT_EQ(CountEntries(engine_->Boxes), 0);
  o->ShowBounds(true);
  EXPECT_EQ(o->BoundsBox, 0);
  EXPECT_EQ(CountEntries(engine_->Boxes), 1);
  // Deleting the object takes its box with it.
  delete o;
  EXPECT_EQ(CountEntries(engine_->Boxes), 0);
}

}  // namespace
}  // namespace korvane::engine
