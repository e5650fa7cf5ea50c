// The base of every object the engine draws in the 3D scene: transform and matrices, model- and
// world-space boxes, material with a saved copy for highlights, four texture slots, the flags
// the engine's passes test, effect passes, one stencil shadow volume per light, the object's
// identity in the engine (kind, group, list index) and a simple spin and move per frame.
//
// The virtual operations keep one fixed order (the slot numbers in the comments), which the
// subclasses and the engine rely on: the engine calls Draw (which calls Render), slot 24 in the
// shadow pass, slots 4 and 5 around a device reset and the destructor (slot 3) to delete.
#pragma once

#include "engine/current_build.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

class TD3DShadowVolume;

// One effect pass of an object: the engine's effect index, the effect kind and the technique.
struct TEffect {
  int32_t EffectIndex = -1;
  uint8_t Kind = 0;
  std::string Technique;
};

struct TObjectID {
  uint8_t Kind = 0;
  uint8_t Group = 0;
  int32_t Tag = 0;
};

class TRenderobject {
 public:
  explicit TRenderobject(int32_t ATag);
  TRenderobject(const TRenderobject&) = delete;
  TRenderobject& operator=(const TRenderobject&) = delete;

  virtual bool UpdateShadowVolumes();  // 0: false, the base has no shadow geometry
  virtual int32_t Render() = 0;        // 1: draws; a count of what was drawn
  virtual void Update();               // 2: spin and move by the frame time
  // 3: turns the bounds display off (its box is deleted), empties the effects and frees the
  // shadow volumes.
  virtual ~TRenderobject();
  virtual HRESULT InvalidateDeviceObjects();                 // 4
  virtual HRESULT RestoreDeviceObjects();                    // 5
  virtual void GetRotation(D3DXVECTOR3& Angles);             // 6
  virtual void GetPosition(D3DXVECTOR3& P);                  // 7
  virtual void SetMaterial(const D3DMATERIAL9& M);           // 8: also the saved copy
  virtual void SetPosition(const D3DVECTOR& P);              // 9
  virtual void SetRotation(const D3DVECTOR& Angles);         // 10: x pitch, y yaw, z roll
  virtual void SetRotationMatrix(const D3DMATRIX& M);        // 11: Rotation stays
  virtual void SetScale(const D3DVECTOR& V);                 // 12: |V|, also the base scale
  virtual void SetScale(float S);                            // 13
  // Texture slots: an index that is not a loaded entry of the engine's list stores -1.
  virtual void SetTexture(int32_t Index);                    // 14
  virtual void SetTexture(const std::string& Name);          // 15
  virtual bool SetTexture2(int32_t Index);                   // 16: UseTexture2
  virtual void SetTexture2(const std::string& Name);         // 17
  virtual bool SetTexture3(int32_t Index);                   // 18: UseTexture3
  virtual void SetTexture3(const std::string& Name);         // 19
  virtual void SetEnvTexture(int32_t Index);                 // 20: the cube-environment list
  virtual void SetEnvTexture(const std::string& Name);       // 21
  // 22: true when an entry of the kind exists afterwards; an existing entry is kept as it is.
  virtual bool AddEffect(uint8_t Kind, const std::string& Technique);
  virtual void ClearEffects();                               // 23: also clears UseTexture2
  virtual int32_t RenderShadowVolumes();                     // 24: vertices drawn

  // Render with the object's LIGHTING and fill mode, both restored afterwards.
  int32_t Draw();
  // World, InvWorld and WorldBox from the transform; refits a shown bounds box.
  void UpdateWorldMatrix();
  bool IsTransparent() const { return Transparency > 0; }
  void SetVisible(bool B) { Visible = B; }
  void SetPickable(bool B) { Pickable = B; }
  void GetObjectID(TObjectID& ID) const { ID = TObjectID{Kind, Group, Tag}; }
  // Highlights: the current material only; RestoreMaterial returns to the saved one.
  void SetCurrentMaterial(const D3DMATERIAL9& M) { Material = M; }
  void RestoreMaterial() { Material = SavedMaterial; }
  void GetScale(D3DXVECTOR3& V) const { V = Scale; }
  void GetSize(D3DXVECTOR3& V) const;  // local box extent × scale
  void Rescale(const D3DVECTOR& V);    // base scale × |V|
  void RescaleUniform(float S) { Rescale(D3DVECTOR{S, S, S}); }
  void LocalToWorld(D3DXVECTOR3& P) const;
  void SetSpin(const D3DVECTOR& AngularVelocity, const D3DVECTOR& AngularAcceleration);
  // Inside ArrivalRadius of Target, or farther from the move's start than Target is.
  bool TargetReached(const D3DVECTOR& P, const D3DVECTOR& Target) const;
  // A yellow wire-frame box around WorldBox, kept in the engine's box list.
  void ShowBounds(bool On);
  // One volume per light from locked shadow geometry (16-bit indices); false without lights.
  // Corners: see TD3DShadowVolume::Build.
  bool BuildShadowVolumes(const void* Vertices, const uint16_t* Indices, int32_t Stride,
                          int32_t FaceCount, const uint32_t* Corners = nullptr,
                          std::size_t CornerCount = 0);
  void FreeShadowVolumes();

  D3DXVECTOR3 Position;
  D3DXVECTOR3 Rotation;
  D3DXVECTOR3 Scale{1, 1, 1};
  D3DXVECTOR3 BaseScale{1, 1, 1};
  D3DXMATRIX World;
  D3DXMATRIX InvWorld;
  D3DXMATRIX RotationMatrix;
  D3DMATERIAL9 Material;
  D3DMATERIAL9 SavedMaterial;
  int32_t Texture = -1;
  int32_t Texture2 = -1;
  int32_t Texture3 = -1;
  int32_t EnvTexture = -1;
  int32_t BoundsBox = -1;
  float Transparency = 0;
  bool Visible = true;
  bool Pickable = true;
  bool UseTexture2 = false;
  bool UseTexture3 = false;
  TBoundingBox WorldBox;
  TBoundingBox LocalBox;
  bool BoundsShown = false;
  std::vector<TEffect> Effects;
  std::vector<TD3DShadowVolume*> ShadowVolumes;
  // Volumes taken out of ShadowVolumes while no light reaches the object, kept for the next lit
  // frame so that an object moving in and out of reach makes none anew.
  std::vector<TD3DShadowVolume*> SpareShadowVolumes;
  uint8_t Kind = 22;
  uint8_t Group = 5;
  int32_t Tag = 0;
  TMove Move;
  float ParallaxScale = 0.05f;
  float ParallaxBias = -0.05f;
  bool Changed = true;
  bool CastShadow = true;
  bool Wireframe = false;
  bool Lighting = true;
};

// The material of a new render object: grey diffuse and ambient, white specular, power 40.
D3DMATERIAL9 DefaultObjectMaterial();

}  // namespace korvane::engine
