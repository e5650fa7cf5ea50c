// The older build's engine on the null device: construction and initialisation, device creation
// (depth format, multisampling, vertex processing, the messages), the default states in order,
// and reset and resize.
#include <cmath>
#include <fstream>
#include <tuple>

#include "platform/settings/paths.h"

#include "tests/d3d8/engine_fixture.h"

namespace korvane::d3d8 {
namespace {

using DeviceTest = OlderEngineTest;

// Takes the engine through its life on the null device: construction, Init on a panel, device
// creation under restricted capabilities, the default states, and reset and resize. A test shapes
// the null device through its settings before the engine exists, then judges the engine by its
// fields, by the recorded calls and by the message boxes the fixture collected in boxes_. The call
// log is cleared just before a step whose calls are counted, since creation and earlier steps
// write to the same log.
std::vector<TEngine*> gInitSeen;
void InitSeen(TEngine* e) { gInitSeen.push_back(e); }

TEST_F(DeviceTest, ConstructionAndInitialisationSetTheirFields) {
  // Emptied so that the bounds checked below can only have come from the constructor.
  WorldBounds = TBoundingBox{};
  TEngine& e = *Construct();
  EXPECT_NE(e.D3D, nullptr);
  EXPECT_EQ(e.D3DReady, 0);
  EXPECT_EQ(e.Device, nullptr);
  // 161 is 128 + 32 + 1, the bits of kinds 7, 5 and 0: terrains, MD2 instances and objects, but
  // not images.
  EXPECT_EQ(e.PickMask, 161u);
  EXPECT_EQ(e.Eye, D3DXVECTOR3(0, 7, 0));
  EXPECT_EQ(e.Rotation, D3DXVECTOR3(0, 0, 0));
  EXPECT_FLOAT_EQ(e.MaxMoveSpeed, 5.0f);
  EXPECT_FLOAT_EQ(e.MoveDeceleration, 20.0f);
  EXPECT_FLOAT_EQ(e.MaxTurnSpeed, 1.0f);
  EXPECT_FLOAT_EQ(e.TurnDeceleration, 10.0f);
  EXPECT_FLOAT_EQ(e.FogStart, -10.0f);
  EXPECT_FLOAT_EQ(e.FogEnd, 30.0f);
  EXPECT_EQ(e.FogOn, 0);
  EXPECT_EQ(e.BackgroundColor, 0xFF000000u);
  EXPECT_EQ(e.LogOn, 0);
  EXPECT_EQ(e.OnInit, nullptr);
  EXPECT_EQ(e.OnLowFPS, nullptr);
  EXPECT_FLOAT_EQ(WorldBounds.MinX, -10000);
  EXPECT_FLOAT_EQ(WorldBounds.MinY, 0);
  EXPECT_FLOAT_EQ(WorldBounds.MinZ, -10000);
  EXPECT_FLOAT_EQ(WorldBounds.MaxX, 10000);
  EXPECT_FLOAT_EQ(WorldBounds.MaxY, 10000);
  EXPECT_FLOAT_EQ(WorldBounds.MaxZ, 10000);

  gInitSeen.clear();
  e.OnInit = &InitSeen;
  // Set before Init, because Init already clears the target with this colour; the unusual value
  // makes that call easy to find in the log.
  e.BackgroundColor = 0xFF102030;
  ASSERT_TRUE(e.Init(MakePanel(64, 48)));
  EXPECT_EQ(gInitSeen, std::vector<TEngine*>{&e});
  EXPECT_EQ(e.Initialized, 1);
  EXPECT_EQ(e.D3DReady, 1);
  EXPECT_EQ(e.DeviceObjectsValid, 1);
  EXPECT_EQ(e.CullingOn, 1);
  EXPECT_EQ(e.Windowed, 1);
  EXPECT_EQ(e.Eye, D3DXVECTOR3(0, 1, 0));
  EXPECT_EQ(e.Rotation, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(e.PickMask, 161u);
  // The target and depth buffer were cleared to the background colour and 1.
  EXPECT_EQ(d3d9::NullLog().Count("Clear", {0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030}), 1u)
      << d3d9::NullLog().Text();
  // The projection is this build's own: (4,4) stays 1.
  EXPECT_FLOAT_EQ(e.Projection._44, 1.0f);
  EXPECT_FLOAT_EQ(e.Projection._34, 1.0f);
  // The angle belongs to the width, and the height gets the angle divided by the aspect ratio. For
  // 64 x 48 that gives about 6.314 here and 8.449 below. Their ratio is not exactly 4/3, because
  // the angle is divided and not its tangent.
  EXPECT_FLOAT_EQ(e.Projection._11, 1.0f / std::tan(0.31415927f / 2));
  EXPECT_FLOAT_EQ(e.Projection._22, 1.0f / std::tan(0.31415927f / (2 * 64.0f / 48.0f)));
  // A second Init does nothing.
  EXPECT_TRUE(e.Init(nullptr));
  EXPECT_EQ(gInitSeen.size(), 1u);
  EXPECT_TRUE(boxes_.empty());
}

class DeviceCreationTest : public OlderEngineTest {
 protected:
  // Changes the settings before the engine is built, so that both the constructor and Init meet
  // them. The expected value is Init's result, for the tests in which creation has to fail.
  TEngine& Create(const std::function<void(d3d9::NullSettings&)>& configure, bool expected = true) {
    configure(d3d9::NullConfig());
    Construct();
    EXPECT_EQ(engine_->Init(MakePanel(64, 48)), expected);
    return *engine_;
  }
};

TEST_F(DeviceCreationTest, DepthFormatIsTheFirstWithStencilElseD16) {
  // The engine's own order decides, not the order offered: D24S8 is chosen although D16 comes
  // first in the list, and D24X4S4 goes before D15S1.
  struct Case {
    std::vector<D3DFORMAT> offered;
    D3DFORMAT chosen;
  };
  const Case cases[] = {
      {{D3DFMT_D16, D3DFMT_D24S8}, D3DFMT_D24S8},
      {{D3DFMT_D15S1, D3DFMT_D24X4S4}, D3DFMT_D24X4S4},
      {{D3DFMT_D15S1, D3DFMT_D32}, D3DFMT_D15S1},
      {{D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16}, D3DFMT_D16},  // no stencil format accepted
  };
  for (const Case& c : cases) {
    const D3DFORMAT chosen = c.chosen;
    SCOPED_TRACE(int(chosen));
    TEngine& e = Create([&](d3d9::NullSettings& s) { s.depthFormats = c.offered; });
    EXPECT_EQ(e.PresentParams.AutoDepthStencilFormat, chosen);
    EXPECT_EQ(e.PresentParams.Windowed, TRUE);
    EXPECT_EQ(e.PresentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(e.PresentParams.BackBufferFormat, e.Adapters[0].DesktopMode.Format);
    delete engine_;
    // TearDown deletes engine_ as well, so a pointer left here after the last case would be
    // deleted twice.
    engine_ = nullptr;
    d3d9::ResetNullConfig();
  }
}

TEST_F(DeviceCreationTest, MultisamplingTakesThreeOverTwoAndSwitchesAntialiasing) {
  struct Case {
    std::vector<D3DMULTISAMPLE_TYPE> offered;
    D3DMULTISAMPLE_TYPE chosen;
  };
  const Case cases[] = {
      {{}, D3DMULTISAMPLE_NONE},
      {{D3DMULTISAMPLE_2_SAMPLES}, D3DMULTISAMPLE_2_SAMPLES},
      {{D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_3_SAMPLES}, D3DMULTISAMPLE_3_SAMPLES},
      {{D3DMULTISAMPLE_3_SAMPLES}, D3DMULTISAMPLE_NONE},  // three are tried only after two
  };
  for (const Case& c : cases) {
    const D3DMULTISAMPLE_TYPE chosen = c.chosen;
    SCOPED_TRACE(int(chosen));
    TEngine& e = Create([&](d3d9::NullSettings& s) { s.multisampleTypes = c.offered; });
    EXPECT_EQ(e.PresentParams.MultiSampleType, chosen);
    // Leaves just the calls of the SetDefaultStates below to be counted, not those made during
    // creation.
    d3d9::NullLog().Clear();
    e.SetDefaultStates();
    // Without multisampling the state is not sent at all, rather than sent as off.
    EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_MULTISAMPLEANTIALIAS}),
              chosen == D3DMULTISAMPLE_NONE ? 0u : 1u);
    delete engine_;
    engine_ = nullptr;
    d3d9::ResetNullConfig();
  }
}

TEST_F(DeviceCreationTest, VertexProcessingFallsBackAndAllRefusedIsNotSupported) {
  TEngine& e = Create([](d3d9::NullSettings& s) {
    s.failingVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING;
  });
  EXPECT_NE(e.Device, nullptr);  // mixed vertex processing made it
  // The two refused attempts before it leave no error behind; the result is that of the attempt
  // that succeeded.
  EXPECT_EQ(LastResult, D3D_OK);
  delete engine_;
  engine_ = nullptr;
  d3d9::ResetNullConfig();

  TEngine& refused = Create(
      [](d3d9::NullSettings& s) {
        s.failingVertexProcessing = D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                    D3DCREATE_MIXED_VERTEXPROCESSING;
      },
      false);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Can not create device, graphics card is not supported"});
  EXPECT_EQ(refused.D3DReady, 0);
  EXPECT_EQ(refused.Initialized, 0);
  EXPECT_EQ(refused.Device, nullptr);
  // Failing HRESULT values are negative, so this accepts whichever error the last attempt gave.
  EXPECT_LT(LastResult, 0);
  EXPECT_EQ(refused.CreateDevice(), E_FAIL);
}

TEST_F(DeviceCreationTest, AnAdapterWithoutDisplayModeGivesNoDevice) {
  TEngine& e = Create([](d3d9::NullSettings& s) { s.displayModeFails = true; }, false);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Not able to detect adapter format."});
  EXPECT_EQ(e.Device, nullptr);
  EXPECT_EQ(e.Initialized, 0);
}

TEST_F(DeviceTest, DefaultStatesInTheirOrder) {
  TEngine& e = *Make();
  e.SetDefaultStates();
  std::vector<std::tuple<std::string, DWORD, DWORD>> seen;
  // Other methods in the log are passed over, so they cannot disturb the comparison, but an extra,
  // missing or moved state call does.
  for (const d3d9::LoggedCall& c : d3d9::NullLog().Calls()) {
    const std::string method = c.method;
    if (method == "SetRenderState") seen.emplace_back(method, c.arg(0), c.arg(1));
    // The first argument is the sampler number, which is left out so that both kinds of call fit
    // the same tuple of method, state and value.
    if (method == "SetSamplerState") seen.emplace_back(method, c.arg(1), c.arg(2));  // stage 0
  }
  using S = std::tuple<std::string, DWORD, DWORD>;
  const auto rs = [](D3DRENDERSTATETYPE s, DWORD v) { return S{"SetRenderState", s, v}; };
  const auto ss = [](d3d9::D3DSAMPLERSTATETYPE s, DWORD v) { return S{"SetSamplerState", s, v}; };
  const std::vector<S> expected = {
      ss(d3d9::D3DSAMP_MINFILTER, 2), ss(d3d9::D3DSAMP_MAGFILTER, 2),
      ss(d3d9::D3DSAMP_ADDRESSU, 3), ss(d3d9::D3DSAMP_ADDRESSV, 3),
      rs(D3DRS_SPECULARENABLE, 0), rs(D3DRS_DITHERENABLE, 1), rs(D3DRS_ZENABLE, 1),
      rs(D3DRS_CLIPPING, 1), rs(D3DRS_ALPHABLENDENABLE, 0), rs(D3DRS_SHADEMODE, 2),
      rs(D3DRS_CULLMODE, 3), rs(D3DRS_ZFUNC, 4), rs(D3DRS_ALPHAREF, 8), rs(D3DRS_ALPHAFUNC, 7),
      rs(D3DRS_AMBIENT, 0x00323232), rs(D3DRS_LIGHTING, 1), rs(D3DRS_STENCILENABLE, 0),
      rs(D3DRS_STENCILZFAIL, 1), rs(D3DRS_STENCILFAIL, 1), rs(D3DRS_STENCILREF, 1),
      rs(D3DRS_STENCILMASK, 0xFFFFFFFF), rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF),
      rs(D3DRS_STENCILFUNC, 8), rs(D3DRS_STENCILPASS, 8)};
  EXPECT_EQ(seen, expected);
}

