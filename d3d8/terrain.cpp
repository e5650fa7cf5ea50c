// The older build's terrain (terrain.h) and the engine's CreateTerrain.
#include "d3d8/terrain.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "d3d8/engine.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

using d3dx8::D3DXVECTOR3;

namespace {

// The flags describe the vertex as Direct3D reads it: position, normal, then one pair of texture
// coordinates. TVertexNormalTex must keep that order and hold nothing else, because kStride, its
// size, is the step between vertices in each draw call.
constexpr DWORD kTerrainFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;  // 0x112
constexpr UINT kStride = sizeof(TVertexNormalTex);

// Rounding to nearest with halves to even (the default rounding mode).
int32_t RoundEven(double v) {
  // The clamp keeps the value inside int32_t before the cast, since converting a larger double is
  // undefined. NaN and the infinities have no nearest integer and become INT32_MIN. Halves go to
  // the even side: 0.5 gives 0, 1.5 gives 2.
  if (!std::isfinite(v)) return INT32_MIN;
  return int32_t(std::nearbyint(std::clamp(v, -2e9, 2e9)));
}

D3DXVECTOR3 PositionOf(const TVertexNormalTex& v) { return D3DXVECTOR3(v.X, v.Y, v.Z); }

// The unit vector, or zero for a zero vector.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0 ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : D3DXVECTOR3(0, 0, 0);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The products are widened to double before they are added, so the angle sum and the plane
// equation in GetHeight lose little to cancellation.
double Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

// The angle between two x/z directions; a cosine beyond -1..1 (rounding) counts as its bound.
double AngleBetween(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  return std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
}

// Specular is white with power 0 and emissive is black for both terrain materials; only diffuse
// and ambient tell a marked cell from a plain one.
D3DMATERIAL8 Material(D3DCOLORVALUE Diffuse, D3DCOLORVALUE Ambient) {
  D3DMATERIAL8 m{};
  m.Diffuse = Diffuse;
  m.Ambient = Ambient;
  m.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  m.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
  m.Power = 0;
  return m;
}

// Takes the pointer by reference and clears it, so a second release, or one of a buffer that was
// not created, does nothing.
template <class T>
void Release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

// Sets only the position and the two materials. The grid comes from Build and the device buffers
// from CreateBuffers, in that order.
TD3DTerrain::TD3DTerrain(TEngine& AEngine, const D3DXVECTOR3& AOrigin)
    : Origin(AOrigin), Engine_(AEngine) {
  MarkMaterial = Material({0, 0, 1, 0.5f}, {0, 0, 1, 1});
  PlainMaterial = Material({1, 1, 1, 1}, {1, 1, 1, 1});
}

TD3DTerrain::~TD3DTerrain() {
  Release(VertexBuffer);
  Release(IndexBuffer);
}

// Samples the bitmap's red channel into a vertex grid, joins the samples into quads and files each
// quad under its board cell. On false the lists are empty and ColumnCount and RowCount are 0, so
// the loops over the cells do nothing.
bool TD3DTerrain::Build(vcl::TBitmap& Heightmap, int32_t ATexture, float ATexRepeatU,
                        float ATexRepeatV, float AHeightScale, float AScaleX, float AScaleZ,
                        int32_t AStepX, int32_t AStepZ) {
  HeightmapWidth = Heightmap.Width();
  HeightmapHeight = Heightmap.Height();
  Texture = ATexture;
  TexRepeatU = ATexRepeatU;
  TexRepeatV = ATexRepeatV;
  StepX = AStepX;
  StepZ = AStepZ;
  ScaleX = AScaleX;
  ScaleZ = AScaleZ;
  // A height scale of 0 means unscaled, one unit per red level, not flat ground. The table scene
  // passes 0.00001 for that: even red 255 rises only 0.00255.
  HeightScale = AHeightScale == 0 ? 1.0f : AHeightScale;
  VertexCount = IndexCount = 0;
  VertexList.clear();
  Indices.clear();
  ColumnCount = RowCount = 0;
  for (auto& column : Cells) column.fill(TTerrainCell{});
  // The cell placement divides by the world size and the sampling by the steps; the cells are a
  // fixed array and the indices 16 bits.
  if (StepX < 1 || StepZ < 1 || ScaleX == 0 || ScaleZ == 0) return false;
  // This is the size of the whole bitmap, not of the vertex span. 27 pixels at 0.2 give 5.4, while
  // with a step of 3 the last vertex lies at pixel 24, or 4.8.
  WorldWidth = float(HeightmapWidth) * ScaleX;
  WorldDepth = float(HeightmapHeight) * ScaleZ;
  // Rounding up adds at most half a step, so the last sample stays inside the bitmap: 29 pixels
  // with a step of 3 give 10 samples, the last at pixel 27.
  const int32_t nx = RoundEven(double(HeightmapWidth) / StepX);
  const int32_t nz = RoundEven(double(HeightmapHeight) / StepZ);
  // Fewer than two samples in a direction form no quad, and more than TerrainMaxCells would index
  // past the Cells array.
  if (nx < 2 || nz < 2 || nx > TerrainMaxCells || nz > TerrainMaxCells) return false;
  ColumnCount = nx;
  RowCount = nz;

  vcl::TCanvas& canvas = *Heightmap.Canvas();
  VertexList.reserve(std::size_t(nx) * std::size_t(nz));
  for (int32_t i = 0; i < nx; ++i)
    for (int32_t j = 0; j < nz; ++j) {
      // A TColor keeps red in its lowest byte, so the mask yields a height level from 0 to 255.
      const uint32_t red = uint32_t(canvas.Pixels(i * StepX, j * StepZ)) & 0xFF;
      const D3DXVECTOR3 p(float(i * StepX) * ScaleX + Origin.x,
                          float(red) * HeightScale + Origin.y,
                          float(j * StepZ) * ScaleZ + Origin.z);
      TVertexNormalTex v{};
      // The upright normal is a starting value that ComputeNormals later replaces in VertexList. V
      // falls from 1 as z grows, and U stops one sample short of the full repeat: with nx 9 the
      // last is 8/9.
      MakeVertexNormalTexV(p, D3DXVECTOR3(0, 1, 0), v, float(i) / float(nx) * TexRepeatU,
                           1.0f - float(j) / float(nz) * TexRepeatV);
      // The first vertex seeds the box; otherwise the minimum and maximum would mix in the values
      // held before.
      if (VertexList.empty()) BoxMin = BoxMax = p;
      BoxMin = D3DXVECTOR3(std::min(BoxMin.x, p.x), std::min(BoxMin.y, p.y), std::min(BoxMin.z, p.z));
      BoxMax = D3DXVECTOR3(std::max(BoxMax.x, p.x), std::max(BoxMax.y, p.y), std::max(BoxMax.z, p.z));
      VertexList.push_back(v);
    }
  VertexCount = int32_t(VertexList.size());

  // Vertices are stored column after column along z, as the loops above pushed them: with nz 9,
  // sample (2, 3) is vertex 21.
  const auto at = [nz](int32_t a, int32_t b) { return uint16_t(a * nz + b); };
  Indices.reserve(std::size_t(nx - 1) * std::size_t(nz - 1) * 6);
  // Two triangles per quad share the diagonal from (i, j + 1) to (i + 1, j). With positive scales
  // the corner order makes the cross product point up; reversing it would turn the normals down. A
  // 9 by 9 grid gives 64 quads and 384 indices.
  for (int32_t i = 0; i + 1 < nx; ++i)
    for (int32_t j = 0; j + 1 < nz; ++j)
      for (uint16_t index : {at(i, j + 1), at(i + 1, j), at(i, j), at(i, j + 1), at(i + 1, j + 1),
                             at(i + 1, j)})
        Indices.push_back(index);
  IndexCount = int32_t(Indices.size());

  for (int32_t q = 0; q * 6 < IndexCount; ++q) {
    std::array<TVertexNormalTex, 6> corners{};
    // The corners are copies, taken while the normals still point straight up. Later changes to
    // VertexList do not reach the cells.
    for (int k = 0; k < 6; ++k) corners[std::size_t(k)] = VertexList[Indices[std::size_t(q * 6 + k)]];
    float minX = corners[0].X, maxX = minX, minZ = corners[0].Z, maxZ = minZ;
    for (const TVertexNormalTex& v : corners) {
      minX = std::min(minX, v.X), maxX = std::max(maxX, v.X);
      minZ = std::min(minZ, v.Z), maxZ = std::max(maxZ, v.Z);
    }
    // The quad's low x edge gives the column, and the row counts against z. In a 9 by 9 grid with
    // quads 0.6 wide, the quad starting at x 1.2, z 0 from the origin gets column 2, row 8. Quads
    // number one less than samples, so the last column and row 0 stay without one.
    const int32_t column = RoundEven(double(minX - Origin.x) / WorldWidth * nx);
    const int32_t row = (nz - 1) - RoundEven(double(minZ - Origin.z) / WorldDepth * nz);
    // A heightmap whose size is no multiple of the steps can place a quad off the grid.
    if (!InGrid(TPos{column, row})) continue;
    TTerrainCell& cell = Cells[std::size_t(column)][std::size_t(row)];
    cell.FirstIndex = q * 6;
    cell.QuadNumber = q;
    cell.Mark = 0;
    cell.HighlightValue = 0;
    cell.VertexCount = 6;
    cell.Colour = 0;
    // With -1 Render skips the cell until SetCellInfo gives it a texture.
    cell.Texture = -1;
    cell.OverlayTexture = -1;
    cell.Extent = TFloatRect{maxX, minX, maxZ, minZ};
    cell.Rotation = 0;
    cell.Vertices = corners;
    // Needs the cell's extent and vertices, so it comes after both are set.
    SetCellTexCoords(cell, cell.Rotation);
  }
  // Must run before CreateBuffers, which copies the vertices with their normals to the device.
  ComputeNormals();
  return true;
}

void TD3DTerrain::SetCellTexCoords(TTerrainCell& Cell, int32_t /*ARotation: only 0 is used*/) {
  // (0, 0) at (min x, max z), (1, 0) at (max x, max z), (0, 1) at (min x, min z).
  for (TVertexNormalTex& v : Cell.Vertices) {
    // The exact comparison works because the extent was taken from these same vertices' floats.
    // Each corner gets 0 or 1, so a cell shows its picture once, whole.
    v.Tu = v.X > Cell.Extent.Left ? 1.0f : 0.0f;
    v.Tv = v.Z < Cell.Extent.Bottom ? 1.0f : 0.0f;
  }
}

void TD3DTerrain::ComputeNormals() {
  // Each triangle in index order writes its normal into its three vertices: a shared vertex
  // keeps the last one's.
  for (std::size_t t = 0; t + 2 < Indices.size(); t += 3) {
    TVertexNormalTex* v[3] = {&VertexList[Indices[t]], &VertexList[Indices[t + 1]],
                              &VertexList[Indices[t + 2]]};
    const D3DXVECTOR3 p0 = PositionOf(*v[0]);
    const D3DXVECTOR3 n = Unit(Cross(PositionOf(*v[1]) - p0, PositionOf(*v[2]) - p0));
    for (TVertexNormalTex* vertex : v) vertex->Normal = n;
  }
}

// Uploads what Build produced, so Build must have succeeded first. Old buffers are released before
// new ones are made, which allows a repeated call. Without a device, or when a creation fails,
// LastResult keeps the code and an exception leaves the method.
void TD3DTerrain::CreateBuffers() {
  Release(VertexBuffer);
  Release(IndexBuffer);
  IDirect3DDevice8* device = Engine_.Device;
  // In the managed pool Direct3D keeps a system copy and restores the buffer after a device reset.
  // The format is given as 0 because Render names it through SetVertexShader.
  LastResult = device ? device->CreateVertexBuffer(UINT(VertexCount) * kStride, 0, 0,
                                                   D3DPOOL_MANAGED, &VertexBuffer)
                      : D3DERR_INVALIDCALL;
  if (FAILED(LastResult)) {
    VertexBuffer = nullptr;
    throw std::runtime_error("Create Vertexbuffer for Terrain failed");
  }
  LastResult = device->CreateIndexBuffer(UINT(IndexCount) * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &IndexBuffer);
  if (FAILED(LastResult)) {
    IndexBuffer = nullptr;
    throw std::runtime_error("Create Indexbuffer for Terrain failed");
  }
  BYTE* data = nullptr;
  if (SUCCEEDED(VertexBuffer->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, VertexList.data(), VertexList.size() * kStride);
    VertexBuffer->Unlock();
  }
  data = nullptr;
  if (SUCCEEDED(IndexBuffer->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, Indices.data(), Indices.size() * sizeof(uint16_t));
    IndexBuffer->Unlock();
  }
}

// Draws the whole mesh with the terrain's own texture, if it has one, then the textured cells over
// it. Lighting and the address modes of stage 0 return to what they were; depth testing is left on
// and alpha blending off, whatever they were before.
void TD3DTerrain::Render() {
  IDirect3DDevice8* device = Engine_.Device;
  if (!device) return;
  DWORD lighting = 0, addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
  device->GetRenderState(D3DRS_LIGHTING, &lighting);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->GetTextureStageState(0, D3DTSS_ADDRESSU, &addressU);
  device->GetTextureStageState(0, D3DTSS_ADDRESSV, &addressV);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetVertexShader(kTerrainFVF);
  device->SetMaterial(&PlainMaterial);

  // A terrain created with an empty texture name has -1 here, as the table scene's has, and shows
  // nothing but its cells.
  if (Texture >= 0 && IndexCount > 0) {
    Engine_.SetTexture(Texture);
    if (VertexBuffer && IndexBuffer) {
      device->SetStreamSource(0, VertexBuffer, kStride);
      device->SetIndices(IndexBuffer, 0);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, UINT(VertexCount), 0,
                                   UINT(IndexCount / 3));
    } else {
      // Without both device buffers the same triangles are drawn straight from the lists in
      // memory.
      device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(VertexCount),
                                     UINT(IndexCount / 3), Indices.data(), D3DFMT_INDEX16,
                                     VertexList.data(), kStride);
    }
  }

  // Cell by cell, each with its own texture; a texture is selected only when it changes.
  bool selected = false;
  // Index 0 is a valid texture, so this value alone cannot say that nothing was selected yet; the
  // flag does.
  int32_t lastTexture = 0;
  for (int32_t column = 0; column < ColumnCount; ++column)
    for (int32_t row = 0; row < RowCount; ++row) {
      const TTerrainCell& cell = Cells[std::size_t(column)][std::size_t(row)];
      if (cell.Texture < 0) continue;
      device->SetMaterial(cell.Mark ? &MarkMaterial : &PlainMaterial);
      if (!selected || cell.Texture != lastTexture) {
        Engine_.SetTexture(cell.Texture);
        lastTexture = cell.Texture;
        selected = true;
      }
      // Six corners make two triangles. They come from the cell itself, so a new mark or texture
      // shows in the next frame without touching the buffers.
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, cell.Vertices.data(), kStride);
    }

  device->SetRenderState(D3DRS_LIGHTING, lighting);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, addressU);
  device->SetTextureStageState(0, D3DTSS_ADDRESSV, addressV);
}

