/*
 * Keeps one chess figure's place, animation, sounds and physics box, and passes them to a model
 * that it reaches by index in TheEngine's lists. Position, Rotation and RotationMatrix are the
 * figure's own state; ApplyTransform copies position and matrix to the MD2 or .x object and moves
 * the attached effects. MoveToSquare and MoveToPoint fill MoveBlock, and Update, called once a
 * frame, walks the figure along it and reports through OnNearTarget and OnArrive. While a live
 * physics box exists the setters move the box instead, and the next Update reads place and matrix
 * back from it.
 */
#include "d3d8/figure.h"

#include <cmath>
#include <strings.h>

#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "d3d8/md2_object.h"
#include "d3d8/particle_params.h"
#include "d3d8/particles.h"
#include "d3d8/physics.h"
#include "d3d8/piece_sets.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"

namespace korvane::d3d8 {

namespace {

constexpr float HalfPi = 1.57079632679489661923f;
// Target square of a move to a free point; Update compares with it to choose SetPosition over
// SetSquare.
constexpr TPos NoCell{-1, -1};

// An index of -1 or past the end gives null, and a slot inside the list may hold null too, so
// callers test the result.
template <class T>
T* SlotOf(const std::vector<T*>& list, int32_t index) {
  if (index < 0 || index >= int32_t(list.size())) return nullptr;
  return list[std::size_t(index)];
}

TD3DTerrain* FirstTerrain() {
  if (!TheEngine) return nullptr;
  for (TD3DTerrain* t : TheEngine->Terrains)
    if (t) return t;
  return nullptr;
}

float EngineTime() { return TheEngine ? TheEngine->Timer(5) : 0.0f; }

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A zero vector gives zero instead of a division by zero, as for a figure that already stands on
// its target.
D3DXVECTOR3 UnitVector(const D3DXVECTOR3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? v / l : D3DXVECTOR3(0, 0, 0);
}

// The yaw that faces a unit direction: the arc cosine of its x, negated toward positive z.
float YawOf(const D3DXVECTOR3& direction) {
  // The clamp keeps acos from returning NaN when rounding pushes x just past 1. Direction (1,0,0)
  // gives 0, (0,0,1) gives -pi/2 and (0,0,-1) gives +pi/2.
  const float yaw = std::acos(std::fmax(-1.0f, std::fmin(1.0f, direction.x)));
  return direction.z > 0 ? -yaw : yaw;
}

// V turned about the vertical by Angle (row vectors, as the engine turns its objects).
D3DXVECTOR3 TurnedY(const D3DXVECTOR3& v, float angle) {
  D3DXMATRIX m;
  d3dx8::D3DXMatrixRotationY(&m, angle);
  D3DXVECTOR3 out;
  d3dx8::D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}

D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  d3dx8::D3DXVec3TransformNormal(&out, &v, &m);
  return out;
}


void PlayFigureSound(int32_t sound, bool loop, int32_t volume = 0) {
  if (SoundOn && TheEngine && sound >= 0) TheEngine->PlaySound(sound, true, loop, volume);
}

// Does not ask for SoundOn, so a sound started before the switch went off can still be stopped.
void StopFigureSound(int32_t sound) {
  if (TheEngine && sound >= 0) TheEngine->StopSound(sound);
}

TParticlesystem* ParticleSystemOf(int32_t index) {
  return TheEngine ? SlotOf(TheEngine->ParticleSystems, index) : nullptr;
}

// The end of a bishop's flying fight effect, reported as the firing figure's with sender 2.
void FightEffectArrived(uint8_t, int32_t engineIndex, TPos&) {
  // The effect knows just its engine index, so its owner is found through the attachments; once
  // the attachment is gone nothing is reported. The loop returns straight after the callback
  // because the handler may change the lists being walked.
  for (const auto& f : Figures) {
    if (!f) continue;
    for (const TAttachment& a : f->Attachments) {
      if (a.Kind != KindParticleSystem || a.Index != engineIndex) continue;
      TPos cell = f->MoveBlock.TargetSquare;
      if (f->OnArrive) f->OnArrive(2, f->Index, cell);
      return;
    }
  }
}

}  // namespace

const char* FigureName(uint8_t kind) {
  static const char* const names[] = {"Pawn", "Rook", "Bishop", "Knight", "Queen", "King"};
  // The table is in the order of the kinds and starts at kind 1; a value outside the range gives
  // an empty name.
  return kind >= FigPawn && kind <= FigKing ? names[kind - 1] : "";
}

