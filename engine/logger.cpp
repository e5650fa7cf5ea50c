#include "engine/logger.h"

#include <locale.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/settings/paths.h"
#include "platform/sound/output.h"

namespace korvane::engine {

TLogger* Logger = nullptr;

namespace {

// The current time in the long time format of the user's locale (LC_TIME from the
// environment, whatever the process has set).
std::string longTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128] = {};
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (user) {
    strftime_l(text, sizeof text, "%X", &local, user);
    freelocale(user);
  } else {
    std::strftime(text, sizeof text, "%X", &local);
  }
  return text;
}

// Milliseconds since the process started (the kernel's start time, in clock ticks since boot,
// against the boot-time clock); -1 when it cannot be read.
long MillisecondsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: the fields count from the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22; ++i) fields >> field;  // up to field 22, the start time
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (perSecond <= 0) return -1;
  const double started = double(ticks) / double(perSecond);
  return long((double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - started) * 1000.0 + 0.5);
}

}  // namespace

TLogger::TLogger(const std::string& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) std::fprintf(stderr, "korvane: no log: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
}

TLogger::~TLogger() {
  if (file_) std::fclose(file_);
}

void TLogger::Log(const std::string& msg, const std::string& place) {
  if (!file_) return;
  // Every entry ends with CR LF and an empty line, as the log has always been written.
  const std::string line =
      "STATUS INFO : @ " + longTimeNow() + " MSG : " + msg + " IN : " + place + "\r\n\r\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
    fail("cannot write");
}

void TLogger::fail(const char* what) {
  std::fprintf(stderr, "korvane: log stopped: %s %s: %s\n", what, path_.c_str(), std::strerror(errno));
  std::fclose(file_);
  file_ = nullptr;
}

std::string LogFilePath() { return settings::UserDataDir() + "/korvane.log"; }

void StartLogger() {
  if (Logger) return;
  Logger = new TLogger(LogFilePath());
  Logger->Log("Starting Application", "Initialization");
  // What the sound layer and the audio libraries have to say belongs here, not on the terminal.
  sound::SetLogSink([](const std::string& line) {
    if (Logger) Logger->Log(line, "Sound");
  });
}

void StopLogger() {
  if (!Logger) return;
  sound::SetLogSink(nullptr);
  Logger->Log("Terminating Application", "Finalization");
  delete Logger;
  Logger = nullptr;
}

void LogFirstFrame(const char* view) {
  static std::atomic<bool> shown2D{false}, shown3D{false};
  std::atomic<bool>& shown = std::strcmp(view, "3D") == 0 ? shown3D : shown2D;
  if (!Logger || shown.exchange(true)) return;
  Logger->Log("First " + std::string(view) + " frame shown " + std::to_string(MillisecondsSinceProcessStart()) +
                  " ms after the process start",
              "Start");
}

}  // namespace korvane::engine
