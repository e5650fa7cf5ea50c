/*
 * Keeps one chess piece: where it stands, which model shows it, how it moves, animates, sounds and
 * takes part in the physics. Position and RotationMatrix are the shared state. Without physics the
 * setters push them straight to the model through ApplyTransform; with PhysicsOn they go to the
 * ODE shape instead, and Update reads them back and moves the model. Update must run each frame,
 * since it also carries out the moves begun by MoveToSquare or MoveToPoint and blinks the
 * selection. Models and particle systems are held as indices into the engine's lists and looked up
 * anew at each use, so a missing one is simply skipped.
 */
#include "game3d/figure.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "effects/particles.h"
#include "engine/engine.h"
#include "engine/particle_params.h"
#include "engine/physics.h"
#include "game3d/piece_sets.h"
#include "game3d/scene_state.h"
#include "game3d/sound_fx.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using engine::TheEngine;

namespace {

constexpr float Pi = 3.14159265358979323846f;

// The default animation table: idle, picked up, walk, -, die, attack, -, victory, -, -.
constexpr std::array<TAnimEntry, 10> DefaultAnimTable = {{{0, 0, 0},
                                                          {0, 9, 8},
                                                          {10, 15, 7},
                                                          {0, 0, 0},
                                                          {24, 33, 2},
                                                          {16, 23, 3},
                                                          {24, 33, 3},
                                                          {24, 33, 7},
                                                          {0, 0, 0},
                                                          {0, 33, 3}}};

// An index outside the list, such as the -1 that stands for none, gives null, and an empty slot is
// null as well. Callers therefore need only one pointer test.
template <class T>
T* Slot(std::vector<T*>& list, int32_t index) {
  if (index < 0 || index >= int32_t(list.size())) return nullptr;
  return list[std::size_t(index)];
}

engine::TD3DMD2* MD2Of(int32_t index) { return TheEngine ? Slot(TheEngine->MD2Objects, index) : nullptr; }
engine::TD3DObject* ObjectOf(int32_t index) {
  return TheEngine ? Slot(TheEngine->Objects, index) : nullptr;
}
engine::TParticlesystem* ParticlesOf(int32_t index) {
  return TheEngine ? Slot(TheEngine->ParticleSystems, index) : nullptr;
}
engine::TD3DTerrain* BoardTerrainObject() {
  return TheEngine ? Slot(TheEngine->Terrains, BoardTerrain) : nullptr;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  const D3DXVECTOR3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A zero vector stays zero instead of dividing by zero, so a move whose target is the present
// position gets no direction rather than NaN coordinates.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
  const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0 ? D3DXVECTOR3(v.x / l, v.y / l, v.z / l) : D3DXVECTOR3(0, 0, 0);
}

// v times the upper 3 x 3 of M (row vectors): a direction turned, not moved.
D3DXVECTOR3 Turned(const D3DXVECTOR3& v, const D3DMATRIX& m) {
  return D3DXVECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                     v.x * m._13 + v.y * m._23 + v.z * m._33);
}

// ODE ends the program on a zero, negative or non-finite size or position: never hand it one.
dReal SafeLength(float v) { return std::isfinite(v) && v > 0.01f ? dReal(v) : dReal(0.01); }
// Unlike a length, a coordinate may be zero or negative; only infinity and NaN are replaced.
dReal SafeCoordinate(float v) { return std::isfinite(v) ? dReal(v) : dReal(0); }

double EngineTime() { return TheEngine ? TheEngine->GetTime() : 0.0; }

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char can hold.
bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

const char* FigureName(uint8_t kind) {
  static const char* names[] = {"Pawn", "Rook", "Bishop", "Knight", "Queen", "King"};
  return kind < 6 ? names[kind] : "";
}

TFigur::TFigur(TPos square, uint8_t kind) {
  Kind = kind;
  PieceSet = 11;
  D3DXMatrixIdentity(&RotationMatrix);
  Reset();
  OnBoard = 1;
  HomeSquare = square;
  if (TheEngine && std::any_of(TheEngine->Terrains.begin(), TheEngine->Terrains.end(),
                               [](auto* t) { return t != nullptr; }))
    SetSquare(square);
  SetRotation(D3DXVECTOR3(0, 0, 0));
  // Only the name and kind are set here: with changeModel false, SetKind returns before it uses
  // Index, which is not assigned until below.
  SetKind(kind, false);
  StartKind = kind;
  // The figure list has already grown by this piece's place.
  Index = int32_t(Figures.size()) - 1;
  // The physics body carries a pointer to this number. Pieces show as zero or below: index 0 gives
  // 0, index 5 gives -5.
  BodyData = -Index;
}

