// The planar mirror on the null device: its target size, geometry, the reflected view and its
// refusals, the blend factors of its surface, and its place in the engine's frame.
#include <cmath>
#include <cstring>

#include "effects/image.h"
#include "platform/vcl/graphics.h"
#include "scene/env_mirror.h"
#include "scene/md2_object.h"
#include "tests/scene/md2_fixture.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

// The corners of a unit square in the plane z = 0, clockwise as seen from negative z, which is the
// side the mirror faces.
const D3DVECTOR kA{0, 1, 0}, kB{1, 1, 0}, kC{1, 0, 0}, kD{0, 0, 0};

void ExpectVector(const D3DXVECTOR3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// GetRenderTarget adds a reference, which is dropped at once. The pointer returned is meant for
// comparison, not for keeping; it is null if nothing could be read.
IDirect3DSurface9* BoundTarget(IDirect3DDevice9* device) {
  IDirect3DSurface9* s = nullptr;
  device->GetRenderTarget(0, &s);
  if (s) s->Release();
  return s;
}
IDirect3DSurface9* BoundDepth(IDirect3DDevice9* device) {
  IDirect3DSurface9* s = nullptr;
  device->GetDepthStencilSurface(&s);
  if (s) s->Release();
  return s;
}

class MirrorTest : public XModelTest {
 protected:
  // The eye tests below place the eye without turning the camera: culling is off unless a
  // test turns it on.
  TEngine& Start() {
    TEngine& e = XModelTest::Start();
    e.CullingOn = false;
    return e;
  }
  // The engine holds the mirror, so the reference must not be used after FreeMirror or Cleanup.
  TD3DEnvMirror& MakeMirror(const D3DVECTOR& a = kA, const D3DVECTOR& b = kB,
                            const D3DVECTOR& c = kC, const D3DVECTOR& d = kD) {
    EXPECT_TRUE(engine_->CreateMirror(a, b, c, d, ""));
    return *engine_->Mirror;
  }
};

TEST_F(MirrorTest, TargetSizeFromTheLargerSquareBothMaximaAllow) {
  struct Case {
    uint32_t w, h;
    int16_t size;
  };
  // The smaller maximum decides, capped at 2048: 4096 x 1024 gives 1024, while 4096 x 4096 gives
  // 2048. If either side is below 256 the answer is 0, meaning no mirror.
  for (Case c : {Case{4096, 4096, 2048}, Case{4096, 1024, 1024}, Case{2048, 512, 512},
                 Case{256, 8192, 256}, Case{255, 4096, 0}, Case{4096, 255, 0}})
    EXPECT_EQ(MirrorTargetSize(c.w, c.h), c.size) << c.w << " x " << c.h;
}

// The target takes the back buffer's size, within the square the device's maxima allow.
TEST_F(MirrorTest, TargetFitsTheBackBufferWithinTheLargestSquare) {
  struct Case {
    DWORD maxWidth, maxHeight;
    UINT screenWidth, screenHeight;
    UINT width, height;
  };
  // Each side is cut on its own: with a largest square of 2048, a 2560 x 1440 screen gives 2048 x
  // 1440, so the target need not keep the screen's proportions.
  for (Case c : {Case{4096, 4096, 640, 480, 640, 480}, Case{4096, 1024, 1600, 1200, 1024, 1024},
                 Case{4096, 4096, 2560, 1440, 2048, 1440}, Case{512, 512, 800, 300, 512, 300}}) {
    SCOPED_TRACE(::testing::Message() << c.maxWidth << " x " << c.maxHeight << ", screen "
                                      << c.screenWidth << " x " << c.screenHeight);
    NullConfig().caps.MaxTextureWidth = c.maxWidth;
    NullConfig().caps.MaxTextureHeight = c.maxHeight;
    TEngine& e = Start();
    e.PresentParams.BackBufferWidth = c.screenWidth;
    e.PresentParams.BackBufferHeight = c.screenHeight;
    // The new back buffer size is put in force before the mirror is made, because the mirror takes
    // its size at creation.
    ASSERT_EQ(e.ResetDevice(), D3D_OK);
    TD3DEnvMirror& m = MakeMirror();
    EXPECT_TRUE(m.Usable);
    D3DSURFACE_DESC target{}, depth{};
    m.TargetSurface->GetDesc(&target);
    m.DepthStencil->GetDesc(&depth);
    EXPECT_EQ(target.Width, c.width);
    EXPECT_EQ(target.Height, c.height);
    EXPECT_EQ(target.Usage, DWORD(D3DUSAGE_RENDERTARGET));
    // Direct3D 9 wants a depth surface at least as large as the render target, so both follow the
    // same size.
    EXPECT_EQ(depth.Width, c.width);
    EXPECT_EQ(depth.Height, c.height);
    EXPECT_EQ(depth.Format, D3DFMT_D16);
    // Each case needs a device with other limits, hence a new engine. Both pointers are cleared so
    // that nothing later reaches the deleted one.
    engine_->Cleanup();
    delete engine_;
    engine_ = nullptr;
    TheEngine = nullptr;
  }
}

// A device that takes only powers of two gets the next one above the screen's side.
TEST_F(MirrorTest, PowerOfTwoDeviceRoundsTheTargetUp) {
  // The first flag alone demands powers of two; together with the second, Direct3D 9 would allow
  // other sizes under conditions. So one is set and the other cleared.
  NullConfig().caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
  NullConfig().caps.TextureCaps &= ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
  Start();
  TD3DEnvMirror& m = MakeMirror();  // on the 800 x 600 back buffer
  // Both 800 and 600 round up to 1024, the next power of two.
  EXPECT_EQ(m.TargetWidth, 1024);
  EXPECT_EQ(m.TargetHeight, 1024);
}

TEST_F(MirrorTest, DeviceBelow256GetsNoMirrorAndNoException) {
  NullConfig().caps.MaxTextureHeight = 255;
  TEngine& e = Start();
  // A device that is too small is an ordinary refusal: the result is false, and the log shows that
  // no texture was even requested.
  EXPECT_FALSE(e.CreateMirror(kA, kB, kC, kD, ""));
  EXPECT_EQ(e.Mirror, nullptr);
  EXPECT_EQ(NullLog().Count("CreateTexture"), 0u);
}

TEST_F(MirrorTest, TargetThatCannotBeMadeRaisesAndLeavesNoMirror) {
  // Direct3D 9 render targets live in the default pool, so failing that pool stops the target from
  // being made. Unlike a device that is too small, this raises an exception.
  NullConfig().failingPools = PoolBit(D3DPOOL_DEFAULT);
  TEngine& e = Start();
  try {
    e.CreateMirror(kA, kB, kC, kD, "");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Create Mirror failed");
  }
  EXPECT_EQ(e.Mirror, nullptr);
}

TEST_F(MirrorTest, EdgesNormalPlaneAndBox) {
  Start();
  const TD3DEnvMirror& m = MakeMirror();
  // EdgeX is the first corner minus the second, (0,1,0) - (1,1,0). Its cross product with EdgeY,
  // (-1,0,0) x (0,1,0), is the normal (0,0,-1).
  ExpectVector(m.EdgeX, -1, 0, 0);
  ExpectVector(m.Normal, 0, 0, -1);
  ExpectVector(m.EdgeY, 0, 1, 0);
  // z = 0, normal -z.
  EXPECT_NEAR(m.Plane.a, 0, 1e-6f);
  EXPECT_NEAR(m.Plane.b, 0, 1e-6f);
  // With c = -1 and d = 0 the plane gives a point's distance as -z: an eye at z = -2 is 2 in
  // front, one at z = 1 is 1 behind.
  EXPECT_NEAR(m.Plane.c, -1, 1e-6f);
  EXPECT_NEAR(m.Plane.d, 0, 1e-6f);
  // The box of this mirror has no thickness, as both z limits are 0.
  EXPECT_EQ((std::array<float, 6>{m.Box.MinX, m.Box.MinY, m.Box.MinZ, m.Box.MaxX, m.Box.MaxY,
                                  m.Box.MaxZ}),
            (std::array<float, 6>{0, 0, 0, 1, 1, 0}));
  EXPECT_EQ(m.SrcBlend, D3DBLEND_INVDESTCOLOR);
  EXPECT_EQ(m.DestBlend, D3DBLEND_BOTHINVSRCALPHA);
}

TEST_F(MirrorTest, ReflectedViewFromTheMirroredEye) {
  TEngine& e = Start();
  TD3DEnvMirror& m = MakeMirror();
  IDirect3DSurface9* backBuffer = BoundTarget(e.Device);
  IDirect3DSurface9* depth = BoundDepth(e.Device);
  const TFrustum before = e.FrustumPlanes;
  // The eye is 2 in front of the plane z = 0, so its mirror image lies 2 behind it, at z = 2, with
  // x and y unchanged.
  e.Eye = D3DXVECTOR3(0.5f, 0.5f, -2);
  ASSERT_EQ(m.BeginReflection(), D3D_OK);
  EXPECT_FALSE(m.CameraBehind());
  ExpectVector(m.MirroredEye, 0.5f, 0.5f, 2);
  // The window is the mirror's outline measured from the mirrored eye: x and y run from 0 to 1 and
  // the eye is at 0.5, hence -0.5 to 0.5. The near distance equals the eye's distance from the
  // plane, which puts the near plane on the mirror itself.
  EXPECT_NEAR(m.WindowLeft, -0.5f, 1e-5f);
  EXPECT_NEAR(m.WindowRight, 0.5f, 1e-5f);
  EXPECT_NEAR(m.WindowBottom, -0.5f, 1e-5f);
  EXPECT_NEAR(m.WindowTop, 0.5f, 1e-5f);
  EXPECT_NEAR(m.WindowNear, 2, 1e-5f);
  EXPECT_EQ(BoundTarget(e.Device), m.TargetSurface);
  EXPECT_EQ(BoundDepth(e.Device), m.DepthStencil);
  // The engine culls against the mirrored view while the pass runs.
  D3DMATRIX view, projection;
  // The matrices are read back from the device, so the expected planes come from what the pass
  // will really draw with. The same function on the same input allows an exact comparison.
  e.Device->GetTransform(D3DTS_VIEW, &view);
  e.Device->GetTransform(D3DTS_PROJECTION, &projection);
  TFrustum mirrored;
  ExtractFrustumPlanes(view, projection, mirrored);
  EXPECT_EQ(e.FrustumPlanes, mirrored);
  EXPECT_NE(e.FrustumPlanes, before);
  // A point in front of the real eye, beyond the mirror, maps to the middle of the window.
  D3DXVECTOR3 p(0.5f, 0.5f, 3), ndc;
  D3DXMATRIX vp;
  // Direct3D multiplies row vectors from the left, so the view comes first and the projection
  // second.
  D3DXMatrixMultiply(&vp, static_cast<const D3DXMATRIX*>(&view),
                     static_cast<const D3DXMATRIX*>(&projection));
  // The point shares x = 0.5 and y = 0.5 with the mirrored eye, so after the division by w it
  // falls on the centre, (0, 0).
  D3DXVec3TransformCoord(&ndc, &p, &vp);
  EXPECT_NEAR(ndc.x, 0, 1e-5f);
  EXPECT_NEAR(ndc.y, 0, 1e-5f);
  EXPECT_EQ(e.Device->GetTexture(0, nullptr), D3DERR_INVALIDCALL);  // not a crash
  // A successful BeginReflection must be paired with EndReflection, which puts back the culling
  // planes, the target and the depth surface together.
  m.EndReflection();
  EXPECT_EQ(e.FrustumPlanes, before);
  EXPECT_EQ(BoundTarget(e.Device), backBuffer);
  EXPECT_EQ(BoundDepth(e.Device), depth);
}

TEST_F(MirrorTest, EyeOnOrBehindThePlaneIsBehind) {
  TEngine& e = Start();
  TD3DEnvMirror& m = MakeMirror();
  IDirect3DSurface9* backBuffer = BoundTarget(e.Device);
  for (float z : {1.0f, 0.0f}) {
    e.Eye = D3DXVECTOR3(0.5f, 0.5f, z);
    // The result 1 means there is nothing to reflect. It is not an error code, so SUCCEEDED would
    // accept it too; a caller has to compare with D3D_OK before drawing. No EndReflection follows,
    // since nothing was bound. An eye exactly on the plane, z = 0, counts as behind.
    EXPECT_EQ(m.BeginReflection(), 1) << z;
    EXPECT_TRUE(m.CameraBehind()) << z;
    EXPECT_EQ(BoundTarget(e.Device), backBuffer);
  }
  e.Eye = D3DXVECTOR3(0.5f, 0.5f, -2);
  EXPECT_EQ(m.BeginReflection(), D3D_OK);
  // The flag is worked out anew and does not stick from the refusals before.
  EXPECT_FALSE(m.CameraBehind());
  m.EndReflection();
}

TEST_F(MirrorTest, MirrorOutsideTheFrustumChangesNothing) {
  TEngine& e = Start();
  TD3DEnvMirror& m = MakeMirror();
  e.CullingOn = true;
  e.Eye = D3DXVECTOR3(0.5f, 0.5f, -2);
  e.CameraRotation = D3DXVECTOR3(0, float(M_PI), 0);  // looking away, towards -z
  // The culling planes follow the camera only after SetupView, so it is called after each turn.
  e.SetupView();
  // Marker values: the eye is in front, so a side test would reset Behind to false. That it stays
  // true shows the frustum check comes first and leaves before any state is written.
  m.Behind = true;
  m.SavedPlanes[0] = D3DXPLANE(1, 2, 3, 4);
  EXPECT_EQ(m.BeginReflection(), 1);
  EXPECT_TRUE(m.Behind);
  EXPECT_EQ(m.SavedPlanes[0], D3DXPLANE(1, 2, 3, 4));
  EXPECT_EQ(m.SavedTarget, nullptr);
  EXPECT_EQ(m.SavedDepth, nullptr);
  // Turned towards it, the pass runs.
  e.CameraRotation = D3DXVECTOR3(0, 0, 0);
  e.SetupView();
  EXPECT_EQ(m.BeginReflection(), D3D_OK);
  m.EndReflection();
}

TEST_F(MirrorTest, BindingMustSucceedForTargetAndDepthAlike) {
  struct Case {
    bool targetFails, depthFails;
  };
  for (Case c : {Case{false, true}, Case{true, false}, Case{true, true}}) {
    // The trace reads target then depth: 01 means that only the depth binding fails.
    SCOPED_TRACE(std::to_string(c.targetFails) + std::to_string(c.depthFails));
    // The engine is started in the first round and kept for the others, so each round also shows
    // that the one before left it usable.
    if (!engine_) Start();
    TEngine& e = *engine_;
    TD3DEnvMirror& m = MakeMirror();
    IDirect3DSurface9* backBuffer = BoundTarget(e.Device);
    IDirect3DSurface9* depth = BoundDepth(e.Device);
    const TFrustum before = e.FrustumPlanes;
    const D3DMATRIX view = e.View;
    NullConfig().failRenderTargetBinding = c.targetFails;
    NullConfig().failDepthStencilBinding = c.depthFails;
    e.Eye = D3DXVECTOR3(0.5f, 0.5f, -2);
    // When just one of the two bindings fails, the other has already taken effect and has to be
    // undone; otherwise the frame would go on with one of the mirror's surfaces bound.
    EXPECT_TRUE(FAILED(m.BeginReflection()));
    NullConfig().failRenderTargetBinding = NullConfig().failDepthStencilBinding = false;
    EXPECT_EQ(BoundTarget(e.Device), backBuffer);
    EXPECT_EQ(BoundDepth(e.Device), depth);
    EXPECT_EQ(e.FrustumPlanes, before);
    D3DMATRIX deviceView;
    e.Device->GetTransform(D3DTS_VIEW, &deviceView);
    // The device must still hold the engine's own view matrix, bit for bit, and not the mirrored
    // one.
    EXPECT_EQ(std::memcmp(&deviceView, &view, sizeof view), 0);
  }
}

TEST_F(MirrorTest, BlendFactorsGovernTheSurface) {
  TEngine& e = Start();
  BeginScene();
  // The first round checks the default factors, the second the ones set. The source factor is the
  // same in both, so the destination factor tells them apart.
  for (bool set : {false, true}) {
    TD3DEnvMirror& m = MakeMirror();
    if (set) {
      m.SetSrcBlend(D3DBLEND_INVDESTCOLOR);
      m.SetDestBlend(D3DBLEND_DESTALPHA);
    }
    // Cleared after the mirror is made, so the log holds only the calls made by Render.
    NullLog().Clear();
    m.Render();
    const DWORD dest = set ? D3DBLEND_DESTALPHA : D3DBLEND_BOTHINVSRCALPHA;
    EXPECT_TRUE(NullLog().Find("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR}));
    EXPECT_TRUE(NullLog().Find("SetRenderState", {D3DRS_DESTBLEND, dest})) << set;
    const auto draws = NullLog().Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->draw.textures[0], m.TargetTexture);
    EXPECT_EQ(draws[0]->draw.fvf, 0x112u);
    EXPECT_EQ(draws[0]->draw.stride, 32u);
    // Four corners drawn as two triangles: the whole surface is one quad.
    EXPECT_EQ(draws[0]->draw.vertexCount, 4u);
    EXPECT_EQ(draws[0]->draw.primitiveCount, 2u);
    DWORD v = 0;
    e.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    // Render has to leave blending off and the first stage on modulate, or whatever is drawn next
    // would inherit the mirror's states.
    EXPECT_EQ(v, DWORD(FALSE));
    e.Device->GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_MODULATE));
  }
}

