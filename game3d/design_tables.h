// The ten board designs and the sixteen piece materials: which textures, normal maps, cube maps,
// board model and square materials each uses. Filled once at start-up (FillDesignTables) and
// read-only afterwards; ApplyBoardDesign (board_design.h) applies a row.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/d3d9/d3d9types.h"

namespace korvane::game3d {

constexpr int32_t BoardDesignCount = 10;
constexpr int32_t PieceMaterialCount = 16;

// One board design. An empty name means the field is not set.
struct TBoardDesign {
  d3d9::D3DMATERIAL9 SquareMaterialWhite{};  // engine material "W" + design index
  d3d9::D3DMATERIAL9 SquareMaterialBlack{};  // engine material "B" + design index
  std::string SquareTextureWhite;            // also the 2D board's light squares
  std::string SquareTextureBlack;            // also the 2D board's dark squares
  std::string SquareNormalWhite;
  std::string SquareNormalBlack;
  std::string SquareTextureWhiteEnv;  // instead of SquareTextureWhite when SquareCubeMap loads
  std::string SquareTextureBlackEnv;
  std::string BoardTexture;  // one texture over the whole board instead of the squares
  std::string BoardNormalMap;
  std::string BoardHeightMap;
  std::string BoardModel;  // the board base under the squares
  std::string BoardModelTexture;
  std::string BoardModelNormalMap;
  std::string BoardModelHeightMap;
  std::string BoardModelCubeMap;
  std::string SquareCubeMap;
  bool MirrorDefault = false;  // choosing the design turns the mirrored board on
};

// One material of the static piece sets (animated sets do not use it).
struct TPieceMaterial {
  std::string TextureWhite;  // used when no cube map of that colour is in use
  std::string TextureBlack;
  std::string ReflTextureWhite;  // with piece reflections on
  std::string ReflTextureBlack;
  std::string ExtraTextureWhite;
  std::string ExtraTextureBlack;
  std::string NormalMapWhite;
  std::string NormalMapBlack;
  std::string CubeMapWhite;  // loaded only with piece reflections on
  std::string CubeMapBlack;
};

extern std::array<TBoardDesign, BoardDesignCount> BoardDesigns;
extern std::array<TPieceMaterial, PieceMaterialCount> PieceMaterials;

// The names the option lists show.
extern const std::array<const char*, BoardDesignCount> BoardDesignNames;
extern const std::array<const char*, PieceMaterialCount> PieceMaterialNames;

// Fills both tables; a second call does nothing.
void FillDesignTables();

}  // namespace korvane::game3d
