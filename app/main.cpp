// Korvane: a chess game.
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

#include "app/main_window.h"
#include "app/shell_forms.h"
#include "engine/logger.h"
#include "game3d/design_tables.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"
#include "widgets/library.h"

namespace {

const char kUsage[] =
    "usage: chess\n"
    "Korvane, a chess game: shows its splash, then the 3D board (or the 2D board where 3D is not\n"
    "available) with the move list and the game's commands (an X display is needed). Settings\n"
    "are read at start and written at the end; the log of the program's start and end is\n"
    "korvane.log in the user's data folder ($KORVANE_HOME, else $XDG_DATA_HOME/korvane or\n"
    "~/.local/share/korvane). SIGTERM, SIGINT and SIGHUP end it as its exit button does.\n"
    "Exit status: 0 closed normally, 1 no display, a colour depth below 16 bits or a scene that\n"
    "could not be built, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  // Arguments and the display are checked before anything starts: no log, no window.
  cli::CommandLine line("chess", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("chess"); status != cli::kRun) return status;

  // llvmpipe maps and unmaps large vertex buffers on every draw unless glibc keeps them: 3-4
  // times slower 3D without these.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // The start/stop log comes first, before any window; its stop entry is written at exit.
  engine::StartLogger();
  std::atexit(engine::StopLogger);
  // Numbers are written and read with "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  int qtArgc = 1;  // the program takes no arguments, Qt's included
  vcl::Application->Initialize(qtArgc, argv);
  std::setlocale(LC_NUMERIC, "C");
  vcl::Application->OnIdle = nullptr;  // the main loop does all the work
  vcl::Application->SetTitle("Korvane");
  widgets::SknLibraryStartup();
  game3d::FillDesignTables();
  app::InstallCloseSignals();

  auto* main = vcl::Application->CreateForm<app::TFMain>();
  app::FSplash = vcl::Application->CreateForm<app::TFSplash>();
  app::DModul = new app::TDModul(vcl::Application);
  app::FWandleUm = vcl::Application->CreateForm<app::TFWandleUm>();
  app::FHelp = vcl::Application->CreateForm<app::TFHelp>();
  if (main->ok) vcl::Application->Run();
  const int status = main->ok && !app::StartFailed ? 0 : 1;

  delete app::FHelp;
  delete app::FWandleUm;
  delete app::DModul;
  delete app::FSplash;
  delete main;
  widgets::SknLibraryShutdown();
  std::fflush(nullptr);
  // Qt's application object cannot be torn down after an OpenGL window lived; the close handler
  // has written everything that outlives the run.
  engine::StopLogger();
#ifdef KORVANE_LEAK_CHECK_AT_EXIT
  // _Exit skips LeakSanitizer's check at exit; everything the program owns is freed by now. A
  // failed run keeps its own status.
  if (status == 0) __lsan_do_leak_check();
#endif
  std::_Exit(status);
}
