// A placed instance of a shared .x model (kind 0): its own position, rotation, scale, material,
// textures and effects over the model's geometry. It can be tested against a ray (a cheap box
// test first, then the mesh or every frame of a hierarchy), carry physics shapes and a body,
// be highlighted and show a white box over its bounds.
#pragma once

#include "engine/current_build.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <ode/ode.h>

#include "scene/render_object.h"

namespace korvane::engine {

class TXFile;
class TD3DFrame;

struct TFrameHit {
  float Distance = 0;  // along the ray, in the hit frame's space
  std::string FrameName;
};

// One collision shape and the data the physics library keeps pointers into.
struct TGeomInfo {
  dGeomID Geom = nullptr;
  int32_t DisplayBox = -1;  // its box in the engine's box list, -1 none
  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  dTriMeshDataID TriData = nullptr;
  std::vector<std::array<float, 4>> Vertices;  // x, y, z and a spare
  std::vector<std::array<float, 4>> Normals;
  std::vector<uint32_t> Indices;
  std::string FrameName;  // the model frame whose matrix places the shape
};

struct TAttachedObject {
  int32_t Index = -1;
  bool Detached = false;
};

// Shape kinds of CreateGeom.
constexpr uint8_t GeomPlane = 1, GeomBox = 2, GeomSphere = 3, GeomCylinder = 4, GeomTrimesh = 5;
// Vertices of one frame mesh that a triangle-mesh shape takes at most.
constexpr uint32_t MaxTrimeshVertices = 65001;

class TD3DObject : public TRenderobject {
 public:
  TD3DObject(int32_t ModelIndex, const D3DVECTOR& APosition, const D3DVECTOR& ARotation,
             uint8_t AGroup, int32_t ATag);
  // Drops the model reference, the white box, the body and the shapes.
  ~TD3DObject() override;

  bool UpdateShadowVolumes() override;
  int32_t Render() override;
  void Update() override;
  HRESULT InvalidateDeviceObjects() override { return D3D_OK; }
  HRESULT RestoreDeviceObjects() override { return D3D_OK; }
  void SetPosition(const D3DVECTOR& P) override;
  void SetRotation(const D3DVECTOR& Angles) override;
  void SetRotationMatrix(const D3DMATRIX& M) override;
  bool AddEffect(uint8_t AKind, const std::string& Technique) override;
  void ClearEffects() override;

  void SetModel(int32_t Index);
  int32_t GetModel() const { return Model; }
  TXFile* ModelObject() const;

  // Start and End are world points. Distance in world units from Start; U, V from the last
  // intersection routine that wrote them. Outputs untouched when invisible or unpickable.
  bool Intersect(const D3DVECTOR& Start, const D3DVECTOR& End, float& U, float& V,
                 float& Distance, D3DXVECTOR3& HitPoint, bool Exact, bool IgnorePickable);

  void MoveBy(const D3DVECTOR& Delta);
  void SetScaleEx(const D3DVECTOR& V, bool MeshScale);
  void Rescale(const D3DVECTOR& V, bool MeshScale);
  void RescaleUniform(bool MeshScale, float S);
  void GetScaleEx(bool MeshScale, D3DXVECTOR3& V) const;
  void GetWorldMatrix(D3DXMATRIX& M) const { M = World; }
  void MoveAttached(bool Move, bool Turn, const D3DVECTOR& Delta);

  void SetExtraTexture(int32_t Index, const std::string& Name);
  void SetHighlight(bool On);
  void ShowBoundingBox(bool On);
  void ScrollTexture(const std::string& FrameName, float DU, float DV);
  TD3DFrame* FindFrame(const std::string& Name) const;

  // Physics: kinds GeomPlane .. GeomTrimesh; false without the engine's collision space.
  bool CreateGeom(uint8_t GeomKind, bool WithBody);
  void CreateBody();
  void SetMass(float M);
  void DestroyBody();
  void DestroyGeoms();
  void SyncGeoms(bool Positions, bool Rotations, bool Sizes);
  void ShowGeomBox(bool On);
  void RefitGeomBoxes();

  // Bounds of the model's drawable copies (frame matrices applied) and the box's triangles.
  void ComputeBounds();

  D3DXVECTOR3 PendingForce;
  D3DXVECTOR3 PendingTorque;
  int32_t Model = -1;
  int32_t BoxDisplay = -1;
  int32_t ExtraTexture = -1;
  std::array<TTriangle, 12> BoxTriangles{};
  std::vector<TFrameHit> HitFrames;
  bool Highlighted = false;
  float Mass = 1.0f;
  std::vector<dJointID> Joints;
  dBodyID Body = nullptr;
  std::vector<TAttachedObject> Attached;
  std::vector<TGeomInfo> Geoms;
  bool Specular = true;
  bool UseOwnMaterial = false;
  bool Physics = false;
  std::string ModelName;

 private:
  bool CreateTrimeshGeoms(bool WithBody);
  bool AddFrameTrimesh(TD3DFrame* Frame);
  void SyncGeomPositions();
  void SyncGeomRotations();
  void SyncGeomSizes();
  static void FrameCallback(void* Owner, TD3DFrame* Frame, void* Data);

  TObjectID Identity;  // what the body and the shapes carry as user data
  bool TrimeshFailed = false;
  // The physics world count when the body and the shapes were made (engine/physics.h).
  uint32_t BodyGeneration = 0, GeomGeneration = 0;
};

}  // namespace korvane::engine
