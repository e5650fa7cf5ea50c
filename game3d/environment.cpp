/*
 * Builds the surroundings of the 3D game for an environment number: light, room, table, board with
 * its labels, camera and loop sound. CreateEnvironment fills a TBuild with the present choices,
 * lets EnvironmentPart overwrite what the number prescribes, and has the scene built from the
 * result. Objects made between Teardown and the closing of the object log belong to the
 * environment and go with the next teardown. Without a ready engine only the choices are worked
 * out, and ApplyBoardDesign still brings them to the 2D board.
 */
#include "game3d/environment.h"

#include <cmath>
#include <string>

#include "chess/game.h"
#include "chess/hooks.h"
#include "effects/text3d.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/hall_rooms.h"
#include "game3d/rooms.h"
#include "game3d/scene_state.h"
#include "game3d/space_rooms.h"
#include "game3d/start_view.h"
#include "platform/settings/paths.h"
#include "scene/terrain.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLOR;
using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

int32_t EnvironmentSound = -1;
// Slots of the environment's particle systems, -1 when free. Teardown deletes whatever is entered
// here one by one.
std::array<int32_t, 4> EnvParticles = {-1, -1, -1, -1};
std::array<int32_t, 4> EnvDecorations = {-1, -1, -1, -1};
int32_t EnvironmentObject = -1;
// CreateEnvironment puts 100 and 50 back before each build, so environment 0, which sets neither,
// does not inherit the values of the one before.
int32_t AmbientLevel = 100;
int32_t AmbientMinimum = 50;

// The two halves run in step, 1 with F1 up to H with FH, and cover the characters BuildBoard
// writes; a further label character needs an entry in both.
const char CoordinateLabelSet[] =
    "1,2,3,4,5,6,7,8,A,B,C,D,E,F,G,H|F1,F2,F3,F4,F5,F6,F7,F8,FA,FB,FC,FD,FE,FF,FG,FH";

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDefaultFieldOfView = 0.2617994f;  // pi / 12
constexpr D3DCOLOR kBlack = 0xFF000000;
const D3DCOLORVALUE kWhite{1, 1, 1, 1};

// What one build is made of: the defaults, then the environment's own values.
struct TBuild {
  // These four read the globals when the TBuild is created, so whatever an environment does not
  // choose stays as last applied. Environment 3 sets design 7 but keeps the material.
  int16_t Design = DesignIndex;
  int16_t Material = MaterialIndex;
  uint8_t WhiteSet = WhitePieceSet;
  uint8_t BlackSet = BlackPieceSet;
  std::string Table, TableTexture, TableNormal;
  D3DXVECTOR3 TablePosition{-0.55f, 0.62f, -0.28f};
  D3DXVECTOR3 TableScale{0.052f, 0.052f, 0.052f};
  D3DXVECTOR3 BoardOrigin{-3.025f, -0.01f, -0.048f};
  float BoardScaleX = 0.2f, BoardScaleZ = 0.2f;
  bool BaseWanted = true;
  D3DXVECTOR3 BaseScale{0.052f, 0.052f, 0.052f};
  std::string LoopSound;
};

// Light record 0 of the environment: a white-specular point light.
void SetLight(const D3DVECTOR& position, const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
              float baseRadius, float minRadius) {
  engine::TLightSource light{};
  light.Position = position;
  light.Diffuse = diffuse;
  light.Ambient = ambient;
  light.Specular = kWhite;
  light.BaseRadius = light.Radius = baseRadius;
  light.MinRadius = minRadius;
  light.Type = 1;
  light.On = 1;
  // Replaces the whole list, so the environment starts with exactly one light whatever was there
  // before.
  TheEngine->LightSources.assign(1, light);
}

bool EitherSetAnimated(const TBuild& b) {
  return !chess::IsStaticPieceSet(b.WhiteSet) || !chess::IsStaticPieceSet(b.BlackSet);
}

