// perft: counts legal move sequences to check move generation and measure its speed.
//   perft FILE [MAXDEPTH]   lines "FEN ;D1 n ;D2 n ..."; exit status 1 on any mismatch
//   perft --fen "FEN" DEPTH prints one count
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"

using namespace korvane::chess;

namespace {

struct Position {
  std::string fen;
  std::vector<std::pair<int, uint64_t>> expected;  // depth, count
};

bool ParseLine(const std::string& line, Position& pos) {
  std::stringstream ss(line);
  std::string part;
  if (!std::getline(ss, part, ';')) return false;
  const auto end = part.find_last_not_of(" \t\r");
  pos.fen = end == std::string::npos ? std::string() : part.substr(0, end + 1);
  while (std::getline(ss, part, ';')) {
    int depth = 0;
    unsigned long long count = 0;
    if (std::sscanf(part.c_str(), " D%d %llu", &depth, &count) != 2) return false;
    pos.expected.emplace_back(depth, count);
  }
  return true;
}

int Usage() {
  std::fprintf(stderr, "usage: perft FILE [MAXDEPTH] | perft --fen \"FEN\" DEPTH\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  InitGameState();
  SetOpponentStrength(3);

  if (std::string(argv[1]) == "--fen") {
    if (argc < 4) return Usage();
    if (!LoadFENPosition(argv[2])) {
      std::fprintf(stderr, "perft: cannot read FEN: %s\n", argv[2]);
      return 2;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(Perft(std::atoi(argv[3]))));
    return 0;
  }

  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "perft: cannot open %s\n", argv[1]);
    return 2;
  }
  const int maxDepth = argc >= 3 ? std::atoi(argv[2]) : 99;
  int positions = 0, matching = 0;
  uint64_t totalNodes = 0;
  double seconds = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Position pos;
    ++positions;
    if (!ParseLine(line, pos) || !LoadFENPosition(pos.fen)) {
      std::printf("%s\n  cannot read this line\n", line.c_str());
      continue;
    }
    std::printf("%s\n", pos.fen.c_str());
    bool ok = true;
    for (const auto& [depth, count] : pos.expected) {
      if (depth > maxDepth) continue;
      LoadFENPosition(pos.fen);
      const auto start = std::chrono::steady_clock::now();
      const uint64_t nodes = Perft(depth);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      totalNodes += nodes;
      const bool match = nodes == count;
      ok = ok && match;
      std::printf("  D%d %llu %s (expected %llu)\n", depth, static_cast<unsigned long long>(nodes),
                  match ? "ok" : "MISMATCH", static_cast<unsigned long long>(count));
      std::fflush(stdout);
    }
    if (ok) ++matching;
  }
  const double rate = seconds > 0 ? static_cast<double>(totalNodes) / seconds : 0.0;
  std::printf("perft: %d/%d positions match, %.0f nodes/s\n", matching, positions, rate);
  return matching == positions ? 0 : 1;
}
