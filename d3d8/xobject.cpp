/*
 * Places shared models in the scene: each object turns its position, rotation and scale into a
 * world matrix, draws the model through it, answers ray tests and builds shadow volumes for the
 * engine's lights. ComputeBounds reads the local box from the mesh, and UpdateWorldMatrix derives
 * the world box and the inverse matrix from it, so bounds come first when the model changes. Ray
 * tests, bump lighting and shadows use that inverse to work in model space. The engine reaches
 * objects by slot number through the function tables filled near the end. Models belong to the
 * engine's list, so a change to a mesh shows in the other objects that use it.
 */
#include "d3d8/xobject.h"

#include <cstring>

#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/light.h"
#include "d3d8/simple_obj.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "engine/frustum.h"

namespace korvane::d3d8 {

namespace {

// Treats v as a point, so translation counts and the result is divided by w. A direction must not
// go through here; Intersect transforms both ends of its ray and subtracts them instead.
D3DXVECTOR3 transformed(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  d3dx8::D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

// Clamps each component to 0..1 and rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128, and
// 2.0 becomes 255. Alpha takes the top byte.
D3DCOLOR colourOf(const D3DCOLORVALUE& c) {
  const auto byte = [](float v) {
    return DWORD(v <= 0 ? 0 : v >= 1 ? 255 : DWORD(v * 255.0f + 0.5f));
  };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The way back from colourOf, with alpha moved from the top byte to the last member. A trip
// through both loses precision and range: 0.5 returns as 128 / 255, about 0.502, and 2.0 returns
// as 1.0.
D3DCOLORVALUE colourValue(D3DCOLOR c) {
  return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f,
          float(c & 255) / 255.0f, float(c >> 24) / 255.0f};
}

}  // namespace

// The specular alpha of 0 matters: SetMaterial reads it as the switch for specular light, so
// passing this material turns that off.
D3DMATERIAL8 DefaultObjectMaterial() {
  D3DMATERIAL8 m{};
  m.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
  m.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
  m.Specular = {0, 0, 0, 0};
  m.Emissive = {0, 0, 0, 1.0f};
  m.Power = 0;
  return m;
}

TD3DObject::TD3DObject(TEngine& AEngine, int32_t AModel, const D3DXVECTOR3& APosition,
                       const D3DXVECTOR3& ARotation, uint8_t AGroup)
    : Engine_(AEngine) {
  Model = AModel;
  Position = PrevPosition = APosition;
  Rotation = PrevRotation = ARotation;
  Group = AGroup;
  d3dx8::D3DXQUATERNION q;
  // D3DX expects yaw, pitch, roll, while the vector holds pitch in x and yaw in y; hence y goes
  // first.
  d3dx8::D3DXQuaternionRotationYawPitchRoll(&q, Rotation.y, Rotation.x, Rotation.z);
  d3dx8::D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
  Material = SavedMaterial = DefaultObjectMaterial();
  // The world box is built from the local one, so these two calls must stay in this order.
  ComputeBounds();
  UpdateWorldMatrix();
}

// The box display lives in the engine's list and points back here through Owner, so it must go
// before this object does.
TD3DObject::~TD3DObject() {
  HitFrames.clear();
  FreeShadowVolumes();
  ShowBoundingBox(false);
}

// Looked up afresh on each call, since the engine owns the model and the object holds just an
// index. Callers must expect null.
TXFile* TD3DObject::ModelObject() const {
  return IsValidIndex(Engine_.XFiles, Model) ? Engine_.XFiles[std::size_t(Model)] : nullptr;
}

void TD3DObject::UpdateWorldMatrix() {
  D3DXMATRIX scaling, translation;
  d3dx8::D3DXMatrixScaling(&scaling, Scale.x, Scale.y, Scale.z);
  const D3DXVECTOR3 at = Position + RenderOffset;
  d3dx8::D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
  // Scale applies first, then rotation, then translation. With scale 2 and position 10, a local x
  // of 1 lands at 12; with translation first, the position would be scaled too.
  World = scaling * RotationMatrix * translation;
  // The inverse fails for a matrix that cannot be undone, such as one with a zero scale component;
  // identity then keeps InverseWorld defined.
  if (!d3dx8::D3DXMatrixInverse(&InverseWorld, nullptr, &World))
    d3dx8::D3DXMatrixIdentity(&InverseWorld);
  // The bits of i pick the corner: 5 is binary 101, so max x, min y, max z. All eight are needed
  // because rotation can make any of them the extreme: a square of side 1 turned by 45 degrees
  // spans about 1.41.
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 corner(i & 1 ? LocalMax.x : LocalMin.x, i & 2 ? LocalMax.y : LocalMin.y,
                             i & 4 ? LocalMax.z : LocalMin.z);
    const D3DXVECTOR3 p = transformed(corner, World);
    if (i == 0) {
      WorldMin = WorldMax = p;
    } else {
      d3dx8::D3DXVec3Minimize(&WorldMin, &WorldMin, &p);
      d3dx8::D3DXVec3Maximize(&WorldMax, &WorldMax, &p);
    }
  }
}

// The history is one step deep and moves on every call, so setting the same position twice makes
// PrevPosition equal to Position.
void TD3DObject::SetPosition(const D3DXVECTOR3& V) {
  PrevPosition = Position;
  Position = V;
  UpdateWorldMatrix();
}

void TD3DObject::SetRotation(const D3DXVECTOR3& V) {
  PrevRotation = Rotation;
  Rotation = V;
  d3dx8::D3DXQUATERNION q;
  d3dx8::D3DXQuaternionRotationYawPitchRoll(&q, V.y, V.x, V.z);
  d3dx8::D3DXMatrixRotationQuaternion(&RotationMatrix, &q);
  UpdateWorldMatrix();
}

// Rotation and PrevRotation keep the angles last given, so GetRotation does not report this
// matrix. The next SetRotation replaces it.
void TD3DObject::SetRotationMatrix(const D3DXMATRIX& M) {
  RotationMatrix = M;
  UpdateWorldMatrix();
}

void TD3DObject::SetScaleEx(const D3DXVECTOR3& V, bool MeshFlag) {
  if (MeshFlag) {
    if (TXFile* model = ModelObject()) model->SetMeshScale(V);
    ShadowDirty = true;
    return;
  }
  PrevScale = Scale;
  Scale = V;
  UpdateWorldMatrix();
}

// Factor means two things. For the mesh it is the scale to reach, so 2 given twice stays 2; for
// the object it multiplies the current scale, so 2 given twice makes 4.
void TD3DObject::RescaleUniform(bool MeshFlag, float Factor) {
  if (MeshFlag) {
    if (TXFile* model = ModelObject()) model->SetMeshScale(Factor);
    ShadowDirty = true;
    return;
  }
  Scale = Scale * Factor;
  UpdateWorldMatrix();
}

// Measures along the model's own axes, ignoring rotation: a local width of 2 at scale 3 is 6
// however the object is turned, unlike the width of the world box.
void TD3DObject::GetSize(D3DXVECTOR3& Size) const {
  const D3DXVECTOR3 extent = LocalMax - LocalMin;
  Size = {extent.x * Scale.x, extent.y * Scale.y, extent.z * Scale.z};
}

void TD3DObject::SetModel(int32_t Index) {
  if (!IsValidIndex(Engine_.XFiles, Index)) return;
  Model = Index;
  ComputeBounds();
  UpdateWorldMatrix();
}

// The check happens when the index is set, not at drawing. An index whose texture is not loaded
// yet becomes -1, so the setter must be called again once it is.
int32_t TD3DObject::loadedTexture(int32_t Index) const {
  return IsValidIndex(Engine_.Textures, Index) && Engine_.Textures[std::size_t(Index)]->Texture
             ? Index
             : -1;
}

void TD3DObject::SetTexture(int32_t Index) { Texture = loadedTexture(Index); }
void TD3DObject::SetTexture2(int32_t Index) { Texture2 = loadedTexture(Index); }
void TD3DObject::SetTexture3(int32_t Index) { Texture3 = loadedTexture(Index); }

void TD3DObject::SetEnvTexture(int32_t Index) {
  BumpTexture = loadedTexture(Index);
  // The switch is made on the shared model's root mesh, not on this object, so the latest call for
  // that model decides.
  if (TXFile* model = ModelObject()) model->SetNormalMapping(BumpTexture >= 0);
}

bool TD3DObject::SetMaterial(const D3DMATERIAL8& M) {
  Material = SavedMaterial = M;
  Specular = M.Specular.a > 0;
  return Specular;
}

void TD3DObject::SetHighlight(bool On) {
  Highlight = On;
  // Starting from the saved material keeps repeated calls from piling up, and it is also all that
  // switching off needs.
  Material = SavedMaterial;
  if (!On) return;
  Material.Emissive = {200.0f, 0.0f, 0.0f, 1.0f};
  if (Texture >= 0 || Texture2 >= 0) {
    Material.Diffuse = {255.0f, 0.0f, 0.0f, 1.0f};
    Material.Ambient = {255.0f, 0.0f, 0.0f, 1.0f};
  }
}

void TD3DObject::ShowBoundingBox(bool On) {
  // Only this object's own cube goes: the slot may since hold another owner's.
  if (IsValidIndex(Engine_.SimpleObjects, BoxDisplay) &&
      Engine_.SimpleObjects[std::size_t(BoxDisplay)]->Owner == this)
    Engine_.DeleteObject(KindSimpleObject, BoxDisplay);
  BoxDisplay = -1;
  if (!On) return;
  const D3DXVECTOR3 size = WorldMax - WorldMin;
  // The centre is the minimum plus half the size: from 2 to 6 the size is 4 and the centre 4. The
  // box is a snapshot; UpdateWorldMatrix does not move it, so ask again after a move.
  BoxDisplay = Engine_.CreateBox(WorldMin + size * 0.5f, {0, 0, 0}, size, 0xFFFFFF00);
  Engine_.SimpleObjects[std::size_t(BoxDisplay)]->Owner = this;
}

// Everything is reset first, so each early return leaves an empty box and HasBounds_ false, which
// makes Intersect refuse the object. The world box is not touched here.
void TD3DObject::ComputeBounds() {
  HasBounds_ = false;
  LocalMin = LocalMax = {0, 0, 0};
  BoxTriangles = {};
  TXFile* model = ModelObject();
  TD3DMesh* mesh = model ? model->RootMesh() : nullptr;
  if (!mesh || !mesh->Mesh) return;
  BYTE* data = nullptr;
  if (FAILED(mesh->Mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return;
  const HRESULT hr = d3dx8::D3DXComputeBoundingBox(
      reinterpret_cast<const D3DVECTOR*>(data), mesh->Mesh->GetNumVertices(),
      mesh->Mesh->GetNumBytesPerVertex(), &LocalMin, &LocalMax);
  // Unlocked before the result is tested, so a failed computation does not leave the buffer
  // locked.
  mesh->Mesh->UnlockVertexBuffer();
  if (FAILED(hr)) return;
  HasBounds_ = true;
  const auto corner = [&](int i) {
    return D3DVECTOR{i & 1 ? LocalMax.x : LocalMin.x, i & 2 ? LocalMax.y : LocalMin.y,
                     i & 4 ? LocalMax.z : LocalMin.z};
  };
  // Two triangles for each face, as corner numbers (bit 0 x, bit 1 y, bit 2 z).
  static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  // Each face is split along the diagonal from its first to its third corner. Face {0, 2, 6, 4},
  // the min x side, gives triangles 0-2-6 and 0-6-4; the last face fills entries 10 and 11.
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f];
    BoxTriangles[std::size_t(2 * f)] = {{corner(q[0]), corner(q[1]), corner(q[2])}};
    BoxTriangles[std::size_t(2 * f + 1)] = {{corner(q[0]), corner(q[2]), corner(q[3])}};
  }
}

namespace {

// ForEach passes its callback a single pointer, so the ray and the list for its hits travel
// together. Hits is borrowed and must outlive the walk.
struct RayQuery {
  D3DXVECTOR3 Start, Direction;
  std::vector<TFrameHit>* Hits;
  float U = 0, V = 0;
};

void intersectFrame(TD3DFrame& frame, void* data) {
  auto& query = *static_cast<RayQuery*>(data);
  if (!frame.Mesh || !frame.Mesh->Mesh) return;
  BOOL hit = FALSE;
  DWORD face = 0;
  float u = 0, v = 0, distance = 0;
  if (FAILED(d3dx8::D3DXIntersect(frame.Mesh->Mesh, &query.Start, &query.Direction, &hit, &face,
                                  &u, &v, &distance, nullptr, nullptr)) ||
      !hit)
    return;
  query.Hits->push_back({distance, frame.Name});
  query.U = u;
  query.V = v;
}

}  // namespace

// The box test and the mesh test are alternatives: Exact goes straight to the mesh. End gives just
// the direction, so a hit beyond it still counts. On a miss Distance is -1 and WorldHit is left as
// it was.
bool TD3DObject::Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                           float& Distance, D3DXVECTOR3& WorldHit, bool Exact) {
  Distance = -1;
  if (!Pickable || !HasBounds_) return false;
  TXFile* model = ModelObject();
  if (!model || !model->Root) return false;
  const D3DXVECTOR3 localStart = transformed(Start, InverseWorld);
  const D3DXVECTOR3 localEnd = transformed(End, InverseWorld);
  const D3DXVECTOR3 along = localEnd - localStart;
  D3DXVECTOR3 direction;
  d3dx8::D3DXVec3Normalize(&direction, &along);
  // From inside, a ray can meet the box only on its way out, which says nothing about the model,
  // so the mesh is tested instead. A start exactly on a face does not count as inside.
  if (localStart.x > LocalMin.x && localStart.x < LocalMax.x && localStart.y > LocalMin.y &&
      localStart.y < LocalMax.y && localStart.z > LocalMin.z && localStart.z < LocalMax.z)
    Exact = true;
  float local = -1;
  if (!Exact) {
    for (const engine::TTriangle& t : BoxTriangles) {
      float u = 0, v = 0, d = 0;
      if (!d3dx8::D3DXIntersectTri(&t.Corners[0], &t.Corners[1], &t.Corners[2], &localStart,
                                   &direction, &u, &v, &d))
        continue;
      // A negative value means no hit yet; after that the nearest wins. Distances of 5 and then 3
      // leave 3.
      if (local < 0 || d < local) {
        local = d;
        U = u;
        V = v;
      }
    }
  } else {
    HitFrames.clear();
    RayQuery query{localStart, direction, &HitFrames};
    model->Root->ForEach(&intersectFrame, &query);
    for (const TFrameHit& h : HitFrames)
      if (local < 0 || h.Distance < local) {
        local = h.Distance;
        U = query.U;
        V = query.V;
      }
  }
  if (local < 0) return false;
  // The local distance is in model units: at scale 2, a local 3 is 6 in the world. The hit point
  // is therefore transformed and its distance measured from Start.
  WorldHit = transformed(localStart + direction * local, World);
  const D3DXVECTOR3 fromStart = WorldHit - Start;
  Distance = d3dx8::D3DXVec3Length(&fromStart);
  return true;
}

