// The older build's MD2 instance on the null device: the play modes over updates with the
// engine's frame time, the render offset, the highlight material, picking by box and by
// triangles, instances of missing or broken models, the creator, and the frame mesh that many
// walking instances share without allocating per frame.
#include "tests/d3d8/md2_fixture.h"

namespace korvane::d3d8 {
namespace {

using MD2ObjectTest = OlderMD2Test;

// Each case sets a range, then compares every update with a written list. In mode 3 the range 0 to
// 39 is first cut to 19, the last of 20 frames; after 18 the next step reaches the end, so the
// frame becomes 0, the end is reported and the mode falls back to 1. In mode 5 the steps 20, 15,
// 10, 5 pass the start at 10 unhindered, and the wrap to 20 comes only at 0.
TEST_F(MD2ObjectTest, PlayModesOverUpdates) {
  struct Case {
    const char* what;
    int frames;
    uint8_t mode;
    float start, end, step;  // step: frames per update (frame time 0.2 s × speed)
    // After SetAnimation: the mode, the range and the current frame.
    uint8_t setMode;
    float setStart, setEnd, setCurrent;
    std::vector<float> currents;  // after each update
    std::string finished;         // per update: 'F' finished, '-' reported, ' ' not reported
    uint8_t endMode;
  } cases[] = {
      {"mode 0 is 1 and the range shrinks to the end", 10, 0, 5, 2, 1, 1, 2, 2, 2, {2, 2}, "  ", 1},
      {"mode 3 runs once and stops at 0", 20, 3, 0, 39, 1, 3, 0, 19, 0,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0},
       "------------------F  ", 1},
      {"mode 2 holds the end and says so every time", 5, 2, 0, 4, 2, 2, 0, 4, 0, {2, 4, 4, 4},
       "-FFF", 2},
      {"mode 5 runs back to 0, not the start, then from the end", 30, 5, 10, 20, 5, 5, 10, 20, 20,
       {15, 10, 5, 20, 15}, "---F-", 5},
      {"mode 6 runs back to the start and stops at 0", 10, 6, 2, 5, 1, 6, 2, 5, 5, {4, 3, 0, 0},
       "--F ", 1},
      {"mode 4 keeps the frame", 10, 4, 2, 6, 1, 4, 2, 6, 2, {2, 2}, "--", 4},
      {"mode 7 loops to the start", 10, 7, 2, 5, 1, 7, 2, 5, 2, {3, 4, 2, 3}, "--F-", 7},
      {"mode 8 turns at both ends", 10, 8, 2, 5, 1, 8, 2, 5, 2, {3, 4, 4, 3, 3, 4}, "--F-F-", 8},
      {"mode 9 keeps the frame", 10, 9, 2, 5, 1, 9, 2, 5, 2, {2, 2}, "--", 9},
  };
  TEngine& e = *engine_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "m" + std::to_string(c.frames) + ".md2";
    // The file is named after its frame count, so cases of equal length write the same bytes and
    // share one loaded model.
    WriteData(name, MD2Bytes(MovingTriangle(c.frames)));
    // Built directly and not through the engine's creator, so it has no place in the instance list
    // and moves only when the test calls Update.
    TD3DMD2File object(e, -1, e.CreateMD2File(name), 1.0f);
    std::string reported;
    // The callback must see the frame already stored in the object, including after a wrap or a
    // stop.
    object.OnAnimation = [&](bool finished, float frame) {
      reported += finished ? 'F' : '-';
      EXPECT_EQ(frame, object.CurrentFrame);
    };
    // Frames per update are speed × frame time, so the factor 5 cancels the 0.2 s: a step of 2
    // gives speed 10, and 10 × 0.2 = 2.
    object.SetSpeed(c.step * 5);
    object.SetAnimation(c.mode, c.start, c.end);
    EXPECT_EQ(object.PlayMode, c.setMode);
    EXPECT_EQ(object.StartFrame, c.setStart);
    EXPECT_EQ(object.EndFrame, c.setEnd);
    EXPECT_EQ(object.CurrentFrame, c.setCurrent);
    e.FrameTime = 0.2;
    std::string seen;
    for (std::size_t i = 0; i < c.currents.size(); ++i) {
      // The length before the update tells an update that made no report (a space) from one that
      // reported an unfinished animation (a dash).
      const std::size_t before = reported.size();
      object.Update();
      EXPECT_NEAR(object.CurrentFrame, c.currents[i], 1e-4) << "update " << i;
      seen += reported.size() > before ? reported.back() : ' ';
    }
    EXPECT_EQ(seen, c.finished);
    EXPECT_EQ(object.PlayMode, c.endMode);
  }
}

