/*
 * Renders a flat mirror by drawing the scene from the mirrored eye into a texture and then showing
 * that texture on a quad. Construction derives the mirror's axes, plane and reflection matrix from
 * four corners and creates the device objects. In a frame, BeginReflection redirects drawing to
 * the texture, the caller draws the scene, EndReflection puts the frame's surfaces back, and
 * Render draws the quad. The engine's frustum planes are replaced during the reflected pass, so a
 * successful begin must be paired with an end.
 */
#include "scene/env_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/globals.h"
#include "platform/d3dx9/d3dx9tex.h"

namespace korvane::engine {

D3DXMATRIX MirrorCorners;

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// Takes the pointer by reference and clears it, so releasing the same member twice does no harm.
template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// With row vectors, a translation matrix for point p multiplied by M holds the transformed p in
// its fourth row. BeginReflection uses this to transform points.
D3DXVECTOR3 translationRow(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

D3DXVECTOR3 normalised(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  D3DXVec3Normalize(&n, &v);
  return n;
}

}  // namespace

// The corners must run around the quad in order, because the axes come from particular edges. For
// A (1,1,0), B (0,1,0), C (0,0,0), D (1,0,0), EdgeX is (1,0,0), EdgeY is (0,1,0) and Normal is
// (0,0,1), the side from which the mirror reflects.
TD3DEnvMirror::TD3DEnvMirror(const D3DVECTOR& A, const D3DVECTOR& B, const D3DVECTOR& C,
                             const D3DVECTOR& D, const std::string& /*ObjectName*/) {
  const D3DXVECTOR3 corners[4] = {A, B, C, D};
  Box = TBoundingBox{A.x, A.y, A.z, A.x, A.y, A.z};
  for (const D3DXVECTOR3& p : corners) {
    Box.MinX = std::min(Box.MinX, p.x), Box.MaxX = std::max(Box.MaxX, p.x);
    Box.MinY = std::min(Box.MinY, p.y), Box.MaxY = std::max(Box.MaxY, p.y);
    Box.MinZ = std::min(Box.MinZ, p.z), Box.MaxZ = std::max(Box.MaxZ, p.z);
  }

  Anchor = A;
  EdgeX = normalised(D3DXVECTOR3(D) - D3DXVECTOR3(C));
  const D3DXVECTOR3 down = D3DXVECTOR3(D) - D3DXVECTOR3(A);
  D3DXVECTOR3 cross;
  D3DXVec3Cross(&cross, &down, &EdgeX);
  Normal = normalised(cross);
  EdgeY = normalised(D3DXVECTOR3(A) - D3DXVECTOR3(D));

  // A (1, 0), B (0, 0), C (0, 1), D (1, 1): the reflection is seen from behind the mirror.
  const float tu[4] = {1, 0, 0, 1}, tv[4] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i)
    Quad[i] = TVertexNormalTex{corners[i].x, corners[i].y, corners[i].z, Normal, tu[i], tv[i]};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  std::copy(std::begin(indices), std::end(indices), QuadIndices);

  // The frame in which the projection window is measured: x along EdgeX, y along EdgeY.
  Orientation = MirrorOrientation(EdgeX, EdgeY, Normal);

  // One corner per row with w = 1, so a single multiplication turns all four into the mirror's
  // frame.
  D3DXMATRIX rows;
  for (int i = 0; i < 4; ++i) {
    rows.m[i][0] = corners[i].x;
    rows.m[i][1] = corners[i].y;
    rows.m[i][2] = corners[i].z;
    rows.m[i][3] = 1;
  }
  D3DXMatrixMultiply(&MirrorCorners, &rows, &Orientation);
  for (int i = 0; i < 4; ++i) MirrorCorners.m[i][3] = 1;

  FarDistance = TheEngine ? TheEngine->FarPlane : 0;
  Behind = false;
  D3DXPlaneFromPointNormal(&Plane, &Anchor, &Normal);
  D3DXMatrixReflect(&Reflection, &Plane);

  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device) return;
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  const int16_t size = MirrorTargetSize(caps.MaxTextureWidth, caps.MaxTextureHeight);
  // Without a device or a usable size the constructor ends early: the geometry is set, but Usable
  // is not switched on.
  if (size == 0) return;
  TargetWidth = TargetHeight = size;
  LargestTarget = size;

  // A constructor that throws runs no destructor: release what was made before passing it on.
  int32_t restored = 1;
  try {
    restored = RestoreDeviceObjects();
  } catch (...) {
    InvalidateDeviceObjects();
    throw;
  }
  if (restored != 0) throw std::runtime_error("Create Mirror failed");
  Usable = true;
}

TD3DEnvMirror::~TD3DEnvMirror() { InvalidateDeviceObjects(); }

