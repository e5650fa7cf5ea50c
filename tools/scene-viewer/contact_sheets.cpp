/*
 * Builds one still scene: a board, then a 12 by 5 grid of piece models spread over it, then a
 * camera looking at the middle. The grid is measured from the finished board, so the board has to
 * come first. Nothing is kept between calls; everything made goes into the engine's lists.
 */
#include "tools/scene-viewer/contact_sheets.h"

#include <string>

#include "engine/engine.h"
#include "game3d/piece_sets.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "tools/scene-viewer/figure_scene.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

constexpr float Pi = 3.14159265358979f;

// The scale the game draws a static set's piece with (pawn, rook, bishop, knight, queen, king).
float SetScale(int set, int kind) {
  static const float scales[4][6] = {{0.002f, 0.002f, 0.002f, 0.0018f, 0.0018f, 0.0018f},
                                     {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f},
                                     {0.0022f, 0.0021f, 0.0021f, 0.0021f, 0.002f, 0.002f},
                                     {0.002f, 0.002f, 0.002f, 0.002f, 0.002f, 0.002f}};
  // Set 4 has no row in the table, so it must be answered before the lookup.
  if (set == 4) return kind == 3 ? 0.26f : 0.25f;
  return scales[set][kind];
}

}  // namespace

void BuildSetsSheet(TEngine& engine) {
  engine.BackgroundColor = 0xFF203048;
  const int32_t terrain = BuildBoardTerrain(engine);
  if (terrain < 0) return;
  const TD3DTerrain& board = *engine.Terrains[std::size_t(terrain)];
  // The board's corners from its outer cells' middles.
  const D3DXVECTOR3 a = board.GetCellPoint(TPos{0, 7}, 1), b = board.GetCellPoint(TPos{7, 0}, 1);
  // Eight cells have seven steps between their outer middles; half a cell more reaches the edge.
  // Depth reuses this width, so cells are taken as square.
  const float cell = (b.x - a.x) / 7, left = a.x - cell / 2, near = a.z - cell / 2, top = a.y;
  const float across = 8 * cell / 12, deep = 8 * cell / 5;
  for (int set = 0; set < 5; ++set)
    for (int colour = 0; colour < 2; ++colour)
      for (int kind = 0; kind < 6; ++kind) {
        const float s = SetScale(set, kind);
        // Black's pawn (colour 1, kind 0) is in column 6, its middle 6.5 * 2/3, about 4.33 cells
        // from the left edge.
        const D3DXVECTOR3 at(left + across * (float(6 * colour + kind) + 0.5f), top,
                             near + deep * (float(set) + 0.5f));
        const bool white = colour == 0;
        const int32_t i = engine.CreateObject(game3d::ModelFileName(uint8_t(set), uint8_t(kind)), at,
                                              D3DXVECTOR3(0, white ? Pi : 0, 0), D3DXVECTOR3(s, s, s), 1, 0, 3, 0.5f);
        // A model that fails to load leaves a gap.
        if (i >= 0) engine.Objects[std::size_t(i)]->SetTexture(std::string(white ? "white1.jpg" : "black1.jpg"));
      }
  const D3DXVECTOR3 centre(0, 0, 0.1f);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 13.0f, -15.5f));
  engine.CameraOrbitCommand(0);
}

}  // namespace korvane::viewer
