// A null-device engine with an 8 x 8 board terrain (cells 2 x 2 from the origin, flat at y 0)
// and pieces on it: .x pieces (a sphere of radius 1) or MD2 figures (a tetrahedron of 40
// frames), each a TFigur in the scene's figure list.
#pragma once

#include <memory>

#include "engine/physics.h"
#include "game3d/figure.h"
#include "game3d/host.h"
#include "game3d/physics.h"
#include "game3d/scene_state.h"
#include "scene/md2_object.h"
#include "scene/xobject.h"
#include "tests/scene/md2_fixture.h"
#include "tests/scene/terrain_fixture.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::game3d::testing {

using namespace korvane::engine;
using namespace korvane::engine::testing;

inline int64_t FakeNow = 0;
inline int64_t FakeClock() { return FakeNow; }

class FigureTest : public XModelTest {
 protected:
  void SetUp() override {
    XModelTest::SetUp();
    FakeNow = 0;
    SetClockSource(FakeClock);
    Start();
    WriteHeightmapFile(dir_ / "Textures" / "board.bmp", 16, 16, Flat(0));
    BoardTerrain = engine_->CreateTerrain("board.bmp", "", D3DVECTOR{0, 0, 0}, 0, 1, 1, 8, 8, 1,
                                          1, true, false, 3);
    ASSERT_GE(BoardTerrain, 0);
    Write("Data/piece.x", XFileText(SphereMesh(8, 6)));
    MD2Spec tetra;
    for (int f = 0; f < 40; ++f) {
      const uint8_t x = uint8_t(f % 2);
      tetra.frames.push_back({{x, 0, 0}, {uint8_t(x + 10), 0, 0}, {x, 10, 0}, {x, 0, 10}});
    }
    tetra.commands = {Strip({0, 2, 1}), Strip({0, 1, 3}), Strip({0, 3, 2}), Strip({1, 2, 3}),
                      MD2Command{}};
    Write("Data/tetra.md2", AsText(MD2Bytes(tetra)));
    WriteTexture("skin.bmp");
  }
  void TearDown() override {
    DestroyPhysics();
    Figures.clear();
    PhysicsOn = 0;
    PickedFigure = -1;
    BoardTerrain = BoardBase = TableObject = -1;
    FloorBox = PhysicsBox = TBoundingBox{};
    Animated = 1;
    SoundOn = 1;
    DefaultHost().SetButtonPressed(TButton::SetupMode, false);
    SetClockSource(nullptr);
    XModelTest::TearDown();
  }

  // A piece of Kind and Colour on Square with a .x model (Md2 false) or an MD2 model of Set.
  TFigur* AddPiece(TPos square, uint8_t kind, bool md2 = false, uint8_t set = 0, int8_t colour = 1) {
    Figures.emplace_back();
    Figures.back() = std::make_unique<TFigur>(square, kind);
    TFigur* f = Figures.back().get();
    f->SetColor(colour);
    const D3DVECTOR zero{0, 0, 0};
    if (md2) {
      int32_t i = engine_->CreateMD2Object("tetra.md2", "skin.bmp", zero, zero, 0.1f, 0);
      f->SetModel(1, set, i);
    } else {
      int32_t i = engine_->CreateObject("piece.x", zero, zero, D3DVECTOR{0.3f, 0.3f, 0.3f}, 0, 0, 0, 1);
      f->SetModel(0, set, i);
    }
    f->SetSquare(square);
    return f;
  }
  D3DXVECTOR3 Cell(TPos square) const { return engine_->Terrains[0]->GetCellPoint(square, 1); }
  void Frame(double seconds) {
    engine_->FrameTime = seconds;
    for (auto& f : Figures) f->Update();
  }
  void Step(double seconds, int steps) {
    PhysicsStepSize = float(seconds);
    for (int i = 0; i < steps; ++i) {
      UpdateODEWorld();
      Frame(seconds);
    }
  }
};

}  // namespace korvane::game3d::testing
