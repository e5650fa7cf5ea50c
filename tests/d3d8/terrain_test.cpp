// The older build's terrain on the null device: the board built from the generated height.bmp,
// heights on sloped ground, the picking ray, the cell operations, what a frame draws, and
// CreateTerrain's slots and heightmap.
#include "d3d8/terrain.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using d3dx8::D3DXVECTOR3;

// A heightmap whose pixel (x, z) has the red value Heights[z][x].
std::unique_ptr<vcl::TBitmap> Heightmap(const std::vector<std::vector<int>>& heights) {
  auto bitmap = std::make_unique<vcl::TBitmap>(int(heights[0].size()), int(heights.size()));
  for (std::size_t z = 0; z < heights.size(); ++z)
    for (std::size_t x = 0; x < heights[z].size(); ++x)
      bitmap->Canvas()->SetPixels(int(x), int(z), vcl::RGB(uint8_t(heights[z][x]), 0, 0));
  return bitmap;
}

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// One terrain drawn inside a scene, as the frame does.
void DrawTerrain(TEngine& e, TD3DTerrain& t) {
  e.Device->BeginScene();
  t.Render();
  e.Device->EndScene();
}

class OlderTerrainTest : public OlderEngineTest {
 protected:
  // The game's board: height.bmp of the program folder with the table scene's values.
  int32_t MakeBoard(TEngine& e) {
    auto* bitmap = new vcl::TBitmap;
    bitmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
    const int32_t index = e.CreateTerrain(bitmap, "", D3DXVECTOR3(-3.025f, -0.12f, -0.048f),
                                          0.00001f, 0.2f, 0.2f, 3, 3, 1, 1);
    EXPECT_EQ(bitmap, nullptr) << "the engine frees the heightmap";
    return index;
  }
  // One quad of 1 x 1 whose far right corner stands 1 high: its near left half is flat at 0,
  // the other half slopes up.
  std::unique_ptr<TD3DTerrain> MakeFold(TEngine& e) {
    auto terrain = std::make_unique<TD3DTerrain>(e, D3DXVECTOR3(0, 0, 0));
    const auto map = Heightmap({{0, 0}, {0, 100}});
    EXPECT_TRUE(terrain->Build(*map, -1, 1, 1, 0.01f, 1, 1, 1, 1));
    return terrain;
  }
};

TEST_F(OlderTerrainTest, BoardFromHeightBmpHasEightByEightSquaresAtTheTableScenesPlace) {
  TEngine& e = *Make();
  ASSERT_EQ(MakeBoard(e), 0);
  const TD3DTerrain& t = *e.Terrains[0];
  EXPECT_EQ(t.ColumnCount, 9);
  EXPECT_EQ(t.RowCount, 9);
  EXPECT_EQ(t.VertexCount, 81);
  EXPECT_EQ(t.IndexCount, 8 * 8 * 6);
  ExpectNear(t.BoxMin, D3DXVECTOR3(-3.025f, -0.12f, -0.048f));
  ExpectNear(t.BoxMax, D3DXVECTOR3(1.775f, -0.12f, 4.752f));
  EXPECT_NE(t.VertexBuffer, nullptr);
  EXPECT_NE(t.IndexBuffer, nullptr);
  // Quads fill columns 0 to 7 and rows 1 to 8; the last column and row 0 stay zero records.
  for (int32_t c = 0; c < 9; ++c)
    for (int32_t r = 0; r < 9; ++r) {
      const TTerrainCell& cell = t.Cells[std::size_t(c)][std::size_t(r)];
      SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
      if (c < 8 && r >= 1) {
        EXPECT_EQ(cell.VertexCount, 6);
        EXPECT_EQ(cell.Texture, -1);
        EXPECT_NEAR(cell.Extent.Right - cell.Extent.Left, 0.6f, 1e-4f);
        EXPECT_EQ(cell.QuadNumber, c * 8 + (8 - r));
      } else {
        EXPECT_EQ(cell.VertexCount, 0);
        EXPECT_EQ(cell.Texture, 0);
        EXPECT_EQ(cell.Extent.Right, 0.0f);
      }
    }
  // a1 and h8, and a zero cell's point at (0, height there, 0).
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 1), D3DXVECTOR3(-2.725f, -0.12f, 0.252f));
  ExpectNear(t.GetCellPoint(TPos{7, 1}, 1), D3DXVECTOR3(1.475f, -0.12f, 4.452f));
  ExpectNear(t.GetCellPoint(TPos{8, 4}, 1), D3DXVECTOR3(0, t.GetHeight(0, 0), 0));
  ExpectNear(t.GetCellPoint(TPos{3, 0}, 1), D3DXVECTOR3(0, -0.12f, 0));
  // The other anchors, and an unknown code as the centre.
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 4), D3DXVECTOR3(-2.425f, -0.12f, 0.252f));
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 5), D3DXVECTOR3(-3.025f, -0.12f, 0.252f));
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 12), D3DXVECTOR3(-2.725f, -0.12f, -0.048f));
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 13), D3DXVECTOR3(-2.725f, -0.12f, 0.552f));
  ExpectNear(t.GetCellPoint(TPos{0, 8}, 7), D3DXVECTOR3(-2.725f, -0.12f, 0.252f));
  // A cell's own vertices show its texture once, with upward normals.
  const TTerrainCell& a1 = t.Cells[0][8];
  const float tu[6] = {0, 1, 0, 0, 1, 1}, tv[6] = {0, 1, 1, 0, 0, 1};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(a1.Vertices[k].Tu, tu[k]) << k;
    EXPECT_EQ(a1.Vertices[k].Tv, tv[k]) << k;
    EXPECT_EQ(a1.Vertices[k].Normal.y, 1.0f);
  }
}

