// Animated MD2 instances: the play modes step by step with an injected frame time, animation
// only after a draw, box-first ray tests over the animated triangles, model references, an
// instance of a missing model, and the factories' places in the engine's walks.
#include <functional>

#include "tests/scene/md2_fixture.h"
#include "tests/scene/xmodel_fixture.h"

#include "engine/collision.h"
#include "scene/md2_object.h"

namespace korvane::engine::testing {
namespace {

// 40 frames of a tetrahedron (0,0,0) (10,0,0) (0,10,0) (0,0,10) moved f along x in frame f.
MD2Spec Tetrahedron(int frames = 40) {
  MD2Spec s;
  for (int f = 0; f < frames; ++f) {
    const uint8_t x = uint8_t(f);
    s.frames.push_back({{x, 0, 0}, {uint8_t(x + 10), 0, 0}, {x, 10, 0}, {x, 0, 10}});
  }
  s.commands = {Strip({0, 2, 1}), Strip({0, 1, 3}), Strip({0, 3, 2}), Strip({1, 2, 3}), MD2Command{}};
  return s;
}

class MD2ObjectTest : public XModelTest {
 protected:
  void SetUp() override {
    XModelTest::SetUp();
    Start();
    Write("Data/tetra.md2", AsText(MD2Bytes(Tetrahedron())));
    WriteTexture("skin.bmp");
  }
  TD3DMD2* Create(const std::string& model = "tetra.md2", const D3DVECTOR& at = kZero) {
    const int32_t i = engine_->CreateMD2Object(model, "skin.bmp", at, kZero, 1.0f, 0);
    EXPECT_GE(i, 0);
    return i < 0 ? nullptr : engine_->MD2Objects[std::size_t(i)];
  }
};

// One row: an animation, a frame time and what the steps must show.
struct Step {
  float frame;
  bool reported;  // Finished
  uint8_t mode;
  uint8_t state;
};

struct AnimationCase {
  const char* what;
  uint8_t mode;
  int32_t repeats;
  float start, end;
  std::vector<Step> steps;
};

TEST_F(MD2ObjectTest, PlayModesStepByTheFrameTime) {
  TD3DMD2* o = Create();
  engine_->AvgFrameTime = 0.2;  // one frame per step at 5 frames a second
  const AnimationCase cases[] = {
      {"forward once, stopping at frame 0", 3, 0, 13, 15,
       {{14, false, 3, 3}, {15, false, 3, 3}, {0, true, 1, 1}}},
      {"forward three times", 3, 2, 14, 15,
       {{15, false, 3, 3}, {14, true, 3, 3}, {15, false, 3, 3}, {14, true, 3, 3},
        {15, false, 3, 3}, {0, true, 1, 1}}},
      {"forward, holding the end", 2, 0, 14, 15,
       {{15, false, 2, 3}, {15, true, 2, 2}, {15, true, 2, 2}}},
      {"backward once", 6, 0, 12, 13, {{12, false, 6, 3}, {0, true, 1, 1}}},
      // Down to frame 0, not the range start, then from the end again.
      {"backward, endlessly", 5, 0, 1, 2,
       {{1, false, 5, 3}, {0, false, 5, 3}, {2, true, 5, 2}, {1, false, 5, 3}}},
      {"ping-pong", 8, -1, 0, 2,
       {{1, false, 8, 5}, {2, false, 8, 5}, {1, true, 8, 4}, {0, false, 8, 4}, {1, true, 8, 5},
        {2, false, 8, 5}}},
      {"ping-pong without repeats stops at the return", 8, 0, 0, 1,
       {{1, false, 8, 5}, {0, true, 8, 4}, {1, true, 1, 5}, {1, false, 1, 5}}},
      {"ping-pong once", 4, 0, 0, 1, {{1, false, 4, 5}, {0, true, 4, 4}, {0, true, 1, 1}}},
      {"a range the wrong way round is one frame", 3, 0, 20, 10,
       {{0, true, 1, 1}}},
  };
  for (const AnimationCase& c : cases) {
    SCOPED_TRACE(c.what);
    int reports = 0;
    bool finished = false;
    o->OnAnimation = [&](bool f, float) {
      ++reports;
      finished = f;
    };
    o->SetAnimation(c.mode, c.repeats, c.start, c.end, 5.0f);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const int before = reports;
      o->Update();
      const Step& s = c.steps[i];
      EXPECT_NEAR(o->Frame, s.frame, 1e-4);
      EXPECT_EQ(o->PlayMode, s.mode);
      EXPECT_EQ(o->PlayState, s.state);
      if (o->PlayMode != 1 || s.reported) {
        EXPECT_EQ(reports, before + 1);
        EXPECT_EQ(finished, s.reported);
      }
    }
  }
  EXPECT_EQ(o->StartFrame, 10);  // the last case's range
  EXPECT_EQ(o->EndFrame, 10);
}

TEST_F(MD2ObjectTest, ModeZeroStopsOnTheClampedRangeAndKeepsTheSpeed) {
  TD3DMD2* o = Create();
  o->SetSpeed(7);
  int reports = 0;
  o->OnAnimation = [&](bool, float) { ++reports; };
  o->SetAnimation(0, -1, 3, 200, 0);
  EXPECT_EQ(o->PlayMode, 1);
  EXPECT_EQ(o->StartFrame, 3);
  EXPECT_EQ(o->EndFrame, 39);
  EXPECT_EQ(o->Speed, 7);
  EXPECT_EQ(o->Frame, 3);
  EXPECT_EQ(o->PlayState, 3);
  engine_->AvgFrameTime = 0.2;
  o->Update();
  EXPECT_EQ(o->Frame, 3);
  EXPECT_EQ(reports, 0);
}

TEST_F(MD2ObjectTest, ALoopBlendsItsLastFrameIntoTheFirstAndWraps) {
  TD3DMD2* o = Create();
  engine_->AvgFrameTime = 0.1;  // half a frame per step
  bool finished = true;
  o->OnAnimation = [&](bool f, float) { finished = f; };
  o->SetAnimation(7, -1, 10, 15, 5.0f);
  o->Frame = 15.2f;
  o->Update();
  EXPECT_NEAR(o->Frame, 15.7f, 1e-4);
  EXPECT_EQ(o->BlendFrom, 15);
  EXPECT_EQ(o->BlendTo, 10);
  EXPECT_FALSE(finished);
  o->Update();
  EXPECT_NEAR(o->Frame, 10.2f, 1e-4);
  EXPECT_EQ(o->PlayState, 0);
  EXPECT_EQ(o->BlendFrom, -1);
  EXPECT_TRUE(finished);
  // A hitch of several cycles lands inside the clip, never on the next clip's frames.
  engine_->AvgFrameTime = 2.62;  // 13.1 frames from 10.2: two whole cycles and 1.3
  o->Update();
  EXPECT_NEAR(o->Frame, 11.3f, 1e-3);
  // The draw between 15 and 16 shows frame 15 blended into frame 10.
  TQuakeModel* m = o->ModelObject();
  m->BuildMesh(15, 10, 15.5f);
  void* data = nullptr;
  ASSERT_EQ(m->Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  EXPECT_FLOAT_EQ(static_cast<const TModelVertex*>(data)[2].X, 12.5f);  // 15 and 10 halfway
  m->Mesh->UnlockVertexBuffer();
}

TEST_F(MD2ObjectTest, OnlyADrawnInstanceAnimates) {
  TD3DMD2* o = Create();
  o->SetAnimation(7, -1, 0, 39, 5.0f);
  engine_->AvgFrameTime = 0.2;
  engine_->ShadowsOn = true;  // the shadow's copy of each frame's geometry is made
  BeginScene();
  o->Visible = false;
  EXPECT_EQ(o->Draw(), 0);
  EXPECT_EQ(o->Frame, 0);
  o->Visible = true;
  EXPECT_EQ(o->Draw(), 4);
  EXPECT_EQ(o->Frame, 1);
  engine_->PassFlags = 1;  // the same frame drawn again
  o->Draw();
  EXPECT_EQ(o->Frame, 1);
  engine_->PassFlags = 0;
  ASSERT_NE(o->InstanceMesh, nullptr);  // the geometry of the last draw
  EXPECT_EQ(o->InstanceMesh->GetNumFaces(), 4u);
  // The next frame's geometry lands in the same mesh.
  auto vertexBytes = [](ID3DXMesh* mesh) {
    void* bits = nullptr;
    EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &bits), D3D_OK);
    const auto* p = static_cast<const uint8_t*>(bits);
    std::vector<uint8_t> out(p, p + std::size_t(mesh->GetNumVertices()) * mesh->GetNumBytesPerVertex());
    mesh->UnlockVertexBuffer();
    return out;
  };
  ID3DXMesh* kept = o->InstanceMesh;
  const std::vector<uint8_t> before = vertexBytes(kept);
  o->Draw();  // frame 1 again, then frame 2
  o->Draw();
  EXPECT_EQ(o->Frame, 3);
  ASSERT_EQ(o->InstanceMesh, kept);
  EXPECT_EQ(vertexBytes(kept), vertexBytes(o->ModelObject()->ShadowMesh));
  EXPECT_NE(vertexBytes(kept), before);
  // Without shadows nothing reads that copy, and it is not made.
  engine_->ShadowsOn = false;
  TD3DMD2* unshadowed = Create();
  EXPECT_EQ(unshadowed->Draw(), 4);
  EXPECT_EQ(unshadowed->InstanceMesh, nullptr);
}

