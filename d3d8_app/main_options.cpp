// This build's options panel: opening and closing it, SyncOptions and the controls that act at
// once. One piece set for both colours; the physics world keeps running while the panel is open.
#include <cmath>

#include "app/net_link.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/think.h"
#include "d3d8/board_design.h"
#include "d3d8/computer_move.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/piece_sets.h"
#include "d3d8/scene_services.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "d3d8_app/main_window.h"
#include "engine/input_state.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {

namespace {
constexpr const char* NotSupported = "This effect is not supported by your graphics card";
}  // namespace

void TFMain::InstallOptionHandlers() {
  bOptionen->OnClick = [this](TObject* s) { bOptionenClick(s); };
  btAnimMD2->OnClick = [this](TObject* s) { btAnimMD2Click(s); };
  btSchatten->OnClick = [this](TObject* s) { btSchattenClick(s); };
  btMusikOn->OnClick = [this](TObject* s) { btMusikOnClick(s); };
  btReflexion->OnClick = [this](TObject* s) { btReflexionClick(s); };
  btLampeTop->OnClick = [this](TObject* s) { btLampeClick(s); };
  btLampeSide->OnClick = [this](TObject* s) { btLampeClick(s); };
  btMirrorBrett->OnClick = [this](TObject* s) { btMirrorBrettClick(s); };
  btMirrorTisch->OnClick = [this](TObject* s) { bTischClick(s); };
  btSoundOn->OnClick = [this](TObject* s) { btSoundOnClick(s); };
  cbDarstellungBrett->OnChange = [this](TObject* s) { cbDarstellungBrettChange(s); };
  cbDarstellungTisch->OnChange = [this](TObject* s) { cbDarstellungBrettChange(s); };
  cbDarstellungFiguren->OnChange = [this](TObject* s) { cbDarstellungFigurenChange(s); };
  cbDarstellungFigurenTex->OnChange = [this](TObject* s) { cbDarstellungFigurenChange(s); };
  cbBack->OnChange = [this](TObject* s) { cbBackClick(s); };
  // The button that adds a picture of the user's, beside the background list.
  bAddBack = new widgets::TSknSpeedButton(this);
  bAddBack->SetParent(pOptionen);
  bAddBack->SetName("bAddBack");
  bAddBack->SetCaption("Add...");
  bAddBack->SetBounds(cbBack->Left() + cbBack->Width() + 6, cbBack->Top(), 60, 22);
  bAddBack->OnClick = [this](TObject* s) { bAddBackClick(s); };
}

// ---- Opening and closing

void TFMain::bOptionenClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  // An awaited move animation does not keep the panel closed; a search does.
  if (!ComputerThinking) OpenOptions();
}

void TFMain::OpenOptions() {
  for (widgets::TSknProgress* slider : {pgFigureSize, pgAnimSpeed, pgBrightness, pgVolumeSnd}) slider->Repaint();
  cbSchwierigkeit->SetItemIndex(chess::Level - 1);
  cbBack->SetItemIndex(Stored.Background);
  pgFigureSize->SetUserValue(int(std::lround(PieceSize * 10)));
  pgVolumeSnd->SetUserValue(VSound);
  pgVolumeMusic->SetUserValue(Stored.VMusic);
  // Centred beside the control panel, not clamped: a panel larger than the room starts above or
  // left of the window.
  const int left = (Width() - pControl->Width() - pOptionen->Width()) / 2;
  const int top = (Height() - pOptionen->Height()) / 2;
  pOptionen->SetBounds(left, top, pOptionen->Width(), pOptionen->Height());
  pControl->SetEnabled(false);
  pOptionen->SetVisible(true);
  pOptionen->BringToFront();
  lbNetworkgame->SetCaption(NetworkStatusText);
  btUseODE->SetPressed(PhysicsOn != 0);
  SyncOptions();
  const bool white = chess::Players[0].IsComputer, black = chess::Players[1].IsComputer;
  cbGameMode->SetItemIndex(white && black ? 2 : black ? 1 : 0);
}

