// Board designs and piece materials on the built scene: which sets are rebuilt, which pieces
// take the material, the 2D piece strips, the textures chosen with and without reflections,
// the two modes of the squares, the board base, and indices outside the tables.
#include <fstream>
#include <iterator>
#include <memory>

#include "chess/brett.h"
#include "engine/assets.h"
#include "game3d/figure.h"
#include "platform/vcl/graphics.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

using BoardDesignTest = SceneTest;

// The piece objects' slots and identities, in figure order.
std::vector<uint32_t> PieceIdentities() {
  // Identities are collected rather than slot numbers, because a rebuilt piece may land in the
  // slot its predecessor left and would then look unchanged. The kind that GetModel hands back
  // tells which list the slot belongs to.
  std::vector<uint32_t> ids;
  for (const auto& f : Figures) {
    uint8_t kind = 0;
    const int32_t model = f->GetModel(kind);
    ids.push_back(TheEngine->SlotIdentity(kind == 1 ? KindMD2Object : KindObject, model));
  }
  return ids;
}

// Finds the first static piece of a colour. An animated set has none, so the tests read a null
// result as "this colour is animated". The test for a negative model keeps the cast from turning
// -1 into a huge index.
const TD3DObject* PieceObject(int8_t colour) {
  for (const auto& f : Figures) {
    uint8_t kind = 0;
    const int32_t model = f->GetModel(kind);
    if (f->GetColor() == colour && kind == 0 && model >= 0) return TheEngine->Objects[std::size_t(model)];
  }
  return nullptr;
}

std::unique_ptr<vcl::TBitmap> Picture(const std::string& name) {
  auto b = std::make_unique<vcl::TBitmap>();
  EXPECT_TRUE(LoadPicture(b.get(), name, false, 0)) << name;
  return b;
}

// Whether the strip's columns from Left show Picture.
bool Shows(vcl::TBitmap& strip, int left, vcl::TBitmap& picture) {
  // Only every seventh row and fifth column are compared, so true means that the samples agree,
  // not every pixel. Picture's size bounds the loops, so the strip must reach at least Left plus
  // Picture's width.
  for (int y = 0; y < picture.Height(); y += 7)
    for (int x = 0; x < picture.Width(); x += 5)
      if (strip.Canvas()->Pixels(left + x, y) != picture.Canvas()->Pixels(x, y)) return false;
  return true;
}

TEST_F(BoardDesignTest, OnlyChangedSetsAreRebuiltUnlessForced) {
  BuildScene(9, false);
  const std::vector<uint32_t> first = PieceIdentities();
  ApplyBoardDesign(0, 4, 2, 2, false);
  EXPECT_EQ(PieceIdentities(), first);
  ApplyBoardDesign(0, 4, 2, 2, true);
  const std::vector<uint32_t> forced = PieceIdentities();
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NE(forced[i], first[i]) << "piece " << i;
  ApplyBoardDesign(0, 4, 3, 2, false);  // White only
  const std::vector<uint32_t> white = PieceIdentities();
  // The comparison is with the forced build, the last one before this call. Both sides are
  // booleans: a White piece must have a new identity and a Black one its old one, so a needless
  // rebuild fails as surely as a missing one.
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(white[i] != forced[i], Figures[i]->GetColor() == 1) << "piece " << i;
}

TEST_F(BoardDesignTest, AStaticAgainstAnAnimatedSetTakesTheMaterialOnTheStaticPieces) {
  chess::TBrett brett(nullptr);
  // The 2D board is attached before the design is applied, so that the strip can reach it; the
  // last two checks read it back.
  DefaultHost().board2D = &brett;
  BuildScene(9, false);
  ReflectionsOn = 0;
  ApplyBoardDesign(0, 4, 0, 5, false);
  const TD3DObject* white = PieceObject(1);
  ASSERT_NE(white, nullptr);
  EXPECT_TRUE(white->UseOwnMaterial);
  EXPECT_EQ(white->Texture, Index("eisen.jpg"));
  EXPECT_EQ(white->Material.Diffuse.g, 0.6f) << "material 4 without reflections";
  EXPECT_EQ(PieceObject(-1), nullptr) << "Black is animated";
  int md2 = 0;
  // Empty slots are null, hence the test before Group is read. Sixteen is one full side.
  for (const TD3DMD2* m : engine_->MD2Objects) md2 += m && m->Group == 1;
  EXPECT_EQ(md2, 16);
  // The material's strip for both colours on the 2D board.
  ASSERT_NE(PieceBitmap, nullptr);
  auto strip = Picture("fig2d2.bmp");
  EXPECT_EQ(PieceBitmap->Width(), strip->Width());
  EXPECT_TRUE(Shows(*PieceBitmap, 0, *strip));
  ASSERT_NE(brett.PieceBitmap(), nullptr);
  EXPECT_EQ(brett.Figuren(), chess::TFigurenset::User);
}