TEST_F(OlderTerrainTest, HeightFollowsEachTriangleOfASlopedCellAndStopsAtTheBox) {
  TEngine& e = *Make();
  const auto t = MakeFold(e);
  EXPECT_EQ(t->Cells[0][1].VertexCount, 6);
  EXPECT_NEAR(t->GetHeight(0.25f, 0.25f), 0.0f, 1e-5f);  // the flat half
  EXPECT_NEAR(t->GetHeight(0.75f, 0.75f), 0.5f, 1e-5f);  // the slope: x + z - 1
  EXPECT_NEAR(t->GetHeight(0.9f, 0.6f), 0.5f, 1e-5f);
  EXPECT_NEAR(t->GetHeight(0.1f, 0.2f), 0.0f, 1e-5f);
  // On the box's edges both answer; just outside, 0 and false.
  float h = -7;
  EXPECT_TRUE(t->TryGetHeight(h, 1.0f, 0.5f));
  EXPECT_NEAR(h, 0.5f, 1e-5f);
  // A corner of the first triangle is its own (the angle sum alone would give the slope's -1).
  EXPECT_TRUE(t->TryGetHeight(h, 0.0f, 0.0f));
  EXPECT_NEAR(h, 0.0f, 1e-5f);
  EXPECT_NEAR(t->GetHeight(1.0f, 1.0f), 1.0f, 1e-5f);
  for (const auto& [x, z] : {std::pair{1.001f, 0.5f}, {-0.001f, 0.5f}, {0.5f, 1.001f}, {0.5f, -0.001f}}) {
    h = -7;
    EXPECT_EQ(t->GetHeight(x, z), 0.0f) << x << ", " << z;
    EXPECT_FALSE(t->TryGetHeight(h, x, z));
    EXPECT_EQ(h, -7) << "left alone";
  }
  // On the far edge of a grid whose rounding names the last column, the slope beside it answers.
  auto step = std::make_unique<TD3DTerrain>(e, D3DXVECTOR3(0, 0, 0));
  const auto map = Heightmap({{0, 0, 100}, {0, 0, 100}, {0, 0, 100}});
  ASSERT_TRUE(step->Build(*map, -1, 1, 1, 0.01f, 1, 1, 1, 1));
  EXPECT_NEAR(step->GetHeight(2.0f, 1.0f), 1.0f, 1e-5f);
  EXPECT_NEAR(step->GetHeight(1.5f, 0.0f), 0.5f, 1e-5f);
  EXPECT_NEAR(step->GetHeight(0.5f, 1.0f), 0.0f, 1e-5f);
  // The shared normals: the slope's last triangle wins its corners.
  EXPECT_NEAR(t->VertexList[3].Normal.y, 1 / std::sqrt(3.0f), 1e-5f);  // vertex (1, 1)
}

