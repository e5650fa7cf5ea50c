// The older build's image arrays (kind 10): a field of vegetation, one textured quad drawn once
// per item on a regular grid between two corners. Grass sways at its top; trees stand as two
// crossed planes; every item turns half a turn with its picture mirrored when the viewer would
// see its back. The picture is added to the scene (black is its colour key).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

class TEngine;
struct THolderOps;
struct TFrameOps;
using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;
using engine::TVertexNormalTex;

// One drawn quad. Corners in the quad's strip order: 0 bottom left, 1 top left, 2 bottom right,
// 3 top right.
struct TImageArrayItem {
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};  // pitch, yaw, roll
  D3DXVECTOR3 CornerVelocity[4]{};
  D3DXVECTOR3 CornerOffset[4]{};
  uint8_t Sways[4]{};
  float Width = 0, Height = 0;
};

// A kind's picture and item size before the scale.
struct TImageArrayKind {
  const char* Texture;
  float Width, Height;
};
const TImageArrayKind& ImageArrayKind(uint8_t Kind);

class TImageArray {
 public:
  // Stores the values and sets up texture, size, quad and material; Create (which the engine's
  // creator calls) then records the state blocks and lays the items.
  TImageArray(TEngine& AEngine, const D3DXVECTOR3& AFirst, const D3DXVECTOR3& ASecond,
              int32_t ACountX, int32_t ACountZ, uint8_t AKind, float AScale, uint8_t AFlags);
  TImageArray(const TImageArray&) = delete;
  TImageArray& operator=(const TImageArray&) = delete;

  // Advances the swaying corners of item Index with the engine's frame time (not in the
  // engine's repeated mirror pass).
  virtual void UpdateItem(int32_t Index);
  // The plain grid: one unturned item per point.
  virtual void BuildItems();
  // The item matrix: scaled, turned (half a turn more, the picture mirrored, when the viewer
  // would see the back) and moved to APosition.
  virtual void SetItemTransform(const D3DXVECTOR3& APosition, const D3DXVECTOR3& ARotation,
                                const D3DXVECTOR3& AScale);
  virtual HRESULT CreateStateBlocks();
  void Create();
  virtual ~TImageArray();
  // Draws every item; nothing when the kind's picture did not load.
  virtual void Render();
  HRESULT RestoreDeviceObjects() { return CreateStateBlocks(); }
  void InvalidateDeviceObjects();  // deletes both state blocks

  D3DXVECTOR3 First, Second;
  int32_t CountX = 0, CountZ = 0;
  float Width = 0, Height = 0;
  uint8_t Kind = 0;
  D3DXMATRIX ItemMatrix;
  int32_t Texture = -1;
  D3DMATERIAL8 Material{};
  DWORD DrawBlock = 0, SavedBlock = 0;
  std::vector<TImageArrayItem> Items;
  TVertexNormalTex Quad[4]{};
  uint8_t Flags = 0;
  HRESULT LastResult = D3D_OK;

 protected:
  // The grid points from First, with the terrain's height under each when Flags bit 0 asks.
  std::vector<D3DXVECTOR3> GridPoints() const;
  TImageArrayItem MakeItem(const D3DXVECTOR3& P) const;

  TEngine& Engine_;
};

// Grass: a random yaw per item and top corners swaying sideways, the left one within -1 .. 0,
// the right one within 0 .. 1 (quad units), turning back at the bounds.
class TImgArrGrass : public TImageArray {
 public:
  using TImageArray::TImageArray;
  void UpdateItem(int32_t Index) override;
  void BuildItems() override;
};

// Trees: two upright planes crossed at a right angle per point; they never sway.
class TImgArrTrees : public TImageArray {
 public:
  using TImageArray::TImageArray;
  void UpdateItem(int32_t) override {}
  void BuildItems() override;
};

// The class for Kind (0-5 grass, 6-10 trees, any other plain), created complete.
TImageArray* MakeImageArray(TEngine& Engine, const D3DXVECTOR3& First, const D3DXVECTOR3& Second,
                            int32_t CountX, int32_t CountZ, uint8_t Kind, float Scale,
                            uint8_t Flags);

// The rows of the image arrays (kind 10).
void FillImageArrayOps(THolderOps& Arrays);
void FillImageArrayFrameOps(TFrameOps& Arrays);

}  // namespace korvane::d3d8
