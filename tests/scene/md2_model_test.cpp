// MD2 model files: triangles from strips and fans in their stored order with unnormalised face
// normals, commands read by word count, the blended mesh and its time test, the triangle copy
// matching the drawn frame, the welded shadow mesh, files the loader refuses, and damaged
// copies of the goblin.
#include <fstream>
#include <memory>
#include <iterator>
#include <random>

#include "tests/scene/md2_fixture.h"
#include "tests/scene/xmodel_fixture.h"

#include "engine/mesh_tools.h"
#include "platform/settings/paths.h"

namespace korvane::engine::testing {
namespace {

// Frame f: one triangle (10f, 0, 0), (10f + 1, 0, 0), (10f, 1, 0).
MD2Spec MovingTriangle(int frames) {
  MD2Spec s;
  for (int f = 0; f < frames; ++f)
    s.frames.push_back({{uint8_t(10 * f), 0, 0}, {uint8_t(10 * f + 1), 0, 0}, {uint8_t(10 * f), 1, 0}});
  s.commands = {Strip({0, 1, 2}), MD2Command{}};
  return s;
}

class MD2ModelTest : public XModelTest {
 protected:
  TQuakeModel& Parse(const MD2Spec& spec) {
    const std::vector<uint8_t> bytes = MD2Bytes(spec);
    std::string error;
    EXPECT_TRUE(model_->ParseMD2(bytes.data(), bytes.size(), error)) << error;
    return *model_;
  }
  std::vector<TModelVertex> MeshVertices() {
    std::vector<TModelVertex> out;
    void* data = nullptr;
    if (!model_->Mesh || FAILED(model_->Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data)))
      return out;
    const auto* v = static_cast<const TModelVertex*>(data);
    out.assign(v, v + model_->Mesh->GetNumVertices());
    model_->Mesh->UnlockVertexBuffer();
    return out;
  }
  void SetUp() override {
    XModelTest::SetUp();
    Start();
    model_ = std::make_unique<TQuakeModel>();
  }
  void TearDown() override {
    model_.reset();
    XModelTest::TearDown();
  }
  std::unique_ptr<TQuakeModel> model_;
};

void ExpectVertex(const TModelVertex& v, float x, float y, float z, float nx, float ny, float nz) {
  EXPECT_FLOAT_EQ(v.X, x);
  EXPECT_FLOAT_EQ(v.Y, y);
  EXPECT_FLOAT_EQ(v.Z, z);
  EXPECT_FLOAT_EQ(v.NX, nx);
  EXPECT_FLOAT_EQ(v.NY, ny);
  EXPECT_FLOAT_EQ(v.NZ, nz);
}

TEST_F(MD2ModelTest, StripsAndFansKeepTheirStoredOrderWithUnnormalisedNormals) {
  // P0 (0,0) P1 (2,0) P2 (0,2) P3 (2,2) P4 (0,4), scale 2 so the normals are 4 long.
  MD2Spec s;
  s.scale = 2;
  s.frames = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}}};
  s.commands = {Strip({0, 1, 2, 3, 4}), Strip({0, 1, 2, 3}, true), MD2Command{}};
  TQuakeModel& m = Parse(s);
  ASSERT_EQ(m.TriangleCount(), 5);
  const TModelFrame& t = m.FrameTriangles[0];
  // Strip: (P2, P1, P0), (P2, P3, P1), (P4, P3, P2), all facing -z.
  ExpectVertex(t[0].V[0], 0, 2, 0, 0, 0, -4);
  ExpectVertex(t[0].V[1], 2, 0, 0, 0, 0, -4);
  ExpectVertex(t[0].V[2], 0, 0, 0, 0, 0, -4);
  ExpectVertex(t[1].V[0], 0, 2, 0, 0, 0, -4);
  ExpectVertex(t[1].V[1], 2, 2, 0, 0, 0, -4);
  ExpectVertex(t[1].V[2], 2, 0, 0, 0, 0, -4);
  ExpectVertex(t[2].V[0], 0, 4, 0, 0, 0, -4);
  ExpectVertex(t[2].V[1], 2, 2, 0, 0, 0, -4);
  ExpectVertex(t[2].V[2], 0, 2, 0, 0, 0, -4);
  // Fan: (P2, P1, P0) and (P3, P2, P0), each with minus its face normal.
  ExpectVertex(t[3].V[0], 0, 2, 0, 0, 0, -4);
  ExpectVertex(t[3].V[2], 0, 0, 0, 0, 0, -4);
  ExpectVertex(t[4].V[0], 2, 2, 0, 0, 0, 4);
  ExpectVertex(t[4].V[1], 0, 2, 0, 0, 0, 4);
  ExpectVertex(t[4].V[2], 0, 0, 0, 0, 0, 4);
  // The texture coordinates come with their command vertex.
  EXPECT_FLOAT_EQ(t[2].V[0].U, 4);
}

