// The engine object on the null device with empty lists: device creation, the frame's steps,
// timing on a clock of the test's own, input, camera and the lost-device protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"

namespace korvane::engine {
namespace {

using namespace d3d9;

// ---- The test's clock and what the callbacks saw

int64_t gNow = 0;
// Time is counted in nanoseconds and stands still until a test moves it, so every timing
// expectation here is independent of how fast the machine runs.
int64_t TestClock() { return gNow; }
// Rounds instead of truncating: 0.02 s becomes exactly 20000000 ns even if the product comes out a
// hair below it as a double.
void Advance(double seconds) { gNow += int64_t(std::llround(seconds * 1e9)); }

// What the frame hooks record, in the order they ran. The hooks in these tests capture nothing, so
// they reach the list through this accessor; SetUp empties it for the next test.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}
// Texts of the message boxes the engine wanted to show, oldest first, filled by the hook that
// SetUp installs. Tests check front() for the first message and empty() for silence.
std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}
// The rate last passed to OnLowFrameRate, with 0 standing for "not reported yet".
float gLowRate = 0;

// Gives each test a null device with default settings, a stopped clock, cleared input and a home
// folder of its own. The fixture owns engine_ and form_; a test that deletes the engine itself
// must null the pointer or put a new engine in it.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder,
    // which the next line wipes.
    home_ = std::filesystem::path(::testing::TempDir()) /
            ("engine_home_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home_);
    std::filesystem::create_directories(home_);
    // The engine's log goes below this folder, so it has to be set before anything logs. LogText()
    // then sees just the lines of the current test.
    setenv("KORVANE_HOME", home_.c_str(), 1);
    UseBackend(BackendKind::Null);
    ResetNullConfig();
    FailTestsOnDrawViolations();
    gNow = 1000000000;  // a stop-watch reading of 0 means "not stopped"
    SetClockSource(&TestClock);
    // Key and mouse states are globals that outlive the engine, so a key left down by one test
    // would steer the camera in the next.
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    MouseState = TMouseState{};
    Events().clear();
    Boxes().clear();
    gLowRate = 0;
    // Answers each box with mrOk at once, so a failing device start cannot leave the test waiting
    // for someone to press a button.
    vcl::SetMessageHook([](const vcl::TMessageRequest& r) {
      Boxes().push_back(r.Text);
      return int(vcl::mrOk);
    });
  }
  void TearDown() override {
    // The engine goes before the form because the panel it was initialised with belongs to that
    // form. Either pointer may still be null here, which delete accepts.
    delete engine_;
    delete form_;
    SetClockSource(nullptr);
    vcl::SetMessageHook(nullptr);
    ResetNullConfig();
    std::filesystem::remove_all(home_);
  }

  // An engine on a panel of the given client size, or in full screen without one.
  TEngine* Make(int panelWidth = 0, int panelHeight = 0) {
    vcl::TPanel* panel = nullptr;
    // The width alone decides: 0 leaves the panel null, and Init(nullptr) starts the engine in
    // full screen.
    if (panelWidth > 0) {
      form_ = new vcl::TForm(nullptr);
      // The form is 40 larger each way so that the panel fits inside its frame at the exact size
      // asked for.
      form_->SetBounds(0, 0, panelWidth + 40, panelHeight + 40);
      panel = new vcl::TPanel(form_);
      panel->SetParent(form_);
      panel->SetBevelOuter(vcl::bvNone);
      panel->SetBounds(0, 0, panelWidth, panelHeight);
    }
    engine_ = new TEngine;
    // The global is set by hand, as the program would do; the engine's destructor sets it back to
    // null. Loops that call Make() again delete the old engine first and pass no size, because
    // engine_ and form_ are simply overwritten here.
    TheEngine = engine_;
    engine_->Init(panel);
    // Drops the calls made while the device was created, so that later counts cover just what the
    // test does. A test interested in the calls of Init has to build its engine without Make().
    NullLog().Clear();
    return engine_;
  }

  // Reads the whole log as it stands on disk. A log that does not exist yet reads as an empty
  // string.
  std::string LogText() const {
    std::ifstream in(TEngine::LogFileName());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path home_;
  // Deleted in TearDown; the loops over cases replace it, so it refers to the engine of the
  // current case.
  TEngine* engine_ = nullptr;
  vcl::TForm* form_ = nullptr;
};

// ---- Device

TEST_F(EngineTest, DepthFormatDecidesStencilDepthAndPlanes) {
  struct Case {
    std::vector<D3DFORMAT> offered;
    D3DFORMAT chosen;
    int stencil, depth;
    float nearPlane, farPlane;
  };
  // A format with stencil bits wins even over a deeper one: D15S1 is taken although D32 is
  // offered. The planes follow the depth bits: 24 and 32 bits get 0.1 to 150, while 15 and 16 bits
  // get 1 to 100, a smaller far to near ratio that suits their coarser steps.
  const Case cases[] = {
      {{D3DFMT_D24S8, D3DFMT_D16}, D3DFMT_D24S8, 8, 24, 0.1f, 150.0f},
      {{D3DFMT_D24X4S4}, D3DFMT_D24X4S4, 4, 24, 0.1f, 150.0f},
      {{D3DFMT_D15S1, D3DFMT_D32}, D3DFMT_D15S1, 1, 15, 1.0f, 100.0f},
      {{D3DFMT_D32}, D3DFMT_D32, 0, 32, 0.1f, 150.0f},
      {{D3DFMT_D16}, D3DFMT_D16, 0, 16, 1.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.chosen));
    // Starts each case from the default configuration, then offers its formats before the engine
    // is made, since the format is picked during Init.
    ResetNullConfig();
    NullConfig().depthFormats = c.offered;
    delete engine_;
    TEngine* e = Make();
    ASSERT_TRUE(e->Initialized);
    EXPECT_EQ(e->PresentParams.AutoDepthStencilFormat, c.chosen);
    EXPECT_EQ(e->StencilBits, c.stencil);
    EXPECT_EQ(e->DepthBits, c.depth);
    EXPECT_EQ(e->NearPlane, c.nearPlane);
    EXPECT_EQ(e->FarPlane, c.farPlane);
  }
}

// Asking for shadows is not enough: D16 has no stencil bits, so the frame must neither switch the
// stencil test on nor clear a stencil buffer that is not there.
TEST_F(EngineTest, OnlyD16MeansNoStencilShadows) {
  NullConfig().depthFormats = {D3DFMT_D16};
  TEngine* e = Make();
  e->ShadowsOn = true;
  e->Render();
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_STENCILENABLE, TRUE}), 0u);
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL}), 0u);
}