TFigur::TFigur(TPos cell, uint8_t kind) : Kind(kind), StartKind(kind) {
  d3dx8::D3DXMatrixIdentity(&RotationMatrix);
  Reset();
  Lifted = 0;
  OnBoard = 1;
  Carried = 0;
  HomeSquare = cell;
  SetSquare(cell);
  SetRotation(D3DXVECTOR3(0, 0, 0));
  SetKind(kind, false);
  // Takes the last slot of Figures as its own, so the list must have grown by this figure's slot
  // before the constructor runs: with 5 entries Index becomes 4.
  Index = int32_t(Figures.size()) - 1;
}

// Ends the figure's effects and destroys its box and body, but leaves the model object in the
// engine's list. That object can outlive the figure, hence the unbinding of its callback.
TFigur::~TFigur() {
  BindFrames(false);
  ClearAttachments();
  DestroyPhysics();
}

void TFigur::Reset() {
  // The rotation held now becomes the pose that arrival, ReturnToSquare, ResetToHome and
  // Straighten turn back to.
  RestRotation = Rotation;
  ClearAttachments();
  WalkSound = DieSound = AttackSound = -1;
  // Mode 2 plays single steps timed by the walk's frames (FrameReached), 0 loops the sound for the
  // whole walk, and another value plays it once when the walk starts.
  WalkSoundMode = 2;
  AttackLoop = 0;
  AnimFrames = {};
  AnimFrames[1] = {0, 9};
  AnimFrames[StateWalk] = {10, 15};
  AnimFrames[StateDie] = {24, 33};
  AnimFrames[StateAttack] = {16, 23};
  AnimFrames[5] = {24, 33};
  AnimFrames[7] = {0, 33};
  // Both step frames must lie inside the walk range, here 10 to 15, or FrameReached never sees
  // them.
  StepFrame1 = 10;
  StepFrame2 = 13;
  StepPlayed = 0;
  AnimSpeed = 4.0f;
  SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
}

// ---- Model

TD3DMD2File* TFigur::MD2() const {
  return TheEngine ? SlotOf(TheEngine->MD2Objects, MD2Index) : nullptr;
}

TD3DObject* TFigur::XObject() const {
  return TheEngine ? SlotOf(TheEngine->Objects, ObjectIndex) : nullptr;
}

// The callback holds a weak pointer to a token that frameToken_ alone keeps alive. Resetting the
// token silences every callback bound earlier, even on a model the figure no longer refers to, and
// so does the figure's destruction.
void TFigur::BindFrames(bool on) {
  frameToken_.reset();  // an instance bound before reports to nobody from now on
  TD3DMD2File* md2 = on ? MD2() : nullptr;
  if (!md2) return;
  frameToken_ = std::make_shared<TFigur*>(this);
  std::weak_ptr<TFigur*> token = frameToken_;
  md2->OnAnimation = [token](bool finished, float frame) {
    if (auto figure = token.lock()) (*figure)->FrameReached(finished, frame);
  };
}

// A figure has one model at a time, so setting one index clears the other; an unknown kind changes
// nothing. The index has to be set before BindFrames(true), which finds the object through it.
void TFigur::SetModel(uint8_t modelKind, int32_t index) {
  if (modelKind == FigureModelMD2) {
    MD2Index = index;
    ObjectIndex = -1;
    BindFrames(true);
  } else if (modelKind == FigureModelX) {
    ObjectIndex = index;
    MD2Index = -1;
    BindFrames(false);
  } else {
    return;
  }
  // Applies the current place and rotation again, so that the new model appears where the figure
  // stands.
  SetSquare(Square);
  SetRotation(Rotation);
}

int32_t TFigur::GetModel(uint8_t& modelKind) const {
  if (MD2Index >= 0) {
    modelKind = FigureModelMD2;
    return MD2Index;
  }
  if (ObjectIndex >= 0) {
    modelKind = FigureModelX;
    return ObjectIndex;
  }
  modelKind = FigureModelNone;
  return -1;
}

// Forgets the model without hiding or deleting it.
void TFigur::DetachModel() {
  BindFrames(false);
  MD2Index = ObjectIndex = -1;
}

// StartKind stays as constructed, which lets RestoreKind undo a change of kind.
void TFigur::SetKind(uint8_t kind, bool withModel) {
  Kind = kind;
  Name = FigureName(kind);
  if (withModel) TakeKindModel(*this, kind);
}

void TFigur::RestoreKind() {
  ClearAttachments();
  SetKind(StartKind, true);
}

uint8_t TFigur::GetPieceSet() const { return CurrentPieceSet; }