TEST_F(MD2ObjectTest, RaysTestTheBoxFromOutsideAndTheAnimatedTrianglesFromInside) {
  TD3DMD2* o = Create("tetra.md2", D3DVECTOR{100, 0, 0});
  EXPECT_FLOAT_EQ(o->LocalBox.MaxX, 10);  // frame 0's box
  D3DXVECTOR3 hit;
  float d = 0, u = 0, v = 0;
  // Through the box's corner beside the tetrahedron: the box answers unless Exact.
  EXPECT_TRUE(o->Intersect(D3DVECTOR{109, 9, -5}, D3DVECTOR{109, 9, 20}, false, hit, d, u, v));
  EXPECT_NEAR(d, 5, 1e-4);
  EXPECT_FALSE(o->Intersect(D3DVECTOR{109, 9, -5}, D3DVECTOR{109, 9, 20}, true, hit, d, u, v));
  EXPECT_EQ(d, -1);
  // From inside, the slanted face x + y + z = 10 of the frame shown.
  EXPECT_TRUE(o->Intersect(D3DVECTOR{101, 1, 1}, D3DVECTOR{120, 1, 1}, false, hit, d, u, v));
  EXPECT_NEAR(d, 7, 1e-4);
  EXPECT_NEAR(hit.x, 108, 1e-4);
  o->Frame = 5;  // the back face has moved to x = 5, in front of the start
  EXPECT_TRUE(o->Intersect(D3DVECTOR{101, 1, 1}, D3DVECTOR{120, 1, 1}, false, hit, d, u, v));
  EXPECT_NEAR(d, 4, 1e-4);
  o->Pickable = false;
  EXPECT_FALSE(o->Intersect(D3DVECTOR{101, 1, 1}, D3DVECTOR{120, 1, 1}, false, hit, d, u, v));
}

