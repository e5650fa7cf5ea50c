// table-bench: ms per frame of the older game's table scene as CreateGameObjects builds it, at
// 800 x 600 on the OpenGL device (run it on an X display, e.g. under Xvfb), after a warm-up, over
// 300 frames; one line per case, "table-bench case=NAME samples=S ms_per_frame=M". Cases: (a)
// set 1, table "Classic", board mirror, top lamp; (a-nomirror) the same without a mirror, so the
// mirror's pass shows apart; (b) (a) with shadows; (c) the table-and-board mirror, shadows,
// reflections, material "Iron"; (d) set 9 with its graveyard; (e) set 8 with every mirror,
// shadows and reflections forced on. Every case runs without and with multisampling (the
// samples the device offers, 0 none). First "table-bench create_ms=T": the time of
// CreateGameObjects. Printed, never asserted.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_window.h"
#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/table_scene.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using d3d8::TButton;
using d3d8::TCombo;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

d3d8::TDefaultHost& Options() { return d3d8::DefaultHost(); }
int32_t& Combo(TCombo c) { return Options().combos[std::size_t(c)]; }
bool& Button(TButton b) { return Options().buttons[std::size_t(b)]; }

// Renders the warm-up, then times 300 frames; messages are handled outside the time, and the
// time ends when the device has finished what the frames queued.
double RunCase(const char* name, d3d8::TEngine& engine) {
  for (int i = 0; i < 30; ++i) {
    vcl::Application->ProcessMessages();
    engine.Render();
  }
  constexpr int kFrames = 300;
  double ms = 0;
  for (int i = 0; i < kFrames; ++i) {
    vcl::Application->ProcessMessages();
    const double start = Now();
    engine.Render();
    if (i == kFrames - 1) d3d9::FinishDevice(d3d8::Inner(engine.Device));
    ms += Now() - start;
  }
  std::printf("table-bench case=%s samples=%d ms_per_frame=%.3f\n", name,
              int(engine.PresentParams.MultiSampleType), ms / kFrames);
  std::fflush(stdout);
  return ms / kFrames;
}

// The options of a case, applied as the options panel would.
struct TCase {
  const char* name;
  int32_t set;  // the piece set's item
  int32_t material;
  bool boardMirror, tableMirror, shadows, reflections;
};

void Apply(d3d8::TEngine& engine, const TCase& c) {
  Combo(TCombo::cbDarstellungFiguren) = c.set;
  Combo(TCombo::cbDarstellungFigurenTex) = c.material;
  Button(TButton::btMirrorBrett) = c.boardMirror;
  Button(TButton::btMirrorTisch) = c.tableMirror;
  Button(TButton::btSchatten) = c.shadows;
  engine.ShadowsOn = c.shadows ? 1 : 0;
  if (d3d8::ReflectionsOn != uint8_t(c.reflections)) {
    d3d8::ReflectionsOn = c.reflections ? 1 : 0;
    d3d8::AppliedMaterial = -1;
  }
  d3d8::ApplyBoardDesign(int16_t(Combo(TCombo::cbDarstellungBrett)), int16_t(c.set), int16_t(c.material),
                         int16_t(Combo(TCombo::cbDarstellungTisch) - 1));
}

const char kUsage[] =
    "usage: table-bench\n"
    "Prints the older game's table scene's ms per frame at 800 x 600 (an X display is needed):\n"
    "table-bench create_ms=T, then one line per case and sample count: table-bench case=NAME\n"
    "samples=S ms_per_frame=M. Cases: a, a-nomirror, b, c, d, e.\n"
    "Exit status: 0 done, 1 no display, no 3D or no scene, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  cli::CommandLine line("table-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("table-bench"); status != cli::kRun) return status;
  d3d8::TEngine::SetLogFileName("");
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d8::CheckStartup();
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = bench::OpenBenchWindow(form);
  d3d8::TheEngine = new d3d8::TEngine;
  d3d8::TEngine& engine = *d3d8::TheEngine;
  if (!engine.Init(panel)) {
    std::fprintf(stderr, "table-bench: 3D mode not available (is there a display?)\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  // No one is there to answer a message box.
  vcl::SetMessageHook([](const vcl::TMessageRequest& request) {
    std::fprintf(stderr, "table-bench: message: %s\n", request.Text.c_str());
    return int(vcl::mrOk);
  });
  d3d8::FillDesignTables();
  Combo(TCombo::cbDarstellungTisch) = 1;  // "Classic"
  Combo(TCombo::cbDarstellungBrett) = 0;
  Combo(TCombo::cbDarstellungFiguren) = 0;
  Combo(TCombo::cbDarstellungFigurenTex) = 0;
  Button(TButton::btMirrorTisch) = false;
  Button(TButton::btLampeSide) = false;
  Button(TButton::btSchatten) = false;
  const double start = Now();
  const bool built = d3d8::CreateGameObjects();
  std::printf("table-bench create_ms=%.1f\n", Now() - start);
  if (!built) {
    std::fprintf(stderr, "table-bench: the table scene was not built\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }

  const TCase cases[] = {{"a", 0, 0, true, false, false, false},
                         {"a-nomirror", 0, 0, false, false, false, false},
                         {"b", 0, 0, true, false, true, false},
                         {"c", 0, 4, true, true, true, true},
                         {"d", 8, 0, true, false, false, false},
                         {"e", 7, 0, true, true, true, true}};
  const d3d8::D3DMULTISAMPLE_TYPE offered = engine.PresentParams.MultiSampleType;
  for (const d3d8::D3DMULTISAMPLE_TYPE samples : {d3d8::D3DMULTISAMPLE_NONE, offered}) {
    if (samples != engine.PresentParams.MultiSampleType) {
      engine.PresentParams.MultiSampleType = samples;
      if (engine.ResetDevice() != 0) {
        std::fprintf(stderr, "table-bench: the device refused %d samples\n", int(samples));
        continue;
      }
    }
    for (const TCase& c : cases) {
      Apply(engine, c);
      RunCase(c.name, engine);
    }
    if (offered == d3d8::D3DMULTISAMPLE_NONE) break;  // no multisampling to compare
  }
  d3d8::DestroyPhysics();
  d3d8::Figures.clear();
  engine.Cleanup();
  delete d3d8::TheEngine;
  std::fflush(nullptr);
  std::_Exit(0);
}
