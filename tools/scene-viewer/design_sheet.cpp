#include "tools/scene-viewer/design_sheet.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/piece_sets.h"
#include "platform/settings/paths.h"
#include "scene/light.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::viewer {

using namespace korvane::engine;

namespace {

// What the sheet shows of a design: its squares, base model, base texture and base cube map.
struct DesignLook {
  const char* white;
  const char* black;
  const char* base;
  const char* baseTexture;
  const char* baseCube;
};
const DesignLook kDesigns[10] = {
    {"white1.jpg", "black1.jpg", "brett1.x", "tex1.jpg", ""},
    {"white2.jpg", "black2.jpg", "brett8.x", "test1.jpg", ""},
    {"white3a.jpg", "black3a.jpg", "brett6.x", "", "metal1.dds"},
    {"white4.jpg", "black4.jpg", "brett4.x", "", ""},
    {"white11.jpg", "black11.jpg", "brett5.x", "board4.jpg", ""},
    {"white9.jpg", "black9.jpg", "brett7.x", "border8.jpg", ""},
    {"white6.jpg", "black6.jpg", "brett3.x", "rahmen2.jpg", ""},
    {"white5.jpg", "black5.jpg", "brett2.x", "bucket.jpg", ""},
    {"white7.jpg", "black7.jpg", "brett7.x", "", ""},
    {"white8.jpg", "black8.jpg", "brett3.x", "rahmen6.jpg", ""},
};

// The board as the environments build it: 11 heightmap cells of 2.7 at the board scale, the base
// at its own scale (the ratio of the two is the same in every environment).
constexpr float kBoardScale = 0.2f, kBaseScale = 0.052f;
constexpr float kBoardSide = 11 * 2.7f * kBoardScale;

// A few pieces on each board: column, row (row 0 is rank 8), kind, White.
struct Placed {
  int x, y;
  uint8_t kind;
  bool white;
};
const Placed kPieces[] = {
    {4, 7, game3d::KindKing, true},    {3, 7, game3d::KindQueen, true},  {6, 5, game3d::KindKnight, true},
    {2, 7, game3d::KindBishop, true},  {4, 4, game3d::KindPawn, true},   {0, 7, game3d::KindRook, true},
    {4, 0, game3d::KindKing, false},   {3, 0, game3d::KindQueen, false}, {5, 2, game3d::KindKnight, false},
    {5, 0, game3d::KindBishop, false}, {4, 3, game3d::KindPawn, false},  {7, 0, game3d::KindRook, false},
};

// Set 2 at its scales; set 0 where set 2's models are not there.
std::string PieceModel(uint8_t kind, float& scale) {
  const float set2[6] = {0.0022f, 0.0021f, 0.0021f, 0.0021f, 0.002f, 0.002f};
  const float set0[6] = {0.002f, 0.002f, 0.002f, 0.0018f, 0.0018f, 0.0018f};
  const std::string name = game3d::ModelFileName(2, kind);
  if (std::filesystem::exists(std::filesystem::path(settings::ProgramDir()) / "Data" / name)) {
    scale = set2[kind];
    return name;
  }
  scale = set0[kind];
  return game3d::ModelFileName(0, kind);
}

void BuildDesign(TEngine& engine, int design, const D3DXVECTOR3& centre) {
  const DesignLook& look = kDesigns[design];
  const float cell = 2.7f * kBoardScale;
  const D3DXVECTOR3 origin(centre.x - kBoardSide / 2, centre.y, centre.z - kBoardSide / 2);
  const int32_t index =
      engine.CreateTerrain("h2.jpg", "", origin, 0, cell, cell, 8, 8, 1, 1, true, false, 3);
  if (index < 0) {
    std::fprintf(stderr, "scene-viewer: the board heightmap h2.jpg found nowhere\n");
    return;
  }
  TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  // Plain white square materials, but the metal design's own: white and a dark grey.
  D3DMATERIAL9 white{}, black{};
  white.Diffuse = white.Ambient = black.Diffuse = black.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
  if (design == 2) black.Diffuse = black.Ambient = D3DCOLORVALUE{0.2f, 0.2f, 0.2f, 1};
  white.Specular = black.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  white.Power = black.Power = 5;
  const int32_t lightMaterial = engine.CreateMaterial("W" + std::to_string(design), white);
  const int32_t darkMaterial = engine.CreateMaterial("B" + std::to_string(design), black);
  const int32_t lightTexture = engine.LoadTexture(look.white, false, 0);
  const int32_t darkTexture = engine.LoadTexture(look.black, false, 0);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      const bool dark = (x + y) % 2 == 1;
      board.SetCellInfo(TPos{x, y}, dark ? darkMaterial : lightMaterial, dark ? darkTexture : lightTexture, -1, -1,
                        -1, -1, int8_t(dark ? 0 : 1));
    }

  // The base under the board, its top just below the squares.
  const int32_t base = engine.CreateObject(look.base, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
                                           D3DXVECTOR3(kBaseScale, kBaseScale, kBaseScale), 5, 0, 0, -1);
  if (base >= 0) {
    TD3DObject& object = *engine.Objects[std::size_t(base)];
    D3DXVECTOR3 size;
    object.GetSize(size);
    object.SetPosition(D3DXVECTOR3(centre.x, centre.y - size.y - 0.01f, centre.z));
    object.CastShadow = false;
    if (look.baseTexture[0]) object.SetTexture(std::string(look.baseTexture));
    if (look.baseCube[0]) object.SetEnvTexture(engine.LoadCubicEnv(look.baseCube, false));
  }

  for (const Placed& p : kPieces) {
    float scale = 0;
    const std::string model = PieceModel(p.kind, scale);
    const D3DXVECTOR3 at = board.GetCellPoint(TPos{p.x, p.y}, 1);
    const int32_t i = engine.CreateObject(model, at, D3DXVECTOR3(0, p.white ? float(M_PI) : 0, 0),
                                          D3DXVECTOR3(scale, scale, scale), p.white ? 0 : 1, 0, 3, 0.5f);
    if (i >= 0) engine.Objects[std::size_t(i)]->SetTexture(std::string(p.white ? "weissm.jpg" : "marbp4.jpg"));
  }
}

}  // namespace

void BuildDesignSheet(TEngine& engine) {
  engine.BackgroundColor = 0xFF303038;
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF606060);
  // Rows of four, three and three boards, from the back.
  const float stepX = 7.2f, stepZ = 7.4f;
  const int rowStart[4] = {0, 4, 7, 10};
  for (int row = 0; row < 3; ++row)
    for (int design = rowStart[row]; design < rowStart[row + 1]; ++design) {
      const int count = rowStart[row + 1] - rowStart[row];
      const float x = (float(design - rowStart[row]) - float(count - 1) / 2) * stepX;
      BuildDesign(engine, design, D3DXVECTOR3(x, 0, float(1 - row) * stepZ));
    }
  const D3DXVECTOR3 centre(0, 0, -0.8f);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  // A wider view than the game's, so all ten boards fit.
  engine.SetProjection(engine.NearPlane, 300, 0.62f);
  engine.SetCameraEye(D3DXVECTOR3(0, 36, -17));
  engine.CameraOrbitCommand(0);
  const int32_t light = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(light)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 200;
  lamp.SetPosition(D3DXVECTOR3(-8, 24, -14));
  lamp.Apply();
}

}  // namespace korvane::viewer
