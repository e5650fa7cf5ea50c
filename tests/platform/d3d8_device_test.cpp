// The Direct3D 8 device on the null backend: creation and caps, the translations onto the
// Direct3D 9 front (stage states to samplers, FVF shaders, SetIndices' base vertex, the
// two-surface SetRenderTarget), state-block tokens across Reset, refused input, and the log a
// Direct3D 8 sequence leaves, which must be that of the Direct3D 9 sequence it maps to.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d8/null_gtest.h"

using namespace korvane;
using namespace korvane::d3d8;
namespace d9 = korvane::d3d9;

namespace {

using Device8 = NullDevice8Test;

// The version check is exact. The Direct3D 9 number and 219, one below the right value, both give
// a null object, and only 220 gets one whose adapter queries are then tried.
TEST(Direct3D8, OnlyItsOwnSdkVersionMakesTheObject) {
  UseBackend(BackendKind::Null);
  d9::ResetNullConfig();
  EXPECT_EQ(Direct3DCreate8(d9::D3D_SDK_VERSION), nullptr);
  EXPECT_EQ(Direct3DCreate8(219), nullptr);
  IDirect3D8* d3d = Direct3DCreate8(220);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER8 id{};
  EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
  D3DDISPLAYMODE mode{};
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  d3d->Release();
}

// The engine tries software, hardware and mixed vertex processing in that order.
TEST(Direct3D8, EachVertexProcessingKindMakesTheSameDeviceUnlessRefused) {
  UseBackend(BackendKind::Null);
  // One round of the test: refused is a mask of the processing flags the null backend turns down,
  // and firstGood is the flag whose CreateDevice should be the first to succeed, or 0 when none
  // should.
  struct Case {
    DWORD refused;
    DWORD firstGood;
  };
  const DWORD order[] = {D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                         D3DCREATE_MIXED_VERTEXPROCESSING};
  // The mask grows by one flag a round. With order[0] | order[1] refused, the inner loop fails
  // twice and leaves the device null, then succeeds on order[2], so made equals firstGood. In the
  // last round the loop runs out and made stays 0.
  for (Case c : {Case{0, order[0]}, Case{order[0], order[1]}, Case{order[0] | order[1], order[2]},
                 Case{order[0] | order[1] | order[2], 0}}) {
    d9::ResetNullConfig();
    // The mask has to be set after the reset and before the first CreateDevice, since the reset
    // puts the settings back and the mask is what decides which creation fails.
    d9::NullConfig().failingVertexProcessing = c.refused;
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    DWORD made = 0;
    for (DWORD flags : order) {
      // Built anew for each attempt, because CreateDevice takes the parameters by writable pointer
      // and may fill them in. A failed attempt then can't affect the next one.
      D3DPRESENT_PARAMETERS p = NullPresentParams8();
      IDirect3DDevice8* device = nullptr;
      if (SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, flags, &p, &device))) {
        made = flags;
        device->Release();
        break;
      }
      // A refused creation must leave the caller's pointer null, or a caller that tests the
      // pointer would go on with a device that was never made.
      EXPECT_EQ(device, nullptr);
    }
    EXPECT_EQ(made, c.firstGood) << "refused " << c.refused;
    d3d->Release();
  }
  // The settings are global to the process, so the last round's mask, which refuses all three
  // kinds, would otherwise reach the tests that run later.
  d9::ResetNullConfig();
}