// The triangles a ray test keeps between frames are the model's at the instance's present frame
// after every change (whole frame, blend, blending off, the model read anew, a frame rebuilt),
// and every ray meets the same as when each test builds them afresh and skips no triangle.
TEST_F(MD2ObjectTest, KeptPickTrianglesFollowTheFrameTheBlendAndTheModel) {
  TD3DMD2* o = Create("tetra.md2", D3DVECTOR{100, 0, 0});
  TQuakeModel& model = *o->ModelObject();
  struct Pick {
    bool met;
    float d, u, v;
    D3DXVECTOR3 hit;
  };
  const auto pick = [&](const D3DVECTOR& from, const D3DVECTOR& to, bool exact) {
    Pick p{false, 0, 0, 0, {}};
    p.met = o->Intersect(from, to, exact, p.hit, p.d, p.u, p.v);
    return p;
  };
  const auto expectCurrent = [&](const char* what) {
    SCOPED_TRACE(what);
    TTriangleArray fresh;
    model.GetTriangles(fresh, o->Frame);
    const TTriangleArray& kept = o->PickTriangles(model).Triangles;
    ASSERT_EQ(kept.size(), fresh.size());
    for (std::size_t t = 0; t < kept.size(); ++t)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(kept[t].Corners[c].x, fresh[t].Corners[c].x) << t;
        EXPECT_EQ(kept[t].Corners[c].y, fresh[t].Corners[c].y) << t;
        EXPECT_EQ(kept[t].Corners[c].z, fresh[t].Corners[c].z) << t;
      }
    // Rays along z and along x over the box and beside it, from outside and from inside.
    for (float a = -2; a <= 30; a += 1.5f)
      for (float b = -2; b <= 14; b += 1.5f)
        for (bool exact : {true, false})
          for (const auto& ray : {std::pair<D3DVECTOR, D3DVECTOR>{{100 + a, b, -5}, {100 + a, b, 20}},
                                  std::pair<D3DVECTOR, D3DVECTOR>{{101, b, a / 3}, {140, b, a / 3}},
                                  std::pair<D3DVECTOR, D3DVECTOR>{{100 + a, 20, b}, {100 + a, -20, b}}}) {
            const Pick spared = pick(ray.first, ray.second, exact);
            ExhaustiveRayTests = true;
            const Pick full = pick(ray.first, ray.second, exact);
            ExhaustiveRayTests = false;
            ASSERT_EQ(spared.met, full.met) << a << ", " << b;
            if (!full.met) continue;
            EXPECT_EQ(spared.d, full.d);
            EXPECT_EQ(spared.u, full.u);
            EXPECT_EQ(spared.v, full.v);
            EXPECT_EQ(spared.hit, full.hit);
          }
  };
  expectCurrent("frame 0");
  o->Frame = 5;
  expectCurrent("frame 5");
  o->Frame = 5.5f;
  expectCurrent("between frames 5 and 6");
  model.Interpolate = false;
  expectCurrent("blending off");
  model.Interpolate = true;
  expectCurrent("blending on");
  MD2Spec wide = Tetrahedron();
  for (auto& frame : wide.frames)
    for (MD2Point& corner : frame) corner.y = uint8_t(corner.y * 2);
  const std::vector<uint8_t> bytes = MD2Bytes(wide);
  std::string error;
  ASSERT_TRUE(model.ParseMD2(bytes.data(), bytes.size(), error)) << error;
  expectCurrent("the model read anew, twice as high");
  model.Frames[5].Vertices[0].Y = 3;
  model.BuildFrameTriangles(5);
  o->Frame = 5;
  expectCurrent("frame 5 rebuilt");
  model.Destroy();
  EXPECT_TRUE(o->PickTriangles(model).Triangles.empty()) << "a freed model's triangles are gone";
}

