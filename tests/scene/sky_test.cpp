// The sky box and dome on the null device: which faces draw with which textures, the states
// left behind, the dome's turning, and the engine's sky factories, deletion and log.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/image.h"
#include "engine/assets.h"
#include "scene/sky.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

// The tests share one pattern: write the picture and model files, start the engine, create the
// sky, begin a scene, clear the null device's log and render. Clearing after BeginScene leaves
// only the sky's own calls to count. The helpers turn engine texture indices and logged draws into
// the same raw texture pointers, so the two can be compared directly.
class SkyTest : public XModelTest {
 protected:
  // The index must name a live texture: -1 would be cast to a huge subscript, and a freed slot
  // holds null.
  const void* TextureOf(int32_t index) const {
    return engine_->Textures[std::size_t(index)]->Texture;
  }
  std::vector<const void*> DrawnTextures() const {
    std::vector<const void*> drawn;
    for (const LoggedCall* c : NullLog().Draws()) drawn.push_back(c->draw.textures[0]);
    return drawn;
  }
  // CreateSkyDome takes only a texture name, so a test that needs a dome model has to write this
  // file before creating the dome.
  void WriteDome() const { Write("Data/dome.x", XFileText(QuadsMesh({XMaterial(1, 1, 1, 1)}))); }
};

TEST_F(SkyTest, OnlyFacesWithATextureDraw) {
  WriteTexture("f.bmp");
  TEngine& e = Start();
  ASSERT_TRUE(e.CreateSkyBox("a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp"));
  const int32_t f = FindResource(e.Textures, "f.bmp");
  // Only f.bmp exists, so the other five names leave -1 in their slots, yet creation still
  // succeeds.
  EXPECT_EQ(e.SkyBox->FaceTextures, (std::array<int32_t, 6>{-1, -1, -1, -1, -1, f}));
  BeginScene();
  NullLog().Clear();
  e.SkyBox->Render();
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0]->draw.textures[0], TextureOf(f));
  EXPECT_EQ(draws[0]->draw.primitive, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draws[0]->draw.primitiveCount, 2u);
  EXPECT_EQ(draws[0]->draw.fvf, 0x1C2u);
  // Three position floats, two 32-bit colours and two texture coordinates make 12 + 8 + 8 = 28
  // bytes.
  EXPECT_EQ(draws[0]->draw.stride, 28u);
}

TEST_F(SkyTest, NamesGoToFacesAndFacesDrawInTheirOrder) {
  for (const char* name : {"A.bmp", "B.bmp", "C.bmp", "D.bmp", "E.bmp", "F.bmp"}) WriteTexture(name);
  TEngine& e = Start();
  e.CreateSkyBox("A.bmp", "B.bmp", "C.bmp", "D.bmp", "E.bmp", "F.bmp");
  auto index = [&](const char* n) { return FindResource(e.Textures, n); };
  // The third and fourth names swap slots: C.bmp lands in face 3 and D.bmp in face 2. As face 3 is
  // drawn before face 2, C.bmp is still drawn before D.bmp, while F.bmp comes before E.bmp.
  EXPECT_EQ(e.SkyBox->FaceTextures,
            (std::array<int32_t, 6>{index("A.bmp"), index("B.bmp"), index("D.bmp"),
                                    index("C.bmp"), index("E.bmp"), index("F.bmp")}));
  BeginScene();
  NullLog().Clear();
  e.SkyBox->Render();
  // Faces 0, 1, 3, 2, 5, 4.
  EXPECT_EQ(DrawnTextures(),
            (std::vector<const void*>{TextureOf(index("A.bmp")), TextureOf(index("B.bmp")),
                                      TextureOf(index("C.bmp")), TextureOf(index("D.bmp")),
                                      TextureOf(index("F.bmp")), TextureOf(index("E.bmp"))}));
}

