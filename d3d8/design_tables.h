// The older build's design tables: ten board designs, ten table designs, sixteen piece materials
// and the background pictures, filled once at program start (FillDesignTables) and read by
// ApplyBoardDesign (board_design.h) and the options panel. Only names and colours: nothing here
// needs the engine.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8types.h"

namespace korvane::d3d8 {

constexpr int32_t BoardSkinCount = 11;      // entries 0 to 9 used, 10 left empty
constexpr int32_t TableSkinCount = 11;      // entries 0 to 9 used, 10 left empty
constexpr int32_t PieceMaterialCount = 16;
constexpr int32_t BackgroundCount = 22;     // at start; the user may add more
constexpr int32_t PieceSetItemCount = 9;

// One board design; an empty name is a field not set.
struct TBoardSkin {
  std::string SquareTextureWhite;  // light cells; also the 2D board's light squares
  std::string SquareTextureBlack;  // dark cells; also the 2D board's dark squares
  std::string FrameTexture;        // into the board body's texture slot
  std::string FrameNormalMap;      // the board body's bump texture
  std::string TopTexture;          // into the board top's texture slot
};

// One table design.
struct TTableSkin {
  std::string TableTopTexture;
  std::string TableBorderTexture;
  std::string TableNormalMap;  // the table's bump texture
  std::string TableFootTexture;
};

// One material of the static piece sets (the animated sets wear their skins).
struct TPieceMaterial {
  std::string TextureWhite;      // without reflections, or with them where no cube map is named
  std::string TextureBlack;
  std::string ReflTextureWhite;  // with piece reflections on
  std::string ReflTextureBlack;
  std::string ExtraTextureWhite;  // third texture
  std::string ExtraTextureBlack;
  std::string NormalMapWhite;  // bump texture
  std::string NormalMapBlack;
  std::string CubeMapWhite;  // second texture, with piece reflections on only
  std::string CubeMapBlack;
};

// One background picture of the list the options panel offers; entry 0 stands for none.
struct TBackgroundEntry {
  std::string FileName;
  bool Tile = false;  // tiled texel for pixel, else stretched
};

extern std::array<TBoardSkin, BoardSkinCount> BoardSkins;
extern std::array<TTableSkin, TableSkinCount> TableSkins;
extern std::array<TPieceMaterial, PieceMaterialCount> PieceMaterials;
extern std::vector<TBackgroundEntry> Backgrounds;

// The items the option lists show, in table order ("<none>" before the table designs is the
// list's own first item).
extern const std::array<const char*, 10> BoardSkinItems;
extern const std::array<const char*, 10> TableSkinItems;
extern const std::array<const char*, PieceMaterialCount> PieceMaterialItems;
extern const std::array<const char*, PieceSetItemCount> PieceSetItems;

// Empties the four tables and writes their entries (22 backgrounds). Called once at start.
void FillDesignTables();

// The white and the black pieces' material of piece material Material (0 to 15) with or
// without reflections, and the number of its 2D piece pictures ("fig2d<N>.bmp"). Materials 11
// and 12 take the colours of 10; Black's specular colour is toned down to a third, so that a
// broad highlight leaves the dark pieces dark. False (nothing written, picture -1) outside 0 to 15.
bool PieceMaterialColours(int32_t Material, bool Reflections, D3DMATERIAL8& White,
                          D3DMATERIAL8& Black, int32_t& Picture);

}  // namespace korvane::d3d8
