// table-bench: ms per frame of the older game's table scene as CreateGameObjects builds it, at
// 800 x 600 on the OpenGL device (run it on an X display, e.g. under Xvfb), after a warm-up, over
// 300 frames; one line per case, "table-bench case=NAME samples=S ms_per_frame=M". Cases: (a)
// set 1, table "Classic", board mirror, top lamp; (a-nomirror) the same without a mirror, so the
// mirror's pass shows apart; (b) (a) with shadows; (c) the table-and-board mirror, shadows,
// reflections, material "Iron"; (d) set 9 with its graveyard; (e) set 8 with every mirror,
// shadows and reflections forced on. Every case runs without and with multisampling (the
// samples the device offers, 0 none). First "table-bench create_ms=T": the time of
// CreateGameObjects. Printed, never asserted. --cases a,b,... runs only those, --quick times
// 100 frames a case, --no-msaa only the run without multisampling; --passes adds each case's
// parts of the frame (passes.h) and --shot FOLDER saves each case's frame as NAME-SAMPLES.png.
// With --startup it times the older program instead: `chess-d3d8` (beside this program) started
// N times, each with a fresh KORVANE_HOME as a new user starts it (in 3D), from the fork to its
// first presented frame with the table scene drawn (the program's KORVANE_FIRST_FRAME_MARK line);
// the median and the worst, and the load average before and after.
#include <malloc.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_window.h"
#include "bench/d3d8_frames.h"
#include "bench/program_start.h"
#include "bench/table/passes.h"
#include "d3d8/board_design.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8/figure.h"
#include "d3d8/game_host.h"
#include "d3d8/game_state.h"
#include "d3d8/physics.h"
#include "d3d8/table_scene.h"
#include "platform/vcl/vcl.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using d3d8::TButton;
using d3d8::TCombo;

