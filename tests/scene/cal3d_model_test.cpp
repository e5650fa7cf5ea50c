// Cal3D models built in code: drawing one fresh mesh per submesh per frame, the animation
// advancing with the frame time, and the engine's list handling.
#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include "engine/object_lists.h"
#include "scene/cal3d_model.h"
#include "tests/scene/scene_fixture.h"

namespace korvane::engine {
namespace {

using d3d9::NullLog;

// A submesh of a unit quad (two triangles) on bone 0 at x offset X; Empty leaves it without
// vertices.
CalCoreSubmesh* quadSubmesh(float X, bool Empty) {
  auto* sub = new CalCoreSubmesh;
  if (Empty) return sub;
  sub->reserve(4, 1, 2, 0);
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    CalCoreSubmesh::Vertex v;
    v.position = CalVector(X + corners[i][0], corners[i][1], 0);
    v.normal = CalVector(0, 0, -1);
    v.vectorInfluence.push_back({0, 1.0f});
    v.collapseId = -1;
    v.faceCollapseCount = 0;
    sub->setVertex(i, v);
    sub->setTextureCoordinate(i, 0, {corners[i][0], corners[i][1]});
  }
  sub->setFace(0, {{0, 1, 2}});
  sub->setFace(1, {{0, 2, 3}});
  sub->setCoreMaterialThreadId(0);
  return sub;
}

// One bone, one material, one animation moving the bone from x 0 to x 1 over one second, and a
// mesh per entry of Meshes (true: a submesh without vertices).
CalCoreModel* buildCore(std::initializer_list<bool> Meshes) {
  auto* core = new CalCoreModel("quad");
  auto* skeleton = new CalCoreSkeleton;
  auto* bone = new CalCoreBone("root");
  bone->setCoreSkeleton(skeleton);
  bone->setParentId(-1);
  bone->setTranslation(CalVector(0, 0, 0));
  bone->setRotation(CalQuaternion());
  bone->setTranslationBoneSpace(CalVector(0, 0, 0));
  bone->setRotationBoneSpace(CalQuaternion());
  skeleton->addCoreBone(bone);
  skeleton->calculateState();
  core->setCoreSkeleton(skeleton);

  auto* material = new CalCoreMaterial;
  material->setAmbientColor(CalCoreMaterial::Color{51, 102, 153, 255});
  material->setDiffuseColor(CalCoreMaterial::Color{255, 0, 0, 255});
  material->setSpecularColor(CalCoreMaterial::Color{0, 0, 255, 255});
  material->setShininess(7.0f);
  const int materialId = core->addCoreMaterial(material);
  core->createCoreMaterialThread(0);
  core->setCoreMaterialId(0, 0, materialId);

  auto* animation = new CalCoreAnimation;
  animation->setDuration(1.0f);
  auto* track = new CalCoreTrack;
  track->create();
  track->setCoreBoneId(0);
  for (float t : {0.0f, 1.0f}) {
    auto* key = new CalCoreKeyframe;
    key->create();
    key->setTime(t);
    key->setTranslation(CalVector(t, 0, 0));
    key->setRotation(CalQuaternion());
    track->addCoreKeyframe(key);
  }
  animation->addCoreTrack(track);
  core->addCoreAnimation(animation);

  float x = 0;
  for (bool empty : Meshes) {
    auto* mesh = new CalCoreMesh;
    mesh->addCoreSubmesh(quadSubmesh(x, empty));
    core->addCoreMesh(mesh);
    x += 2;
  }
  return core;
}

// The x of the first vertex of the first submesh as the runtime skins it now.
float firstVertexX(TCal3DModel& model) {
  CalRenderer* renderer = model.Model->getRenderer();
  EXPECT_TRUE(renderer->beginRendering());
  EXPECT_TRUE(renderer->selectMeshSubmesh(0, 0));
  float vertices[4 * 3] = {};
  renderer->getVertices(vertices);
  renderer->endRendering();
  return vertices[0];
}

class Cal3DTest : public SceneTest {
 protected:
  int32_t addModel(std::initializer_list<bool> Meshes, const std::string& Name = "quad") {
    return engine_->CreateCal3DModel(Name, buildCore(Meshes));
  }
  TD3DCal3D* object(int32_t Index) { return engine_->Cal3DObjects[std::size_t(Index)]; }
};

TEST_F(Cal3DTest, EachFrameCreatesAndDrawsOneMeshPerSubmeshWithTheRenderersColours) {
  const int32_t model = addModel({false, false});
  const int32_t index = engine_->CreateCal3DObject(model, {0, 0, 0}, {0, 0, 0}, 1.0f, 0);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(engine_->Cal3DModels[0]->RefCount, 1);
  BeginScene();
  for (int frame = 1; frame <= 2; ++frame) {
    NullLog().Clear();
    engine_->RenderScene(0, 0);
    EXPECT_EQ(NullLog().Count("CreateVertexBuffer"), 2u) << "frame " << frame;
    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), 2u) << "frame " << frame;
    for (const auto* draw : draws) {
      EXPECT_EQ(draw->draw.fvf, DWORD(0x112));
      EXPECT_EQ(draw->draw.primitiveCount, 2u);
      EXPECT_EQ(draw->draw.vertexCount, 4u);
    }
  }
  D3DMATERIAL9 m{};
  engine_->Device->GetMaterial(&m);
  EXPECT_FLOAT_EQ(m.Ambient.r, 0.2f);
  EXPECT_FLOAT_EQ(m.Ambient.g, 0.4f);
  EXPECT_FLOAT_EQ(m.Ambient.b, 0.6f);
  EXPECT_FLOAT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(m.Specular.b, 1.0f);
  EXPECT_FLOAT_EQ(m.Power, 7.0f);
}