// Zero in all directions when there is no model; the box code passes these sizes through
// SafeBoxLength before use.
D3DXVECTOR3 TFigur::GetExtents() const {
  D3DXVECTOR3 size(0, 0, 0);
  if (TD3DMD2File* md2 = MD2()) md2->GetSize(size);
  else if (TD3DObject* obj = XObject()) obj->GetSize(size);
  return size;
}

void TFigur::SetVisible(bool on) {
  if (TD3DMD2File* md2 = MD2()) md2->SetVisible(on);
  else if (TD3DObject* obj = XObject()) obj->SetVisible(on);
}

bool TFigur::IsVisible() const {
  if (const TD3DMD2File* md2 = MD2()) return md2->GetVisible();
  if (const TD3DObject* obj = XObject()) return obj->GetVisible();
  return false;
}

void TFigur::SetHighlight(bool on) {
  if (TD3DMD2File* md2 = MD2()) md2->SetHighlight(on);
  else if (TD3DObject* obj = XObject()) obj->SetHighlight(on);
}

void TFigur::SetWireframe(bool on) {
  if (TD3DObject* obj = XObject()) obj->Wireframe = on;
}

// A negative coordinate means off the board: Square takes it, but LastSquare and the position
// stay. From {3,4}, SetSquare({-1,-1}) leaves LastSquare at {3,4}, where ReturnToSquare can put
// the figure back.
void TFigur::SetSquare(TPos cell) {
  Square = cell;
  if (cell.X < 0 || cell.Y < 0) return;
  LastSquare = cell;
  if (TD3DTerrain* terrain = FirstTerrain()) SetPosition(terrain->GetCellPoint(cell, 1));
}

void TFigur::SetPosition(const D3DXVECTOR3& p) {
  Position = p;
  if (PhysicsOn && Geom && PhysicsAlive()) PlaceGeom();  // the model follows in the next update
  else ApplyTransform();
}

// Hands over the matrix and not the angles, because the physics writes RotationMatrix and leaves
// Rotation as it was.
void TFigur::ApplyTransform() {
  if (TD3DMD2File* md2 = MD2()) {
    md2->SetPosition(Position);
    md2->ApplyRotationMatrix(RotationMatrix);
  } else if (TD3DObject* obj = XObject()) {
    obj->SetPosition(Position);
    obj->SetRotationMatrix(RotationMatrix);
  }
  for (int32_t i = 0; i < int32_t(Attachments.size()); ++i) UpdateAttachment(i);
}

void TFigur::SetRotation(const D3DXVECTOR3& angles) {
  Rotation = angles;
  d3dx8::D3DXMatrixRotationYawPitchRoll(&RotationMatrix, angles.y, angles.x, angles.z);
  // Turns the box about its centre without moving it, which can shift the foot; SetPhysicsBody
  // sets the foot back on Position through PlaceGeom.
  if (PhysicsOn && Geom && PhysicsAlive()) {
    dMatrix3 r;
    MatrixToBoxRotation(RotationMatrix, r);
    dGeomSetRotation(Geom, r);  // turns the body too when the box has one
  } else {
    ApplyTransform();
  }
}

void TFigur::SetScale(const D3DXVECTOR3& scale) {
  if (TD3DMD2File* md2 = MD2()) md2->SetScale(scale);
  else if (TD3DObject* obj = XObject()) obj->SetScaleEx(scale, false);
  // Comes after the scaling because ResizeGeom measures the model anew.
  if (PhysicsOn) ResizeGeom();
}

void TFigur::SetSize(float factor) {
  if (TD3DMD2File* md2 = MD2()) {
    md2->SetUniformScale(factor);
  } else if (TD3DObject* obj = XObject()) {
    obj->RescaleUniform(true, factor);  // the model's vertices, shared by its figures
    obj->ComputeBounds();
    obj->UpdateWorldMatrix();
  }
  if (PhysicsOn) ResizeGeom();
}

// Takes effect at the next SetAnimation of that state; a state past the table is ignored.
void TFigur::SetAnimFrames(uint8_t state, int32_t first, int32_t last) {
  if (state < AnimStateCount) AnimFrames[state] = {first, last};
}

// ---- Animation

