// SchachProcs: square numberings, percentages, PGN tags, the PGN file test, FEN.
#include "chess/fen.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>

#include "chess/movegen.h"

namespace korvane::chess {

namespace {

std::array<std::string, 64> MakeSquareNames() {
  std::array<std::string, 64> names;
  for (int sq = 0; sq < 64; ++sq)
    names[sq] = std::string{static_cast<char>('a' + sq % 8), static_cast<char>('1' + sq / 8)};
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Whole text as a decimal integer (optional sign); false when it is not one or overflows.
bool ParseInt64(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (*begin == '+') ++begin;
  if (begin == end) return false;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end;
}

// Tag values that are not a 32-bit decimal integer read as 0.
int32_t IntOrZero(const std::string& text) {
  int64_t v = 0;
  if (!ParseInt64(Trim(text), v)) return 0;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    return 0;
  return static_cast<int32_t>(v);
}

int32_t IntAt(const std::string& text, size_t pos, size_t len) {
  if (pos >= text.size()) return 0;
  return IntOrZero(text.substr(pos, len));
}

// Text after the first double quote up to the next one (or the end of the line).
std::string TagValue(const std::string& line) {
  const auto open = line.find('"');
  if (open == std::string::npos) return {};
  const auto close = line.find('"', open + 1);
  if (close == std::string::npos) return line.substr(open + 1);
  return line.substr(open + 1, close - open - 1);
}

std::string QuestionToEmpty(const std::string& v) { return v == "?" ? std::string() : v; }

void ReadDate(const std::string& v, int32_t& year, int32_t& month, int32_t& day) {
  year = IntAt(v, 0, 4);
  month = IntAt(v, 5, 2);
  day = IntAt(v, 8, 2);
}

// Reads one line (without its line feed) into line, keeping at most the first 64 KiB of it:
// a large file without line breaks is skipped through, never pulled into memory whole.
// False at the end of the file.
bool ReadLineBounded(std::streambuf& buf, std::string& line) {
  constexpr size_t kMaxKept = 64 * 1024;
  using Traits = std::streambuf::traits_type;
  line.clear();
  Traits::int_type c = buf.sbumpc();
  if (Traits::eq_int_type(c, Traits::eof())) return false;
  while (!Traits::eq_int_type(c, Traits::eof()) && c != '\n') {
    if (line.size() < kMaxKept) line.push_back(Traits::to_char_type(c));
    c = buf.sbumpc();
  }
  return true;
}

int32_t PieceFromLetter(char c) {
  switch (c) {
    case 'P': return Pawn;
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    case 'K': return King;
    case 'p': return -Pawn;
    case 'n': return -Knight;
    case 'b': return -Bishop;
    case 'r': return -Rook;
    case 'q': return -Queen;
    case 'k': return -King;
    default: return 0;  // also '0' and '9': the square stays empty
  }
}

}  // namespace

const std::array<std::string, 64> SquareNames = MakeSquareNames();

const std::array<char, 13> FENLetters = {'k', 'q', 'n', 'b', 'r', 'p', ' ',
                                         'P', 'R', 'B', 'N', 'Q', 'K'};

const std::array<std::string, 13> PGNMessages = {
    "",
    "Kann Datei nicht lesen.",
    "Cannot read file.",
    "Partie nicht gefunden.",
    "Game not found.",
    "Fehler im PGN-Format.",
    "Error in PGN.",
    "Beim Einlesen der Züge ist ein Fehler aufgetreten.",
    "Error reading moves.",
    "Datei nicht gefunden.",
    "File not found.",
    "Partie konnte nicht gespeichert werden.",
    "Could not save game."};

const std::string& PGNMessage(int message, bool english) {
  if (message < 1 || message > 6) return PGNMessages[0];
  return PGNMessages[2 * message - (english ? 0 : 1)];
}

uint8_t MailboxToSquare(uint8_t index) {
  return static_cast<uint8_t>(index % 10 + (index / 10) * 8 - 17);
}

uint8_t SquareToMailbox(uint8_t square) {
  return static_cast<uint8_t>((square / 8) * 10 + (square % 8) + 21);
}

int32_t Percent(int32_t part, int32_t whole) {
  if (whole == 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(part) * 100 / whole);
}

void ClearEventData(TEventData& header) {
  std::vector<std::string>* other = header.OtherTags;
  header = TEventData{};
  header.OtherTags = other;
  if (other) other->clear();
}

void ParsePGNTag(TEventData& header, const std::string& line) {
  // Tag names match in any case: the prefix includes the bracket and the blank after the
  // name, so "[EVENTDATE " is never taken for "[EVENT ".
  const std::string upper = Upper(line.substr(0, 20));
  auto is = [&](const char* prefix) { return upper.rfind(prefix, 0) == 0; };
  const std::string v = TagValue(line);

  if (is("[EVENT ")) header.Event = QuestionToEmpty(v);
  else if (is("[SITE ")) header.Site = QuestionToEmpty(v);
  else if (is("[WHITE ")) header.White = QuestionToEmpty(v);
  else if (is("[BLACK ")) header.Black = QuestionToEmpty(v);
  else if (is("[ANNOTATOR ")) header.Annotator = v;
  else if (is("[RESULT ")) header.Result = v;
  else if (is("[WHITEELO ")) header.WhiteElo = IntOrZero(v);
  else if (is("[BLACKELO ")) header.BlackElo = IntOrZero(v);
  else if (is("[PLYCOUNT ")) {
    const int32_t n = IntOrZero(v);
    header.Moves = n > 0 ? static_cast<uint32_t>(n / 2 + 1) : 0;
  } else if (is("[DATE ")) ReadDate(v, header.Year, header.Month, header.Day);
  else if (is("[ROUND ")) header.Round = IntOrZero(v);
  else if (is("[ECO ")) header.ECO = v;
  else if (is("[FEN ")) header.FEN = v;
  else if (is("[METAKEYWORDS ")) header.MetaKeywords += v;
  else if (is("[METADESCRIPTION ")) header.MetaDescription += v;
  else if (is("[SETUP ")) {
    // Implied by a FEN tag; nothing to keep.
  } else if (is("[EVENTDATE ")) ReadDate(v, header.EventYear, header.EventMonth, header.EventDay);
  else if (is("[TIMECONTROL ")) {
    const auto plus = v.find('+');
    if (plus != std::string::npos) {
      header.TimeBase = IntOrZero(v.substr(0, plus));
      header.TimeIncrement = IntOrZero(v.substr(plus + 1));
    }
  } else if (header.OtherTags) {
    header.OtherTags->push_back(line);
  }
}

namespace {
// "1." or "12..." after blanks at the start of the line.
bool StartsWithMoveNumber(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] < '0' || line[i] > '9') return false;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  return i < line.size() && line[i] == '.';
}
}  // namespace

