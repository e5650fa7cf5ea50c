/*
 * Puts one instance of a shared model into the world: drawing, ray tests, transforms and physics
 * over geometry that other instances may use too. SetModel takes a reference on the model and
 * derives LocalBox and its twelve triangles, which Intersect tries before the real mesh. Models
 * with a frame hierarchy are walked through FrameCallback, where the mode in TFrameQuery selects
 * bounds, ray test or collision shapes. The setters push position, rotation and size into the
 * shapes through SyncGeoms; with Physics on, Update reads position and rotation back from the
 * body. Body and shapes remember the physics world count of their creation, which teardown
 * compares with the current one.
 */
#include "scene/xobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/physics.h"
#include "scene/simple_obj.h"
#include "scene/xfile.h"
#include "scene/xmesh.h"

namespace korvane::engine {

namespace {

IDirect3DDevice9* engineDevice() { return TheEngine ? TheEngine->Device : nullptr; }

// Null for a missing engine or an index outside the list, so a DisplayBox of -1 can be passed
// straight in.
TSObjCube* boxAt(int32_t index) {
  return TheEngine && IsValidIndex(TheEngine->Boxes, index) ? TheEngine->Boxes[std::size_t(index)]
                                                            : nullptr;
}

// What FrameCallback is asked to do: 0 bounds, 1 ray test, 3 triangle-mesh shapes.
struct TFrameQuery {
  uint8_t Mode = 0;
  // In the model's space: Intersect has already taken the world matrix out, and each frame then
  // takes out its own matrix.
  D3DXVECTOR3 RayStart, RayEnd;
  // Stays 1 until a frame with vertices has replaced the old LocalBox; the frames after that only
  // widen it.
  uint8_t FirstFrame = 0;
};

// The box of a mesh's vertices (its drawable copy, else the mesh as loaded); false when empty.
bool meshBox(TD3DMesh* mesh, D3DXVECTOR3& min, D3DXVECTOR3& max) {
  // The stride is taken from the chosen mesh because the device copy can have a different vertex
  // layout, such as the tangent one. The position has to be the first element of the vertex in
  // either layout.
  ID3DXMesh* m = mesh ? (mesh->DeviceMesh ? mesh->DeviceMesh : mesh->Mesh) : nullptr;
  if (!m || m->GetNumVertices() == 0) return false;
  void* data = nullptr;
  if (FAILED(m->LockVertexBuffer(D3DLOCK_READONLY, &data))) return false;
  const HRESULT hr = D3DXComputeBoundingBox(static_cast<const D3DVECTOR*>(data),
                                            m->GetNumVertices(), m->GetNumBytesPerVertex(),
                                            &min, &max);
  m->UnlockVertexBuffer();
  return SUCCEEDED(hr);
}

// For points only, since the translation is applied as well. Rays are therefore carried between
// spaces as two points, and their direction is computed afterwards.
D3DXVECTOR3 transformed(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

bool isPlane(dGeomID g) { return dGeomGetClass(g) == dPlaneClass; }

}  // namespace

// The base SetRotation is named explicitly to store the angles without the override's work on
// attached objects and shapes. SetModel comes last because its UpdateWorldMatrix needs the
// position and rotation already in place.
TD3DObject::TD3DObject(int32_t ModelIndex, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
                       uint8_t AGroup, int32_t ATag)
    : TRenderobject(ATag) {
  Kind = KindObject;
  Group = AGroup;
  Wireframe = false;
  Lighting = true;
  Position = APosition;
  TRenderobject::SetRotation(ARotation);
  SetModel(ModelIndex);
}

// The model is released while Model still names it. DestroyBody also removes the joints and the
// shapes, so these need no step of their own.
TD3DObject::~TD3DObject() {
  if (TXFile* model = ModelObject()) model->DecRef();
  HitFrames.clear();
  Attached.clear();
  DestroyBody();
  InvalidateDeviceObjects();
  // The white box would otherwise stay in the engine's box list.
  if (BoxDisplay >= 0 && TheEngine) TheEngine->DeleteObject(KindBox, BoxDisplay);
  BoxDisplay = -1;
}

TXFile* TD3DObject::ModelObject() const {
  return TheEngine && IsValidIndex(TheEngine->XFiles, Model) ? TheEngine->XFiles[std::size_t(Model)]
                                                             : nullptr;
}

// An index outside the list keeps the current model and its reference. The old model has to be
// released before Model changes, because ModelObject finds it through that index.
void TD3DObject::SetModel(int32_t Index) {
  if (!TheEngine || !IsValidIndex(TheEngine->XFiles, Index)) return;
  if (TXFile* old = ModelObject()) old->DecRef();
  Model = Index;
  TXFile* model = TheEngine->XFiles[std::size_t(Index)];
  model->IncRef();
  ModelName = model->GetName();
  ComputeBounds();
  UpdateWorldMatrix();
  model->SetNormalMapping(UseTexture2 || UseTexture3);
  Changed = true;
}

// Rebuilds LocalBox from the vertices, then the triangles from LocalBox. Without a model, or when
// no mesh yields a box, LocalBox keeps its earlier value and the triangles are made from that.
void TD3DObject::ComputeBounds() {
  TXFile* model = ModelObject();
  if (model) {
    if (model->SingleMesh) {
      D3DXVECTOR3 min, max;
      if (meshBox(model->GetMesh(), min, max))
        LocalBox = TBoundingBox{min.x, min.y, min.z, max.x, max.y, max.z};
    } else {
      TFrameQuery query;
      query.Mode = 0;
      query.FirstFrame = 1;
      model->ForEachFrame(&query, &FrameCallback, this);
    }
  }
  const TBoundingBox& b = LocalBox;
  // Corners 0 to 3 go round the MinZ side and 4 to 7 round the MaxZ side in the same order; the
  // face table below relies on this numbering.
  const D3DXVECTOR3 c[8] = {{b.MinX, b.MinY, b.MinZ}, {b.MaxX, b.MinY, b.MinZ},
                            {b.MaxX, b.MaxY, b.MinZ}, {b.MinX, b.MaxY, b.MinZ},
                            {b.MinX, b.MinY, b.MaxZ}, {b.MaxX, b.MinY, b.MaxZ},
                            {b.MaxX, b.MaxY, b.MaxZ}, {b.MinX, b.MaxY, b.MaxZ}};
  static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                  {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f];
    // Each four-cornered face is split along its diagonal from q[0] to q[2]. Face 0 with corners
    // 0, 1, 2, 3 gives triangles 0-1-2 and 0-2-3 in slots 0 and 1; face 5 fills slots 10 and 11.
    BoxTriangles[std::size_t(f * 2)] = TTriangle{{c[q[0]], c[q[1]], c[q[2]]}};
    BoxTriangles[std::size_t(f * 2 + 1)] = TTriangle{{c[q[0]], c[q[2]], c[q[3]]}};
  }
}

// Called by ForEachFrame once per visited frame, with the object as Owner and the query as Data.
// Results go into the object itself: LocalBox, HitFrames or Geoms. Frames without a mesh add
// nothing.
void TD3DObject::FrameCallback(void* Owner, TD3DFrame* Frame, void* Data) {
  auto* self = static_cast<TD3DObject*>(Owner);
  auto* query = static_cast<TFrameQuery*>(Data);
  if (!Frame->Mesh) return;
  switch (query->Mode) {
    case 0: {
      D3DXVECTOR3 min, max;
      if (!meshBox(Frame->Mesh, min, max)) return;
      // A turning matrix can swap the order of the two corners, so the loop below sorts them per
      // axis. With x from 1 to 3 and a half turn about Y, a.x is -1 and b.x is -3; MinX ends as -3
      // and MaxX as -1.
      const D3DXVECTOR3 a = transformed(min, Frame->Matrix), b = transformed(max, Frame->Matrix);
      TBoundingBox& box = self->LocalBox;
      if (query->FirstFrame) {
        box = TBoundingBox{a.x, a.y, a.z, b.x, b.y, b.z};
        query->FirstFrame = 0;
      }
      for (const D3DXVECTOR3& p : {a, b}) {
        box.MinX = std::min(box.MinX, p.x);
        box.MinY = std::min(box.MinY, p.y);
        box.MinZ = std::min(box.MinZ, p.z);
        box.MaxX = std::max(box.MaxX, p.x);
        box.MaxY = std::max(box.MaxY, p.y);
        box.MaxZ = std::max(box.MaxZ, p.z);
      }
      break;
    }
    case 1: {
      ID3DXMesh* mesh = Frame->Mesh->DeviceMesh;
      if (!mesh) return;
      D3DXMATRIX inverse;
      // The ray is brought into the frame's space instead of moving the vertices. The direction is
      // normalized there, so dist is a length in that space.
      D3DXMatrixInverse(&inverse, nullptr, &Frame->Matrix);
      const D3DXVECTOR3 s = transformed(query->RayStart, inverse);
      const D3DXVECTOR3 e = transformed(query->RayEnd, inverse);
      const D3DXVECTOR3 d = VecNormalize(VecSub(e, s));
      BOOL hit = FALSE;
      DWORD face = 0;
      float u = 0, v = 0, dist = 0;
      LastResult = D3DXIntersect(mesh, &s, &d, &hit, &face, &u, &v, &dist, nullptr, nullptr);
      // Every frame that is hit is recorded, in visiting order and not by distance; Intersect
      // picks the smallest afterwards.
      if (hit) self->HitFrames.push_back(TFrameHit{dist, Frame->Name});
      break;
    }
    case 3:
      self->AddFrameTrimesh(Frame);
      break;
    default:
      break;
  }
}

// ---- Drawing

int32_t TD3DObject::Render() {
  // Returns the vertex count reported by the model, 0 when nothing was drawn. Bits of PassFlags
  // switch work off for a pass: 1 the update, 2 the BoxVisible test, 4 transparency, 8 the
  // environment texture, 16 the second and third textures, 32 the effects.
  if (!TheEngine) return 0;
  TEngine& e = *TheEngine;
  if (!(e.PassFlags & 1)) Update();
  if (!Visible) return 0;
  TXFile* model = ModelObject();
  if (!model) return 0;
  // Done before the BoxVisible test, so an object that is itself skipped still has its shadow
  // volumes brought up to date.
  if (CastShadow && e.ShadowsOn) UpdateShadowVolumes();
  if (!(e.PassFlags & 2) && !e.BoxVisible(WorldBox)) return 0;
  IDirect3DDevice9* d = e.Device;
  d->SetTransform(D3DTS_WORLD, &World);
  DWORD stencil = FALSE;
  // While shadows are on, an object that casts none is drawn with the stencil test off. The
  // previous state is read first and put back at the end.
  const bool stencilOff = e.ShadowsOn && !CastShadow;
  if (stencilOff) {
    d->GetRenderState(D3DRS_STENCILENABLE, &stencil);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  }
  const int32_t env = (e.PassFlags & 8) ? -1 : EnvTexture;
  const int32_t tex2 = (e.PassFlags & 16) ? -1 : Texture2;
  const int32_t tex3 = (e.PassFlags & 16) ? -1 : Texture3;
  const D3DMATERIAL9* material = UseOwnMaterial ? &Material : nullptr;
  const bool transparent = Transparency > 0 && !(e.PassFlags & 4);

  int32_t drawn = 0;
  if (!Effects.empty() && !(e.PassFlags & 32)) {
    // Effects get their extra textures through EffectParams, so the matching arguments of
    // model->Render stay -1. The parameters are cleared once and then refilled for each effect,
    // and the counts of all effects add up.
    ClearEffectParams(EffectParams);
    for (const TEffect& effect : Effects) {
      EffectParams.EffectIndex = effect.EffectIndex;
      EffectParams.World = World;
      EffectParams.Tex1 = tex2;
      EffectParams.Tex2 = tex3;
      EffectParams.CubeTex = env;
      EffectParams.ScaleBias[0] = ParallaxScale;
      EffectParams.ScaleBias[1] = ParallaxBias;
      EffectParams.Technique = effect.Technique;
      drawn += model->Render(transparent, Texture, -1, -1, -1, material, &EffectParams);
    }
  }
  // Fixed-function drawing is also the fallback: it runs when there are no effects, when the pass
  // switches them off, or when the effects drew no vertices.
  if (drawn == 0) {
    d->SetTransform(D3DTS_WORLD, &World);
    const bool specular = Specular && Lighting;
    if (specular) {
      d->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
      d->SetRenderState(D3DRS_LOCALVIEWER, env >= 0 ? TRUE : FALSE);
      d->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    }
    if (tex2 >= 0) d->SetRenderState(D3DRS_LIGHTING, FALSE);
    drawn = model->Render(transparent, Texture, env, tex2, ExtraTexture, material, nullptr);
    if (specular) d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  }
  if (stencilOff) d->SetRenderState(D3DRS_STENCILENABLE, stencil);
  return drawn;
}

// Works only for single-mesh models; a frame hierarchy gives false. GetShadowMesh adds a
// reference, so each path after a non-null result has to reach the Release at the end.
bool TD3DObject::UpdateShadowVolumes() {
  TXFile* model = ModelObject();
  if (!CastShadow || !model || !model->SingleMesh || !model->GetMesh()) return false;
  ID3DXMesh* shadow = model->GetMesh()->GetShadowMesh();
  if (!shadow) return false;
  bool result = false;
  // The volumes take 16-bit indices.
  if (!(shadow->GetOptions() & D3DXMESH_32BIT)) {
    void* vertices = nullptr;
    void* indices = nullptr;
    if (SUCCEEDED(shadow->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) {
      if (SUCCEEDED(shadow->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
        result = BuildShadowVolumes(vertices, static_cast<const uint16_t*>(indices),
                                    int32_t(shadow->GetNumBytesPerVertex()),
                                    int32_t(shadow->GetNumFaces()));
        shadow->UnlockIndexBuffer();
      }
      shadow->UnlockVertexBuffer();
    }
  }
  shadow->Release();
  return result;
}

void TD3DObject::Update() {
  // With Physics on, the body owns the placement. Position is written directly and not through
  // SetPosition, which would push it back into the shapes and move the attached objects.
  if (!Physics) {
    TRenderobject::Update();
    return;
  }
  // Without a body or a shape nothing is applied, and the pending force and torque are kept for a
  // later update.
  if (!Body || Geoms.empty()) return;
  dBodyAddForce(Body, PendingForce.x, PendingForce.y, PendingForce.z);
  dBodyAddTorque(Body, PendingTorque.x, PendingTorque.y, PendingTorque.z);
  // Cleared once handed over, so each pending push acts on the body a single time.
  PendingForce = D3DXVECTOR3();
  PendingTorque = D3DXVECTOR3();
  const dReal* p = dBodyGetPosition(Body);
  Position = D3DXVECTOR3(float(p[0]), float(p[1]), float(p[2]));
  ODERotToMatrix4(dBodyGetRotation(Body), RotationMatrix);
  UpdateWorldMatrix();
  RefitGeomBoxes();
  if (dGeomGetClass(Geoms[0].Geom) == dSphereClass) {
    // Rolling friction: a ball on a plane would otherwise roll forever.
    const dReal* w = dBodyGetAngularVel(Body);
    // A torque against the spin, proportional to its speed: the faster the ball turns, the
    // stronger the brake. It is added after the pending torque and acts in the next simulation
    // step.
    const dReal k = -50.0 * PhysicsStepSize;
    dBodyAddTorque(Body, k * w[0], k * w[1], k * w[2]);
  }
}

bool TD3DObject::AddEffect(uint8_t AKind, const std::string& Technique) {
  const bool ok = TRenderobject::AddEffect(AKind, Technique);
  // These two kinds need the tangent layout of the mesh, which is switched on only after the base
  // class has accepted the effect. The switch is on the shared model, so its other instances draw
  // from that layout too.
  if (ok && (AKind == 3 || AKind == 4))
    if (TXFile* model = ModelObject()) model->SetNormalMapping(true);
  return ok;
}

void TD3DObject::ClearEffects() {
  TRenderobject::ClearEffects();
  if (TXFile* model = ModelObject()) model->SetNormalMapping(false);
}

// ---- Ray test

bool TD3DObject::Intersect(const D3DVECTOR& Start, const D3DVECTOR& End, float& U, float& V,
                           float& Distance, D3DXVECTOR3& HitPoint, bool Exact,
                           bool IgnorePickable) {
  // End gives only the direction of the ray, not its length: a hit beyond End still counts.
  if (!Visible || !(Pickable || IgnorePickable)) return false;
  TXFile* model = ModelObject();
  const D3DXVECTOR3 s = transformed(D3DXVECTOR3(Start), InvWorld);
  const D3DXVECTOR3 e = transformed(D3DXVECTOR3(End), InvWorld);
  const D3DXVECTOR3 d = VecNormalize(VecSub(e, s));
  // A ray that starts inside the box needs no box test and goes straight to the mesh. Otherwise
  // one hit box triangle is enough to go on, and a miss of all twelve ends the test.
  if (PointInBox(s, LocalBox)) Exact = true;
  if (!Exact) {
    for (const TTriangle& t : BoxTriangles) {
      float dist = 0;
      if (D3DXIntersectTri(&t.Corners[0], &t.Corners[1], &t.Corners[2], &s, &d, &U, &V, &dist)) {
        Exact = true;
        break;
      }
    }
  }
  if (!Exact || !model) return false;
  // -1 marks "no hit yet"; real distances are never negative, so the first recorded frame hit
  // always replaces it.
  Distance = -1;
  bool hit = false;
  if (model->SingleMesh) {
    TD3DMesh* mesh = model->GetMesh();
    if (!mesh || !mesh->DeviceMesh) return false;
    BOOL meshHit = FALSE;
    DWORD face = 0;
    float dist = -1;
    LastResult = D3DXIntersect(mesh->DeviceMesh, &s, &d, &meshHit, &face, &U, &V, &dist, nullptr,
                               nullptr);
    if (meshHit) {
      Distance = dist;
      hit = true;
    }
  } else {
    HitFrames.clear();
    TFrameQuery query;
    query.Mode = 1;
    query.RayStart = s;
    query.RayEnd = e;
    model->ForEachFrame(&query, &FrameCallback, this);
    for (const TFrameHit& h : HitFrames)
      if (Distance < 0 || h.Distance < Distance) Distance = h.Distance;
  }
  if (Distance > -1) {
    // The distance so far is in model space. The hit point is taken to the world and measured
    // again from Start, so scaling counts: 3 units along the ray in a model scaled by 2 become 6.
    HitPoint = transformed(VecAdd(s, VecScale(d, Distance)), World);
    Distance = VecLength(VecSub(HitPoint, D3DXVECTOR3(Start)));
    return true;
  }
  return hit;
}

// ---- Transforms

void TD3DObject::SetPosition(const D3DVECTOR& P) {
  // The delta has to be taken before the base class overwrites Position. Attached objects receive
  // the same delta through their own SetPosition, which passes it on to whatever is attached to
  // them.
  const D3DXVECTOR3 delta = VecSub(D3DXVECTOR3(P), Position);
  MoveAttached(true, false, delta);
  TRenderobject::SetPosition(P);
  if (BoxDisplay >= 0) ShowBoundingBox(true);
  if (!Geoms.empty()) SyncGeoms(true, false, false);
}

void TD3DObject::SetRotation(const D3DVECTOR& Angles) {
  // The difference of the angles is added to the angles of each attached object; their positions
  // do not swing round this one.
  const D3DXVECTOR3 delta = VecSub(D3DXVECTOR3(Angles), Rotation);
  MoveAttached(false, true, delta);
  TRenderobject::SetRotation(Angles);
  if (!Geoms.empty()) SyncGeoms(false, true, false);
}

// Attached objects stay as they are here, because only SetRotation has an angle delta to hand on.
void TD3DObject::SetRotationMatrix(const D3DMATRIX& M) {
  TRenderobject::SetRotationMatrix(M);
  if (!Geoms.empty()) SyncGeoms(false, true, false);
}

void TD3DObject::MoveBy(const D3DVECTOR& Delta) { SetPosition(VecAdd(Position, Delta)); }

void TD3DObject::MoveAttached(bool Move, bool Turn, const D3DVECTOR& Delta) {
  if (!TheEngine) return;
  for (const TAttachedObject& a : Attached) {
    // Attachments are list indices and not pointers, so entries that are unset, detached or out of
    // range are skipped. The test against this below stops an object attached to itself from
    // recursing forever.
    if (a.Index < 0 || a.Detached || !IsValidIndex(TheEngine->Objects, a.Index)) continue;
    TD3DObject* o = TheEngine->Objects[std::size_t(a.Index)];
    if (o == this) continue;
    if (Move)
      o->SetPosition(VecAdd(o->Position, Delta));
    else if (Turn)
      o->SetRotation(VecAdd(o->Rotation, Delta));
  }
}

// MeshScale chooses between scaling this instance and scaling the geometry of the shared model. In
// the second case the bounds are computed again from the changed vertices before the shapes are
// resized.
void TD3DObject::SetScaleEx(const D3DVECTOR& V, bool MeshScale) {
  if (!MeshScale) {
    SetScale(V);
    return;
  }
  if (TXFile* model = ModelObject()) model->SetMeshScale(V);
  ComputeBounds();
  Changed = true;
  if (!Geoms.empty()) SyncGeoms(false, false, true);
}

void TD3DObject::Rescale(const D3DVECTOR& V, bool MeshScale) {
  if (!MeshScale) {
    TRenderobject::Rescale(V);
    return;
  }
  if (TXFile* model = ModelObject()) model->SetMeshScale(V);
  ComputeBounds();
  Changed = true;
}

void TD3DObject::RescaleUniform(bool MeshScale, float S) {
  Rescale(D3DVECTOR{S, S, S}, MeshScale);
}

void TD3DObject::GetScaleEx(bool MeshScale, D3DXVECTOR3& V) const {
  TXFile* model = ModelObject();
  if (MeshScale && model)
    model->GetMeshScale(false, V);
  else
    V = Scale;
}

// ---- Looks

void TD3DObject::SetExtraTexture(int32_t Index, const std::string& Name) {
  if (!TheEngine) return;
  // A name that is not empty takes precedence over Index. The result is kept only if the entry
  // really holds a texture, otherwise ExtraTexture becomes -1.
  if (!Name.empty()) Index = TheEngine->LoadTexture(Name, false, 0);
  ExtraTexture = IsValidIndex(TheEngine->Textures, Index) &&
                         TheEngine->Textures[std::size_t(Index)]->Texture
                     ? Index
                     : -1;
}

void TD3DObject::SetHighlight(bool On) {
  Highlighted = On;
  // Runs before Material is copied, when switching on as well as off. A textured object also gets
  // dark red diffuse and ambient colours, not just the red glow.
  RestoreMaterial();
  if (!On) return;
  D3DMATERIAL9 m = Material;
  m.Emissive = ColorValue(0.5f, 0, 0, 1);
  if (Texture >= 0 || EnvTexture >= 0) {
    m.Diffuse = ColorValue(0.2f, 0, 0, 1);
    m.Ambient = ColorValue(0.2f, 0, 0, 1);
  }
  SetCurrentMaterial(m);
}

void TD3DObject::ShowBoundingBox(bool On) {
  if (!TheEngine) return;
  // The old box is always deleted first, so calling this again with true rebuilds it at the
  // current bounds; SetPosition relies on that. For x from -1 to 3 the new box has centre 1 and
  // size 4.
  if (BoxDisplay >= 0) TheEngine->DeleteObject(KindBox, BoxDisplay);
  BoxDisplay = -1;
  if (!On) return;
  const D3DXVECTOR3 centre((WorldBox.MinX + WorldBox.MaxX) / 2, (WorldBox.MinY + WorldBox.MaxY) / 2,
                           (WorldBox.MinZ + WorldBox.MaxZ) / 2);
  const D3DXVECTOR3 size(WorldBox.MaxX - WorldBox.MinX, WorldBox.MaxY - WorldBox.MinY,
                         WorldBox.MaxZ - WorldBox.MinZ);
  BoxDisplay = TheEngine->CreateBox(centre, D3DXVECTOR3(), size, int32_t(0xFFFFFFFF), false);
}

void TD3DObject::ScrollTexture(const std::string& FrameName, float DU, float DV) {
  if (TXFile* model = ModelObject()) model->ScrollTexture(FrameName, DU, DV);
}

TD3DFrame* TD3DObject::FindFrame(const std::string& Name) const {
  TXFile* model = ModelObject();
  return model ? model->FindFrame(Name) : nullptr;
}

// ---- Physics

bool TD3DObject::CreateGeom(uint8_t GeomKind, bool WithBody) {
  if (!TheEngine || !TheEngine->PhysicsSpace) return false;
  if (GeomKind == GeomTrimesh) return CreateTrimeshGeoms(WithBody);
  if (GeomKind < GeomPlane || GeomKind > GeomCylinder) return false;
  // Has to be read before DestroyGeoms, which deletes the display box together with its shape.
  const bool hadBox = !Geoms.empty() && Geoms[0].DisplayBox >= 0;
  DestroyGeoms();
  dSpaceID space = TheEngine->PhysicsSpace;
  dGeomID g = nullptr;
  switch (GeomKind) {
    // The plane is horizontal at the object's height. The other shapes start with unit sizes and
    // get their real ones from SyncGeoms below.
    case GeomPlane: g = dCreatePlane(space, 0, 1, 0, Position.y); break;
    case GeomBox: g = dCreateBox(space, 1, 1, 1); break;
    case GeomSphere: g = dCreateSphere(space, 1); break;
    default: g = dCreateCylinder(space, 1, 1); break;
  }
  TGeomInfo info;
  info.Geom = g;
  TXFile* model = ModelObject();
  info.FrameName = model && model->GetRootFrame() ? model->GetRootFrame()->Name : "root";
  Geoms.push_back(std::move(info));
  // Stamped only after DestroyGeoms, which still needs the count that belongs to the old shapes.
  GeomGeneration = PhysicsGeneration;
  GetObjectID(Identity);
  // The library keeps the address of Identity, so the object must stay at the same place in memory
  // while its shapes or body exist.
  dGeomSetData(g, &Identity);
  // Comes after the shape is stored, because CreateBody binds Geoms[0]. A plane gets no body,
  // whatever WithBody says.
  if (GeomKind != GeomPlane && WithBody) CreateBody();
  SyncGeoms(true, true, true);
  if (hadBox) ShowGeomBox(true);
  RefitGeomBoxes();
  return true;
}

bool TD3DObject::CreateTrimeshGeoms(bool WithBody) {
  TXFile* model = ModelObject();
  if (!TheEngine || !TheEngine->PhysicsWorld || !TheEngine->PhysicsSpace || !model) return false;
  const bool hadBox = !Geoms.empty() && Geoms[0].DisplayBox >= 0;
  DestroyGeoms();
  GeomGeneration = PhysicsGeneration;
  GetObjectID(Identity);
  TrimeshFailed = false;
  TFrameQuery query;
  query.Mode = 3;
  model->ForEachFrame(&query, &FrameCallback, this);
  if (TrimeshFailed) DestroyGeoms();  // a frame too large for a shape: no shape at all
  if (Geoms.empty()) return false;
  if (WithBody) CreateBody();
  if (hadBox) ShowGeomBox(true);
  // Sizes stays false: the vertices already carry the size, and SyncGeomSizes would call this
  // method again.
  SyncGeoms(true, true, false);
  RefitGeomBoxes();
  return true;
}

// A frame mesh of more than MaxTrimeshVertices vertices makes no shape (false).
bool TD3DObject::AddFrameTrimesh(TD3DFrame* Frame) {
  ID3DXMesh* source = Frame->Mesh ? Frame->Mesh->DeviceMesh : nullptr;
  if (!source) return false;
  ID3DXMesh* mesh = nullptr;
  // The clone gives one known layout whatever the device copy uses: position and normal, six
  // floats per vertex, in readable system memory.
  if (FAILED(source->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL, engineDevice(),
                                  &mesh)))
    return false;
  const uint32_t vertexCount = mesh->GetNumVertices();
  const uint32_t faceCount = mesh->GetNumFaces();
  // A mesh of 65001 vertices still passes; with 65002 the flag makes CreateTrimeshGeoms drop the
  // shapes of the other frames too. An empty mesh only skips its own frame.
  if (vertexCount > MaxTrimeshVertices) TrimeshFailed = true;
  if (vertexCount > MaxTrimeshVertices || vertexCount == 0 || faceCount == 0) {
    mesh->Release();
    return false;
  }
  TGeomInfo info;
  info.FrameName = Frame->Name.substr(0, 100);
  info.VertexCount = int32_t(vertexCount);
  info.IndexCount = int32_t(faceCount * 3);
  void* vdata = nullptr;
  void* idata = nullptr;
  bool ok = false;
  if (SUCCEEDED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &vdata))) {
    const float* v = static_cast<const float*>(vdata);
    for (uint32_t i = 0; i < vertexCount; ++i, v += 6) {
      info.Vertices.push_back({v[0], v[1], v[2], 0});
      info.Normals.push_back({v[3], v[4], v[5], 0});
    }
    mesh->UnlockVertexBuffer();
    if (SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &idata))) {
      const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
      for (int32_t i = 0; i < info.IndexCount; ++i)
        info.Indices.push_back(wide ? static_cast<const uint32_t*>(idata)[i]
                                    : static_cast<const uint16_t*>(idata)[i]);
      mesh->UnlockIndexBuffer();
      ok = true;
    }
  }
  mesh->Release();
  if (!ok) return false;
  info.TriData = dGeomTriMeshDataCreate();
  // Strides are in bytes: 16 for four floats per vertex, 12 for three 32-bit indices per triangle.
  // The arrays are not copied by the library, so they must live as long as the shape. Moving info
  // into Geoms keeps their buffers at the same address.
  dGeomTriMeshDataBuildSingle(info.TriData, info.Vertices.data(), 16, info.VertexCount,
                              info.Indices.data(), info.IndexCount, 12);
  info.Geom = dCreateTriMesh(TheEngine->PhysicsSpace, info.TriData, nullptr, nullptr, nullptr);
  dGeomSetData(info.Geom, &Identity);
  Geoms.push_back(std::move(info));
  return true;
}

