// d3d8-bench: ms per frame of the older build's engine at 800 x 600 on the OpenGL device (run it
// on an X display, e.g. under Xvfb). One line per case, "d3d8-bench case=NAME ms_per_frame=M",
// after a warm-up, over 300 frames. Case "empty": the frame with an empty scene, the overlays and
// the camera step (goal 1 ms on 8 cores). Cases "board", "mirror" and "mirror1024": the game's
// board terrain (height.bmp, black and white squares) from the game's start view without the
// board mirror, with it at the target size the device's caps choose (2048 on llvmpipe), and with
// a 1024 target. The pieces join these cases when the older build's .x objects exist. Printed,
// never asserted.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/bench_window.h"
#include "d3d8/engine.h"
#include "d3d8/env_mirror.h"
#include "d3d8/terrain.h"
#include "platform/d3d8/bridge.h"
#include "platform/d3d9/d3d9.h"
#include "platform/settings/paths.h"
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

// The game's board with its chequer, seen from the game's start view; false when height.bmp
// cannot be read.
bool BuildBoard(d3d8::TEngine& engine) {
  auto* heightmap = new vcl::TBitmap;
  try {
    heightmap->LoadFromFile(settings::ProgramDir() + "/height.bmp");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "d3d8-bench: height.bmp: %s\n", error.what());
    delete heightmap;
    return false;
  }
  const int32_t index = engine.CreateTerrain(heightmap, "", {-3.025f, -0.12f, -0.048f}, 0.00001f,
                                             0.2f, 0.2f, 3, 3, 1, 1);
  if (index < 0) return false;
  d3d8::TD3DTerrain& board = *engine.Terrains[std::size_t(index)];
  const int32_t dark = engine.LoadTexture("black.jpg", 0, -1);
  const int32_t light = engine.LoadTexture("white.jpg", 0, -1);
  for (int32_t column = 0; column < board.ColumnCount; ++column)
    for (int32_t row = 0; row < board.RowCount; ++row)
      board.SetCellInfo({column, row}, (column + row) % 2 ? light : dark, 0);
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  return true;
}

// The game's board mirror with a target of Size (0: the size the caps choose).
bool MakeMirror(d3d8::TEngine& engine, int16_t size) {
  if (!engine.CreateMirror({-3.216f, -0.11f, 4.91f}, {1.983f, -0.11f, 4.91f},
                           {1.983f, -0.113f, -0.28f}, {-3.216f, -0.113f, -0.28f}, ""))
    return false;
  engine.Mirror->SetSrcBlend(d3d8::D3DBLEND_INVDESTCOLOR);
  engine.Mirror->SetDestBlend(d3d8::D3DBLEND_DESTALPHA);
  if (size == 0) return true;
  engine.Mirror->InvalidateDeviceObjects();
  engine.Mirror->TargetSize[0] = engine.Mirror->TargetSize[1] = size;
  return engine.Mirror->RestoreDeviceObjects() == 0;
}

const char kUsage[] =
    "usage: d3d8-bench\n"
    "Prints the older build's ms per frame at 800 x 600 (an X display is needed), one line per\n"
    "case: d3d8-bench case=NAME ms_per_frame=M. Cases: empty, board, mirror (the target the\n"
    "caps choose, its size printed), mirror1024.\n"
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
  if (BuildBoard(*d3d8::TheEngine)) {
    RunCase("board", *d3d8::TheEngine);
    if (MakeMirror(*d3d8::TheEngine, 0)) {
      std::printf("d3d8-bench mirror target=%d\n", int(d3d8::TheEngine->Mirror->TargetSize[0]));
      RunCase("mirror", *d3d8::TheEngine);
    }
    if (MakeMirror(*d3d8::TheEngine, 1024)) RunCase("mirror1024", *d3d8::TheEngine);
  }
  d3d8::TheEngine->Cleanup();
  delete d3d8::TheEngine;
  delete form;
  // As the viewer: Qt's application object cannot be torn down after an OpenGL window lived.
  std::fflush(nullptr);
  std::_Exit(0);
}