// Overwrites the texture and surface pointers without releasing them, so both must be null on
// entry. A failure halfway leaves the texture for RestoreDeviceObjects to free.
bool TD3DEnvMirror::makeTarget() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device) return false;
  D3DDISPLAYMODE mode{};
  if (FAILED(device->GetDisplayMode(0, &mode))) return false;
  if (FAILED(D3DXCreateTexture(device, UINT(TargetWidth), UINT(TargetHeight), 1,
                               D3DUSAGE_RENDERTARGET, mode.Format, D3DPOOL_DEFAULT,
                               &TargetTexture)))
    return false;
  return !FAILED(TargetTexture->GetSurfaceLevel(0, &TargetSurface));
}

// Needs TargetSurface, since the depth surface takes its size from it. Failures are thrown, and
// whatever was made by then stays in the members for the caller to release.
void TD3DEnvMirror::makeGeometry() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  release(VertexBuffer);
  release(IndexBuffer);
  VertexCount = 4;
  PrimitiveCount = 2;
  LastResult = device->CreateVertexBuffer(sizeof(Quad), 0, QuadFVF, D3DPOOL_MANAGED,
                                          &VertexBuffer, nullptr);
  if (FAILED(LastResult)) throw std::runtime_error("Create Vertexbuffer for EnvMirror failed");
  void* data = nullptr;
  if (!FAILED(VertexBuffer->Lock(0, 0, &data, 0))) {
    std::memcpy(data, Quad, sizeof(Quad));
    VertexBuffer->Unlock();
  }
  LastResult = device->CreateIndexBuffer(sizeof(QuadIndices), 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &IndexBuffer, nullptr);
  if (FAILED(LastResult)) throw std::runtime_error("Create Indexbuffer for EnvMirror failed");
  if (!FAILED(IndexBuffer->Lock(0, 0, &data, 0))) {
    std::memcpy(data, QuadIndices, sizeof(QuadIndices));
    IndexBuffer->Unlock();
  }
  release(DepthStencil);
  D3DSURFACE_DESC desc{};
  TargetSurface->GetDesc(&desc);
  LastResult = device->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D16,
                                                 D3DMULTISAMPLE_NONE, 0, FALSE, &DepthStencil,
                                                 nullptr);
  if (FAILED(LastResult)) throw std::runtime_error("Create Stencilbuffer for EnvMirror failed");
}

// The reflection fills the mirror, and the mirror lies within the screen: a target of the back
// buffer's size is as sharp there as a larger one, and the larger square cost up to nine times
// the screen's pixels in the reflected pass.
void TD3DEnvMirror::fitTarget() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!FitToScreen || LargestTarget == 0 || !device) return;
  d3d9::IDirect3DSurface9* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  D3DCAPS9 caps{};
  device->GetDeviceCaps(&caps);
  // Conditional support counts as accepting other sizes, so rounding up applies only to devices
  // that strictly demand powers of two.
  const bool powersOfTwo = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                           !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  // For a 1920 x 1080 screen and a limit of 2048 this gives 1920 x 1080, or 2048 x 2048 when
  // powers of two are required. The limit began as an int16_t, so the narrowing cannot overflow.
  const auto fit = [&](UINT screen) {
    UINT side = std::max<UINT>(screen, 1);
    if (powersOfTwo) {
      UINT p = 1;
      while (p < side) p *= 2;
      side = p;
    }
    return int16_t(std::min<UINT>(side, UINT(LargestTarget)));
  };
  TargetWidth = fit(desc.Width);
  TargetHeight = fit(desc.Height);
}

// The size must be settled before the target is made, and the target before the geometry. A failed
// target returns 1, while failed geometry throws.
int32_t TD3DEnvMirror::RestoreDeviceObjects() {
  fitTarget();
  if (!makeTarget()) {
    InvalidateDeviceObjects();
    return 1;
  }
  makeGeometry();
  return 0;
}

int32_t TD3DEnvMirror::InvalidateDeviceObjects() {
  release(VertexBuffer);
  release(IndexBuffer);
  release(DepthStencil);
  release(TargetTexture);
  release(TargetSurface);
  // These are references to the frame's own surfaces; Direct3D 9 cannot reset a device while such
  // references are held.
  release(SavedTarget);
  release(SavedDepth);
  return 0;
}

