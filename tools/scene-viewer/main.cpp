// scene-viewer: a form whose panel shows a scene through the 3D engine, with the orbit camera
// on the engine's keys (arrows, A / Y, Page Up / Down), the mouse (right button held: look; with
// the left one too: up and down) and the wheel; the frame rate in the title. The eye stays above
// the ground, so that the floor never vanishes under the scene. `--help` prints the options.
// `--shot FILE.png [--frames N] [--scene NAME]` renders N frames (default 60) of the named scene
// at 800 x 600, saves the last one and exits. Scene "texture" shows the picture named by
// `--texture NAME` (default white1.jpg; naming one picks the scene) on a square on the ground:
// a name in the program's Textures/ or Test/ folder, or a file.
// A left click plays a move sound, the M key the first MIDI piece (silent without a sound card).
// Scene "boxes": a floor, three boxes and a point light with stencil shadows; S switches the
// shadows, J / L, I / K and U / O move the light along x, z and y.
// Scene "effects": boxes on a floor lit per pixel by the three lighting effects (left to right:
// per-pixel, normal-mapped, parallax), the floor per pixel too; E switches the effects off and on
// (fixed function), J L I K U O move the light.
// Scene "pieces": the six pieces of set 0 on the board base of design 1, lit, with stencil
// shadows; D drops another pawn with a body onto the board (S and J L I K U O as for "boxes").
// Scene "lit-pieces": the pieces scene with the board and every piece lit per pixel; E switches
// the effect off and on.
// Scene "board": the board terrain of 8 x 8 squares in the classic design with the set-0 pieces
// on their squares; a left click prints what lies under the mouse, nearest first, and marks and
// highlights the square clicked; P picks at the middle of the view, M marks e4 (steadily).
// Scene "figures": the board scene's pieces and the goblin as the game's pieces with physics on:
// the goblin walks from e2 to e4 and a rook is knocked off the board; W walks the goblin on, K
// knocks the next piece of White's back rank over.
// Scene "pieceset": the 32 pieces made as the game makes them, `--sets W,B` the piece sets of
// White and Black (0 to 11); N switches both to the next set.
// Scene "materials": a white and a black queen in each of the sixteen piece materials (R switches
// the reflections); "strips": the 2D board's piece strips.
// Scene "goblin": the animated goblin on a square of a lit floor with stencil shadows; W starts
// its walk loop, F its club blow, X its death (S and J L I K U O as for "boxes").
// Scene "mirror": the pieces scene under the sky box and dome of the second environment, with the
// mirror laid over the board's top (the complete frame: sky, board, pieces, shadows, mirror).
// Scene "skinned": two skinned .x tubes bending (made in a temporary folder); "cal3d": three
// Cal3D posts swinging; "water": a water with boxes above and below it, reflected and refracted.
// Scene "images": billboard images in every blend mode, an animated atlas, a turning sign and a
// flying spark.
// Scene "labels": the board with its 32 coordinate labels, the "Check" message with its king and
// a texture-font text; C shows "Check" again as a move would (the sides taking turns).
// Scene "fields": grass, trees and plants standing on a small hilly terrain, swaying; B switches
// a tiled sky picture behind them on and off ("background": the same with it on).
// Scene "particles": a row of particle systems (snow, rain, flies, fires, smokes, fog, a beam)
// over lit ground fog; "particles2": the sparkles, clouds, fireball, water, fireworks and canons.
// Scenes "env0" ... "env9": the game's whole scene of that environment as the 3D start builds
// it, with the default host: `--design D` (0 to 9), `--material M` (0 to 15), `--sets W,B`,
// `--mirror` (the mirrored board), `--shadows`, `--camera low` (a low side view) or `wide` (the
// whole surroundings); `--counts` prints after the last frame the filled entries of each kind's
// list ("counts 0=N 1=N ..."); `--black-to-move` builds it with Black to move (the turn fires
// of environments 6 and 7 at Black's end). Every frame runs the environment's ambient animation
// (fires, lights, the rocking table, the haunted hall's spider and sounds); `--spider` wakes the
// haunted hall's spider at the first frame and looks at it.
// Scene "fight": the plain board with one mover (`--mover SQUARE`, default e2) and its victim
// (`--victim SQUARE`: the opposing piece there, else an opposing pawn put there; without it
// nothing moves), the move shown as the game shows it (a walk, a hop or a fight); the clock runs a 30th of a
// second a frame and `--shot` is taken at frame N even in the middle of the fight.
// Scene "held": the plain board in teaching mode with White's knight of g1 taken up by a click
// (its target squares marked); `--sets W,B` as for the environments (default 2,2).
// `--keys LETTERS` presses those keys once before the first frame (for shots).
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "engine/physics.h"
#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"
#include "scene/env_mirror.h"
#include "scene/light.h"
#include "scene/sky.h"
#include "scene/md2_object.h"
#include "scene/simple_obj.h"
#include "scene/terrain.h"
#include "scene/xobject.h"
#include "game3d/scene_state.h"
#include "tools/scene-viewer/army_scenes.h"
#include "tools/scene-viewer/fight_scene.h"
#include "tools/scene-viewer/held_scene.h"
#include "tools/scene-viewer/contact_sheets.h"
#include "tools/scene-viewer/effect_scenes.h"
#include "tools/scene-viewer/env_scenes.h"
#include "tools/scene-viewer/field_scenes.h"
#include "tools/scene-viewer/design_sheet.h"
#include "tools/scene-viewer/figure_scene.h"
#include "tools/scene-viewer/label_scene.h"
#include "tools/scene-viewer/material_sheet.h"
#include "tools/cli/command_line.h"
#include "tools/cli/shot.h"
#include "tools/scene-viewer/model_scenes.h"
#include "tools/scene-viewer/particle_scene.h"

