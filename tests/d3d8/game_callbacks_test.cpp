// The older game's callbacks on the null device with the generated data: the camera's orbit
// around the board, the figures' reflection offset in the table mirror's pass, arrivals, fights
// and captures with their waits, and the low-frame-rate question.
#include <cmath>
#include <functional>

#include "chess/board.h"
#include "d3d8/game_callbacks.h"
#include "d3d8/scene_services.h"
#include "d3d8/move_animation.h"
#include "d3d8/new_game.h"
#include "d3d8/particles.h"
#include "tests/d3d8/table_fixture.h"

namespace korvane::d3d8 {
namespace {

// Every frame moves the test's clock on by 20 ms, so waits in engine time end.
void TwentyMilliseconds(TEngine*) { gNow += 20'000'000; }

class GameCallbacksTest : public OlderTableTest {
 protected:
  void SetUp() override {
    OlderTableTest::SetUp();
    Animated = 1;
    Mode3D = 1;
    LowFrameRateCount = 0;
    AskLowFrameRate = 1;
  }
  void TearDown() override {
    Animated = 1;
    AskLowFrameRate = 1;
    UseMultiSampling = 1;
    LowFrameRateCount = 0;
    PickState = 0;
    engine::MouseState = engine::TMouseState{};
    EndAnimationWait();
    OlderTableTest::TearDown();
  }
  TDefaultHost& host() { return DefaultHost(); }
  // The scene with a set chosen and the clock moving with every frame.
  TEngine& Scene(int16_t set) {
    TEngine& e = BuildScene();
    // The places beside the board: pawns in 0 to 7, the pieces after them.
    for (auto* places : {&chess::CapturedWhite, &chess::CapturedBlack})
      for (std::size_t p = 0; p < places->size(); ++p) (*places)[p] = {-1, uint8_t(p < 8 ? 0 : 1)};
    host().combos[std::size_t(TCombo::cbDarstellungTisch)] = 0;
    Apply(0, set);
    e.OnFrame = &TwentyMilliseconds;
    return e;
  }
  float Seconds() { return TheEngine->Timer(5); }
  TFigur& On(TPos cell) {
    for (auto& f : Figures)
      if (f->GetSquare() == cell) return *f;
    ADD_FAILURE() << "nobody on " << cell.X << "," << cell.Y;
    return *Figures.front();
  }
};

const D3DXVECTOR3 kCentre(OrbitCentreX, OrbitCentreY, OrbitCentreZ);

float Radius(const D3DXVECTOR3& eye) { return std::hypot(eye.x - kCentre.x, eye.z - kCentre.z); }

TEST_F(GameCallbacksTest, TheCameraOrbitsTheBoardAndKeepsTheStartView) {
  TEngine& e = *Make();
  e.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  EXPECT_TRUE(CameraCommand(0));
  EXPECT_NEAR(e.Rotation.x, 0.62f, 0.01f);
  EXPECT_NEAR(e.Rotation.y, -0.03f, 0.01f);
  EXPECT_EQ(e.Rotation.z, 0);
  EXPECT_EQ(e.CameraMode, 0);

  e.AvgFrameTime = 0.05;
  e.TurnSpeed = e.MaxTurnSpeed;
  const float r = Radius(e.Eye);
  for (uint8_t code : {3, 3, 4, 3}) {
    SCOPED_TRACE(testing::Message() << "code " << int(code));
    const D3DXVECTOR3 before = e.Eye;
    EXPECT_TRUE(CameraCommand(code));
    EXPECT_EQ(e.CameraMode, code);
    EXPECT_NE(e.Eye, before);
    EXPECT_NEAR(Radius(e.Eye), r, 1e-3);
    // The centre stays in the middle of the picture: the view looks straight at it.
    D3DXVECTOR3 toCentre = kCentre - e.Eye;
    toCentre /= std::sqrt(toCentre.x * toCentre.x + toCentre.y * toCentre.y + toCentre.z * toCentre.z);
    EXPECT_NEAR(toCentre.x * e.LookAxis.x + toCentre.y * e.LookAxis.y + toCentre.z * e.LookAxis.z, 1, 1e-4);
  }
  // Up and down keep looking at the centre; a position outside the world is refused.
  e.MaxMoveSpeed = 5;
  CameraCommand(5);
  EXPECT_GT(e.Eye.y, 11.65f);
  D3DXVECTOR3 toCentre = kCentre - e.Eye;
  EXPECT_NEAR(std::atan2(-toCentre.y, std::hypot(toCentre.x, toCentre.z)), e.Rotation.x, 1e-4);
  WorldBounds = TBoundingBox{-25, 0.2f, -25, 25, 30, 25};
  e.SetCameraEye({-0.2f, 29.9f, -14});
  CameraCommand(5);
  EXPECT_EQ(e.Eye.y, 29.9f) << "above the world's top";
}

TEST_F(GameCallbacksTest, CloserStopsNearTheBoardsAxisFartherDoesNot) {
  TEngine& e = *Make();
  e.AvgFrameTime = 0.05;
  e.MoveSpeed = e.MaxMoveSpeed;
  const D3DXVECTOR3 nearAxis(kCentre.x + 0.5f, 10, kCentre.z + 0.3f);
  e.SetCameraEyeRotation(nearAxis, {1.5f, 0, 0});
  EXPECT_TRUE(CameraCommand(1));
  EXPECT_EQ(e.Eye, nearAxis) << "within 0.8 of the axis";
  EXPECT_TRUE(CameraCommand(2));
  EXPECT_NE(e.Eye, nearAxis);
  e.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  const float r = Radius(e.Eye);
  CameraCommand(1);
  EXPECT_LT(Radius(e.Eye), r);
  // Without an engine ready the command is not handled.
  e.Initialized = 0;
  EXPECT_FALSE(CameraCommand(1));
  e.Initialized = 1;
}

TEST_F(GameCallbacksTest, FiguresOnTheTableSinkOnlyInTheTableMirrorsPass) {
  TEngine& e = Scene(0);
  TFigur& pawn = *Figures[0];
  TD3DObject& model = *e.Objects[std::size_t(pawn.ObjectIndex)];
  const struct {
    uint8_t flag;
    bool tableMirror;
    int32_t table;
    float y;
    bool sinks;
  } cases[] = {{1, true, 1, 0.0f, true},   {0, true, 1, 0.0f, false}, {1, false, 1, 0.0f, false},
               {1, true, 0, 0.0f, false},  {1, true, 1, -0.3f, false}, {1, true, 1, -0.12f, true},
               // A captured figure under physics rests on the table's box, a little above its top.
               {1, true, 1, -0.285f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << int(c.flag) << " mirror " << c.tableMirror << " table "
                                    << c.table << " y " << c.y);
    model.RenderOffset = {0, 0, 0};
    host().buttons[std::size_t(TButton::btMirrorTisch)] = c.tableMirror;
    host().combos[std::size_t(TCombo::cbDarstellungTisch)] = c.table;
    pawn.SetPosition({pawn.GetPosition().x, c.y, pawn.GetPosition().z});
    MirrorPassCallback(c.flag);
    EXPECT_EQ(model.RenderOffset.y, c.sinks ? -0.308f : 0.0f);
  }
}

TEST_F(GameCallbacksTest, AnArrivalEndsTheWaitAndPutsTheOtherFigureAsideAfterHalfASecond) {
  Scene(0);
  TFigur& mover = On({4, 7});  // White's e-pawn
  TFigur& other = On({3, 2});  // Black's d-pawn, standing where the mover arrives
  mover.SetSquare({3, 2});
  AwaitFigure(mover.Index);
  TPos cell{3, 2};
  const float start = Seconds();
  ObjectArrived(SenderFigure, mover.Index, cell);
  EXPECT_EQ(AwaitedIndex, 255);
  EXPECT_FALSE(AwaitingAnimation);
  EXPECT_GE(Seconds() - start, 0.5f);
  EXPECT_EQ(other.GetSquare(), (TPos{-1, -1}));
  EXPECT_FALSE(other.IsOnBoard());
  EXPECT_EQ(chess::CapturedBlack[7].FigureIndex, other.Index) << "the first black pawn's place";
  EXPECT_EQ(other.GetPosition().z, CapturePlacePosition(7, -1, -1).z) << "in Black's pawn row";
  EXPECT_EQ(mover.GetSquare(), cell);
  // Another object's arrival leaves the wait running.
  AwaitFigure(5);
  ObjectArrived(SenderFigure, 6, cell);
  EXPECT_EQ(AwaitedIndex, 5);
}

// A lifted move's mover first arrives at the apex, a point on no cell: the figures put aside,
// which stand on no cell either, stay in their places (they were put aside again, each into the
// next free place, at every such arrival, until the places ran out and they piled up off the table).
TEST_F(GameCallbacksTest, AnArrivalAtAPointLeavesTheCapturedFiguresInTheirPlaces) {
  Scene(0);
  TFigur& mover = On({4, 7});
  TFigur& captured = On({3, 2});
  d3d8::PutFigureAside(int16_t(captured.Index));
  const auto whitePlaces = chess::CapturedWhite, blackPlaces = chess::CapturedBlack;
  const D3DXVECTOR3 place = captured.GetPosition();
  mover.MoveToPoint(mover.GetPosition() + D3DXVECTOR3(0, 0.5f, 0), -1);
  AwaitFigure(mover.Index);
  TPos apex{-1, -1};
  const float start = Seconds();
  ObjectArrived(SenderFigure, mover.Index, apex);
  EXPECT_EQ(AwaitedIndex, 255) << "the wait for the apex ends";
  EXPECT_EQ(Seconds(), start) << "nothing to put aside, no wait";
  EXPECT_EQ(chess::CapturedBlack[7].FigureIndex, captured.Index);
  for (std::size_t p = 0; p < 16; ++p) {
    EXPECT_EQ(chess::CapturedWhite[p].FigureIndex, whitePlaces[p].FigureIndex) << "white place " << p;
    EXPECT_EQ(chess::CapturedBlack[p].FigureIndex, blackPlaces[p].FigureIndex) << "black place " << p;
  }
  EXPECT_EQ(captured.GetPosition(), place);
  EXPECT_TRUE(mover.IsOnBoard());
}

TEST_F(GameCallbacksTest, AFightEffectsEndKillsTheVictimAndTheFirerWalksOn) {
  Scene(5);  // "Fantasy (animiert)"
  TFigur& firer = On({2, 8});  // White's bishop
  TFigur& victim = On({3, 2});
  firer.SetPaused(true);
  firer.SetOnBoard(false);
  TPos cell{3, 2};
  ObjectArrived(2, firer.Index, cell);
  EXPECT_FALSE(firer.MoveBlock.Paused);
  EXPECT_TRUE(firer.IsOnBoard());
  EXPECT_EQ(victim.GetSquare(), (TPos{-1, -1}));
  EXPECT_EQ(firer.GetSquare(), (TPos{2, 8})) << "the firer is not taken";
}

TEST_F(GameCallbacksTest, NearTheTargetACreatureFightsAndTheVictimIsCaptured) {
  Scene(5);
  TFigur& mover = On({4, 7});  // a pawn: its fight has no flying effect
  TFigur& victim = On({3, 2});
  mover.MoveToSquare({3, 2}, 1, 0);
  TPos cell{3, 2};
  const float start = Seconds();
  FigureNearTarget(SenderFigure, mover.Index, cell);
  EXPECT_GE(Seconds() - start, 2.0f) << "a second before the death and one after it";
  EXPECT_LT(Seconds() - start, float(chess::AnimationWaitBound));
  EXPECT_EQ(victim.GetSquare(), (TPos{-1, -1}));
  EXPECT_FALSE(mover.MoveBlock.Paused) << "the mover walks on";
  for (const TAttachment& a : mover.Attachments) EXPECT_NE(a.Name, "p0");
}

TEST_F(GameCallbacksTest, AVictimThatNeverEndsItsDeathEndsTheFightAtTheBound) {
  TEngine& e = Scene(5);
  TFigur& mover = On({4, 7});
  TFigur& victim = On({3, 2});
  e.MD2Objects[std::size_t(victim.MD2Index)]->Model = -1;  // its model never loaded
  TPos cell{3, 2};
  const float start = Seconds();
  FigureNearTarget(SenderFigure, mover.Index, cell);
  const float waited = Seconds() - start;
  EXPECT_GE(waited, float(chess::AnimationWaitBound));
  EXPECT_LT(waited, float(chess::AnimationWaitBound) + 3);
  EXPECT_EQ(victim.GetSquare(), (TPos{-1, -1}));
}

TEST_F(GameCallbacksTest, AStaticVictimIsCapturedAtOnceOnlyWithoutPhysics) {
  for (const uint8_t physics : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "physics " << int(physics));
    TearDown();
    SetUp();
    Scene(0);
    PhysicsOn = physics;
    TFigur& mover = On({4, 7});
    TFigur& victim = On({3, 2});
    TPos cell{3, 2};
    const float start = Seconds();
    FigureNearTarget(SenderFigure, mover.Index, cell);
    EXPECT_EQ(Seconds(), start) << "no wait";
    EXPECT_EQ(victim.GetSquare(), physics ? cell : (TPos{-1, -1}));
    PhysicsOn = 0;
  }
  // Off the board, or nobody there: nothing.
  TPos off{-1, -1}, empty{3, 4};
  FigureNearTarget(SenderFigure, 0, off);
  FigureNearTarget(SenderFigure, 0, empty);
  EXPECT_EQ(Figures[0]->GetSquare(), (TPos{0, 2}));
}

TEST_F(GameCallbacksTest, ALowFrameRateAsksAfter200CallsWhileAMirrorOrReflectionsAreOn) {
  TEngine& e = *Make();
  e.OnLowFPS = &LowFrameRate;
  auto& b = host().buttons;
  const auto calls = [&](int n) {
    for (int i = 0; i < n; ++i) LowFrameRate(10);
  };
  // Nothing to switch off: never asked.
  b[std::size_t(TButton::btMirrorBrett)] = b[std::size_t(TButton::btMirrorTisch)] = false;
  ReflectionsOn = 0;
  calls(400);
  EXPECT_EQ(host().messages, 0);
  // A panel open: the calls do not count.
  b[std::size_t(TButton::btMirrorBrett)] = true;
  host().noPanelOpen = false;
  LowFrameRateCount = 0;
  calls(300);
  EXPECT_EQ(LowFrameRateCount, 0);
  host().noPanelOpen = true;
  calls(200);
  EXPECT_EQ(host().messages, 0) << "asked only at the 201st call";
  calls(1);
  EXPECT_EQ(host().messages, 1);
  EXPECT_EQ(host().lastMessage,
            "Graphical performance is very slow on your system. Do you want to deactivate some options to increase performance?");
  EXPECT_EQ(host().lastMessageButtons, vcl::mbYesNo);
  EXPECT_EQ(host().lastMessageType, vcl::mtWarning);
  // A Yes keeps the question: the count starts again, and 200 slow frames later the next group
  // is offered.
  EXPECT_EQ(e.OnLowFPS, &LowFrameRate);
  calls(200);
  EXPECT_EQ(host().messages, 1);
  calls(1);
  EXPECT_EQ(host().messages, 2);
  EXPECT_TRUE(AskLowFrameRate);
}

// Yes switches off the first group that applies: shadows and multisampling, then the mirrors,
// then the side light, then the reflections (a question each 200 slow frames).
TEST_F(GameCallbacksTest, ALowFrameRatesYesSwitchesOffOneGroup) {
  TEngine& e = *Make();
  auto& b = host().buttons;
  b[std::size_t(TButton::btMirrorBrett)] = true;
  b[std::size_t(TButton::btSchatten)] = true;
  b[std::size_t(TButton::btLampeSide)] = true;
  b[std::size_t(TButton::btLampeTop)] = false;
  ReflectionsOn = 1;
  e.ShadowsOn = 1;
  UseMultiSampling = 1;
  host().messageAnswer = vcl::mrYes;
  const auto run = [&] {
    e.OnLowFPS = &LowFrameRate;
    for (int i = 0; i < 201; ++i) LowFrameRate(10);
  };
  run();
  EXPECT_FALSE(b[std::size_t(TButton::btSchatten)]);
  EXPECT_EQ(e.ShadowsOn, 0);
  EXPECT_EQ(UseMultiSampling, 0);
  EXPECT_TRUE(b[std::size_t(TButton::btMirrorBrett)]) << "one group at a time";
  run();
  EXPECT_FALSE(b[std::size_t(TButton::btMirrorBrett)]);
  EXPECT_TRUE(b[std::size_t(TButton::btLampeSide)]);
  run();
  EXPECT_FALSE(b[std::size_t(TButton::btLampeSide)]);
  EXPECT_TRUE(b[std::size_t(TButton::btLampeTop)]);
  EXPECT_TRUE(ReflectionsOn);
  run();
  EXPECT_FALSE(ReflectionsOn);
  EXPECT_EQ(host().messages, 4);
  // No answer (the box closed as the run ends): nothing switched off, and asked again later.
  ReflectionsOn = 1;
  host().messageAnswer = vcl::mrCancel;
  run();
  EXPECT_EQ(host().messages, 5);
  EXPECT_TRUE(ReflectionsOn);
  EXPECT_TRUE(AskLowFrameRate);
  EXPECT_EQ(e.OnLowFPS, &LowFrameRate);
  // No: never asked again, in this run or the next, and the callback is gone.
  host().messageAnswer = vcl::mrNo;
  run();
  EXPECT_EQ(host().messages, 6);
  EXPECT_FALSE(AskLowFrameRate);
  EXPECT_EQ(e.OnLowFPS, nullptr);
  for (int i = 0; i < 1000; ++i) LowFrameRate(10);
  EXPECT_EQ(host().messages, 6);
}

// While a figure is in the player's hand (or a button is held, or a move is being shown) the
// question waits: its box would take the click that sets the figure down. It comes with the
// first call after the move.
TEST_F(GameCallbacksTest, ALowFrameRateWaitsForTheMoveInTheHand) {
  TEngine& e = *Make();
  e.OnLowFPS = &LowFrameRate;
  host().messageAnswer = vcl::mrNo;
  struct Case {
    const char* name;
    std::function<void(bool)> hold;
  };
  const Case cases[] = {
      {"figure held", [](bool on) { PickState = on ? 1 : 0; }},
      {"left button", [](bool on) { engine::MouseState.Left = on; }},
      {"right button", [](bool on) { engine::MouseState.Right = on; }},
      {"move shown", [](bool on) { AwaitingAnimation = on ? 1 : 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LowFrameRateCount = 0;
    AskLowFrameRate = 1;
    host().buttons[std::size_t(TButton::btMirrorBrett)] = true;
    e.OnLowFPS = &LowFrameRate;
    const int before = host().messages;
    c.hold(true);
    for (int i = 0; i < 1000; ++i) LowFrameRate(1);
    EXPECT_EQ(host().messages, before);
    c.hold(false);
    LowFrameRate(1);
    EXPECT_EQ(host().messages, before + 1) << "asked once the hand is free";
  }
}

TEST_F(GameCallbacksTest, TheEngineGetsTheGamesRoutines) {
  TEngine& e = *Make();
  InitGameState();
  EXPECT_EQ(e.OnCameraCommand, &CameraCommand);
  EXPECT_EQ(e.BeforeRender, &MirrorPassCallback);
  EXPECT_EQ(e.OnCleanup, &ClearFigures);
  EXPECT_EQ(e.OnLowFPS, &LowFrameRate);
  EXPECT_EQ(e.OnCameraMoved, &CameraMovedCallback);
}

}  // namespace
}  // namespace korvane::d3d8