// Finds the cell under the point, then which of its two triangles holds it, and solves that
// triangle's plane for y. Outside the terrain the answer is 0, which can also be a real height;
// TryGetHeight tells the two apart.
float TD3DTerrain::GetHeight(float X, float Z) const {
  if (!Inside(X, Z) || ColumnCount < 1 || RowCount < 1 || WorldWidth == 0 || WorldDepth == 0)
    return 0;
  const double nx = ColumnCount, nz = RowCount;
  // Taking off half a cell makes rounding choose the cell that contains the point. With cells 0.6
  // wide, 0.9 from the origin gives (0.9 - 0.3) / 0.6 = 1, column 1, which spans 0.6 to 1.2.
  int32_t column =
      RoundEven((double(X - Origin.x) - WorldWidth / (2 * nx)) / WorldWidth * nx);
  int32_t row =
      (RowCount - 1) - RoundEven((double(Z - Origin.z) - WorldDepth / (2 * nz)) / WorldDepth * nz);
  if (column < 0 || row < 0) return 0;
  // Beyond the grid there is no cell to read.
  if (!InGrid(TPos{column, row})) return 0;
  // On the box's far x edge or near z edge the rounding can name the last column or row 0, which
  // hold no quad: their zero record would answer with the first quad's plane, far away. The
  // quad's own cell beside it answers.
  if (Cells[std::size_t(column)][std::size_t(row)].VertexCount == 0) {
    if (column == ColumnCount - 1 && column > 0) --column;
    if (row == 0 && RowCount > 1) ++row;
  }
  std::size_t f = std::size_t(Cells[std::size_t(column)][std::size_t(row)].FirstIndex);
  if (f + 6 > Indices.size()) return 0;
  const auto corner = [&](std::size_t k) { return PositionOf(VertexList[Indices[k]]); };
  // Seen from inside a triangle its corners' directions add up to a full turn.
  const auto towards = [&](const D3DXVECTOR3& p) { return Unit(D3DXVECTOR3(p.x - X, 0, p.z - Z)); };
  const D3DXVECTOR3 dA = towards(corner(f)), dB = towards(corner(f + 1)),
                    dC = towards(corner(f + 2));
  // Inside the triangle the angles reach 6.283, within the tolerance around 6.28. At a square
  // quad's fourth corner they are only 45 + 90 + 45 degrees, 3.14, so the second triangle is used.
  const double sum = AngleBetween(dA, dB) + AngleBetween(dB, dC) + AngleBetween(dA, dC);
  // A point on one of the first triangle's corners has no direction to it, and the sum misses
  // the full turn there although the point is the triangle's: the second triangle's plane would
  // answer for a point outside it.
  const D3DXVECTOR3 zero(0, 0, 0);
  const bool onCorner = dA == zero || dB == zero || dC == zero;
  if (!onCorner && !(std::fabs(sum - 6.28) < 0.01)) f += 3;
  const D3DXVECTOR3 a = corner(f), b = corner(f + 1), c = corner(f + 2);
  const D3DXVECTOR3 n = Cross(b - a, c - a);
  if (n.y == 0) return 0;  // a vertical triangle has no height under a point
  // Solves n · (p - a) = 0 for y. The normal need not be a unit vector, since its length cancels.
  // For a flat triangle at height 2 with n = (0, 1, 0) this is (0 - 2) / -1 = 2.
  return float((double(n.x) * X + double(n.z) * Z - Dot(n, a)) / -double(n.y));
}