TEST_F(OlderTerrainTest, RayFindsTheNearerCellAndAMissLeavesTheHitPoint) {
  TEngine& e = *Make();
  // A ridge along z at x = 1: a level ray from the left meets its rising side first.
  auto ridge = std::make_unique<TD3DTerrain>(e, D3DXVECTOR3(0, 0, 0));
  const auto map = Heightmap({{0, 100, 0}, {0, 100, 0}});
  ASSERT_TRUE(ridge->Build(*map, -1, 1, 1, 0.01f, 1, 1, 1, 1));
  float u = 0, v = 0, d = 0;
  D3DXVECTOR3 hit(9, 9, 9);
  int32_t column = -1, row = -1;
  ASSERT_TRUE(ridge->IntersectRay(D3DXVECTOR3(-1, 0.3f, 0.5f), D3DXVECTOR3(5, 0.3f, 0.5f), u, v,
                                  d, hit, column, row));
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 1);
  EXPECT_NEAR(d, 1.3f, 1e-4f);
  ExpectNear(hit, D3DXVECTOR3(0.3f, 0.3f, 0.5f));
  // From the right the falling side of column 1 is nearer. The end point does not cut the ray.
  ASSERT_TRUE(ridge->IntersectRay(D3DXVECTOR3(3, 0.3f, 0.5f), D3DXVECTOR3(2.5f, 0.3f, 0.5f), u, v,
                                  d, hit, column, row));
  EXPECT_EQ(column, 1);
  EXPECT_NEAR(d, 1.3f, 1e-4f);
  // Straight down onto the edge both cells share: equal distances keep column 0.
  ASSERT_TRUE(ridge->IntersectRay(D3DXVECTOR3(1, 5, 0.5f), D3DXVECTOR3(1, -5, 0.5f), u, v, d, hit,
                                  column, row));
  EXPECT_EQ(column, 0);
  EXPECT_NEAR(d, 4.0f, 1e-4f);
  // A miss: false, distance -1, the hit point and cell as they were.
  hit = D3DXVECTOR3(9, 9, 9);
  EXPECT_FALSE(ridge->IntersectRay(D3DXVECTOR3(0.5f, 5, 0.5f), D3DXVECTOR3(0.5f, 6, 0.5f), u, v, d,
                                   hit, column, row));
  EXPECT_EQ(d, -1.0f);
  ExpectNear(hit, D3DXVECTOR3(9, 9, 9));
  EXPECT_EQ(column, 0);
}

TEST_F(OlderTerrainTest, CellOperationsIgnoreCellsOutsideTheGrid) {
  TEngine& e = *Make();
  const auto t = MakeFold(e);  // 2 x 2 cells
  const TFloatRect rect = t->GetCellRect(TPos{0, 1});
  EXPECT_EQ(rect.Right, 1.0f);
  EXPECT_EQ(rect.Left, 0.0f);
  EXPECT_EQ(rect.Bottom, 1.0f);
  EXPECT_EQ(rect.Top, 0.0f);
  for (const TPos& outside : {TPos{0, 2}, TPos{2, 1}, TPos{-1, 0}, TPos{0, -1}}) {
    SCOPED_TRACE(testing::Message() << outside.X << ", " << outside.Y);
    t->SetCellInfo(outside, 5, 1);
    t->MarkCell(outside);
    const TFloatRect zero = t->GetCellRect(outside);
    EXPECT_EQ(zero.Right, 0.0f);
    EXPECT_EQ(zero.Left, 0.0f);
    ExpectNear(t->GetCellPoint(outside, 1), D3DXVECTOR3(0, 0, 0));
  }
  // Nothing outside the grid was written (the array goes on beyond it).
  EXPECT_EQ(t->Cells[0][2].Texture, 0);
  EXPECT_EQ(t->Cells[2][1].Mark, 0);
  t->SetCellInfo(TPos{0, 1}, 5, 1);
  t->MarkCell(TPos{0, 1});
  EXPECT_EQ(t->Cells[0][1].Texture, 5);
  EXPECT_EQ(t->Cells[0][1].Colour, 1);
  EXPECT_EQ(t->Cells[0][1].Mark, 1);
  t->ClearMarks();
  EXPECT_EQ(t->Cells[0][1].Mark, 0);
}