TEST_F(SkyTest, FaceTableAndColours) {
  TEngine& e = Start();
  e.CreateSkyBox("", "", "", "", "", "");
  const TD3DSkyBoxGeneric& box = *e.SkyBox;
  // The +z face and the bottom, corner by corner.
  const TVertexColorTex& c = box.Faces[3][2];
  // Each group is the corner's position followed by its texture coordinates, so a wrong corner
  // order or a flipped picture fails here.
  EXPECT_EQ((std::array<float, 5>{c.X, c.Y, c.Z, c.Tu, c.Tv}), (std::array<float, 5>{1, -1, 1, 1, 1}));
  const TVertexColorTex& b = box.Faces[5][1];
  EXPECT_EQ((std::array<float, 5>{b.X, b.Y, b.Z, b.Tu, b.Tv}), (std::array<float, 5>{-1, -1, 1, 0, 0}));
  EXPECT_EQ(b.Diffuse, 0xFFFFFFFFu);
  e.SkyBox->SetColours(0x80102030, 0x11223344);
  for (const auto& face : box.Faces)
    for (const TVertexColorTex& v : face) {
      EXPECT_EQ(v.Diffuse, 0x80102030u);
      EXPECT_EQ(v.Specular, 0x11223344u);
    }
  e.SkyBox->SetSkyScale(D3DVECTOR{2, 3, 4});
  e.SkyBox->SetSkyPosition(D3DVECTOR{0, -0.5f, 0});
  // The scale and position are checked in the matrix after this call. The three scales differ, so
  // a mixed-up axis would show: _22 must hold the y scale and _42 the y offset.
  e.SkyBox->UpdateSky();
  EXPECT_FLOAT_EQ(box.SkyMatrix._22, 3);
  EXPECT_FLOAT_EQ(box.SkyMatrix._42, -0.5f);
}

TEST_F(SkyTest, SkyBoxLeavesTheStatesAsTheSceneNeedsThem) {
  WriteTexture("f.bmp");
  TEngine& e = Start();
  e.CreateSkyBox("f.bmp", "f.bmp", "f.bmp", "f.bmp", "f.bmp", "f.bmp");
  BeginScene();
  IDirect3DDevice9* d = e.Device;
  const D3DMATRIX viewBefore = e.View;
  // Lighting has to return to whatever the caller had set, so both values are tried; restoring a
  // constant would pass only one round. The depth, blend and addressing states are expected at
  // fixed values instead.
  for (DWORD lighting : {DWORD(TRUE), DWORD(FALSE)}) {
    d->SetRenderState(D3DRS_LIGHTING, lighting);
    e.SkyBox->Render();
    DWORD v = 0;
    d->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, lighting);
    for (D3DRENDERSTATETYPE s : {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE}) {
      d->GetRenderState(s, &v);
      EXPECT_EQ(v, DWORD(TRUE)) << s;
    }
    d->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    for (D3DSAMPLERSTATETYPE s : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV}) {
      d->GetSamplerState(0, s, &v);
      EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP)) << s;
    }
    D3DMATRIX view;
    d->GetTransform(D3DTS_VIEW, &view);
    // The comparison is byte for byte: the view must be put back exactly, not recomputed to
    // something close.
    EXPECT_EQ(std::memcmp(&view, &viewBefore, sizeof view), 0);
  }
  // The draws themselves ran without depth and with clamped addressing.
  EXPECT_TRUE(NullLog().Find("SetRenderState", {D3DRS_ZENABLE, FALSE}));
  EXPECT_TRUE(NullLog().Find("SetSamplerState", {0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}));
}

