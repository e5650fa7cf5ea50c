/*
 * Draws one animated instance of a shared MD2 model, steps its animation, feeds its shadow volumes
 * and tests rays against it. Render draws the pose at Frame, copies that geometry into
 * InstanceMesh when shadows are on, then calls Update, which moves Frame and sets the blend pair
 * for the next draw. UpdateShadowVolumes reads InstanceMesh, so the shadow follows the pose that
 * was drawn, not the one Frame has moved on to. Intersect works in model space, on the fixed box
 * from BuildBounds or on the triangles cached by PickTriangles.
 */
#include "scene/md2_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/mesh_algorithms.h"
#include "scene/effect_file.h"
#include "scene/md2_model.h"

namespace korvane::engine {

namespace {

// For points only: the translation is applied too, so a direction must be made by subtracting two
// transformed points, as Intersect does.
D3DXVECTOR3 transformed(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return out;
}

// The smallest hit of the ray (s, d) on the triangles; Distance stays when none is nearer.
template <class Triangles>
void nearestHit(const Triangles& triangles, const D3DXVECTOR3& s, const D3DXVECTOR3& d,
                float& Distance, float& U, float& V) {
  for (const TTriangle& t : triangles) {
    float u = 0, v = 0, dist = 0;
    // A negative Distance means no hit yet, so the caller has to start it at -1. Distances count
    // in lengths of d, which are model units when d is normalized.
    if (!D3DXIntersectTri(&t.Corners[0], &t.Corners[1], &t.Corners[2], &s, &d, &u, &v, &dist))
      continue;
    U = u;  // the last triangle hit, not necessarily the nearest
    V = v;
    if (Distance < 0 || dist < Distance) Distance = dist;
  }
}

// Copies `bytes` of one buffer (the one Lock and Unlock name) of `from` into that of `to`.
template <HRESULT (ID3DXBaseMesh::*Lock)(DWORD, void**), HRESULT (ID3DXBaseMesh::*Unlock)()>
bool copyBuffer(ID3DXMesh* from, ID3DXMesh* to, std::size_t bytes) {
  void *source = nullptr, *target = nullptr;
  if (FAILED((from->*Lock)(D3DLOCK_READONLY, &source))) return false;
  // The source is already locked here, so it has to be unlocked before giving up.
  if (FAILED((to->*Lock)(0, &target))) {
    (from->*Unlock)();
    return false;
  }
  std::memcpy(target, source, bytes);
  (to->*Unlock)();
  (from->*Unlock)();
  return true;
}

// Copies the vertices and indices of `from` into `to`, which must have its shape (counts, vertex
// size, index width); false, copying nothing, when it has not.
bool copyMeshContents(ID3DXMesh* from, ID3DXMesh* to) {
  const bool wide = from->GetOptions() & D3DXMESH_32BIT;
  if (from->GetNumVertices() != to->GetNumVertices() || from->GetNumFaces() != to->GetNumFaces() ||
      from->GetFVF() != to->GetFVF() || from->GetNumBytesPerVertex() != to->GetNumBytesPerVertex() ||
      wide != bool(to->GetOptions() & D3DXMESH_32BIT))
    return false;
  const std::size_t vertexBytes = std::size_t(from->GetNumVertices()) * from->GetNumBytesPerVertex();
  // Three indices per face, of 4 or 2 bytes: 200 faces with 16-bit indices take 200 * 3 * 2 = 1200
  // bytes.
  const std::size_t indexBytes = std::size_t(from->GetNumFaces()) * 3 * (wide ? 4 : 2);
  // If the vertices copy but the index lock fails, the result is false with `to` half updated;
  // Render then drops that mesh and clones a new one.
  return copyBuffer<&ID3DXBaseMesh::LockVertexBuffer, &ID3DXBaseMesh::UnlockVertexBuffer>(
             from, to, vertexBytes) &&
         copyBuffer<&ID3DXBaseMesh::LockIndexBuffer, &ID3DXBaseMesh::UnlockIndexBuffer>(
             from, to, indexBytes);
}

}  // namespace

TD3DMD2::TD3DMD2(int32_t TextureIndex, int32_t AModelIndex, float AScale, uint8_t AGroup,
                 int32_t ATag)
    : TRenderobject(ATag) {
  Kind = KindMD2Object;
  Group = AGroup;
  Texture = TextureIndex;
  ModelIndex = AModelIndex;
  // ModelIndex must be set before this, because ModelObject looks the model up through it. The
  // reference taken here is given back by SetModel or the destructor.
  if (TQuakeModel* model = ModelObject()) model->IncRef();
  // SetMaterial also fills SavedMaterial, so these colours replace the base class defaults in
  // both.
  SetMaterial(MakeMaterial(ColorValue(0.9f, 0.9f, 0.9f, 1.0f), ColorValue(0.9f, 0.9f, 0.9f, 1.0f),
                           ColorValue(1, 1, 1, 1), ColorValue(0, 0, 0, 1), 5.0f));
  Position = D3DXVECTOR3(0, 0, 0);
  Rotation = D3DXVECTOR3(0, 0, 0);
  Scale = D3DXVECTOR3(AScale, AScale, AScale);  // BaseScale stays (1, 1, 1)
  Lighting = true;
  Wireframe = false;
  // The bounds come first: UpdateWorldMatrix derives WorldBox from LocalBox.
  BuildBounds();
  UpdateWorldMatrix();
}

TD3DMD2::~TD3DMD2() {
  if (TQuakeModel* model = ModelObject()) model->DecRef();
  if (InstanceMesh) InstanceMesh->Release();
  InstanceMesh = nullptr;
}

// Looks the model up anew on each call instead of keeping a pointer; null without an engine or
// with an index that names no model, so callers test the result.
TQuakeModel* TD3DMD2::ModelObject() const {
  return TheEngine && IsValidIndex(TheEngine->MD2Models, ModelIndex)
             ? TheEngine->MD2Models[std::size_t(ModelIndex)]
             : nullptr;
}

// The box is taken from the pose at time 0 and is not refitted as the animation plays, so other
// poses may reach outside it. Intersect and WorldBox both build on it.
void TD3DMD2::BuildBounds() {
  TQuakeModel* model = ModelObject();
  TTriangleArray triangles;
  if (model) model->GetTriangles(triangles, 0.0f);
  if (triangles.empty()) {
    LocalBox = TBoundingBox{};
  } else {
    // Starting from a real corner, not from zero, keeps the origin out of the box of a model that
    // lies away from it.
    const D3DVECTOR& first = triangles[0].Corners[0];
    TBoundingBox b{first.x, first.y, first.z, first.x, first.y, first.z};
    for (const TTriangle& t : triangles)
      for (const D3DVECTOR& p : t.Corners) {
        b.MinX = std::min(b.MinX, p.x);
        b.MinY = std::min(b.MinY, p.y);
        b.MinZ = std::min(b.MinZ, p.z);
        b.MaxX = std::max(b.MaxX, p.x);
        b.MaxY = std::max(b.MaxY, p.y);
        b.MaxZ = std::max(b.MaxZ, p.z);
      }
    LocalBox = b;
  }
  const TBoundingBox& b = LocalBox;
  // Corners 0 to 3 go round the MinZ side and 4 to 7 go round the MaxZ side in the same order, so
  // corner i + 4 lies opposite corner i along z.
  const D3DXVECTOR3 c[8] = {{b.MinX, b.MinY, b.MinZ}, {b.MaxX, b.MinY, b.MinZ},
                            {b.MaxX, b.MaxY, b.MinZ}, {b.MinX, b.MaxY, b.MinZ},
                            {b.MinX, b.MinY, b.MaxZ}, {b.MaxX, b.MinY, b.MaxZ},
                            {b.MaxX, b.MaxY, b.MaxZ}, {b.MinX, b.MaxY, b.MaxZ}};
  // Each row lists one side's corners in order around its edge, for the sides MinZ, MaxZ, MinX,
  // MaxX, MaxY and MinY.
  static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                                  {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f];
    // Each side is cut along the diagonal from its first to its third corner. Side 1, {5, 4, 7,
    // 6}, becomes triangle 2 (5, 4, 7) and triangle 3 (5, 7, 6).
    BoxTriangles[std::size_t(f * 2)] = TTriangle{{c[q[0]], c[q[1]], c[q[2]]}};
    BoxTriangles[std::size_t(f * 2 + 1)] = TTriangle{{c[q[0]], c[q[2]], c[q[3]]}};
  }
}