TEST_F(Device8, CapsComeFromTheFrontWithoutTwoSidedStencilOrShaders) {
  d9::D3DCAPS9 caps9{};
  // The caps of the Direct3D 9 device underneath serve as the reference. The Direct3D 8 caps are
  // compared with them and not with fixed sizes, so the test holds when the null backend's limits
  // change.
  Inner(device)->GetDeviceCaps(&caps9);
  D3DCAPS8 caps{};
  ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, caps9.MaxTextureWidth);
  EXPECT_EQ(caps.MaxTextureHeight, caps9.MaxTextureHeight);
  EXPECT_NE(caps.TextureCaps & 0x800, 0u) << "cube maps";
  EXPECT_NE(caps.TextureOpCaps & 0x8, 0u);
  EXPECT_NE(caps.TextureOpCaps & 0x10, 0u);
  // This shows that the front does offer two-sided stencil. Without it the next check would also
  // pass if the bit had never been there, and would not prove that the translation takes it out.
  EXPECT_NE(caps9.StencilCaps & d9::D3DSTENCILCAPS_TWOSIDED, 0u);
  EXPECT_EQ(caps.StencilCaps & d9::D3DSTENCILCAPS_TWOSIDED, 0u);
  // The two-sided bit lies just above the low eight, so this mask compares the remaining stencil
  // operations, which must come through unchanged.
  EXPECT_EQ(caps.StencilCaps & 0xFF, caps9.StencilCaps & 0xFF);
  EXPECT_EQ(caps.VertexShaderVersion, 0u);
  D3DCAPS8 fromObject{};
  // The caps can also be asked of the object, before a device exists, and the two answers must
  // agree because a program may choose its settings from either.
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &fromObject), D3D_OK);
  EXPECT_EQ(fromObject.MaxTextureWidth, caps.MaxTextureWidth);
}

// Narrows what the null backend supports to a known list, so that the test can expect a refusal
// for whatever is left out: D32 among the depth formats and four samples among the multisample
// types.
class Formats8 : public NullDevice8Test {
  void Configure(d9::NullSettings& s) override {
    s.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1, D3DFMT_D16};
    s.multisampleTypes = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES};
  }
};

TEST_F(Formats8, DepthFormatsMultisamplingAndTheCubeTargetTheEngineAsksFor) {
  const D3DFORMAT back = D3DFMT_X8R8G8B8;
  EXPECT_NE(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, back, back, D3DFMT_D32), D3D_OK);
  for (D3DFORMAT f : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D15S1, D3DFMT_D16})
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, back, back, f), D3D_OK) << f;
  for (auto m : {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES})
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, back, TRUE, m), D3D_OK);
  EXPECT_NE(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, back, TRUE, D3DMULTISAMPLE_4_SAMPLES),
            D3D_OK);

  IDirect3DCubeTexture8* cube = nullptr;
  // A 24-bit format is asked for on purpose: the description read from the face further down must
  // still say R8G8B8 and not some 32-bit format put in its place.
  ASSERT_EQ(device->CreateCubeTexture(256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R8G8B8,
                                      D3DPOOL_DEFAULT, &cube),
            D3D_OK);
  IDirect3DSurface8* face = nullptr;
  ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face), D3D_OK);
  D3DSURFACE_DESC desc{};
  face->GetDesc(&desc);
  EXPECT_EQ(desc.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(desc.Width, 256u);
  // Three bytes a texel with no padding: 256 * 256 * 3 = 196608 for the single level of one face,
  // not for the six faces together.
  EXPECT_EQ(desc.Size, 256u * 256u * 3u);
  IDirect3DSurface8* depth = nullptr;
  // Made the same size as the cube face, because a depth surface smaller than the colour target
  // can't be bound with it.
  ASSERT_EQ(device->CreateDepthStencilSurface(256, 256, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth),
            D3D_OK);
  EXPECT_EQ(device->SetRenderTarget(face, depth), D3D_OK);
  // The two null arguments mean different things. A null colour surface keeps the current target,
  // while a null depth surface unbinds depth, so afterwards the depth query answers NOTFOUND and
  // the target is still the face.
  EXPECT_EQ(device->SetRenderTarget(nullptr, nullptr), D3D_OK) << "colour kept, depth unbound";
  IDirect3DSurface8* bound = nullptr;
  EXPECT_EQ(device->GetDepthStencilSurface(&bound), D3DERR_NOTFOUND);
  ASSERT_EQ(device->GetRenderTarget(&bound), D3D_OK);
  // The comparison is made on the Direct3D 9 surfaces underneath, so it holds whether or not the
  // getter hands back the same Direct3D 8 object.
  EXPECT_EQ(Inner(bound), Inner(face));
  bound->Release();
  face->Release();
  depth->Release();
  cube->Release();
}

