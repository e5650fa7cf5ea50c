// .x models: the frame tree of a hierarchy file, the shared mesh scale, the shadow detail, saving,
// and the engine's LoadXFile with its message for a model that does not load.
#include <cstring>

#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

// Every position of a mesh's loaded copy.
std::vector<D3DXVECTOR3> Positions(ID3DXMesh* mesh) {
  // A failed lock gives an empty list, so a caller checks for that before it indexes. The position
  // is read from the first 12 bytes of each vertex and the stride comes from the mesh, whatever
  // follows the position.
  std::vector<D3DXVECTOR3> out;
  void* data = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return out;
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, static_cast<uint8_t*>(data) + v * mesh->GetNumBytesPerVertex(), sizeof p);
    out.push_back(p);
  }
  mesh->UnlockVertexBuffer();
  return out;
}

using XFileTest = XModelTest;

TEST_F(XFileTest, AHierarchyFileBecomesAFrameTree) {
  Start();
  const float at[3] = {0, 0, 5};
  // A holds a translation and two meshes, B holds only the empty frame C. The second mesh of A has
  // two quads, that is 4 triangles, so the face count further down tells it from meshA with its 2.
  Write("Data/tree.x",
        XFileText(QuadsMesh({{}}, "top") +
                  FrameText("A", QuadsMesh({{}}, "meshA") + QuadsMesh({{}}, "second", 0, 2), at) +
                  FrameText("B", FrameText("C", ""))));
  const int32_t m = engine_->LoadXFile("tree.x", kOne, 1, 0, 1);
  ASSERT_GE(m, 0);
  TXFile* model = Model(m);
  EXPECT_FALSE(model->SingleMesh);
  TD3DFrame* root = model->GetRootFrame();
  EXPECT_EQ(root->Name, "root");
  // The top-level mesh is the root's; children stand in reverse file order.
  ASSERT_NE(model->GetMesh(), nullptr);
  EXPECT_EQ(model->GetMesh()->Name, "top");
  ASSERT_NE(root->FirstChild, nullptr);
  EXPECT_EQ(root->FirstChild->Name, "B");
  ASSERT_NE(root->FirstChild->NextSibling, nullptr);
  TD3DFrame* a = root->FirstChild->NextSibling;
  EXPECT_EQ(a->Name, "A");
  EXPECT_EQ(a->NextSibling, nullptr);
  // A frame keeps its first mesh only, and its matrix.
  ASSERT_NE(a->Mesh, nullptr);
  EXPECT_EQ(a->Mesh->Name, "meshA");
  EXPECT_EQ(a->Mesh->Mesh->GetNumFaces(), 2u);
  EXPECT_FLOAT_EQ(a->Matrix._43, 5.0f);
  EXPECT_EQ(model->FindFrame("C"), root->FirstChild->FirstChild);
  EXPECT_EQ(model->FindFrame("c"), nullptr);  // names compare with case

  std::vector<std::string> walk;
  // The walk is depth first: a frame before its children, and the children before the next
  // sibling, so C comes between B and A. The lambda captures nothing and gets the vector through
  // its last parameter.
  model->ForEachFrame(&walk, [](void*, TD3DFrame* f, void* data) {
    static_cast<std::vector<std::string>*>(data)->push_back(f->Name);
  }, nullptr);
  EXPECT_EQ(walk, (std::vector<std::string>{"root", "B", "C", "A"}));

  EXPECT_FALSE(model->SaveAs((dir_ / "tree_copy.x").string()));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "tree_copy.x"));
}

