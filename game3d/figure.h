// One chess piece on the 3D board: binds an engine model (a static .x object or an animated MD2
// instance) to a board square, walks it to another square or a point, turns it toward its way,
// plays its animation states and their sounds, carries particle effects, blinks while selected
// and, while physics is on, owns one ODE box body that lets it topple.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "engine/geometry.h"
#include "platform/d3dx9/d3dx9math.h"

namespace korvane::engine {
class TRenderobject;
}

namespace korvane::game3d {

using namespace korvane::d3d9;
using namespace korvane::d3dx9;
using engine::TPos;

// Figure kinds.
constexpr uint8_t KindPawn = 0, KindRook = 1, KindBishop = 2, KindKnight = 3, KindQueen = 4,
                  KindKing = 5;

// One row of the animation table: a frame range and the MD2 play mode.
struct TAnimEntry {
  int32_t First = 0;
  int32_t Last = 0;
  uint8_t Mode = 0;
};

// An engine object that goes with the piece (only particle systems, kind 10, are used).
struct TAttachment {
  uint8_t Kind = 10;
  int32_t Index = -1;
  uint8_t Follows = 0;
  D3DXVECTOR3 Offset{0, 0, 0};
  std::string Name;  // at most 50 characters
};

using TFigureEvent = void (*)(int32_t index, TPos square);

class TFigur {
 public:
  TFigur(TPos square, uint8_t kind);
  virtual ~TFigur();
  TFigur(const TFigur&) = delete;
  TFigur& operator=(const TFigur&) = delete;

  virtual void Reset();
  virtual void Update();
  virtual void SetSquare(TPos square);
  virtual void SetPosition(const D3DXVECTOR3& p);
  virtual void SetAnimation(uint8_t state, float speed);

  // ---- Model
  void SetModel(uint8_t modelKind, uint8_t set, int32_t index);
  int32_t GetModel(uint8_t& modelKind) const;
  uint8_t GetModelKind() const;
  void DetachModel() { MD2Index = -1; ObjectIndex = -1; }
  void SetKind(uint8_t kind, bool changeModel);
  uint8_t GetKind() const { return Kind; }
  int8_t GetColor() const { return Color; }
  void SetColor(int8_t color) { Color = color; }
  uint8_t GetPieceSet() const { return PieceSet; }
  bool IsMoving() const { return Moving != 0; }
  bool IsOnBoard() const { return OnBoard != 0; }
  void SetOnBoard(bool on) { OnBoard = on; }
  TPos GetSquare() const { return Square; }
  D3DXVECTOR3 GetPosition() const { return Position; }
  void SetMoveSpeed(float speed) { MoveSpeed = speed; }
  void SetAnimSpeed(float speed) { AnimSpeed = speed; }

  // ---- Motion
  void MoveToSquare(TPos square, bool followGround, float speed);
  void MoveToPoint(const D3DXVECTOR3& point, float speed);
  void SetPaused(bool on);
  void SetRotation(const D3DXVECTOR3& r);
  void SetScale(const D3DXVECTOR3& scale);
  void SetSize(float size);
  void SetWireframe(bool on);
  void SetVisible(bool on);
  void SetHighlight(bool on);
  void SetSelected(bool on);
  void SetAnimEntry(uint8_t state, int32_t first, int32_t last, uint8_t mode);
  void SetAnimFrames(uint8_t state, int32_t first, int32_t last);
  void SetAnimMode(uint8_t state, uint8_t mode);
  // The MD2 instance's report after each animation step.
  void AnimationEnded(bool finished, float frame);

  // ---- Boxes and points
  engine::TBoundingBox GetBoundingBox() const;
  engine::TBoundingBox GetPhysicsBox() const;
  engine::TBoundingBox GetLocalBox() const;
  D3DXVECTOR3 GetExtents() const;
  void ModelToWorld(D3DXVECTOR3& p) const;

  // ---- Attachments
  void AddAttachment(uint8_t kind, int32_t index, const D3DXVECTOR3& offset,
                     const std::string& name, bool follows);
  void RemoveAttachment(const std::string& name);
  bool RemoveAttachmentAt(int32_t i);
  void ClearAttachments();
  void UpdateAttachment(int32_t i);