TEST_F(OlderTerrainTest, BuildRefusesGridsItCannotHold) {
  TEngine& e = *Make();
  const auto small = Heightmap({{0}});
  const auto wide = std::make_unique<vcl::TBitmap>(514, 4);   // 257 columns in steps of 2
  const auto widest = std::make_unique<vcl::TBitmap>(512, 4);  // 256
  const auto board = Heightmap(std::vector<std::vector<int>>(27, std::vector<int>(27, 0)));
  struct Case {
    const char* what;
    vcl::TBitmap* map;
    float scaleX, scaleZ;
    int32_t stepX, stepZ;
    bool built;
  } const cases[] = {
      {"one vertex", small.get(), 1, 1, 1, 1, false},
      {"257 columns", wide.get(), 1, 1, 2, 1, false},
      {"256 columns", widest.get(), 1, 1, 2, 2, true},
      {"scale x 0", board.get(), 0, 0.2f, 3, 3, false},
      {"scale z 0", board.get(), 0.2f, 0, 3, 3, false},
      {"step 0", board.get(), 0.2f, 0.2f, 0, 3, false},
      {"negative step", board.get(), 0.2f, 0.2f, 3, -3, false},
      {"the board", board.get(), 0.2f, 0.2f, 3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = std::make_unique<TD3DTerrain>(e, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(t->Build(*c.map, -1, 1, 1, 1, c.scaleX, c.scaleZ, c.stepX, c.stepZ), c.built);
    if (c.built) {
      EXPECT_LE(t->ColumnCount, TerrainMaxCells);
      EXPECT_EQ(t->VertexCount, t->ColumnCount * t->RowCount);
    }
  }
}

TEST_F(OlderTerrainTest, FrameDrawsTexturedCellsAndRestoresItsStates) {
  TEngine& e = *Make();
  vcl::TBitmap picture(8, 8);
  vcl::TBitmap* p = &picture;
  const int32_t white = e.CreateTextureFromBitmap(p, "white", 0, 0, 0, 0);
  const int32_t black = e.CreateTextureFromBitmap(p, "black", 0, 0, 0, 0);
  ASSERT_EQ(MakeBoard(e), 0);
  TD3DTerrain& t = *e.Terrains[0];
  auto& log = d3d9::NullLog();
  const auto cellDraws = [&] { return log.Count("DrawPrimitiveUP"); };

  // Without a texture of its own and without cell textures only the 17 zero records draw
  // (texture 0, degenerate); the mesh is not drawn.
  log.Clear();
  DrawTerrain(e, t);
  EXPECT_EQ(cellDraws(), 17u);
  EXPECT_EQ(log.Count("DrawIndexedPrimitive"), 0u);

  // The chequer of the game: a texture selected only when it changes.
  for (int32_t c = 0; c < 8; ++c)
    for (int32_t r = 1; r <= 8; ++r) t.SetCellInfo(TPos{c, r}, (c + r) % 2 ? white : black, 0);
  for (int32_t c = 0; c <= 8; ++c) t.SetCellInfo(TPos{c, 0}, -1, 0);
  for (int32_t r = 0; r <= 8; ++r) t.SetCellInfo(TPos{8, r}, -1, 0);
  t.MarkCell(TPos{2, 5});
  e.Device->SetRenderState(D3DRS_LIGHTING, FALSE);
  e.Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  e.Device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  log.Clear();
  DrawTerrain(e, t);
  EXPECT_EQ(cellDraws(), 64u);
  // Squares alternate down each column; a column's last and the next one's first are alike.
  EXPECT_EQ(log.Count("SetTexture"), 64u - 7u);
  EXPECT_EQ(log.Count("SetMaterial"), 1u + 64u);
  DWORD value = 0;
  e.Device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, DWORD(FALSE));
  e.Device->GetRenderState(D3DRS_ZENABLE, &value);
  EXPECT_EQ(value, DWORD(TRUE));
  e.Device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
  EXPECT_EQ(value, DWORD(FALSE));
  e.Device->GetTextureStageState(0, D3DTSS_ADDRESSU, &value);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));

  // One texture over all: selected once. With a mesh texture the whole mesh draws first from
  // the buffers.
  for (int32_t c = 0; c < 8; ++c)
    for (int32_t r = 1; r <= 8; ++r) t.SetCellInfo(TPos{c, r}, white, 0);
  t.Texture = black;
  log.Clear();
  DrawTerrain(e, t);
  EXPECT_EQ(log.Count("SetTexture"), 2u);
  const d3d9::LoggedCall* mesh = log.Find("DrawIndexedPrimitive");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(log.Draws().front(), mesh);
}

