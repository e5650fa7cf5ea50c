// The older build's planar mirror on the null device: its plane and frame, the reflected view
// that must fit the surface's picture, the target of the back buffer's size, the eye behind it,
// failures that leave no mirror, the hidden model object, and the surface's draw.
#include "d3d8/env_mirror.h"

#include <cmath>
#include <utility>

#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;

// The game's board mirror (its far edge 0.003 higher than its near one).
const D3DXVECTOR3 kA(-3.216f, -0.11f, 4.91f), kB(1.983f, -0.11f, 4.91f),
    kC(1.983f, -0.113f, -0.28f), kD(-3.216f, -0.113f, -0.28f);

// ---- A stand-in for the .x object that a model mirror hides: fake entries of Objects.
int gLiveObjects = 0;
int gObjectNames = 0;
bool gModelLoads = true;
IDirect3DVertexBuffer8* gMeshVertices = nullptr;
IDirect3DIndexBuffer8* gMeshIndices = nullptr;
D3DXVECTOR3 gPlaced, gScale;
bool gHidden = false;

int32_t CreateFakeObject(TEngine& e, const std::string&, const D3DXVECTOR3& Position,
                         const D3DXVECTOR3&, const D3DXVECTOR3&, uint8_t, uint8_t) {
  if (!gModelLoads) return -1;
  const int32_t slot = TakeFreeSlot(e.Objects);
  e.Objects[std::size_t(slot)] = reinterpret_cast<TD3DObject*>(new int(++gObjectNames));
  ++gLiveObjects;
  gPlaced = Position;
  return slot;
}
void FreeFakeObject(TEngine& e, int32_t i) {
  delete reinterpret_cast<int*>(e.Objects[std::size_t(i)]);
  --gLiveObjects;
}
void ScaleFake(TEngine&, int32_t, const D3DXVECTOR3& s) { gScale = s; }
void HideFake(TEngine&, int32_t, bool visible) { gHidden = !visible; }
void FakeBox(const TEngine&, int32_t, D3DXVECTOR3& min, D3DXVECTOR3& max) {
  min = D3DXVECTOR3(-5, 0.2f, -2);
  max = D3DXVECTOR3(3, 0.4f, 6);
}
void FakeWorld(const TEngine&, int32_t, D3DMATRIX& m) {
  D3DXMATRIX t;
  d3dx8::D3DXMatrixTranslation(&t, 0, 7, 0);
  m = t;
}
bool FakeMesh(const TEngine&, int32_t, TMirrorMesh& mesh) {
  gMeshVertices->AddRef();
  gMeshIndices->AddRef();
  mesh.VertexBuffer = gMeshVertices;
  mesh.IndexBuffer = gMeshIndices;
  mesh.FVF = D3DFVF_XYZ | D3DFVF_NORMAL;
  mesh.VertexSize = 24;
  mesh.VertexCount = 4;
  mesh.FaceCount = 2;
  return true;
}

class OlderMirrorTest : public OlderEngineTest {
 protected:
  void TearDown() override {
    if (faked_) MirrorModel = savedOps_;
    if (gMeshVertices) gMeshVertices->Release();
    if (gMeshIndices) gMeshIndices->Release();
    gMeshVertices = nullptr;
    gMeshIndices = nullptr;
    OlderEngineTest::TearDown();
  }
  // The .x objects' own ops (filled when the first engine is made), given back after each test
  // that puts fakes in their place.
  TMirrorModelOps savedOps_;
  bool faked_ = false;
  // The fake model, with a mesh of 24-byte vertices made on the engine's device.
  void UseFakeModel(TEngine& e) {
    if (!faked_) savedOps_ = MirrorModel;
    faked_ = true;
    gLiveObjects = 0;
    gModelLoads = true;
    e.Ops[KindObject].Free = &FreeFakeObject;
    MirrorModel.CreateObject = &CreateFakeObject;
    MirrorModel.SetScale = &ScaleFake;
    MirrorModel.SetVisible = &HideFake;
    MirrorModel.WorldBox = &FakeBox;
    MirrorModel.WorldMatrix = &FakeWorld;
    MirrorModel.Mesh = &FakeMesh;
    ASSERT_EQ(e.Device->CreateVertexBuffer(4 * 24, 0, D3DFVF_XYZ | D3DFVF_NORMAL, D3DPOOL_MANAGED,
                                           &gMeshVertices), D3D_OK);
    ASSERT_EQ(e.Device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &gMeshIndices),
              D3D_OK);
  }
  // Makes the device's view look from Eye at At (GetInverseView reads it back).
  static void LookFrom(TEngine& e, const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
    D3DXMATRIX view;
    const D3DXVECTOR3 up(0, 1, 0);
    d3dx8::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    e.Device->SetTransform(D3DTS_VIEW, &view);
  }
};