using namespace korvane;
using namespace korvane::d3d9;
using namespace korvane::engine;

namespace {

// The scenes the viewer can build; each later part of the engine adds its own.
struct SceneEntry {
  const char* name;
  void (*build)(TEngine& engine);
};

void BuildEmpty(TEngine& engine) {
  engine.BackgroundColor = 0xFF203048;
  const D3DXVECTOR3 centre(0, 0, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 4, -8));
  engine.CameraOrbitCommand(0);
}

// The texture scene's picture: the name asked for, and the file it was found as.
constexpr const char* kDefaultTexture = "white1.jpg";
std::string gTextureName;
std::string gTextureFile;
int32_t gTexture = -1;
bool gSceneFailed = false;  // the scene could not show what was asked for

// Where a picture named on the command line is: the program's Textures/ (as the engine looks),
// its Test/ folder, the name as given, or the name below the program's folder ("Test/grid.dds").
// "" when it is nowhere.
std::string FindPicture(const std::string& name) {
  const std::string& program = settings::ProgramDir();
  for (const std::string& found :
       {settings::FindFileNoCase(program, "Textures/" + name),
        settings::FindFileNoCase(program, "Test/" + name), std::string(name),
        settings::FindFileNoCase(program, name)})
    if (!found.empty() && ::access(found.c_str(), F_OK) == 0) return found;
  return {};
}

// A 4 x 4 square on the ground with the texture, until the engine has render objects.
void DrawTexturedSquare(IDirect3DDevice9* device) {
  struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
  };
  const Vertex square[4] = {{-2, 0, 2, 0xFFFFFFFF, 0, 0},
                            {2, 0, 2, 0xFFFFFFFF, 1, 0},
                            {-2, 0, -2, 0xFFFFFFFF, 0, 1},
                            {2, 0, -2, 0xFFFFFFFF, 1, 1}};
  D3DXMATRIX world;
  D3DXMatrixIdentity(&world);
  device->SetTransform(D3DTS_WORLD, &world);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  TheEngine->SetTexture(0, gTexture);
  device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(Vertex));
  device->SetTexture(0, nullptr);
}

void BuildTexture(TEngine& engine) {
  BuildEmpty(engine);
  gTexture = engine.LoadTexture(gTextureFile, false, 0);
  if (gTexture < 0) {
    std::fprintf(stderr, "scene-viewer: the picture %s cannot be loaded\n",
                 cli::PrintableName(gTextureFile).c_str());
    gSceneFailed = true;
  }
  engine.OnCustomRender = &DrawTexturedSquare;
}

int32_t gLight = -1;

void BuildBoxes(TEngine& engine) {
  BuildEmpty(engine);
  engine.SetCameraEye(D3DXVECTOR3(0, 7, -10));
  engine.CameraOrbitCommand(0);
  const int32_t floor = engine.CreateBox(D3DXVECTOR3(0, -0.25f, 0), D3DXVECTOR3(0, 0, 0),
                                         D3DXVECTOR3(12, 0.5f, 12), int32_t(0xFFB0B0A0), true);
  engine.Boxes[std::size_t(floor)]->CastShadow = false;
  engine.CreateBox(D3DXVECTOR3(-2, 1, 0), D3DXVECTOR3(0, 0.5f, 0), D3DXVECTOR3(1, 2, 1),
                   int32_t(0xFFC04040), true);
  engine.CreateBox(D3DXVECTOR3(1.5f, 0.75f, 1), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1.5f, 1.5f, 1.5f),
                   int32_t(0xFF40A040), true);
  engine.CreateBox(D3DXVECTOR3(0.5f, 2.5f, -2), D3DXVECTOR3(0.3f, 0.2f, 0), D3DXVECTOR3(1, 1, 1),
                   int32_t(0xFF4060C0), true);
  gLight = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(gLight)];
  lamp.Light.Attenuation0 = 1;
  lamp.SetPosition(D3DXVECTOR3(2, 7, -1));
  lamp.Apply();
  engine.ShadowsOn = true;
}

// The effect scenes: each box or object with its effect kind and technique.
struct EffectBox {
  int32_t box;
  uint8_t kind;
  const char* technique;
  bool object = false;  // an index into Objects, else into Boxes
};
std::vector<EffectBox> gEffectBoxes;

