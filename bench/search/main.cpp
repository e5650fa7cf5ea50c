// search-bench FILE [--level L]: searches each position of an EPD file at level L (1 to 9,
// default 6) and prints the best move, score, nodes and time per position, then the totals.
// With --gui-thread the positions go through the older game's computer move instead (levels 4
// and 6, its table scene drawn during the search, then the deepest level stopped after 5 s; see
// gui_thread.cpp). A
// position counts as solved when the move found matches one of its "bm" moves (SAN). Exit
// status 1 when a line is no valid position, 2 on bad arguments or a file that cannot be read.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/search/gui_thread.h"
#include "chess/board.h"
#include "chess/evaluate.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "chess/search.h"
#include "tools/cli/command_line.h"

using namespace korvane::chess;
namespace cli = korvane::cli;

namespace {

// The levels the game offers.
constexpr long kMinLevel = 1, kMaxLevel = 9;

const char kUsage[] =
    "usage: search-bench FILE [--level L] [--gui-thread]\n"
    "Searches every position of the EPD file FILE at level L (1 to 9, default 6) and prints the\n"
    "move found, score, nodes and time, then the totals; a position is solved when the move is\n"
    "one of its \"bm\" moves. Exit status: 0 done, 1 a line that is no valid position, 2 bad\n"
    "arguments or a file that cannot be read.\n"
    "--gui-thread: the positions through the older game's computer move with its table scene\n"
    "drawn (an X display is needed), levels 4 and 6; one line per level with the nodes per\n"
    "second of it and of the plain search, the frames drawn and the longest gap between two;\n"
    "then the deepest level with Stop clicked 5 s into each search: the time to its end.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "search-bench: %s (see search-bench --help)\n", problem.c_str());
  return cli::kExitUsage;
}

bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct EpdPosition {
  std::string fen;
  std::vector<std::string> bestMoves;  // SAN
};

// "FEN-fields [bm M1 M2;] [other operations;]"
bool ParseEpd(const std::string& line, EpdPosition& out) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.size() < 4) return false;
  out.fen = tokens[0] + " " + tokens[1] + " " + tokens[2] + " " + tokens[3];
  size_t i = 4;
  // A full FEN carries the two move counters before the operations.
  if (tokens.size() >= 6 && AllDigits(tokens[4]) && AllDigits(tokens[5])) {
    out.fen += " " + tokens[4] + " " + tokens[5];
    i = 6;
  } else {
    out.fen += " 0 1";
  }
  for (; i < tokens.size(); ++i) {
    if (tokens[i] != "bm") continue;
    for (++i; i < tokens.size(); ++i) {
      std::string m = tokens[i];
      const bool last = !m.empty() && m.back() == ';';
      if (last) m.pop_back();
      if (!m.empty()) out.bestMoves.push_back(m);
      if (last) break;
    }
  }
  return true;
}

// Name of a mailbox square ("e4").
const std::string& Name(int32_t sq) {
  return SquareNames[MailboxToSquare(static_cast<uint8_t>(sq))];
}

std::string Coordinate(const TMoveStackEntry& m) {
  std::string s = Name(m.From) + Name(m.To);
  static const char promo[] = " prbnqk";
  if (m.Promotion >= 2 && m.Promotion <= 5) s += promo[m.Promotion];
  return s;
}

// Does move m (on the current Board, before it is made) match the SAN text?
bool MatchesSan(const TMoveStackEntry& m, std::string san) {
  while (!san.empty() && (san.back() == '+' || san.back() == '#' || san.back() == '!' ||
                          san.back() == '?'))
    san.pop_back();
  const int32_t piece = std::abs(Board[m.From]);
  if (san == "O-O" || san == "0-0") return piece == King && m.To - m.From == 2;
  if (san == "O-O-O" || san == "0-0-0") return piece == King && m.From - m.To == 2;

  static const std::string letters = "PRBNQK";  // index + 1 = piece magnitude
  int32_t wanted = Pawn;
  size_t at = 0;
  if (!san.empty() && std::isupper(static_cast<unsigned char>(san[0]))) {
    const size_t k = letters.find(san[0]);
    if (k == std::string::npos) return false;
    wanted = static_cast<int32_t>(k) + 1;
    at = 1;
  }
  int32_t promotion = 0;
  const size_t eq = san.find('=');
  std::string body = san.substr(at, eq == std::string::npos ? std::string::npos : eq - at);
  if (eq != std::string::npos && eq + 1 < san.size()) {
    const size_t k = letters.find(san[eq + 1]);
    promotion = k == std::string::npos ? -1 : static_cast<int32_t>(k) + 1;
  } else if (wanted == Pawn && !body.empty() && std::isupper(static_cast<unsigned char>(body.back()))) {
    const size_t k = letters.find(body.back());  // "e8Q"
    promotion = k == std::string::npos ? -1 : static_cast<int32_t>(k) + 1;
    body.pop_back();
  }
  body.erase(std::remove(body.begin(), body.end(), 'x'), body.end());
  body.erase(std::remove(body.begin(), body.end(), '-'), body.end());
  if (body.size() < 2) return false;
  const std::string target = body.substr(body.size() - 2);
  const std::string disambiguation = body.substr(0, body.size() - 2);
  if (piece != wanted) return false;
  if (target != Name(m.To)) return false;
  const std::string& from = Name(m.From);
  for (char c : disambiguation) {
    if (c >= 'a' && c <= 'h' && c != from[0]) return false;
    if (c >= '1' && c <= '8' && c != from[1]) return false;
  }
  return promotion == m.Promotion;
}