// Direct3D 8 keeps addressing and filtering per stage; here they are the stage's sampler.
TEST_F(Device8, SamplerStatesSetAsStageStatesLandOnTheStagesSampler) {
  // One row of the mapping: the state as Direct3D 8 names it, the sampler state it must become,
  // and a value to send through.
  struct Case {
    D3DTEXTURESTAGESTATETYPE stage8;
    d9::D3DSAMPLERSTATETYPE sampler;
    DWORD value;
  };
  const Case cases[] = {
      {D3DTSS_ADDRESSU, d9::D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR},
      {D3DTSS_ADDRESSV, d9::D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
      {D3DTSS_ADDRESSW, d9::D3DSAMP_ADDRESSW, D3DTADDRESS_BORDER},
      {D3DTSS_BORDERCOLOR, d9::D3DSAMP_BORDERCOLOR, 0xFF00FF00},
      {D3DTSS_MAGFILTER, d9::D3DSAMP_MAGFILTER, D3DTEXF_POINT},
      {D3DTSS_MINFILTER, d9::D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
      {D3DTSS_MIPFILTER, d9::D3DSAMP_MIPFILTER, D3DTEXF_POINT},
      {D3DTSS_MIPMAPLODBIAS, d9::D3DSAMP_MIPMAPLODBIAS, 0x3F800000},
      {D3DTSS_MAXMIPLEVEL, d9::D3DSAMP_MAXMIPLEVEL, 2},
      {D3DTSS_MAXANISOTROPY, d9::D3DSAMP_MAXANISOTROPY, 4},
  };
  for (const Case& c : cases) {
    // Stage 1 is the witness. Its sampler value is read before stage 2 is written and compared
    // afterwards, which catches a translation that drops the stage number or writes to more than
    // one sampler.
    DWORD stage1Before = 0;
    Inner(device)->GetSamplerState(1, c.sampler, &stage1Before);
    ASSERT_EQ(device->SetTextureStageState(2, c.stage8, c.value), D3D_OK) << c.stage8;
    DWORD value = 0;
    // The value is read back twice. The Direct3D 8 getter alone would also be satisfied by a copy
    // kept in the wrapper, so the sampler of the device underneath is asked as well.
    EXPECT_EQ(device->GetTextureStageState(2, c.stage8, &value), D3D_OK);
    EXPECT_EQ(value, c.value) << c.stage8;
    Inner(device)->GetSamplerState(2, c.sampler, &value);
    EXPECT_EQ(value, c.value) << c.stage8;
    Inner(device)->GetSamplerState(1, c.sampler, &value);
    EXPECT_EQ(value, stage1Before) << "another stage's sampler is left alone";
    // Exactly one logged call with this sampler, state and value: the setting is passed on, and
    // passed on once.
    EXPECT_EQ(d9::NullLog().Count("SetSamplerState", {2, DWORD(c.sampler), c.value}), 1u);
  }
  // None of the ten states may also have been sent as a stage state. The check has to come before
  // the COLOROP call below, which is meant to go that way.
  EXPECT_EQ(d9::NullLog().Count("SetTextureStageState"), 0u);

  // The states that stayed stage states go to the stage.
  ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3), D3D_OK);
  DWORD op = 0;
  Inner(device)->GetTextureStageState(1, d9::D3DTSS_COLOROP, &op);
  EXPECT_EQ(op, DWORD(D3DTOP_DOTPRODUCT3));
}