// ---- Drawing

int32_t TD3DMD2::Render() {
  TQuakeModel* model = ModelObject();
  if (!Visible || !model || model->Empty() || !TheEngine) return 0;
  TEngine& e = *TheEngine;
  // Picks up a Position, Scale or RotationMatrix that was written directly, without a setter.
  UpdateWorldMatrix();
  int32_t drawn = 0;
  bool effectDrew = false;
  if (!Effects.empty() && !(e.PassFlags & 0x20)) {
    ClearEffectParams(EffectParams);
    for (const TEffect& effect : Effects) {
      if (!IsValidIndex(e.EffectFiles, effect.EffectIndex)) continue;
      ID3DXEffect* fx = nullptr;
      // The effect is released at the end of this turn, so code added below must not leave the
      // loop body before that Release.
      e.EffectFiles[std::size_t(effect.EffectIndex)]->GetEffect(fx);
      if (!fx) continue;
      EffectParams.World = World;
      EffectParams.Material = Material;
      EffectParams.Tex0 = Texture;
      EffectParams.Tex1 = -1;
      EffectParams.Tex2 = -1;
      EffectParams.EffectIndex = effect.EffectIndex;
      e.SetEffectParams(&EffectParams);
      D3DXHANDLE technique = fx->GetTechniqueByName(effect.Technique.c_str());
      if (technique && SUCCEEDED(fx->SetTechnique(technique))) {
        UINT passes = 0;
        if (SUCCEEDED(fx->Begin(&passes, 0))) {
          for (UINT i = 0; i < passes; ++i) {
            fx->Pass(i);
            drawn += model->RenderPass(BlendFrom, BlendTo, Frame);
          }
          fx->End();
          // One effect that begins successfully is enough to skip the plain draw below. If each
          // effect is missing, lacks its technique or fails to begin, the model is still drawn
          // without effects.
          effectDrew = true;
        }
      }
      fx->Release();
    }
  }
  if (!effectDrew && e.Device) {
    // A skin that names no loaded texture draws the model untextured.
    if (IsValidIndex(e.Textures, Texture))
      e.SetTexture(0, Texture);
    else
      e.Device->SetTexture(0, nullptr);
    e.Device->SetTransform(D3DTS_WORLD, &World);
    drawn += model->Render(BlendFrom, BlendTo, Frame, &Material, Transparency);
  }
  // The geometry just drawn, for this instance's shadow: copied into the mesh kept from the last
  // draw, which is cloned anew only when the model's mesh has another shape (a frame costs no
  // mesh of its own). Without shadows nothing reads it, and the welding and copying of every
  // figure's every frame are spared.
  if (CastShadow && e.ShadowsOn) {
    // This has to run before ShadowMesh is read. The model is shared, so the copy is taken now,
    // before another instance draws it in a different pose.
    model->CloneMesh();
    if (!InstanceMesh || !model->ShadowMesh || !copyMeshContents(model->ShadowMesh, InstanceMesh)) {
      if (InstanceMesh) InstanceMesh->Release();
      InstanceMesh = nullptr;
      model->CloneCurrentMesh(InstanceMesh);
    }
  }
  // Stepping comes last, so the draw and the shadow copy above used the same Frame and blend pair.
  // With bit 0x01 set, a draw moves neither the animation nor the object.
  if (!(e.PassFlags & 0x01)) Update();
  return drawn;
}