TFigur::~TFigur() {
  Attachments.clear();
  // Must happen while the object still exists, because the body holds the address of BodyData.
  DestroyPhysics();
  // The instance may outlive the piece: it must not report to it any more.
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) md2->OnAnimation = nullptr;
}

engine::TRenderobject* TFigur::ModelObject() const {
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) return md2;
  return ObjectOf(ObjectIndex);
}

// Makes the present rotation the rest rotation and puts size, sounds, animation and step frames
// back to their defaults. AnimTable has to be filled before SetAnimation, which reads the row from
// it.
void TFigur::Reset() {
  RestRotation = Rotation;
  Size = 1.0f;
  // The model goes back to its base scale with the size, so that a later SetSize(1.0), which
  // is ignored as no change, leaves no piece at an old size.
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) md2->Rescale(D3DVECTOR{1, 1, 1});
  else if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) obj->Rescale(D3DVECTOR{1, 1, 1}, false);
  ClearAttachments();
  MoveSound = DieSound = AttackSound = -1;
  // Mode 0 loops the walk sound and mode 1 plays it once, both from SetAnimation; mode 2 plays it
  // at each footfall from AnimationEnded.
  WalkSoundMode = 2;
  AttackSoundLoop = 0;
  AnimState = 0;
  AnimSpeed = 4.0f;
  AnimEndCount = 0;
  AnimTable = DefaultAnimTable;
  SetAnimation(0, 5.0f);
  StepFoot = 0;
  // Both frames lie inside the default walk of 10 to 15: one foot owns frames 10 to 12, the other
  // 13 to 15.
  StepFrame1 = 10;
  StepFrame2 = 13;
}

// ---- Model

void TFigur::SetModel(uint8_t modelKind, uint8_t set, int32_t index) {
  // Exactly one of the two indices is set and the other becomes -1, since the lookups try one list
  // after the other. Kind 0 is a static object, any other value an MD2 model.
  PieceSet = set;
  if (modelKind == 0) {
    ObjectIndex = index;
    MD2Index = -1;
  } else {
    MD2Index = index;
    ObjectIndex = -1;
    if (engine::TD3DMD2* md2 = MD2Of(index))
      md2->OnAnimation = [this](bool finished, float frame) { AnimationEnded(finished, frame); };
  }
  // The new model knows nothing of the piece's place, so the stored square and rotation are
  // applied again. SetRotation does nothing without a model, which makes this the first time it
  // takes effect for a new piece.
  SetSquare(Square);
  SetRotation(Rotation);
}

// Reports 22 and -1 when neither index leads to an existing model. GetModelKind below looks at the
// index numbers alone and does not check that the model is there.
int32_t TFigur::GetModel(uint8_t& modelKind) const {
  if (MD2Of(MD2Index)) {
    modelKind = 1;
    return MD2Index;
  }
  if (ObjectOf(ObjectIndex)) {
    modelKind = 0;
    return ObjectIndex;
  }
  modelKind = 22;
  return -1;
}

uint8_t TFigur::GetModelKind() const {
  if (ObjectIndex >= 0) return 0;
  return MD2Index < 0 ? 22 : 1;
}

void TFigur::SetKind(uint8_t kind, bool changeModel) {
  Name = FigureName(kind);
  Kind = kind;
  if (!changeModel) return;
  if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) {
    int32_t model = GetFigureModel(Color, kind);
    if (model >= 0) obj->SetModel(model);
  } else if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) {
    int32_t model = GetFigureModel(Color, kind), skin = GetFigureSkin(Color, kind);
    // Model and skin change together or not at all, so a kind lacking one of them keeps its old
    // look instead of a mixed one.
    if (model >= 0 && skin >= 0) {
      md2->SetModel(model);
      md2->SetTexture(skin);
    }
  }
  SetupFigureModel(Index, PieceSet, kind);
}

// ---- Placing and turning

void TFigur::SetSquare(TPos square) {
  // A negative coordinate means off the board. Square becomes -1, -1, but Position and LastSquare
  // stay, which lets ReturnToSquare find the way back.
  Square = square;
  if (square.X < 0 || square.Y < 0) {
    Square = TPos{-1, -1};
    return;
  }
  engine::TD3DTerrain* terrain = BoardTerrainObject();
  if (!terrain) return;
  LastSquare = square;
  D3DXVECTOR3 point = terrain->GetCellPoint(square, 1);
  float h;
  // The terrain's height at that point replaces the cell point's own; if the lookup fails, the
  // cell point's height stands.
  if (terrain->GetHeight(point.x, point.z, h)) point.y = h;
  SetPosition(point);
}