TEST_F(MirrorTest, LostDeviceRemakesTheMirrorAndAFailedRestoreSkipsIt) {
  TEngine& e = Start();
  TD3DEnvMirror& m = MakeMirror();
  // Direct3D 9 refuses to reset a device while default pool resources exist, so these are released
  // first. The mirror object itself stays and is filled again later.
  e.InvalidateDeviceObjects();
  EXPECT_EQ(m.TargetTexture, nullptr);
  EXPECT_EQ(m.VertexBuffer, nullptr);
  // The restore fits the target to the back buffer again; one not fitted keeps its size.
  e.PresentParams.BackBufferWidth = 320;
  e.PresentParams.BackBufferHeight = 200;
  ASSERT_EQ(e.ResetDevice(), D3D_OK);
  ASSERT_NE(m.TargetTexture, nullptr);
  EXPECT_EQ(m.TargetWidth, 320);
  // A height of 200 is allowed here: the limit of 256 applies to the device's maxima, not to the
  // size taken from the screen.
  EXPECT_EQ(m.TargetHeight, 200);
  m.FitToScreen = false;
  m.TargetWidth = m.TargetHeight = 512;
  e.InvalidateDeviceObjects();
  e.RestoreDeviceObjects();
  ASSERT_NE(m.TargetTexture, nullptr);
  EXPECT_EQ(m.TargetWidth, 512);
  // A restore without a target leaves a mirror that neither reflects nor draws.
  e.InvalidateDeviceObjects();
  // The pool fails only after the old target is gone, so it is the restore alone that goes wrong.
  // It leaves the mirror without a target and raises nothing, unlike CreateMirror.
  NullConfig().failingPools = PoolBit(D3DPOOL_DEFAULT);
  e.RestoreDeviceObjects();
  NullConfig().failingPools = 0;
  ASSERT_EQ(m.TargetTexture, nullptr);
  e.Eye = D3DXVECTOR3(0.5f, 0.5f, -2);
  // The eye is in front and culling is off, so the missing target is what causes the refusal.
  EXPECT_EQ(m.BeginReflection(), 1);
  BeginScene();
  NullLog().Clear();
  m.Render();
  EXPECT_TRUE(NullLog().Draws().empty());
}

