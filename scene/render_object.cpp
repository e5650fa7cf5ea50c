/*
 * Keeps the placement, look, movement and shadow volumes that scene objects have in common. The
 * setters for position, rotation and scale end in UpdateWorldMatrix, which derives World, InvWorld
 * and WorldBox; the ray tests, light reach tests and shadow building depend on these. Draw sets
 * the device states around the virtual Render. RenderShadowVolumes calls the virtual
 * UpdateShadowVolumes, through which a derived class hands its mesh to BuildShadowVolumes. The
 * Changed flag tells the volumes that the object differs from the last build, and it is cleared
 * once they have been updated.
 */
#include "scene/render_object.h"

#include <cfloat>
#include <cstring>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "scene/light.h"
#include "scene/shadow.h"
#include "scene/simple_obj.h"

namespace korvane::engine {

namespace {

d3d9::IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// An exact comparison: the smallest difference counts, and a NaN component differs even from
// itself.
bool differs(const D3DVECTOR& a, const D3DVECTOR& b) {
  return a.x != b.x || a.y != b.y || a.z != b.z;
}

// A valid slot whose Texture is null counts as not loaded.
bool textureLoaded(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->Textures, index) &&
         TheEngine->Textures[std::size_t(index)]->Texture != nullptr;
}

bool cubicEnvLoaded(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->CubicEnvs, index) &&
         TheEngine->CubicEnvs[std::size_t(index)]->CubeTexture != nullptr;
}

TSObjCube* boxAt(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->Boxes, index) ? TheEngine->Boxes[std::size_t(index)]
                                                            : nullptr;
}

// What the shadow builder needs of one light, from either light store.
struct LightView {
  bool Present = false;
  D3DXVECTOR3 Position;
  int32_t Type = D3DLIGHT_POINT;
  bool On = false;
  float Range = 0;
};

// Reads light i from the engine's LightSources table or from its Lights list. An empty slot in
// Lights leaves Present false, which BuildShadowVolumes treats like a light that is off.
LightView lightAt(std::size_t i, bool fromTable) {
  LightView v;
  if (fromTable) {
    const TLightSource& s = TheEngine->LightSources[i];
    v = LightView{true, s.Position, s.Type, s.On != 0, s.Radius};
  } else if (const TD3DLight* l = TheEngine->Lights[i]) {
    v = LightView{true, l->StagedPosition, int32_t(l->Light.Type), l->Enabled, l->Light.Range};
  }
  return v;
}

}  // namespace

D3DMATERIAL9 DefaultObjectMaterial() {
  return MakeMaterial(ColorValue(0.6f, 0.6f, 0.6f, 1.0f), ColorValue(0.6f, 0.6f, 0.6f, 1.0f),
                      ColorValue(1, 1, 1, 1), ColorValue(0, 0, 0, 1), 40.0f);
}

TRenderobject::TRenderobject(int32_t ATag)
    : Material(DefaultObjectMaterial()), SavedMaterial(Material), Tag(ATag) {
  D3DXMatrixIdentity(&World);
  D3DXMatrixIdentity(&InvWorld);
  // RotationMatrix must be set before UpdateWorldMatrix, which multiplies by it.
  D3DXMatrixIdentity(&RotationMatrix);
  UpdateWorldMatrix();
  ShowBounds(false);
}

TRenderobject::~TRenderobject() {
  // A shown bounds box would otherwise stay in the engine's box list, drawn where we were.
  ShowBounds(false);
  Effects.clear();
  FreeShadowVolumes();
  // The object owns its spare volumes too, and FreeShadowVolumes only deletes those in use.
  for (TD3DShadowVolume* volume : SpareShadowVolumes) delete volume;
}

// Without a mesh there is nothing to cast, and false makes RenderShadowVolumes draw nothing.
bool TRenderobject::UpdateShadowVolumes() { return false; }