TEST_F(DeviceTest, ResetAndResizeRestoreStatesWithoutACallback) {
  TEngine& e = *Make();
  d3d9::LoseNullDevice(1);
  // While the device is lost the reset fails and the objects stay let go.
  EXPECT_LT(e.ResetDevice(), 0);
  EXPECT_EQ(e.DeviceObjectsValid, 0);
  // The loss was set to last for one query. This one uses it up and the next reports that a reset
  // is possible, so the two have to stay in this order and before the second ResetDevice.
  EXPECT_EQ(e.Device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(e.Device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  d3d9::NullLog().Clear();
  EXPECT_EQ(e.ResetDevice(), D3D_OK);
  EXPECT_EQ(e.DeviceObjectsValid, 1);
  EXPECT_EQ(d3d9::NullLog().Count("SetRenderState", {D3DRS_AMBIENT, 0x00323232}), 1u);
  // A resize takes the panel's new size for the back buffer.
  panel_->SetBounds(0, 0, 80, 40);
  d3d9::NullLog().Clear();
  EXPECT_EQ(e.Resize(), D3D_OK);
  EXPECT_EQ(e.PresentParams.BackBufferWidth, 80u);
  EXPECT_EQ(e.PresentParams.BackBufferHeight, 40u);
  EXPECT_EQ(e.DeviceObjectsValid, 1);
  // 80 by 40 is an aspect ratio of 2, so the height gets half the angle and the entry is about
  // 12.706. This shows that the resize also renews the projection.
  EXPECT_FLOAT_EQ(e.Projection._22, 1.0f / std::tan(0.31415927f / (2 * 2.0f)));
}

// A pack record written as the pack holds it: size, flag, name (length byte), data.
std::string PakRecord(int32_t size, const std::string& name, const std::string& data) {
  // The header takes 105 bytes: 4 for the size in the machine's byte order, 1 for the flag and 100
  // for the name field. The size is not derived from the data, so a caller can write a broken
  // record.
  std::string r(reinterpret_cast<const char*>(&size), 4);
  r += '\0';
  // The length byte leaves room for 99 characters; a longer name would lengthen the field and
  // shift the data after it.
  std::string field(100, '\0');
  field[0] = char(name.size());
  field.replace(1, name.size(), name);
  return r + field + data;
}

TEST_F(DeviceTest, ConstructionIndexesThePackUpToABrokenRecord) {
  const std::string program = settings::ProgramDir();
  std::filesystem::create_directories(home_ / "program" / "Data");
  // The stream is a temporary that closes at the end of this statement, so the pack is fully on
  // disk before the engine reads it.
  std::ofstream(home_ / "program" / "Data" / "data.pak", std::ios::binary)
      << PakRecord(3, "first.txt", "abc") << PakRecord(-5, "broken.txt", "");
  // The constructor does the indexing, so the folder has to be changed before Construct.
  settings::SetProgramDir((home_ / "program").string());
  TEngine& e = *Construct();
  // Put back before the assertions, because a failing ASSERT leaves the test at once and the
  // changed folder would carry over to later tests.
  settings::SetProgramDir(program);
  // The size of -5 ends the indexing without an entry of its own, and the record before it is
  // kept.
  ASSERT_EQ(e.PakIndex.size(), 1u);
  EXPECT_EQ(e.PakIndex[0].Name, "first.txt");
  EXPECT_EQ(e.PakIndex[0].Size, 3);
}

}  // namespace
}  // namespace korvane::d3d8