TEST_F(BoardDesignTest, TwoAnimatedSetsJoinTheirHalves) {
  BuildScene(9, false);
  ApplyBoardDesign(0, 4, 5, 8, false);
  auto white = Picture("fig2d9w.bmp");
  auto black = Picture("fig2d11s.bmp");
  ASSERT_NE(PieceBitmap, nullptr);
  // Black's half is looked for at its own width, which is where White's ends only while both
  // halves are equally wide: at width w the strip is 2w and Black fills columns w to 2w - 1.
  EXPECT_EQ(PieceBitmap->Width(), 2 * white->Width());
  EXPECT_TRUE(Shows(*PieceBitmap, 0, *white));
  EXPECT_TRUE(Shows(*PieceBitmap, black->Width(), *black));
  EXPECT_EQ(PieceObject(1), nullptr);
}

TEST_F(BoardDesignTest, ReflectionTexturesAndCubeMaps) {
  BuildScene(9, false);
  ReflectionsOn = 1;
  // Material 13 without White's cube map: the plain texture, not the reflection texture.
  const std::string cube = PieceMaterials[13].CubeMapWhite;
  // The table is global, so the name is emptied just for this call and put back before the checks;
  // the calls below see the full entry.
  PieceMaterials[13].CubeMapWhite.clear();
  ApplyBoardDesign(0, 13, 2, 2, false);
  PieceMaterials[13].CubeMapWhite = cube;
  EXPECT_EQ(PieceObject(1)->Texture, Index("glass1.jpg"));
  EXPECT_EQ(PieceObject(1)->EnvTexture, -1);

  // Material 2: White keeps its reflection texture but not a cube map; Black keeps its cube.
  ApplyBoardDesign(0, 2, 2, 2, false);
  EXPECT_EQ(PieceObject(1)->Texture, Index("test2.jpg"));
  EXPECT_EQ(PieceObject(1)->EnvTexture, -1);
  // Loading the same file again is expected to yield the index the design call got. Where the cube
  // could not be loaded, both Black checks are skipped instead of failing.
  const int32_t blackCube = engine_->LoadCubicEnv("3.dds", false);
  if (blackCube >= 0 && engine_->CubicEnvs[std::size_t(blackCube)]) {
    EXPECT_EQ(PieceObject(-1)->EnvTexture, blackCube);
    EXPECT_EQ(PieceObject(-1)->Texture, Index("marbp2.jpg"));
  }
  // Materials 10 to 12 have no cube map on either colour.
  for (int16_t m : {10, 11, 12}) {
    ApplyBoardDesign(0, m, 2, 2, false);
    EXPECT_EQ(PieceObject(1)->EnvTexture, -1) << m;
    EXPECT_EQ(PieceObject(-1)->EnvTexture, -1) << m;
  }
  // Material 0 without reflections: no texture at all.
  ReflectionsOn = 0;
  ApplyBoardDesign(0, 0, 2, 2, false);
  EXPECT_EQ(PieceObject(1)->Texture, -1);
  EXPECT_EQ(PieceObject(-1)->Texture, -1);
}

