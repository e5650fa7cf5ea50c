// The older build's heightmap terrain, object kind 7. The game's board is one terrain whose cells
// are the squares: each cell keeps its own six vertices and texture and is drawn on its own, a
// marked cell with the blue mark material; a ray finds the cell under the mouse, and the cells'
// anchor points place the pieces. The vertices are in world space (the frame draws the terrain
// with the identity world transform). The cells are a fixed 256 x 256 array inside the object, so
// a terrain is large (about 15 MB): make it with new.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "d3d8/globals.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::d3d8 {

using engine::TPos;

class TEngine;
struct THolderOps;
struct TFrameOps;

// The largest number of vertex columns and rows (and so of cells in each direction).
constexpr int32_t TerrainMaxCells = 256;

// One cell of the grid: the quad built into it, with its own copies of the quad's vertices.
struct TTerrainCell {
  int32_t FirstIndex = 0;  // of its six entries in the index list (quad number x 6)
  int32_t QuadNumber = 0;
  std::array<TVertexNormalTex, 6> Vertices{};  // in index order; normals up, one texture over it
  TFloatRect Extent{};   // max x, min x, max z, min z
  uint8_t Mark = 0;      // drawn with the mark material
  int32_t HighlightValue = 0;
  uint8_t VertexCount = 0;
  int8_t Colour = 0;     // stored only (the game: 1 light square, 0 dark)
  int32_t Texture = 0;   // engine texture of the cell, -1 none
  int32_t OverlayTexture = 0;
  int32_t Rotation = 0;  // degrees
};

class TD3DTerrain {
 public:
  // An empty terrain whose pixel (0, 0) at value 0 lies at AOrigin.
  TD3DTerrain(TEngine& AEngine, const d3dx8::D3DXVECTOR3& AOrigin);
  ~TD3DTerrain();
  TD3DTerrain(const TD3DTerrain&) = delete;
  TD3DTerrain& operator=(const TD3DTerrain&) = delete;

  // Samples every StepX-th / StepZ-th pixel's red value as a height into the grid, builds the
  // quads, their cells and the normals. The bitmap stays the caller's. False (nothing usable
  // built) for a grid of fewer than 2 or more than 256 vertex columns or rows, a step below 1 or
  // a scale x or z of 0.
  bool Build(vcl::TBitmap& Heightmap, int32_t ATexture, float ATexRepeatU, float ATexRepeatV,
             float AHeightScale, float AScaleX, float AScaleZ, int32_t AStepX, int32_t AStepZ);
  // The managed-pool copies of the two lists; std::runtime_error "Create Vertexbuffer for
  // Terrain failed" or "Create Indexbuffer for Terrain failed" (the result in LastResult).
  void CreateBuffers();
  // The whole mesh when it has a texture, then every cell that has one.
  void Render();

  // The height of the triangle under (X, Z); 0 outside the box.
  float GetHeight(float X, float Z) const;
  bool TryGetHeight(float& Height, float X, float Z) const;  // false outside the box
  // Anchor 1 the centre, 4 / 5 the middle of the largest / smallest x edge, 12 / 13 of the
  // smallest / largest z edge (any other code: the centre); y is GetHeight there. Zeros outside
  // the grid.
  d3dx8::D3DXVECTOR3 GetCellPoint(const TPos& Cell, uint8_t Anchor) const;
  TFloatRect GetCellRect(const TPos& Cell) const;  // zeros outside the grid
  // The ray from Start towards End (not cut there) against every cell: the nearest hit, the first
  // in column-then-row order among equal ones. A miss gives false with Distance -1 and leaves
  // the other values.
  bool IntersectRay(const d3dx8::D3DXVECTOR3& Start, const d3dx8::D3DXVECTOR3& End, float& U,
                    float& V, float& Distance, d3dx8::D3DXVECTOR3& HitPoint, int32_t& Column,
                    int32_t& Row) const;
  void MarkCell(const TPos& Cell);  // cells outside the grid are ignored here and below
  void ClearMarks();
  void SetCellInfo(const TPos& Cell, int32_t ATexture, int8_t AColour);
  bool InGrid(const TPos& Cell) const {
    return Cell.X >= 0 && Cell.X < ColumnCount && Cell.Y >= 0 && Cell.Y < RowCount;
  }

  // For Build: one texture over the cell (rotation 0), and the normals of the shared vertices.
  void SetCellTexCoords(TTerrainCell& Cell, int32_t ARotation);
  void ComputeNormals();

  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  std::vector<uint16_t> Indices;  // six per quad
  std::vector<TVertexNormalTex> VertexList;  // vertex (i, j) at i x row count + j
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  // (column, row): column grows with x, row 0 lies at the largest z.
  std::array<std::array<TTerrainCell, TerrainMaxCells>, TerrainMaxCells> Cells{};
  int32_t HeightmapHeight = 0, HeightmapWidth = 0;  // pixels
  float WorldWidth = 0, WorldDepth = 0;
  int32_t ColumnCount = 0, RowCount = 0;  // vertex columns and rows
  float HeightScale = 1.0f;
  float ScaleX = 1.0f, ScaleZ = 1.0f;
  int32_t StepX = 1, StepZ = 1;
  float TexRepeatU = 1.0f, TexRepeatV = 1.0f;
  D3DMATERIAL8 MarkMaterial{};
  D3DMATERIAL8 PlainMaterial{};
  d3dx8::D3DXVECTOR3 Origin{0, 0, 0};
  d3dx8::D3DXVECTOR3 BoxMin{0, 0, 0}, BoxMax{0, 0, 0};
  int32_t Texture = -1;

 private:
  bool Inside(float X, float Z) const {
    return !(X < BoxMin.x || Z < BoxMin.z || X > BoxMax.x || Z > BoxMax.z);
  }
  TEngine& Engine_;
};

// The terrain holder's rows: freeing, and the frame's draw and ray test.
void FillTerrainOps(THolderOps& Terrains);
void FillTerrainFrameOps(TFrameOps& Terrains);

}  // namespace korvane::d3d8
