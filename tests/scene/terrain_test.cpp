// The terrain on the null device: heights from the picture, grid sizes in both modes, centring,
// normals, cell texture coordinates, the draws of the board's cells, and the cell queries,
// marks, blinking and ray test on an 8 x 8 board with 2 x 2 cells.
#include <cmath>
#include <cstring>

#include "engine/assets.h"
#include "tests/scene/scene_fixture.h"
#include "tests/scene/terrain_fixture.h"

namespace korvane::engine::testing {
namespace {

using namespace d3d9;

// Builds small terrains from generated height pictures and checks what Build leaves in the grid
// vertices, cells and boxes, then what the cell queries, the ray test and the blink timing return.
// Make exposes the build parameters, while Board takes just a surface height. The drawing tests
// open a scene first, call Render and read back the calls the null device logged. Time comes from
// gNow and moves only when SetSeconds is called.
int64_t gNow = 0;
int64_t TestClock() { return gNow; }
// The clock counts nanoseconds, so 1.5 is stored as 1,500,000,000. The time is absolute: a call
// replaces it and does not add to it.
void SetSeconds(double s) { gNow = int64_t(s * 1e9); }  // the engine's absolute time

// Puts the test clock around the scene fixture and offers short ways to build a terrain and a
// texture. The clock is in place before the base class sets up and stays until it has torn down,
// so engine code running in either step reads test time.
class TerrainTest : public SceneTest {
 protected:
  void SetUp() override {
    // gNow outlives a single test, so it is put back here; otherwise a test would start at the
    // time an earlier one stopped at.
    SetSeconds(0.01);
    SetClockSource(&TestClock);
    SceneTest::SetUp();
  }
  void TearDown() override {
    SceneTest::TearDown();
    SetClockSource(nullptr);
  }
  // gx and gz change meaning with count: true makes them the number of cells along x and z, false
  // the step in pixels between grid vertices. On a 16 x 16 picture 1, 1 gives a single cell in
  // count mode but 15 x 15 cells in pixel mode.
  std::unique_ptr<TD3DTerrain> Make(int w, int h, const RedAt& red, float heightScale,
                                    int gx, int gz, bool count, bool centre = false,
                                    D3DVECTOR origin = {0, 0, 0}, float scale = 1,
                                    float repeat = 1) {
    auto t = std::make_unique<TD3DTerrain>(origin, 0, 5);
    auto pic = Heightmap(w, h, red);
    // An ASSERT cannot be used in a function that returns a value, so a failed build is recorded
    // and the terrain is still handed back.
    EXPECT_TRUE(t->Build(pic.get(), -1, repeat, repeat, heightScale, scale, scale, gx, gz, count,
                         centre));
    return t;
  }
  // The picture's content does not matter to the tests; they use the returned index to tell
  // textures apart and to give them to cells or a terrain.
  int32_t Texture(const std::string& name) {
    vcl::TBitmap bmp(4, 4, vcl::pf24bit);
    return engine_->CreateTextureFromBitmap(&bmp, name, false, 0, false, 0);
  }
};

// ---- Building

TEST_F(TerrainTest, FlatTerrainLiesAtTheOriginWithUpwardNormals) {
  // The picture is uneven on purpose: height scale 0 has to flatten it, leaving every vertex at
  // the origin's y of 2.5.
  auto t = Make(16, 16, [](int x, int y) { return uint8_t(x * 13 + y * 7); }, 0, 8, 8, true,
                false, D3DVECTOR{1, 2.5f, 3});
  for (const TTerrainVertex& v : t->GridVertices) {
    ASSERT_FLOAT_EQ(v.Position.y, 2.5f);
    ASSERT_FLOAT_EQ(v.Normal.y, 1.0f);
    ASSERT_EQ(v.Colour, TerrainVertexColour);
  }
  EXPECT_FLOAT_EQ(t->WorldBox.MinX, 1);
  // Without centring the origin is the corner with the smallest x and z, so the far edge is 3 + 16
  // = 19.
  EXPECT_FLOAT_EQ(t->WorldBox.MaxZ, 19);
  EXPECT_FLOAT_EQ(t->WorldBox.MinY, 2.5f);
}

TEST_F(TerrainTest, InnerPixelsAreTheMeanOfTheirNeighboursBorderPixelsRaw) {
  // Pixel mode, one pixel per cell, height scale 1: vertex (i, j) carries pixel (i, j).
  auto inner = Make(8, 8, [](int x, int y) { return uint8_t(x == 3 && y == 3 ? 255 : 0); }, 1,
                    1, 1, false);
  auto height = [](const TD3DTerrain& t, int x, int y) {
    // Vertices are stored column by column, so x is multiplied by the rows in a column: with 8
    // rows, (3, 2) is at 3 * 8 + 2 = 26.
    return t.GridVertices[std::size_t(x * t.VertexRows + y)].Position.y;
  };
  for (int x = 1; x < 7; ++x)
    for (int y = 1; y < 7; ++y) {
      // The one bright pixel reaches the nine vertices around it, each the mean of a 3 x 3 block
      // with eight zeros: 255 / 9 = 28.33.
      const bool near = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1;
      EXPECT_NEAR(height(*inner, x, y), near ? 255.0f / 9 : 0.0f, 1e-4) << x << "," << y;
    }
  auto border = Make(8, 8, [](int x, int y) { return uint8_t(x == 0 && y == 3 ? 255 : 0); }, 1,
                     1, 1, false);
  EXPECT_FLOAT_EQ(height(*border, 0, 3), 255);
  EXPECT_FLOAT_EQ(height(*border, 0, 2), 0);  // a border neighbour is not averaged
  for (int y = 2; y <= 4; ++y) EXPECT_NEAR(height(*border, 1, y), 255.0f / 9, 1e-4);
  // The block around (2, 3) starts at column 1, which is 0 in the picture. Averaging heights that
  // were already averaged would give more than 0 here.
  EXPECT_FLOAT_EQ(height(*border, 2, 3), 0);
}

TEST_F(TerrainTest, GridSizesInCountAndPixelMode) {
  // 256 pixels at scale 2.5 make 640 units, and 8 cells share them at 80 each. Every cell takes 6
  // indices: 8 * 8 * 6 = 384.
  auto count = Make(256, 256, Flat(), 0, 8, 8, true, false, {0, 0, 0}, 2.5f);
  EXPECT_FLOAT_EQ(count->WorldWidth, 640);
  EXPECT_FLOAT_EQ(count->WorldDepth, 640);
  EXPECT_FLOAT_EQ(count->CellWidth, 80);
  EXPECT_FLOAT_EQ(count->CellDepth, 80);
  EXPECT_EQ(count->VertexCount, 81);  // 9 x 9
  EXPECT_EQ(count->IndexCount, 384);
  ASSERT_EQ(count->Cells.size(), 8u);
  EXPECT_EQ(count->Cells[0].size(), 8u);
  EXPECT_EQ(count->Stride, 36);

  // Here each pixel is a vertex, so there is one cell fewer than pixels in each direction: 63 x
  // 31.
  auto pixel = Make(64, 32, Flat(), 0, 1, 1, false);
  EXPECT_EQ(pixel->VertexColumns, 64);
  EXPECT_EQ(pixel->VertexRows, 32);
  EXPECT_EQ(pixel->Columns, 63);
  EXPECT_EQ(pixel->Rows, 31);
  EXPECT_EQ(pixel->VertexCount, 64 * 32);
  EXPECT_EQ(pixel->IndexCount, 63 * 31 * 6);
  // Pixel mode covers one cell less than the picture's world size.
  EXPECT_FLOAT_EQ(pixel->WorldBox.MaxX, 63);
  EXPECT_FLOAT_EQ(pixel->WorldWidth, 64);
}

TEST_F(TerrainTest, CentreMakesTheGivenOriginTheMiddleAndScaleZeroIsOne) {
  // Half the 16 unit extent is taken off the given x and z, 10 - 8 = 2 and 20 - 8 = 12, while y
  // stays as given. The final argument is the zero scale.
  auto t = Make(16, 16, Flat(), 0, 8, 8, true, true, D3DVECTOR{10, 1, 20}, 0);
  EXPECT_FLOAT_EQ(t->ScaleX, 1);
  EXPECT_FLOAT_EQ(t->ScaleZ, 1);
  EXPECT_FLOAT_EQ(t->WorldBox.MinX, 2);
  EXPECT_FLOAT_EQ(t->WorldBox.MaxX, 18);
  EXPECT_FLOAT_EQ(t->WorldBox.MinZ, 12);
  EXPECT_FLOAT_EQ(t->WorldBox.MaxZ, 28);
  EXPECT_FLOAT_EQ(t->Origin.x, 2);
  EXPECT_FLOAT_EQ(t->Origin.y, 1);
  EXPECT_FLOAT_EQ(t->Origin.z, 12);
  // The cells moved with the grid: CellAt still finds them.
  const TPos c = t->CellAt(3, 27);
  // x 3 lies in 2..4, the first column, and z 27 in 26..28, the strip with the largest z, which is
  // row 0.
  EXPECT_EQ(c, (TPos{0, 0}));
  EXPECT_FLOAT_EQ(t->GetCellBox(c).MinX, 2);
}

TEST_F(TerrainTest, SlopesGetFlatNormalsPerTriangle) {
  // Height grows with x: every face tilts towards -x.
  auto t = Make(16, 16, [](int x, int) { return uint8_t(x * 10); }, 0.1f, 1, 1, false);
  // Averaging leaves an even ramp unchanged at inner vertices, so the height here rises by 10 *
  // 0.1 = 1 per unit of x.
  const D3DXVECTOR3 n = t->GridVertices[std::size_t(5 * t->VertexRows + 5)].Normal;
  EXPECT_LT(n.x, 0);
  EXPECT_GT(n.y, 0);
  EXPECT_NEAR(n.z, 0, 1e-5);
  EXPECT_NEAR(VecLength(n), 1, 1e-5);
}

TEST_F(TerrainTest, CellsShowTheirTextureOnceWhateverTheRepeat) {
  auto t = Make(16, 16, Flat(), 0, 8, 8, true, false, {0, 0, 0}, 1, 20);
  const TTerrainCell& c = t->Cells[3][5];
  // Two triangles that share the diagonal from (0, 0) to (1, 1). The values stay between 0 and 1
  // although the terrain is built with repeat 20.
  const float expected[6][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_FLOAT_EQ(c.Vertices[std::size_t(k)].Tu, expected[k][0]) << k;
    EXPECT_FLOAT_EQ(c.Vertices[std::size_t(k)].Tv, expected[k][1]) << k;
  }
  // u grows with x, v towards smaller z.
  EXPECT_LT(c.Vertices[2].Position.x, c.Vertices[1].Position.x);
  EXPECT_GT(c.Vertices[0].Position.z, c.Vertices[2].Position.z);
  // The whole terrain repeats its own texture.
  EXPECT_FLOAT_EQ(t->GridVertices.back().Tu, 20);
  // v falls as z grows, so at the far corner it ends at 1 - 20 = -19 while u ends at 20.
  EXPECT_FLOAT_EQ(t->GridVertices.back().Tv, -19);
}

TEST_F(TerrainTest, PicturesTooSmallForTheGridAreRefused) {
  // Count mode needs at least two pixels each way and a cell count above 0, pixel mode a step
  // above 0. The last case has a valid step, but 2 pixels at step 4 leave a single vertex column,
  // which cannot form a cell.
  struct Case {
    int w, h, gx, gz;
    bool count;
  } cases[] = {{1, 16, 8, 8, true}, {16, 1, 8, 8, true}, {16, 16, 0, 8, true},
               {16, 16, 8, 0, true}, {16, 16, 0, 1, false}, {16, 16, 1, -2, false},
               {2, 16, 4, 1, false}};  // one pixel-mode vertex column
  for (const Case& c : cases) {
    TD3DTerrain t(D3DVECTOR{0, 0, 0}, 0, 0);
    auto pic = Heightmap(c.w, c.h, Flat());
    EXPECT_FALSE(t.Build(pic.get(), -1, 1, 1, 0, 1, 1, c.gx, c.gz, c.count, false))
        << c.w << "x" << c.h << " grid " << c.gx << "," << c.gz;
  }
}

// ---- Drawing

TEST_F(TerrainTest, DesignedBoardDrawsEveryCellAndABareOneNothing) {
  BeginScene();
  auto board = Board();
  // No cell has a material, texture or mark yet, so there is nothing to draw.
  EXPECT_EQ(board->Render(), 0);
  EXPECT_TRUE(NullLog().Draws().empty());
  const int32_t light = Texture("light"), dark = Texture("dark");
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y)
      board->SetCellInfo(TPos{x, y}, -1, (x + y) % 2 ? dark : light, -1, -1, -1, -1,
                         int8_t((x + y) % 2 ? 0 : 1));
  NullLog().Clear();
  // Render returns the number of vertices drawn, six for each of the 64 cells.
  EXPECT_EQ(board->Render(), 384);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 64u);
  for (const LoggedCall* d : draws) {
    EXPECT_EQ(d->draw.primitiveCount, 2u);
    EXPECT_EQ(d->draw.stride, 52u);
    EXPECT_NE(d->draw.textures[0], nullptr);
  }
  // The state block ends the draw and blending is off for what follows.
  EXPECT_NE(NullLog().Find("StateBlock.Apply"), nullptr);
  EXPECT_EQ(NullLog().FindLast("SetRenderState", {D3DRS_ALPHABLENDENABLE})->arg(1), 0u);
}