void TRenderobject::Update() {
  const float dt = TheEngine ? float(TheEngine->FrameTime) : 0.0f;
  if (Move.Moving) {
    // Arrival is tested before the step, so an object that gets there or overshoots is put exactly
    // on the target by the next update.
    if (TargetReached(Position, Move.MoveTarget)) {
      Move.Moving = 0;
      SetPosition(Move.MoveTarget);
    } else {
      const D3DXVECTOR3 d = VecNormalize(VecSub(Move.MoveTarget, Position));
      // The step uses the speed from before this update's acceleration: speed 10, acceleration 2
      // and dt 0.1 move it 1.0, then the speed becomes 10.2.
      Position = VecAdd(Position, VecScale(d, Move.MoveSpeed * dt));
      Move.MoveSpeed += Move.MoveAcceleration * dt;
      SetPosition(Position);
    }
  }
  // Spin has no end of its own here; it goes on until Spinning is cleared.
  if (Move.Spinning) {
    Rotation = VecAdd(Rotation, VecScale(Move.AngularVelocity, dt));
    Move.AngularVelocity = VecAdd(Move.AngularVelocity, VecScale(Move.AngularAcceleration, dt));
    SetRotation(Rotation);
  }
}

HRESULT TRenderobject::InvalidateDeviceObjects() { return D3D_OK; }
HRESULT TRenderobject::RestoreDeviceObjects() { return D3D_OK; }
void TRenderobject::GetRotation(D3DXVECTOR3& Angles) { Angles = Rotation; }
void TRenderobject::GetPosition(D3DXVECTOR3& P) { P = Position; }

void TRenderobject::SetMaterial(const D3DMATERIAL9& M) {
  Material = M;
  // Storing both makes M the material that a later restore returns to, for example after a
  // highlight.
  SavedMaterial = M;
}

void TRenderobject::SetPosition(const D3DVECTOR& P) {
  if (differs(P, Position)) Changed = true;
  Position = P;
  UpdateWorldMatrix();
}

void TRenderobject::SetRotation(const D3DVECTOR& Angles) {
  if (differs(Angles, Rotation)) Changed = true;
  Rotation = Angles;
  D3DXQUATERNION q;
  // The arguments are yaw, pitch and roll, so the angles go in as y, x, z, in radians. D3DX
  // applies roll (z) first, then pitch (x), then yaw (y).
  D3DXQuaternionRotationYawPitchRoll(&q, Angles.y, Angles.x, Angles.z);
  D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
  UpdateWorldMatrix();
}

void TRenderobject::SetRotationMatrix(const D3DMATRIX& M) {
  // Rotation keeps its old angles, so a later SetRotation replaces this matrix instead of adding
  // to it.
  RotationMatrix = M;
  UpdateWorldMatrix();
}

void TRenderobject::SetScale(const D3DVECTOR& V) {
  // A negative factor loses its sign, so -2 scales like 2 and does not mirror the object.
  Scale = VecAbs(V);
  BaseScale = Scale;
  UpdateWorldMatrix();
}

void TRenderobject::SetScale(float S) { SetScale(D3DVECTOR{S, S, S}); }

// An index without a loaded texture is stored as -1, so Texture does not keep a dead index from
// this call.
void TRenderobject::SetTexture(int32_t Index) { Texture = textureLoaded(Index) ? Index : -1; }

void TRenderobject::SetTexture(const std::string& Name) {
  SetTexture(TheEngine ? TheEngine->LoadTexture(Name, false, 0) : -1);
}

bool TRenderobject::SetTexture2(int32_t Index) {
  Texture2 = textureLoaded(Index) ? Index : -1;
  // The use flag follows the index, so a failed set also switches the second texture off.
  UseTexture2 = Texture2 >= 0;
  return UseTexture2;
}

void TRenderobject::SetTexture2(const std::string& Name) {
  SetTexture2(TheEngine ? TheEngine->LoadTexture(Name, false, 0) : -1);
}

bool TRenderobject::SetTexture3(int32_t Index) {
  Texture3 = textureLoaded(Index) ? Index : -1;
  UseTexture3 = Texture3 >= 0;
  return UseTexture3;
}

