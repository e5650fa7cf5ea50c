// One animated MD2 model in the scene (kind 1): plays a frame range of a shared model
// (scene/md2_model.h) with its own skin, material, transform, speed and play mode, and reports
// every step of its animation to its owner. The animation advances after each draw, so an
// instance that is not drawn does not animate.
#pragma once

#include "engine/current_build.h"

#include <array>
#include <cstdint>
#include <functional>

#include "platform/d3dx9/d3dx9mesh.h"
#include "scene/render_object.h"

namespace korvane::engine {

class TQuakeModel;

// Play modes of SetAnimation.
constexpr uint8_t MD2Stopped = 1, MD2ForwardHold = 2, MD2ForwardOnce = 3, MD2PingPongOnce = 4,
                  MD2BackwardLoop = 5, MD2BackwardOnce = 6, MD2Loop = 7, MD2PingPong = 8;
// Play states: a loop has just wrapped, stopped, held at the end, playing, ping-pong backward,
// ping-pong forward.
constexpr uint8_t MD2Wrapped = 0, MD2StateStopped = 1, MD2Held = 2, MD2Playing = 3,
                  MD2Backward = 4, MD2Forward = 5;

class TD3DMD2 : public TRenderobject {
 public:
  // The skin index is kept as given; a model index that is not a loaded model gives an
  // instance that neither draws nor animates.
  TD3DMD2(int32_t TextureIndex, int32_t AModelIndex, float AScale, uint8_t AGroup, int32_t ATag);
  ~TD3DMD2() override;

  bool UpdateShadowVolumes() override;
  int32_t Render() override;
  void Update() override;

  // Mode 0 counts as 1; the range is clamped to the model's frames (start at most end);
  // Speed ≤ 0 keeps the speed. Reports nothing.
  void SetAnimation(uint8_t Mode, int32_t ARepeats, float Start, float End, float ASpeed);
  void SetSpeed(float S) { Speed = S; }
  void SetHighlight(bool On);
  // Moves the model reference to another loaded model and rebuilds the bounds.
  void SetModel(int32_t Index);
  int32_t GetModel() const { return ModelIndex; }
  TQuakeModel* ModelObject() const;
  // The rotation as a matrix; Rotation and Changed stay.
  void ApplyRotationMatrix(const D3DMATRIX& M);
  // Ray test in world points: the box's 12 triangles from outside, the animated triangles from
  // inside the box or when Exact. Distance in world units from RayStart, -1 without a hit.
  bool Intersect(const D3DVECTOR& RayStart, const D3DVECTOR& RayEnd, bool Exact,
                 D3DXVECTOR3& HitPoint, float& Distance, float& U, float& V);
  // LocalBox and BoxTriangles from the model's triangles at time 0 (an empty box without).
  void BuildBounds();
  // The model's triangles at Frame as the ray test meets them, with their box. Kept while the
  // frame, the model's blending and its frames stay: a click and the start view's fit test
  // every figure with many rays between two frames.
  struct TPickTriangles {
    TTriangleArray Triangles;
    D3DXVECTOR3 Min, Max;
    bool Boxed = false;  // Min and Max hold every corner (none is infinite or NaN)
  };
  const TPickTriangles& PickTriangles(TQuakeModel& Model);

  int32_t ModelIndex = -1;
  float StartFrame = 0;
  float EndFrame = 0;
  float ShadowFrame = -1.0f;
  int32_t BlendFrom = -1;
  int32_t BlendTo = -1;
  float Speed = 5.0f;
  int32_t Repeats = -1;
  uint8_t PlayMode = MD2ForwardOnce;
  uint8_t PlayState = MD2Playing;
  bool Highlight = false;
  std::array<TTriangle, 12> BoxTriangles{};
  ID3DXMesh* InstanceMesh = nullptr;  // the last drawn frame's geometry, for the shadow volumes
  float Frame = 0;
  // Called after every animation step with Finished and the frame.
  std::function<void(bool Finished, float Frame)> OnAnimation;

 private:
  TPickTriangles Picked;
  // What Picked was built from; no stamp is 0, so the first test builds it.
  const TQuakeModel* PickedModel = nullptr;
  uint32_t PickedStamp = 0;
  float PickedFrame = 0;
  bool PickedInterpolate = false, PickedDevice = false;
};

}  // namespace korvane::engine