TEST_F(BoardDesignTest, TheSquaresFormTheChessboard) {
  BuildScene(9, false);
  ApplyBoardDesign(0, 4, 2, 2, false);
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  const int32_t light = Index("white1.jpg"), dark = Index("black1.jpg");
  const struct {
    int x, y;
    bool light;
  } cells[] = {{3, 7, true}, {3, 0, false}, {0, 7, false}, {7, 7, true}, {0, 0, true}, {7, 0, false}};
  // A square is light when x + y is even: 3 + 7 = 10 is light, 3 + 0 = 3 is dark. All four corners
  // are listed, so a board turned by a quarter would fail.
  for (const auto& c : cells) {
    const TTerrainCell& cell = board.Cells[std::size_t(c.x)][std::size_t(c.y)];
    EXPECT_EQ(cell.Colour, c.light ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(cell.Texture1, c.light ? light : dark) << c.x << "," << c.y;
  }
  EXPECT_EQ(DesignIndex, 0);
}

TEST_F(BoardDesignTest, ABoardTextureMakesNoSquareMaterials) {
  BuildScene(9, false);
  const int materials = Count(engine_->Materials);
  TBoardDesign& design = BoardDesigns[3];
  const TBoardDesign saved = design;
  design.BoardTexture = "white4.jpg";
  // A square material is filled in too, so that the unchanged count shows the board texture taking
  // precedence over it.
  design.SquareMaterialWhite.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  ApplyBoardDesign(3, 4, 2, 2, false);
  design = saved;
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  EXPECT_EQ(Count(engine_->Materials), materials);
  EXPECT_EQ(board.Texture, Index("white4.jpg"));
  const TTerrainCell& cell = board.Cells[2][5];
  EXPECT_EQ(cell.Material, -1);
  EXPECT_EQ(cell.Texture1, -1);
  EXPECT_EQ(cell.EnvTexture, -1);
}

TEST_F(BoardDesignTest, TheSameDesignAgainMakesNoNewMaterialsAndLoadsNoBaseAgain) {
  BuildScene(9, false);
  const int materials = Count(engine_->Materials);
  for (int i = 0; i < 10; ++i) ApplyBoardDesign(2, 4, 2, 2, false);
  // Ten calls may add only two materials, made by the first and found again by the other nine; a
  // new pair for each call would give twenty.
  EXPECT_EQ(Count(engine_->Materials), materials + 2) << "W2 and B2, once";
  const TD3DTerrain& board = *engine_->Terrains[std::size_t(BoardTerrain)];
  // Square 0,0 is light, so it carries White's material; the 2 in the name is the design's number.
  const int32_t w2 = board.Cells[0][0].Material;
  ASSERT_GE(w2, 0);
  EXPECT_EQ(engine_->Materials[std::size_t(w2)]->GetName(), "W2");

  // Design 9's base is design 6's model: the same name (case and blanks aside) is not loaded again.
  ApplyBoardDesign(6, 4, 2, 2, false);
  // This reference serves to the end of the test because the later design calls change the model
  // inside the object, not the object in the slot.
  TD3DObject& base = *engine_->Objects[std::size_t(BoardBase)];
  D3DXVECTOR3 scale, size;
  base.GetScaleEx(true, scale);
  base.GetSize(size);
  const int32_t model = base.GetModel();
  const std::string name = BoardDesigns[9].BoardModel;
  BoardDesigns[9].BoardModel = " BRETT3.X ";
  ApplyBoardDesign(9, 4, 2, 2, false);
  BoardDesigns[9].BoardModel = name;
  D3DXVECTOR3 scaleAfter, sizeAfter;
  base.GetScaleEx(true, scaleAfter);
  base.GetSize(sizeAfter);
  EXPECT_EQ(base.GetModel(), model);
  EXPECT_EQ(scaleAfter.x, scale.x) << "a reload would have reset the model's scale";
  EXPECT_EQ(sizeAfter.y, size.y);
  EXPECT_EQ(base.Texture, Index("rahmen6.jpg"));

  // Another model keeps the base's size and stands under the board.
  ApplyBoardDesign(0, 4, 2, 2, false);
  EXPECT_NE(base.GetModel(), model);
  EXPECT_EQ(base.ModelName, "brett1.x");
  const TD3DTerrain& terrain = *engine_->Terrains[std::size_t(BoardTerrain)];
  // The top of the base belongs 0.01 below the board's origin, give or take 0.02: with the origin
  // at height 0, a top from -0.03 to 0.01 passes.
  EXPECT_NEAR(base.WorldBox.MaxY, terrain.Origin.y - 0.01f, 0.02f);
}

TEST_F(BoardDesignTest, IndicesOutsideTheTablesCountAsZero) {
  BuildScene(9, false);
  ApplyBoardDesign(12, 40, 2, 2, false);
  EXPECT_EQ(DesignIndex, 0);
  EXPECT_EQ(MaterialIndex, 0);
  ApplyBoardDesign(-3, -1, 2, 2, false);
  EXPECT_EQ(DesignIndex, 0);
  EXPECT_EQ(MaterialIndex, 0);
  // Through the game's hook, a design beyond 16 bits too.
  chess::ApplyBoardDesign(70000, 7, 2, false, 2);
  // Cut to 16 bits, 70000 would be 4464, which is no design either. The valid material 7 must
  // survive the bad design beside it: each index is judged on its own.
  EXPECT_EQ(DesignIndex, 0);
  EXPECT_EQ(MaterialIndex, 7);
  // The log is read before the fixture's teardown, so the message of the first call must already
  // have reached the file.
  std::ifstream log(TEngine::LogFileName());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Board design 12 does not exist"), std::string::npos);
}

}  // namespace
}  // namespace korvane::game3d::testing
