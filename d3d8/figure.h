// One chess piece of the older game: an engine model (a static .x object or an animated MD2
// instance) bound to a board cell. It walks to a cell or a point (keeping to the board surface or
// to its height), reports arrival and nearness, plays its animation states with their sounds and
// footsteps, carries particle effects, fights and dies in the animated sets, and while physics is
// on owns a box body in the game's own physics world.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "engine/geometry.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TD3DMD2File;
class TD3DObject;

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;
using engine::TPos;

// Piece codes of the figures (one set serves both colours).
constexpr uint8_t FigPawn = 1, FigRook = 2, FigBishop = 3, FigKnight = 4, FigQueen = 5,
                  FigKing = 6;

// Model kinds that GetModel reports.
constexpr uint8_t FigureModelX = 0, FigureModelMD2 = 5, FigureModelNone = 18;

// Animation states (11 rows; the ones used).
constexpr uint8_t StateIdle = 0, StateWalk = 2, StateDie = 3, StateAttack = 4;
constexpr int AnimStateCount = 11;

// The sender code of a figure's reports (a fight effect reports 2).
constexpr uint8_t SenderFigure = 1;

// An engine object that goes with the figure (kind of the object, 9 a particle system).
struct TAttachment {
  uint8_t Kind = 9;
  int32_t Index = -1;
  uint8_t Follow = 0;
  D3DXVECTOR3 Offset{0, 0, 0};
  std::string Name;  // at most 50 characters
};

// Arrival and nearness reports: (sender 1, the figure's index, the target cell). The same form as
// a particle system's flight reports, so one game routine can take both.
using TFigureEvent = void (*)(uint8_t Sender, int32_t Index, TPos& Cell);

class TFigur {
 public:
  TFigur(TPos cell, uint8_t kind);
  virtual ~TFigur();  // attachments, box and body go with it
  TFigur(const TFigur&) = delete;
  TFigur& operator=(const TFigur&) = delete;

  // Idle with the default frames, sounds and speeds; the rest rotation taken; attachments gone.
  virtual void Reset();
  // Every frame: the move's step and reports, and with physics the pose of the collision box.
  virtual void Update();
  virtual void SetSquare(TPos cell);
  virtual void SetPosition(const D3DXVECTOR3& p);
  virtual void SetAnimation(uint8_t state, uint8_t playMode, float speed);

  // The MD2 instance's report after each animation step.
  void FrameReached(bool loopEnded, float frame);

  // ---- Model
  // Kind 0 binds the .x object, 5 the MD2 instance (which then reports its frames here).
  void SetModel(uint8_t modelKind, int32_t index);
  int32_t GetModel(uint8_t& modelKind) const;  // (index, 5), (index, 0) or (-1, 18)
  void DetachModel();
  // Name and kind; with the model flag also the model of the new kind.
  void SetKind(uint8_t kind, bool withModel);
  void RestoreKind();  // attachments dropped, the start kind with its model
  uint8_t GetKind() const { return Kind; }
  int8_t GetColor() const { return Color; }
  void SetColor(int8_t color) { Color = color; }
  uint8_t GetPieceSet() const;  // the one set of both colours
  bool IsMoving() const { return Moving != 0; }
  bool IsOnBoard() const { return OnBoard != 0; }
  void SetOnBoard(bool on) { OnBoard = on; }
  TPos GetSquare() const { return Square; }
  D3DXVECTOR3 GetPosition() const { return Position; }
  void SetMoveSpeed(float speed) { MoveSpeed = speed; }
  float GetMoveSpeed() const { return MoveSpeed; }
  void SetAnimSpeed(float speed) { AnimSpeed = speed; }
  D3DXVECTOR3 GetExtents() const;  // the model's size, zeros without one
  void SetVisible(bool on);
  bool IsVisible() const;  // its model is drawn; false without one
  void SetHighlight(bool on);
  void SetWireframe(bool on);

  // ---- Motion
  void MoveToSquare(TPos cell, float speed, float heightValue);
  void MoveToPoint(const D3DXVECTOR3& point, float speed);
  void SetPaused(bool on);
  void ReturnToSquare();
  void ResetToHome();
  void Straighten();
  void SetRotation(const D3DXVECTOR3& angles);  // (pitch, yaw, roll)
  void SetScale(const D3DXVECTOR3& scale);
  void SetSize(float factor);
  void SetAnimFrames(uint8_t state, int32_t first, int32_t last);

