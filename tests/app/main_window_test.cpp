// This build's main window on the null device: the 3D start with and without a device, and the
// settings written by the close handler.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/net_inbox.h"
#include "chess/brett.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/game_scene.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_backend.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "widgets/library.h"
#include "widgets/panels.h"

namespace korvane::app {
namespace {

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Textures/fig2d0.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    home_ = std::filesystem::path(::testing::TempDir()) / ("main_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([](const vcl::TMessageRequest&) { return int(vcl::mrOk); });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    game3d::FillDesignTables();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }
  std::filesystem::path home_;
  bool started_ = false;
};

TEST_F(MainWindow, WithoutADeviceTheGameRunsOnTheTwoDBoard) {
  d3d9::NullConfig().failingVertexProcessing = ~d3d9::DWORD(0);
  TFMain w(nullptr);
  ASSERT_TRUE(w.ok);
  ASSERT_TRUE(w.Start3D());
  EXPECT_FALSE(engine::TheEngine->Initialized);
  EXPECT_EQ(game3d::Mode3D, 0);
  EXPECT_EQ(w.pOut->Caption(), "3D mode not available");
  EXPECT_TRUE(w.p2D->Visible());
  EXPECT_TRUE(w.Brett2D->Visible());
  EXPECT_FALSE(w.pOut->Visible());
  EXPECT_TRUE(NetInbox.empty());
  w.Close();
  EXPECT_EQ(engine::TheEngine, nullptr);
}

TEST_F(MainWindow, WithTheNullDeviceTheSceneIsThreeD) {
  TFMain w(nullptr);
  ASSERT_TRUE(w.Start3D());
  ASSERT_NE(engine::TheEngine, nullptr);
  EXPECT_TRUE(engine::TheEngine->Initialized);
  EXPECT_EQ(game3d::Mode3D, 1);
  EXPECT_EQ(game3d::SceneActive, 1);
  EXPECT_TRUE(w.pOut->Visible());
  EXPECT_FALSE(w.p2D->Visible());
  QuitRequested = false;
  EXPECT_TRUE(w.RenderStep()) << "a frame is rendered in 3D";
  QuitRequested = true;
  w.Close();
  EXPECT_EQ(engine::TheEngine, nullptr);
  EXPECT_EQ(game3d::SceneActive, 0);
  // The close handler wrote the 29 values of section "30".
  std::ifstream ini(home_ / "korvane.ini");
  std::string line, section;
  int values = 0;
  while (std::getline(ini, line)) {
    if (!line.empty() && line[0] == '[') section = line;
    values += section == "[Software\\Korvane\\30]" && line.find('=') != std::string::npos;
  }
  EXPECT_EQ(values, 29);
}

}  // namespace
}  // namespace korvane::app
