// The older build's frame on the null device, with small fakes for the scene classes: timing,
// the lost device, the order of the frame's steps and passes, the pass flags and the projection.
#include <cmath>
#include <string>
#include <vector>

#include "d3d8/shadow.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

// A stand-in for one scene object; the engine's lists hold it through a pointer of the list's
// type, which only the fake rows below ever read.
struct Fake {
  float transparency = 0;
  bool finished = false;
  bool inFrustum = true;
};

std::vector<std::string> gEvents;

template <class T>
Fake& FakeOf(T* entry) { return *reinterpret_cast<Fake*>(entry); }

std::string Event(const char* what, int kind, int index) {
  return std::string(what) + std::to_string(kind) + "/" + std::to_string(index);
}

// The rows of a list of fakes: each draw is recorded ("draw7/0", "mirror-draw7/0" in the mirror
// pass); a fake outside the frustum draws only without the frustum test.
template <uint8_t Kind, class T, std::vector<T*> TEngine::*List>
void InstallList(TEngine& e) {
  e.Ops[Kind].Free = nullptr;  // the fakes are the test's own: deleting one only empties its slot
  TFrameOps& ops = e.FrameOps[Kind];
  ops.Render = [](TEngine& en, int32_t i) {
    const Fake& f = FakeOf((en.*List)[std::size_t(i)]);
    if (!f.inFrustum && !(en.PassFlags & PassNoFrustum)) return;
    gEvents.push_back(Event((en.PassFlags & PassRepeat) ? "mirror-draw" : "draw", Kind, i));
  };
  ops.Transparency = [](const TEngine& en, int32_t i) {
    return FakeOf((en.*List)[std::size_t(i)]).transparency;
  };
  ops.Finished = [](const TEngine& en, int32_t i) {
    return FakeOf((en.*List)[std::size_t(i)]).finished;
  };
  ops.RenderShadowVolume = [](TEngine&, int32_t i) { gEvents.push_back(Event("volume", Kind, i)); };
}

class OlderFrameTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    gEvents.clear();
  }
  TEngine* MakeWithFakes() {
    TEngine* e = Make();
    InstallList<KindTerrain, TD3DTerrain, &TEngine::Terrains>(*e);
    InstallList<KindObject, TD3DObject, &TEngine::Objects>(*e);
    InstallList<KindMD2Object, TD3DMD2File, &TEngine::MD2Objects>(*e);
    InstallList<KindImage, TD3DImage, &TEngine::Images>(*e);
    InstallList<KindImageArray, TImageArray, &TEngine::ImageArrays>(*e);
    InstallList<KindSimpleObject, TSimpleObj, &TEngine::SimpleObjects>(*e);
    InstallList<KindParticleSystem, TParticlesystem, &TEngine::ParticleSystems>(*e);
    InstallList<KindText3D, TD2DText, &TEngine::Texts3D>(*e);
    InstallList<KindTextureFont, TD3DTextureFont, &TEngine::TextureFonts>(*e);
    InstallList<KindSprite, TD3DSprite, &TEngine::Sprites>(*e);
    return e;
  }
  template <class T>
  void Put(std::vector<T*>& list, Fake& fake) {
    list.push_back(reinterpret_cast<T*>(&fake));
  }
  // One frame with the clock advanced by the given seconds first.
  HRESULT Frame(double seconds = 0.02) {
    gNow += int64_t(seconds * 1e9);
    return engine_->Render();
  }
  // The engine must not free fakes it does not own at the end.
  void TearDown() override {
    if (engine_) {
      for (auto& row : engine_->Ops) row.Free = nullptr;
      engine_->Mirror = nullptr;
      // The quad Init made goes here (its row cannot free it now); a test's fake stays.
      if (engine_->FrameOps[HolderShadowQuad].Render == DefaultFrameOps()[HolderShadowQuad].Render)
        delete engine_->ShadowQuad;
      engine_->ShadowQuad = nullptr;
    }
    OlderEngineTest::TearDown();
  }
};

TEST_F(OlderFrameTest, AverageFrameTimeChangesEveryEleventhFrame) {
  TEngine* e = Make();
  std::vector<int> changes;
  double last = e->AvgFrameTime;
  for (int frame = 1; frame <= 34; ++frame) {
    Frame(0.01 * frame);  // every frame a different length
    if (e->AvgFrameTime != last) changes.push_back(frame);
    last = e->AvgFrameTime;
  }
  EXPECT_EQ(changes, (std::vector<int>{11, 22, 33}));
  // Frame 33's average is that of frames 23 to 32: the frames that set it (11, 22) count in none.
  EXPECT_NEAR(e->AvgFrameTime, (0.23 + 0.32) / 2, 1e-5);
}

