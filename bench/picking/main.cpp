// The pick ray and the start view fit on the null device, with the generated data beside the
// program: the scene of an environment as the 3D start builds it on the main window's panel of
// a 1280 x 1024 screen, then
//   BM_PickRay      one ray through each piece's click point in turn (the game's click and
//                   one ray of the fit), nearest hit named as the fit names it;
//   BM_StartViewFit a fit from the camera's reset (the eye raised until every piece is found).
// Cases: environments 1 (table), 3 (its own animated sets), 6 (the vault), 9 (the plain board)
// with the default sets, and 9 with animated sets 10 / 9. Run with --benchmark_filter to pick.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chess/game.h"
#include "chess/hooks.h"
#include "engine/engine.h"
#include "game3d/design_tables.h"
#include "game3d/figure.h"
#include "game3d/figure_list.h"
#include "game3d/game_scene.h"
#include "game3d/scene_hooks.h"
#include "game3d/scene_state.h"
#include "game3d/start_view.h"
#include "platform/d3d9/null_backend.h"
#include "platform/sound/output.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using engine::TheEngine;

namespace {

struct Scene {
  int environment = -1, whiteSet = -1, blackSet = -1;
};
Scene Built;
vcl::TForm* Form = nullptr;
std::vector<std::pair<int32_t, int32_t>> ClickPoints;

void TearDownScene() {
  game3d::Figures.clear();
  if (TheEngine) {
    TheEngine->Cleanup();
    delete TheEngine;
    TheEngine = nullptr;
  }
  delete Form;
  Form = nullptr;
}

// Builds the case's scene unless it stands already; false when the data is missing.
bool BuildScene(const Scene& s) {
  if (Built.environment == s.environment && Built.whiteSet == s.whiteSet && Built.blackSet == s.blackSet)
    return true;
  TearDownScene();
  Built = Scene{};
  Form = new vcl::TForm(nullptr);
  Form->SetBounds(0, 0, 1280 - 166 + 40, 1024 + 40);
  auto* panel = new vcl::TPanel(Form);
  panel->SetParent(Form);
  panel->SetBevelOuter(vcl::bvNone);
  panel->SetBounds(0, 0, 1280 - 166, 1024);
  sound::SetOutputKind(sound::OutputKind::None);
  TheEngine = new engine::TEngine;
  TheEngine->Init(panel);
  if (!TheEngine->Initialized) return false;
  chess::InstallEngineCallbacks();
  game3d::Environment = uint8_t(s.environment);
  game3d::WhitePieceSet = uint8_t(s.whiteSet);
  game3d::BlackPieceSet = uint8_t(s.blackSet);
  if (!game3d::CreateGameObjects()) return false;
  ClickPoints.clear();
  for (const auto& f : game3d::Figures) {
    d3dx9::D3DXVECTOR3 top;
    int32_t x = 0, y = 0;
    if (f && game3d::FigureTop(f->Index, top) && game3d::ScreenPoint(top, x, y)) ClickPoints.emplace_back(x, y);
  }
  Built = s;
  return true;
}

Scene CaseOf(const benchmark::State& state) {
  return Scene{int(state.range(0)), int(state.range(1)), int(state.range(2))};
}

void BM_PickRay(benchmark::State& state) {
  if (!BuildScene(CaseOf(state)) || ClickPoints.empty()) {
    state.SkipWithError("the scene was not built (is the generated data beside the program?)");
    return;
  }
  std::size_t next = 0;
  int32_t found = 0;
  for (auto _ : state) {
    const auto& p = ClickPoints[next++ % ClickPoints.size()];
    found += game3d::FigureAtScreenPoint(p.first, p.second) >= 0;
  }
  benchmark::DoNotOptimize(found);
  state.counters["pieces"] = double(ClickPoints.size());
}

void BM_StartViewFit(benchmark::State& state) {
  if (!BuildScene(CaseOf(state))) {
    state.SkipWithError("the scene was not built (is the generated data beside the program?)");
    return;
  }
  for (auto _ : state) {
    game3d::ForgetStartView();
    chess::ResetCamera();
  }
  state.counters["eye_y"] = TheEngine->Eye.y;
}

void Cases(benchmark::internal::Benchmark* b) {
  for (int environment : {1, 3, 6, 9}) b->Args({environment, 2, 2});
  b->Args({9, 10, 9});
  b->ArgNames({"env", "white", "black"});
}

BENCHMARK(BM_PickRay)->Apply(Cases)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartViewFit)->Apply(Cases)->Unit(benchmark::kMillisecond);

const char kUsage[] =
    "usage: picking-bench [--benchmark_filter=REGEX] [--benchmark_min_time=SECONDS] ...\n"
    "Times the pick ray and the start view's fit on a device that draws nothing, with the\n"
    "generated data beside the program: the scene of environments 1, 3, 6 and 9 (and 9 with the\n"
    "animated sets 10 / 9) on the 3D panel of a 1280 x 1024 screen; BM_PickRay is one ray through\n"
    "a piece's click point, BM_StartViewFit one fit from the camera's reset. Options starting\n"
    "with --benchmark_ are Google Benchmark's. Prints figures; asserts nothing.\n"
    "Exit status: 0 done, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  // Google Benchmark's options go to it; the rest follow the build's command-line rules.
  std::vector<char*> ours{argv[0]}, theirs{argv[0]};
  for (int i = 1; i < argc; ++i) (std::strncmp(argv[i], "--benchmark_", 12) == 0 ? theirs : ours).push_back(argv[i]);
  korvane::cli::CommandLine line("picking-bench", kUsage);
  if (const int status = line.Parse(int(ours.size()), ours.data(), 0, 0); status != korvane::cli::kRun)
    return status;
  int benchmarkArgc = int(theirs.size());
  benchmark::Initialize(&benchmarkArgc, theirs.data());
  if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, theirs.data())) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // nothing is shown
  engine::TEngine::SetLogFileName("");  // a benchmark keeps no engine log
  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  d3d9::UseBackend(d3d9::BackendKind::Null);
  // The null device's record of calls is the tests'; the figures are the game's own work.
  d3d9::NullLog().enabled = false;
  game3d::FillDesignTables();
  chess::ClearHooks();
  game3d::InstallSceneHooks();
  benchmark::RunSpecifiedBenchmarks();
  TearDownScene();
  benchmark::Shutdown();
  return 0;
}
