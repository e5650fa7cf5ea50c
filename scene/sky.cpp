/*
 * Draws the background around the camera, as a textured cube or as a turning dome model. Both
 * Render methods first bring SkyMatrix up to date through UpdateSky, then swap the device's view
 * for one without translation, draw, and put back the saved view and lighting before other objects
 * are drawn. The box builds its matrix anew from scale and position on each draw, while the dome
 * keeps adding to its matrix, so its angle depends on every earlier draw. Textures and the dome
 * model are held as indices into the engine's lists and looked up at draw time.
 */
#include "scene/sky.h"

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/xfile.h"

namespace korvane::engine {

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// The view with its translation row cleared: the sky stays centred on the eye.
D3DMATRIX viewWithoutTranslation(const D3DMATRIX& view) {
  D3DMATRIX v = view;
  // Vectors are rows here, so these three values are added to each transformed point. With them at
  // zero only the rotation is left, and moving the eye does not shift the sky.
  v._41 = v._42 = v._43 = 0;
  return v;
}

void setSamplerAddress(d3d9::IDirect3DDevice9* device, DWORD mode) {
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

struct FaceCorner {
  float x, y, z, tu, tv;
};

// Corners 0..3 of each face as a triangle strip, seen from inside the cube.
constexpr FaceCorner FaceTable[6][4] = {
    {{-1, -1, -1, 0, 1}, {-1, 1, -1, 0, 0}, {-1, -1, 1, 1, 1}, {-1, 1, 1, 1, 0}},  // -x
    {{1, -1, 1, 0, 1}, {1, 1, 1, 0, 0}, {1, -1, -1, 1, 1}, {1, 1, -1, 1, 0}},      // +x
    {{1, -1, -1, 0, 1}, {1, 1, -1, 0, 0}, {-1, -1, -1, 1, 1}, {-1, 1, -1, 1, 0}},  // -z
    {{-1, -1, 1, 0, 1}, {-1, 1, 1, 0, 0}, {1, -1, 1, 1, 1}, {1, 1, 1, 1, 0}},      // +z
    {{-1, 1, 1, 0, 1}, {-1, 1, -1, 0, 0}, {1, 1, 1, 1, 1}, {1, 1, -1, 1, 0}},      // top
    {{-1, -1, -1, 0, 1}, {-1, -1, 1, 0, 0}, {1, -1, -1, 1, 1}, {1, -1, 1, 1, 0}},  // bottom
};

// Each number is a row of FaceTable and also the index into Faces and FaceTextures, so changing
// this order changes only the sequence of the draws.
constexpr int FaceDrawOrder[6] = {0, 1, 3, 2, 5, 4};

}  // namespace

// ---- The common part

TD3DSky::TD3DSky() : TD3DObject(-1, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, 0}, 0, 0) {
  // The dome multiplies its turn onto this matrix, so it has to start as the identity; the box
  // overwrites it before drawing.
  D3DXMatrixIdentity(&SkyMatrix);
}

void TD3DSky::SetColours(D3DCOLOR Diffuse, D3DCOLOR Specular) {
  SkyDiffuse = Diffuse;
  SkySpecular = Specular;
}

// ---- Sky box

TD3DSkyBoxGeneric::TD3DSkyBoxGeneric() { BuildFaces(0xFFFFFFFF, 0xFFFFFFFF); }

TD3DSkyBoxGeneric::~TD3DSkyBoxGeneric() {
  if (!TheEngine) return;
  for (int32_t& texture : FaceTextures) {
    if (texture >= 0) TheEngine->ReleaseResource(KindTexture, texture);
    texture = -1;
  }
}

// The corners stay at -1 and 1; size and place come from SkyMatrix, so a new scale needs no
// rebuild of the faces.
void TD3DSkyBoxGeneric::BuildFaces(D3DCOLOR Diffuse, D3DCOLOR Specular) {
  for (int f = 0; f < 6; ++f)
    for (int c = 0; c < 4; ++c) {
      const FaceCorner& k = FaceTable[f][c];
      Faces[f][c] = TVertexColorTex{k.x, k.y, k.z, Diffuse, Specular, k.tu, k.tv};
    }
}

void TD3DSkyBoxGeneric::SetColours(D3DCOLOR Diffuse, D3DCOLOR Specular) {
  TD3DSky::SetColours(Diffuse, Specular);
  for (auto& face : Faces)
    for (TVertexColorTex& corner : face) {
      corner.Diffuse = Diffuse;
      corner.Specular = Specular;
    }
}