// Puts the position of a FEN into the engine state, material seen from the side to move.
bool SetUpPosition(const std::string& fen) {
  if (!LoadFENPosition(fen)) return false;
  PlyMobility[0] = 0;
  if (!IsPositionValid()) return false;
  // Nothing from the previous position may steer this search.
  for (auto& row : PrincipalVariation) row.fill({});
  for (auto& k : KillerMoves) k.fill({});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  long level = 6;
  bool guiThread = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (cli::IsHelp(a)) {
      std::fputs(kUsage, stdout);
      return cli::kExitOk;
    }
    if (a == "--gui-thread") {
      guiThread = true;
    } else if (a == "--level") {
      if (i + 1 == argc) return Usage("--level needs a level");
      if (!cli::ParseNumber(argv[++i], kMinLevel, kMaxLevel, level))
        return Usage("the level must be a whole number from 1 to 9, not \"" +
                     cli::Printable(argv[i]) + "\"");
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option \"" + cli::Printable(a) + "\"");
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage("only one position file can be searched");
    }
  }
  if (file.empty()) return Usage("no position file given");
  std::ifstream in;
  std::string error;
  if (!cli::OpenInput(file, in, error)) {
    std::fprintf(stderr, "search-bench: cannot read %s: %s\n", cli::Printable(file, 400).c_str(),
                 error.c_str());
    return cli::kExitUsage;
  }

  SetOpponentStrength(3);
  InitGameState();
  if (guiThread) {
    std::vector<std::string> fens;
    for (std::string text; std::getline(in, text);) {
      EpdPosition pos;
      if (!text.empty() && text[0] != '#' && ParseEpd(text, pos)) fens.push_back(pos.fen);
    }
    return korvane::bench::RunGuiThreadSearch(fens, argv[0]);
  }
  Level = int32_t(level);
  MateTest = false;
  SearchTerminated = false;

  std::vector<double> times;
  uint64_t totalNodes = 0;
  double totalTime = 0;
  int solved = 0, index = 0, invalid = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    EpdPosition pos;
    ++index;
    if (!ParseEpd(line, pos) || !SetUpPosition(pos.fen)) {
      std::printf("%3d  skipped: not a valid position\n", index);
      ++invalid;
      continue;
    }
    SearchNodes = 0;
    const auto start = std::chrono::steady_clock::now();
    RootSearch();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const TMoveStackEntry best = MoveStack[0];
    const bool hasMove = PlyMoveStart[1] > 0 && BestScore > MateTestThreshold;
    bool ok = false;
    for (const auto& bm : pos.bestMoves) ok = ok || (hasMove && MatchesSan(best, bm));
    solved += ok;
    times.push_back(seconds);
    totalNodes += SearchNodes;
    totalTime += seconds;
    std::printf("%3d  %-6s %7d %12llu nodes %8.3f s%s\n", index,
                hasMove ? Coordinate(best).c_str() : "none", BestScore,
                static_cast<unsigned long long>(SearchNodes), seconds,
                pos.bestMoves.empty() ? "" : (ok ? "  solved" : "  (bm " + pos.bestMoves[0] + ")").c_str());
  }
  double median = 0;
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
  if (in.bad()) {
    std::fprintf(stderr, "search-bench: reading %s failed: %s\n", cli::Printable(file, 400).c_str(),
                 std::strerror(errno));
    return cli::kExitUsage;
  }
  std::printf("search: %zu positions, %.0f nodes/s, median %.3f s per position, %d solved, "
              "%d invalid\n", times.size(), totalTime > 0 ? totalNodes / totalTime : 0.0, median,
              solved, invalid);
  if (times.empty() && invalid == 0) {
    std::fprintf(stderr, "search-bench: no positions in %s\n", cli::Printable(file, 400).c_str());
    return cli::kExitFaults;
  }
  return invalid > 0 ? cli::kExitFaults : cli::kExitOk;
}