TEST_F(MD2ObjectTest, ARenderOffsetDoesNotMoveTheInstanceAndTheHighlightIsRed) {
  TEngine& e = *engine_;
  WriteData("plates.md2", MD2Bytes(TwoPlates()));
  TD3DMD2File& o = *e.MD2Objects[std::size_t(
      e.CreateMD2Object("plates.md2", "", {1, 2, 3}, {0, 0, 0}, 2.0f))];
  // The offset is used up by the matrix update: it is back at zero afterwards, and the world
  // matrix still holds the position's x of 1.
  o.RenderOffset = {5, 0, 0};
  o.UpdateWorldMatrix();
  EXPECT_EQ(o.World._41, 1.0f);
  EXPECT_EQ(o.RenderOffset.x, 0.0f);
  EXPECT_EQ(o.WorldMin.x, 1.0f);
  EXPECT_EQ(o.WorldMax.y, 10.0f);  // 2 + 4 × 2
  D3DXVECTOR3 size;
  o.GetSize(size);
  // The size is the scaled one: 4 × 2 = 8.
  EXPECT_EQ(size.z, 8.0f);
  o.SetHighlight(true);
  EXPECT_EQ(o.Material.Diffuse.r, 255.0f);
  EXPECT_EQ(o.Material.Emissive.g, 200.0f);
  o.SetHighlight(false);
  EXPECT_EQ(o.Material.Diffuse.r, 1.0f);
  EXPECT_EQ(o.Material.Emissive.r, 0.0f);
}

// A start outside the box is answered by the box alone unless exact is asked for; a start inside
// it goes to the triangles either way. At (3.5, 3.5) the sum 7 lies beyond the plates' edge at x +
// y = 4, so the box is hit there but no triangle is.
TEST_F(MD2ObjectTest, PickingTestsTheBoxFromOutsideAndTheTrianglesFromInside) {
  TEngine& e = *engine_;
  WriteData("plates.md2", MD2Bytes(TwoPlates()));
  TD3DMD2File& o = *e.MD2Objects[std::size_t(
      e.CreateMD2Object("plates.md2", "", {0, 0, 0}, {0, 0, 0}, 1.0f))];
  struct Case {
    const char* what;
    D3DXVECTOR3 start, end;
    bool exact, hit;
    float distance;
  } cases[] = {
      {"outside, over an empty corner: the box", {3.5f, 3.5f, -10}, {3.5f, 3.5f, 10}, false, true,
       10},
      {"outside, exact: the triangles", {3.5f, 3.5f, -10}, {3.5f, 3.5f, 10}, true, false, -1},
      {"outside, exact, over a plate", {1, 1, -10}, {1, 1, 10}, true, true, 10},
      {"inside, over an empty corner", {3.5f, 3.5f, 2}, {3.5f, 3.5f, 10}, false, false, -1},
      {"inside, over a plate", {1, 1, 2}, {1, 1, 10}, false, true, 2},
      {"outside, missing the box", {8, 8, -10}, {8, 8, 10}, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The distance starts at 0, so the expected -1 on a miss proves that Intersect writes it even
    // when it returns false.
    float u = 0, v = 0, distance = 0;
    D3DXVECTOR3 local, world;
    EXPECT_EQ(o.Intersect(c.start, c.end, u, v, distance, local, world, c.exact), c.hit);
    EXPECT_NEAR(distance, c.distance, 1e-4);
    if (c.hit) {
      // The rays run along +z, so the hit's z is the start plus the distance: -10 + 10 = 0 on the
      // near plate, 2 + 2 = 4 on the far one.
      EXPECT_NEAR(world.z, c.start.z + c.distance, 1e-4);
    }
  }
  // Through the engine's ray cast, under the MD2 bit.
  TArrCollisionInfo hits;
  D3DXVECTOR3 point, data;
  // The mask holds one bit per object kind. The same ray is cast again below with the instance
  // hidden and must then find nothing.
  EXPECT_TRUE(e.RayCast(1u << KindMD2Object, {1, 1, -10}, {1, 1, 10}, hits, point, data, 100, 0,
                        -1, 18));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, KindMD2Object);
  o.SetVisible(false);
  EXPECT_FALSE(e.RayCast(1u << KindMD2Object, {1, 1, -10}, {1, 1, 10}, hits, point, data, 100,
                         0, -1, 18));
}

