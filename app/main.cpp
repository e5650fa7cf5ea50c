// Korvane: a chess game.
#include <clocale>
#include <cstdlib>
#include <malloc.h>

#include "app/play_window.h"
#include "engine/logger.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"

namespace {

const char kUsage[] =
    "usage: korvane\n"
    "Korvane, a chess game: opens the play window (an X display is needed). The log of the\n"
    "program's start and end is korvane.log in the user's data folder ($KORVANE_HOME, else\n"
    "$XDG_DATA_HOME/korvane or ~/.local/share/korvane).\n"
    "Exit status: 0 closed normally, 1 no display, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace korvane;
  // Arguments and the display are checked before anything starts: no log, no window.
  cli::CommandLine line("korvane", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  if (const int status = cli::NeedDisplay("korvane"); status != cli::kRun) return status;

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
  vcl::Application->SetTitle("Korvane");
  auto* window = vcl::Application->CreateForm<app::TPlayWindow>();
  window->RunGame();
  delete window;
  vcl::Application->Finalize();
  return 0;
}