// A hierarchy file found nowhere, or one the parser refuses, is not a loaded model. Each request
// shows the message once.
TEST_F(XFileTest, ModelsThatDoNotLoadGiveMinusOneAndAMessage) {
  Start();
  Write("Data/broken.x", "xof 0303txt 0032\nFrame A { Mesh { 3; 0;0;0;");
  struct Case {
    const char* name;
    uint8_t mode;
  };
  for (const Case& c : {Case{"missing.x", 0}, Case{"missing.x", 1}, Case{"broken.x", 0},
                        Case{"broken.x", 1}}) {
    // Clearing here makes the comparison below count the messages of this one request, not those
    // of the cases before it.
    messages_.clear();
    EXPECT_EQ(engine_->LoadXFile(c.name, kOne, c.mode, 0, 1), -1) << c.name << " " << int(c.mode);
    EXPECT_EQ(messages_, std::vector<std::string>{"Can not create xFile!"}) << c.name;
    EXPECT_TRUE(engine_->XFiles.empty());
  }
}

TEST_F(XFileTest, ModelsComeFromThePackWhenDataHasNoFile) {
  const std::string text = XFileText(FrameText("F", QuadsMesh({{}})));
  std::vector<uint8_t> pack;
  // The pack entry starts with the size of the contents, low byte first: 300 bytes would be 2C 01
  // 00 00. A zero byte, a name field of 100 bytes and the contents follow.
  for (int i = 0; i < 4; ++i) pack.push_back(uint8_t(text.size() >> (8 * i)));
  pack.push_back(0);
  uint8_t name[100] = {};
  name[0] = 8;
  std::memcpy(name + 1, "packed.x", 8);
  pack.insert(pack.end(), name, name + 100);
  pack.insert(pack.end(), text.begin(), text.end());
  Write("Data/data.pak", std::string(pack.begin(), pack.end()));
  Start();
  const int32_t single = engine_->LoadXFile("packed.x", kOne, 0, 0, 1);
  ASSERT_GE(single, 0);
  EXPECT_EQ(Model(single)->GetMesh()->Mesh->GetNumFaces(), 2u);
  // Releasing the single-mesh model means the hierarchy request does not meet a model already
  // loaded under this name.
  engine_->ReleaseResource(KindXFile, single);
  const int32_t tree = engine_->LoadXFile("packed.x", kOne, 1, 0, 1);
  ASSERT_GE(tree, 0);
  ASSERT_NE(Model(tree)->FindFrame("F"), nullptr);
  EXPECT_NE(Model(tree)->FindFrame("F")->Mesh, nullptr);
}

TEST_F(XFileTest, MeshScaleIsRelativeToTheLoadedGeometry) {
  Start();
  Write("Data/quad.x", XFileText(QuadsMesh({{}})));
  const int32_t m = engine_->LoadXFile("quad.x", D3DVECTOR{0.5f, 0.5f, 0.5f}, 0, 0, 1);
  ASSERT_GE(m, 0);
  TXFile* model = Model(m);
  const std::vector<D3DXVECTOR3> loaded = Positions(model->GetMesh()->Mesh);
  ASSERT_FALSE(loaded.empty());
  EXPECT_FLOAT_EQ(loaded[2].y, 0.5f);  // the load scale is baked in
  model->SetMeshScale(D3DVECTOR{2, 2, 2});
  EXPECT_FLOAT_EQ(Positions(model->GetMesh()->Mesh)[2].y, 1.0f);
  EXPECT_FLOAT_EQ(Positions(model->GetMesh()->DeviceMesh)[2].y, 1.0f);
  // Scales do not pile up. Vertex 2 is the corner at y = 1, loaded at 0.5; a scale of 2 took it to
  // 1.0, and a scale of 1 brings it back to 0.5.
  model->SetMeshScale(D3DVECTOR{1, 1, 1});
  const std::vector<D3DXVECTOR3> back = Positions(model->GetMesh()->Mesh);
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_FLOAT_EQ(back[i].x, loaded[i].x);
    EXPECT_FLOAT_EQ(back[i].y, loaded[i].y);
  }
  D3DXVECTOR3 v;
  model->GetMeshScale(false, v);
  EXPECT_EQ(v, D3DXVECTOR3(1, 1, 1));
  model->GetMeshScale(true, v);
  EXPECT_EQ(v, D3DXVECTOR3(0.5f, 0.5f, 0.5f));

  // Asked for again with another scale and ratio, the shared model takes both.
  EXPECT_EQ(engine_->LoadXFile("QUAD.X", D3DVECTOR{1, 1, 1}, 0, 0, 0.5f), m);
  model->GetMeshScale(false, v);
  // The geometry was loaded at 0.5, so a requested scale of 1 becomes a relative scale of 1 / 0.5
  // = 2.
  EXPECT_EQ(v, D3DXVECTOR3(2, 2, 2));
  EXPECT_TRUE(model->ShadowRebuild);
  EXPECT_EQ(engine_->XFiles.size(), 1u);
}

