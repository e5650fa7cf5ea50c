/*
 * Animates, draws, shadows and ray-tests placed copies of shared MD2 models, and gives the engine
 * the functions that reach them by slot. An instance keeps an index and looks its model up at each
 * use, so a missing model yields nothing. A draw shows the current frame, notes it, marks the
 * instance's mesh copy stale and only then steps the animation; shadows are built from the noted
 * frame, so they match the picture. Changes to position, rotation, scale or model rebuild the
 * world matrix, its inverse and the world box together, and picking and shadows rely on that
 * inverse.
 */
#include "d3d8/md2_object.h"

#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/md2_model.h"
#include "d3d8/textures.h"

namespace korvane::d3d8 {

TD3DMD2File::TD3DMD2File(TEngine& AEngine, int32_t ATexture, int32_t AModel, float AScale)
    : Model(AModel), Texture(ATexture), Scale(AScale, AScale, AScale),
      BaseScale(AScale, AScale, AScale), Engine_(AEngine) {
  d3dx8::D3DXMatrixIdentity(&World);
  d3dx8::D3DXMatrixIdentity(&InverseWorld);
  // UpdateWorldMatrix multiplies by this matrix, so it must hold a rotation before the first call
  // below.
  d3dx8::D3DXMatrixIdentity(&RotationMatrix);
  Material.Diffuse = {1, 1, 1, 1};
  Material.Ambient = {1, 1, 1, 1};
  Material.Specular = {0, 0, 0, 1};
  Material.Emissive = {0, 0, 0, 1};
  SavedMaterial = Material;
  // The local box comes first, because the world box is made from its corners.
  ComputeBounds();
  UpdateWorldMatrix();
  RestoreDeviceObjects();
}

TD3DMD2File::~TD3DMD2File() {
  if (FrameMesh) FrameMesh->Release();
}

TQuakeModel* TD3DMD2File::ModelObject() const {
  // Covers -1 as well as an index past the end. The result points into an entry the engine's list
  // owns, so callers do not free it.
  if (Model < 0 || Model >= int32_t(Engine_.MD2Files.size())) return nullptr;
  TMD2File* file = Engine_.MD2Files[std::size_t(Model)];
  return file ? &file->Model : nullptr;
}

// ---- Animation

void TD3DMD2File::SetAnimation(uint8_t Mode, float Start, float End) {
  const TQuakeModel* model = ModelObject();
  if (!model) return;
  // With 20 frames the last is 19: a range of 5 to 40 becomes 5 to 19, and 25 to 10 becomes 19 to
  // 10 and then 10 to 10.
  const float last = float(model->FrameCount() - 1);
  const auto clamp = [&](float f) { return f > last ? last : f < 0 ? 0 : f; };
  Start = clamp(Start);
  End = clamp(End);
  if (Start > End) Start = End;
  // Stored as mode 1 so that the early return in Update catches it.
  if (Mode == 0) Mode = MD2Stopped;
  StartFrame = Start;
  EndFrame = End;
  // Matters for the modes that keep their frame; the cases below overwrite it for the others.
  if (CurrentFrame < Start || CurrentFrame > End) CurrentFrame = Start;
  PlayMode = Mode;
  switch (Mode) {
    case MD2Stopped: case MD2ForwardHold: case MD2ForwardOnce: case MD2Loop: case 9:
      CurrentFrame = Start;
      PlayState = MD2Running;
      break;
    case MD2BackwardRepeat: case MD2BackwardOnce:
      CurrentFrame = End;
      PlayState = MD2Running;
      break;
    case MD2PingPong:
      CurrentFrame = Start;
      PlayState = MD2Forward;
      break;
    default: break;  // 4 and modes above 9 keep the frame and the state
  }
}

void TD3DMD2File::Update() {
  if (PlayMode == MD2Stopped) return;
  // The step is a fraction of a key frame: a frame time of 0.02 at speed 5 moves 0.1.
  const float d = float(Engine_.FrameTime) * Speed;
  bool finished = false;
  switch (PlayMode) {
    case MD2ForwardHold:
      CurrentFrame += d;
      if (CurrentFrame >= EndFrame) {
        // The mode stays on, so with a speed of 0 or more each later step lands here again and the
        // handler hears Finished every time.
        CurrentFrame = EndFrame;
        PlayState = MD2AtEnd;
        finished = true;
      }
      break;
    case MD2ForwardOnce:
      CurrentFrame += d;
      if (CurrentFrame >= EndFrame) {
        // Both one-shot modes end on frame 0, not on an end of their range. Mode 1 makes the next
        // Update return at once, so the handler hears Finished once.
        CurrentFrame = 0;
        PlayState = MD2StateStopped;
        PlayMode = MD2Stopped;
        finished = true;
      }
      break;
    case MD2BackwardRepeat:
      // Runs back to frame 0, not to the start, then again from the end.
      CurrentFrame -= d;
      if (CurrentFrame <= 0) {
        CurrentFrame = EndFrame;
        PlayState = MD2AtEnd;
        finished = true;
      }
      break;
    case MD2BackwardOnce:
      CurrentFrame -= d;
      if (CurrentFrame <= StartFrame) {
        CurrentFrame = 0;
        PlayState = MD2StateStopped;
        PlayMode = MD2Stopped;
        finished = true;
      }
      break;
    case MD2Loop:
      CurrentFrame += d;
      if (CurrentFrame >= EndFrame) {
        // The overshoot is dropped: in a range of 0 to 10, a step of 0.1 from 9.95 gives 0, not
        // 0.05.
        CurrentFrame = StartFrame;
        PlayState = MD2Wrapped;
        finished = true;
      }
      break;
    case MD2PingPong:
      if (PlayState == MD2Forward) {
        CurrentFrame += d;
        if (CurrentFrame >= EndFrame) {
          // The step is taken back instead of clamped: 9.95 plus 0.1 passes 10, so the frame stays
          // at 9.95 and the next step runs down from there.
          CurrentFrame -= d;
          PlayState = MD2Backward;
          finished = true;
        }
      } else if (PlayState == MD2Backward) {
        CurrentFrame -= d;
        if (CurrentFrame <= StartFrame) {
          CurrentFrame += d;
          PlayState = MD2Forward;
          finished = true;
        }
      }
      break;
    default: break;  // 4 and 9 and above keep the frame
  }
  // The lower limit is 0 and not StartFrame, because a one-shot mode may just have set 0 below its
  // range.
  if (CurrentFrame < 0) CurrentFrame = 0;
  if (CurrentFrame > EndFrame) CurrentFrame = EndFrame;
  // Called last, when frame, state and mode are settled, so a handler can start another animation
  // with SetAnimation and nothing here overwrites it.
  if (OnAnimation) OnAnimation(finished, CurrentFrame);
}

// ---- Drawing

void TD3DMD2File::Render() {
  IDirect3DDevice8* d = Engine_.Device;
  if (!d) return;
  // A skin index outside the texture list draws the model untextured.
  IDirect3DTexture8* skin = nullptr;
  if (Texture >= 0 && Texture < int32_t(Engine_.Textures.size()) &&
      Engine_.Textures[std::size_t(Texture)])
    skin = Engine_.Textures[std::size_t(Texture)]->Texture;
  d->SetTexture(0, skin);
  d->SetTransform(D3DTS_WORLD, &World);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  // Kept apart from CurrentFrame, which the update below moves on before the shadow pass asks for
  // the mesh.
  DrawnFrame_ = CurrentFrame;
  if (TQuakeModel* model = ModelObject()) model->Render(&Material, DrawnFrame_, 0);
  // The frame mesh follows the draw; it is made when the shadow pass asks for it.
  FrameMeshStale_ = true;
  // A repeated pass draws the same picture again; stepping there too would run the animation
  // faster than its speed.
  if (!(Engine_.PassFlags & PassRepeat)) Update();
}

ID3DXMesh* TD3DMD2File::CurrentFrameMesh() {
  TQuakeModel* model = ModelObject();
  if (!model || model->Empty()) return nullptr;
  if (FrameMesh && !FrameMeshStale_) return FrameMesh;
  // The shared mesh holds the frame of the last instance drawn: bring it back to the frame this
  // one drew.
  model->BuildFrameMesh(DrawnFrame_);
  // When the model has no mesh to copy, the stale mark stays and the next call tries again; until
  // then the caller gets the earlier copy, or null if there was none.
  FrameMeshStale_ = !model->CloneCurrentMesh(FrameMesh);
  return FrameMesh;
}

// ---- Shadows

void TD3DMD2File::BuildShadowVolumes() {
  ID3DXMesh* mesh = CurrentFrameMesh();
  if (!mesh) return;  // no model, or one that did not load: no shadow
  // The volume follows the frame the mesh shows, the one last drawn.
  if (DrawnFrame_ != ShadowFrame) {
    ShadowDirty = true;
    ShadowFrame = DrawnFrame_;
  }
  const std::size_t lights = Engine_.Lights.size();
  // The loop uses the light's index as the volume's index, so the list must reach the light count,
  // disabled lights included.
  EnsureShadowVolumes(ShadowVolumes, lights);
  bool built = false;
  for (std::size_t i = 0; i < lights; ++i) {
    const TD3DLight* light = Engine_.Lights[i];
    if (!light || !light->Enabled) continue;
    D3DXVECTOR3 local, direction;
    // The mesh is in model space, so the light is brought there too, and its position seen from
    // the model's origin becomes the direction. A light at (0, 10, 0) over an unrotated model at
    // (0, 4, 0) with scale 2 gives (0, 3, 0), thus (0, 1, 0).
    d3dx8::D3DXVec3TransformCoord(&local, &light->StagedPosition, &InverseWorld);
    d3dx8::D3DXVec3Normalize(&direction, &local);
    TD3DShadowVolume& volume = *ShadowVolumes[i];
    volume.SetWorld(World);
    volume.SetFloor(Engine_.ShadowFloorKnown ? TD3DShadowVolume::FloorPlane(World, Engine_.ShadowFloor)
                                             : d3dx8::D3DXPLANE(0, 0, 0, 0));
    // The call stands left of the `||` so that it runs for each enabled light; the other way
    // round, the first rebuilt volume would keep the later ones from being built.
    built = volume.BuildFromMesh(mesh, direction, ShadowDirty) || built;
  }
  // With no enabled light nothing is built and the mark stays, so a change of frame is not lost
  // before a light comes on.
  if (built) ShadowDirty = false;
}

void TD3DMD2File::RenderShadowVolumes() {
  // Runs before the visibility test, so a hidden instance keeps its volumes up to date as well.
  BuildShadowVolumes();
  if (!Visible || ShadowVolumes.empty() || !Engine_.Device) return;
  Engine_.Device->SetTransform(D3DTS_WORLD, &World);
  for (const auto& volume : ShadowVolumes) volume->Render(Engine_.Device);
}

// ---- Transform and bounds

void TD3DMD2File::SetPosition(const D3DXVECTOR3& V) {
  Position = V;
  UpdateWorldMatrix();
}

void TD3DMD2File::SetRotation(const D3DXVECTOR3& V) {
  Rotation = V;
  // D3DX takes yaw, pitch, roll, while the vector holds pitch in x and yaw in y, hence the swapped
  // order. Angles are in radians.
  d3dx8::D3DXMatrixRotationYawPitchRoll(&RotationMatrix, V.y, V.x, V.z);
  UpdateWorldMatrix();
}

void TD3DMD2File::ApplyRotationMatrix(const D3DXMATRIX& M) {
  // The angles in Rotation stay as last set; the next SetRotation replaces this matrix.
  RotationMatrix = M;
  UpdateWorldMatrix();
}

void TD3DMD2File::SetScale(const D3DXVECTOR3& V) {
  Scale = BaseScale = V;
  UpdateWorldMatrix();
}

void TD3DMD2File::SetUniformScale(float Factor) {
  // Starts from the base scale, so calls do not add up: with base 2, a factor of 0.5 gives 1
  // however often it is set.
  Scale = BaseScale * Factor;
  UpdateWorldMatrix();
}

void TD3DMD2File::GetSize(D3DXVECTOR3& Size) const {
  // The size along the model's own axes; the rotation does not enter, unlike in the world box.
  const D3DXVECTOR3 extent = LocalMax - LocalMin;
  Size = {extent.x * Scale.x, extent.y * Scale.y, extent.z * Scale.z};
}

void TD3DMD2File::SetHighlight(bool On) {
  Highlight = On;
  // Starting from the saved material means that switching off needs no undo, and fields not named
  // below keep the instance's values.
  Material = SavedMaterial;
  if (On) {
    Material.Emissive = {200.0f, 200.0f, 0.0f, 1.0f};
    Material.Diffuse = {255.0f, 0.0f, 0.0f, 1.0f};
    Material.Ambient = {255.0f, 0.0f, 0.0f, 1.0f};
  }
}

void TD3DMD2File::SetMaterial(const D3DMATERIAL8& M) {
  SavedMaterial = M;
  // Setting the highlight to its present value copies the new material and puts the red back on
  // top when it is on.
  SetHighlight(Highlight);
}

void TD3DMD2File::SetModel(int32_t Index) {
  Model = Index;
  // The copy shows the old model. Nulling it makes CurrentFrameMesh build a new one even if
  // nothing was drawn since.
  if (FrameMesh) FrameMesh->Release();
  FrameMesh = nullptr;
  ComputeBounds();
  UpdateWorldMatrix();
}

void TD3DMD2File::UpdateWorldMatrix() {
  // The render offset is cleared before the matrix is built, so it never moves the model.
  RenderOffset = {0, 0, 0};
  D3DXMATRIX scaling, translation;
  d3dx8::D3DXMatrixScaling(&scaling, Scale.x, Scale.y, Scale.z);
  const D3DXVECTOR3 at = Position + RenderOffset;
  d3dx8::D3DXMatrixTranslation(&translation, at.x, at.y, at.z);
  // Direct3D multiplies row vectors from the left, so a point is scaled first, then turned, then
  // moved.
  World = scaling * RotationMatrix * translation;
  // A scale of 0 on an axis has no inverse; the identity keeps later transforms defined.
  if (!d3dx8::D3DXMatrixInverse(&InverseWorld, nullptr, &World))
    d3dx8::D3DXMatrixIdentity(&InverseWorld);
  // All eight corners are needed, since a rotation can make any of them the outermost. Bits of i
  // pick the side: 5 is binary 101, so maximum x, minimum y, maximum z.
  for (int i = 0; i < 8; ++i) {
    const D3DXVECTOR3 corner(i & 1 ? LocalMax.x : LocalMin.x, i & 2 ? LocalMax.y : LocalMin.y,
                             i & 4 ? LocalMax.z : LocalMin.z);
    D3DXVECTOR3 p;
    d3dx8::D3DXVec3TransformCoord(&p, &corner, &World);
    if (i == 0) {
      WorldMin = WorldMax = p;
    } else {
      d3dx8::D3DXVec3Minimize(&WorldMin, &WorldMin, &p);
      d3dx8::D3DXVec3Maximize(&WorldMax, &WorldMax, &p);
    }
  }
}

void TD3DMD2File::ComputeBounds() {
  if (Model == -1) return;
  // A model that is missing or did not load gives an empty box that is never hit.
  HasBounds_ = false;
  LocalMin = LocalMax = {0, 0, 0};
  BoxTriangles = {};
  const TQuakeModel* model = ModelObject();
  if (!model || model->Empty()) return;
  engine::TTriangleArray triangles;
  // The box fits the pose of frame 0 and does not follow the animation.
  model->GetFrameTriangles(0.0f, triangles);
  if (triangles.empty()) return;
  const D3DVECTOR& first = triangles[0].Corners[0];
  // Starts from a real corner; starting from zero would stretch the box to the model's origin.
  LocalMin = LocalMax = {first.x, first.y, first.z};
  for (const engine::TTriangle& t : triangles)
    for (const D3DVECTOR& c : t.Corners) {
      const D3DXVECTOR3 p(c.x, c.y, c.z);
      d3dx8::D3DXVec3Minimize(&LocalMin, &LocalMin, &p);
      d3dx8::D3DXVec3Maximize(&LocalMax, &LocalMax, &p);
    }
  HasBounds_ = true;
  const auto corner = [&](int i) {
    return D3DVECTOR{i & 1 ? LocalMax.x : LocalMin.x, i & 2 ? LocalMax.y : LocalMin.y,
                     i & 4 ? LocalMax.z : LocalMin.z};
  };
  // Two triangles for each face, as corner numbers (bit 0 x, bit 1 y, bit 2 z).
  static constexpr int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                      {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f];
    // Each face is split along its first diagonal: face 0, corners 0, 2, 6, 4, gives 0-2-6 and
    // 0-6-4, all with bit 0 clear and so on the minimum x side.
    BoxTriangles[std::size_t(2 * f)] = {{corner(q[0]), corner(q[1]), corner(q[2])}};
    BoxTriangles[std::size_t(2 * f + 1)] = {{corner(q[0]), corner(q[2]), corner(q[3])}};
  }
}