bool IsPGNFile(const std::string& fileName) {
  // Only plain files: a folder would read as an empty file, a pipe would block the caller.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in.is_open()) return false;
  std::string line;
  int read = 0;
  bool allEmpty = true;
  bool lastHasEvent = false;
  try {
    while (read < 1000 && ReadLineBounded(*in.rdbuf(), line)) {
      ++read;
      // A game tag, or a move number opening a line (a game written without tags).
      lastHasEvent = line.find("[Event ") != std::string::npos || StartsWithMoveNumber(line);
      if (!Trim(line).empty()) allEmpty = false;
      if (lastHasEvent) break;
    }
  } catch (...) {
    return false;
  }
  return lastHasEvent || read == 0 || allEmpty;
}

void PositionToFEN(const TSchachbrett& board, const TZug& state, int32_t moveNumber,
                   std::string& fen, bool fischer) {
  std::string out;
  out.reserve(90);
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int32_t piece = board[21 + file + 10 * rank];
      if (piece == 0 || piece < -6 || piece > 6) {  // anything else counts as empty
        ++empty;
        continue;
      }
      if (empty) out += static_cast<char>('0' + empty);
      empty = 0;
      out += FENLetter(piece);
    }
    if (empty) out += static_cast<char>('0' + empty);
    if (rank > 0) out += '/';
  }
  out += state.SideToMove == 1 ? " w " : " b ";
  const uint8_t r = state.CastlingRights;
  if (r & WhiteKingSide) out += 'K';
  if (r & WhiteQueenSide) out += 'Q';
  if (r & BlackKingSide) out += 'k';
  if (r & BlackQueenSide) out += 'q';
  if (!(r & (WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide))) out += '-';

  const int32_t ep = state.EnPassant;
  const bool epOnBoard = ep >= 21 && ep <= 98 && ep % 10 >= 1 && ep % 10 <= 8;
  if (fischer) {
    out += " f1 0";
  } else if (epOnBoard) {
    out += ' ';
    out += SquareNames[MailboxToSquare(static_cast<uint8_t>(ep))];
    out += " 0";
  } else {
    out += " - 0";
  }
  out += ' ';
  out += std::to_string(moveNumber);
  fen = out;
}

