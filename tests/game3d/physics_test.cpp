// The physics scene of the board on a real ODE world: pieces rest on the board, fall to the
// table or the floor, follow their bodies, sleep through set-up mode, and the static shapes are
// made once.
#include <cmath>

#include "tests/game3d/figure_fixture.h"

namespace korvane::game3d::testing {
namespace {

class PhysicsTest : public FigureTest {
 protected:
  void SetUp() override {
    FigureTest::SetUp();
    PhysicsOn = 1;
  }
  static int Geoms() { return dSpaceGetNumGeoms(TheEngine->PhysicsSpace); }
  // The piece's foot height after Seconds of real-time steps of a 60th.
  static void Settle(TFigur* f, double seconds) {
    PhysicsStepSize = 1.0f / 60;
    for (int i = 0; i < int(seconds * 60); ++i) {
      UpdateODEWorld();
      TheEngine->FrameTime = 1.0 / 60;
      f->Update();
    }
  }
};

TEST_F(PhysicsTest, CreatingTwiceLeavesOneSetOfStaticShapes) {
  AddPiece({0, 0}, KindPawn);
  AddPiece({1, 0}, KindPawn);
  CreatePhysics();
  const int first = Geoms();
  EXPECT_EQ(first, 2 + 2);  // the floor plane, the board box and two pieces
  CreatePhysics();
  EXPECT_EQ(Geoms(), first);
  FloorBox = TBoundingBox{-20, -2, -20, 20, -1, 20};
  PhysicsBox = TBoundingBox{-20, -4, -20, 20, -3, 20};
  CreatePhysics();
  EXPECT_EQ(Geoms(), first + 2);
  DestroyPhysics();
  EXPECT_EQ(TheEngine->PhysicsWorld, nullptr);
  EXPECT_EQ(Figures[0]->Geom, nullptr);
}

TEST_F(PhysicsTest, APieceStandsOnTheBoardAndItsModelFollowsItsBody) {
  TFigur* f = AddPiece({3, 3}, KindQueen);
  CreatePhysics();
  const D3DXVECTOR3 start = f->Position;
  Settle(f, 10.0);
  EXPECT_NEAR(f->Position.y, start.y, 0.1) << "it does not sink through the board";
  // Knocked over: the model follows the body within 0.01.
  dBodySetAngularVel(f->Body, 6, 0, 0);
  dBodySetLinearVel(f->Body, 0, 2, 0);
  Settle(f, 1.0);
  const dReal* p = dGeomGetPosition(f->Geom);
  D3DXVECTOR3 centre(0, f->GetExtents().y / 2, 0), turned;
  D3DXVec3TransformNormal(&turned, &centre, &f->RotationMatrix);
  EXPECT_NEAR(f->Position.x + turned.x, float(p[0]), 0.02);
  EXPECT_NEAR(f->Position.y + turned.y, float(p[1]), 0.02);
  const TRenderobject* model = f->ModelObject();
  EXPECT_NEAR(model->Position.x, f->Position.x, 1e-4);
  EXPECT_NEAR(model->Position.y, f->Position.y, 1e-4);
}

TEST_F(PhysicsTest, APiecePushedOffTheBoardLandsOnTheTableOrTheFloor) {
  TFigur* f = AddPiece({7, 3}, KindRook);
  CreatePhysics();
  dBodySetLinearVel(f->Body, 8, 0, 0);
  Settle(f, 8.0);
  EXPECT_NEAR(f->Position.y, -6.0f, 0.3) << "no table: the floor plane at y = -6";

  // With a table below the board's edge, it stops there.
  f->SetSquare({7, 3});
  FloorBox = TBoundingBox{-5, -3, -5, 40, -2, 40};
  CreatePhysics();
  dBodySetLinearVel(f->Body, 8, 0, 0);
  Settle(f, 8.0);
  EXPECT_NEAR(f->Position.y, -2.0f, 0.3);
}

TEST_F(PhysicsTest, AnEnvironmentsSecondBoxCatchesAFallingPiece) {
  TFigur* f = AddPiece({7, 3}, KindRook);
  PhysicsBox = TBoundingBox{16, -4, -10, 40, -3, 30};
  CreatePhysics();
  dBodySetLinearVel(f->Body, 8, 0, 0);
  Settle(f, 8.0);
  EXPECT_NEAR(f->Position.y, -3.0f, 0.3);
}

TEST_F(PhysicsTest, InSetUpModeADroppedPieceWakesNoneItTouches) {
  TFigur* standing = AddPiece({4, 4}, KindPawn);
  CreatePhysics();
  // Outside set-up mode every contact wakes its bodies, so a piece falls asleep only in it.
  DefaultHost().SetButtonPressed(TButton::SetupMode, true);
  Settle(standing, 5.0);
  ASSERT_FALSE(dBodyIsEnabled(standing->Body));
  TFigur* dropped = AddPiece({4, 4}, KindPawn);
  dropped->InitPhysics();
  dropped->SetPosition(standing->Position + D3DXVECTOR3(0.1f, 1.5f, 0));
  Settle(dropped, 1.0);
  EXPECT_FALSE(dBodyIsEnabled(standing->Body));
  DefaultHost().SetButtonPressed(TButton::SetupMode, false);
  dropped->SetPosition(standing->Position + D3DXVECTOR3(0.1f, 1.5f, 0));
  dBodyEnable(dropped->Body);
  Settle(dropped, 1.0);
  EXPECT_TRUE(dBodyIsEnabled(standing->Body));
}

TEST_F(PhysicsTest, AFigureNeverTouchesTheBodyOfAnEarlierWorld) {
  TFigur* f = AddPiece({2, 2}, KindBishop);
  CreatePhysics();
  ASSERT_NE(f->Geom, nullptr);
  // The world ends without the scene's tear-down, its shapes and bodies with it; the figure
  // still holds their handles and must not touch them (the sanitizers would see it).
  dGeomDestroy(f->Geom);
  dBodyDestroy(f->Body);
  for (dGeomID* g : {&GroundPlane, &BoardBox, &TableBox, &ExtraBox})
    if (*g) dGeomDestroy(*g), *g = nullptr;
  TheEngine->ClosePhysics();
  f->DestroyPhysics();
  EXPECT_EQ(f->Geom, nullptr);
  CreatePhysics();
  EXPECT_NE(f->Geom, nullptr);
}

}  // namespace
}  // namespace korvane::game3d::testing