  // ---- Attachments
  void AddAttachment(uint8_t kind, int32_t index, bool follow, const std::string& name,
                     const D3DXVECTOR3& offset);
  void UpdateAttachment(int32_t i);
  bool DeleteAttachment(int32_t i);  // only particle systems; false for anything else
  void RemoveAttachment(const std::string& name);
  void ClearAttachments();

  // ---- Fight
  void CaptureFight();
  void Die();

  // ---- Physics (the game's own world)
  void InitPhysics();
  void SetPhysicsBody(bool on);
  void DestroyPhysics();
  void PlayCollisionSound();

  // Fields.
  std::string Name;
  uint8_t Kind = 0;
  uint8_t StartKind = 0;
  int8_t Color = 1;
  int32_t Index = -1;  // own index in Figures; the body's user data points here
  int32_t MD2Index = -1;
  int32_t ObjectIndex = -1;
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};  // pitch, yaw, roll
  D3DXMATRIX RotationMatrix;
  D3DXVECTOR3 RestRotation{0, 0, 0};
  TPos Square;
  TPos LastSquare;
  TPos HomeSquare;
  D3DXVECTOR3 MoveDirection{0, 0, 0};
  // The move block, cleared at the start of every move.
  struct TMoveBlock {
    uint8_t Moving = 0;
    float Speed = 0;
    float HeightValue = 0;  // above -1 keep to the board surface, -1 keep the height
    D3DXVECTOR3 StartPoint{0, 0, 0};
    D3DXVECTOR3 TargetPoint{0, 0, 0};
    TPos TargetSquare;
    int16_t NearCount = 0;
    uint8_t Paused = 0;
    float ArriveRadius = 0;
    float NearRadius = 0;  // the reach radius
  } MoveBlock;
  uint8_t& Moving = MoveBlock.Moving;
  float& Speed = MoveBlock.Speed;
  std::array<std::array<int32_t, 2>, AnimStateCount> AnimFrames{};
  uint8_t AnimState = 0;
  uint8_t PlayMode = 0;
  float StateStart = 0;  // engine time the state began
  int32_t LoopCount = 0;
  float AnimSpeed = 4.0f;
  float MoveSpeed = 0;
  int32_t WalkSound = -1;
  int32_t DieSound = -1;
  int32_t AttackSound = -1;
  uint8_t WalkSoundMode = 2;  // 0 loop while walking, 1 once, 2 footsteps at the two marks
  int32_t StepFrame1 = 10;
  int32_t StepFrame2 = 13;
  uint8_t StepPlayed = 0;
  D3DXVECTOR3 AttackPoint{0, 0, 0};
  std::vector<TAttachment> Attachments;
  uint8_t OnBoard = 1;
  uint8_t Lifted = 0;
  uint8_t Carried = 0;  // contacts with other figures neither sound nor push on its account
  uint8_t AttackLoop = 0;
  dGeomID Geom = nullptr;
  dBodyID Body = nullptr;
  dGeomID Geom2 = nullptr, Geom3 = nullptr;  // provided for, never created
  float LastCollisionSound = -1000.0f;  // engine time of the last collision sound
  TFigureEvent OnArrive = nullptr;
  TFigureEvent OnNearTarget = nullptr;

 private:
  TD3DMD2File* MD2() const;     // the MD2 instance, null without a live one
  TD3DObject* XObject() const;  // the .x object, null without a live one
  void ApplyTransform();
  void PlaceGeom();
  void ResizeGeom();
  bool PhysicsAlive() const;
  void BindFrames(bool on);
  uint32_t physicsGeneration_ = 0;  // the world the box and body belong to
  // Held by the frame reports given to an MD2 instance: an instance that outlives the figure
  // then reports to nobody.
  std::shared_ptr<TFigur*> frameToken_;
};

// "Pawn" ... "King" for codes 1 to 6, "" else.
const char* FigureName(uint8_t kind);

}  // namespace korvane::d3d8
