/*
 * Stands 32 chess figures on a board and dresses them anew as keys change the piece set, material
 * or reflections. BuildSets fills the design tables and creates the table objects, board, lamp and
 * figures before the first Apply, so the design finds them in place. Keys change gSets or the
 * shared reflections flag and then go through the same Apply. The figures live in a global list,
 * which FinishSets empties along with the physics world.
 */
#include "tools/d3d8-viewer/sets_scene.h"

#include <cstdio>

#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/physics.h"
#include "d3d8/piece_sets.h"
#include "d3d8/table_scene.h"
#include "d3d8/xobject.h"
#include "tools/d3d8-viewer/checker_board.h"

namespace korvane::viewer {

namespace {

// The choices of the options panel: board "Classic", no table.
struct SetsScene {
  // Zero-based choices handed straight to ApplyBoardDesign, where -1 for the table means none.
  int16_t board = 0, set = 0, material = 0, table = -1;
} gSets;

void Apply() {
  d3d8::ApplyBoardDesign(gSets.board, gSets.set, gSets.material, gSets.table);
  std::printf("d3d8-viewer: set \"%s\", material \"%s\", reflections %s\n",
              d3d8::PieceSetItems[std::size_t(gSets.set)], d3d8::PieceMaterialItems[std::size_t(gSets.material)],
              d3d8::ReflectionsOn ? "on" : "off");
}

// The table scene's objects the designs dress: the picture slots, the table (hidden without a
// table design) and the board's body and top.
void MakeTableScene(d3d8::TEngine& engine) {
  using namespace d3d8;
  // The slots are loaded before the objects because the loop at the end gives two of them to the
  // board's body and top.
  FrameTextureSlot = engine.LoadTexture("Rahmen1.jpg", 0, 0);
  TopTextureSlot = engine.LoadTexture("Rauch.jpg", 0, 0);
  TableTopTextureSlot = engine.LoadTexture("Platte1.jpg", 0, 0);
  TableBorderTextureSlot = engine.LoadTexture("Border1.jpg", 0, 0);
  TableFootTextureSlot = engine.LoadTexture("Fuss1.jpg", 0, 0);
  const D3DMATERIAL8 boardMaterial{{0.9f, 0.9f, 0.9f, 1}, {0.9f, 0.9f, 0.9f, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10};
  TableObject = engine.CreateObject("tisch.x", {-0.55f, 0.6f, -0.28f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
  if (TableObject >= 0) {
    TD3DObject& table = *engine.Objects[std::size_t(TableObject)];
    table.SetScaleEx({0.052f, 0.052f, 0.052f}, false);
    table.SetVisible(false);
  }
  // Body and top share one place and scale, so the two models line up.
  const D3DXVECTOR3 place{-0.6f, -0.345f, 2.34f}, scale{0.052f, 0.052f, 0.052f};
  BoardObject = engine.CreateObject("abrett3.x", place, {0, 0, 0}, scale, 2, 1);
  BoardTopObject = engine.CreateObject("bretttop.x", place, {0, 0, 0}, scale, 2, 1);
  for (auto [index, slot] : {std::pair{BoardObject, FrameTextureSlot}, std::pair{BoardTopObject, TopTextureSlot}})
    if (index >= 0) {
      TD3DObject& o = *engine.Objects[std::size_t(index)];
      o.SetTexture(slot);
      o.SetMaterial(boardMaterial);
      o.OwnMaterial = true;
    }
}

// The top lamp at full brightness.
void MakeLamp(d3d8::TEngine& engine) {
  d3d8::TD3DLight& lamp = *engine.Lights[std::size_t(engine.CreateLight("Light1"))];
  lamp.Light.Type = d3d8::D3DLIGHT_POINT;
  lamp.Light.Falloff = 0;
  // Direct3D divides the light by a constant, a linear and a quadratic distance term. With the
  // linear term at 0 and the constant at 1.1, the constant alone would leave about 0.91 of the
  // light.
  lamp.Light.Attenuation0 = 1.1f;
  lamp.Light.Attenuation1 = 0;
  lamp.Light.Range = 50;
  lamp.SetPosition({-0.6f, 5, 2.35f});
  // Runs through pointers to the three colour setters, giving each the same white.
  for (auto set : {&d3d8::TD3DLight::SetAmbient, &d3d8::TD3DLight::SetDiffuse, &d3d8::TD3DLight::SetSpecular})
    (lamp.*set)({1, 1, 1, 1});
  lamp.Enable(true);
  lamp.Apply();
}

}  // namespace

void BuildSets(d3d8::TEngine& engine) {
  using namespace d3d8;
  engine.BackgroundColor = 0xFF202830;
  FillDesignTables();
  MakeTableScene(engine);
  // Without a board the build ends here, before any lamp, figure or design.
  if (CreateCheckerBoard(engine) < 0) return;
  MakeLamp(engine);
  // Black on rows 1 and 2, White on rows 7 and 8 (rank 1), as the game stands them.
  const uint8_t back[8] = {FigRook, FigKnight, FigBishop, FigQueen, FigKing, FigBishop, FigKnight, FigRook};
  // Columns count from 0 but rows from 1: for colour 1, column 4 gets a pawn on {4, 7} and the
  // king on {4, 8}.
  for (int32_t colour : {-1, 1})
    for (int32_t column = 0; column < 8; ++column) {
      AddFigure(FigPawn, colour, {column, colour == 1 ? 7 : 2});
      AddFigure(back[column], colour, {column, colour == 1 ? 8 : 1});
    }
  Apply();
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
}

void KeySets(d3d8::TEngine&, unsigned key) {
  if (key >= '1' && key <= '9') {
    // Key '1' gives set 0 and '9' gives set 8.
    gSets.set = int16_t(key - '1');
  } else if (key == 'M' || key == 'm') {
    gSets.material = int16_t((gSets.material + 1) % d3d8::PieceMaterialCount);
  } else if (key == 'R' || key == 'r') {
    d3d8::ReflectionsOn = d3d8::ReflectionsOn ? 0 : 1;
    d3d8::AppliedMaterial = -1;  // the material again, in the other light
  } else {
    // Other keys leave before Apply, so they neither redo the design nor print a line.
    return;
  }
  Apply();
}

void FinishSets(d3d8::TEngine&) {
  d3d8::DestroyPhysics();
  d3d8::Figures.clear();
}

}  // namespace korvane::viewer