TEST_F(TerrainTest, TexturedTerrainIsOneDrawFromMemory) {
  BeginScene();
  auto t = Make(16, 16, Flat(), 0, 4, 4, true);
  t->Texture = Texture("grass");
  EXPECT_EQ(t->Render(), 4 * 4 * 6);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_STREQ(draws[0]->method, "DrawIndexedPrimitiveUP");
  EXPECT_EQ(draws[0]->draw.fvf, TerrainFVF);
  EXPECT_EQ(draws[0]->draw.stride, 36u);
  // The 96 indices form 96 / 3 = 32 triangles.
  EXPECT_EQ(draws[0]->draw.primitiveCount, 32u);
  // Lit by the material, not by the grid colour in the vertices; the default comes back after.
  const LoggedCall* source = NullLog().Find("SetRenderState", {D3DRS_DIFFUSEMATERIALSOURCE});
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->arg(1), DWORD(D3DMCS_MATERIAL));
  // This compares addresses, so it means "logged earlier" only while the log keeps its calls in
  // order in one block.
  EXPECT_LT(source, draws[0]);
  EXPECT_EQ(NullLog().FindLast("SetRenderState", {D3DRS_DIFFUSEMATERIALSOURCE})->arg(1),
            DWORD(D3DMCS_COLOR1));
}

