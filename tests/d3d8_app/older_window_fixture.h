// The older program's main window in process on the null device: a private home whose settings
// a test writes, message boxes answered with OK and recorded, and the search looking after the
// window at every pump. The window test files derive their fixtures from it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_base.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "d3d8/computer_move.h"
#include "d3d8/design_tables.h"
#include "d3d8_app/main_window.h"
#include "platform/d3d9/null_backend.h"
#include "platform/settings/registry.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tests/support/wait.h"
#include "widgets/library.h"

namespace korvane::d3d8::fixtures {

class OlderWindowFixture : public ::testing::Test {
 protected:
  // The home is a folder of that name (and the process id) in the test's temporary folder.
  explicit OlderWindowFixture(std::string homeName) : homeName_(std::move(homeName)) {}

  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) / (homeName_ + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    ::setenv("KORVANE_HOME", home_.c_str(), 1);
    // Each case is a new run on a new home: what an earlier case read of its file is gone.
    settings::ResetSettingsCache();
    if (!widgets::SknLibraryStarted()) widgets::SknLibraryStartup();
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return int(vcl::mrOk);
    });
    sound::SetOutputKind(sound::OutputKind::None);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    // Off: recording every call of every frame cost seconds a file; the few tests that count the
    // device's calls turn it on (broken draw rules are reported without it).
    d3d9::NullLog().enabled = false;
    FillDesignTables();
    // The search looks after the window every 256 nodes, whatever the clock says.
    SearchPumpInterval = std::chrono::milliseconds(0);
  }
  void TearDown() override {
    SearchPumpInterval = std::chrono::milliseconds(50);
    if (w_) {
      app::QuitRequested = true;
      w_->Close();
      w_.reset();
    }
    ComputerThinking = false;
    d3d9::ResetNullConfig();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }
  // The settings file of the home: this build's section with the given lines, the slow-frames
  // question off.
  void Settings(const std::string& lines) {
    std::ofstream(home_ / "korvane.ini") << "[Software\\Korvane\\Default]\nAskLowFrameRate=0\n" << lines;
  }
  // Passes of the main loop until done holds; false past the tests' bound for a hang.
  template <class Pred>
  bool RunUntil(Pred done) {
    return test::WaitUntil(
        [&] {
          vcl::Application->ProcessMessages();
          w_->MainLoopPass();
          return done();
        },
        test::HangBound, std::chrono::milliseconds(0));
  }
  // Moves in the move list's main line.
  static int MoveCount() {
    int count = 0;
    for (const chess::TBaum* b = chess::Notation->Root ? chess::Notation->Root->First : nullptr; b; b = b->Next) ++count;
    return count;
  }

  std::filesystem::path home_;
  std::vector<std::string> boxes_;
  std::unique_ptr<TFMain> w_;

 private:
  std::string homeName_;
};

}  // namespace korvane::d3d8::fixtures