TEST_F(Device8, OutOfRangeStatesStagesAndHandlesAreRefusedAndChangeNothing) {
  // The log length is the measure of "change nothing": a refused call must be stopped before it
  // reaches the device underneath, so the length has to be the same after the whole series.
  const std::size_t logged = d9::NullLog().Size();
  // Stages run from 0 to 7, so 8 is the first one out of range. The same limit is tried on
  // SetTexture below.
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(12), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(29), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(32), 1), D3DERR_INVALIDCALL);
  // LINEPATTERN, ZBIAS and SOFTWAREVERTEXPROCESSING are Direct3D 8 states that Direct3D 9 no
  // longer has, and TWOSIDEDSTENCILMODE is one that Direct3D 8 never had. Both kinds are refused,
  // as are numbers that name no state.
  for (DWORD s : {D3DRS_LINEPATTERN, D3DRS_ZBIAS, D3DRS_SOFTWAREVERTEXPROCESSING, DWORD(174),
                  DWORD(D3DRS_TWOSIDEDSTENCILMODE), DWORD(0), DWORD(1000)})
    EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(s), 1), D3DERR_INVALIDCALL) << s;
  DWORD value = 0;
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATETYPE(D3DRS_ZBIAS), &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  // The lowest bit tells a shader handle from a vertex format: 0x112 is a plain format, and 0x113
  // is taken as a handle. No vertex shaders are offered here, which fits the version 0 in the
  // caps.
  EXPECT_EQ(device->SetVertexShader(0x112 | 1), D3DERR_INVALIDCALL) << "a shader handle";
  EXPECT_EQ(d9::NullLog().Size(), logged) << d9::NullLog().Text();
  // The last value of a state Direct3D 8 has is taken.
  EXPECT_EQ(device->SetRenderState(D3DRS_NORMALDEGREE, 1), D3D_OK);
}

TEST_F(Device8, AnFvfAsVertexShaderChoosesTheFixedFunctionWithThatFormat) {
  // The flags add up to the 0x112 expected below: 0x002 for the position, 0x010 for the normal and
  // 0x100 for one set of texture coordinates.
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), D3D_OK);
  DWORD fvf = 0;
  Inner(device)->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0x112u);
  d9::IDirect3DVertexDeclaration9* decl = nullptr;
  Inner(device)->GetVertexDeclaration(&decl);
  // The format must arrive as an FVF alone. A declaration here would mean that the call had been
  // translated along the other Direct3D 9 path for describing vertices.
  EXPECT_EQ(decl, nullptr);
  DWORD handle = 0;
  EXPECT_EQ(device->GetVertexShader(&handle), D3D_OK);
  EXPECT_EQ(handle, 0x112u);
}

// Three floats, 12 bytes, which is the layout D3DFVF_XYZ describes. Its size is used as the stream
// stride, so a field added here would need a matching format.
struct PlainVertex {
  float x, y, z;
};

// Two quads of four vertices in one buffer; six indices of one quad.
class Buffers8 : public NullDevice8Test {
 protected:
  void SetUp() override {
    NullDevice8Test::SetUp();
    ASSERT_EQ(device->CreateVertexBuffer(8 * sizeof(PlainVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ,
                                         D3DPOOL_MANAGED, &vb),
              D3D_OK);
    BYTE* bytes = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
    auto* v = reinterpret_cast<PlainVertex*>(bytes);
    // Each vertex carries its own number in x, so a test can tell from the bytes it reads which
    // vertex it has reached.
    for (int i = 0; i < 8; ++i) v[i] = {float(i), float(i % 2), 0.5f};
    vb->Unlock();
    // Twelve bytes hold the six 16-bit indices. They refer to vertices 0 to 3 only, so the second
    // quad can be reached only through a base vertex of 4.
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &bytes, 0), D3D_OK);
    const WORD indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(bytes, indices, sizeof indices);
    ib->Unlock();
    // Drops what the setup logged, so that a test sees only its own calls. It has to stay the last
    // step.
    d9::NullLog().Clear();
  }
  // The buffers go before the base class tears down its part. The null checks matter because
  // GoogleTest runs TearDown even when an ASSERT has ended SetUp early.
  void TearDown() override {
    if (vb) vb->Release();
    if (ib) ib->Release();
    NullDevice8Test::TearDown();
  }
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
};

