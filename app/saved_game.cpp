/*
 * Turns a TSavedGame into the packed bytes of a saved-game file and back. Encoding appends the
 * fields one after another, while decoding reads them at fixed offsets shifted by N, the byte
 * length of the PGN text, so a change to the order or width of a field must be made on both sides.
 * Decoding settles the total size first and then checks the values field by field, stopping at the
 * first problem. The comment can also be decoded alone from the start of a file, without those
 * checks.
 */
#include "app/saved_game.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/vcl/ansi_text.h"
#include "platform/vcl/sysutils.h"

namespace korvane::app {

namespace {

// ---- Little-endian fields

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  // The host's byte order is turned round on a big-endian machine, so the file has the same bytes
  // everywhere.
  if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
  out.append(bytes, sizeof(T));
}

// Does no bounds check: the caller must already know that `at` + sizeof(T) lies within `in`.
// Copying through a byte array also allows odd offsets such as 353 + N, where a direct int32 read
// could be misaligned.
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
  // The cut to maxChars keeps the length within one byte and the padding below from wrapping
  // round; both need maxChars to be at most 255 and less than `size`.
  const std::string ansi = ToAnsi(utf8, maxChars);
  out += char(static_cast<unsigned char>(ansi.size()));
  out += ansi;
  out.append(size - 1 - ansi.size(), '\0');
}

// Writes 41 + 1 + 2 = 44 bytes, the step by which DecodeSavedGame moves from one player to the
// next.
void PutPlayer(std::string& out, const chess::TPlayer& p) {
  PutShortString(out, p.Name, SavedNameMax, SavedNameMax + 1);
  out += char(p.IsComputer ? 1 : 0);
  Put<int16_t>(out, p.Colour);
}

bool PlusMinusOne(int v) { return v == 1 || v == -1; }

}  // namespace

std::string ToAnsi(std::string_view utf8, std::size_t maxChars) { return vcl::Utf8ToAnsi(utf8, maxChars); }

std::string FromAnsi(std::string_view ansi) { return vcl::AnsiToUtf8(ansi); }

bool IsValidUtf8(std::string_view text) { return vcl::IsValidUtf8(text); }

std::string EncodeSavedGame(const TSavedGame& g) {
  // Converted before anything is written, because N counts code page bytes: a character of two or
  // three UTF-8 bytes takes only one here.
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
  // The length byte may claim more than is there, so it is cut to the bytes at hand.
  const std::string_view bytes = first.substr(1, std::min(length, first.size() - 1));
  // A comment is one line of text: control bytes and the code page's free bytes (a damaged
  // file) show as the replacement mark, not as raw bytes or empty boxes.
  std::string text;
  std::size_t run = 0;
  // Goes one step past the end so that the last run is flushed too. For "A", 0x01, "B" the pass at
  // 1 adds "A" and a mark, and the pass at 3 adds "B".
  for (std::size_t i = 0; i <= bytes.size(); ++i) {
    const auto b = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
    if (i < bytes.size() && b >= 0x20 && b != 0x7F && vcl::AnsiCodePoint(b) != 0) continue;
    text += FromAnsi(bytes.substr(run, i - run));
    if (i < bytes.size()) vcl::AppendUtf8(text, 0xFFFD);
    run = i + 1;
  }
  return text;
}

bool DecodeSavedGame(std::string_view in, TSavedGame& game, std::string& problem) {
  auto fail = [&problem](const std::string& what) {
    problem = what;
    return false;
  };
  if (in.size() < SavedCommentSize + 4) return fail("the file is cut short");
  const int32_t n = Get<int32_t>(in, SavedCommentSize);
  // Must come before the conversion to size_t, where a negative length would become a huge one.
  if (n < 0 || n > SavedPGNMax) return fail("the length of its moves is out of range");
  const std::size_t N = std::size_t(n);
  if (in.size() < SavedGameFixedSize + N) return fail("the file is cut short");
  // With the size now exactly 775 + N, every fixed offset below is within the file.
  if (in.size() > SavedGameFixedSize + N) return fail("the file is longer than its contents");

  // Filled apart from `game`, so that a failure at any later check leaves the caller's record
  // untouched.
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
    // After both players `at` has reached 348 + N, where PlayerToMove begins.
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
    // The last of the 99 counts starts at 755 + N and ends where WhiteTime begins.
    g.SquareMoves[i] = Get<int32_t>(in, 363 + N + 4 * i);
    if (g.SquareMoves[i] < 0) return fail("a square's move count is negative");
    if (g.SquareMoves[i] > SavedSquareMovesMax)
      return fail("the move count of square " + std::to_string(i) + " (" + std::to_string(g.SquareMoves[i]) +
                  ") is more than a game can reach");
  }
  g.WhiteTime = Get<double>(in, 759 + N);
  g.BlackTime = Get<double>(in, 767 + N);
  // The finite test is needed for NaN, which would pass both t < 0 and the upper limit below,
  // since its comparisons are false.
  for (double t : {g.WhiteTime, g.BlackTime})
    if (!std::isfinite(t) || t < 0) return fail("a clock is not a finite time of zero or more");
  for (const auto& [side, t] : {std::pair{"White", g.WhiteTime}, std::pair{"Black", g.BlackTime}})
    if (t > SavedClockMax)
      return fail(std::string(side) + "'s clock (" + vcl::FloatToStr(t) + " days) is beyond any time a game can reach");
  game = std::move(g);
  return true;
}

}  // namespace korvane::app
