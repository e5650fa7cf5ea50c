// Start-up and shut-down of the widget library, called by the program before it creates its
// first window and after its last one is gone (and by the widget tests). The steps run in a fixed
// order here, never by the order of static initialisation; shut-down runs them in reverse.
#pragma once

namespace korvane::widgets {

void SknLibraryStartup();
void SknLibraryShutdown();
bool SknLibraryStarted();

}  // namespace korvane::widgets