TEST_F(TerrainTest, RepeatedTexture5IsNotBoundAgainButStillDrawn) {
  BeginScene();
  auto board = Board();
  const int32_t wood = Texture("wood");
  board->SetCellInfo(TPos{0, 0}, -1, -1, -1, -1, -1, wood, 1);
  board->SetCellInfo(TPos{0, 1}, -1, -1, -1, -1, -1, wood, 0);
  EXPECT_EQ(board->Render(), 12);
  const auto draws = NullLog().Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(draws[0]->draw.textures[0], nullptr);
  // The second cell relies on the texture the first one left in stage 0; anything that changed the
  // stage between the two draws would show here.
  EXPECT_EQ(draws[1]->draw.textures[0], draws[0]->draw.textures[0]);
}

TEST_F(TerrainTest, InvisibleTerrainDrawsNothingButKeepsBlinking) {
  BeginScene();
  auto board = Board();
  board->MarkCell(TPos{2, 2});
  board->HighlightCell(TPos{2, 2});
  board->Visible = false;
  SetSeconds(1.5);
  EXPECT_EQ(board->Render(), 0);
  EXPECT_TRUE(NullLog().Draws().empty());
  // The phase has changed at 1.5 s, so Render must advance the blinking even when it returns
  // without drawing.
  EXPECT_EQ(board->Cells[2][2].Highlight, -1);
}