TEST_F(OlderTerrainTest, MarkedCellDrawsWithTheBlueMaterial) {
  TEngine& e = *Make();
  const auto t = MakeFold(e);
  t->SetCellInfo(TPos{0, 1}, 0, 1);
  for (const TPos& zero : {TPos{0, 0}, TPos{1, 0}, TPos{1, 1}}) t->SetCellInfo(zero, -1, 0);
  t->MarkCell(TPos{0, 1});
  DrawTerrain(e, *t);
  D3DMATERIAL8 m{};
  e.Device->GetMaterial(&m);
  EXPECT_EQ(m.Diffuse.b, 1.0f);
  EXPECT_EQ(m.Diffuse.r, 0.0f);
  EXPECT_EQ(m.Diffuse.a, 0.5f);
  t->ClearMarks();
  DrawTerrain(e, *t);
  e.Device->GetMaterial(&m);
  EXPECT_EQ(m.Diffuse.r, 1.0f);
}

TEST_F(OlderTerrainTest, CreateTerrainSlotsAndTheHeightmapVariable) {
  TEngine& e = *Make();
  vcl::TBitmap* none = nullptr;
  EXPECT_EQ(e.CreateTerrain(none, "", D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 1, 1), -1);
  EXPECT_TRUE(e.Terrains.empty());
  const auto make = [&](int size) {
    auto* map = new vcl::TBitmap(size, size);
    const int32_t index = e.CreateTerrain(map, "", D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(map, nullptr);
    return index;
  };
  EXPECT_EQ(make(3), 0);
  EXPECT_EQ(make(3), 1);
  EXPECT_EQ(make(3), 2);
  TD3DTerrain* last = e.Terrains[2];
  ASSERT_TRUE(e.DeleteObject(KindTerrain, 1));
  // A build that fails in the reused middle slot leaves it empty and the others in place.
  EXPECT_EQ(make(1), -1);
  ASSERT_EQ(e.Terrains.size(), 3u);
  EXPECT_EQ(e.Terrains[1], nullptr);
  EXPECT_EQ(e.Terrains[2], last);
  // A failing build at the end gives its slot back.
  EXPECT_EQ(make(1), -1);
  EXPECT_EQ(e.Terrains.size(), 3u);
  EXPECT_EQ(make(3), 1);
  // Buffers the device refuses: the error passes on, nothing stays behind, the bitmap is gone.
  d3d9::NullConfig().failingPools = d3d9::PoolBit(D3DPOOL_MANAGED);
  auto* map = new vcl::TBitmap(3, 3);
  try {
    e.CreateTerrain(map, "", D3DXVECTOR3(0, 0, 0), 1, 1, 1, 1, 1, 1, 1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Create Vertexbuffer for Terrain failed");
  }
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(e.Terrains.size(), 3u);
  EXPECT_TRUE(d3d8::FAILED(LastResult));
}

// A heightmap file that is no bitmap fails its load before any terrain is made, with the
// picture error the table scene reports.
TEST_F(OlderTerrainTest, HeightmapThatIsNoBitmapFailsItsLoad) {
  const std::string path = (home_ / "height.bmp").string();
  std::ofstream(path, std::ios::binary) << "BM this is no picture";
  vcl::TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromFile(path), vcl::EInvalidGraphic);
}

TEST_F(OlderTerrainTest, RayCastAndPickingReportTheBoardCell) {
  TEngine& e = *Make();
  ASSERT_EQ(MakeBoard(e), 0);
  TArrCollisionInfo hits;
  D3DXVECTOR3 point, data;
  // Straight down onto the middle of e4 (column 4, row 5).
  const D3DXVECTOR3 centre = e.Terrains[0]->GetCellPoint(TPos{4, 5}, 1);
  ASSERT_TRUE(e.RayCast(1u << KindTerrain, centre + D3DXVECTOR3(0, 2, 0),
                        centre - D3DXVECTOR3(0, 2, 0), hits, point, data, 100, 1, -1, 18));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].Kind, KindTerrain);
  EXPECT_EQ(hits[0].Cell, (TPos{4, 5}));
  EXPECT_NEAR(hits[0].Distance, 2.0f, 1e-4f);
  ExpectNear(hits[0].HitData, centre);
  // A hit exactly at the limit does not count for terrains.
  EXPECT_FALSE(e.RayCast(1u << KindTerrain, centre + D3DXVECTOR3(0, 2, 0),
                         centre - D3DXVECTOR3(0, 2, 0), hits, point, data, hits[0].Distance, 1,
                         -1, 18));
}

}  // namespace
}  // namespace korvane::d3d8