// ---- The frame with a mirror

std::vector<std::string>* FrameEvents = nullptr;
// The frame callbacks capture nothing and reach the running test's engine and event list through
// these globals, which StartFrame must set before a frame is rendered.
TEngine* FrameEngine = nullptr;

class MirrorFrameTest : public MirrorTest {
 protected:
  // A board-like mirror facing up, its far edge a little higher, an object above it and the
  // eye above and in front of it.
  TEngine& StartFrame() {
    Write("Data/box.x", XFileText(QuadsMesh({XMaterial(1, 0, 0, 1)})));
    TEngine& e = Start();
    e.CreateObject("box.x", {0.5f, 0.2f, 0.5f}, {0, 0, 0}, {0.1f, 0.1f, 0.1f}, 0, 0, 0, 1);
    MakeMirror({0, 0.003f, 1}, {1, 0.003f, 1}, {1, 0, 0}, {0, 0, 0});
    e.Eye = D3DXVECTOR3(0.5f, 2, -1);
    // The eye is 2 above the mirror and 1.5 short of its middle; a pitch of 0.9 points the camera
    // roughly there, as atan(2 / 1.5) is about 0.93.
    e.CameraRotation = D3DXVECTOR3(0.9f, 0, 0);
    FrameEvents = &events_;
    FrameEngine = &e;
    e.OnBeforeRender = [](bool mirror) {
      // An event reads like "before mirror 0 at 12": the pass, the pass flags, and the log's
      // length at that moment. That length is the index of the next device call, so callbacks can
      // be ordered against calls.
      FrameEvents->push_back(std::string("before ") + (mirror ? "mirror " : "scene ") +
                             std::to_string(FrameEngine->PassFlags) + " at " +
                             std::to_string(NullLog().Size()));
    };
    e.OnAfterMirrorPass = [](bool mirror) {
      FrameEvents->push_back(std::string("after ") + (mirror ? "mirror " : "scene ") +
                             std::to_string(FrameEngine->PassFlags) + " at " +
                             std::to_string(NullLog().Size()));
    };
    NullLog().Clear();
    return e;
  }
  void TearDown() override {
    // The list belongs to the fixture, so the global pointer is dropped before the fixture goes.
    FrameEvents = nullptr;
    MirrorTest::TearDown();
  }
  std::vector<std::string> events_;
};