void TFigur::SetPosition(const D3DXVECTOR3& p) {
  Position = p;
  if (PhysicsOn) PlaceGeom();  // the model follows in the next update
  else ApplyTransform();
}

// lieOffset_ shifts only the drawn MD2 model, never Position, so a fallen piece still counts as
// standing on its square. Attachments come last because they are placed from Position and
// Rotation.
void TFigur::ApplyTransform() {
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) {
    md2->SetPosition(Position + lieOffset_);
    md2->ApplyRotationMatrix(RotationMatrix);
  } else if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) {
    obj->SetPosition(Position);
    obj->SetRotationMatrix(RotationMatrix);
  }
  for (int32_t i = 0; i < int32_t(Attachments.size()); ++i) UpdateAttachment(i);
}

// The angles are in radians: x is pitch, y yaw and z roll. Without a model the call is ignored and
// Rotation keeps its old value.
void TFigur::SetRotation(const D3DXVECTOR3& r) {
  if (!ModelObject()) return;
  Rotation = r;
  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, r.y, r.x, r.z);
  D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
  if (PhysicsOn) ApplyBodyRotation();
  else ApplyTransform();
}

void TFigur::ApplyBodyRotation() {
  if (!PhysicsAlive()) return;
  dMatrix3 r;
  engine::MatrixToODERot(RotationMatrix, r);
  // A body passes its rotation on to the shape attached to it; the shape is turned directly only
  // when it has no body.
  if (Body) dBodySetRotation(Body, r);
  else if (Geom) dGeomSetRotation(Geom, r);
}

void TFigur::SetScale(const D3DXVECTOR3& scale) {
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) md2->SetScale(scale);
  else if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) obj->SetScaleEx(scale, false);
  // Has to follow the scaling, because ResizeGeom measures the model.
  if (PhysicsOn) ResizeGeom();
}

// The new size is compared with the last one applied, not the last one asked for. From 1.0, a call
// with 1.005 is ignored and Size stays 1.0, so a following 1.02 goes through.
void TFigur::SetSize(float size) {
  if (!ModelObject() || std::fabs(size - Size) <= 0.01f) return;
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) md2->RescaleUniform(size);
  else if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) obj->RescaleUniform(false, size);
  if (PhysicsOn) ResizeGeom();
  Size = size;
}

void TFigur::SetWireframe(bool on) {
  if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) obj->Wireframe = on;
}

void TFigur::SetVisible(bool on) {
  if (engine::TRenderobject* model = ModelObject()) model->SetVisible(on);
}

void TFigur::SetHighlight(bool on) {
  if (engine::TD3DMD2* md2 = MD2Of(MD2Index)) md2->SetHighlight(on);
  else if (engine::TD3DObject* obj = ObjectOf(ObjectIndex)) obj->SetHighlight(on);
}

void TFigur::SetSelected(bool on) {
  Selected = on;
  // Restarts the blink clock, so a newly selected piece stays lit for a full second before Update
  // first toggles it.
  BlinkTime = EngineTime();
  Highlighted = on;
  SetHighlight(on);
}

// Changes the table only. An animation already running keeps the frames it was given until the
// next SetAnimation.
void TFigur::SetAnimEntry(uint8_t state, int32_t first, int32_t last, uint8_t mode) {
  if (state >= AnimTable.size()) return;
  AnimTable[state] = TAnimEntry{first, last, mode};
}

void TFigur::SetAnimFrames(uint8_t state, int32_t first, int32_t last) {
  if (state >= AnimTable.size()) return;
  AnimTable[state].First = first;
  AnimTable[state].Last = last;
}

void TFigur::SetAnimMode(uint8_t state, uint8_t mode) {
  if (state < AnimTable.size()) AnimTable[state].Mode = mode;
}

// ---- Moves