TEST_F(Buffers8, TheBaseVertexOfSetIndicesIsAddedToEveryIndexedDrawAfterIt) {
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vb, sizeof(PlainVertex));
  device->BeginScene();
  // Direct3D 9 takes the base vertex with each draw, so the value given here must be remembered
  // and added later. With base 4 the highest index, 3, reaches vertex 7, the last of the eight.
  ASSERT_EQ(device->SetIndices(ib, 4), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3D_OK);
  device->SetIndices(ib, 0);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  // Past the end of the vertices: refused as Direct3D refuses it.
  {
    // Base 5 plus index 3 is vertex 8, one past the end. The capture collects the message for this
    // expected violation, and its block keeps it from covering other draws.
    d9::DrawViolationCapture capture;
    device->SetIndices(ib, 5);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(capture.Messages().size(), 1u);
  }
  device->EndScene();
  auto draws = d9::NullLog().Draws();
  // Four and not three: the refused draw is logged as well. The first two entries share the base
  // of one SetIndices call, and the third shows that a later call replaces it.
  ASSERT_EQ(draws.size(), 4u);
  EXPECT_EQ(draws[0]->draw.baseVertexIndex, 4);
  EXPECT_EQ(draws[1]->draw.baseVertexIndex, 4);
  EXPECT_EQ(draws[1]->draw.start, 3u);
  EXPECT_EQ(draws[2]->draw.baseVertexIndex, 0);
  EXPECT_EQ(draws[0]->draw.stride, sizeof(PlainVertex));
}

TEST_F(Buffers8, LocksHandOutBytesAndTexturesLockReadOnly) {
  BYTE* bytes = nullptr;
  // Offset 12 and length 12 pick out the second vertex, whose x was set to 1. The offset is
  // therefore counted in bytes and not in vertices.
  ASSERT_EQ(vb->Lock(12, 12, &bytes, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(reinterpret_cast<PlainVertex*>(bytes)->x, 1.0f);
  vb->Unlock();
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(vb->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, 8 * sizeof(PlainVertex));
  EXPECT_EQ(desc.FVF, D3DFVF_XYZ);

  IDirect3DTexture8* tex = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  // The pointer steps in DWORDs and the pitch is in bytes, hence the division by 4. One row down
  // and three texels along is (3, 1), the last texel of the 4 by 2 texture.
  static_cast<DWORD*>(lr.pBits)[lr.Pitch / 4 + 3] = 0x00123456;
  tex->UnlockRect(0);
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE), D3D_OK);
  // The same texel by bytes: one pitch, 3 * 4 for the column and 3 more for the top byte, which
  // holds alpha in little-endian A8R8G8B8. The value written has 00 there.
  EXPECT_EQ(static_cast<const BYTE*>(lr.pBits)[lr.Pitch + 3 * 4 + 3], 0) << "alpha of (3, 1)";
  tex->UnlockRect(0);
  // Both flags have to reach the Direct3D 9 lock unchanged, since a lock that lost them would
  // still return the right bytes and the check above would not notice.
  EXPECT_EQ(d9::NullLog().FindLast("Texture.LockRect")->arg(2), D3DLOCK_READONLY | D3DLOCK_NO_DIRTY_UPDATE);
  tex->Release();
}