TEST_F(OlderFrameTest, LowFrameRateCallbackAndFrameRate) {
  static std::vector<float> reports;
  reports.clear();
  TEngine* e = Make();
  e->OnLowFPS = [](float fps) { reports.push_back(fps); };
  Frame(0.25);
  ASSERT_EQ(reports, (std::vector<float>{0.0f}));  // the first frame knows no rate yet
  for (int i = 0; i < 20; ++i) Frame(0.25);
  EXPECT_EQ(reports.size(), 21u);  // 4 frames a second: every frame
  EXPECT_NEAR(e->FPS, 4.0f, 0.01f);
  // Just above 5 a second (the times are Singles: exactly 5 may round either way): none.
  for (int i = 0; i < 20; ++i) Frame(0.199);
  reports.clear();
  int updates = 0;
  for (int i = 0; i < 20; ++i) {
    const float fps = e->FPS;
    const double stamp = e->FpsStamp;
    Frame(0.199);
    if (e->FpsStamp != stamp)
      ++updates;
    else
      EXPECT_EQ(e->FPS, fps);  // the rate holds between full seconds
  }
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(updates, 3);
  EXPECT_GE(e->FPS, 5.0f);
}

TEST_F(OlderFrameTest, CameraStaysStillUntilTheFirstAverage) {
  TEngine* e = Make();
  KeyStates[4] = 1;  // up
  const float y = e->Eye.y;
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(e->Eye.y, y);
  Frame();
  EXPECT_GT(e->Eye.y, y);
  KeyStates[4] = 0;
}

TEST_F(OlderFrameTest, LostDeviceWaitsThenResets) {
  TEngine* e = Make();
  d3d9::LoseNullDevice(1);
  EXPECT_EQ(Frame(), D3DERR_DEVICELOST);
  EXPECT_EQ(e->DeviceLost, 1);
  d3d9::NullLog().Clear();
  EXPECT_EQ(Frame(), 0);  // still lost: nothing presented or drawn
  EXPECT_EQ(d3d9::NullLog().Count("Present"), 0u);
  EXPECT_EQ(d3d9::NullLog().Count("BeginScene"), 0u);
  EXPECT_EQ(Frame(), D3D_OK);  // not reset: reset, and the frame ends with its result
  EXPECT_EQ(d3d9::NullLog().Count("Reset"), 1u);
  EXPECT_EQ(d3d9::NullLog().Count("BeginScene"), 0u);
  d3d9::NullLog().Clear();
  EXPECT_EQ(Frame(), D3D_OK);  // usable again: the flag clears and the frame draws
  EXPECT_EQ(e->DeviceLost, 0);
  EXPECT_EQ(d3d9::NullLog().Count("BeginScene"), 1u);
}

TEST_F(OlderFrameTest, PresentComesFirstAndPassZeroDrawsLeftColumnThenRight) {
  TEngine* e = MakeWithFakes();
  Fake terrain, opaque, seeThrough{0.5f}, md2, md2SeeThrough{0.5f}, image, array, simple,
      particles, text, font, sprite;
  Put(e->Terrains, terrain);
  Put(e->Objects, seeThrough);
  Put(e->Objects, opaque);
  Put(e->MD2Objects, md2SeeThrough);
  Put(e->MD2Objects, md2);
  Put(e->Images, image);
  Put(e->ImageArrays, array);
  Put(e->SimpleObjects, simple);
  Put(e->ParticleSystems, particles);
  Put(e->Texts3D, text);
  Put(e->TextureFonts, font);
  Put(e->Sprites, sprite);
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"draw7/0", "draw0/1", "draw5/1", "draw2/0",
                                               "draw10/0", "draw8/0", "draw5/0", "draw0/0",
                                               "draw9/0", "draw3/0", "draw4/0", "draw1/0"}));
  const auto& calls = d3d9::NullLog().Calls();
  const auto index = [&](const char* method) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (std::string(calls[i].method) == method) return int(i);
    return -1;
  };
  EXPECT_LT(index("Present"), index("BeginScene"));
  EXPECT_LT(index("BeginScene"), index("EndScene"));
  // Fog off at the end of the scene, the opaque objects' states around them.
  EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_FOGENABLE, FALSE}), 1u);
  EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_CULLMODE, D3DCULL_CCW}), 1u);
}