// The log position of the first call of a method with these arguments at or after `from`.
std::size_t Position(std::string_view method, std::initializer_list<DWORD> args, std::size_t from = 0) {
  const auto& calls = NullLog().Calls();
  for (std::size_t i = from; i < calls.size(); ++i) {
    if (calls[i].method != method) continue;
    bool match = true;
    std::size_t k = 0;
    // Only the arguments given are compared, from the first on; further ones are ignored. {0} for
    // SetRenderTarget thus finds a binding of target 0 whatever the surface.
    for (DWORD a : args) match = match && calls[i].arg(unsigned(k++)) == a;
    if (match) return i;
  }
  // No match gives the log's length, which is not a valid index: check the result against the size
  // before using it.
  return calls.size();
}

TEST_F(MirrorFrameTest, ReflectedPassRunsFirstAndTheSurfaceAfterTheScene) {
  TEngine& e = StartFrame();
  TD3DEnvMirror& m = *e.Mirror;
  ASSERT_EQ(e.Render(), D3D_OK);
  const auto& calls = NullLog().Calls();
  // Target bound, cleared, the mirror pass between the callbacks, the frame's target back.
  const std::size_t bind = Position("SetRenderTarget", {0});
  ASSERT_LT(bind, calls.size());
  EXPECT_EQ(calls[bind].object, m.TargetSurface);
  const std::size_t clear = Position("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}, bind);
  // Three events and not four: the callback after a pass is called for the mirror pass but not for
  // the scene.
  ASSERT_EQ(events_.size(), 3u) << ::testing::PrintToString(events_);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // varying log position out.
  EXPECT_EQ(events_[0].rfind("before mirror 0 at ", 0), 0u) << events_[0];
  EXPECT_EQ(events_[1].rfind("after mirror 0 at ", 0), 0u) << events_[1];
  EXPECT_EQ(events_[2].rfind("before scene 0 at ", 0), 0u) << events_[2];
  // The log position is the number after the last space of the event.
  const std::size_t passStart = std::stoul(events_[0].substr(events_[0].rfind(' ') + 1));
  const std::size_t passEnd = std::stoul(events_[1].substr(events_[1].rfind(' ') + 1));
  EXPECT_LT(clear, passStart);
  // The search begins at the end of the mirror pass, otherwise it would find the mirror's own
  // binding again.
  const std::size_t rebind = Position("SetRenderTarget", {0}, passEnd);
  ASSERT_LT(rebind, calls.size());
  EXPECT_NE(calls[rebind].object, m.TargetSurface);
  // The object is drawn in both passes; the mirror's quad is the last draw.
  std::vector<std::size_t> draws;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i].isDraw) draws.push_back(i);
  // At least the object in the mirror pass, the object in the scene and the mirror's quad.
  ASSERT_GE(draws.size(), 3u);
  EXPECT_GT(draws.front(), passStart);
  EXPECT_LT(draws.front(), passEnd);
  EXPECT_EQ(calls[draws.back()].draw.textures[0], m.TargetTexture);
  EXPECT_EQ(calls[draws.back()].draw.fvf, 0x112u);
  // The draw before the quad comes after the mirror pass, so the scene is complete when the
  // reflection is blended over it.
  EXPECT_GT(draws[draws.size() - 2], passEnd);
  EXPECT_EQ(e.PassFlags, 0);
}