TEST_F(Device8, StateBlockTokensRecordCaptureApplyAndDelete) {
  // Set explicitly to the opposite of what is recorded next, so that a recording which leaked into
  // the device would show up as a changed value.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // A stage state that becomes a sampler state is recorded along with a plain render state, to
  // show that the translation also works while a block is being recorded.
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
  DWORD token = 0;
  ASSERT_EQ(device->EndStateBlock(&token), D3D_OK);
  // Zero is kept free to mean no block, and the calls further down count on it being refused.
  EXPECT_NE(token, 0u);
  EXPECT_EQ(LiveStateBlockTokens(device), 1u);
  DWORD value = 0;
  device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, DWORD(TRUE)) << "recording changes nothing";
  device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_WRAP));

  ASSERT_EQ(device->ApplyStateBlock(token), D3D_OK);
  device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, DWORD(FALSE));
  device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_MIRROR));

  // Capture takes the device's values of exactly the block's states; Apply brings them back.
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  ASSERT_EQ(device->CaptureStateBlock(token), D3D_OK);
  // Both states are moved away from the captured values, or Apply would have nothing to restore.
  // AMBIENT is changed too, although the block doesn't hold it, and has to survive the Apply.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_AMBIENT, 0x00323232);
  ASSERT_EQ(device->ApplyStateBlock(token), D3D_OK);
  device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, DWORD(TRUE));
  device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
  device->GetRenderState(D3DRS_AMBIENT, &value);
  EXPECT_EQ(value, 0x00323232u) << "not in the block";

  // Tokens: 0, unknown and deleted ones fail; a freed token is given out again.
  EXPECT_EQ(device->DeleteStateBlock(0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->ApplyStateBlock(0), D3DERR_INVALIDCALL);
  // Only one block is live, so a token seven higher can't belong to any.
  EXPECT_EQ(device->CaptureStateBlock(token + 7), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DeleteStateBlock(token), D3D_OK);
  EXPECT_EQ(LiveStateBlockTokens(device), 0u);
  EXPECT_EQ(device->DeleteStateBlock(token), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->ApplyStateBlock(token), D3DERR_INVALIDCALL);
  device->BeginStateBlock();
  DWORD again = 0;
  device->EndStateBlock(&again);
  EXPECT_EQ(again, token);
  EXPECT_EQ(device->EndStateBlock(&again), D3DERR_INVALIDCALL) << "not recording";
}

TEST_F(Device8, ADeletionTheDeviceRefusesKeepsTheBlock) {
  DWORD token = 0;
  device->BeginStateBlock();
  device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device->EndStateBlock(&token);
  // Switched on only after the block is recorded, so that the deletion is the one step that fails.
  // The token must stay counted and usable, because giving it up would lose the only way to reach
  // a block that still exists.
  d9::NullConfig().failStateBlockDeletion = true;
  EXPECT_EQ(device->DeleteStateBlock(token), D3DERR_INVALIDCALL);
  EXPECT_EQ(LiveStateBlockTokens(device), 1u);
  EXPECT_EQ(device->ApplyStateBlock(token), D3D_OK);
  d9::NullConfig().failStateBlockDeletion = false;
  EXPECT_EQ(device->DeleteStateBlock(token), D3D_OK);
}

// SetIndices in Direct3D 9 has no base vertex, so a block of the device underneath can't hold one.
// The Direct3D 8 layer has to record the base with the block and bring it back on Apply.
TEST_F(Buffers8, ABlockRecordsTheBaseVertexWithTheIndices) {
  DWORD token = 0;
  device->BeginStateBlock();
  device->SetIndices(ib, 4);
  device->EndStateBlock(&token);
  device->SetVertexShader(D3DFVF_XYZ);
  device->SetStreamSource(0, vb, sizeof(PlainVertex));
  // Clears the indices and sets the base to 0, which leaves ApplyStateBlock as the only possible
  // source of both the buffer and the base of 4 seen in the draw.
  device->SetIndices(nullptr, 0);
  device->ApplyStateBlock(token);
  device->BeginScene();
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  device->EndScene();
  EXPECT_EQ(d9::NullLog().Draws().back()->draw.baseVertexIndex, 4);
  device->DeleteStateBlock(token);
}

TEST_F(Device8, TokensOutliveResetWhichHeldSurfacesStillBlock) {
  DWORD token = 0;
  device->BeginStateBlock();
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  ASSERT_EQ(device->EndStateBlock(&token), D3D_OK);

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 64u);
  // A size other than the current 64 is asked for, so that the Reset that succeeds can be told
  // from the ones that fail. Each held object is released before the next is taken, so each
  // refusal has a single cause.
  D3DPRESENT_PARAMETERS p = NullPresentParams8(80, 60);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << "the back buffer is held";
  back->Release();
  IDirect3DSurface8* target = nullptr;
  ASSERT_EQ(device->GetRenderTarget(&target), D3D_OK);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << "the render target is held";
  target->Release();
  IDirect3DTexture8* defaultPool = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                  &defaultPool),
            D3D_OK);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << "a default-pool texture is held";
  defaultPool->Release();

  // Direct3D 9 wants state blocks released before a Reset. The token was handed to the caller, who
  // has no block to release, so the device must deal with it itself and keep the token valid.
  ASSERT_EQ(device->Reset(&p), D3D_OK) << "the token's block is the device's own";
  EXPECT_EQ(p.BackBufferWidth, 80u);
  DWORD value = 0;
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, DWORD(D3DCULL_CCW)) << "states back to their initial values";
  // The old token must still bring back what was recorded before the Reset, both the render state
  // and the filter that lives on a sampler.
  ASSERT_EQ(device->ApplyStateBlock(token), D3D_OK);
  device->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, DWORD(D3DCULL_NONE));
  device->GetTextureStageState(1, D3DTSS_MAGFILTER, &value);
  EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
  EXPECT_EQ(device->DeleteStateBlock(token), D3D_OK);
}

