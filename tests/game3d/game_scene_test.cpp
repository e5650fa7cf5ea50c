// Building the game scene once per 3D start and the operations that apply one scene setting
// again: sounds, the physics switch, lighting by brightness, the control panel, the board
// mirror, the wait, and a build that fails.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "effects/background.h"
#include "effects/particles.h"
#include "engine/sound.h"
#include "scene/light.h"
#include "tests/game3d/scene_fixture.h"

namespace korvane::game3d::testing {
namespace {

using GameSceneTest = SceneTest;

// A machine without sound must not stop the build: no sound is made and the handles stay at -1,
// yet the scene becomes active with its 32 pieces and a board.
TEST_F(GameSceneTest, WithoutASoundDeviceTheSceneBuildsSilently) {
  BuildScene(9, false);
  EXPECT_EQ(engine_->DirectSound, nullptr);
  EXPECT_EQ(Count(engine_->Sounds), 0);
  EXPECT_EQ(MoveSound1, -1);
  EXPECT_EQ(CheckSound, -1);
  EXPECT_EQ(SceneActive, 1);
  EXPECT_TRUE(chess::IsSceneReady());
  EXPECT_EQ(Figures.size(), 32u);
  EXPECT_GE(BoardTerrain, 0);
}

TEST_F(GameSceneTest, SoundsAreMadeInOrderAtTheVolumeSetting) {
  // The setting has to be in place before the build, which gives the sounds their volume as it
  // makes them: 30 * 100 - 5000 = -2000, in DirectSound's hundredths of a decibel.
  VSound = 30;
  Start();
  ASSERT_NE(engine_->DirectSound, nullptr) << "the test run's silent sound device";
  BuildScene(9);
  // A sound's place in this list is also its handle, so the order matters: "lazer.wav" stands at
  // 10 and "umwandl.wav" at 13, the numbers checked below. A file inserted in the middle would
  // shift the handles after it.
  const char* order[] = {"move1.wav",  "move2.wav",  "move3.wav",  "check.wav",      "check2.wav",
                         "check3.wav", "check4.wav", "check5.wav", "button.wav",     "capture.wav",
                         "lazer.wav",  "impact.wav", "plasma.wav", "umwandl.wav",    "collision2.wav",
                         "envhr1.wav", "envhr2.wav", "envhr3.wav", "envhr4.wav",     "envhr5.wav",
                         "spider.wav"};
  for (int i = 0; i < 21; ++i) {
    // Ends the test on a missing sound, because the next two lines dereference it.
    ASSERT_NE(engine_->Sounds[std::size_t(i)], nullptr) << order[i];
    EXPECT_EQ(engine_->Sounds[std::size_t(i)]->GetName(), order[i]);
    EXPECT_EQ(engine_->Sounds[std::size_t(i)]->Volume, 30 * 100 - 5000) << order[i];
  }
  EXPECT_EQ(MoveSound1, 0);
  // The canons play the particle unit's sounds: the scene loads those very handles.
  EXPECT_EQ(engine::LaserSound, 10);
  EXPECT_EQ(engine::ImpactSound, 11);
  EXPECT_EQ(engine::PlasmaSound, 12);
  EXPECT_EQ(PromotionSound, 13);
  EXPECT_EQ(chess::PromotionSound(), 13);
  EXPECT_EQ(chess::CheckSound(), CheckSounds[0]);
  // Sounds that already exist take the new setting without another build: 50 * 100 - 5000 = 0,
  // DirectSound's full volume.
  VSound = 50;
  chess::ApplySoundVolume();
  EXPECT_EQ(engine_->Sounds[0]->Volume, 0);
}

TEST_F(GameSceneTest, ThePhysicsSwitchFollowsTheSetsAndTheAnimationButton) {
  // In the rows below the animated switch turns physics on wherever it is set. The static switch
  // does so too, except when both sets are animated and the animation button is down.
  struct Case {
    uint8_t white, black;
    bool animations;
    uint8_t odeStatic, odeAnim, physics;
  };
  const Case cases[] = {
      {2, 2, true, 1, 0, 1},  // static sets: either switch
      {2, 2, true, 0, 1, 1},
      {2, 2, true, 0, 0, 0},
      {0, 5, true, 1, 0, 1},   // one static set is enough
      {5, 6, true, 1, 0, 0},   // both animated, walking: only the animated switch
      {5, 6, true, 0, 1, 1},
      {5, 6, false, 1, 0, 1},  // animations off: either switch
  };
  Start(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.white) << "/" << int(c.black) << " anim " << c.animations << " ode "
                                    << int(c.odeStatic) << int(c.odeAnim));
    // The cases share one engine, so the world and the figures of the previous case go first. A
    // leftover world would spoil the PhysicsWorld check at the end of the loop.
    DestroyPhysics();
    Figures.clear();
    PhysicsOn = 1;  // as a stale setting would leave it
    // The sets, the button and both switches must be set before BuildScene, because PhysicsOn is
    // decided during the build.
    WhitePieceSet = c.white;
    BlackPieceSet = c.black;
    DesignIndex = 0;
    DefaultHost().SetButtonPressed(TButton::AnimMD2, c.animations);
    UseODEStatic = c.odeStatic;
    UseODEAnim = c.odeAnim;
    BuildScene(9);
    EXPECT_EQ(PhysicsOn, c.physics);
    EXPECT_EQ(engine_->PhysicsWorld != nullptr, c.physics == 1);
  }
}