// An image that notes the pass flags it is drawn with.
class PassProbe : public TD3DImage {
 public:
  explicit PassProbe(int32_t tag) : TD3DImage(tag) {}
  int32_t Render() override {
    // Noted while the image is drawn, since the flags are set only during the mirror pass and read
    // 0 in the callbacks around it.
    FrameEvents->push_back("image " + std::to_string(TheEngine->PassFlags));
    return 0;
  }
};

TEST_F(MirrorFrameTest, MirrorPassSkipsThePerFrameUpdate) {
  TEngine& e = StartFrame();
  e.Images.push_back(new PassProbe(0));
  ASSERT_EQ(e.Render(), D3D_OK);
  // In order: before mirror, image, after mirror, before scene, image.
  ASSERT_EQ(events_.size(), 5u) << ::testing::PrintToString(events_);
  EXPECT_EQ(events_[1], "image 33");  // inside the mirror pass: 32 | 1
  EXPECT_EQ(events_[2].rfind("after mirror 0", 0), 0u) << events_[2];
  EXPECT_EQ(events_[4], "image 0");
}

TEST_F(MirrorFrameTest, WithAMirrorAnimationsAdvanceOncePerFrame) {
  TEngine& e = StartFrame();
  TD3DObject& box = *e.Objects[0];
  box.SetSpin(D3DVECTOR{0, 1, 0}, D3DVECTOR{0, 0, 0});
  // An image looping over eight frames at 15 a second: one step per frame of 0.1 s.
  TD3DImage* image = TD3DImage::CreateBlend(0, 0.2f, 0.2f, D3DVECTOR{0.5f, 0.1f, 0.5f},
                                            D3DVECTOR{0, 0, 0}, 0, false, false, false,
                                            0xFFFFFFFF, 4);
  e.Images.push_back(image);
  vcl::TBitmap picture(8, 8, vcl::pf24bit);
  ASSERT_EQ(image->AddAnimation(e.CreateTextureFromBitmap(&picture, "atlas", false, 0, false, 1), 7,
                                15, 8, 4, 2),
            0);
  // An MD2 figure of a tetrahedron in 40 frames, looping at 5 frames a second.
  MD2Spec tetra;
  for (int f = 0; f < 40; ++f)
    tetra.frames.push_back({{uint8_t(f), 0, 0}, {uint8_t(f + 10), 0, 0}, {uint8_t(f), 10, 0},
                            {uint8_t(f), 0, 10}});
  tetra.commands = {Strip({0, 2, 1}), Strip({0, 1, 3}), Strip({0, 3, 2}), Strip({1, 2, 3}),
                    MD2Command{}};
  Write("Data/tetra.md2", AsText(MD2Bytes(tetra)));
  WriteTexture("skin.bmp");
  const int32_t figure = e.CreateMD2Object("tetra.md2", "skin.bmp", D3DVECTOR{0.5f, 0.2f, 0.5f},
                                           D3DVECTOR{0, 0, 0}, 0.01f, 0);
  ASSERT_GE(figure, 0);
  TD3DMD2& md2 = *e.MD2Objects[std::size_t(figure)];
  md2.SetAnimation(7, -1, 0, 39, 5.0f);
  for (int frame = 1; frame <= 3; ++frame) {
    const float spin = box.Rotation.y;
    // The two times differ, so the results show which one is used: the spin of 1 a second turns
    // 0.1 with FrameTime, while the figure moves 5 x 0.2 = 1 frame with AvgFrameTime. If the
    // mirror pass advanced them as well, the steps would double to 0.2 and 2.
    e.FrameTime = 0.1;
    e.AvgFrameTime = 0.2;
    ASSERT_EQ(e.Render(), D3D_OK);
    EXPECT_NEAR(box.Rotation.y - spin, 0.1f, 1e-5f) << "frame " << frame;
    EXPECT_EQ(image->Animations[0].CurrentFrame, frame);
    EXPECT_FLOAT_EQ(md2.Frame, float(frame));
  }
}

