// The terrain's cells: lookup, points and boxes, heights and normals, the picking ray, marks,
// highlights and appearance (scene/terrain.h).
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "scene/terrain.h"

namespace korvane::engine {

namespace {

// Trunc toward zero, kept within int range so far-away points cannot overflow.
int32_t truncated(double v) {
  // NaN is the one value that differs from itself. It gives 0 here because neither the clamp nor
  // the cast could turn it into a usable number.
  if (!(v == v)) return 0;
  return int32_t(std::trunc(std::clamp(v, -1e9, 1e9)));
}

// The cosine of the angle between two x/z directions seen from p, kept within [-1, 1].
float angleAt(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  // The height difference is dropped, so steep ground does not distort the result. The function
  // returns the angle itself in radians, from 0 to pi.
  D3DXVECTOR3 da(a.x - p.x, 0, a.z - p.z), db(b.x - p.x, 0, b.z - p.z);
  D3DXVec3Normalize(&da, &da);
  D3DXVec3Normalize(&db, &db);
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos would return
  // NaN; the clamp prevents that.
  return std::acos(std::clamp(D3DXVec3Dot(&da, &db), -1.0f, 1.0f));
}

}  // namespace

// Rows count down from the largest z, so the z index is subtracted from Rows - 1. With Origin 0,
// cells of 10 and 8 rows, X = 10 gives 9.9 / 10 and column 0, while Z = 75 gives index 7 and row
// 0. Points before the origin are pulled into column 0 or the last row, but points past the far
// edges give a column of Columns or more, or a negative row, so the result still needs an InGrid
// or CellOf check.
TPos TD3DTerrain::CellAt(float X, float Z) const {
  if (Columns <= 0 || Rows <= 0) return TPos{-1, -1};
  // A hundredth of a cell puts a point on an edge into the cell at its smaller side.
  int32_t column = truncated((double(X) - CellWidth / 100.0 - Origin.x) / CellWidth);
  if (column < 0) column = 0;
  int32_t row = (Rows - 1) - truncated((double(Z) - CellDepth / 100.0 - Origin.z) / CellDepth);
  if (row > Rows - 1) row = Rows - 1;
  return TPos{column, row};
}

// All four borders count as inside.
bool TD3DTerrain::IsInside(float X, float Z) const {
  return Origin.x <= X && X <= Origin.x + WorldWidth && Origin.z <= Z &&
         Z <= Origin.z + WorldDepth;
}

// Starts from the middle of the cell's box and moves one coordinate to an edge. For a box from x =
// 10 to 20 the centre is 15, and anchor 4 moves it to 20.
D3DXVECTOR3 TD3DTerrain::GetCellPoint(const TPos& Cell, uint8_t Anchor) const {
  const TTerrainCell* cell = CellOf(Cell);
  if (!cell) return D3DXVECTOR3(0, 0, 0);
  const TBoundingBox& b = cell->Box;
  const float midX = b.MinX + (b.MaxX - b.MinX) / 2, midZ = b.MinZ + (b.MaxZ - b.MinZ) / 2;
  D3DXVECTOR3 p(midX, 0, midZ);
  switch (Anchor) {
    case 4: p.x = b.MaxX; break;
    case 5: p.x = b.MinX; break;
    case 12: p.z = b.MinZ; break;
    case 13: p.z = b.MaxZ; break;
    default: break;  // 1 and anything else: the centre
  }
  // The height is sampled last because it must belong to the final x and z, not to the centre.
  p.y = HeightAt(p.x, p.z);
  return p;
}

TFloatRect TD3DTerrain::GetCellRect(const TPos& Cell) const {
  const TTerrainCell* cell = CellOf(Cell);
  if (!cell) return TFloatRect{};
  return MakeFloatRect(cell->Box.MinX, cell->Box.MaxX, cell->Box.MinZ, cell->Box.MaxZ);
}

TBoundingBox TD3DTerrain::GetCellBox(const TPos& Cell) const {
  const TTerrainCell* cell = CellOf(Cell);
  return cell ? cell->Box : TBoundingBox{};
}

// Picks the cell, then which of its two triangles lies under the point, and solves that triangle's
// plane for y. H is left untouched when the result is false.
bool TD3DTerrain::GetHeight(float X, float Z, float& H) const {
  if (X < WorldBox.MinX || X > WorldBox.MaxX || Z < WorldBox.MinZ || Z > WorldBox.MaxZ)
    return false;
  const TTerrainCell* cell = CellOf(CellAt(X, Z));
  if (!cell) return false;
  const std::size_t first = std::size_t(cell->FirstIndex);
  const D3DXVECTOR3 p(X, 0, Z);
  const D3DXVECTOR3& a0 = GridVertices[Indices[first]].Position;
  const D3DXVECTOR3& a1 = GridVertices[Indices[first + 1]].Position;
  const D3DXVECTOR3& a2 = GridVertices[Indices[first + 2]].Position;
  // Angles around the point add up to a full turn inside the first triangle.
  const float sum = angleAt(p, a0, a1) + angleAt(p, a1, a2) + angleAt(p, a0, a2);
  // Outside a triangle the angles add up to less than a full turn. For corners (0,0), (0,1), (1,0)
  // and the point (0.75, 0.75) the sum is about 4.43, so the cell's second triangle, three indices
  // on, is taken. The tolerance absorbs the rounding of 6.28 and of the float angles.
  const std::size_t t = std::fabs(sum - 6.28f) < 0.01f ? first : first + 3;
  const D3DXVECTOR3& p0 = GridVertices[Indices[t]].Position;
  const D3DXVECTOR3& p1 = GridVertices[Indices[t + 1]].Position;
  const D3DXVECTOR3& p2 = GridVertices[Indices[t + 2]].Position;
  const D3DXVECTOR3 n = VecCross(VecSub(p1, p0), VecSub(p2, p0));
  // A normal without a y part means the triangle has no area seen from above, so no single height
  // exists and the division below would fail.
  if (n.y == 0) return false;
  const float d = -VecDot(n, p0);
  // The plane is n.x * x + n.y * y + n.z * z + d = 0, solved for y. With corners (0,0,0), (0,0,1),
  // (1,1,0) the normal is (-1,1,0) and d is 0, so X = 0.25 gives a height of 0.25.
  H = (n.x * X + n.z * Z + d) / -n.y;
  return true;
}

// A failed lookup also gives 0, so a caller that must tell it from ground at height 0 needs
// GetHeight.
float TD3DTerrain::HeightAt(float X, float Z) const {
  float h = 0;
  return GetHeight(X, Z, h) ? h : 0.0f;
}

// The result is the normalised average of the triangle's three vertex normals. It is constant
// across a triangle and changes in a step at its edges.
void TD3DTerrain::GetNormalAt(float X, float Z, D3DXVECTOR3& N) const {
  const TTerrainCell* cell = CellOf(CellAt(X, Z));
  if (!cell) {
    N = D3DXVECTOR3(0, 1, 0);
    return;
  }
  const std::size_t first = std::size_t(cell->FirstIndex);
  auto flat = [&](std::size_t k) {
    const D3DXVECTOR3& q = GridVertices[Indices[k]].Position;
    return D3DXVECTOR3(q.x, 0, q.z);
  };
  const std::size_t t =
      PointInTriangle(D3DXVECTOR3(X, 0, Z), flat(first), flat(first + 1), flat(first + 2))
          ? first
          : first + 3;
  D3DXVECTOR3 sum(0, 0, 0);
  for (std::size_t k = t; k < t + 3; ++k) sum = VecAdd(sum, GridVertices[Indices[k]].Normal);
  const D3DXVECTOR3 scaled = VecScale(sum, 0.33333334f);
  D3DXVec3Normalize(&N, &scaled);
}

// Tests the triangles in the cells' own Vertices, not GridVertices, so both copies must hold the
// same positions for picking to agree with GetHeight. End gives just the direction: a hit beyond
// it still counts.
bool TD3DTerrain::IntersectRay(const D3DVECTOR& Start, const D3DVECTOR& End, float& U, float& V,
                               float& Distance, D3DXVECTOR3& HitPoint, int32_t& Column,
                               int32_t& Row) const {
  Distance = -1;
  if (!Visible || !Pickable) return false;
  D3DXVECTOR3 dir;
  const D3DXVECTOR3 delta = VecSub(End, Start);
  // With a unit direction the distances are in world units, which the hit point calculation relies
  // on.
  D3DXVec3Normalize(&dir, &delta);
  for (int32_t x = 0; x < Columns; ++x)
    for (int32_t y = 0; y < Rows; ++y) {
      const TTerrainCell& cell = Cells[std::size_t(x)][std::size_t(y)];
      for (int tri = 0; tri < 6; tri += 3) {
        float u = 0, v = 0, d = 0;
        if (!D3DXIntersectTri(&cell.Vertices[std::size_t(tri)].Position,
                              &cell.Vertices[std::size_t(tri + 1)].Position,
                              &cell.Vertices[std::size_t(tri + 2)].Position, &Start, &dir, &u,
                              &v, &d))
          continue;
        U = u;
        V = v;
        // -1 stands for no hit yet. The strict comparison keeps the earlier cell when two hits are
        // equally far.
        if (Distance == -1 || d < Distance) {
          Distance = d;
          Column = x;
          Row = y;
        }
      }
    }
  if (Distance <= -1) return false;
  HitPoint = VecAdd(Start, VecScale(dir, Distance));
  return true;
}

void TD3DTerrain::MarkCell(const TPos& Cell) {
  if (InGrid(Cell)) Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)].Marked = true;
}

