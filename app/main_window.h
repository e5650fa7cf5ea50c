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
  // Until the main window's own keyboard and mouse handling exists, the engine's start-up hook
  // keeps serving the 3D view (camera keys, mouse state, picking).
  void AppMessage(vcl::TMsg& Msg, bool& Handled) override;

 private:
  // Binds the game's calls into the shell to this window's controls.
  void InstallHooks();
  std::unique_ptr<game3d::IGameHost> host_;
};

}  // namespace korvane::app
