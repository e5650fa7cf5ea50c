/*
 * Lays the wooden board with its lamp and fills game3d::Figures with the pieces of two scenes.
 * Both builders call BuildBoardTerrain first, keep its index in game3d::BoardTerrain and stop
 * there if it is negative. Otherwise they end by hooking FiguresFrame to engine.OnFrame, which
 * steps the physics and updates the figures. FiguresKey then acts on the same list, finding the
 * goblin through gGoblinFigure.
 */
#include "tools/scene-viewer/figure_scene.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/piece_sets.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "scene/light.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::viewer {

using namespace korvane::engine;
using game3d::TFigur;

namespace {
constexpr float BoardTerrainScale = 0.2f;
// The goblin's index in the figure list, as FigureAt takes it, not its index among the engine's
// MD2 objects.
int32_t gGoblinFigure = -1;
// Raised before use, so the first K knocks column 1, the seventh column 7 and the eighth column 0.
int gKnocked = 0;

// Finds the piece by its HomeSquare, not by where it stands now; a figure without a body is passed
// over.
void Knock(int column) {
  // The back rank of White stands on row 7; push the piece off the right edge.
  for (auto& f : game3d::Figures)
    if (f->HomeSquare == TPos{column, 7} && f->Body) {
      // ODE does not step a disabled body, and setting a velocity does not wake it.
      dBodyEnable(f->Body);
      dBodySetLinearVel(f->Body, 3.5, 1.0, 0);
      // A negative spin about z carries the top of the piece towards +x, so it tips the way it is
      // pushed.
      dBodySetAngularVel(f->Body, 0, 0, -6);
    }
}

void FiguresFrame(TEngine*) {
  // The world steps first, so that a figure reading its body in Update gets this frame's pose.
  game3d::UpdateODEWorld();
  for (auto& f : game3d::Figures) f->Update();
}
}  // namespace

// The same names serve both colours, which callers tell apart by texture. X is not checked and
// must be 0 to 7 on rows 0 and 7.
const char* StartModel(int x, int y) {
  static const char* backRank[8] = {"turm0.x",   "springer0.x", "laeufer0.x",  "dame0.x",
                                    "koenig0.x", "laeufer0.x",  "springer0.x", "turm0.x"};
  if (y == 1 || y == 6) return "bauer0.x";
  if (y == 0 || y == 7) return backRank[x];
  return nullptr;
}

int32_t BuildBoardTerrain(TEngine& engine) {
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
  // 11 * 2.7 * 0.2 = 5.94, so the corner at -2.97 in x and z centres the board on the origin.
  const float side = 11 * 2.7f * BoardTerrainScale;  // h2.jpg is 11 pixels wide
  const int32_t index = engine.CreateTerrain("h2.jpg", "", D3DXVECTOR3(-side / 2, 0, -side / 2), 0,
                                             2.7f * BoardTerrainScale, 2.7f * BoardTerrainScale,
                                             8, 8, 1, 1, true, false, 3);
  if (index < 0) {
    std::fprintf(stderr, "scene-viewer: the board heightmap h2.jpg found nowhere\n");
    return -1;
  }
  TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  D3DMATERIAL9 white{}, black{};
  white.Diffuse = white.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
  // Same values as the white material: the dark squares get their look from black1.jpg.
  black.Diffuse = black.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
  white.Specular = black.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  white.Power = black.Power = 10;
  const int32_t lightMaterial = engine.CreateMaterial("W0", white);
  const int32_t darkMaterial = engine.CreateMaterial("B0", black);
  const int32_t lightTexture = engine.LoadTexture("white1.jpg", false, 0);
  const int32_t darkTexture = engine.LoadTexture("black1.jpg", false, 0);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      // Row 0 is rank 8: a8 gives 0 + 0, even and light; a1 gives 0 + 7, odd and dark.
      const bool dark = (x + y) % 2 == 1;
      board.SetCellInfo(TPos{x, y}, dark ? darkMaterial : lightMaterial,
                        dark ? darkTexture : lightTexture, -1, -1, -1, -1, int8_t(dark ? 0 : 1));
    }
  engine.SetCameraEye(D3DXVECTOR3(0, 14, -17));
  engine.CameraOrbitCommand(0);
  // Must stay the last light made here: main.cpp takes the end of engine.Lights as the lamp its
  // keys move.
  const int32_t light = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(light)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 50;
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});  // the scene's own ambient only, so the lamp shades
  lamp.SetPosition(D3DXVECTOR3(-1.5f, 4, -2));
  lamp.Apply();
  // The same lamp for the pieces lit per pixel: the lighting effects read the engine's light list.
  TLightSource source{};
  source.Position = D3DXVECTOR3(-1.5f, 4, -2);
  source.Diffuse = source.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  source.Ambient = D3DCOLORVALUE{0, 0, 0, 1};
  source.Radius = source.BaseRadius = 12;
  source.Type = 1;
  source.On = 1;
  // Replaces the whole list, so the lamp is entry 0, the one main.cpp moves along with it.
  engine.LightSources = {source};
  return index;
}

