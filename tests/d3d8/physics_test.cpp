// The older game's physics world with the real ODE on the null device: one world after every
// rebuild with its ground, board and table boxes at their heights, the held figure without a
// body, the fixed step, the contacts of the scenery and of figures in and outside set-up mode and
// of carried figures, a figure following its box, and models and places that ODE would refuse.
#include "tests/d3d8/figure_fixture.h"

namespace korvane::d3d8 {
namespace {

float Top(dGeomID box) {
  dVector3 lengths;
  dGeomBoxGetLengths(box, lengths);
  return float(dGeomGetPosition(box)[1] + lengths[1] / 2);
}

class PhysicsTest : public FigureFixture {
 protected:
  void SetUp() override {
    FigureFixture::SetUp();
    PhysicsOn = 1;
    WriteModel("table.x", BoxesModel({{{-4, -0.1f, -4}, {4, 0.1f, 4}}}));
  }
  // The board body (4.8 x 0.2 x 4.8) and the table (8 x 0.2 x 8, its top at TableTop).
  void MakeScenery(float tableTop = -0.6f) {
    BoardObject = engine_->CreateObject("slab.x", {-0.62f, -0.2f, 2.35f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
    TableObject = engine_->CreateObject("table.x", {-0.62f, tableTop - 0.1f, 2.35f}, {0, 0, 0}, {1, 1, 1}, 2, 1);
    ASSERT_GE(BoardObject, 0);
    ASSERT_GE(TableObject, 0);
  }
  // A figure of the piece model whose foot stands at (x, y, z).
  TFigur& DropAt(float x, float y, float z) {
    TFigur& f = AddStatic({-1, -1}, FigPawn);
    f.SetPosition({x, y, z});
    return f;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) {
      UpdateODEWorld();
      Frame();
    }
  }
};

TEST_F(PhysicsTest, RebuildLeavesOneWorldWithGroundBoardAndTableAtTheirHeights) {
  MakeScenery(-0.6f);
  AddStatic({-1, -1}, FigPawn);
  AddStatic({-1, -1}, FigRook);
  CreatePhysics();
  CreatePhysics();
  ASSERT_NE(World, nullptr);
  EXPECT_EQ(dSpaceGetNumGeoms(Space), 3 + 2) << "ground, board, table and the two figures";
  for (dGeomID g : {Ground, BoardBox, TableBox}) {
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(dSpaceQuery(Space, g));
    EXPECT_NE(dGeomGetData(g), nullptr) << "the scenery marker";
  }
  for (const auto& f : Figures) {
    EXPECT_TRUE(dSpaceQuery(Space, f->Geom));
    EXPECT_EQ(dGeomGetData(f->Geom), nullptr);
    ASSERT_NE(f->Body, nullptr);
    EXPECT_EQ(dBodyGetWorld(f->Body), World);
    EXPECT_EQ(dBodyGetData(f->Body), &f->Index);
  }
  dMass mass;
  dBodyGetMass(Figures[0]->Body, &mass);
  EXPECT_NEAR(mass.mass, 0.1, 1e-9);

  // Without a terrain the board's top lies at -0.085; the table's 0.005 under its top.
  EXPECT_NEAR(Top(BoardBox), -0.085f, 1e-5f);
  dVector3 lengths;
  dGeomBoxGetLengths(BoardBox, lengths);
  EXPECT_NEAR(lengths[0], 4.8, 1e-5);
  EXPECT_NEAR(lengths[1], 0.2, 1e-5);
  EXPECT_NEAR(dGeomGetPosition(BoardBox)[0], -0.62, 1e-6);
  EXPECT_NEAR(dGeomGetPosition(BoardBox)[2], 2.35, 1e-6);
  EXPECT_NEAR(Top(TableBox), -0.6f - 0.005f, 1e-5f);
  // With the board terrain, 0.01 over its base.
  ASSERT_GE(MakeBoard(), 0);
  CreatePhysics();
  EXPECT_NEAR(Top(BoardBox), kBoardTop + 0.01f, 1e-5f);
  // The figures' boxes: 0.8 of the width and depth, the whole height, standing on the foot.
  dGeomBoxGetLengths(Figures[0]->Geom, lengths);
  EXPECT_NEAR(lengths[0], 0.8 * kPieceWidth, 1e-5);
  EXPECT_NEAR(lengths[1], kPieceHeight, 1e-5);

  // Every contact: soft ERP and CFM and sliding in both directions, by the library's names.
  EXPECT_EQ(ContactMode, dContactSoftERP | dContactSoftCFM | dContactSlip1 | dContactSlip2);
}

TEST_F(PhysicsTest, AHeldFigureHasNoBodyUntilItIsSetDown) {
  AddStatic({-1, -1}, FigPawn);
  TFigur& held = AddStatic({-1, -1}, FigQueen);
  PickedFigure = 1;
  CreatePhysics();
  EXPECT_NE(Figures[0]->Body, nullptr);
  EXPECT_EQ(held.Body, nullptr);
  EXPECT_NE(held.Geom, nullptr) << "its box stays for the others to meet";
  held.SetPhysicsBody(true);
  EXPECT_NE(held.Body, nullptr);
}

TEST_F(PhysicsTest, WithoutAWorldNothingStepsAndFiguresKeepNoHandles) {
  DropAt(0, 2, 0);
  UpdateODEWorld();  // no world yet
  CreatePhysics();
  // A figure taken out of the list before the world goes keeps handles of that world.
  std::unique_ptr<TFigur> outside = std::move(Figures[0]);
  Figures.clear();
  ASSERT_NE(outside->Body, nullptr);
  DestroyPhysics();
  EXPECT_EQ(World, nullptr);
  EXPECT_EQ(Space, nullptr);
  UpdateODEWorld();
  const D3DXVECTOR3 before = outside->GetPosition();
  outside->SetPhysicsBody(false);  // touches nothing of the world that is gone
  outside->Update();
  EXPECT_EQ(DistanceOf(outside->GetPosition(), before), 0.0f);
  CreatePhysics();
  outside->InitPhysics();  // a new box and body in the new world
  ASSERT_NE(outside->Body, nullptr);
  EXPECT_EQ(dBodyGetWorld(outside->Body), World);
}

TEST_F(PhysicsTest, AFigureDroppedOntoTheBoardStopsOnItAlsoInSetupMode) {
  MakeScenery();
  for (bool setup : {false, true}) {
    SCOPED_TRACE(setup ? "set-up" : "play");
    chess::SetupMode = setup;
    Figures.clear();
    TFigur& f = DropAt(-0.62f, 0.6f, 2.35f);
    CreatePhysics();
    Steps(200);
    EXPECT_NEAR(f.GetPosition().y, -0.085f, 0.03f) << "on the board's top";
    EXPECT_NEAR(f.GetPosition().x, -0.62f, 0.01f);
    const dReal* v = dBodyGetLinearVel(f.Body);
    EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.01) << "at rest";
    // Outside set-up mode every contact wakes the body again, so only in set-up mode is a
    // resting figure switched off.
    EXPECT_EQ(dBodyIsEnabled(f.Body) != 0, !setup);
  }
}

TEST_F(PhysicsTest, FiguresDroppedOntoEachOtherPassInSetupModeAndPushApartOutsideIt) {
  MakeScenery();
  struct Case {
    bool setup, carried, through;
  };
  for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{false, true, true}}) {
    SCOPED_TRACE(::testing::Message() << "set-up " << c.setup << " carried " << c.carried);
    chess::SetupMode = c.setup;
    Figures.clear();
    TFigur& low = DropAt(-0.62f, -0.085f, 2.35f);
    TFigur& high = DropAt(-0.60f, -0.085f + 0.5f, 2.35f);  // overlapping the lower one by 0.3
    low.Carried = high.Carried = c.carried;
    CreatePhysics();
    Steps(200);
    const D3DXVECTOR3 a = low.GetPosition(), b = high.GetPosition();
    const bool apart = b.y - a.y > 0.75f * kPieceHeight ||
                       std::hypot(b.x - a.x, b.z - a.z) > 0.75f * 0.8f * kPieceWidth;
    EXPECT_EQ(!apart, c.through) << "low " << a.x << ", " << a.y << "; high " << b.x << ", " << b.y;
    if (c.through) {
      EXPECT_NEAR(b.y, -0.085f, 0.03f) << "down to the board";
    }
    if (c.carried) {
      EXPECT_EQ(low.LastCollisionSound, -1000.0f) << "a carried figure does not sound";
      EXPECT_EQ(high.LastCollisionSound, -1000.0f);
    }
  }
}

