// A flat mirror of four corners. Each frame the engine draws the scene a second time, seen from
// the eye mirrored in the mirror's plane, into the mirror's own render-target texture; after the
// normal scene the mirror draws its quad with that texture, blended over what lies beneath. The
// engine holds at most one (Mirror); it has no object kind and is not logged.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

#include "engine/frustum.h"
#include "engine/geometry.h"
#include "engine/mirror_rules.h"
#include "platform/d3d9/d3d9.h"

namespace korvane::engine {

// Rows 0..3: the corners of the newest mirror turned by its Orientation, w = 1.
extern D3DXMATRIX MirrorCorners;

class TD3DEnvMirror {
 public:
  // Corners in order around the quad; the mirror faces the side Normal points into. Afterwards
  // Usable tells whether it may be used (false when the device's textures are below 256).
  // Throws std::runtime_error when the target or the buffers cannot be made.
  TD3DEnvMirror(const D3DVECTOR& A, const D3DVECTOR& B, const D3DVECTOR& C, const D3DVECTOR& D,
                const std::string& ObjectName);
  ~TD3DEnvMirror();
  TD3DEnvMirror(const TD3DEnvMirror&) = delete;
  TD3DEnvMirror& operator=(const TD3DEnvMirror&) = delete;

  // Makes the target (fitted to the back buffer unless FitToScreen is off) and the quad: 0, or 1
  // when the target could not be made (everything released then).
  int32_t RestoreDeviceObjects();
  int32_t InvalidateDeviceObjects();
  // 0: the reflection target is bound and the engine draws the reflected pass, then calls
  // EndReflection. Anything else: no reflected pass this frame, nothing to end.
  HRESULT BeginReflection();
  void EndReflection();
  bool CameraBehind() const { return Behind; }
  // Draws the quad with the reflection (nothing without a target).
  void Render();
  void SetSrcBlend(int32_t Value) { SrcBlend = Value; }
  void SetDestBlend(int32_t Value) { DestBlend = Value; }

  d3d9::IDirect3DSurface9* TargetSurface = nullptr;
  d3d9::IDirect3DTexture9* TargetTexture = nullptr;
  TVertexNormalTex Quad[4]{};
  uint16_t QuadIndices[6]{};
  int32_t SrcBlend = D3DBLEND_INVDESTCOLOR;
  int32_t DestBlend = D3DBLEND_BOTHINVSRCALPHA;
  d3d9::IDirect3DVertexBuffer9* VertexBuffer = nullptr;
  d3d9::IDirect3DIndexBuffer9* IndexBuffer = nullptr;
  d3d9::IDirect3DSurface9* DepthStencil = nullptr;
  D3DXPLANE Plane;
  D3DXMATRIX Reflection;
  D3DXMATRIX Orientation;
  D3DXVECTOR3 Normal, EdgeY, Anchor, EdgeX;
  float FarDistance = 0;
  int16_t TargetWidth = 0, TargetHeight = 0;
  // The target is made the back buffer's size (at most the square the device allows,
  // LargestTarget) at every restore; off: TargetWidth x TargetHeight as set.
  bool FitToScreen = true;
  int16_t LargestTarget = 0;
  bool Behind = false;
  d3d9::IDirect3DSurface9* SavedTarget = nullptr;
  d3d9::IDirect3DSurface9* SavedDepth = nullptr;
  int32_t VertexCount = 0, PrimitiveCount = 0;
  TFrustum SavedPlanes{};
  bool Usable = false;
  TBoundingBox Box;

  // The window of the last reflected projection (l, r, b, t, zn), for the frame's checks.
  float WindowLeft = 0, WindowRight = 0, WindowBottom = 0, WindowTop = 0, WindowNear = 0;
  D3DXVECTOR3 MirroredEye;

 private:
  static constexpr uint32_t QuadFVF = 0x112;  // XYZ | NORMAL | TEX1
  void fitTarget();
  bool makeTarget();
  void makeGeometry();
};

}  // namespace korvane::engine
