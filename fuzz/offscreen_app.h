// An offscreen QApplication for the fuzz targets whose readers are controls or draw.
#pragma once

#include <QApplication>

#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "platform/vcl/dialogs.h"

namespace korvane::fuzz {

// One offscreen QApplication for the whole run; message boxes answer OK at once. Whatever the
// controls save goes to the scratch folder.
inline void StartQt() {
  (void)ScratchDir();
  static int argc = 1;
  static char name[] = "korvane_fuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!QApplication::instance()) new QApplication(argc, argv);  // lives to the end of the run
  vcl::SetMessageHook([](const vcl::TMessageRequest&) { return vcl::mrOk; });
}

}  // namespace korvane::fuzz
