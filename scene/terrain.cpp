// The terrain's construction, buffers and drawing (scene/terrain.h); the cell queries, marks and
// ray test are in terrain_cells.cpp.
#include "scene/terrain.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/assets.h"
#include "engine/effect_params.h"
#include "engine/engine.h"
#include "engine/globals.h"
#include "engine/mesh_tools.h"
#include "engine/object_lists.h"
#include "platform/vcl/graphics.h"
#include "scene/effect_file.h"

namespace korvane::engine {

namespace {

// Takes the pointer by reference and clears it, so releasing twice does nothing and later null
// tests, such as the one in DrawWhole, see that the object is gone.
template <class T>
void release(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

D3DMATERIAL9 material(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, float power) {
  D3DMATERIAL9 m{};
  m.Diffuse = diffuse;
  m.Ambient = ambient;
  m.Specular = {1, 1, 1, 1};
  m.Emissive = {0, 0, 0, 1};
  m.Power = power;
  return m;
}

// Rounds half to even, as the grid arithmetic expects.
int32_t roundEven(double v) { return int32_t(std::nearbyint(v)); }

// Grows the box to hold p. The first point replaces the box instead, so neither an earlier
// terrain's extent nor the zeros of a fresh box are counted in.
void widen(TBoundingBox& box, const D3DVECTOR& p, bool first) {
  if (first) {
    box = TBoundingBox{p.x, p.y, p.z, p.x, p.y, p.z};
    return;
  }
  box.MinX = std::min(box.MinX, p.x);
  box.MinY = std::min(box.MinY, p.y);
  box.MinZ = std::min(box.MinZ, p.z);
  box.MaxX = std::max(box.MaxX, p.x);
  box.MaxY = std::max(box.MaxY, p.y);
  box.MaxZ = std::max(box.MaxZ, p.z);
}

// The cells' own appearance: what makes a cell worth a draw of its own.
bool hasFixedAppearance(const TTerrainCell& c) {
  // A marked cell counts even without a highlight. EnvTexture alone does not: it is drawn only on
  // cells chosen for another reason.
  return c.Marked || c.Material >= 0 || c.Texture1 >= 0 || c.Texture5 >= 0;
}
bool hasEffectAppearance(const TTerrainCell& c) {
  // Texture2 counts only here because the fixed pipeline never binds it; a cell with nothing else
  // set would gain nothing from a draw there.
  return hasFixedAppearance(c) || c.Texture2 >= 0;
}

bool showsHighlight(const TTerrainCell& c) { return c.Marked && c.Highlight > -1; }

}  // namespace

TTerrainVertex MakeTerrainVertex(const D3DVECTOR& Position, const D3DVECTOR& Normal,
                                 D3DCOLOR Colour, float Tu, float Tv) {
  TTerrainVertex v;
  v.Position = Position;
  v.Normal = Normal;
  v.Colour = Colour;
  v.Tu = Tu;
  v.Tv = Tv;
  return v;
}

// The colour is not carried over, and the tangent keeps the type's initial value until
// CreateBuffers copies computed vertices into the cells.
TTerrainCellVertex ToCellVertex(const TTerrainVertex& V) {
  TTerrainCellVertex c;
  c.Position = V.Position;
  c.Normal = V.Normal;
  c.Tu = V.Tu;
  c.Tv = V.Tv;
  return c;
}

TD3DTerrain::TD3DTerrain(const D3DVECTOR& AOrigin, int32_t ATag, uint8_t AGroup)
    : TRenderobject(ATag) {
  Kind = KindTerrain;
  Group = AGroup;
  Texture = -1;
  Origin = AOrigin;
  TerrainMaterials[0] = material({0, 0, 1, 0.5f}, {0, 0, 1, 1}, 40.0f);
  TerrainMaterials[1] = material({0.7f, 0.7f, 0.7f, 1}, {0.7f, 0.7f, 0.7f, 1}, 40.0f);
  TerrainMaterials[2] = material({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, 1.0f);
  RecordStateBlock();
  if (auto* device = TheEngine ? TheEngine->Device : nullptr) {
    // The offsets follow the 52-byte cell vertex: 12 bytes of position, 12 of normal, 4 of colour
    // and 8 of texture coordinates make 36, then 16 of tangent. The first 36 bytes match the grid
    // vertex, so these numbers, the vertex structs and the strides must change together.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 36, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        D3DDECL_END()};
    // Without a declaration the draws of the whole terrain fall back to TerrainFVF.
    if (device->CreateVertexDeclaration(elements, &VertexDecl) < 0) VertexDecl = nullptr;
  }
}

TD3DTerrain::~TD3DTerrain() {
  release(StateBlock);
  release(VertexBuffer);
  release(IndexBuffer);
  release(VertexDecl);
}

// Turns the picture into smoothed heights, samples them into GridVertices, then derives Indices
// and Cells from that grid. It works in memory only and creates no buffers; until CreateBuffers is
// called, DrawWhole draws from these arrays. The order matters: the indices rely on the vertex
// order, and the cells on both.
bool TD3DTerrain::Build(vcl::TBitmap* Picture, int32_t TextureIndex, float ATexRepeatU,
                        float ATexRepeatV, float AHeightScale, float AScaleX, float AScaleZ,
                        int32_t GridX, int32_t GridZ, bool GridIsCount, bool Centre) {
  // Pictures and grids that would divide by zero or leave no cell are refused.
  if (!Picture || Picture->Width() < 2 || Picture->Height() < 2 || GridX <= 0 || GridZ <= 0)
    return false;
  ImageWidth = Picture->Width();
  ImageHeight = Picture->Height();
  Texture = TextureIndex;
  TexRepeatU = ATexRepeatU;
  TexRepeatV = ATexRepeatV;
  HeightScale = AHeightScale;
  // A scale of 0 means 1, because cells of zero width or depth would collapse the terrain.
  ScaleX = AScaleX == 0 ? 1.0f : AScaleX;
  ScaleZ = AScaleZ == 0 ? 1.0f : AScaleZ;
  WorldWidth = float(ImageWidth) * ScaleX;
  WorldDepth = float(ImageHeight) * ScaleZ;
  // GridX and GridZ are either a number of cells or a step in pixels. For a picture 256 pixels
  // wide at scale 1, a count of 64 gives 64 columns, 65 vertex columns and a cell width of 4; a
  // step of 4 gives 64 vertex columns, 63 columns and the same cell width.
  if (GridIsCount) {
    Columns = GridX;
    Rows = GridZ;
    CellWidth = WorldWidth / float(Columns);
    CellDepth = WorldDepth / float(Rows);
    VertexColumns = Columns + 1;
    VertexRows = Rows + 1;
  } else {
    VertexColumns = roundEven(double(ImageWidth) / GridX);
    VertexRows = roundEven(double(ImageHeight) / GridZ);
    // One line of vertices spans no cell: a width of 256 with a step of 200 rounds to 1 and is
    // refused. The texture coordinates below also divide by these counts less one.
    if (VertexColumns < 2 || VertexRows < 2) return false;
    Columns = VertexColumns - 1;
    Rows = VertexRows - 1;
    CellWidth = float(GridX) * ScaleX;
    CellDepth = float(GridZ) * ScaleZ;
  }

  // Heights: the red channel, inner pixels as the mean of their 3 x 3 neighbourhood.
  vcl::TBitmap rgb;
  // The conversion to 24 bits is done on a copy, so the caller's picture keeps its pixel format.
  rgb.Assign(Picture);
  rgb.SetPixelFormat(vcl::pf24bit);
  std::vector<uint8_t> red(std::size_t(ImageWidth) * std::size_t(ImageHeight));
  for (int y = 0; y < ImageHeight; ++y) {
    const auto* line = static_cast<const uint8_t*>(rgb.ScanLine(y));
    // A 24-bit bitmap stores blue, green, red, so byte 2 of each pixel is the red one. Rows are
    // fetched one by one because bitmap rows can be padded.
    for (int x = 0; x < ImageWidth; ++x) red[std::size_t(y) * ImageWidth + x] = line[x * 3 + 2];
  }
  auto redAt = [&](int x, int y) { return float(red[std::size_t(y) * ImageWidth + x]); };
  std::vector<float> heights(red.size());  // heights[x * ImageHeight + y]
  for (int x = 0; x < ImageWidth; ++x)
    for (int y = 0; y < ImageHeight; ++y) {
      float h;
      // Border pixels lack some of the nine neighbours and keep their own value. Inside, a lone
      // pixel of 90 among zeros becomes 10, which flattens spikes. The sums read from red, not
      // from heights, so smoothed values do not feed into each other.
      if (x == 0 || y == 0 || x == ImageWidth - 1 || y == ImageHeight - 1) {
        h = redAt(x, y);
      } else {
        float sum = 0;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy) sum += redAt(x + dx, y + dy);
        h = sum / 9.0f;
      }
      heights[std::size_t(x) * ImageHeight + y] = h;
    }

  GridVertices.clear();
  Indices.clear();
  GridVertices.reserve(std::size_t(VertexColumns) * std::size_t(VertexRows));
  // Vertices are stored column by column, (i, j) at i * VertexRows + j. The index lambda further
  // down depends on this order.
  for (int i = 0; i < VertexColumns; ++i)
    for (int j = 0; j < VertexRows; ++j) {
      int px, py;
      if (GridIsCount) {
        // Scaling by the width less one makes the last vertex hit the last pixel: with 256 pixels
        // and 64 cells, i = 64 gives 255, and i = 32 gives 127.5, which rounds to 128.
        px = roundEven(double(i) * (ImageWidth - 1) / GridX);
        py = roundEven(double(j) * (ImageHeight - 1) / GridZ);
      } else {
        px = i * GridX;
        py = j * GridZ;
      }
      px = std::clamp(px, 0, ImageWidth - 1);
      py = std::clamp(py, 0, ImageHeight - 1);
      const float h = heights[std::size_t(px) * ImageHeight + py];
      const D3DXVECTOR3 p(float(i) * CellWidth + Origin.x, HeightScale * h + Origin.y,
                          float(j) * CellDepth + Origin.z);
      // The upward normal is a placeholder until ComputeNormals. U runs from 0 to TexRepeatU,
      // while V starts at 1 and falls as z grows: a repeat of 2 takes it from 1 down to -1.
      GridVertices.push_back(MakeTerrainVertex(
          p, D3DXVECTOR3(0, 1, 0), TerrainVertexColour,
          float(i) / float(VertexColumns - 1) * TexRepeatU,
          1.0f - float(j) / float(VertexRows - 1) * TexRepeatV));
      widen(WorldBox, p, GridVertices.size() == 1);
    }

  // Moves the terrain so that the given origin becomes its middle in x and z; the height is left
  // alone. A box from 0 to 100 in x has a half width of 50 and ends at -50 to 50. Origin moves
  // along with the vertices, and the box is measured afresh from them.
  if (Centre) {
    const float hx = (WorldBox.MaxX - WorldBox.MinX) * 0.5f;
    const float hz = (WorldBox.MaxZ - WorldBox.MinZ) * 0.5f;
    Origin.x -= hx;
    Origin.z -= hz;
    for (std::size_t k = 0; k < GridVertices.size(); ++k) {
      GridVertices[k].Position.x -= hx;
      GridVertices[k].Position.z -= hz;
      widen(WorldBox, GridVertices[k].Position, k == 0);
    }
  }

  auto v = [this](int a, int b) { return uint32_t(a * VertexRows + b); };
  Indices.reserve(std::size_t(Columns) * std::size_t(Rows) * 6);
  // Each square becomes two triangles sharing the diagonal from (i, j + 1) to (i + 1, j). With 3
  // vertex rows, square (1, 0) gives 4, 6, 3 and 4, 7, 6. SetCellTexCoords lists its coordinates
  // in this same corner order.
  for (int i = 0; i < VertexColumns - 1; ++i)
    for (int j = 0; j < VertexRows - 1; ++j)
      Indices.insert(Indices.end(), {v(i, j + 1), v(i + 1, j), v(i, j), v(i, j + 1),
                                     v(i + 1, j + 1), v(i + 1, j)});

  // Grid square (i, j) is the cell CellAt finds at its largest corner: column i, row
  // Rows - 1 - j (row 0 at the largest z). Set directly so rounding cannot move it.
  Cells.assign(std::size_t(Columns), std::vector<TTerrainCell>(std::size_t(Rows)));
  for (int i = 0; i < Columns; ++i)
    for (int j = 0; j < Rows; ++j) {
      // Squares were indexed in this same loop order, so k finds their six indices. With 4 rows,
      // square (2, 1) has k = 9, starts at index 54 and is stored as Cells[2][2].
      const int k = i * Rows + j;
      TTerrainCell& cell = Cells[std::size_t(i)][std::size_t(Rows - 1 - j)];
      cell = TTerrainCell{};
      cell.FirstIndex = 6 * k;
      for (int t = 0; t < 6; ++t) {
        const TTerrainVertex& gv = GridVertices[Indices[std::size_t(6 * k + t)]];
        widen(cell.Box, gv.Position, t == 0);
        // Each cell owns six separate vertices, because neighbours sharing a grid corner need
        // different texture coordinates there.
        cell.Vertices[std::size_t(t)] = ToCellVertex(gv);
      }
      SetCellTexCoords(cell);
    }
  VertexCount = int32_t(GridVertices.size());
  IndexCount = int32_t(Indices.size());
  Stride = 36;
  // This changes only GridVertices. The cells' copies were taken before and keep the upward normal
  // unless CreateBuffers refreshes them after computing tangents.
  ComputeNormals();
  return true;
}

// Lays one full texture over the cell in place of the grid's repeating coordinates. The six
// entries follow the cell's index order: U grows with the column, and V is 0 at the larger z.
void TD3DTerrain::SetCellTexCoords(TTerrainCell& Cell) {
  static constexpr float uv[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int t = 0; t < 6; ++t) {
    Cell.Vertices[std::size_t(t)].Tu = uv[t][0];
    Cell.Vertices[std::size_t(t)].Tv = uv[t][1];
  }
}

// Gives each triangle's normal to its three corners without averaging, so a shared vertex keeps
// the normal of the last triangle that uses it. With this winding, a flat terrain with positive
// cell sizes gets (0, 1, 0).
void TD3DTerrain::ComputeNormals() {
  for (int t = 0; t + 2 < IndexCount; t += 3) {
    TTerrainVertex& a = GridVertices[Indices[std::size_t(t)]];
    TTerrainVertex& b = GridVertices[Indices[std::size_t(t + 1)]];
    TTerrainVertex& c = GridVertices[Indices[std::size_t(t + 2)]];
    const D3DXVECTOR3 e1 = VecSub(b.Position, a.Position), e2 = VecSub(c.Position, a.Position);
    D3DXVECTOR3 n, cross;
    D3DXVec3Cross(&cross, &e1, &e2);
    D3DXVec3Normalize(&n, &cross);
    a.Normal = b.Normal = c.Normal = n;
  }
}

// Replaces both buffers with ones made from the grid in memory, so Build has to come first.
// Without a device both stay null and DrawWhole uses the arrays. A buffer that cannot be created
// raises an exception, which callers such as AddEffect pass on.
void TD3DTerrain::CreateBuffers() {
  auto* device = TheEngine ? TheEngine->Device : nullptr;
  release(VertexBuffer);
  release(IndexBuffer);
  if (!device) return;
  // Tangents are needed only with a second texture, so the vertex size is chosen anew at each
  // call.
  Stride = UseTexture2 ? 52 : 36;
  LastResult = device->CreateVertexBuffer(UINT(VertexCount * Stride), 0, 0, D3DPOOL_MANAGED,
                                          &VertexBuffer, nullptr);
  if (LastResult < 0 || !VertexBuffer) {
    VertexBuffer = nullptr;
    throw std::runtime_error("Create Vertexbuffer for Terrain failed");
  }
  // Indices take 4 bytes each, since a large grid can have more vertices than 16 bits can number.
  LastResult = device->CreateIndexBuffer(UINT(IndexCount * 4), 0, D3DFMT_INDEX32,
                                         D3DPOOL_MANAGED, &IndexBuffer, nullptr);
  if (LastResult < 0 || !IndexBuffer) {
    IndexBuffer = nullptr;
    throw std::runtime_error("Create Indexbuffer for Terrain failed");
  }
  void* vertexData = nullptr;
  void* indexData = nullptr;
  if (VertexBuffer->Lock(0, 0, &vertexData, 0) < 0 || !vertexData) return;
  if (IndexBuffer->Lock(0, 0, &indexData, 0) < 0 || !indexData) {
    VertexBuffer->Unlock();
    return;
  }
  // The indices go in before the tangent step because ComputeTangents is handed this locked
  // memory.
  std::memcpy(indexData, Indices.data(), Indices.size() * 4);
  if (UseTexture2) {
    auto* cellVertices = static_cast<TTerrainCellVertex*>(vertexData);
    for (int k = 0; k < VertexCount; ++k)
      cellVertices[k] = ToCellVertex(GridVertices[std::size_t(k)]);
    if (ComputeTangents(vertexData, indexData, uint32_t(VertexCount), uint32_t(IndexCount), 52,
                        nullptr, nullptr, nullptr, false)) {
      // The cells draw from their own vertices, so the finished ones are copied back to them
      // through the indices. That copy also brings the grid's texture coordinates, which
      // SetCellTexCoords then replaces.
      for (auto& column : Cells)
        for (TTerrainCell& cell : column) {
          for (int t = 0; t < 6; ++t)
            cell.Vertices[std::size_t(t)] =
                cellVertices[Indices[std::size_t(cell.FirstIndex + t)]];
          SetCellTexCoords(cell);
        }
    } else {
      // Without tangents the terrain goes back to the short vertex and drops the extra textures.
      // The buffer keeps its larger size: for 100 vertices, 3600 of its 5200 bytes are used.
      UseTexture2 = false;
      Texture2 = Texture3 = -1;
      Stride = 36;
    }
  }
  // A fresh test and not an else, because the failed tangent step above clears UseTexture2 and
  // then needs this copy too.
  if (!UseTexture2) std::memcpy(vertexData, GridVertices.data(), std::size_t(VertexCount) * 36);
  VertexBuffer->Unlock();
  IndexBuffer->Unlock();
}

// Calls between BeginStateBlock and EndStateBlock are recorded, not carried out. Render applies
// the block after drawing, to undo the texture stage settings made by the cells. Any new stage
// setting in DrawFixed that must not outlive the terrain belongs here as well.
void TD3DTerrain::RecordStateBlock() {
  auto* device = TheEngine ? TheEngine->Device : nullptr;
  if (!device) return;
  release(StateBlock);
  if (device->BeginStateBlock() < 0) return;
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  // DrawFixed can put a cell's cube texture at stage 0 or 1 with generated coordinates; these
  // settings and those for stage 0 return both stages to plain vertex coordinates.
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetTextureStageState(2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 2);
  if (device->EndStateBlock(&StateBlock) < 0) StateBlock = nullptr;
}

// Direct3D 9 cannot reset a device while state blocks exist. The buffers stay, as they are in the
// managed pool.
HRESULT TD3DTerrain::InvalidateDeviceObjects() {
  release(StateBlock);
  return TRenderobject::InvalidateDeviceObjects();
}

// A block that cannot be recorded does not count as a failure here, since Render works without
// one; only the base class decides the result.
HRESULT TD3DTerrain::RestoreDeviceObjects() {
  RecordStateBlock();
  return TRenderobject::RestoreDeviceObjects() < 0 ? E_FAIL : D3D_OK;
}

bool TD3DTerrain::AddEffect(uint8_t AKind, const std::string& Technique) {
  const bool added = TRenderobject::AddEffect(AKind, Technique);
  // For kinds 3 and 4 the buffers are made again so that their layout follows UseTexture2 as it
  // stands after the base call.
  if (added && (AKind == 3 || AKind == 4)) CreateBuffers();
  return added;
}

void TD3DTerrain::ClearEffects() {
  TRenderobject::ClearEffects();
  // A terrain that was drawn from memory stays that way; existing buffers are rebuilt for the
  // current layout.
  if (VertexBuffer || IndexBuffer) CreateBuffers();
}

// The whole terrain in one call: from the buffers when there are both, else from memory.
void TD3DTerrain::DrawWhole(d3d9::IDirect3DDevice9* Device) {
  // This assigns and does not add, so several passes count the terrain once: 600 indices in two
  // passes are still 600. Cells add theirs afterwards.
  DrawnIndices = IndexCount;
  if (VertexBuffer && IndexBuffer) {
    // Stream 0 is set at every call because the cells' DrawPrimitiveUP leaves it unset. The caller
    // must already have chosen the vertex format that fits Stride.
    Device->SetStreamSource(0, VertexBuffer, 0, UINT(Stride));
    Device->SetIndices(IndexBuffer);
    Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(VertexCount), 0,
                                 UINT(DrawnIndices / 3));
  } else {
    // The grid in memory has no tangents, so this replaces any declaration the caller set.
    Device->SetFVF(TerrainFVF);
    Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(VertexCount),
                                   UINT(DrawnIndices / 3), Indices.data(), D3DFMT_INDEX32,
                                   GridVertices.data(), UINT(Stride));
  }
}

