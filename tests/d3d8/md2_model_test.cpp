// The older build's MD2 model on the null device: the frame lists of a loaded model, the frame
// a value shows (the same in the mesh, the triangle copy and the bounds), skipped refills, the
// pack before "Data/", refused files that leave an empty model and one log line, the model list
// with its finder and deletion, and the state blocks through a device reset.
#include <cmath>

#include "tests/d3d8/md2_fixture.h"

namespace korvane::d3d8 {
namespace {

using MD2ModelTest = OlderMD2Test;

// The x of the first corner of the first triangle: 10 × frame for MovingTriangle (the stored
// first corner is the strip's third vertex, (10f, 1, 0)).
float FirstX(const TTriangleArray& t) { return t.empty() ? -1 : t[0].Corners[0].x; }

std::vector<TVertexNormalTex> MeshVertices(ID3DXMesh* mesh) {
  std::vector<TVertexNormalTex> out;
  BYTE* data = nullptr;
  if (!mesh || d3d8::FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
  const auto* v = reinterpret_cast<const TVertexNormalTex*>(data);
  out.assign(v, v + mesh->GetNumVertices());
  mesh->UnlockVertexBuffer();
  return out;
}

TEST_F(MD2ModelTest, ALoadedModelHasAListPerFrameAndTheScratchListAndAnIdentityIndexList) {
  WriteData("one.md2", MD2Bytes(MovingTriangle(1)));
  TEngine& e = *engine_;
  const int32_t file = e.CreateMD2File("one.md2");
  TQuakeModel& m = ModelOf(file);
  EXPECT_TRUE(m.Loaded);
  EXPECT_TRUE(m.Interpolation) << "the engine switches interpolation on";
  EXPECT_EQ(m.Name, "one.md2");
  EXPECT_EQ(m.PrimitiveCount, 2) << "the closing zero counts";
  ASSERT_EQ(m.FrameTriangles.size(), 2u);
  EXPECT_EQ(m.FrameTriangles[1].size(), 1u) << "the scratch list is sized";
  EXPECT_EQ(m.IndexList[2], 2);
  EXPECT_EQ(m.IndexList[65000], 65000);
  // Corner order c, b, a of the even strip triangle, with a unit normal facing that winding.
  const TModelTriangle& t = m.FrameTriangles[0][0];
  EXPECT_EQ(t.V[0].Y, 1.0f);
  EXPECT_EQ(t.V[1].X, 1.0f);
  EXPECT_EQ(t.V[2].X + t.V[2].Y, 0.0f);
  EXPECT_FLOAT_EQ(t.V[0].Normal.z, -1.0f);
  // Frame values 0 up to 1 all show the one frame.
  for (float v : {0.0f, 0.5f, 0.99f}) {
    TTriangleArray tri;
    m.GetFrameTriangles(v, tri);
    ASSERT_EQ(tri.size(), 1u);
    EXPECT_EQ(FirstX(tri), 0.0f) << v;
  }
}

TEST_F(MD2ModelTest, AFrameValueGivesTheFrameTheMeshShows) {
  WriteData("five.md2", MD2Bytes(MovingTriangle(5)));
  TQuakeModel& m = ModelOf(engine_->CreateMD2File("five.md2"));
  struct Case {
    float value, x;
  } cases[] = {{2.0f, 20}, {4.0f, 40}, {2.5f, 25}, {2.005f, 20}, {0.0f, 0}, {4.5f, 40}, {9.0f, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TTriangleArray tri;
    m.GetFrameTriangles(c.value, tri);
    EXPECT_FLOAT_EQ(FirstX(tri), c.x);
    m.BuildFrameMesh(c.value);
    const std::vector<TVertexNormalTex> mesh = MeshVertices(m.Mesh);
    ASSERT_EQ(mesh.size(), 3u);
    EXPECT_FLOAT_EQ(mesh[0].X, c.x) << "the triangle copy is the drawn frame";
  }
  EXPECT_EQ(m.MeshSlot, 4) << "a value past the end shows the last key frame";
  m.BuildFrameMesh(2.5f);
  EXPECT_EQ(m.MeshSlot, 5) << "a blend goes through the scratch list";
}

TEST_F(MD2ModelTest, TheMeshIsRefilledOnlyWhenTheFrameValueMoves) {
  WriteData("five.md2", MD2Bytes(MovingTriangle(5)));
  TQuakeModel& m = ModelOf(engine_->CreateMD2File("five.md2"));
  EXPECT_EQ(m.Mesh, nullptr) << "no mesh before the first draw";
  m.BuildFrameMesh(1.5f);
  ASSERT_NE(m.Mesh, nullptr);
  EXPECT_EQ(m.Mesh->GetFVF(), 0x112u);
  const int32_t fills = m.MeshFills;
  m.BuildFrameMesh(1.5f);
  m.BuildFrameMesh(1.500005f);
  EXPECT_EQ(m.MeshFills, fills);
  m.BuildFrameMesh(1.6f);
  EXPECT_EQ(m.MeshFills, fills + 1);
  // The system-memory copy follows the refills.
  m.CloneMesh();
  ASSERT_NE(m.SystemMesh, nullptr);
  m.BuildFrameMesh(3.0f);
  ID3DXMesh* copy = nullptr;
  ASSERT_TRUE(m.CloneCurrentMesh(copy));
  EXPECT_FLOAT_EQ(MeshVertices(copy)[0].X, 30.0f);
  ID3DXMesh* const first = copy;
  m.BuildFrameMesh(4.0f);
  ASSERT_TRUE(m.CloneCurrentMesh(copy));
  EXPECT_EQ(copy, first) << "a copy of the same size is refilled, not made anew";
  EXPECT_FLOAT_EQ(MeshVertices(copy)[0].X, 40.0f);
  copy->Release();
}

TEST_F(MD2ModelTest, APackEntryIsReadBeforeTheFileInData) {
  WriteData("both.md2", MD2Bytes(MovingTriangle(2)));
  WritePack({{"both.md2", MD2Bytes(MovingTriangle(5))}});
  EXPECT_EQ(ModelOf(engine_->CreateMD2File("both.md2")).FrameCount(), 5);
}

TEST_F(MD2ModelTest, RefusedFilesLeaveAnEmptyNamedModelAndOneLogLine) {
  MD2Spec tooManyFrames = MovingTriangle(1);
  tooManyFrames.frames.resize(513, tooManyFrames.frames[0]);
  std::vector<uint8_t> pastTheEnd = MD2Bytes(MovingTriangle(2));
  pastTheEnd.resize(pastTheEnd.size() - 8);
  MD2Spec badIndex = MovingTriangle(2);
  badIndex.commands[0].vertices[1].VertexIndex = 2048;
  const std::pair<const char*, std::vector<uint8_t>> files[] = {
      {"frames.md2", MD2Bytes(tooManyFrames)},
      {"cut.md2", pastTheEnd},
      {"index.md2", MD2Bytes(badIndex)},
  };
  TEngine::SetLogFileName((home_ / "md2.log").string());
  for (const bool packed : {false, true}) {
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(std::string(name) + (packed ? " from the pack" : " from Data/"));
      if (packed)
        WritePack({{name, bytes}});
      else
        WriteData(name, bytes);
      engine_->StartLog();
      TQuakeModel m(*engine_);
      EXPECT_FALSE(m.LoadFromFile(name));
      EXPECT_FALSE(m.Loaded);
      EXPECT_TRUE(m.Empty());
      EXPECT_EQ(m.Name, name);
      EXPECT_TRUE(m.FrameTriangles.empty());
      m.Render(nullptr, 0.5f, 0);
      EXPECT_EQ(m.Mesh, nullptr);
      std::ifstream log(home_ / "md2.log");
      std::string line;
      int lines = 0;
      while (std::getline(log, line)) ++lines;
      EXPECT_EQ(lines, 1);
      std::filesystem::remove(program_ / "Data" / name);
    }
  }
  TEngine::SetLogFileName("");
}

TEST_F(MD2ModelTest, MissingAndForeignFilesAndTheModelList) {
  TEngine& e = *engine_;
  WriteData("text.md2", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'});
  TQuakeModel missing(e);
  EXPECT_FALSE(missing.LoadFromFile("missing.md2"));
  EXPECT_EQ(missing.Name, "") << "nothing found, no name";
  TQuakeModel foreign(e);
  EXPECT_FALSE(foreign.LoadFromFile("text.md2"));
  EXPECT_EQ(foreign.Name, "text.md2") << "the name is kept whatever the ident";

  // A model that does not load keeps its slot and is found again by name, case ignored.
  const int32_t first = e.CreateMD2File("missing.md2");
  EXPECT_EQ(first, 0);
  EXPECT_EQ(e.CreateMD2File("MISSING.MD2"), first);
  WriteData("five.md2", MD2Bytes(MovingTriangle(5)));
  EXPECT_EQ(e.CreateMD2File("five.md2"), 1);
  EXPECT_TRUE(e.DeleteObject(KindMD2File, 0));
  EXPECT_EQ(e.FindMD2File("missing.md2"), -1);
  EXPECT_EQ(e.CreateMD2File("Five.md2"), 1);
  EXPECT_EQ(e.CreateMD2File("missing.md2"), 0) << "the freed slot is taken again";
}

TEST_F(MD2ModelTest, StateBlocksAreLetGoAndRecordedAgainThroughAReset) {
  WriteData("five.md2", MD2Bytes(MovingTriangle(5)));
  TEngine& e = *engine_;
  TQuakeModel& m = ModelOf(e.CreateMD2File("five.md2"));
  EXPECT_NE(m.DrawStateBlock, 0u);
  EXPECT_NE(m.SaveStateBlock, 0u);
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  m.Render(nullptr, 1.0f, 0);
  e.Device->EndScene();
  EXPECT_EQ(d3d9::NullLog().Count("DrawIndexedPrimitive"), 1u);
  e.InvalidateDeviceObjects();
  EXPECT_EQ(m.DrawStateBlock, 0u);
  EXPECT_EQ(m.SaveStateBlock, 0u);
  ASSERT_EQ(e.ResetDevice(), D3D_OK);
  EXPECT_NE(m.DrawStateBlock, 0u);
  d3d9::NullLog().Clear();
  e.Device->BeginScene();
  m.Render(nullptr, 2.0f, 0.5f);
  e.Device->EndScene();
  EXPECT_EQ(d3d9::NullLog().Count("DrawIndexedPrimitive"), 1u) << "the mesh survives the reset";
}

}  // namespace
}  // namespace korvane::d3d8