TEST_F(OlderMirrorTest, BoardMirrorFacesUpWithItsEdgesAndPlane) {
  TEngine& e = *Make();
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  const TD3DEnvMirror& m = *e.Mirror;
  EXPECT_EQ(m.Ready, 1);
  EXPECT_GT(m.Normal.y, 0.9999f);
  EXPECT_NEAR(m.EdgeU.x, -1.0f, 1e-6f);
  EXPECT_NEAR(m.EdgeV.z, 1.0f, 1e-5f);
  EXPECT_EQ(m.Origin, kA);
  EXPECT_EQ(m.SrcBlend, 10);
  EXPECT_EQ(m.DestBlend, 13);
  EXPECT_EQ(m.TargetSize[0], 2048);  // the null device's textures reach 4096
  EXPECT_EQ(m.TargetSize[1], 2048);
  EXPECT_EQ(m.VertexCount, 4);
  EXPECT_EQ(m.PrimitiveCount, 2);
  EXPECT_EQ(MirrorFVF, DWORD(0x112));
  // The plane holds every corner; the reflection mirrors a point above it below it.
  for (const D3DXVECTOR3& p : {kA, kB, kC, kD})
    EXPECT_NEAR(d3dx8::D3DXPlaneDotCoord(&m.Plane, &p), 0.0f, 1e-5f);
  D3DXVECTOR3 above(0, 1.89f, 2), mirrored;
  d3dx8::D3DXVec3TransformCoord(&mirrored, &above, &m.Reflection);
  EXPECT_NEAR(mirrored.y, -2.1115f, 2e-3f);
  // The corners' texture coordinates: the picture is seen from behind the mirror.
  EXPECT_EQ(m.Vertices[0].Tu, 1.0f);
  EXPECT_EQ(m.Vertices[1].Tu, 0.0f);
  EXPECT_EQ(m.Vertices[2].Tv, 1.0f);
}

// The reflected pass's view and projection put each corner of the mirror at the edge of the
// target where the surface's texture coordinates expect it: A (1, 0), B (0, 0), C (0, 1),
// D (1, 1). Otherwise the reflection would be shifted, turned or flipped on the surface.
TEST_F(OlderMirrorTest, ReflectedViewFitsThePictureToTheSurface) {
  TEngine& e = *Make();
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  const struct {
    D3DXVECTOR3 eye, at;
  } views[] = {{{0.5f, 3, -4}, {-0.6f, 0, 2.3f}},
               {{-6, 2, 8}, {0, -0.1f, 2}},
               {{1, 0.5f, 2}, {-3, 0, 2}}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "eye " << v.eye.x << ", " << v.eye.y << ", " << v.eye.z);
    LookFrom(e, v.eye, v.at);
    ASSERT_EQ(e.Mirror->BeginReflection(), D3D_OK);
    D3DXMATRIX view, projection, both;
    e.Device->GetTransform(D3DTS_VIEW, &view);
    e.Device->GetTransform(D3DTS_PROJECTION, &projection);
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    const D3DXVECTOR3 corners[4] = {kA, kB, kC, kD};
    for (int i = 0; i < 4; ++i) {
      D3DXVECTOR3 clip;
      d3dx8::D3DXVec3TransformCoord(&clip, &corners[i], &both);
      const TVertexNormalTex& vertex = e.Mirror->Vertices[i];
      EXPECT_NEAR(clip.x, 2 * vertex.Tu - 1, 2e-3f) << "corner " << i;
      EXPECT_NEAR(clip.y, 1 - 2 * vertex.Tv, 2e-3f) << "corner " << i;
    }
    e.Mirror->EndReflection();
  }
}