// The parameters of each index, and (with the engine) its light, ambient and background.
void EnvironmentPart(uint8_t index, TBuild& b, bool engineReady) {
  // The two helpers do nothing without an engine, which lets the same switch also serve the
  // 2D-only case: the TBuild and the ambient levels are filled either way. One colour serves as
  // both diffuse and ambient.
  auto light = [&](const D3DVECTOR& position, const D3DCOLORVALUE& colour, float baseRadius, float minRadius) {
    if (engineReady) SetLight(position, colour, colour, baseRadius, minRadius);
  };
  auto background = [&](D3DCOLOR colour) {
    if (engineReady) TheEngine->BackgroundColor = colour;
  };
  switch (index) {
    case 0:  // the 2D board's scene: the board alone, the light kept
      b.Design = 5;
      b.Material = 6;
      b.WhiteSet = b.BlackSet = 2;
      break;
    case 1:
      // A present design of 4 stays, while 8 becomes 0.
      if (b.Design < 0 || b.Design > 5) b.Design = 0;  // only the table designs
      b.Material = 4;
      // One animated colour replaces both: White 5 against Black 2 comes out as 2 and 2. Two
      // static sets are kept as they are.
      if (EitherSetAnimated(b)) b.WhiteSet = b.BlackSet = 2;
      b.Table = "table1.x";
      b.TableTexture = "marble15.jpg";
      b.TablePosition = D3DXVECTOR3(-0.55f, -4.9f, -0.28f);
      b.BoardOrigin = D3DXVECTOR3(-3.025f, -0.15f, -0.048f);
      b.BaseScale = D3DXVECTOR3(0.052f, 0.03f, 0.052f);
      light(D3DVECTOR{-1, 5, 0.5f}, kWhite, 13, 5);
      AmbientLevel = 150;
      AmbientMinimum = 100;
      background(kBlack);
      break;
    case 2:
      b.Design = 3;
      b.Material = 8;
      if (EitherSetAnimated(b)) b.WhiteSet = b.BlackSet = 2;
      b.Table = "table.x";
      b.TableTexture = "watermarble.jpg";
      b.TableNormal = "woodn.jpg";
      b.TablePosition = D3DXVECTOR3(-0.55f, 0.9f, -0.28f);
      b.TableScale = D3DXVECTOR3(0.05f, 0.04f, 0.05f);
      b.BoardOrigin = D3DXVECTOR3(-3.025f, 0.45f, -0.048f);
      light(D3DVECTOR{-20, 100, 65}, D3DCOLORVALUE{1, 1, 0.9f, 1}, 250, 230);
      AmbientLevel = 180;
      AmbientMinimum = 150;
      background(kBlack);
      break;
    case 3:
      b.Design = 7;
      b.WhiteSet = 7;
      b.BlackSet = 5;
      b.Table = "table2.x";
      b.TableTexture = "bucketi.jpg";
      b.TableNormal = "30an.jpg";
      b.TablePosition = D3DXVECTOR3(0, -0.95f, 0.5f);
      b.TableScale = D3DXVECTOR3(0.7f, 0.7f, 1);
      b.BoardOrigin = D3DXVECTOR3(-1.5f, 4.5f, -1.8f);
      light(D3DVECTOR{3, 10, 2}, D3DCOLORVALUE{0.8f, 0.8f, 0.7f, 1}, 17, 7);
      AmbientLevel = 80;
      AmbientMinimum = 50;
      background(kBlack);
      break;
    case 4:
    case 5:
      b.Design = 8;
      b.WhiteSet = b.BlackSet = 8;
      if (index == 4) {
        b.Table = "table5.x";
        b.TablePosition = D3DXVECTOR3(1.2f, 0.3f, 1.9f);
        b.TableScale = D3DXVECTOR3(0.065f, 0.052f, 0.065f);
        b.BoardOrigin = D3DXVECTOR3(-3.5f, 0.8f, -3.5f);
        b.BoardScaleX = b.BoardScaleZ = 0.4f;
        light(D3DVECTOR{0, 20, 5}, D3DCOLORVALUE{1, 0.7f, 0.7f, 1}, 50, 20);
        if (engineReady) TheEngine->GameTimeStamp2 = TheEngine->TotalTime;
      } else {
        b.BoardOrigin = D3DXVECTOR3(-3.5f, -0.05f, -3.5f);
        b.BoardScaleX = b.BoardScaleZ = 0.3f;
        light(D3DVECTOR{0, 10, 0}, D3DCOLORVALUE{1, 0.7f, 0.7f, 1}, 50, 12);
      }
      // With no base BoardBase stays -1 from the teardown, so ApplyBoardDesign dresses only the
      // squares.
      b.BaseWanted = false;
      AmbientLevel = 150;
      AmbientMinimum = 50;
      background(kBlack);
      // A global that outlives the build; CreateEnvironment sets it back to 1 before each one, so
      // only environments that need another scale name it.
      EnvironmentScale = 0.5f;
      b.LoopSound = "space.wav";
      break;
    case 6:
    case 7:
      // The game tick moves the light and flickers its colour: the build keeps the position and
      // colour the record had.
      if (index == 6) {
        b.Design = 6;
        b.WhiteSet = 5;
        b.BlackSet = 6;
        b.Table = "table.x";
        b.TableTexture = "Platte8.jpg";
        b.TableNormal = "bPlatte2.jpg";
        b.TablePosition = D3DXVECTOR3(-0.55f, 0.5f, -0.28f);
        b.TableScale = D3DXVECTOR3(0.05f, 0.04f, 0.05f);
        b.BoardOrigin = D3DXVECTOR3(-3.5f, 0.1f, -0.6f);
        b.BoardScaleX = b.BoardScaleZ = 0.25f;
        b.BaseScale = D3DXVECTOR3(0.065f, 0.065f, 0.065f);
        if (engineReady) SetTorchLight(6, 15, 10);
      } else {
        b.Design = 7;
        b.WhiteSet = 6;
        b.BlackSet = 5;
        b.BoardOrigin = D3DXVECTOR3(-3.55f, -1.08f, -3.5f);
        b.BoardScaleX = b.BoardScaleZ = 0.3f;
        b.BaseWanted = false;
        if (engineReady) SetTorchLight(7, 30, 15);
        EnvironmentScale = 1.4f;
        CapturedSlotOffset = 1.0f;
        if (engineReady) {
          SetEnvironmentFieldOfView(kPi / 6);
          // Bounds set here are kept, because PlaceCamera works out its own only while all six
          // values are still zero.
          engine::WorldBounds = engine::TBoundingBox{-16.5f, 0, -16.5f, 16.5f, 10, 16.5f};
        }
      }
      AmbientLevel = 80;
      AmbientMinimum = 20;
      background(0xFF0000FF);
      b.LoopSound = "fire.wav";
      break;
    case 8:
      b.Design = 9;
      b.WhiteSet = 9;
      b.BlackSet = 10;
      b.BoardOrigin = D3DXVECTOR3(-7, -0.84f, 4);
      b.BoardScaleX = b.BoardScaleZ = 0.45f;
      b.BaseScale = D3DXVECTOR3(0.116f, 0.01f, 0.116f);
      light(D3DVECTOR{-1, 20, 9.4f}, D3DCOLORVALUE{0.8f, 1, 0.8f, 1}, 35, 25);
      AmbientLevel = 150;
      AmbientMinimum = 50;
      background(kBlack);
      EnvironmentScale = 2.0f;
      if (engineReady) SetEnvironmentFieldOfView(kDefaultFieldOfView);
      break;
    default:  // 9 and above: the plain board
      light(D3DVECTOR{-1, 5, 0.5f}, kWhite, 13, 8);
      AmbientLevel = 150;
      AmbientMinimum = 80;
      background(kBlack);
      break;
  }
}

