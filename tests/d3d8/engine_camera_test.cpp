// The older build's camera step (keys, wheel and mouse-look to commands, coasting, the turn
// keys, the world's bounds, the game's callback) and the ray cast and picking over fakes.
#include <string>
#include <vector>

#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

// Drives the engine's camera step and its ray cast without real input or geometry. The camera
// tests write the global KeyStates and MouseState, call UpdateFrame and read the commands that
// OnCameraCommand collected here; gHandled is that callback's answer and decides whether the
// engine moves the camera itself. The ray tests put FakeHit structures into the engine's entry
// lists and replace the Visible and IntersectRay slots with functions that read them, so a cast
// returns exactly the distances a test chose. The replaced slots must be in place before the first
// cast.
std::vector<int> gCommands;
bool gHandled = true;

class OlderCameraTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    gCommands.clear();
    gHandled = true;
    // Keys and mouse are globals that outlive the engine, so input left by another test would act
    // as a command here.
    for (uint8_t& k : KeyStates) k = 0;
    MouseState = TMouseState{};
    Make();
    engine_->OnCameraCommand = [](uint8_t c) {
      gCommands.push_back(c);
      return gHandled;
    };
  }
  void TearDown() override {
    for (uint8_t& k : KeyStates) k = 0;
    MouseState = TMouseState{};
    OlderEngineTest::TearDown();
  }
};

// Key entry n gives command n + 1, and a later entry replaces an earlier one. Mouse-look needs
// entry 8 or the right button and a move of at least 2; the axis with the larger move wins, so dx
// 1 with dy 2 gives command 2, while 3 against -3 gives none.
TEST_F(OlderCameraTest, KeysWheelAndMouseLookGiveOneCommand) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int wheel, dx, dy;
    bool right, left;
    int command;  // 0: none
  };
  const std::vector<Case> cases{
      {"key 0", {0}, 0, 0, 0, false, false, 1},
      {"wheel forward, any size", {}, 1200, 0, 0, false, false, 1},
      {"wheel back", {}, -1, 0, 0, false, false, 2},
      {"later key wins", {0, 5}, 0, 0, 0, false, false, 6},
      {"key 2 over the wheel", {2}, 120, 0, 0, false, false, 3},
      {"nothing", {}, 0, 0, 0, false, false, 0},
      {"shift, dx 1", {8}, 0, 1, 0, false, false, 0},
      {"shift, dx 2", {8}, 0, 2, 0, false, false, 4},
      {"right button, dx -2", {}, 0, -2, 0, true, false, 3},
      {"equal magnitudes", {8}, 0, 3, -3, false, false, 0},
      {"dy up", {8}, 0, 0, -2, false, false, 1},
      {"dy down", {8}, 0, 1, 2, false, false, 2},
      {"dy up with left button", {8}, 0, 0, -2, false, true, 5},
      {"dy down with left button", {8}, 0, 0, 2, false, true, 6},
      {"mouse moves without look", {}, 0, 9, 0, false, false, 0},
      {"mouse-look over a key", {0, 8}, 0, 5, 0, false, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCommands.clear();
    for (uint8_t& k : KeyStates) k = 0;
    for (int k : c.keys) KeyStates[k] = 1;
    // Speed left from the previous case would make the engine coast and send its automatic
    // command, which would spoil cases that expect none.
    engine_->MoveSpeed = engine_->TurnSpeed = 0;
    MouseState = TMouseState{};
    MouseState.PrevX = 100;
    MouseState.PrevY = 100;
    // The engine sees the difference from the previous position: dx -2 becomes 98 against 100.
    MouseState.X = 100 + c.dx;
    MouseState.Y = 100 + c.dy;
    MouseState.Wheel = c.wheel;
    MouseState.Right = c.right;
    MouseState.Left = c.left;
    engine_->UpdateFrame();
    EXPECT_EQ(gCommands, c.command ? std::vector<int>{c.command} : std::vector<int>{});
    // The frame uses up the wheel movement and the command, so neither is repeated in the next
    // frame.
    EXPECT_EQ(MouseState.Wheel, 0);
    EXPECT_EQ(engine_->MoveCommand, 0);
  }
}

