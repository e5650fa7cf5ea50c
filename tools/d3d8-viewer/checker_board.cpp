#include "tools/d3d8-viewer/checker_board.h"

#include <cstdio>
#include <exception>
#include <string>

#include "d3d8/light.h"
#include "d3d8/terrain.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"

namespace korvane::viewer {

int32_t CreateCheckerBoard(d3d8::TEngine& engine) {
  auto* heightmap = new vcl::TBitmap;
  try {
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "d3d8-viewer: height.bmp: %s\n", error.what());
    delete heightmap;
    return -1;
  }
  const int32_t index = engine.CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f,
                                             0.2f, 0.2f, 3, 3, 1, 1);
  if (index < 0) return -1;
  d3d8::TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  const int32_t dark = engine.LoadTexture("black.jpg", 0, -1);
  const int32_t light = engine.LoadTexture("white.jpg", 0, -1);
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

}  // namespace korvane::viewer
