// perft: counts legal move sequences to check move generation and measure its speed.
//   perft FILE [MAXDEPTH]   lines "FEN ;D1 n ;D2 n ..."; exit status 1 on any mismatch or
//                           unreadable line, 2 on bad arguments or a file that cannot be read
//   perft --fen "FEN" DEPTH prints one count
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "tools/cli/command_line.h"

using namespace korvane::chess;
namespace cli = korvane::cli;

namespace {

// Deeper counts take days from any position; the move stack could not go much deeper anyway.
constexpr long kMaxDepth = 10;
// Unreadable lines reported one by one before the rest are only counted.
constexpr int kReportedUnreadable = 10;

// The upper depth of 10 is written out in this text, so it has to change together with kMaxDepth;
// the message from DepthProblem follows the constant by itself.
const char kUsage[] =
    "usage: perft FILE [MAXDEPTH]\n"
    "       perft --fen \"FEN\" DEPTH\n"
    "Counts the legal move sequences of each position of FILE (lines \"FEN ;D1 n ;D2 n ...\") up\n"
    "to MAXDEPTH and compares them with the expected counts, or prints the count of one position.\n"
    "Depths are whole numbers from 1 to 10. Exit status: 0 all match, 1 a mismatch or an\n"
    "unreadable line, 2 bad arguments or a file that cannot be read.\n";

// Filled by ParseLine, which may leave it half filled when it fails, so main makes a new one for
// each line. The pairs keep the order of the line, and a repeated depth is kept and run again.
struct Position {
  std::string fen;
  std::vector<std::pair<int, uint64_t>> expected;  // depth, count
};

// Also strips '\r', which getline leaves at the end of a line from a CRLF file. For " D1 20\r" the
// first kept index is 1 and the last is 5, so 5 characters remain: "D1 20".
std::string Trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "FEN ;D1 20 ;D2 400": every count a depth from 1 to kMaxDepth and a whole number.
bool ParseLine(const std::string& line, Position& pos) {
  std::stringstream ss(line);
  std::string part;
  if (!std::getline(ss, part, ';')) return false;
  pos.fen = Trimmed(part);
  if (pos.fen.empty()) return false;
  // A ';' that ends the line adds no further part, but one followed by blanks yields an empty
  // entry, which the size check below rejects.
  while (std::getline(ss, part, ';')) {
    const std::string entry = Trimmed(part);
    const auto space = entry.find_first_of(" \t");
    if (entry.size() < 2 || entry[0] != 'D' || space == std::string::npos) return false;
    long depth = 0;
    // The digits lie between the 'D' and the first blank: in "D10 400" the blank is at index 3, so
    // 2 characters are taken from index 1.
    if (!cli::ParseNumber(std::string_view(entry).substr(1, space - 1), 1, kMaxDepth, depth))
      return false;
    const std::string countText = Trimmed(entry.substr(space));
    uint64_t count = 0;
    // from_chars accepts no sign and reports overflow through ec. It stops at the first non-digit
    // without an error, so "400x" is caught only by comparing ptr with the end of the text.
    auto [ptr, ec] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (countText.empty() || ec != std::errc() || ptr != countText.data() + countText.size())
      return false;
    pos.expected.emplace_back(int(depth), count);
  }
  // A FEN without a single expected count makes the line unreadable.
  return !pos.expected.empty();
}

// Returns the exit status so that main can report a problem and leave in one statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "perft: %s (see perft --help)\n", problem.c_str());
  return cli::kExitUsage;
}