void TFigur::SetAnimation(uint8_t state, uint8_t playMode, float speed) {
  TD3DMD2File* md2 = MD2();
  // Without an MD2 model not even AnimState changes.
  if (!md2) return;
  // Idle sets the range 0 to 0 itself and does not read AnimFrames. It reaches the model even when
  // Animated is off, while the other states are then just recorded below.
  if (state == StateIdle) md2->SetAnimation(playMode, 0, 0);
  if (Animated) {
    const auto range = [&] {
      if (state < AnimStateCount)
        md2->SetAnimation(playMode, float(AnimFrames[state][0]), float(AnimFrames[state][1]));
    };
    switch (state) {
      case StateIdle:
        // A walk sound that does not loop is left to run out; the attack sound is stopped in
        // either case.
        if (WalkSoundMode == 0) StopFigureSound(WalkSound);
        StopFigureSound(AttackSound);
        break;
      case StateWalk:
        StepPlayed = 0;
        range();
        if (WalkSoundMode != 2) PlayFigureSound(WalkSound, WalkSoundMode == 0);
        break;
      case StateAttack:
        range();
        PlayFigureSound(AttackSound, AttackLoop != 0);
        break;
      default:
        range();
        break;
    }
    md2->SetSpeed(speed);
  }
  AnimState = state;
  PlayMode = playMode;
  StateStart = EngineTime();
  LoopCount = 0;
}

// Plays two steps per walk cycle, with StepPlayed telling which is due. With step frames 10 and
// 13, frame 10.4 plays the first and sets the flag, 11 and 12 are silent, 13.2 plays the second
// and clears it, and the next loop begins again at 10.
void TFigur::FrameReached(bool loopEnded, float frame) {
  if (loopEnded) ++LoopCount;
  if (AnimState != StateWalk || WalkSoundMode != 2) return;
  if (frame >= float(StepFrame1) && frame < float(StepFrame2) && !StepPlayed) {
    PlayFigureSound(WalkSound, false);
    StepPlayed = 1;
  } else if (frame >= float(StepFrame2) && StepPlayed) {
    PlayFigureSound(WalkSound, false);
    StepPlayed = 0;
  }
}

// ---- Motion

void TFigur::MoveToSquare(TPos cell, float speed, float heightValue) {
  // A fresh block also clears Paused and NearCount left from an earlier move.
  MoveBlock = TMoveBlock{};
  Moving = 1;
  // A speed of -1 or less selects MoveSpeed; 0 is taken as given and the figure does not advance.
  Speed = speed > -1 ? speed : MoveSpeed;
  MoveBlock.StartPoint = Position;
  TD3DTerrain* terrain = FirstTerrain();
  if (!terrain) {
    // Without a board there is no target point: the figure stands on the cell at once.
    Moving = 0;
    SetSquare(cell);
    if (OnArrive) OnArrive(SenderFigure, Index, cell);
    return;
  }
  MoveBlock.TargetPoint = terrain->GetCellPoint(cell, 1);
  MoveBlock.TargetSquare = cell;
  MoveBlock.NearCount = 0;
  MoveBlock.ArriveRadius = 0.1f;
  MoveBlock.NearRadius = 0.5f;
  MoveBlock.HeightValue = heightValue;
  MoveDirection = UnitVector(MoveBlock.TargetPoint - Position);
  if (!MD2()) return;
  const uint8_t set = CurrentPieceSet;
  // A larger radius makes OnNearTarget fire earlier. With 5, a move shorter than 5 units reports
  // on its first step.
  if (Kind == FigBishop && set != 9) MoveBlock.NearRadius = 5.0f;
  else if (Kind == FigQueen && set == 7) MoveBlock.NearRadius = 2.0f;
  else if (Kind == FigRook && set == 8) MoveBlock.NearRadius = 5.0f;
  if (!Animated) return;
  if (Kind == FigKnight && set == 8 && TheEngine) {
    // The rocket knight's exhaust.
    const int32_t exhaust = TheEngine->CreateParticleEffect(D3DXVECTOR3(0, 0, 0), 2, 0, nullptr);
    if (TParticlesystem* ps = ParticleSystemOf(exhaust)) {
      ps->SetVelocityScale(D3DXVECTOR3(1, -5, 1));
      // Follows the figure through Update until its attachment is removed; CaptureFight does that
      // for this knight.
      AddAttachment(KindParticleSystem, exhaust, true, "p0", D3DXVECTOR3(0, 0.8f, -0.2f));
    }
  }
  // The playing speed grows with the walking speed: speed 2 with AnimSpeed 4 plays at 8.
  SetAnimation(StateWalk, MD2Loop, Speed * AnimSpeed);
}