TEST_F(MD2ModelTest, CommandsAreReadByWordCountAcrossAZeroCount) {
  MD2Spec s;
  s.frames = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
  s.commands = {Strip({0, 1, 2}), MD2Command{}, Strip({1, 3, 2}), MD2Command{}};
  TQuakeModel& m = Parse(s);
  EXPECT_EQ(m.GLCommandCount, 4);
  ASSERT_EQ(m.TriangleCount(), 2);
  ExpectVertex(m.FrameTriangles[0][1].V[0], 0, 1, 0, 0, 0, -1);  // read after the zero
}

TEST_F(MD2ModelTest, BlendsBetweenFramesAndSkipsUnchangedTimes) {
  TQuakeModel& m = Parse(MovingTriangle(3));
  ASSERT_EQ(m.FrameTriangles.size(), 4u);  // three frames and the blend entry
  struct Case {
    float time;
    int32_t current;
    float x;  // of the first corner, P2 of the strip
  } cases[] = {{1.5f, 3, 15}, {2.00005f, 2, 20}, {2.5f, 3, 20}, {0.0f, 0, 0}, {7.0f, 2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    m.BuildMesh(-1, -1, c.time);
    EXPECT_EQ(m.CurrentFrame, c.current);
    const std::vector<TModelVertex> v = MeshVertices();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_FLOAT_EQ(v[0].X, c.x);
    // The triangle copy shows what is drawn.
    TTriangleArray tris;
    m.GetTriangles(tris, c.time);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_FLOAT_EQ(tris[0].Corners[0].x, c.x);
  }
  // Given frames override the ones around the time.
  m.BuildMesh(0, 2, 1.25f);
  EXPECT_FLOAT_EQ(MeshVertices()[0].X, 5);

  m.BuildMesh(-1, -1, 1.000001f);
  const int32_t builds = m.MeshBuilds;
  m.BuildMesh(-1, -1, 1.000001f);
  m.BuildMesh(-1, -1, 1.0f);
  EXPECT_EQ(m.MeshBuilds, builds);
  m.BuildMesh(-1, -1, 1.1f);
  EXPECT_EQ(m.MeshBuilds, builds + 1);
}

TEST_F(MD2ModelTest, ShadowCopiesFollowTheLastBuild) {
  TQuakeModel& m = Parse(MovingTriangle(3));
  ID3DXMesh* copy = nullptr;
  EXPECT_FALSE(m.CloneCurrentMesh(copy));  // nothing built yet
  m.BuildMesh(-1, -1, 2);
  ASSERT_TRUE(m.CloneCurrentMesh(copy));
  void* data = nullptr;
  ASSERT_EQ(copy->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
  EXPECT_FLOAT_EQ(static_cast<const TModelVertex*>(data)[0].X, 20);
  copy->UnlockVertexBuffer();
  copy->Release();
  m.BuildMesh(-1, -1, 1);
  EXPECT_EQ(m.ShadowMesh, nullptr);  // dropped by the build, made again on demand
}

// The shadow mesh welded per file vertex matches the mesh library's weld of the drawn mesh: a
// second file vertex on top of another (in frame 0 only), an unfilled triangle at the origin
// where vertex 0 stands, whole and blended times.
TEST_F(MD2ModelTest, TheShadowWeldMatchesTheMeshLibrary) {
  MD2Spec s;
  s.frames = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}},
              {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}, {6, 0, 2}}};
  s.commands = {Strip({0, 1, 2, 3}), Strip({2, 3, 4, 0}, true), MD2Command{}};
  s.triangles = 5;
  TQuakeModel& m = Parse(s);
  auto contents = [](ID3DXMesh* mesh) {
    std::vector<TModelVertex> v(mesh->GetNumVertices());
    std::vector<uint16_t> i(mesh->GetNumFaces() * 3);
    void* data = nullptr;
    if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) {
      std::memcpy(v.data(), data, v.size() * sizeof(TModelVertex));
      mesh->UnlockVertexBuffer();
    }
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &data))) {
      std::memcpy(i.data(), data, i.size() * sizeof(uint16_t));
      mesh->UnlockIndexBuffer();
    }
    return std::make_pair(v, i);
  };
  struct Case {
    float time;
    bool weld;
    DWORD vertices;
  } cases[] = {{0, true, 4}, {0.5f, true, 5}, {1, true, 5}, {0.5f, false, 15}};
  // The last case's weld, held so that a new mesh cannot take its address.
  ID3DXMesh* last = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    m.WeldShadow = c.weld;
    m.BuildMesh(-1, -1, c.time);
    ID3DXMesh* copy = nullptr;
    ASSERT_TRUE(m.CloneCurrentMesh(copy));
    // A weld of the last one's size is written into its mesh: a walking figure's frame makes none.
    if (last) {
      EXPECT_EQ(m.ShadowMesh == last, c.weld && last->GetNumVertices() == c.vertices);
      last->Release();
    }
    last = m.ShadowMesh;
    last->AddRef();
    ID3DXMesh* reference = nullptr;
    ASSERT_EQ(m.Mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, m.Mesh->GetFVF(), engine_->Device, &reference),
              D3D_OK);
    if (c.weld) OptimizeMesh(reference, kOptimizeWeldAll, 1.0f);
    EXPECT_EQ(copy->GetNumVertices(), c.vertices);
    EXPECT_EQ(reference->GetNumVertices(), c.vertices);
    EXPECT_EQ(copy->GetNumFaces(), 5u);
    EXPECT_EQ(copy->GetOptions() & D3DXMESH_32BIT, 0u);
    const auto [v, i] = contents(copy);
    const auto [rv, ri] = contents(reference);
    EXPECT_EQ(i, ri);
    ASSERT_EQ(v.size(), rv.size());
    EXPECT_EQ(std::memcmp(v.data(), rv.data(), v.size() * sizeof(TModelVertex)), 0);
    copy->Release();
    reference->Release();
  }
  last->Release();
}