void TD3DTerrain::ClearMarks() {
  for (auto& column : Cells)
    for (TTerrainCell& cell : column) {
      cell.Marked = false;
      cell.Highlight = 0;
    }
}

// Starts in phase 1. UpdateBlink flips just those cells that are also marked, so a highlight
// without MarkCell keeps its phase.
void TD3DTerrain::HighlightCell(const TPos& Cell) {
  if (!InGrid(Cell)) return;
  Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)].Highlight = 1;
  BlinkOn = true;
}

// Replaces all seven appearance values together, so a caller changing one must pass the current
// values of the others.
void TD3DTerrain::SetCellInfo(const TPos& Cell, int32_t AMaterial, int32_t ATexture1,
                              int32_t ATexture2, int32_t ATexture3, int32_t AEnvTexture,
                              int32_t ATexture5, int8_t AColour) {
  if (!InGrid(Cell)) return;
  TTerrainCell& c = Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)];
  c.Material = AMaterial;
  c.Texture1 = ATexture1;
  c.Texture2 = ATexture2;
  c.Texture3 = ATexture3;
  c.EnvTexture = AEnvTexture;
  c.Texture5 = ATexture5;
  c.Colour = AColour;
}

void TD3DTerrain::UpdateBlink() {
  if (!BlinkOn || !TheEngine) return;
  const float now = TheEngine->GetTimeSingle();
  if (now - BlinkTime <= 1.0f) return;
  // The timer restarts from now, so a long frame causes one flip and no catching up: with
  // BlinkTime 5.0, a call at 6.2 flips and the next flip comes after 7.2.
  BlinkTime = now;
  // Negating swaps 1 and -1, and cells at 0 stay steady.
  for (auto& column : Cells)
    for (TTerrainCell& cell : column)
      if (cell.Marked && cell.Highlight != 0) cell.Highlight = -cell.Highlight;
}

}  // namespace korvane::engine
