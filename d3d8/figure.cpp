#include "d3d8/figure.h"

#include "d3d8/game_state.h"

namespace korvane::d3d8 {

TFigur::TFigur(TPos cell, uint8_t kind) : Kind(kind), StartKind(kind), HomeSquare(cell) {
  d3dx8::D3DXMatrixIdentity(&RotationMatrix);
  Index = int32_t(Figures.size()) - 1;
}
TFigur::~TFigur() = default;
void TFigur::Reset() {}
void TFigur::Update() {}
void TFigur::SetSquare(TPos cell) { Square = cell; }
void TFigur::SetPosition(const D3DXVECTOR3& p) { Position = p; }
void TFigur::SetAnimation(uint8_t state, uint8_t playMode, float) {
  AnimState = state;
  PlayMode = playMode;
}
void TFigur::FrameReached(bool, float) {}
void TFigur::SetModel(uint8_t, int32_t) {}
int32_t TFigur::GetModel(uint8_t& modelKind) const {
  modelKind = FigureModelNone;
  return -1;
}
void TFigur::DetachModel() { MD2Index = ObjectIndex = -1; }
void TFigur::SetKind(uint8_t kind, bool) { Kind = kind; }
void TFigur::RestoreKind() {}
uint8_t TFigur::GetPieceSet() const { return CurrentPieceSet; }
D3DXVECTOR3 TFigur::GetExtents() const { return {0, 0, 0}; }
void TFigur::SetVisible(bool) {}
void TFigur::SetHighlight(bool) {}
void TFigur::SetWireframe(bool) {}
void TFigur::MoveToSquare(TPos, float, float) {}
void TFigur::MoveToPoint(const D3DXVECTOR3&, float) {}
void TFigur::SetPaused(bool) {}
void TFigur::ReturnToSquare() {}
void TFigur::ResetToHome() {}
void TFigur::Straighten() {}
void TFigur::SetRotation(const D3DXVECTOR3& angles) { Rotation = angles; }
void TFigur::SetScale(const D3DXVECTOR3&) {}
void TFigur::SetSize(float) {}
void TFigur::SetAnimFrames(uint8_t, int32_t, int32_t) {}
void TFigur::AddAttachment(uint8_t, int32_t, bool, const std::string&, const D3DXVECTOR3&) {}
void TFigur::UpdateAttachment(int32_t) {}
bool TFigur::DeleteAttachment(int32_t) { return false; }
void TFigur::RemoveAttachment(const std::string&) {}
void TFigur::ClearAttachments() {}
void TFigur::CaptureFight() {}
void TFigur::Die() {}
void TFigur::InitPhysics() {}
void TFigur::SetPhysicsBody(bool) {}
void TFigur::DestroyPhysics() {}
void TFigur::PlayCollisionSound() {}
void TFigur::ApplyTransform() {}
void TFigur::PlaceGeom() {}
void TFigur::ResizeGeom() {}
bool TFigur::PhysicsAlive() const { return false; }
void TFigur::BindFrames(bool) {}
const char* FigureName(uint8_t) { return ""; }

}  // namespace korvane::d3d8