bool TD3DMD2File::Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                            float& Distance, D3DXVECTOR3& LocalHit, D3DXVECTOR3& WorldHit,
                            bool Exact) {
  Distance = -1;
  const TQuakeModel* model = ModelObject();
  if (!HasBounds_ || !model || model->Empty()) return false;
  D3DXVECTOR3 localStart, localEnd, direction;
  // The ray goes to model space, so one transform of two points replaces that of all triangles.
  d3dx8::D3DXVec3TransformCoord(&localStart, &Start, &InverseWorld);
  d3dx8::D3DXVec3TransformCoord(&localEnd, &End, &InverseWorld);
  const D3DXVECTOR3 along = localEnd - localStart;
  // Only the direction of End counts: the triangle test takes an endless ray, so a hit beyond End
  // is a hit too.
  d3dx8::D3DXVec3Normalize(&direction, &along);
  // From inside, the box's walls say nothing about where the model is. A start exactly on a face
  // counts as outside.
  if (localStart.x > LocalMin.x && localStart.x < LocalMax.x && localStart.y > LocalMin.y &&
      localStart.y < LocalMax.y && localStart.z > LocalMin.z && localStart.z < LocalMax.z)
    Exact = true;
  const auto test = [&](const engine::TTriangle& t) {
    float u = 0, v = 0, d = 0;
    if (!d3dx8::D3DXIntersectTri(&t.Corners[0], &t.Corners[1], &t.Corners[2], &localStart,
                                 &direction, &u, &v, &d))
      return;
    U = u;
    V = v;
    // -1 means no hit yet; after that the nearest hit is kept.
    if (Distance < 0 || d < Distance) Distance = d;
  };
  if (!Exact) {
    for (const engine::TTriangle& t : BoxTriangles) test(t);
  } else {
    engine::TTriangleArray triangles;
    model->GetFrameTriangles(CurrentFrame, triangles);
    for (const engine::TTriangle& t : triangles) test(t);
  }
  if (!(Distance > -1)) return false;
  LocalHit = localStart + direction * Distance;
  d3dx8::D3DXVec3TransformCoord(&WorldHit, &LocalHit, &World);
  const D3DXVECTOR3 fromStart = WorldHit - Start;
  // The distance so far is in model units and is needed for LocalHit above; here it becomes world
  // length. At scale 2, 3 units turn into 6.
  Distance = d3dx8::D3DXVec3Length(&fromStart);
  return true;
}

