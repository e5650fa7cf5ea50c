/*
 * Puts a chess board, a move list and a column of controls into one window and keeps the game
 * moving from the window's own loop. The constructor hands the controls to the shared game UI and
 * then starts the first game through the New game handler. Mode, strength and level are kept in
 * gameMode_, strength_ and Level; a change made during a search is undone from these, so the lists
 * keep showing what is in force. A finished computer turn comes in as a window message, not as a
 * return value of StartThinking.
 */
#include "app/play_window.h"

#include <chrono>
#include <thread>

#include "chess/board.h"
#include "chess/game.h"
#include "chess/game_text.h"
#include "chess/game_ui.h"
#include "chess/hooks.h"
#include "chess/movegen.h"
#include "chess/think.h"
#include "platform/vcl/dialogs.h"

namespace korvane::app {

using namespace korvane::chess;

namespace {

constexpr int SquareSize = 49;
constexpr int BoardSize = 8 * SquareSize;
constexpr int PanelWidth = 230;

}  // namespace

TPlayWindow::TPlayWindow(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCaption("Korvane");
  // 392 + 16 + 230 = 638 pixels wide and 408 high, which leaves the board a margin of 8 pixels.
  SetClientWidth(BoardSize + 16 + PanelWidth);
  SetClientHeight(BoardSize + 16);
  SetPosition(vcl::poScreenCenter);

  Brett2D = new TBrett(this);
  Brett2D->SetParent(this);
  Brett2D->SetBounds(8, 8, BoardSize, BoardSize);
  Brett2D->SetGroesse(SquareSize);
  Brett2D->SetFiguren(TFigurenset::WinboardF49);
  Brett2D->SetWhiteSquareColor(vcl::RGB(240, 217, 181));
  Brett2D->SetBlackSquareColor(vcl::RGB(181, 136, 99));
  Brett2D->SetClickMove(false);
  Brett2D->SetAnimation(8);

  pControl = new vcl::TPanel(this);
  pControl->SetParent(this);
  pControl->SetBounds(BoardSize + 16, 8, PanelWidth - 8, BoardSize);
  pControl->SetBevelOuter(vcl::bvNone);

  auto label = [this](int top, const std::string& text) {
    auto* l = new vcl::TLabel(this);
    l->SetParent(pControl);
    l->SetBounds(0, top, PanelWidth - 8, 18);
    l->SetCaption(text);
    return l;
  };
  auto combo = [this](int top, std::initializer_list<const char*> items) {
    auto* c = new vcl::TComboBox(this);
    c->SetParent(pControl);
    c->SetBounds(0, top, PanelWidth - 8, 24);
    c->SetStyle(vcl::csDropDownList);
    for (const char* item : items) c->Items()->Add(item);
    c->SetItemIndex(0);
    return c;
  };
  auto button = [this](int left, int top, const std::string& text) {
    auto* b = new vcl::TButton(this);
    b->SetParent(pControl);
    // Two buttons share a row: each is (230 - 16) / 2 = 107 wide and the right one starts at 111,
    // so 4 pixels stay between them.
    b->SetBounds(left, top, (PanelWidth - 16) / 2, 26);
    b->SetCaption(text);
    return b;
  };

  lbTWeiss = label(0, "");
  lbTSchwarz = label(18, "");
  cbGameMode = combo(44, {"White", "Black", "Autoplay"});
  cbStrength = combo(72, {"Rookie", "Amateur", "Advanced", "Master"});
  cbStrength->SetItemIndex(3);
  cbLevel = combo(100, {"Level 1", "Level 2", "Level 3", "Level 4", "Level 5", "Level 6",
                        "Level 7", "Level 8", "Level 9"});
  cbLevel->SetItemIndex(3);
  btNeu = button(0, 130, "New game");
  btSuggest = button((PanelWidth - 8) / 2, 130, "Hint");
  Stop1 = button(0, 160, "Stop");
  btCopy = button((PanelWidth - 8) / 2, 160, "Copy PGN");

  Notation = new TNotation(this);
  Notation->SetParent(pControl);
  Notation->SetBounds(0, 192, PanelWidth - 8, BoardSize - 192);

  // The handlers are attached after the lists have their starting entries, so that filling the
  // lists cannot run one before the game is set up.
  btNeu->OnClick = [this](vcl::TObject* s) { btNeuClick(s); };
  btSuggest->OnClick = [this](vcl::TObject* s) { btSuggestClick(s); };
  Stop1->OnClick = [this](vcl::TObject* s) { Stop1Click(s); };
  btCopy->OnClick = [this](vcl::TObject* s) { btCopyClick(s); };
  cbGameMode->OnChange = [this](vcl::TObject* s) { cbGameModeChange(s); };
  cbStrength->OnChange = [this](vcl::TObject* s) { cbStrengthChange(s); };
  cbLevel->OnChange = [this](vcl::TObject* s) { cbLevelChange(s); };

  TGameControls controls;
  controls.Brett2D = Brett2D;
  controls.Notation = Notation;
  controls.lbTWeiss = lbTWeiss;
  controls.lbTSchwarz = lbTSchwarz;
  controls.Stop1 = Stop1;
  controls.btSuggest = btSuggest;
  controls.ThinkWindow = Handle();
  InstallGameUI(controls);
  // Options this window does not offer yet: the opening book is always used, moves are
  // written with English letters.
  Scene.UseOpenLib = [] { return true; };
  Notation->SetEnglish(true);

  // No handler has run for the starting entry, so its strength is applied here, before the first
  // game can start a search.
  strength_ = cbStrength->ItemIndex();
  SetOpponentStrength(uint8_t(strength_));
  btNeuClick(this);
}

TPlayWindow::~TPlayWindow() {
  // The search thread goes first, while the game UI is still installed and the window's controls
  // still exist; the base class destructor runs after this body.
  FreeThinkThread();
  UninstallGameUI();
}

void TPlayWindow::Dispatch(vcl::TMessage& Message) {
  if (Message.Msg == WM_THINKDONE) {
    ComputerMoveDone();
    return;
  }
  vcl::TForm::Dispatch(Message);
}

void TPlayWindow::RunGame() {
  Show();
  while (!vcl::Application->Terminated()) {
    vcl::Application->ProcessMessages();
    GameTick();
    // The game has no timer of its own; a short rest keeps the loop from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TPlayWindow::btNeuClick(vcl::TObject*) {
  if (IsThinking()) return;
  // The list counts from 0 and the levels from 1: entry 3 is level 4.
  Level = cbLevel->ItemIndex() + 1;
  NewGame();
  Brett2D->SetStellung(InitialBoard);
  Brett2D->SetGrundstellung(true);
  Brett2D->DrawBoard(false);
  // Comes last because it may start a search at once, which needs the level and the new position
  // in place.
  ApplyGameMode();
}

// Mode 0 gives the user White, 1 Black and 2 neither side. In a new game with mode 1 the computer
// is to move, so its search starts from here without any further input.
void TPlayWindow::ApplyGameMode() {
  const int mode = cbGameMode->ItemIndex();
  gameMode_ = mode;
  Players[0] = TPlayer{mode == 0 ? "Player" : "Computer", mode != 0, White};
  Players[1] = TPlayer{mode == 1 ? "Player" : "Computer", mode != 1, Black};
  const bool blackBelow = mode == 1;
  // Flip turns the board over from whichever way it stands, so it is called just when the side
  // below has to change.
  if (Brett2D->Flipped() != blackBelow) Brett2D->Flip();
  Brett2D->SetZiehenmoeglich(!Players[PlayerToMove].IsComputer && !GameEnded);
  if (Players[PlayerToMove].IsComputer && !IsThinking() && !TurnDone)
    StartThinking(false, false, false);
}

void TPlayWindow::btSuggestClick(vcl::TObject*) {
  // A hint is for the user's own turn; on the computer's turn the click does nothing.
  if (IsThinking() || TurnDone || Players[PlayerToMove].IsComputer) return;
  StartThinking(true, false, false);
}

void TPlayWindow::Stop1Click(vcl::TObject*) { StopThinking(); }

void TPlayWindow::btCopyClick(vcl::TObject*) {
  if (Notation) Notation->CopyToClipboard();
}

void TPlayWindow::cbGameModeChange(vcl::TObject*) {
  if (IsThinking()) {
    // gameMode_ still holds the mode last applied, so the refused choice disappears from the list.
    cbGameMode->SetItemIndex(gameMode_);
    return;
  }
  ApplyGameMode();
}

void TPlayWindow::cbLevelChange(vcl::TObject*) {
  // The search reads the level: it changes only while no search runs.
  if (IsThinking()) {
    cbLevel->SetItemIndex(Level - 1);
    return;
  }
  Level = cbLevel->ItemIndex() + 1;
}

void TPlayWindow::cbStrengthChange(vcl::TObject*) {
  // The piece values are the search's: they change only while no search runs.
  if (IsThinking()) {
    cbStrength->SetItemIndex(strength_);
    return;
  }
  strength_ = cbStrength->ItemIndex();
  // The new strength has to be set before the recomputation below, which would otherwise count
  // with the old values.
  SetOpponentStrength(uint8_t(strength_));
  // The material balance of the position follows the new values.
  ResetPly();
  RecomputeFromBoard();
}

}  // namespace korvane::app
