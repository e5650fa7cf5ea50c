#include "d3d8/board_design.h"

#include <memory>
#include <string>

#include "chess/brett.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/piece_sets.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xobject.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

int8_t AppliedTableSkin = -1;
int8_t AppliedBoardSkin = -1;
int8_t AppliedPieceSetItem = -1;

namespace {

// The busy hand the program registers at start.
constexpr vcl::TCursor BusyCursor = 3;

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }

// The board's cells: the first terrain.
TD3DTerrain* BoardTerrain() {
  return TheEngine->Terrains.empty() ? nullptr : TheEngine->Terrains.front();
}

TD3DObject* SceneObject(int32_t Index) {
  return IsValidIndex(TheEngine->Objects, Index) ? TheEngine->Objects[std::size_t(Index)] : nullptr;
}

// A texture by name, -1 for none or an empty name.
int32_t Texture(const std::string& Name) { return Name.empty() ? -1 : TheEngine->LoadTexture(Name, 0, 0); }

// A new picture behind a scene slot; a slot that never loaded stays empty.
void ReloadSlot(int32_t Slot, const std::string& Name) {
  if (Slot != -1) TheEngine->ReloadTexture(Name, int16_t(Slot), 0, 0);
}

void SetScreenCursor(vcl::TCursor Cursor) {
  if (vcl::Screen) vcl::Screen->SetCursor(Cursor);
}

bool InTable(int32_t Index, int32_t Count) { return Index >= 0 && Index < Count; }

void ApplyTableSkin(int16_t T) {
  if (T == -1) {
    SetTableVisible(false);
    return;
  }
  const TTableSkin& skin = TableSkins[std::size_t(T)];
  ReloadSlot(TableTopTextureSlot, skin.TableTopTexture);
  ReloadSlot(TableBorderTextureSlot, skin.TableBorderTexture);
  ReloadSlot(TableFootTextureSlot, skin.TableFootTexture);
  if (TD3DObject* table = SceneObject(TableObject)) table->SetEnvTexture(Texture(skin.TableNormalMap));
  SetTableVisible(true);
}

void ApplyBoardSkin(const TBoardSkin& Skin) {
  const int32_t dark = Texture(Skin.SquareTextureBlack), light = Texture(Skin.SquareTextureWhite);
  TextureBoardCells(dark, light);
  if (TD3DObject* body = SceneObject(BoardObject)) body->SetEnvTexture(Texture(Skin.FrameNormalMap));
  ReloadSlot(FrameTextureSlot, Skin.FrameTexture);
  ReloadSlot(TopTextureSlot, Skin.TopTexture);
}

// The 2D board's square patterns; a picture that does not load leaves its pattern.
void Apply2DSquares(const TBoardSkin& Skin) {
  chess::TBrett* board = Host().Board2D();
  if (!board) return;
  vcl::TBitmap* picture = nullptr;
  if (LoadPicture(picture, Skin.SquareTextureWhite)) board->SetWhiteSquarePattern(picture);
  if (LoadPicture(picture, Skin.SquareTextureBlack)) board->SetBlackSquarePattern(picture);
  delete picture;
}

// The piece material of the static sets on every white (group 0) and black (group 1) piece.
// Returns the number of the material's 2D piece pictures.
int32_t ApplyPieceMaterial(int32_t M) {
  TEngine& e = *TheEngine;
  const TPieceMaterial& m = PieceMaterials[std::size_t(M)];
  int32_t W = -1, K = -1, W2 = -1, K2 = -1;
  if (ReflectionsOn) {
    W = Texture(m.ReflTextureWhite);
    if (!m.CubeMapWhite.empty())
      W2 = e.CubicEnvs.empty() ? e.LoadCubicEnv(m.CubeMapWhite, 0) : e.ReloadCubicEnv(m.CubeMapWhite, 0, 0);
    else
      W = Texture(m.TextureWhite);
    if (!m.CubeMapBlack.empty()) {
      K = Texture(m.ReflTextureBlack);
      K2 = e.CubicEnvs.size() >= 2 ? e.ReloadCubicEnv(m.CubeMapBlack, 1, 0) : e.LoadCubicEnv(m.CubeMapBlack, 0);
    } else {
      K = Texture(m.TextureBlack);
    }
  } else {
    K = Texture(m.TextureBlack);
    W = Texture(m.TextureWhite);
  }
  const int32_t WE = Texture(m.NormalMapWhite), KE = Texture(m.NormalMapBlack);
  const int32_t W3 = Texture(m.ExtraTextureWhite), K3 = Texture(m.ExtraTextureBlack);
  D3DMATERIAL8 white{}, black{};
  int32_t picture = 2;
  PieceMaterialColours(M, ReflectionsOn != 0, white, black, picture);
  // "Wood" keeps its white pieces without a cube map, the stones both colours.
  if (M == 2) W2 = -1;
  if (M >= 10 && M <= 12) W2 = K2 = -1;

  for (TD3DObject* object : e.Objects) {
    if (!object || object->Group > 1) continue;
    const bool isWhite = object->Group == 0;
    object->SetTexture(isWhite ? W : K);
    object->SetTexture2(isWhite ? W2 : K2);
    object->SetEnvTexture(isWhite ? WE : KE);
    object->SetTexture3(isWhite ? W3 : K3);
    object->SetMaterial(isWhite ? white : black);
    object->OwnMaterial = true;
  }
  return picture;
}

