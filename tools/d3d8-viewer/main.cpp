// d3d8-viewer: a form whose panel shows the older build's pieces through its own engine
// (d3d8/engine.h), until that build's program exists. Each frame is cleared to the engine's
// BackgroundColor by the engine's frame, which presents the previous frame first; later scenes
// draw on top. The camera moves on the arrow keys, Page Up / A, Page Down / Y, the wheel, and
// turns with the mouse while Shift or the right button is held. `--help` prints the options.
// `--shot FILE.png [--frames N] [--scene NAME]` renders N frames (default 60) at 800 x 600, saves
// the last one and exits. `--keys LETTERS` presses those keys once before the first frame.
// Scene "empty": the cleared panel; B steps the background through a few colours.
// Scene "lit": a turning cube with a picture made from a bitmap, lit by light 0; L switches the
// light off and on, S plays a sound from the program's Sound/ folder.
// Scene "model": a turning piece of the generated set (Data/bauer0.x ... koenig0.x) under marble;
// D switches its drawing: plain, with the cube map "metal1.dds", normal-mapped ("env41n.jpg", lit
// per vertex from a light source); P steps through the pieces, L moves the light source from
// one side to the other.
// Scene "overlays": a background picture (G: stretched, tiled, none), a row of upright 3D letters,
// a row of digits lying on the ground and a letter turned to the eye; T shows a screen text
// "Check" that fades after two seconds (each press one more, moved clear of the others).
// Scene "md2": two goblins sharing one MD2 model on a plane (md2_scene.cpp); W walks, F fights,
// D dies, H highlights the walker, S switches the stencil shadows.
// Scene "board": the game's board terrain from height.bmp with black and white squares, seen
// from the game's start view, with a red block and a small yellow one at its right front foot
// standing on it. A left click marks the square under the mouse (blue), C clears the marks, E marks e4;
// M switches the board mirror off and on (on at the start).
// Scene "graveyard": the board inside four fence walls of back-to-back images and swaying grass
// fields (graveyard_scene.cpp); I looks from inside the fence, O from outside.
// Scene "shadows": three pieces of the generated set on a plane casting stencil shadows
// (shadow_scene.cpp); S switches the shadows, L moves the light to the other side.
// Scene "particles": the particle kinds on the board (particles_scene.cpp); 0 to 9 start a kind
// on the next square, F flies a smoke to a square, C the close view, X removes every system.
// Scene "effects": the particle-effect catalogue on the board (effects_scene.cpp); effect numbers
// typed into the field under the view (or given with --keys) and Return make those effects, the
// canons shooting at a target box; C the close view, X removes every effect.
// Scene "figures": pieces of the generated static set on the board over the table, with physics
// (figures_scene.cpp); K knocks the rook on h1 off the board onto the table.
// Scene "moves": the 32 pieces of the generated static set in the start position, moved by the
// chess logic through the game's services (moves_scene.cpp); M plays e2e4 d7d5 e4xd5.
// Scene "sets": the board with the 32 figures in the start position, dressed by the board design
// (sets_scene.cpp); 1 to 9 choose the piece set, M steps the piece material, R switches the
// pieces' reflections.
// Scene "table": the game's table scene as the game builds it (table_scene.cpp), with the
// options on keys.
#include <malloc.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "d3d8/background.h"
#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/light.h"
#include "d3d8/sprite.h"
#include "d3d8/text3d.h"
#include "d3d8/terrain.h"
#include "d3d8/textures.h"
#include "d3d8/xfile.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"
#include "tools/cli/shot.h"
#include "tools/d3d8-viewer/checker_board.h"
#include "tools/d3d8-viewer/graveyard_scene.h"
#include "tools/d3d8-viewer/md2_scene.h"
#include "tools/d3d8-viewer/shadow_scene.h"
#include "tools/d3d8-viewer/particles_scene.h"
#include "tools/d3d8-viewer/effects_scene.h"
#include "tools/d3d8-viewer/moves_scene.h"
#include "tools/d3d8-viewer/figures_scene.h"
#include "tools/d3d8-viewer/sets_scene.h"
#include "tools/d3d8-viewer/table_scene.h"

