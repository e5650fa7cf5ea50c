// Terrains in the engine: the factory, the ground height and eye, the restore walk, and the ray
// cast with its ordering, distance limits and exclusion, and the mouse pick with its callbacks.
#include "engine/object_lists.h"
#include "scene/terrain.h"
#include "tests/scene/terrain_fixture.h"
#include "tests/scene/xmodel_fixture.h"

namespace korvane::engine::testing {
namespace {

class PickingTest : public XModelTest {
 protected:
  // A 16 x 16 picture of one height in Textures/ as name.
  void WriteMap(const std::string& name, int size = 16, uint8_t red = 0) {
    WriteHeightmapFile(dir_ / "Textures" / name, size, size, Flat(red));
  }
  // The board: 8 x 8 cells of 2 x 2 from (0, y, 0).
  int32_t Board(float y = 0, uint8_t group = 3) {
    WriteMap("board.bmp");
    return engine_->CreateTerrain("some/folder/board.bmp", "", D3DVECTOR{0, y, 0}, 0, 1, 1, 8, 8,
                                  1, 1, true, false, group);
  }
  // A quad from x 0..1, y 0..1 at z = at.z (facing -z), moved to at.
  int32_t Quad(const D3DVECTOR& at) {
    Write("Data/quad.x", XFileText(QuadsMesh({{}})));
    return engine_->CreateObject("quad.x", at, kZero, kOne, 0, 0, 0, 1.0f);
  }
  bool Cast(uint8_t mask, D3DVECTOR from, D3DVECTOR to, float maxDist = 10000,
            int16_t exIndex = 0, uint8_t exKind = KindNone) {
    D3DXVECTOR3 hit, data;
    return engine_->RayCast(mask, from, to, hit, data, maxDist, true, exIndex, exKind);
  }
};

// ---- Factory and walks

TEST_F(PickingTest, FactoryTakesTheFileNameAndGivesBackTheSlotOfAFailedBuild) {
  Start();
  engine_->BeginObjectLog();
  EXPECT_EQ(engine_->CreateTerrain("missing.bmp", "", kZero, 0, 1, 1, 8, 8, 1, 1, true, false, 3),
            -1);
  WriteMap("tiny.bmp", 1);
  EXPECT_EQ(engine_->CreateTerrain("tiny.bmp", "", kZero, 0, 1, 1, 8, 8, 1, 1, true, false, 3), -1);
  Write("Textures/broken.bmp", "BM not a picture");
  EXPECT_EQ(engine_->CreateTerrain("broken.bmp", "", kZero, 0, 1, 1, 8, 8, 1, 1, true, false, 3),
            -1);
  WriteMap("zero.bmp");
  EXPECT_EQ(engine_->CreateTerrain("zero.bmp", "", kZero, 0, 1, 1, 0, 8, 1, 1, true, false, 3), -1);
  EXPECT_TRUE(engine_->Terrains.empty());
  EXPECT_TRUE(engine_->LoggedObjects.empty());

  const int32_t t = Board();
  ASSERT_EQ(t, 0);
  EXPECT_EQ(engine_->Terrains[0]->Group, 3);
  EXPECT_EQ(engine_->Terrains[0]->Tag, 0);
  EXPECT_EQ(engine_->LoggedObjects.size(), 1u);
  EXPECT_EQ(engine_->CountObjects(KindTerrain), 0);  // terrains are not counted
  EXPECT_TRUE(engine_->DeleteObject(KindTerrain, 0));
  EXPECT_FALSE(engine_->DeleteObject(KindTerrain, 0));
}

TEST_F(PickingTest, GroundHeightTakesTheFirstTerrainThenHigherOnes) {
  Start();
  WriteMap("a.bmp");
  auto make = [&](float y) {
    return engine_->CreateTerrain("a.bmp", "", D3DVECTOR{0, y, 0}, 0, 1, 1, 8, 8, 1, 1, true,
                                  false, 5);
  };
  make(-4);
  make(-6);
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x80, 0, 5, 5, 0), -4);  // even below 0
  make(2);
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x80, 0, 5, 5, 0), 2);
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x01, 0, 5, 5, 0), 0);  // terrains not asked for
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x80, 0, 50, 5, 0), 0);  // beside every terrain
  EXPECT_FLOAT_EQ(engine_->GetGroundHeight(0x80, 0, 5, 5, 1 << 5), 0);  // group excluded
  EXPECT_EQ(engine_->FindTerrainAt(5, 5), 0);
  EXPECT_EQ(engine_->FindTerrainAt(-1, 5), -1);

  // The free camera cannot sink into the ground.
  WorldBounds = TBoundingBox{-100, -100, -100, 100, 100, 100};
  D3DVECTOR eye{5, 1, 5};
  EXPECT_TRUE(engine_->ConstrainEye(eye));
  EXPECT_FLOAT_EQ(eye.y, 2 + engine_->MinEyeHeight);
}

