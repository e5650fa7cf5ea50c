/*
 * Holds the rows that ApplyBoardDesign and the environment builder read by index: board designs
 * and piece materials, with the names shown for them. FillDesignTables writes both tables once and
 * has to run before anything reads them, since until then the rows are empty. Design makes the
 * four names that are given for every board, and the few rows that need more add it through a
 * reference into the table.
 */
#include "game3d/design_tables.h"

namespace korvane::game3d {

std::array<TBoardDesign, BoardDesignCount> BoardDesigns;
std::array<TPieceMaterial, PieceMaterialCount> PieceMaterials;

// The position is the design number, so this list has to stay in the order of the rows filled
// below; the same holds for the material names.
const std::array<const char*, BoardDesignCount> BoardDesignNames = {
    "Classic", "Wood", "Metal", "Marble", "Stone", "Leather", "Dungeon", "Medieval",
    "Science Fiction", "Horror"};
const std::array<const char*, PieceMaterialCount> PieceMaterialNames = {
    "Classical", "Modern",       "Wood",  "Old Wood",  "Iron",          "Modern Iron",
    "Silver",    "Gold",         "Marble", "Golden Marble", "Stone",    "Old Stone",
    "Colored Stone", "Colored Glass", "Colored Glass", "Antik"};

namespace {

// Diffuse and ambient share one grey while the highlight stays white, so a dark square still
// shines: design 2 uses 1.0 for White and 0.2 for Black.
d3d9::D3DMATERIAL9 SquareMaterial(float grey) {
  d3d9::D3DMATERIAL9 m{};
  m.Diffuse = m.Ambient = d3d9::D3DCOLORVALUE{grey, grey, grey, 1};
  m.Specular = d3d9::D3DCOLORVALUE{1, 1, 1, 1};
  m.Emissive = d3d9::D3DCOLORVALUE{0, 0, 0, 1};
  m.Power = 5.0f;
  return m;
}

// Fields not given here keep the defaults of TBoardDesign: empty names, zeroed square materials
// and no mirror.
TBoardDesign Design(const char* white, const char* black, const char* model, const char* modelTexture) {
  TBoardDesign d;
  d.SquareTextureWhite = white;
  d.SquareTextureBlack = black;
  d.BoardModel = model;
  d.BoardModelTexture = modelTexture;
  return d;
}

}  // namespace

void FillDesignTables() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  BoardDesigns.fill(TBoardDesign{});
  // The rows assigned at the end follow the member order of TPieceMaterial, white before black in
  // each pair. All ten members are strings, so reordering them in the header would shift the names
  // without a compile error.
  PieceMaterials.fill(TPieceMaterial{});

  BoardDesigns[0] = Design("white1.jpg", "black1.jpg", "brett1.x", "tex1.jpg");
  BoardDesigns[1] = Design("white2.jpg", "black2.jpg", "brett8.x", "test1.jpg");
  // The assignment yields the table element itself, so the lines through this reference write
  // straight into row 2.
  TBoardDesign& metal = BoardDesigns[2] = Design("white3a.jpg", "black3a.jpg", "brett6.x", "");
  metal.BoardModelCubeMap = "metal1.dds";
  metal.SquareCubeMap = "metal1.dds";
  metal.MirrorDefault = true;
  metal.SquareMaterialWhite = SquareMaterial(1.0f);
  metal.SquareMaterialBlack = SquareMaterial(0.2f);
  BoardDesigns[3] = Design("white4.jpg", "black4.jpg", "brett4.x", "");
  TBoardDesign& stone = BoardDesigns[4] = Design("white11.jpg", "black11.jpg", "brett5.x", "board4.jpg");
  stone.SquareTextureWhiteEnv = "white11b.jpg";
  stone.SquareTextureBlackEnv = "black11b.jpg";
  // Designs 5 and 8 share brett7.x, and 6 and 9 share brett3.x; going from one to its partner,
  // ApplyBase keeps the model and changes only the look.
  BoardDesigns[5] = Design("white9.jpg", "black9.jpg", "brett7.x", "border8.jpg");
  BoardDesigns[6] = Design("white6.jpg", "black6.jpg", "brett3.x", "rahmen2.jpg");
  BoardDesigns[7] = Design("white5.jpg", "black5.jpg", "brett2.x", "bucket.jpg");
  TBoardDesign& future = BoardDesigns[8] = Design("white7.jpg", "black7.jpg", "brett7.x", "");
  future.SquareTextureWhiteEnv = "bPlatte4.jpg";
  future.SquareTextureBlackEnv = "bPlatte4.jpg";
  BoardDesigns[9] = Design("white8.jpg", "black8.jpg", "brett3.x", "rahmen6.jpg");

  // Texture, reflection texture, extra texture, normal map and cube map of each colour.
  PieceMaterials = {{
      {"", "", "weissm.jpg", "", "white0.jpg", "", "", "", "", "glanz4.dds"},
      {"modern.jpg", "modern.jpg", "modern.jpg", "modern.jpg", "white0.jpg", "gold2.jpg", "", "", "", ""},
      {"test2.jpg", "marbp2.jpg", "test2.jpg", "marbp2.jpg", "", "", "", "", "", "3.dds"},
      {"woodm.jpg", "woodm.jpg", "woodm.jpg", "woodm.jpg", "test0.jpg", "gold2.jpg", "", "", "", ""},
      {"eisen.jpg", "eisen.jpg", "eisen.jpg", "eisen.jpg", "eisenmodw.jpg", "eisenmodb.jpg", "", "",
       "metal1.dds", "metal1.dds"},
      {"metalm.jpg", "metalm.jpg", "metalm.jpg", "metalm.jpg", "white0.jpg", "metal2.jpg", "", "", "", ""},
      {"metalw.jpg", "metalw.jpg", "metalw.jpg", "metalw.jpg", "", "", "", "", "metal1.dds", "metal1s.dds"},
      {"sand.jpg", "marbp3a.jpg", "marble15.jpg", "marbp3a.jpg", "", "", "", "", "metal1.dds", "metal1.dds"},
      {"marble13.jpg", "marbp4.jpg", "marble13.jpg", "marbp4.jpg", "", "", "", "", "", ""},
      {"marmorg.jpg", "marmorg.jpg", "marmorg.jpg", "marmorg.jpg", "white0.jpg", "gold2.jpg", "", "", "", ""},
      {"stonew.jpg", "eisen.jpg", "", "", "", "", "stonebb.jpg", "stonebb.jpg", "", ""},
      {"stoneold.jpg", "stoneold2.jpg", "", "", "", "", "stoneoldb.jpg", "stoneoldb.jpg", "", ""},
      {"stoneclw.jpg", "stoneclb.jpg", "stoneclw.jpg", "stoneclb.jpg", "", "test2.jpg", "", "",
       "glanz1.dds", "glanz1.dds"},
      {"glass1.jpg", "glass1.jpg", "glass3.jpg", "", "", "", "", "", "2.dds", "1.dds"},
      {"glass2.jpg", "glass2.jpg", "glass2.jpg", "glass2.jpg", "", "", "", "", "2.dds", "2.dds"},
      {"1024a.jpg", "1024a.jpg", "1024a.jpg", "1024a.jpg", "gray.jpg", "rauch.jpg", "", "", "", ""},
  }};
}

}  // namespace korvane::game3d