// Success means the mirror's surfaces are bound. On any other result the caller should skip the
// reflected pass; the frame's target is bound and the engine's planes are as before.
HRESULT TD3DEnvMirror::BeginReflection() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  // A mirror that lost its target in a failed restore reflects nothing until made anew.
  if (!device || !TargetSurface || !DepthStencil) return 1;
  TEngine& engine = *TheEngine;
  if (!engine.BoxVisible(Box)) return 1;
  SavedPlanes = engine.FrustumPlanes;
  // The getter adds a reference, so the one kept from the previous pass has to be dropped first.
  release(SavedTarget);
  if (FAILED(device->GetRenderTarget(0, &SavedTarget))) return 1;
  release(SavedDepth);
  if (FAILED(device->GetDepthStencilSurface(&SavedDepth))) return 1;

  const D3DXVECTOR3 eye = engine.Eye;
  const D3DXVECTOR3 fromAnchor = eye - Anchor;
  // Signed distance of the eye from the mirror plane. It also serves as the near distance of the
  // projection, which must be positive.
  const float d = D3DXVec3Dot(&fromAnchor, &Normal);
  if (d <= 0) {
    Behind = true;
    return 1;
  }
  Behind = false;

  D3DXMATRIX t, m;
  D3DXMatrixTranslation(&t, eye.x, eye.y, eye.z);
  D3DXMatrixMultiply(&m, &t, &Reflection);
  MirroredEye = translationRow(m);
  // Moves the mirrored eye into the mirror's frame and subtracts it from the corners, leaving them
  // relative to that eye. With the unit square in the constructor's example and the eye at (0.5,
  // 0.5, 3), the mirrored eye is (0.5, 0.5, -3) and the window runs from -0.5 to 0.5 both ways.
  D3DXMatrixTranslation(&t, MirroredEye.x, MirroredEye.y, MirroredEye.z);
  D3DXMatrixMultiply(&m, &t, &Orientation);
  const D3DXVECTOR3 turned = translationRow(m);
  D3DXMatrixTranslation(&t, -turned.x, -turned.y, -turned.z);
  D3DXMATRIX k;
  D3DXMatrixMultiply(&k, &MirrorCorners, &t);

  WindowLeft = MinOf4(k._11, k._21, k._31, k._41);
  WindowRight = MaxOf4(k._11, k._21, k._31, k._41);
  WindowBottom = MinOf4(k._12, k._22, k._32, k._42);
  WindowTop = MaxOf4(k._12, k._22, k._32, k._42);
  // The mirrored eye lies d behind the plane, so a near distance of d puts the near plane on the
  // mirror and clips whatever stands behind it.
  WindowNear = d;
  D3DXMATRIX projection, view;
  D3DXMatrixPerspectiveOffCenterLH(&projection, WindowLeft, WindowRight, WindowBottom, WindowTop,
                                   d, FarDistance);
  const D3DXVECTOR3 up(0, 1, 0);
  // The line from the mirrored eye to the real one is perpendicular to the mirror, which keeps the
  // near plane parallel to it, as the off-centre window assumes.
  D3DXMatrixLookAtLH(&view, &MirroredEye, &eye, &up);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTransform(D3DTS_VIEW, &view);
  ExtractFrustumPlanes(view, projection, engine.FrustumPlanes);

  // Both the target and its depth surface, or no reflected pass: a pass with only one of them
  // bound would draw into the frame's own target or test against the wrong depth.
  HRESULT bound = device->SetRenderTarget(0, TargetSurface);
  if (!FAILED(bound)) {
    bound = device->SetDepthStencilSurface(DepthStencil);
    if (FAILED(bound)) device->SetRenderTarget(0, SavedTarget);
  }
  // Undoes the planes and both transforms, which were already changed above, so the main view can
  // go on.
  if (FAILED(bound)) {
    engine.FrustumPlanes = SavedPlanes;
    device->SetTransform(D3DTS_VIEW, &engine.View);
    device->SetTransform(D3DTS_PROJECTION, &engine.Projection);
    return bound;
  }
  // Render leaves the target texture bound to stage 0, and a texture must not be sampled while it
  // is being drawn into.
  device->SetTexture(0, nullptr);
  return D3D_OK;
}

// Leaves the view and projection as the reflected pass set them. The saved surfaces stay
// referenced until the next BeginReflection or InvalidateDeviceObjects.
void TD3DEnvMirror::EndReflection() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device) return;
  if (SavedTarget) device->SetRenderTarget(0, SavedTarget);
  if (SavedDepth) device->SetDepthStencilSurface(SavedDepth);
  TheEngine->FrustumPlanes = SavedPlanes;
}

void TD3DEnvMirror::Render() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!device || !TargetTexture || !VertexBuffer || !IndexBuffer) return;
  // The quad's corners are already in world space, hence the identity matrix.
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, DWORD(SrcBlend));
  device->SetRenderState(D3DRS_DESTBLEND, DWORD(DestBlend));
  device->SetTexture(0, TargetTexture);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // Shows the reflection's colour alone, without modulating it by the lit vertex colour.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetStreamSource(0, VertexBuffer, 0, sizeof(TVertexNormalTex));
  device->SetFVF(QuadFVF);
  device->SetIndices(IndexBuffer);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(VertexCount), 0,
                               UINT(PrimitiveCount));
  // Blending and the colour operation go to fixed values, not to those found on entry. The other
  // states set here stay as they are.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

}  // namespace korvane::engine
