// The start/stop log: one entry when the program starts and one when it ends, in
// "korvane.log" in the user's data folder, rewritten at each start. Separate from the
// engine's diagnostic log.
#pragma once

#include "engine/current_build.h"

#include <cstdio>
#include <string>

namespace korvane::engine {

class TLogger {
 public:
  // Opens `path` for writing, truncating an earlier log. A log that cannot be opened is
  // reported with one line on standard error and skipped: the program runs without it.
  explicit TLogger(const std::string& path);
  ~TLogger();
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  // "STATUS INFO : @ <time> MSG : <msg> IN : <place>", a line break and an empty line; the
  // file is flushed after each entry. A failed write is reported once and ends the log.
  void Log(const std::string& msg, const std::string& place);

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

 private:
  void fail(const char* what);

  std::FILE* file_ = nullptr;
  std::string path_;
};

// The process's logger between StartLogger and StopLogger, else null.
extern TLogger* Logger;

// The log file: "korvane.log" in settings::UserDataDir().
std::string LogFilePath();

// Creates Logger on LogFilePath() and writes "Starting Application" / "Initialization"; the
// sound layer's lines (no device, the audio libraries' messages) go to it from then on.
// Called first in main, before any window.
void StartLogger();
// Writes "Terminating Application" / "Finalization" and frees Logger; nothing when not started.
void StopLogger();

// Logs, once per process and view ("2D" or "3D"), that the view's first frame has been shown and
// how many milliseconds after the process's start: the start-up time a user waits.
void LogFirstFrame(const char* view);

}  // namespace korvane::engine