bool TD3DMD2::UpdateShadowVolumes() {
  TQuakeModel* model = ModelObject();
  if (!model || model->Empty() || !Visible || !CastShadow) return false;
  // Covers an instance that has no mesh yet, for example because shadows were off when it was last
  // drawn.
  if (!InstanceMesh) model->CloneCurrentMesh(InstanceMesh);
  // BuildShadowVolumes reads the indices as uint16_t, so a mesh with 32-bit indices gets no
  // volumes.
  if (!InstanceMesh || (InstanceMesh->GetOptions() & D3DXMESH_32BIT)) return false;
  // A new frame deforms the mesh even when the object stands still, so it counts as a change for
  // the volumes. ShadowFrame starts at -1, which no clamped frame equals, so the first call marks
  // a change.
  if (ShadowFrame != Frame) {
    Changed = true;
    ShadowFrame = Frame;
  }
  void* vertices = nullptr;
  void* indices = nullptr;
  if (FAILED(InstanceMesh->LockVertexBuffer(D3DLOCK_READONLY, &vertices))) return false;
  if (FAILED(InstanceMesh->LockIndexBuffer(D3DLOCK_READONLY, &indices))) {
    InstanceMesh->UnlockVertexBuffer();
    return false;
  }
  // An unwelded mesh's corners of one file vertex stand together: its volume's edges meet there.
  const bool corners = !model->ShadowWelded && model->ShadowCorners.size() == InstanceMesh->GetNumVertices();
  const bool result = BuildShadowVolumes(vertices, static_cast<const uint16_t*>(indices),
                                         int32_t(InstanceMesh->GetNumBytesPerVertex()),
                                         int32_t(InstanceMesh->GetNumFaces()),
                                         corners ? model->ShadowCorners.data() : nullptr,
                                         corners ? model->ShadowCorners.size() : 0);
  // The buffers stay locked until the build has finished, because the pointers passed to it are
  // valid only while the locks are held.
  InstanceMesh->UnlockIndexBuffer();
  InstanceMesh->UnlockVertexBuffer();
  return result;
}