TEST_F(XFileTest, ShadowDetailRebuildsAtTheNextDrawOnlyForANewRatio) {
  Start();
  Write("Data/quad.x", XFileText(QuadsMesh({{}})));
  TXFile* model = Model(engine_->LoadXFile("quad.x", kOne, 0, 0, 0.5f));
  // The ratio already set and values of zero or below change nothing, neither the ratio nor the
  // rebuild mark.
  for (float unchanged : {0.5f, 0.0f, -1.0f}) {
    model->SetShadowDetail(unchanged);
    EXPECT_FALSE(model->ShadowRebuild) << unchanged;
    EXPECT_FLOAT_EQ(model->ShadowRatio, 0.5f);
  }
  // The setter only marks the model: the old shadow mesh stays in place until Render does the
  // rebuild and clears the mark.
  ID3DXMesh* before = model->GetMesh()->ShadowMesh;
  model->SetShadowDetail(0.75f);
  EXPECT_TRUE(model->ShadowRebuild);
  EXPECT_EQ(model->GetMesh()->ShadowMesh, before);
  BeginScene();
  model->Render(false, -1, -1, -1, -1, nullptr, nullptr);
  EXPECT_FALSE(model->ShadowRebuild);
}

TEST_F(XFileTest, ScrollTextureWithoutANameScrollsTheRootMesh) {
  Start();
  Write("Data/quad.x", XFileText(QuadsMesh({{}})));
  TXFile* model = Model(engine_->LoadXFile("quad.x", kOne, 0, 0, 1));
  auto u0 = [&] {
    void* data = nullptr;
    float u = 0;
    model->GetMesh()->Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data);
    // The vertex holds 12 bytes of position and 12 of normal, so u is the float at byte 24.
    std::memcpy(&u, static_cast<uint8_t*>(data) + 24, sizeof u);
    model->GetMesh()->Mesh->UnlockVertexBuffer();
    return u;
  };
  const float before = u0();
  model->ScrollTexture("", 0.125f, 0);
  EXPECT_FLOAT_EQ(u0(), before + 0.125f);
  model->ScrollTexture("elsewhere", 0.125f, 0);
  // The name matches no frame, so u still shows only the first scroll.
  EXPECT_FLOAT_EQ(u0(), before + 0.125f);
}

TEST_F(XFileTest, SaveWritesASingleMeshModelIntoTheCurrentFolder) {
  Start();
  std::filesystem::create_directories(dir_ / "Data" / "sub");
  Write("Data/sub/quad.x", XFileText(QuadsMesh({{0.5f, 0.5f, 0.5f, 1}})));
  const int32_t m = engine_->LoadXFile("sub/quad.x", kOne, 0, 0, 1);
  ASSERT_GE(m, 0);
  const auto cwd = std::filesystem::current_path();
  // Save writes the bare file name relative to the working directory, so sub/quad.x ends up as
  // quad.x in dir_. That directory belongs to the whole process and is put back afterwards; an
  // EXPECT in between lets the restore run even when saving fails.
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(Model(m)->Save());
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "quad.x"));
}

}  // namespace
}  // namespace korvane::engine::testing