namespace {

// The blank-separated fields of a text.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t begin = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > begin) fields.push_back(text.substr(begin, i - begin));
  }
  return fields;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool PawnOnBackRank(const TSchachbrett& board) {
  for (int32_t s = 21; s <= 98; ++s)
    if ((board[s] == Pawn || board[s] == -Pawn) && (s < 31 || s > 88)) return true;
  return false;
}

// A position the engine can play: one king of each colour, no pawn on the first or last
// rank, and the side that is not to move not in check (its king could be taken).
bool IsPlayable(const TSchachbrett& board, int32_t sideToMove) {
  if (PawnOnBackRank(board)) return false;
  int whiteKings = 0, blackKings = 0;
  for (int32_t s = 21; s <= 98; ++s) {
    if (board[s] == King) ++whiteKings;
    else if (board[s] == -King) ++blackKings;
  }
  return whiteKings == 1 && blackKings == 1 && !IsInCheckOn(board, -sideToMove);
}

uint8_t HomeCastlingRights(const TSchachbrett& board) {
  uint8_t rights = 0;
  if (board[25] == King) {
    if (board[28] == Rook) rights |= WhiteKingSide;
    if (board[21] == Rook) rights |= WhiteQueenSide;
  }
  if (board[95] == -King) {
    if (board[98] == -Rook) rights |= BlackKingSide;
    if (board[91] == -Rook) rights |= BlackQueenSide;
  }
  return rights;
}