// Removes the last environment and opens the log for the next. The deletion has to come before
// BeginObjectLog, and the stored indexes are set to -1 so that none of them points at an object
// the new build puts in an old slot.
void Teardown() {
  engine::TEngine& e = *TheEngine;
  e.DeleteLoggedObjects();
  SetEnvironmentFieldOfView(kDefaultFieldOfView);
  // All zeros means "not set": PlaceCamera then derives the bounds from the board.
  engine::WorldBounds = engine::TBoundingBox{};
  e.BeginObjectLog();
  EnvironmentSound = -1;
  e.GameTimeStamp1 = e.TotalTime;
  BoardBase = -1;
  TableObject = -1;
  // Fires the game tick lit after the last build are outside the object log.
  for (int32_t& p : EnvParticles) {
    if (p >= 0) e.DeleteObject(engine::KindParticleSystem, p);
    p = -1;
  }
  // An empty box lets BuildBoard supply a floor if nothing built before it has.
  FloorBox = engine::TBoundingBox{};
  EnvDecorations.fill(-1);
}

void BuildTable(const TBuild& b) {
  // With no table named or its model missing, TableObject keeps the -1 from the teardown and the
  // build goes on.
  if (b.Table.empty() || !ModelAvailable(b.Table)) return;
  TableObject = TheEngine->CreateObject(b.Table, b.TablePosition, D3DXVECTOR3(0, 0, 0), b.TableScale, 2, 0, 0, -1);
  if (!engine::IsValidIndex(TheEngine->Objects, TableObject)) return;
  engine::TD3DObject& table = *TheEngine->Objects[std::size_t(TableObject)];
  table.ClearEffects();
  table.CastShadow = true;
  if (!b.TableTexture.empty()) table.SetTexture(b.TableTexture);
  if (!b.TableNormal.empty()) {
    // The normal map goes on only if the effect was accepted; otherwise the table is left with its
    // plain texture.
    if (table.AddEffect(3, "NormalMappingPointLighting")) table.SetTexture2(b.TableNormal);
  } else {
    table.AddEffect(2, "PerPixelPointLighting");
  }
}

