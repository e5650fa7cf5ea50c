// This build's options panel: opening and closing it, SyncOptions and the controls that act at
// once. One piece set for both colours; the physics world keeps running while the panel is open.
#include <algorithm>
#include <cmath>

#include "app/options_panel.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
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
#include "d3d8/text3d.h"
#include "d3d8_app/backgrounds.h"
#include "d3d8_app/main_window.h"
#include "engine/input_state.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/lists.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::d3d8 {

namespace {

constexpr const char* NotSupported = "This effect is not supported by your graphics card";

using namespace app::option_rows;
// The background row: the list shows a small copy of each picture.
constexpr int BackgroundRowHeight = 54;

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
  btSchrift->OnClick = [this](TObject* s) { btSchriftClick(s); };
  btMultiSampling->OnClick = [this](TObject* s) { btMultiSamplingClick(s); };
  btOpenLib->OnClick = [this](TObject* s) { btOpenLibClick(s); };
  // Teaching mode and physics are taken over when the panel closes; their click only sounds.
  btLern->OnClick = [this](TObject*) { PlayClickSound(); };
  btUseODE->OnClick = [this](TObject*) { PlayClickSound(); };
  cbOptGegner->OnChange = [this](TObject* s) { cbOptGegnerChange(s); };
  cbMusik->OnChange = [this](TObject* s) { cbMusikChange(s); };
  cbDarstellungBrett->OnChange = [this](TObject* s) { cbDarstellungBrettChange(s); };
  cbDarstellungTisch->OnChange = [this](TObject* s) { cbDarstellungBrettChange(s); };
  cbDarstellungFiguren->OnChange = [this](TObject* s) { cbDarstellungFigurenChange(s); };
  cbDarstellungFigurenTex->OnChange = [this](TObject* s) { cbDarstellungFigurenChange(s); };
  cbBack->OnChange = [this](TObject* s) { cbBackClick(s); };
  // A network game is not started or joined during a turn: it takes the computer's players away
  // and opens the move list under the search or the walk. The button goes back as it was.
  for (widgets::TSknSpeedButton* button : {btNTStart, btNTConnect}) {
    const auto act = button->OnClick;
    button->OnClick = [this, button, act](TObject* s) {
      if (RefuseDuringTurn()) {
        button->SetPressed(!button->Pressed());
        return;
      }
      if (act) act(s);
    };
  }
  // The button that adds a picture of the user's, beside the background list.
  bAddBack = new widgets::TSknSpeedButton(this);
  bAddBack->SetParent(pOptionen);
  bAddBack->SetName("bAddBack");
  bAddBack->SetCaption("Add...");
  bAddBack->OnClick = [this](TObject* s) { bAddBackClick(s); };
  LayoutOptionsPanel();
}