TEST_F(OlderMirrorTest, EyeInThePlaneCountsAsBehindAndTheFrameKeepsCulling) {
  TEngine& e = *Make();
  // A level mirror in y = 0, so that an eye at y = 0 lies exactly in it.
  const D3DXVECTOR3 a(0, 0, 1), b(1, 0, 1), c(1, 0, 0), d(0, 0, 0);
  ASSERT_TRUE(e.CreateMirror(a, b, c, d, ""));
  EXPECT_EQ(e.Mirror->Normal, D3DXVECTOR3(0, 1, 0));
  e.CullingOn = 1;
  e.SetCameraEyeRotation(D3DXVECTOR3(0.5f, 0, 0.5f), D3DXVECTOR3(0, 0, 0));
  auto& log = d3d9::NullLog();
  log.Clear();
  e.Render();
  EXPECT_TRUE(e.Mirror->CameraBehind());
  EXPECT_EQ(e.CullingOn, 1);
  EXPECT_EQ(log.Count("SetRenderTarget"), 0u) << "no reflected pass";
  EXPECT_EQ(e.Mirror->SavedTarget, nullptr);
  // Above it: the pass runs with culling off and ends with it back; the surface is drawn.
  e.SetCameraEyeRotation(D3DXVECTOR3(0.5f, 2, -1), D3DXVECTOR3(0.6f, 0, 0));
  bool cullingDuringPass = true;
  static bool* seen = nullptr;
  seen = &cullingDuringPass;
  e.BeforeRender = [](uint8_t mirrorPass) {
    if (mirrorPass) *seen = TheEngine->CullingOn != 0;
  };
  log.Clear();
  e.Render();
  EXPECT_FALSE(e.Mirror->CameraBehind());
  EXPECT_FALSE(cullingDuringPass);
  EXPECT_EQ(e.CullingOn, 1);
  EXPECT_EQ(log.Count("SetRenderTarget"), 2u) << "the target, then the frame's own again";
  EXPECT_EQ(e.Mirror->SavedTarget, nullptr) << "nothing held between frames";
  const d3d9::LoggedCall* surface = log.FindLast("DrawIndexedPrimitive");
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->draw.fvf, DWORD(0x112));
  EXPECT_EQ(surface->draw.stride, 32u);
}

