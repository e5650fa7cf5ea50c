// bookgen: turns the opening list (data/openings.txt) into the opening book olib.lib.
//
// The list holds one opening line per row:
//     [~]Name: move move move ...
// Moves are in coordinate notation (from square, to square: e2e4, g8f6; castling as the king's
// move, e1g1). Lines starting with '#' and blank lines are ignored. A leading '~' marks a
// sideline: the continuations it adds to the book are secondary, which the computer plays
// only after the game has already left the main lines; a move that a main line also plays is
// regular. Moves a line shares with earlier lines reuse their continuations; each new
// position gets a record named after the line (cut to 20 characters). Every move is checked
// for legality with the engine's own move generator; an illegal move, an unreadable token or
// a seventh continuation fails the run, naming the line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/book.h"
#include "chess/movegen.h"

using namespace korvane::chess;

namespace {

struct LineError {
  int line;
  std::string text;
};

int32_t ParseSquare(const std::string& s, size_t at) {
  const char f = s[at], r = s[at + 1];
  if (f < 'a' || f > 'h' || r < '1' || r > '8') return -1;
  return 21 + (f - 'a') + 10 * (r - '1');
}

// Plays the move on the engine position when it is legal; false otherwise.
bool PlayCoordinateMove(const std::string& token, int32_t& from, int32_t& to) {
  if (token.size() != 4) return false;
  from = ParseSquare(token, 0);
  to = ParseSquare(token, 2);
  if (from < 0 || to < 0) return false;
  ResetPly();
  GenerateMoves(1);
  for (int32_t n = PlyMoveStart[0]; n < PlyMoveStart[1]; ++n) {
    if (MoveStack[n].From != from || MoveStack[n].To != to || MoveStack[n].Promotion != 0)
      continue;
    const int8_t mover = static_cast<int8_t>(EngineSide);
    MakeMove(n, false);
    if (IsInCheck(mover)) {
      UnmakeMove(n);
      return false;
    }
    ResetPly();
    return true;
  }
  return false;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

void AddLine(std::vector<TBookRecord>& book, const std::string& row, int lineNo) {
  std::string text = Trim(row);
  const bool secondary = !text.empty() && text[0] == '~';
  if (secondary) text = Trim(text.substr(1));
  const size_t colon = text.find(':');
  if (colon == std::string::npos) throw LineError{lineNo, "missing 'Name:' before the moves"};
  const std::string name = Trim(text.substr(0, colon)).substr(0, BookNameLength);

  InitGameState();
  std::istringstream moves(text.substr(colon + 1));
  std::string token;
  int16_t record = 0;
  bool any = false;
  while (moves >> token) {
    any = true;
    int32_t from = 0, to = 0;
    if (!PlayCoordinateMove(token, from, to))
      throw LineError{lineNo, "illegal or unreadable move '" + token + "' in \"" + name + "\""};
    const auto bookFrom = static_cast<uint8_t>(ToBookSquare(from));
    const auto bookTo = static_cast<uint8_t>(ToBookSquare(to));
    TBookRecord& current = book[record];
    int found = -1;
    for (int i = 0; i < current.Count; ++i)
      if (current.Continuations[i].From == bookFrom && current.Continuations[i].To == bookTo)
        found = i;
    if (found < 0) {
      if (current.Count == BookContinuationCount)
        throw LineError{lineNo, "more than six continuations before '" + token + "' in \"" +
                                    name + "\""};
      if (book.size() >= 32767) throw LineError{lineNo, "the book is full"};
      TBookRecord next;
      next.Name = name;
      const auto index = static_cast<int16_t>(book.size());
      // `current` may move when the vector grows: fill the continuation first.
      found = current.Count++;
      current.Continuations[found] = {bookFrom, bookTo, index,
                                      secondary ? BookSecondary : BookRegular};
      book.push_back(next);
    } else if (!secondary) {
      // A main line makes every move on its way regular, whichever line listed it first.
      book[record].Continuations[found].Mark = BookRegular;
    }
    record = book[record].Continuations[found].Next;
  }
  if (!any) throw LineError{lineNo, "no moves in \"" + name + "\""};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bookgen OPENINGS.txt OUTPUT.lib\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "bookgen: cannot read %s\n", argv[1]);
    return 1;
  }
  SetOpponentStrength(3);

  std::vector<TBookRecord> book(1);
  book[0].Name = "White openings";
  std::string row;
  int lineNo = 0;
  try {
    while (std::getline(in, row)) {
      ++lineNo;
      const std::string text = Trim(row);
      if (text.empty() || text[0] == '#') continue;
      AddLine(book, text, lineNo);
    }
  } catch (const LineError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", argv[1], e.line, e.text.c_str());
    std::remove(argv[2]);
    return 1;
  }

  int error = 0;
  if (!WriteBookFile(argv[2], book, error)) {
    std::fprintf(stderr, "bookgen: cannot write %s (errno %d)\n", argv[2], error);
    std::remove(argv[2]);
    return 1;
  }
  std::printf("bookgen: %zu book positions written to %s\n", book.size(), argv[2]);
  return 0;
}