void TFMain::LayoutOptionsPanel() {
  int bottom[2] = {Margin, Margin};
  // A control in the current row of a column, left pixels into it; a low one centred in the row.
  auto put = [&](vcl::TControl* c, int column, int left, int width, int height = 22) {
    app::PlaceInRow(c, bottom[column], column, left, width, height);
  };
  // The row's caption: a label of the form's, or a new one with the text.
  auto caption = [&](int column, widgets::TSknLabel* label, const char* text = nullptr, int width = CaptionWidth) {
    if (!label) {
      label = new widgets::TSknLabel(this);
      label->SetParent(pOptionen);
      label->SetCaption(text);
    }
    label->Font()->SetColor(app::PanelCaptionColour);
    put(label, column, 0, width, 18);
    return label;
  };
  auto row = [&](int column, const char* text, vcl::TControl* control, int width = ControlWidth) {
    caption(column, nullptr, text);
    put(control, column, ControlLeft, width, dynamic_cast<widgets::TSknProgress*>(control) ? 14 : 22);
    bottom[column] += RowHeight;
  };

  // Left: the game, the designs, the background and the look of the pieces.
  row(0, "Computer opponent", cbOptGegner);
  row(0, "Level", cbSchwierigkeit, 60);
  row(0, "Opponent plays", cbGameMode);
  row(0, "Board", cbDarstellungBrett);
  caption(0, lbTable);
  put(cbDarstellungTisch, 0, ControlLeft, ControlWidth);
  bottom[0] += RowHeight;
  row(0, "Set of pieces", cbDarstellungFiguren);
  lbMaterial = caption(0, nullptr, "Material");
  put(cbDarstellungFigurenTex, 0, ControlLeft, ControlWidth);
  bottom[0] += RowHeight;
  // The background: its picture list, and under the caption the button that adds one.
  caption(0, nullptr, "Background");
  cbBack->SetImageList(BmpBack);
  cbBack->SetItemHeight(BackgroundThumbHeight + 2);
  cbBack->SetDropDownCount(6);
  put(cbBack, 0, ControlLeft, ControlWidth, BackgroundThumbHeight + 8);
  bottom[0] += RowHeight;
  put(bAddBack, 0, 0, 80);
  bottom[0] += BackgroundRowHeight - RowHeight;
  row(0, "Uplift (3D)", pgZughoehe);
  row(0, "Size (3D)", pgFigureSize);
  row(0, "Board reflection (3D) ..........", btMirrorBrett, ToggleWidth);
  row(0, "Table reflection (3D) ..........", btMirrorTisch, ToggleWidth);
  row(0, "Piece reflection (3D) ..........", btReflexion, ToggleWidth);
  caption(0, lbShadows);
  put(btSchatten, 0, ControlLeft, ToggleWidth);
  bottom[0] += RowHeight;

  // Right: the view, effects, sound and music, light, play aids, physics, speed, network.
  row(1, "3D mode .............................", btGraphicMode, ToggleWidth);
  row(1, "Multisampling (3D)..............", btMultiSampling, ToggleWidth);
  row(1, "Animations (3D) .................. ", btAnimMD2, ToggleWidth);
  auto volume = [&](widgets::TSknProgress* slider) {
    auto* l = new widgets::TSknLabel(this);
    l->SetParent(pOptionen);
    l->SetCaption("Volume");
    l->Font()->SetColor(app::PanelCaptionColour);
    put(l, 1, ControlLeft + ToggleWidth + 8, 50, 18);
    put(slider, 1, ControlLeft + ToggleWidth + 60, ControlWidth - ToggleWidth - 60, 14);
  };
  caption(1, nullptr, "Sound effects ......................");
  put(btSoundOn, 1, ControlLeft, ToggleWidth);
  volume(pgVolumeSnd);
  bottom[1] += RowHeight;
  // The music list reaches into the caption's room: its file names are long.
  caption(1, nullptr, "Music ....", ControlLeft - 86);
  put(cbMusik, 1, ControlLeft - 80, 80 + ControlWidth - ToggleWidth - 8);
  put(btMusikOn, 1, ColumnWidth - ToggleWidth, ToggleWidth);
  bottom[1] += RowHeight;
  volume(pgVolumeMusic);
  bottom[1] += RowHeight;
  caption(1, lbLight);
  put(btLampeTop, 1, ControlLeft, 70);
  put(btLampeSide, 1, ControlLeft + 80, 70);
  bottom[1] += RowHeight;
  row(1, "Brightness", pgBrightness);
  row(1, "Board coordinates .....", btSchrift, ToggleWidth);
  row(1, "Teaching mode ..........", btLern, ToggleWidth);
  row(1, "Openings library .........", btOpenLib, ToggleWidth);
  row(1, "Physics engine ...........", btUseODE, ToggleWidth);
  row(1, "Speed of move", pgAnimSpeed);
  caption(1, lbNetwork);
  put(btNTStart, 1, ControlLeft, 70);
  put(btNTConnect, 1, ControlLeft + 80, 70);
  bottom[1] += RowHeight;
  caption(1, lbIP, nullptr, 30);
  put(edIPAdresse, 1, 40, CaptionWidth - 40);
  lbNetworkgame->Font()->SetColor(app::PanelCaptionColour);
  put(lbNetworkgame, 1, ControlLeft, ControlWidth, 18);
  bottom[1] += RowHeight;

  // The close button under both columns, on the right.
  const int end = std::max(bottom[0], bottom[1]) + 8;
  btOptionsClose->SetBounds(PanelWidth - Margin - 120, end, 120, 32);
  pOptionen->SetBounds(pOptionen->Left(), pOptionen->Top(), PanelWidth, end + 32 + Margin);
  pOptionen->SetColor(vcl::RGB(40, 44, 52));
  app::UseToggleGlyph({btMirrorBrett, btMirrorTisch, btReflexion, btSchatten, btGraphicMode, btMultiSampling, btAnimMD2,
                       btSoundOn, btMusikOn, btSchrift, btLern, btOpenLib, btUseODE, btLampeTop, btLampeSide});
  // The two lights keep their names beside the box: which one is on shows at a glance.
  btLampeTop->SetCaption("Top");
  btLampeSide->SetCaption("Side");
  // A release anywhere on the panel ends a slider's drag, also over what this build added.
  for (int i = 0; i < pOptionen->ControlCount(); ++i) {
    vcl::TControl* c = pOptionen->Controls(i);
    if (!c->OnMouseUp)
      c->OnMouseUp = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
        FormMouseUp(s, b, sh, x, y);
      };
  }
}

