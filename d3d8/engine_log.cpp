// The stop-watch in Singles and the engine's log file.
#include <cstdio>
#include <filesystem>

#include "d3d8/engine.h"
#include "platform/settings/paths.h"

namespace korvane::d3d8 {

float TEngine::Timer(uint8_t Command) {
  if (Command == 0) UsePerformanceCounter = 1;  // the monotonic clock always answers
  // Absolute time counts from the stop-watch's own start, not from the clock's zero: a Single
  // then keeps millisecond steps for days of running.
  if (Command == 5) return float(StopWatch.SinceInitialise());
  return float(StopWatch.Command(Command));
}

// ---- Log

namespace {

// The log's file when a program chose its own; gLogFileChosen false: this build's.
std::string gLogFile;
bool gLogFileChosen = false;

}  // namespace

std::string TEngine::LogFileName() {
  // A folder of its own: the current build keeps its "log.log" in the user's folder, and this
  // build empties its log at every start.
  return gLogFileChosen ? gLogFile : settings::UserDataDir() + "/d3d8/log.log";
}

void TEngine::SetLogFileName(const std::string& Path) {
  gLogFile = Path;
  gLogFileChosen = true;
}

void TEngine::UseDefaultLogFile() {
  gLogFile.clear();
  gLogFileChosen = false;
}

void TEngine::StartLog() {
  LogOn = 1;
  LogFailureReported = false;
  const std::string file = LogFileName();
  if (file.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "korvane: the log %s cannot be written; it is not kept\n", file.c_str());
    LogFailureReported = true;
    return;
  }
  std::fclose(f);
}

void TEngine::Log(const std::string& Text) {
  if (!LogOn) return;
  const std::string file = LogFileName();
  if (file.empty()) return;
  std::FILE* f = std::fopen(file.c_str(), "ab");
  bool written = false;
  if (f) {
    written = std::fwrite(Text.data(), 1, Text.size(), f) == Text.size() && std::fputc('\n', f) != EOF;
    written = std::fclose(f) == 0 && written;
  }
  if (!written && !LogFailureReported) {
    std::fprintf(stderr, "korvane: the log %s cannot be written; its lines are lost\n",
                 file.c_str());
    LogFailureReported = true;
  }
}

void TEngine::StopLog() { LogOn = 0; }

}  // namespace korvane::d3d8