// Uses the engine's LightSources if there are any, otherwise its Lights. Positions go into this
// object's model space, so InverseWorld must be current. The caller must have checked that the
// model exists, as Render does.
void TD3DObject::buildLightSources() {
  engine::TLightSourceArray sources;
  const D3DXMATRIX& inverse = InverseWorld;
  if (!Engine_.LightSources.empty()) {
    // Taken by value on purpose: the engine's own entry must keep its world position for the next
    // object.
    for (engine::TLightSource source : Engine_.LightSources) {
      const D3DXVECTOR3 at = transformed(source.Position, inverse);
      source.Position = at;
      sources.push_back(source);
    }
  } else if (!Engine_.Lights.empty()) {
    for (const TD3DLight* light : Engine_.Lights) {
      if (!light) continue;
      engine::TLightSource source{};
      source.Position = transformed(light->StagedPosition, inverse);
      // The colour travels as a D3DCOLOR: what the record holds is that colour's value.
      source.Diffuse = colourValue(colourOf(light->StagedDiffuse));
      sources.push_back(source);
    }
  }
  if (sources.empty()) {
    engine::TLightSource source{};
    source.Position = {0, 2, 0};
    source.Diffuse = colourValue(0xFFFFFFFF);
    sources.push_back(source);
  }
  ModelObject()->SetLightSources(sources);
}