void SetEffects(TEngine& engine, bool on) {
  for (const EffectBox& b : gEffectBoxes) {
    TRenderobject* target = b.object ? static_cast<TRenderobject*>(engine.Objects[std::size_t(b.box)])
                                     : engine.Boxes[std::size_t(b.box)];
    target->ClearEffects();
    if (on && !target->AddEffect(b.kind, b.technique))
      std::fprintf(stderr, "scene-viewer: effect %s not available\n", b.technique);
  }
}

// The effects' light: the lamp's place, white, fading out over Radius.
void SetEffectLight(TEngine& engine, const D3DVECTOR& position, float radius) {
  TLightSource source{};
  source.Position = position;
  source.Diffuse = source.Specular = D3DCOLORVALUE{1, 1, 1, 1};
  source.Ambient = D3DCOLORVALUE{0, 0, 0, 1};
  source.Radius = source.BaseRadius = radius;
  source.Type = 1;
  source.On = 1;
  engine.LightSources = {source};
}

void BuildEffects(TEngine& engine) {
  BuildEmpty(engine);
  engine.SetCameraEye(D3DXVECTOR3(2, 11, -24));
  engine.CameraOrbitCommand(0);
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF282828);
  auto add = [&](D3DXVECTOR3 p, D3DXVECTOR3 r, D3DXVECTOR3 size, D3DCOLOR c, uint8_t kind, const char* technique) {
    gEffectBoxes.push_back({engine.CreateBox(p, r, size, int32_t(c), true), kind, technique});
  };
  add(D3DXVECTOR3(0, -0.25f, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(12, 0.5f, 8), 0xFFB0B0A0, 2,
      "PerPixelPointLighting");
  add(D3DXVECTOR3(-3, 1, 0), D3DXVECTOR3(0, 0.6f, 0), D3DXVECTOR3(1.6f, 2, 1.6f), 0xFFC04040, 2,
      "PerPixelPointLighting");
  add(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0.6f, 0), D3DXVECTOR3(1.6f, 2, 1.6f), 0xFF40A040, 3,
      "NormalMappingPointLighting");
  add(D3DXVECTOR3(3, 1, 0), D3DXVECTOR3(0, 0.6f, 0), D3DXVECTOR3(1.6f, 2, 1.6f), 0xFF4060C0, 4,
      "ParallaxNormalMappingPointLighting");
  gLight = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(gLight)];
  lamp.Light.Attenuation0 = 1;
  lamp.SetPosition(D3DXVECTOR3(1, 3.5f, -2.5f));
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  lamp.Apply();
  // The effects read the engine's light sources: the lamp, with a radius that fades it.
  SetEffectLight(engine, lamp.StagedPosition, 14);
  SetEffects(engine, true);
}

// The pieces scene: models loaded as the game loads them (mesh options 3, shadow ratio 0.5).
constexpr float kPieceScale = 0.002f, kBoardScale = 0.04f, kBoardTop = 6 * kBoardScale;
int32_t gBoard = -1;

int32_t AddPiece(TEngine& engine, const char* model, float x, float z, bool white) {
  const float s = kPieceScale;
  const int32_t i = engine.CreateObject(model, D3DXVECTOR3(x, kBoardTop, z), D3DXVECTOR3(0, 0, 0),
                                        D3DXVECTOR3(s, s, s), 1, 0, 3, 0.5f);
  if (i < 0) return i;
  TD3DObject& piece = *engine.Objects[std::size_t(i)];
  piece.SetTexture(std::string(white ? "white1.jpg" : "black1.jpg"));
  return i;
}

