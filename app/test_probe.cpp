#include "app/test_probe.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window_base.h"
#include "app/network_game.h"
#include "app/shell_forms.h"
#include "chess/board.h"
#include "chess/brett.h"
#include "chess/fen.h"
#include "chess/think.h"
#include "chess/turn.h"
#include "chess/hooks.h"
#include "chess/game.h"
#include "chess/notation.h"
#include "platform/vcl/classes.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/help_browser.h"
#include "platform/vcl/stdctrls.h"
#include "widgets/graphic_button.h"

namespace korvane::app {

namespace {

// The pending request: 0 none, 1 the whole probe (SIGUSR1), 2 without the figures' click points
// (SIGUSR2); the whole one wins when both came.
std::atomic<int> Requested{0};
extern "C" void OnProbeSignal(int signal) {
  if (signal == SIGUSR1) {
    Requested.store(1);
  } else {
    int none = 0;
    Requested.compare_exchange_strong(none, 2);
  }
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void Component(std::ostringstream& out, vcl::TComponent* component) {
  auto* control = dynamic_cast<vcl::TControl*>(component);
  out << "component " << component->Name() << " class=" << component->ClassName();
  if (control) {
    const vcl::TPoint origin = control->ClientToScreen(vcl::TPoint{0, 0});
    out << " rect=" << origin.X << "," << origin.Y << "," << control->Width() << "," << control->Height()
        << " visible=" << (control->Visible() ? 1 : 0) << " showing=" << (control->Showing() ? 1 : 0)
        << " enabled=" << (control->Enabled() ? 1 : 0);
  }
  if (auto* button = dynamic_cast<widgets::TSknBaseGraphicButton*>(component))
    out << " down=" << (button->Pressed() ? 1 : 0);
  if (auto* combo = dynamic_cast<vcl::TCustomComboBox*>(component))
    out << " index=" << combo->ItemIndex() << " dropped=" << (combo->DroppedDown() ? 1 : 0);
  // A list box: its selection, the height of a row and its lines, " | " between them.
  if (auto* list = dynamic_cast<vcl::TCustomListBox*>(component)) {
    out << " index=" << list->ItemIndex() << " row=" << (list->Count() > 0 ? list->ItemRect(0).Height() : 0)
        << " text=";
    for (int i = 0; i < list->Count(); ++i) out << (i ? " | " : "") << OneLine(list->Items()->Strings(i));
    out << "\n";
    return;
  }
  // The help browser: the file of the page it shows.
  if (auto* browser = dynamic_cast<vcl::THelpBrowser*>(component)) {
    out << " text=" << std::filesystem::path(browser->LocationFile()).filename().string() << "\n";
    return;
  }
  if (control) out << " text=" << OneLine(control->Caption());
  out << "\n";
}

}  // namespace

std::string ProbeText(TMainWindow& w, bool figureTops) {
  std::ostringstream out;
  std::string fen;
  chess::TZug state{};
  state.SideToMove = int8_t(chess::SideToMove);
  // The game's position, not the working position of a search that runs meanwhile.
  chess::PositionToFEN(chess::GamePosition(), state, 1, fen, false);
  out << "Board=" << fen << "\n";
  // What the 2D board itself holds and shows.
  chess::TSchachbrett shown{};
  w.Brett2D->GetStellung(shown);
  std::string shownFen;
  chess::PositionToFEN(shown, state, 1, shownFen, false);
  out << "Board2D=" << shownFen << "\n";
  out << "SideToMove=" << chess::SideToMove << "\n";
  out << "PlayerToMove=" << chess::PlayerToMove << "\n";
  out << "GameStarted=" << (chess::GameStarted ? 1 : 0) << "\n";
  out << "NetworkGame=" << (NetworkGame ? 1 : 0) << "\n";
  out << "NetworkStatusText=" << w.NetworkStatusText << "\n";
  out << "IsThinking=" << (chess::IsThinking() ? 1 : 0) << "\n";
  // A figure's walk, fight or fall that the game waits for before it goes on (3D).
  out << "AnimationAwaited=" << (w.AnimationAwaited() ? 1 : 0) << "\n";
  // The turn's one state (idle, hand-over, walking, thinking, closing).
  out << "TurnPhase=" << chess::TurnPhaseName(chess::CurrentTurnPhase()) << "\n";
  out << "LastNotice=" << OneLine(w.LastNotice) << "\n";
  out << "QuitRequested=" << (QuitRequested ? 1 : 0) << "\n";
  // The splash lives until the start has ended and the main loop runs.
  out << "Splash=" << (FSplash ? 1 : 0) << "\n";
  out << "Frames=" << FramesDrawn << "\n";
  out << "GameEnded=" << (chess::GameEnded ? 1 : 0) << "\n";
  out << "WhiteComputer=" << (chess::Players[0].IsComputer ? 1 : 0) << "\n";
  out << "BlackComputer=" << (chess::Players[1].IsComputer ? 1 : 0) << "\n";
  // The move list's main line, each move as its squares (the 10 x 12 board's numbers) and the
  // promotion's signed piece code: "35-55 ... 82-92=5".
  out << "Moves=";
  if (w.Notation && w.Notation->Root)
    for (const chess::TBaum* node = w.Notation->Root->First; node; node = node->Next) {
      out << (node == w.Notation->Root->First ? "" : " ") << int(node->Zug.From) << "-" << int(node->Zug.To);
      if (node->Zug.Promotion) out << "=" << int(node->Zug.Promotion);
    }
  out << "\n";
  // Where the move list's current move is written on the screen (a click there selects it).
  if (w.Notation && w.Notation->PaintBox && w.Notation->CurNode && w.Notation->Highlighted == w.Notation->CurNode) {
    const vcl::TPoint at = w.Notation->PaintBox->ClientToScreen(
        vcl::TPoint{w.Notation->HighlightX + 4, w.Notation->HighlightY + w.Notation->LineHeight / 2});
    out << "NotationMove=" << at.X << "," << at.Y << "\n";
  }
  for (int i = 0; i < vcl::Screen->FormCount(); ++i) {
    vcl::TCustomForm* form = vcl::Screen->Forms(i);
    if (!form || !form->Modal() || !form->Visible()) continue;
    out << "modal " << form->ClassName() << " " << OneLine(form->Caption()) << "\n";
    // Its named controls too (the promotion dialog's buttons), to be clicked by a test.
    for (int j = 0; j < form->ComponentCount(); ++j)
      if (!form->Components(j)->Name().empty()) Component(out, form->Components(j));
  }
  for (const std::string& text : vcl::OpenMessageBoxes()) out << "modal MessageBox " << OneLine(text) << "\n";
  if (const vcl::TOpenFileDialog file = vcl::OpenFileDialog(); file.open) {
    out << "modal FileDialog " << OneLine(file.title) << "\n";
    out << "FileNameFocused=" << (file.nameFocused ? 1 : 0) << "\n";
  }
  // The page the help window shows, while it is open.
  if (FHelp && FHelp->Visible() && FHelp->Browser)
    out << "HelpPage=" << std::filesystem::path(FHelp->Browser->LocationFile()).filename().string() << "\n";
  out << "component " << w.Name() << " class=" << w.ClassName() << " rect=" << w.Left() << "," << w.Top() << ","
      << w.Width() << "," << w.Height() << " visible=" << (w.Visible() ? 1 : 0) << " text=" << w.Caption() << "\n";
  for (int i = 0; i < w.ComponentCount(); ++i) Component(out, w.Components(i));
  // The build's 3D lines: the view's mode, the engine's objects, the cells and figures.
  w.WriteProbe3D(out, figureTops);
  return out.str();
}

void InstallTestProbe(TMainWindow* window) {
  const char* name = std::getenv("KORVANE_TEST_PROBE");
  const char* home = std::getenv("KORVANE_HOME");
  if (!name || !*name || !home || !*home) return;
  const std::filesystem::path file = std::filesystem::path(home) / std::filesystem::path(name).filename();
  struct sigaction action {};
  action.sa_handler = &OnProbeSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGUSR1, &action, nullptr);
  ::sigaction(SIGUSR2, &action, nullptr);
  // A timer of the GUI thread: it fires in the main loop and in every modal loop alike.
  auto* timer = new vcl::TTimer(window);
  timer->SetInterval(50);
  timer->OnTimer = [window, file](vcl::TObject*) {
    const int request = Requested.exchange(0);
    if (!request) return;
    const std::filesystem::path part = file.string() + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << ProbeText(*window, request == 1);
    }
    std::error_code ec;
    std::filesystem::rename(part, file, ec);
  };
  timer->SetEnabled(true);
}

}  // namespace korvane::app
