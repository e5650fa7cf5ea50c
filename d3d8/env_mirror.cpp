// The older build's planar mirror (env_mirror.h) and the engine's CreateMirror.
#include "d3d8/env_mirror.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "d3d8/engine.h"
#include "engine/mirror_rules.h"

namespace korvane::d3d8 {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;

D3DXMATRIX MirrorCorners;
DWORD MirrorFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
TMirrorModelOps MirrorModel;

namespace {

constexpr DWORD kQuadFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
// Where the table stands, and its scale: the model mirror lies on it.
const D3DXVECTOR3 kModelPlace(-0.55f, 0.605f, -0.3f);
constexpr float kModelScale = 0.052f;

template <class T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  D3DXVECTOR3 n;
  d3dx8::D3DXVec3Normalize(&n, &v);
  return n;
}

D3DXVECTOR3 TranslationOf(const D3DXMATRIX& m) { return D3DXVECTOR3(m._41, m._42, m._43); }

D3DXMATRIX Translation(const D3DXVECTOR3& v) {
  D3DXMATRIX m;
  d3dx8::D3DXMatrixTranslation(&m, v.x, v.y, v.z);
  return m;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  d3dx8::D3DXMatrixIdentity(&m);
  return m;
}

}  // namespace

TD3DEnvMirror::TD3DEnvMirror(TEngine& AEngine, const D3DXVECTOR3& A, const D3DXVECTOR3& B,
                             const D3DXVECTOR3& C, const D3DXVECTOR3& D,
                             const std::string& ModelName)
    : Engine_(AEngine) {
  D3DXVECTOR3 a = A, b = B, c = C, d = D;
  if (!ModelName.empty()) {
    // The model lies where the table stands; the quad takes its x and z extent and keeps the
    // heights of the given points.
    if (MirrorModel.CreateObject)
      ModelObject = MirrorModel.CreateObject(Engine_, ModelName, kModelPlace, D3DXVECTOR3(0, 0, 0),
                                             D3DXVECTOR3(1, 1, 1), 2, 1);
    if (ModelObject < 0) return;  // a model that does not load: no mirror (Ready 0)
    if (MirrorModel.SetScale)
      MirrorModel.SetScale(Engine_, ModelObject, D3DXVECTOR3(kModelScale, kModelScale, kModelScale));
    if (MirrorModel.SetVisible) MirrorModel.SetVisible(Engine_, ModelObject, false);
    D3DXVECTOR3 min(0, 0, 0), max(0, 0, 0);
    if (MirrorModel.WorldBox) MirrorModel.WorldBox(Engine_, ModelObject, min, max);
    a = D3DXVECTOR3(min.x, A.y, max.z);
    b = D3DXVECTOR3(max.x, B.y, max.z);
    c = D3DXVECTOR3(max.x, C.y, min.z);
    d = D3DXVECTOR3(min.x, D.y, min.z);
  }
  const D3DXVECTOR3 corners[4] = {a, b, c, d};
  const float tu[4] = {1, 0, 0, 1}, tv[4] = {0, 0, 1, 1};
  Origin = a;
  EdgeU = Unit(d - c);
  const D3DXVECTOR3 down = d - a;
  D3DXVECTOR3 cross;
  d3dx8::D3DXVec3Cross(&cross, &down, &EdgeU);
  Normal = Unit(cross);
  EdgeV = Unit(a - d);
  for (int i = 0; i < 4; ++i)
    MakeVertexNormalTexV(corners[i], Normal, Vertices[i], tu[i], tv[i]);

  // The frame in which the reflected projection's window is measured. Its turn about y is taken
  // from the x axis: from the z axis it laid the window a quarter turn against the reflected
  // view, and the picture came out shifted and stretched on the surface.
  Orientation = engine::MirrorOrientation(EdgeU, EdgeV, Normal);
  D3DXMATRIX rows;
  for (int i = 0; i < 4; ++i) {
    rows.m[i][0] = corners[i].x;
    rows.m[i][1] = corners[i].y;
    rows.m[i][2] = corners[i].z;
    rows.m[i][3] = 1;
  }
  d3dx8::D3DXMatrixMultiply(&MirrorCorners, &rows, &Orientation);

  FarPlane = 500.0f;
  Behind = 0;
  d3dx8::D3DXPlaneFromPointNormal(&Plane, &Origin, &Normal);
  d3dx8::D3DXMatrixReflect(&Reflection, &Plane);

  if (!Engine_.Device) return;
  D3DCAPS8 caps{};
  Engine_.Device->GetDeviceCaps(&caps);
  const int16_t size = engine::MirrorTargetSize(caps.MaxTextureWidth, caps.MaxTextureHeight);
  if (size == 0) return;
  TargetSize[0] = TargetSize[1] = size;

  // A constructor that raises runs no destructor: what was made goes before the error passes on.
  try {
    if (RestoreDeviceObjects() != 0) throw std::runtime_error("Create Mirror failed");
  } catch (...) {
    InvalidateDeviceObjects();
    DeleteModelObject();
    throw;
  }
  Ready = 1;
}

