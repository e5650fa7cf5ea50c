// startup-bench: starts `chess` (beside this program) N times in 2D and N times in 3D, each time
// with a fresh KORVANE_HOME, and reads from its start log the time from the process's start to
// the first frame shown (the first presented 3D frame; in 2D the first paint of the board).
// Prints the median and the worst of each, then the idle 2D program's share of one processor
// over 10 seconds. Printed, never asserted; the machine's load average is printed with them.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/cli/command_line.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char kUsage[] =
    "usage: startup-bench [--runs N] [--idle SECONDS]\n"
    "Starts chess (beside this program) N times (default 5) in 2D and N times in 3D, each with a\n"
    "fresh KORVANE_HOME, and prints the time from the process's start to the first frame shown\n"
    "(median and worst; goal 1.5 s to the first 3D frame), then the idle 2D program's processor\n"
    "share over SECONDS (default 10; goal under 2 % of one core). Needs an X display.\n";

// One started program with a home of its own, ended (and its home removed) on destruction.
class Run {
 public:
  Run(const fs::path& program, const std::string& settings) {
    char pattern[] = "/tmp/korvane-startup-XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) home_ = dir;
    if (home_.empty()) return;
    if (!settings.empty()) std::ofstream(home_ / "korvane.ini") << settings;
    std::fflush(nullptr);  // nothing buffered may be written twice by the child
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::freopen("/dev/null", "w", stderr);
      ::setenv("KORVANE_HOME", home_.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("ALSOFT_DRIVERS", "null", 0);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Run() {
    if (pid_ > 0) {
      // Ended as the desktop ends it; killed when it does not end in time.
      ::kill(pid_, SIGTERM);
      const auto end = Clock::now() + 30s;
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(20ms);
      }
    }
    std::error_code ec;
    if (!home_.empty()) fs::remove_all(home_, ec);
  }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The milliseconds of the log's "First <view> frame shown N ms ..." line, once it is written.
  std::optional<long> FirstFrame(const std::string& view, std::chrono::seconds deadline) {
    const std::string mark = "First " + view + " frame shown ";
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
      std::ifstream log(home_ / "korvane.log");
      for (std::string line; std::getline(log, line);)
        if (const auto at = line.find(mark); at != std::string::npos)
          return std::atol(line.c_str() + at + mark.size());
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
  }
  // The processor time the process has used so far, in clock ticks (all its threads).
  long long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 14; ++i) fields >> field;  // up to field 14, the user time
    long long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
  }

 private:
  fs::path home_;
  pid_t pid_ = -1;
};

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Starts the program `runs` times in one view and prints the median and the worst.
bool Measure(const fs::path& program, const std::string& view, const std::string& settings, long runs) {
  std::vector<long> times;
  for (long i = 0; i < runs; ++i) {
    Run run(program, settings);
    if (const auto ms = run.FirstFrame(view, 120s)) times.push_back(*ms);
    else std::fprintf(stderr, "startup-bench: run %ld in %s showed no %s frame\n", i + 1, view.c_str(), view.c_str());
  }
  if (times.empty()) return false;
  std::sort(times.begin(), times.end());
  const long median = times.size() % 2 ? times[times.size() / 2]
                                        : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
  std::printf("start to first %s frame: median %ld ms, worst %ld ms (%zu runs)\n", view.c_str(), median,
              times.back(), times.size());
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

  std::printf("load average before: %s\n", LoadAverage().c_str());
  const std::string settings2D = "[Software\\Korvane\\30]\nEnvironment=0\n";
  bool ok = Measure(program, "2D", settings2D, runs);
  ok = Measure(program, "3D", "", runs) && ok;  // a fresh home starts in 3D

  // The idle 2D program: its first frame, a few seconds to settle, then its processor time.
  {
    Run run(program, settings2D);
    if (!run.FirstFrame("2D", 120s)) {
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
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return ok ? cli::kExitOk : cli::kExitFaults;
}