void CoordinateLabel(char ch, const D3DXVECTOR3& at, float yaw) {
  const int32_t i = TheEngine->CreateText3D(std::string(1, ch), at, 0.06f, 0.06f, 0, 0, true, CoordinateLabelSet,
                                            false, 5, 255);
  // A label that cannot be made is left out, and the others still appear.
  if (i < 0) return;
  engine::TD2DText& text = *TheEngine->Texts3D[std::size_t(i)];
  // The quarter turn about x lays the letters flat on the board's edge; yaw then turns those on
  // the opposite side by half a circle.
  text.SetRotation(D3DXVECTOR3(kPi / 2, yaw, 0));
  // Labels are created even when coordinates are off and merely hidden, so showing them later
  // needs no rebuild.
  text.Visible = ShowCoordinates != 0;
}

void BuildBoard(const TBuild& b) {
  engine::TEngine& e = *TheEngine;
  // The default scale of 0.2 arrives as 0.54 on both axes. The eight by eight cells are the
  // squares that ApplySquares later dresses one by one.
  BoardTerrain = e.CreateTerrain("h2.jpg", "", b.BoardOrigin, 0, 2.7f * b.BoardScaleX, 2.7f * b.BoardScaleZ, 8, 8,
                                 1, 1, true, false, 3);
  if (!engine::IsValidIndex(e.Terrains, BoardTerrain)) {
    // With -1 the later steps skip the board: the camera aims at the origin and ApplyBoardDesign
    // leaves squares and base alone.
    BoardTerrain = -1;
    e.LogError("The board heightmap h2.jpg could not be loaded");
    return;
  }
  engine::TD3DTerrain& board = *e.Terrains[std::size_t(BoardTerrain)];
  D3DMATERIAL9 m{};
  m.Diffuse = D3DCOLORVALUE{0.8f, 0.8f, 0.8f, 1};
  m.Ambient = D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 1};
  m.Specular = kWhite;
  m.Emissive = D3DCOLORVALUE{0, 0, 0, 1};
  m.Power = 10;
  // The terrain draws cells without a material of their own with it, with or without an effect.
  board.TerrainMaterials[1] = board.TerrainMaterials[2] = m;

  const engine::TFloatRect cell = board.GetCellRect(engine::TPos{1, 1});
  // The sides of the rectangle may run either way along an axis; the absolute values make them
  // usable as steps.
  const float w = std::fabs(cell.Right - cell.Left), d = std::fabs(cell.Bottom - cell.Top);
  const D3DXVECTOR3 o = board.Origin;
  const engine::TBoundingBox& box = board.WorldBox;
  for (int k = 0; k < 8; ++k) {
    // Half a cell brings the label to the middle of its file. With o.x = -3 and w = 0.5, A stands
    // at -2.75 and H at 0.75.
    const float x = o.x + w / 2 + w * float(k);
    CoordinateLabel(char('A' + k), D3DXVECTOR3(x, o.y + 0.005f, o.z - 0.17f), 0);
    CoordinateLabel(char('A' + k), D3DXVECTOR3(x, o.y + 0.005f, box.MaxZ + 0.17f), kPi);
  }
  for (int k = 0; k < 8; ++k) {
    const float z = o.z + d / 2 + d * float(k);
    CoordinateLabel(char('1' + k), D3DXVECTOR3(o.x - 0.08f, o.y + 0.005f, z), 0);
    CoordinateLabel(char('1' + k), D3DXVECTOR3(box.MaxX + 0.08f, o.y + 0.005f, z), kPi);
  }

  // A design number out of range falls back to 0, as it does in ApplyBoardDesign, so the base
  // built here fits the squares applied later.
  const TBoardDesign& design = BoardDesigns[std::size_t(b.Design >= 0 && b.Design < BoardDesignCount ? b.Design : 0)];
  if (b.BaseWanted && ModelAvailable(design.BoardModel)) {
    BoardBase = e.CreateObject(design.BoardModel, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0),
                               D3DXVECTOR3(1, 1, 1), 5, 0, 0, -1);
    if (engine::IsValidIndex(e.Objects, BoardBase)) {
      engine::TD3DObject& base = *e.Objects[std::size_t(BoardBase)];
      // The base is created at the origin, scaled, measured and only then placed: its height
      // depends on the scale, and its position on the height.
      base.SetScaleEx(b.BaseScale, true);
      D3DXVECTOR3 s;
      base.GetSize(s);
      base.SetPosition(D3DXVECTOR3(o.x + (box.MaxX - box.MinX) / 2, o.y - s.y - 0.01f,
                                   o.z + (box.MaxZ - box.MinZ) / 2));
      base.SetVisible(true);
      base.SetTexture(design.BoardModelTexture);
      // A floor already set is respected. Otherwise a slab one unit thick goes under the base:
      // with box.MinY = 0 and a height of 0.3 it reaches from -1.3 to -0.3.
      if (IsEmptyBox(FloorBox)) {
        const float top = box.MinY - s.y;
        FloorBox = engine::TBoundingBox{-100, top - 1.0f, -100, 100, top, 100};
      }
    } else {
      BoardBase = -1;
    }
  }
}