TD3DEnvMirror::~TD3DEnvMirror() {
  InvalidateDeviceObjects();
  DeleteModelObject();
}

void TD3DEnvMirror::DeleteModelObject() {
  // The model itself stays loaded for the next mirror; only this mirror's object goes.
  if (ModelObject >= 0) Engine_.DeleteObject(KindObject, ModelObject);
  ModelObject = -1;
}

int32_t TD3DEnvMirror::RestoreDeviceObjects() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device) return 1;
  D3DDISPLAYMODE mode{};
  Release(Surface);
  Release(Texture);
  UINT width = UINT(TargetSize[0]), height = UINT(TargetSize[1]);
  if (FitToScreen) FitTarget(width, height);
  if (SUCCEEDED(device->GetDisplayMode(&mode)) &&
      SUCCEEDED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, mode.Format,
                                      D3DPOOL_DEFAULT, &Texture))) {
    if (FAILED(Texture->GetSurfaceLevel(0, &Surface))) Surface = nullptr;
  } else {
    Texture = nullptr;
  }
  if (Surface) {
    Release(VertexBuffer);
    Release(IndexBuffer);
    if (ModelObject < 0) {
      MirrorFVF = kQuadFVF;
      VertexCount = 4;
      PrimitiveCount = 2;
      Stride = sizeof(TVertexNormalTex);
      LastResult = device->CreateVertexBuffer(sizeof Vertices, 0, kQuadFVF, D3DPOOL_MANAGED,
                                              &VertexBuffer);
      if (FAILED(LastResult)) {
        VertexBuffer = nullptr;
        throw std::runtime_error("Create Vertexbuffer for EnvMirror failed");
      }
      LastResult = device->CreateIndexBuffer(sizeof Indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                             &IndexBuffer);
      if (FAILED(LastResult)) {
        IndexBuffer = nullptr;
        throw std::runtime_error("Create Indexbuffer for EnvMirror failed");
      }
      BYTE* data = nullptr;
      if (SUCCEEDED(VertexBuffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, Vertices, sizeof Vertices);
        VertexBuffer->Unlock();
      }
      data = nullptr;
      if (SUCCEEDED(IndexBuffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, Indices, sizeof Indices);
        IndexBuffer->Unlock();
      }
    } else {
      TMirrorMesh mesh;
      if (MirrorModel.Mesh && MirrorModel.Mesh(Engine_, ModelObject, mesh)) {
        VertexBuffer = mesh.VertexBuffer;
        IndexBuffer = mesh.IndexBuffer;
        MirrorFVF = mesh.FVF;
        VertexCount = mesh.VertexCount;
        PrimitiveCount = mesh.FaceCount;
        Stride = mesh.VertexSize;  // the mesh's own vertex size, not the quad's 32 bytes
      }
    }
    Release(DepthStencil);
    D3DSURFACE_DESC desc{};
    Surface->GetDesc(&desc);
    LastResult = device->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D16,
                                                   D3DMULTISAMPLE_NONE, &DepthStencil);
    if (FAILED(LastResult)) {
      DepthStencil = nullptr;
      throw std::runtime_error("Create Stencilbuffer for EnvMirror failed");
    }
  }
  if (Surface && DepthStencil) return 0;
  InvalidateDeviceObjects();
  return 1;
}

