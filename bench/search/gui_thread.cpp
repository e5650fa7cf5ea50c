// search-bench --gui-thread: every position through the older game's ComputerMove while its table
// scene renders (an X display is needed), at levels 4 and 6. Per level: the nodes per second of
// that search and of the plain search on the same positions, the frames drawn meanwhile and the
// longest gap between two frames. Then the deepest level, Stop clicked 5 s into each search: the
// longest and the mean time from that click to the end of ComputerMove (the reply is placed at
// once) and the longest gaps between frames and between message processings. Printed, never
// asserted.
#include "bench/search/gui_thread.h"

#include <malloc.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_window.h"
#include "chess/board.h"
#include "chess/fen.h"
#include "chess/game.h"
#include "chess/search.h"
#include "d3d8/computer_move.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/picking.h"
#include "d3d8/scene_hooks.h"
#include "d3d8/scene_services.h"
#include "d3d8/table_scene.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

namespace korvane::bench {
namespace {

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The frames drawn during a search and the longest wait between two of them (or from the
// search's start to the first).
struct TFrameWatch {
  bool On = false;
  int64_t Frames = 0;
  double Last = 0, LongestGap = 0;
} Watch;

void WatchedTick(d3d8::TEngine* e) {
  if (Watch.On) {
    const double now = Seconds();
    Watch.LongestGap = std::max(Watch.LongestGap, now - Watch.Last);
    Watch.Last = now;
    ++Watch.Frames;
  }
  d3d8::GameTick(e);
}

// A timer due at every message processing: notes the longest time the window's messages waited
// during a watched search, and from StopAfter on (0: never) is the Stop click, taken as the
// window takes its messages.
double LastMessages = 0, LongestMessageGap = 0, StopAfter = 0;
bool Stopped = false;
void WatchMessages() {
  if (!Watch.On) return;
  const double now = Seconds();
  LongestMessageGap = std::max(LongestMessageGap, now - LastMessages);
  LastMessages = now;
  if (StopAfter > 0 && !Stopped && now >= StopAfter) {
    Stopped = true;
    d3d8::RequestStop();
  }
}

bool SetUp(const std::string& fen) {
  if (!chess::LoadFENPosition(fen)) return false;
  for (auto& row : chess::PrincipalVariation) row.fill({});
  for (auto& k : chess::KillerMoves) k.fill({});
  return true;
}

}  // namespace

int RunGuiThreadSearch(const std::vector<std::string>& fens, char* program) {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  if (const int status = cli::NeedDisplay("search-bench"); status != cli::kRun) return status;
  d3d8::TEngine::SetLogFileName("");
  int qtArgc = 1;
  char* qtArgv[] = {program, nullptr};
  vcl::Application->Initialize(qtArgc, qtArgv);
  vcl::TForm* form = nullptr;
  vcl::TPanel* panel = OpenBenchWindow(form);
  d3d8::TheEngine = new d3d8::TEngine;
  d3d8::TEngine& engine = *d3d8::TheEngine;
  if (!engine.Init(panel)) {
    std::fprintf(stderr, "search-bench: 3D mode not available (is there a display?)\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  vcl::SetMessageHook([](const vcl::TMessageRequest& request) {
    std::fprintf(stderr, "search-bench: message: %s\n", request.Text.c_str());
    return int(vcl::mrOk);
  });
  d3d8::InstallSceneHooks();
  d3d8::FillDesignTables();
  d3d8::TDefaultHost& host = d3d8::DefaultHost();
  // The reply is placed at once: the search is timed, not the walk.
  host.sliders[std::size_t(d3d8::TSlider::pgAnimSpeed)] = host.sliderMax[std::size_t(d3d8::TSlider::pgAnimSpeed)];
  d3d8::Mode3D = 1;
  if (!d3d8::CreateGameObjects()) {
    std::fprintf(stderr, "search-bench: the table scene was not built\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }
  engine.OnFrame = &WatchedTick;
  // The pointer in the middle of the view: at an edge the tick would scroll the camera.
  engine::MouseState.X = 400;
  engine::MouseState.Y = 300;

  for (const int32_t level : {4, 6}) {
    uint64_t guiNodes = 0, plainNodes = 0;
    double guiTime = 0, plainTime = 0;
    Watch = TFrameWatch{};
    int positions = 0;
    for (const std::string& fen : fens) {
      if (!SetUp(fen)) continue;
      ++positions;
      d3d8::RebuildFigures();
      chess::Players[0] = chess::TPlayer{"Computer", true, 1};
      chess::Players[1] = chess::TPlayer{"Computer", true, -1};
      chess::GameEnded = false;
      chess::Level = level;
      chess::SearchNodes = 0;
      Watch.On = true;
      const double start = Seconds();
      Watch.Last = start;
      d3d8::ComputerMove(false, false);
      guiTime += Seconds() - start;
      Watch.On = false;
      guiNodes += chess::SearchNodes;

      SetUp(fen);
      chess::PlyMobility[0] = 0;
      chess::MateTest = false;
      chess::SearchTerminated = false;
      chess::SearchNodes = 0;
      const double plainStart = Seconds();
      chess::RootSearch();
      plainTime += Seconds() - plainStart;
      plainNodes += chess::SearchNodes;
    }
    const double gui = guiTime > 0 ? double(guiNodes) / guiTime : 0;
    const double plain = plainTime > 0 ? double(plainNodes) / plainTime : 0;
    std::printf("search-bench gui-thread level=%d positions=%d nodes_per_s=%.0f plain_nodes_per_s=%.0f "
                "ratio=%.2f seconds=%.2f plain_seconds=%.3f frames=%lld longest_gap_ms=%.1f\n",
                level, positions, gui, plain, plain > 0 ? gui / plain : 0.0, guiTime, plainTime,
                static_cast<long long>(Watch.Frames), Watch.LongestGap * 1000);
    std::fflush(stdout);
  }
  {
    constexpr double StopDelay = 5.0;
    Watch = TFrameWatch{};
    QTimer messages;
    QObject::connect(&messages, &QTimer::timeout, &WatchMessages);
    messages.start(0);
    double longest = 0, total = 0;
    int stopped = 0;
    for (const std::string& fen : fens) {
      if (!SetUp(fen)) continue;
      d3d8::RebuildFigures();
      chess::GameEnded = false;
      chess::Level = chess::DeepestLevel;
      Watch.On = true;
      const double start = Seconds();
      Watch.Last = LastMessages = start;
      StopAfter = start + StopDelay;
      Stopped = false;
      d3d8::ComputerMove(false, false);
      const double end = Seconds();
      Watch.On = false;
      const double clicked = StopAfter;
      StopAfter = 0;
      if (end < clicked) continue;  // ended by itself (a mate found) before the Stop
      ++stopped;
      longest = std::max(longest, end - clicked);
      total += end - clicked;
    }
    std::printf("search-bench gui-thread stop level=%d stopped=%d stop_to_end_max_ms=%.1f stop_to_end_mean_ms=%.1f "
                "longest_gap_ms=%.1f longest_message_gap_ms=%.1f\n",
                int(chess::DeepestLevel), stopped, longest * 1000, stopped ? total / stopped * 1000 : 0.0,
                Watch.LongestGap * 1000, LongestMessageGap * 1000);
    std::fflush(stdout);
  }
  d3d8::DestroyPhysics();
  d3d8::Figures.clear();
  engine.Cleanup();
  delete d3d8::TheEngine;
  std::fflush(nullptr);
  std::_Exit(cli::kExitOk);
}

}  // namespace korvane::bench