TEST_F(OlderCameraTest, CoastingRunsTheAutoCommandUntilRest) {
  engine_->AvgFrameTime = 0.1;
  engine_->AutoCommand = 5;
  // One frame with a command raises the speeds even though the callback handles it; the coasting
  // below lives on them.
  KeyStates[0] = 1;
  engine_->UpdateFrame();
  KeyStates[0] = 0;
  // Five frames outlast the coast. At 0.1 s a frame the move speed goes 5, 3, 1 and then 0, so the
  // last three frames must add no command and must not take the speed below zero.
  for (int i = 0; i < 5; ++i) engine_->UpdateFrame();
  // Move speed 5 loses 2 a frame, turn speed 1 loses 1: two coasting frames, then rest.
  EXPECT_EQ(gCommands, (std::vector<int>{1, 5, 5}));
  EXPECT_EQ(engine_->MoveSpeed, 0.0f);
  EXPECT_EQ(engine_->TurnSpeed, 0.0f);
  // At rest the turn keys alone turn nothing.
  const D3DXVECTOR3 rotation = engine_->Rotation;
  KeyStates[6] = 1;
  engine_->UpdateFrame();
  EXPECT_EQ(engine_->Rotation.x, rotation.x);
  // With a command they turn by the turn speed: entry 6 lowers the pitch, 7 raises it.
  KeyStates[0] = 1;
  // The callback still handles command 1, so the pitch change comes from the held turn key alone:
  // turn speed 1 times 0.1 s is 0.1.
  engine_->UpdateFrame();
  EXPECT_NEAR(engine_->Rotation.x, rotation.x - 0.1f, 1e-6f);
}

TEST_F(OlderCameraTest, CallbackSuppressesTheEnginesOwnMoveAndTurn) {
  engine_->AvgFrameTime = 0.1;
  // Static, so that the callbacks can reach them without captures. They are set to zero separately
  // because a static keeps its value when the test is repeated in one process.
  static int moved = 0, turned = 0;
  moved = turned = 0;
  engine_->OnCameraMoved = [](TEngine*) { ++moved; };
  engine_->OnCameraTurned = [](D3DXVECTOR3&) { ++turned; };
  const D3DXVECTOR3 eye = engine_->Eye;
  KeyStates[4] = 1;  // up
  engine_->UpdateFrame();
  EXPECT_EQ(engine_->Eye.y, eye.y);
  EXPECT_EQ(moved, 0);
  // The key stays down, so the callback's answer is the one thing that changes. Now the engine
  // moves by 5 times 0.1 s, which is 0.5, and reports it.
  gHandled = false;
  engine_->UpdateFrame();
  EXPECT_NEAR(engine_->Eye.y, eye.y + 0.5f, 1e-5f);
  EXPECT_EQ(moved, 1);
  KeyStates[4] = 0;
  KeyStates[3] = 1;  // command 4 turns the yaw up
  const float yaw = engine_->Rotation.y;
  engine_->UpdateFrame();
  EXPECT_NEAR(engine_->Rotation.y, yaw + 0.1f, 1e-6f);
  EXPECT_EQ(turned, 1);
}

TEST_F(OlderCameraTest, TheEyeStaysWithinTheWorldBounds) {
  gHandled = false;
  // The engine's constructor fills this global with its defaults, so the small box has to be set
  // after the engine is made.
  WorldBounds = engine::MakeBox(-1, 1, 0, 2, -1, 1);
  engine_->AvgFrameTime = 1.0;  // a step of 5
  engine_->SetCameraEye(D3DXVECTOR3(0, 1, 0));
  KeyStates[4] = 1;
  engine_->UpdateFrame();
  EXPECT_EQ(engine_->Eye, D3DXVECTOR3(0, 2, 0));  // moved past the top: ends on it
  KeyStates[4] = 0;
  // Exactly on a bound counts as outside, and the clamp leaves it there.
  engine_->MoveSpeed = engine_->TurnSpeed = 0;
  engine_->SetCameraEye(D3DXVECTOR3(1, 0, -1));
  engine_->UpdateFrame();
  EXPECT_EQ(engine_->Eye, D3DXVECTOR3(1, 0, -1));
  // The axes are clamped separately: 7 comes back to 1 and -3 to 0, while 0.5 is inside and stays.
  engine_->Eye = D3DXVECTOR3(7, -3, 0.5f);
  engine_->UpdateFrame();
  EXPECT_EQ(engine_->Eye, D3DXVECTOR3(1, 0, 0.5f));
}