namespace {

d3d8::TDefaultHost& Options() { return d3d8::DefaultHost(); }
int32_t& Combo(TCombo c) { return Options().combos[std::size_t(c)]; }
bool& Button(TButton b) { return Options().buttons[std::size_t(b)]; }

double RunCase(const char* name, d3d8::TEngine& engine, int frames) {
  const double ms = bench::TimeFrames(engine, nullptr, frames);
  std::printf("table-bench case=%s samples=%d ms_per_frame=%.3f\n", name,
              int(engine.PresentParams.MultiSampleType), ms);
  std::fflush(stdout);
  return ms;
}

// Every case is seen from the game's start view, the camera at rest, so that the cases and two
// runs' pictures compare.
void StartView(d3d8::TEngine& engine) {
  engine.SetCameraEyeRotation({-0.22f, 11.65f, -14.298f}, {0.62f, -0.03f, 0});
  engine.MoveSpeed = engine.TurnSpeed = 0;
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
  StartView(engine);
}

const char kUsage[] =
    "usage: table-bench [--cases a,b,...] [--quick] [--no-msaa] [--passes] [--shot FOLDER]\n"
    "       table-bench --startup [--runs N]\n"
    "Prints the older game's table scene's ms per frame at 800 x 600 (an X display is needed):\n"
    "table-bench create_ms=T, then one line per case and sample count: table-bench case=NAME\n"
    "samples=S ms_per_frame=M. Cases: a, a-nomirror, b, c, d, e (--cases: only those named).\n"
    "--quick: 100 frames a case instead of 300; --no-msaa: only without multisampling;\n"
    "--passes: each case's parts of the frame (ms, triangles, samples) and its shadow volumes;\n"
    "--shot FOLDER: each case's frame saved as FOLDER/NAME-SAMPLES.png.\n"
    "--startup: starts chess-d3d8 (beside this program) N times (default 5), each with a fresh\n"
    "KORVANE_HOME, and prints the time from its start to its first presented 3D frame:\n"
    "table-bench startup runs=R median_ms=M worst_ms=W (goal 1.5 s on 8 cores).\n"
    "Exit status: 0 done, 1 no display, no 3D, no scene or no frame, 2 bad arguments.\n";

// The milliseconds from the program's start to its line saying the first frame was presented;
// none when it ended or stayed silent until the deadline. `text`: what it wrote meanwhile.
std::optional<long> FirstFramePresented(bench::StartedProgram& run, std::chrono::seconds deadline, std::string& text) {
  using Clock = bench::StartedProgram::Clock;
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    pollfd wait{run.ErrorPipe(), POLLIN, 0};
    if (::poll(&wait, 1, 20) > 0) {
      char buffer[512];
      const ssize_t got = ::read(run.ErrorPipe(), buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;  // its standard error closed: it ended
      text.append(buffer, std::size_t(got));
      if (text.find("first frame presented") != std::string::npos)
        return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - run.Started()).count());
    } else if (run.Ended()) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

int MeasureStartup(long runs) {
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "chess-d3d8";
  if (!std::filesystem::exists(program)) {
    std::fprintf(stderr, "table-bench: %s not found\n", program.c_str());
    return cli::kExitUsage;
  }
  std::printf("table-bench load_average_before=%s\n", bench::LoadAverage().c_str());
  std::vector<long> times;
  for (long i = 0; i < runs; ++i) {
    bench::StartedProgram run(program, "", {{"KORVANE_FIRST_FRAME_MARK", "1"}}, true);
    std::string said;
    if (const auto ms = FirstFramePresented(run, std::chrono::seconds(120), said))
      times.push_back(*ms);
    else
      std::fprintf(stderr, "table-bench: run %ld presented no frame; it wrote:\n%s\n", i + 1,
                   said.substr(said.size() > 2000 ? said.size() - 2000 : 0).c_str());
  }
  std::printf("table-bench load_average_after=%s\n", bench::LoadAverage().c_str());
  if (times.empty()) return cli::kExitFaults;
  const auto [median, worst] = bench::MedianAndWorst(times);
  std::printf("table-bench startup runs=%zu median_ms=%ld worst_ms=%ld\n", times.size(), median, worst);
  return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // llvmpipe maps and unmaps large buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  bool startup = false, quick = false, noMsaa = false, passes = false;
  long runs = 5;
  std::string only, shots;
  cli::CommandLine line("table-bench", kUsage);
  line.Flag("--startup", startup).Number("--runs", 1, 100, runs).Text("--cases", only).Flag("--quick", quick);
  line.Flag("--no-msaa", noMsaa).Flag("--passes", passes).Text("--shot", shots);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("table-bench"); status != cli::kRun) return status;
  if (startup) return MeasureStartup(runs);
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
  const double start = bench::NowMs();
  const bool built = d3d8::CreateGameObjects();
  std::printf("table-bench create_ms=%.1f\n", bench::NowMs() - start);
  if (!built) {
    std::fprintf(stderr, "table-bench: the table scene was not built\n");
    std::fflush(nullptr);
    std::_Exit(cli::kExitFaults);
  }

  // The game would ask to switch options off when the frames are slow; the cases keep theirs.
  engine.OnLowFPS = nullptr;
  const TCase cases[] = {{"a", 0, 0, true, false, false, false},
                         {"a-nomirror", 0, 0, false, false, false, false},
                         {"b", 0, 0, true, false, true, false},
                         {"c", 0, 4, true, true, true, true},
                         {"d", 8, 0, true, false, false, false},
                         {"e", 7, 0, true, true, true, true}};
  const auto wanted = [&](const TCase& c) {
    if (only.empty()) return true;
    const std::string list = "," + only + ",";
    return list.find("," + std::string(c.name) + ",") != std::string::npos;
  };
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
      if (!wanted(c)) continue;
      Apply(engine, c);
      RunCase(c.name, engine, quick ? 100 : 300);
      if (passes) bench::PrintTablePasses(engine, c.name, quick ? 20 : 60);
      StartView(engine);
      if (!shots.empty())
        bench::TakeTableShot(engine, shots + "/" + c.name + "-" + std::to_string(int(samples)) + ".png");
    }
    if (offered == d3d8::D3DMULTISAMPLE_NONE || noMsaa) break;  // no multisampling to compare
  }
  d3d8::DestroyPhysics();
  d3d8::Figures.clear();
  engine.Cleanup();
  delete d3d8::TheEngine;
  std::fflush(nullptr);
  std::_Exit(0);
}
