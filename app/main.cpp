// Korvane: a chess game.
#include <cstdlib>

#include "app/main_program.h"
#include "app/main_window.h"
#include "engine/logger.h"
#include "game3d/design_tables.h"
#include "platform/vcl/forms.h"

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

// Only fills in the steps; RunProgram is what calls them, so nothing of the game exists yet while
// they are assigned.
int main(int argc, char** argv) {
  using namespace korvane;
  app::TProgramSteps steps;
  steps.name = "chess";
  steps.usage = kUsage;
  // The start/stop log comes first, before any window; its stop entry is written at exit.
  steps.beforeStart = [] {
    engine::StartLogger();
    // Registered as well as called in atEnd, so that an exit which skips atEnd still stops the
    // logger. StopLogger must therefore bear being called twice.
    std::atexit(engine::StopLogger);
  };
  // The tables are filled in the step before the windows because the options code of the main
  // window reads the board designs from them.
  steps.beforeWindows = [] { game3d::FillDesignTables(); };
  steps.createMainWindow = [] { return vcl::Application->CreateForm<app::TFMain>(); };
  steps.atEnd = [] { engine::StopLogger(); };
  app::RunProgram(argc, argv, steps);
}
