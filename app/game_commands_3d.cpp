// This build's game commands: new game, hint, stop, the switch between the 2D board and the 3D
// view, and the rebuild of the figures and the 2D board from the game's Board.
#include "app/main_window.h"

#include "app/net_link.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "engine/engine.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/move_animation.h"
#include "game3d/physics.h"
#include "game3d/picking.h"
#include "game3d/scene_state.h"
#include "widgets/combo_boxes.h"
#include "widgets/effect_button.h"
#include "widgets/message_box.h"
#include "widgets/panels.h"

namespace korvane::app {

using engine::TheEngine;

namespace {

bool EngineReady() { return TheEngine && TheEngine->Initialized; }

}  // namespace

void TFMain::btNeuClick(TObject*) {
  PlayClickSound();
  ShowAutoplayHint();
  if (RefuseWhileBusy()) return;
  if (chess::GameStarted) {
    MsgBoxDlg->SetCaptionTitle("Start new game");
    MsgBoxDlg->ButtonTitles()->Clear();
    MsgBoxDlg->ButtonTitles()->Add("Yes");
    MsgBoxDlg->ButtonTitles()->Add("No");
    // Only "Yes" throws the game away: a box closed by Esc (Cancel) keeps it, as "No" does.
    if (MsgBoxDlg->MessageDlg("Start a new game?", vcl::mtConfirmation, vcl::mbYes | vcl::mbNo, 0) != vcl::mrYes)
      return;
  }
  NewGame();
  SyncOptions();
  if (!game3d::Mode3D) RefreshBoard2D();
  if (chess::Players[0].IsComputer) {
    chess::DropHandOver();
    chess::StartThinking(false, false, false);
  }
  if (chess::IsNetworkGame()) SendControl(11, "");
}

void TFMain::btSuggestClick(TObject*) {
  PlayClickSound();
  if (RefuseWhileBusy()) {
    btSuggest->SetPressed(false);
    return;
  }
  ShowAutoplayHint();
  // The click released the button: a hint is already on its way.
  if (!btSuggest->Pressed()) {
    btSuggest->SetPressed(true);
    return;
  }
  // Not a human's turn here, or a game that has ended (no search would start and the button
  // would stay down for good).
  if (!chess::IsHumanSide(int8_t(chess::SideToMove)) || chess::GameEnded) {
    btSuggest->SetPressed(false);
    return;
  }
  btSuggest->SetEnabled(false);
  // The search switches the 2D board's input off and the finished hint gives it back: a move
  // entered meanwhile would change Board under the search.
  chess::StartThinking(true, false, false);
  if (game3d::PhysicsOn) game3d::RealignFigures(false);
  Brett2D->CurrentZug().SideToMove = int8_t(chess::SideToMove);
}

void TFMain::Stop1Click(TObject*) { chess::StopThinking(); }

void TFMain::Switch2D3D() {
  game3d::Mode3D = cbBack->ItemIndex() > 0 ? 1 : 0;
  if (game3d::Mode3D) {
    if (game3d::PhysicsOn) game3d::CreatePhysics();
    Brett2D->SetVisible(false);
    p2D->SetVisible(false);
    pOut->SetVisible(true);
    // Pieces placed on the 2D board during set-up carry over.
    if (chess::SetupMode) Brett2D->GetStellung(chess::Board);
    RebuildPieces(false, true);
    if (game3d::ResizePending && EngineReady()) {
      TheEngine->Resize();
      game3d::ResizePending = 0;
    }
  } else {
    Brett2D->SetVisible(true);
    p2D->SetVisible(true);
    pOut->SetVisible(false);
    LayoutBoard2D();
    RebuildPieces(true, false);
  }
  SyncOptions();
  game3d::MarkThreatenedFigures(int8_t(chess::SideToMove));
}

void TFMain::RebuildPieces(bool sync2D, bool rebuild3D) {
  if (rebuild3D) {
    for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
      for (chess::TCapturedSlot& place : *places) place.FigureIndex = -1;
    for (auto& f : game3d::Figures)
      if (f) game3d::PutFigureAside(int16_t(f->Index));
    const bool stepPhysics = EngineReady() && game3d::PhysicsOn;
    for (int32_t square = 21; square <= 98; ++square) {
      const int32_t piece = chess::Board[std::size_t(square)];
      if (piece == 0 || piece == chess::Border) continue;
      // More pieces of a kind than figures: the square stays without one.
      game3d::PlaceFigure(int16_t(square), int16_t(piece), false);
      if (stepPhysics) game3d::UpdateODEWorld();
    }
    // Beside the board stand only the pieces this game has lost, not those its start lacked.
    game3d::HideSpareFigures(Notation->Partie.Stellung);
    // King squares (-1 without a king) and the root ply's material sums; the balance is taken
    // from the side to move's view, as the search reads it.
    chess::RecomputeFromBoard();
  }
  if (sync2D) {
    Brett2D->SetStellung(chess::Board);
    chess::TZug current;
    if (Notation->GetCurrentMove(current)) Brett2D->SetZug(current);
    Brett2D->Redraw();
  }
}

}  // namespace korvane::app