TEST_F(TerrainTest, HighlightedCellsUseTheHighlightMaterial) {
  BeginScene();
  auto board = Board();
  board->MarkCell(TPos{4, 4});
  // The cell has no look of its own; the mark alone is enough to get its six vertices drawn.
  EXPECT_EQ(board->Render(), 6);
  const LoggedCall* material = NullLog().FindLast("SetMaterial");
  ASSERT_NE(material, nullptr);
  // The device keeps the last material set: blue diffuse of the highlight.
  D3DMATERIAL9 current{};
  engine_->Device->GetMaterial(&current);
  EXPECT_FLOAT_EQ(current.Diffuse.b, 1);
  EXPECT_FLOAT_EQ(current.Diffuse.r, 0);
}

// ---- Cells

TEST_F(TerrainTest, CellAtFindsTheCellAtItsSmallerEdge) {
  auto b = Board();
  // A point on a shared edge belongs to the cell with the smaller x or z, so (2, 2) is still {0,
  // 7}. Points below the grid are held to its first column and last row, but points beyond the far
  // edges run out of range: (17, 17) gives {8, -1}, which callers must expect.
  struct Case {
    float x, z;
    TPos cell;
  } cases[] = {{0.5f, 0.5f, {0, 7}}, {2, 2, {0, 7}},    {-5, -5, {0, 7}},
               {17, 17, {8, -1}},    {15.9f, 0.1f, {7, 7}}, {0.1f, 15.9f, {0, 0}},
               {7, 9, {3, 3}}};
  for (const Case& c : cases) EXPECT_EQ(b->CellAt(c.x, c.z), c.cell) << c.x << "," << c.z;
  EXPECT_TRUE(b->IsInside(16, 0));
  EXPECT_FALSE(b->IsInside(16.01f, 0));
}