// Three samples are taken when offered, two otherwise, and none if the list is empty. The render
// state is switched on during Init, which is why the engine is built here by hand: Make() would
// have cleared that call from the log.
TEST_F(EngineTest, MultisampleTypeThreeWinsOverTwo) {
  struct Case {
    std::vector<D3DMULTISAMPLE_TYPE> offered;
    D3DMULTISAMPLE_TYPE chosen;
  };
  for (const Case& c : {Case{{}, D3DMULTISAMPLE_NONE}, Case{{D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_2_SAMPLES},
                        Case{{D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES}, D3DMULTISAMPLE_3_SAMPLES}}) {
    ResetNullConfig();
    NullConfig().multisampleTypes = c.offered;
    delete engine_;
    engine_ = new TEngine;
    engine_->Init(nullptr);
    ASSERT_TRUE(engine_->Initialized);
    EXPECT_EQ(engine_->PresentParams.MultiSampleType, c.chosen);
    EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_MULTISAMPLEANTIALIAS, TRUE}),
              c.chosen != D3DMULTISAMPLE_NONE ? 1u : 0u);
  }
}

TEST_F(EngineTest, VertexProcessingIsTriedSoftwareHardwareMixed) {
  struct Case {
    DWORD failing;
    const char* description;
  };
  // The mask names the modes that the null device refuses. With 0 the first try, software,
  // succeeds; refusing software leads to hardware, and refusing both leads to mixed.
  const Case cases[] = {
      {0, "HAL&Software Rasterizer"},
      {D3DCREATE_SOFTWARE_VERTEXPROCESSING, "HAL&Hardware Rasterizer"},
      {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, "HAL&Mixed Rasterizer"},
  };
  for (const Case& c : cases) {
    ResetNullConfig();
    NullConfig().failingVertexProcessing = c.failing;
    delete engine_;
    engine_ = new TEngine;
    engine_->Init(nullptr);
    EXPECT_TRUE(engine_->Initialized);
    EXPECT_EQ(engine_->DeviceDescription, c.description);
  }
  // Falling back to another mode is silent; the user hears about it only when nothing works, as
  // the next test shows.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EngineTest, DeviceFailuresShowTheirMessageAndLeave3DOff) {
  // Static so that the hook can count without a capture. A static keeps its value if the test is
  // run again in the same process, hence the separate assignment below.
  static int inits = 0;
  inits = 0;
  struct Case {
    bool displayModeFails;
    const char* message;
    bool direct3DAvailable;
  };
  // The second case fails both the display mode query and every vertex processing mode. Its first
  // message is about the adapter format, which shows that the mode is asked for before a device is
  // tried, and Direct3D itself still counts as available.
  const Case cases[] = {
      {false, "Can not create device, graphics card is not supported", false},
      {true, "Not able to detect adapter format.", true},
  };
  for (const Case& c : cases) {
    ResetNullConfig();
    NullConfig().failingVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                           D3DCREATE_MIXED_VERTEXPROCESSING;
    NullConfig().displayModeFails = c.displayModeFails;
    Boxes().clear();
    delete engine_;
    engine_ = new TEngine;
    engine_->OnInit = [](TEngine*) { ++inits; };
    // Called directly to see the error code, then again through Init for the state it leaves
    // behind. Either call may show a box, so only the first text is compared.
    EXPECT_EQ(engine_->CreateDevice(), E_FAIL);
    engine_->Init(nullptr);
    EXPECT_FALSE(engine_->Initialized);
    EXPECT_EQ(engine_->Device, nullptr);
    EXPECT_EQ(engine_->Direct3DAvailable, c.direct3DAvailable);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().front(), c.message);
    EXPECT_EQ(engine_->Render(), D3D_OK);  // nothing while not initialised
  }
  EXPECT_EQ(inits, 0);
}

TEST_F(EngineTest, InitMakesTheDefaultTextureAndPlacesTheCamera) {
  static int inits = 0;
  inits = 0;
  // Built without Make() because the eye is checked before Init and OnInit has to be in place when
  // Init runs. The constructor puts the eye at height 7, Init moves it to 1.
  engine_ = new TEngine;
  EXPECT_EQ(engine_->Eye, D3DXVECTOR3(0, 7, 0));
  engine_->OnInit = [](TEngine* e) {
    ++inits;
    EXPECT_TRUE(e->Initialized);
  };
  engine_->Init(nullptr);
  engine_->Init(nullptr);  // once only
  EXPECT_EQ(inits, 1);
  EXPECT_EQ(engine_->Eye, D3DXVECTOR3(0, 1, 0));
  // The angle is in radians: 0.2617994 is pi / 12, or 15 degrees.
  EXPECT_FLOAT_EQ(engine_->FieldOfView, 0.2617994f);
  EXPECT_TRUE(engine_->CullingOn);

  IDirect3DTexture9* t = engine_->DefaultTexture;
  ASSERT_NE(t, nullptr);
  // Two levels are the full chain of a 2 x 2 texture: 2 x 2, then 1 x 1.
  EXPECT_EQ(t->GetLevelCount(), 2u);
  D3DSURFACE_DESC desc{};
  t->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // A row holds two pixels of four bytes, so 8 bytes are compared. Rows are stepped by Pitch,
  // which may be larger than 8. The unused X byte is expected to be 0xFE like the colours.
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(static_cast<const uint8_t*>(locked.pBits)[row * locked.Pitch + i], 0xFE);
  t->UnlockRect(0);
}

TEST_F(EngineTest, DefaultStatesAndShaderVersions) {
  NullConfig().caps.VertexShaderVersion = D3DVS_VERSION(1, 4);
  NullConfig().caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
  TEngine* e = Make();
  // The flag picks the kind of shader, false for vertex and true for pixel. Major and minor become
  // one number, so version 1, 4 reads as 1.4.
  EXPECT_FLOAT_EQ(e->GetShaderVersion(false), 1.4f);
  EXPECT_FLOAT_EQ(e->GetShaderVersion(true), 2.0f);
  e->SetDefaultStates();
  struct State {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  // The values are read back from the device instead of the log, so what counts is the state left
  // at the end, however many calls led to it.
  for (const State& s : {State{D3DRS_ALPHAREF, 8}, State{D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
                         State{D3DRS_AMBIENT, 0xFF505050}, State{D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                         State{D3DRS_STENCILPASS, D3DSTENCILOP_DECR}, State{D3DRS_STENCILREF, 1},
                         State{D3DRS_DITHERENABLE, TRUE}, State{D3DRS_SPECULARENABLE, FALSE}}) {
    DWORD value = 0;
    e->Device->GetRenderState(s.state, &value);
    EXPECT_EQ(value, s.value) << int(s.state);
  }
  // The default states leave antialiasing alone; it is changed through SetMultisampling, which
  // sends exactly one call.
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_MULTISAMPLEANTIALIAS}), 0u);
  e->SetMultisampling(true);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_MULTISAMPLEANTIALIAS, TRUE}), 1u);
}

