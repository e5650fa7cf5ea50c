// The heightmap terrain, which is also the grid of cells the game uses as its chess board. It is
// built once from a picture (the red channel is the height), every cell is two triangles and one
// TTerrainCell, and the vertices are in world coordinates. Without an effect it draws from
// system memory; a bump or parallax effect makes it create managed buffers with tangents.
#pragma once

#include "engine/current_build.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/render_object.h"

namespace korvane::vcl {
class TBitmap;
}

namespace korvane::engine {

// The grid vertex (FVF XYZ | NORMAL | DIFFUSE | TEX1).
struct TTerrainVertex {
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Normal;
  D3DCOLOR Colour = 0;
  float Tu = 0, Tv = 0;
};
// A cell vertex: the grid vertex followed by a tangent; the first 36 bytes draw with the FVF too.
struct TTerrainCellVertex {
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Normal;
  D3DCOLOR Colour = 0;
  float Tu = 0, Tv = 0;
  float Tangent[4] = {0, 0, 0, 0};
};
static_assert(sizeof(TTerrainVertex) == 36 && sizeof(TTerrainCellVertex) == 52);

constexpr DWORD TerrainFVF = 0x152;
constexpr D3DCOLOR TerrainVertexColour = 0x0F0F00FF;

TTerrainVertex MakeTerrainVertex(const D3DVECTOR& Position, const D3DVECTOR& Normal,
                                 D3DCOLOR Colour, float Tu, float Tv);
// Position, normal and texture coordinates copied; colour and tangent 0.
TTerrainCellVertex ToCellVertex(const TTerrainVertex& V);

struct TTerrainCell {
  int32_t FirstIndex = 0;  // of its six entries in Indices
  std::array<TTerrainCellVertex, 6> Vertices{};
  TBoundingBox Box;
  bool Marked = false;
  int32_t Highlight = 0;  // 0 steady mark, 1 / -1 the two blinking phases
  int8_t Colour = 0;      // 1 light, 0 dark square
  int32_t Material = -1;
  int32_t Texture1 = -1;
  int32_t Texture2 = -1, Texture3 = -1;
  int32_t EnvTexture = -1;
  int32_t Texture5 = -1;
};

class TD3DTerrain : public TRenderobject {
 public:
  // Tag is the terrain's slot in the engine's list.
  TD3DTerrain(const D3DVECTOR& AOrigin, int32_t ATag, uint8_t AGroup);
  ~TD3DTerrain() override;

  // Builds grid, indices, cells and normals from Picture (which stays the caller's). GridX and
  // GridZ are cell counts with GridIsCount, else pixels per cell. False for a picture smaller
  // than 2 x 2 or a zero grid value.
  bool Build(vcl::TBitmap* Picture, int32_t TextureIndex, float ATexRepeatU, float ATexRepeatV,
             float AHeightScale, float AScaleX, float AScaleZ, int32_t GridX, int32_t GridZ,
             bool GridIsCount, bool Centre);
  int32_t Render() override;
  HRESULT InvalidateDeviceObjects() override;
  HRESULT RestoreDeviceObjects() override;
  bool AddEffect(uint8_t Kind, const std::string& Technique) override;
  void ClearEffects() override;
  int32_t RenderShadowVolumes() override { return 0; }

  // (Re)creates the managed buffers; 52-byte vertices with tangents when UseTexture2 is set.
  // Raises std::runtime_error when a buffer cannot be created.
  void CreateBuffers();
  void RecordStateBlock();
  void SetCellTexCoords(TTerrainCell& Cell);
  void ComputeNormals();

  // ---- Cells (column X from the smallest x, row Y from the largest z)
  bool InGrid(const TPos& Cell) const {
    return Cell.X >= 0 && Cell.X < Columns && Cell.Y >= 0 && Cell.Y < Rows;
  }
  TPos CellAt(float X, float Z) const;  // not limited to the grid
  bool IsInside(float X, float Z) const;
  // Anchor 1 centre, 4 / 5 middle of the largest / smallest x edge, 12 / 13 of the smallest /
  // largest z edge; zeros outside the grid.
  D3DXVECTOR3 GetCellPoint(const TPos& Cell, uint8_t Anchor) const;
  TFloatRect GetCellRect(const TPos& Cell) const;
  TBoundingBox GetCellBox(const TPos& Cell) const;
  bool GetHeight(float X, float Z, float& H) const;
  float HeightAt(float X, float Z) const;
  // (0, 1, 0) away from the grid.
  void GetNormalAt(float X, float Z, D3DXVECTOR3& N) const;
  // A ray from Start towards End against every cell; the nearest hit (first in scan order).
  bool IntersectRay(const D3DVECTOR& Start, const D3DVECTOR& End, float& U, float& V,
                    float& Distance, D3DXVECTOR3& HitPoint, int32_t& Column, int32_t& Row) const;
  void MarkCell(const TPos& Cell);
  void ClearMarks();
  void HighlightCell(const TPos& Cell);  // nothing outside the grid
  void SetCellInfo(const TPos& Cell, int32_t AMaterial, int32_t ATexture1, int32_t ATexture2,
                   int32_t ATexture3, int32_t AEnvTexture, int32_t ATexture5, int8_t AColour);
  void UpdateBlink();

  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  int32_t DrawnIndices = 0;
  int32_t Stride = 36;
  std::vector<TTerrainVertex> GridVertices;  // vertex (i, j) at i * VertexRows + j
  std::vector<uint32_t> Indices;
  d3d9::IDirect3DVertexBuffer9* VertexBuffer = nullptr;
  d3d9::IDirect3DIndexBuffer9* IndexBuffer = nullptr;
  d3d9::IDirect3DVertexDeclaration9* VertexDecl = nullptr;
  d3d9::IDirect3DStateBlock9* StateBlock = nullptr;
  std::vector<std::vector<TTerrainCell>> Cells;  // Cells[column][row]
  float CellWidth = 0, CellDepth = 0;
  int32_t ImageHeight = 0, ImageWidth = 0;
  float WorldWidth = 0, WorldDepth = 0;
  int32_t Columns = 0, Rows = 0;
  int32_t VertexColumns = 0, VertexRows = 0;
  float HeightScale = 0;
  float ScaleX = 1, ScaleZ = 1;
  float TexRepeatU = 1, TexRepeatV = 1;
  bool BlinkOn = false;
  float BlinkTime = 0;
  D3DXVECTOR3 Origin;
  std::array<D3DMATERIAL9, 3> TerrainMaterials{};  // 0 highlight, 1 plain, 2 effect

 private:
  void DrawWhole(d3d9::IDirect3DDevice9* Device);
  bool RenderEffects(d3d9::IDirect3DDevice9* Device);
  void RenderFixed(d3d9::IDirect3DDevice9* Device);
  void DrawFixed(d3d9::IDirect3DDevice9* Device);
  const TTerrainCell* CellOf(const TPos& Cell) const {
    return InGrid(Cell) ? &Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)] : nullptr;
  }
};

}  // namespace korvane::engine