TEST_F(OlderFrameTest, FinishedObjectsAreDeletedThroughTheEngine) {
  static std::vector<int> deleted;
  deleted.clear();
  TEngine* e = MakeWithFakes();
  e->OnDeleteObject = [](uint8_t kind) { deleted.push_back(kind); };
  Fake done{0, true}, live, doneSprite{0, true};
  Put(e->Images, done);
  Put(e->Images, live);
  Put(e->Sprites, doneSprite);
  Frame();
  EXPECT_EQ(deleted, (std::vector<int>{KindImage, KindSprite}));
  ASSERT_EQ(e->Images.size(), 2u);  // the slot is emptied, the list not shortened
  EXPECT_EQ(e->Images[0], nullptr);
  EXPECT_NE(e->Images[1], nullptr);
  gEvents.clear();
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"draw2/1"}));
}

TEST_F(OlderFrameTest, ShadowedSceneOrderAndStates) {
  TEngine* e = MakeWithFakes();
  static Fake quad;
  delete e->ShadowQuad;  // the real one Init made
  e->ShadowQuad = reinterpret_cast<TD3DShadowQuad*>(&quad);
  e->FrameOps[HolderShadowQuad].Render = [](TEngine&, int32_t) { gEvents.push_back("quad"); };
  Fake terrain, object, md2SeeThrough{0.5f}, particles;
  Put(e->Terrains, terrain);
  Put(e->Objects, object);
  Put(e->MD2Objects, md2SeeThrough);
  Put(e->ParticleSystems, particles);
  e->ShadowsOn = 1;
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"draw7/0", "draw0/0", "volume0/0", "volume5/0",
                                               "volume0/0", "volume5/0", "quad", "draw5/0",
                                               "draw9/0"}));
  // The two stencil passes: counter-clockwise culling with INCR, then clockwise with DECR.
  std::vector<std::string> states;
  for (const auto& c : d3d9::NullLog().Calls()) {
    if (std::string(c.method) != "SetRenderState") continue;
    switch (c.arg(0)) {
      case D3DRS_CULLMODE: states.push_back("cull" + std::to_string(c.arg(1))); break;
      case D3DRS_STENCILPASS: states.push_back("pass" + std::to_string(c.arg(1))); break;
      case D3DRS_STENCILENABLE: states.push_back("stencil" + std::to_string(c.arg(1))); break;
      case D3DRS_ZWRITEENABLE: states.push_back("zwrite" + std::to_string(c.arg(1))); break;
      case D3DRS_ALPHABLENDENABLE: states.push_back("blend" + std::to_string(c.arg(1))); break;
      case D3DRS_SRCBLEND: states.push_back("src" + std::to_string(c.arg(1))); break;
      case D3DRS_DESTBLEND: states.push_back("dest" + std::to_string(c.arg(1))); break;
      case D3DRS_STENCILFUNC: states.push_back("func" + std::to_string(c.arg(1))); break;
      default: break;
    }
  }
  const auto s = [](const char* n, DWORD v) { return n + std::to_string(v); };
  EXPECT_EQ(states,
            (std::vector<std::string>{
                s("cull", D3DCULL_CCW),  // the opaque objects
                s("cull", D3DCULL_CCW), s("zwrite", 0), s("blend", 1), s("src", D3DBLEND_ZERO),
                s("dest", D3DBLEND_ONE), s("stencil", 1), s("func", D3DCMP_ALWAYS),
                s("pass", D3DSTENCILOP_INCR), s("cull", D3DCULL_CW),
                s("pass", D3DSTENCILOP_DECR), s("cull", D3DCULL_CCW),  // restored
                s("stencil", 0), s("zwrite", 1), s("blend", 0)}));
  EXPECT_EQ(d3d9::NullLog().FindLast("SetRenderState", {D3DRS_LIGHTING})->arg(1), DWORD(TRUE));
}

// The mirror's fake: its answers and what the engine asked of it.
HRESULT gMirrorBegin = 0;
bool gMirrorBehind = false;