void TFMain::btOptionsCloseClick(TObject*) {
  PlayClickSound();
  vcl::Screen->SetCursor(chess::ThinkingCursor);
  chess::Level = cbSchwierigkeit->ItemIndex() + 1;
  VSound = int8_t(pgVolumeSnd->UserValue());
  SoundOn = btSoundOn->Pressed() && VSound > 0;
  PhysicsOn = btUseODE->Pressed();
  if (IsStaticPieceSet() || !btAnimMD2->Pressed())
    UseODEStatic = PhysicsOn;
  else
    UseODEAnim = PhysicsOn;
  ApplySoundVolume();
  pOptionen->SetVisible(false);

  const bool network = ApplyOpponentChoice();

  TeachingMode = btLern->Pressed();
  MarkThreatenedFigures(int8_t(chess::SideToMove));
  if (!TeachingMode && EngineReady())
    if (TD3DTerrain* board = BoardTerrain()) board->ClearMarks();

  // An animated set walks: its figures take a third of the slider's speed.
  const int speed = pgAnimSpeed->UserValue();
  Brett2D->SetAnimation(uint8_t(speed));
  const bool staticSet = IsStaticPieceSet();
  for (const auto& figure : Figures)
    if (figure) figure->SetMoveSpeed(staticSet ? float(speed) : float(speed) / 3.0f);

  if (PhysicsOn) {
    CreatePhysics();
  } else {
    DestroyPhysics();
    RealignFigures(false);
  }

  const int toMove = chess::PlayerToMove == 1 ? 1 : 0;
  if (chess::Players[std::size_t(toMove)].IsComputer && !chess::SetupMode) {
    RefreshBoard2D();
    // The computer's move is played here, under the busy cursor.
    chess::TurnDone = ComputerMove(false, false);
  } else if (network && app::NetLink && app::NetLink->Server.Active()) {
    // The host tells the peer its colour; autoplay is not a colour and counts as Black.
    int colour = cbGameMode->ItemIndex();
    if (colour == 2) {
      colour = 1;
      cbGameMode->SetItemIndex(1);
    }
    app::NetLink->SendControl(10, colour == 0 ? "1" : "0");
  }
  Brett2D->SetZiehenmoeglich(chess::SetupMode || chess::IsHumanSide(int8_t(chess::SideToMove)));
  pControl->SetEnabled(true);
  vcl::Screen->SetCursor(vcl::crDefault);
  engine::MouseState.Left = false;
  engine::MouseState.Right = false;
}

void TFMain::SyncOptions() {
  const bool staticSet = IsStaticPieceSet();
  cbDarstellungFigurenTex->SetEnabled(staticSet);
  const bool view3D = btGraphicMode->Pressed();
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{btMirrorBrett, btMirrorTisch, btSchatten, btReflexion,
                                                               btAnimMD2, pgAnimSpeed, btLampeTop, btLampeSide,
                                                               pgBrightness, btUseODE})
    c->SetEnabled(view3D);
}

// ---- Sliders

bool TFMain::LeftButtonHeld() { return engine::MouseState.Left; }

void TFMain::OptionSliderChanged(widgets::TSknProgress* slider) {
  if (slider == pgFigureSize) {
    ApplyPieceSize();
  } else if (slider == pgBrightness) {
    ApplyLighting();
  } else if (slider == pgVolumeSnd) {
    VSound = int8_t(slider->UserValue());
    btSoundOn->SetPressed(true);
    SoundOn = VSound > 0;
    ApplySoundVolume();
  } else if (slider == pgVolumeMusic) {
    Stored.VMusic = int8_t(slider->UserValue());
    if (TheEngine) TheEngine->SetMusicVolume(Stored.VMusic * 100 - 5000);
  }
}

void TFMain::ApplyPieceSize() {
  PieceSize = float(pgFigureSize->UserValue()) / 10.0f;
  for (const auto& figure : Figures)
    if (figure) figure->SetSize(PieceSize);
}

// ---- Controls that act at once

void TFMain::btAnimMD2Click(TObject*) {
  PlayClickSound();
  Animated = btAnimMD2->Pressed();
  btUseODE->SetPressed(((IsStaticPieceSet() || !btAnimMD2->Pressed()) && UseODEStatic) || UseODEAnim);
}

void TFMain::btSchattenClick(TObject*) {
  if (TheEngine) TheEngine->ShadowsOn = btSchatten->Pressed();
  ApplyLighting();
}

void TFMain::btMusikOnClick(TObject*) {
  PlayClickSound();
  Stored.MusicOn = btMusikOn->Pressed();
  const int item = cbMusik->ItemIndex();
  if (Stored.MusicOn && item >= 0 && TheEngine)
    TheEngine->PlayMusic(settings::ProgramDir() + "/Midi/" + cbMusik->Items()->Strings(item),
                         Stored.VMusic * 100 - 5000);
  else if (TheEngine)
    TheEngine->StopMusic();
}

void TFMain::btReflexionClick(TObject*) {
  PlayClickSound();
  if (!EngineReady()) return;
  if (!btReflexion->Pressed()) {
    ReflectionsOn = 0;
  } else if (TheEngine->Caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) {
    ReflectionsOn = 1;
  } else {
    if (pOptionen->Visible()) vcl::ShowMessage(NotSupported);
    btReflexion->SetPressed(false);
    ReflectionsOn = 0;  // the raised button and the scene agree
  }
  AppliedMaterial = -1;
  ApplyBoardDesign(int16_t(cbDarstellungBrett->ItemIndex()), int16_t(cbDarstellungFiguren->ItemIndex()),
                   int16_t(cbDarstellungFigurenTex->ItemIndex()), int16_t(cbDarstellungTisch->ItemIndex() - 1));
}

void TFMain::btLampeClick(TObject*) {
  PlayClickSound();
  ApplyLighting();
}

void TFMain::btMirrorBrettClick(TObject*) {
  PlayClickSound();
  if (!EngineReady()) return;
  if (!UpdateBoardMirror()) {
    if (pOptionen->Visible()) vcl::ShowMessage(NotSupported);
    btMirrorBrett->SetPressed(false);
  }
}

}  // namespace korvane::d3d8