// The camera orbits the board's centre; the world bounds reach 25 units around it at board
// scale 0.15, more for larger boards.
void PlaceCamera(const TBuild& b) {
  engine::TEngine& e = *TheEngine;
  D3DXVECTOR3 t(0, 0, 0);
  if (engine::IsValidIndex(e.Terrains, BoardTerrain)) {
    const engine::TD3DTerrain& board = *e.Terrains[std::size_t(BoardTerrain)];
    const engine::TBoundingBox& box = board.WorldBox;
    // Half the board's extent is added to its origin in x and z, while the height stays that of
    // the origin.
    t = board.Origin + D3DXVECTOR3((box.MaxX - box.MinX) / 2, 0, (box.MaxZ - box.MinZ) / 2);
  }
  e.SetCameraMode(1, &t, -1, engine::KindNone);
  engine::TBoundingBox& w = engine::WorldBounds;
  if (w.MinX == 0 && w.MinY == 0 && w.MinZ == 0 && w.MaxX == 0 && w.MaxY == 0 && w.MaxZ == 0) {
    // The same reach on all four sides (the far side too).
    const float rx = 25 * std::sqrt(b.BoardScaleX / 0.15f), rz = 25 * std::sqrt(b.BoardScaleZ / 0.15f);
    // The reach grows with the square root of the scale: 0.15 gives 25 units, 0.6 gives 50, and
    // the default 0.2 about 28.9. The height range is the same for every board.
    w = engine::TBoundingBox{t.x - rx, 0.2f, t.z - rz, t.x + rx, 30, t.z + rz};
  }
}

