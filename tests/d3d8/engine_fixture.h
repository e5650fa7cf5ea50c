// The older build's engine on the null device: a private user folder, message boxes answered
// and recorded, the test's own clock, and an engine on a panel of a given size.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "d3d8/engine.h"
#include "d3d8/game_state.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::d3d8 {
namespace {

int64_t gNow = 0;
int64_t TestClock() { return gNow; }

class OlderEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) /
            ("d3d8_home_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    TEngine::UseDefaultLogFile();  // an earlier test may have chosen another file
    UseBackend(BackendKind::Null);
    d3d9::ResetNullConfig();
    d3d9::FailTestsOnDrawViolations();
    gNow = 1000000000;
    engine::SetClockSource(&TestClock);
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      boxes_.push_back(r.Text);
      return int(vcl::mrOk);
    });
    // The 3D view is shown, as at a start with a device: a test that switched to 2D leaves
    // the global so for the next test of the process.
    Mode3D = 1;
  }
  void TearDown() override {
    delete engine_;
    delete form_;
    engine::SetClockSource(nullptr);
    vcl::SetMessageHook(nullptr);
    d3d9::ResetNullConfig();
    std::filesystem::remove_all(home_);
  }

  // A constructed engine, not yet initialised.
  TEngine* Construct() {
    engine_ = new TEngine;
    TheEngine = engine_;
    return engine_;
  }
  // A form with a panel of the given client size (the device window).
  vcl::TPanel* MakePanel(int width, int height) {
    form_ = new vcl::TForm(nullptr);
    form_->SetBounds(0, 0, width + 40, height + 40);
    auto* panel = new vcl::TPanel(form_);
    panel->SetParent(form_);
    panel->SetBevelOuter(vcl::bvNone);
    panel->SetBounds(0, 0, width, height);
    return panel;
  }
  // An engine initialised on a 64 x 48 panel.
  TEngine* Make() {
    Construct();
    panel_ = MakePanel(64, 48);
    EXPECT_TRUE(engine_->Init(panel_));
    d3d9::NullLog().Clear();
    return engine_;
  }

  std::filesystem::path home_;
  TEngine* engine_ = nullptr;
  vcl::TForm* form_ = nullptr;
  vcl::TPanel* panel_ = nullptr;
  std::vector<std::string> boxes_;
};

}  // namespace
}  // namespace korvane::d3d8