void TFigur::MoveToPoint(const D3DXVECTOR3& point, float speed) {
  MoveBlock = TMoveBlock{};
  Moving = 1;
  Speed = speed > -1 ? speed : MoveSpeed;
  MoveBlock.StartPoint = Position;
  MoveBlock.TargetPoint = point;
  MoveBlock.TargetSquare = NoCell;
  MoveBlock.NearCount = 0;
  MoveBlock.ArriveRadius = 0.1f;
  MoveBlock.NearRadius = 0.5f;
  TD3DTerrain* terrain = FirstTerrain();
  const bool onSurface = terrain && std::fabs(terrain->GetHeight(point.x, point.z) - point.y) < 1e-4f;
  // 0 makes Update keep the figure on the terrain, -1 lets it fly the straight line. With ground
  // at 1.0, a point at height 1.00005 counts as on the surface and one at 1.5 does not; without a
  // terrain the line is straight.
  MoveBlock.HeightValue = onSurface ? 0.0f : -1.0f;
  MoveDirection = UnitVector(point - Position);
}

// Switching the pause off starts the walk animation whether or not a move is under way, so use it
// within a move.
void TFigur::SetPaused(bool on) {
  MoveBlock.Paused = on;
  if (on) SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
  else SetAnimation(StateWalk, MD2Loop, Speed * AnimSpeed);
}

void TFigur::Update() {
  if (Moving && !MoveBlock.Paused) {
    const D3DXVECTOR3 target = MoveBlock.TargetPoint;
    const D3DXVECTOR3 start = MoveBlock.StartPoint;
    // The second test catches a figure that has passed its target: with the target 3 from the
    // start, a position 3.2 from the start has arrived although it lies outside ArriveRadius.
    const bool arrived = Distance(Position, target) <= MoveBlock.ArriveRadius ||
                         Distance(start, target) < Distance(start, Position);
    if (arrived) {
      // Cleared before OnArrive runs, so a move that the handler starts keeps its own Moving flag.
      Moving = 0;
      if (MoveBlock.TargetSquare == NoCell) SetPosition(target);
      else SetSquare(MoveBlock.TargetSquare);
      const bool md2 = MD2() != nullptr;
      // Walking turns just the MD2 figures, so they alone are turned back.
      if (md2) SetRotation(RestRotation);
      TPos cell = MoveBlock.TargetSquare;
      if (OnArrive) OnArrive(SenderFigure, Index, cell);
      if (md2) SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
    } else {
      // NearCount limits the report to one per move.
      if (Distance(Position, target) <= MoveBlock.NearRadius && OnNearTarget &&
          MoveBlock.NearCount == 0) {
        MoveBlock.NearCount = 1;
        TPos cell = MoveBlock.TargetSquare;
        OnNearTarget(SenderFigure, Index, cell);
      }
      MoveDirection = UnitVector(target - Position);
      const float dt = TheEngine ? float(TheEngine->FrameTime) : 0.0f;
      // Scaling by FrameTime makes the distance covered independent of the frame rate.
      D3DXVECTOR3 next = Position + MoveDirection * (Speed * dt);
      float height = 0;
      TD3DTerrain* terrain = FirstTerrain();
      // Outside the terrain no height is found and the straight line's y is kept.
      if (MoveBlock.HeightValue > -1 && terrain && terrain->TryGetHeight(height, next.x, next.z))
        next.y = height;
      // A step that would pass the target ends on it. From 0 to 3, at 2.8 with speed 2 and a frame
      // time of 0.2, next is 3.2 and the figure is put at 3; the following Update then sees it
      // arrived.
      SetPosition(Distance(start, target) < Distance(start, next) ? target : next);
      if (MD2()) SetRotation(D3DXVECTOR3(Rotation.x, YawOf(MoveDirection), Rotation.z));
      if (Animated)
        for (int32_t i = 0; i < int32_t(Attachments.size()); ++i) UpdateAttachment(i);
    }
  }
  if (PhysicsOn) {
    if (Geom && PhysicsAlive()) {
      // The figure stands where its box lies: the box's centre is half its height above the foot.
      const dReal* p = dGeomGetPosition(Geom);
      dVector3 lengths;
      dGeomBoxGetLengths(Geom, lengths);
      // Rotation keeps its old angles here, so a toppled figure is described by the matrix alone.
      // For an upright box of height 2 with its centre at y 1.5, the foot comes out at 0.5.
      RotationMatrix = BoxRotationToMatrix(dGeomGetRotation(Geom));
      Position = D3DXVECTOR3(float(p[0]), float(p[1]), float(p[2])) -
                 Turned(D3DXVECTOR3(0, float(lengths[1]) / 2, 0), RotationMatrix);
    }
    ApplyTransform();
  }
}