TEST_F(MD2ModelTest, AModelWithoutCommandsSaysSoOnce) {
  Write("Data/bare.md2", AsText(MD2Bytes(MD2Spec{MovingTriangle(5).frames, {}, 1})));
  const int32_t i = engine_->CreateMD2File("bare.md2");
  ASSERT_GE(i, 0);
  EXPECT_EQ(messages_, std::vector<std::string>{"No GLCommands found in bare.md2"});
  TQuakeModel* m = engine_->MD2Models[std::size_t(i)];
  EXPECT_EQ(m->FrameCount(), 5);
  EXPECT_FLOAT_EQ(m->FrameTriangles[2][0].V[0].X, 0);  // zero triangles
}

// Each case breaks one thing of a good file; the model must refuse it and stay empty.
TEST_F(MD2ModelTest, FilesBeyondTheLimitsAreRefusedWhole) {
  const std::vector<uint8_t> good = MD2Bytes(MovingTriangle(3));
  const std::size_t commands = std::size_t(good[60]);  // offset of the first command
  struct Case {
    const char* what;
    std::size_t at;  // where an int32 is put; SIZE_MAX: cut the file to `value` bytes
    int32_t value;
  } cases[] = {
      {"short header", SIZE_MAX, 40},
      {"no magic", 0, 0x32504449 + 1},
      {"513 frames", 40, 513},
      {"negative frames", 40, -1},
      {"2049 vertices", 24, 2049},
      {"3 x triangles above 65000", 32, 21667},
      {"frames beyond the end", 56, 1000},
      {"negative frame offset", 56, -4},
      {"commands beyond the end", 60, 100000},
      {"vertex index of the vertex count", commands + 12, 3},
      {"vertex index 2048", commands + 12, 2048},
      {"negative vertex index", commands + 12, -1},
      {"more triangles than counted", 32, 0},
      {"command of too many vertices", commands, 100002},
      {"fan of too many vertices", commands, -2147483647 - 1},
      {"command cut short", SIZE_MAX, int32_t(good.size()) - 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> b = good;
    if (c.at == SIZE_MAX)
      b.resize(std::size_t(c.value));
    else
      PutI32(b, c.at, c.value);
    TQuakeModel m;
    std::string error;
    EXPECT_FALSE(m.ParseMD2(b.data(), b.size(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(m.Empty());
    EXPECT_EQ(m.FrameCount(), 0);
    EXPECT_TRUE(m.FrameTriangles.empty());
    EXPECT_EQ(m.Render(-1, -1, 0, nullptr, 0), 0);
  }
}

TEST_F(MD2ModelTest, ABrokenFileStaysInTheListEmptyWithOneLogLine) {
  std::vector<uint8_t> b = MD2Bytes(MovingTriangle(3));
  PutI32(b, 40, 600);
  Write("Data/broken.md2", AsText(b));
  std::filesystem::remove(TEngine::LogFileName());
  const int32_t i = engine_->CreateMD2File("broken.md2");
  ASSERT_GE(i, 0);
  EXPECT_EQ(engine_->CreateMD2File("BROKEN.MD2"), i);  // found again by name
  EXPECT_TRUE(engine_->MD2Models[std::size_t(i)]->Empty());
  EXPECT_TRUE(engine_->MD2Models[std::size_t(i)]->Interpolate);
  std::ifstream log(TEngine::LogFileName());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("broken.md2"), std::string::npos);
  EXPECT_TRUE(messages_.empty());
}

// Cut and byte-flipped copies of the generated goblin: each is read or refused, never read out
// of bounds (the sanitizer build checks), and what is read keeps the model's invariants.
TEST_F(MD2ModelTest, DamagedCopiesOfTheGoblinAreReadOrRefused) {
  const std::string path = settings::FindFileNoCase(savedDir_, "Data/goblin.md2");
  if (path.empty()) GTEST_SKIP() << "Data/goblin.md2 is missing: assetgen has not run";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 68u);
  std::mt19937 random(22);
  auto check = [&](const std::vector<uint8_t>& b) {
    TQuakeModel m;
    std::string error;
    const bool ok = m.ParseMD2(b.data(), b.size(), error);
    ASSERT_EQ(ok, error.empty());
    if (!ok) {
      EXPECT_TRUE(m.Empty());
      return;
    }
    ASSERT_EQ(m.FrameTriangles.size(), std::size_t(m.FrameCount()) + 1);
    for (const TModelFrame& f : m.FrameTriangles) ASSERT_EQ(f.size(), std::size_t(m.TriangleCount()));
    m.BuildMesh(-1, -1, 0.5f);
  };
  std::size_t refused = 0;
  for (std::size_t cut = 0; cut < good.size(); cut += 1 + cut / 16) {
    std::vector<uint8_t> b(good.begin(), good.begin() + std::ptrdiff_t(cut));
    check(b);
    TQuakeModel m;
    std::string error;
    refused += m.ParseMD2(b.data(), b.size(), error) ? 0 : 1;
  }
  EXPECT_GT(refused, 0u);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> b = good;
    const int flips = 1 + int(random() % 4);
    for (int k = 0; k < flips; ++k) {
      // Half of the flips land in the header, where they do the most harm.
      const std::size_t at = (random() % 2) ? random() % 68 : random() % b.size();
      b[at] = uint8_t(random());
    }
    check(b);
  }
  // The good file itself reads whole.
  TQuakeModel m;
  std::string error;
  EXPECT_TRUE(m.ParseMD2(good.data(), good.size(), error)) << error;
  EXPECT_EQ(m.FrameCount(), 40);
}

}  // namespace
}  // namespace korvane::engine::testing
