// The older game's table scene on the null device with the generated data: the five picture
// slots, the table (hidden), the board body and top, the board terrain and the 32 figures in the
// start position, before any design is applied. The game's globals are put back afterwards.
#pragma once

#include <memory>
#include <string>

#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/md2_object.h"
#include "d3d8/physics.h"
#include "d3d8/piece_sets.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xobject.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

class OlderTableTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    FillDesignTables();
    ResetGlobals();
    DefaultHost() = TDefaultHost();
    SetGameHost(nullptr);
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    delete PieceBitmap2D;
    PieceBitmap2D = nullptr;
    ResetGlobals();
    DefaultHost() = TDefaultHost();
    OlderEngineTest::TearDown();
  }
  static void ResetGlobals() {
    CurrentPieceSet = 0;
    AppliedTableSkin = AppliedBoardSkin = AppliedPieceSetItem = AppliedMaterial = -1;
    FrameTextureSlot = TopTextureSlot = TableTopTextureSlot = TableBorderTextureSlot = TableFootTextureSlot = -1;
    TableObject = BoardObject = BoardTopObject = -1;
    ReflectionsOn = 1;
    PhysicsOn = 0;
    StartViewSide = 1;
    // The decorations name objects of the engine that made them.
    Decorations.clear();
    AmbientSounds.clear();
  }

  // The scene as the game builds it, without the labels, light and sounds.
  TEngine& BuildScene() {
    TEngine& e = *Make();
    FrameTextureSlot = e.LoadTexture("Rahmen1.jpg", 0, 0);
    TopTextureSlot = e.LoadTexture("Rauch.jpg", 0, 0);
    TableTopTextureSlot = e.LoadTexture("Platte1.jpg", 0, 0);
    TableBorderTextureSlot = e.LoadTexture("Border1.jpg", 0, 0);
    TableFootTextureSlot = e.LoadTexture("Fuss1.jpg", 0, 0);
    TableObject = e.CreateObject("tisch.x", {-0.55f, 0.6f, -0.28f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
    Object(TableObject).SetVisible(false);
    const D3DXVECTOR3 board{-0.6f, -0.345f, 2.34f}, scale{0.052f, 0.052f, 0.052f};
    BoardObject = e.CreateObject("abrett3.x", board, {0, 0, 0}, scale, 2, 1);
    Object(BoardObject).SetTexture(FrameTextureSlot);
    BoardTopObject = e.CreateObject("bretttop.x", board, {0, 0, 0}, scale, 2, 1);
    Object(BoardTopObject).SetTexture(TopTextureSlot);
    auto* heightmap = new vcl::TBitmap;
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
    e.CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f, 0.2f, 0.2f, 3, 3, 1, 1);
    TextureBoardCells(e.LoadTexture("black.jpg", 0, 0), e.LoadTexture("white.jpg", 0, 0));
    // Black's pieces on rows 2 and 1, White's on rows 7 and 8 (row 8 is rank 1).
    const uint8_t back[8] = {FigRook, FigKnight, FigBishop, FigQueen, FigKing, FigBishop, FigKnight, FigRook};
    for (int32_t colour : {-1, 1})
      for (int32_t column = 0; column < 8; ++column) {
        AddFigure(FigPawn, colour, {column, colour == 1 ? 7 : 2});
        AddFigure(back[column], colour, {column, colour == 1 ? 8 : 1});
      }
    return e;
  }

  TD3DObject& Object(int32_t index) { return *engine_->Objects[std::size_t(index)]; }
  std::string TextureName(int32_t index) {
    return IsValidIndex(engine_->Textures, index) ? engine_->Textures[std::size_t(index)]->Name : "";
  }
  // The first figure of that kind and colour.
  TFigur& FigureOf(uint8_t kind, int32_t colour) {
    for (auto& f : Figures)
      if (f->GetKind() == kind && f->GetColor() == colour) return *f;
    ADD_FAILURE() << "no figure of kind " << int(kind);
    return *Figures.front();
  }
  // The options' defaults: board "Classic", set "Standard I", material "Classic", no table.
  void Apply(int16_t board = 0, int16_t set = 0, int16_t material = 0, int16_t table = -1) {
    d3d8::ApplyBoardDesign(board, set, material, table);
  }
};

}  // namespace
}  // namespace korvane::d3d8
