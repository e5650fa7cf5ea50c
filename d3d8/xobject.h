// One placed instance of a loaded .x model in the older build (kind 0): the table, the board and
// the pieces of the static sets. It keeps its own transform, material, up to four textures,
// bounds for picking, one shadow volume per engine light and its display switches. The model
// (TXFile) is shared and stays in the engine's x-file list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "d3d8/shadow.h"
#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
class TXFile;
class TSimpleObj;
struct THolderOps;
struct TFrameOps;

// One frame of the model hit by the last exact ray test.
struct TFrameHit {
  float Distance = 0;  // along the ray in model space
  std::string FrameName;
};

class TD3DObject {
 public:
  // The model's bounds, the world matrix; the rotation through a quaternion. A new object shows
  // no bounding box (ShowBoundingBox asks for one).
  TD3DObject(TEngine& AEngine, int32_t AModel, const D3DXVECTOR3& APosition,
             const D3DXVECTOR3& ARotation, uint8_t AGroup);
  ~TD3DObject();  // deletes its bounding box and its shadow volumes
  TD3DObject(const TD3DObject&) = delete;
  TD3DObject& operator=(const TD3DObject&) = delete;

  // Visible and in view (unless the pass skips the frustum test): the model with the object's
  // textures, material and switches; then the shadow update unless the pass repeats.
  void Render();
  void Update();  // the shadow volumes, when this object casts one and shadows are on
  void UpdateWorldMatrix();
  void SetPosition(const D3DXVECTOR3& V);
  void SetRotation(const D3DXVECTOR3& V);  // pitch, yaw, roll
  void SetRotationMatrix(const D3DXMATRIX& M);
  // MeshFlag false: the object's scale; true: the model's vertices brought to V (shared by every
  // object of the model) and the shadows rebuilt.
  void SetScaleEx(const D3DXVECTOR3& V, bool MeshFlag);
  void RescaleUniform(bool MeshFlag, float Factor);
  void GetPosition(bool Previous, D3DXVECTOR3& V) const { V = Previous ? PrevPosition : Position; }
  void GetRotation(bool Previous, D3DXVECTOR3& V) const { V = Previous ? PrevRotation : Rotation; }
  void GetSize(D3DXVECTOR3& Size) const;
  void SetModel(int32_t Index);  // ignored for an index naming no model
  int32_t GetModel() const { return Model; }
  // A texture setter keeps the index of a loaded texture of the engine's list, else -1.
  void SetTexture(int32_t Index);
  void SetTexture2(int32_t Index);
  void SetTexture3(int32_t Index);
  // The bump texture; the model draws normal-mapped for an index of 0 or above, plainly else.
  void SetEnvTexture(int32_t Index);
  // Material and saved material; specular when its specular alpha is above 0 (the result).
  bool SetMaterial(const D3DMATERIAL8& M);
  // On: emissive (200, 0, 0), and with a texture diffuse and ambient (255, 0, 0): component
  // values far above 1, which the device saturates. Off: the saved material.
  void SetHighlight(bool On);
  void SetVisible(bool On) { Visible = On; }
  bool GetVisible() const { return Visible; }
  bool HasBounds() const { return HasBounds_; }  // WorldMin and WorldMax hold the model's box
  bool IsTransparent() const { return false; }
  // Deletes this object's box; on: an opaque yellow wireframe box around the world box.
  void ShowBoundingBox(bool On);
  void ComputeBounds();
  // The ray from Start to End in world space, tested in model space against the box's
  // triangles, then (Exact, or from inside the box) the model's mesh, recording the frames hit.
  // Distance in world units. Objects that are not pickable, and those without a loaded model,
  // are never hit.
  bool Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                 float& Distance, D3DXVECTOR3& WorldHit, bool Exact);
  // One volume per engine light, rebuilt for the enabled ones from the model's mesh.
  void BuildShadowVolumes();
  void RenderShadowVolumes();
  void FreeShadowVolumes() { ShadowVolumes.clear(); }
  HRESULT RestoreDeviceObjects() { return 0; }
  HRESULT InvalidateDeviceObjects() { return 0; }
  // The model, or null when the index names none.
  TXFile* ModelObject() const;

  D3DXMATRIX World, InverseWorld, RotationMatrix;
  D3DXVECTOR3 Position{0, 0, 0}, Rotation{0, 0, 0}, Scale{1, 1, 1};
  D3DXVECTOR3 PrevPosition{0, 0, 0}, PrevRotation{0, 0, 0}, PrevScale{1, 1, 1};
  std::vector<std::unique_ptr<TD3DShadowVolume>> ShadowVolumes;
  int32_t Model = -1;
  int32_t BoxDisplay = -1;
  int32_t Texture = -1, Texture2 = -1, BumpTexture = -1, Texture3 = -1;
  std::array<engine::TTriangle, 12> BoxTriangles{};
  std::vector<TFrameHit> HitFrames;
  D3DMATERIAL8 Material{}, SavedMaterial{};
  bool Highlight = false;
  bool Visible = true;
  bool Pickable = true;
  bool Specular = false;
  bool ShadowDirty = true;
  uint8_t Group = 0;
  D3DXVECTOR3 LocalMin{0, 0, 0}, LocalMax{0, 0, 0};
  D3DXVECTOR3 WorldMin{0, 0, 0}, WorldMax{0, 0, 0};
  bool OwnMaterial = false;
  bool Wireframe = false;
  bool CastShadow = true;
  // The height of a top over what stands beneath it (the table's surface): lamps and eye stay
  // above it, so a shadow can fall only on what lies higher, and the shadow floor is widened by
  // that part alone (FindShadowFloor). None: the whole box.
  std::optional<float> ShadowTop;
  D3DXVECTOR3 RenderOffset{0, 0, 0};  // moves the next draw only
  int32_t Index = -1;                 // the object's slot in the engine's list

 private:
  int32_t loadedTexture(int32_t Index) const;
  void buildLightSources();

  TEngine& Engine_;
  bool HasBounds_ = false;  // a loaded model gave the box
};

// The default material of a new object.
D3DMATERIAL8 DefaultObjectMaterial();

// The rows of the object holder (kind 0).
void FillObjectOps(THolderOps& Objects);
void FillObjectFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