TEST_F(Cal3DTest, TheAnimationAdvancesByTheFrameTimeFromTheSecondDraw) {
  const int32_t model = addModel({false});
  const int32_t index = engine_->CreateCal3DObject(model, {5, 0, 0}, {0, 0, 0}, 1.0f, 0);
  TCal3DModel& m = *engine_->Cal3DModels[std::size_t(model)];
  engine_->FrameTime = 0.25;
  BeginScene();
  object(index)->Draw();
  // The first update after the cycle starts leaves the time at 0.
  EXPECT_FLOAT_EQ(m.Model->getMixer()->getAnimationTime(), 0.0f);
  EXPECT_NEAR(firstVertexX(m), 0.0f, 1e-5f);
  object(index)->Draw();
  EXPECT_FLOAT_EQ(m.Model->getMixer()->getAnimationTime(), 0.25f);
  EXPECT_NEAR(firstVertexX(m), 0.25f, 1e-5f);
  // The instance's world is on the device for its draw.
  D3DMATRIX world{};
  engine_->Device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_FLOAT_EQ(world.m[3][0], 5.0f);
}

TEST_F(Cal3DTest, ASubmeshWithoutVerticesEndsTheFramesDrawing) {
  struct Case {
    std::initializer_list<bool> meshes;
    std::size_t draws;
  };
  const Case cases[] = {{{true, false}, 0u}, {{false, true, false}, 1u}, {{false, false}, 2u}};
  BeginScene();
  int n = 0;
  for (const Case& c : cases) {
    const int32_t model = addModel(c.meshes, "quad" + std::to_string(n++));
    TD3DCal3D object(model, 0, 0);
    NullLog().Clear();
    EXPECT_EQ(object.Render(), 0);
    EXPECT_EQ(NullLog().Draws().size(), c.draws) << "case " << n;
  }
}

TEST_F(Cal3DTest, AnInvalidModelIndexDrawsNothing) {
  addModel({false});
  engine_->FrameTime = 0.5;
  BeginScene();
  for (int32_t bad : {-1, 1, 7}) {
    TD3DCal3D object(bad, 0, 0);
    NullLog().Clear();
    EXPECT_EQ(object.Render(), 0);
    EXPECT_EQ(NullLog().Size(), 0u) << bad;
    EXPECT_EQ(engine_->CreateCal3DObject(bad, {0, 0, 0}, {0, 0, 0}, 1.0f, 0), -1);
  }
  // Nothing advanced the model's animation.
  EXPECT_FLOAT_EQ(engine_->Cal3DModels[0]->Model->getMixer()->getAnimationTime(), 0.0f);
  // An empty model (no core) draws nothing either.
  const int32_t empty = engine_->CreateCal3DModel("empty", nullptr);
  TD3DCal3D object(empty, 0, 0);
  NullLog().Clear();
  EXPECT_EQ(object.Render(), 0);
  EXPECT_EQ(NullLog().Draws().size(), 0u);
}

TEST_F(Cal3DTest, ModelsAreSharedByNameCountedAndReleased) {
  const int32_t a = addModel({false});
  EXPECT_EQ(addModel({false}), a);  // same name: the first model, the new core freed
  EXPECT_EQ(addModel({false}, "other"), a + 1);
  EXPECT_EQ(engine_->CountObjects(KindCal3DModel), 2);
  EXPECT_TRUE(engine_->ReleaseResource(KindCal3DModel, a + 1));
  EXPECT_EQ(engine_->CountObjects(KindCal3DModel), 1);
  EXPECT_FALSE(engine_->ReleaseResource(KindCal3DModel, a + 1));
  // Files that do not load leave no model and take no slot.
  EXPECT_EQ(engine_->LoadCal3DModel("missing", (home_ / "none.csf").string(),
                                    {(home_ / "none.cmf").string()}, {}),
            -1);
  EXPECT_EQ(engine_->Cal3DModels.size(), 2u);
  // An instance left for clean-up, which frees it before its model.
  EXPECT_EQ(engine_->CreateCal3DObject(a, {0, 0, 0}, {0, 0, 0}, 1.0f, 0), 0);
}

}  // namespace
}  // namespace korvane::engine