TEST_F(MD2ObjectTest, PickingKeepsAHitExactlyAtTheRayLimit) {
  TD3DMD2* o = Create("tetra.md2", D3DVECTOR{100, 0, 0});
  Create("missing.md2", D3DVECTOR{109, 9, 2});  // an instance without triangles is never hit
  const D3DVECTOR start{109, 9, -5}, end{109, 9, 20};
  D3DXVECTOR3 hit, data;
  float d = 0, u = 0, v = 0;
  ASSERT_TRUE(o->Intersect(start, end, false, hit, d, u, v));
  EXPECT_TRUE(engine_->RayCast(0x02, start, end, hit, data, d, false, 0, KindNone));
  ASSERT_EQ(engine_->PickList.size(), 1u);
  EXPECT_EQ(engine_->PickList[0].Kind, KindMD2Object);
  EXPECT_EQ(engine_->PickList[0].Index, o->Tag);
  EXPECT_FALSE(engine_->RayCast(0x02, start, end, hit, data, d - 0.001f, false, 0, KindNone));
  EXPECT_FALSE(engine_->RayCast(0x02, start, end, hit, data, 100, true, 0, KindNone));  // Exact
}

TEST_F(MD2ObjectTest, SetModelMovesTheReferences) {
  Write("Data/other.md2", AsText(MD2Bytes(Tetrahedron(2))));
  TD3DMD2* o = Create();
  const int32_t other = engine_->CreateMD2File("other.md2");
  TQuakeModel* a = o->ModelObject();
  TQuakeModel* b = engine_->MD2Models[std::size_t(other)];
  EXPECT_EQ(a->RefCount, 1);
  o->SetModel(other);
  EXPECT_EQ(o->GetModel(), other);
  EXPECT_EQ(a->RefCount, 0);
  EXPECT_EQ(b->RefCount, 1);
  o->SetModel(7);  // no such model
  EXPECT_EQ(o->GetModel(), other);
  EXPECT_EQ(b->RefCount, 1);
}