// A body made before stays and takes the new first shape.
void TD3DObject::CreateBody() {
  if (!TheEngine || !TheEngine->PhysicsWorld) return;
  if (!Body) {
    Body = dBodyCreate(TheEngine->PhysicsWorld);
    BodyGeneration = PhysicsGeneration;
    // Needs Body to be set already, otherwise SetMass would only store the number.
    SetMass(Mass);
    GetObjectID(Identity);
    dBodySetData(Body, &Identity);
  }
  // A plane cannot be placed or moved in ODE, so it must not be bound to a body.
  if (!Geoms.empty() && !isPlane(Geoms[0].Geom)) dGeomSetBody(Geoms[0].Geom, Body);
}

void TD3DObject::SetMass(float M) {
  Mass = M;
  // The value is stored in any case, but a mass that is zero, negative or not a number leaves the
  // body as it was.
  if (!Body || !(M > 0)) return;
  D3DXVECTOR3 size;
  GetSize(size);
  // A flat or empty model still gets a body the solver accepts.
  const dReal lx = std::max(dReal(size.x), dReal(1e-3));
  const dReal ly = std::max(dReal(size.y), dReal(1e-3));
  const dReal lz = std::max(dReal(size.z), dReal(1e-3));
  dMass mass;
  // Here M serves as a density, and dMassAdjust then scales mass and inertia to the wanted total.
  // A 2 by 1 by 1 box with M = 3 first weighs 6 and is brought back to 3.
  dMassSetBox(&mass, M, lx, ly, lz);
  dMassAdjust(&mass, M);
  dBodySetMass(Body, &mass);
}