void TD3DObject::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  TXFile* model = ModelObject();
  // A model index naming no model draws nothing (and casts nothing).
  if (!Visible || !device || !model) return;
  // The test uses the box without RenderOffset. A culled object returns before the offset is
  // cleared, so the offset waits for the next draw that passes, and the shadow update is skipped
  // too.
  if (!(Engine_.PassFlags & PassNoFrustum) && Engine_.CullingOn &&
      !engine::BoxInFrustum(WorldMin, WorldMax, Engine_.FrustumPlanes))
    return;
  const bool offset = RenderOffset.x != 0 || RenderOffset.y != 0 || RenderOffset.z != 0;
  if (offset) {
    // The offset is worked into World for this draw and then zeroed, so the second update after
    // drawing puts the object back. That happens before Update, so shadows are built from the
    // resting place.
    UpdateWorldMatrix();
    RenderOffset = {0, 0, 0};
  }
  device->SetTransform(D3DTS_WORLD, &World);
  if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  DWORD lighting = TRUE;
  // Read so it can be put back after drawing, because the bump path turns lighting off.
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  const bool specular = Specular && lighting;
  if (specular) {
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetRenderState(D3DRS_LOCALVIEWER, TRUE);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  }
  const D3DMATERIAL8* material = OwnMaterial ? &Material : nullptr;
  if (BumpTexture >= 0) {
    // Done before each bump-mapped draw because the lights are stored in the shared model but
    // expressed in this object's space; another object's lights would be misplaced.
    buildLightSources();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
  }
  model->Render(false, Texture, Texture2, BumpTexture, Texture3, material);
  device->SetRenderState(D3DRS_LIGHTING, lighting);
  if (specular) device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  if (offset) UpdateWorldMatrix();
  if (!(Engine_.PassFlags & PassRepeat)) Update();
}

