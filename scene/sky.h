// The sky around the camera: a box of six textured faces and a slowly turning dome model over
// it. Both are drawn centred on the eye (the view's translation removed) without depth test or
// depth writes, before the scene, so the scene always covers them. The engine holds at most one
// of each (SkyBox, SkyDome); they are in no object list and hold no device resources.
#pragma once

#include "engine/current_build.h"

#include <array>
#include <cstdint>
#include <string>

#include "engine/geometry.h"
#include "scene/xobject.h"

namespace korvane::engine {

// The sky's common part. The object part it derives from is constructed but not used.
class TD3DSky : public TD3DObject {
 public:
  TD3DSky();

  virtual void UpdateMatrix() = 0;
  virtual void UpdateSky() = 0;
  virtual void SetColours(D3DCOLOR Diffuse, D3DCOLOR Specular);
  void SetSkyPosition(const D3DVECTOR& V) { SkyPosition = V; }
  void SetSkyScale(const D3DVECTOR& V) { SkyScale = V; }

  D3DXVECTOR3 SkyPosition{0, 0, 0};
  D3DXVECTOR3 SkyScale{1, 1, 1};
  D3DXMATRIX SkyMatrix;  // the world transform of the draw
  bool SkyVisible = true;
  D3DCOLOR SkyDiffuse = 0, SkySpecular = 0;
  // Drawn after the scene (the engine puts it at the far plane): depth-tested, so that it fills
  // only the pixels nothing covers. Off: drawn first, without depth.
  bool BehindScene = false;
};

// Six faces of the cube from -1 to 1, each a strip of four corners (format 0x1C2).
class TD3DSkyBoxGeneric : public TD3DSky {
 public:
  static constexpr uint32_t FaceFVF = 0x1C2;  // XYZ | DIFFUSE | SPECULAR | TEX1

  TD3DSkyBoxGeneric();
  // Releases the six face textures.
  ~TD3DSkyBoxGeneric() override;

  void BuildFaces(D3DCOLOR Diffuse, D3DCOLOR Specular);
  void SetColours(D3DCOLOR Diffuse, D3DCOLOR Specular) override;
  void UpdateMatrix() override;  // scaling × translation
  void UpdateSky() override { UpdateMatrix(); }
  // Faces in the order 0, 1, 3, 2, 5, 4; a face without a texture is skipped. Returns 0.
  int32_t Render() override;

  std::array<std::array<TVertexColorTex, 4>, 6> Faces{};
  std::array<int32_t, 6> FaceTextures{-1, -1, -1, -1, -1, -1};  // engine texture indices
};

// The shared model "dome.x" drawn additively with its own texture, turning about y at 0.01
// radians per second of frame time.
class TD3DSkyDome : public TD3DSky {
 public:
  explicit TD3DSkyDome(const std::string& TextureName);
  // Releases the dome texture; the shared model stays loaded.
  ~TD3DSkyDome() override;

  void UpdateMatrix() override;  // turns SkyMatrix by the last frame's share
  void UpdateSky() override { UpdateMatrix(); }
  // Draws nothing when the dome model did not load. Returns 0.
  int32_t Render() override;

  int32_t DomeModel = -1;    // in the engine's .x model list
  int32_t DomeTexture = -1;  // engine texture, -1 none
};

}  // namespace korvane::engine
