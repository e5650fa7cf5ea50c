// Korvane, the older program: a chess game on the Direct3D 8 engine.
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

#include "app/shell_forms.h"
#include "d3d8/design_tables.h"
#include "d3d8_app/main_window.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"
#include "widgets/library.h"

namespace {

const char kUsage[] =
    "usage: chess-d3d8\n"
    "Korvane, a chess game (the older program): shows its splash, then the table with the 3D\n"
    "board (or the 2D board where 3D is not available) with the move list and the game's\n"
    "commands (an X display is needed). Settings are read at start and written at the end\n"
    "(section \"Default\"); the 3D engine's log is d3d8/log.log in the user's data folder\n"
    "($KORVANE_HOME, else $XDG_DATA_HOME/korvane or ~/.local/share/korvane). SIGTERM, SIGINT and\n"
    "SIGHUP end it as its exit button does.\n"
    "Exit status: 0 closed normally, 1 no display, a colour depth below 16 bits or a scene that\n"
    "could not be built, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  cli::CommandLine line("chess-d3d8", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("chess-d3d8"); status != cli::kRun) return status;

  // llvmpipe maps and unmaps large vertex buffers on every draw unless glibc keeps them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Numbers are written and read with "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  int qtArgc = 1;  // the program takes no arguments, Qt's included
  vcl::Application->Initialize(qtArgc, argv);
  std::setlocale(LC_NUMERIC, "C");
  vcl::Application->OnIdle = nullptr;  // the main loop does all the work
  vcl::Application->SetTitle("Korvane");
  widgets::SknLibraryStartup();
  d3d8::FillDesignTables();
  app::InstallCloseSignals();

  auto* main = vcl::Application->CreateForm<d3d8::TFMain>();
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
#ifdef KORVANE_LEAK_CHECK_AT_EXIT
  if (status == 0) __lsan_do_leak_check();
#endif
  std::_Exit(status);
}