// ---- Animation

void TD3DMD2::Update() {
  // Movement and spin run first and go on even when the animation is stopped.
  TRenderobject::Update();
  // A stopped animation makes no callback. The step that stops it still does, since PlayMode
  // changes further down.
  if (PlayMode == MD2Stopped) return;
  // The step is measured in frames: an AvgFrameTime of 0.02 at Speed 5 advances 0.1 frame.
  const float d = TheEngine ? float(TheEngine->AvgFrameTime) * Speed : 0.0f;
  bool finished = false;
  // Cleared on each step, so the pair set by a loop's seam does not outlive it.
  BlendFrom = -1;
  BlendTo = -1;
  const float S = StartFrame, E = EndFrame;
  // A reference, so each write to F changes the member Frame.
  float& F = Frame;
  switch (PlayMode) {
    case MD2ForwardHold:
    case MD2ForwardOnce:
      // The end is noticed on the step after it is passed: with E = 10, F goes from 9.95 to 10.05,
      // and the next call takes the else branch.
      if (F < E) {
        F += d;
        PlayState = MD2Playing;
      } else {
        // Repeats counts the extra runs, so 2 plays the range three times, and `finished` is
        // reported after each run. A negative count acts like 0 here, unlike in MD2Loop.
        if (Repeats > 0) {
          F = S;
          --Repeats;
        } else if (PlayMode == MD2ForwardHold) {
          F = E;
          PlayState = MD2Held;
        } else {
          F = 0;
          PlayState = MD2StateStopped;
          PlayMode = MD2Stopped;
        }
        finished = true;
      }
      break;
    case MD2BackwardOnce:
      if (F > S) {
        F -= d;
        PlayState = MD2Playing;
      } else {
        if (Repeats > 0) {
          F = E;
          --Repeats;
        } else {
          F = 0;
          PlayState = MD2StateStopped;
          PlayMode = MD2Stopped;
        }
        finished = true;
      }
      break;
    case MD2BackwardLoop:
      if (F > 0) {  // down to frame 0, not to the range start
        F -= d;
        PlayState = MD2Playing;
      } else {
        F = E;
        if (Repeats > 0)
          --Repeats;
        else
          PlayState = MD2Held;
        finished = true;
      }
      break;
    case MD2Loop:
      F += d;
      // The loop's cycle is E + 1 - S frames long, one more than the range, which leaves room for
      // the blend from the last frame to the first.
      if (F < E + 1) {
        PlayState = MD2Playing;
        if (F > E) {  // the last frame blends into the first
          BlendFrom = int32_t(std::floor(E));
          BlendTo = int32_t(std::floor(S));
        }
      } else {
        // A long frame (a hitch) may step past more than one cycle: wrap by whole cycles so
        // the frame stays inside the clip instead of showing the next clip's frames.
        F = S + std::fmod(F - E - 1, E + 1 - S);
        PlayState = MD2Wrapped;
        // A count of 0 stops here at the wrapped frame, a positive count is used up by one, and a
        // negative count loops without end.
        if (Repeats == 0)
          PlayMode = MD2Stopped;
        else if (Repeats > 0)
          --Repeats;
        finished = true;
      }
      break;
    case MD2PingPongOnce:
    case MD2PingPong:
      // The direction is kept in PlayState, so these modes move only after SetAnimation has set
      // MD2Forward. F is clamped at both ends and turns on the following step.
      if (PlayState == MD2Forward) {
        if (F < E) {
          F += d;
          if (F > E) F = E;
        } else {
          F -= d;
          PlayState = MD2Backward;
          finished = true;
        }
      } else if (PlayState == MD2Backward) {
        if (F > S) {
          F -= d;
          if (F < S) F = S;
        } else {
          F += d;
          PlayState = MD2Forward;
          // Repeats is tested and lowered only on the return to the start, so it counts round
          // trips: MD2PingPongOnce with 1 makes two, then stops at frame 0.
          if (PlayMode == MD2PingPongOnce && Repeats <= 0) {
            F = 0;
            PlayState = MD2StateStopped;
            PlayMode = MD2Stopped;
          } else if (PlayMode == MD2PingPong && Repeats == 0) {
            PlayMode = MD2Stopped;
          }
          if (Repeats > 0) --Repeats;
          finished = true;
        }
      }
      break;
    default:
      break;
  }
  // A backward step can pass zero, as from 0.05 with d = 0.1, and a negative frame must not reach
  // the draw.
  if (F < 0) F = 0;
  // Called last, with the new state already stored, so a callback may call SetAnimation without
  // this step overwriting it.
  if (OnAnimation) OnAnimation(finished, F);
}

