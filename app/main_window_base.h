// The main window as both builds have it: its controls, built in code, and every routine the two
// builds share (the create handler's steps, the close query and the close handler's order, the
// main loop with the network inbox). What only one build does (the 3D start and end, rendering a
// frame, the game tick, the settings of its own section, the engine's clean-up) is a virtual
// member that each build's TFMain fills. This part knows nothing of the 3D engine or the scene.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "chess/board.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::chess {
class TBrett;
class TNotation;
class TPGN;
struct TEventData;
}  // namespace korvane::chess

namespace korvane::vcl {
class THeaderControl;
}  // namespace korvane::vcl

namespace korvane::widgets {
class TSknPanelFill;
class TSknLabel;
class TSknProgress;
class TSknFormFill;
class TSkn3DEffectButton;
class TSknSpeedButton;
class TSknImageComboBox;
class TSknMessageBoxDlg;
class TSknSysInfo;
}  // namespace korvane::widgets

namespace korvane::app {

struct TNetInbox;
using vcl::TObject;

inline constexpr const char* ProgramCaption = "Korvane 3.02";
inline constexpr const char* VersionText = "Version 3.02";
inline constexpr const char* No3DCaption = "3D mode not available";
inline constexpr int ControlPanelWidth = 166;
// The 2D board's square highlight, a warm yellow ($00BBGGRR).
inline constexpr vcl::TColor SquareHighlightColor = 0x0008DCF0;
// The labels' colour on the panels' dark background.
inline constexpr vcl::TColor PanelCaptionColour = 0x00E0E0E0;
// Texts that differ between the builds, set by a build before its windows are made: the splash's
// version line, and the line a new game started by the network peer shows.
extern std::string SplashVersion;
extern std::string PeerNewGameText;
// The notes of a command refused while the computer thinks or while a move is being shown.
inline constexpr const char* ComputerThinkingText = "Please wait until the computer has moved";
inline constexpr const char* MoveShownText = "Please wait until the move has ended";
// A toggle of the options panel: a speed button latched alone in its own group.
widgets::TSknSpeedButton* Toggle(vcl::TComponent* owner, vcl::TWinControl* parent, int group, int left, int top,
                                 const std::string& caption);

// The run is to end: set by the create handler (a close before the loop is granted), cleared when
// the main loop starts, set again by the exit button or a close request.
extern bool QuitRequested;
// The frames the main loop has drawn (3D), read by the test probe: a frame counted after a read
// shows what the program had taken by then.
extern unsigned long FramesDrawn;
// The window every thread message goes to: the main window's handle, which survives Qt
// re-creating the window.
extern vcl::HWND MainWindowHandle;
// Start3D failed (the scene could not be built): the program ends with a failure status.
extern bool StartFailed;
// A signal (SIGTERM, SIGINT, SIGHUP) asked the program to end; the main loop's next pass takes it
// as a close request.
extern std::atomic<bool> CloseSignalled;
// Routes those signals to CloseSignalled.
void InstallCloseSignals();

class TMainWindow : public vcl::TForm {
 public:
  explicit TMainWindow(vcl::TComponent* AOwner);
  ~TMainWindow() override;

  // ---- Handlers both builds share
  void bExitClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  // A close asked for (Exit, the window's close, a signal): the run ends where the turn stands.
  // No search, walk or hand-over starts after it, a running search stops and plays no move, and
  // the main loop ends at its next pass. `players` as they played at the request: what the close
  // saves, whatever the request itself changes of them.
  void EndRun(const std::array<chess::TPlayer, 2>& players = chess::Players);
  // Runs until QuitRequested, then closes the window (the close handler tears down).
  void MainLoop();
  // The steps of a pass after the messages: the inbox under the lock, then a frame or a tick, then
  // physics. Returns false when the loop is to end.
  bool MainLoopPass();
  // The network inbox's items of this pass, in order, while NetInboxPassMs lasts: each taken
  // under NetLock and acted on outside it.
  void HandleNetInbox();
  // The game's calls into the shell (chess/hooks.h) bound to the controls of the program's
  // window (FMain): the move list, clock labels, stop and hint buttons, set-up panel, the 2D
  // board's input, message boxes and the cursor; the thinking thread reports to this window.
  void InstallControlHooks();

