// The graveyard the horror set brings to the older table scene, drawn on the OpenGL device
// (needs the test display) with the game's camera and the top lamp at half brightness: its fog
// bank lies over the table, and the board's cells still show through it instead of washing out
// to white. The clock is the test's, 50 ms a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/table_scene.h"
#include "d3d8/terrain.h"
#include "engine/input_state.h"
#include "engine/stop_watch.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kWidth = 400, kHeight = 300;
int64_t gGraveyardClock = 0;
int64_t GraveyardClock() { return gGraveyardClock; }

int Lowest(d3d9::DWORD p) {
  return std::min({int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
}

class GraveyardOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Data/tisch.x", "Data/abrett3.x", "height.bmp", "Textures/particlesmog.jpg"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    gGraveyardClock = 1'000'000'000;
    engine::SetClockSource(&GraveyardClock);
    TEngine::SetLogFileName("");
    std::srand(99);
    FillDesignTables();
    host_.combos[std::size_t(TCombo::cbDarstellungTisch)] = 1;
    host_.sliderMax[std::size_t(TSlider::pgBrightness)] = 100;
    host_.sliders[std::size_t(TSlider::pgBrightness)] = 50;
    host_.buttons[std::size_t(TButton::btLampeTop)] = true;
    SetGameHost(&host_);
    UseODEStatic = UseODEAnim = 0;
    Mode3D = 1;
    engine_ = new TEngine;
    TheEngine = engine_;
    ASSERT_TRUE(engine_->Init(window_.Open()));
    ASSERT_TRUE(CreateGameObjects());
    ASSERT_FALSE(engine_->Terrains.empty());
    // The pointer in the middle: at an edge the camera would scroll.
    engine::MouseState = engine::TMouseState{};
    engine::MouseState.X = kWidth / 2;
    engine::MouseState.Y = kHeight / 2;
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    Decorations.clear();
    AmbientSounds.clear();
    SceneReady = 0;
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
    SetGameHost(nullptr);
    engine::SetClockSource(nullptr);
  }

  // The last of Count frames of 50 ms.
  std::vector<d3d9::DWORD> Frames(int Count) {
    for (int i = 0; i < Count; ++i) {
      gGraveyardClock += 50'000'000;
      engine_->Render();
    }
    engine_->Render();  // presents the last frame drawn; its pixels are read before the next
    return window_.ReadBackBuffer(Inner(engine_->Device));
  }
  // The lowest channel at the centre of each of the 64 cells, as drawn.
  std::vector<int> Cells(const std::vector<d3d9::DWORD>& p) const {
    D3DXMATRIX view(engine_->View), projection(engine_->Projection), both;
    d3dx8::D3DXMatrixMultiply(&both, &view, &projection);
    std::vector<int> cells;
    for (int32_t x = 0; x < 8; ++x)
      for (int32_t y = 1; y <= 8; ++y) {  // the rows are 1 to 8
        const D3DXVECTOR3 at = engine_->Terrains[0]->GetCellPoint({x, y}, 1);
        D3DXVECTOR3 ndc;
        d3dx8::D3DXVec3TransformCoord(&ndc, &at, &both);
        const int sx = std::clamp(int((ndc.x + 1) / 2 * kWidth), 0, kWidth - 1);
        const int sy = std::clamp(int((1 - ndc.y) / 2 * kHeight), 0, kHeight - 1);
        cells.push_back(Lowest(p[std::size_t(sy * kWidth + sx)]));
      }
    return cells;
  }

  GlWindow window_{kWidth, kHeight};
  TEngine* engine_ = nullptr;
  TDefaultHost host_;
};

TEST_F(GraveyardOnScreen, TheFogLeavesTheBoardsCellsVisible) {
  const std::vector<int> plain = Cells(Frames(2));
  window_.Save(Frames(0), "d3d8_graveyard_before.png", 2);
  CurrentPieceSet = 9;
  CreateDecorations();
  ASSERT_FALSE(Decorations.empty()) << "the graveyard is built";
  // Several moments of the rising fog: at none of them is the board washed out.
  for (int moment = 0; moment < 4; ++moment) {
    const std::vector<d3d9::DWORD> p = Frames(20);
    if (moment == 0) window_.Save(p, "d3d8_graveyard_fog.png", 2);
    const std::vector<int> foggy = Cells(p);
    // Each cell keeps to its own side: a dark one stays darker than the light ones were, and
    // none turns white; yet the fog shows as a glow over part of the board.
    int washed = 0, whitened = 0, hazy = 0;
    for (std::size_t c = 0; c < foggy.size(); ++c) {
      washed += plain[c] < 100 && foggy[c] >= 170;
      whitened += plain[c] < 235 && foggy[c] >= 245;
      hazy += foggy[c] >= plain[c] + 8;
    }
    EXPECT_LE(washed, 2) << "dark cells washed out by the fog, moment " << moment;
    EXPECT_LE(whitened, 4) << "cells turned white by the fog, moment " << moment;
    EXPECT_GE(hazy, 8) << "cells the fog lies over, moment " << moment;
  }
}

}  // namespace
}  // namespace korvane::d3d8