// The reflection fills the mirror, and the mirror lies within the screen: a target of the back
// buffer's size is as sharp there as a larger one, and the 2048 square cost the reflected pass
// up to nine times the screen's pixels. Within the square the caps allow (Width, Height).
void TD3DEnvMirror::FitTarget(UINT& Width, UINT& Height) const {
  IDirect3DDevice8* device = Engine_.Device;
  IDirect3DSurface8* back = nullptr;
  if (!device || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return;
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  back->Release();
  D3DCAPS8 caps{};
  device->GetDeviceCaps(&caps);
  const bool powersOfTwo = (caps.TextureCaps & d3d9::D3DPTEXTURECAPS_POW2) &&
                           !(caps.TextureCaps & d3d9::D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
  const auto fit = [&](UINT screen, UINT largest) {
    UINT side = std::max<UINT>(screen, 1);
    if (powersOfTwo) {
      UINT p = 1;
      while (p < side) p *= 2;
      side = p;
    }
    return std::min(side, largest);
  };
  Width = fit(desc.Width, Width);
  Height = fit(desc.Height, Height);
}

int32_t TD3DEnvMirror::InvalidateDeviceObjects() {
  Release(VertexBuffer);
  Release(IndexBuffer);
  Release(DepthStencil);
  Release(Texture);
  Release(Surface);
  Release(SavedTarget);
  Release(SavedDepth);
  return 0;
}

HRESULT TD3DEnvMirror::BeginReflection() {
  SavedCulling = Engine_.CullingOn;
  Engine_.CullingOn = 0;
  IDirect3DDevice8* device = Engine_.Device;
  // Whenever no reflected pass follows, culling goes back and nothing stays held.
  const auto fail = [&](HRESULT result) {
    Release(SavedTarget);
    Release(SavedDepth);
    Engine_.CullingOn = SavedCulling;
    return result;
  };
  // A mirror whose device objects could not be made again reflects nothing.
  if (!device || !Surface || !DepthStencil) return fail(1);
  Release(SavedTarget);
  Release(SavedDepth);
  if (FAILED(device->GetRenderTarget(&SavedTarget))) {
    SavedTarget = nullptr;
    return fail(1);
  }
  if (FAILED(device->GetDepthStencilSurface(&SavedDepth))) {
    SavedDepth = nullptr;
    return fail(1);
  }

  D3DMATRIX inverseView;
  Engine_.GetInverseView(inverseView);
  const D3DXVECTOR3 eye(inverseView._41, inverseView._42, inverseView._43);
  const D3DXVECTOR3 fromOrigin = eye - Origin;
  const float distance = d3dx8::D3DXVec3Dot(&fromOrigin, &Normal);
  if (distance <= 0) {
    Behind = 1;
    return fail(1);
  }
  Behind = 0;

  D3DXMATRIX m;
  D3DXMATRIX eyeAt = Translation(eye);
  d3dx8::D3DXMatrixMultiply(&m, &eyeAt, &Reflection);
  const D3DXVECTOR3 reflected = TranslationOf(m);
  D3DXMATRIX reflectedAt = Translation(reflected);
  d3dx8::D3DXMatrixMultiply(&m, &reflectedAt, &Orientation);
  const D3DXVECTOR3 turned = TranslationOf(m);
  const D3DXMATRIX toEye = Translation(-turned);

  D3DXMATRIX view, projection, k;
  const D3DXVECTOR3 up(0, 1, 0);
  d3dx8::D3DXMatrixLookAtLH(&view, &reflected, &eye, &up);
  d3dx8::D3DXMatrixMultiply(&k, &MirrorCorners, &toEye);
  const float left = std::min({k._11, k._21, k._31, k._41});
  const float right = std::max({k._11, k._21, k._31, k._41});
  const float bottom = std::min({k._12, k._22, k._32, k._42});
  const float top = std::max({k._12, k._22, k._32, k._42});
  d3dx8::D3DXMatrixPerspectiveOffCenterLH(&projection, left, right, bottom, top, distance,
                                          FarPlane);
  device->SetTransform(D3DTS_PROJECTION, &projection);
  device->SetTransform(D3DTS_VIEW, &view);

  // Both the target and its depth surface are bound, or neither (the device's own rule).
  const HRESULT bound = device->SetRenderTarget(Surface, DepthStencil);
  if (FAILED(bound)) {
    // The frame goes on with its own view and projection.
    device->SetTransform(D3DTS_VIEW, &Engine_.View);
    device->SetTransform(D3DTS_PROJECTION, &Engine_.Projection);
    return fail(bound);
  }
  device->SetTexture(0, nullptr);
  return D3D_OK;
}

void TD3DEnvMirror::EndReflection() {
  if (Engine_.Device && SavedTarget) Engine_.Device->SetRenderTarget(SavedTarget, SavedDepth);
  // Held only during the pass: a surface kept would stand in the way of a device reset.
  Release(SavedTarget);
  Release(SavedDepth);
  Engine_.CullingOn = SavedCulling;
}

void TD3DEnvMirror::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device || !Texture || !VertexBuffer || !IndexBuffer) return;
  D3DXMATRIX world = Identity();
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, DWORD(SrcBlend));
  device->SetRenderState(D3DRS_DESTBLEND, DWORD(DestBlend));
  device->SetTexture(0, Texture);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  if (ModelObject >= 0 && MirrorModel.WorldMatrix) {
    MirrorModel.WorldMatrix(Engine_, ModelObject, world);
    device->SetTransform(D3DTS_WORLD, &world);
  }
  device->SetStreamSource(0, VertexBuffer, Stride);
  device->SetVertexShader(MirrorFVF);
  device->SetIndices(IndexBuffer, 0);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(VertexCount), 0, UINT(PrimitiveCount));
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
}