// ---- The engine's rows and creator

namespace {

// Does no check: the slot must hold an instance.
TD3DMD2File& instance(const TEngine& e, int32_t i) { return *e.MD2Objects[std::size_t(i)]; }

void freeInstance(TEngine& e, int32_t i) { delete e.MD2Objects[std::size_t(i)]; }
void invalidateInstance(TEngine& e, int32_t i) { instance(e, i).InvalidateDeviceObjects(); }
HRESULT restoreInstance(TEngine& e, int32_t i) { return instance(e, i).RestoreDeviceObjects(); }
void renderInstance(TEngine& e, int32_t i) { instance(e, i).Render(); }
void renderInstanceShadow(TEngine& e, int32_t i) { instance(e, i).RenderShadowVolumes(); }
bool instanceVisible(const TEngine& e, int32_t i) { return instance(e, i).GetVisible(); }
bool intersectInstance(TEngine& e, int32_t i, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                       uint8_t exact, TCollisionInfo& hit) {
  // The barycentric values and the local point are dropped. On a miss, hit.Distance is left at -1.
  float u = 0, v = 0;
  D3DXVECTOR3 local;
  if (!instance(e, i).Intersect(start, end, u, v, hit.Distance, local, hit.HitPoint, exact != 0))
    return false;
  hit.HitData = hit.HitPoint;
  return true;
}

}  // namespace

