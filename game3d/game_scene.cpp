/*
 * Builds the 3D game scene and fits it to the settings on the host's controls. CreateGameObjects
 * runs once through light, pieces, icons, sounds, environment, game state and physics, and sets
 * SceneActive when that has worked. The other functions can then be called again whenever a
 * control changes: they read its value and write it into the objects held by TheEngine. Lighting,
 * volume and shadow settings do nothing while there is no engine.
 */
#include "game3d/game_scene.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/turn.h"
#include "effects/background.h"
#include "effects/particles.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/object_lists.h"
#include "game3d/environment.h"
#include "game3d/figure_list.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_log.h"
#include "game3d/scene_state.h"
#include "game3d/start_view.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"
#include "scene/env_mirror.h"
#include "scene/light.h"
#include "scene/md2_model.h"
#include "scene/md2_object.h"
#include "scene/terrain.h"
#include "scene/xfile.h"
#include "scene/xobject.h"

namespace korvane::game3d {

using d3d9::D3DCOLOR;
using d3d9::D3DCOLORVALUE;
using d3d9::D3DMATERIAL9;
using d3d9::D3DVECTOR;
using d3dx9::D3DXVECTOR3;
using engine::TheEngine;

uint8_t SceneActive = 0;
// Set when the control panel changes width in 2D mode, where the engine is not resized at once.
uint8_t ResizePending = 0;
vcl::TBitmap* CheckIconWhite = nullptr;
vcl::TBitmap* CheckIconBlack = nullptr;
// Sound indices stay -1 until CreateSounds fills them, which does not happen without DirectSound.
int32_t MoveSound1 = -1, MoveSound2 = -1, MoveSound3 = -1;
std::array<int32_t, 5> CheckSounds = {-1, -1, -1, -1, -1};
int32_t CheckSound = -1;
int32_t CaptureSound = -1, ButtonSound = -1, PromotionSound = -1, Collision2Sound = -1;
std::array<int32_t, 5> HauntSounds = {-1, -1, -1, -1, -1};
int32_t SpiderSound = -1;

namespace {

constexpr int32_t kControlPanelWidth = 166;

bool EngineInitialised() { return TheEngine && TheEngine->Initialized; }

// The scene's sounds in the order they are made, each with the global that keeps its index.
void CreateSounds() {
  const int32_t volume = SoundVolume();
  struct TSoundFile {
    const char* name;
    int32_t* index;
  };
  const TSoundFile files[] = {
      {"move1.wav", &MoveSound1},       {"move2.wav", &MoveSound2},       {"move3.wav", &MoveSound3},
      {"check.wav", &CheckSounds[0]},   {"check2.wav", &CheckSounds[1]},  {"check3.wav", &CheckSounds[2]},
      {"check4.wav", &CheckSounds[3]},  {"check5.wav", &CheckSounds[4]},  {"button.wav", &ButtonSound},
      {"capture.wav", &CaptureSound},   {"lazer.wav", &engine::LaserSound}, {"impact.wav", &engine::ImpactSound},
      {"plasma.wav", &engine::PlasmaSound}, {"umwandl.wav", &PromotionSound}, {"collision2.wav", &Collision2Sound},
      {"envhr1.wav", &HauntSounds[0]},  {"envhr2.wav", &HauntSounds[1]},  {"envhr3.wav", &HauntSounds[2]},
      {"envhr4.wav", &HauntSounds[3]},  {"envhr5.wav", &HauntSounds[4]},  {"spider.wav", &SpiderSound},
  };
  for (const TSoundFile& f : files) *f.index = TheEngine->CreateSound(f.name, volume);
}

void LoadCheckIcons() {
  // TColor keeps blue in the high byte, so 0xFF0000 is blue here and not red.
  const vcl::TColor blue = vcl::TColor(0xFF0000);
  if (!engine::LoadPictureBitmap(CheckIconWhite, "schachw.bmp", true, blue))
    SceneLog("The check icon schachw.bmp could not be loaded");
  if (!engine::LoadPictureBitmap(CheckIconBlack, "schachs.bmp", true, blue))
    SceneLog("The check icon schachs.bmp could not be loaded");
}

// Physics for the pieces: animated pieces of both colours, walking, follow their own switch.
void ChoosePhysics() {
  // One static side is enough for either switch to turn physics on: with White animated, Black
  // static and just UseODEStatic set, PhysicsOn becomes 1. With two animated sets and the button
  // down, UseODEStatic no longer counts.
  const bool anyStatic = chess::IsStaticPieceSet(WhitePieceSet) || chess::IsStaticPieceSet(BlackPieceSet);
  if (anyStatic || !Host().IsButtonDown(TButton::AnimMD2))
    PhysicsOn = (UseODEStatic || UseODEAnim) ? 1 : 0;
  else
    PhysicsOn = UseODEAnim ? 1 : 0;
}

D3DCOLORVALUE Scaled(const D3DCOLORVALUE& c, float b) { return D3DCOLORVALUE{c.r * b, c.g * b, c.b * b, c.a}; }

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(float v) { return int32_t(std::nearbyint(v)); }

}  // namespace

// A VSound of 0 gives -5000, 30 gives -2000 and 50 gives 0.
int32_t SoundVolume() { return int32_t(VSound) * 100 - 5000; }

bool CreateGameObjects() {
  try {
    Host().SetComboIndex(TCombo::Environment, Environment);
    TableObject = -1;
    engine::WorldBounds = engine::TBoundingBox{-25, 0.2f, -25, 25, 30, 25};
    if (EngineInitialised()) {
      // ApplyLighting works on the first light of the list, so this one is made before that call.
      TheEngine->CreateLight("Light1");
      AddStartFigures();
    }
    LoadCheckIcons();
    // CreateSounds uses TheEngine without a test of its own and depends on this one.
    if (TheEngine && TheEngine->DirectSound) CreateSounds();
    CreateEnvironment(Environment, true);
    chess::InitGameState();
    // Settles PhysicsOn before the branch below decides whether the physics world is made or
    // removed.
    ChoosePhysics();
    Host().MirrorBoardClick();
    ApplyLighting();
    // A world made while the new game switched the sets goes when physics ends up off.
    if (PhysicsOn)
      CreatePhysics();
    else
      DestroyPhysics();
    // The start view, fitted to the pieces of the new game's sets.
    ForgetStartView();
    chess::ResetCamera();
    // Comes after the last step that can throw, so a failed build does not mark the scene as
    // active.
    SceneActive = 1;
    return true;
  } catch (const std::exception& error) {
    // What was made stays for the engine's clean-up; the caller gives up 3D.
    SceneLog(std::string("Error in CreateGameObjects: ") + error.what());
  } catch (...) {
    SceneLog("Error in CreateGameObjects: unknown error");
  }
  // Reached from both handlers but not after success, which has already returned.
  vcl::ShowMessage("Error in CreateGameObjects");
  return false;
}

void WaitRendering(int32_t Milliseconds) {
  if (!TheEngine) return;
  // Both clocks are read in seconds; the tick count in milliseconds stands in while the engine is
  // not initialised.
  auto now = [] { return EngineInitialised() ? TheEngine->GetTime() : double(vcl::GetTickCount()) / 1000; };
  const double end = now() + double(Milliseconds) / 1000;
  do {
    // Handlers run in here and may close the game or change the mode, so the close request, engine
    // and Mode3D are tested after it on each pass. The loop body runs at least once, even for 0
    // milliseconds.
    if (vcl::Application) vcl::Application->ProcessMessages();
    // A closing run shows nothing more.
    if (chess::CloseRequested()) return;
    if (EngineInitialised() && Mode3D == 1) {
      TheEngine->Render();
      if (PhysicsOn) UpdateODEWorld();
    }
  } while (now() <= end);
}

void ApplySoundVolume() {
  if (TheEngine) TheEngine->SetSoundVolume(SoundVolume(), -1);
}

void ApplyLighting() {
  if (!EngineInitialised()) return;
  engine::TEngine& e = *TheEngine;
  const int32_t maxValue = Host().SliderMax(TSlider::Brightness);
  // Brightness as a fraction of the slider's range. A maximum of 0 counts as full brightness and
  // avoids a division by zero.
  const float b = maxValue != 0 ? float(Host().SliderValue(TSlider::Brightness)) / float(maxValue) : 1.0f;
  // The floor keeps a dark setting visible: level 100 at half brightness gives 50, but with a
  // minimum of 60 the result is 60.
  const int32_t a = std::max(RoundEven(float(AmbientLevel) * b), AmbientMinimum);
  const D3DCOLOR grey = D3DCOLOR(0xFF000000u | uint32_t(a & 0xFF) << 16 | uint32_t(a & 0xFF) << 8 | uint32_t(a & 0xFF));
  if (e.Device) e.Device->SetRenderState(d3d9::D3DRS_AMBIENT, grey);
  engine::TD3DLight* light = e.Lights.empty() ? nullptr : e.Lights[0];
  // The ambient grey is already set by now; without a light the background keeps its old colour
  // too.
  if (!light) return;
  light->Enable(true);
  light->Light.Falloff = 0;
  // Direct3D divides the light by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d, so 1 and
  // 0 here take away the loss that grows linearly with distance.
  light->Light.Attenuation0 = 1.0f;
  light->Light.Attenuation1 = 0;
  light->Light.Range = 5000.0f;
  if (!e.LightSources.empty()) {
    engine::TLightSource& source = e.LightSources[0];
    // The radius shrinks with brightness down to MinRadius: base 2 at a quarter brightness would
    // be 0.5, but a minimum of 1 holds it at 1.
    source.Radius = std::max(source.BaseRadius * b, source.MinRadius);
    light->SetPosition(source.Position);
    light->SetAmbient(Scaled(source.Ambient, b));
    light->SetDiffuse(Scaled(source.Diffuse, b));
    light->SetSpecular(Scaled(source.Specular, b));
  } else {
    light->SetPosition(D3DVECTOR{7, 7, 0});
  }
  if (e.Background) {
    // Full brightness gives 200 and half gives 100. The clamp keeps the value within one byte, so
    // it cannot spill into the neighbouring channel.
    const uint32_t c = uint32_t(std::clamp(RoundEven(200 * b), 0, 255));
    e.Background->SetColor(D3DCOLOR(0xFF000000u | c << 16 | c << 8 | c));
  }
  light->Light.Type = d3d9::D3DLIGHT_POINT;
  // Comes last because the lines above only fill in the light's fields.
  light->Apply();
}

bool UpdateBoardMirror() {
  if (!EngineInitialised()) return false;
  engine::TEngine& e = *TheEngine;
  // The old mirror goes first in any case, so a released button simply leaves none and still
  // returns true.
  e.FreeMirror();
  bool result = true;
  if (Host().IsButtonDown(TButton::MirrorBoard)) {
    result = false;
    if (engine::IsValidIndex(e.Terrains, BoardTerrain)) {
      const engine::TBoundingBox& b = e.Terrains[std::size_t(BoardTerrain)]->WorldBox;
      try {
        // The mirror floats just above the board, because faces in the same plane would fight over
        // depth. It is 0.003 higher at MaxZ than at MinZ, which tilts it slightly.
        result = e.CreateMirror(D3DVECTOR{b.MinX, b.MaxY + 0.008f, b.MaxZ}, D3DVECTOR{b.MaxX, b.MaxY + 0.008f, b.MaxZ},
                                D3DVECTOR{b.MaxX, b.MaxY + 0.005f, b.MinZ}, D3DVECTOR{b.MinX, b.MaxY + 0.005f, b.MinZ},
                                "");
      } catch (const std::exception& error) {
        SceneLog(std::string("The board mirror could not be made: ") + error.what());
        result = false;
      }
    }
  }
  if (e.Mirror) {
    // The reflection is weighted by one minus the colour already drawn: over a bright 0.8 it
    // counts 0.2, over a dark 0.1 it counts 0.9, so dark squares reflect more.
    e.Mirror->SetSrcBlend(d3d9::D3DBLEND_INVDESTCOLOR);
    e.Mirror->SetDestBlend(d3d9::D3DBLEND_DESTALPHA);
  }
  // Lets the button come up again after a failure, so that it matches a board without a mirror.
  if (!result) Host().SetButtonPressed(TButton::MirrorBoard, false);
  return result;
}

void ToggleControlPanel() {
  Host().SetControlPanelWidth(Host().ControlPanelWidth() == 0 ? kControlPanelWidth : 0);
  Host().LayoutBoard2D();
  if (Mode3D == 0)
    ResizePending = 1;
  else if (EngineInitialised())
    TheEngine->Resize();
}

void ApplyShadowQuality() {
  if (!TheEngine) return;
  int32_t q = Host().ComboIndex(TCombo::ShadowQuality);
  // An index of -1, as with nothing selected, falls to the lowest quality, 0.
  q = std::clamp(q, 0, 2);
  const float ratio = q == 0 ? 0.5f : q == 1 ? 0.75f : 1.0f;
  for (engine::TD3DObject* object : TheEngine->Objects) {
    if (!object || object->Group > 1 || !object->CastShadow) continue;
    object->Changed = true;
    if (engine::TXFile* model = object->ModelObject()) model->SetShadowDetail(ratio);
  }
  for (engine::TD3DMD2* object : TheEngine->MD2Objects) {
    if (!object || object->Group > 1 || !object->CastShadow) continue;
    object->Changed = true;
    // MD2 models take the level 0 to 2 itself, where the .x models above take a ratio of 0.5, 0.75
    // or 1.
    if (engine::TQuakeModel* model = object->ModelObject()) model->ShadowQuality = uint8_t(q);
  }
}

}  // namespace korvane::game3d