TEST_F(MD2ObjectTest, TheLastOfTwoInstancesFreesTheModel) {
  Create();
  Create();
  engine_->BeginObjectLog();
  Create();
  ASSERT_EQ(engine_->LoggedObjects.size(), 1u);
  EXPECT_EQ(engine_->LoggedObjects[0].Kind, KindMD2Object);
  EXPECT_EQ(engine_->CountObjects(KindMD2Object), 3);
  EXPECT_EQ(engine_->CountObjects(KindMD2Model), 1);
  EXPECT_TRUE(engine_->DeleteObject(KindMD2Object, 0));
  EXPECT_TRUE(engine_->DeleteObject(KindMD2Object, 2));
  EXPECT_EQ(engine_->CountObjects(KindMD2Model), 1);
  EXPECT_TRUE(engine_->DeleteObject(KindMD2Object, 1));
  EXPECT_EQ(engine_->CountObjects(KindMD2Model), 0);
  EXPECT_FALSE(engine_->DeleteObject(KindMD2Object, 1));
  EXPECT_FALSE(engine_->DeleteObject(KindMD2Object, 9));
}

TEST_F(MD2ObjectTest, AnInstanceOfAMissingModelDrawsNothingAndIsNeverHit) {
  TD3DMD2* o = Create("missing.md2");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(engine_->CountObjects(KindMD2Model), 1);  // the empty entry stays
  EXPECT_TRUE(o->ModelObject()->Empty());
  EXPECT_FLOAT_EQ(o->LocalBox.MaxY, 0);
  BeginScene();
  EXPECT_EQ(o->Draw(), 0);
  EXPECT_FALSE(o->UpdateShadowVolumes());
  D3DXVECTOR3 hit;
  float d = 0, u = 0, v = 0;
  EXPECT_FALSE(o->Intersect(D3DVECTOR{0, 0, -5}, D3DVECTOR{0, 0, 5}, true, hit, d, u, v));
  o->SetAnimation(3, 0, 0, 5, 5);  // nothing to play
  EXPECT_EQ(o->Frame, 0);
}

TEST_F(MD2ObjectTest, AnUnknownSkinDrawsUntextured) {
  const int32_t i = engine_->CreateMD2Object("tetra.md2", "noskin.bmp", kZero, kZero, 1.0f, 0);
  TD3DMD2* o = engine_->MD2Objects[std::size_t(i)];
  EXPECT_EQ(o->Texture, -1);
  o->Texture = 57;  // names no texture
  BeginScene();
  EXPECT_EQ(o->Draw(), 4);
}

TEST_F(MD2ObjectTest, TheWalksDrawShadowFollowAndStandOnInstances) {
  TD3DMD2* o = Create("tetra.md2", D3DVECTOR{5, 0, 5});
  o->Group = 2;
  BeginScene();
  engine_->DrawnCount = 0;
  engine_->RenderScene(0, 0);
  EXPECT_EQ(engine_->DrawnCount, 4);
  engine_->RenderScene(0, KindBit(KindMD2Object));
  EXPECT_EQ(engine_->DrawnCount, 4);
  // Standing on the slanted face: y = 10 - x - z in the model's space.
  EXPECT_NEAR(engine_->GetGroundHeight(0x02, 0, 6, 6, 0), 8, 1e-3);
  EXPECT_EQ(engine_->GetGroundHeight(0x02, 0, 6, 6, 1 << 2), 0);  // its group left out
  EXPECT_EQ(engine_->GetGroundHeight(0x01, 0, 6, 6, 0), 0);
  // The shadow takes the frame of the last draw and marks the geometry changed.
  o->Changed = false;
  o->UpdateShadowVolumes();
  EXPECT_EQ(o->ShadowFrame, o->Frame);
  // The camera follows it.
  engine_->FollowKind = KindMD2Object;
  engine_->FollowIndex = o->Tag;
  engine_->CameraTarget = D3DXVECTOR3(0, 0, 0);
  engine_->UpdateCameraTarget();
  EXPECT_NEAR(engine_->CameraTarget.x, 10, 1e-3);
  // A device reset keeps it drawing.
  EXPECT_EQ(engine_->InvalidateDeviceObjects(), D3D_OK);
  EXPECT_EQ(engine_->RestoreDeviceObjects(), D3D_OK);
  EXPECT_NE(o->ModelObject()->DrawStates, nullptr);
}

}  // namespace
}  // namespace korvane::engine::testing
