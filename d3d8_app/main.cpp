// Korvane, the older program: a chess game on the Direct3D 8 engine.
#include <cstdio>
#include <cstdlib>

#include "app/main_program.h"
#include "d3d8/design_tables.h"
#include "d3d8/engine.h"
#include "d3d8_app/main_window.h"
#include "platform/vcl/forms.h"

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

// Only fills in what is particular to this program and hands over to app::RunProgram. There is no
// return statement, so if that call comes back the exit status is 0; the other statuses in the
// usage text are not produced here.
int main(int argc, char** argv) {
  using namespace korvane;
  app::TProgramSteps steps;
  steps.name = "chess-d3d8";
  steps.usage = kUsage;
  steps.beforeWindows = [] {
    d3d8::FillDesignTables();
    // The start-up benchmark's mark (table-bench --startup): this build keeps no start log.
    const char* mark = std::getenv("KORVANE_FIRST_FRAME_MARK");
    // An unset variable and an empty one both leave the callback uninstalled.
    if (mark && *mark)
      d3d8::OnFirstFramePresented = [] {
        std::fputs("chess-d3d8: first frame presented\n", stderr);
        // Flushed so that whoever waits for the mark sees it at once.
        std::fflush(stderr);
      };
  };
  // The form is created inside a callback, so nothing of the window exists until RunProgram calls
  // it.
  steps.createMainWindow = [] { return vcl::Application->CreateForm<d3d8::TFMain>(); };
  app::RunProgram(argc, argv, steps);
}
