// PGN movetext reading: one game of PGN text into the move-list panel's record.
//
// Outside PGN is untrusted. Every fault ends the read with the moves read so far kept; the
// reader checks each move against its own position (the moving piece must stand on its
// from-square, a written disambiguation must match a piece) and holds it to the game's rules
// for a move made on the board (castling rights and safe squares, no king left in check), so
// a faulty game never puts pieces from nowhere or an impossible position into the tree.
#include "chess/pgn_read.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

#include "chess/game_text.h"
#include "chess/movegen.h"
#include "chess/notation.h"

namespace korvane::chess {

namespace {

constexpr size_t MaxVariationDepth = 200;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Files saved by some editors start with a UTF-8 byte-order mark.
size_t SkipByteOrderMark(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = SkipByteOrderMark(text);
  while (start <= text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = lf + 1;
  }
  return lines;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Signed piece code of an English piece letter for a side; 0 when it names no piece.
int32_t PieceOfLetter(char letter, int32_t side) {
  switch (letter) {
    case 'K': return King * side;
    case 'Q': return Queen * side;
    case 'R': return Rook * side;
    case 'B': return Bishop * side;
    case 'N': return Knight * side;
    case 'P': return Pawn * side;
    default: return 0;
  }
}

// "{a}" and "{b}" become "{a b}": a move keeps every comment written after it. Appended in
// place, so that many comments on one move cost their own length and no more.
void JoinComments(std::string& into, const std::string& b) {
  if (b.empty()) return;
  if (into.empty()) {
    into = b;
    return;
  }
  into.back() = ' ';
  into.append(b, 1, std::string::npos);
}

}  // namespace

std::string TagLineValue(const std::string& line, bool& escaped) {
  escaped = false;
  std::string value;
  const size_t q = line.find('"');
  if (q == std::string::npos) return value;
  for (size_t i = q + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      escaped = true;
      if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        value += line[++i];
        continue;
      }
    } else if (c == '"') {
      break;
    }
    value += c;
  }
  return value;
}

namespace {

bool IsResultToken(const std::string& token) {
  return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

// Reading one movetext line of a file: braces carry over from line to line, variations are
// counted so that a result inside one does not end the game.
struct MovetextScan {
  bool inComment = false;
  int depth = 0;
  bool sawMove = false;    // a move number or result, so the line is movetext and not prose
  bool finished = false;   // a result token at the top level ended the game

  void Line(const std::string& line) {
    std::string token;
    auto endToken = [&] {
      if (token.empty()) return;
      if (IsResultToken(token)) {
        sawMove = true;
        if (depth == 0) finished = true;
      } else if (IsDigit(token[0]) && token.find('.') != std::string::npos) {
        sawMove = true;
      }
      token.clear();
    };
    for (char c : line) {
      if (inComment) {
        if (c == '}') inComment = false;
        continue;
      }
      if (c == ';') break;  // the rest of the line is a comment
      if (c == '{') { endToken(); inComment = true; }
      else if (c == '(') { endToken(); ++depth; }
      else if (c == ')') { endToken(); if (depth > 0) --depth; }
      else if (std::isspace(static_cast<unsigned char>(c))) endToken();
      else token += c;
    }
    endToken();
  }
};

}  // namespace

std::vector<std::string> SplitPGNGames(const std::string& fileText) {
  std::vector<std::string> games;
  std::string current;
  bool hasEvent = false, hasTags = false, hasMovetext = false;
  MovetextScan scan;
  auto startGame = [&] {
    games.push_back(current);
    current.clear();
    hasEvent = hasTags = hasMovetext = false;
    scan = MovetextScan{};
  };
  size_t start = SkipByteOrderMark(fileText);
  while (start < fileText.size()) {
    size_t lf = fileText.find('\n', start);
    const size_t end = lf == std::string::npos ? fileText.size() : lf + 1;
    const std::string line = fileText.substr(start, end - start);
    start = end;
    const std::string t = Trim(line);
    if (!scan.inComment && !t.empty() && t[0] == '[') {
      // A tag line after movetext starts the next game; so does a second Event tag. Text before
      // the first tags that holds no moves (a file's preface) stays with the first game.
      const bool event = line.rfind("[Event ", 0) == 0;
      if (hasMovetext || (event && hasEvent)) startGame();
      hasTags = true;
      hasEvent = hasEvent || event;
    } else if (!t.empty() && (scan.inComment || line[0] != '%')) {
      // "%" in the first column escapes a line, except inside a comment, where it is text.
      // Moves after a game that ended with its result are the next game, even without tags.
      if (scan.finished && hasMovetext && !scan.inComment) {
        MovetextScan probe;
        probe.Line(line);
        if (probe.sawMove) startGame();
      }
      scan.Line(line);
      if (hasTags || scan.sawMove) hasMovetext = true;
    }
    current += line;
  }
  if (!Trim(current).empty()) games.push_back(current);
  return games;
}

// ---- The reader -------------------------------------------------------------------------

class PgnReader {
 public:
  PgnReader(TNotation& n, const std::string& text) : n_(n), t_(text) {}
  // True on failure, as ParseMovetext answers.
  bool Read();