// Contacts of the falling pieces with the board.
void PiecesCollide(void*, dGeomID a, dGeomID b) {
  dBodyID ba = dGeomGetBody(a), bb = dGeomGetBody(b);
  if (!ba && !bb) return;
  dContact contacts[16];
  const int n = dCollide(a, b, 16, &contacts[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    contacts[i].surface.mode = dContactBounce;
    contacts[i].surface.mu = 2;
    contacts[i].surface.bounce = 0.3;
    contacts[i].surface.bounce_vel = 0.1;
    dJointAttach(dJointCreateContact(TheEngine->PhysicsWorld, ContactGroup, &contacts[i]), ba, bb);
  }
}

void StepPieces(TEngine* engine) {
  if (!engine->PhysicsWorld) return;
  dSpaceCollide(engine->PhysicsSpace, nullptr, &PiecesCollide);
  dWorldQuickStep(engine->PhysicsWorld, PhysicsStepSize);
  dJointGroupEmpty(ContactGroup);
}

void DropPiece(TEngine& engine) {
  if (!engine.PhysicsWorld) {
    engine.InitPhysics();
    engine.Objects[std::size_t(gBoard)]->CreateGeom(GeomPlane, false);
    engine.OnFrame = &StepPieces;
  }
  static int dropped = 0;
  const int32_t i = AddPiece(engine, "bauer0.x", -0.6f + 0.3f * float(dropped % 5), -0.9f,
                             dropped % 2 == 0);
  ++dropped;
  if (i < 0) return;
  TD3DObject& pawn = *engine.Objects[std::size_t(i)];
  pawn.SetPosition(D3DXVECTOR3(pawn.Position.x, 2.0f, pawn.Position.z));
  pawn.SetRotation(D3DXVECTOR3(0.6f, 0, 0.4f));
  pawn.CreateGeom(GeomTrimesh, true);
  pawn.Physics = true;
}

void BuildPieces(TEngine& engine) {
  BuildEmpty(engine);
  engine.SetCameraEye(D3DXVECTOR3(0, 8, -12));
  engine.CameraOrbitCommand(0);
  engine.Device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
  gBoard = engine.CreateObject("brett1.x", D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
                               D3DXVECTOR3(kBoardScale, kBoardScale, kBoardScale), 0, 0, 3, 0.5f);
  if (gBoard < 0) return;
  engine.Objects[std::size_t(gBoard)]->CastShadow = false;
  const char* models[] = {"bauer0.x", "turm0.x", "springer0.x", "laeufer0.x", "dame0.x", "koenig0.x"};
  for (int k = 0; k < 6; ++k) {
    const float x = -1.4f + 0.56f * float(k);
    AddPiece(engine, models[k], x, 0.35f, true);
    AddPiece(engine, models[k], x, -0.35f, false);
  }
  gLight = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(gLight)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 50;
  // No ambient light of the lamp's own: the materials' ambient is their diffuse colour, so a
  // white one would show every piece at full texture brightness whatever the lamp's place.
  lamp.SetAmbient(D3DCOLORVALUE{0, 0, 0, 1});
  lamp.SetPosition(D3DXVECTOR3(-1.5f, 3.5f, -1.5f));
  lamp.Apply();
  engine.ShadowsOn = true;
}

void BuildLitPieces(TEngine& engine) {
  BuildPieces(engine);
  if (gBoard < 0) return;
  SetEffectLight(engine, engine.Lights[std::size_t(gLight)]->StagedPosition, 12);
  gEffectBoxes.push_back({gBoard, 2, "PerPixelPointLighting", true});
  for (std::size_t i = 0; i < engine.Objects.size(); ++i)
    if (engine.Objects[i] && int32_t(i) != gBoard)
      gEffectBoxes.push_back({int32_t(i), 2, "PerPixelPointLighting", true});
  SetEffects(engine, true);
}

// The board scene: the board terrain as the game builds it (8 x 8 cells in count mode, flat,
// group 3) with the squares of the classic design, and the pieces of set 0 on their squares.
int32_t gBoardTerrain = -1;

void BuildBoard(TEngine& engine) {
  BuildEmpty(engine);
  gBoardTerrain = viewer::BuildBoardTerrain(engine);
  if (gBoardTerrain < 0) return;
  TD3DTerrain& board = *engine.Terrains[std::size_t(gBoardTerrain)];
  const float s = viewer::BoardPieceScale;
  for (int x = 0; x < 8; ++x)
    for (int y : {0, 1, 6, 7}) {
      const D3DXVECTOR3 at = board.GetCellPoint(TPos{x, y}, 1);
      const int32_t i = engine.CreateObject(viewer::StartModel(x, y), at,
                                            D3DXVECTOR3(0, y < 2 ? float(M_PI) : 0, 0),
                                            D3DXVECTOR3(s, s, s), 1, 0, 3, 0.5f);
      if (i >= 0)
        engine.Objects[std::size_t(i)]->SetTexture(std::string(y < 2 ? "black1.jpg" : "white1.jpg"));
    }
  gLight = int32_t(engine.Lights.size()) - 1;
}

int gWhiteSet = 0, gBlackSet = 0;

bool gLabels = false;

void BuildLabelScene(TEngine& engine) {
  BuildEmpty(engine);
  viewer::BuildLabels(engine);
  gLight = int32_t(engine.Lights.size()) - 1;
  gLabels = true;
}

void BuildMaterialSheet(TEngine& engine) {
  BuildEmpty(engine);
  viewer::BuildMaterials(engine);
  gLight = int32_t(engine.Lights.size()) - 1;
}

void BuildStripSheet(TEngine& engine) {
  BuildEmpty(engine);
  viewer::BuildStrips(engine);
}

void BuildPieceSets(TEngine& engine) {
  BuildEmpty(engine);
  viewer::BuildPieceSets(engine, gWhiteSet, gBlackSet);
  gBoardTerrain = game3d::BoardTerrain;
  gLight = int32_t(engine.Lights.size()) - 1;
}

void BuildFigures(TEngine& engine) {
  BuildEmpty(engine);
  viewer::BuildFigures(engine);
  gBoardTerrain = game3d::BoardTerrain;
  gLight = int32_t(engine.Lights.size()) - 1;
}

// The goblin scene: a light square on a grey floor, the figure standing on it.
int32_t gGoblin = -1;

void BuildGoblin(TEngine& engine) {
  BuildEmpty(engine);
  const int32_t floor = engine.CreateBox(D3DXVECTOR3(0, -0.25f, 0), D3DXVECTOR3(0, 0, 0),
                                         D3DXVECTOR3(40, 0.5f, 40), int32_t(0xFF707070), true);
  engine.Boxes[std::size_t(floor)]->CastShadow = false;
  const int32_t square = engine.CreateBox(D3DXVECTOR3(0, 0.01f, 0), D3DXVECTOR3(0, 0, 0),
                                          D3DXVECTOR3(2.2f, 0.02f, 2.2f), int32_t(0xFFE0D0B0), true);
  engine.Boxes[std::size_t(square)]->CastShadow = false;
  // Turned to face the camera (the figure faces +x), about 1.7 tall.
  gGoblin = engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg", D3DXVECTOR3(0, 0.02f, 0),
                                   D3DXVECTOR3(0, 1.2f, 0), 0.045f, 0);
  if (gGoblin >= 0) engine.MD2Objects[std::size_t(gGoblin)]->SetAnimation(7, -1, 34, 39, 5.0f);
  const D3DXVECTOR3 centre(0, 0.9f, 0);
  engine.SetCameraMode(1, &centre, -1, KindNone);
  engine.SetCameraEye(D3DXVECTOR3(0, 4.5f, -8.5f));
  engine.CameraOrbitCommand(0);
  gLight = engine.CreateLight("lamp");
  TD3DLight& lamp = *engine.Lights[std::size_t(gLight)];
  lamp.Light.Attenuation0 = 1;
  lamp.Light.Range = 50;
  lamp.SetPosition(D3DXVECTOR3(3, 5, -1.5f));
  lamp.Apply();
  engine.ShadowsOn = true;
}