void FillMD2ObjectOps(THolderOps& Objects) {
  Objects.Free = &freeInstance;
  Objects.Invalidate = &invalidateInstance;
  Objects.Restore = &restoreInstance;
}

void FillMD2ObjectFrameOps(TFrameOps& Frame) {
  Frame.Render = &renderInstance;
  Frame.Visible = &instanceVisible;
  Frame.IntersectRay = &intersectInstance;
  Frame.RenderShadowVolume = &renderInstanceShadow;
}

int32_t TEngine::CreateMD2Object(const std::string& ModelName, const std::string& SkinName,
                                 const D3DXVECTOR3& Position, const D3DXVECTOR3& Rotation,
                                 float Scale) {
  const int32_t model = CreateMD2File(ModelName);
  // Tested before a slot is taken, so a model that gets no index leaves the instance list as it
  // was.
  if (model == -1) return -1;
  const int32_t slot = TakeFreeSlot(MD2Objects);
  const int32_t skin = LoadTexture(SkinName, 0, -1);
  if (OnProgress) OnProgress("Create MD2Object " + ModelName);
  // The constructor reads the model for its box, so the model must be in the engine's list by now.
  // A skin index of -1 is no obstacle; it draws untextured.
  auto* object = new TD3DMD2File(*this, skin, model, Scale);
  MD2Objects[std::size_t(slot)] = object;
  object->SetPosition(Position);
  object->SetRotation(Rotation);
  object->UpdateWorldMatrix();
  if (OnProgress) OnProgress("Ok MD2Object " + ModelName);
  return slot;
}

}  // namespace korvane::d3d8
