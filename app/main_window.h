// This build's main window: the shared main window with the 3D engine and the game scene behind
// its seam (the 3D start and end, a frame per pass, physics, the settings of section "30"), and
// the scene's host, which reads the window's controls.
#pragma once

#include <memory>

#include "app/main_window_base.h"

namespace korvane::game3d {
class IGameHost;
}

namespace korvane::app {

class TFMain : public TMainWindow {
 public:
  explicit TFMain(vcl::TComponent* AOwner);
  ~TFMain() override;

  bool Start3D() override;
  void Shutdown3D() override;
  bool RenderStep() override;
  void PhysicsStep() override;
  void CheckStartup() override;
  void ReadSettings() override;
  void WriteSettings() override;
  void SelectStoredDesigns() override;
  void DestroyPhysics() override;
  void FreeEngine() override;
  std::vector<std::string> FindMusicFiles() override;
  void CreateBitmaps() override;
  void FreeBitmaps() override;
  void LoadBorderPictures(int set) override;
  void PlayClickSound() override;
  // The keyboard hook: camera keys into KeyStates, the commands of the function keys, Esc,
  // Enter, Space, Tab, Home, R and N; it never marks a message handled.
  void AppMessage(vcl::TMsg& Msg, bool& Handled) override;
  void FormResize(TObject* Sender) override;
  void SetMouseButton(vcl::TMouseButton Button, bool Down) override;
  void SetMouseWheel(int Delta) override;
  // The buttons held, then the engine's pick at the mouse.
  void FormMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
  // In 3D: the mouse record (wrapped at the view's edges while the right button is held) and
  // the held piece carried along the mouse ray.
  void FormMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y) override;
  void WindowModeChanged() override;
  void WriteProbe3D(std::ostream& out, bool figureTops) override;
  // When the computer plays both sides: the line that tells how autoplay ends.
  void ShowAutoplayHint();
  // The file panel opens unless the computer thinks or a move animation is awaited.
  void btFileClick(TObject* Sender) override;

  // ---- Game commands of this build (game_commands_3d.cpp)
  // New game: asked only after a turn change; the computer starts when it plays White.
  void btNeuClick(TObject* Sender) override;
  // A hint for the human to move: the button stays pressed and disabled until it has been shown.
  void btSuggestClick(TObject* Sender) override;
  // The running search ends early and reports as usual.
  void Stop1Click(TObject* Sender);
  void Switch2D3D() override;
  void RebuildPieces(bool sync2D, bool rebuild3D) override;
  // ---- The options panel (main_options.cpp)
  // Its rows in two columns with their captions, and the controls' handlers bound.
  void LayoutOptionsPanel();
  void bOptionenClick(TObject* Sender) override;
  // Fills the panel from the game, centres it left of the control panel and shows it; the
  // physics world rests while it is open.
  void OpenOptions();
  // The options panel in the middle of the window's part left of the command column.
  void CentreOptionsPanel();
  // Takes over the settings applied on close, hides the panel, and lets the computer move.
  void btOptionsCloseClick(TObject* Sender) override;
  void SyncOptions() override;
  void btMirrorBrettClick(TObject* Sender) override;
  bool LeftButtonHeld() override;
  void OptionSliderChanged(widgets::TSknProgress* slider) override;
  // PieceSize from the size slider, applied to every piece at the environment's scale.
  void ApplyPieceSize();
  void cbDarstellungBrettChange(TObject* Sender);
  // Both set lists and the material list.
  void cbFigurenSatzChange(TObject* Sender);
  void cbBackClick(TObject* Sender);
  void btReflexionClick(TObject* Sender);
  void btSchattenClick(TObject* Sender);
  void cbSchattenChange(TObject* Sender);
  void btMultisamplingClick(TObject* Sender);
  void btAnimMD2Click(TObject* Sender);
  void btSoundOnClick(TObject* Sender);
  void btMusikOnClick(TObject* Sender);
  void cbMusikChange(TObject* Sender);
  void btWindowedClick(TObject* Sender);
  void btSchriftClick(TObject* Sender);
  void btLernClick(TObject* Sender);
  void btOpenLibClick(TObject* Sender);
  void btUseODEClick(TObject* Sender);
  // Handlers that no control is bound to.
  void btLampeClick(TObject* Sender);
  void sbLampeScroll(TObject* Sender);
  void cbFigSizeChange(TObject* Sender);
  // The music file chosen in the list, repeating, at the music volume; false when none played.
  bool PlaySelectedMusic();
  // The physics button from the choice remembered for the sets in use.
  void ShowPhysicsChoice();
  // The captions of the panel's rows (the layout test reads them).
  std::vector<widgets::TSknLabel*> OptionLabels;
  // Position set-up (setup_commands_3d.cpp).
  void bSetPosClick(TObject* Sender) override;
  void bSetPosOkClick(TObject* Sender) override;
  void LeaveSetupMode() override;
  bool SetupIn3D() override;
  bool PlaceSetupFigure(int8_t code) override;
  void DropSetupFigure() override;
  // The network game (network_game_3d.cpp): the scene's move animation awaited.
  bool AnimationAwaited() override;
  // The screen text moved so that its picture's top edge stands at Top.
  void PlaceGameTextTop(int32_t Index, int32_t Top) override;

 private:
  // Binds the game's calls into the shell to this window's controls.
  void InstallHooks();
  void HandleKeyDown(vcl::Word key);
  void HandleKeyUp(vcl::Word key);
  void ToggleControlPanelView() override;
  std::unique_ptr<game3d::IGameHost> host_;
  // The automatic save as the settings give it: a failed save turns game3d::UseAutoSave off for
  // the rest of the run only, and the close writes this back.
  bool autoSaveChosen_ = true;
};

}  // namespace korvane::app