TEST_F(EngineTest, CleanupAndDestructionLetGoOfEverything) {
  static int cleanups = 0;
  cleanups = 0;
  TEngine* e = Make();
  e->OnCleanup = [](TEngine* engine) {
    ++cleanups;
    // The flag drops before the hook runs, so a hook can already tell that the engine is going
    // down.
    EXPECT_FALSE(engine->Initialized);
  };
  e->Cleanup();
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(e->Device, nullptr);
  EXPECT_EQ(e->DefaultTexture, nullptr);
  EXPECT_EQ(e->Resize(), E_FAIL);  // no device: nothing to reset
  ASSERT_NE(vcl::Application, nullptr);
  // Cleanup leaves the application's message hook in place; it is the destructor that takes it off
  // and clears TheEngine.
  EXPECT_TRUE(bool(vcl::Application->OnMessage));
  delete engine_;
  // Keeps TearDown from deleting the engine a second time.
  engine_ = nullptr;
  EXPECT_EQ(TheEngine, nullptr);
  EXPECT_FALSE(bool(vcl::Application->OnMessage));
  // Still one: the destructor does not run OnCleanup again after an explicit Cleanup.
  EXPECT_EQ(cleanups, 1);
}

TEST_F(EngineTest, StartupChecksReadTheVersionAndTrimTheProgramFolder) {
  struct Case {
    const char* text;
    int version;
  };
  // The version is the second field as a number, "09" giving 9. An empty text or a field without
  // digits gives 0 instead of an error.
  for (const Case& c : {Case{"4.09.00.0904", 9}, Case{"4.08.01.0810", 8}, Case{"", 0}, Case{"4.x", 0}})
    EXPECT_EQ(RuntimeVersionFromString(c.text), c.version) << c.text;
  // The program folder is shared by the whole process, so it is put back at the end for the tests
  // that follow.
  const std::string saved = settings::ProgramDir();
  settings::SetProgramDir(home_.string() + "/");
  EXPECT_TRUE(CheckStartup());
  EXPECT_EQ(settings::ProgramDir(), home_.string());
  EXPECT_TRUE(Boxes().empty());  // the machine keys read as missing: version 0, no message
  settings::SetProgramDir(saved);
}

// ---- The frame

TEST_F(EngineTest, FrameRunsItsStepsInOrder) {
  TEngine* e = Make();
  e->BackgroundColor = 0xFF102030;
  e->OnBeforeRender = [](bool mirror) { Events().push_back(mirror ? "before mirror" : "before"); };
  e->OnFrame = [](TEngine* engine) {
    Events().push_back("frame");
    EXPECT_GT(NullLog().Count("Present"), 0u);  // after present and timing
    EXPECT_GT(engine->FrameTime, 0.0);
  };
  // The clock stood still since Init, so these 0.02 s are exactly the frame time checked at the
  // end.
  Advance(0.02);
  ASSERT_EQ(e->Render(), D3D_OK);
  EXPECT_EQ(Events(), (std::vector<std::string>{"before", "frame"}));

  std::vector<std::string> order;
  // Keeps just the four calls that frame the picture; state changes in between may vary without
  // breaking the test.
  for (const LoggedCall& c : NullLog().Calls()) {
    const std::string m = c.method;
    if (m == "BeginScene" || m == "EndScene" || m == "Present" || m == "Clear") order.push_back(m);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"BeginScene", "Clear", "EndScene", "Present"}));
  const LoggedCall* clear = NullLog().Find("Clear");
  ASSERT_NE(clear, nullptr);
  // The colour and depth are cleared together and the stencil is left out, as this frame draws no
  // shadows.
  EXPECT_EQ(clear->arg(1), D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  EXPECT_EQ(clear->arg(2), 0xFF102030u);
  EXPECT_EQ(NullLog().Count("SetRenderState", {D3DRS_FOGENABLE, FALSE}), 2u);  // the frame, the scene
  EXPECT_NEAR(e->FrameTime, 0.02, 1e-9);
}

TEST_F(EngineTest, CustomRenderSkipsTheSceneButPresentsAndTimes) {
  TEngine* e = Make();
  // The hook replaces the whole scene: the engine opens no BeginScene around it, but still
  // presents, measures the time and calls OnFrame afterwards.
  e->OnCustomRender = [](IDirect3DDevice9* device) {
    Events().push_back("custom");
    EXPECT_EQ(device, TheEngine->Device);
  };
  e->OnFrame = [](TEngine*) { Events().push_back("frame"); };
  Advance(0.05);
  e->Render();
  EXPECT_EQ(Events(), (std::vector<std::string>{"custom", "frame"}));
  EXPECT_EQ(NullLog().Count("BeginScene"), 0u);
  EXPECT_EQ(NullLog().Count("Present"), 1u);
  EXPECT_NEAR(e->FrameTime, 0.05, 1e-9);
}

TEST_F(EngineTest, FailedBeginSceneIsLoggedAndStillPresented) {
  TEngine* e = Make();
  ASSERT_EQ(e->Device->BeginScene(), D3D_OK);  // a scene already open makes the frame's fail
  e->Render();
  // Closes the scene the test opened. The frame itself must not have closed it, having failed to
  // begin its own.
  e->Device->EndScene();
  EXPECT_EQ(NullLog().Count("Clear"), 0u);
  EXPECT_EQ(NullLog().Count("Present"), 1u);
  // An exact comparison: the skipped frame leaves this one line and nothing else in the log.
  EXPECT_EQ(LogText(), "Rendering skipped\n");
}

TEST_F(EngineTest, LostDeviceIsResetByLaterFrames) {
  static int resets = 0, frames = 0;
  resets = frames = 0;
  TEngine* e = Make();
  e->OnDeviceReset = [](TEngine*) { ++resets; };
  e->OnFrame = [](TEngine*) { ++frames; };
  LoseNullDevice(2);
  // Still lost: the reset fails, the frame ends with 0 and without its update.
  EXPECT_EQ(e->Render(), D3D_OK);
  EXPECT_EQ(LastResult, D3DERR_DEVICELOST);
  EXPECT_FALSE(e->DeviceObjectsValid);
  EXPECT_EQ(resets, 0);
  // Lost once more, but now the reset works.
  EXPECT_EQ(e->Render(), D3D_OK);
  EXPECT_EQ(LastResult, D3D_OK);
  EXPECT_TRUE(e->DeviceObjectsValid);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(frames, 0);
  // The third frame is the first to reach OnFrame. The one that recovered the device counted as a
  // reset and ended early, so hooks cannot rely on one OnFrame per Render.
  e->Render();
  EXPECT_EQ(frames, 1);
}

TEST_F(EngineTest, DeviceNotResetIsResetToThePanelAtOnce) {
  static int resets = 0, frames = 0;
  resets = frames = 0;
  TEngine* e = Make(120, 90);
  e->OnDeviceReset = [](TEngine*) { ++resets; };
  e->OnFrame = [](TEngine*) { ++frames; };
  // With 0 the device is no longer lost but still wants a reset, so one Render both notices and
  // repairs it, after a single TestCooperativeLevel. The first two arguments of Reset are the back
  // buffer's width and height, taken from the panel.
  LoseNullDevice(0);
  EXPECT_EQ(e->Render(), D3D_OK);
  EXPECT_EQ(NullLog().Count("TestCooperativeLevel"), 1u);
  const LoggedCall* reset = NullLog().FindLast("Reset");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->result, D3D_OK);
  EXPECT_EQ(reset->arg(0), 120u);
  EXPECT_EQ(reset->arg(1), 90u);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(frames, 0);
}

