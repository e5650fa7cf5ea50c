// Skinned .x models: a strip of two bones bent about z by its second animation set, loaded in
// mode 2, blended on the CPU by the device; broken skins and animations fail the load.
#include <cmath>
#include <cstring>

#include "platform/d3d9/device.h"
#include "scene/skinned_mesh.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

struct SkinParts {
  std::string bone1 = "Bone1";       // the frame the second bone's weights name
  std::string lastVertex = "5";      // the last vertex the second bone weights
  std::string restKeyTime = "0";     // time of the bend's first key
  std::string bendKeyTime = "100";   // time of the bend's second key
};

// Vertices (+-0.5, 0 / 1 / 2, 0) in a strip of four triangles, no normals in the file. Bone0
// holds the lower row, Bone1 (one unit up) the upper, the middle row half each. Set 0 rests,
// set 1 turns Bone1 by 90 degrees about z over one second (100 ticks).
std::string SkinnedStrip(const SkinParts& p = {}) {
  return XFileText(
      "AnimTicksPerSecond { 100; }\n"
      "Frame Bone0 {\n"
      " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
      " Frame Bone1 { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; } }\n"
      " Mesh strip {\n"
      "  6; -0.5;0;0;, 0.5;0;0;, -0.5;1;0;, 0.5;1;0;, -0.5;2;0;, 0.5;2;0;;\n"
      "  4; 3;0,2,1;, 3;1,2,3;, 3;2,4,3;, 3;3,4,5;;\n"
      "  XSkinMeshHeader { 2; 2; 2; }\n"
      "  SkinWeights { \"Bone0\"; 4; 0,1,2,3; 1,1,0.5,0.5; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
      "  SkinWeights { \"" + p.bone1 + "\"; 4; 2,3,4," + p.lastVertex +
      "; 0.5,0.5,1,1; 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,-1,0,1;; }\n"
      " }\n"
      "}\n"
      "AnimationSet Rest { Animation { { Bone1 } AnimationKey { 2; 1; 0;3;0,1,0;;; } } }\n"
      "AnimationSet Bend { Animation { { Bone1 } AnimationKey { 0; 2; " + p.restKeyTime + ";4;1,0,0,0;;, " + p.bendKeyTime +
      ";4;0.70710678,0,0,0.70710678;;; } } }\n");
}

class SkinnedMeshTest : public XModelTest {
 protected:
  // Positions and normals of the last CPU blend.
  std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> Blended() const {
    const auto& bytes = static_cast<d3d9::Device*>(engine_->Device)->LastBlendedVertices();
    std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> out;
    for (std::size_t at = 0; at + 24 <= bytes.size(); at += 24) {
      float f[6];
      std::memcpy(f, bytes.data() + at, sizeof f);
      out.push_back({D3DXVECTOR3(f[0], f[1], f[2]), D3DXVECTOR3(f[3], f[4], f[5])});
    }
    return out;
  }
  static bool Holds(const std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>>& list, float x, float y) {
    for (auto& [p, n] : list)
      if (std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f && std::fabs(p.z) < 1e-4f) return true;
    return false;
  }
};

TEST_F(SkinnedMeshTest, LoadsBlendsAndAnimatesByTheStep) {
  Start();
  Write("Data/strip.x", SkinnedStrip());
  TD3DSkinnedMesh mesh(engine_->Device, 0, "strip.x");
  ASSERT_TRUE(mesh.Loaded) << d3dx9::XFileLastError();
  auto* container = static_cast<TD3DXMeshContainerDerived*>(
      d3dx9::D3DXFrameFind(mesh.RootFrame, "Bone0")->pMeshContainer);
  ASSERT_NE(container, nullptr);
  // Bone pointers reach the frames' combined matrices.
  ASSERT_EQ(container->BoneMatrixPtrs.size(), 2u);
  EXPECT_EQ(container->BoneMatrixPtrs[1],
            &static_cast<TD3DFrameDerived*>(d3dx9::D3DXFrameFind(mesh.RootFrame, "Bone1"))->CombinedMatrix);
  // The null device blends no matrices (index 0), fewer than a face's two bones: a system-memory
  // mesh with a palette for every bone.
  EXPECT_EQ(container->NumPaletteEntries, 2u);
  EXPECT_NE(container->MeshData.pMesh->GetOptions() & d3dx9::D3DXMESH_SYSTEMMEM, 0u);
  EXPECT_EQ(container->NumInfl, 2u);

  BeginScene();
  mesh.AnimationSet = 1;
  mesh.TimeStep = 0;  // the first key: at rest
  ASSERT_EQ(mesh.Render(engine_->Device), D3D_OK);
  auto rest = Blended();
  ASSERT_EQ(rest.size(), 6u);
  for (float y : {0.0f, 1.0f, 2.0f})
    for (float x : {-0.5f, 0.5f}) EXPECT_TRUE(Holds(rest, x, y)) << x << "," << y;
  // Normals were computed for the file without any: the strip faces along z.
  for (auto& [p, n] : rest) EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-4f);

  mesh.TimeStep = 0.5f;  // half way: Bone1 turned 45 degrees about its joint at (0, 1)
  ASSERT_EQ(mesh.Render(engine_->Device), D3D_OK);
  auto bent = Blended();
  const float c = std::sqrt(0.5f);
  // Top row: only Bone1. (x, 1) about the joint, then back up.
  EXPECT_TRUE(Holds(bent, -0.5f * c - c, -0.5f * c + c + 1));
  EXPECT_TRUE(Holds(bent, 0.5f * c - c, 0.5f * c + c + 1));
  // Middle row: half unmoved, half turned about the joint (which it stands on).
  EXPECT_TRUE(Holds(bent, 0.5f * (-0.5f + -0.5f * c), 0.5f * (1 + 1 - 0.5f * c)));
  // Bottom row stays.
  EXPECT_TRUE(Holds(bent, -0.5f, 0));
  EXPECT_DOUBLE_EQ(mesh.AnimController->GetTime(), 0.5);
}