// Each effect entry draws the whole terrain (when it has a texture) and then the cells with an
// appearance; true when any pass ran.
bool TD3DTerrain::RenderEffects(d3d9::IDirect3DDevice9* Device) {
  bool drew = false;
  for (const TEffect& entry : Effects) {
    // Entries without a usable effect are passed over. If nothing is drawn by any entry, the false
    // result makes Render use the fixed pipeline.
    if (!IsValidIndex(TheEngine->EffectFiles, entry.EffectIndex)) continue;
    ID3DXEffect* effect = nullptr;
    TheEngine->EffectFiles[std::size_t(entry.EffectIndex)]->GetEffect(effect);
    if (!effect) continue;
    ClearEffectParams(EffectParams);
    EffectParams.EffectIndex = entry.EffectIndex;
    // Build already added Origin to the vertices, so they are in world coordinates and need no
    // further transform.
    D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX*>(&EffectParams.World));
    EffectParams.Material = TerrainMaterials[2];
    EffectParams.ScaleBias[0] = ParallaxScale;
    EffectParams.ScaleBias[1] = ParallaxBias;
    EffectParams.Tex0 = Texture;
    EffectParams.Tex1 = Texture2;
    EffectParams.Tex2 = Texture3;
    EffectParams.Technique = entry.Technique;
    D3DXHANDLE tech = effect->GetTechniqueByName(entry.Technique.c_str());
    UINT passes = 0;
    if (Texture >= 0) {
      if (UseTexture2 && VertexDecl)
        Device->SetVertexDeclaration(VertexDecl);
      else
        Device->SetFVF(TerrainFVF);
      TheEngine->SetEffectParams(&EffectParams);
      if (effect->SetTechnique(tech) >= 0 && effect->Begin(&passes, 0) >= 0) {
        for (UINT p = 0; p < passes; ++p) {
          effect->Pass(p);
          DrawWhole(Device);
        }
        effect->End();
        drew = true;
      }
    }
    // Cell vertices are in the 52-byte layout whether or not the grid uses tangents, so the format
    // is set again before the cells.
    if (VertexDecl) Device->SetVertexDeclaration(VertexDecl);
    for (auto& column : Cells)
      for (const TTerrainCell& cell : column) {
        if (!hasEffectAppearance(cell)) continue;
        EffectParams.Tex0 = cell.Texture1;
        EffectParams.Tex1 = cell.Texture2;
        EffectParams.Tex2 = cell.Texture3;
        EffectParams.CubeTex = cell.EnvTexture;
        EffectParams.ScaleBias[0] = ParallaxScale;
        EffectParams.ScaleBias[1] = ParallaxBias;
        // A highlight wins over the cell's own material, and an invalid material index falls back
        // to the same default as the terrain. The parameters are shared by all cells, so each one
        // has to choose afresh.
        if (showsHighlight(cell))
          EffectParams.Material = TerrainMaterials[0];
        else if (IsValidIndex(TheEngine->Materials, cell.Material))
          EffectParams.Material = TheEngine->Materials[std::size_t(cell.Material)]->Material;
        else
          EffectParams.Material = TerrainMaterials[2];
        TheEngine->SetEffectParams(&EffectParams);
        if (effect->SetTechnique(tech) < 0 || effect->Begin(&passes, 0) < 0) continue;
        for (UINT p = 0; p < passes; ++p) {
          effect->Pass(p);
          Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, cell.Vertices.data(), 52);
          DrawnIndices += 6;
        }
        effect->End();
        drew = true;
      }
    // Hands back the effect got from GetEffect. The continue statements above it leave only the
    // cell loop, so a failed cell still reaches this line.
    effect->Release();
  }
  return drew;
}