TEST_F(EngineTest, ShadowVolumeStatesWithAndWithoutTwoSidedStencil) {
  // With two-sided stencil one pass does it all: culling is off, one face direction counts up and
  // the other down. Without it there are two passes, one incrementing and one decrementing, each
  // with its own culling.
  for (bool twoSided : {true, false}) {
    SCOPED_TRACE(twoSided);
    ResetNullConfig();
    if (!twoSided) NullConfig().caps.StencilCaps &= ~D3DSTENCILCAPS_TWOSIDED;
    delete engine_;
    TEngine* e = Make();
    // Sets a known cull mode before the log is cleared, so the last cull call found below must
    // come from the function putting this mode back.
    e->Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    NullLog().Clear();
    EXPECT_TRUE(e->ShadowVolumesToStencil());
    const CallLog& log = NullLog();
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_STENCILENABLE, TRUE}), 1u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_STENCILPASS, D3DSTENCILOP_INCR}), 1u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_SRCBLEND, D3DBLEND_ZERO}), 1u);
    // Source times zero plus destination times one leaves the colours as they are: the volumes
    // mark the stencil without showing in the picture.
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_DESTBLEND, D3DBLEND_ONE}), 1u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_TWOSIDEDSTENCILMODE, TRUE}), twoSided ? 1u : 0u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR}), twoSided ? 1u : 0u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_CULLMODE, D3DCULL_NONE}), twoSided ? 1u : 0u);
    EXPECT_EQ(log.Count("SetRenderState", {D3DRS_STENCILPASS, D3DSTENCILOP_DECR}), twoSided ? 0u : 1u);
    // The list gives just the leading arguments, so this finds the last cull call whatever its
    // value; arg(1) is then the mode that was set.
    const LoggedCall* lastCull = log.FindLast("SetRenderState", {D3DRS_CULLMODE});
    ASSERT_NE(lastCull, nullptr);
    EXPECT_EQ(lastCull->arg(1), DWORD(D3DCULL_CW));  // restored
  }
}

TEST_F(EngineTest, ShadowedFrameClearsStencilAndRestoresItsStates) {
  TEngine* e = Make();
  e->ShadowsOn = true;
  e->Render();
  // The sky draws no depth: the frame's one clear takes the stencil along.
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL}), 1u);
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL}), 0u);
  // A hook may draw before the scene: depth and stencil are cleared again after it.
  e->OnBeforeRender = [](bool) {};
  NullLog().Clear();
  e->Render();
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}), 1u);
  EXPECT_EQ(NullLog().Count("Clear", {0, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL}), 1u);
  e->OnBeforeRender = nullptr;
  // Each variable starts with the opposite of what is expected, so a query that wrote nothing
  // could not pass by accident.
  DWORD stencil = TRUE, zwrite = FALSE, lighting = FALSE;
  e->Device->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  e->Device->GetRenderState(D3DRS_ZWRITEENABLE, &zwrite);
  e->Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(stencil, DWORD(FALSE));
  EXPECT_EQ(zwrite, DWORD(TRUE));
  EXPECT_EQ(lighting, DWORD(TRUE));
}

