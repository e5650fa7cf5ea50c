// The older build's simple objects (kind 8): something placed, turned and scaled that draws
// itself without a model file. Its only kind is the cube, a wireframe box of eight coloured
// corners: the bounding-box display of the .x objects and of the game's pieces.
#pragma once

#include <array>
#include <cstdint>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::d3d8 {

using d3dx8::D3DXMATRIX;
using d3dx8::D3DXVECTOR3;

class TEngine;
struct THolderOps;
struct TFrameOps;

class TSimpleObj {
 public:
  explicit TSimpleObj(TEngine& AEngine);
  virtual ~TSimpleObj() = default;
  TSimpleObj(const TSimpleObj&) = delete;
  TSimpleObj& operator=(const TSimpleObj&) = delete;

  virtual void Render() = 0;
  virtual HRESULT RestoreDeviceObjects() { return 0; }     // nothing to rebuild
  virtual HRESULT InvalidateDeviceObjects() { return 0; }  // nothing to release
  // The box from A to B: Scale = B - A, Position its centre.
  virtual void SetCorners(const D3DXVECTOR3& A, const D3DXVECTOR3& B);
  virtual void SetPosition(const D3DXVECTOR3& P);
  // Pitch R.x, yaw R.y, roll R.z.
  virtual void SetRotation(const D3DXVECTOR3& R);
  virtual void SetRotationMatrix(const D3DXMATRIX& M);
  virtual void SetScale(const D3DXVECTOR3& S);
  // World = scaling × rotation × translation.
  void UpdateWorldMatrix();

  D3DXMATRIX World, RotationMatrix;
  D3DXVECTOR3 Position{0, 0, 0};
  D3DXVECTOR3 Rotation{0, 0, 0};
  D3DXVECTOR3 Scale{1, 1, 1};
  uint8_t Visible = 1;
  uint8_t Finished = 0;
  // The object whose box display this is (null: none), so that its owner deletes only its own.
  const void* Owner = nullptr;

 protected:
  TEngine& Engine_;
};

class TCube : public TSimpleObj {
 public:
  struct TCorner {
    float x, y, z;
    D3DCOLOR Color;
  };
  static_assert(sizeof(TCorner) == 16);

  // Corner k lies at x = +0.5 when bit 1 of k is set, y = +0.5 for bit 0, z = +0.5 for bit 2
  // (else -0.5): the unit box about the origin, all corners in Color.
  TCube(TEngine& AEngine, const D3DXVECTOR3& APosition, const D3DXVECTOR3& ARotation,
        const D3DXVECTOR3& AScale, D3DCOLOR Color);
  // While Visible is 1: the 12 triangles as a wireframe from memory, unlit; the fill mode and
  // lighting are put back afterwards.
  void Render() override;

  std::array<TCorner, 8> Corners{};
  static constexpr std::array<uint16_t, 36> Indices = {
      0, 1, 2, 1, 3, 2, 1, 5, 7, 1, 7, 3, 2, 3, 6, 3, 7, 6,
      1, 0, 5, 0, 4, 5, 0, 2, 6, 0, 6, 4, 4, 6, 5, 5, 6, 7};
};

// The rows of the simple-object holder (kind 8).
void FillSimpleObjectOps(THolderOps& Objects);
void FillSimpleObjectFrameOps(TFrameOps& Frame);

}  // namespace korvane::d3d8
