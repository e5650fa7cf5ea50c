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
#include "tools/cli/command_line.h"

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

const char kUsage[] =
    "usage: bookgen OPENINGS.txt OUTPUT.lib\n"
    "Builds the opening book OUTPUT.lib from the opening list OPENINGS.txt: one line per\n"
    "opening, \"[~]Name: e2e4 e7e5 ...\" in coordinate notation ('~' marks a sideline), '#'\n"
    "starts a comment. OUTPUT.lib is replaced only when the whole book is written.\n"
    "Exit status: 0 done, 1 the list has an error or no opening, or OUTPUT.lib cannot be\n"
    "written, 2 bad arguments or the list cannot be read.\n";

}  // namespace

int main(int argc, char** argv) {
  korvane::cli::CommandLine line("bookgen", kUsage);
  if (const int status = line.Parse(argc, argv, 2, 2); status != korvane::cli::kRun) return status;
  const std::string& listName = line.Operands()[0];
  const std::string& bookName = line.Operands()[1];
  const std::string shownList = korvane::cli::PrintableName(listName);
  std::ifstream in;
  std::string error;
  if (!korvane::cli::OpenInput(listName, in, error)) {
    std::fprintf(stderr, "bookgen: cannot read %s: %s\n", shownList.c_str(), error.c_str());
    return korvane::cli::kExitUsage;
  }
  SetOpponentStrength(3);

  std::vector<TBookRecord> book(1);
  book[0].Name = "White openings";
  std::string row;
  int lineNo = 0, openings = 0;
  try {
    while (std::getline(in, row)) {
      ++lineNo;
      const std::string text = Trim(row);
      if (text.empty() || text[0] == '#') continue;
      AddLine(book, text, lineNo);
      ++openings;
    }
  } catch (const LineError& e) {
    std::fprintf(stderr, "%s:%d: %s\n", shownList.c_str(), e.line,
                 korvane::cli::Printable(e.text, 400).c_str());
    return korvane::cli::kExitFaults;
  }
  if (in.bad()) {
    std::fprintf(stderr, "bookgen: cannot read %s\n", shownList.c_str());
    return korvane::cli::kExitUsage;
  }
  if (openings == 0) {
    std::fprintf(stderr, "bookgen: no opening lines in %s: no book written\n", shownList.c_str());
    return korvane::cli::kExitFaults;
  }

  std::string bytes;
  for (const TBookRecord& record : book) {
    const auto encoded = EncodeBookRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  if (!korvane::cli::ReplaceFile(bookName, bytes, error)) {
    std::fprintf(stderr, "bookgen: cannot write %s: %s\n",
                 korvane::cli::PrintableName(bookName).c_str(), error.c_str());
    return korvane::cli::kExitFaults;
  }
  std::printf("bookgen: %zu book positions written to %s\n", book.size(),
              korvane::cli::PrintableName(bookName).c_str());
  return korvane::cli::kExitOk;
}