void TD3DSkyBoxGeneric::UpdateMatrix() {
  D3DXMATRIX scaling, translation, m;
  D3DXMatrixIdentity(&m);
  D3DXMatrixScaling(&scaling, SkyScale.x, SkyScale.y, SkyScale.z);
  D3DXMatrixTranslation(&translation, SkyPosition.x, SkyPosition.y, SkyPosition.z);
  D3DXMatrixMultiply(&m, &m, &scaling);
  // Scaling comes first so that the position is not scaled: a corner at x = 1 with scale 5 and
  // position 2 lands at 7, while the other order would give 15.
  D3DXMatrixMultiply(&SkyMatrix, &m, &translation);
}

int32_t TD3DSkyBoxGeneric::Render() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!SkyVisible || !device) return 0;
  UpdateSky();
  DWORD lighting = FALSE;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Clamping keeps filtering at a face's border from mixing in texels of the opposite border,
  // which would show as seams along the cube's edges.
  setSamplerAddress(device, D3DTADDRESS_CLAMP);
  device->SetRenderState(D3DRS_ZENABLE, BehindScene ? TRUE : FALSE);
  // Depth writes are off in both modes, so the box leaves no depth values that could hide scene
  // objects.
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTransform(D3DTS_WORLD, &SkyMatrix);
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  const D3DMATRIX centred = viewWithoutTranslation(view);
  device->SetTransform(D3DTS_VIEW, &centred);
  device->SetFVF(FaceFVF);
  for (int f : FaceDrawOrder) {
    const int32_t index = FaceTextures[std::size_t(f)];
    if (index < 0 || !IsValidIndex(TheEngine->Textures, index)) continue;
    device->SetTexture(0, TheEngine->Textures[std::size_t(index)]->Texture);
    // Four corners make two triangles as a strip; they are read straight from Faces, so colour
    // changes show at the next draw.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, Faces[std::size_t(f)].data(),
                            sizeof(TVertexColorTex));
  }
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  setSamplerAddress(device, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_LIGHTING, lighting);
  return 0;
}

// ---- Sky dome

TD3DSkyDome::TD3DSkyDome(const std::string& TextureName) {
  if (!TheEngine) return;
  DomeModel = TheEngine->LoadXFile("dome.x", D3DVECTOR{1, 1, 1}, 0, 0, 0);
  if (!TextureName.empty()) DomeTexture = TheEngine->LoadTexture(TextureName, false, 0);
}

TD3DSkyDome::~TD3DSkyDome() {
  if (TheEngine && DomeTexture >= 0) TheEngine->ReleaseResource(KindTexture, DomeTexture);
  DomeTexture = -1;
}

void TD3DSkyDome::UpdateMatrix() {
  const float frameTime = TheEngine ? float(TheEngine->FrameTime) : 0.0f;
  D3DXMATRIX turn;
  // The angle is this frame's share only: a frame time of 0.5 adds 0.005 radians. Render returns
  // before UpdateSky while the sky is hidden, so a hidden dome stands still.
  D3DXMatrixRotationY(&turn, 0.01f * frameTime);
  D3DXMatrixMultiply(&SkyMatrix, &SkyMatrix, &turn);
}

int32_t TD3DSkyDome::Render() {
  d3d9::IDirect3DDevice9* device = engineDevice();
  if (!SkyVisible || !device) return 0;
  UpdateSky();
  // A dome whose model did not load is not drawn (it still turns, as the frames pass).
  if (!IsValidIndex(TheEngine->XFiles, DomeModel)) return 0;
  TXFile* model = TheEngine->XFiles[std::size_t(DomeModel)];
  DWORD lighting = FALSE;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  setSamplerAddress(device, D3DTADDRESS_WRAP);
  const D3DMATRIX centred = viewWithoutTranslation(view);
  device->SetTransform(D3DTS_VIEW, &centred);
  device->SetRenderState(D3DRS_ZENABLE, BehindScene ? TRUE : FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetTransform(D3DTS_WORLD, &SkyMatrix);
  model->Render(true, DomeTexture, -1, -1, -1, nullptr, nullptr);
  // Later draws need the camera's position again, so the full view saved above goes back.
  device->SetTransform(D3DTS_VIEW, &view);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  setSamplerAddress(device, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_LIGHTING, lighting);
  return 0;
}

}  // namespace korvane::engine
