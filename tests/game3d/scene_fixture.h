// The game scene on the null device with the default host and the generated data files beside
// the test program: the tables filled, the scene hooks installed, the scene's globals at their
// defaults before and after every test. BuildScene runs CreateGameObjects for an environment.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "chess/hooks.h"
#include "effects/particles.h"
#include "engine/engine.h"
#include "game3d/board_design.h"
#include "game3d/design_tables.h"
#include "game3d/environment.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/sound/output.h"
#include "platform/vcl/dialogs.h"

namespace korvane::game3d::testing {

using namespace korvane::engine;

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Textures/h2.jpg", "Data/brett1.x", "Sound/move1.wav", "Textures/fig2d0.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A parameterised case's name ends in "/N": one folder, not one inside another that stays.
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    home_ = std::filesystem::path(::testing::TempDir()) / ("scene_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(home_);
    setenv("KORVANE_HOME", home_.c_str(), 1);
    d3d9::UseBackend(d3d9::BackendKind::Null);
    d3d9::ResetNullConfig();
    // No scene test reads the null device's record of calls, which grew by every call of every
    // frame (broken draw rules are reported without it).
    d3d9::NullLog().enabled = false;
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      messages_.push_back(r.Text);
      return int(vcl::mrOk);
    });
    FillDesignTables();
    ResetGlobals();
    chess::ClearHooks();
    InstallSceneHooks();
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    DestroyPhysics();
    Figures.clear();
    if (engine_) engine_->Cleanup();
    delete engine_;
    engine_ = nullptr;
    TheEngine = nullptr;
    chess::ClearHooks();
    SetGameHost(nullptr);
    ResetGlobals();
    sound::SetOutputKind(sound::OutputKind::Device);
    vcl::SetMessageHook(nullptr);
    std::filesystem::remove_all(home_);
  }

  // The engine on the null device; Sound false: as on a machine without a sound device.
  TEngine& Start(bool sound = true) {
    sound::SetOutputKind(sound ? sound::OutputKind::Device : sound::OutputKind::None);
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->Init(nullptr);
    EXPECT_TRUE(engine_->Initialized);
    return *engine_;
  }
  // The whole scene as the 3D start builds it, in environment Index.
  void BuildScene(uint8_t index, bool sound = true) {
    Environment = index;
    if (!engine_) Start(sound);
    ASSERT_TRUE(CreateGameObjects()) << (messages_.empty() ? "" : messages_.back());
  }
  // Non-null entries of a list.
  template <typename T>
  static int Count(const std::vector<T*>& list) {
    int n = 0;
    for (T* p : list) n += p != nullptr;
    return n;
  }
  static int Index(const std::string& texture) { return TheEngine->LoadTexture(texture, false, 0); }

  static void ResetGlobals() {
    DefaultHost() = TDefaultHost();
    SceneActive = 0;
    ResizePending = 0;
    PhysicsOn = 0;
    Environment = 9;
    EnvironmentScale = 1.0f;  // the haunted hall doubles it: a later test's pieces must not inherit that
    DesignIndex = 0;
    MaterialIndex = 4;
    WhitePieceSet = BlackPieceSet = 2;
    ShowCoordinates = 1;
    ReflectionsOn = 1;
    Mode3D = 1;
    SoundOn = 1;
    VSound = 50;
    UseODEStatic = 1;
    UseODEAnim = 0;
    BoardTerrain = BoardBase = TableObject = -1;
    FloorBox = PhysicsBox = TBoundingBox{};
    EnvParticles.fill(-1);
    EnvironmentSound = -1;
    for (int32_t* sound : {&MoveSound1, &MoveSound2, &MoveSound3, &CaptureSound, &ButtonSound, &PromotionSound,
                           &Collision2Sound, &SpiderSound, &engine::LaserSound, &engine::ImpactSound,
                           &engine::PlasmaSound, &CheckSound})
      *sound = -1;
    CheckSounds.fill(-1);
    HauntSounds.fill(-1);
  }

  std::filesystem::path home_;
  TEngine* engine_ = nullptr;
  std::vector<std::string> messages_;
  bool started_ = false;
};

}  // namespace korvane::game3d::testing