void TD3DObject::Update() {
  if (CastShadow && Engine_.ShadowsOn) BuildShadowVolumes();
}

void TD3DObject::BuildShadowVolumes() {
  TXFile* model = ModelObject();
  // The shadow needs the model as one mesh.
  if (!model || !model->SingleMesh) return;
  const std::size_t lights = Engine_.Lights.size();
  // Volumes are matched to lights by index below, so slot i must exist for light i even when that
  // light is null or disabled.
  EnsureShadowVolumes(ShadowVolumes, lights);
  d3dx8::ID3DXMesh* mesh = model->GetMesh();
  if (!mesh) return;
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
    mesh->Release();
    return;
  }
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
    mesh->UnlockVertexBuffer();
    mesh->Release();
    return;
  }
  // Only 16-bit indices are read; a wider mesh casts no shadow.
  if (!(mesh->GetOptions() & d3dx8::D3DXMESH_32BIT)) {
    const int32_t stride = int32_t(d3dx8::D3DXGetFVFVertexSize(mesh->GetFVF()));
    for (std::size_t i = 0; i < lights; ++i) {
      const TD3DLight* light = Engine_.Lights[i];
      if (!light || !light->Enabled) continue;
      TD3DShadowVolume& volume = *ShadowVolumes[i];
      volume.SetWorld(World);
      // A plane of four zeros is passed when no shadow floor is known.
      volume.SetFloor(Engine_.ShadowFloorKnown ? TD3DShadowVolume::FloorPlane(World, Engine_.ShadowFloor)
                                               : d3dx8::D3DXPLANE(0, 0, 0, 0));
      // The vertices are in model space, so the light is brought there too.
      volume.Build(vertices, mesh->GetNumVertices(), reinterpret_cast<const uint16_t*>(indices),
                   stride, int32_t(mesh->GetNumFaces()),
                   transformed(light->StagedPosition, InverseWorld), ShadowDirty);
    }
  }
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  mesh->Release();
  // Cleared after the loop because each light's volume needs to see the flag. A failed lock
  // returns earlier and leaves it set for the next try.
  ShadowDirty = false;
}