void TFigur::ReturnToSquare() {
  // Dropping the body discards its speed; the new one made at the end starts at rest in the
  // restored pose.
  if (PhysicsOn) SetPhysicsBody(false);
  if (OnBoard) {
    SetSquare(LastSquare);
    Carried = 0;
  } else {
    // A figure off the board has no square to return to, so it keeps its position and is marked as
    // carried.
    Carried = 1;
  }
  SetRotation(RestRotation);
  SetAnimation(StateIdle, MD2ForwardOnce, 5.0f);
  if (PhysicsOn) SetPhysicsBody(true);
}

void TFigur::ResetToHome() {
  SetSquare(HomeSquare);
  SetRotation(RestRotation);
  // An existing body is kept but loses its speed and forces, so the figure does not drift away
  // from its home square.
  if (PhysicsOn) InitPhysics();
  RestoreKind();
  OnBoard = 1;
}

// Stands the figure up where it is, without going back to a square. The body is replaced for the
// same reason as in ReturnToSquare.
void TFigur::Straighten() {
  if (PhysicsOn) SetPhysicsBody(false);
  SetRotation(RestRotation);
  if (PhysicsOn) SetPhysicsBody(true);
}

// ---- Attachments

void TFigur::AddAttachment(uint8_t kind, int32_t index, bool follow, const std::string& name,
                           const D3DXVECTOR3& offset) {
  TAttachment a;
  a.Kind = kind;
  a.Index = index;
  a.Follow = follow;
  a.Offset = offset;
  // A longer name is stored cut to 50 characters, and RemoveAttachment compares with the stored
  // form.
  a.Name = name.substr(0, 50);
  Attachments.push_back(a);
  // Puts a following effect in its place at once, without waiting for the next Update.
  UpdateAttachment(int32_t(Attachments.size()) - 1);
}

void TFigur::UpdateAttachment(int32_t i) {
  if (i < 0 || i >= int32_t(Attachments.size())) return;
  const TAttachment& a = Attachments[std::size_t(i)];
  if (!a.Follow || a.Index < 0) return;
  // The quarter turn makes the offset's z point where the figure faces. At yaw 0, facing +x, the
  // offset (0, 0.8, -0.2) becomes (-0.2, 0.8, 0), just behind the figure.
  const D3DXVECTOR3 at = Position + TurnedY(a.Offset, Rotation.y + HalfPi);
  if (a.Kind == KindParticleSystem)
    if (TParticlesystem* ps = ParticleSystemOf(a.Index)) ps->MoveTo(at);
}

bool TFigur::DeleteAttachment(int32_t i) {
  if (i < 0 || i >= int32_t(Attachments.size())) return false;
  const TAttachment& a = Attachments[std::size_t(i)];
  if (a.Kind != KindParticleSystem) return false;
  // Marks the system as finished and does not free it here. Attachments of another kind are
  // refused above and stay in the list.
  if (TParticlesystem* ps = ParticleSystemOf(a.Index)) ps->Finished = true;
  Attachments.erase(Attachments.begin() + i);
  return true;
}

void TFigur::RemoveAttachment(const std::string& name) {
  // Goes backwards so that an erase does not shift the entries still to be tested; every
  // attachment with the name is removed.
  for (int32_t i = int32_t(Attachments.size()) - 1; i >= 0; --i)
    if (i < int32_t(Attachments.size()) &&
        strcasecmp(Attachments[std::size_t(i)].Name.c_str(), name.c_str()) == 0)
      DeleteAttachment(i);
}

void TFigur::ClearAttachments() {
  for (int32_t i = int32_t(Attachments.size()) - 1; i >= 0; --i) DeleteAttachment(i);
}

// ---- Fight

