// Reset and device loss on the null device: what blocks a reset, what survives it, the loss
// sequence, and the failures a test can ask for.
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/d3d9/null_gtest.h"

namespace korvane::d3d9 {

namespace {

using ResetTest = NullDeviceTest;

TEST_F(ResetTest, RefusedWhileAResetBlockerLivesAcceptedAfterRelease) {
  // Each case makes one object that Direct3D loses at a reset and hands back its releaser.
  struct Case {
    const char* what;
    // Returns one reference that the caller must release, or null if the creation failed. IUnknown
    // is enough, as the loop just calls Release.
    std::function<IUnknown*(IDirect3DDevice9*)> make;
  };
  const Case cases[] = {
      {"default-pool texture",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DTexture9* t = nullptr;
         d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr);
         return t;
       }},
      {"default-pool vertex buffer",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DVertexBuffer9* b = nullptr;
         d->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &b,
                               nullptr);
         return b;
       }},
      {"state block",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DStateBlock9* b = nullptr;
         // Between Begin and End the state goes into the block. A block blocks the reset even when
         // it holds a single render state and no resource.
         d->BeginStateBlock();
         d->SetRenderState(D3DRS_LIGHTING, FALSE);
         d->EndStateBlock(&b);
         return b;
       }},
      {"render target",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DSurface9* s = nullptr;
         // Takes no pool argument, yet such a surface lives in video memory and counts like a
         // default-pool resource.
         d->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &s,
                               nullptr);
         return s;
       }},
      {"depth-stencil surface",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DSurface9* s = nullptr;
         d->CreateDepthStencilSurface(16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &s,
                                      nullptr);
         return s;
       }},
      {"back buffer held",
       [](IDirect3DDevice9* d) -> IUnknown* {
         IDirect3DSurface9* s = nullptr;
         // Nothing is created here: the surface is the device's own, and the application's
         // reference on it is what stands in the way of the reset.
         d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s);
         return s;
       }},
  };
  for (const Case& c : cases) {
    IUnknown* object = c.make(device);
    ASSERT_NE(object, nullptr) << c.what;
    // A copy, because Reset may write into the structure, as the zero-size test below shows, and
    // params must stay the same for the next case.
    D3DPRESENT_PARAMETERS p = params;
    // The refused Reset must leave the device usable, since the same call has to succeed as soon
    // as the object is gone. That success also gives the next case a clean start.
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL) << c.what;
    object->Release();
    EXPECT_EQ(device->Reset(&p), D3D_OK) << c.what;
  }
}

TEST_F(ResetTest, ReleasedButBoundDefaultTextureDoesNotBlockAndIsUnbound) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
            D3D_OK);
  device->SetTexture(1, texture);
  // Drops the application's reference while the texture is still bound to stage 1. From here on
  // only the device's binding keeps it, and that does not count as a blocker.
  texture->Release();
  D3DPRESENT_PARAMETERS p = params;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  // A marker that is never dereferenced. Starting from null, the check below would pass even if
  // GetTexture wrote nothing.
  IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
  device->GetTexture(1, &bound);
  EXPECT_EQ(bound, nullptr);
}

TEST_F(ResetTest, ManagedAndSystemMemoryContentsSurviveAndStatesReturnToDefaults) {
  IDirect3DTexture9* managed = nullptr;
  IDirect3DVertexBuffer9* sysmem = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_SYSTEMMEM, &sysmem, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // Fills all four rows by Pitch, so any padding at the row ends is written too.
  std::memset(locked.pBits, 0x5A, std::size_t(locked.Pitch) * 4);
  managed->UnlockRect(0);
  void* data = nullptr;
  sysmem->Lock(0, 0, &data, 0);
  std::memset(data, 0x77, 16);
  sysmem->Unlock();
  // Lighting starts as TRUE, so switching it off gives the reset something to undo.
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  D3DPRESENT_PARAMETERS p = params;
  // A new size makes the viewport check below tell a recomputed viewport from one that was merely
  // kept.
  p.BackBufferWidth = 32;
  p.BackBufferHeight = 24;
  ASSERT_EQ(device->Reset(&p), D3D_OK);

  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The last byte of the last pixel: row 3, then pixel 3 times 4 bytes plus 3, which is 15. A copy
  // that stopped early would miss it.
  EXPECT_EQ(static_cast<unsigned char*>(locked.pBits)[3 * locked.Pitch + 15], 0x5A);
  managed->UnlockRect(0);
  sysmem->Lock(0, 0, &data, D3DLOCK_READONLY);
  EXPECT_EQ(static_cast<unsigned char*>(data)[15], 0x77);
  sysmem->Unlock();

  // Starts as FALSE, so the TRUE below has to come from the device.
  DWORD lighting = 0;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, DWORD(TRUE));
  D3DVIEWPORT9 v;
  device->GetViewport(&v);
  EXPECT_EQ(v.Width, 32u);
  EXPECT_EQ(v.Height, 24u);
  managed->Release();
  sysmem->Release();
}

TEST_F(ResetTest, WindowedZeroSizeTakesTheWindowsSize) {
  // The null device has no real window, so the configuration supplies the size that a windowed
  // reset with zero width and height takes over.
  NullConfig().windowWidth = 120;
  NullConfig().windowHeight = 90;
  D3DPRESENT_PARAMETERS p = params;
  p.BackBufferWidth = p.BackBufferHeight = 0;
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  // Reset writes the size it chose back into the caller's structure; the surface description below
  // confirms that the back buffer has it as well.
  EXPECT_EQ(p.BackBufferWidth, 120u);
  IDirect3DSurface9* back = nullptr;
  device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 120u);
  EXPECT_EQ(desc.Height, 90u);
  back->Release();
}