TEST_F(PhysicsTest, AFallingFigureMovesTheSameEachStepAtAnyFrameRate) {
  std::vector<std::vector<float>> heights;
  for (double frameTime : {0.005, 0.25}) {
    Figures.clear();
    TFigur& f = DropAt(0, 5, 0);
    CreatePhysics();
    engine_->FrameTime = frameTime;
    heights.emplace_back();
    for (int i = 0; i < 10; ++i) {
      UpdateODEWorld();
      f.Update();
      heights.back().push_back(f.GetPosition().y);
    }
  }
  EXPECT_EQ(heights[0], heights[1]);
  EXPECT_LT(heights[0].back(), 5 - 0.5f * 10 * 0.25f + 0.1f) << "fallen by g t^2 / 2 after 0.5 s";
}

TEST_F(PhysicsTest, ModelsAndPlacesThatTheLibraryRefusesDoNotEndTheProcess) {
  WriteModel("thin.x", BoxesModel({{{-0.2f, 0, -0.2f}, {0.2f, 0, 0.2f}}}));
  TFigur& thin = AddStatic({-1, -1}, FigPawn, "thin.x");
  TFigur& none = Add({-1, -1}, FigPawn);
  TFigur& lost = DropAt(0, 0, 0);
  lost.Position = {std::nanf(""), INFINITY, 1};
  CreatePhysics();
  for (TFigur* f : {&thin, &none, &lost}) {
    ASSERT_NE(f->Geom, nullptr);
    dVector3 lengths;
    dGeomBoxGetLengths(f->Geom, lengths);
    EXPECT_GT(lengths[1], 0);
  }
  EXPECT_EQ(dGeomGetPosition(lost.Geom)[0], 0) << "a place that is not a number is taken as 0";
  Steps(20);
  thin.SetSize(0);
  thin.SetScale({0, 0, 0});
  Steps(5);
}

TEST_F(PhysicsTest, AFigureWithoutItsBodyStillFollowsItsBox) {
  TFigur& f = DropAt(0, 0, 0);
  CreatePhysics();
  f.SetPhysicsBody(false);
  ASSERT_EQ(f.Body, nullptr);
  // The box lying on its side, its centre at (1, 2, 3).
  dGeomSetPosition(f.Geom, 1, 2, 3);
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, M_PI / 2);
  dGeomSetRotation(f.Geom, r);
  Steps(1);
  const D3DXVECTOR3 up = D3DXVECTOR3(0, 1, 0);
  D3DXVECTOR3 axis;
  d3dx8::D3DXVec3TransformNormal(&axis, &up, &f.RotationMatrix);
  EXPECT_NEAR(axis.x, -1, 1e-5f) << "the figure's up lies along the box's turned axis";
  EXPECT_LT(DistanceOf(f.GetPosition(), D3DXVECTOR3(1 + kPieceHeight / 2, 2, 3)), 1e-5f);
  const TD3DObject& model = *engine_->Objects[std::size_t(f.ObjectIndex)];
  EXPECT_LT(DistanceOf(model.Position, f.GetPosition()), 1e-5f) << "the model follows";
}

}  // namespace
}  // namespace korvane::d3d8