 private:
  struct VariationRecord {
    TSchachbrett Pos;
    TZug Zug;
    TVariante* Line;
    TBaum* Node;
  };

  bool ReadComment();
  void ReadNAG();
  bool OpenVariation();
  bool CloseVariation();
  bool ReadMove();
  bool ReadCastling(const std::string& token);
  bool ReadPieceMove(std::string token);
  void FinishMove();
  void RemoveLine(TBaum* owner, TVariante* line);
  void CloseOpenVariations();

  bool TokenStart() const {
    if (i_ == 0) return true;
    const char p = t_[i_ - 1];
    return p == ' ' || p == '.' || p == '(' || p == ')' || p == '}';
  }
  static bool TokenEnd(char c) {
    return c == ' ' || c == ')' || c == '(' || c == '*' || c == '{' || c == '$';
  }

  TNotation& n_;
  const std::string& t_;
  size_t i_ = 0;
  TSchachbrett savedPos_{};
  TZug savedZug_;
  std::vector<VariationRecord> stack_;
  // The move whose variation closed last and the last line of its alternatives then.
  TBaum* closedOwner_ = nullptr;
  TVariante* closedTail_ = nullptr;
};

bool PgnReader::Read() {
  n_.DeleteLine(n_.Root);
  n_.Root = new TVariante;
  n_.CurLine = n_.Root;
  n_.CurNode = nullptr;
  n_.CurPos = n_.Partie.Stellung;
  n_.CurZug = n_.Partie.Zug;
  savedPos_ = n_.CurPos;
  savedZug_ = n_.CurZug;
  stack_.reserve(10);

  bool failed = false;
  bool done = false;
  size_t start = 0;
  const size_t len = t_.size();
  // Every branch advances i_ or ends the read, so the loop always terminates.
  while (!failed && !done && i_ < len) {
    start = i_;
    const char c = t_[i_];
    if (c == '{') {
      failed = !ReadComment();
    } else if (c == '$') {
      ReadNAG();
    } else if (c == '(') {
      failed = !OpenVariation();
      ++i_;
    } else if (c == ')') {
      failed = !CloseVariation();
      ++i_;
    } else if (c == '*') {
      done = true;
    } else if (c == '-') {
      // "--" is a null move; any other "-" outside a move belongs to the result.
      if (i_ + 1 < len && t_[i_ + 1] == '-' && TokenStart()) failed = !ReadMove();
      else done = true;
    } else if (c == '0' && t_.compare(i_, 3, "0-0") == 0 && TokenStart()) {
      failed = !ReadMove();  // castling written with zeros
    } else if (IsUpper(c) || IsLower(c)) {
      failed = !ReadMove();
    } else {
      ++i_;  // move numbers, dots, blanks and anything without meaning
    }
  }
  CloseOpenVariations();
  if (!n_.Root->First) n_.DeleteLine(n_.Root);
  if (failed) {
    n_.ReadErrorToken = t_.substr(start, std::min<size_t>(t_.find(' ', start) - start, 24));
    n_.ReadErrorDetail = "movetext character " + std::to_string(start + 1) + ": \"" + n_.ReadErrorToken + "\"";
  }
  return failed;
}

bool PgnReader::ReadComment() {
  const size_t close = t_.find('}', i_ + 1);
  if (close == std::string::npos) return false;
  const std::string comment = StripCommentPadding(t_.substr(i_, close - i_ + 1));
  i_ = close + 1;
  if (!n_.CurNode) {
    // Before the first move: the comment of the whole game, which ends with a blank.
    std::string& game = n_.Partie.Comment;
    if (!game.empty() && game.back() == ' ') game.pop_back();
    JoinComments(game, comment);
    game += ' ';
  } else {
    JoinComments(n_.CurNode->Comment, comment);
  }
  return true;
}

void PgnReader::ReadNAG() {
  ++i_;
  std::string digits;
  while (i_ < t_.size() && IsDigit(t_[i_])) digits += t_[i_++];
  // A NAG in front of a variation's first move refers to no move read yet.
  if (!n_.CurNode || (n_.CurLine != n_.Root && !n_.CurLine->First)) return;
  if (digits.empty() || digits.size() > 3) return;
  const int32_t code = AnnotationFromNAG(std::atoi(digits.c_str()));
  if (code != 0) n_.CurNode->Zug.Annotation = static_cast<uint8_t>(code);
}

bool PgnReader::OpenVariation() {
  // A variation needs a move to replace; "((" opens nothing new either.
  if (!n_.CurNode || !n_.CurLine->First) return false;
  // Writing and freeing the tree recurse once per level: a file nesting without end would
  // exhaust the stack. Real games stay far below this.
  if (stack_.size() >= MaxVariationDepth) return false;
  stack_.push_back({savedPos_, savedZug_, n_.CurLine, n_.CurNode});
  n_.CurPos = savedPos_;
  n_.CurZug = savedZug_;
  // Alternatives to one move follow each other, "(...) (...)": the line closed just before is
  // the end of the list, and the new line goes after it without a walk along the list.
  TBaum* owner = n_.CurNode;
  const bool tailKnown = closedOwner_ == owner && (closedTail_ ? closedTail_->Next == nullptr
                                                               : owner->Variations == nullptr);
  n_.CurLine = tailKnown ? closedTail_ : owner->Variations;
  n_.AddVariationLine();
  return true;
}

void PgnReader::RemoveLine(TBaum* owner, TVariante* line) {
  if (owner->Variations == line) {
    TNotation::DeleteLine(owner->Variations);
  } else {
    TVariante* entry = line;
    TNotation::DeleteLine(entry);
  }
}

bool PgnReader::CloseVariation() {
  if (stack_.empty()) return false;
  const VariationRecord rec = stack_.back();
  stack_.pop_back();
  TVariante* closing = n_.CurLine;
  n_.CurLine = rec.Line;
  n_.CurNode = rec.Node;
  closedOwner_ = rec.Node;
  closedTail_ = closing;
  if (!closing->First) {
    closedTail_ = closing->Prev;
    RemoveLine(rec.Node, closing);  // "()" holds nothing worth keeping
  }
  n_.CurPos = rec.Pos;
  savedPos_ = rec.Pos;
  savedZug_ = rec.Zug;
  // Replay the replaced move with its full state (castling rights after it included).
  n_.CurZug = n_.CurNode->Zug;
  n_.MakeZug();
  return true;
}

void PgnReader::CloseOpenVariations() {
  while (!stack_.empty()) {
    const VariationRecord rec = stack_.back();
    stack_.pop_back();
    if (!n_.CurLine->First) RemoveLine(rec.Node, n_.CurLine);
    n_.CurLine = rec.Line;
    n_.CurNode = rec.Node;
  }
}

bool PgnReader::ReadMove() {
  TZug& z = n_.CurZug;
  z.EnPassant = 0;
  z.EnPassantTaken = 0;
  z.CastlingKind = 0;
  z.Promotion = 0;
  z.Captured = 0;
  z.NotationFlags = 0;
  z.Annotation = 0;

  std::string token;
  const size_t len = t_.size();
  // The token runs to the next blank, bracket, comment, NAG, "*" or the end of the text.
  while (i_ < len) {
    const char c = t_[i_];
    if (c == '=') {
      if (i_ + 1 < len && (t_[i_ + 1] == 'q' || t_[i_ + 1] == 'r' || t_[i_ + 1] == 'b' ||
                           t_[i_ + 1] == 'n')) {
        token += static_cast<char>(std::toupper(static_cast<unsigned char>(t_[++i_])));
      }
    } else if (c == '+') {
      z.NotationFlags |= FlagCheck;
    } else if (c == '#') {
      z.NotationFlags |= FlagMate;
    } else {
      token += c;
    }
    ++i_;
    if (i_ >= len || TokenEnd(t_[i_])) break;
  }

  // Suffix glyphs ("!", "?!" ...) are the move's annotation.
  size_t g = token.size();
  while (g > 0 && (token[g - 1] == '!' || token[g - 1] == '?')) --g;
  if (g < token.size()) {
    const int32_t code = AnnotationFromGlyph(token.substr(g));
    if (code != 0) z.Annotation = static_cast<uint8_t>(code);
    token.resize(g);
  }
  if (token.size() > 4 && token.compare(token.size() - 4, 4, "e.p.") == 0)
    token.resize(token.size() - 4);
  if (token == "e.p.") return true;  // a detached en-passant remark

  if (token == "--") {
    if (IsInCheckOn(n_.CurPos, z.SideToMove)) return false;  // passing would ignore the check
    z.From = 0;
    z.To = 0;
    FinishMove();
    return true;
  }
  if (!token.empty() && (token[0] == 'O' || token[0] == '0' || token[0] == 'o'))
    return ReadCastling(token);
  return ReadPieceMove(token);
}

bool PgnReader::ReadCastling(const std::string& token) {
  TZug& z = n_.CurZug;
  int count = 0;
  for (char c : token) {
    if (c == 'O' || c == '0' || c == 'o') ++count;
    else if (c != '-') return false;
  }
  if (count != 2 && count != 3) return false;
  const int32_t side = z.SideToMove;
  const int32_t king = side == White ? 25 : 95;
  const bool kingSide = count == 2;
  const int32_t rook = kingSide ? king + 3 : king - 4;
  const TSchachbrett& b = n_.CurPos;
  if (b[king] != King * side || b[rook] != Rook * side) return false;
  for (int32_t s = std::min(king, rook) + 1; s < std::max(king, rook); ++s)
    if (b[s] != 0) return false;
  z.From = static_cast<uint8_t>(king);
  z.To = static_cast<uint8_t>(kingSide ? king + 2 : king - 2);
  z.CastlingKind = kingSide ? 1 : 2;
  if (!IsLegalMoveOn(b, z)) return false;  // no right, or out of, through or into check
  FinishMove();
  return true;
}

bool PgnReader::ReadPieceMove(std::string token) {
  TZug& z = n_.CurZug;
  TSchachbrett& b = n_.CurPos;
  const int32_t side = z.SideToMove;
  // Long algebraic notation (Ng1-f3) reads as its disambiguated short form.
  token.erase(std::remove(token.begin(), token.end(), '-'), token.end());
  if (token.size() < 2) return false;

  int32_t piece = Pawn;
  if (token.size() > 2 && IsUpper(token[0])) {
    piece = std::abs(PieceOfLetter(token[0], side));
    if (piece == 0) return false;
  }
  int32_t promotion = 0;
  if (IsUpper(token.back()) && token.size() > 2) {
    promotion = std::abs(PieceOfLetter(token.back(), side));
    if (promotion < Rook || promotion > Queen || piece != Pawn) return false;
  }

  // The square characters: after a leading piece letter, every character but "x", up to the
  // digit that ends the to-square.
  std::string sq;
  for (size_t k = IsUpper(token[0]) ? 1 : 0; k < token.size(); ++k) {
    const char ch = token[k];
    if (ch == 'x') continue;
    sq += ch;
    if (ch >= '1' && ch <= '9') {
      const bool afterPiece = k > 0 && IsUpper(token[k - 1]);
      const bool beforeFile = k + 1 < token.size() && IsLower(token[k + 1]);
      if (!afterPiece && !beforeFile) break;
    }
  }
  if (sq.size() < 2) return false;
  auto squareOf = [](char file, char rank) -> int32_t {
    if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return 0;
    return 21 + (file - 'a') + 10 * (rank - '1');
  };
  const int32_t to = squareOf(sq[sq.size() - 2], sq[sq.size() - 1]);
  if (to == 0) return false;
  const int32_t target = b[to];
  if (target != 0 && (target * side > 0 || std::abs(target) == King)) return false;
  z.To = static_cast<uint8_t>(to);
  z.Captured = static_cast<int8_t>(target);

  int32_t from = 0;
  if (piece == Pawn) {
    const int32_t behind = to - 10 * side;
    if (sq.size() >= 4) {
      from = squareOf(sq[0], sq[1]);  // written in full (e2e4)
      if (from == 0) return false;
    } else if (sq.size() == 3) {
      if (sq[0] < 'a' || sq[0] > 'h') return false;
      from = behind + (sq[0] - 'a') - (to % 10 - 1);  // a capture such as exd5
    }
    if (from != 0 && from % 10 != to % 10) {
      const int32_t step = from % 10 - to % 10;
      if (std::abs(step) != 1 || from != behind + step) return false;
      if (target == 0) {
        // En passant: the pawn taken stands beside the capturing pawn.
        if (b[behind] != -Pawn * side) return false;
        z.EnPassantTaken = static_cast<uint8_t>(behind);
        z.Captured = static_cast<int8_t>(-Pawn * side);
      }
    } else {
      if (target != 0) return false;
      if (from == 0) from = b[behind] != 0 ? behind : to - 20 * side;
      if (from == to - 20 * side) {
        // A double step starts on the pawn's own second rank and passes a free square.
        if (b[behind] != 0 || from / 10 != (side == White ? 3 : 8)) return false;
        z.EnPassant = static_cast<uint8_t>(behind);
      } else if (from != behind) {
        return false;
      }
    }
    if (b[from] != Pawn * side) return false;
    const bool lastRank = to / 10 == (side == White ? 9 : 2);
    if (lastRank != (promotion != 0)) return false;  // a pawn on the last rank must promote
    if (promotion != 0) z.Promotion = static_cast<int8_t>(promotion * side);
  } else {
    n_.CandidateCount = 0;
    n_.FindPieces(piece, to, false);
    // Only pieces that may move there count: a pinned piece, or any move that leaves the king
    // in check, is no candidate.
    int count = 0;
    for (int k = 1; k <= n_.CandidateCount; ++k) {
      z.From = static_cast<uint8_t>(n_.Candidates[k]);
      if (IsLegalMoveOn(b, z)) n_.Candidates[++count] = n_.Candidates[k];
    }
    n_.CandidateCount = static_cast<uint8_t>(count);
    if (count == 0) return false;
    if (sq.size() >= 4) {
      from = squareOf(sq[0], sq[1]);
      bool found = false;
      for (int k = 1; k <= count; ++k) found = found || n_.Candidates[k] == from;
      if (!found) return false;
      // A written disambiguation is kept as written, needed or not.
      z.NotationFlags |= FlagFromFile | FlagFromRank;
    } else if (sq.size() == 3) {
      const char d = sq[0];
      const bool isRank = d >= '1' && d <= '8';
      if (!isRank && (d < 'a' || d > 'h')) return false;
      for (int k = 1; k <= count; ++k) {
        const int32_t c = n_.Candidates[k];
        if (isRank ? c / 10 - 2 == d - '1' : c % 10 - 1 == d - 'a') from = c;
      }
      if (from == 0) return false;
      z.NotationFlags |= isRank ? FlagFromRank : FlagFromFile;
    } else {
      // One piece may go there, or several and none is named: the last of them.
      from = n_.Candidates[count];
    }
  }
  z.From = static_cast<uint8_t>(from);
  // The game's own test, as for a move made on the board: the king may not stay or come
  // into check (which also ends the game at mate).
  if (!IsLegalMoveOn(b, z)) return false;
  FinishMove();
  return true;
}

// Saves the position before the move, updates the castling rights, links the new node and
// makes the move on CurPos.
void PgnReader::FinishMove() {
  TZug& z = n_.CurZug;
  savedPos_ = n_.CurPos;
  savedZug_ = z;
  if (z.From != 0 || z.To != 0) {
    const int32_t side = z.SideToMove;
    if (std::abs(n_.CurPos[z.From]) == King)
      z.CastlingRights &= side == White ? ~(WhiteKingSide | WhiteQueenSide)
                                        : ~(BlackKingSide | BlackQueenSide);
    for (int32_t s : {static_cast<int32_t>(z.From), static_cast<int32_t>(z.To)}) {
      if (s == 28) z.CastlingRights &= ~WhiteKingSide;
      if (s == 21) z.CastlingRights &= ~WhiteQueenSide;
      if (s == 98) z.CastlingRights &= ~BlackKingSide;
      if (s == 91) z.CastlingRights &= ~BlackQueenSide;
    }
  }
  z.SideToMove = static_cast<int8_t>(-z.SideToMove);
  TBaum* node = n_.NewNode(z);
  if (n_.CurLine->First) {
    node->Prev = n_.CurNode;
    n_.CurNode->Next = node;
  } else {
    n_.CurLine->First = node;
    node->Prev = n_.CurNode;
  }
  n_.CurNode = node;
  n_.MakeZug();
}

// ---- TNotation --------------------------------------------------------------------------

bool TNotation::ParseMovetext(const std::string& Movetext) {
  PgnReader reader(*this, Movetext);
  return reader.Read();
}

namespace {

// The text fields of a header, always in this order.
std::array<std::string*, 10> TextFields(TEventData& h) {
  return {&h.White, &h.Black, &h.Event, &h.Annotator, &h.Site,
          &h.Result, &h.ECO, &h.FEN, &h.MetaDescription, &h.MetaKeywords};
}

}  // namespace

// Hands one tag line to ParsePGNTag with PGN escapes resolved. The parser takes a value up to
// the next double quote, so a value with escapes is not handed to it: a probe asks it which
// text field the tag fills (and whether repeated lines add up, as the Meta tags do), and the
// value goes there as read. Nothing but that one field changes.
void ReadPGNTagLine(TEventData& header, const std::string& line) {
  bool escaped = false;
  const std::string value = TagLineValue(line, escaped);
  if (!escaped) {
    ParsePGNTag(header, line);
    return;
  }
  const std::string head = line.substr(0, line.find('"') + 1);
  TEventData probe;
  for (std::string* f : TextFields(probe)) f->clear();
  ParsePGNTag(probe, head + "x\"]");
  ParsePGNTag(probe, head + "x\"]");
  const auto probed = TextFields(probe);
  const auto fields = TextFields(header);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (probed[i]->empty()) continue;
    if (probed[i]->size() > 1) *fields[i] += value;
    else *fields[i] = value;
    return;
  }
  // Numbers and dates have no use for quotes; unknown tags are kept as written.
  std::string plain = value;
  plain.erase(std::remove(plain.begin(), plain.end(), '"'), plain.end());
  const size_t before = header.OtherTags ? header.OtherTags->size() : 0;
  ParsePGNTag(header, head + plain + "\"]");
  if (header.OtherTags && header.OtherTags->size() > before) header.OtherTags->back() = line;
}