TEST_F(SkyTest, DomeTurnsByFrameTimeWhateverTheRate) {
  WriteDome();
  WriteTexture("sky3.bmp");
  TEngine& e = Start();
  ASSERT_TRUE(e.CreateSkyDome("sky3.bmp"));
  ASSERT_GE(e.SkyDome->DomeModel, 0);
  ASSERT_GE(e.SkyDome->DomeTexture, 0);
  BeginScene();
  struct Rate {
    int frames;
    double seconds;
  };
  // Every rate covers ten seconds: 10 x 1.0, 1000 x 0.01 and 600 x 1/60. The expected angle is 0.1
  // radians each time, which is 0.01 radians per second.
  for (Rate rate : {Rate{10, 1.0}, Rate{1000, 0.01}, Rate{600, 1.0 / 60}}) {
    // Render adds each frame's turn to SkyMatrix, so without this reset the second rate would
    // start at 0.1 radians and end at 0.2.
    D3DXMatrixIdentity(&e.SkyDome->SkyMatrix);
    e.FrameTime = rate.seconds;
    NullLog().Clear();
    for (int i = 0; i < rate.frames; ++i) e.SkyDome->Render();
    EXPECT_EQ(NullLog().Draws().size(), std::size_t(rate.frames));
    const D3DXMATRIX& m = e.SkyDome->SkyMatrix;
    // For a turn about y, _11 is the cosine and _31 the sine, whose sign fixes the direction. The
    // tolerance leaves room for float rounding built up over as many as 1000 frames.
    EXPECT_NEAR(m._11, std::cos(0.1), 1e-4) << rate.frames;
    EXPECT_NEAR(m._31, std::sin(0.1), 1e-4) << rate.frames;
    EXPECT_NEAR(m._22, 1, 1e-5);
  }
  // The dome's texture goes with the dome; the shared model stays.
  const int32_t texture = e.SkyDome->DomeTexture;
  // This destroys the dome, which is why its texture index was copied beforehand.
  e.FreeSky();
  EXPECT_EQ(e.Textures[std::size_t(texture)], nullptr);
  EXPECT_EQ(e.CountObjects(KindXFile), 1);
}