// Draws nothing until an earlier Update has created the volumes. They are rebuilt here to follow
// the lights, and World is set because their geometry is in model space.
void TD3DObject::RenderShadowVolumes() {
  if (!Visible || !CastShadow || ShadowVolumes.empty() || !ModelObject()) return;
  Engine_.Device->SetTransform(D3DTS_WORLD, &World);
  BuildShadowVolumes();
  for (const auto& volume : ShadowVolumes) volume->Render(Engine_.Device);
}

// ---- The engine's rows and creator

namespace {

TD3DObject& object(const TEngine& e, int32_t i) { return *e.Objects[std::size_t(i)]; }
void freeObject(TEngine& e, int32_t i) { delete e.Objects[std::size_t(i)]; }
void invalidateObject(TEngine& e, int32_t i) { object(e, i).InvalidateDeviceObjects(); }
HRESULT restoreObject(TEngine& e, int32_t i) { return object(e, i).RestoreDeviceObjects(); }
void renderObject(TEngine& e, int32_t i) { object(e, i).Render(); }
bool objectVisible(const TEngine& e, int32_t i) { return object(e, i).GetVisible(); }
void renderObjectShadow(TEngine& e, int32_t i) { object(e, i).RenderShadowVolumes(); }
// On a miss Distance is still set to -1, while HitPoint and HitData keep their old values. The
// surface coordinates u and v are dropped.
bool intersectObject(TEngine& e, int32_t i, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                     uint8_t exact, TCollisionInfo& hit) {
  float u = 0, v = 0;
  if (!object(e, i).Intersect(start, end, u, v, hit.Distance, hit.HitPoint, exact != 0))
    return false;
  hit.HitData = hit.HitPoint;
  return true;
}

}  // namespace

