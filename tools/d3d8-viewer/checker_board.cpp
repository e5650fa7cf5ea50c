/*
 * Fills an engine with a board, a lamp and standing figures. Each function has the engine create
 * an object, gets back its index, and sets the object up through the engine's own list at that
 * index. Figures also go into the global Figures list, which owns them, while the engine keeps
 * their models.
 */
#include "tools/d3d8-viewer/checker_board.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/terrain.h"
#include "d3d8/xobject.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"

namespace korvane::viewer {

int32_t CreateCheckerBoard(d3d8::TEngine& engine) {
  auto* heightmap = new vcl::TBitmap;
  try {
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "d3d8-viewer: height.bmp: %s\n", error.what());
    // The engine has not been given the bitmap yet, so it is freed here.
    delete heightmap;
    return -1;
  }
  const int32_t index = engine.CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f,
                                             0.2f, 0.2f, 3, 3, 1, 1);
  if (index < 0) return -1;
  d3d8::TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  const int32_t dark = engine.LoadTexture("black.jpg", 0, -1);
  const int32_t light = engine.LoadTexture("white.jpg", 0, -1);
  // Odd sums of column and row are light: cell (0, 0) gets dark and 0, cell (1, 0) gets light and
  // 1.
  for (int32_t column = 0; column < board.ColumnCount; ++column)
    for (int32_t row = 0; row < board.RowCount; ++row)
      board.SetCellInfo(engine::TPos{column, row}, (column + row) % 2 ? light : dark,
                        int8_t((column + row) % 2));
  return index;
}

void CreateBoardLamp(d3d8::TEngine& engine, float diffuse, float ambient) {
  const int32_t lamp = engine.CreateLight("viewer lamp");
  d3d8::TD3DLight& top = *engine.Lights[std::size_t(lamp)];
  top.SetDirection({0.3f, -1, 0.4f});
  top.SetDiffuse({diffuse, diffuse, diffuse, 1});
  top.SetAmbient({ambient, ambient, ambient, 1});
  top.SetSpecular({0, 0, 0, 0});
  top.Enable(true);
  top.Apply();
}

d3d8::TFigur& AddStaticFigure(d3d8::TEngine& engine, const char* model, float loadScale,
                              uint8_t kind, int8_t colour, engine::TPos cell) {
  constexpr float Pi = 3.14159265358979f;
  // The slot is added first, so the constructor already runs with Figures one longer.
  d3d8::Figures.emplace_back();
  d3d8::Figures.back() = std::make_unique<d3d8::TFigur>(cell, kind);
  d3d8::TFigur& f = *d3d8::Figures.back();
  f.SetColor(colour);
  const d3d8::D3DXVECTOR3 rotation(0, colour == 1 ? Pi : 0, 0);
  f.SetRotation(rotation);
  const float s = loadScale;
  const int32_t object =
      engine.CreateObject(model, f.GetPosition(), rotation, {s, s, s}, colour == 1 ? 0 : 1, 1);
  // Without a model the figure still stays in Figures, with colour and rotation set but not the
  // piece size.
  if (object < 0) return f;
  d3d8::TD3DObject& o = *engine.Objects[std::size_t(object)];
  d3d8::D3DMATERIAL8 m = d3d8::DefaultObjectMaterial();
  // Less green and blue give a warm tint: 0.9 makes a diffuse of 0.9, 0.855, 0.765 and an ambient
  // red of 0.54.
  const float c = colour == 1 ? 0.9f : 0.25f;
  m.Diffuse = {c, c * 0.95f, c * 0.85f, 1};
  m.Ambient = {c * 0.6f, c * 0.57f, c * 0.5f, 1};
  o.SetMaterial(m);
  o.OwnMaterial = true;
  f.SetModel(d3d8::FigureModelX, object);
  f.Reset();
  f.SetSize(d3d8::PieceSize);
  return f;
}

}  // namespace korvane::viewer