bool TD3DTerrain::TryGetHeight(float& Height, float X, float Z) const {
  // Height keeps its old value when the point lies outside.
  if (!Inside(X, Z)) return false;
  Height = GetHeight(X, Z);
  return true;
}

// Gives the cell's centre or the middle of one side, with the terrain's height there. Anchors 4
// and 5 are the high and low x sides, 12 and 13 the low and high z sides. A cell off the grid
// gives the zero vector.
D3DXVECTOR3 TD3DTerrain::GetCellPoint(const TPos& Cell, uint8_t Anchor) const {
  if (!InGrid(Cell)) return D3DXVECTOR3(0, 0, 0);
  const TFloatRect& e = Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)].Extent;
  const float centreX = (e.Right - e.Left) / 2 + e.Left;
  const float centreZ = (e.Bottom - e.Top) / 2 + e.Top;
  float x = centreX, z = centreZ;
  switch (Anchor) {
    case 4: x = e.Right; break;
    case 5: x = e.Left; break;
    case 12: z = e.Top; break;
    case 13: z = e.Bottom; break;
    default: break;  // 1, and any code no caller passes: the centre
  }
  return D3DXVECTOR3(x, GetHeight(x, z), z);
}

TFloatRect TD3DTerrain::GetCellRect(const TPos& Cell) const {
  if (!InGrid(Cell)) return TFloatRect{};
  return Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)].Extent;
}