// The frame tells OnFramePass the end of each part it had, in the frame's order.
TEST_F(EngineTest, FramePassesAreReportedInTheirOrder) {
  TEngine* e = Make();
  // Static for the hook's sake, and cleared before each Render because all cases share it.
  static std::vector<int> passes;
  e->OnFramePass = [](TFramePass pass) { passes.push_back(int(pass)); };
  using P = TFramePass;
  const auto order = [](std::initializer_list<P> list) {
    std::vector<int> v;
    for (P p : list) v.push_back(int(p));
    return v;
  };
  struct Case {
    const char* name;
    bool shadows, custom;
    // Transparent is reported separately only in the shadowed frame. A custom render reports
    // Present alone, even with shadows switched on, since none of the scene's parts run.
    std::vector<int> expected;
  } cases[] = {
      {"plain", false, false, order({P::Clear, P::Sky, P::Opaque, P::Overlays, P::Present})},
      {"shadowed", true, false,
       order({P::Clear, P::Sky, P::Opaque, P::ShadowVolumes, P::ShadowQuad, P::Transparent,
              P::Overlays, P::Present})},
      {"custom render", true, true, order({P::Present})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e->ShadowsOn = c.shadows;
    // Both branches of the choice need one type, which the typed null provides; it also removes
    // the hook left by an earlier case.
    e->OnCustomRender = c.custom ? [](IDirect3DDevice9*) {} : TCustomRenderEvent(nullptr);
    passes.clear();
    ASSERT_EQ(e->Render(), D3D_OK);
    EXPECT_EQ(passes, c.expected);
  }
}

// ---- Timing

TEST_F(EngineTest, AverageFrameTimeJumpsOnASuddenSpeedUp) {
  TEngine* e = Make();
  struct Case {
    double first, then, average;
  };
  // Three frames at `first`, one at `then`: a faster frame than the average by more than its
  // own length takes over at once; a slower one is averaged in.
  for (const Case& c : {Case{0.1, 0.01, 0.01}, Case{0.01, 0.1, 0.0325}}) {
    e->FrameTimeSum = 0;
    e->FrameTimeCount = 0;
    e->UpdateTiming();  // resets the elapsed time
    // The call above added a sample of its own, so sum and count are emptied once more and the
    // average covers just the four frames below.
    e->FrameTimeSum = 0;
    e->FrameTimeCount = 0;
    for (int i = 0; i < 3; ++i) {
      Advance(c.first);
      e->UpdateTiming();
    }
    Advance(c.then);
    e->UpdateTiming();
    // At 0.1 the step to 0.01 is a drop of 0.09, more than the new frame's own 0.01, so the
    // average jumps there instead of to 0.0775. The other way round it is plain averaging: (3 x
    // 0.01 + 0.1) / 4 = 0.0325.
    EXPECT_NEAR(e->AvgFrameTime, c.average, 1e-9) << c.first << " then " << c.then;
  }
}

TEST_F(EngineTest, LowFrameRateIsReportedOnThe22ndSlowSample) {
  TEngine* e = Make();
  e->OnLowFrameRate = [](float fps) { gLowRate = fps; };
  // About 0.204 s a frame, so the fifth frame is the first to pass one second (1.02 s) and the
  // figure comes out as 5 / 1.02 = 4.9.
  const double frame = 1.0 / 4.9;
  auto sample = [&] {
    // Frames until the FPS figure is taken again (more than a second later).
    const double stamp = e->LastFPSUpdate;
    // The limit of 10 ends the loop should the figure stop being updated, so a broken timer fails
    // the test instead of hanging it.
    for (int i = 0; i < 10 && e->LastFPSUpdate == stamp; ++i) {
      Advance(frame);
      e->UpdateTiming();
    }
  };
  e->UpdateTiming();  // the first call only stamps
  for (int i = 0; i < 21; ++i) sample();
  EXPECT_EQ(gLowRate, 0.0f);
  EXPECT_NEAR(e->FPS, 4.9f, 1e-3f);
  sample();
  EXPECT_NEAR(gLowRate, 4.9f, 1e-3f);
  // The report empties the counter, so the next one needs another full run of slow samples; the 21
  // below stay silent.
  EXPECT_EQ(e->LowFrameRateCount, 0);
  gLowRate = 0;
  for (int i = 0; i < 21; ++i) sample();
  EXPECT_EQ(gLowRate, 0.0f);  // counting starts again
}

TEST_F(EngineTest, StoppedWatchGivesNoElapsedTimeUntilStarted) {
  TEngine* e = Make();
  // Command 7 gives the time since it was last asked; this first call sets the starting point.
  // Command 3 then stops the watch.
  e->Timer(7);
  Advance(1.0);
  e->Timer(3);
  Advance(2.0);
  // Zero although a second had passed before the stop: a stopped watch reports no elapsed time at
  // all.
  EXPECT_EQ(e->Timer(7), 0.0);
  EXPECT_EQ(e->Timer(7), 0.0);
  const double before = e->Timer(5);
  Advance(0.5);
  EXPECT_NEAR(e->Timer(5) - before, 0.5, 1e-9);  // absolute time keeps running
  e->Timer(4);                                   // advance the stopped watch by 0.1 s
  // Command 6 reads the watch itself: stopped after 1.0 s and pushed on by 0.1 s gives 1.1,
  // untouched by the 2.5 s the clock has moved since the stop.
  EXPECT_NEAR(e->Timer(6), 1.1, 1e-9);
  e->Timer(2);
  Advance(0.25);
  // After the restart with command 2 just the new 0.25 s count; the time spent stopped must not
  // turn up as one huge frame.
  EXPECT_NEAR(e->Timer(7), 0.25, 1e-9);
  EXPECT_EQ(e->Timer(8), 0.0);
}

TEST_F(EngineTest, PhysicsStepFollowsTheFrameTimeWithinItsBounds) {
  TEngine* e = Make();
  static int world = 0;
  // Any non-null pointer will do to make the engine work out a step; there is no real physics
  // world behind this one.
  e->PhysicsWorld = reinterpret_cast<dxWorld*>(&world);
  // The step is held between 0.00001 and 0.2: a frame of 0.5 s is cut to 0.2, one of 0 is raised
  // to the lower bound, and 0.05 passes unchanged.
  for (const auto& [frame, step] : {std::pair{0.5, 0.2}, std::pair{0.0, 0.00001}, std::pair{0.05, 0.05}}) {
    e->FrameTime = frame;
    e->UpdateFrame();
    EXPECT_NEAR(PhysicsStepSize, step, 1e-7) << frame;
  }
  // Must be null again before the engine is deleted, as the int behind it is not a world that
  // could be cleaned up.
  e->PhysicsWorld = nullptr;
}

// ---- Input

// The orbit camera a few units south of the origin, looking at it.
void Orbit(TEngine* e) {
  const D3DXVECTOR3 target(0, 0, 0);
  e->SetCameraMode(1, &target, -1, KindNone);
  e->SetCameraEye(D3DXVECTOR3(0, 3, -5));
  e->CameraOrbitCommand(0);
  e->AvgFrameTime = 0.05;
  // Comes last because the calls above may record a command themselves. A 0 found after
  // UpdateFrame then means that the input gave no command.
  e->LastOrbitCommand = 0;
}

TEST_F(EngineTest, KeysBecomeOrbitCommands) {
  struct Case {
    std::vector<int> keys;
    int command;
    std::vector<int> cleared;  // entries the rules switched off
  };
  const Case cases[] = {
      {{0, 1}, 1, {1}},  // Up wins over Down, and clears it
      {{1}, 2, {}},
      {{2, 3}, 3, {3}},
      {{3}, 4, {}},
      {{4, 5}, 5, {5}},  // 'A' over 'Y'
      {{5}, 6, {}},
      {{6, 7}, 5, {7}},  // Page Up over Page Down
      {{7}, 6, {}},
  };
  TEngine* e = Make();
  for (const Case& c : cases) {
    Orbit(e);
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    for (int k : c.keys) KeyStates[k] = 1;
    e->UpdateFrame();
    EXPECT_EQ(e->LastOrbitCommand, c.command) << c.keys[0];
    for (int k : c.cleared) EXPECT_EQ(KeyStates[k], 0) << c.keys[0];
    // In orbit mode the keys end up as orbit commands and must not move the free camera as well.
    EXPECT_EQ(e->MoveCommand, 0);
  }
}

TEST_F(EngineTest, KeysTurnTheFreeCamera) {
  struct Case {
    int key;
    float pitchSign, yawSign;
  };
  // Entries 2 and 3 turn left and right about y, entries 6 and 7 tilt about x; each key touches
  // one angle, and the eye stays where it is.
  const Case cases[] = {{2, 0, -1}, {3, 0, 1}, {6, -1, 0}, {7, 1, 0}};
  TEngine* e = Make();
  for (const Case& c : cases) {
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    KeyStates[c.key] = 1;
    // Starts from zero angles, so the rotation found afterwards is the step itself.
    e->SetCameraEyeRotation(D3DXVECTOR3(0, 5, 0), D3DXVECTOR3(0, 0, 0));
    e->AvgFrameTime = 0.1;
    e->UpdateFrame();
    EXPECT_EQ(e->Eye, D3DXVECTOR3(0, 5, 0)) << c.key;
    // The speed is first reduced by the deceleration over the frame, then scaled by the frame time
    // and a further 0.1. The frame time is 0.1 as well, which is why that number appears three
    // times.
    const float step = (e->CameraSpeed - e->Deceleration * 0.1f) * 0.1f * 0.1f;
    EXPECT_NEAR(e->CameraRotation.x, c.pitchSign * step, 1e-6f) << c.key;
    EXPECT_NEAR(e->CameraRotation.y, c.yawSign * step, 1e-6f) << c.key;
  }
}

TEST_F(EngineTest, MouseLookWheelAndButtons) {
  struct Case {
    int dx, dy;
    bool left;
    int command;
  };
  // The larger movement decides: (-5, 1) is sideways and gives 3. Equal amounts give nothing, and
  // neither does a single pixel. With the left button down as well, vertical movement gives 5 and
  // 6 instead of 1 and 2.
  const Case cases[] = {
      {5, 5, false, 0}, {-5, 1, false, 3}, {5, 0, false, 4}, {0, -5, false, 1},
      {0, 5, false, 2}, {1, -5, true, 5},  {0, 5, true, 6},  {1, 0, false, 0},
  };
  TEngine* e = Make();
  for (const Case& c : cases) {
    Orbit(e);
    MouseState = TMouseState{};
    MouseState.Right = true;
    MouseState.Left = c.left;
    MouseState.PrevX = 100;
    MouseState.PrevY = 100;
    MouseState.X = 100 + c.dx;
    MouseState.Y = 100 + c.dy;
    e->UpdateFrame();
    EXPECT_EQ(e->LastOrbitCommand, c.command) << c.dx << "," << c.dy;
    // The movement is used up by the frame; otherwise a mouse at rest would go on turning the
    // camera.
    EXPECT_EQ(MouseState.PrevX, MouseState.X);
  }
  MouseState = TMouseState{};

  // The wheel: forward nearer, backward farther, then forgotten.
  for (const auto& [delta, command] : {std::pair{120, 1}, std::pair{-120, 2}}) {
    Orbit(e);
    vcl::TMsg msg;
    msg.message = vcl::WM_MOUSEWHEEL;
    // The wheel's travel sits in the high word, where -120 is stored as an unsigned 16-bit value.
    // The sign check below fails if it is not read back as signed.
    msg.wParam = vcl::MAKEWPARAM(0, delta);
    // Starts as true to show that AppMessage itself sets it to false.
    bool handled = true;
    e->AppMessage(msg, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(MouseState.Wheel > 0, delta > 0);
    e->UpdateFrame();
    EXPECT_EQ(e->LastOrbitCommand, command);
    EXPECT_EQ(MouseState.Wheel, 0);
  }

  static int downs = 0, ups = 0;
  downs = ups = 0;
  e->OnMouseDown = [](TEngine*) { ++downs; };
  e->OnMouseUp = [](TEngine*) { ++ups; };
  bool handled = false;
  for (UINT m : {vcl::WM_LBUTTONDOWN, vcl::WM_RBUTTONDOWN, vcl::WM_MBUTTONDOWN}) {
    vcl::TMsg msg;
    msg.message = m;
    e->AppMessage(msg, handled);
  }
  EXPECT_TRUE(MouseState.Left && MouseState.Right && MouseState.Middle);
  vcl::TMsg up;
  up.message = vcl::WM_RBUTTONUP;
  e->AppMessage(up, handled);
  EXPECT_FALSE(MouseState.Right);
  EXPECT_EQ(downs, 3);
  EXPECT_EQ(ups, 1);
}

TEST_F(EngineTest, KeyMessagesSetAndClearTheirEntries) {
  TEngine* e = Make();
  bool handled = false;
  auto send = [&](UINT message, vcl::WPARAM key) {
    vcl::TMsg msg;
    msg.message = message;
    msg.wParam = key;
    e->AppMessage(msg, handled);
  };
  // VK_NEXT is the Page Down key, entry 7 of the key states.
  send(vcl::WM_KEYDOWN, vcl::VK_NEXT);
  send(vcl::WM_KEYDOWN, 'Y');
  EXPECT_EQ(KeyStates[7], 1);
  EXPECT_EQ(KeyStates[5], 1);
  send(vcl::WM_KEYUP, 'Y');
  EXPECT_EQ(KeyStates[5], 0);
  send(vcl::WM_KEYDOWN, 0);  // the five unmapped entries all match key 0
  for (int i = 8; i < KeyCount; ++i) EXPECT_EQ(KeyStates[i], 1) << i;
  // Messages pass the game's hook last, which may mark them handled.
  e->OnMessage = [](vcl::TMsg& msg, bool& h) { h = msg.message == vcl::WM_KEYUP; };
  send(vcl::WM_KEYUP, vcl::VK_NEXT);
  EXPECT_TRUE(handled);
  // The engine cleared the entry before the hook marked the message as handled, so a hook cannot
  // keep a key release from the key states.
  EXPECT_EQ(KeyStates[7], 0);
}

TEST_F(EngineTest, PointerWrapsAtThePanelEdgesWhileTheRightButtonIsDown) {
  TEngine* e = Make(200, 100);
  ASSERT_TRUE(e->Initialized);
  struct Case {
    int x, y;
    bool right;
    int wx, wy;
    bool wrapped;
  };
  // On a 200 x 100 panel x = 5 jumps to 197, three short of the right edge, and 198 jumps to 10;
  // likewise y = 1 goes to 90 and 91 to 3. The last two cases stay put: one is far from the edges,
  // the other has no button down.
  const Case cases[] = {
      {5, 50, true, 197, 50, true},  {198, 50, true, 10, 50, true}, {100, 1, true, 100, 90, true},
      {100, 91, true, 100, 3, true}, {100, 50, true, 100, 50, false}, {5, 50, false, 5, 50, false},
  };
  for (const Case& c : cases) {
    MouseState = TMouseState{};
    // The position before the move. Without a wrap it becomes PrevX, so 60 is expected there.
    MouseState.X = 60;
    MouseState.Y = 40;
    vcl::TMsg msg;
    msg.hwnd = e->DeviceWindow;
    msg.message = vcl::WM_MOUSEMOVE;
    msg.wParam = c.right ? vcl::MK_RBUTTON : 0;
    msg.lParam = vcl::MAKELPARAM(c.x, c.y);
    bool handled = false;
    e->AppMessage(msg, handled);
    EXPECT_EQ(MouseState.X, c.wx) << c.x << "," << c.y;
    EXPECT_EQ(MouseState.Y, c.wy) << c.x << "," << c.y;
    // A wrap moves the previous position along; otherwise the jump from one edge to the other
    // would count as a wide swing of the mouse and spin the camera.
    EXPECT_EQ(MouseState.PrevX, c.wrapped ? c.wx : 60) << c.x << "," << c.y;
  }
  MouseState = TMouseState{};
}

TEST_F(EngineTest, FullScreenWrapsAtTheScreenEdges) {
  TEngine* e = Make();
  ASSERT_FALSE(e->Windowed);
  ASSERT_NE(vcl::Screen, nullptr);
  const int width = vcl::Screen->Width(), height = vcl::Screen->Height();
  ASSERT_GT(width, 20);
  vcl::TMsg msg;
  msg.message = vcl::WM_MOUSEMOVE;
  msg.wParam = vcl::MK_RBUTTON;
  // The last column of the screen, which wraps to 10 just as the right edge of a panel does.
  msg.lParam = vcl::MAKELPARAM(width - 1, height / 2);
  bool handled = false;
  e->AppMessage(msg, handled);
  EXPECT_EQ(MouseState.X, 10);
  EXPECT_EQ(MouseState.Y, height / 2);
  D3DVIEWPORT9 viewport{};
  e->GetViewport(viewport);
  EXPECT_EQ(int(viewport.Width), width);
  MouseState = TMouseState{};
}

TEST_F(EngineTest, MouseMovesReportTheirRayWhenAsked) {
  TEngine* e = Make(200, 100);
  static D3DXVECTOR3 nearSeen, farSeen;
  e->OnMouse3DMove = [](const D3DXVECTOR3& n, const D3DXVECTOR3& f) { nearSeen = n, farSeen = f; };
  vcl::TMsg msg;
  msg.message = vcl::WM_MOUSEMOVE;
  msg.lParam = vcl::MAKELPARAM(100, 50);
  bool handled = false;
  e->AppMessage(msg, handled);
  D3DXVECTOR3 n, f;
  // The message has already updated MouseState, so the same ray is computed again here and must
  // match exactly.
  e->MouseToRay(MouseState, n, f);
  EXPECT_EQ(nearSeen, n);
  EXPECT_EQ(farSeen, f);
  MouseState = TMouseState{};
}

// ---- Camera

TEST_F(EngineTest, UnrotatedCameraLooksAlongZWithXToTheRight) {
  TEngine* e = Make();
  e->SetCameraEyeRotation(D3DXVECTOR3(1, 2, 3), D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(e->LookAxis, D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(e->RightAxis, D3DXVECTOR3(1, 0, 0));
  EXPECT_EQ(e->UpAxis, D3DXVECTOR3(0, 1, 0));
  // A point ahead and to the right lands at +x, +z in view space.
  D3DXVECTOR4 p;
  // Relative to the eye at (1, 2, 3) this point is (1, 0, 5), and with no rotation those are its
  // view coordinates.
  const D3DXVECTOR3 world(2, 2, 8);
  D3DXMATRIX view(e->View);
  D3DXVec3Transform(&p, &world, &view);
  EXPECT_NEAR(p.x, 1, 1e-6f);
  EXPECT_NEAR(p.y, 0, 1e-6f);
  EXPECT_NEAR(p.z, 5, 1e-6f);
  // The device has the same view, and the frustum follows it.
  D3DMATRIX device{};
  e->Device->GetTransform(D3DTS_VIEW, &device);
  EXPECT_EQ(std::memcmp(&device, &e->View, sizeof device), 0);
  // Ten units ahead of the eye is visible and ten behind is not, until culling is switched off and
  // everything counts as visible.
  EXPECT_TRUE(e->PointVisible(D3DXVECTOR3(1, 2, 13)));
  EXPECT_FALSE(e->PointVisible(D3DXVECTOR3(1, 2, -7)));
  e->CullingOn = false;
  EXPECT_TRUE(e->PointVisible(D3DXVECTOR3(1, 2, -7)));
}

TEST_F(EngineTest, OrbitStepsNearerFartherUpAndDown) {
  TEngine* e = Make();
  const D3DXVECTOR3 target(0, 0, 0);
  WorldBounds = MakeBox(-20, 20, 0, 10, -20, 20);
  e->SetCameraMode(1, &target, -1, KindNone);
  // With the speed of 10 below, each step is 10 x 0.05 = 0.5 units, the figure behind the
  // distances and heights expected further down.
  e->AvgFrameTime = 0.05;
  e->CurrentSpeed = 10;

  // Within 0.8 horizontally nearer does nothing; farther always moves.
  e->SetCameraEye(D3DXVECTOR3(0, 2, -0.8f));
  e->CameraOrbitCommand(0);  // aimed at the target
  // A step that has no effect still returns true and is recorded; false is kept for a camera that
  // is not in orbit mode.
  EXPECT_TRUE(e->CameraOrbitCommand(1));
  EXPECT_EQ(e->Eye, D3DXVECTOR3(0, 2, -0.8f));
  EXPECT_EQ(e->LastOrbitCommand, 1);
  EXPECT_TRUE(e->CameraOrbitCommand(2));
  EXPECT_LT(e->Eye.z, -0.8f);
  const float distance = VecLength(e->Eye);
  EXPECT_NEAR(distance, std::sqrt(4 + 0.64f) + 0.5f, 1e-4f);  // speed × frame time farther
  const auto aim = VecNormalize(VecSub(target, e->Eye));
  EXPECT_NEAR(VecDot(aim, e->LookAxis), 1.0f, 1e-5f);  // still looking at the target

  // Up within the box works; a step that would leave it is refused.
  e->SetCameraEye(D3DXVECTOR3(0, 9.3f, -5));
  e->CameraOrbitCommand(5);
  // From 9.3 one step reaches 9.8. The next would end at 10.3, above the box's top of 10, and is
  // dropped whole instead of being cut to 10. Downwards, 0.2 - 0.5 would fall below the floor at
  // 0.
  EXPECT_NEAR(e->Eye.y, 9.8f, 1e-5f);
  e->CameraOrbitCommand(5);
  EXPECT_NEAR(e->Eye.y, 9.8f, 1e-5f);
  e->SetCameraEye(D3DXVECTOR3(0, 0.2f, -5));
  e->CameraOrbitCommand(6);
  EXPECT_NEAR(e->Eye.y, 0.2f, 1e-5f);

  // Around: the distance stays, the eye stays in the box.
  e->SetCameraEye(D3DXVECTOR3(0, 3, -5));
  e->CameraOrbitCommand(3);
  EXPECT_NEAR(std::hypot(e->Eye.x, e->Eye.z), 5.0f, 1e-4f);
  EXPECT_GT(e->CameraRotation.y, 0.0f);
  // A free camera refuses orbit steps.
  e->CameraMode = 0;
  EXPECT_FALSE(e->CameraOrbitCommand(1));
  // The bounds are global and SetUp does not reset them, so a test that narrows them has to widen
  // them again for the next one.
  WorldBounds = MakeBox(-10000, 10000, -100, 10000, -10000, 10000);
}

TEST_F(EngineTest, OrbitAroundPullsAnEyeOutsideTheBoxTowardsTheTarget) {
  TEngine* e = Make();
  const D3DXVECTOR3 target(0, 0, 0);
  WorldBounds = MakeBox(-4, 4, -1, 10, -20, 20);
  e->SetCameraMode(1, &target, -1, KindNone);
  e->SetCameraEye(D3DXVECTOR3(0, 2, -10));
  e->AvgFrameTime = 0.5;
  // On a circle of radius 10 this takes the eye to x = -10 x sin(0.5), past the box's face at -4.
  e->CurrentSpeed = 10;  // half a radian around: the eye would stand at x = -4.8
  e->CameraOrbitCommand(3);
  EXPECT_TRUE(e->InWorldBounds(e->Eye));
  EXPECT_GE(e->Eye.x, -4.0f);
}

TEST_F(EngineTest, ConstrainEyeAndWorldBounds) {
  TEngine* e = Make();
  WorldBounds = MakeBox(-5, 5, 0, 10, -5, 5);
  struct Case {
    D3DXVECTOR3 p, expected;
    bool changed, inBounds;
  };
  // Each axis is limited on its own, so (9, -3, -7) ends at (5, 0, -5). A point on a face keeps
  // its place but is still reported as changed, while InWorldBounds counts it as inside.
  const Case cases[] = {
      {{0, 1, 0}, {0, 1, 0}, false, true},
      {{5, 1, 0}, {5, 1, 0}, true, true},  // on a face: not moved, but not strictly inside
      {{9, -3, -7}, {5, 0, -5}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e->InWorldBounds(c.p), c.inBounds);
    // ConstrainEye works on its argument in place, so it gets a copy and the case stays intact.
    D3DXVECTOR3 p = c.p;
    EXPECT_EQ(e->ConstrainEye(p), c.changed);
    EXPECT_EQ(p, c.expected);
  }
  // With no terrain loaded the ground lies at 0 and the search answers -1, so callers need no
  // separate check for an empty world.
  EXPECT_EQ(e->GetGroundHeight(0x200000, 0, 1, 1, 0), 0.0f);
  EXPECT_EQ(e->FindTerrainAt(1, 1), -1);
  WorldBounds = MakeBox(-10000, 10000, -100, 10000, -10000, 10000);
}

TEST_F(EngineTest, CameraModeOrbitPutsTheEyeAboveAndBehindTheTarget) {
  TEngine* e = Make();
  e->SetCameraRotation(D3DXVECTOR3(0.1f, 0.2f, 0));
  const D3DXVECTOR3 p(3, 1, 4);
  e->SetCameraMode(1, &p, -1, KindNone);
  // The eye goes one unit up and one along z from the target, whatever the rotation. The mode
  // change keeps the old angles; the camera turns to the target with the next orbit command, here
  // command 0.
  EXPECT_EQ(e->Eye, D3DXVECTOR3(3, 2, 5));
  EXPECT_EQ(e->CameraRotation, D3DXVECTOR3(0.1f, 0.2f, 0));
  EXPECT_EQ(e->FollowIndex, -1);
  EXPECT_EQ(e->FollowKind, KindNone);
  e->CameraOrbitCommand(0);
  const auto aim = VecNormalize(VecSub(p, e->Eye));
  EXPECT_NEAR(VecDot(aim, e->LookAxis), 1.0f, 1e-5f);
}

TEST_F(EngineTest, MouseRayRunsFromTheNearToTheFarPlane) {
  TEngine* e = Make(200, 100);
  e->SetProjection(0.1f, 150.0f, 0.2617994f);
  e->SetCameraEyeRotation(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
  TMouseState centre;
  // The middle of the panel, so the ray runs straight along z and x and y stay close to 0.
  centre.X = 100;
  centre.Y = 50;
  D3DXVECTOR3 n, f;
  e->MouseToRay(centre, n, f);
  EXPECT_NEAR(n.z, 0.1f, 0.02f);
  EXPECT_NEAR(f.z, 150.0f, 0.05f);
  EXPECT_NEAR(n.x, 0.0f, 1e-3f);
  // The tolerance is wider than at the near plane because the same small angle grows 1500 times
  // between 0.1 and 150.
  EXPECT_NEAR(f.y, 0.0f, 1.0f);
  // A near plane of 1 leaves no depth range: the far point still lies on the far plane.
  e->SetProjection(1.0f, 100.0f, 0.2617994f);
  e->MouseToRay(centre, n, f);
  EXPECT_NEAR(n.z, 1.0f, 1e-3f);
  EXPECT_NEAR(f.z, 100.0f, 0.05f);
  EXPECT_TRUE(std::isfinite(f.x));
}

// ---- Lost device and resize

TEST_F(EngineTest, ResizeResetsToThePanelsNewSize) {
  static int resets = 0;
  resets = 0;
  TEngine* e = Make(200, 100);
  e->OnDeviceReset = [](TEngine*) { ++resets; };
  // Changing the panel does not matter to the test until WM_SIZE arrives; the engine then takes
  // the new size from the panel, as the message carries none.
  e->Panel->SetBounds(0, 0, 300, 150);
  vcl::TMsg msg;
  msg.message = vcl::WM_SIZE;
  bool handled = false;
  e->AppMessage(msg, handled);
  const LoggedCall* reset = NullLog().FindLast("Reset");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->arg(0), 300u);
  EXPECT_EQ(reset->arg(1), 150u);
  EXPECT_EQ(e->PresentParams.BackBufferWidth, 300u);
  EXPECT_TRUE(e->DeviceObjectsValid);
  EXPECT_EQ(resets, 1);
  // The view and projection come back on the reset device.
  D3DMATRIX projection{};
  // A reset puts the device's transforms back to their defaults, so the engine has to send its own
  // again or the next frame would be drawn with the wrong projection.
  e->Device->GetTransform(D3DTS_PROJECTION, &projection);
  EXPECT_EQ(std::memcmp(&projection, &e->Projection, sizeof projection), 0);
}

TEST_F(EngineTest, FailedResetLeavesObjectsInvalidUntilALaterOneWorks) {
  static int resets = 0;
  resets = 0;
  TEngine* e = Make(200, 100);
  e->OnDeviceReset = [](TEngine*) { ++resets; };
  // A default-pool texture the program still holds blocks the reset.
  IDirect3DTexture9* held = nullptr;
  ASSERT_EQ(e->Device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &held, nullptr), D3D_OK);
  // The engine has let go of its own objects by now, so they stay invalid after the failure, and
  // OnDeviceReset must not run until a reset succeeds.
  EXPECT_EQ(e->Resize(), D3DERR_INVALIDCALL);
  EXPECT_FALSE(e->DeviceObjectsValid);
  EXPECT_EQ(e->ResetDevice(), D3DERR_INVALIDCALL);
  EXPECT_FALSE(e->DeviceObjectsValid);
  EXPECT_EQ(resets, 0);
  held->Release();
  EXPECT_EQ(e->Resize(), D3D_OK);
  EXPECT_TRUE(e->DeviceObjectsValid);
  EXPECT_EQ(resets, 1);
  // New parameters: their size, format and window replace the current ones in full screen.
  D3DPRESENT_PARAMETERS full = e->PresentParams;
  full.Windowed = FALSE;
  full.BackBufferWidth = 640;
  full.BackBufferHeight = 480;
  EXPECT_EQ(e->Resize(&full), D3D_OK);
  EXPECT_FALSE(e->Windowed);
  EXPECT_EQ(e->PresentParams.BackBufferWidth, 640u);
  EXPECT_EQ(resets, 2);
}

// ---- Engine log

TEST_F(EngineTest, LogAppendsLinesAndLosesThemWhenItCannotWrite) {
  TEngine* e = Make();
  e->Log("first");
  e->LogError("second");
  const std::string text = LogText();
  // Searching backwards from position 0 can match at the very start alone, so this checks that the
  // plain line comes first and without a prefix. LogError puts something ending in ": " before its
  // text.
  EXPECT_EQ(text.rfind("first\n", 0), 0u);
  EXPECT_NE(text.find(": second\n"), std::string::npos);
  // A log that cannot be opened loses the line; the frame goes on.
  std::filesystem::remove(TEngine::LogFileName());
  // A folder under the log's own name makes opening it for writing fail, whatever rights the test
  // runs with.
  std::filesystem::create_directory(TEngine::LogFileName());
  e->Log("lost");
  EXPECT_EQ(e->Render(), D3D_OK);
  std::filesystem::remove(TEngine::LogFileName());
}

}  // namespace
}  // namespace korvane::engine