// W walk loop, F one club blow (then standing), X death (held on the ground).
void GoblinKey(TEngine& engine, unsigned key) {
  if (gGoblin < 0 || !IsValidIndex(engine.MD2Objects, gGoblin)) return;
  TD3DMD2& goblin = *engine.MD2Objects[std::size_t(gGoblin)];
  if (key == 'W') goblin.SetAnimation(7, -1, 10, 15, 8.0f);
  if (key == 'F') goblin.SetAnimation(2, 0, 16, 23, 8.0f);
  if (key == 'X') goblin.SetAnimation(2, 0, 24, 33, 8.0f);
}

// A square's name: column 0 is file a, row 0 rank 8.
std::string SquareName(const TPos& cell) {
  if (cell.X < 0 || cell.X > 7 || cell.Y < 0 || cell.Y > 7) return "-";
  return std::string(1, char('a' + cell.X)) + char('8' - cell.Y);
}

// The pick list of a click on the board scene, printed; the square hit is marked and lit.
void BoardPicked(TArrCollisionInfo& list) {
  for (const TCollisionInfo& hit : list) {
    if (hit.Kind == KindTerrain)
      std::printf("pick: terrain %d square %s at %.3f\n", hit.Index, SquareName(hit.Cell).c_str(),
                  hit.Distance);
    else
      std::printf("pick: kind %d index %d at %.3f\n", hit.Kind, hit.Index, hit.Distance);
  }
  std::fflush(stdout);
  for (const TCollisionInfo& hit : list)
    if (hit.Kind == KindTerrain && IsValidIndex(TheEngine->Terrains, hit.Index)) {
      TD3DTerrain& board = *TheEngine->Terrains[std::size_t(hit.Index)];
      board.ClearMarks();
      board.MarkCell(hit.Cell);
      board.HighlightCell(hit.Cell);
      break;
    }
}

// The sky of the second environment and the board mirror: corners A, B at the board's maximum z,
// C, D at its minimum z, A and D at its minimum x, the far edge a little higher.
void BuildMirror(TEngine& engine) {
  BuildPieces(engine);
  if (engine.CreateSkyBox("skyb2.jpg", "skyb2.jpg", "skyb3.jpg", "skyb2.jpg", "skyb2.jpg",
                          "skyb2.jpg"))
    engine.SkyBox->SetSkyPosition(D3DXVECTOR3(0, -0.1f, 0));
  engine.CreateSkyDome("sky3.jpg");
  if (gBoard < 0) return;
  const TBoundingBox& b = engine.Objects[std::size_t(gBoard)]->WorldBox;
  if (engine.CreateMirror(D3DXVECTOR3(b.MinX, b.MaxY + 0.008f, b.MaxZ),
                          D3DXVECTOR3(b.MaxX, b.MaxY + 0.008f, b.MaxZ),
                          D3DXVECTOR3(b.MaxX, b.MaxY + 0.005f, b.MinZ),
                          D3DXVECTOR3(b.MinX, b.MaxY + 0.005f, b.MinZ), "")) {
    engine.Mirror->SetSrcBlend(D3DBLEND_INVDESTCOLOR);
    engine.Mirror->SetDestBlend(D3DBLEND_DESTALPHA);
  }
}