// ---- Opening and closing

void TFMain::bOptionenClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  // An awaited move animation does not keep the panel closed; a search does, and says so.
  if (ComputerThinking) {
    RefuseDuringTurn();
    return;
  }
  OpenOptions();
}

// Centred beside the control panel; a panel larger than that room starts at the window's left or
// top edge, never outside it (it then lies over the disabled control panel).
void TFMain::CentreOptionsPanel() {
  const int left = (ClientWidth() - pControl->Width() - pOptionen->Width()) / 2;
  const int top = (ClientHeight() - pOptionen->Height()) / 2;
  pOptionen->SetBounds(std::max(0, left), std::max(0, top), pOptionen->Width(), pOptionen->Height());
}

void TFMain::OpenOptions() {
  for (widgets::TSknProgress* slider : {pgFigureSize, pgAnimSpeed, pgBrightness, pgVolumeSnd}) slider->Repaint();
  // A level kept from the settings beyond the list is shown, and kept at the close, as its
  // nearest: the list showing nothing would make the close's level 0.
  app::ShowLevel(*cbSchwierigkeit, chess::Level);
  FillBackgroundImages();
  cbBack->SetItemIndex(Stored.Background);
  pgFigureSize->SetUserValue(int(std::lround(PieceSize * 10)));
  pgVolumeSnd->SetUserValue(VSound);
  pgVolumeMusic->SetUserValue(Stored.VMusic);
  CentreOptionsPanel();
  pControl->SetEnabled(false);
  pOptionen->SetVisible(true);
  pOptionen->BringToFront();
  lbNetworkgame->SetCaption(NetworkStatusText);
  btUseODE->SetPressed(PhysicsOn != 0);
  SyncOptions();
  // In a network game both players are human here: the list keeps the colours the game was given
  // (the host's choice, or its line), which the close applies and the host sends again.
  if (chess::IsNetworkGame()) return;
  const bool white = chess::Players[0].IsComputer, black = chess::Players[1].IsComputer;
  cbGameMode->SetItemIndex(white && black ? 2 : black ? 1 : 0);
}