void TD3DMD2::SetAnimation(uint8_t Mode, int32_t ARepeats, float Start, float End,
                           float ASpeed) {
  TQuakeModel* model = ModelObject();
  if (!model) return;
  if (ASpeed > 0) SetSpeed(ASpeed);
  // With 20 frames, `last` is 19: a range of 15 to 30 becomes 15 to 19, and 12 to 5 becomes 5 to
  // 5. The tests against 0 follow those against `last`, so a model without frames (`last` is -1)
  // gives 0 to 0.
  const float last = float(model->FrameCount() - 1);
  if (Start > last) Start = last;
  if (Start < 0) Start = 0;
  if (End > last) End = last;
  if (End < 0) End = 0;
  if (Start > End) Start = End;
  if (Mode == 0) Mode = MD2Stopped;
  StartFrame = Start;
  EndFrame = End;
  if (Frame < Start || Frame > End) Frame = Start;
  PlayMode = Mode;
  Repeats = ARepeats;
  // Forward modes begin at Start and backward modes at End. The ping-pong modes 4 and 8 need
  // MD2Forward, as Update moves them only in a state that names a direction.
  switch (Mode) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 9:
      Frame = Start;
      PlayState = MD2Playing;
      break;
    case 5:
    case 6:
      Frame = End;
      PlayState = MD2Playing;
      break;
    case 4:
    case 8:
      Frame = Start;
      PlayState = MD2Forward;
      break;
    default:
      break;
  }
}

// ---- Look, model and transform

void TD3DMD2::SetHighlight(bool On) {
  Highlight = On;
  // Restoring first makes the highlight start from the object's normal material, so switching it
  // on twice does not build on highlight colours. Specular and Power are kept from it.
  RestoreMaterial();
  if (!On) return;
  D3DMATERIAL9 m = Material;
  m.Diffuse = ColorValue(1, 1, 1, 1);
  m.Ambient = ColorValue(0.8f, 0.2f, 0.2f, 0.7f);
  m.Emissive = ColorValue(1, 1, 1, 1);
  // SetMaterial would not do here: it overwrites SavedMaterial as well, and the normal look would
  // be lost.
  SetCurrentMaterial(m);
}

void TD3DMD2::SetModel(int32_t Index) {
  // An invalid index leaves the current model and its reference as they are.
  if (!TheEngine || !IsValidIndex(TheEngine->MD2Models, Index)) return;
  if (TQuakeModel* old = ModelObject()) old->DecRef();
  ModelIndex = Index;
  TheEngine->MD2Models[std::size_t(Index)]->IncRef();
  BuildBounds();
  UpdateWorldMatrix();
}

