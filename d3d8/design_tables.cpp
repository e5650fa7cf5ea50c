/*
 * Holds the file names of the board, table, piece and background pictures in global tables and
 * gives the pieces' lighting colours on request. FillDesignTables writes the name tables; until it
 * has run they hold empty names and no backgrounds. PieceMaterialColours does not read those
 * tables: it takes a row of constants from MaterialRow, picks the pair for reflections on or off
 * and turns it into Direct3D materials through Make. A material's number is its only key, so
 * PieceMaterialItems, PieceMaterials and the cases of MaterialRow have to keep the same order.
 */
#include "d3d8/design_tables.h"

#include "engine/geometry.h"

namespace korvane::d3d8 {

std::array<TBoardSkin, BoardSkinCount> BoardSkins;
std::array<TTableSkin, TableSkinCount> TableSkins;
std::array<TPieceMaterial, PieceMaterialCount> PieceMaterials;
std::vector<TBackgroundEntry> Backgrounds;

// Ten names stand beside an eleven-entry table: items 0 to 9 match BoardSkins 0 to 9 and entry 10
// has no name, so a loop over this list must not run to BoardSkinCount.
const std::array<const char*, 10> BoardSkinItems = {
    "Classic", "Wood",     "Metal",    "Marble",          "Stone",
    "Lether",  "Dungeon",  "Medieval", "Science Fiction", "Horror"};
const std::array<const char*, 10> TableSkinItems = {
    "Classic", "Holz",    "Metal",    "Marble",          "Stone",
    "Leder",   "Dungeon", "Medieval", "Science Fiction", "Horror"};
// A name's position is its material number: "Toned Glass" is item 13, and case 13 of MaterialRow
// holds its colours. A name inserted in the middle shifts the meaning of each number after it.
const std::array<const char*, PieceMaterialCount> PieceMaterialItems = {
    "Classic", "Modern", "Wood",  "Old Wood", "Iron",          "Modern Iron", "Silver",       "Gold",
    "Marble",  "Golden Marble",   "Stone",    "Old Stone",     "Colored Stone", "Toned Glass", "Colored Glas",
    "Ancient"};
const std::array<const char*, PieceSetItemCount> PieceSetItems = {
    "Standard I", "Standard II", "Klassisch III", "Standard IV", "Egypt", "Fantasy (animiert)",
    "Medieval (animiert)", "Science Fiction (animiert)", "Horror (animiert)"};

void FillDesignTables() {
  // Clearing first matters for entry 10 of the board and table skins, which no line below assigns:
  // its names end up empty whatever was stored there before the call.
  BoardSkins.fill(TBoardSkin{});
  TableSkins.fill(TTableSkin{});
  PieceMaterials.fill(TPieceMaterial{});

  // Light and dark cells, frame, frame's bump texture, top.
  BoardSkins[0] = {"white1.jpg", "black1.jpg", "rahmen1a.jpg", "", "rauch.jpg"};
  BoardSkins[1] = {"white2.jpg", "black2.jpg", "marble15.jpg", "brahmen8.jpg", "marble15.jpg"};
  BoardSkins[2] = {"white3.jpg", "black3.jpg", "rahmen5.jpg", "brahmen5.jpg", "a3.jpg"};
  BoardSkins[3] = {"white4.jpg", "black4.jpg", "rahmen6.jpg", "", "rahmen6t.jpg"};
  BoardSkins[4] = {"white10.jpg", "black10.jpg", "rahmen9.jpg", "", "white10.jpg"};
  BoardSkins[5] = {"white9.jpg", "black9.jpg", "rahmen0.jpg", "", "rahmen0.jpg"};
  BoardSkins[6] = {"white6.jpg", "black6.jpg", "rahmen2.jpg", "brahmen2.jpg", "platte3.jpg"};
  BoardSkins[7] = {"white5.jpg", "black5.jpg", "bucket.jpg", "", "bucketi.jpg"};
  BoardSkins[8] = {"white7.jpg", "black7.jpg", "rahmen4.jpg", "", "rahmen4.jpg"};
  BoardSkins[9] = {"white8.jpg", "black8.jpg", "rahmen6a.jpg", "brahmen7.jpg", "floor.jpg"};

  // Top, border, bump texture, foot.
  TableSkins[0] = {"platte0.jpg", "border0.jpg", "", "fuss0.jpg"};
  // The values are positional, so the empty string has to be written: without it "fuss1.jpg" would
  // land in TableNormalMap and the foot would have no picture.
  TableSkins[1] = {"marble15.jpg", "border1.jpg", "", "fuss1.jpg"};
  TableSkins[2] = {"platte5.jpg", "border5.jpg", "", "fuss0.jpg"};
  TableSkins[3] = {"platte6.jpg", "border6.jpg", "", "platte6.jpg"};
  TableSkins[4] = {"platte2.jpg", "border3.jpg", "floorn.jpg", "platte2.jpg"};
  TableSkins[5] = {"platte9.jpg", "border8.jpg", "", "border8.jpg"};
  TableSkins[6] = {"platte3.jpg", "border2.jpg", "bplatte3.jpg", "platte3.jpg"};
  TableSkins[7] = {"bucketi.jpg", "rahmen6a.jpg", "", "platte2.jpg"};
  TableSkins[8] = {"platte4.jpg", "border4.jpg", "bplatte4.jpg", "fuss2.jpg"};
  TableSkins[9] = {"platte7.jpg", "border7.jpg", "platte7.jpg", "fuss7.jpg"};

  // Texture, reflection texture, third texture, bump texture and cube map, white then black.
  PieceMaterials = {{
      {"weissm.jpg", "", "weissm.jpg", "", "white0.jpg", "", "", "", "", "glanz4.dds"},
      {"modern.jpg", "modern.jpg", "modern.jpg", "modern.jpg", "white0.jpg", "gold2.jpg", "", "", "", ""},
      {"marble17.jpg", "marbp2.jpg", "marble17.jpg", "marbp2.jpg", "", "", "", "", "", "3.dds"},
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
      // Both colours' glass is one picture: Black's is smoked by an extra texture, or the lamp
      // at full strength would show the two sides alike.
      {"glass2.jpg", "glass2.jpg", "glass2.jpg", "glass2.jpg", "", "rauch.jpg", "", "", "2.dds", "2.dds"},
      {"1024a.jpg", "1024a.jpg", "1024a.jpg", "1024a.jpg", "gray.jpg", "rauch.jpg", "", "", "", ""},
  }};

  // Entry 0 is no picture; the tiled ones repeat their picture texel for pixel.
  static constexpr bool kTiled[BackgroundCount] = {false, true,  true,  true,  true,  false, true,  true,
                                                   true,  true,  true,  true,  false, false, true,  false,
                                                   true,  true,  false, false, false, true};
  // Replaces the whole list, so entries added since an earlier call are lost. Entry 0 keeps its
  // empty name because the loop starts at 1.
  Backgrounds.assign(BackgroundCount, TBackgroundEntry{});
  // The index makes the file name and picks the flag: 5 gives "backg5.jpg" stretched, 21 gives
  // "backg21.jpg" tiled. Raising BackgroundCount without extending kTiled still compiles, and the
  // extra entries are then stretched, as missing initialisers are false.
  for (int32_t i = 1; i < BackgroundCount; ++i)
    Backgrounds[std::size_t(i)] = {"backg" + std::to_string(i) + ".jpg", kTiled[i]};
}

namespace {

using engine::ColorValue;

// Diffuse, ambient, specular, emissive and power as the colour table gives them.
struct TColours {
  // The brace lists in MaterialRow fill these by position; two colours swapped here would still
  // compile.
  D3DCOLORVALUE D, A, S, E;
  float P;
};

D3DMATERIAL8 Make(const TColours& c) { return engine::MakeMaterial(c.D, c.A, c.S, c.E, c.P); }

// Alpha is apart from the grey level and opaque unless given: Grey(0) is opaque black, Grey(1,
// 0.85f) is white with alpha 0.85.
D3DCOLORVALUE Grey(float v, float a = 1) { return ColorValue(v, v, v, a); }

// One material's colours: White and Black with reflections on, then off (the same where the
// material does not depend on them), and its 2D picture number.
struct TMaterialRow {
  int32_t Picture;
  TColours WhiteOn, BlackOn, WhiteOff, BlackOff;
};

// The short form stores one pair twice, so the Reflections flag makes no difference to such a
// material. The long form takes reflections on before off and white before black, the field order
// of TMaterialRow.
TMaterialRow Row(int32_t picture, TColours white, TColours black) { return {picture, white, black, white, black}; }
TMaterialRow Row(int32_t picture, TColours whiteOn, TColours blackOn, TColours whiteOff, TColours blackOff) {
  return {picture, whiteOn, blackOn, whiteOff, blackOff};
}

// Rows 0 to 10 and 13 to 15; 11 and 12 take the row of 10.
TMaterialRow MaterialRow(int32_t m) {
  const D3DCOLORVALUE one = Grey(1), none = Grey(0);
  switch (m) {
    case 0:
      // Black's two states differ most here: with reflections its emissive 0.9 makes it nearly
      // full bright whatever the lights do; without them ambient is zero, leaving diffuse 0.2 and
      // emissive 0.1.
      return Row(0, {Grey(0.5f), Grey(0.6f), Grey(0.7f), none, 200}, {Grey(0.8f), Grey(0.8f), Grey(0.9f, 0), Grey(0.9f), 10},
                 {Grey(0.7f), Grey(0.5f), Grey(0.5f), none, 100}, {Grey(0.2f), none, Grey(0.5f), Grey(0.1f), 50});
    case 1: {
      const TColours on{one, one, one, none, 10}, off{one, one, one, none, 50};
      return Row(0, on, on, off, off);
    }
    case 2:
      return Row(1, {Grey(0.7f), Grey(0.7f), Grey(0.4f), none, 10}, {one, one, one, Grey(0.1f), 10});
    case 3:
      return Row(1, {one, one, Grey(0.5f), none, 10}, {Grey(0.7f), Grey(0.7f), Grey(0.5f), none, 10});
    case 4: {
      const D3DCOLORVALUE w = ColorValue(0.5f, 0.6f, 0.6f, 1), b = ColorValue(0.2f, 0.3f, 0.3f, 1);
      return Row(2, {one, one, one, none, 5}, {Grey(0.6f), Grey(0.6f), one, none, 5}, {w, w, one, none, 5},
                 {b, b, one, none, 5});
    }
    case 5: {
      const TColours on{one, one, one, none, 6}, off{one, one, one, none, 10};
      return Row(2, on, on, off, off);
    }
    case 6: {
      const D3DCOLORVALUE b = ColorValue(0.4f, 0.4f, 0.35f, 1);
      return Row(3, {Grey(0.9f), Grey(0.9f), Grey(0.8f), none, 5}, {Grey(0.8f), Grey(0.8f), one, none, 5},
                 {Grey(0.6f), Grey(0.6f), one, none, 5}, {b, b, one, none, 5});
    }
    case 7: {
      // Blue stays below red and green in all four, which tints the material yellow; without
      // reflections even the highlight is tinted.
      const D3DCOLORVALUE bOn = ColorValue(0.8f, 0.8f, 0.5f, 1), wOff = ColorValue(0.85f, 0.85f, 0.8f, 1),
                          bOff = ColorValue(0.5f, 0.5f, 0.4f, 1), sOff = ColorValue(1, 1, 0.8f, 1);
      return Row(4, {one, one, one, none, 5}, {bOn, bOn, one, none, 20}, {wOff, wOff, sOff, none, 5},
                 {bOff, bOff, sOff, none, 20});
    }
    case 8:
      return Row(5, {Grey(0.5f), Grey(0.5f), Grey(0.4f), none, 2}, {Grey(0.6f), Grey(0.6f), Grey(0.6f), none, 5});
    case 9: {
      const TColours c{one, one, one, none, 10};
      return Row(5, c, c);
    }
    case 10:
    case 11:
    case 12:
      return Row(6, {Grey(0.4f), Grey(0.4f), Grey(0.6f), none, 5}, {Grey(0.8f), Grey(0.8f), Grey(0.6f), none, 5});
    case 13: {
      // Diffuse and ambient alpha is 0.95 without reflections against 0.85 with them, so where
      // alpha is blended the glass is denser when reflections are off.
      const D3DCOLORVALUE bOff = ColorValue(0.2f, 0.18f, 0.2f, 0.95f);
      return Row(7, {Grey(1, 0.85f), Grey(1, 0.85f), one, none, 80}, {Grey(1, 0.85f), Grey(1, 0.85f), one, Grey(0.2f), 50},
                 {Grey(1, 0.95f), Grey(1, 0.95f), one, none, 80}, {bOff, bOff, one, Grey(0.2f), 60});
    }
    case 14: {
      const D3DCOLORVALUE wOn = ColorValue(1, 1, 0.4f, 0.9f), bOn = ColorValue(0.4f, 1, 1, 0.9f),
                          bOff = ColorValue(0.5f, 0.5f, 0.4f, 0.95f);
      return Row(8, {wOn, wOn, one, Grey(0.1f), 50}, {bOn, bOn, one, Grey(0.1f), 50},
                 {Grey(1, 0.95f), Grey(1, 0.95f), one, Grey(0.1f), 80}, {bOff, bOff, one, Grey(0.1f), 80});
    }
    // Reached by 15 alone, since PieceMaterialColours turns away numbers outside 0 to 15. A
    // further material without its own case would silently get these colours.
    default:  // 15
      return Row(1, {one, one, Grey(0.5f), none, 10}, {Grey(0.7f), Grey(0.7f), Grey(0.5f), none, 10});
  }
}

}  // namespace

bool PieceMaterialColours(int32_t Material, bool Reflections, D3DMATERIAL8& White, D3DMATERIAL8& Black,
                          int32_t& Picture) {
  Picture = -1;
  if (Material < 0 || Material >= PieceMaterialCount) return false;
  const TMaterialRow row = MaterialRow(Material);
  White = Make(Reflections ? row.WhiteOn : row.WhiteOff);
  Black = Make(Reflections ? row.BlackOn : row.BlackOff);
  // A broad highlight (power 5 and up) on a dark piece whitens every face turned to the light's
  // mirror direction, and per-vertex lighting gives a flat face one highlight all over: the
  // knight's head seen from White's side read white. A third of it keeps the round pieces' sheen.
  constexpr float BlackHighlight = 0.3f;
  // Scaling the finished material instead of the table covers every row in both reflection states:
  // Black's specular in material 4 goes from 1 to 0.3, in material 12, which takes row 10, from
  // 0.6 to 0.18. Power, specular alpha and White stay as they are.
  Black.Specular.r *= BlackHighlight;
  Black.Specular.g *= BlackHighlight;
  Black.Specular.b *= BlackHighlight;
  Picture = row.Picture;
  return true;
}

}  // namespace korvane::d3d8