void TD3DObject::DestroyGeoms() {
  const bool alive = GeomGeneration == PhysicsGeneration;
  for (TGeomInfo& g : Geoms) {
    // Shapes survive their world (the space never frees them); their memory is ours to free.
    if (alive && g.Geom && Body && !isPlane(g.Geom) && dGeomGetBody(g.Geom) == Body)
      dGeomSetBody(g.Geom, nullptr);
    // The shape goes before its triangle data, because it refers to that data until it is
    // destroyed.
    if (g.Geom) dGeomDestroy(g.Geom);
    if (g.TriData) dGeomTriMeshDataDestroy(g.TriData);
    if (g.DisplayBox >= 0 && TheEngine) TheEngine->DeleteObject(KindBox, g.DisplayBox);
  }
  Geoms.clear();
}

void TD3DObject::DestroyBody() {
  // A body (and its joints) went with a world that has been closed since.
  const bool alive = BodyGeneration == PhysicsGeneration;
  // Joints go first, then the shapes, then the body. DestroyGeoms still compares against Body to
  // unbind the shapes, so Body is cleared last. If the world has closed, the handles are just
  // forgotten.
  if (alive)
    for (dJointID j : Joints) dJointDestroy(j);
  Joints.clear();
  DestroyGeoms();
  if (Body && alive) dBodyDestroy(Body);
  Body = nullptr;
}