TEST_F(OlderFrameTest, MirrorPassDrawsReflectedSceneWithPassFlags) {
  static std::vector<int> before, after;
  before.clear();
  after.clear();
  TEngine* e = MakeWithFakes();
  static Fake mirror;
  e->Mirror = reinterpret_cast<TD3DEnvMirror*>(&mirror);
  TFrameOps& ops = e->FrameOps[HolderMirror];
  ops.BeginReflection = [](TEngine&) { gEvents.push_back("begin"); return gMirrorBegin; };
  ops.CameraBehind = [](const TEngine&) { return gMirrorBehind; };
  ops.EndReflection = [](TEngine&) { gEvents.push_back("end"); };
  ops.Render = [](TEngine&, int32_t) { gEvents.push_back("surface"); };
  e->BeforeRender = [](uint8_t pass) { before.push_back(pass); };
  e->AfterMirrorPass = [](uint8_t pass) { after.push_back(pass); };
  Fake md2, particles, outside{0, false, false};
  Put(e->MD2Objects, md2);
  Put(e->ParticleSystems, particles);
  Put(e->Objects, outside);

  gMirrorBegin = 0;
  gMirrorBehind = false;
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"begin", "mirror-draw0/0", "mirror-draw5/0",
                                               "end", "draw5/0", "draw9/0", "surface"}));
  EXPECT_EQ(before, (std::vector<int>{1, 0}));
  EXPECT_EQ(after, (std::vector<int>{1}));
  EXPECT_EQ(e->PassFlags, 0);

  gEvents.clear();
  gMirrorBehind = true;
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"begin", "end", "draw5/0", "draw9/0", "surface"}));

  gEvents.clear();
  gMirrorBegin = E_FAIL;
  Frame();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"begin", "draw5/0", "draw9/0", "surface"}));
}

TEST_F(OlderFrameTest, CustomRenderAndFailedBeginSceneStillPresentAndStep) {
  static int frames = 0, custom = 0;
  frames = custom = 0;
  TEngine* e = MakeWithFakes();
  Fake terrain;
  Put(e->Terrains, terrain);
  e->OnFrame = [](TEngine*) { ++frames; };
  e->OnCustomRender = [](IDirect3DDevice8*) { ++custom; };
  Frame(0.5);
  EXPECT_EQ(custom, 1);
  EXPECT_EQ(frames, 1);
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(d3d9::NullLog().Count("Present"), 1u);
  EXPECT_EQ(d3d9::NullLog().Count("BeginScene"), 0u);
  EXPECT_GT(e->TotalTime, 0.4);

  e->OnCustomRender = nullptr;
  e->Device->BeginScene();  // the frame's own BeginScene now fails
  d3d9::NullLog().Clear();
  Frame();
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(gEvents.empty());
  EXPECT_EQ(d3d9::NullLog().Count("EndScene"), 0u);
  e->Device->EndScene();
}

TEST_F(OlderFrameTest, ProjectionIsBuiltByHandAndFollowsThePanel) {
  TEngine* e = Make();
  Frame();
  const D3DMATRIX& p = e->Projection;
  const float q = 500.0f / 499.999f;
  EXPECT_NEAR(p._11, 1.0f / std::tan(0.31415927f / 2), 1e-4f);
  EXPECT_NEAR(p._22, 1.0f / std::tan(0.31415927f / (2 * 64.0f / 48.0f)), 1e-4f);
  EXPECT_NEAR(p._33, q, 1e-6f);
  EXPECT_EQ(p._34, 1.0f);
  EXPECT_NEAR(p._43, -q * 0.001f, 1e-7f);
  EXPECT_EQ(p._44, 1.0f);
  D3DMATRIX onDevice{};
  e->Device->GetTransform(D3DTS_PROJECTION, &onDevice);
  EXPECT_EQ(onDevice._22, p._22);

  panel_->SetBounds(0, 0, 48, 48);  // square: the next frame's (2,2) follows
  Frame();
  EXPECT_NEAR(e->Projection._22, 1.0f / std::tan(0.31415927f / 2), 1e-4f);
  const float kept = e->Projection._22;
  panel_->SetBounds(0, 0, 48, 0);  // no height: the last projection stays
  Frame();
  EXPECT_EQ(e->Projection._22, kept);
  EXPECT_TRUE(std::isfinite(e->Projection._22));
}

TEST_F(OlderFrameTest, InverseViewTakesTheCameraBackToTheWorld) {
  TEngine* e = Make();
  e->SetCameraEyeRotation(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0.3f, 0.5f, 0));
  D3DMATRIX m{};
  e->GetInverseView(m);
  EXPECT_NEAR(m._41, 1, 1e-4f);
  EXPECT_NEAR(m._42, 2, 1e-4f);
  EXPECT_NEAR(m._43, 3, 1e-4f);
  EXPECT_NEAR(m._31, e->LookAxis.x, 1e-5f);
}

}  // namespace
}  // namespace korvane::d3d8
