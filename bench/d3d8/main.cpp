// d3d8-bench: ms per frame of the older build's engine at 800 x 600 on the OpenGL device (run it
// on an X display, e.g. under Xvfb). One line per case, "d3d8-bench case=NAME ms_per_frame=M",
// after a warm-up, over 300 frames. Case "empty": the frame with an empty scene, the overlays and
// the camera step (goal 1 ms on 8 cores). Printed, never asserted.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_window.h"
#include "d3d8/engine.h"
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
void RunCase(const char* name, d3d8::TEngine& engine) {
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
  std::printf("d3d8-bench case=%s ms_per_frame=%.3f\n", name, ms / kFrames);
  std::fflush(stdout);
}

const char kUsage[] =
    "usage: d3d8-bench\n"
    "Prints the older build's ms per frame at 800 x 600 (an X display is needed), one line per\n"
    "case: d3d8-bench case=NAME ms_per_frame=M. Cases: empty.\n"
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
  d3d8::TheEngine->Cleanup();
  delete d3d8::TheEngine;
  delete form;
  // As the viewer: Qt's application object cannot be torn down after an OpenGL window lived.
  std::fflush(nullptr);
  std::_Exit(0);
}