void TD3DObject::SyncGeoms(bool Positions, bool Rotations, bool Sizes) {
  if (Geoms.empty()) return;
  if (Positions) SyncGeomPositions();
  if (Rotations) SyncGeomRotations();
  if (Sizes) SyncGeomSizes();
  RefitGeomBoxes();
}

// Each shape sits at the object's position plus the translation row of its frame's matrix, or at
// the position alone when the frame is not found. A plane only follows the height.
void TD3DObject::SyncGeomPositions() {
  for (TGeomInfo& g : Geoms) {
    if (isPlane(g.Geom)) {
      dGeomPlaneSetParams(g.Geom, 0, 1, 0, Position.y);
      continue;
    }
    const TD3DFrame* f = FindFrame(g.FrameName);
    D3DXVECTOR3 p = Position;
    if (f) p = VecAdd(p, D3DXVECTOR3(f->Matrix._41, f->Matrix._42, f->Matrix._43));
    dGeomSetPosition(g.Geom, p.x, p.y, p.z);
  }
}

void TD3DObject::SyncGeomRotations() {
  for (TGeomInfo& g : Geoms) {
    if (isPlane(g.Geom)) continue;
    const TD3DFrame* f = FindFrame(g.FrameName);
    D3DXMATRIX m = RotationMatrix;
    // With row vectors the left matrix acts first: the frame's own turn, then the object's.
    if (f) D3DXMatrixMultiply(&m, &f->Matrix, &RotationMatrix);
    dMatrix3 r;
    MatrixToODERot(m, r);
    dGeomSetRotation(g.Geom, r);
  }
}

