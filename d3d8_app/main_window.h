// The older program's main window: the shared main window with this build's engine and game
// behind its seam (the 3D start with its 2D fallback, a frame per pass, physics, the keys of
// its camera, the settings of section "Default") and the controls only this build has. It is the
// game's host, which reads the window's controls.
#pragma once

#include <memory>
#include <string>

#include "app/board_layout.h"
#include "app/main_window_base.h"
#include "d3d8_app/older_settings.h"

namespace korvane::widgets {
class TSknBitmapList;
class TSknRadioButton;
}

namespace korvane::d3d8 {

using vcl::TObject;

// The 2D board of square size Square centred in an area and its four border strips round it in
// a pinwheel (left over both left corners, top over the top-right one, right over the
// bottom-right one), so the frame closes at every size. Each strip is as thick as its picture
// (40 pixels along 600 for the left strip, 560 for the top and right, 520 for the bottom) scaled
// to the strip's length.
app::TBoardLayout PlanBoardFrame(int Square, int AreaWidth, int AreaHeight);

class TFMain : public app::TMainWindow {
 public:
  explicit TFMain(vcl::TComponent* AOwner);
  ~TFMain() override;

  void FormCreate(TObject* Sender) override;
  // The splash shown and told to start 3D; the main window's handle kept. Nothing is laid out.
  void FormShow(TObject* Sender) override;
  // A size change only keeps the exit button at the control panel's foot; the board, the
  // device and the mouse stay as they were.
  void FormResize(TObject* Sender) override;
  // The shared teardown, then the background list.
  void FormClose(TObject* Sender, vcl::TCloseAction& Action) override;
  bool Start3D() override;
  void Shutdown3D() override;
  bool RenderStep() override;
  void PhysicsStep() override;
  void GameTick() override;
  // The game's screen text with a black shadow.
  // This build's texts fade from the start: Duration is not used.
  int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour,
                       int32_t Duration = 0) override;
  std::string GameTextFontName() const override;
  // The table scene's start view, or the same turned half round the orbit's centre for Black.
  void PlaceStartView() override;
  bool Scene3DShown() const override;
  void PlaceGameTextTop(int32_t Index, int32_t Top) override;
  // The keyboard hook: the camera's keys into KeyStates (held until their key-up), Shift for
  // mouse-look, the function keys' commands, Esc, Enter, Space, Tab, Home, R and N. It never
  // marks a message handled.
  void AppMessage(vcl::TMsg& Msg, bool& Handled) override;
  // The 2D board stays where the create handler placed it.
  void LayoutBoard2D() override {}
  void CheckStartup() override;
  void ReadSettings() override;
  void WriteSettings() override;
  void SelectStoredDesigns() override {}
  void CreateThinkThread() override {}
  void FreeThinkThread() override {}
  void DestroyPhysics() override;
  void FreeEngine() override;
  std::vector<std::string> FindMusicFiles() override;
  void CreateBitmaps() override;
  void FreeBitmaps() override;
  void LoadBorderPictures(int set) override;
  void PlayClickSound() override;
  void SetMouseButton(vcl::TMouseButton Button, bool Down) override;
  void SetMouseWheel(int Delta) override;
  void FormMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  void FormMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y) override;
  // As the shared one; afterwards the low-frame-rate counter starts again.
  void ShowHelp(int page) override;
  void NewGame() override;
  // The computer's move found due outside a turn (a load, the move list back at the game's end)
  // is this build's own search, started from the game's tick: no search runs on a thread here.
  void StartComputerSearch() override;
  // A position without a move ends the game as this build's hand-over ends it.
  bool JudgeGamePosition() override;
  bool AnimationAwaited() override;
  void WriteProbe3D(std::ostream& out, bool figureTops) override;

  // The view switch of btGraphicMode (the click has toggled the button already); during a move
  // it is owed until the move has ended (ViewSwitchWaits).
  void bGrafikModeClick(TObject* Sender);
  bool ViewSwitchWaits() const;
  void pControlMouseEnter(TObject* Sender);
  void pControlMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // When the computer plays both sides: the line that tells how autoplay ends.
  void ShowAutoplayHint();
  // The running search ends early.
  void Stop1Click(TObject* Sender);
  // For a command that would change the game or start the computer: while a turn is under way
  // (TurnUnderWay), says so on the screen and answers true (the command is refused).
  bool RefuseDuringTurn();
  // The current background on the engine and the 2D panel.
  void ApplyBackground();

  // ---- The options panel (main_options.cpp)
  void bOptionenClick(TObject* Sender) override;
  // The panel filled from the game, centred beside the control panel, the controls synchronised.
  void OpenOptions();
  void CentreOptionsPanel();
  // The panel's choices applied; a computer to move plays before the handler returns.
  void btOptionsCloseClick(TObject* Sender) override;
  // The material list by the piece set; the 3D-only controls by btGraphicMode.
  void SyncOptions() override;
  bool LeftButtonHeld() override;
  void OptionSliderChanged(widgets::TSknProgress* slider) override;
  void ApplyPieceSize();
  void btAnimMD2Click(TObject* Sender);
  void btSchattenClick(TObject* Sender);
  void btMusikOnClick(TObject* Sender);
  // While the music is on, the chosen file plays in place of the last one.
  void cbMusikChange(TObject* Sender);
  // The board's labels in 3D and the 2D board's border strips shown or hidden.
  void btSchriftClick(TObject* Sender);
  // The engine's multisample antialiasing on or off.
  void btMultiSamplingClick(TObject* Sender);
  // Switched on, the opening library is opened again.
  void btOpenLibClick(TObject* Sender);
  void btReflexionClick(TObject* Sender);
  void btLampeClick(TObject* Sender);
  void btMirrorBrettClick(TObject* Sender) override;

  // ---- Game commands and set-up (game_commands.cpp)
  void btNeuClick(TObject* Sender) override;
  // The hint: the button stays down while a move or a hint is on its way.
  void btSuggestClick(TObject* Sender) override;
  void btFileClick(TObject* Sender) override;
  void bSetPosClick(TObject* Sender) override;
  void bSetPosOkClick(TObject* Sender) override;
  bool SetupIn3D() override;
  bool PlaceSetupFigure(int8_t code) override;
  void DropSetupFigure() override;
  void LeaveSetupMode() override;
  // The figures and the 2D board from Board; the table shown exactly with a table design.
  void RebuildPieces(bool sync2D, bool rebuild3D) override;
  bool LoadSavedGame(const std::string& fileName) override;
  // Names kept, the opponent unchanged without a computer, no realignment; an ended game is
  // announced as this build's game ends.
  app::TLoadRules GameLoadRules() const override;

  // ---- Backgrounds and designs (backgrounds.cpp)
  // Adds a picture to the background list, copied (with copy) into the user's Textures folder
  // under a free name. A refused picture shows why and adds nothing; false then.
  bool AddBackgroundPicture(const std::string& file, bool tile, bool copy);
  void bAddBackClick(TObject* Sender);
  void cbBackClick(TObject* Sender);
  void bTischClick(TObject* Sender);
  void cbDarstellungBrettChange(TObject* Sender);
  void cbDarstellungFigurenChange(TObject* Sender);
  // The decoration sounds looped or stopped with the button.
  void btSoundOnClick(TObject* Sender);
  // Keeps BmpBack at one picture per background entry: a small copy of each, empty for entry 0
  // and for a picture that cannot be read (its item shows its caption alone).
  void FillBackgroundImages();
  // Adds a picture of the user's to the background list (bAddBackClick).
  widgets::TSknSpeedButton* bAddBack = nullptr;
  // The pictures cbBack shows, item for item.
  widgets::TSknBitmapList* BmpBack = nullptr;

  // ---- Controls only this build has
  widgets::TSknSpeedButton* btGraphicMode = nullptr;
  widgets::TSknSpeedButton* btMirrorTisch = nullptr;
  widgets::TSknSpeedButton* btLampeTop = nullptr;
  widgets::TSknSpeedButton* btLampeSide = nullptr;
  // The shared form's btMultisampling under this build's name.
  widgets::TSknSpeedButton* btMultiSampling = nullptr;
  vcl::TComboBox* cbDarstellungTisch = nullptr;
  vcl::TComboBox* cbDarstellungFiguren = nullptr;
  widgets::TSknRadioButton* rbWeiss = nullptr;
  widgets::TSknRadioButton* rbSchwarz = nullptr;
  widgets::TSknLabel* lbTable = nullptr;
  widgets::TSknLabel* lbLight = nullptr;
  widgets::TSknLabel* lbShadows = nullptr;
  // The material's caption, enabled with the material list.
  widgets::TSknLabel* lbMaterial = nullptr;

  // The 2D panel's background waits to be painted until the panel is on the screen.
  bool Background2DUnpainted = false;

  // The settings as read, applied once the lists are filled.
  TOlderSettings Stored;

 private:
  void BuildOwnControls();
  void InstallOptionHandlers();
  // The options panel's rows: two columns, each control beside its caption.
  void LayoutOptionsPanel();
  void ApplyStoredSettings();
  // The selected music file played repeating at the music volume; false when none plays.
  bool PlaySelectedMusic();
  void HandleKeyDown(vcl::Word key);
  void HandleKeyUp(vcl::Word key);
  void ToggleControlPanelView() override;
  // The view the other way round: the figures and the 2D board placed from the board.
  void SwitchView();
  std::unique_ptr<class TWindowHost> host_;
  // The view switch clicked during a move, done once it has ended.
  bool viewSwitchOwed_ = false;
  bool closing_ = false;
};

}  // namespace korvane::d3d8
