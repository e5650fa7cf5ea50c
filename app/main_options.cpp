// This build's options panel: its rows, opening and closing it, every control's handler and
// SyncOptions, which brings the panel in line with the scene.
#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "app/options_panel.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/book.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/think.h"
#include "effects/text3d.h"
#include "engine/engine.h"
#include "engine/input_state.h"
#include "engine/slots.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "game3d/start_view.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "scene/terrain.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/lists.h"
#include "widgets/meters.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using engine::TheEngine;
using widgets::TSknLabel;
using widgets::TSknProgress;

namespace {

constexpr const char* NotSupported = "This effect is not supported by your graphics card";

// Asks for the pointer first, so it can be called before the engine exists. Handlers that need the
// device or the scene's objects ask this; those that only set an engine value test TheEngine
// alone.
bool EngineReady() { return TheEngine && TheEngine->Initialized; }

using namespace app::option_rows;
// The environment's row holds its pictures.
constexpr int EnvironmentRowHeight = 74;

}  // namespace

// Builds the panel row by row. `row` holds the next free height of each column, `place` puts a
// control at that height, and `next` moves the column down. Controls placed between two calls of
// `next` therefore share a row, and a row that is added or removed shifts all those below it in
// its column.
void TFMain::LayoutOptionsPanel() {
  int row[2] = {Margin, Margin};
  auto place = [&](vcl::TControl* c, int column, int left, int width, int height = 22) {
    PlaceInRow(c, row[column], column, left, width, height);
  };
  auto caption = [&](int column, const char* text, int width = CaptionWidth) {
    auto* l = new TSknLabel(this);
    l->SetParent(pOptionen);
    l->SetCaption(text);
    l->Font()->SetColor(PanelCaptionColour);
    // A label would otherwise keep the mouse release to itself; the form's own handler gets it
    // this way.
    l->OnMouseUp = [this](TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, int x, int y) {
      FormMouseUp(s, b, sh, x, y);
    };
    place(l, column, 0, width, 18);
    // SyncOptions looks through this list to find a caption by its name.
    OptionLabels.push_back(l);
    return l;
  };
  auto next = [&](int column, int height = RowHeight) { row[column] += height; };
  // The volume sliders' own caption, beside them.
  auto volumeCaption = [&](int left) {
    auto* l = new TSknLabel(this);
    l->SetParent(pOptionen);
    l->SetCaption("Volume");
    l->Font()->SetColor(PanelCaptionColour);
    place(l, 1, left, 50, 18);
  };
  const int wide = ControlWidth;

  // Left column: the game, the board and the pieces, the environment and the 3D look.
  caption(0, "Computer opponent");
  place(cbOptGegner, 0, ControlLeft, wide);
  next(0);
  caption(0, "Level");
  place(cbSchwierigkeit, 0, ControlLeft, 60);
  next(0);
  caption(0, "Opponent plays");
  place(cbGameMode, 0, ControlLeft, wide);
  next(0);
  caption(0, "Board");
  place(cbDarstellungBrett, 0, ControlLeft, wide);
  next(0);
  caption(0, "Set of pieces");
  place(cbFigurenSatzW, 0, ControlLeft, wide);
  next(0);
  place(cbFigurenSatzS, 0, ControlLeft, wide);
  next(0);
  TSknLabel* material = caption(0, "Material");
  // SyncOptions finds the caption by this name to grey it together with its list; the two strings
  // must stay equal.
  material->SetName("lbMaterial");
  place(cbDarstellungFigurenTex, 0, ControlLeft, wide);
  next(0);
  cbBack->SetHint("Choose an environment");
  cbBack->SetShowHint(true);
  cbBack->SetStyle(vcl::csOwnerDrawFixed);
  // With a row of 74 the items are 64 high and the closed list 70, which leaves 4 between it and
  // the next row.
  cbBack->SetItemHeight(EnvironmentRowHeight - 10);
  // One item per environment from the start (the scene reads the index before the pictures
  // come); each shows its picture, which carries its number.
  cbBack->Items()->Clear();
  // The texts are blank because only the position counts: cbBackClick hands the index, 0 to 9, to
  // CreateEnvironment as the environment's number.
  for (int i = 0; i < 10; ++i) cbBack->Items()->Add(" ");
  // As wide as a picture and the list's button.
  place(cbBack, 0, ControlLeft, 128, EnvironmentRowHeight - 4);
  next(0, EnvironmentRowHeight);
  caption(0, "Uplift (3D)");
  place(pgZughoehe, 0, ControlLeft, wide, 14);
  next(0);
  caption(0, "Size (3D)");
  place(pgFigureSize, 0, ControlLeft, wide, 14);
  next(0);
  caption(0, "Board reflection (3D) ..........");
  place(btMirrorBrett, 0, ControlLeft, ToggleWidth);
  next(0);
  caption(0, "Piece reflection (3D) ..........");
  place(btReflexion, 0, ControlLeft, ToggleWidth);
  next(0);
  caption(0, "Shadows");
  place(btSchatten, 0, ControlLeft, ToggleWidth);
  place(cbSchatten, 0, ControlLeft + ToggleWidth + 8, wide - ToggleWidth - 8);
  next(0);

  // Right column: effects, sound and music, the window, play aids, physics, speed, network.
  caption(1, "Multisampling (3D)..............");
  place(btMultisampling, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Animations (3D) .................. ");
  place(btAnimMD2, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Sound effects ......................");
  place(btSoundOn, 1, ControlLeft, ToggleWidth);
  volumeCaption(ControlLeft + ToggleWidth + 8);
  place(pgVolumeSnd, 1, ControlLeft + ToggleWidth + 60, wide - ToggleWidth - 60, 14);
  next(1);
  // The music list reaches into the caption's room: its file names are long.
  caption(1, "Music ....", ControlLeft - 86);
  // The list starts 80 left of the control column and is widened by the same 80, so its right end
  // stays 8 short of ControlLeft + wide - ToggleWidth. The caption ends 6 before the list begins.
  place(cbMusik, 1, ControlLeft - 80, 80 + wide - ToggleWidth - 8);
  place(btMusikOn, 1, ColumnWidth - ToggleWidth, ToggleWidth);
  next(1);
  // This row has no caption of its own on the left; it belongs to the music row above it.
  volumeCaption(ControlLeft + ToggleWidth + 8);
  place(pgVolumeMusic, 1, ControlLeft + ToggleWidth + 60, wide - ToggleWidth - 60, 14);
  next(1);
  caption(1, "Window mode ....................");
  place(btWindowed, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Brightness");
  place(pgBrightness, 1, ControlLeft, wide, 14);
  next(1);
  caption(1, "Board coordinates .....");
  place(btSchrift, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Teaching mode ..........");
  place(btLern, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Openings library .........");
  place(btOpenLib, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Physics engine ...........");
  place(btUseODE, 1, ControlLeft, ToggleWidth);
  next(1);
  caption(1, "Speed of move");
  place(pgAnimSpeed, 1, ControlLeft, wide, 14);
  next(1);
  // The network rows.
  place(lbNetwork, 1, 0, CaptionWidth, 18);
  lbNetwork->Font()->SetColor(PanelCaptionColour);
  place(btNTStart, 1, ControlLeft, 70);
  place(btNTConnect, 1, ControlLeft + 80, 70);
  next(1);
  place(lbIP, 1, 0, 30, 18);
  lbIP->Font()->SetColor(PanelCaptionColour);
  place(edIPAdresse, 1, 40, CaptionWidth - 40);
  place(lbNetworkgame, 1, ControlLeft, wide, 18);
  lbNetworkgame->Font()->SetColor(PanelCaptionColour);
  next(1);

  // The version and the close button under both columns.
  const int bottom = std::max(row[0], row[1]) + 8;
  lbVersion->SetBounds(Margin, bottom + 8, 200, 18);
  lbVersion->Font()->SetColor(PanelCaptionColour);
  btOptionsClose->SetBounds(PanelWidth - Margin - 120, bottom, 120, 32);
  // Only the size is settled here; CentreOptionsPanel gives the position when the panel opens.
  pOptionen->SetBounds(pOptionen->Left(), pOptionen->Top(), PanelWidth, bottom + 32 + Margin);
  pOptionen->SetColor(vcl::RGB(40, 44, 52));

  // Toggles show their state by their glyph; a caption would only repeat the row's.
  UseToggleGlyph({btMirrorBrett, btReflexion, btSchatten, btAnimMD2, btSchrift, btOpenLib, btUseODE, btLern, btWindowed,
                  btMultisampling, btSoundOn, btMusikOn});

  cbOptGegner->OnChange = [this](TObject* s) { cbOptGegnerChange(s); };
  cbDarstellungBrett->OnChange = [this](TObject* s) { cbDarstellungBrettChange(s); };
  // One handler serves all three lists and tells them apart by Sender. The material list is
  // neither of the two set lists, so a change there leaves both sets as chosen.
  for (vcl::TComboBox* c : {cbFigurenSatzW, cbFigurenSatzS, cbDarstellungFigurenTex})
    c->OnChange = [this](TObject* s) { cbFigurenSatzChange(s); };
  cbBack->OnChange = [this](TObject* s) { cbBackClick(s); };
  cbSchatten->OnChange = [this](TObject* s) { cbSchattenChange(s); };
  cbMusik->OnChange = [this](TObject* s) { cbMusikChange(s); };
  btMirrorBrett->OnClick = [this](TObject* s) { btMirrorBrettClick(s); };
  btReflexion->OnClick = [this](TObject* s) { btReflexionClick(s); };
  btSchatten->OnClick = [this](TObject* s) { btSchattenClick(s); };
  btMultisampling->OnClick = [this](TObject* s) { btMultisamplingClick(s); };
  btAnimMD2->OnClick = [this](TObject* s) { btAnimMD2Click(s); };
  btSoundOn->OnClick = [this](TObject* s) { btSoundOnClick(s); };
  btMusikOn->OnClick = [this](TObject* s) { btMusikOnClick(s); };
  btWindowed->OnClick = [this](TObject* s) { btWindowedClick(s); };
  btSchrift->OnClick = [this](TObject* s) { btSchriftClick(s); };
  btLern->OnClick = [this](TObject* s) { btLernClick(s); };
  btOpenLib->OnClick = [this](TObject* s) { btOpenLibClick(s); };
  btUseODE->OnClick = [this](TObject* s) { btUseODEClick(s); };
  bOptionen->OnClick = [this](TObject* s) { bOptionenClick(s); };
}

// ---- Opening and closing

void TFMain::bOptionenClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  // RefuseWhileBusy returns true when it has refused, and the panel then stays closed.
  if (!RefuseWhileBusy()) OpenOptions();
}

// Centres the panel in the width that pControl leaves free: a client width of 1024, a pControl of
// 200 and a panel of 600 give a left edge of 112. A panel larger than that room starts at 0, so
// its top left corner stays in view.
void TFMain::CentreOptionsPanel() {
  const int left = (ClientWidth() - pControl->Width() - pOptionen->Width()) / 2;
  const int top = (ClientHeight() - pOptionen->Height()) / 2;
  pOptionen->SetBounds(std::max(0, left), std::max(0, top), pOptionen->Width(), pOptionen->Height());
}

// Brings the controls in line with the game, then stops the physics for as long as the panel is
// open. btOptionsCloseClick is the counterpart: it reads the controls back, starts the physics
// again if chosen and enables pControl.
void TFMain::OpenOptions() {
  // The environment pictures live in the data module, made after the window.
  if (DModul && !cbBack->ImageList()) cbBack->SetImageList(DModul->BmpEnv);
  for (TSknProgress* slider : {pgFigureSize, pgAnimSpeed, pgBrightness, pgVolumeSnd, pgVolumeMusic}) slider->Repaint();
  ShowLevel(*cbSchwierigkeit, chess::Level);
  cbBack->SetItemIndex(game3d::Environment);
  // The slider counts tenths, so a size of 1.2 shows as 12. Rounding matters: plain truncation
  // would show a product just under a whole number one step too low, and ApplyPieceSize would then
  // shrink the pieces.
  pgFigureSize->SetUserValue(int(std::lround(game3d::PieceSize * 10)));
  pgVolumeSnd->SetUserValue(game3d::VSound);
  pgVolumeMusic->SetUserValue(game3d::VMusic);

  CentreOptionsPanel();
  // Keeps the game's commands out of reach while the panel is open; btOptionsCloseClick must
  // enable it again on its way out.
  pControl->SetEnabled(false);
  pOptionen->SetVisible(true);
  pOptionen->BringToFront();
  lbNetworkgame->SetCaption(NetworkStatusText);

  // Has to come before PhysicsOn is cleared: from here on the button alone remembers the choice,
  // and closing the panel reads it back from there.
  btUseODE->SetPressed(game3d::PhysicsOn != 0);
  if (game3d::PhysicsOn) {
    game3d::PhysicsOn = 0;
    game3d::DestroyPhysics();
    // Figures that the physics has moved are put back in line once it is gone.
    game3d::RealignFigures(false);
  }
  if (TheEngine) btSchatten->SetPressed(TheEngine->ShadowsOn);
  SyncOptions();
  cbMusik->SetEnabled(btMusikOn->Pressed());
  // Must follow SyncOptions, which enables this list by the view alone; here the shadow button has
  // its say.
  cbSchatten->SetEnabled(btSchatten->Pressed());

  // Item 0 stands for a computer playing White, 1 for one playing Black, 2 for both. With no
  // computer among the players the list keeps the entry it had.
  const bool white = chess::Players[0].IsComputer, black = chess::Players[1].IsComputer;
  if (white && black)
    cbGameMode->SetItemIndex(2);
  else if (black)
    cbGameMode->SetItemIndex(1);
  else if (white)
    cbGameMode->SetItemIndex(0);
}

// Applies the choices that wait for the panel to close: level, physics, opponent, teaching mode
// and speed of move. The order counts: the players are settled before the code asks who is to
// move, and the physics is built before a computer move can start.
void TFMain::btOptionsCloseClick(TObject*) {
  PlayClickSound();
  // The panel is not opened under a search or a walk; should one run all the same, its choices
  // (the players among them) wait for the move: the panel stays open until then.
  if (RefuseWhileBusy()) return;
  vcl::Screen->SetCursor(chess::ThinkingCursor);
  // The list counts from 0 and the levels from 1, so the third entry gives level 3.
  chess::Level = cbSchwierigkeit->ItemIndex() + 1;
  game3d::VSound = int8_t(pgVolumeSnd->UserValue());
  // A volume of 0 counts as sound off even with the button down.
  game3d::SoundOn = btSoundOn->Pressed() && game3d::VSound > 0;
  game3d::PhysicsOn = btUseODE->Pressed();
  // The physics choice is remembered separately for pieces that stand still and for animated ones,
  // and ShowPhysicsChoice reads both back. Asking about White's set is enough for sets chosen in
  // the lists, since cbFigurenSatzChange never leaves one static and one animated set side by
  // side.
  if (chess::IsStaticPieceSet(game3d::WhitePieceSet) || !btAnimMD2->Pressed())
    game3d::UseODEStatic = game3d::PhysicsOn;
  else
    game3d::UseODEAnim = game3d::PhysicsOn;
  game3d::ApplySoundVolume();
  pOptionen->SetVisible(false);

  // The host's colour choice applies (and goes out) before the players follow the list.
  CloseColourChoice();
  ApplyOpponentChoice();

  game3d::TeachingMode = btLern->Pressed();
  // Runs after TeachingMode is set, for the side to move. With the mode off, the marks already on
  // the board's terrain are cleared below, once the index has proved valid.
  game3d::MarkThreatenedFigures(int8_t(chess::SideToMove));
  if (!game3d::TeachingMode && EngineReady() && engine::IsValidIndex(TheEngine->Terrains, game3d::BoardTerrain))
    TheEngine->Terrains[std::size_t(game3d::BoardTerrain)]->ClearMarks();

  const int speed = pgAnimSpeed->UserValue();
  Brett2D->SetAnimation(uint8_t(speed));
  // Animated sets take a quarter of the slider's value: 20 gives a static piece 20 and an animated
  // one 5. Empty places in the list are passed over.
  for (const auto& figure : game3d::Figures)
    if (figure) figure->SetMoveSpeed(chess::IsStaticPieceSet(figure->GetPieceSet()) ? float(speed) : speed / 4.0f);

  // OpenOptions has taken the physics down, so a choice of "on" needs it built anew here.
  if (game3d::PhysicsOn) {
    game3d::CreatePhysics();
  } else {
    game3d::DestroyPhysics();
    game3d::RealignFigures(false);
  }
  vcl::Screen->SetCursor(vcl::crDefault);

  // Anything but 1 counts as player 0, which keeps the index within the two players.
  const int toMove = chess::PlayerToMove == 1 ? 1 : 0;
  if (chess::Players[std::size_t(toMove)].IsComputer && !chess::SetupMode) {
    // Only where the game is played: a move shown from the list stays on show.
    StartComputerWhenToMove();
  }
  // The 2D board takes moves in set-up mode or when a human is to move. It is asked after
  // ApplyOpponentChoice, since the new players may have changed the answer.
  Brett2D->SetZiehenmoeglich(chess::SetupMode || chess::IsHumanSide(int8_t(chess::SideToMove)));
  pControl->SetEnabled(true);
  SetMouseButton(vcl::mbLeft, false);
  SetMouseButton(vcl::mbRight, false);
}

// Goes one way, from the scene's state to the controls, and changes nothing in the game. It has to
// be called after anything that alters the design, the sets or the view, or the lists would show
// old choices.
void TFMain::SyncOptions() {
  const bool staticSet =
      chess::IsStaticPieceSet(game3d::WhitePieceSet) || chess::IsStaticPieceSet(game3d::BlackPieceSet);
  // The material applies to static sets, so its caption and list are greyed when both sides use
  // animated ones.
  for (TSknLabel* l : OptionLabels)
    if (l->Name() == "lbMaterial") l->SetEnabled(staticSet);
  cbDarstellungFigurenTex->SetEnabled(staticSet);
  cbDarstellungBrett->SetItemIndex(game3d::DesignIndex);
  cbFigurenSatzW->SetItemIndex(game3d::WhitePieceSet);
  cbFigurenSatzS->SetItemIndex(game3d::BlackPieceSet);
  cbDarstellungFigurenTex->SetItemIndex(game3d::MaterialIndex);
  const bool view3D = game3d::Mode3D != 0;
  // These act on the 3D view alone and are greyed in 2D. cbSchatten is enabled here whatever the
  // shadow button says, so a caller that wants the button to count must set it afterwards.
  for (vcl::TControl* c : std::initializer_list<vcl::TControl*>{btMirrorBrett, cbSchatten, btSchatten, btReflexion,
                                                               btAnimMD2, btMultisampling, pgAnimSpeed, pgBrightness,
                                                               btUseODE})
    c->SetEnabled(view3D);
  if (TheEngine) btSchatten->SetPressed(TheEngine->ShadowsOn);
}

// Shows the choice that fits the pieces in use. With only UseODEStatic set, the button is down for
// a static set, or for animated sets while animations are off, and up once animated sets really
// move. UseODEAnim presses it in either case.
void TFMain::ShowPhysicsChoice() {
  const bool staticInUse =
      chess::IsStaticPieceSet(game3d::WhitePieceSet) || chess::IsStaticPieceSet(game3d::BlackPieceSet);
  btUseODE->SetPressed(game3d::UseODEAnim || ((staticInUse || !btAnimMD2->Pressed()) && game3d::UseODEStatic));
}

// ---- Sliders

bool TFMain::LeftButtonHeld() { return engine::MouseState.Left; }

// Size, brightness and the two volumes act at once. Any other slider falls through: the speed of
// move, for one, is read only when the panel closes.
void TFMain::OptionSliderChanged(TSknProgress* slider) {
  if (slider == pgFigureSize) {
    ApplyPieceSize();
  } else if (slider == pgBrightness) {
    game3d::ApplyLighting();
  } else if (slider == pgVolumeSnd) {
    game3d::VSound = int8_t(slider->UserValue());
    // Moving the volume switches the sound on, so the button is pressed as well. At volume 0 the
    // button is down while SoundOn is false, the same rule as in btOptionsCloseClick.
    btSoundOn->SetPressed(true);
    game3d::SoundOn = game3d::VSound > 0;
    game3d::ApplySoundVolume();
  } else if (slider == pgVolumeMusic) {
    game3d::VMusic = int8_t(slider->UserValue());
    // The same formula as in PlaySelectedMusic, so a running piece and a newly started one sound
    // alike: 0 gives -5000, 30 gives -2000 and 50 gives 0.
    if (TheEngine) TheEngine->SetMusicVolume(game3d::VMusic * 100 - 5000);
  }
}

// Turns the slider's tenths into the size, 12 into 1.2, and gives each figure that size times the
// environment's scale. PieceSize itself stays unscaled.
void TFMain::ApplyPieceSize() {
  const float before = game3d::PieceSize;
  game3d::PieceSize = float(pgFigureSize->UserValue()) / 10.0f;
  for (const auto& figure : game3d::Figures)
    if (figure) figure->SetSize(game3d::PieceSize * game3d::EnvironmentScale);
  // Larger pieces hide more of those behind them: the start view is fitted to the new size.
  if (game3d::PieceSize != before) game3d::RefitStartView();
}

// ---- Immediate controls

void TFMain::cbDarstellungBrettChange(TObject*) {
  const int design = cbDarstellungBrett->ItemIndex();
  game3d::ApplyBoardDesign(int16_t(design), int16_t(cbDarstellungFigurenTex->ItemIndex()), game3d::WhitePieceSet,
                           game3d::BlackPieceSet, false);
  game3d::PlaceCapturedFigures();
  // The button takes the new design's default, not the user's last choice. The range check comes
  // first, as no selection gives -1; the mirror is updated after the button is set.
  btMirrorBrett->SetPressed(design >= 0 && design < game3d::BoardDesignCount &&
                            game3d::BoardDesigns[std::size_t(design)].MirrorDefault);
  game3d::UpdateBoardMirror();
}

void TFMain::cbFigurenSatzChange(TObject* Sender) {
  // The rule works in both directions. Choosing a static set for White gives it to Black; choosing
  // an animated set for White while Black still has a static one moves Black to the animated set
  // too. Only when both are animated does the other list stay as it is.
  const int white = cbFigurenSatzW->ItemIndex(), black = cbFigurenSatzS->ItemIndex();
  // Two different sets only when both are animated: a static set is everyone's.
  if (Sender == cbFigurenSatzW && white >= 0 &&
      (chess::IsStaticPieceSet(uint8_t(white)) || chess::IsStaticPieceSet(uint8_t(black))))
    cbFigurenSatzS->SetItemIndex(white);
  else if (Sender == cbFigurenSatzS && black >= 0 &&
           (chess::IsStaticPieceSet(uint8_t(black)) || chess::IsStaticPieceSet(uint8_t(white))))
    cbFigurenSatzW->SetItemIndex(black);
  // Without a selection the index is -1, which the casts below would turn into set 255.
  if (cbFigurenSatzW->ItemIndex() < 0 || cbFigurenSatzS->ItemIndex() < 0) return;
  const uint8_t whiteBefore = game3d::WhitePieceSet, blackBefore = game3d::BlackPieceSet;
  game3d::ApplyBoardDesign(int16_t(cbDarstellungBrett->ItemIndex()), int16_t(cbDarstellungFigurenTex->ItemIndex()),
                           uint8_t(cbFigurenSatzW->ItemIndex()), uint8_t(cbFigurenSatzS->ItemIndex()), false);
  // Other pieces hide others: the start view is fitted to the new sets.
  if (game3d::WhitePieceSet != whiteBefore || game3d::BlackPieceSet != blackBefore) game3d::RefitStartView();
  // The lists are filled again from the scene, so they show the sets now in force. The physics
  // button follows, because static and animated sets each have their own choice.
  SyncOptions();
  ShowPhysicsChoice();
}

void TFMain::cbBackClick(TObject*) {
  const int index = cbBack->ItemIndex();
  // Choosing the environment already shown must not build it again.
  if (index < 0 || index == game3d::Environment) return;
  // The switch builds the figures from the game's board, which a search works on and a walk
  // has not reached yet.
  if (RefuseWhileBusy()) {
    // The list has already moved to the new entry, so it is put back to the environment still in
    // force.
    cbBack->SetItemIndex(game3d::Environment);
    return;
  }
  game3d::CreateEnvironment(uint8_t(index), false);
  // Comes before SyncOptions, which enables the 3D controls according to the view.
  Switch2D3D();
  SyncOptions();
  // A new environment starts without the board's mirror; the button is raised first and the mirror
  // brought in line after it.
  btMirrorBrett->SetPressed(false);
  game3d::UpdateBoardMirror();
  ShowPhysicsChoice();
}

void TFMain::btMirrorBrettClick(TObject*) {
  PlayClickSound();
  if (!EngineReady()) return;
  if (!game3d::UpdateBoardMirror()) {
    // The mirror asked for could not be made (the button is already up).
    if (pOptionen->Visible()) vcl::ShowMessage(NotSupported);
    btMirrorBrett->SetPressed(false);
  }
}

// Switching on needs a card that can use cube textures; without one the button goes up again. In
// all three cases the board design is applied anew, so that the pieces take on the change.
void TFMain::btReflexionClick(TObject*) {
  PlayClickSound();
  if (!EngineReady()) return;
  if (!btReflexion->Pressed()) {
    game3d::ReflectionsOn = 0;
  } else if (TheEngine->DeviceCaps.TextureCaps & d3d9::D3DPTEXTURECAPS_CUBEMAP) {
    game3d::ReflectionsOn = 1;
  } else {
    if (pOptionen->Visible()) vcl::ShowMessage(NotSupported);
    btReflexion->SetPressed(false);
    game3d::ReflectionsOn = 0;  // the raised button and the scene agree
  }
  // No entry of the material list has the index -1, so a material chosen there differs from the
  // one on record even though the list has not moved.
  game3d::MaterialIndex = -1;
  game3d::ApplyBoardDesign(int16_t(cbDarstellungBrett->ItemIndex()), int16_t(cbDarstellungFigurenTex->ItemIndex()),
                           game3d::WhitePieceSet, game3d::BlackPieceSet, false);
}

void TFMain::btSchattenClick(TObject*) {
  if (TheEngine) TheEngine->ShadowsOn = btSchatten->Pressed();
  // The quality list is of use only with shadows on.
  cbSchatten->SetEnabled(btSchatten->Pressed());
}

void TFMain::cbSchattenChange(TObject*) {
  if (EngineReady() && cbSchatten->ItemIndex() >= 0) game3d::ApplyShadowQuality();
}

void TFMain::btMultisamplingClick(TObject*) {
  PlayClickSound();
  // Kept in the game's state even when there is no engine yet to take it.
  game3d::UseMultiSampling = btMultisampling->Pressed();
  if (TheEngine) TheEngine->SetMultisampling(btMultisampling->Pressed());
}

void TFMain::btAnimMD2Click(TObject*) {
  PlayClickSound();
  // Only the flag changes here. When the panel closes, btOptionsCloseClick reads the same button
  // to decide which physics choice is being set.
  game3d::Animated = btAnimMD2->Pressed();
}

void TFMain::btSoundOnClick(TObject*) {
  PlayClickSound();
  game3d::SoundOn = btSoundOn->Pressed();
  // A negative index means that there is no environment sound to start or stop; the flag above is
  // set all the same.
  if (!TheEngine || game3d::EnvironmentSound < 0) return;
  if (game3d::SoundOn)
    TheEngine->PlaySound(game3d::EnvironmentSound, true, true, game3d::SoundVolume());
  else
    TheEngine->StopSound(game3d::EnvironmentSound);
}

// The list's entries are file names in the program's Midi folder. Returns false, with nothing
// started, when there is no engine or no entry is selected.
bool TFMain::PlaySelectedMusic() {
  const std::string name = cbMusik->ItemIndex() >= 0 ? cbMusik->Items()->Strings(cbMusik->ItemIndex()) : "";
  if (!TheEngine || name.empty()) return false;
  return TheEngine->PlayMusic(settings::ProgramDir() + "/Midi/" + name, game3d::VMusic * 100 - 5000);
}

void TFMain::btMusikOnClick(TObject*) {
  PlayClickSound();
  game3d::MusicOn = btMusikOn->Pressed();
  cbMusik->SetEnabled(btMusikOn->Pressed());
  // Music switched on with no piece selected ends in StopMusic, just as switching it off does.
  if (game3d::MusicOn && cbMusik->ItemIndex() >= 0)
    PlaySelectedMusic();
  else if (TheEngine)
    TheEngine->StopMusic();
}

void TFMain::cbMusikChange(TObject*) {
  // With the music off the new entry just stays selected, and btMusikOnClick plays it when music
  // is switched on.
  if (!game3d::MusicOn) return;
  if (TheEngine) TheEngine->StopMusic();
  PlaySelectedMusic();
}

void TFMain::btWindowedClick(TObject*) {
  PlayClickSound();
  SetWindowMode();
}

void TFMain::btSchriftClick(TObject*) {
  PlayClickSound();
  const bool on = btSchrift->Pressed();
  // The coordinates exist twice, as texts in the 3D scene and as picture strips along the 2D
  // board. Both are switched together, so changing the view does not change whether they show.
  game3d::ShowCoordinates = on;
  if (EngineReady())
    for (engine::TD2DText* text : TheEngine->Texts3D)
      if (text) text->Visible = on;
  for (vcl::TImage* strip : {ImgBorderl, ImgBorderO, ImgBorderR, ImgBorderu}) strip->SetVisible(on);
}

void TFMain::btOpenLibClick(TObject*) {
  PlayClickSound();
  game3d::UseOpenLib = btOpenLib->Pressed();
  // The book is reopened each time the library is switched on; switching it off only clears the
  // flag.
  if (game3d::UseOpenLib) chess::OpenBookReopen();
}

// Nothing takes effect yet: this button and the physics button below are read when the panel
// closes, in btOptionsCloseClick.
void TFMain::btLernClick(TObject*) { PlayClickSound(); }
void TFMain::btUseODEClick(TObject*) { PlayClickSound(); }

void TFMain::btLampeClick(TObject*) {
  PlayClickSound();
  game3d::ApplyLighting();
}

void TFMain::sbLampeScroll(TObject*) { game3d::ApplyLighting(); }
// Takes the same way as the size slider, so the size still comes from pgFigureSize.
void TFMain::cbFigSizeChange(TObject*) { ApplyPieceSize(); }

}  // namespace korvane::app