// ---- The engine's side

namespace {

TD3DEnvMirror& MirrorOf(const TEngine& e) { return *e.Mirror; }

void FreeMirrorObject(TEngine& e, int32_t) { delete e.Mirror; }
void InvalidateMirror(TEngine& e, int32_t) { MirrorOf(e).InvalidateDeviceObjects(); }
HRESULT RestoreMirror(TEngine& e, int32_t) {
  // A mirror that cannot be made again after a reset reflects nothing (its pass and surface are
  // skipped) instead of raising out of the engine's frame.
  try {
    return MirrorOf(e).RestoreDeviceObjects();
  } catch (const std::exception& error) {
    MirrorOf(e).InvalidateDeviceObjects();
    e.Log(error.what());
    return 1;
  }
}
void RenderMirror(TEngine& e, int32_t) { MirrorOf(e).Render(); }
HRESULT BeginMirror(TEngine& e) { return MirrorOf(e).BeginReflection(); }
bool MirrorBehind(const TEngine& e) { return MirrorOf(e).CameraBehind(); }
void EndMirror(TEngine& e) { MirrorOf(e).EndReflection(); }

}  // namespace

void FillMirrorOps(THolderOps& Mirror) {
  Mirror.Free = &FreeMirrorObject;
  Mirror.Invalidate = &InvalidateMirror;
  Mirror.Restore = &RestoreMirror;
}

void FillMirrorFrameOps(TFrameOps& Mirror) {
  Mirror.Render = &RenderMirror;
  Mirror.BeginReflection = &BeginMirror;
  Mirror.CameraBehind = &MirrorBehind;
  Mirror.EndReflection = &EndMirror;
}

bool TEngine::CreateMirror(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C,
                           const D3DXVECTOR3& D, const std::string& ModelName) {
  FreeMirror();
  // A card that cannot make the mirror's device objects gets no mirror, not an error that
  // would end the game's scene construction.
  try {
    Mirror = new TD3DEnvMirror(*this, A, B, C, D, ModelName);
  } catch (const std::exception& error) {
    Mirror = nullptr;
    Log(error.what());
    return false;
  }
  if (!Mirror->Ready) FreeMirror();
  return Mirror != nullptr;
}

}  // namespace korvane::d3d8
