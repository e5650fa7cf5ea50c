// The test probe: with KORVANE_TEST_PROBE (a file name) and KORVANE_HOME set, SIGUSR1 makes the
// program write its state to that file inside KORVANE_HOME (a temporary file, then renamed), from
// whatever loop runs, modal ones included; SIGUSR2 the same without the figures' click points,
// the costly part, for a test that polls for something else. Read-only: it changes nothing in
// the program.
#pragma once

#include <string>

namespace korvane::app {

class TMainWindow;

// Arms the probe for `window` when both variables are set; otherwise does nothing.
void InstallTestProbe(TMainWindow* window);
// The state as the probe writes it.
std::string ProbeText(TMainWindow& window, bool figureTops = true);

}  // namespace korvane::app
