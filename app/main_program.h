// What both programs' main() share: the arguments and the display checked, the allocator and
// the locale set, Qt and the skins started, the close signals, the five windows made, the loop
// run and the end. Each build brings its own steps and its main window.
#pragma once

#include <functional>

namespace korvane::app {

class TMainWindow;

struct TProgramSteps {
  const char* name;   // the program's name in its messages
  const char* usage;  // --help's text
  // Before Qt starts (a start log that must come before any window).
  std::function<void()> beforeStart;
  // Once Qt and the skins run, before the windows (the build's design tables).
  std::function<void()> beforeWindows;
  // The build's main window, made by the application.
  std::function<TMainWindow*()> createMainWindow;
  // After the windows are gone, before the process ends (the stop log).
  std::function<void()> atEnd;
};

// Runs the program; never returns. Exit status: 0 closed normally, 1 no display or a failed
// start, 2 bad arguments.
[[noreturn]] void RunProgram(int argc, char** argv, const TProgramSteps& steps);

}  // namespace korvane::app
