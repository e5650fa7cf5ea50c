// The game's calls into the main window (chess/hooks.h) bound to the window's controls: the
// move list, the clock labels, the stop and hint buttons, the set-up panel, the 2D board's input,
// turn and redraw, message boxes and the screen cursor. Both builds share them.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/main_window_base.h"
#include "app/network_game.h"
#include "chess/brett.h"
#include "chess/game.h"
#include "chess/hooks.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "chess/think.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/sysutils.h"
#include "widgets/effect_button.h"
#include "widgets/labels.h"
#include "widgets/panels.h"
#include "widgets/speed_button.h"

namespace korvane::app {

namespace {

void ShowMessage(const std::string& text, chess::TMessageKind kind) {
  const vcl::TMsgDlgType type = kind == chess::TMessageKind::Warning ? vcl::mtWarning
                                : kind == chess::TMessageKind::Error ? vcl::mtError
                                                                     : vcl::mtInformation;
  vcl::MessageDlg(text, type, vcl::mbOK);
}

void SetScreenCursor(int32_t cursor) {
  if (!vcl::Screen) return;
  // The program's own cursors exist once the create handler has loaded them; a missing one
  // leaves the hourglass for the thinking cursor.
  if (cursor == 0)
    vcl::Screen->SetCursor(vcl::crDefault);
  else if (vcl::Screen->HasCursor(cursor))
    vcl::Screen->SetCursor(cursor);
  else
    vcl::Screen->SetCursor(vcl::crHourGlass);
}

// A clock label's text of a used time.
std::string ClockText(vcl::TDateTime used) { return vcl::FormatDateTime("hh:nn:ss", used); }

}  // namespace

void TMainWindow::InstallControlHooks() {
  chess::Notation = Notation;
  chess::ThinkWindow = Handle();
  chess::ShellHooks& h = chess::Shell;
  h.ShowMessageBox = &ShowMessage;
  h.SetScreenCursor = &SetScreenCursor;
  // The controls of the running program's window (FMain, null once it is gone).
  h.ShowStopButton = [](bool visible) {
    if (FMain) FMain->Stop1->SetVisible(visible);
  };
  h.ShowSetupPanel = [](bool visible) {
    if (FMain) FMain->pSetFigures->SetVisible(visible);
  };
  // The game's wish; the list is enabled only while it holds and no turn is under way.
  h.IsNotationEnabled = [] { return !FMain || FMain->NotationWanted; };
  h.SetNotationEnabled = [](bool enabled) {
    if (!FMain) return;
    FMain->NotationWanted = enabled;
    FMain->FollowTurn();
  };
  h.SetBoard2DInput = [](bool enabled) {
    if (FMain) FMain->Brett2D->SetZiehenmoeglich(enabled);
  };
  h.ShowClock = [](int32_t side, vcl::TDateTime used) {
    if (FMain) (side == chess::White ? FMain->lbTWeiss : FMain->lbTSchwarz)->SetCaption(ClockText(used));
  };
  h.SetSuggestEnabled = [](bool enabled) {
    if (FMain) FMain->btSuggest->SetEnabled(enabled);
  };
  h.RefreshBoard2D = [] {
    if (FMain) FMain->RefreshBoard2D();
  };
  // The human's pieces at the bottom: Black only when Black alone is human.
  h.OrientBoard2D = [] {
    if (FMain) FMain->OrientBoard2D(!(chess::IsHumanSide(chess::Black) && !chess::IsHumanSide(chess::White)));
  };
  h.IsShadowButtonDown = [] { return FMain && FMain->btSchatten->Pressed(); };
  h.IsAnimatedModelsOn = [] { return FMain && FMain->btAnimMD2->Pressed(); };
  h.ReleaseSuggestButton = [] {
    if (FMain) FMain->btSuggest->SetPressed(false);
  };
  h.ReleaseSetPosButton = [] {
    if (FMain) FMain->bSetPos->SetPressed(false);
  };
  // Every way out of set-up (a new game too) clears the set-up state and SetupMode.
  h.ResetSetupMode = [] {
    chess::SetupPieceChosen = false;
    chess::SetupPiece = 0;
    chess::SetupMode = false;
    if (FMain) {
      FMain->Brett2D->PieceInHand = 0;
      FMain->Brett2D->SetAufbau(false);
    }
  };
  h.IsQuitting = [] { return QuitRequested; };
  // The panel's controls repaint themselves when they change (the clocks' labels among them): the
  // game's repaint in every tick only keeps the panel fresh, and once a second does that. A
  // repaint in every pass kept most of a core busy while the game waited for the player.
  h.RepaintControlPanel = [] {
    static std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    if (!FMain || now - last < std::chrono::seconds(1)) return;
    last = now;
    FMain->pControl->Repaint();
  };
  h.MainWindowWidth = [] { return FMain ? FMain->Width() : 0; };
  h.OutputPanelHeight = [] { return FMain ? FMain->pOut->Height() : 0; };
  // The network game's hooks name no engine: both builds play over the same link.
  InstallNetworkHooks();
}

}  // namespace korvane::app