void TFigur::MoveToSquare(TPos square, bool followGround, float speed) {
  // A fresh block drops the pause and the near count of an earlier move, so OnNearTarget can fire
  // again.
  MoveBlock = TMoveBlock{};
  Moving = 1;
  // Anything above -1 is taken as given, even 0; -1 or less selects MoveSpeed.
  Speed = speed > -1 ? speed : MoveSpeed;
  MoveBlock.StartPoint = Position;
  engine::TD3DTerrain* terrain = BoardTerrainObject();
  // Without a board the target is the present position, so the next Update arrives at once.
  MoveBlock.TargetPoint = terrain ? terrain->GetCellPoint(square, 1) : Position;
  MoveBlock.TargetSquare = square;
  MoveBlock.ArriveRadius = 0.1f;
  MoveBlock.NearRadius = 0.5f;
  MoveBlock.FollowGround = followGround;
  MoveDirection = Normalised(MoveBlock.TargetPoint - Position);
  engine::TD3DMD2* md2 = MD2Of(MD2Index);
  if (!md2) return;
  // The animated pieces whose fight starts from afar.
  if ((Kind == KindBishop && (PieceSet == 5 || PieceSet == 7 || PieceSet == 8)) ||
      (Kind == KindRook && PieceSet == 8))
    MoveBlock.NearRadius = 5.0f;
  else if (Kind == KindQueen && PieceSet == 6)
    MoveBlock.NearRadius = 2.0f;
  if (!Animated) return;
  if (Kind == KindKnight && PieceSet == 8 && TheEngine) {
    // The jet knight trails smoke.
    int32_t smoke = TheEngine->CreateParticleEffect(D3DVECTOR{0, 0, 0}, 2, 0, nullptr, 0);
    if (engine::TParticlesystem* ps = ParticlesOf(smoke)) {
      ps->SetVelocityScale(D3DVECTOR{1, -5, 1});
      AddAttachment(10, smoke, D3DXVECTOR3(-0.2f, 0.8f, 0), "p0", true);
    }
  }
  // Dividing by the environment's scale keeps the stride the same in larger worlds. With AnimSpeed
  // 4, speed 3 at scale 1 and speed 6 at scale 2 both give 12.
  SetAnimation(2, Speed * AnimSpeed / EnvironmentScale);
}

void TFigur::MoveToPoint(const D3DXVECTOR3& point, float speed) {
  MoveBlock = TMoveBlock{};
  Moving = 1;
  Speed = speed > -1 ? speed : MoveSpeed;
  MoveBlock.StartPoint = Position;
  MoveBlock.TargetPoint = point;
  // The negative square tells Update to finish with SetPosition on the exact point, leaving Square
  // unchanged.
  MoveBlock.TargetSquare = TPos{-1, -1};
  MoveBlock.ArriveRadius = 0.1f;
  MoveBlock.NearRadius = 0.5f;
  float h;
  engine::TD3DTerrain* terrain = BoardTerrainObject();
  // The ground is followed only if the target lies exactly on the terrain. A point above or below
  // it is approached in a straight line through the air.
  MoveBlock.FollowGround = terrain && terrain->GetHeight(point.x, point.z, h) && h == point.y;
  MoveDirection = Normalised(point - Position);
}

void TFigur::SetPaused(bool on) {
  MoveBlock.Paused = on;
  if (on) SetAnimation(0, 5.0f);
  else SetAnimation(2, Speed * AnimSpeed);
}

// The second test catches a piece that has passed its target: with the target 5 units from the
// start, a piece 5.2 units away has arrived although it is outside the 0.1 radius.
bool TFigur::CheckArrival(const D3DXVECTOR3& p, const D3DXVECTOR3& target) const {
  return Distance(p, target) <= MoveBlock.ArriveRadius ||
         Distance(p, MoveBlock.StartPoint) > Distance(target, MoveBlock.StartPoint);
}

