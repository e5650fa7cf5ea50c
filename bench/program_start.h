// What the start-up benchmarks share: a program of the build started as a new user starts it
// (a fresh KORVANE_HOME with the given settings, no sound device, on the X display of the
// benchmark) and ended as the desktop ends it; the median and the worst of a series; the
// machine's load average.
#pragma once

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
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvane::bench {

// One started program with a home of its own, ended (and its home removed) on destruction.
class StartedProgram {
 public:
  using Clock = std::chrono::steady_clock;

  // env: more variables for the program; stderrPipe: its standard error to a pipe (ErrorPipe),
  // else to /dev/null like its standard output.
  StartedProgram(const std::filesystem::path& program, const std::string& settings,
                 const std::vector<std::pair<std::string, std::string>>& env = {}, bool stderrPipe = false) {
    char pattern[] = "/tmp/korvane-startup-XXXXXX";
    if (const char* dir = ::mkdtemp(pattern)) home_ = dir;
    if (home_.empty()) return;
    if (!settings.empty()) std::ofstream(home_ / "korvane.ini") << settings;
    int fds[2] = {-1, -1};
    if (stderrPipe && ::pipe(fds) != 0) return;
    std::fflush(nullptr);  // nothing buffered may be written twice by the child
    started_ = Clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "w", stdout);
      if (stderrPipe) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
      } else {
        std::freopen("/dev/null", "w", stderr);
      }
      ::setenv("KORVANE_HOME", home_.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("ALSOFT_DRIVERS", "null", 0);
      for (const auto& [key, value] : env) ::setenv(key.c_str(), value.c_str(), 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (stderrPipe) {
      ::close(fds[1]);
      errors_ = fds[0];
    }
  }
  ~StartedProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      const auto end = Clock::now() + std::chrono::seconds(30);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > end) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (errors_ >= 0) ::close(errors_);
    std::error_code ec;
    if (!home_.empty()) std::filesystem::remove_all(home_, ec);
  }
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  const std::filesystem::path& Home() const { return home_; }
  Clock::time_point Started() const { return started_; }
  // Whether the program has ended (collected once).
  bool Ended() {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }
  // The read end of its standard error, -1 without the pipe.
  int ErrorPipe() const { return errors_; }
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
  std::filesystem::path home_;
  pid_t pid_ = -1;
  int errors_ = -1;
  Clock::time_point started_{};
};

inline std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The median and the worst of a series (not empty).
inline std::pair<long, long> MedianAndWorst(std::vector<long> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const long median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  return {median, times.back()};
}

}  // namespace korvane::bench
