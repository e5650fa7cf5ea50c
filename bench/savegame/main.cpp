// Speed of saved games: the listing the file panel shows, on a folder of 10,000 saved games (only
// the first 128 by name are opened), and saving and loading a game of 300 moves with a comment on
// every move. Everything is written into a temporary folder that goes at the end.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/game_files.h"
#include "chess/board.h"
#include "chess/move_entry.h"
#include "chess/notation.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/forms.h"
#include "tools/cli/command_line.h"

using namespace korvane;
using Clock = std::chrono::steady_clock;

namespace {

const char kUsage[] =
    "usage: savegame-bench\n"
    "Writes 10,000 saved games into a temporary folder ($TMPDIR or /tmp), times listing them as\n"
    "the file panel does, then times saving and loading a game of 300 moves with comments; the\n"
    "folder is removed at the end. One line per figure: savegame-bench KEY VALUE ms.\n"
    "Exit status: 0 done, 1 a result was wrong, 2 bad arguments or the folder cannot be written.\n";

// The path stays empty until main has made the folder, so a run that fails earlier removes
// nothing. The error_code overload keeps a failed removal from throwing out of the destructor.
struct TemporaryFolder {
  std::filesystem::path path;
  ~TemporaryFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The median of five timed runs, in milliseconds.
template <class F>
double Median(F run) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const Clock::time_point start = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // Index 2 is the middle of five sorted times, so one or two slow runs, such as a first one with
  // cold caches, do not set the figure.
  return ms[2];
}

// 300 moves of knights going out and back, each move with a comment.
std::string LongGame() {
  static const char* const moves[4][2] = {{"Nf3", "Nf6"}, {"Ng1", "Ng8"}, {"Nc3", "Nc6"}, {"Nb1", "Nb8"}};
  std::string pgn = "[Event \"Long\"]\n[Site \"Stockholm\"]\n[Result \"*\"]\n\n";
  for (int m = 1; m <= 300; ++m) {
    // The four pairs repeat: move 1 takes Nf3 Nf6, move 2 Ng1 Ng8, move 4 Nb1 Nb8, move 5 Nf3
    // again. Each cycle brings the knights home, so every move stays legal however long the game;
    // 300 moves are 75 full cycles.
    const auto& pair = moves[(m - 1) % 4];
    pgn += std::to_string(m) + ". " + pair[0] + " {a move out and back again, number " + std::to_string(m) +
           "} " + pair[1] + " {and the answer} ";
  }
  return pgn + "*\n";
}

int Run(const std::string& pattern) {
  // Answers each message request with OK at once, so no dialog can hold up an unattended run.
  vcl::SetMessageHook([](const vcl::TMessageRequest&) { return vcl::mrOk; });
  chess::TNotation notation(nullptr);
  notation.SetEnglish(true);
  // The game's move list; its position becomes the game's, as the main window makes it.
  chess::Notation = &notation;
  // Set before LoadPGN and GoToEnd below, so that the moves they make reach the game's position.
  notation.OnMoveChange = [](vcl::TObject*, const chess::TZug& zug, const chess::TSchachbrett& board, bool) {
    chess::SetPositionFromZug(board, zug);
  };

  // The folder: 10,000 small saved games.
  app::TSavedGame record;
  for (int i = 0; i < 10000; ++i) {
    record.Comment = "game number " + std::to_string(i);
    std::string error;
    // Counting from 100000 gives every name six digits (100000 to 109999), so order by name is
    // also order by number.
    if (!app::WriteFileAtomic(pattern + "/game " + std::to_string(100000 + i) + ".sav", app::EncodeSavedGame(record), error)) {
      std::fprintf(stderr, "savegame-bench: cannot write the folder: %s\n", error.c_str());
      return cli::kExitUsage;
    }
  }
  std::size_t listed = 0;
  // The call names no folder; main has pointed KORVANE_HOME at this one before Run. It is timed
  // before the long game is saved.
  const double list = Median([&] { listed = app::ListGameFiles("sav").size(); });
  std::printf("savegame-bench list-10000-files %.2f ms\n", list);

  if (notation.LoadPGN(LongGame()) != 0) {
    std::fprintf(stderr, "savegame-bench: the long game does not read: %s\n", notation.ReadErrorDetail.c_str());
    return cli::kExitFaults;
  }
  notation.GoToEnd();
  // A copy of the position after the last move, compared at the end with the board that loading
  // leaves.
  const chess::TSchachbrett board = chess::Board;
  bool saved = true, loaded = true;
  // The && keeps a failure from any of the five runs, and skips the call in the runs after it.
  const double save = Median([&] { saved = saved && app::SaveGame("long", "three hundred moves"); });
  // Reads the file the save runs have just written, so saving has to come first.
  const double load = Median([&] { loaded = loaded && app::LoadGame("long.sav"); });
  std::printf("savegame-bench save-300-moves %.2f ms\n", save);
  std::printf("savegame-bench load-300-moves %.2f ms\n", load);
  chess::Notation = nullptr;
  // The listing must stop exactly at its limit although 10,000 files exist. The figures are
  // already printed by now; a wrong result shows in the exit status.
  if (listed != app::MaxListedFiles || !saved || !loaded || chess::Board != board) {
    std::fprintf(stderr, "savegame-bench: wrong result (%zu listed, saved %d, loaded %d)\n", listed, saved, loaded);
    return cli::kExitFaults;
  }
  return cli::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("savegame-bench", kUsage);
  if (const int status = line.Parse(argc, argv, 0, 0); status != cli::kRun) return status;
  // An empty value counts as unset, which is why setenv is told to overwrite.
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); !platform || !*platform) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

  TemporaryFolder folder;
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  std::string pattern = (ec ? std::filesystem::path("/tmp") : tmp).string() + "/savegame_bench_XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
  if (!::mkdtemp(pattern.data())) {
    std::fprintf(stderr, "savegame-bench: cannot make a temporary folder %s\n", cli::Printable(pattern, 400).c_str());
    return cli::kExitUsage;
  }
  folder.path = pattern;
  ::setenv("KORVANE_HOME", pattern.c_str(), 1);

  int qtArgc = 1;
  vcl::Application->Initialize(qtArgc, argv);
  const int status = Run(pattern);
  // Run's move list is already destroyed here; the folder goes afterwards, when main returns.
  vcl::Application->Finalize();
  return status;
}