// The piece set and material; the 2D board's pieces from "fig2d<Picture>.bmp".
void ApplyPieces(int16_t S, int16_t M) {
  int32_t picture = 2;
  if (S >= 0 && S <= 4) {
    if (CurrentPieceSet != S + 1) {
      CurrentPieceSet = uint8_t(S + 1);
      SwitchPieceSet();
    }
    if (EngineInitialised()) {
      if (!InTable(M, PieceMaterialCount)) return;
      picture = ApplyPieceMaterial(M);
    }
  } else if (S >= 5 && S <= 8) {
    if (CurrentPieceSet != S + 1) {
      CurrentPieceSet = uint8_t(S + 1);
      SwitchPieceSet();
    }
    picture = S + 4;
  }
  if (LoadPicture(PieceBitmap2D, "fig2d" + std::to_string(picture) + ".bmp"))
    if (chess::TBrett* board = Host().Board2D()) board->SetPieceBitmap(PieceBitmap2D, chess::TFigurenset::User);
}

}  // namespace

void TextureBoardCells(int32_t Dark, int32_t Light) {
  TD3DTerrain* terrain = TheEngine ? BoardTerrain() : nullptr;
  if (!terrain) return;
  // Ten columns of eighteen rows cover the grid with room to spare; the terrain ignores the rest.
  int32_t c = 0;
  for (int32_t column = 0; column <= 9; ++column) {
    for (int32_t row = 0; row <= 17; ++row, ++c) {
      if (c % 2 == 0)
        terrain->SetCellInfo({column, row}, Dark, 0);
      else
        terrain->SetCellInfo({column, row}, Light, 1);
    }
    ++c;
  }
}

void ApplyBoardDesign(int16_t Board, int16_t PieceSetItem, int16_t Material, int16_t TableSkin) {
  SetScreenCursor(BusyCursor);
  // The designs the lists offer; the tables' empty last entries are never chosen.
  const bool boardInTable = InTable(Board, int32_t(BoardSkinItems.size()));
  const bool tableInTable = TableSkin == -1 || InTable(TableSkin, int32_t(TableSkinItems.size()));

  if (EngineInitialised()) {
    if (BoardTerrain()) {
      if (tableInTable && TableSkin != AppliedTableSkin) ApplyTableSkin(TableSkin);
      if (boardInTable && Board != AppliedBoardSkin) ApplyBoardSkin(BoardSkins[std::size_t(Board)]);
    }
  }
  if (boardInTable) Apply2DSquares(BoardSkins[std::size_t(Board)]);
  if (PieceSetItem != AppliedPieceSetItem || Material != AppliedMaterial) ApplyPieces(PieceSetItem, Material);

  if (boardInTable) AppliedBoardSkin = int8_t(Board);
  AppliedPieceSetItem = int8_t(PieceSetItem);
  if (InTable(Material, PieceMaterialCount)) AppliedMaterial = int8_t(Material);
  if (tableInTable) AppliedTableSkin = int8_t(TableSkin);

  ApplyLighting();
  SetScreenCursor(vcl::crDefault);
  CameraCommand(0);
}

}  // namespace korvane::d3d8