void TFigur::CaptureFight() {
  // AttackPoint must be set before the call, since aiming and effects start from it.
  if (!Animated || !MD2() || !TheEngine) return;
  const uint8_t set = CurrentPieceSet;
  const D3DXVECTOR3 target = AttackPoint;
  // Fight effects stay where they are made: a following one would be carried onto the figure
  // at once, and a flying one pulled back every frame.
  const auto attach = [&](int32_t effect) {
    if (effect >= 0) AddAttachment(KindParticleSystem, effect, false, "p0", D3DXVECTOR3(0, 0, 0));
    return effect;
  };
  const auto effectAt = [&](const D3DXVECTOR3& at, uint8_t effect) {
    return attach(TheEngine->CreateParticleEffect(at, effect, 0, nullptr));
  };
  const auto aim = [&] {
    // Must run before beam, which turns its starting point by the new yaw.
    SetRotation(D3DXVECTOR3(Rotation.x, YawOf(UnitVector(target - Position)), Rotation.z));
  };
  // A beam of Effect from the figure's side (Offset turned with it) toward Aim.
  const auto beam = [&](uint8_t effect, const D3DXVECTOR3& offset, const D3DXVECTOR3& toward,
                        D3DCOLOR colour) {
    const D3DXVECTOR3 from = Position + TurnedY(offset, Rotation.y + HalfPi);
    TParticleParams params;
    params.Direction = UnitVector(toward - from);
    // A box 0.2 wide on each axis, centred on the point aimed at.
    params.TargetBox = {toward.x - 0.1f, toward.y - 0.1f, toward.z - 0.1f,
                        toward.x + 0.1f, toward.y + 0.1f, toward.z + 0.1f};
    params.Color = colour;
    attach(TheEngine->CreateParticleEffect(from, effect, 0, &params));
  };
  // A bishop's missile: it flies to the attack point and reports its end as the figure's.
  const auto missile = [&](uint8_t effect, float above) {
    // The attachment made here is what lets FightEffectArrived trace the missile back to this
    // figure.
    const int32_t index = effectAt(Position + D3DXVECTOR3(0, above, 0), effect);
    if (TParticlesystem* ps = ParticleSystemOf(index)) {
      ps->OnArrive = FightEffectArrived;
      ps->FlyTo(target, 1.5f);
      OnBoard = 0;  // until the missile lands
    }
  };

  switch (Kind) {
    case FigPawn:
      if (set == 8) effectAt(target, 26);
      break;
    case FigRook:
      if (set == 8) {
        aim();
        for (float side : {0.2f, -0.2f})
          beam(25, D3DXVECTOR3(0.2f, 0.45f, side), target + D3DXVECTOR3(0, 0.1f, -0.08f),
               0xFF9664FF);
      }
      break;
    case FigBishop:
      if (set == 6) {
        missile(Color == 1 ? 15 : 16, 0.3f);
      } else if (set == 7) {
        missile(11, 0.6f);
      } else if (set == 8) {
        aim();
        for (float side : {0.18f, -0.18f})
          beam(24, D3DXVECTOR3(0.4f, 0.4f, side), target + D3DXVECTOR3(0, 0.1f, 0.08f),
               0xFF5096FF);
      }
      break;
    case FigKnight:
      // Ends the exhaust that MoveToSquare attached.
      if (set == 8) ClearAttachments();
      else if (set == 9) effectAt(target, 18);
      break;
    case FigQueen:
      if (set == 7) {
        aim();
        effectAt(target, 12);
      } else if (set == 8) {
        effectAt(target, 27);
      } else if (set == 9) {
        effectAt(target, 13);
      }
      break;
    case FigKing:
      if (set == 9) effectAt(target, 29);
      break;
    default:
      break;
  }
  // A looped attack goes on until another state is set; the others play their frames once.
  const bool looped = set == 8 && (Kind == FigPawn || Kind == FigRook || Kind == FigQueen);
  SetAnimation(StateAttack, looped ? MD2Loop : MD2ForwardOnce, 5.0f);
}

void TFigur::Die() {
  // A figure that is not animated gets no smoke and no sound either.
  if (!Animated) return;
  SetAnimation(StateDie, MD2ForwardHold, 5.0f);
  // The smoke of a falling rook belongs to nobody: its puffs die out instead of being born again.
  if (Kind == FigRook && TheEngine) TheEngine->CreateParticleEffect(Position, 2, 1, nullptr);
  PlayFigureSound(DieSound, false);
}

// ---- Physics

bool TFigur::PhysicsAlive() const { return World && physicsGeneration_ == PhysicsGeneration(); }

void TFigur::InitPhysics() {
  if (!PhysicsAlive()) {
    Geom = nullptr;  // handles of an earlier world went with it
    Body = nullptr;
  }
  if (!World || !Space) return;
  physicsGeneration_ = PhysicsGeneration();
  // The unit size is provisional; SetPhysicsBody below gives the box the model's size.
  if (!Geom) Geom = dCreateBox(Space, 1, 1, 1);  // figures' boxes carry no data
  if (Body) {
    dBodySetLinearVel(Body, 0, 0, 0);
    dBodySetAngularVel(Body, 0, 0, 0);
    dBodySetForce(Body, 0, 0, 0);
    dBodySetTorque(Body, 0, 0, 0);
  }
  SetPhysicsBody(true);
}