  // The capture fight of animated pieces: the attacker's effects and attack row, the
  // victim's death row with its effects and sound, the beam at the victim's place aside.
  void Attack();
  void Die();
  void ShowCaptureBeam();

  // The death row falls a body's length (backwards or to a side): the model is drawn shifted so
  // that the lying pose (the row's last frame) has its middle over the figure's place, and the
  // mated king lies over its square, off no edge of the board. Any other row draws it at its
  // place again. Only while the death row plays.
  void FallOverSquare();
  void ReturnToSquare();
  void StandUpright();
  void RestoreKind();
  void ResetToHome();

  // ---- Physics
  void InitPhysics();
  void SetPhysicsBody(bool on);
  void DestroyPhysics();

  // Fields, in the order the scene keeps them.
  TPos HomeSquare;
  D3DXVECTOR3 RestRotation{0, 0, 0};
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};
  D3DXMATRIX RotationMatrix;
  D3DXVECTOR3 MoveDirection{0, 0, 0};
  TPos Square;
  TPos LastSquare;
  // The move block, cleared at the start of every move.
  struct TMoveBlock {
    uint8_t Moving = 0;
    float Speed = 0;
    uint8_t FollowGround = 0;
    D3DXVECTOR3 StartPoint{0, 0, 0};
    D3DXVECTOR3 TargetPoint{0, 0, 0};
    TPos TargetSquare;
    int16_t NearCount = 0;
    uint8_t Paused = 0;
    float ArriveRadius = 0;
    float NearRadius = 0;
  } MoveBlock;
  uint8_t& Moving = MoveBlock.Moving;
  float& Speed = MoveBlock.Speed;
  uint8_t OnBoard = 1;
  uint8_t AnimState = 0;
  uint8_t PlayMode = 0;
  std::array<TAnimEntry, 10> AnimTable{};
  float AnimSpeed = 4.0f;
  float MoveSpeed = 0;
  float Size = 1.0f;
  int32_t MD2Index = -1;
  int32_t ObjectIndex = -1;
  uint8_t Kind = 0;
  uint8_t PieceSet = 11;
  int8_t Color = 1;
  uint8_t StartKind = 0;
  uint8_t StepFoot = 0;
  std::vector<TAttachment> Attachments;
  dGeomID Geom = nullptr;
  dBodyID Body = nullptr;
  uint8_t Selected = 0;
  uint8_t Highlighted = 0;
  double BlinkTime = 0;
  std::string Name;
  int32_t MoveSound = -1;
  int32_t DieSound = -1;
  int32_t AttackSound = -1;
  uint8_t WalkSoundMode = 2;
  uint8_t AttackSoundLoop = 0;
  uint8_t Lifted = 0;
  int32_t AnimEndCount = 0;
  int32_t Index = 0;
  int32_t BodyData = 0;
  int32_t StepFrame1 = 10;
  int32_t StepFrame2 = 13;
  TFigureEvent OnArrive = nullptr;
  TFigureEvent OnNearTarget = nullptr;

  // The model drawn for the piece (the MD2 instance, else the .x object), null without one.
  engine::TRenderobject* ModelObject() const;

 private:
  void ApplyTransform();
  void ApplyBodyRotation();
  bool CheckArrival(const D3DXVECTOR3& p, const D3DXVECTOR3& target) const;
  void ResizeGeom();
  void PlaceGeom();
  void RaiseDust(bool nearCorner);
  bool PhysicsAlive() const;
  uint32_t physicsGeneration_ = 0;  // the physics world the geom and body belong to
  D3DXVECTOR3 geomSize_{1, 1, 1};
  D3DXVECTOR3 lieOffset_{0, 0, 0};  // the model's shift from Position while it lies (FallOverSquare)
};

// Names of the kinds: "Pawn", "Rook", "Bishop", "Knight", "Queen", "King".
const char* FigureName(uint8_t kind);

}  // namespace korvane::game3d