// Supplies a 32 by 32 colour and depth pair besides the surfaces the device starts with. The size
// differs from the 64-wide back buffer, so the viewport's width reveals which target is in force.
class Targets8 : public NullDevice8Test {
 protected:
  void SetUp() override {
    NullDevice8Test::SetUp();
    ASSERT_EQ(device->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    texture->GetSurfaceLevel(0, &colour);
    ASSERT_EQ(device->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth),
              D3D_OK);
    Inner(device)->GetRenderTarget(0, &back);
    Inner(device)->GetDepthStencilSurface(&autoDepth);
  }
  void TearDown() override {
    // The casts give the list a single element type. The null check covers a SetUp that stopped
    // early, and the release comes before the base class's own teardown.
    for (IUnknown* o : {static_cast<IUnknown*>(colour), static_cast<IUnknown*>(depth),
                        static_cast<IUnknown*>(texture), static_cast<IUnknown*>(back),
                        static_cast<IUnknown*>(autoDepth)})
      if (o) o->Release();
    NullDevice8Test::TearDown();
  }
  // What the device underneath has bound.
  std::pair<d9::IDirect3DSurface9*, d9::IDirect3DSurface9*> Bound() {
    d9::IDirect3DSurface9 *c = nullptr, *d = nullptr;
    Inner(device)->GetRenderTarget(0, &c);
    Inner(device)->GetDepthStencilSurface(&d);
    // The getters add references, which are given back at once. The returned pointers are meant
    // for comparison only and are kept alive by being bound or by the fixture, not by this
    // function.
    if (c) c->Release();
    if (d) d->Release();
    return {c, d};
  }
  IDirect3DTexture8* texture = nullptr;
  IDirect3DSurface8 *colour = nullptr, *depth = nullptr;
  d9::IDirect3DSurface9 *back = nullptr, *autoDepth = nullptr;
};

TEST_F(Targets8, SetRenderTargetBindsBothSurfacesOrNeither) {
  ASSERT_EQ(device->SetRenderTarget(colour, depth), D3D_OK);
  EXPECT_EQ(Bound(), std::make_pair(Inner(colour), Inner(depth)));
  D3DVIEWPORT8 vp{};
  device->GetViewport(&vp);
  EXPECT_EQ(vp.Width, 32u) << "the viewport follows the target";

  struct Case {
    bool failColour, failDepth;
  };
  // The case that matters most is colour accepted and depth refused: if colour is bound first, it
  // must be put back. The other two make sure that a refusal of colour doesn't leave the depth
  // surface unbound.
  for (Case c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    ASSERT_EQ(device->SetRenderTarget(colour, depth), D3D_OK);
    d9::NullConfig().failRenderTargetBinding = c.failColour;
    d9::NullConfig().failDepthStencilBinding = c.failDepth;
    IDirect3DSurface8* backBuffer = nullptr;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    // Asks for a change of both surfaces at once, so a half-done binding would show in either
    // member of the pair compared below.
    EXPECT_NE(device->SetRenderTarget(backBuffer, nullptr), D3D_OK);
    backBuffer->Release();
    EXPECT_EQ(Bound(), std::make_pair(Inner(colour), Inner(depth)))
        << "colour refused " << c.failColour << ", depth refused " << c.failDepth;
    device->GetViewport(&vp);
    // Binding a target in Direct3D 9 resets the viewport to its size, so a binding that was undone
    // without its viewport would leave 64 here.
    EXPECT_EQ(vp.Width, 32u);
    // Cleared within the loop because the next round starts by binding the pair again, and that
    // has to succeed.
    d9::NullConfig().failRenderTargetBinding = d9::NullConfig().failDepthStencilBinding = false;
  }
  // Back to the saved pair, as the mirror ends its pass.
  IDirect3DSurface8 *savedColour = nullptr, *savedDepth = nullptr;
  ASSERT_EQ(device->SetRenderTarget(colour, depth), D3D_OK);
  device->GetRenderTarget(&savedColour);
  device->GetDepthStencilSurface(&savedDepth);
  EXPECT_EQ(Inner(savedDepth), Inner(depth));
  savedColour->Release();
  savedDepth->Release();
}