namespace {

// "%" in the first column escapes a line from PGN altogether, except inside a comment of the
// movetext, where the line is part of the comment.
bool EscapedLine(const std::string& l) { return !l.empty() && l[0] == '%'; }

// Reads the tag section into `header`; answers the index of the first movetext line (0 when the
// text has no tag line at all: then the whole text is movetext).
size_t ReadTagSection(const std::vector<std::string>& lines, TEventData& header) {
  size_t k = 0;
  while (k < lines.size() && Trim(lines[k]).rfind('[', 0) != 0) ++k;
  if (k == lines.size()) return 0;
  for (; k < lines.size(); ++k) {
    if (EscapedLine(lines[k])) continue;
    const std::string t = Trim(lines[k]);
    if (t.empty() || t[0] != '[') break;
    ReadPGNTagLine(header, t);
  }
  return k;
}

// Whether the game's start can be set up: no FEN tag, or one the position reader takes.
bool StartReadable(const std::vector<std::string>& lines, std::string& fen) {
  TEventData probe;
  ReadTagSection(lines, probe);
  fen = probe.FEN;
  if (fen.empty()) return true;
  TSchachbrett board = InitialBoard;
  TZug state = InitialZug();
  uint16_t moveNumber = 1;
  return FENToPosition(fen, board, state, moveNumber, nullptr);
}

}  // namespace