void TD3DTerrain::RenderFixed(d3d9::IDirect3DDevice9* Device) {
  // The vertices' colour (the grid colour, 0 in the cells) is no surface colour: by default the
  // device would light with it instead of the material and draw the terrain blue or black.
  DWORD diffuseSource = D3DMCS_COLOR1;
  Device->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &diffuseSource);
  Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  DrawFixed(Device);
  // The state block does not cover this state, so it is put back by hand.
  Device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, diffuseSource);
}

void TD3DTerrain::DrawFixed(d3d9::IDirect3DDevice9* Device) {
  Device->SetMaterial(&TerrainMaterials[1]);
  if (Texture >= 0) {
    if (UseTexture2 && VertexDecl)
      Device->SetVertexDeclaration(VertexDecl);
    else
      Device->SetFVF(TerrainFVF);
    TheEngine->SetTexture(0, Texture);
    Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    DrawWhole(Device);
  }
  // Set again because the whole terrain may have been skipped or drawn from memory with another
  // format. With TerrainFVF, the 52-byte step of the cell draws simply passes over the tangent.
  if (UseTexture2 && VertexDecl)
    Device->SetVertexDeclaration(VertexDecl);
  else
    Device->SetFVF(TerrainFVF);
  // What this pass bound at each stage, so a repeated Texture5 is not bound again.
  int32_t bound[5] = {-1, -1, -1, -1, -1};
  for (auto& column : Cells)
    for (const TTerrainCell& cell : column) {
      if (!hasFixedAppearance(cell)) continue;
      // The material stays on the device from one cell to the next, so each cell sets one, down to
      // the terrain's own when SetMaterial reports false.
      if (showsHighlight(cell))
        Device->SetMaterial(&TerrainMaterials[0]);
      else if (!TheEngine->SetMaterial(cell.Material))
        Device->SetMaterial(&TerrainMaterials[1]);
      // The next free stage. Layers are packed without gaps: Texture1 and Texture5 take stages 0
      // and 1, and with an EnvTexture between them Texture5 moves to stage 2.
      int s = 0;
      if (cell.Texture1 >= 0) {
        TheEngine->SetTexture(uint32_t(s), cell.Texture1);
        bound[s] = cell.Texture1;
        ++s;
      }
      if (cell.EnvTexture >= 0) {
        d3d9::IDirect3DCubeTexture9* cube = nullptr;
        if (IsValidIndex(TheEngine->CubicEnvs, cell.EnvTexture))
          cube = TheEngine->CubicEnvs[std::size_t(cell.EnvTexture)]->CubeTexture;
        Device->SetTexture(DWORD(s), cube);
        // The cell has only flat texture coordinates, so the reflection direction for the cube is
        // generated, with three components.
        Device->SetTextureStageState(DWORD(s), D3DTSS_TEXCOORDINDEX,
                                     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
        Device->SetTextureStageState(DWORD(s), D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        Device->SetTextureStageState(DWORD(s), D3DTSS_COLORARG1, D3DTA_TEXTURE);
        Device->SetTextureStageState(DWORD(s), D3DTSS_COLORARG2, D3DTA_CURRENT);
        Device->SetTextureStageState(DWORD(s), D3DTSS_COLOROP, D3DTOP_MODULATE);
        // The cube is no engine texture index; -1 makes a later Texture5 at this stage bind again.
        bound[s] = -1;
        ++s;
      }
      if (cell.Texture5 >= 0) {
        if (cell.Texture5 != bound[s]) {
          TheEngine->SetTexture(uint32_t(s), cell.Texture5);
          bound[s] = cell.Texture5;
        }
        ++s;
      }
      // A cell with only a mark or a material would otherwise show the texture left at stage 0 by
      // the draw before it.
      if (s == 0) {
        Device->SetTexture(0, nullptr);
        bound[0] = -1;
      }
      Device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, cell.Vertices.data(), 52);
      DrawnIndices += 6;
    }
}

// Returns the number of indices counted as drawn, and 0 when the terrain is hidden, out of view or
// stopped by an exception. PassFlags adjusts the pass: bit 1 holds the blinking, bit 2 skips the
// visibility test, bit 32 forces the fixed pipeline.
int32_t TD3DTerrain::Render() {
  DrawnIndices = 0;
  if (!TheEngine) return 0;
  const uint8_t flags = TheEngine->PassFlags;
  // Comes before the Visible test, so blinking also advances for a hidden terrain.
  if (!(flags & 1)) UpdateBlink();
  if (!Visible) return 0;
  if (!(flags & 2) && !TheEngine->BoxVisible(WorldBox)) return 0;
  auto* device = TheEngine->Device;
  if (!device) return 0;
  try {
    if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    bool byEffect = false;
    if (!Effects.empty() && !(flags & 32)) byEffect = RenderEffects(device);
    if (!byEffect) RenderFixed(device);
    if (StateBlock) StateBlock->Apply();
    device->SetTexture(0, nullptr);
    // Must follow Apply, because the recorded block turns alpha blending on.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (Wireframe) device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return DrawnIndices;
  } catch (const std::exception&) {
    // The second count is DrawnIndices at the moment of the exception, so it shows how far the
    // draw got and not the size of the terrain.
    TheEngine->LogError(std::string("Exception in Terrain.Render: \rEffect=") +
                        (Effects.empty() ? "False" : "True") + ", QuadTree=False\r" +
                        "AnzVertices: " + std::to_string(VertexCount) +
                        " AnzIndizes: " + std::to_string(DrawnIndices));
    return 0;
  }
}

}  // namespace korvane::engine
