// pgn-check FILE...: reads every game of the PGN files through the move list's reader, writes it
// back, reads the written text again and writes it again. Prints one line per game that fails
// (a read error, a written game that does not read back, or a second writing that differs from
// the first) and a summary line; exits 1 when any written game does not read back or writes
// differently the second time, 2 when a file cannot be read.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "chess/notation.h"
#include "chess/pgn_read.h"

using korvane::chess::SplitPGNGames;
using korvane::chess::TNotation;

namespace {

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
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  // The move list is a panel: it needs a GUI application, but never a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  TNotation notation(nullptr);
  notation.SetEnglish(true);
  std::string message;
  notation.OnError = [&](korvane::vcl::TObject*, const std::string& m) { message = m; };

  long games = 0, readErrors = 0, mismatches = 0;
  bool unreadable = false;
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read file\n", argv[a]);
      unreadable = true;
      continue;
    }
    std::stringstream text;
    text << in.rdbuf();
    long number = 0;
    for (const std::string& game : SplitPGNGames(text.str())) {
      ++games;
      ++number;
      message.clear();
      const std::string first = FirstLine(game);
      if (notation.LoadPGN(game) != 0) {
        ++readErrors;
        std::printf("%s: game %ld: %s: read error: %s (%s)\n", argv[a], number, first.c_str(),
                    message.c_str(), notation.ReadErrorDetail.c_str());
      }
      std::string written, rewritten;
      notation.GetPGNText(written);
      const int32_t again = notation.LoadPGN(written);
      notation.GetPGNText(rewritten);
      if (written != rewritten) {
        ++mismatches;
        std::printf("%s: game %ld: %s: round-trip mismatch\n", argv[a], number, first.c_str());
      }
      if (again != 0) {
        // What the program writes must read back: a failure here is a round-trip fault too.
        if (written == rewritten) ++mismatches;
        std::printf("%s: game %ld: %s: written game reads with an error: %s\n", argv[a], number,
                    first.c_str(), notation.ReadErrorDetail.c_str());
      }
    }
  }
  std::printf("pgn: %ld games, %ld read errors, %ld round-trip mismatches\n", games, readErrors,
              mismatches);
  if (mismatches > 0) return 1;
  return unreadable ? 2 : 0;
}