TEST_F(PickingTest, FollowedTerrainCentresTheOrbit) {
  Start();
  Board();
  engine_->SetCameraMode(1, nullptr, 0, KindTerrain);
  EXPECT_FLOAT_EQ(engine_->CameraTarget.x, 8);
  EXPECT_FLOAT_EQ(engine_->CameraTarget.z, 8);
}

TEST_F(PickingTest, TerrainsDrawFirstAndRestoreTheirStateBlock) {
  Start();
  Board();
  engine_->Terrains[0]->MarkCell(TPos{0, 0});
  ASSERT_EQ(engine_->Device->BeginScene(), D3D_OK);
  inScene_ = true;
  engine_->DrawnCount = 0;
  engine_->RenderScene(0, 0);
  EXPECT_EQ(engine_->DrawnCount, 6);
  engine_->DrawnCount = 0;
  engine_->RenderScene(2, 0);  // terrains are never transparent-pass objects
  engine_->RenderScene(0, KindBit(KindTerrain));
  EXPECT_EQ(engine_->DrawnCount, 0);

  engine_->InvalidateDeviceObjects();
  EXPECT_EQ(engine_->Terrains[0]->StateBlock, nullptr);
  EXPECT_EQ(engine_->RestoreDeviceObjects(), D3D_OK);
  EXPECT_NE(engine_->Terrains[0]->StateBlock, nullptr);
}

// A terrain whose device objects cannot come back.
class FailingTerrain : public TD3DTerrain {
 public:
  using TD3DTerrain::TD3DTerrain;
  HRESULT RestoreDeviceObjects() override {
    TD3DTerrain::RestoreDeviceObjects();
    return E_FAIL;
  }
};
int gResets = 0;

TEST_F(PickingTest, AFailingTerrainRestoreStopsTheWalkBeforeEverythingElse) {
  Start();
  Board();
  Quad(D3DVECTOR{4, 0, 4});
  engine_->CreateLight("lamp");
  delete engine_->Terrains[0];
  engine_->Terrains[0] = new FailingTerrain(kZero, 0, 3);
  engine_->OnDeviceReset = [](TEngine*) { ++gResets; };
  gResets = 0;
  NullLog().Clear();
  EXPECT_EQ(engine_->ResetDevice(), E_FAIL);
  EXPECT_FALSE(engine_->DeviceObjectsValid);
  EXPECT_EQ(gResets, 0);
  // The lights after the terrains were not set again.
  EXPECT_EQ(NullLog().Count("LightEnable"), 0u);
  // Everything was invalidated again: the terrain's state block too.
  EXPECT_EQ(engine_->Terrains[0]->StateBlock, nullptr);
}

// ---- Ray cast

TEST_F(PickingTest, CastListsHitsNearestFirstWithTheirCells) {
  Start();
  Board();
  Quad(D3DVECTOR{4, 0, 4});  // stands on the board, faces -z
  ASSERT_TRUE(Cast(0x81, D3DVECTOR{4.5f, 0.9f, -10}, D3DVECTOR{4.5f, -0.1f, 10}));
  const TArrCollisionInfo& list = engine_->PickList;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Kind, KindObject);
  EXPECT_EQ(list[1].Kind, KindTerrain);
  EXPECT_LT(list[0].Distance, list[1].Distance);
  EXPECT_EQ(list[0].Cell, (TPos{0, 0}));
  // The terrain hit: the ray reaches y 0 at z 8, behind the quad; its cell is the one there.
  const D3DXVECTOR3 p = list[1].HitPoint;
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_EQ(list[1].Cell, engine_->Terrains[0]->CellAt(p.x, p.z));
  EXPECT_EQ(list[1].HitData, p);
  EXPECT_EQ(list[1].RayStart, D3DXVECTOR3(4.5f, 0.9f, -10));

  EXPECT_FALSE(Cast(0, D3DVECTOR{4.5f, 0.9f, -10}, D3DVECTOR{4.5f, -0.1f, 10}));
  EXPECT_TRUE(engine_->PickList.empty());
}

TEST_F(PickingTest, HitsExactlyAtTheLimitAreDroppedAndExclusionIsPerKind) {
  Start();
  Board();
  Quad(D3DVECTOR{4, 0, 4});
  // Straight down onto the board from 10 above: distance 10.
  EXPECT_FALSE(Cast(0x80, D3DVECTOR{9, 10, 9}, D3DVECTOR{9, -10, 9}, 10.0f));
  EXPECT_TRUE(Cast(0x80, D3DVECTOR{9, 10, 9}, D3DVECTOR{9, -10, 9}, 10.01f));
  // The quad from 4 in front: distance 4.
  EXPECT_FALSE(Cast(0x01, D3DVECTOR{4.5f, 0.5f, 0}, D3DVECTOR{4.5f, 0.5f, 10}, 4.0f));
  EXPECT_TRUE(Cast(0x01, D3DVECTOR{4.5f, 0.5f, 0}, D3DVECTOR{4.5f, 0.5f, 10}, 4.01f));

  // Excluding (7, 0) skips terrain 0 and keeps object 0.
  ASSERT_TRUE(Cast(0x81, D3DVECTOR{4.5f, 0.9f, -10}, D3DVECTOR{4.5f, -0.1f, 10}, 10000, 0,
                   KindTerrain));
  ASSERT_EQ(engine_->PickList.size(), 1u);
  EXPECT_EQ(engine_->PickList[0].Kind, KindObject);
  // Kind 22 excludes nothing, whatever the index.
  ASSERT_TRUE(Cast(0x81, D3DVECTOR{4.5f, 0.9f, -10}, D3DVECTOR{4.5f, -0.1f, 10}, 10000, 0,
                   KindNone));
  EXPECT_EQ(engine_->PickList.size(), 2u);
  // Invisible objects are not cast against.
  engine_->Objects[0]->Visible = false;
  ASSERT_TRUE(Cast(0x81, D3DVECTOR{4.5f, 0.9f, -10}, D3DVECTOR{4.5f, -0.1f, 10}));
  EXPECT_EQ(engine_->PickList.size(), 1u);
}

