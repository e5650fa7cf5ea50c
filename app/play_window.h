// The 2D play window: the flat board, the move list, the clocks and the game's commands
// (new game, who plays which colour, strength, hint, stop, copying the game as PGN). It runs
// the game through the chess layer's game control and stands until the full main window with
// its 3D view exists.
#pragma once

#include "chess/brett.h"
#include "chess/notation.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::app {

class TPlayWindow : public vcl::TForm {
 public:
  explicit TPlayWindow(vcl::TComponent* AOwner);
  ~TPlayWindow() override;

  // The main loop: messages, then one game tick, until the window is closed.
  void RunGame();

  chess::TBrett* Brett2D = nullptr;
  chess::TNotation* Notation = nullptr;

 protected:
  void Dispatch(vcl::TMessage& Message) override;

 private:
  void btNeuClick(vcl::TObject* Sender);
  void btSuggestClick(vcl::TObject* Sender);
  void Stop1Click(vcl::TObject* Sender);
  void btCopyClick(vcl::TObject* Sender);
  void cbGameModeChange(vcl::TObject* Sender);
  void cbStrengthChange(vcl::TObject* Sender);
  void cbLevelChange(vcl::TObject* Sender);
  // Players and board orientation from the game-mode box; starts the computer when it is to move.
  void ApplyGameMode();

  vcl::TPanel* pControl = nullptr;
  vcl::TLabel* lbTWeiss = nullptr;
  vcl::TLabel* lbTSchwarz = nullptr;
  vcl::TComboBox* cbGameMode = nullptr;
  vcl::TComboBox* cbStrength = nullptr;
  vcl::TComboBox* cbLevel = nullptr;
  vcl::TButton* btNeu = nullptr;
  vcl::TButton* btSuggest = nullptr;
  vcl::TButton* Stop1 = nullptr;
  vcl::TButton* btCopy = nullptr;
  // The choices in force: a change refused while the computer thinks shows them again.
  int gameMode_ = 0;
  int strength_ = 3;
};

}  // namespace korvane::app