void TRenderobject::SetTexture3(const std::string& Name) {
  SetTexture3(TheEngine ? TheEngine->LoadTexture(Name, false, 0) : -1);
}

void TRenderobject::SetEnvTexture(int32_t Index) {
  EnvTexture = cubicEnvLoaded(Index) ? Index : -1;
}

void TRenderobject::SetEnvTexture(const std::string& Name) {
  SetEnvTexture(TheEngine ? TheEngine->LoadCubicEnv(Name, false) : -1);
}

bool TRenderobject::AddEffect(uint8_t AKind, const std::string& Technique) {
  // An object holds one effect of a kind. Adding the kind again returns true but keeps the first
  // entry and its technique, so use ClearEffects before changing the technique.
  for (const TEffect& e : Effects)
    if (e.Kind == AKind) return true;
  const int32_t index = TheEngine ? TheEngine->LoadEffect(AKind) : -1;
  if (index < 0) return false;
  Effects.push_back(TEffect{index, AKind, Technique});
  return true;
}

void TRenderobject::ClearEffects() {
  // Only the flag is cleared; the index in Texture2 stays.
  UseTexture2 = false;
  Effects.clear();
}

int32_t TRenderobject::RenderShadowVolumes() {
  if (!Visible || !CastShadow) return 0;
  // The list can be empty even after a successful update, since BuildShadowVolumes puts the
  // volumes aside when no light reaches the object.
  if (!UpdateShadowVolumes() || ShadowVolumes.empty()) return 0;
  // The volumes are built in model space, so they need the object's own World matrix.
  if (auto* device = engineDevice()) device->SetTransform(D3DTS_WORLD, &World);
  int32_t drawn = 0;
  for (TD3DShadowVolume* volume : ShadowVolumes) drawn += volume->Render();
  return drawn;
}

int32_t TRenderobject::Draw() {
  auto* device = engineDevice();
  if (!device) return Render();
  // The starting values here and for `fill` are what gets compared or restored if the device
  // cannot report its state.
  DWORD lighting = TRUE;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  const DWORD wanted = Lighting ? TRUE : FALSE;
  const bool switchLighting = lighting != wanted;
  if (switchLighting) device->SetRenderState(D3DRS_LIGHTING, wanted);
  DWORD fill = D3DFILL_SOLID;
  if (Wireframe) {
    device->GetRenderState(D3DRS_FILLMODE, &fill);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  }
  const int32_t drawn = Render();
  // Puts back what was found, so one object's lighting and wireframe settings do not carry over to
  // the next.
  if (switchLighting) device->SetRenderState(D3DRS_LIGHTING, lighting);
  if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, fill);
  return drawn;
}

void TRenderobject::UpdateWorldMatrix() {
  D3DXMATRIX s, t, m;
  D3DXMatrixScaling(&s, Scale.x, Scale.y, Scale.z);
  D3DXMatrixTranslation(&t, Position.x, Position.y, Position.z);
  D3DXMatrixIdentity(&m);
  // D3DX multiplies row vectors, so scale applies first, then rotation, then translation. At scale
  // 2 and position x = 5, a point at x = 1 lands at 7; moving it first would give 12.
  D3DXMatrixMultiply(&m, &m, &s);
  D3DXMatrixMultiply(&m, &m, &RotationMatrix);
  D3DXMatrixMultiply(&World, &m, &t);
  D3DXMatrixInverse(&InvWorld, nullptr, &World);

  const TBoundingBox before = WorldBox;
  const TBoundingBox& l = LocalBox;
  for (int c = 0; c < 8; ++c) {
    // The bits of c choose the corner: c = 5 (binary 101) takes MaxX, MinY and MaxZ. All eight are
    // needed, because after a rotation a different corner can be the outermost on each axis.
    const D3DXVECTOR3 corner((c & 1) ? l.MaxX : l.MinX, (c & 2) ? l.MaxY : l.MinY,
                             (c & 4) ? l.MaxZ : l.MinZ);
    D3DXVECTOR3 w;
    D3DXVec3TransformCoord(&w, &corner, &World);
    if (c == 0) {
      WorldBox = TBoundingBox{w.x, w.y, w.z, w.x, w.y, w.z};
      continue;
    }
    WorldBox.MinX = std::min(WorldBox.MinX, w.x);
    WorldBox.MinY = std::min(WorldBox.MinY, w.y);
    WorldBox.MinZ = std::min(WorldBox.MinZ, w.z);
    WorldBox.MaxX = std::max(WorldBox.MaxX, w.x);
    WorldBox.MaxY = std::max(WorldBox.MaxY, w.y);
    WorldBox.MaxZ = std::max(WorldBox.MaxZ, w.z);
  }
  // The shown box is refitted only when WorldBox differs from its previous bytes, which spares the
  // work for an object at rest.
  if (BoundsShown && BoundsBox >= 0 && std::memcmp(&before, &WorldBox, sizeof WorldBox) != 0)
    if (TSObjCube* box = boxAt(BoundsBox))
      box->FitToBox(D3DXVECTOR3(WorldBox.MinX, WorldBox.MinY, WorldBox.MinZ),
                    D3DXVECTOR3(WorldBox.MaxX, WorldBox.MaxY, WorldBox.MaxZ));
}