// ---- Ray cast and picking

struct FakeHit {
  float distance = -1;  // below 0: no hit
  bool visible = true;
};

// Undoes the cast made in Put. The pointer in the list really leads to a FakeHit, so nothing may
// read it as a T.
template <class T>
FakeHit& HitOf(T* entry) { return *reinterpret_cast<FakeHit*>(entry); }

// Kind and List are template arguments so that the lambdas can use them without captures.
template <uint8_t Kind, class T, std::vector<T*> TEngine::*List>
void InstallHits(TEngine& e) {
  TFrameOps& ops = e.FrameOps[Kind];
  ops.Visible = [](const TEngine& en, int32_t i) { return HitOf((en.*List)[std::size_t(i)]).visible; };
  ops.IntersectRay = [](TEngine& en, int32_t i, const D3DXVECTOR3&, const D3DXVECTOR3&, uint8_t,
                        TCollisionInfo& hit) {
    const FakeHit& f = HitOf((en.*List)[std::size_t(i)]);
    if (f.distance < 0) return false;
    hit.Distance = f.distance;
    // The point names its entry: terrain 1 at distance 3 gives (7, 1, 3). The ray itself is
    // ignored.
    hit.HitPoint = D3DXVECTOR3(float(Kind), float(i), f.distance);
    hit.HitData = hit.HitPoint;
    return true;
  };
}

class OlderRayCastTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    Make();
    InstallHits<KindTerrain, TD3DTerrain, &TEngine::Terrains>(*engine_);
    InstallHits<KindObject, TD3DObject, &TEngine::Objects>(*engine_);
    InstallHits<KindImage, TD3DImage, &TEngine::Images>(*engine_);
    InstallHits<KindMD2Object, TD3DMD2File, &TEngine::MD2Objects>(*engine_);
  }
  void TearDown() override {
    // The fakes in these lists are the test's own.
    for (uint8_t kind : {KindTerrain, KindObject, KindImage, KindMD2Object})
      engine_->Ops[kind].Free = nullptr;
    // This deletes the engine after the test body's local FakeHits have ended, which is why the
    // Free slots had to be emptied first.
    OlderEngineTest::TearDown();
  }
  template <class T>
  void Put(std::vector<T*>& list, FakeHit& fake) {
    list.push_back(reinterpret_cast<T*>(&fake));
  }
  // Casts along a fixed ray and writes the hits in list order as kind/index@distance, so "7/1@3"
  // is terrain 1 at 3. The distance is cut to a whole number.
  std::vector<std::string> Cast(uint32_t mask, float maxDist, int16_t excludeIndex = -1,
                                uint8_t excludeKind = 18) {
    TArrCollisionInfo hits;
    D3DXVECTOR3 point, data;
    const bool found = engine_->RayCast(mask, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1), hits,
                                        point, data, maxDist, 1, excludeIndex, excludeKind);
    EXPECT_EQ(found, !hits.empty());
    std::vector<std::string> out;
    for (const TCollisionInfo& h : hits) {
      out.push_back(std::to_string(h.Kind) + "/" + std::to_string(h.Index) + "@" +
                    std::to_string(int(h.Distance)));
      EXPECT_EQ(h.RayEnd, D3DXVECTOR3(0, 0, 1));
    }
    return out;
  }
  static constexpr uint32_t kAll = (1u << 0) | (1u << 2) | (1u << 5) | (1u << 7);
};

