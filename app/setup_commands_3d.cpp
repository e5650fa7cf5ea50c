// This build's position set-up: entering it (the board and the figures cleared), the 3D
// figure carried onto the board, accepting the position and the one way out of set-up.
#include "app/main_window.h"

#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "platform/vcl/dialogs.h"
#include "scene/terrain.h"
#include "widgets/effect_button.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

using engine::TheEngine;

namespace {

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

}  // namespace

void TFMain::bSetPosClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  if (chess::IsThinking()) {
    RefuseWhileBusy();
    bSetPos->SetPressed(false);
    return;
  }
  // The click released the button: the mode ends, the panel stays until OK or Cancel.
  if (!bSetPos->Pressed()) {
    chess::SetupMode = false;
    return;
  }
  if (RefuseWhileBusy() || chess::IsNetworkGame()) {
    bSetPos->SetPressed(false);
    return;
  }
  if (chess::GameStarted) {
    MsgBoxDlg->SetCaptionTitle("Start new game");
    MsgBoxDlg->ButtonTitles()->Clear();
    MsgBoxDlg->ButtonTitles()->Add("Yes");
    MsgBoxDlg->ButtonTitles()->Add("No");
    if (MsgBoxDlg->MessageDlg("End active game?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0) != vcl::mrYes) {
      bSetPos->SetPressed(false);
      return;
    }
  }
  chess::SetupMode = true;
  chess::GameStarted = false;
  game3d::SetPickState(0);
  game3d::PickedFigure = -1;
  if (EngineReady() && game3d::BoardTerrain >= 0 && game3d::BoardTerrain < int32_t(TheEngine->Terrains.size()))
    TheEngine->Terrains[std::size_t(game3d::BoardTerrain)]->ClearMarks();
  if (game3d::PhysicsOn) game3d::RealignFigures(false);
  const bool stepPhysics = EngineReady() && game3d::PhysicsOn;
  // Every figure leaves the board, out of sight (those the old game captured too): the set-up
  // shows only the pieces it places.
  for (auto& f : game3d::Figures) {
    if (!f) continue;
    if (f->IsOnBoard()) game3d::PutFigureAside(int16_t(f->Index));
    f->SetVisible(false);
    if (stepPhysics) game3d::UpdateODEWorld();
  }
  ClearBoardForSetup();
  if (!game3d::Mode3D) RefreshBoard2D();
}

bool TFMain::SetupIn3D() { return game3d::Mode3D != 0; }

bool TFMain::PlaceSetupFigure(int8_t code) {
  // Stands on a1 in the player's hand, without its physics body while it is carried.
  return game3d::PlaceFigure(21, code, true);
}

void TFMain::DropSetupFigure() {
  if (game3d::PickedFigure < 0) return;
  for (auto& f : game3d::Figures)
    if (f && f->Index == game3d::PickedFigure) {
      f->SetPhysicsBody(true);
      game3d::PutFigureAside(int16_t(f->Index));
      f->SetVisible(false);  // a spare of the set-up
    }
  game3d::SetPickState(0);
  game3d::PickedFigure = -1;
}

void TFMain::bSetPosOkClick(TObject*) {
  PlayClickSound();
  if (game3d::WaitFlag || chess::IsNetworkGame()) {
    bSetPos->SetPressed(true);
    return;
  }
  if (!AcceptSetupPosition(game3d::Mode3D != 0, btWeiss->Pressed() ? chess::White : chess::Black)) return;
  // The new position is the game's start: it has lost nothing yet.
  game3d::HideSpareFigures(chess::Board);
  if (!game3d::Mode3D) RefreshBoard2D();
  game3d::MarkThreatenedFigures(int8_t(chess::SideToMove));
  // A position without a move has ended the game: nobody is asked to move.
  if (chess::GameEnded) return;
  if (chess::Players[std::size_t(chess::PlayerToMove)].IsComputer) {
    chess::DropHandOver();
    chess::StartThinking(false, false, false);
  } else {
    // The player to move takes the new position on the 2D board, whoever was to move in the
    // position shown before (the options may have given that side to the computer).
    chess::SetBoard2DInput(true);
  }
}

void TFMain::LeaveSetupMode() {
  DropSetupFigure();
  pSetFigures->SetVisible(false);
  bSetPos->SetPressed(false);
  // The held piece, the chosen piece, the 2D board's set-up mode and SetupMode.
  chess::ResetSetupMode();
}

}  // namespace korvane::app