TEST_F(TerrainTest, CellPointsRectsAndBoxes) {
  auto b = Board(0.5f);
  // Cell {3, 4} covers 6..8 in both x and z. Anchor 1 is its centre, 4 and 5 the middles of the
  // edges at larger and smaller x, 12 and 13 those at smaller and larger z.
  struct Case {
    uint8_t anchor;
    float x, z;
  } cases[] = {{1, 7, 7}, {4, 8, 7}, {5, 6, 7}, {12, 7, 6}, {13, 7, 8}};
  for (const Case& c : cases) {
    const D3DXVECTOR3 p = b->GetCellPoint(TPos{3, 4}, c.anchor);
    EXPECT_FLOAT_EQ(p.x, c.x) << int(c.anchor);
    EXPECT_FLOAT_EQ(p.y, 0.5f) << int(c.anchor);
    EXPECT_FLOAT_EQ(p.z, c.z) << int(c.anchor);
  }
  const TFloatRect r = b->GetCellRect(TPos{3, 4});
  EXPECT_FLOAT_EQ(r.Left, 6);
  EXPECT_FLOAT_EQ(r.Right, 8);
  EXPECT_FLOAT_EQ(r.Top, 6);
  EXPECT_FLOAT_EQ(r.Bottom, 8);
  // Positions off the board give an all-zero point, rectangle and box, so a zero result does not
  // prove that a cell was found.
  for (TPos outside : {TPos{8, 0}, TPos{-1, -1}}) {
    const D3DXVECTOR3 p = b->GetCellPoint(outside, 1);
    EXPECT_EQ(p.x + p.y + p.z, 0);
    const TFloatRect fr = b->GetCellRect(outside);
    EXPECT_EQ(fr.Left + fr.Right + fr.Top + fr.Bottom, 0);
    const TBoundingBox bx = b->GetCellBox(outside);
    EXPECT_EQ(bx.MinX + bx.MaxX + bx.MinY + bx.MaxY + bx.MinZ + bx.MaxZ, 0);
  }
}

TEST_F(TerrainTest, HeightsInsideTheTerrainAndZeroOutside) {
  auto b = Board(-3);
  float h = 99;
  // With z = 16 - x the points run from corner (0, 16) to corner (16, 0), so the outer edges count
  // as inside.
  for (float x : {0.0f, 0.3f, 7.0f, 15.99f, 16.0f}) {
    ASSERT_TRUE(b->GetHeight(x, 16 - x, h)) << x;
    EXPECT_NEAR(h, -3, 1e-4) << x;
  }
  h = 99;
  EXPECT_FALSE(b->GetHeight(16.01f, 5, h));
  EXPECT_FALSE(b->GetHeight(5, -0.01f, h));
  EXPECT_EQ(h, 99);  // not written
  EXPECT_EQ(b->HeightAt(16.01f, 5), 0);
  EXPECT_FLOAT_EQ(b->HeightAt(3, 3), -3);

  // On a slope both triangles of a cell give the plane's height.
  auto slope = Make(16, 16, [](int x, int) { return uint8_t(x * 10); }, 0.1f, 1, 1, false);
  // At the middle of the cell in x, z 4.2 and 4.8 fall on different sides of its diagonal, so each
  // triangle is read once.
  for (float z : {4.2f, 4.8f}) {
    const float expected = slope->GridVertices[std::size_t(5 * slope->VertexRows + 4)].Position.y;
    const float next = slope->GridVertices[std::size_t(6 * slope->VertexRows + 4)].Position.y;
    EXPECT_NEAR(slope->HeightAt(5.5f, z), (expected + next) / 2, 1e-3) << z;
  }
}

TEST_F(TerrainTest, NormalsOverTheGridAndUpBeyondIt) {
  auto b = Board();
  D3DXVECTOR3 n;
  b->GetNormalAt(3, 3, n);
  EXPECT_NEAR(n.y, 1, 1e-5);
  // Beyond the grid there is no cell to read: straight up instead of a range error.
  n = D3DXVECTOR3(5, 5, 5);
  b->GetNormalAt(40, -40, n);
  EXPECT_EQ(n, D3DXVECTOR3(0, 1, 0));
}