void TFMain::btOptionsCloseClick(TObject*) {
  PlayClickSound();
  vcl::Screen->SetCursor(chess::ThinkingCursor);
  // Closed while a turn is under way (the panel opened during a walk stays open through the
  // search that follows): the level, the opponent's style and the computer's start wait for the
  // turn's end, and the running search, already the computer's move, goes on as it began.
  const bool turnUnderWay = TurnUnderWay();
  const int32_t level = cbSchwierigkeit->ItemIndex() + 1;
  if (!turnUnderWay) chess::Level = level;
  VSound = int8_t(pgVolumeSnd->UserValue());
  SoundOn = btSoundOn->Pressed() && VSound > 0;
  PhysicsOn = btUseODE->Pressed();
  if (IsStaticPieceSet() || !btAnimMD2->Pressed())
    UseODEStatic = PhysicsOn;
  else
    UseODEAnim = PhysicsOn;
  ApplySoundVolume();
  pOptionen->SetVisible(false);

  // The host's colour choice applies (and goes out) before the players follow the list.
  CloseColourChoice();
  ApplyOpponentChoice(!turnUnderWay);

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
  const bool computerToMove = chess::Players[std::size_t(toMove)].IsComputer && !chess::SetupMode;
  // The style's index, -1 "<none>" (also in a network game): nothing owed.
  if (turnUnderWay) OweOptions(level, computerToMove, cbOptGegner->ItemIndex() - 1);
  if (computerToMove) {
    // Only where the game is played: a move brought up from the list stays on show (the
    // player's own move there starts the new line).
    if (!turnUnderWay && Notation->AtMainLineEnd()) {
      RefreshBoard2D();
      // The computer's move is played here, under the busy cursor.
      chess::TurnDone = ComputerMove(false, false);
    }
  }
  // During a turn the 2D board stays as the turn left it: the hand-over opens it.
  if (!turnUnderWay)
    Brett2D->SetZiehenmoeglich(chess::SetupMode || chess::IsHumanSide(int8_t(chess::SideToMove)));
  pControl->SetEnabled(true);
  vcl::Screen->SetCursor(ComputerThinking ? vcl::TCursor(chess::ThinkingCursor) : vcl::crDefault);
  engine::MouseState.Left = false;
  engine::MouseState.Right = false;
}

void TFMain::SyncOptions() {
  const bool staticSet = IsStaticPieceSet();
  cbDarstellungFigurenTex->SetEnabled(staticSet);
  lbMaterial->SetEnabled(staticSet);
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

bool TFMain::PlaySelectedMusic() {
  const int item = cbMusik->ItemIndex();
  const std::string name = item >= 0 ? cbMusik->Items()->Strings(item) : "";
  if (!TheEngine || name.empty()) return false;
  return TheEngine->PlayMusic(settings::ProgramDir() + "/Midi/" + name, Stored.VMusic * 100 - 5000);
}

void TFMain::btMusikOnClick(TObject*) {
  PlayClickSound();
  Stored.MusicOn = btMusikOn->Pressed();
  if (Stored.MusicOn && cbMusik->ItemIndex() >= 0)
    PlaySelectedMusic();
  else if (TheEngine)
    TheEngine->StopMusic();
}

void TFMain::cbMusikChange(TObject*) {
  if (!Stored.MusicOn) return;
  if (TheEngine) TheEngine->StopMusic();
  PlaySelectedMusic();
}

void TFMain::btSchriftClick(TObject*) {
  PlayClickSound();
  const bool on = btSchrift->Pressed();
  ShowCoordinates = on ? 1 : 0;
  if (EngineReady())
    for (TD2DText* text : TheEngine->Texts3D)
      if (text) text->Visible = ShowCoordinates;
  for (vcl::TControl* strip : std::initializer_list<vcl::TControl*>{ImgBorderl, ImgBorderO, ImgBorderR, ImgBorderu})
    strip->SetVisible(on);
}

void TFMain::btMultiSamplingClick(TObject*) {
  PlayClickSound();
  UseMultiSampling = btMultiSampling->Pressed() ? 1 : 0;
  if (TheEngine) TheEngine->SetMultisampling(UseMultiSampling != 0);
}

void TFMain::btOpenLibClick(TObject*) {
  PlayClickSound();
  // The game asks the button itself whether the library is on.
  if (btOpenLib->Pressed()) chess::OpenBookReopen();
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