  // ---- Mouse, layout and window mode both builds share
  void FormMouseUp(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void FormMouseWheel(TObject* Sender, vcl::TShiftState Shift, int WheelDelta, vcl::TPoint MousePos, bool& Handled);
  void FormCanResize(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize);
  // The control panel's moves, handed on to FormMouseMove unchanged.
  void pControlMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // Applies btWindowed: a framed, sizeable window, or full screen (borderless at (0, 0) with the
  // screen's size); then the exit button, the 2D board and the view's new size.
  void SetWindowMode();
  // The exit button at the panel's foot, but never over the hint button.
  void PlaceExitButton();
  // The options and file panels hidden and the help window not shown.
  bool NoPanelOpen();
  // The mouse's buttons and wheel cleared: no drag survives a resize or a closed window.
  void ClearMouseButtons(bool wheelToo);
  // What the keyboard hook does with N and F6: the chat panel centred on the screen and shown.
  void ShowChatPanel();
  // ---- Keys both builds read alike
  // A camera key's entry: 0 to 5 for Up, Down, Left, Right, Page Up or A, Page Down or Y; -1
  // for any other key.
  static int CameraKeyEntry(vcl::Word key);
  // The command keys: Escape, Return and Space (the control panel), N and F6 (the chat), F1 a
  // new game, F2 set-up, F3 options, F4 files, F5 the hint; true when the key was one of them.
  bool CommandKey(vcl::Word key);
  // Escape closes the first of the help window, the file panel, the chat panel and the options
  // panel that is open; with none open it shows or hides the control panel.
  void EscapeKey();
  // Shows or hides the control panel, as each build's scene does it.
  virtual void ToggleControlPanelView() {}

  // ---- The seam: each build's own form of these
  virtual void FormCreate(TObject* Sender);
  virtual void FormShow(TObject* Sender);
  virtual void FormClose(TObject* Sender, vcl::TCloseAction& Action);
  virtual void FormResize(TObject* Sender);
  // Starts the engine and builds the scene; true also when 3D fell back to 2D.
  virtual bool Start3D() = 0;
  virtual void Shutdown3D() = 0;
  // The frame of a pass: in 3D one rendered frame (ending with the game tick), else the tick and
  // the 2D board. Answers whether a frame was rendered.
  virtual bool RenderStep() = 0;
  virtual void PhysicsStep() = 0;
  virtual void GameTick();
  // Duration: the seconds the text stands whole before it fades (0: it fades from the start).
  virtual int32_t ShowGameText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour,
                               int32_t Duration = 0);
  // The face ShowGameText draws in 3D (bold).
  virtual std::string GameTextFontName() const;
  // Moves the screen text Index (centred on its point) so that its picture's top edge stands at
  // Top: a text of several rows then reads from its first row down.
  virtual void PlaceGameTextTop(int32_t Index, int32_t Top) { (void)Index, (void)Top; }
  virtual void AppMessage(vcl::TMsg& Msg, bool& Handled);
  virtual void LayoutBoard2D();
  // The DirectX check, the program folder and the random seed.
  virtual void CheckStartup() {}
  virtual int ColorDepth();
  virtual int ScreenHeight();
  virtual void ReadSettings() = 0;
  virtual void WriteSettings() = 0;
  // The stored designs and piece sets shown in their lists.
  virtual void SelectStoredDesigns() {}
  virtual void CreateThinkThread();
  virtual void FreeThinkThread();
  virtual void DestroyPhysics() = 0;
  // Shutdown3D when the engine has a device, then the engine freed.
  virtual void FreeEngine() = 0;
  virtual void NewGame();
  virtual void OrientBoard2D(bool humanWhite);
  // The 3D camera put at its start view behind the player's own side (chess::OwnSide).
  virtual void PlaceStartView();
  // The 3D view is shown and its engine ready (each build asks its own engine).
  virtual bool Scene3DShown() const;
  virtual void RefreshBoard2D();
  // Whether the 2D board holds a piece the user drags or places.
  virtual bool Board2DHoldsPiece();
  // The music files of Midi/ (names only); none without the folder.
  virtual std::vector<std::string> FindMusicFiles() = 0;
  // The 2D piece pictures and the two check icons the game fills.
  virtual void CreateBitmaps() = 0;
  virtual void FreeBitmaps() = 0;
  // The coordinate strips of the frame: set 1 White below, 2 Black below.
  virtual void LoadBorderPictures(int set) = 0;
  virtual void PlayClickSound() {}
  // A connection change from the network inbox (NetConnected, NetEnded, NetConnectFailed).
  virtual void NetConnectionChanged(const TNetInbox& item);
  // The test probe's lines of the build's 3D view (its mode, engine objects, cells, figures;
  // the figures' click points only with `figureTops`: they cost a pick ray or more each).
  virtual void WriteProbe3D(std::ostream& out, bool figureTops) { (void)out, (void)figureTops; }
  // The engine's mouse record (its buttons and wheel) as each build keeps it.
  virtual void SetMouseButton(vcl::TMouseButton, bool) {}
  virtual void SetMouseWheel(int) {}
  virtual void FormMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  virtual void FormMouseMove(TObject*, vcl::TShiftState, int, int) {}
  // The view after the window mode changed: in 3D the device's reset, in 2D a reset owed.
  virtual void WindowModeChanged() {}