TEST_F(TerrainTest, RayDownOnACellCentreHitsThatCell) {
  auto b = Board(1);
  float u = 0, v = 0, d = 0;
  D3DXVECTOR3 hit;
  int32_t column = -1, row = -1;
  ASSERT_TRUE(b->IntersectRay(D3DVECTOR{9, 11, 5}, D3DVECTOR{9, -100, 5}, u, v, d, hit, column,
                              row));
  // x 9 lies in 8..10, column 4. z 5 lies in 4..6, the third strip from z 0, and rows count down
  // from the largest z, so the row is 8 - 3 = 5.
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 5);
  EXPECT_NEAR(d, 10, 1e-4);
  EXPECT_NEAR(hit.x, 9, 1e-4);
  EXPECT_NEAR(hit.y, 1, 1e-4);
  EXPECT_NEAR(hit.z, 5, 1e-4);
  // End only gives the direction: a short segment still reaches the board.
  ASSERT_TRUE(b->IntersectRay(D3DVECTOR{9, 11, 5}, D3DVECTOR{9, 10, 5}, u, v, d, hit, column,
                              row));
  EXPECT_NEAR(d, 10, 1e-4);

  EXPECT_FALSE(b->IntersectRay(D3DVECTOR{30, 11, 5}, D3DVECTOR{30, -100, 5}, u, v, d, hit,
                               column, row));
  EXPECT_EQ(d, -1);
  b->Pickable = false;
  // A fresh value shows that the refused call writes -1 itself and the result is not left over
  // from the miss before.
  d = 5;
  EXPECT_FALSE(b->IntersectRay(D3DVECTOR{9, 11, 5}, D3DVECTOR{9, -100, 5}, u, v, d, hit, column,
                               row));
  EXPECT_EQ(d, -1);
}

TEST_F(TerrainTest, HighlightsBlinkEachSecondUntilCleared) {
  auto b = Board();
  b->MarkCell(TPos{1, 1});
  b->HighlightCell(TPos{1, 1});
  b->MarkCell(TPos{2, 2});  // marked only: steady
  b->MarkCell(TPos{9, 9});  // outside: ignored
  EXPECT_TRUE(b->BlinkOn);
  // 1 and -1 are the two blink phases, and 0 means steady. At 1.9 only 0.8 s have passed since the
  // change seen at 1.1, so the phase holds.
  struct Step {
    double at;
    int32_t phase;
  } steps[] = {{0.5, 1}, {1.1, -1}, {1.9, -1}, {2.2, 1}, {3.3, -1}};
  for (const Step& s : steps) {
    SetSeconds(s.at);
    b->UpdateBlink();
    EXPECT_EQ(b->Cells[1][1].Highlight, s.phase) << s.at;
    EXPECT_EQ(b->Cells[2][2].Highlight, 0) << s.at;
  }
  b->ClearMarks();
  EXPECT_FALSE(b->Cells[1][1].Marked);
  EXPECT_EQ(b->Cells[1][1].Highlight, 0);
  // More than a second after the last step the blink state changes again, but a cleared cell must
  // no longer follow it.
  SetSeconds(5);
  b->UpdateBlink();
  EXPECT_EQ(b->Cells[1][1].Highlight, 0);
  EXPECT_TRUE(b->BlinkOn);
  // Out of the grid nothing happens.
  b->HighlightCell(TPos{8, 0});
  b->HighlightCell(TPos{-1, 3});
}

TEST_F(TerrainTest, SetCellInfoStoresTheAppearanceOnly) {
  auto b = Board();
  const TBoundingBox before = b->GetCellBox(TPos{0, 0});
  // All seven values differ, so two swapped arguments or fields would show up below.
  b->SetCellInfo(TPos{0, 0}, 3, 4, 5, 6, 7, 8, 1);
  // The last valid index is 7, so this call must be ignored and not write past the cells.
  b->SetCellInfo(TPos{8, 8}, 3, 4, 5, 6, 7, 8, 1);
  const TTerrainCell& c = b->Cells[0][0];
  EXPECT_EQ((std::vector<int32_t>{c.Material, c.Texture1, c.Texture2, c.Texture3, c.EnvTexture,
                                  c.Texture5, c.Colour}),
            (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 1}));
  const TBoundingBox after = b->GetCellBox(TPos{0, 0});
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FLOAT_EQ(after.MinX, 0);
  EXPECT_FLOAT_EQ(after.MaxZ, 16);  // row 0 lies at the largest z
}

}  // namespace
}  // namespace korvane::engine::testing
