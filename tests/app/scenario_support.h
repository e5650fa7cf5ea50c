// Helpers of the long program tests that play the whole program as a user does: the move list
// read from the probe and replayed by the test's own move generator, and the options panel
// worked with the mouse and keys.
#pragma once

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "chess/movegen.h"
#include "tests/app/program_fixture.h"

namespace korvane::test {

// One move of the probe's "Moves" line: squares of the 10 x 12 board, promotion's piece code.
struct PlayedMove {
  int from = 0, to = 0, promotion = 0;
};

inline std::vector<PlayedMove> ParseMoves(const std::string& line) {
  std::vector<PlayedMove> moves;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    PlayedMove m;
    if (std::sscanf(word.c_str(), "%d-%d=%d", &m.from, &m.to, &m.promotion) >= 2) moves.push_back(m);
  }
  return moves;
}

// The position after the moves from the start, in the engine's globals of this process (the
// program under test has its own); false with the reason when a move is not legal there.
inline bool ReplayMoves(const std::vector<PlayedMove>& moves, std::string& why) {
  using namespace chess;
  InitGameState();
  LoadFENPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  for (std::size_t n = 0; n < moves.size(); ++n) {
    const PlayedMove& m = moves[n];
    GenerateMoves(1);
    bool played = false;
    for (int32_t i = PlyMoveStart[Ply]; i < PlyMoveStart[Ply + 1] && !played; ++i) {
      const TMoveStackEntry& e = MoveStack[std::size_t(i)];
      if (e.From != m.from || e.To != m.to || e.Promotion != std::abs(m.promotion)) continue;
      MakeMove(i, false);
      const int32_t mover = -EngineSide;
      if (IsSquareAttacked(KingSquare[std::size_t(KingIndex(mover))], EngineSide)) {
        UnmakeMove(i);
        continue;
      }
      played = true;
    }
    if (!played) {
      why = "ply " + std::to_string(n + 1) + " (" + std::to_string(m.from) + "-" + std::to_string(m.to) +
            ") is not legal";
      return false;
    }
    ResetPly();
  }
  return true;
}

// The legal moves of the replayed position: from, to and whether a piece is taken; with `keep`,
// only those it accepts, asked with the move made (its target square and the moving side).
struct LegalMove {
  int from = 0, to = 0;
  bool capture = false;
};
inline std::vector<LegalMove> LegalMoves(const std::function<bool(int32_t to, int32_t mover)>& keep = nullptr) {
  using namespace chess;
  std::vector<LegalMove> out;
  GenerateMoves(1);
  for (int32_t i = PlyMoveStart[Ply]; i < PlyMoveStart[Ply + 1]; ++i) {
    const TMoveStackEntry e = MoveStack[std::size_t(i)];
    MakeMove(i, false);
    const int32_t mover = -EngineSide;
    if (!IsSquareAttacked(KingSquare[std::size_t(KingIndex(mover))], EngineSide) && (!keep || keep(e.To, mover)))
      out.push_back({e.From, e.To, e.Captured != 0});
    UnmakeMove(i);
  }
  return out;
}

// A square of the 10 x 12 board as its name ("e4").
inline std::string SquareName(int square) {
  return std::string(1, char('a' + square % 10 - 1)) + char('0' + square / 10 - 1);
}

// The options panel: opened with F3 and closed with its button; a list's item chosen with the
// mouse (the list opened by a click) and keys (Home, then Down `index` times, Return).
class OptionsPanel {
 public:
  explicit OptionsPanel(Program& program) : chess_(program) {}
  Probe Open() {
    chess_.Key(XK_F3);
    Probe probe;
    EXPECT_TRUE(Program::WaitFor([&] { return (probe = chess_.ReadProbe()).controls["pOptionen"].visible; }, 20s))
        << "the options panel did not open";
    return probe;
  }
  // Item `index` of a list, taken with Home and Down.
  Probe Choose(Probe probe, const std::string& list, int index) {
    std::vector<KeySym> keys{XK_Home};
    keys.insert(keys.end(), std::size_t(index), XK_Down);
    return ChooseWithKeys(std::move(probe), list, keys, index);
  }
  // The list opened by a click, `keys` and Return sent once it is open, until it shows item
  // `expected`: a busy program may still lose the first key (the list not yet holding the
  // keyboard), so the pick is made again until it is taken.
  Probe ChooseWithKeys(Probe probe, const std::string& list, const std::vector<KeySym>& keys, int expected) {
    const ProbedControl c = probe.controls[list];
    EXPECT_TRUE(c.found && c.enabled) << list;
    EXPECT_TRUE(Program::RetryUntil(
        [&] {
          if (!chess_.ReadProbe().controls[list].dropped) chess_.Click(c.centreX(), c.centreY());
          if (!Program::WaitFor([&] { return chess_.ReadProbe().controls[list].dropped; }, 20s)) return;
          for (KeySym k : keys) chess_.Key(k);
          chess_.Key(XK_Return);
        },
        [&] {
          probe = chess_.ReadProbe();
          return probe.controls[list].index == expected && !probe.controls[list].dropped;
        },
        20s))
        << list << " did not take item " << expected << ": it shows item " << probe.controls[list].index;
    return probe;
  }
  Probe Close(Probe probe) {
    const ProbedControl close = probe.controls["btOptionsClose"];
    chess_.Click(close.centreX(), close.centreY());
    EXPECT_TRUE(Program::WaitFor([&] { return !(probe = chess_.ReadProbe()).controls["pOptionen"].visible; }, 30s))
        << "the options panel did not close";
    return probe;
  }

 private:
  Program& chess_;
};

// The file panel's line that starts with `start` chosen by a click on it; `probe` ends as the
// probe that shows it chosen. A click that comes while the panel is still being shown may miss:
// it is clicked again, but never within a double click's time, which would open the file.
inline void ChooseListedFile(Program& program, Probe& probe, const std::string& start) {
  const ProbedControl files = probe.controls["lbFiles"];
  int row = 0;
  for (std::size_t at = 0; at != std::string::npos && files.text.compare(at, start.size(), start) != 0; ++row) {
    at = files.text.find(" | ", at);
    if (at != std::string::npos) at += 3;
    ASSERT_NE(at, std::string::npos) << start << " is not listed: " << files.text;
  }
  ASSERT_TRUE(Program::RetryUntil([&] { program.Click(files.left + 60, files.top + row * files.row + files.row / 2); },
                                  [&] { return (probe = program.ReadProbe()).controls["lbFiles"].index == row; }, 2s))
      << start << " was not chosen: " << files.text;
}

// The lines the program wrote to its standard output and error since `seen` characters, and
// `seen` moved past them.
inline std::string NewOutput(const Program& program, std::size_t& seen) {
  const std::string all = program.Output();
  const std::string added = all.size() > seen ? all.substr(seen) : "";
  seen = all.size();
  return added;
}

// Whether a line of output reports a fault ("error", "failed", "cannot", "missing", any case).
inline bool ReportsFault(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Qt's own note when a window's state is set while the X server (no window manager) maps it:
    // the window shows as asked.
    if (line.find("setNetWmStateOnUnmappedWindow") != std::string::npos) continue;
    std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"error", "failed", "cannot", "missing", "not found"})
      if (line.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace korvane::test