bool PGNStartReadable(const std::string& gameText, std::string& fen) {
  return StartReadable(SplitLines(gameText), fen);
}

int32_t TNotation::LoadPGN(const std::string& Text) {
  ReadErrorDetail.clear();
  ReadErrorToken.clear();
  // A start that cannot be set up leaves nothing to read: the game shown stays as it was.
  try {
    std::string fen;
    if (!StartReadable(SplitLines(Text), fen)) {
      ReadErrorDetail = "FEN not readable: " + fen;
      if (OnError) OnError(this, PGNMessage(4, english_));
      ErrorShown = true;
      return -2;
    }
  } catch (const std::exception& e) {
    ReadErrorDetail = e.what();
    if (OnError) OnError(this, PGNMessage(4, english_));
    ErrorShown = true;
    return -2;
  }

  TMoveChangeEvent handler = std::move(OnMoveChange);
  OnMoveChange = nullptr;
  NewGame();
  OnMoveChange = std::move(handler);

  int32_t result = 0;
  try {
    const std::vector<std::string> lines = SplitLines(Text);
    size_t k = ReadTagSection(lines, Partie.Header);
    std::sort(OtherTags.begin(), OtherTags.end());
    OtherTags.erase(std::unique(OtherTags.begin(), OtherTags.end()), OtherTags.end());

    // The movetext: the remaining lines joined with blanks, without ";" rest-of-line comments.
    std::string movetext;
    bool inComment = false;
    for (; k < lines.size(); ++k) {
      if (!inComment && EscapedLine(lines[k])) continue;
      for (char c : lines[k]) {
        if (!inComment && c == ';') break;
        if (c == '{') inComment = true;
        else if (c == '}') inComment = false;
        movetext += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
      }
      movetext += ' ';
    }
    movetext = Trim(movetext);

    TFischerInfo info;
    bool fenFailed = false;
    if (!Partie.Header.FEN.empty()) {
      TSchachbrett board = Partie.Stellung;
      TZug state = Partie.Zug;
      uint16_t moveNumber = Partie.MoveNumber;
      if (FENToPosition(Partie.Header.FEN, board, state, moveNumber, nullptr)) {
        Partie.Stellung = board;
        Partie.Zug = state;
        Partie.MoveNumber = moveNumber == 0 ? 1 : moveNumber;
      } else {
        fenFailed = true;  // checked above; kept so that moves are never read from a wrong start
        ReadErrorDetail = "FEN not readable: " + Partie.Header.FEN;
      }
    }
    if (OnFischerInfo) OnFischerInfo(this, info);

    if (fenFailed || (!movetext.empty() && ParseMovetext(movetext))) result = -1;
  } catch (const std::exception& e) {
    result = -1;
    ReadErrorDetail = e.what();
  } catch (...) {
    result = -1;
  }
  if (result != 0) {
    if (OnError) OnError(this, PGNMessage(4, english_));
    ErrorShown = true;
  }
  CurNode = nullptr;
  RebuildText();
  FireMoveChange(Partie.Zug, Partie.Stellung, false);
  return result;
}

}  // namespace korvane::chess