// Switching off destroys the body but keeps the box, which then stands in the space without being
// moved by the simulation. Switching on with a body present just fits the box to the figure again.
void TFigur::SetPhysicsBody(bool on) {
  if (!PhysicsAlive()) return;
  if (!on && Body) {
    dBodyDestroy(Body);
    Body = nullptr;
  } else if (on && !Body) {
    const D3DXVECTOR3 e = GetExtents();
    Body = dBodyCreate(World);
    dMass mass;
    dMassSetBox(&mass, 1, SafeBoxLength(e.x), SafeBoxLength(e.y), SafeBoxLength(e.z));
    // Sets the total mass to 0.1 whatever the model's size, while the inertia keeps the
    // proportions of the box.
    dMassAdjust(&mass, 0.1);
    dBodySetMass(Body, &mass);
    // The body points into this object, so the figure must not move in memory while the body
    // exists.
    dBodySetData(Body, &Index);
    // Puts a body to sleep once it has stayed below both thresholds for 50 steps.
    dBodySetAutoDisableFlag(Body, 1);
    dBodySetAutoDisableLinearThreshold(Body, 0.5);
    dBodySetAutoDisableAngularThreshold(Body, 1.0);
    dBodySetAutoDisableSteps(Body, 50);
  }
  if (!Geom) return;
  // Attaching makes the box share the body's place, and a new body lies at the origin, so rotation
  // and position are set afterwards. The size comes before PlaceGeom, which reads the box's
  // height.
  dGeomSetBody(Geom, Body);
  ResizeGeom();
  dMatrix3 r;
  MatrixToBoxRotation(RotationMatrix, r);
  dGeomSetRotation(Geom, r);
  PlaceGeom();
}

void TFigur::ResizeGeom() {
  if (!Geom || !PhysicsAlive()) return;
  const D3DXVECTOR3 e = GetExtents();
  // The footprint is narrower than the model and the height is full: extents 1 x 2 x 1 ask for 0.8
  // x 2 x 0.8.
  dGeomBoxSetLengths(Geom, SafeBoxLength(0.8f * e.x), SafeBoxLength(e.y), SafeBoxLength(0.8f * e.z));
}

void TFigur::PlaceGeom() {
  if (!Geom || !PhysicsAlive()) return;
  // Writes the limited coordinates back into Position too, so that figure and box agree.
  for (float* c : {&Position.x, &Position.y, &Position.z})
    *c = float(SafeBoxCoordinate(*c));
  dVector3 lengths;
  dGeomBoxGetLengths(Geom, lengths);
  // The reverse of the reading in Update: the centre lies half the height from the foot along the
  // figure's own up axis. Upright with height 2 and the foot at y 0.5, it is at 1.5.
  const D3DXVECTOR3 c = Position + Turned(D3DXVECTOR3(0, float(lengths[1]) / 2, 0), RotationMatrix);
  dGeomSetPosition(Geom, SafeBoxCoordinate(c.x), SafeBoxCoordinate(c.y), SafeBoxCoordinate(c.z));
}

void TFigur::DestroyPhysics() {
  // Handles of a world that is gone are just forgotten, since destroying them would touch freed
  // memory.
  if (PhysicsAlive()) {
    if (Geom) dGeomDestroy(Geom);
    if (Body) dBodyDestroy(Body);
  }
  Geom = nullptr;
  Body = nullptr;
}

void TFigur::PlayCollisionSound() {
  if (!Body || !PhysicsAlive() || !TheEngine) return;
  const float now = EngineTime();
  const dReal* v = dBodyGetLinearVel(Body);
  const dReal* w = dBodyGetAngularVel(Body);
  const float linear = float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
  const float angular = float(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
  // Both speeds must exceed 0.2, so a figure that slides without tumbling is silent; the time test
  // keeps lasting contact from repeating the sound at every call.
  if (now - LastCollisionSound <= 0.5f || linear <= 0.2f || angular <= 0.2f) return;
  LastCollisionSound = now;
  // The harder the tumble, the more is taken off VSound: linear 0.5 and angular 2 give VSound -
  // 100.
  const int32_t volume = int32_t(std::lround(float(VSound) - 100.0f * linear * angular));
  const char* name = AppliedMaterial == 7 || AppliedMaterial == 8 ? "collision2.wav" : "move1.wav";
  int32_t sound = TheEngine->FindSound(name);
  // Created at the first collision that needs it; later ones find it by name.
  if (sound < 0) sound = TheEngine->CreateSound(name, 0);
  PlayFigureSound(sound, false, volume);
}

}  // namespace korvane::d3d8