// Tests both triangles of each cell and keeps the nearest hit. End only sets the direction, so a
// hit beyond it counts too. On a miss Distance is -1 and the other outputs are untouched.
bool TD3DTerrain::IntersectRay(const D3DXVECTOR3& Start, const D3DXVECTOR3& End, float& U,
                               float& V, float& Distance, D3DXVECTOR3& HitPoint, int32_t& Column,
                               int32_t& Row) const {
  Distance = -1;
  const D3DXVECTOR3 direction = Unit(End - Start);
  for (int32_t column = 0; column < ColumnCount; ++column)
    for (int32_t row = 0; row < RowCount; ++row) {
      const TTerrainCell& cell = Cells[std::size_t(column)][std::size_t(row)];
      for (std::size_t t = 0; t < 6; t += 3) {
        const D3DXVECTOR3 p0 = PositionOf(cell.Vertices[t]), p1 = PositionOf(cell.Vertices[t + 1]),
                          p2 = PositionOf(cell.Vertices[t + 2]);
        float u = 0, v = 0, d = 0;
        if (!d3dx8::D3DXIntersectTri(&p0, &p1, &p2, &Start, &direction, &u, &v, &d)) continue;
        // -1 marks that nothing was hit yet. At equal distance, as on an edge two cells share, the
        // cell visited first stays.
        if (Distance == -1 || d < Distance) {
          Distance = d;
          U = u;
          V = v;
          Column = column;
          Row = row;
        }
      }
    }
  if (Distance == -1) return false;
  // The direction has length 1, so the distance is in world units and leads straight to the point.
  HitPoint = Start + direction * Distance;
  return true;
}