TEST_F(MD2ObjectTest, InstancesOfNoModelOrABrokenModelDrawNothingAndAreNeverHit) {
  TEngine& e = *engine_;
  MD2Spec broken = TwoPlates();
  // A vertex index of 2048 makes the loader refuse the whole file, which leaves an empty model in
  // the list.
  broken.commands[0].vertices[0].VertexIndex = 2048;
  WriteData("broken.md2", MD2Bytes(broken));
  const int32_t slot = e.CreateMD2Object("broken.md2", "no-skin.bmp", {0, 0, 0}, {0, 0, 0}, 1);
  ASSERT_GE(slot, 0) << "the model keeps its slot, empty";
  TD3DMD2File& brokenOne = *e.MD2Objects[std::size_t(slot)];
  // Two more ways to have no model: index -1, and index 42 in a list that holds a single entry.
  TD3DMD2File none(e, 7, -1, 1.0f);
  TD3DMD2File outside(e, -1, 42, 1.0f);
  for (TD3DMD2File* o : {&brokenOne, &none, &outside}) {
    o->SetAnimation(3, 0, 10);
    d3d9::NullLog().Clear();
    e.Device->BeginScene();
    o->Render();
    e.Device->EndScene();
    EXPECT_EQ(d3d9::NullLog().Count("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(o->CurrentFrameMesh(), nullptr);
    float u, v, distance;
    D3DXVECTOR3 local, world;
    for (const bool exact : {true, false}) {
      // The first ray starts outside the place where the plates' box would be and the second
      // inside it, so both the box path and the triangle path meet the empty model.
      EXPECT_FALSE(
          o->Intersect({0.5f, 0.5f, -10}, {0.5f, 0.5f, 10}, u, v, distance, local, world, exact));
      EXPECT_FALSE(
          o->Intersect({0.5f, 0.5f, 1}, {0.5f, 0.5f, 10}, u, v, distance, local, world, exact));
    }
  }
  // A skin outside the texture list draws untextured.
  WriteData("plates.md2", MD2Bytes(TwoPlates()));
  // The model is good and only the texture index 99 has no entry, so the draw must still happen,
  // with a null texture set.
  TD3DMD2File skinless(e, 99, e.CreateMD2File("plates.md2"), 1.0f);
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  skinless.Render();
  e.Device->EndScene();
  EXPECT_EQ(d3d9::NullLog().Count("DrawIndexedPrimitive"), 1u);
  EXPECT_EQ(d3d9::NullLog().FindLast("SetTexture")->object, nullptr);
}

TEST_F(MD2ObjectTest, TheCreatorPlacesTheInstanceAndDeletionFreesIt) {
  TEngine& e = *engine_;
  // Static, so that the callback can reach it without a capture; cleared first because it outlives
  // a single run of the test.
  static std::vector<std::string> progress;
  progress.clear();
  e.OnProgress = [](const std::string& t) { progress.push_back(t); };
  WriteData("plates.md2", MD2Bytes(TwoPlates()));
  // A half turn about y shows in the matrix as cos π = -1 in _11. The missing skin does not stop
  // the creation.
  const int32_t a = e.CreateMD2Object("plates.md2", "skin.bmp", {1, 0, 0}, {0, 3.14159265f, 0}, 1);
  const int32_t b = e.CreateMD2Object("PLATES.md2", "skin.bmp", {2, 0, 0}, {0, 0, 0}, 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(e.MD2Files.size(), 1u) << "one model, found by name";
  EXPECT_EQ(e.MD2Objects[1]->GetModel(), 0);
  EXPECT_EQ(e.MD2Objects[0]->Texture, -1) << "a missing skin";
  EXPECT_NEAR(e.MD2Objects[0]->World._11, -1.0f, 1e-5) << "turned half round";
  EXPECT_EQ(e.MD2Objects[1]->World._41, 2.0f);
  // The second instance brings no model lines, because its model is found by name with case
  // ignored. Its own lines keep the spelling it was asked for with.
  const std::vector<std::string> want = {"Create MD2File plates.md2", "Ok MD2File plates.md2",
                                         "Create MD2Object plates.md2", "Ok MD2Object plates.md2",
                                         "Create MD2Object PLATES.md2", "Ok MD2Object PLATES.md2"};
  std::vector<std::string> md2;
  // Messages about other things, such as the skin, are left out so that the comparison covers the
  // MD2 lines alone.
  for (const std::string& t : progress)
    if (t.find("MD2") != std::string::npos) md2.push_back(t);
  EXPECT_EQ(md2, want);
  EXPECT_TRUE(e.DeleteObject(KindMD2Object, 0));
  // Deletion empties the slot without shrinking the list, so the other instance keeps its index,
  // and the next creation takes slot 0 again.
  EXPECT_EQ(e.MD2Objects[0], nullptr);
  EXPECT_EQ(e.CreateMD2Object("plates.md2", "", {0, 0, 0}, {0, 0, 0}, 1), 0);
}

TEST_F(MD2ObjectTest, WalkingInstancesSharingAModelAllocateNoMeshAfterTheFirstFrame) {
  TEngine& e = *engine_;
  WriteData("walk.md2", MD2Bytes(MovingTriangle(10)));
  for (int i = 0; i < 8; ++i) {
    TD3DMD2File& o = *e.MD2Objects[std::size_t(
        e.CreateMD2Object("walk.md2", "", {float(i), 0, 0}, {0, 0, 0}, 1))];
    o.SetAnimation(7, 0, 9);
    // Speeds from 5 to 12 make the instances drift apart, so the shared model is asked for
    // different frames within one scene.
    o.SetSpeed(5.0f + float(i));
  }
  e.FrameTime = 0.03;
  for (int frame = 0; frame < 100; ++frame) {
    // The log is cleared after the first frame, in which the buffers are made. The totals below
    // therefore cover 99 frames of 8 instances, 792 draws.
    if (frame == 1) d3d9::NullLog().Clear();
    e.Device->BeginScene();
    e.RenderScene(0);
    e.Device->EndScene();
    // The shadow pass asks each instance for its frame's mesh.
    for (TD3DMD2File* o : e.MD2Objects) ASSERT_NE(o->CurrentFrameMesh(), nullptr);
    if (frame == 0) {
      // Shows that buffer creation does appear in the log, without which the zero counts below
      // would prove nothing.
      EXPECT_GT(d3d9::NullLog().Count("CreateVertexBuffer"), 0u);
    }
  }
  EXPECT_EQ(d3d9::NullLog().Count("CreateVertexBuffer"), 0u);
  EXPECT_EQ(d3d9::NullLog().Count("CreateIndexBuffer"), 0u);
  EXPECT_EQ(d3d9::NullLog().Count("DrawIndexedPrimitive"), 99u * 8u);
  EXPECT_NE(e.MD2Objects[0]->CurrentFrame, e.MD2Objects[7]->CurrentFrame) << "they walk";
  // Each frame mesh holds its own instance's frame, not the last one drawn.
  const auto firstX = [](ID3DXMesh* mesh) {
    // Reads one vertex and unlocks before returning. If both locks failed, both results would be
    // -1 and the inequality below would fail, so a failed read cannot pass unnoticed.
    BYTE* data = nullptr;
    if (d3d8::FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return -1.0f;
    const float x = reinterpret_cast<const TVertexNormalTex*>(data)->X;
    mesh->UnlockVertexBuffer();
    return x;
  };
  EXPECT_NE(firstX(e.MD2Objects[0]->CurrentFrameMesh()),
            firstX(e.MD2Objects[7]->CurrentFrameMesh()));
}

}  // namespace
}  // namespace korvane::d3d8