using namespace korvane;
using d3d8::TEngine;
using d3d8::TheEngine;

namespace {

void KeyEmpty(TEngine& engine, unsigned key) {
  static constexpr d3d8::D3DCOLOR kColours[] = {0xFF203048, 0xFF3A6040, 0xFF704830, 0xFF000000};
  static std::size_t next = 1;
  if (key == 'B' || key == 'b') engine.BackgroundColor = kColours[next++ % std::size(kColours)];
}

void BuildEmpty(TEngine& engine) { engine.BackgroundColor = 0xFF203048; }

// ---- Scene "lit"

struct LitScene {
  int32_t texture = -1, light = -1, sound = -1;
  int frame = 0;
} gLit;

void BuildLit(TEngine& engine) {
  engine.BackgroundColor = 0xFF182430;
  vcl::TBitmap bitmap(64, 64);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bitmap.Canvas()->Brush()->SetColor((x + y) % 2 ? vcl::RGB(230, 200, 120) : vcl::RGB(90, 50, 30));
      bitmap.Canvas()->FillRect(vcl::TRect(x * 8, y * 8, x * 8 + 8, y * 8 + 8));
    }
  vcl::TBitmap* picture = &bitmap;
  gLit.texture = engine.CreateTextureFromBitmap(picture, "viewer checker", 0, 0, 0, 0);
  gLit.light = engine.CreateLight("viewer light");
  d3d8::TD3DLight& light = *engine.Lights[std::size_t(gLit.light)];
  light.SetDirection({1, -0.5f, 0.6f});
  light.SetDiffuse({1, 1, 1, 1});
  light.SetAmbient({0, 0, 0, 0});
  light.SetSpecular({0, 0, 0, 0});
  light.Enable(true);
  light.Apply();
  gLit.sound = engine.CreateSound("move1.wav", 0);
}

void KeyLit(TEngine& engine, unsigned key) {
  if ((key == 'L' || key == 'l') && gLit.light >= 0) {
    d3d8::TD3DLight& light = *engine.Lights[std::size_t(gLit.light)];
    light.Enable(!light.Enabled);
  }
  if ((key == 'S' || key == 's') && gLit.sound >= 0) engine.PlaySound(gLit.sound, true, false, 0);
}

struct CubeVertex {
  float x, y, z, nx, ny, nz, u, v;
};

void DrawLit(TEngine& engine) {
  d3d8::IDirect3DDevice8* device = engine.Device;
  CubeVertex vertices[36];
  int n = 0;
  // Each face: its normal and two axes spanning it.
  const float faces[6][9] = {{0, 0, -1, 1, 0, 0, 0, 1, 0}, {0, 0, 1, -1, 0, 0, 0, 1, 0},
                             {1, 0, 0, 0, 0, 1, 0, 1, 0},  {-1, 0, 0, 0, 0, -1, 0, 1, 0},
                             {0, 1, 0, 1, 0, 0, 0, 0, 1},  {0, -1, 0, 1, 0, 0, 0, 0, -1}};
  for (const auto& f : faces) {
    const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
      CubeVertex& v = vertices[n++];
      v.x = 0.5f * (f[0] + c[0] * f[3] + c[1] * f[6]);
      v.y = 0.5f * (f[1] + c[0] * f[4] + c[1] * f[7]);
      v.z = 0.5f * (f[2] + c[0] * f[5] + c[1] * f[8]);
      v.nx = f[0], v.ny = f[1], v.nz = f[2];
      v.u = (c[0] + 1) / 2, v.v = (1 - c[1]) / 2;
    }
  }
  d3d8::D3DXMATRIX world, turn, tilt, place;
  d3dx8::D3DXMatrixRotationY(&turn, 0.02f * float(gLit.frame++));
  d3dx8::D3DXMatrixRotationX(&tilt, 0.5f);
  // In front of the camera, whose start place the engine sets.
  d3dx8::D3DXMatrixTranslation(&place, engine.Eye.x, engine.Eye.y, engine.Eye.z + 6);
  world = turn * tilt * place;
  device->SetTransform(d3d8::D3DTS_WORLD, &world);
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
  engine.SetTexture(gLit.texture);
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL | d3d8::D3DFVF_TEX1);
  device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLELIST, 12, vertices, sizeof(CubeVertex));
}