void TD3DTerrain::MarkCell(const TPos& Cell) {
  if (InGrid(Cell)) Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)].Mark = 1;
}

void TD3DTerrain::ClearMarks() {
  for (int32_t column = 0; column < ColumnCount; ++column)
    for (int32_t row = 0; row < RowCount; ++row)
      Cells[std::size_t(column)][std::size_t(row)].Mark = 0;
}

// A negative texture hides the cell again. The colour is only stored here; Render does not read
// it.
void TD3DTerrain::SetCellInfo(const TPos& Cell, int32_t ATexture, int8_t AColour) {
  if (!InGrid(Cell)) return;
  TTerrainCell& cell = Cells[std::size_t(Cell.X)][std::size_t(Cell.Y)];
  cell.Texture = ATexture;
  cell.Colour = AColour;
}

// ---- The engine's side

namespace {

void FreeTerrain(TEngine& e, int32_t i) { delete e.Terrains[std::size_t(i)]; }

void RenderTerrain(TEngine& e, int32_t i) { e.Terrains[std::size_t(i)]->Render(); }

bool IntersectTerrain(TEngine& e, int32_t i, const D3DXVECTOR3& Start, const D3DXVECTOR3& End,
                      uint8_t /*Exact*/, TCollisionInfo& Hit) {
  // The results go into locals first, so Hit is written only when the ray meets the terrain.
  float u = 0, v = 0, distance = -1;
  D3DXVECTOR3 point(0, 0, 0);
  int32_t column = 0, row = 0;
  if (!e.Terrains[std::size_t(i)]->IntersectRay(Start, End, u, v, distance, point, column, row))
    return false;
  Hit.Distance = distance;
  Hit.HitPoint = Hit.HitData = point;
  Hit.Cell = TPos{column, row};
  Hit.SubHit = 0;
  return true;
}

}  // namespace