TEST_F(ResetTest, LossSequence) {
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The 2 is the number of TestCooperativeLevel calls that still answer DEVICELOST. The two such
  // calls below use it up and the third answers DEVICENOTRESET; the Present and Reset calls in
  // between do not count.
  LoseNullDevice(2);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // Drawing on a lost device is silently dropped.
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);

  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = params;
  // Too early: while the device is still lost, even a reset with nothing in its way is refused,
  // and with DEVICELOST rather than INVALIDCALL.
  EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Present keeps answering DEVICELOST in the second phase too. Only TestCooperativeLevel tells a
  // caller that a reset is now possible.
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

  // The rule still holds while the device waits for its reset.
  IDirect3DStateBlock9* block = nullptr;
  // Objects can still be created while the device waits, so a block made now blocks the reset like
  // any other.
  device->CreateStateBlock(D3DSBT_PIXELSTATE, &block);
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  block->Release();
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The log counts refused calls as well: one Reset while lost, one blocked by the state block and
  // one that succeeded.
  EXPECT_EQ(NullLog().Count("Reset"), 3u);
}

TEST_F(ResetTest, ResourceCreationFailsByPoolOnRequest) {
  // A mask with one bit for each pool, so pools fail independently: the managed texture below is
  // still made.
  NullConfig().failingPools = PoolBit(D3DPOOL_DEFAULT);
  // A non-null marker, so the check below proves that a failed creation writes null to the
  // caller's pointer.
  IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture, nullptr);
  IDirect3DSurface9* target = nullptr;
  // Render targets belong to the default pool, so they fail with it although the call names no
  // pool.
  EXPECT_EQ(device->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                       &target, nullptr),
            D3DERR_OUTOFVIDEOMEMORY);
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            D3D_OK);
  texture->Release();
  // A failed creation leaves nothing that blocks a reset.
  D3DPRESENT_PARAMETERS p = params;
  // The default pool is still set to fail here, so the setting does not stop Reset itself.
  EXPECT_EQ(device->Reset(&p), D3D_OK);
}

TEST_F(ResetTest, TargetBindingsFailOnRequestAndKeepTheOldTarget) {
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(device->CreateRenderTarget(16, 16, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                       &target, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              &depth, nullptr),
            D3D_OK);
  // Set after both surfaces exist: the switches make the binding fail, not the creation.
  NullConfig().failRenderTargetBinding = true;
  NullConfig().failDepthStencilBinding = true;
  EXPECT_EQ(device->SetRenderTarget(0, target), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetDepthStencilSurface(depth), D3DERR_INVALIDCALL);
  IDirect3DSurface9* current = nullptr;
  device->GetRenderTarget(0, &current);
  // The getter hands out a new reference, which is released before current is used again.
  EXPECT_NE(current, target);
  current->Release();
  device->GetDepthStencilSurface(&current);
  EXPECT_NE(current, depth);
  current->Release();
  NullConfig().failRenderTargetBinding = false;
  // The same surface binds once the switch is off, so the earlier refusal came from the setting
  // and not from the surface.
  EXPECT_EQ(device->SetRenderTarget(0, target), D3D_OK);
  target->Release();
  depth->Release();
}

// A plain TEST without the fixture, so it picks the backend and resets the configuration itself,
// and resets it again at the end to keep its settings out of later tests.
TEST(NullAdapter, AnswersFollowTheSettings) {
  UseBackend(BackendKind::Null);
  ResetNullConfig();
  NullConfig().depthFormats = {D3DFMT_D24X4S4, D3DFMT_D16};
  NullConfig().multisampleTypes = {D3DMULTISAMPLE_2_SAMPLES};
  NullConfig().SetShaderVersion(1, 1);
  NullConfig().caps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
  NullConfig().failingVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // The version must match the SDK's; another number gives null instead of an object.
  EXPECT_EQ(Direct3DCreate9(30), nullptr);

  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d->GetAdapterModeCount(0, mode.Format), 3u);
  // D24S8 is missing from the list set above and is refused, while D24X4S4 from that list is
  // accepted next.
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, mode.Format, mode.Format, D3DFMT_D24S8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, mode.Format, mode.Format,
                                        D3DFMT_D24X4S4),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                   D3DRTYPE_SURFACE, D3DFMT_D16),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, mode.Format, TRUE,
                                            D3DMULTISAMPLE_2_SAMPLES, nullptr),
            D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, mode.Format, TRUE,
                                            D3DMULTISAMPLE_3_SAMPLES, nullptr),
            D3DERR_NOTAVAILABLE);

  D3DPRESENT_PARAMETERS p = NullPresentParams();
  // The automatic depth buffer needs a format the adapter offers, and D16 is one of the two
  // listed.
  p.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice9* device = nullptr;
  // Software vertex processing is the kind set to fail, so the same parameters succeed with
  // hardware processing below.
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &device),
            D3DERR_NOTAVAILABLE);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  D3DCAPS9 caps;
  device->GetDeviceCaps(&caps);
  EXPECT_EQ(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 1u);
  EXPECT_EQ(D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion), 1u);
  EXPECT_EQ(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED, 0u);
  EXPECT_EQ(device->Release(), 0u);

  // Takes effect on the existing object: the same query succeeded at the start of the test.
  NullConfig().displayModeFails = true;
  EXPECT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->Release(), 0u);
  ResetNullConfig();
}

}  // namespace

}  // namespace korvane::d3d9