// ---- Scene "model"

struct ModelScene {
  int32_t model = -1, piece = 5, mode = 0;  // mode 0 plain, 1 cube map, 2 normal map
  int32_t marble = -1, cube = -1, normalMap = -1, light = -1;
  float lightSide = -1;  // the light source's x: left or right of the piece
  int frame = 0;
} gModel;

constexpr const char* kPieces[] = {"bauer0.x",    "turm0.x", "laeufer0.x",
                                   "springer0.x", "dame0.x", "koenig0.x"};

// Loads the piece and brings it to 1.6 units of height.
void LoadPiece(TEngine& engine) {
  gModel.model = engine.LoadXFile(kPieces[gModel.piece], {1, 1, 1}, 1, 0);
  if (gModel.model < 0) return;
  d3d8::TXFile& model = *engine.XFiles[std::size_t(gModel.model)];
  d3d8::TD3DMesh* mesh = model.RootMesh();
  d3dx8::BYTE* data = nullptr;
  float top = 0;
  if (mesh && mesh->Mesh && d3d8::SUCCEEDED(mesh->Mesh->LockVertexBuffer(0, &data))) {
    for (d3d8::DWORD k = 0; k < mesh->Mesh->GetNumVertices(); ++k) {
      float y;
      std::memcpy(&y, data + k * mesh->Mesh->GetNumBytesPerVertex() + 4, sizeof y);
      top = std::max(top, y);
    }
    mesh->Mesh->UnlockVertexBuffer();
  }
  if (top > 0) model.SetMeshScale(1.6f / top);
  model.SetNormalMapping(gModel.mode == 2);
}

void BuildModel(TEngine& engine) {
  engine.BackgroundColor = 0xFF283440;
  gModel.marble = engine.LoadTexture("white0.jpg", 0, 0);
  gModel.cube = engine.LoadCubicEnv("metal1.dds", 0);
  gModel.normalMap = engine.LoadTexture("env41n.jpg", 0, 0);
  gModel.light = engine.CreateLight("viewer light");
  d3d8::TD3DLight& light = *engine.Lights[std::size_t(gModel.light)];
  light.SetDirection({0.6f, -0.5f, 0.7f});
  light.SetDiffuse({1, 1, 1, 1});
  light.SetAmbient({0.25f, 0.25f, 0.25f, 1});
  light.SetSpecular({0, 0, 0, 0});
  light.Enable(true);
  light.Apply();
  LoadPiece(engine);
}

void KeyModel(TEngine& engine, unsigned key) {
  if (key == 'D' || key == 'd') {
    gModel.mode = (gModel.mode + 1) % 3;
    if (gModel.model >= 0) engine.XFiles[std::size_t(gModel.model)]->SetNormalMapping(gModel.mode == 2);
  }
  if (key == 'P' || key == 'p') {
    if (gModel.model >= 0) engine.DeleteObject(d3d8::KindXFile, gModel.model);
    gModel.piece = (gModel.piece + 1) % int32_t(std::size(kPieces));
    LoadPiece(engine);
  }
  if (key == 'L' || key == 'l') gModel.lightSide = -gModel.lightSide;
}