// Everything after the teardown, in order.
void BuildParts(uint8_t Index, TBuild& b) {
  // Has to come first, since the steps after it read the TBuild and the globals it sets.
  EnvironmentPart(Index, b, true);
  BuildRoomContents(Index);
  BuildHallContents(Index);
  BuildSpaceContents(Index);
  if (!b.LoopSound.empty()) {
    EnvironmentSound = TheEngine->CreateSound(b.LoopSound, 0);
    // The sound is created even while sound is off and just not started, so its index is there if
    // it is wanted later.
    if (EnvironmentSound >= 0 && SoundOn) TheEngine->PlaySound(EnvironmentSound, true, true, 0);
  }
  BuildTable(b);
  // The planet's table is the object the game tick rocks and scrolls.
  if (Index == 4) EnvDecorations[0] = TableObject;
  BuildBoard(b);
  // Needs the finished board, as the camera target and the bounds are measured on the terrain.
  PlaceCamera(b);
  PlaceCapturedFigures();
  ApplyLighting();
  chess::ResetCamera();
}

}  // namespace

// Looks for a loose file in the Data folder first, ignoring case, and only then in the pak.
// TheEngine must exist, as both the pak search and the error log go through it.
bool ModelAvailable(const std::string& name) {
  if (!settings::FindFileNoCase(settings::ProgramDir(), "Data/" + name).empty() ||
      TheEngine->FindPakEntry(name) >= 0)
    return true;
  TheEngine->LogError("The model " + name + " was not found; the environment is built without it");
  return false;
}

void CreateEnvironment(uint8_t Index, bool Initial) {
  Environment = Index;
  TBuild b;
  AmbientLevel = 100;
  AmbientMinimum = 50;
  // Reset here and not in the teardown, so that it also holds without a ready engine and
  // ApplyBoardDesign finds no board to dress.
  BoardTerrain = -1;
  EnvironmentScale = 1.0f;
  CapturedSlotOffset = 0;
  // Environments 0, 1, 3 and those from 9 up share the first sound; 4 with 5 and 6 with 7 share
  // one each.
  CheckSound = Index == 2                ? CheckSounds[3]
               : Index == 4 || Index == 5 ? CheckSounds[1]
               : Index == 6 || Index == 7 ? CheckSounds[2]
               : Index == 8               ? CheckSounds[4]
                                          : CheckSounds[0];
  const bool engineReady = TheEngine && TheEngine->Initialized;
  {
    // The object log is closed however the build ends; an exception goes on to the caller.
    struct TLogCloser {
      // Runs at the end of the inner block, before ApplyBoardDesign. What the set switch creates
      // is therefore not logged as part of the environment, and the next teardown does not take it
      // for scenery.
      ~TLogCloser() {
        if (TheEngine) TheEngine->EndObjectLog();
      }
    } closer;
    if (!engineReady) {
      EnvironmentPart(Index, b, false);
    } else {
      Teardown();
      BuildParts(Index, b);
    }
  }
  // On the first build the choices gathered in the TBuild are not applied here; the caller has to
  // apply a design itself.
  if (!Initial) ApplyBoardDesign(b.Design, b.Material, b.WhiteSet, b.BlackSet, false);
  if (engineReady && !chess::IsStaticPieceSet(b.WhiteSet)) TheEngine->ShadowsOn = false;
  // The start view is fitted to the pieces of the sets just applied (the first build leaves
  // them to the new game, which fits it then).
  if (engineReady && !Initial) {
    // The stored view has to be dropped before the reset, or the camera would return to the one
    // fitted to the earlier pieces. The reset at the end of BuildParts came before the sets were
    // switched, so a second one is needed.
    ForgetStartView();
    chess::ResetCamera();
  }
}

}  // namespace korvane::game3d