std::string DepthProblem(const char* what, const char* text) {
  return std::string(what) + " must be a whole number from 1 to " + std::to_string(kMaxDepth) +
         ", not \"" + cli::Printable(text) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && cli::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return cli::kExitOk;
  }
  if (argc < 2) return Usage("no position file given");
  InitGameState();
  SetOpponentStrength(3);

  // Has to come before the check for a leading '-', which would otherwise refuse --fen as an
  // unknown option.
  if (std::strcmp(argv[1], "--fen") == 0) {
    if (argc != 4) return Usage("--fen takes a FEN and a depth");
    long depth = 0;
    if (!cli::ParseNumber(argv[3], 1, kMaxDepth, depth)) return Usage(DepthProblem("DEPTH", argv[3]));
    if (!LoadFENPosition(argv[2])) {
      std::fprintf(stderr, "perft: cannot read FEN \"%s\"\n", cli::Printable(argv[2]).c_str());
      return cli::kExitUsage;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(Perft(int32_t(depth))));
    return cli::kExitOk;
  }
  if (argv[1][0] == '-') return Usage("unknown option \"" + cli::Printable(argv[1]) + "\"");
  if (argc > 3) return Usage("too many arguments");
  // Without MAXDEPTH nothing is skipped, since ParseLine accepts no depth above kMaxDepth.
  long maxDepth = kMaxDepth;
  if (argc == 3 && !cli::ParseNumber(argv[2], 1, kMaxDepth, maxDepth))
    return Usage(DepthProblem("MAXDEPTH", argv[2]));

  std::ifstream in;
  std::string error;
  if (!cli::OpenInput(argv[1], in, error)) {
    std::fprintf(stderr, "perft: cannot read %s: %s\n", cli::Printable(argv[1], 400).c_str(),
                 error.c_str());
    return cli::kExitUsage;
  }
  int positions = 0, matching = 0, unreadable = 0, lineNumber = 0;
  uint64_t totalNodes = 0;
  double seconds = 0;
  std::string line;
  while (std::getline(in, line)) {
    ++lineNumber;
    // The blank test comes first, so line[0] exists when it is read. A comment needs its '#' in
    // the first column; an indented one is parsed as a position.
    if (Trimmed(line).empty() || line[0] == '#') continue;
    Position pos;
    if (!ParseLine(line, pos) || !LoadFENPosition(pos.fen)) {
      if (++unreadable <= kReportedUnreadable)
        std::printf("line %d: cannot read \"%s\"\n", lineNumber, cli::Printable(line).c_str());
      else if (unreadable == kReportedUnreadable + 1)
        std::printf("(further unreadable lines are only counted)\n");
      continue;
    }
    ++positions;
    std::printf("%s\n", cli::Printable(pos.fen, 120).c_str());
    bool ok = true;
    for (const auto& [depth, count] : pos.expected) {
      // Depths beyond the limit are neither run nor held against the position.
      if (depth > maxDepth) continue;
      // Sets the position up afresh so that each count starts from the FEN, outside the timed
      // stretch. The result needs no check because the same FEN was loaded above.
      LoadFENPosition(pos.fen);
      const auto start = std::chrono::steady_clock::now();
      const uint64_t nodes = Perft(depth);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      totalNodes += nodes;
      const bool match = nodes == count;
      // One mismatch settles the position, yet its remaining depths are still run and printed.
      ok = ok && match;
      std::printf("  D%d %llu %s (expected %llu)\n", depth, static_cast<unsigned long long>(nodes),
                  match ? "ok" : "MISMATCH", static_cast<unsigned long long>(count));
      // Shows each result at once even when stdout is a pipe, as the next depth may take long.
      std::fflush(stdout);
    }
    if (ok) ++matching;
  }
  // The loop ends the same way at the end of the file and on a read error; only bad() tells them
  // apart, and a partly read file must not pass as a full match.
  if (in.bad()) {
    std::fprintf(stderr, "perft: reading %s failed: %s\n", cli::Printable(argv[1], 400).c_str(),
                 std::strerror(errno));
    return cli::kExitUsage;
  }
  // The time stays zero when no depth was run, and the rate is then printed as 0.
  const double rate = seconds > 0 ? static_cast<double>(totalNodes) / seconds : 0.0;
  std::printf("perft: %d/%d positions match, %d unreadable line%s, %.0f nodes/s\n", matching,
              positions, unreadable, unreadable == 1 ? "" : "s", rate);
  // With only blank lines and comments, the final test would compare 0 with 0 and report success.
  if (positions == 0 && unreadable == 0) {
    std::fprintf(stderr, "perft: no positions in %s\n", cli::Printable(argv[1], 400).c_str());
    return cli::kExitFaults;
  }
  return matching == positions && unreadable == 0 ? cli::kExitOk : cli::kExitFaults;
}
