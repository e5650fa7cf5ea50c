#include "app/saved_game.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace korvane::app {

namespace {

// Code points of bytes 0x80 to 0x9F in code page 1252; 0 where the code page assigns none.
constexpr char32_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t AnsiToCode(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char32_t c = HighControls[b - 0x80];
  return c ? c : b;
}

// The byte of a code point, or -1 when code page 1252 has none.
int CodeToAnsi(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i) {
    if (HighControls[i] == c) return 0x80 + i;
    if (HighControls[i] == 0 && c == char32_t(0x80 + i)) return 0x80 + i;
  }
  return -1;
}

// The next code point of UTF-8 text at i, advancing i; -1 (one byte taken) for a byte that
// starts no sound sequence.
long NextCode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int more = 0;
  char32_t c = 0, least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    more = 1, c = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    more = 2, c = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    more = 3, c = b0 & 0x07, least = 0x10000;
  } else {
    return -1;
  }
  if (i + std::size_t(more) > s.size()) return -1;
  for (int k = 0; k < more; ++k) {
    const auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
    if ((b & 0xC0) != 0x80) return -1;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return -1;
  i += std::size_t(more);
  return long(c);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// ---- Little-endian fields

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  out.append(bytes, sizeof(T));
}

template <class T>
T Get(std::string_view in, std::size_t at) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, in.data() + at, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

// A short string of `size` bytes: the length byte, the characters, zeros after them.
void PutShortString(std::string& out, const std::string& utf8, std::size_t maxChars, std::size_t size) {
  const std::string ansi = ToAnsi(utf8, maxChars);
  out += char(static_cast<unsigned char>(ansi.size()));
  out += ansi;
  out.append(size - 1 - ansi.size(), '\0');
}

void PutPlayer(std::string& out, const chess::TPlayer& p) {
  PutShortString(out, p.Name, SavedNameMax, SavedNameMax + 1);
  out += char(p.IsComputer ? 1 : 0);
  Put<int16_t>(out, p.Colour);
}

bool PlusMinusOne(int v) { return v == 1 || v == -1; }

}  // namespace

std::string ToAnsi(std::string_view utf8, std::size_t maxChars) {
  std::string out;
  out.reserve(std::min(utf8.size(), maxChars));
  std::size_t i = 0;
  while (i < utf8.size() && out.size() < maxChars) {
    const long c = NextCode(utf8, i);
    const int b = c < 0 ? -1 : CodeToAnsi(char32_t(c));
    out += b < 0 ? '?' : char(static_cast<unsigned char>(b));
  }
  return out;
}

std::string FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) AppendUtf8(out, AnsiToCode(static_cast<unsigned char>(ch)));
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size())
    if (NextCode(text, i) < 0) return false;
  return true;
}

std::string EncodeSavedGame(const TSavedGame& g) {
  const std::string pgn = ToAnsi(g.PGNText);
  std::string out;
  out.reserve(SavedGameFixedSize + pgn.size());
  PutShortString(out, g.Comment, SavedCommentMax, SavedCommentSize);
  Put<int32_t>(out, int32_t(pgn.size()));
  out += pgn;
  PutPlayer(out, g.Players[0]);
  PutPlayer(out, g.Players[1]);
  Put<int16_t>(out, g.PlayerToMove);
  Put<int16_t>(out, g.SideToMove);
  out += char(g.InCheck ? 1 : 0);
  Put<int32_t>(out, g.Ply);
  Put<int16_t>(out, g.EngineSide);
  Put<int32_t>(out, g.MoveIndex);
  for (int32_t v : g.SquareMoves) Put<int32_t>(out, v);
  Put<double>(out, g.WhiteTime);
  Put<double>(out, g.BlackTime);
  return out;
}

std::string DecodeSavedComment(std::string_view first) {
  if (first.empty()) return {};
  const std::size_t length = static_cast<unsigned char>(first[0]);
  return FromAnsi(first.substr(1, std::min(length, first.size() - 1)));
}

bool DecodeSavedGame(std::string_view in, TSavedGame& game, std::string& problem) {
  auto fail = [&problem](const char* what) {
    problem = what;
    return false;
  };
  if (in.size() < SavedCommentSize + 4) return fail("the file is cut short");
  const int32_t n = Get<int32_t>(in, SavedCommentSize);
  if (n < 0 || n > SavedPGNMax) return fail("the length of its moves is out of range");
  const std::size_t N = std::size_t(n);
  if (in.size() < SavedGameFixedSize + N) return fail("the file is cut short");
  if (in.size() > SavedGameFixedSize + N) return fail("the file is longer than its contents");

  TSavedGame g;
  g.Comment = DecodeSavedComment(in.substr(0, SavedCommentSize));
  g.PGNText = FromAnsi(in.substr(260, N));
  std::size_t at = 260 + N;
  for (chess::TPlayer& p : g.Players) {
    const std::size_t length = static_cast<unsigned char>(in[at]);
    if (length > SavedNameMax) return fail("a player's name is longer than 40 characters");
    p.Name = FromAnsi(in.substr(at + 1, length));
    const auto computer = static_cast<unsigned char>(in[at + 41]);
    if (computer > 1) return fail("a player's computer flag is neither 0 nor 1");
    p.IsComputer = computer == 1;
    p.Colour = Get<int16_t>(in, at + 42);
    if (!PlusMinusOne(p.Colour)) return fail("a player's colour is neither 1 nor -1");
    at += 44;
  }
  g.PlayerToMove = Get<int16_t>(in, 348 + N);
  if (g.PlayerToMove != 0 && g.PlayerToMove != 1) return fail("the player to move is neither 0 nor 1");
  g.SideToMove = Get<int16_t>(in, 350 + N);
  if (!PlusMinusOne(g.SideToMove)) return fail("the side to move is neither 1 nor -1");
  const auto check = static_cast<unsigned char>(in[352 + N]);
  if (check > 1) return fail("the check flag is neither 0 nor 1");
  g.InCheck = check == 1;
  g.Ply = Get<int32_t>(in, 353 + N);
  if (g.Ply < 0 || g.Ply >= chess::MaxPly) return fail("the search depth is out of range");
  g.EngineSide = Get<int16_t>(in, 357 + N);
  if (!PlusMinusOne(g.EngineSide)) return fail("the engine's side is neither 1 nor -1");
  g.MoveIndex = Get<int32_t>(in, 359 + N);
  if (g.MoveIndex < 0 || g.MoveIndex >= chess::MoveStackSize) return fail("the move index is out of range");
  for (std::size_t i = 0; i < g.SquareMoves.size(); ++i) {
    g.SquareMoves[i] = Get<int32_t>(in, 363 + N + 4 * i);
    if (g.SquareMoves[i] < 0) return fail("a square's move count is negative");
  }
  g.WhiteTime = Get<double>(in, 759 + N);
  g.BlackTime = Get<double>(in, 767 + N);
  for (double t : {g.WhiteTime, g.BlackTime})
    if (!std::isfinite(t) || t < 0) return fail("a clock is not a finite time of zero or more");
  game = std::move(g);
  return true;
}

}  // namespace korvane::app