void TRenderobject::GetSize(D3DXVECTOR3& V) const {
  // Rotation is left out: this is the size along the object's own axes, whereas WorldBox grows as
  // the object turns.
  V = D3DXVECTOR3((LocalBox.MaxX - LocalBox.MinX) * Scale.x, (LocalBox.MaxY - LocalBox.MinY) * Scale.y,
                  (LocalBox.MaxZ - LocalBox.MinZ) * Scale.z);
}

void TRenderobject::Rescale(const D3DVECTOR& V) {
  // Works from BaseScale, not from the current Scale, so calls do not build up: with a base of 2,
  // rescaling by 3 twice gives 6 both times.
  Scale = VecMul(BaseScale, VecAbs(V));
  UpdateWorldMatrix();
}

void TRenderobject::LocalToWorld(D3DXVECTOR3& P) const {
  const D3DXVECTOR3 local = P;
  D3DXVec3TransformCoord(&P, &local, &World);
}

void TRenderobject::SetSpin(const D3DVECTOR& AngularVelocity, const D3DVECTOR& AngularAcceleration) {
  Move.AngularVelocity = AngularVelocity;
  Move.AngularAcceleration = AngularAcceleration;
  Move.Spinning = 1;
}

bool TRenderobject::TargetReached(const D3DVECTOR& P, const D3DVECTOR& Target) const {
  TBoundingSphere sphere;
  sphere.Center = Target;
  sphere.Radius = Move.ArrivalRadius;
  if (PointInSphere(P, sphere)) return true;
  // Catches a step that jumps over the arrival sphere: with the start at 0 and the target at 10, a
  // position of 11 is farther from the start than the target is and counts as reached.
  return VecLength(VecSub(Move.MoveStart, Target)) < VecLength(VecSub(Move.MoveStart, P));
}

void TRenderobject::ShowBounds(bool On) {
  BoundsShown = On;
  if (!TheEngine) return;
  if (On) {
    // A BoundsBox of -1 means no box exists, so showing the bounds twice does not create a second
    // one.
    if (BoundsBox != -1) return;
    const D3DXVECTOR3 zero;
    BoundsBox = TheEngine->CreateBox(zero, zero, zero, int32_t(0xFFFFFF00), false);
    if (TSObjCube* box = boxAt(BoundsBox)) {
      box->CastShadow = false;
      box->FitToBox(D3DXVECTOR3(WorldBox.MinX, WorldBox.MinY, WorldBox.MinZ),
                    D3DXVECTOR3(WorldBox.MaxX, WorldBox.MaxY, WorldBox.MaxZ));
    }
  } else if (BoundsBox >= 0) {
    TheEngine->DeleteObject(KindBox, BoundsBox);
    BoundsBox = -1;
  }
}