TEST_F(OlderMirrorTest, RefusedDepthBindingSkipsThePassWithTheViewAndCullingAsBefore) {
  TEngine& e = *Make();
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  LookFrom(e, D3DXVECTOR3(0, 3, -3), D3DXVECTOR3(0, 0, 2));
  D3DXMATRIX before;
  e.Device->GetTransform(D3DTS_VIEW, &before);
  e.CullingOn = 1;
  d3d9::NullConfig().failDepthStencilBinding = true;
  EXPECT_NE(e.Mirror->BeginReflection(), D3D_OK);
  EXPECT_EQ(e.CullingOn, 1);
  D3DXMATRIX after;
  e.Device->GetTransform(D3DTS_VIEW, &after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(e.Mirror->SavedTarget, nullptr);
  EXPECT_EQ(e.Mirror->SavedDepth, nullptr);
}

TEST_F(OlderMirrorTest, TargetSizeFollowsTheLargestTexture) {
  const struct {
    DWORD width, height;
    int16_t size;
  } cases[] = {{4096, 4096, 2048}, {1024, 2048, 1024}, {2048, 512, 512}, {256, 256, 256},
               {255, 4096, 0}, {4096, 128, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    d3d9::ResetNullConfig();
    d3d9::NullConfig().caps.MaxTextureWidth = c.width;
    d3d9::NullConfig().caps.MaxTextureHeight = c.height;
    delete engine_;
    engine_ = nullptr;
    delete form_;
    form_ = nullptr;
    TEngine& e = *Make();
    EXPECT_EQ(e.CreateMirror(kA, kB, kC, kD, ""), c.size != 0);
    if (c.size != 0) {
      ASSERT_NE(e.Mirror, nullptr);
      EXPECT_EQ(e.Mirror->TargetSize[0], c.size);
    } else {
      EXPECT_EQ(e.Mirror, nullptr);
    }
  }
}

TEST_F(OlderMirrorTest, TargetTakesTheBackBuffersSizeWithinTheSquare) {
  TEngine& e = *Make();  // a 64 x 48 back buffer
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  const auto targetSize = [&] {
    D3DSURFACE_DESC target{}, depth{};
    e.Mirror->Surface->GetDesc(&target);
    e.Mirror->DepthStencil->GetDesc(&depth);
    EXPECT_EQ(depth.Width, target.Width);
    EXPECT_EQ(depth.Height, target.Height);
    return std::pair<UINT, UINT>(target.Width, target.Height);
  };
  EXPECT_EQ(targetSize(), (std::pair<UINT, UINT>(64, 48)));
  EXPECT_EQ(e.Mirror->TargetSize[0], 2048);  // still what the caps allow
  // Not fitted: the square, made again at the next restore.
  e.Mirror->FitToScreen = false;
  e.Mirror->InvalidateDeviceObjects();
  ASSERT_EQ(e.Mirror->RestoreDeviceObjects(), 0);
  EXPECT_EQ(targetSize(), (std::pair<UINT, UINT>(2048, 2048)));
  // Within a square smaller than the back buffer: the square.
  e.Mirror->TargetSize[0] = e.Mirror->TargetSize[1] = 32;
  e.Mirror->FitToScreen = true;
  e.Mirror->InvalidateDeviceObjects();
  ASSERT_EQ(e.Mirror->RestoreDeviceObjects(), 0);
  EXPECT_EQ(targetSize(), (std::pair<UINT, UINT>(32, 32)));
}

TEST_F(OlderMirrorTest, DeviceObjectsThatCannotBeMadeGiveNoMirrorAndNoError) {
  TEngine& e = *Make();
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  // The render target lives in the default pool, the quad's buffers in the managed one.
  for (const D3DPOOL pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED}) {
    SCOPED_TRACE(int(pool));
    d3d9::NullConfig().failingPools = d3d9::PoolBit(pool);
    bool made = true;
    EXPECT_NO_THROW(made = e.CreateMirror(kA, kB, kC, kD, ""));
    EXPECT_FALSE(made);
    EXPECT_EQ(e.Mirror, nullptr) << "the old mirror went first";
  }
  d3d9::NullConfig().failingPools = 0;
  EXPECT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  e.FreeMirror();
  EXPECT_EQ(e.Mirror, nullptr);
  e.FreeMirror();  // none: nothing happens
}

TEST_F(OlderMirrorTest, ModelMirrorTakesTheModelsExtentAndDeletesItsObject) {
  TEngine& e = *Make();
  UseFakeModel(e);
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, "mirror.x"));
  const TD3DEnvMirror& m = *e.Mirror;
  EXPECT_EQ(gPlaced, D3DXVECTOR3(-0.55f, 0.605f, -0.3f));
  EXPECT_EQ(gScale, D3DXVECTOR3(0.052f, 0.052f, 0.052f));
  EXPECT_TRUE(gHidden);
  EXPECT_EQ(m.ModelObject, 0);
  // x and z from the model's world box, the heights of the given points.
  const D3DXVECTOR3 expected[4] = {{-5, kA.y, 6}, {3, kB.y, 6}, {3, kC.y, -2}, {-5, kD.y, -2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.Vertices[i].X, expected[i].x) << i;
    EXPECT_EQ(m.Vertices[i].Y, expected[i].y) << i;
    EXPECT_EQ(m.Vertices[i].Z, expected[i].z) << i;
  }
  // The surface draws the mesh in the model's place with the mesh's own vertex size.
  auto& log = d3d9::NullLog();
  log.Clear();
  e.Device->BeginScene();
  e.Mirror->Render();
  e.Device->EndScene();
  const d3d9::LoggedCall* draw = log.FindLast("DrawIndexedPrimitive");
  ASSERT_NE(draw, nullptr);
  EXPECT_EQ(draw->draw.stride, 24u);
  EXPECT_EQ(draw->draw.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
  D3DMATRIX world{};
  e.Device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._42, 7.0f);

  // Every lighting change makes the mirror anew: ten times leaves one hidden object, none after.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, "mirror.x"));
  EXPECT_EQ(gLiveObjects, 1);
  e.FreeMirror();
  EXPECT_EQ(gLiveObjects, 0);
  // A model that does not load gives no mirror.
  gModelLoads = false;
  EXPECT_FALSE(e.CreateMirror(kA, kB, kC, kD, "mirror.x"));
  EXPECT_EQ(e.Mirror, nullptr);
  // Nor does a model mirror before the .x objects can be made.
  gModelLoads = true;
  MirrorModel.CreateObject = nullptr;
  EXPECT_FALSE(e.CreateMirror(kA, kB, kC, kD, "mirror.x"));
}

TEST_F(OlderMirrorTest, SurfaceDrawUsesTheBlendFactorsAndTheTargetPicture) {
  TEngine& e = *Make();
  ASSERT_TRUE(e.CreateMirror(kA, kB, kC, kD, ""));
  e.Mirror->SetSrcBlend(9);
  e.Mirror->SetDestBlend(5);
  auto& log = d3d9::NullLog();
  log.Clear();
  e.Device->BeginScene();
  e.Mirror->Render();
  e.Device->EndScene();
  EXPECT_EQ(log.Count("SetRenderState", {D3DRS_SRCBLEND, 9}), 1u);
  EXPECT_EQ(log.Count("SetRenderState", {D3DRS_DESTBLEND, 5}), 1u);
  EXPECT_EQ(log.Count("SetTextureStageState", {0, D3DTSS_COLOROP, D3DTOP_SELECTARG1}), 1u);
  DWORD value = 1;
  e.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, DWORD(FALSE));
  e.Device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
  // A reset lets the target go and makes it again.
  EXPECT_EQ(e.ResetDevice(), D3D_OK);
  EXPECT_NE(e.Mirror->Surface, nullptr);
  EXPECT_NE(e.Mirror->DepthStencil, nullptr);
}

}  // namespace
}  // namespace korvane::d3d8
