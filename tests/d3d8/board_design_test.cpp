// The older game's board designs on the null device with the generated pictures: the table and
// board parts (slots reloaded in place, bump textures, the chequer), the pieces' materials with
// and without reflections, the 2D board's pictures, the parts that a call leaves alone, and
// indices outside their tables.
#include <cstring>

#include "chess/brett.h"
#include "d3d8/textures.h"
#include "tests/d3d8/table_fixture.h"

namespace korvane::d3d8 {
namespace {

bool SamePicture(vcl::TBitmap& a, vcl::TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.BytesPerScanLine() != b.BytesPerScanLine())
    return false;
  for (int row = 0; row < a.Height(); ++row)
    if (std::memcmp(a.ScanLine(row), b.ScanLine(row), std::size_t(a.BytesPerScanLine())) != 0) return false;
  return true;
}

class OlderBoardDesignTest : public OlderTableTest {
 protected:
  // The names behind the table's and the board's slots.
  std::vector<std::string> SlotNames() {
    return {TextureName(TableTopTextureSlot), TextureName(TableBorderTextureSlot), TextureName(TableFootTextureSlot),
            TextureName(FrameTextureSlot), TextureName(TopTextureSlot)};
  }
  const TTerrainCell& Cell(int32_t column, int32_t row) {
    return engine_->Terrains[0]->Cells[std::size_t(column)][std::size_t(row)];
  }
  // The static pieces of a group (0 White, 1 Black).
  std::vector<TD3DObject*> Pieces(uint8_t group) {
    std::vector<TD3DObject*> out;
    for (TD3DObject* o : engine_->Objects)
      if (o && o->Group == group) out.push_back(o);
    return out;
  }
  static D3DMATERIAL8 Colours(int32_t material, bool white, bool reflections) {
    D3DMATERIAL8 w{}, b{};
    int32_t picture = 0;
    EXPECT_TRUE(PieceMaterialColours(material, reflections, w, b, picture));
    return white ? w : b;
  }
};

TEST_F(OlderBoardDesignTest, TheTableStaysHiddenUntilADesignIsChosen) {
  TEngine& e = BuildScene();
  Apply(0, 0, 0, -1);
  EXPECT_EQ(SlotNames(), (std::vector<std::string>{"Platte1.jpg", "Border1.jpg", "Fuss1.jpg", "rahmen1a.jpg", "rauch.jpg"}))
      << "no table slot reloaded for <none>";
  EXPECT_FALSE(Object(TableObject).GetVisible());
  EXPECT_EQ(AppliedTableSkin, -1);

  Object(TableObject).SetEnvTexture(e.LoadTexture("floorn.jpg", 0, 0));
  Apply(0, 0, 0, 0);  // "Classic"
  EXPECT_TRUE(Object(TableObject).GetVisible());
  EXPECT_EQ(SlotNames(), (std::vector<std::string>{"platte0.jpg", "border0.jpg", "fuss0.jpg", "rahmen1a.jpg", "rauch.jpg"}));
  EXPECT_EQ(Object(TableObject).BumpTexture, -1) << "Classic has no bump texture";
  for (int32_t slot : {TableTopTextureSlot, TableBorderTextureSlot, TableFootTextureSlot})
    EXPECT_NE(e.Textures[std::size_t(slot)]->Texture, nullptr) << "reloaded in place";
  Apply(0, 0, 0, 4);  // "Stone" has one
  EXPECT_EQ(TextureName(Object(TableObject).BumpTexture), "floorn.jpg");
  EXPECT_EQ(AppliedTableSkin, 4);
}

TEST_F(OlderBoardDesignTest, TheBoardsCellsBodyAndTopFollowTheBoardDesign) {
  BuildScene();
  Apply(1);  // "Wood"
  EXPECT_EQ(TextureName(Object(BoardObject).BumpTexture), "brahmen8.jpg");
  EXPECT_EQ(TextureName(FrameTextureSlot), "marble15.jpg");
  EXPECT_EQ(TextureName(TopTextureSlot), "marble15.jpg");
  // a1 dark, h1 light, and the chequer over the whole board.
  EXPECT_EQ(TextureName(Cell(0, 8).Texture), "black2.jpg");
  EXPECT_EQ(Cell(0, 8).Colour, 0);
  EXPECT_EQ(TextureName(Cell(7, 8).Texture), "white2.jpg");
  EXPECT_EQ(Cell(7, 8).Colour, 1);
  for (int32_t column = 0; column < 8; ++column)
    for (int32_t row = 1; row <= 8; ++row) EXPECT_EQ(Cell(column, row).Colour, (column + row) % 2) << column << "," << row;

  Apply(0);  // "Classic"
  EXPECT_EQ(Object(BoardObject).BumpTexture, -1);
  EXPECT_EQ(TextureName(Cell(0, 8).Texture), "black1.jpg");
  EXPECT_EQ(TextureName(FrameTextureSlot), "rahmen1a.jpg");
  EXPECT_EQ(AppliedBoardSkin, 0);
}

TEST_F(OlderBoardDesignTest, ABoardChangeLeavesThePiecesAndAMaterialChangeKeepsTheSet) {
  TEngine& e = BuildScene();
  Apply(0, 0, 0);
  const std::vector<TD3DObject*> white = Pieces(0);
  ASSERT_EQ(white.size(), 16u);
  for (TD3DObject* p : white) p->SetTexture(-1);

  Apply(3, 0, 0);  // the board alone
  for (TD3DObject* p : Pieces(0)) EXPECT_EQ(p->Texture, -1) << "pieces untouched";
  EXPECT_EQ(Pieces(0), white);

  const int32_t models = int32_t(e.XFiles.size());
  Apply(3, 0, 7);  // "Gold" alone: the same objects, materialled anew
  EXPECT_EQ(Pieces(0), white) << "no set switch";
  EXPECT_EQ(int32_t(e.XFiles.size()), models);
  EXPECT_EQ(CurrentPieceSet, 1);
  for (TD3DObject* p : Pieces(0)) {
    EXPECT_TRUE(engine::SameMaterial(p->Material, Colours(7, true, true)));
    EXPECT_TRUE(p->OwnMaterial);
    EXPECT_EQ(TextureName(p->Texture), "marble15.jpg");
  }
  for (TD3DObject* p : Pieces(1)) EXPECT_TRUE(engine::SameMaterial(p->Material, Colours(7, false, true)));
  for (TD3DObject* p : Pieces(2)) EXPECT_FALSE(engine::SameMaterial(p->Material, Colours(7, true, true))) << "scene";
  EXPECT_EQ(AppliedMaterial, 7);
}

TEST_F(OlderBoardDesignTest, TexturesAndCubeMapsOfTheMaterialsWithAndWithoutReflections) {
  TEngine& e = BuildScene();
  ReflectionsOn = 0;
  Apply(0, 0, 0);  // "Classic" without reflections: no texture for Black
  for (TD3DObject* p : Pieces(1)) {
    EXPECT_EQ(p->Texture, -1);
    EXPECT_EQ(p->Texture2, -1);
    EXPECT_TRUE(engine::SameMaterial(p->Material, Colours(0, false, false)));
  }
  for (TD3DObject* p : Pieces(0)) {
    EXPECT_EQ(TextureName(p->Texture), "weissm.jpg");
    EXPECT_EQ(TextureName(p->Texture3), "white0.jpg");
  }
  EXPECT_TRUE(e.CubicEnvs.empty());

  ReflectionsOn = 1;
  AppliedMaterial = -1;  // as the reflections button does
  const std::size_t textures = e.Textures.size();
  Apply(0, 0, 0);  // Black reflects "glanz4.dds", which takes the first cube slot
  EXPECT_EQ(e.Textures.size(), textures) << "the empty black texture names load nothing";
  ASSERT_EQ(e.CubicEnvs.size(), 1u);
  for (TD3DObject* p : Pieces(1)) {
    EXPECT_EQ(p->Texture, -1);
    EXPECT_EQ(p->Texture2, 0);
  }
  for (TD3DObject* p : Pieces(0)) EXPECT_EQ(p->Texture2, -1);

  Apply(0, 0, 2);  // "Wood": a black cube map, loaded anew while there is one slot only
  ASSERT_EQ(e.CubicEnvs.size(), 2u);
  EXPECT_EQ(e.CubicEnvs[1]->Name, "3.dds");
  for (TD3DObject* p : Pieces(0)) EXPECT_EQ(p->Texture2, -1) << "never a white one";
  for (TD3DObject* p : Pieces(1)) EXPECT_EQ(p->Texture2, 1);

  Apply(0, 0, 6);  // "Silver": white into slot 0, black into slot 1
  ASSERT_EQ(e.CubicEnvs.size(), 2u);
  EXPECT_EQ(e.CubicEnvs[0]->Name, "metal1.dds");
  EXPECT_EQ(e.CubicEnvs[1]->Name, "metal1s.dds");
  for (TD3DObject* p : Pieces(0)) EXPECT_EQ(p->Texture2, 0);
  for (TD3DObject* p : Pieces(1)) EXPECT_EQ(p->Texture2, 1);

  Apply(0, 0, 12);  // "Colored Stone": no cube maps, the colours of "Stone"
  for (uint8_t group : {0, 1})
    for (TD3DObject* p : Pieces(group)) {
      EXPECT_EQ(p->Texture2, -1);
      EXPECT_TRUE(engine::SameMaterial(p->Material, Colours(10, group == 0, true)));
    }
  EXPECT_EQ(TextureName(Pieces(1).front()->Texture3), "test2.jpg");
}

TEST_F(OlderBoardDesignTest, The2DBoardTakesTheSquaresAndThePiecePicturesOfTheChoice) {
  BuildScene();
  vcl::TForm form(nullptr);
  auto* board = new chess::TBrett(&form);
  DefaultHost().board2D = board;
  // The picture number of each choice: the material's for a static set, 9 to 12 for the
  // animated sets whatever the material.
  struct Case {
    int16_t set, material;
    int32_t picture;
  };
  const Case cases[] = {{0, 0, 0}, {0, 7, 4}, {3, 13, 7}, {5, 7, 9}, {6, 0, 10}, {7, 15, 11}, {8, 3, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set << " material " << c.material);
    Apply(0, c.set, c.material);
    vcl::TBitmap* expected = nullptr;
    ASSERT_TRUE(LoadPicture(expected, "fig2d" + std::to_string(c.picture) + ".bmp"));
    ASSERT_NE(PieceBitmap2D, nullptr);
    EXPECT_TRUE(SamePicture(*PieceBitmap2D, *expected));
    delete expected;
  }
  vcl::TBitmap* light = nullptr;
  ASSERT_TRUE(LoadPicture(light, "white1.jpg"));
  ASSERT_NE(board->GetWhiteSquarePattern(), nullptr);
  EXPECT_TRUE(SamePicture(*board->GetWhiteSquarePattern(), *light));
  delete light;
}

TEST_F(OlderBoardDesignTest, AnAnimatedSetTakesNoMaterial) {
  TEngine& e = BuildScene();
  Apply(0, 7, 7);  // "Science Fiction (animiert)" with "Gold"
  EXPECT_TRUE(e.CubicEnvs.empty());
  EXPECT_TRUE(Pieces(0).empty());
  EXPECT_EQ(e.FindTexture("sand.jpg"), -1) << "no piece texture loaded";
  for (int32_t index : {TableObject, BoardObject, BoardTopObject}) EXPECT_FALSE(engine::SameMaterial(
      Object(index).Material, Colours(7, true, true)));
}

TEST_F(OlderBoardDesignTest, AnIndexOutsideItsTableChangesNothingOfItsPart) {
  TEngine& e = BuildScene();
  Apply(1, 0, 7, 2);
  const std::vector<std::string> slots = SlotNames();
  const int32_t dark = Cell(0, 8).Texture;
  const D3DMATERIAL8 gold = Pieces(0).front()->Material;
  const std::size_t textures = e.Textures.size();

  for (int16_t board : {-1, 10, 300})
    for (int16_t table : {-2, 10, 1000})
      for (int16_t material : {-1, 16, 200}) {
        SCOPED_TRACE(testing::Message() << board << " " << table << " " << material);
        Apply(board, 0, material, table);
        EXPECT_EQ(SlotNames(), slots);
        EXPECT_EQ(Cell(0, 8).Texture, dark);
        EXPECT_TRUE(engine::SameMaterial(Pieces(0).front()->Material, gold));
        EXPECT_EQ(e.Textures.size(), textures);
        EXPECT_EQ(AppliedBoardSkin, 1);
        EXPECT_EQ(AppliedTableSkin, 2);
        EXPECT_EQ(AppliedMaterial, 7);
      }
  // A piece-set item outside the list switches nothing.
  Apply(1, 12, 7, 2);
  EXPECT_EQ(CurrentPieceSet, 1);
  EXPECT_EQ(Pieces(0).size(), 16u);
}

}  // namespace
}  // namespace korvane::d3d8