bool FENToPosition(const std::string& text, TSchachbrett& board, TZug& state,
                   uint16_t& moveNumber, TFischerInfo* fischer) {
  const std::string fen = Trim(text);
  if (fen.empty()) return false;

  // Everything is read into copies first and written back only when the whole text is good.
  TFischerInfo info = fischer ? *fischer : TFischerInfo{};
  info.FischerFlag = info.WhiteRook1 = info.WhiteRook2 = info.BlackRook1 = info.BlackRook2 = 0;
  TSchachbrett work = EmptyBoard;
  TZug newState = state;
  uint16_t newMoveNumber = moveNumber;

  // Placement, from a8 rank by rank; s counts square numbers, starting one before a8.
  const size_t len = fen.size();
  size_t i = 0;
  int32_t s = 55, filled = 0, slashes = 0;
  while (filled < 64 && i < len) {
    const char c = fen[i];
    if (c == '/') {
      s -= 16;
      ++slashes;
    } else if (c >= '1' && c <= '8') {
      s += c - '0';
      filled += c - '0';
      if (c == '8' && i + 1 < len && fen[i + 1] == '8') {  // "88": two empty ranks
        s -= 16;
        ++slashes;
      }
    } else {
      const int32_t piece = PieceFromLetter(c);
      // "0" and "9" stand for one empty square; anything else that names no piece (a blank
      // among them) means the placement is not one.
      if (piece == 0 && c != '0' && c != '9') return false;
      ++s;
      ++filled;
      if (s < 0 || s > 63) return false;
      const uint8_t sq = SquareToMailbox(static_cast<uint8_t>(s));
      work[sq] = piece;
      if (piece == King) info.WhiteKing = sq;
      else if (piece == -King) info.BlackKing = sq;
      else if (piece == Rook) (info.WhiteRook1 == 0 ? info.WhiteRook1 : info.WhiteRook2) = sq;
      else if (piece == -Rook) (info.BlackRook1 == 0 ? info.BlackRook1 : info.BlackRook2) = sq;
    }
    ++i;
  }
  if (slashes != 7) return false;
  if (i < len && fen[i] != ' ' && fen[i] != '\t') return false;  // the placement runs on

  newState.CastlingRights = 0;
  newState.EnPassant = 0;
  newState.SideToMove = 1;
  newState.EnPassantTaken = 0;
  newState.CastlingKind = 0;
  newState.Promotion = 0;
  newState.Captured = 0;
  newState.NotationFlags = 0;
  newState.Annotation = 0;

  // The fields after the placement, each in its place and each optional from the end: side
  // to move, castling rights, en-passant square, half-move clock, move number. Fields out of
  // order or of the wrong form are refused rather than half read, so whatever is accepted is
  // written back (PositionToFEN) as text that reads the same.
  const std::vector<std::string> fields = SplitFields(fen.substr(i));
  if (fields.size() > 5) return false;
  if (fields.size() >= 1) {
    if (fields[0] != "w" && fields[0] != "b") return false;
    newState.SideToMove = fields[0] == "w" ? 1 : -1;
  }
  if (fields.size() >= 2 && fields[1] != "-") {
    for (char c : fields[1]) {
      switch (c) {
        case 'K': newState.CastlingRights |= WhiteKingSide; break;
        case 'Q': newState.CastlingRights |= WhiteQueenSide; break;
        case 'k': newState.CastlingRights |= BlackKingSide; break;
        case 'q': newState.CastlingRights |= BlackQueenSide; break;
        default: return false;
      }
    }
  }
  if (fields.size() >= 3 && fields[2] != "-") {
    const std::string& ep = fields[2];
    if (ep.size() != 2 || ep[1] < '1' || ep[1] > '8') return false;
    if (ep == "f1") {
      // The marker of a Fischer-random game, which starts counting moves anew.
      info.FischerFlag = 1;
      newMoveNumber = 1;
    } else {
      // Only the file is read: the rank is the one a pawn of the side not to move passed.
      const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(ep[0])));
      if (file < 'a' || file > 'h') return false;
      newState.EnPassant = static_cast<uint8_t>(21 + (file - 'a') +
                                                (newState.SideToMove == 1 ? 50 : 20));
    }
  }
  if (fields.size() >= 4 && !AllDigits(fields[3])) return false;
  // The last field is the move number when it is a number (so also a half-move clock that
  // ends the text); a sixth field must be one.
  if (fields.size() == 5 && !AllDigits(fields[4])) return false;
  const std::string last = fields.empty() ? std::string() : fields.back();
  if (AllDigits(last)) {
    int64_t number = 0;
    // A number too long for 64 bits is out of range as well.
    if (!ParseInt64(last, number) || number > 65535) return false;
    newMoveNumber = static_cast<uint16_t>(number);
  }

  if (!IsPlayable(work, newState.SideToMove)) return false;

  board = work;
  state = newState;
  moveNumber = newMoveNumber;
  if (fischer) *fischer = info;
  return true;
}

bool LoadFENPosition(const std::string& fen) {
  TSchachbrett board = EmptyBoard;
  TZug state{};
  uint16_t moveNumber = 1;
  if (!FENToPosition(fen, board, state, moveNumber)) return false;
  SquareMoves.fill(0);  // a new position has no history
  SetPositionFromZug(board, state);
  ReopenGame();
  return true;
}

}  // namespace korvane::chess