TEST_F(SkinnedMeshTest, TheInstanceWorldMovesTheDrawnMesh) {
  Start();
  Write("Data/strip.x", SkinnedStrip());
  TD3DSkinnedMesh mesh(engine_->Device, 0, "strip.x");
  ASSERT_TRUE(mesh.Loaded);
  BeginScene();
  D3DXMATRIX world;
  D3DXMatrixTranslation(&world, 10, 0, 0);
  engine_->Device->SetTransform(D3DTS_WORLD, &world);
  mesh.AnimationSet = 0;
  ASSERT_EQ(mesh.Render(engine_->Device), D3D_OK);
  auto moved = Blended();
  EXPECT_TRUE(Holds(moved, 9.5f, 0));
  EXPECT_TRUE(Holds(moved, 10.5f, 2));
  EXPECT_FLOAT_EQ(mesh.SphereCentre.x, 10.0f);
  // The world is the owner's again afterwards.
  D3DMATRIX after{};
  engine_->Device->GetTransform(D3DTS_WORLD, &after);
  EXPECT_FLOAT_EQ(after._41, 10.0f);
}

class SkinnedBlendingDeviceTest : public SkinnedMeshTest {
  void Configure(NullSettings& s) override { s.caps.MaxVertexBlendMatrixIndex = 255; }
};

TEST_F(SkinnedBlendingDeviceTest, ADeviceWithMatricesGetsAManagedMeshWithHalfItsPalette) {
  Start();
  Write("Data/strip.x", SkinnedStrip());
  TD3DSkinnedMesh mesh(engine_->Device, 0, "strip.x");
  ASSERT_TRUE(mesh.Loaded);
  auto* container = static_cast<TD3DXMeshContainerDerived*>(
      d3dx9::D3DXFrameFind(mesh.RootFrame, "Bone0")->pMeshContainer);
  EXPECT_EQ(container->NumPaletteEntries, 2u);  // min(256 / 2, bones)
  EXPECT_NE(container->MeshData.pMesh->GetOptions() & d3dx9::D3DXMESH_MANAGED, 0u);
}

TEST_F(SkinnedMeshTest, AModeTwoModelAnimatesOnceForEveryDraw) {
  Start();
  Write("Data/strip.x", SkinnedStrip());
  const int32_t m = engine_->LoadXFile("strip.x", kOne, 2, 0, 1);
  ASSERT_GE(m, 0);
  TD3DSkinnedMesh* skinned = Model(m)->GetRootFrame()->SkinnedMesh;
  ASSERT_NE(skinned, nullptr);
  EXPECT_FLOAT_EQ(skinned->TimeStep, 0.01f);
  EXPECT_EQ(skinned->AnimationSet, 1);
  BeginScene();
  // Drawn twice (as in a mirror pass): twice the steps; the skinned draw adds nothing to the count.
  EXPECT_EQ(Model(m)->Render(false, -1, -1, -1, -1, nullptr, nullptr), 0);
  EXPECT_EQ(Model(m)->Render(false, -1, -1, -1, -1, nullptr, nullptr), 0);
  EXPECT_NEAR(skinned->AnimController->GetTime(), 0.02, 1e-9);
  EXPECT_FALSE(Model(m)->SaveAs((dir_ / "out.x").string()));
}

TEST_F(SkinnedMeshTest, BrokenSkinsAndAnimationsLeaveNoModel) {
  struct Case {
    const char* what;
    SkinParts parts;
    const char* message;
  };
  const Case cases[] = {
      {"a bone naming no frame", {"Elbow", "5", "0", "100"}, "Konnte BonxMatrixPointer nicht setzten"},
      {"a weight for a vertex outside the mesh", {"Bone1", "6", "0", "100"}, "D3DXLoadMeshHierarchyFromX fehlgeschlagen!"},
      {"keys out of time order", {"Bone1", "5", "100", "50"}, "D3DXLoadMeshHierarchyFromX fehlgeschlagen!"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages_.clear();
    Write("Data/broken.x", SkinnedStrip(c.parts));
    TD3DSkinnedMesh mesh(engine_->Device, 0, "broken.x");
    EXPECT_FALSE(mesh.Loaded);
    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.front(), c.message);
  }
  messages_.clear();
  EXPECT_LT(engine_->LoadXFile("missing.x", kOne, 2, 0, 1), 0);
}

}  // namespace
}  // namespace korvane::engine::testing