TEST_F(GameSceneTest, BrightnessZeroLeavesTheMinimumsAndBlack) {
  BuildScene(9, false);
  // The lighting also tints the background, so one has to exist before ApplyLighting is called.
  engine_->CreateBackground("white1.jpg", 0, 0, false, 0);
  ASSERT_NE(engine_->Background, nullptr);
  DefaultHost().SetSliderValue(TSlider::Brightness, 0);
  ApplyLighting();
  DWORD ambient = 0;
  engine_->Device->GetRenderState(d3d9::D3DRS_AMBIENT, &ambient);
  EXPECT_EQ(ambient, 0xFF505050u) << "environment 9's minimum 80";
  const TLightSource& record = engine_->LightSources[0];
  EXPECT_EQ(record.Radius, 8.0f);
  const TD3DLight& light = *engine_->Lights[0];
  EXPECT_EQ(light.Light.Diffuse.r, 0.0f);
  EXPECT_EQ(light.Light.Diffuse.a, 1.0f) << "alpha is never scaled";
  EXPECT_EQ(light.Light.Ambient.g, 0.0f);
  EXPECT_EQ(light.Light.Specular.b, 0.0f);
  EXPECT_EQ(light.Light.Type, d3d9::D3DLIGHT_POINT);
  EXPECT_EQ(light.Light.Range, 5000.0f);
  EXPECT_EQ(engine_->Background->Colour & 0xFFFFFFu, 0u);

  // Full brightness: the level itself and the whole radius; half: rounded halves to even.
  DefaultHost().SetSliderValue(TSlider::Brightness, 200);
  ApplyLighting();
  engine_->Device->GetRenderState(d3d9::D3DRS_AMBIENT, &ambient);
  // From slider 0 to 200 the ambient goes from the minimum 80 (0x50) to the level 150 (0x96), and
  // the light's radius from 8 to 13.
  EXPECT_EQ(ambient, 0xFF969696u);
  EXPECT_EQ(engine_->LightSources[0].Radius, 13.0f);
  EXPECT_EQ(engine_->Background->Colour & 0xFFu, 200u);
  EXPECT_EQ(engine_->Lights[0]->Light.Position.x, -1.0f);
}

TEST_F(GameSceneTest, TheControlPanelTogglesAndA2DViewDefersTheResize) {
  BuildScene(9, false);
  TDefaultHost& host = DefaultHost();
  ASSERT_EQ(host.controlPanelWidth, 166);
  ToggleControlPanel();
  EXPECT_EQ(host.controlPanelWidth, 0);
  ToggleControlPanel();
  EXPECT_EQ(host.controlPanelWidth, 166);
  EXPECT_EQ(ResizePending, 0);
  // In the 3D view the toggles above left no resize pending. In 2D the toggle only sets the flag,
  // leaving the resize for later.
  Mode3D = 0;
  ToggleControlPanel();
  EXPECT_EQ(ResizePending, 1);
}

TEST_F(GameSceneTest, TheMirrorNeedsABoard) {
  // The engine is started but no scene is built, so there is no board to mirror.
  Start(false);
  DefaultHost().SetButtonPressed(TButton::MirrorBoard, true);
  EXPECT_FALSE(UpdateBoardMirror()) << "no terrain";
  // A refused mirror also releases its button, so the panel doesn't show a mirror that isn't
  // there.
  EXPECT_FALSE(DefaultHost().IsButtonDown(TButton::MirrorBoard));
  DefaultHost().SetButtonPressed(TButton::MirrorBoard, false);
  EXPECT_TRUE(UpdateBoardMirror()) << "the button up: nothing to make";
  EXPECT_EQ(engine_->Mirror, nullptr);
}

TEST_F(GameSceneTest, WaitingNoTimeStillRendersOnce) {
  BuildScene(9, false);
  // The frame hook is a lambda without captures, which can still reach a static local. The
  // separate reset matters because a static's initialiser runs only once per process, even if the
  // test is repeated.
  static int frames = 0;
  frames = 0;
  engine_->OnFrame = [](TEngine*) { ++frames; };
  chess::WaitRendering(0);
  EXPECT_GE(frames, 1);
  Mode3D = 0;
  frames = 0;
  chess::WaitRendering(0);
  EXPECT_EQ(frames, 0) << "in 2D only messages are handled";
}

// A host whose environment combo cannot be set: the build fails at its first step.
class BrokenHost : public TDefaultHost {
 public:
  // The exception must be caught inside CreateGameObjects, which turns it into a false result. The
  // text thrown here is what the test looks for in the log.
  void SetComboIndex(TCombo, int32_t) override { throw std::runtime_error("the combo box is gone"); }
};

TEST_F(GameSceneTest, AFailedBuildIsReportedWithItsCause) {
  BrokenHost host;
  SetGameHost(&host);
  Start(false);
  EXPECT_FALSE(CreateGameObjects());
  EXPECT_EQ(SceneActive, 0);
  // Calling back() on an empty vector is undefined, so the test ends here if no message came.
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "Error in CreateGameObjects");
  // The message shown to the user names only the function that failed; the cause is written to the
  // engine's log file, which is read back here.
  std::ifstream log(TEngine::LogFileName());
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("the combo box is gone"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvane::game3d::testing
