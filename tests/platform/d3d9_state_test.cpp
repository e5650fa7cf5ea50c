// The device front's state: Direct3D's initial values, state blocks (recording, capture, apply),
// lights, vertex formats, targets and the calls it refuses.
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d9/null_gtest.h"

namespace korvane::d3d9 {

namespace {

using StateTest = NullDeviceTest;

// Scales x, y and z and leaves w at 1. Tests give each matrix its own factor and read _11 alone to
// tell which one is set.
D3DMATRIX Scale(float s) {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = s;
  m._44 = 1.0f;
  return m;
}

// The start value is one that no test here expects, so a getter that succeeds without writing
// shows up as a wrong state. The EXPECT marks the running test as failed but does not stop it, and
// the value is returned either way.
DWORD RenderState(IDirect3DDevice9* d, D3DRENDERSTATETYPE s) {
  DWORD v = 0xDEADBEEF;
  EXPECT_EQ(d->GetRenderState(s, &v), D3D_OK);
  return v;
}

// Same scheme as RenderState, for one texture stage.
DWORD Stage(IDirect3DDevice9* d, DWORD stage, D3DTEXTURESTAGESTATETYPE s) {
  DWORD v = 0xDEADBEEF;
  EXPECT_EQ(d->GetTextureStageState(stage, s, &v), D3D_OK);
  return v;
}

// Same scheme again, for one sampler.
DWORD Sampler(IDirect3DDevice9* d, DWORD sampler, D3DSAMPLERSTATETYPE s) {
  DWORD v = 0xDEADBEEF;
  EXPECT_EQ(d->GetSamplerState(sampler, s, &v), D3D_OK);
  return v;
}

TEST_F(StateTest, InitialStateIsDirect3DsDocumentedDefault) {
  struct Case {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // The depth test is on because the fixture's device has an automatic depth buffer; the next test
  // covers a device without one. Fog distances are floats passed as their bit pattern, so 1.0f is
  // compared as 0x3F800000.
  const Case render[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // automatic depth buffer
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ALPHATESTENABLE, FALSE},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
      {D3DRS_ALPHABLENDENABLE, FALSE},
      {D3DRS_FOGENABLE, FALSE},
      {D3DRS_FOGEND, std::bit_cast<DWORD>(1.0f)},
      {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
      {D3DRS_STENCILMASK, 0xFFFFFFFF},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
      {D3DRS_CLIPPING, TRUE},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_LOCALVIEWER, TRUE},
      {D3DRS_NORMALIZENORMALS, FALSE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_VERTEXBLEND, D3DVBF_DISABLE},
      {D3DRS_CLIPPLANEENABLE, 0},
      {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
      {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_TWOSIDEDSTENCILMODE, FALSE},
      {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
  };
  for (const Case& c : render) EXPECT_EQ(RenderState(device, c.state), c.value) << "state " << c.state;

  // Stage 0 alone starts active, multiplying texture and diffuse colour. The stages after it are
  // disabled, which ends the cascade there.
  EXPECT_EQ(Stage(device, 0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(Stage(device, 0, D3DTSS_ALPHAOP), DWORD(D3DTOP_SELECTARG1));
  for (DWORD s = 1; s < 8; ++s) {
    EXPECT_EQ(Stage(device, s, D3DTSS_COLOROP), DWORD(D3DTOP_DISABLE)) << s;
    EXPECT_EQ(Stage(device, s, D3DTSS_ALPHAOP), DWORD(D3DTOP_DISABLE)) << s;
  }
  for (DWORD s = 0; s < 8; ++s) {
    EXPECT_EQ(Stage(device, s, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(Stage(device, s, D3DTSS_COLORARG2), D3DTA_CURRENT);
    // Each stage starts with the coordinate set of its own number, so this default differs from
    // stage to stage.
    EXPECT_EQ(Stage(device, s, D3DTSS_TEXCOORDINDEX), s);
    EXPECT_EQ(Stage(device, s, D3DTSS_TEXTURETRANSFORMFLAGS), DWORD(D3DTTFF_DISABLE));
  }
  EXPECT_EQ(Sampler(device, 0, D3DSAMP_MIPFILTER), DWORD(D3DTEXF_NONE));
  EXPECT_EQ(Sampler(device, 0, D3DSAMP_MINFILTER), DWORD(D3DTEXF_POINT));
  EXPECT_EQ(Sampler(device, 3, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(Sampler(device, 3, D3DSAMP_MAXANISOTROPY), 1u);

  D3DMATRIX world;
  // Any of the indexed world matrices starts as identity, not just the first. One diagonal and one
  // other element are enough to tell it from a zero matrix.
  ASSERT_EQ(device->GetTransform(D3DTS_WORLDMATRIX(7), &world), D3D_OK);
  EXPECT_EQ(world._11, 1.0f);
  EXPECT_EQ(world._12, 0.0f);
  D3DVIEWPORT9 v;
  ASSERT_EQ(device->GetViewport(&v), D3D_OK);
  EXPECT_EQ(v.Width, params.BackBufferWidth);
  EXPECT_EQ(v.Height, params.BackBufferHeight);
  EXPECT_EQ(v.MaxZ, 1.0f);
  // Starts at 1, so the zero has to be written by GetFVF.
  DWORD fvf = 1;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
}

TEST_F(StateTest, DepthTestStartsOffWithoutAutomaticDepthBuffer) {
  // A second device from the same d3d object, since the fixture's own was made with a depth
  // buffer.
  D3DPRESENT_PARAMETERS p = NullPresentParams();
  p.EnableAutoDepthStencil = FALSE;
  IDirect3DDevice9* second = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &second),
            D3D_OK);
  EXPECT_EQ(RenderState(second, D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
  IDirect3DSurface9* depth = reinterpret_cast<IDirect3DSurface9*>(1);
  // With no depth surface the getter must both fail and clear the pointer, which starts as a
  // marker that is never dereferenced.
  EXPECT_EQ(second->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  EXPECT_EQ(second->Release(), 0u);
}

// Records a block the way a drawing object does: blending on, lighting off, stage 0 selecting
// the diffuse colour, a texture and a world matrix.
IDirect3DStateBlock9* RecordDrawStates(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
  // Until EndStateBlock, the setters below write to the block and leave the device alone. Their
  // values differ from the defaults so that a test can see where they went.
  EXPECT_EQ(device->BeginStateBlock(), D3D_OK);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTexture(0, texture);
  const D3DMATRIX twice = Scale(2.0f);
  device->SetTransform(D3DTS_WORLD, &twice);
  IDirect3DStateBlock9* block = nullptr;
  EXPECT_EQ(device->EndStateBlock(&block), D3D_OK);
  // The caller owns this reference and must release it, as a living block stops a reset.
  return block;
}

TEST_F(StateTest, RecordingGoesIntoTheBlockOnlyAndApplySetsIt) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  IDirect3DStateBlock9* block = RecordDrawStates(device, texture);
  ASSERT_NE(block, nullptr);

  // The device is as it was.
  EXPECT_EQ(RenderState(device, D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(RenderState(device, D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(Stage(device, 0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  IDirect3DBaseTexture9* bound = nullptr;
  device->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  D3DMATRIX world;
  device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._11, 1.0f);

  // The block keeps its texture alive after the application let go of it.
  EXPECT_EQ(texture->Release(), 0u);
  ASSERT_EQ(block->Apply(), D3D_OK);
  EXPECT_EQ(RenderState(device, D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(RenderState(device, D3DRS_LIGHTING), DWORD(FALSE));
  EXPECT_EQ(Stage(device, 0, D3DTSS_COLOROP), DWORD(D3DTOP_SELECTARG1));
  device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._11, 2.0f);
  // GetTexture adds a reference, hence the Release further down. Reading the width through the
  // pointer shows that the object is still alive and the same 4 by 4 texture.
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  ASSERT_NE(bound, nullptr);
  D3DSURFACE_DESC desc;
  static_cast<IDirect3DTexture9*>(bound)->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 4u);
  bound->Release();
  EXPECT_EQ(block->Release(), 0u);
  // With the block gone, the device's binding is the last hold on the texture, and this lets it
  // go.
  device->SetTexture(0, nullptr);
}

TEST_F(StateTest, CaptureThenApplyRestoresExactlyTheRecordedStates) {
  // The saving pair: a block recorded with the same states as the drawing block.
  IDirect3DStateBlock9* saved = RecordDrawStates(device, nullptr);
  // Values unlike those recorded, so the checks can tell a captured value from a recorded one. Fog
  // is set as well but is not in the block.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  const D3DMATRIX three = Scale(3.0f);
  device->SetTransform(D3DTS_WORLD, &three);
  // Replaces the values in the block with the device's current ones, but only for the states it
  // recorded. Which states it holds does not change.
  ASSERT_EQ(saved->Capture(), D3D_OK);

  // Drawing changes them, and a state outside the block.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  const D3DMATRIX five = Scale(5.0f);
  device->SetTransform(D3DTS_WORLD, &five);
  // Stage 0 was never set on the device before, so Capture took the default MODULATE and Apply
  // must bring that back, not the recorded SELECTARG1.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);

  ASSERT_EQ(saved->Apply(), D3D_OK);
  EXPECT_EQ(RenderState(device, D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(RenderState(device, D3DRS_LIGHTING), DWORD(TRUE));
  EXPECT_EQ(Stage(device, 0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  D3DMATRIX world;
  device->GetTransform(D3DTS_WORLD, &world);
  // 3 is the captured matrix; 2 would be the recorded one and 5 the one set while drawing.
  EXPECT_EQ(world._11, 3.0f);
  // Not in the block: stays as drawing left it.
  EXPECT_EQ(RenderState(device, D3DRS_FOGENABLE), DWORD(FALSE));
  saved->Release();
}

TEST_F(StateTest, AllStateBlockRestoresEverything) {
  IDirect3DStateBlock9* all = nullptr;
  ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
  // Range and type are filled in and the rest stays zero, which a point light allows; a
  // directional light needs a direction, as the light test below shows.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Range = 10.0f;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  ASSERT_EQ(all->Capture(), D3D_OK);  // the light now exists; ALL holds those alive at creation
  // One change each for render state, sampler, vertex format and clip plane, to show that a full
  // block covers them all. Capture ran while they had their defaults, so defaults are what the
  // checks expect.
  device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  device->SetSamplerState(5, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetFVF(D3DFVF_XYZ);
  const float plane[4] = {1, 2, 3, 4};
  device->SetClipPlane(2, plane);
  ASSERT_EQ(all->Apply(), D3D_OK);
  EXPECT_EQ(RenderState(device, D3DRS_ZFUNC), DWORD(D3DCMP_LESSEQUAL));
  EXPECT_EQ(Sampler(device, 5, D3DSAMP_MAGFILTER), DWORD(D3DTEXF_POINT));
  DWORD fvf = 1;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
  float got[4];
  device->GetClipPlane(2, got);
  EXPECT_EQ(got[0], 0.0f);
  all->Release();
}

TEST_F(StateTest, LightsEnableWithTheDefaultLightAndUnsetLightsAreRefused) {
  D3DLIGHT9 light{};
  BOOL on = TRUE;
  // A light that was neither set nor enabled does not exist, and both getters refuse it.
  EXPECT_EQ(device->GetLight(3, &light), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->GetLightEnable(3, &on), D3DERR_INVALIDCALL);
  // Enabling a light that was never set creates it with the default values: directional, white and
  // pointing along +z.
  ASSERT_EQ(device->LightEnable(3, TRUE), D3D_OK);
  ASSERT_EQ(device->GetLight(3, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Direction.z, 1.0f);
  ASSERT_EQ(device->GetLightEnable(3, &on), D3D_OK);
  EXPECT_TRUE(on);

  // All zero apart from the type. A directional light without a direction is refused, since there
  // is nothing to normalize.
  D3DLIGHT9 noDirection{};
  noDirection.Type = D3DLIGHT_DIRECTIONAL;
  EXPECT_EQ(device->SetLight(0, &noDirection), D3DERR_INVALIDCALL);
}

TEST_F(StateTest, LastOfFVFAndDeclarationRules) {
  const D3DVERTEXELEMENT9 elements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), D3D_OK);
  UINT count = 0;
  // A null array asks for the size alone. The count of 2 is the position element plus the closing
  // D3DDECL_END.
  decl->GetDeclaration(nullptr, &count);
  EXPECT_EQ(count, 2u);

  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Format and declaration replace each other and the last one set counts, so the FVF reads as 0
  // from here on.
  device->SetVertexDeclaration(decl);
  DWORD fvf = 1;
  device->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0u);
  device->SetFVF(D3DFVF_XYZ);
  // Starts as the declaration itself, so the null below proves that SetFVF removed it and the
  // getter wrote the result.
  IDirect3DVertexDeclaration9* got = decl;
  device->GetVertexDeclaration(&got);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(decl->Release(), 0u);
}

TEST_F(StateTest, NewRenderTargetBringsItsViewport) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device->CreateTexture(32, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                  D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  IDirect3DSurface9* backBuffer = nullptr;
  // Keeps a reference on the back buffer, because after the switch below the test needs it to put
  // the old target back.
  device->GetRenderTarget(0, &backBuffer);
  // Binding target 0 sets the viewport to the full size of the new surface, here 32 by 16. A
  // viewport set earlier does not survive the switch.
  ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 v;
  device->GetViewport(&v);
  EXPECT_EQ(v.Width, 32u);
  EXPECT_EQ(v.Height, 16u);
  // A viewport larger than the target is refused.
  D3DVIEWPORT9 big{0, 0, 64, 16, 0.0f, 1.0f};
  EXPECT_EQ(device->SetViewport(&big), D3DERR_INVALIDCALL);
  // Slot 0 must have a target, so null is refused and the texture stays bound until the back
  // buffer returns.
  EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->SetRenderTarget(0, backBuffer), D3D_OK);
  device->GetViewport(&v);
  EXPECT_EQ(v.Width, params.BackBufferWidth);
  backBuffer->Release();
  level->Release();
  // Texture and level surface share one count, so 0 is reached here only because the level was
  // released first.
  EXPECT_EQ(target->Release(), 0u);
}

TEST_F(StateTest, OutOfRangeCallsAreRefusedAndChangeNothing) {
  const float plane[4] = {0, 1, 0, 0};
  const D3DMATRIX m = Scale(2.0f);
  IDirect3DTexture9* sysmem = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &sysmem, nullptr),
            D3D_OK);
  struct Case {
    const char* what;
    HRESULT result;
  };
  // The calls run in order while the array is filled; the loop below only compares the stored
  // results. Most numbers are the first past a range: 8 texture stages, 16 samplers, 6 clip
  // planes, 16 streams. The shader pointer is a made-up value, so the device has to refuse it
  // without using it.
  const Case cases[] = {
      {"stage 8", device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD)},
      {"sampler 16", device->SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_LINEAR)},
      {"clip plane 6", device->SetClipPlane(6, plane)},
      {"transform 4", device->SetTransform(D3DTRANSFORMSTATETYPE(4), &m)},
      {"render state 300", device->SetRenderState(D3DRENDERSTATETYPE(300), 1)},
      {"system-memory texture", device->SetTexture(0, sysmem)},
      {"texture stage 16", device->SetTexture(16, nullptr)},
      {"stream 16", device->SetStreamSource(16, nullptr, 0, 0)},
      {"EndStateBlock without Begin", device->EndStateBlock(nullptr)},
      {"EndScene outside a scene", device->EndScene()},
      {"clear count without rects", device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0)},
      {"depth 2", device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0)},
      {"vertex shader", device->SetVertexShader(reinterpret_cast<IDirect3DVertexShader9*>(8))},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  // The refused stage 8 call must not have landed on another stage, so stage 0 still has its
  // default.
  EXPECT_EQ(Stage(device, 0, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
  EXPECT_EQ(sysmem->Release(), 0u);
}

TEST_F(StateTest, ObjectsHoldTheirDeviceAndShareCountsWithTheirSurfaces) {
  IDirect3DTexture9* texture = nullptr;
  // A level count of 0 asks for the full mip chain down to 1 by 1.
  ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8, 4, 2, 1
  IDirect3DSurface9* level = nullptr;
  texture->GetSurfaceLevel(2, &level);
  // A surface of a texture counts on the texture's own counter: one for the texture, one for the
  // level and one from this AddRef. The two releases below bring it back to 1.
  EXPECT_EQ(texture->AddRef(), 3u);  // texture, level, this
  texture->Release();
  level->Release();
  // The device outlives the application's reference while the texture lives.
  device->AddRef();
  // After the AddRef is undone, two references remain: the application's and the one the living
  // texture holds.
  EXPECT_EQ(device->Release(), 1u + 1u);
  EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace

}  // namespace korvane::d3d9