TEST_F(OlderRayCastTest, DistanceRulesPerKindAndOrder) {
  // The hidden object would be the nearest hit at 1, so its absence from the lists shows that
  // visibility is asked.
  FakeHit terrainAt{10}, objectAt{10}, imageAt{10}, md2At{10}, nearTerrain{3}, hidden{1, false};
  Put(engine_->Terrains, terrainAt);
  Put(engine_->Terrains, nearTerrain);
  Put(engine_->Objects, objectAt);
  Put(engine_->Objects, hidden);
  Put(engine_->Images, imageAt);
  Put(engine_->MD2Objects, md2At);
  // At exactly MaxDist terrains and objects drop out, images and MD2 instances stay.
  EXPECT_EQ(Cast(kAll, 10), (std::vector<std::string>{"7/1@3", "2/0@10", "5/0@10"}));
  // Equal distances keep the casting order: terrain, object, image, MD2 instance.
  EXPECT_EQ(Cast(kAll, 11),
            (std::vector<std::string>{"7/1@3", "7/0@10", "0/0@10", "2/0@10", "5/0@10"}));
  // The mask and the excluded (kind, index); kind 18 excludes nothing.
  EXPECT_EQ(Cast(1u << 7, 11, 1, 7), (std::vector<std::string>{"7/0@10"}));
  // Exclusion needs kind and index to match: object 1 is excluded here, so terrain 1 stays.
  EXPECT_EQ(Cast(1u << 7, 11, 1, 0), (std::vector<std::string>{"7/1@3", "7/0@10"}));
  EXPECT_TRUE(Cast(1u << 2, 5).empty());
}

TEST_F(OlderRayCastTest, InsertCollisionPutsEqualDistancesAfter) {
  TArrCollisionInfo hits;
  // Inserted in turn, the indices read 0, then 1 0, then 1 0 2, then 1 0 2 3, and at last 1 4 0 2
  // 3.
  for (const auto& [distance, index] : std::vector<std::pair<float, int16_t>>{
           {5, 0}, {2, 1}, {5, 2}, {9, 3}, {2, 4}}) {
    TCollisionInfo h;
    h.Distance = distance;
    h.Index = index;
    TEngine::InsertCollision(hits, h);
  }
  std::vector<int> order;
  for (const auto& h : hits) order.push_back(h.Index);
  EXPECT_EQ(order, (std::vector<int>{1, 4, 0, 2, 3}));
}

std::vector<int> gPicked, gPickList;

TEST_F(OlderRayCastTest, PickingHandsTheNearestAndTheList) {
  gPicked.clear();
  gPickList.clear();
  // Hits are noted as kind times 100 plus index, so 500 is MD2 instance 0 and 700 is terrain 0.
  engine_->OnPick = [](TCollisionInfo& h) { gPicked.push_back(h.Kind * 100 + h.Index); };
  engine_->OnPickList = [](TArrCollisionInfo& l) {
    for (const auto& h : l) gPickList.push_back(h.Kind * 100 + h.Index);
  };
  MouseState.X = 32;
  MouseState.Y = 24;
  EXPECT_FALSE(engine_->PickAtMouse());  // empty space: neither callback
  FakeHit miss{-1};
  Put(engine_->Objects, miss);
  EXPECT_FALSE(engine_->PickAtMouse());
  EXPECT_TRUE(gPicked.empty());
  EXPECT_TRUE(gPickList.empty());

  // The pick reaches the terrain at 9000 but not the object at 10001. The nearest fake is the
  // image at 1, which would win if its kind were in the mask.
  FakeHit far{9000}, nearMd2{20}, image{1}, beyond{10001};
  Put(engine_->Terrains, far);
  Put(engine_->MD2Objects, nearMd2);
  Put(engine_->Images, image);  // kind 2 is not in the default mask
  Put(engine_->Objects, beyond);
  EXPECT_TRUE(engine_->PickAtMouse());
  EXPECT_EQ(gPicked, (std::vector<int>{500}));
  EXPECT_EQ(gPickList, (std::vector<int>{500, 700}));
  // Outside the 64 x 48 panel: nothing, whatever the fakes would answer.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{-1, 10}, {64, 10}, {10, 48}}) {
    MouseState.X = x;
    MouseState.Y = y;
    EXPECT_FALSE(engine_->PickAtMouse()) << x << "," << y;
  }
  EXPECT_EQ(gPicked.size(), 1u);
  // This fixture's TearDown does not reset the mouse, so the test does it for whatever runs next.
  MouseState = TMouseState{};
}

}  // namespace
}  // namespace korvane::d3d8