void FillTerrainOps(THolderOps& Terrains) { Terrains.Free = &FreeTerrain; }

// Through these pointers the engine can draw and pick terrains by their list index.
void FillTerrainFrameOps(TFrameOps& Terrains) {
  Terrains.Render = &RenderTerrain;
  Terrains.IntersectRay = &IntersectTerrain;
}

// Returns the terrain's index in Terrains, or -1 when there is no heightmap or Build refuses its
// size, steps or scales. A failure to make the buffers reaches the caller as an exception.
int32_t TEngine::CreateTerrain(vcl::TBitmap*& Heightmap, const std::string& TextureName,
                               const D3DXVECTOR3& Position, float HeightScale, float ScaleX,
                               float ScaleZ, int32_t StepX, int32_t StepZ, float TexRepeatU,
                               float TexRepeatV) {
  if (!Heightmap) return -1;
  // The heightmap is the engine's to free, whatever happens below.
  struct FreeHeightmap {
    // Being a reference, it clears the caller's own pointer, so the caller must not free the
    // bitmap afterwards. The destructor runs on each later return and on an exception.
    vcl::TBitmap*& bitmap;
    ~FreeHeightmap() {
      delete bitmap;
      bitmap = nullptr;
    }
  } freeHeightmap{Heightmap};
  const int32_t slot = TakeFreeSlot(Terrains);
  auto* terrain = new TD3DTerrain(*this, Position);
  Terrains[std::size_t(slot)] = terrain;
  try {
    const int32_t texture = TextureName.empty() ? -1 : LoadTexture(TextureName, 0, vcl::TColor(-1));
    if (!terrain->Build(*Heightmap, texture, TexRepeatU, TexRepeatV, HeightScale, ScaleX, ScaleZ,
                        StepX, StepZ)) {
      delete terrain;
      GiveBackSlot(Terrains, slot);
      return -1;
    }
    // Comes after Build because it sizes and fills the buffers from the finished lists.
    terrain->CreateBuffers();
  } catch (...) {
    // A terrain without its buffers is not left behind.
    delete terrain;
    GiveBackSlot(Terrains, slot);
    // Passed on once the slot is free again; CreateGameObjects turns it into its error message.
    throw;
  }
  return slot;
}

}  // namespace korvane::d3d8