void DrawModel(TEngine& engine) {
  if (gModel.model < 0) return;
  d3d8::TXFile& model = *engine.XFiles[std::size_t(gModel.model)];
  d3d8::IDirect3DDevice8* device = engine.Device;
  d3d8::D3DXMATRIX world, turn, place;
  d3dx8::D3DXMatrixRotationY(&turn, 0.01f * float(gModel.frame++));
  d3dx8::D3DXMatrixTranslation(&place, engine.Eye.x, engine.Eye.y - 0.8f, engine.Eye.z + 8);
  world = turn * place;
  device->SetTransform(d3d8::D3DTS_WORLD, &world);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_CCW);
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  if (gModel.mode == 2) {
    // The light vectors are measured in the model's own space; the colours they give are the
    // lighting, so the device's own lighting stays off.
    d3d8::D3DXMATRIX inverse;
    d3dx8::D3DXMatrixInverse(&inverse, nullptr, &world);
    const d3d8::D3DXVECTOR3 lightAt{engine.Eye.x + 4 * gModel.lightSide, engine.Eye.y + 1.5f,
                                    engine.Eye.z + 3};
    engine::TLightSource source{};
    d3dx8::D3DXVec3TransformCoord(reinterpret_cast<d3d8::D3DXVECTOR3*>(&source.Position),
                                  &lightAt, &inverse);
    model.SetLightSources({source});
    device->SetRenderState(d3d8::D3DRS_LIGHTING, 0);
    model.Render(false, gModel.marble, -1, gModel.normalMap, -1, &material);
  } else {
    device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
    model.Render(false, gModel.marble, gModel.mode == 1 ? gModel.cube : -1, -1, -1, &material);
  }
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
}

// ---- Scene "overlays"

