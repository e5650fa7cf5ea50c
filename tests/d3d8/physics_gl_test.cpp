// The older game's physics world drawn on the OpenGL device (needs the test display), with the
// generated table, board body and pieces: a rook pushed off the board tumbles onto the table and
// comes to rest lying there, never sinking into it, while the pieces it left stand upright.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_state.h"
#include "d3d8/light.h"
#include "d3d8/physics.h"
#include "d3d8/xobject.h"
#include "platform/d3d8/bridge.h"
#include "platform/settings/paths.h"
#include "platform/vcl/graphics.h"
#include "tests/support_gl/gl_window.h"

namespace korvane::d3d8 {
namespace {

constexpr int kPhysicsWidth = 320, kPhysicsHeight = 240;

// The lowest point of a box geom.
float BoxBottom(dGeomID box) {
  dVector3 l;
  dGeomBoxGetLengths(box, l);
  const dReal* p = dGeomGetPosition(box);
  const dReal* r = dGeomGetRotation(box);
  // The half extent along y of a turned box: the sum of its half sides' y components.
  const dReal reach = std::fabs(r[4]) * l[0] / 2 + std::fabs(r[5]) * l[1] / 2 + std::fabs(r[6]) * l[2] / 2;
  return float(p[1] - reach);
}

// How upright a figure stands: the y of its up axis.
float Upright(const TFigur& f) {
  D3DXVECTOR3 up(0, 1, 0), turned;
  d3dx8::D3DXVec3TransformNormal(&turned, &up, &f.RotationMatrix);
  return turned.y;
}

class PhysicsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"Data/tisch.x", "Data/abrett3.x", "Data/turm0.x", "height.bmp"})
      if (settings::FindFileNoCase(settings::ProgramDir(), file).empty())
        GTEST_SKIP() << file << " is missing: assetgen has not run";
    TEngine::SetLogFileName("");
    engine_ = new TEngine;
    TheEngine = engine_;
    engine_->BackgroundColor = 0xFF283848;
    ASSERT_TRUE(engine_->Init(window_.Open()));
    TD3DLight& lamp = *engine_->Lights[std::size_t(engine_->CreateLight("lamp"))];
    lamp.SetDirection({0.3f, -1, 0.4f});
    lamp.SetDiffuse({1, 1, 1, 1});
    lamp.SetAmbient({0.35f, 0.35f, 0.35f, 1});
    lamp.Apply();
    lamp.Enable(true);
    auto* heightmap = new vcl::TBitmap;
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
    ASSERT_EQ(engine_->CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f, 0.2f,
                                     0.2f, 3, 3, 1, 1), 0);
    // The table and the board body where the table scene puts them.
    TableObject = engine_->CreateObject("tisch.x", {-0.55f, 0.6f, -0.28f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
    ASSERT_GE(TableObject, 0);
    engine_->Objects[std::size_t(TableObject)]->SetScaleEx({0.052f, 0.052f, 0.052f}, false);
    BoardObject = engine_->CreateObject("abrett3.x", {-0.6f, -0.345f, 2.34f}, {0, 0, 0},
                                        {0.052f, 0.052f, 0.052f}, 2, 1);
    ASSERT_GE(BoardObject, 0);
    for (engine::TPos cell : {engine::TPos{7, 8}, engine::TPos{6, 8}, engine::TPos{7, 7}}) {
      Figures.emplace_back();
      Figures.back() = std::make_unique<TFigur>(cell, FigRook);
      TFigur& f = *Figures.back();
      const int32_t object = engine_->CreateObject("turm0.x", f.GetPosition(), {0, 0, 0},
                                                   {0.002f, 0.002f, 0.002f}, 0, 1);
      ASSERT_GE(object, 0);
      f.SetModel(FigureModelX, object);
      f.SetSize(1.3f);
    }
    PhysicsOn = 1;
    CreatePhysics();
    engine_->SetCameraEyeRotation({8.6f, 4.1f, -5.2f}, {0.45f, -0.86f, 0});
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    PhysicsOn = 0;
    TableObject = BoardObject = -1;
    if (engine_) engine_->Cleanup();
    delete engine_;
    TheEngine = nullptr;
  }
  void Draw(const char* name) {
    ASSERT_EQ(engine_->Render(), D3D_OK);
    if (name) window_.Save(window_.ReadBackBuffer(Inner(engine_->Device)), name, 2);
  }

  GlWindow window_{kPhysicsWidth, kPhysicsHeight};
  TEngine* engine_ = nullptr;
};

TEST_F(PhysicsOnScreen, ARookPushedOffTheBoardTumblesOntoTheTableAndRests) {
  ASSERT_NE(TableBox, nullptr);
  ASSERT_NE(BoardBox, nullptr);
  dVector3 table;
  dGeomBoxGetLengths(TableBox, table);
  const float tableTop = float(dGeomGetPosition(TableBox)[1] + table[1] / 2);
  TFigur& rook = *Figures[0];
  Draw("d3d8_physics_tumble_0.png");
  dBodySetLinearVel(rook.Body, 2.2, 0.6, 0);
  dBodySetAngularVel(rook.Body, 0, 0, -5);
  float lowest = 1000;
  for (int step = 1; step <= 300; ++step) {
    UpdateODEWorld();
    for (const auto& f : Figures) f->Update();
    lowest = std::min(lowest, BoxBottom(rook.Geom));
    if (step == 6 || step == 12 || step == 300) {
      const std::string name = "d3d8_physics_tumble_" + std::to_string(step) + ".png";
      Draw(name.c_str());
    }
  }
  // The scenery's soft contacts give a little at the impact (a corner about 0.07 deep), and
  // push the piece out again.
  EXPECT_GT(lowest, tableTop - 0.1f) << "sank into the table (top " << tableTop << ")";
  const dReal* v = dBodyGetLinearVel(rook.Body);
  EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.02) << "still moving";
  EXPECT_NEAR(BoxBottom(rook.Geom), tableTop, 0.03f) << "resting on the table";
  EXPECT_GT(rook.GetPosition().x, 1.9f) << "beside the board";
  EXPECT_LT(std::fabs(Upright(rook)), 0.3f) << "lying";
  for (std::size_t i = 1; i < Figures.size(); ++i) {
    EXPECT_GT(Upright(*Figures[i]), 0.99f) << "figure " << i << " stands";
    EXPECT_GT(Figures[i]->GetPosition().y, -0.13f) << "figure " << i << " on the board";
  }
}

}  // namespace
}  // namespace korvane::d3d8
