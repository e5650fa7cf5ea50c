/*
 * Translates between protocol lines and inbox items. ParseLine is the way in for received text: a
 * leading '$' marks a control line, and any other non-empty line must be a move of three numbers.
 * The result carries either an item, a verdict without one, or the reason for a drop. Syntax and
 * ranges are checked here, but not whether a move is legal in the position. FormatMove and
 * FormatControl build the outgoing lines, without a line end.
 */
#include "app/net_protocol.h"

#include <algorithm>
#include <charconv>

#include "platform/vcl/ansi_text.h"

namespace korvane::app {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative there, and UTF-8
// text would count as control characters.
bool IsControl(char c) { return uint8_t(c) < 0x20 || c == 0x7F; }

// An optional minus and one to five decimal digits, within int16.
bool ReadNumber(std::string_view piece, int16_t& value) {
  std::string_view digits = piece;
  if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
  // Five digits reach 99999 at most, which fits an int, so the conversion below needs no error
  // check. It also ensures `piece` is not empty when its front is read again.
  if (digits.empty() || digits.size() > 5) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (piece.front() == '-') number = -number;
  // Tested after the sign is applied: -32768 passes, 32768 does not. `value` is untouched on
  // failure.
  if (number < -32768 || number > 32767) return false;
  value = int16_t(number);
  return true;
}

// A square of the game board: a1 = 21 ... h8 = 98.
bool IsBoardSquare(int16_t square) { return square >= 21 && square <= 98 && square % 10 >= 1 && square % 10 <= 8; }

bool IsPromotion(int16_t code) { return code == 0 || (code >= 2 && code <= 5) || (code >= -5 && code <= -2); }

TParsedLine Drop(const char* reason) {
  TParsedLine parsed;
  parsed.Reason = reason;
  return parsed;
}

TParsedLine Accept(const TNetInbox& item) {
  TParsedLine parsed;
  parsed.Verdict = TLineVerdict::Item;
  parsed.Item = item;
  return parsed;
}

TParsedLine ParseControl(std::string_view line, bool joiningSide) {
  // The length test comes first so that both digits exist; ParseLine has already seen the '$'. For
  // "$13" the code is 1 * 10 + 3 = 13 and the data is empty.
  if (line.size() < 3 || line[1] < '0' || line[1] > '9' || line[2] < '0' || line[2] > '9')
    return Drop("a control line without a two-digit code");
  const int code = (line[1] - '0') * 10 + (line[2] - '0');
  const std::string_view data = line.substr(3);
  TNetInbox item;
  switch (code) {
    case NetCodeColour:
      if (!joiningSide) return Drop("a colour line at the host");
      // Comparing the whole data, not just its first character, makes the subtraction below give 0
      // or 1 and refuses "10".
      if (data != "0" && data != "1") return Drop("a colour line without exactly 0 or 1");
      item.State = NetColour;
      item.PeerColour = int16_t(data[0] - '0');
      return Accept(item);
    case NetCodeNewGame:
      if (!data.empty()) return Drop("a new-game line with data");
      item.State = NetNewGame;
      return Accept(item);
    case NetCodeChat: {
      // Each control character a blank, so the words it stood between stay apart.
      const std::string text = LineText(data);
      // Also true for empty text, so a chat line without data is dropped here. Blanks are not
      // control characters: a line of spaces passes.
      if (std::all_of(text.begin(), text.end(), IsControl)) return Drop("a chat line without text");
      item.State = NetChat;
      for (char c : text) item.ChatText += IsControl(c) ? ' ' : c;
      return Accept(item);
    }
    case NetCodeQuit: {
      // Only a host sends this, from TNetLink::Close, so only the joining side accepts it.
      if (!joiningSide) return Drop("a quit line at the host");
      if (!data.empty()) return Drop("a quit line with data");
      TParsedLine parsed;
      parsed.Verdict = TLineVerdict::Quit;
      return parsed;
    }
    default: return Drop("an unknown control code");
  }
}

TParsedLine ParseMove(std::string_view line) {
  // Pieces between commas; empty pieces are left out.
  std::string_view pieces[3];
  int count = 0;
  while (!line.empty()) {
    const std::size_t comma = line.find(',');
    const std::string_view piece = line.substr(0, comma);
    if (!piece.empty()) {
      // Tested before the store, which keeps the index within the three pieces. "31,,51,0" and
      // "31,51,0," both give 31, 51 and 0.
      if (count == 3) return Drop("a move line with more than three numbers");
      pieces[count++] = piece;
    }
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (count != 3) return Drop("a move line without three numbers");
  TNetInbox item;
  item.State = NetMove;
  if (!ReadNumber(pieces[0], item.FromSquare) || !ReadNumber(pieces[1], item.ToSquare) ||
      !ReadNumber(pieces[2], item.Promotion))
    return Drop("a move line with a number that is not a decimal int16");
  // 20 fails the lower bound and 29 fails on its last digit, as squares end in 1 to 8. Equal
  // squares pass.
  if (!IsBoardSquare(item.FromSquare) || !IsBoardSquare(item.ToSquare)) return Drop("a move off the board");
  if (!IsPromotion(item.Promotion)) return Drop("a move with an unknown promotion piece");
  return Accept(item);
}

}  // namespace

std::string FormatMove(int16_t from, int16_t to, int16_t promotion) {
  return std::to_string(from) + "," + std::to_string(to) + "," + std::to_string(promotion);
}

std::string FormatControl(int8_t code, std::string_view data) {
  // to_string takes the int8_t as a number, not a character. The receiver reads exactly two
  // digits, so `code` has to be 10 to 99.
  std::string line = "$" + std::to_string(code);
  // A line break inside the data would otherwise split the message into two lines at the receiver.
  for (char c : data) line += IsControl(c) ? ' ' : c;
  // A longer line would be dropped by the receiver: cut before the character that passes the
  // bound (never inside a UTF-8 sequence).
  if (line.size() > NetLineLimit) {
    // line[end] is the first byte to be cut. If it continues a sequence, `end` moves back to the
    // lead byte and the whole character goes: one that starts a byte before the limit is removed
    // entirely.
    std::size_t end = NetLineLimit;
    while (end > 0 && (uint8_t(line[end]) & 0xC0) == 0x80) --end;
    line.resize(end);
  }
  return line;
}

std::string LineText(std::string_view bytes) {
  // Decided for the text as a whole: one invalid sequence makes every byte be read through the
  // code page.
  if (vcl::IsValidUtf8(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = uint8_t(c);
    // The five bytes the code page leaves unassigned read as the replacement character.
    const char32_t code = vcl::AnsiCodePoint(b);
    vcl::AppendUtf8(text, code ? code : char32_t(0xFFFD));
  }
  return text;
}

TParsedLine ParseLine(std::string_view line, bool joiningSide) {
  // Tested before front() is called, which needs a character. TakeLine does not count an empty
  // line as dropped.
  if (line.empty()) {
    TParsedLine parsed;
    parsed.Verdict = TLineVerdict::Empty;
    return parsed;
  }
  if (line.front() == '$') return ParseControl(line, joiningSide);
  return ParseMove(line);
}

}  // namespace korvane::app