TEST_F(PickingTest, EqualDistancesKeepTheirOrder) {
  Start();
  TArrCollisionInfo list;
  auto hit = [](uint8_t kind, float d) {
    TCollisionInfo h;
    h.Kind = kind;
    h.Distance = d;
    return h;
  };
  EXPECT_EQ(engine_->InsertCollision(list, hit(0, 5)), 0);
  EXPECT_EQ(engine_->InsertCollision(list, hit(4, 5)), 1);  // after the equal one
  EXPECT_EQ(engine_->InsertCollision(list, hit(7, 2)), 0);
  EXPECT_EQ(engine_->InsertCollision(list, hit(1, 9)), 3);
  EXPECT_EQ(engine_->InsertCollision(list, hit(1, 5)), 3);
  std::vector<int> kinds;
  for (const TCollisionInfo& h : list) kinds.push_back(h.Kind);
  EXPECT_EQ(kinds, (std::vector<int>{7, 0, 4, 1, 1}));
  EXPECT_EQ(list[3].Distance, 5);
}

// ---- Mouse pick

struct PickRecord {
  int picks = 0, lists = 0;
  TArrCollisionInfo last;
  bool nested = true;
  std::size_t runningSizeAfterNested = 0;
};
PickRecord gPick;

class MousePickTest : public PickingTest {
 protected:
  void SetUp() override {
    PickingTest::SetUp();
    gPick = PickRecord{};
  }
  // A camera 20 above the board's centre looking straight down; the mouse at the centre of
  // the 640 x 480 view.
  void LookDown() {
    engine_->SetCameraEyeRotation(D3DVECTOR{8, 20, 8}, D3DVECTOR{float(M_PI / 2), 0, 0});
    engine_->SetupView();
    MouseState.X = 320;
    MouseState.Y = 240;
  }
};

TEST_F(MousePickTest, EmptySpaceCallsNothingAndTheBoardCallsTheListOnce) {
  Start();
  engine_->OnPickList = [](TArrCollisionInfo& list) {
    ++gPick.lists;
    gPick.last = list;
  };
  LookDown();
  EXPECT_FALSE(engine_->PickAtMouse());
  EXPECT_EQ(gPick.lists, 0);

  Board();
  Quad(D3DVECTOR{7.5f, 0, 8});  // flat on nothing: faces -z, so seen edge-on from above
  EXPECT_TRUE(engine_->PickAtMouse());
  EXPECT_EQ(gPick.lists, 1);
  ASSERT_FALSE(gPick.last.empty());
  EXPECT_EQ(gPick.last.back().Kind, KindTerrain);
  for (std::size_t i = 1; i < gPick.last.size(); ++i)
    EXPECT_LE(gPick.last[i - 1].Distance, gPick.last[i].Distance);
  EXPECT_TRUE(engine_->PickList.empty());  // emptied after the callbacks
  EXPECT_FALSE(engine_->PickingBusy);
}

TEST_F(MousePickTest, APickFromInsideTheCallbacksIsRefused) {
  Start();
  Board();
  LookDown();
  engine_->OnPick = [](TCollisionInfo& hit) {
    ++gPick.picks;
    EXPECT_EQ(hit.Kind, KindTerrain);
    gPick.nested = TheEngine->PickAtMouse();
    gPick.runningSizeAfterNested = TheEngine->PickList.size();
  };
  EXPECT_TRUE(engine_->PickAtMouse());
  EXPECT_EQ(gPick.picks, 1);
  EXPECT_FALSE(gPick.nested);
  EXPECT_EQ(gPick.runningSizeAfterNested, 1u);
  // Without Direct3D nothing is picked.
  d3d9::IDirect3D9* saved = engine_->Direct3D;
  engine_->Direct3D = nullptr;
  EXPECT_FALSE(engine_->PickAtMouse());
  engine_->Direct3D = saved;
  EXPECT_EQ(gPick.picks, 1);
}

}  // namespace
}  // namespace korvane::engine::testing
