// The table scene: its construction when 3D starts, the light and the mirror the options choose,
// and the scenery of the animated piece sets.
#include "d3d8/table_scene.h"

#include <cmath>
#include <memory>
#include <string>
#include <tuple>

#include "d3d8/background.h"
#include "d3d8/board_design.h"
#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/figure.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/new_game.h"
#include "d3d8/particle_canons.h"
#include "d3d8/physics.h"
#include "d3d8/piece_sets.h"
#include "d3d8/scene_services.h"
#include "d3d8/terrain.h"
#include "d3d8/text3d.h"
#include "d3d8/xobject.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/graphics.h"

namespace korvane::d3d8 {

int32_t BoardTopObject = -1;
int32_t FrameTextureSlot = -1, TopTextureSlot = -1, TableTopTextureSlot = -1,
        TableBorderTextureSlot = -1, TableFootTextureSlot = -1;
int32_t SndMove1 = -1, SndMove2 = -1, SndMove3 = -1, SndCheck = -1, SndCheck2 = -1, SndCheck3 = -1,
        SndCheck4 = -1, SndCheck5 = -1, SndButton = -1, SndCapture = -1, SndLazer = -1,
        SndImpact = -1, SndPlasma = -1, SndPromotion = -1, SndCollision = -1, SndOwl = -1,
        SndBird = -1;
int32_t CurrentCheckSound = -1;
std::vector<TDecoration> Decorations;
std::vector<int32_t> AmbientSounds;

namespace {

// The table's surface, inside its border: no lower than the table mirror's corners.
constexpr float kTableSurface = -0.31f;

constexpr float Pi = 3.14159265358979f;

D3DMATERIAL8 Material(D3DCOLORVALUE D, D3DCOLORVALUE A, D3DCOLORVALUE S, D3DCOLORVALUE E,
                      float Power) {
  D3DMATERIAL8 m{};
  m.Diffuse = D;
  m.Ambient = A;
  m.Specular = S;
  m.Emissive = E;
  m.Power = Power;
  return m;
}

TD3DObject* SceneObject(int32_t Index) {
  if (!TheEngine || Index < 0 || std::size_t(Index) >= TheEngine->Objects.size()) return nullptr;
  return TheEngine->Objects[std::size_t(Index)];
}

// A .x object of the scene with its material and flags; its index, -1 when the model did not load.
int32_t SceneModel(const std::string& Name, const D3DXVECTOR3& Position, const D3DXVECTOR3& LoadScale,
                   int32_t Texture, const D3DMATERIAL8& M, bool CastShadow) {
  const int32_t index = TheEngine->CreateObject(Name, Position, {0, 0, 0}, LoadScale, 2, 1);
  if (TD3DObject* o = SceneObject(index)) {
    if (Texture >= 0) o->SetTexture(Texture);
    o->SetMaterial(M);
    o->OwnMaterial = true;
    o->CastShadow = CastShadow;
  }
  return index;
}

// The file and rank labels: each one twice, readable from both sides of the board.
void CreateLabels() {
  const std::string chars = "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";
  const auto label = [&](const std::string& text, const D3DXVECTOR3& at, float yaw) {
    const int32_t index = TheEngine->CreateText3D(text, at, 0.06f, 0.06f, 0, 0, chars, 0, 5, 255);
    if (index < 0 || std::size_t(index) >= TheEngine->Texts3D.size()) return;
    if (TD2DText* t = TheEngine->Texts3D[std::size_t(index)]) {
      t->SetRotation(D3DXVECTOR3(Pi / 2, yaw, 0));
      t->Visible = ShowCoordinates ? 1 : 0;
    }
  };
  for (int i = 0; i < 8; ++i) {
    const std::string letter(1, char('A' + i));
    const float x = -2.7f + 0.6f * float(i);
    label(letter, {x, -0.12f, -0.2f}, 0);
    label(letter, {x, -0.12f, 4.92f}, Pi);
  }
  for (int i = 0; i < 8; ++i) {
    const std::string digit(1, char('1' + i));
    const float z = 0.2f + 0.6f * float(i);
    label(digit, {-3.1f, -0.12f, z}, 0);
    label(digit, {1.86f, -0.12f, z}, Pi);
  }
}

// The 32 figures in the start position: Black on rows 2 and 1, White on rows 7 and 8.
void CreateStartFigures() {
  for (int32_t colour : {-1, 1}) {
    const int32_t pawns = colour == 1 ? 7 : 2, back = colour == 1 ? 8 : 1;
    for (int32_t column = 0; column < 8; ++column) AddFigure(FigPawn, colour, {column, pawns});
    const std::pair<uint8_t, int32_t> pieces[] = {{FigKnight, 1}, {FigKnight, 6}, {FigBishop, 2},
                                                  {FigBishop, 5}, {FigQueen, 3},  {FigKing, 4},
                                                  {FigRook, 0},   {FigRook, 7}};
    for (auto [kind, column] : pieces) AddFigure(kind, colour, {column, back});
  }
}

void CreateGameSounds() {
  const int32_t volume = (int32_t(VSound) - 50) * 100;
  const std::pair<int32_t*, const char*> sounds[] = {
      {&SndMove1, "move1.wav"},   {&SndMove2, "move2.wav"},      {&SndMove3, "move3.wav"},
      {&SndCheck, "check.wav"},   {&SndCheck2, "check2.wav"},    {&SndCheck3, "check3.wav"},
      {&SndCheck4, "check4.wav"}, {&SndCheck5, "check5.wav"},    {&SndButton, "button.wav"},
      {&SndCapture, "capture.wav"}, {&SndLazer, "lazer.wav"},    {&SndImpact, "impact.wav"},
      {&SndPlasma, "plasma.wav"}, {&SndPromotion, "umwandl.wav"}, {&SndCollision, "collision2.wav"},
      {&SndOwl, "eule.wav"},      {&SndBird, "bird.wav"}};
  for (auto [global, name] : sounds) *global = TheEngine->CreateSound(name, volume);
  SetCanonSounds(SndLazer, SndPlasma, SndImpact);
}

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }

float Brightness() {
  IGameHost& host = Host();
  const int32_t max = host.SliderMax(TSlider::pgBrightness);
  if (max <= 0) return 0;
  const float b = float(host.SliderValue(TSlider::pgBrightness)) / float(max);
  return b < 0 ? 0 : (b > 1 ? 1 : b);
}

void SetBackgroundGrey(float Level) {
  if (!TheEngine->Background) return;
  const int g = int(std::lround(Level));
  TheEngine->Background->SetColor(D3DCOLOR_XRGB(g, g, g));
}

TD3DLight* FirstLight() {
  return TheEngine->Lights.empty() ? nullptr : TheEngine->Lights.front();
}

void Record(int32_t Index, uint8_t Kind) { Decorations.push_back({Index, Kind}); }

// A looping sound decoration, recorded and played only when it loaded.
void LoopingSound(const std::string& Name) {
  const int32_t index = TheEngine->CreateSound(Name, 0);
  if (index < 0) return;
  Record(index, KindSound);
  if (SoundOn) TheEngine->PlaySound(index, true, true, 0);
}

int32_t DecorationModel(const std::string& Name, const D3DXVECTOR3& At, const D3DXVECTOR3& Rotation) {
  const int32_t index = TheEngine->CreateObject(Name, At, Rotation, {1, 1, 1}, 2, 1);
  Record(index, KindObject);
  return index;
}

void FireDecorations() {
  const D3DMATERIAL8 stone = Material({0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.2f, 0.2f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1}, 0);
  const std::pair<float, float> places[] = {{3.7f, 5}, {-5, 5}, {3.7f, 1}, {-5, 1}};
  for (auto [x, z] : places)
    if (TD3DObject* o = SceneObject(DecorationModel("podest.x", {x, -0.3f, z}, {0, 0, 0}))) o->SetMaterial(stone);
  for (auto [x, z] : places)
    Record(TheEngine->CreateParticleEffect({x, 2, z}, 12, 0, nullptr), KindParticleSystem);
  LoopingSound("fire.wav");
}

void FlagDecorations() {
  const D3DMATERIAL8 cloth = Material({1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, 40);
  for (float z : {-2.0f, 0.0f, 2.0f, 4.0f, 6.0f})
    if (TD3DObject* o = SceneObject(DecorationModel("fahne1.x", {3.5f, -0.3f, z}, {0, Pi / 2, 0}))) o->SetMaterial(cloth);
  for (float z : {-2.0f, 0.0f, 2.0f, 4.0f, 6.0f})
    if (TD3DObject* o = SceneObject(DecorationModel("fahne2.x", {-5, -0.3f, z}, {0, -Pi / 2, 0}))) o->SetMaterial(cloth);
}

// A walled graveyard around the table: gravestones, fog, fences, columns and grass. The stone
// and the grass behind the board stand at the back fence, facing the camera, behind Black's row
// of captured places rather than among them; the stone and the grass at the front left stand
// close to the fence, clear of the places Black's view turns round to that corner. The tufts at
// the back stand far enough from the places of Black's near row that none, however it turns
// (at random), hides a figure's foot in that view.
void GraveyardDecorations() {
  const std::tuple<const char*, D3DXVECTOR3, D3DXVECTOR3> stones[] = {
      {"grabstein1.x", {3.2f, -0.5f, 2}, {10, 20, 10}},
      {"grabstein2.x", {-4.5f, -0.5f, 0}, {0, 0, 0}},
      {"grabstein3.x", {0, -0.5f, 6.34f}, {0, Pi / 2, 0}}};
  for (const auto& [name, at, rotation] : stones)
    if (TD3DObject* o = SceneObject(DecorationModel(name, at, rotation))) o->OwnMaterial = true;
  Record(TheEngine->CreateParticleEffect({0, -3, 0}, 19, 0, nullptr), KindParticleSystem);
  engine::TAnimInfo fence;
  engine::MakeAnimInfo(fence, 1, 1, 1, 1, 0, "zaun.bmp", 0, 1);
  const std::pair<D3DXVECTOR3, float> walls[] = {
      {{-0.8f, -0.5f, -2.5f}, 0}, {{-0.8f, -0.5f, -2.5f}, Pi}, {{-5.2f, -0.5f, 2}, Pi / 2},
      {{-5.2f, -0.5f, 2}, -Pi / 2}, {{-0.8f, -0.5f, 6.4f}, 0}, {{-0.8f, -0.5f, 6.4f}, Pi},
      {{3.7f, -0.5f, 2}, Pi / 2}, {{3.7f, -0.5f, 2}, -Pi / 2}};
  for (const auto& [at, yaw] : walls)
    Record(TheEngine->CreateAnimatedImage(at, {0, yaw, 0}, {fence}, 4.5f, 0.6f, 0, 0, 0, 0, 4, 1), KindImage);
  for (const auto& at : {D3DXVECTOR3(-5.2f, -0.5f, -2.5f), D3DXVECTOR3(3.7f, -0.5f, -2.5f),
                         D3DXVECTOR3(-5.2f, -0.5f, 6.4f), D3DXVECTOR3(3.7f, -0.5f, 6.4f)})
    DecorationModel("zsaeule.x", at, {0, 0, 0});
  Record(TheEngine->CreateImageArray({-5, -0.3f, -1.2f}, {-4.5f, -0.3f, 1}, 3, 5, 1, 5.0f, 0), KindImageArray);
  Record(TheEngine->CreateImageArray({-0.8f, -0.3f, 6.3f}, {1.0f, -0.3f, 6.36f}, 3, 2, 2, 2.0f, 0), KindImageArray);
  AmbientSounds = {SndOwl, SndBird};
}

}  // namespace

void PlaceStartView(int8_t Side) {
  if (!TheEngine) return;
  D3DXVECTOR3 eye(StartEye[0], StartEye[1], StartEye[2]);
  D3DXVECTOR3 rotation(StartRotation[0], StartRotation[1], StartRotation[2]);
  if (Side == -1) {
    eye.x = 2 * OrbitCentreX - eye.x;
    eye.z = 2 * OrbitCentreZ - eye.z;
    rotation.y += float(M_PI);
  }
  TheEngine->SetCameraEyeRotation(eye, rotation);
  // As the scene's start left it: aimed at the orbit's centre, the top lamp over the eye again.
  CameraCommand(0);
  // The captured figures turn with the view, those put aside before it turned too.
  if (Side != StartViewSide) {
    StartViewSide = Side;
    PlaceCapturedFigures();
  }
}

bool CreateGameObjects() {
  try {
    InitGameState();
    WorldBounds = TBoundingBox{-25, 0.2f, -25, 25, 30, 25};
    if (EngineInitialised()) {
      TEngine& e = *TheEngine;
      auto heightmap = std::make_unique<vcl::TBitmap>();
      FrameTextureSlot = e.LoadTexture("Rahmen1.jpg", 0, 0);
      TopTextureSlot = e.LoadTexture("Rauch.jpg", 0, 0);
      TableTopTextureSlot = e.LoadTexture("Platte1.jpg", 0, 0);
      TableBorderTextureSlot = e.LoadTexture("Border1.jpg", 0, 0);
      TableFootTextureSlot = e.LoadTexture("Fuss1.jpg", 0, 0);

      TableObject = SceneModel("tisch.x", {-0.55f, 0.6f, -0.28f}, {1, 1, 1}, -1,
                               Material({0.1f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, 10),
                               false);
      if (TD3DObject* table = SceneObject(TableObject)) {
        table->SetScaleEx({0.052f, 0.052f, 0.052f}, false);
        table->SetVisible(false);  // shown when a table design is applied
        // Under its surface (where the table mirror lies; the border stands a little higher) the
        // lamp's light never reaches and the camera never looks: the figures' shadow volumes can
        // end just below it instead of at the table's feet.
        table->ShadowTop = kTableSurface;
      }
      // The scene draws everything through the engine's lists (the game's BeforeRender hook only
      // moves figures for the mirror pass), so the shadow floor may be found from them.
      e.ShadowFloorOn = 1;
      const D3DMATERIAL8 board = Material({0.9f, 0.9f, 0.9f, 1}, {0.9f, 0.9f, 0.9f, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, 10);
      const D3DXVECTOR3 boardAt{-0.6f, -0.345f, 2.34f}, boardScale{0.052f, 0.052f, 0.052f};
      BoardObject = SceneModel("abrett3.x", boardAt, boardScale, FrameTextureSlot, board, true);
      BoardTopObject = SceneModel("bretttop.x", boardAt, boardScale, TopTextureSlot, board, false);
      CreateLabels();

      heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
      vcl::TBitmap* map = heightmap.release();  // the engine frees it and clears the variable
      e.CreateTerrain(map, "", {-3.025f, -0.12f, -0.048f}, 0.00001f, 0.2f, 0.2f, 3, 3, 1.0f, 1.0f);
      TextureBoardCells(e.LoadTexture("black.jpg", 0, 0), e.LoadTexture("white.jpg", 0, 0));

      e.CreateLight("Light1");
      ApplyLighting();
      CreateStartFigures();
      Host().btMirrorBrettClick();
      e.SetCameraEyeRotation({StartEye[0], StartEye[1], StartEye[2]},
                             {StartRotation[0], StartRotation[1], StartRotation[2]});
      StartViewSide = 1;
    }
    if (TheEngine && TheEngine->DirectSound) CreateGameSounds();
    IGameHost& host = Host();
    ApplyBoardDesign(int16_t(host.ComboIndex(TCombo::cbDarstellungBrett)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungFiguren)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungFigurenTex)),
                     int16_t(host.ComboIndex(TCombo::cbDarstellungTisch) - 1));
    if (IsStaticPieceSet() || !host.IsButtonDown(TButton::btAnimMD2))
      PhysicsOn = (UseODEStatic || UseODEAnim) ? 1 : 0;
    else
      PhysicsOn = UseODEAnim ? 1 : 0;
    if (PhysicsOn) CreatePhysics();
    host.ApplyBackground();
    SceneReady = 1;
    return true;
  } catch (...) {
    vcl::ShowMessage("Error creating figure!");
    return false;
  }
}

void ApplyLighting() {
  if (!EngineInitialised()) return;
  IGameHost& host = Host();
  const float b = Brightness();
  if (host.IsButtonDown(TButton::btLampeSide)) {
    if (TD3DLight* light = FirstLight()) {
      light->Enable(true);
      light->SetAmbient({0.8f, 0.8f, 0.8f, 1});
      light->SetDiffuse({0.8f, 0.8f, 0.8f, 1});
      light->SetSpecular({0.5f, 0.5f, 0.5f, 1});
      const D3DXVECTOR3 at(3, 5, 2.35f);
      light->SetPosition(at);
      light->SetDirection(D3DXVECTOR3(-0.5f, 0, 2.34f) - at);
      light->Light.Theta = b * Pi / 4;
      light->Light.Phi = b * 3 * Pi / 4;
      light->Light.Falloff = 1 - b;
      light->Light.Attenuation0 = 1.8f - b;
      light->Light.Attenuation1 = 0.01f;
      light->Light.Range = 500;
      light->Light.Type = D3DLIGHT_SPOT;
      light->Apply();
    }
    SetBackgroundGrey(150 * b);
  } else if (host.IsButtonDown(TButton::btLampeTop)) {
    if (TD3DLight* light = FirstLight()) {
      light->Enable(true);
      light->Light.Falloff = 0;
      light->Light.Attenuation0 = 2.1f - b;
      light->Light.Attenuation1 = 0;
      light->SetPosition({-0.6f, 5, 2.35f});
      light->SetAmbient({1, 1, 1, 1});
      light->SetDiffuse({1, 1, 1, 1});
      light->SetSpecular({1, 1, 1, 1});
      light->Light.Type = D3DLIGHT_POINT;
      light->Light.Range = 50;
      light->Apply();
    }
    SetBackgroundGrey(200 * b);
  }
  UpdateBoardMirror();
  CameraCommand(0);
}

bool UpdateBoardMirror() {
  if (!EngineInitialised()) return false;
  TEngine& e = *TheEngine;
  IGameHost& host = Host();
  e.FreeMirror();
  const bool table = host.IsButtonDown(TButton::btMirrorTisch), board = host.IsButtonDown(TButton::btMirrorBrett);
  const bool tableShown = host.ComboIndex(TCombo::cbDarstellungTisch) > 0;
  bool made = true;
  if (table && board && tableShown)
    made = e.CreateMirror({-7, -0.3f, 8}, {5, -0.3f, 8}, {5, -0.305f, -4}, {-7, -0.305f, -4}, "mirror.x");
  else if (table && tableShown)
    made = e.CreateMirror({-6.014f, -0.305f, 7.726f}, {4.774f, -0.305f, 7.726f}, {4.774f, -0.31f, -3.04f},
                          {-6.014f, -0.31f, -3.04f}, "");
  else if (board)
    made = e.CreateMirror({-3.216f, -0.11f, 4.91f}, {1.983f, -0.11f, 4.91f}, {1.983f, -0.113f, -0.28f},
                          {-3.216f, -0.113f, -0.28f}, "");
  if (e.Mirror) {
    const bool side = host.IsButtonDown(TButton::btLampeSide);
    e.Mirror->SetSrcBlend(side ? D3DBLEND_DESTCOLOR : D3DBLEND_INVDESTCOLOR);
    e.Mirror->SetDestBlend(side ? D3DBLEND_SRCALPHA : D3DBLEND_DESTALPHA);
  }
  if (!made) {
    host.SetButtonPressed(TButton::btMirrorBrett, false);
    host.SetButtonPressed(TButton::btMirrorTisch, false);
  }
  return made;
}

void CreateDecorations() {
  switch (CurrentPieceSet) {
    case 6: CurrentCheckSound = SndCheck3; break;
    case 7: CurrentCheckSound = SndCheck4; break;
    case 8: CurrentCheckSound = SndCheck2; break;
    case 9: CurrentCheckSound = SndCheck5; break;
    default: CurrentCheckSound = SndCheck; break;
  }
  if (TheEngine) {
    for (const TDecoration& d : Decorations) {
      if (d.Index < 0) continue;
      if (d.Kind == KindObject)
        if (TD3DObject* o = SceneObject(d.Index)) TheEngine->DeleteObject(KindXFile, o->GetModel());
      TheEngine->DeleteObject(d.Kind, d.Index);
    }
  }
  Decorations.clear();
  AmbientSounds.clear();
  if (!TheEngine) return;
  TheEngine->GameTimeStamp = TheEngine->TotalTime;
  if (Host().ComboIndex(TCombo::cbDarstellungTisch) < 1 || !Mode3D) return;
  switch (CurrentPieceSet) {
    case 6: FireDecorations(); break;
    case 7: FlagDecorations(); break;
    case 8: LoopingSound("space.wav"); break;
    case 9: GraveyardDecorations(); break;
    default: break;
  }
}

}  // namespace korvane::d3d8
