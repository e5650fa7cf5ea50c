// The box primitive: a unit cube mesh, placed, turned and scaled like any render object, with one
// colour for all its vertices. The engine makes boxes of TSObjCube with CreateBox (kind 9);
// render objects use them to show their bounds.
#pragma once

#include "engine/current_build.h"

#include <cstdint>

#include "platform/d3dx9/d3dx9mesh.h"
#include "scene/render_object.h"

namespace korvane::engine {

class TSimpleObj : public TRenderobject {
 public:
  // The vertex layout after SetColour: position, diffuse, specular, one coordinate set.
  static constexpr DWORD ColourFVF = 0x1C2;
  static constexpr D3DCOLOR DefaultColour = 0xFFFFFF00;

  TSimpleObj(int32_t ATag, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
             const D3DVECTOR& ASize, D3DCOLOR AColour);
  // The box's own destruction, through which the engine deletes boxes: both meshes, then the
  // render object's.
  ~TSimpleObj() override;

  bool UpdateShadowVolumes() override;  // shadow mesh made on first use
  int32_t Render() override;            // the cube's vertex count per draw
  // Boxes keep their meshes in the managed pool: nothing to do around a device reset. The
  // engine calls these for boxes.
  virtual HRESULT RestoreBoxObjects() { return D3D_OK; }
  virtual HRESULT InvalidateBoxObjects() { return D3D_OK; }
  // Scale and position (written directly: BaseScale and Changed stay) so that the box fills
  // Min..Max.
  virtual void FitToBox(const D3DVECTOR& Min, const D3DVECTOR& Max);

  void SetBoxDefaults();
  // The colour of every vertex and the material; the cube's normals are dropped by the clone.
  void SetColour(D3DCOLOR Value);

  ID3DXMesh* Mesh = nullptr;
  ID3DXMesh* ShadowMesh = nullptr;
  D3DCOLOR Colour = DefaultColour;
  // Set to have the engine delete the box right after its next draw.
  bool DeleteFlag = false;
};

class TSObjCube : public TSimpleObj {
 public:
  using TSimpleObj::TSimpleObj;
};

}  // namespace korvane::engine