namespace {

// The planar mirror's hidden model object: a .x object of the engine's Objects.
TD3DObject* mirrorObject(const TEngine& Engine, int32_t Index) {
  // The range check does not rule out an empty slot, so callers must test the result in either
  // case.
  if (Index < 0 || std::size_t(Index) >= Engine.Objects.size()) return nullptr;
  return Engine.Objects[std::size_t(Index)];
}

int32_t mirrorCreateObject(TEngine& Engine, const std::string& Name, const D3DXVECTOR3& Position,
                           const D3DXVECTOR3& Rotation, const D3DXVECTOR3& LoadScale,
                           uint8_t Group, uint8_t Option) {
  return Engine.CreateObject(Name, Position, Rotation, LoadScale, Group, Option);
}

void mirrorSetScale(TEngine& Engine, int32_t Index, const D3DXVECTOR3& Scale) {
  // False scales this object alone; true would resize the vertices for every user of the model.
  if (TD3DObject* o = mirrorObject(Engine, Index)) o->SetScaleEx(Scale, false);
}

void mirrorSetVisible(TEngine& Engine, int32_t Index, bool Visible) {
  if (TD3DObject* o = mirrorObject(Engine, Index)) o->SetVisible(Visible);
}

void mirrorWorldBox(const TEngine& Engine, int32_t Index, D3DXVECTOR3& Min, D3DXVECTOR3& Max) {
  TD3DObject* o = mirrorObject(Engine, Index);
  if (!o) return;
  o->UpdateWorldMatrix();
  o->ComputeBounds();
  Min = o->WorldMin;
  Max = o->WorldMax;
}

void mirrorWorldMatrix(const TEngine& Engine, int32_t Index, D3DMATRIX& World) {
  if (TD3DObject* o = mirrorObject(Engine, Index)) World = o->World;
}

// The model's own buffers, a reference each for the mirror to release.
bool mirrorMesh(const TEngine& Engine, int32_t Index, TMirrorMesh& Mesh) {
  const TD3DObject* o = mirrorObject(Engine, Index);
  const TXFile* model = o ? o->ModelObject() : nullptr;
  const TD3DMesh* mesh = model ? model->RootMesh() : nullptr;
  if (!mesh || !mesh->Mesh) return false;
  d3dx8::ID3DXMesh* m = mesh->Mesh;
  if (FAILED(m->GetVertexBuffer(&Mesh.VertexBuffer))) return false;
  // If the second buffer cannot be had, the first reference is given back and nulled, so a false
  // result leaves the caller nothing to release.
  if (FAILED(m->GetIndexBuffer(&Mesh.IndexBuffer))) {
    Mesh.VertexBuffer->Release();
    Mesh.VertexBuffer = nullptr;
    return false;
  }
  Mesh.FVF = m->GetFVF();
  Mesh.VertexSize = m->GetNumBytesPerVertex();
  Mesh.VertexCount = int32_t(m->GetNumVertices());
  Mesh.FaceCount = int32_t(m->GetNumFaces());
  return true;
}

}  // namespace