void TD3DObject::SyncGeomSizes() {
  D3DXVECTOR3 size;
  GetSize(size);
  for (TGeomInfo& g : Geoms) {
    switch (dGeomGetClass(g.Geom)) {
      case dBoxClass:
        dGeomBoxSetLengths(g.Geom, size.x, size.y, size.z);
        break;
      case dSphereClass:
        // The largest half extent wins, so size 2, 4, 6 gives radius 3. A cylinder or capsule
        // takes its radius from x and its length from y: radius 1, length 4.
        dGeomSphereSetRadius(g.Geom, std::max({size.x / 2, size.y / 2, size.z / 2, 0.0f}));
        break;
      case dCylinderClass:
        dGeomCylinderSetParams(g.Geom, size.x / 2, size.y);
        break;
      case dCapsuleClass:
        dGeomCapsuleSetParams(g.Geom, size.x / 2, size.y);
        break;
      case dTriMeshClass:
        // The rebuild replaces the contents of Geoms while this loop walks it, so the method has
        // to return at once.
        CreateTrimeshGeoms(Body != nullptr);
        return;  // every shape was rebuilt
      default:
        break;
    }
  }
}

void TD3DObject::RefitGeomBoxes() {
  for (TGeomInfo& g : Geoms) {
    TSObjCube* box = boxAt(g.DisplayBox);
    if (!box || isPlane(g.Geom)) continue;  // a plane's bounds are infinite
    dReal aabb[6];
    dGeomGetAABB(g.Geom, aabb);
    // ODE orders the bounds by axis, as min x, max x, min y, max y, min z, max z; the even entries
    // form one corner and the odd ones the other.
    box->FitToBox(D3DXVECTOR3(float(aabb[0]), float(aabb[2]), float(aabb[4])),
                  D3DXVECTOR3(float(aabb[1]), float(aabb[3]), float(aabb[5])));
  }
}

void TD3DObject::ShowGeomBox(bool On) {
  if (Geoms.empty() || !TheEngine) return;
  TGeomInfo& g = Geoms[0];
  // Only the first shape has a display box. Nothing happens if it is already in the wanted state,
  // so repeated calls create no second box.
  if ((g.DisplayBox >= 0) == On) return;
  if (g.DisplayBox >= 0) TheEngine->DeleteObject(KindBox, g.DisplayBox);
  g.DisplayBox = -1;
  if (!On) return;
  const D3DXVECTOR3 zero;
  // Created as a unit box at the origin; RefitGeomBoxes then fits it to the shape's bounds.
  g.DisplayBox = TheEngine->CreateBox(zero, zero, D3DXVECTOR3(1, 1, 1), int32_t(0xFFFFFF00), true);
  RefitGeomBoxes();
}

}  // namespace korvane::engine
