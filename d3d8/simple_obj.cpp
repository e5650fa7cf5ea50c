/*
 * Keeps a placed, turned and scaled object's world matrix up to date and draws the wireframe cube
 * with it. The setters store their part of the placement and end in UpdateWorldMatrix, so World is
 * ready by the time Render hands it to the device. The free functions at the end plug these
 * objects into the engine's holder and frame tables, which reach them by slot index.
 */
#include "d3d8/simple_obj.h"

#include <exception>

#include "d3d8/engine.h"
#include "platform/vcl/dialogs.h"

namespace korvane::d3d8 {

TSimpleObj::TSimpleObj(TEngine& AEngine) : Engine_(AEngine) {
  d3dx8::D3DXMatrixIdentity(&World);
  d3dx8::D3DXMatrixIdentity(&RotationMatrix);
}

// A = (0,0,0) and B = (2,4,6) give Scale (2,4,6) and Position (1,2,3). The rotation is kept, so
// the box spans A to B exactly only while RotationMatrix is the identity.
void TSimpleObj::SetCorners(const D3DXVECTOR3& A, const D3DXVECTOR3& B) {
  Scale = B - A;
  Position = A + Scale * 0.5f;
  UpdateWorldMatrix();
}

void TSimpleObj::SetPosition(const D3DXVECTOR3& P) {
  Position = P;
  UpdateWorldMatrix();
}

void TSimpleObj::SetRotation(const D3DXVECTOR3& R) {
  Rotation = R;
  d3dx8::D3DXMatrixRotationYawPitchRoll(&RotationMatrix, R.y, R.x, R.z);
  UpdateWorldMatrix();
}

// Rotation keeps its earlier angles here; World is built from RotationMatrix alone.
void TSimpleObj::SetRotationMatrix(const D3DXMATRIX& M) {
  RotationMatrix = M;
  UpdateWorldMatrix();
}

void TSimpleObj::SetScale(const D3DXVECTOR3& S) {
  Scale = S;
  UpdateWorldMatrix();
}

void TSimpleObj::UpdateWorldMatrix() {
  D3DXMATRIX scaling, translation;
  d3dx8::D3DXMatrixScaling(&scaling, Scale.x, Scale.y, Scale.z);
  d3dx8::D3DXMatrixTranslation(&translation, Position.x, Position.y, Position.z);
  // With row vectors the leftmost factor acts first: scaling and turning happen about the object's
  // own centre, then it is moved. Unrotated, a corner at x = 0.5 with Scale.x 2 and Position.x 10
  // lands at 11.
  World = scaling * RotationMatrix * translation;
}

TCube::TCube(TEngine& AEngine, const D3DXVECTOR3& APosition, const D3DXVECTOR3& ARotation,
             const D3DXVECTOR3& AScale, D3DCOLOR Color)
    : TSimpleObj(AEngine) {
  Position = APosition;
  Scale = AScale;
  SetRotation(ARotation);
  // For example k = 5 (binary 101) gives x = -0.5, y = +0.5, z = +0.5. Indices relies on this
  // numbering.
  for (int k = 0; k < 8; ++k)
    Corners[std::size_t(k)] = {k & 2 ? 0.5f : -0.5f, k & 1 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f,
                               Color};
  UpdateWorldMatrix();
}

void TCube::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  if (Visible != 1 || !device) return;
  try {
    DWORD fill = D3DFILL_SOLID, lighting = TRUE;
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The format must match TCorner: three position floats, then the colour.
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->SetTransform(D3DTS_WORLD, &World);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 12, Indices.data(), D3DFMT_INDEX16,
                                   Corners.data(), sizeof(TCorner));
    device->SetRenderState(D3DRS_LIGHTING, lighting);
    device->SetRenderState(D3DRS_FILLMODE, fill);
  } catch (const std::exception&) {
    vcl::ShowMessage("Cube Render");
  }
}

namespace {

TSimpleObj& simple(const TEngine& e, int32_t i) { return *e.SimpleObjects[std::size_t(i)]; }
void freeSimple(TEngine& e, int32_t i) { delete e.SimpleObjects[std::size_t(i)]; }
void invalidateSimple(TEngine& e, int32_t i) { simple(e, i).InvalidateDeviceObjects(); }
HRESULT restoreSimple(TEngine& e, int32_t i) { return simple(e, i).RestoreDeviceObjects(); }
void renderSimple(TEngine& e, int32_t i) { simple(e, i).Render(); }
bool simpleFinished(const TEngine& e, int32_t i) { return simple(e, i).Finished != 0; }

}  // namespace

void FillSimpleObjectOps(THolderOps& Objects) {
  Objects.Free = &freeSimple;
  Objects.Invalidate = &invalidateSimple;
  Objects.Restore = &restoreSimple;
}

void FillSimpleObjectFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderSimple;
  Frame.Finished = &simpleFinished;
}

int32_t TEngine::CreateBox(const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation,
                           const D3DXVECTOR3& Scale, D3DCOLOR Color) {
  const int32_t slot = TakeFreeSlot(SimpleObjects);
  SimpleObjects[std::size_t(slot)] = new TCube(*this, Position, Rotation, Scale, Color);
  return slot;
}

}  // namespace korvane::d3d8