  // ---- Commands the keys reach; each does nothing (or only its panel part) until its own work
  virtual void btNeuClick(TObject*) {}
  virtual void bSetPosClick(TObject*) {}
  virtual void bOptionenClick(TObject*) {}
  virtual void btFileClick(TObject*) {}
  virtual void btSuggestClick(TObject*) {}
  // The options panel's close button: hides the panel and gives the control panel back.
  virtual void btOptionsCloseClick(TObject* Sender);
  // The players from the opponent and game-mode lists (both human in a network game, the
  // opponent list then "<none>"), the 2D board turned to the human; true in a network game.
  // The opponent's style (its piece values) is taken over only with styleNow: a search under
  // way keeps the values it began with, and the caller owes the style to the turn's end.
  bool ApplyOpponentChoice(bool styleNow = true);
  // The opponent list changed by the user: its level proposed (the opponent's index), the level
  // and game-mode lists enabled for a computer and disabled for "<none>"; the choice is the one
  // the settings keep.
  void cbOptGegnerChange(TObject* Sender);
  // Hides the file panel, raises its button, gives the control panel back, releases the mouse.
  virtual void CloseFilePanel();

  // ---- Routines the commands call of each other; each does nothing until its own work lands
  // The 2D board (sync2D) and the 3D figures (rebuild3D) rebuilt from the game's Board.
  virtual void RebuildPieces(bool sync2D, bool rebuild3D) { (void)sync2D; (void)rebuild3D; }
  // The 2D board or the 3D view, as the environment combo says.
  virtual void Switch2D3D() {}
  // The options panel's controls brought in line with the game and the scene.
  virtual void SyncOptions() {}
  // The board mirror button (and the set-up colour buttons that share its handler).
  virtual void btMirrorBrettClick(TObject*) {}
  // Set-up left by every way out (OK, Cancel, a loaded game, an imported PGN game).
  virtual void LeaveSetupMode() {}
  // A network game begins or ends: the players and the controls that depend on it.
  virtual void SetNetworkMode(bool on);
  // The help window shown modally at a page (0 contents, 1 to 4 the chapters); afterwards the
  // mouse's left and right buttons are cleared. The help button chooses the page.
  virtual void ShowHelp(int page);
  // The thinking thread's report (WM_THINKDONE): the search's result played.
  virtual void WMThinkDone();
  // After a load, an import or a step of the move list: once the window's messages are done
  // (the panel closed), the computer starts its move when it is to move at the end of the game,
  // as after a new game.
  // At the end of a line a side left without a move ends the game there instead (a line loaded or
  // imported may end so), announced once; an ended game stays ended at every position shown.
  void AskComputerTurn();
  void StartComputerWhenToMove();
  // The game's position judged as it becomes the one played on (a set-up's OK, an import, the
  // move list back at a line's end): a side to move without a legal move ends the game, told as
  // this build tells it at a hand-over (chess::EndIfNoMoveLeft). True when the game has ended.
  virtual bool JudgeGamePosition();
  // Starts the computer's move once StartComputerWhenToMove has found it due: the search on its
  // thread here; a build with its own search starts that one, so there is one way to start it.
  virtual void StartComputerSearch();
  // A move animation of the 3D scene is awaited (the network inbox holds back what changes the
  // game meanwhile).
  virtual bool AnimationAwaited() { return false; }