TEST_F(MirrorFrameTest, EyeBelowTheMirrorDrawsNoReflectedScene) {
  TEngine& e = StartFrame();
  e.Eye = D3DXVECTOR3(0.5f, -1, -1);
  ASSERT_EQ(e.Render(), D3D_OK);
  EXPECT_TRUE(e.Mirror->CameraBehind());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].rfind("before scene", 0), 0u);
  // The refusal comes before any binding, so the whole frame passes without a change of target.
  EXPECT_EQ(NullLog().Count("SetRenderTarget"), 0u);
}

TEST_F(MirrorFrameTest, HalfFailedBindingSkipsTheReflectedPass) {
  TEngine& e = StartFrame();
  NullConfig().failDepthStencilBinding = true;
  // A failed reflection does not fail the frame: the scene is still rendered and reported as good.
  ASSERT_EQ(e.Render(), D3D_OK);
  NullConfig().failDepthStencilBinding = false;
  ASSERT_EQ(events_.size(), 1u) << ::testing::PrintToString(events_);
  EXPECT_EQ(events_[0].rfind("before scene", 0), 0u);
  // The frame's own clear is the only one that reached the target.
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}), 1u);
}

TEST_F(MirrorFrameTest, CleanupAndFreeMirror) {
  TEngine& e = StartFrame();
  e.FreeMirror();
  EXPECT_EQ(e.Mirror, nullptr);
  e.FreeMirror();  // nothing there: nothing happens
  MakeMirror();
  // Cleanup has to free a mirror that is still there, without a FreeMirror before it.
  e.Cleanup();
  EXPECT_EQ(e.Mirror, nullptr);
}

}  // namespace
}  // namespace korvane::engine::testing
