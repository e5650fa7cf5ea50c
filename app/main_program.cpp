#include "app/main_program.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_LEAK_CHECK_AT_EXIT 1
#endif
#endif
#ifdef KORVANE_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif
#include <malloc.h>

#include "app/main_window_base.h"
#include "app/promotion_dialog.h"
#include "app/shell_forms.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"
#include "widgets/library.h"

namespace korvane::app {

void RunProgram(int argc, char** argv, const TProgramSteps& steps) {
  // Arguments and the display are checked before anything starts: no log, no window.
  cli::CommandLine line(steps.name, steps.usage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) std::exit(status);
  if (const int status = cli::NeedDisplay(steps.name); status != cli::kRun) std::exit(status);

  // llvmpipe maps and unmaps large vertex buffers on every draw unless glibc keeps them: 3-4
  // times slower 3D without these.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  if (steps.beforeStart) steps.beforeStart();
  // Numbers are written and read with "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  int qtArgc = 1;  // the program takes no arguments, Qt's included
  vcl::Application->Initialize(qtArgc, argv);
  std::setlocale(LC_NUMERIC, "C");
  vcl::Application->OnIdle = nullptr;  // the main loop does all the work
  vcl::Application->SetTitle("Korvane");
  widgets::SknLibraryStartup();
  if (steps.beforeWindows) steps.beforeWindows();
  InstallCloseSignals();

  TMainWindow* main = steps.createMainWindow();
  FSplash = vcl::Application->CreateForm<TFSplash>();
  DModul = new TDModul(vcl::Application);
  FWandleUm = vcl::Application->CreateForm<TFWandleUm>();
  FHelp = vcl::Application->CreateForm<TFHelp>();
  if (main->ok) vcl::Application->Run();
  const int status = main->ok && !StartFailed ? 0 : 1;

  delete FHelp;
  delete FWandleUm;
  delete DModul;
  delete FSplash;
  delete main;
  widgets::SknLibraryShutdown();
  std::fflush(nullptr);
  // Qt's application object cannot be torn down after an OpenGL window lived; the close handler
  // has written everything that outlives the run.
  if (steps.atEnd) steps.atEnd();
#ifdef KORVANE_LEAK_CHECK_AT_EXIT
  // _Exit skips LeakSanitizer's check at exit; everything the program owns is freed by now. A
  // failed run keeps its own status.
  if (status == 0) __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace korvane::app
