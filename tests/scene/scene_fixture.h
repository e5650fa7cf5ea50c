// A null-device engine for the scene tests, with the engine log and settings in a folder of
// the test's own and message boxes answered at once.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/vcl/dialogs.h"

namespace korvane::engine {

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::path(::testing::TempDir()) /
            ("scene_home_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    d3d9::FailTestsOnDrawViolations();
    vcl::SetMessageHook([](const vcl::TMessageRequest&) { return int(vcl::mrOk); });
    Configure(d3d9::NullConfig());
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(nullptr);
    ASSERT_TRUE(engine_->Initialized);
    d3d9::NullLog().Clear();
  }
  void TearDown() override {
    if (inScene_) engine_->Device->EndScene();
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    vcl::SetMessageHook(nullptr);
    d3d9::ResetNullConfig();
    std::filesystem::remove_all(home_);
  }
  virtual void Configure(d3d9::NullSettings&) {}
  // Draws outside the engine's frame need an open scene; it is closed at the end of the test.
  void BeginScene() {
    ASSERT_EQ(engine_->Device->BeginScene(), d3d9::D3D_OK);
    inScene_ = true;
  }

  std::filesystem::path home_;
  TEngine* engine_ = nullptr;
  bool inScene_ = false;
};

}  // namespace korvane::engine
