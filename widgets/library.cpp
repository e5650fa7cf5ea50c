#include "widgets/library.h"

#include "widgets/sysinfo.h"

namespace korvane::widgets {

namespace {
bool started = false;
}  // namespace

void SknLibraryStartup() {
  if (started) return;
  // The operating-system flags (no composition library to bind here).
  SknInitOSFlags();
  started = true;
}

void SknLibraryShutdown() {
  if (!started) return;
  started = false;
}

bool SknLibraryStarted() { return started; }

}  // namespace korvane::widgets