  // ---- Position set-up both builds share (setup_panel.cpp)
  // The twelve piece buttons: the chosen piece for the 2D board (the 3D view's own branch is
  // PlaceSetupFigure's).
  void bSetFigureClick(TObject* Sender);
  // Cancel: set-up left and a new game started (no question: set-up ended the game).
  void bSetPosCancelClick(TObject* Sender);
  // Enters set-up (each build its own way) and accepts the set-up position.
  virtual void bSetPosOkClick(TObject*) {}
  // Set-up begins on an empty board: Board, its move counts and king squares, the ply and the
  // 2D board cleared, the piece buttons up and the set-up panel shown.
  void ClearBoardForSetup();
  // The set-up position taken over with side to move (both builds' accept): the board from the
  // view not shown, the position checked, the start of the move list and set-up left. False
  // (the message shown, set-up going on) for a position that cannot be played.
  bool AcceptSetupPosition(bool in3D, int8_t side);
  // Set-up places 3D figures (the 3D view is shown) rather than the 2D board's pieces.
  virtual bool SetupIn3D() { return false; }
  // The 3D branch of a piece button: a figure of code carried from a1; false when none is left.
  virtual bool PlaceSetupFigure(int8_t code) { (void)code; return false; }
  // A figure still being placed in 3D goes back beside the board.
  virtual void DropSetupFigure() {}

  // ---- Game commands both builds share (game_commands.cpp)
  // The move list stepped to another position: the game, the 2D board and the figures follow it.
  void NotationMoveChange(TObject* Sender, const chess::TZug& Zug, const chess::TSchachbrett& Stellung, bool NextMove);
  // The move list saw the third repetition: the draw is announced, the game goes on.
  void Notation3Repetition(TObject* Sender);
  // The game as PGN text on the clipboard.
  void btNotationClick(TObject* Sender);
  // Help at the page of what is open.
  void btHelpClick(TObject* Sender);
  // Handlers no control is bound to: the next player, White or Black to move.
  void bWeiterClick(TObject* Sender);
  void rbWeissClick(TObject* Sender);
  void rbSchwarzClick(TObject* Sender);

  // ---- The options panel's slider model (options_panel.cpp): a left press holds the left
  // button and sets the value at the pointer; a move sets it again while the button is held.
  void OptionSliderMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void OptionSliderMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // Whether the left button is held (the engine's mouse record, where a build has one).
  virtual bool LeftButtonHeld() { return false; }
  // What a slider does once the mouse has set its value.
  virtual void OptionSliderChanged(widgets::TSknProgress* slider) { (void)slider; }

