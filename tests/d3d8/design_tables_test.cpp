// The older build's design tables: their entries, the backgrounds and the pieces' colours per
// material and reflections.
#include <gtest/gtest.h>

#include "d3d8/design_tables.h"
#include "engine/geometry.h"

namespace korvane::d3d8 {
namespace {

// Fills the global design tables, compares a few entries with their known texts, then asks
// PieceMaterialColours for the white and black materials and the picture number of several piece
// materials. The tables are filled before anything is read from them. Materials that should share
// their colours are compared as whole structures, so a difference in one field is enough to fail.
TEST(OlderDesignTables, EntriesAndTheMaterialsColours) {
  FillDesignTables();
  EXPECT_EQ(BoardSkins[3].TopTexture, "rahmen6t.jpg");
  EXPECT_TRUE(BoardSkins[10].SquareTextureWhite.empty());
  EXPECT_TRUE(TableSkins[10].TableTopTexture.empty());
  EXPECT_EQ(TableSkins[7].TableBorderTexture, "rahmen6a.jpg");
  EXPECT_EQ(PieceMaterials[13].ReflTextureBlack, "");
  EXPECT_EQ(PieceMaterials[13].CubeMapBlack, "1.dds");
  ASSERT_EQ(Backgrounds.size(), 22u);
  EXPECT_EQ(Backgrounds[0].FileName, "");
  EXPECT_EQ(Backgrounds[5].FileName, "backg5.jpg");
  EXPECT_FALSE(Backgrounds[5].Tile);
  EXPECT_TRUE(Backgrounds[21].Tile);

  D3DMATERIAL8 w{}, b{};
  int32_t picture = 0;
  ASSERT_TRUE(PieceMaterialColours(0, true, w, b, picture));
  EXPECT_EQ(picture, 0);
  EXPECT_FLOAT_EQ(w.Power, 200);
  EXPECT_FLOAT_EQ(b.Specular.a, 0) << "Classic's black pieces shine without specular";
  EXPECT_FLOAT_EQ(b.Emissive.r, 0.9f);
  ASSERT_TRUE(PieceMaterialColours(13, false, w, b, picture));
  EXPECT_EQ(picture, 7);
  EXPECT_FLOAT_EQ(b.Diffuse.g, 0.18f);
  EXPECT_FLOAT_EQ(b.Diffuse.a, 0.95f);
  EXPECT_FLOAT_EQ(b.Power, 60);
  // 11 and 12 take the colours of 10; 1 is the same for both colours but Black's highlight, a
  // third of White's.
  for (bool reflections : {true, false}) {
    // The reference is fetched again for each reflections setting, so that like is compared with
    // like.
    D3DMATERIAL8 w10{}, b10{};
    ASSERT_TRUE(PieceMaterialColours(10, reflections, w10, b10, picture));
    for (int32_t m : {11, 12}) {
      ASSERT_TRUE(PieceMaterialColours(m, reflections, w, b, picture));
      EXPECT_TRUE(engine::SameMaterial(w, w10));
      EXPECT_TRUE(engine::SameMaterial(b, b10));
      EXPECT_EQ(picture, 6);
    }
    ASSERT_TRUE(PieceMaterialColours(1, reflections, w, b, picture));
    EXPECT_FLOAT_EQ(b.Specular.g, w.Specular.g * 0.3f);
    // With White's highlight copied over Black's, equality of the whole structures shows that
    // nothing else differed.
    b.Specular = w.Specular;
    EXPECT_TRUE(engine::SameMaterial(w, b));
  }
  // A refused number returns false and leaves -1 in the picture, not the number from an earlier
  // call.
  EXPECT_FALSE(PieceMaterialColours(16, true, w, b, picture));
  EXPECT_EQ(picture, -1);
  EXPECT_FALSE(PieceMaterialColours(-1, true, w, b, picture));
}

}  // namespace
}  // namespace korvane::d3d8
