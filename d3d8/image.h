// The older build's images (kind 2): a textured rectangle in the scene that plays flip-book
// animations from a texture strip, repeats its texture across its surface, may show its picture
// mirrored and answers a ray with the transparency of the texel it hits; and the billboard, the
// same rectangle turned about the vertical toward the camera every frame.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d8/animation.h"
#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;
using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;
using engine::TVertexColorTex;
using engine::TVertexNormalTex;

class TD3DImage {
 public:
  // The animation index is a signed byte.
  static constexpr int32_t MaxAnimations = 128;

  // A quad from -AHalfWidth to AHalfWidth across and 0 to 2 AHalfHeight up, its origin (the
  // bottom centre) at APosition, turned by ARotation (pitch, yaw, roll). Flag is only kept;
  // AMirror shows the picture mirrored, ALit draws the lit quad with lighting on. Tiling 1 x 1,
  // animation 0; both state blocks recorded.
  TD3DImage(TEngine& AEngine, const D3DXVECTOR3& APosition, float AHalfWidth, float AHalfHeight,
            const D3DXVECTOR3& ARotation, uint8_t AFlag, uint8_t AMirror, uint8_t ALit);
  TD3DImage(const TD3DImage&) = delete;
  TD3DImage& operator=(const TD3DImage&) = delete;

  // World and inverse world from the rotation and the position.
  virtual void UpdateMatrices();
  // Advances the current animation; a run that ended brings back animation 0.
  virtual void Update();
  // The animations go, taking their textures along (kind 11), and both state blocks.
  virtual ~TD3DImage();
  // Updates (not in the engine's repeated mirror pass), then draws the current frame. Nothing is
  // drawn without a current animation or when its texture slot is empty.
  virtual void Render();
  virtual HRESULT RestoreDeviceObjects();     // records both state blocks again
  virtual HRESULT InvalidateDeviceObjects();  // deletes both state blocks

  // Appends an animation of engine texture ATexture (which it then owns); its index. A 129th
  // animation: -1, nothing added (the caller keeps the texture).
  int32_t AddAnimation(int32_t ATexture, uint8_t AMode, int8_t AFramesPerSecond,
                       int32_t AFrameCount, int32_t AColumns, int32_t ARows);
  // Repeats the texture U times across and V times up; both quads are rebuilt at once.
  void SetTiling(int16_t U, int16_t V);
  // Restarts animation Index from frame 0 and makes it current; the current one, or an index
  // beyond the list, changes nothing.
  void SetAnimation(int32_t Index);
  // The segment Start..End against the quad. No hit: false. On a hit U, V are the triangle's
  // weights, Distance the world distance to the hit, LocalHit the hit in the quad's plane and
  // WorldHit a point just short of the surface; the result (and Transparent) tells whether the
  // current frame's texel there has alpha 0. A texture that cannot be read (no texture, no lock,
  // no alpha byte) answers "not transparent".
  bool Intersect(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U, float& V,
                 float& Distance, D3DXVECTOR3& LocalHit, D3DXVECTOR3& WorldHit,
                 bool& Transparent);

  TVertexColorTex Quad[4]{};    // unlit, in strip order: bottom left, top left, bottom right, top right
  TVertexNormalTex QuadLit[4]{};
  D3DXVECTOR3 Corners[4];       // the quad's corners in local space
  float HalfWidth = 0, HalfHeight = 0;
  int32_t TileU = 1, TileV = 1;
  D3DXMATRIX World, InverseWorld;
  std::vector<TAnimation> Animations;
  int8_t CurrentAnimation = 0;
  uint8_t Flag = 0;
  uint8_t Mirror = 0;
  uint8_t Lit = 0;
  DWORD DrawBlock = 0, SavedBlock = 0;
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Rotation;  // pitch (x), yaw (y), roll (z)

 protected:
  HRESULT CreateStateBlocks();
  // Both quads with the texture repeated TileU x TileV times.
  void BuildQuads(bool Tiled);
  TAnimation* Current();

  TEngine& Engine_;
};

// An image turned about the vertical axis toward the camera every frame, with a random switch
// among its idle animations.
class TD3DBillboard : public TD3DImage {
 public:
  TD3DBillboard(TEngine& AEngine, const D3DXVECTOR3& APosition, float AHalfWidth,
                float AHalfHeight, const D3DXVECTOR3& ARotation, uint8_t AFlag, uint8_t AMirror,
                uint8_t ALit);
  // The yaw toward the eye (the rotation's y); the eye straight along the local z axis (no x
  // difference) keeps the last turn.
  void UpdateMatrices() override;
  // Turns, then advances: a wrapped loop of a billboard with three or more animations switches
  // to animation 2 (or 2 or 3 with four or more) 19 times in 100; an ended run brings back 0.
  void Update() override;
};

// The rows of the images (kind 2).
void FillImageOps(THolderOps& Images);
void FillImageFrameOps(TFrameOps& Images);

}  // namespace korvane::d3d8