void TFigur::Update() {
  const bool md2 = MD2Of(MD2Index) != nullptr;
  if (Moving && !MoveBlock.Paused) {
    // Copied because the event handlers called below may change MoveBlock.
    const D3DXVECTOR3 target = MoveBlock.TargetPoint;
    const bool arrived = CheckArrival(Position, target);
    if (!arrived && Distance(Position, target) <= MoveBlock.NearRadius && OnNearTarget &&
        MoveBlock.NearCount == 0) {
      // Counted before the handler runs, so that the event comes at most once per move.
      MoveBlock.NearCount = 1;
      OnNearTarget(Index, MoveBlock.TargetSquare);
    }
    if (arrived) {
      Moving = 0;
      if (MoveBlock.TargetSquare.X < 0 || MoveBlock.TargetSquare.Y < 0) SetPosition(target);
      else SetSquare(MoveBlock.TargetSquare);
      // Only MD2 pieces turn toward their way while moving, so only they have to be turned back.
      if (md2) SetRotation(RestRotation);
      if (OnArrive) OnArrive(Index, MoveBlock.TargetSquare);
      if (md2) SetAnimation(0, 5.0f);
    } else if (Moving && !MoveBlock.Paused) {  // the near event may have held the piece
      // Aimed anew each frame, because following the ground changes the height and with it the
      // line to the target.
      MoveDirection = Normalised(target - Position);
      const float step = Speed * float(TheEngine ? TheEngine->FrameTime : 0.0);
      Position += MoveDirection * step;
      if (MoveBlock.FollowGround) {
        float h;
        if (engine::TD3DTerrain* terrain = BoardTerrainObject();
            terrain && terrain->GetHeight(Position.x, Position.z, h))
          Position.y = h;
      }
      // A long step is cut back to the target. With start 0 and target 5, a step of 0.6 from 4.7
      // would reach 5.3; the piece is put at 5 and the next Update finds it arrived.
      const bool overshot = Distance(Position, MoveBlock.StartPoint) > Distance(target, MoveBlock.StartPoint);
      SetPosition(overshot ? target : Position);
      if (md2) {
        // Turn toward the way; a step straight up or down keeps the heading.
        const float dx = MoveDirection.x, dz = MoveDirection.z, l = std::sqrt(dx * dx + dz * dz);
        if (l > 1e-6f) {
          // Yaw 0 faces +x, and the sign is turned for +z: a way along +z gives -Pi/2, along -z
          // +Pi/2. The clamp guards against rounding just past 1, where acos returns NaN.
          float yaw = std::acos(std::clamp(dx / l, -1.0f, 1.0f));
          if (dz / l > 0) yaw = -yaw;
          SetRotation(D3DXVECTOR3(Rotation.x, yaw, Rotation.z));
        }
      }
      if (Animated)
        for (int32_t i = 0; i < int32_t(Attachments.size()); ++i) UpdateAttachment(i);
    }
  }

  if (PhysicsOn) {
    if (Geom && Body && PhysicsAlive()) {
      const dReal* p = dGeomGetPosition(Geom);
      const dReal* r = dGeomGetRotation(Geom);
      D3DXMATRIX m = RotationMatrix;
      engine::ODERotToMatrix4(r, m);
      const float h = GetExtents().y / 2;
      // ODE reports the middle of the box, while Position is the foot. Half the height, turned
      // with the body, is taken off again, the reverse of PlaceGeom.
      const D3DXVECTOR3 foot = D3DXVECTOR3(float(p[0]), float(p[1]), float(p[2])) - Turned(D3DXVECTOR3(0, h, 0), m);
      // Differences up to 0.01 are dropped, so the tiny stirrings of a resting body do not reach
      // the model.
      if (Distance(Position, foot) > 0.01f) Position = foot;
      const D3DXVECTOR3 one(1, 1, 1);
      // The probe vector is sent through both matrices to measure the turn. Only RotationMatrix
      // takes over the tumbling; Rotation keeps the angles last set.
      if (Distance(Turned(one, RotationMatrix), Turned(one, m)) > 0.01f) RotationMatrix = m;
    }
    ApplyTransform();
  }

  if (Selected && EngineTime() - BlinkTime > 1.0) {
    BlinkTime = EngineTime();
    Highlighted = !Highlighted;
    SetHighlight(Highlighted);
  }
}

// ---- Animation

void TFigur::SetAnimation(uint8_t state, float speed) {
  engine::TD3DMD2* md2 = MD2Of(MD2Index);
  if (!md2 || state >= AnimTable.size()) return;
  // Stands outside the Animated test, so a piece with animation switched off is stopped as well.
  if (state == 0) md2->SetAnimation(engine::MD2Stopped, -1, 0, 0, 0);
  PlayMode = AnimTable[state].Mode;
  const TAnimEntry& row = AnimTable[state];
  if (Animated) {
    switch (state) {
      case 0:
        md2->SetAnimation(engine::MD2Stopped, -1, 0, 0, 0);
        // Only mode 0 loops the walk sound, so only there must it be stopped.
        if (WalkSoundMode == 0) StopSoundFx(MoveSound);
        StopSoundFx(AttackSound);
        break;
      case 2:
        StepFoot = 0;
        md2->SetAnimation(row.Mode, -1, float(row.First), float(row.Last), speed);
        if (WalkSoundMode == 0 || WalkSoundMode == 1) PlaySoundFx(MoveSound, true, WalkSoundMode == 0);
        break;
      case 5:
        md2->SetAnimation(row.Mode, -1, float(row.First), float(row.Last), speed);
        PlaySoundFx(AttackSound, true, AttackSoundLoop != 0);
        break;
      default:
        md2->SetAnimation(row.Mode, -1, float(row.First), float(row.Last), speed);
    }
  }
  AnimState = state;
  AnimEndCount = 0;
  // The shift belongs to the lying pose of state 4. Any other state brings the model back over its
  // square.
  if (state != 4 && (lieOffset_.x != 0 || lieOffset_.z != 0)) {
    lieOffset_ = D3DXVECTOR3(0, 0, 0);
    ApplyTransform();
  }
}