// The same short frame through both interfaces leaves the same log.
TEST(Direct3D8Log, ASequenceLogsAsTheDirect3D9SequenceItMapsTo) {
  UseBackend(BackendKind::Null);
  d9::FailTestsOnDrawViolations();
  const float tri[3][3] = {{0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
  const WORD indices[3] = {0, 1, 2};
  D3DMATRIX world{};
  world._11 = world._22 = world._33 = world._44 = 2;

  d9::ResetNullConfig();
  IDirect3D8* d3d8 = Direct3DCreate8(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p8 = NullPresentParams8();
  IDirect3DDevice8* dev8 = nullptr;
  ASSERT_EQ(d3d8->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p8, &dev8),
            D3D_OK);
  // Cleared after the device is made, so that only the frame itself is compared and not what the
  // two ways of creating a device may log.
  d9::NullLog().Clear();
  dev8->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  dev8->BeginScene();
  dev8->SetTransform(D3DTS_WORLD, &world);
  dev8->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Here the two sequences differ in their calls: this line is matched by SetSamplerState in the
  // second half, and SetVertexShader with a format by SetFVF. The rest of the frame has the same
  // calls on both sides.
  dev8->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  dev8->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev8->SetVertexShader(D3DFVF_XYZ);
  dev8->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12);
  dev8->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, tri, 12);
  dev8->EndScene();
  dev8->Present(nullptr, nullptr, nullptr, nullptr);
  // Copied before the releases, so nothing they log can get in, and before the second half clears
  // the same log for its own run.
  const std::string text8 = d9::NullLog().Text();
  dev8->Release();
  d3d8->Release();

  // The second run has to start from the same settings as the first, or a difference in the logs
  // could come from the backend and not from the translation.
  d9::ResetNullConfig();
  d9::IDirect3D9* d3d9 = d9::Direct3DCreate9(d9::D3D_SDK_VERSION);
  d9::D3DPRESENT_PARAMETERS p9 = d9::NullPresentParams();
  d9::IDirect3DDevice9* dev9 = nullptr;
  ASSERT_EQ(d3d9->CreateDevice(0, d9::D3DDEVTYPE_HAL, nullptr, d9::D3DCREATE_HARDWARE_VERTEXPROCESSING, &p9, &dev9),
            D3D_OK);
  d9::NullLog().Clear();
  dev9->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
  dev9->BeginScene();
  dev9->SetTransform(D3DTS_WORLD, &world);
  dev9->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev9->SetSamplerState(0, d9::D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev9->SetTextureStageState(0, d9::D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev9->SetFVF(D3DFVF_XYZ);
  dev9->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12);
  dev9->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, tri, 12);
  dev9->EndScene();
  dev9->Present(nullptr, nullptr, nullptr, nullptr);
  const std::string text9 = d9::NullLog().Text();
  dev9->Release();
  d3d9->Release();
  d9::ResetNullConfig();

  // Two empty logs would be equal, so this makes sure that the comparison has something to
  // compare.
  EXPECT_FALSE(text8.empty());
  EXPECT_EQ(text8, text9);
}

}  // namespace
