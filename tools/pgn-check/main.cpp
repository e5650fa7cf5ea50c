// pgn-check FILE...: reads every game of the PGN files through the move list's reader, writes it
// back, reads the written text again and writes it again. Prints one line per game that fails
// (a read error, a written game that does not read back, or a second writing that differs from
// the first) and a summary line. Exit status 1 when a game reads with an error, a written game
// does not read back or writes differently the second time, or a file holds no game; 2 on bad
// arguments or a file that cannot be read (which wins over 1: the check is incomplete).
#include <QApplication>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/notation.h"
#include "chess/pgn_read.h"
#include "tools/cli/command_line.h"

using korvane::chess::SplitPGNGames;
using korvane::chess::TNotation;
using korvane::cli::Printable;
namespace cli = korvane::cli;

namespace {

const char kUsage[] =
    "usage: pgn-check FILE...\n"
    "Reads every game of the PGN files, writes it back, reads the written text again and writes\n"
    "it again; prints each game that fails and a summary. Exit status: 0 all games read and\n"
    "round-trip, 1 a read error, a mismatch or a file without games, 2 bad arguments or a file\n"
    "that cannot be read.\n";

std::string FirstLine(const std::string& game) {
  std::istringstream in(game);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) return line;
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line("pgn-check", kUsage);
  if (const int status = line.Parse(argc, argv, 1, 1000000); status != cli::kRun) return status;
  const std::vector<std::string>& files = line.Operands();
  // The move list is a panel: it needs a GUI application, but never a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  TNotation notation(nullptr);
  notation.SetEnglish(true);
  std::string message;
  notation.OnError = [&](korvane::vcl::TObject*, const std::string& m) { message = m; };

  long games = 0, readErrors = 0, mismatches = 0;
  long emptyFiles = 0;
  bool unreadable = false;
  for (const std::string& path : files) {
    const std::string name = Printable(path, 400);
    std::ifstream in;
    std::string error;
    std::stringstream text;
    if (cli::OpenInput(path, in, error)) {
      text << in.rdbuf();
      if (in.bad()) error = std::strerror(errno);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "pgn-check: cannot read %s: %s\n", name.c_str(), error.c_str());
      unreadable = true;
      continue;
    }
    long number = 0;
    for (const std::string& game : SplitPGNGames(text.str())) {
      ++games;
      ++number;
      message.clear();
      const std::string first = Printable(FirstLine(game));
      if (notation.LoadPGN(game) != 0) {
        ++readErrors;
        std::printf("%s: game %ld: %s: read error: %s (%s)\n", name.c_str(), number, first.c_str(),
                    Printable(message).c_str(), Printable(notation.ReadErrorDetail, 200).c_str());
      }
      std::string written, rewritten;
      notation.GetPGNText(written);
      const int32_t again = notation.LoadPGN(written);
      notation.GetPGNText(rewritten);
      if (written != rewritten) {
        ++mismatches;
        std::printf("%s: game %ld: %s: round-trip mismatch\n", name.c_str(), number, first.c_str());
      }
      if (again != 0) {
        // What the program writes must read back: a failure here is a round-trip fault too.
        if (written == rewritten) ++mismatches;
        std::printf("%s: game %ld: %s: written game reads with an error: %s\n", name.c_str(),
                    number, first.c_str(), Printable(notation.ReadErrorDetail, 200).c_str());
      }
    }
    if (number == 0) {
      ++emptyFiles;
      std::printf("%s: no game found\n", name.c_str());
    }
  }
  std::printf("pgn: %ld games, %ld read errors, %ld round-trip mismatches\n", games, readErrors,
              mismatches);
  if (unreadable) return cli::kExitUsage;
  return readErrors > 0 || mismatches > 0 || emptyFiles > 0 ? cli::kExitFaults : cli::kExitOk;
}