  // ---- The 2D board's events
  // A move entered on the board: accepted in set-up; otherwise tried and made in the game, then
  // followed by the book, the 3D figure, the move sound, and the turn marked done.
  void Board2DMoveTry(TObject* Sender, bool& legal);
  // After the board made a move: input back on in set-up; a promoted piece put on its square.
  void Brett2DMoveDone(TObject* Sender);
  // Set-up: a right press drops the chosen piece. Teaching mode: a press on a piece of the side to
  // move marks its targets. Then the button-held bytes.
  void Brett2DMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  // The button-held bytes and the marks cleared; a set-up piece lifted off the board and
  // released outside it is let go (the board then removes it).
  void Brett2DMouseUp(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void Brett2DMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // The board square (mailbox index) of a target cell (file x, row y from the top) as the
  // build numbers its cells.
  virtual int TargetCellSquare(int x, int y) { return 21 + x + 10 * (7 - y); }
  // ---- The file panel (saved games; PGN files switch the same panel)
  // The panel's opening once a build's guard let it through: saved-game mode, the list refilled,
  // the panel centred over the view with the command column disabled.
  void OpenFilePanel();
  // The panel's mode controls for "sav" or another extension, then the list and FileList
  // refilled from the save folder.
  void ShowGameFiles(const std::string& extension);
  void btFileCloseClick(TObject* Sender);
  void btLoadClick(TObject* Sender);
  void btSaveClick(TObject* Sender);
  void btDeleteClick(TObject* Sender);
  void lbFilesClick(TObject* Sender);
  void lbFilesDblClick(TObject* Sender);
  // Loads a listed saved game the build's way; false (the panel stays open) when it was refused.
  virtual bool LoadSavedGame(const std::string& fileName);
  // How this build takes over a saved game (LoadGame, TakeOverGame).
  virtual TLoadRules GameLoadRules() const { return {}; }
  // ---- PGN import (pgn_import.cpp) and the picture of the position (position_picture.cpp)
  // The panel between saved games and PGN files, as btPGN stands.
  void btPGNClick(TObject* Sender);
  // The selected PGN file shown in the game list (the list of files and btLoad hidden); nothing
  // while the game list is shown. False when nothing was opened (an unreadable file is said).
  bool OpenListedPGNFile();
  void PGNPGNDrawItem(vcl::TWinControl* Control, int32_t Index, vcl::TRect Rect, const chess::TEventData& GameHeader,
                      int32_t GameIndex);
  // The game taken into the move list, set-up left, the game not started, the panel closed.
  void PGNPGNDblClick(TObject* Sender, const std::string& PGNGame, int32_t GameID);
  // The game's position on the 2D board, saved as a BMP picture under a name the user chooses.
  void btSavePicClick(TObject* Sender);

  // ---- The network game (network_game.cpp, network_game_inbox.cpp)
  // Create: hosting switched on (the server listens) or off (after the question in a game).
  void btNTStartClick(TObject* Sender);
  // Connect: joining the address of edIPAdresse (the connect runs in the background) or leaving.
  void btNTConnectClick(TObject* Sender);
  // The chat panel's buttons: the text to the peer (or shown here without a game), and close.
  void bMsgSendClick(TObject* Sender);
  void bMsgCloseClick(TObject* Sender);
  // NetworkStatusText, copied to lbNetworkgame.
  void SetNetworkStatus(const std::string& text);
  // "Waiting for connection..." with the addresses the server listens on, one a line: the bound
  // one, or all of this computer's when it listens on every address.
  std::string ListeningStatus();
  // The host's colour line: "1" when cbGameMode shows White, else "0" (Autoplay becomes Black).
  // The colours it names are the game's from then on (NetColours).
  void SendColourLine();
  // The options' close in a network game: the host's colour choice applies and goes out when no
  // move has been played; after one the list goes back to the game's colours, which the peer is
  // told again, and the host is told why (ColoursKeptText). At the joining side the list shows
  // the game's colours. Called before the close applies the players.
  void CloseColourChoice();
  // The peer's move that is not the peer's under the colours in force, but was under those before
  // the host's last change, made before any other move: the change crossed it. The colours go back
  // (the peer is told them again, the host why) and true; otherwise false.
  bool TakeColoursTheFirstMoveWasMadeUnder();
  // "Quit active networkgame?" asked; true on Yes.
  bool ConfirmEndNetworkGame();
  // The game left on the board when a network game ends: playable by both sides here, and saved
  // as the automatic save. A connection that ended before a move was played brought no game: the
  // game it replaced (GameBeforeConnection) comes back, the automatic save left as it was.
  void KeepEndedNetworkGame();
  // The game on the board when the running connection began, until a move of the connection's
  // game is played.
  std::optional<TSavedGame> GameBeforeConnection;
  // Before a saved game is loaded: false when the user keeps the running network game; on Yes
  // the game is ended (the connection closed, both buttons up).
  bool EndNetworkGameForLoad();
  // A text the peer caused: screen text in 3D; in 2D the notice line over the board, which the
  // next notice replaces and which goes after NoticeMs (never a modal box).
  void ShowPeerText(const std::string& Text, int32_t Size, int32_t Top, vcl::TColor Colour, int32_t Duration = 0);
  // The 2D notice line shown (a build or a test may show it elsewhere).
  virtual void ShowNotice(const std::string& Text, int32_t Size, vcl::TColor Colour);
  // The game belongs to a search, an awaited move animation or a hand-over not yet made: commands
  // and network items that would change it wait (the 2D board and the picking take no move then
  // either, and no panel is open while a search runs).
  bool GameBusy();
  // The move list is enabled as the game asks (NotationWanted: off under a search, in a network
  // game) and only while no turn is under way: disabled from a move's first frame to the end of
  // its hand-over. Called whenever either changes and after each pass.
  void FollowTurn();
  bool NotationWanted = true;
  // For a command that would change the game: while GameBusy, says so on the screen
  // (ShowBusyNote) and answers true (the command is refused); else false.
  bool RefuseWhileBusy();
  // Says why a command was refused while the game is busy (the computer thinks, else a move is
  // being shown), as a note that waits for nothing: screen text in 3D, the notice line in 2D.
  void ShowBusyNote();
  // The same note for a build that knows whether its computer thinks (else a move is shown).
  void ShowBusyNote(bool thinking);
  // The peer's move played when the rules let it through (true); otherwise dropped with a log
  // line.
  bool PlayPeerMove(const TNetInbox& item);
  // The chat panel's edit and buttons, the notice line, and the network buttons' handlers.
  void BuildNetworkControls();
  vcl::TEdit* edNachricht = nullptr;
  widgets::TSkn3DEffectButton* bMsgSend = nullptr;
  widgets::TSkn3DEffectButton* bMsgClose = nullptr;
  vcl::TLabel* lbNotice = nullptr;
  vcl::TTimer* NoticeTimer = nullptr;
  // The joining side's connect is under way (the Connect button stays down until its result).
  bool Connecting = false;
  // The opponent chosen outside network games (cbOptGegner's index) while a network game shows
  // "<none>" in its place, or has left it there; -1 while the list shows the choice itself. The
  // settings keep the choice (StoredOpponent).
  int KeptOpponent = -1;
  // A network game's view: the 2D board and the 3D start view turned to this side's colour. Once
  // the colours are known at the start of the game (Always), later only when the colour changes,
  // so a colour line that changes nothing leaves the player's camera where it is.
  void FaceOwnSide(bool Always);
  int8_t FacedSide = 0;
  // The opponent the settings store: the kept choice, else the list's.
  int StoredOpponent() const;

  // ---- Controls (names as the game's form has them)
  vcl::TPanel* pOut = nullptr;
  widgets::TSknPanelFill* p2D = nullptr;
  chess::TBrett* Brett2D = nullptr;
  vcl::TImage* ImgBorderO = nullptr;
  vcl::TImage* ImgBorderl = nullptr;
  vcl::TImage* ImgBorderR = nullptr;
  vcl::TImage* ImgBorderu = nullptr;
  widgets::TSknPanelFill* pControl = nullptr;
  widgets::TSknLabel* lbTWeiss = nullptr;
  widgets::TSknLabel* lbTSchwarz = nullptr;
  widgets::TSknSpeedButton* btNotation = nullptr;
  widgets::TSknSpeedButton* btSavePic = nullptr;
  widgets::TSknSpeedButton* Stop1 = nullptr;
  widgets::TSknSpeedButton* btHelp = nullptr;
  chess::TNotation* Notation = nullptr;
  widgets::TSkn3DEffectButton* btNeu = nullptr;
  widgets::TSkn3DEffectButton* bSetPos = nullptr;
  widgets::TSkn3DEffectButton* bOptionen = nullptr;
  widgets::TSkn3DEffectButton* btFile = nullptr;
  widgets::TSkn3DEffectButton* btSuggest = nullptr;
  widgets::TSkn3DEffectButton* bExit = nullptr;
  widgets::TSknPanelFill* pSetFigures = nullptr;
  // bSetWB ... bSetSK: White then Black; pawn, rook, bishop, knight, queen, king.
  std::array<widgets::TSknSpeedButton*, 12> SetupButtons{};
  widgets::TSknLabel* SknLabel1 = nullptr;
  widgets::TSknSpeedButton* btWeiss = nullptr;
  widgets::TSknSpeedButton* btSchwarz = nullptr;
  widgets::TSkn3DEffectButton* bSetPosOk = nullptr;
  widgets::TSkn3DEffectButton* bSetPosCancel = nullptr;

  widgets::TSknPanelFill* pOptionen = nullptr;
  widgets::TSknLabel* lbVersion = nullptr;
  vcl::TComboBox* cbOptGegner = nullptr;
  vcl::TComboBox* cbSchwierigkeit = nullptr;
  vcl::TComboBox* cbGameMode = nullptr;
  vcl::TComboBox* cbDarstellungBrett = nullptr;
  vcl::TComboBox* cbFigurenSatzW = nullptr;
  vcl::TComboBox* cbFigurenSatzS = nullptr;
  vcl::TComboBox* cbDarstellungFigurenTex = nullptr;
  vcl::TComboBox* cbSchatten = nullptr;
  vcl::TComboBox* cbMusik = nullptr;
  vcl::TComboBox* cbEnvMap = nullptr;
  widgets::TSknImageComboBox* cbBack = nullptr;
  widgets::TSknSpeedButton* btMirrorBrett = nullptr;
  widgets::TSknSpeedButton* btReflexion = nullptr;
  widgets::TSknSpeedButton* btSchatten = nullptr;
  widgets::TSknSpeedButton* btAnimMD2 = nullptr;
  widgets::TSknSpeedButton* btSchrift = nullptr;
  widgets::TSknSpeedButton* btOpenLib = nullptr;
  widgets::TSknSpeedButton* btOLib = nullptr;
  widgets::TSknSpeedButton* btUseODE = nullptr;
  widgets::TSknSpeedButton* btLern = nullptr;
  widgets::TSknSpeedButton* btWindowed = nullptr;
  widgets::TSknSpeedButton* btMultisampling = nullptr;
  widgets::TSknSpeedButton* btSoundOn = nullptr;
  widgets::TSknSpeedButton* btMusikOn = nullptr;
  widgets::TSknSpeedButton* btNTStart = nullptr;
  widgets::TSknProgress* pgAnimSpeed = nullptr;
  widgets::TSknProgress* pgZughoehe = nullptr;
  widgets::TSknProgress* pgFigureSize = nullptr;
  widgets::TSknProgress* pgBrightness = nullptr;
  widgets::TSknProgress* pgVolumeSnd = nullptr;
  widgets::TSknProgress* pgVolumeMusic = nullptr;
  // The network rows (their work comes with the network game) and the close button.
  widgets::TSknLabel* lbNetwork = nullptr;
  widgets::TSknSpeedButton* btNTConnect = nullptr;
  widgets::TSknLabel* lbIP = nullptr;
  vcl::TEdit* edIPAdresse = nullptr;
  widgets::TSknLabel* lbNetworkgame = nullptr;
  widgets::TSkn3DEffectButton* btOptionsClose = nullptr;

  widgets::TSknPanelFill* pFile = nullptr;
  widgets::TSkn3DEffectButton* btLoad = nullptr;
  widgets::TSkn3DEffectButton* btDelete = nullptr;
  widgets::TSkn3DEffectButton* btSave = nullptr;
  widgets::TSknLabel* Label1 = nullptr;
  widgets::TSknLabel* Label3 = nullptr;
  vcl::TPanel* Panel1 = nullptr;
  widgets::TSkn3DEffectButton* btFileClose = nullptr;
  widgets::TSkn3DEffectButton* btPGN = nullptr;
  vcl::TEdit* Edit1 = nullptr;
  vcl::TEdit* Edit2 = nullptr;
  vcl::TListBox* lbFiles = nullptr;
  // The PGN side of the file panel: the game list and its column header.
  chess::TPGN* PGN = nullptr;
  vcl::THeaderControl* HeaderControl = nullptr;

  widgets::TSknPanelFill* pNachricht = nullptr;
  widgets::TSknLabel* lbSendMsg = nullptr;

  widgets::TSknFormFill* FormFill = nullptr;
  widgets::TSknMessageBoxDlg* MsgBoxDlg = nullptr;
  // The box the 3D scene asks in: the program's own button titles, no caption. In a Yes/No box
  // Esc answers No; a box closed without an answer (the window manager, the run ending) gives
  // mrCancel, which the caller takes as no answer.
  int SceneMessageBox(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons);
  widgets::TSknSysInfo* SysInfo = nullptr;
  vcl::TSaveDialog* DlgSavePic = nullptr;
  vcl::TOpenDialog* DlgOpenPic = nullptr;

  // The create handler passed the colour-depth test.
  bool ok = true;
  // The splash is starting 3D; a close request meanwhile is granted as soon as the start has
  // ended (ClosePending), so that the start never goes on with a torn-down window.
  bool Starting = false;
  bool ClosePending = false;
  std::string NetworkStatusText;
  // The last line ShowGameText showed (the test probe reports it).
  std::string LastNotice;

 protected:
  void Dispatch(vcl::TMessage& Message) override;
  // The question of the exit button; 6 Yes, 7 No.
  int Ask(const std::string& text);

 private:
  void BuildControls();
  void BuildOptionsPanel();
  // The options panel's rows both builds have: the network rows, the close button, the sliders'
  // mouse handlers (options_panel.cpp).
  void BuildOptionsShared();
  void BuildFilePanel();
  // The game list, its header and hint line, on the file panel.
  void BuildPGNList();
  void BuildChatPanel();
  void NameControls();
  void BindInputHandlers();
  // The command column's buttons and the move list's events on their handlers.
  void BindGameCommands();
  // The board's events to their handlers, and the promotion dialog to the game.
  void BindBoardEvents();
  // The set-up panel's side, OK and Cancel buttons, and every set-up button on its handler.
  void BuildSetupPanel();
  // After the main loop: the game shown is the automatic save, a turn the close cut short as
  // the player last saw it.
  void SaveShownGame();
  // Marks the game on the board as shown (once per run): what the close compares with.
  void NoteGameShown();
  bool closed_ = false;
  // The main loop has run: the window has shown the game.
  bool gameShown_ = false;
  // chess::GameChangeCount() when the window first showed the game.
  uint32_t changesWhenShown_ = 0;
  // A close was asked for (EndRun); playersAtClose_ holds the players then.
  bool closeAsked_ = false;
  // The close came while a turn was under way (a walk, a hand-over or a search).
  bool closeDuringTurn_ = false;
  // The players as they played when the close was asked for.
  std::array<chess::TPlayer, 2> playersAtClose_{};
};

// The main window of the running program, null before it is created.
extern TMainWindow* FMain;

}  // namespace korvane::app