// Also fills the MirrorModel table, so it must run before the mirror uses its model. Those entries
// are matched by position, and their order must follow the table's members.
void FillObjectOps(THolderOps& Objects) {
  Objects.Free = &freeObject;
  Objects.Invalidate = &invalidateObject;
  Objects.Restore = &restoreObject;
  // The planar mirror reaches its hidden model object through these.
  MirrorModel = {&mirrorCreateObject, &mirrorSetScale,    &mirrorSetVisible,
                 &mirrorWorldBox,     &mirrorWorldMatrix, &mirrorMesh};
}

void FillObjectFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderObject;
  Frame.Visible = &objectVisible;
  Frame.RenderShadowVolume = &renderObjectShadow;
  Frame.IntersectRay = &intersectObject;
}

int32_t TEngine::CreateObject(const std::string& Name, const D3DXVECTOR3& Position,
                              const D3DXVECTOR3& Rotation, const D3DXVECTOR3& LoadScale,
                              uint8_t Group, uint8_t Option) {
  // LoadXFile takes Option before Group, the reverse of this method. Both are uint8_t, so a swap
  // would compile unnoticed.
  const int32_t model = LoadXFile(Name, LoadScale, Option, Group);
  if (model < 0) return -1;
  // The slot is taken after the model has loaded, so a failed load uses none. The constructor
  // finds the model through the engine's list, where LoadXFile has already put it.
  const int32_t slot = TakeFreeSlot(Objects);
  auto* created = new TD3DObject(*this, model, Position, Rotation, Group);
  created->Index = slot;
  Objects[std::size_t(slot)] = created;
  return slot;
}

}  // namespace korvane::d3d8
