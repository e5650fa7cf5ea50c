// d3d8-bench: ms per frame of the older build's engine at 800 x 600 on the OpenGL device (run it
// on an X display, e.g. under Xvfb). One line per case, "d3d8-bench case=NAME ms_per_frame=M",
// after a warm-up, over 300 frames. Case "empty": the frame with an empty scene, the overlays and
// the camera step (goal 1 ms on 8 cores). Case "md2": 32 goblins sharing one model, 16 walking
// and 16 standing, as the game's pawns do; "md2-shadow-mesh" the same with each instance's frame
// mesh made every frame as the shadow pass asks for it (the volumes themselves are not drawn
// yet). Both print the share of the frame spent refilling the shared model's mesh for each
// instance. Printed, never asserted.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_window.h"
#include "d3d8/engine.h"
#include "d3d8/light.h"
#include "d3d8/md2_model.h"
#include "d3d8/md2_object.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Renders the warm-up, then times 300 frames. Messages are handled before every frame, outside
// the time, as the viewer does: until the window has seen its first exposure Present shows
// nothing, and a frame that never reaches the window would cost almost nothing. The time ends
// only when the device has finished what the frames queued (the last frame is not presented).
double RunCase(const char* name, d3d8::TEngine& engine,
               void (*afterFrame)(d3d8::TEngine&) = nullptr) {
  for (int i = 0; i < 30; ++i) {
    vcl::Application->ProcessMessages();
    engine.Render();
    if (afterFrame) afterFrame(engine);
  }
  constexpr int kFrames = 300;
  double ms = 0;
  for (int i = 0; i < kFrames; ++i) {
    vcl::Application->ProcessMessages();
    const double start = Now();
    engine.Render();
    if (afterFrame) afterFrame(engine);
    if (i == kFrames - 1) d3d9::FinishDevice(d3d8::Inner(engine.Device));
    ms += Now() - start;
  }
  std::printf("d3d8-bench case=%s ms_per_frame=%.3f", name, ms / kFrames);
  return ms / kFrames;
}

// 32 goblins in a grid before the camera, every one an instance of one model: the first 16
// walk, the others stand at frame 0.
bool BuildGoblins(d3d8::TEngine& engine) {
  d3d8::TD3DLight& sun = *engine.Lights[std::size_t(engine.CreateLight("sun"))];
  sun.SetDirection({0.3f, -1, 0.6f});
  sun.SetDiffuse({1, 1, 1, 1});
  sun.Apply();
  sun.Enable(true);
  for (int i = 0; i < 32; ++i) {
    const int32_t slot = engine.CreateMD2Object("goblin.md2", "md2goblinw.jpg",
                                                {float(i % 8) - 3.5f, 0, 8.0f + float(i / 8)},
                                                {0, 0, 0}, 0.012f);
    d3d8::TD3DMD2File& o = *engine.MD2Objects[std::size_t(slot)];
    if (i < 16) {
      o.SetAnimation(d3d8::MD2Loop, 10, 15);
      o.SetSpeed(6.0f + float(i) * 0.25f);
    } else {
      o.SetAnimation(d3d8::MD2Stopped, 0, 0);
    }
  }
  return !engine.MD2Files.empty() && engine.MD2Files[0]->Model.Loaded;
}

// The shared mesh brought to each instance's frame in drawing order, as one frame's draws do,
// timed alone; the walkers step on between rounds as they do between frames.
double TimeRefills(d3d8::TEngine& engine) {
  d3d8::TQuakeModel& model = engine.MD2Files[0]->Model;
  engine.FrameTime = 1.0 / 60;
  const double start = Now();
  for (d3d8::TD3DMD2File* o : engine.MD2Objects) {
    model.BuildFrameMesh(o->CurrentFrame);
    o->Update();
  }
  d3d9::FinishDevice(d3d8::Inner(engine.Device));
  return Now() - start;
}

void AskFrameMeshes(d3d8::TEngine& engine) {
  for (d3d8::TD3DMD2File* o : engine.MD2Objects) o->CurrentFrameMesh();
}

void RunMD2Case(const char* name, d3d8::TEngine& engine, bool frameMeshes) {
  const double ms = RunCase(name, engine, frameMeshes ? &AskFrameMeshes : nullptr);
  // The refills timed on their own over as many frames, as a share of the frame.
  double refill = 0;
  for (int i = 0; i < 300; ++i) refill += TimeRefills(engine);
  std::printf(" refill_ms=%.3f refill_share=%.1f%%\n", refill / 300, 100 * refill / 300 / ms);
  std::fflush(stdout);
}

const char kUsage[] =
    "usage: d3d8-bench\n"
    "Prints the older build's ms per frame at 800 x 600 (an X display is needed), one line per\n"
    "case: d3d8-bench case=NAME ms_per_frame=M. Cases: empty, md2 (needs Data/goblin.md2),\n"
    "md2-shadow-mesh.\n"
    "Exit status: 0 done, 1 no display or no 3D, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  cli::CommandLine line("d3d8-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("d3d8-bench"); status != cli::kRun) return status;
  d3d8::TEngine::SetLogFileName("");
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d8::CheckStartup();
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = bench::OpenBenchWindow(form);
  d3d8::TheEngine = new d3d8::TEngine;
  if (!d3d8::TheEngine->Init(panel)) {
    std::fprintf(stderr, "d3d8-bench: 3D mode not available (is there a display?)\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  d3d8::TheEngine->BackgroundColor = 0xFF203048;
  RunCase("empty", *d3d8::TheEngine);
  std::printf("\n");
  if (BuildGoblins(*d3d8::TheEngine)) {
    RunMD2Case("md2", *d3d8::TheEngine, false);
    RunMD2Case("md2-shadow-mesh", *d3d8::TheEngine, true);
  } else {
    std::printf("d3d8-bench case=md2 skipped: Data/goblin.md2 did not load\n");
  }
  std::fflush(stdout);
  d3d8::TheEngine->Cleanup();
  delete d3d8::TheEngine;
  delete form;
  // As the viewer: Qt's application object cannot be torn down after an OpenGL window lived.
  std::fflush(nullptr);
  std::_Exit(0);
}