// Keys of the boxes and effects scenes: S shadows on / off, E effects off / on, J L I K U O
// move the light.
void BoxesKey(TEngine& engine, unsigned key) {
  if (key == 'S') engine.ShadowsOn = !engine.ShadowsOn;
  if (key == 'M' && gBoardTerrain >= 0) engine.Terrains[std::size_t(gBoardTerrain)]->MarkCell(TPos{4, 4});
  if (key == 'P' && gBoardTerrain >= 0) {
    D3DVIEWPORT9 view{};
    engine.GetViewport(view);
    MouseState.X = int32_t(view.Width / 2);
    MouseState.Y = int32_t(view.Height / 2);
    engine.SetupView();
    engine.PickAtMouse();
  }
  if (key == 'D' && gBoard >= 0) DropPiece(engine);
  if (key == 'C' && gLabels) viewer::ShowCheck(engine);
  GoblinKey(engine, key);
  viewer::FieldsKey(engine, key);
  viewer::MaterialsKey(engine, key);
  if (!game3d::Figures.empty()) {
    viewer::FiguresKey(engine, key);
    if (key == 'K') return;  // K knocks a piece here, not the lamp
  }
  if (key == 'E' && !gEffectBoxes.empty()) {
    static bool on = true;
    on = !on;
    SetEffects(engine, on);
  }
  if (gLight < 0) return;
  TD3DLight& lamp = *engine.Lights[std::size_t(gLight)];
  D3DXVECTOR3 p = lamp.StagedPosition;
  const float step = 0.5f;
  switch (key) {
    case 'J': p.x -= step; break;
    case 'L': p.x += step; break;
    case 'I': p.z += step; break;
    case 'K': p.z -= step; break;
    case 'U': p.y += step; break;
    case 'O': p.y -= step; break;
    default: return;
  }
  lamp.SetPosition(p);
  lamp.Apply();
  if (!engine.LightSources.empty()) engine.LightSources[0].Position = p;
}

// The game's scene of an environment; its pieces move every frame.
void BuildEnv(TEngine& engine, uint8_t index) {
  if (!viewer::BuildEnvironment(engine, index)) {
    std::fprintf(stderr, "scene-viewer: the scene of environment %d could not be built\n", int(index));
    gSceneFailed = true;
    return;
  }
  engine.OnFrame = [](TEngine* e) { viewer::EnvironmentFrame(*e); };
}

const SceneEntry kScenes[] = {
    {"empty", &BuildEmpty},
    {"texture", &BuildTexture},
    {"boxes", &BuildBoxes},
    {"effects", &BuildEffects},
    {"pieces", &BuildPieces},
    {"lit-pieces", &BuildLitPieces},
    {"mirror", &BuildMirror},
    {"board", &BuildBoard},
    {"goblin", &BuildGoblin},
    {"figures", &BuildFigures},
    {"pieceset", &BuildPieceSets},
    {"materials", &BuildMaterialSheet},
    {"strips", &BuildStripSheet},
    {"skinned", &viewer::BuildSkinned},
    {"cal3d", &viewer::BuildCal3D},
    {"water", &viewer::BuildWater},
    {"images", &viewer::BuildImages},
    {"fields", &viewer::BuildFields},
    {"background", &viewer::BuildFieldsBackground},
    {"particles", &viewer::BuildParticles},
    {"particles2", &viewer::BuildParticles2},
    {"sets", &viewer::BuildSetsSheet},
    {"designs", &viewer::BuildDesignSheet},
    {"labels", &BuildLabelScene},
    {"army5", [](TEngine& e) { viewer::BuildArmy(e, 5); }},
    {"army6", [](TEngine& e) { viewer::BuildArmy(e, 6); }},
    {"army7", [](TEngine& e) { viewer::BuildArmy(e, 7); }},
    {"army8", [](TEngine& e) { viewer::BuildArmy(e, 8); }},
    {"army9", [](TEngine& e) { viewer::BuildArmy(e, 9); }},
    {"army10", [](TEngine& e) { viewer::BuildArmy(e, 10); }},
    {"creatures", &viewer::BuildCreatures},
    {"env0", [](TEngine& e) { BuildEnv(e, 0); }},
    {"env1", [](TEngine& e) { BuildEnv(e, 1); }},
    {"env2", [](TEngine& e) { BuildEnv(e, 2); }},
    {"env3", [](TEngine& e) { BuildEnv(e, 3); }},
    {"env4", [](TEngine& e) { BuildEnv(e, 4); }},
    {"env5", [](TEngine& e) { BuildEnv(e, 5); }},
    {"env6", [](TEngine& e) { BuildEnv(e, 6); }},
    {"env7", [](TEngine& e) { BuildEnv(e, 7); }},
    {"env8", [](TEngine& e) { BuildEnv(e, 8); }},
    {"env9", [](TEngine& e) { BuildEnv(e, 9); }},
    {"fight", &viewer::BuildFight},
    {"held", &viewer::BuildHeld},
};

const SceneEntry* FindScene(const std::string& name) {
  for (const SceneEntry& s : kScenes)
    if (name == s.name) return &s;
  return nullptr;
}

class ViewerForm : public vcl::TForm {
 public:
  explicit ViewerForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Scene viewer");
    SetBounds(60, 60, 800, 600);
    SetClientWidth(800);
    SetClientHeight(600);
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetAlign(vcl::alClient);
    panel_->OnResize = [](vcl::TObject*) {
      if (TheEngine && TheEngine->Initialized) TheEngine->Resize();
    };
    OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
  }

  vcl::TPanel* Panel() const { return panel_; }

 private:
  vcl::TPanel* panel_ = nullptr;
};