void TD3DMD2::ApplyRotationMatrix(const D3DMATRIX& M) {
  // The angles in Rotation are not derived from M, so the next SetRotation, also the one made by a
  // spin, replaces this matrix.
  RotationMatrix = M;
  UpdateWorldMatrix();
}

// ---- Ray test

const TD3DMD2::TPickTriangles& TD3DMD2::PickTriangles(TQuakeModel& Model) {
  const bool device = TheEngine && TheEngine->Device;
  // The cache holds only while everything in this test is unchanged; a new input to GetTriangles
  // must be added here and stored below. ExhaustiveRayTests forces a rebuild. The returned
  // reference is to a member that the next rebuild overwrites.
  if (!ExhaustiveRayTests && PickedModel == &Model && PickedStamp == Model.FramesStamp && PickedFrame == Frame &&
      PickedInterpolate == Model.Interpolate && PickedDevice == device)
    return Picked;
  Model.GetTriangles(Picked.Triangles, Frame);
  PickedModel = &Model;
  PickedStamp = Model.FramesStamp;
  PickedFrame = Frame;
  PickedInterpolate = Model.Interpolate;
  PickedDevice = device;
  Picked.Boxed = !Picked.Triangles.empty();
  // Reversed infinities make the first corner set both Min and Max.
  Picked.Min = D3DXVECTOR3(INFINITY, INFINITY, INFINITY);
  Picked.Max = D3DXVECTOR3(-INFINITY, -INFINITY, -INFINITY);
  for (const TTriangle& t : Picked.Triangles)
    for (const D3DVECTOR& p : t.Corners) {
      // std::min and std::max can pass over a NaN, leaving a box that does not cover its triangle,
      // so one such corner rules out the box test for the whole pose.
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) Picked.Boxed = false;
      Picked.Min = D3DXVECTOR3(std::min(Picked.Min.x, p.x), std::min(Picked.Min.y, p.y), std::min(Picked.Min.z, p.z));
      Picked.Max = D3DXVECTOR3(std::max(Picked.Max.x, p.x), std::max(Picked.Max.y, p.y), std::max(Picked.Max.z, p.z));
    }
  return Picked;
}

bool TD3DMD2::Intersect(const D3DVECTOR& RayStart, const D3DVECTOR& RayEnd, bool Exact,
                        D3DXVECTOR3& HitPoint, float& Distance, float& U, float& V) {
  Distance = -1;
  TQuakeModel* model = ModelObject();
  if (!Visible || !Pickable || !model || model->Empty()) return false;
  // The ray is brought into model space once, instead of bringing each triangle into world space.
  // RayEnd only gives the direction: a hit beyond it counts.
  const D3DXVECTOR3 s = transformed(D3DXVECTOR3(RayStart), InvWorld);
  const D3DXVECTOR3 e = transformed(D3DXVECTOR3(RayEnd), InvWorld);
  const D3DXVECTOR3 d = VecNormalize(VecSub(e, s));
  const bool inside = PointInBox(s, LocalBox);
  // From outside, a test that is not Exact settles for the box of the time 0 pose. From inside,
  // the box says nothing about what the ray meets first, so the real triangles are used.
  if (!inside && !Exact) {
    nearestHit(BoxTriangles, s, d, Distance, U, V);
  } else {
    const TPickTriangles& picked = PickTriangles(*model);
    // A ray beside the frame's box meets none of its triangles.
    if (picked.Boxed && !ExhaustiveRayTests &&
        d3dx9::meshops::RayMissesBox({s.x, s.y, s.z}, {d.x, d.y, d.z}, {picked.Min.x, picked.Min.y, picked.Min.z},
                                     {picked.Max.x, picked.Max.y, picked.Max.z}))
      return false;
    nearestHit(picked.Triangles, s, d, Distance, U, V);
  }
  if (Distance <= -1) return false;
  HitPoint = transformed(VecAdd(s, VecScale(d, Distance)), World);
  // The distance found so far is in model units and is measured again in world space: at a uniform
  // scale of 2, a model distance of 3 becomes 6.
  Distance = VecLength(VecSub(HitPoint, D3DXVECTOR3(RayStart)));
  return true;
}

}  // namespace korvane::engine