void TRenderobject::FreeShadowVolumes() {
  // The list is emptied after the deletes, so no pointer to a freed volume stays behind.
  for (TD3DShadowVolume* volume : ShadowVolumes) delete volume;
  ShadowVolumes.clear();
}

bool TRenderobject::BuildShadowVolumes(const void* Vertices, const uint16_t* Indices,
                                       int32_t Stride, int32_t FaceCount, const uint32_t* Corners,
                                       std::size_t CornerCount) {
  if (!TheEngine) return false;
  // A LightSources table with entries takes precedence; Lights is read only when the table is
  // empty.
  const bool fromTable = !TheEngine->LightSources.empty();
  const std::size_t n = fromTable ? TheEngine->LightSources.size() : TheEngine->Lights.size();
  if (n == 0) return false;
  // Volume i belongs to light i, so another number of lights starts the list over. It also runs
  // after a pass in which no light reached the object, since the list was emptied then; the spares
  // are used up before new volumes are made.
  if (ShadowVolumes.size() != n) {
    FreeShadowVolumes();
    for (std::size_t i = 0; i < n; ++i) {
      if (SpareShadowVolumes.empty()) {
        ShadowVolumes.push_back(new TD3DShadowVolume);
        continue;
      }
      // A kept volume (inactive, as every volume is when kept) builds anew whatever light it saw.
      TD3DShadowVolume* volume = SpareShadowVolumes.back();
      SpareShadowVolumes.pop_back();
      volume->LastLight = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
      ShadowVolumes.push_back(volume);
    }
  }
  // The engine's floor (world y) in model space: y_world = x W12 + y W22 + z W32 + W42.
  D3DXPLANE modelFloor{0, 0, 0, 0};
  // The plane gives a model point's height above the floor. With no rotation, scale 2, position y
  // = 5 and the floor at 1 it is (0, 2, 0, 4), so model y = -2 gives 0 and lies on the floor. All
  // zeros stand for an unknown floor.
  if (TheEngine->ShadowFloorKnown)
    modelFloor = D3DXPLANE(World._12, World._22, World._32, World._42 - TheEngine->ShadowFloor);
  int32_t lit = 0;
  for (std::size_t i = 0; i < n; ++i) {
    TD3DShadowVolume* volume = ShadowVolumes[i];
    const LightView light = lightAt(i, fromTable);
    TBoundingSphere reach;
    reach.Center = light.Position;
    reach.Radius = light.Range;
    // The volume of a light that is off or out of reach stays in the list, only inactive, so that
    // the indices still match the lights.
    if (!light.Present || !light.On || !SphereIntersectsBox(WorldBox, reach)) {
      volume->Active = false;
      continue;
    }
    D3DXVECTOR3 local;
    // The vertices are in model space, so the light has to be brought there too.
    D3DXVec3TransformCoord(&local, &light.Position, &InvWorld);
    if (light.Type == D3DLIGHT_DIRECTIONAL) {
      D3DXMATRIX inverseRotation;
      D3DXMatrixInverse(&inverseRotation, nullptr, &RotationMatrix);
      const D3DXVECTOR3 p = local;
      D3DXVec3TransformCoord(&local, &p, &inverseRotation);
    }
    volume->SetWorld(World);
    volume->Floor = modelFloor;
    volume->Build(Vertices, Indices, FaceCount, Stride, local, Changed, light.Range, Corners, CornerCount);
    volume->Active = true;
    ++lit;
  }
  if (lit == 0) {
    // With three lights that all miss the object, three volumes move to the spares and the next
    // build takes them back, instead of deleting and allocating them again.
    SpareShadowVolumes.insert(SpareShadowVolumes.end(), ShadowVolumes.begin(), ShadowVolumes.end());
    ShadowVolumes.clear();
  }
  // Cleared only after the loop, so each light that reaches the object sees the same flag. The
  // early returns above leave it set for the next attempt.
  Changed = false;
  return true;
}

}  // namespace korvane::engine