constexpr char kLabelList[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

struct OverlayScene {
  int background = 0;  // 0 stretched, 1 tiled, 2 none
  int texts = 0;
} gOverlays;

void ShowBackground(TEngine& engine) {
  if (gOverlays.background == 2)
    engine.SetBackgroundPicture("", 0);
  else
    engine.SetBackgroundPicture(gOverlays.background == 0 ? "backg1.jpg" : "sky3.jpg",
                                gOverlays.background == 0 ? 0 : 1);
}

void ShowCheck(TEngine& engine) {
  // Yellow in bold with a black shadow, centred at y 30, fading over a second after two.
  engine.CreateScreenText("DejaVu Sans", "Check", 20, vcl::RGB(255, 220, 60), 400, 30, 1, 2, 1,
                          255, -255, nullptr, vcl::RGB(0, 0, 0), 1);
  // A second wording each further press, so the overlap rule has something to move.
  if (gOverlays.texts++ > 0)
    engine.CreateScreenText("DejaVu Sans", "Check " + std::to_string(gOverlays.texts), 20,
                            vcl::RGB(120, 220, 255), 400, 30, 1, 2, 1, 255, -255, nullptr,
                            vcl::RGB(0, 0, 0), 1);
}

void BuildOverlays(TEngine& engine) {
  engine.BackgroundColor = 0xFF101820;
  ShowBackground(engine);
  // The camera looks down a little onto the letters.
  engine.SetCameraEyeRotation({0, 1.8f, 0}, {0.35f, 0, 0});
  engine.CreateText3D("ABCDEFGH", {-0.42f, 0.72f, 2.9f}, 0.06f, 0.06f, 0, 0, kLabelList, 0, 0, 255);
  const int32_t digits =
      engine.CreateText3D("12345678", {-0.42f, 0.62f, 2.5f}, 0.06f, 0.06f, 0, 0, kLabelList, 0, 0, 255);
  engine.Texts3D[std::size_t(digits)]->SetRotation({1.5707964f, 0, 0});  // on the ground
  engine.CreateText3D("E", {0.0f, 0.9f, 3.0f}, 0.06f, 0.06f, 0, 1, kLabelList, 0, 0, 255);
  ShowCheck(engine);
}

void KeyOverlays(TEngine& engine, unsigned key) {
  if (key == 'G' || key == 'g') {
    gOverlays.background = (gOverlays.background + 1) % 3;
    ShowBackground(engine);
  }
  if (key == 'T' || key == 't') ShowCheck(engine);
}

// ---- Scene "board"

struct BoardScene {
  int32_t terrain = -1;
  bool mirror = true;
} gBoard;

// The game's board mirror, a little above the squares, with the top lamp's blend factors.
void MakeBoardMirror(TEngine& engine) {
  if (!engine.CreateMirror({-3.216f, -0.11f, 4.91f}, {1.983f, -0.11f, 4.91f},
                           {1.983f, -0.113f, -0.28f}, {-3.216f, -0.113f, -0.28f}, "")) {
    std::fprintf(stderr, "d3d8-viewer: this effect is not supported by the graphics card\n");
    return;
  }
  engine.Mirror->SetSrcBlend(d3d8::D3DBLEND_INVDESTCOLOR);
  engine.Mirror->SetDestBlend(d3d8::D3DBLEND_DESTALPHA);
}

void PickCell(engine::TCollisionInfo& hit) {
  if (!TheEngine || hit.Kind != d3d8::KindTerrain || gBoard.terrain < 0) return;
  d3d8::TD3DTerrain& board = *TheEngine->Terrains[std::size_t(gBoard.terrain)];
  board.ClearMarks();
  board.MarkCell(hit.Cell);
}

void BuildBoard(TEngine& engine) {
  engine.BackgroundColor = 0xFF283848;
  gBoard.terrain = viewer::CreateCheckerBoard(engine);
  if (gBoard.terrain < 0) return;
  viewer::CreateBoardLamp(engine, 1.0f, 0.3f);
  MakeBoardMirror(engine);
  engine.OnPick = &PickCell;
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
}

void KeyBoard(TEngine& engine, unsigned key) {
  d3d8::TD3DTerrain* board =
      gBoard.terrain >= 0 ? engine.Terrains[std::size_t(gBoard.terrain)] : nullptr;
  if ((key == 'C' || key == 'c') && board) board->ClearMarks();
  if ((key == 'E' || key == 'e') && board) board->MarkCell(engine::TPos{4, 5});
  if (key == 'M' || key == 'm') {
    gBoard.mirror = !gBoard.mirror;
    if (gBoard.mirror)
      MakeBoardMirror(engine);
    else
      engine.FreeMirror();
  }
}

// An axis-aligned box from Min to Max with one colour, lit.
void DrawBox(d3d8::IDirect3DDevice8* device, const d3d8::D3DXVECTOR3& min,
             const d3d8::D3DXVECTOR3& max, float r, float g, float b) {
  CubeVertex vertices[36];
  int n = 0;
  const float faces[6][9] = {{0, 0, -1, 1, 0, 0, 0, 1, 0}, {0, 0, 1, -1, 0, 0, 0, 1, 0},
                             {1, 0, 0, 0, 0, 1, 0, 1, 0},  {-1, 0, 0, 0, 0, -1, 0, 1, 0},
                             {0, 1, 0, 1, 0, 0, 0, 0, 1},  {0, -1, 0, 1, 0, 0, 0, 0, -1}};
  const d3d8::D3DXVECTOR3 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  for (const auto& f : faces) {
    const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (const auto& c : corners) {
      CubeVertex& v = vertices[n++];
      v.x = centre.x + half.x * (f[0] + c[0] * f[3] + c[1] * f[6]);
      v.y = centre.y + half.y * (f[1] + c[0] * f[4] + c[1] * f[7]);
      v.z = centre.z + half.z * (f[2] + c[0] * f[5] + c[1] * f[8]);
      v.nx = f[0], v.ny = f[1], v.nz = f[2];
      v.u = v.v = 0;
    }
  }
  d3d8::D3DMATERIAL8 material{};
  material.Diffuse = material.Ambient = {r, g, b, 1};
  device->SetMaterial(&material);
  device->DrawPrimitiveUP(d3d8::D3DPT_TRIANGLELIST, 12, vertices, sizeof(CubeVertex));
}

// A red block on the board and a small yellow one at its right front foot: the reflection shows
// whether the mirror shifts or turns the picture.
void DrawBoard(TEngine& engine) {
  d3d8::IDirect3DDevice8* device = engine.Device;
  d3d8::D3DXMATRIX world;
  d3dx8::D3DXMatrixIdentity(&world);
  device->SetTransform(d3d8::D3DTS_WORLD, &world);
  device->SetRenderState(d3d8::D3DRS_LIGHTING, 1);
  device->SetRenderState(d3d8::D3DRS_CULLMODE, d3d8::D3DCULL_NONE);
  device->SetRenderState(d3d8::D3DRS_ZENABLE, 1);
  device->SetRenderState(d3d8::D3DRS_ALPHABLENDENABLE, 0);
  device->SetTexture(0, nullptr);
  device->SetVertexShader(d3d8::D3DFVF_XYZ | d3d8::D3DFVF_NORMAL | d3d8::D3DFVF_TEX1);
  DrawBox(device, {-2.4f, -0.12f, 2.6f}, {-1.4f, 0.88f, 3.4f}, 0.9f, 0.1f, 0.1f);
  DrawBox(device, {-1.4f, -0.12f, 2.6f}, {-1.0f, 0.28f, 3.0f}, 0.95f, 0.85f, 0.1f);
}

// The scenes the viewer can build; each later part of the older build adds its own.
struct SceneEntry {
  const char* name;
  void (*build)(TEngine& engine);
  void (*key)(TEngine& engine, unsigned key);
  void (*draw)(TEngine& engine);  // between BeginScene and EndScene; may be null
  bool inMirror = false;          // draw also in the mirror's reflected pass
  void (*finish)(TEngine& engine) = nullptr;  // before the engine's clean-up; may be null
};
const SceneEntry kScenes[] = {
    {"empty", &BuildEmpty, &KeyEmpty, nullptr},
    {"lit", &BuildLit, &KeyLit, &DrawLit},
    {"model", &BuildModel, &KeyModel, &DrawModel},
    {"overlays", &BuildOverlays, &KeyOverlays, nullptr},
    {"md2", &viewer::BuildMD2, &viewer::KeyMD2, &viewer::DrawMD2},
    {"board", &BuildBoard, &KeyBoard, &DrawBoard, true},
    {"graveyard", &viewer::BuildGraveyard, &viewer::KeyGraveyard, &viewer::DrawGraveyard},
    {"shadows", &viewer::BuildShadows, &viewer::KeyShadows, &viewer::DrawShadows},
    {"particles", &viewer::BuildParticles, &viewer::KeyParticles, nullptr},
    {"effects", &viewer::BuildEffects, &viewer::KeyEffects, nullptr},
    {"figures", &viewer::BuildFigures, &viewer::KeyFigures, &viewer::DrawFigures},
    {"moves", &viewer::BuildMoves, &viewer::KeyMoves, nullptr},
    {"sets", &viewer::BuildSets, &viewer::KeySets, nullptr, false, &viewer::FinishSets},
    {"table", &viewer::BuildTable, &viewer::KeyTable, nullptr, false, &viewer::FinishTable},
};

const SceneEntry* FindScene(const std::string& name) {
  for (const SceneEntry& s : kScenes)
    if (name == s.name) return &s;
  return nullptr;
}

const SceneEntry* gScene = nullptr;

// The camera's keys: the arrows 0 to 3, Page Up or A 4, Page Down or Y 5, Shift 8 (mouse-look).
void SetCameraKey(vcl::Word key, uint8_t down) {
  int entry = -1;
  switch (key) {
    case vcl::VK_UP: entry = 0; break;
    case vcl::VK_DOWN: entry = 1; break;
    case vcl::VK_LEFT: entry = 2; break;
    case vcl::VK_RIGHT: entry = 3; break;
    case vcl::VK_PRIOR: case 'A': entry = 4; break;
    case vcl::VK_NEXT: case 'Y': entry = 5; break;
    case vcl::VK_SHIFT: entry = 8; break;
    default: return;
  }
  d3d8::KeyStates[entry] = down;
}

void SetButton(vcl::TMouseButton button, bool down, int x, int y) {
  engine::TMouseState& m = engine::MouseState;
  m.X = m.PrevX = x;  // a new drag starts where the button went down
  m.Y = m.PrevY = y;
  if (button == vcl::mbLeft) m.Left = down;
  if (button == vcl::mbRight) m.Right = down;
  if (button == vcl::mbMiddle) m.Middle = down;
}

class ViewerForm : public vcl::TForm {
 public:
  explicit ViewerForm(vcl::TComponent* owner) : vcl::TForm(owner) {
    SetCaption("Older build viewer");
    SetBounds(60, 60, 800, 600);
    SetClientWidth(800);
    SetClientHeight(600);
    SetKeyPreview(true);
    panel_ = new vcl::TPanel(this);
    panel_->SetParent(this);
    panel_->SetBevelOuter(vcl::bvNone);
    panel_->SetAlign(vcl::alClient);
    panel_->OnResize = [](vcl::TObject*) {
      if (TheEngine && TheEngine->Initialized) TheEngine->Resize();
    };
    OnKeyDown = [](vcl::TObject*, vcl::Word& key, vcl::TShiftState) {
      SetCameraKey(key, 1);
      if (TheEngine && gScene) gScene->key(*TheEngine, key);
    };
    OnKeyUp = [](vcl::TObject*, vcl::Word& key, vcl::TShiftState) { SetCameraKey(key, 0); };
    panel_->OnMouseWheel = [](vcl::TObject*, vcl::TShiftState, int delta, vcl::TPoint,
                              bool& handled) {
      engine::MouseState.Wheel = delta;
      handled = true;
    };
    panel_->OnMouseMove = [](vcl::TObject*, vcl::TShiftState, int x, int y) {
      engine::MouseState.X = x;
      engine::MouseState.Y = y;
    };
    panel_->OnMouseDown = [](vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int x,
                             int y) {
      SetButton(button, true, x, y);
      if (button == vcl::mbLeft && TheEngine) TheEngine->PickAtMouse();
    };
    panel_->OnMouseUp = [](vcl::TObject*, vcl::TMouseButton button, vcl::TShiftState, int x,
                           int y) { SetButton(button, false, x, y); };
    OnClose = [](vcl::TObject*, vcl::TCloseAction&) { vcl::Application->Terminate(); };
  }

  vcl::TPanel* Panel() const { return panel_; }

 private:
  vcl::TPanel* panel_ = nullptr;
};

// The scene's own drawing, inside the frame's scene (not in the mirror pass).
void DrawScene(uint8_t mirrorPass) {
  if (TheEngine && gScene && gScene->draw && (mirrorPass == 0 || gScene->inMirror))
    gScene->draw(*TheEngine);
}

// One frame of the engine, with the frame rate in the title. A scene without drawing of its own
// leaves the engine's pass callback to the game.
void RenderFrame(TEngine& engine, vcl::TForm& form) {
  if (gScene->draw) engine.BeforeRender = &DrawScene;
  engine.Render();
  static float shown = -1;
  if (engine.FPS != shown) {
    shown = engine.FPS;
    char title[64];
    std::snprintf(title, sizeof title, "Older build viewer - %.0f fps", double(shown));
    form.SetCaption(title);
  }
}

const char kUsage[] =
    "usage: d3d8-viewer [--scene NAME] [--shot FILE.png [--frames N]] [--keys LETTERS]\n"
    "Shows a scene through the older build's engine in a window (an X display is needed).\n"
    "  --scene NAME       empty (the default), lit, model, overlays, md2, board, graveyard, shadows,\n"
    "                     particles, effects, figures, moves, sets, table\n"
    "  --shot FILE.png    renders N frames at 800 x 600, saves the last one and exits\n"
    "  --frames N         the frames rendered for a shot (1 to 100000, default 60)\n"
    "  --keys LETTERS     presses these keys once before the first frame\n"
    "Keys: arrows, Page Up / A and Page Down / Y move the camera, the wheel too; Shift or the\n"
    "right button with the mouse turns it. B steps the background colour (empty); L switches the\n"
    "light (lit) or moves it (shadows), S plays a sound (lit); D switches plain, cube-map and\n"
    "normal-map drawing, P the piece, L the light's side (model); G steps the background\n"
    "picture, T shows a fading screen text (overlays); W walks, F fights, D dies, H highlights,\n"
    "S the shadows (md2); a click marks a square, C clears the marks, E marks e4, M switches the\n"
    "mirror (board); I looks from inside the fence, O from outside (graveyard); S switches the\n"
    "shadows (shadows); 0 to 9 start a particle kind, F flies a smoke to a square, C switches\n"
    "the close view, X clears (particles); effect numbers in the field and Return make those\n"
    "effects, C switches the close view, X clears (effects); K knocks the rook off the board\n"
    "(figures); M plays e2e4 d7d5 e4xd5 (moves); 1 to 9 choose the piece set, M steps the\n"
    "material, R switches the reflections (sets); 1 to 9 the piece set, T the table design, B the\n"
    "board design, M the material, F the board mirror, G the table mirror, L the top or side\n"
    "lamp, S the shadows, R the reflections, C puts figures of both colours aside (table).\n"
    "Exit status: 0 done, 1 no display, no 3D or a picture that cannot be saved, 2 bad\n"
    "arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

  std::string shot, sceneName = "empty", keys;
  long frames = 60;
  cli::CommandLine line("d3d8-viewer", kUsage);
  line.Text("--shot", shot).Number("--frames", 1, 100000, frames).Text("--scene", sceneName);
  line.Text("--keys", keys);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  gScene = FindScene(sceneName);
  if (!gScene) {
    std::string known;
    for (const SceneEntry& s : kScenes) known += std::string(known.empty() ? "" : ", ") + s.name;
    return line.Fail("unknown scene \"" + cli::Printable(sceneName) + "\" (known: " + known + ")");
  }
  // Refused before the window opens: a shot that could never be saved.
  if (!shot.empty())
    if (const int status = cli::ShotWritable("d3d8-viewer", shot); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("d3d8-viewer"); status != cli::kRun) return status;
  TEngine::SetLogFileName("");  // the game's log is the game's: the viewer keeps none

  int qtArgc = 1;  // the options are the viewer's own, none for Qt
  vcl::Application->Initialize(qtArgc, argv);
  d3d8::CheckStartup();
  auto* form = vcl::Application->CreateForm<ViewerForm>();
  form->Show();
  vcl::Application->ProcessMessages();

  TheEngine = new TEngine;
  if (!TheEngine->Init(form->Panel())) {
    std::fprintf(stderr, "d3d8-viewer: 3D mode not available (is there a display?)\n");
    delete TheEngine;
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  if (!shot.empty()) {
    // No one is there to close a message box: its text goes to stderr and the shot goes on.
    vcl::SetMessageHook([](const vcl::TMessageRequest& request) {
      std::fprintf(stderr, "d3d8-viewer: message: %s\n", request.Text.c_str());
      return int(vcl::mrOk);
    });
  }
  gScene->build(*TheEngine);
  for (char key : keys) gScene->key(*TheEngine, unsigned(static_cast<unsigned char>(key)));

  int status = 0;
  if (!shot.empty()) {
    for (int i = 0; i < frames; ++i) {
      vcl::Application->ProcessMessages();
      RenderFrame(*TheEngine, *form);
    }
    if (!cli::SaveBackBuffer(d3d8::Inner(TheEngine->Device), shot)) {
      std::fprintf(stderr, "d3d8-viewer: could not save %s\n", cli::PrintableName(shot).c_str());
      status = cli::kExitFaults;
    }
  } else {
    while (!vcl::Application->Terminated()) {
      vcl::Application->ProcessMessages();
      RenderFrame(*TheEngine, *form);
    }
  }
  if (gScene->finish) gScene->finish(*TheEngine);
  TheEngine->Cleanup();
  delete TheEngine;
  delete form;
  // Qt's application object cannot be torn down after an OpenGL window lived (it crashes in
  // its destructor), so the program leaves without running the static destructors.
  std::fflush(nullptr);
  std::_Exit(status);
}
