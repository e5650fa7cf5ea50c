#include "tools/scene-viewer/label_scene.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "effects/sprite.h"
#include "effects/text3d.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "scene/terrain.h"
#include "tools/scene-viewer/figure_scene.h"

namespace korvane::viewer {

using namespace engine;

namespace {

const char kLabelSet[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

vcl::TBitmap* gCheckIcons[2] = {nullptr, nullptr};  // white, black king
bool gBlackGivesCheck = false;

// A one-character label lying on the board, as the environment builder makes it.
void Label(TEngine& engine, char ch, const D3DXVECTOR3& at, float yaw) {
  const int32_t i = engine.CreateText3D(std::string(1, ch), at, 0.06f, 0.06f, 0, 0, true,
                                        kLabelSet, false, 5, 255);
  if (i >= 0) engine.Texts3D[std::size_t(i)]->SetRotation(D3DXVECTOR3(float(M_PI) / 2, yaw, 0));
}

// "Check" as the game shows it: 28 points, centred on the viewport's middle at height 30,
// the king of the side in check left of the text. Duration -1 keeps it (the first one, for
// pictures); 0 fades it from the start, as in play.
void Check(TEngine& engine, bool blackGives, int32_t duration) {
  D3DVIEWPORT9 viewport{};
  engine.GetViewport(viewport);
  for (TD3DSprite* sprite : engine.Sprites)  // the previous message at this height retires
    if (sprite && sprite->Position.y == 30) sprite->Dead = true;
  TTextPicture picture{gCheckIcons[blackGives ? 0 : 1], 5};
  engine.CreateScreenText("Times New Roman", "Check", 28, blackGives ? 0x000000 : 0xFFFFFF,
                          float(viewport.Width) / 2, 30, 2, duration, 1, 255, -50,
                          picture.Graphic ? &picture : nullptr,
                          blackGives ? 0xFFFFFF : 0x303030, true);
}

}  // namespace

void BuildLabels(TEngine& engine) {
  const int32_t index = BuildBoardTerrain(engine);
  if (index < 0) return;
  TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  // The game's ambient light at full brightness (level 100): the labels lie face up with their
  // normals turned down, so the lamp above leaves them to the ambient light.
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF646464);
  const TFloatRect cell = board.GetCellRect(TPos{1, 1});
  const float w = std::fabs(cell.Right - cell.Left), d = std::fabs(cell.Bottom - cell.Top);
  const D3DXVECTOR3 o = board.Origin;
  const TBoundingBox box = board.WorldBox;
  const float turn = float(M_PI);
  for (int k = 0; k < 8; ++k) {
    const float x = o.x + w / 2 + w * float(k);
    Label(engine, char('A' + k), D3DXVECTOR3(x, o.y + 0.005f, o.z - 0.17f), 0);
    Label(engine, char('A' + k), D3DXVECTOR3(x, o.y + 0.005f, box.MaxZ + 0.17f), turn);
    const float z = o.z + d / 2 + d * float(k);
    Label(engine, char('1' + k), D3DXVECTOR3(o.x - 0.08f, o.y + 0.005f, z), 0);
    Label(engine, char('1' + k), D3DXVECTOR3(box.MaxX + 0.08f, o.y + 0.005f, z), turn);
  }

  for (int k = 0; k < 2; ++k) {
    delete gCheckIcons[k];
    gCheckIcons[k] = nullptr;
    if (!LoadPictureBitmap(gCheckIcons[k], k == 0 ? "schachw.bmp" : "schachs.bmp", true,
                           vcl::TColor(0xFF0000)))
      std::fprintf(stderr, "scene-viewer: the check icon %s found nowhere\n",
                   k == 0 ? "schachw.bmp" : "schachs.bmp");
  }
  Check(engine, false, -1);

  const std::string font = settings::ProgramDir() + "/Test/texfont.bmp";
  if (engine.CreateTextureFont(font, "Texture font: 16 x 16 cells, wrapped at the viewport's width",
                               D3DVECTOR{20, 540, 0}, 0, 0, 0) < 0)
    std::fprintf(stderr, "scene-viewer: the font picture %s cannot be loaded\n", font.c_str());
}

void ShowCheck(TEngine& engine) {
  gBlackGivesCheck = !gBlackGivesCheck;
  Check(engine, gBlackGivesCheck, 0);
}

}  // namespace korvane::viewer
