// startup-bench: starts `chess` (beside this program) N times in 2D and N times in 3D, each time
// with a fresh KORVANE_HOME, and reads from its start log the time from the process's start to
// the first frame shown (the first presented 3D frame; in 2D the first paint of the board).
// Prints the median and the worst of each, then the idle 2D program's share of one processor
// over 10 seconds. Printed, never asserted; the machine's load average is printed with them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/program_start.h"
#include "tools/cli/command_line.h"

namespace {

namespace fs = std::filesystem;
using korvane::bench::StartedProgram;
using Clock = StartedProgram::Clock;
using namespace std::chrono_literals;

const char kUsage[] =
    "usage: startup-bench [--runs N] [--idle SECONDS]\n"
    "Starts chess (beside this program) N times (default 5) in 2D and N times in 3D, each with a\n"
    "fresh KORVANE_HOME, and prints the time from the process's start to the first frame shown\n"
    "(median and worst; goal 1.5 s to the first 3D frame), then the idle 2D program's processor\n"
    "share over SECONDS (default 10; goal under 2 % of one core). Needs an X display.\n";

// The milliseconds of the log's "First <view> frame shown N ms ..." line, once it is written.
std::optional<long> FirstFrame(StartedProgram& run, const std::string& view, std::chrono::seconds deadline) {
  const std::string mark = "First " + view + " frame shown ";
  const auto end = Clock::now() + deadline;
  while (Clock::now() < end) {
    std::ifstream log(run.Home() / "korvane.log");
    for (std::string line; std::getline(log, line);)
      if (const auto at = line.find(mark); at != std::string::npos) return std::atol(line.c_str() + at + mark.size());
    if (run.Ended()) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

// Starts the program `runs` times in one view and prints the median and the worst.
bool Measure(const fs::path& program, const std::string& view, const std::string& settings, long runs) {
  std::vector<long> times;
  for (long i = 0; i < runs; ++i) {
    StartedProgram run(program, settings);
    if (const auto ms = FirstFrame(run, view, 120s)) times.push_back(*ms);
    else std::fprintf(stderr, "startup-bench: run %ld in %s showed no %s frame\n", i + 1, view.c_str(), view.c_str());
  }
  if (times.empty()) return false;
  const auto [median, worst] = korvane::bench::MedianAndWorst(times);
  std::printf("start to first %s frame: median %ld ms, worst %ld ms (%zu runs)\n", view.c_str(), median, worst,
              times.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  long runs = 5, idle = 10;
  cli::CommandLine line("startup-bench", kUsage);
  line.Number("--runs", 1, 100, runs).Number("--idle", 1, 600, idle);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("startup-bench"); status != cli::kRun) return status;
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "chess";
  if (!fs::exists(program)) {
    std::fprintf(stderr, "startup-bench: %s not found\n", program.c_str());
    return cli::kExitUsage;
  }

  std::printf("load average before: %s\n", korvane::bench::LoadAverage().c_str());
  const std::string settings2D = "[Software\\Korvane\\30]\nEnvironment=0\n";
  bool ok = Measure(program, "2D", settings2D, runs);
  ok = Measure(program, "3D", "", runs) && ok;  // a fresh home starts in 3D

  // The idle 2D program: its first frame, a few seconds to settle, then its processor time.
  {
    StartedProgram run(program, settings2D);
    if (!FirstFrame(run, "2D", 120s)) {
      std::fprintf(stderr, "startup-bench: the idle run showed no 2D frame\n");
      ok = false;
    } else {
      std::this_thread::sleep_for(3s);
      const long long before = run.CpuTicks();
      const auto t0 = Clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(idle));
      const long long after = run.CpuTicks();
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      const double share = double(after - before) / double(::sysconf(_SC_CLK_TCK)) / seconds * 100.0;
      std::printf("idle 2D program: %.1f %% of one core over %.0f s (goal under 2 %%)\n", share, seconds);
    }
  }
  std::printf("load average after: %s\n", korvane::bench::LoadAverage().c_str());
  return ok ? cli::kExitOk : cli::kExitFaults;
}