// The engine draws the sky after the opaque scene, depth-tested (at the far plane), when
// everything drawn before it writes depth; otherwise first, without depth.
TEST_F(SkyTest, TheSkyGoesBehindTheSceneWhenEverythingBeforeItWritesDepth) {
  WriteTexture("f.bmp");
  Write("Data/box.x", XFileText(QuadsMesh({XMaterial(1, 0, 0, 1)})));
  TEngine& e = Start();
  e.CreateSkyBox("f.bmp", "", "", "", "", "");
  ASSERT_GE(e.CreateObject("box.x", {0, 0, 2}, {0, 0, 0}, {1, 1, 1}, 0, 0, 0, 1), 0);
  const void* sky = TextureOf(FindResource(e.Textures, "f.bmp"));
  struct Case {
    const char* name;
    void (*change)(TEngine&);
    bool behind;
  } cases[] = {
      {"only what writes depth", [](TEngine&) {}, true},
      {"a transparent object", [](TEngine& en) { en.Objects[0]->Transparency = 0.5f; }, false},
      {"a hook draws before the scene", [](TEngine& en) { en.OnBeforeRender = [](bool) {}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one engine, so each starts from an opaque object and no hook; otherwise the
    // transparency of the second case would leak into the third.
    e.Objects[0]->Transparency = 0;
    e.OnBeforeRender = nullptr;
    c.change(e);
    NullLog().Clear();
    ASSERT_EQ(e.Render(), D3D_OK);
    const auto& calls = NullLog().Calls();
    // The size of the log stands for "not drawn yet", as no real call has that index.
    std::size_t skyDraw = calls.size(), objectDraw = calls.size();
    // 2 is neither TRUE nor FALSE, so a sky drawn before any depth state was set fails in every
    // case.
    DWORD depth = 2, skyDepth = 2;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const LoggedCall& call = calls[i];
      // Following the state through the log in call order gives the value in force at each draw.
      if (std::string(call.method) == "SetRenderState" && call.arg(0) == D3DRS_ZENABLE) depth = call.arg(1);
      if (!call.isDraw) continue;
      if (call.draw.textures[0] == sky) {
        // This must run before the minimum is taken: skyDraw still holds the log's size only at
        // the first sky draw.
        if (skyDraw == calls.size()) skyDepth = depth;
        skyDraw = std::min(skyDraw, i);
      } else {
        objectDraw = std::min(objectDraw, i);
      }
    }
    ASSERT_LT(skyDraw, calls.size());
    ASSERT_LT(objectDraw, calls.size());
    EXPECT_EQ(skyDraw > objectDraw, c.behind);
    EXPECT_EQ(skyDepth, DWORD(c.behind ? TRUE : FALSE));
    // The far plane's depth range is the sky's alone.
    D3DVIEWPORT9 viewport{};
    e.Device->GetViewport(&viewport);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
  }
}

TEST_F(SkyTest, DomeWithoutItsModelDrawsNothing) {
  TEngine& e = Start();
  ASSERT_TRUE(e.CreateSkyDome(""));
  EXPECT_EQ(e.SkyDome->DomeModel, -1);
  EXPECT_EQ(e.SkyDome->DomeTexture, -1);
  // The whole list is compared, so the missing model gives exactly one message and the empty
  // texture name adds none.
  EXPECT_EQ(messages_, std::vector<std::string>{"Can not create xFile!"});
  BeginScene();
  NullLog().Clear();
  e.RenderSky();
  EXPECT_TRUE(NullLog().Draws().empty());
}

TEST_F(SkyTest, SkyBoxReleasesItsTexturesAndIsDeletedByKind) {
  WriteTexture("f.bmp");
  TEngine& e = Start();
  // The test keeps its own reference, so the slot outlives the sky box and its count can still be
  // read: 1 here, 2 with the box, 1 after the replacement.
  const int32_t held = e.LoadTexture("f.bmp", false, 0);
  e.CreateSkyBox("f.bmp", "", "", "", "", "");
  ASSERT_EQ(e.Textures[std::size_t(held)]->RefCount, 2);
  // A new sky box replaces the old one, which lets go of its texture.
  e.CreateSkyBox("", "", "", "", "", "");
  EXPECT_EQ(e.Textures[std::size_t(held)]->RefCount, 1);
  std::vector<uint8_t> deleted;
  // A lambda without captures cannot reach the local vector, but it can use a static pointer to
  // it.
  static std::vector<uint8_t>* sink = nullptr;
  sink = &deleted;
  // Set after the replacement above, so the hook records only the deletions that follow.
  e.OnDeleteObject = [](uint8_t kind) { sink->push_back(kind); };
  WriteDome();
  e.CreateSkyDome("");
  EXPECT_TRUE(e.DeleteObject(KindSkyBox, 7));  // the index does not matter
  EXPECT_EQ(e.SkyBox, nullptr);
  EXPECT_FALSE(e.DeleteObject(KindSkyBox, 0));
  // KindSky deletes nothing even while a dome exists; the next line still finds the dome. Failed
  // deletions do not reach the hook, so two kinds are recorded.
  EXPECT_FALSE(e.DeleteObject(KindSky, 0));
  EXPECT_TRUE(e.DeleteObject(KindSkyDome, 0));
  EXPECT_EQ(deleted, (std::vector<uint8_t>{KindSkyBox, KindSkyDome}));
}

TEST_F(SkyTest, ObjectLogHoldsEveryKindInCreationOrder) {
  Write("Data/box.x", XFileText(QuadsMesh({XMaterial(1, 0, 0, 1)})));
  WriteDome();
  WriteTexture("pic.bmp");
  TEngine& e = Start();
  // Only what is created between this call and EndObjectLog is expected in the log.
  e.BeginObjectLog();
  const int32_t a = e.CreateObject("box.x", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, 0, 0, 1);
  const int32_t b = e.CreateObject("box.x", {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, 0, 0, 0, 1);
  TAnimInfo info;
  MakeAnimInfo(info, 1, 1, 1, 1, 5, "pic.bmp", 0, 0);
  const int32_t c = e.CreateImage(D3DVECTOR{}, D3DVECTOR{}, info, 1, 1, 0, 0, 0, 0, false, 0, 0,
                                  1, 1, 0);
  e.CreateSkyDome("");
  e.EndObjectLog();
  ASSERT_GE(c, 0);
  std::vector<std::pair<int, int>> logged;
  for (const TLoggedObject& entry : e.LoggedObjects) logged.emplace_back(entry.Kind, entry.Index);
  // The models loaded along the way get no entries of their own, and the single dome is logged
  // with index 0.
  EXPECT_EQ(logged, (std::vector<std::pair<int, int>>{
                        {KindObject, a}, {KindObject, b}, {KindImage, c}, {KindSkyDome, 0}}));
  // Deleting through the log must take the dome as well as both objects.
  e.DeleteLoggedObjects();
  EXPECT_EQ(e.SkyDome, nullptr);
  EXPECT_EQ(e.CountObjects(KindObject), 0);
}

}  // namespace
}  // namespace korvane::engine::testing