// Centres the fallen model on its square, using the last frame of the die animation. If that frame
// reaches from x 0 to 4, its middle is 2, and an unturned model at scale 1 is shifted by -2. Works
// only after SetAnimation(4).
void TFigur::FallOverSquare() {
  engine::TD3DMD2* md2 = MD2Of(MD2Index);
  const engine::TQuakeModel* model = md2 ? md2->ModelObject() : nullptr;
  if (!model || AnimState != 4) return;
  engine::TTriangleArray triangles;
  model->GetTriangles(triangles, float(AnimTable[4].Last));
  if (triangles.empty()) return;
  float minX = triangles[0].Corners[0].x, maxX = minX, minZ = triangles[0].Corners[0].z, maxZ = minZ;
  for (const engine::TTriangle& t : triangles)
    for (const D3DVECTOR& p : t.Corners) {
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
  // Both points through the model's own transform: its scale and heading, not its place.
  D3DXVECTOR3 middle((minX + maxX) / 2, 0, (minZ + maxZ) / 2), origin(0, 0, 0);
  md2->LocalToWorld(middle);
  md2->LocalToWorld(origin);
  // Subtracting the two points cancels the model's place, including a shift already applied, so a
  // second call gives the same result.
  lieOffset_ = D3DXVECTOR3(origin.x - middle.x, 0, origin.z - middle.z);
  ApplyTransform();
}

// Plays one sound per footfall, with StepFoot remembering which foot is due. With frames 10 and
// 13, frame 10 sounds and sets it to 1, 11 and 12 are silent, 13 sounds and sets it back to 0. A
// negative StepFrame2 means a single step: StepFoot then stays 1 and the sound repeats only when a
// finished cycle is reported.
void TFigur::AnimationEnded(bool finished, float frame) {
  if (finished) ++AnimEndCount;
  if (AnimState != 2 || WalkSoundMode != 2) return;
  const float first = float(StepFrame1), second = float(StepFrame2);
  if (first <= frame && (frame < second || StepFrame2 < 0) && (StepFoot == 0 || finished)) {
    PlaySoundFx(MoveSound, true, false);
    if (Kind == KindRook && PieceSet == 5) RaiseDust(false);
    StepFoot = 1;
  } else if (StepFrame2 >= 0 && (frame >= second || frame < first) && StepFoot == 1) {
    PlaySoundFx(MoveSound, true, false);
    if (Kind == KindRook && (PieceSet == 5 || PieceSet == 7)) RaiseDust(true);
    StepFoot = 0;
  }
}

// Dust under a heavy foot: the far foot (toward the box's largest corner) or the near one.
void TFigur::RaiseDust(bool nearCorner) {
  if (!TheEngine) return;
  const engine::TBoundingBox b = GetLocalBox();
  // Each point lies 30 percent in from its corner: for a box from 0 to 10, the near foot is at 3
  // and the far one at 7.
  D3DXVECTOR3 p = nearCorner ? D3DXVECTOR3(b.MinX + (b.MaxX - b.MinX) * 0.3f, b.MinY,
                                           b.MinZ + (b.MaxZ - b.MinZ) * 0.3f)
                             : D3DXVECTOR3(b.MaxX - (b.MaxX - b.MinX) * 0.3f, b.MinY,
                                           b.MaxZ - (b.MaxZ - b.MinZ) * 0.3f);
  ModelToWorld(p);
  // Set after the conversion to world space, which would otherwise overwrite it.
  p.y = Position.y - 0.1f;
  engine::TParticleParams params;
  params.Direction = D3DVECTOR{0, 1, 0};
  params.Value1 = 0.2f;
  params.Value2 = 0.2f;
  TheEngine->CreateParticleEffect(p, 2, 1, &params, 0);
}

// ---- Boxes

engine::TBoundingBox TFigur::GetBoundingBox() const {
  engine::TRenderobject* model = ModelObject();
  return model ? model->WorldBox : engine::TBoundingBox{};
}

engine::TBoundingBox TFigur::GetPhysicsBox() const {
  if (Geom && PhysicsAlive()) {
    dReal aabb[6];
    dGeomGetAABB(Geom, aabb);
    // ODE lists minimum and maximum per axis, whereas TBoundingBox takes the three minimums first.
    return engine::TBoundingBox{float(aabb[0]), float(aabb[2]), float(aabb[4]),
                                float(aabb[1]), float(aabb[3]), float(aabb[5])};
  }
  return GetBoundingBox();
}

engine::TBoundingBox TFigur::GetLocalBox() const {
  engine::TRenderobject* model = ModelObject();
  return model ? model->LocalBox : engine::TBoundingBox{};
}

D3DXVECTOR3 TFigur::GetExtents() const {
  D3DXVECTOR3 e(0, 0, 0);
  if (engine::TRenderobject* model = ModelObject()) model->GetSize(e);
  return e;
}

void TFigur::ModelToWorld(D3DXVECTOR3& p) const {
  if (engine::TRenderobject* model = ModelObject()) model->LocalToWorld(p);
}

// ---- Attachments

void TFigur::AddAttachment(uint8_t kind, int32_t index, const D3DXVECTOR3& offset,
                           const std::string& name, bool follows) {
  // Names are cut to 50 characters, and RemoveAttachment compares the whole stored name, so a
  // longer one is found only by its first 50.
  Attachments.push_back(TAttachment{kind, index, uint8_t(follows), offset, name.substr(0, 50)});
  // Placed before InitAll below, so that the restarted particles begin at the piece.
  UpdateAttachment(int32_t(Attachments.size()) - 1);
  // Its particles start again at the new place.
  if (kind == 10)
    if (engine::TParticlesystem* ps = ParticlesOf(index)) ps->InitAll();
}

void TFigur::UpdateAttachment(int32_t i) {
  if (i < 0 || i >= int32_t(Attachments.size())) return;
  const TAttachment& a = Attachments[std::size_t(i)];
  if (!a.Follows || a.Index < 0 || a.Kind != 10) return;
  engine::TParticlesystem* ps = ParticlesOf(a.Index);
  if (!ps) return;
  D3DXMATRIX turn;
  // Only the heading counts, plus a quarter turn; a tilt of the piece is ignored. At heading 0,
  // the offset (-0.2, 0.8, 0) becomes (0, 0.8, 0.2).
  D3DXMatrixRotationY(&turn, Rotation.y + Pi / 2);
  ps->SetPosition(Position + Turned(a.Offset, turn));
}

void TFigur::RemoveAttachment(const std::string& name) {
  for (int32_t i = 0; i < int32_t(Attachments.size());) {
    // After a removal the next entry has moved into place i, so the index stays. A matching entry
    // that cannot be removed is stepped over, which keeps the loop from running forever.
    if (EqualNoCase(Attachments[std::size_t(i)].Name, name) && RemoveAttachmentAt(i)) continue;
    ++i;
  }
}

bool TFigur::RemoveAttachmentAt(int32_t i) {
  if (i < 0 || i >= int32_t(Attachments.size()) || Attachments[std::size_t(i)].Kind != 10)
    return false;
  if (engine::TParticlesystem* ps = ParticlesOf(Attachments[std::size_t(i)].Index)) {
    // A respawning system ends after its next draw; others let their particles die out.
    if (ps->EmitMode == 0) ps->Done = true;
    else ps->SetEmitMode(1);
  }
  Attachments.erase(Attachments.begin() + i);
  return true;
}

void TFigur::ClearAttachments() {
  // Runs backwards so that erasing does not shift entries still to be visited. Entries of a kind
  // other than 10 stay in the list.
  for (int32_t i = int32_t(Attachments.size()) - 1; i >= 0; --i) RemoveAttachmentAt(i);
}

// ---- Back to the square, upright, home

void TFigur::ReturnToSquare() {
  // Destroying the body and creating it again below discards its speed and spin, so the piece
  // comes back at rest.
  if (PhysicsOn) SetPhysicsBody(false);
  // LastSquare is used because Square may have been set to -1, -1 in the meantime.
  if (OnBoard) SetSquare(LastSquare);
  SetRotation(RestRotation);
  SetAnimation(0, 5.0f);
  if (PhysicsOn) SetPhysicsBody(true);
}

void TFigur::StandUpright() {
  if (PhysicsOn) SetPhysicsBody(false);
  SetRotation(RestRotation);
  if (PhysicsOn) SetPhysicsBody(true);
}

void TFigur::RestoreKind() {
  ClearAttachments();
  SetKind(StartKind, true);
  SetupFigureModel(Index, PieceSet, StartKind);
}

void TFigur::ResetToHome() {
  SetSquare(HomeSquare);
  SetRotation(RestRotation);
  // Comes after placing and turning, since InitPhysics sets the shape from Position and
  // RotationMatrix.
  if (PhysicsOn) InitPhysics();
  RestoreKind();
  OnBoard = 1;
}

// ---- Physics

bool TFigur::PhysicsAlive() const {
  // ODE handles are valid only in the world they were made in. The generation number tells whether
  // that world is still the current one; every use of Geom or Body has to pass this test first.
  return TheEngine && TheEngine->PhysicsWorld && physicsGeneration_ == engine::PhysicsGeneration;
}

void TFigur::InitPhysics() {
  if (!PhysicsAlive()) {
    // Handles of an earlier world went with it.
    Geom = nullptr;
    Body = nullptr;
  }
  if (!TheEngine || !TheEngine->PhysicsSpace) return;
  // Must come before the calls below, which do nothing while PhysicsAlive is false.
  physicsGeneration_ = engine::PhysicsGeneration;
  if (!Geom) {
    // The unit size is provisional; ResizeGeom replaces it.
    Geom = dCreateBox(TheEngine->PhysicsSpace, 1, 1, 1);
    dGeomSetData(Geom, nullptr);  // pieces carry no data; static shapes do
  }
  if (Body) {
    dBodySetLinearVel(Body, 0, 0, 0);
    dBodySetAngularVel(Body, 0, 0, 0);
    dBodySetForce(Body, 0, 0, 0);
    dBodySetTorque(Body, 0, 0, 0);
  }
  SetPhysicsBody(true);
  // SetPhysicsBody does these three steps only when it creates a body. They are repeated for a
  // body that already existed.
  ResizeGeom();
  ApplyBodyRotation();
  PlaceGeom();
}

// Asking for the state that already holds changes nothing. Switching off leaves the shape in
// place, so the piece remains an obstacle that no longer moves by itself.
void TFigur::SetPhysicsBody(bool on) {
  if (!PhysicsAlive()) return;
  if (on && !Body) {
    Body = dBodyCreate(TheEngine->PhysicsWorld);
    const D3DXVECTOR3 e = GetExtents();
    dMass mass;
    dMassSetBox(&mass, 0.1, SafeLength(e.x), SafeLength(e.y), SafeLength(e.z));
    // Scales the mass to 0.1 in total whatever the size, so the box dimensions affect only how it
    // is distributed.
    dMassAdjust(&mass, 0.1);
    dBodySetMass(Body, &mass);
    // ODE keeps this address, so the piece must not move in memory while the body exists.
    dBodySetData(Body, &BodyData);
    // A body that stays below both thresholds for 50 steps is put to sleep and costs no more
    // simulation until it is disturbed.
    dBodySetAutoDisableFlag(Body, 1);
    dBodySetAutoDisableLinearThreshold(Body, 0.5);
    dBodySetAutoDisableAngularThreshold(Body, 1.0);
    dBodySetAutoDisableSteps(Body, 50);
  } else if (!on && Body) {
    dBodyDestroy(Body);
    Body = nullptr;
  } else {
    return;
  }
  if (Geom) {
    // An attached shape shares the body's position and rotation, and a new body starts at the
    // origin, so size, rotation and place have to be set again afterwards.
    dGeomSetBody(Geom, Body);
    ResizeGeom();
    ApplyBodyRotation();
    PlaceGeom();
  }
}

void TFigur::ResizeGeom() {
  if (!Geom || !PhysicsAlive()) return;
  const D3DXVECTOR3 e = GetExtents();
  // The footprint is 80 percent of the model's, with each side capped at 100 first: 2 gives 1.6
  // and 150 gives 80. The height is kept in full so that foot and middle stay half a height apart.
  geomSize_ = D3DXVECTOR3(0.8f * std::min(e.x, 100.0f), e.y, 0.8f * std::min(e.z, 100.0f));
  dGeomBoxSetLengths(Geom, SafeLength(geomSize_.x), SafeLength(geomSize_.y), SafeLength(geomSize_.z));
}

void TFigur::PlaceGeom() {
  if (!Geom || !PhysicsAlive()) return;
  // The middle lies half a height above the foot along the piece's own axis: an upright piece of
  // height 2 standing at 0 has it at 1.
  const D3DXVECTOR3 c = Position + Turned(D3DXVECTOR3(0, float(SafeLength(geomSize_.y)) / 2, 0), RotationMatrix);
  dGeomSetPosition(Geom, SafeCoordinate(c.x), SafeCoordinate(c.y), SafeCoordinate(c.z));
}

void TFigur::DestroyPhysics() {
  // If the world has gone, its handles went with it and are only forgotten, not destroyed a second
  // time.
  if (PhysicsAlive()) {
    if (Geom) dGeomDestroy(Geom);
    if (Body) dBodyDestroy(Body);
  }
  Geom = nullptr;
  Body = nullptr;
}

}  // namespace korvane::game3d
