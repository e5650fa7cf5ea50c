// One placed, animated copy of an MD2 model in the older build (kind 5): its own transform, skin,
// material, play mode and frame range, bounds for picking, and an animation handler its owner
// sets. The game's animated pieces are such instances. The animation advances once per draw,
// after it, so an instance that is not drawn does not animate.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "d3d8/shadow.h"
#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3dx8/d3dx8mesh.h"

namespace korvane::d3d8 {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;
using d3dx8::ID3DXMesh;

class TEngine;
class TQuakeModel;
struct THolderOps;
struct TFrameOps;

// Play modes (SetAnimation; 0 counts as 1) and play states.
constexpr uint8_t MD2Stopped = 1, MD2ForwardHold = 2, MD2ForwardOnce = 3, MD2Keep = 4,
                  MD2BackwardRepeat = 5, MD2BackwardOnce = 6, MD2Loop = 7, MD2PingPong = 8;
constexpr uint8_t MD2Wrapped = 0, MD2StateStopped = 1, MD2AtEnd = 2, MD2Running = 3,
                  MD2Backward = 4, MD2Forward = 5;

class TD3DMD2File {
 public:
  // Defaults, then the bounds, the world matrix and the device objects. A model index that
  // names no model gives an instance that neither draws nor animates nor is hit.
  TD3DMD2File(TEngine& AEngine, int32_t ATexture, int32_t AModel, float AScale);
  virtual ~TD3DMD2File();
  TD3DMD2File(const TD3DMD2File&) = delete;
  TD3DMD2File& operator=(const TD3DMD2File&) = delete;

  // Advances the animation by the engine's frame time times the speed (the play-mode table).
  virtual void Update();
  // Skin, world, lighting, the model's draw with this material at the current frame, then the
  // update unless the engine draws a repeated pass.
  void Render();
  void SetPosition(const D3DXVECTOR3& V);
  void SetRotation(const D3DXVECTOR3& V);  // pitch, yaw, roll
  void ApplyRotationMatrix(const D3DXMATRIX& M);
  void SetScale(const D3DXVECTOR3& V);  // the scale and the base scale
  void SetUniformScale(float Factor);   // base scale × factor
  void GetSize(D3DXVECTOR3& Size) const;
  void SetSpeed(float FramesPerSecond) { Speed = FramesPerSecond; }
  // Clamps the range to the model's frames (start at most end) and starts the mode.
  void SetAnimation(uint8_t Mode, float Start, float End);
  // Red and glowing while on (component values far above 1, which the device saturates).
  void SetHighlight(bool On);
  // The material drawn while not highlighted (a highlight on stays on).
  void SetMaterial(const D3DMATERIAL8& M);
  void SetVisible(bool On) { Visible = On; }
  bool GetVisible() const { return Visible; }
  bool HasBounds() const { return HasBounds_; }  // WorldMin and WorldMax hold the model's box
  void SetModel(int32_t Index);
  int32_t GetModel() const { return Model; }
  void SetTexture(int32_t Index) { Texture = Index; }
  bool IsTransparent() const { return false; }
  void UpdateWorldMatrix();
  // The local box from the model's triangles at frame 0, and its 12 triangles.
  void ComputeBounds();
  // The ray from Start to End in world space: the box's triangles, or from inside the box (or
  // when Exact) the model's triangles at the current frame. Distance in world units.
  bool Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                 float& Distance, D3DXVECTOR3& LocalHit, D3DXVECTOR3& WorldHit, bool Exact);
  // The managed copy of the model's mesh at the frame last drawn, made when first asked after a
  // draw (the shadow pass asks); its buffers are reused while the sizes match. Null without.
  ID3DXMesh* CurrentFrameMesh();
  // One volume per engine light, rebuilt for the enabled ones from the frame mesh, lit from
  // the light's direction; rebuilt when the frame shown changed or a light moved.
  void BuildShadowVolumes();
  void RenderShadowVolumes();  // the update, then every volume while visible
  void FreeShadowVolumes() { ShadowVolumes.clear(); }
  HRESULT InvalidateDeviceObjects() { return 0; }
  HRESULT RestoreDeviceObjects() { return 0; }
  // The shared model, or null when the model index names none.
  TQuakeModel* ModelObject() const;

  int32_t Model = -1;
  int32_t Texture = -1;
  ID3DXMesh* FrameMesh = nullptr;
  float StartFrame = 0;
  float EndFrame = 0;
  float ShadowFrame = -1.0f;
  float Speed = 5.0f;
  uint8_t PlayMode = MD2ForwardOnce;
  uint8_t PlayState = MD2Running;
  D3DXMATRIX World, InverseWorld, RotationMatrix;
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};
  D3DXVECTOR3 Scale{1, 1, 1};
  D3DXVECTOR3 BaseScale{1, 1, 1};
  D3DMATERIAL8 Material{};
  D3DMATERIAL8 SavedMaterial{};
  bool Visible = true;
  bool Highlight = false;
  std::array<engine::TTriangle, 12> BoxTriangles{};
  float CurrentFrame = 0;
  D3DXVECTOR3 LocalMin{0, 0, 0}, LocalMax{0, 0, 0};
  D3DXVECTOR3 WorldMin{0, 0, 0}, WorldMax{0, 0, 0};
  bool ShadowDirty = true;
  std::vector<std::unique_ptr<TD3DShadowVolume>> ShadowVolumes;
  D3DXVECTOR3 RenderOffset{0, 0, 0};
  // Called after every animation step but in mode 1: whether the step reached the range's end,
  // and the current frame.
  std::function<void(bool Finished, float Frame)> OnAnimation;

 private:
  TEngine& Engine_;
  bool HasBounds_ = false;       // a model with triangles gave the box
  bool FrameMeshStale_ = true;   // drawn since the frame mesh was made
  float DrawnFrame_ = 0;         // the frame of the last draw
};

// The rows of the instance holder (kind 5).
void FillMD2ObjectOps(THolderOps& Objects);
void FillMD2ObjectFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