void BuildFigures(TEngine& engine) {
  game3d::BoardTerrain = BuildBoardTerrain(engine);
  if (game3d::BoardTerrain < 0) return;
  const float s = BoardPieceScale;
  for (int y : {0, 1, 6, 7})
    for (int x = 0; x < 8; ++x) {
      const bool white = y >= 6;
      const bool goblin = x == 4 && y == 6;  // the goblin takes the place of White's e-pawn
      game3d::Figures.emplace_back();
      // The list already ends in a null entry while the TFigur constructor runs.
      game3d::Figures.back() = std::make_unique<TFigur>(TPos{x, y}, goblin ? game3d::KindPawn : 0);
      TFigur& f = *game3d::Figures.back();
      f.SetColor(white ? 1 : -1);
      const D3DXVECTOR3 yaw(0, white ? 0.0f : float(M_PI), 0);
      if (goblin) {
        // Made at scale 1 without rotation; both are set through the figure below.
        const int32_t i = engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DXVECTOR3(0, 0, 0),
                                                 D3DXVECTOR3(0, 0, 0), 1.0f, 0);
        f.SetModel(1, 5, i);
        f.SetScale(D3DXVECTOR3(0.012f, 0.012f, 0.012f));  // as the piece sets scale their figures
        gGoblinFigure = f.Index;
      } else {
        const int32_t i = engine.CreateObject(StartModel(x, y), D3DXVECTOR3(0, 0, 0), yaw,
                                              D3DXVECTOR3(s, s, s), white ? 0 : 1, 0, 3, 0.5f);
        // A model that fails to load leaves its figure in the list, only without a texture.
        if (i >= 0)
          engine.Objects[std::size_t(i)]->SetTexture(std::string(white ? "white1.jpg" : "black1.jpg"));
        f.SetModel(0, 0, i);
      }
      // The goblin model faces +x, so it needs a quarter turn to look up the board; the other
      // pieces use their colour's yaw.
      f.SetRotation(goblin ? D3DXVECTOR3(0, -float(M_PI) / 2, 0) : yaw);
      f.Reset();
      f.SetMoveSpeed(0.6f);
    }
  game3d::PhysicsOn = 1;
  // Comes after all 32 figures are in the list and before Knock, which needs a body to push.
  game3d::CreatePhysics();
  // The goblin walks forward two squares; a rook is knocked off the board.
  if (TFigur* goblin = game3d::FigureAt(gGoblinFigure)) goblin->MoveToSquare(TPos{4, 4}, true, -1);
  Knock(7);
  engine.OnFrame = FiguresFrame;
}

// The sets and the piece size are in place before any figure or model is made. Each figure then
// gets the set of its own colour.
void BuildPieceSets(TEngine& engine, int white, int black) {
  game3d::BoardTerrain = BuildBoardTerrain(engine);
  if (game3d::BoardTerrain < 0) return;
  game3d::WhitePieceSet = uint8_t(white);
  game3d::BlackPieceSet = uint8_t(black);
  game3d::PieceSize = 1.4f;
  game3d::AddStartFigures();
  for (auto& f : game3d::Figures)
    game3d::CreateFigures(f->Index, f->GetColor() == 1 ? game3d::WhitePieceSet : game3d::BlackPieceSet,
                          f->GetKind(), f->GetColor());
  // Until the board designs dress them, .x pieces take the board's two woods under a white
  // material (the object's own grey one leaves the lit pieces dark).
  D3DMATERIAL9 bright{};
  bright.Diffuse = bright.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
  bright.Specular = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
  bright.Power = 20;
  // A negative ObjectIndex means the figure has no entry in engine.Objects to dress.
  for (auto& f : game3d::Figures)
    if (f->ObjectIndex >= 0) {
      TD3DObject& piece = *engine.Objects[std::size_t(f->ObjectIndex)];
      piece.SetTexture(std::string(f->GetColor() == 1 ? "white1.jpg" : "black1.jpg"));
      piece.SetMaterial(bright);
      piece.UseOwnMaterial = true;
    }
  gGoblinFigure = -1;
  engine.OnFrame = FiguresFrame;
}

void FiguresKey(TEngine&, unsigned key) {
  if (game3d::Figures.empty()) return;
  if (key == 'N') {
    // Each colour steps on its own, so sets 2 and 5 become 3 and 6; the modulo brings the last set
    // back to 0.
    game3d::SwitchPieceSet(uint8_t((game3d::WhitePieceSet + 1) % game3d::PieceSetCount), 1, false);
    game3d::SwitchPieceSet(uint8_t((game3d::BlackPieceSet + 1) % game3d::PieceSetCount), -1, false);
  }
  if (key == 'W') {
    // A press while the goblin is still walking is dropped.
    if (TFigur* goblin = game3d::FigureAt(gGoblinFigure); goblin && !goblin->IsMoving()) {
      TPos to = goblin->GetSquare();
      // From row 4 the presses lead to rows 3, 2 and 1, then back to 6, so it never enters Black's
      // back rank.
      to.Y = to.Y > 1 ? to.Y - 1 : 6;
      goblin->MoveToSquare(to, true, -1);
    }
  }
  if (key == 'K') Knock(++gKnocked % 8);
}

}  // namespace korvane::viewer