const char kUsage[] =
    "usage: scene-viewer [--scene NAME] [--texture PICTURE] [--shot FILE.png [--frames N]]\n"
    "                    [--keys LETTERS] [--sets W,B] [--design D] [--material M]\n"
    "                    [--mirror] [--shadows] [--camera VIEW] [--counts] [--mover SQUARE]\n"
    "                    [--victim SQUARE] [--black-to-move] [--spider]\n"
    "Shows a scene through the 3D engine in a window (an X display is needed).\n"
    "  --scene NAME       empty (the default), texture, boxes, effects, pieces, lit-pieces,\n"
    "                     board, mirror, goblin, figures, pieceset, materials, strips, sets,\n"
    "                     designs, skinned, cal3d, water, images, fields, background, particles,\n"
    "                     particles2, labels, army5 ... army10, creatures, env0 ... env9, fight,\n"
    "                     held\n"
    "  --texture PICTURE  the picture of the texture scene (default white1.jpg; naming one picks\n"
    "                     that scene): a name in the program's Textures/ or Test/ folder, or a\n"
    "                     file\n"
    "  --shot FILE.png    renders N frames at 800 x 600, saves the last one and exits\n"
    "  --frames N         the frames rendered for a shot (1 to 100000, default 60)\n"
    "  --keys LETTERS     presses these keys once before the first frame\n"
    "  --sets W,B         the piece sets of White and Black in the pieceset and env scenes\n"
    "                     (0 to 11)\n"
    "  --design D         the board design of the env scenes (0 to 9)\n"
    "  --material M       the piece material of the env scenes (0 to 15)\n"
    "  --mirror           the mirrored board in the env scenes\n"
    "  --shadows          shadows in the env scenes\n"
    "  --camera VIEW      the env scenes' view: game (the default), low (low, from the side) or\n"
    "                     wide (from White's side, above, with a wide field of view)\n"
    "  --counts           prints the filled entries of each kind's list after the last frame\n"
    "  --black-to-move    builds the env scenes with Black to move (the turn fires of 6 and 7)\n"
    "  --spider           wakes the haunted hall's spider at the first frame and looks at it\n"
    "                     (env8)\n"
    "  --mover SQUARE     the piece that moves in the fight scene (default e2)\n"
    "  --victim SQUARE    where it goes: the opposing piece there, else an opposing pawn put\n"
    "                     there, is taken (fight; without it the mover does not move)\n"
    "Camera: arrow keys, A / Y, Page Up / Down, the mouse with its right button held, the wheel.\n"
    "Keys: S shadows on / off; J L, I K, U O move the light along x, z, y; E effects off / on;\n"
    "D drops a pawn (pieces); P and a left click pick (board); W, F, X walk, strike, die\n"
    "(goblin); W walks the goblin on, K knocks a piece over (figures); N next piece sets\n"
    "(pieceset); R reflections (materials); C shows \"Check\" (labels); M plays the first music\n"
    "piece (and marks e4 on the board); B the tiled background (fields).\n"
    "Exit status: 0 done, 1 no display or a picture that cannot be loaded or saved, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

  std::string shot, sceneName, keys;
  long frames = 60;
  cli::CommandLine line("scene-viewer", kUsage);
  line.Text("--shot", shot).Number("--frames", 1, 100000, frames).Text("--scene", sceneName);
  bool textureNamed = false;
  std::string sets;
  line.Text("--texture", gTextureName, &textureNamed).Text("--keys", keys).Text("--sets", sets);
  long design = -1, material = -1;
  bool counts = false;
  line.Number("--design", 0, 9, design).Number("--material", 0, 15, material);
  line.Flag("--mirror", viewer::gEnvOptions.mirror).Flag("--shadows", viewer::gEnvOptions.shadows);
  line.Flag("--counts", counts).Flag("--black-to-move", viewer::gEnvOptions.blackToMove);
  line.Flag("--spider", viewer::gEnvOptions.spider);
  std::string camera = "game";
  line.Text("--camera", camera);
  line.Text("--mover", viewer::gFightOptions.mover).Text("--victim", viewer::gFightOptions.victim);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (!sets.empty()) {
    // "W,B": the piece sets of White and Black, 0 to 11.
    char comma = 0, rest = 0;
    if (std::sscanf(sets.c_str(), "%d%c%d%c", &gWhiteSet, &comma, &gBlackSet, &rest) != 3 || comma != ',' ||
        gWhiteSet < 0 || gWhiteSet > 11 || gBlackSet < 0 || gBlackSet > 11)
      return line.Fail("--sets takes two piece sets 0 to 11 as W,B");
    viewer::gEnvOptions.whiteSet = gWhiteSet;
    viewer::gEnvOptions.blackSet = gBlackSet;
  }
  if (camera != "game" && camera != "low" && camera != "wide")
    return line.Fail("--camera takes game, low or wide");
  viewer::gEnvOptions.camera = camera == "low" ? 1 : camera == "wide" ? 2 : 0;
  if (viewer::SquareByName(viewer::gFightOptions.mover) == 0)
    return line.Fail("--mover takes a square a1 to h8");
  if (!viewer::gFightOptions.victim.empty() && viewer::SquareByName(viewer::gFightOptions.victim) == 0)
    return line.Fail("--victim takes a square a1 to h8");
  viewer::gFightOptions.shot = shot;
  viewer::gFightOptions.frames = frames;
  viewer::gEnvOptions.design = int(design);
  viewer::gEnvOptions.material = int(material);
  // A picture named alone shows the texture scene; with another scene it would show nowhere.
  if (sceneName.empty()) sceneName = textureNamed ? "texture" : "empty";
  if (textureNamed && sceneName != "texture") return line.Fail("--texture goes with --scene texture");
  if (!textureNamed) gTextureName = kDefaultTexture;
  const SceneEntry* scene = FindScene(sceneName);
  if (!scene) {
    std::string known;
    for (const SceneEntry& s : kScenes) known += std::string(known.empty() ? "" : ", ") + s.name;
    return line.Fail("unknown scene \"" + cli::Printable(sceneName) + "\" (known: " + known + ")");
  }
  // Refused before the window opens: a shot that could never be saved.
  if (!shot.empty())
    if (const int status = cli::ShotWritable("scene-viewer", shot); status != cli::kRun) return status;
  if (scene->build == &BuildTexture) {
    if (gTextureName.empty()) return line.Fail("--texture needs a picture name");
    gTextureFile = FindPicture(gTextureName);
    const std::string problem = gTextureFile.empty() ? "found nowhere (looked in Textures/ and Test/ "
                                                       "beside the program, and as given)"
                                                     : cli::InputProblem(gTextureFile);
    if (!problem.empty()) {
      std::fprintf(stderr, "scene-viewer: the picture %s %s\n",
                   cli::PrintableName(gTextureName).c_str(), problem.c_str());
      return cli::kExitFaults;
    }
  }
  if (const int status = cli::NeedDisplay("scene-viewer"); status != cli::kRun) return status;
  TEngine::SetLogFileName("");  // the game's log is the game's: the viewer keeps none

  int qtArgc = 1;  // the options are the viewer's own, none for Qt
  vcl::Application->Initialize(qtArgc, argv);
  CheckStartup();
  auto* form = vcl::Application->CreateForm<ViewerForm>();
  form->Show();
  vcl::Application->ProcessMessages();

  TheEngine = new TEngine;
  TheEngine->Init(form->Panel());
  if (!TheEngine->Initialized) {
    std::fprintf(stderr, "scene-viewer: 3D mode not available (is there a display?)\n");
    delete TheEngine;
    return 1;
  }
  scene->build(*TheEngine);
  // The eye stays above the floor of every scene (which lies at height 0 or below), as high as
  // the engine keeps it above a terrain: the board never vanishes under the pieces.
  WorldBounds.MinY = TheEngine->MinEyeHeight;
  if (gSceneFailed) {
    TheEngine->Cleanup();
    delete TheEngine;
    delete form;
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  static int32_t moveSound = TheEngine->CreateSound("move1.wav", 0);
  TheEngine->OnMouseDown = [](TEngine* e) {
    if (MouseState.Left) e->PlaySound(moveSound, true, false, 0);
    if (MouseState.Left && gBoardTerrain >= 0) e->PickAtMouse();
  };
  TheEngine->OnPickList = &BoardPicked;
  TheEngine->OnMessage = [](vcl::TMsg& Msg, bool&) {
    if (Msg.message == vcl::WM_KEYDOWN && Msg.wParam == 'M')
      TheEngine->PlayMusic(settings::ProgramDir() + "/Midi/opening.mid", 0);
    if (Msg.message == vcl::WM_KEYDOWN) BoxesKey(*TheEngine, unsigned(Msg.wParam));
  };

  for (char key : keys) BoxesKey(*TheEngine, unsigned(key));
  int status = 0;
  if (!shot.empty()) {
    for (int i = 0; i < frames; ++i) {
      vcl::Application->ProcessMessages();
      TheEngine->Render();
    }
    if (!cli::SaveBackBuffer(TheEngine->Device, shot)) {
      std::fprintf(stderr, "scene-viewer: could not save %s\n", cli::PrintableName(shot).c_str());
      status = 1;
    }
    if (counts) viewer::PrintCounts(*TheEngine);
  } else {
    double lastTitle = 0;
    while (!vcl::Application->Terminated()) {
      vcl::Application->ProcessMessages();
      TheEngine->Render();
      if (TheEngine->TotalTime - lastTitle > 0.5) {
        lastTitle = TheEngine->TotalTime;
        char title[96];
        std::snprintf(title, sizeof title, "Scene viewer - %s - %.0f fps", scene->name, TheEngine->FPS);
        form->SetCaption(title);
      }
    }
    if (counts) viewer::PrintCounts(*TheEngine);
  }
  TheEngine->Cleanup();
  delete TheEngine;
  delete form;
  // Qt's application object cannot be torn down after an OpenGL window lived (it crashes in
  // its destructor), so the program leaves without running the static destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
