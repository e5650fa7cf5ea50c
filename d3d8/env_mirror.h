// The older build's planar mirror: one flat surface, a quad of four corners or the mesh of a model
// placed where the table stands. Every frame the engine draws the scene again, seen from the eye
// reflected in the mirror's plane, into the mirror's render target (the back buffer's size), then
// draws the surface with that picture blended over the scene. The engine holds at most one
// (`Mirror`); it has no object kind. With a model the mirror keeps a hidden .x object in the
// engine's Objects and deletes it when it goes.
#pragma once

#include <cstdint>
#include <string>

#include "d3d8/globals.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;

// The corners A, B, C, D of the newest mirror as rows (w = 1), turned by its Orientation.
extern d3dx8::D3DXMATRIX MirrorCorners;
// The vertex format the mirror surface is drawn with: 0x112 for the own quad, the mesh's with a
// model.
extern DWORD MirrorFVF;

// The mesh of the mirror's model, each buffer with a reference the mirror releases.
struct TMirrorMesh {
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  DWORD FVF = 0;
  UINT VertexSize = 0;
  int32_t VertexCount = 0, FaceCount = 0;
};

// What the mirror asks of its hidden model object, a .x object of the engine's Objects. The .x
// object's unit fills these when it arrives; while CreateObject is null a mirror with a model
// name is not made (CreateMirror answers false).
struct TMirrorModelOps {
  // TEngine.CreateObject: the object's index in Objects, or -1 when the model does not load.
  int32_t (*CreateObject)(TEngine& Engine, const std::string& Name,
                          const d3dx8::D3DXVECTOR3& Position, const d3dx8::D3DXVECTOR3& Rotation,
                          const d3dx8::D3DXVECTOR3& LoadScale, uint8_t Group,
                          uint8_t Option) = nullptr;
  void (*SetScale)(TEngine& Engine, int32_t Index, const d3dx8::D3DXVECTOR3& Scale) = nullptr;
  void (*SetVisible)(TEngine& Engine, int32_t Index, bool Visible) = nullptr;
  void (*WorldBox)(const TEngine& Engine, int32_t Index, d3dx8::D3DXVECTOR3& Min,
                   d3dx8::D3DXVECTOR3& Max) = nullptr;
  void (*WorldMatrix)(const TEngine& Engine, int32_t Index, D3DMATRIX& World) = nullptr;
  // The mesh of the object's model; false when it has none.
  bool (*Mesh)(const TEngine& Engine, int32_t Index, TMirrorMesh& Mesh) = nullptr;
};
extern TMirrorModelOps MirrorModel;

class TD3DEnvMirror {
 public:
  // Corners in order around the quad (A and B at the far edge, D below A); the mirror faces the
  // side its Normal points into. Ready is 1 when the construction completed: 0 when the device's
  // largest texture is below 256 or the model does not load. Raises std::runtime_error ("Create
  // Mirror failed" and the three buffer messages) when a device object cannot be made, with
  // everything it made released.
  TD3DEnvMirror(TEngine& AEngine, const d3dx8::D3DXVECTOR3& A, const d3dx8::D3DXVECTOR3& B,
                const d3dx8::D3DXVECTOR3& C, const d3dx8::D3DXVECTOR3& D,
                const std::string& ModelName);
  ~TD3DEnvMirror();  // releases the device objects and deletes the hidden model object
  TD3DEnvMirror(const TD3DEnvMirror&) = delete;
  TD3DEnvMirror& operator=(const TD3DEnvMirror&) = delete;

  // 0 when the target and its depth surface were made, else 1 with everything released; raises
  // when a buffer or the depth surface cannot be made.
  int32_t RestoreDeviceObjects();
  int32_t InvalidateDeviceObjects();  // 0
  // 0: the reflected pass is set up (target bound, reflected view and projection); the engine
  // draws it and calls EndReflection. Anything else: no pass, culling and the view as they were.
  HRESULT BeginReflection();
  void EndReflection();
  bool CameraBehind() const { return Behind != 0; }
  void Render();  // the surface with the reflection, blended
  void SetSrcBlend(int32_t Factor) { SrcBlend = Factor; }
  void SetDestBlend(int32_t Factor) { DestBlend = Factor; }

  IDirect3DSurface8* Surface = nullptr;  // level 0 of Texture
  IDirect3DTexture8* Texture = nullptr;
  TVertexNormalTex Vertices[4]{};
  uint16_t Indices[6] = {0, 1, 2, 0, 2, 3};
  int32_t SrcBlend = 10, DestBlend = 13;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  IDirect3DSurface8* DepthStencil = nullptr;
  d3dx8::D3DXPLANE Plane;
  d3dx8::D3DXMATRIX Reflection;
  d3dx8::D3DXMATRIX Orientation;
  d3dx8::D3DXVECTOR3 Normal{0, 0, 0};
  d3dx8::D3DXVECTOR3 EdgeV{0, 0, 0};  // unit, from D towards A
  d3dx8::D3DXVECTOR3 Origin{0, 0, 0};  // the corner A
  d3dx8::D3DXVECTOR3 EdgeU{0, 0, 0};  // unit, from C towards D
  float FarPlane = 500.0f;
  int16_t TargetSize[2] = {0, 0};  // the square the caps allow; the target is made within it
  // The target takes the back buffer's size (within TargetSize) at every restore; off: the
  // TargetSize square.
  bool FitToScreen = true;
  uint8_t Behind = 0;
  uint8_t SavedCulling = 0;
  IDirect3DSurface8* SavedTarget = nullptr;
  IDirect3DSurface8* SavedDepth = nullptr;
  int32_t ModelObject = -1;
  int32_t VertexCount = 0, PrimitiveCount = 0;
  uint8_t Ready = 0;
  UINT Stride = 32;  // the quad's vertex size, or the model mesh's

 private:
  void DeleteModelObject();
  void FitTarget(UINT& Width, UINT& Height) const;
  TEngine& Engine_;
};

// The mirror holder's rows: freeing, the lost-device hooks, and the frame's reflection and draw.
void FillMirrorOps(THolderOps& Mirror);
void FillMirrorFrameOps(TFrameOps& Mirror);

}  // namespace korvane::d3d8
