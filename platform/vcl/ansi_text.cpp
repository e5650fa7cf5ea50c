/*
 * Converts between UTF-8 text and single bytes of code page 1252. NextCode decodes one code point
 * for both the validity check and Utf8ToAnsi, so the two agree on what is malformed. The way back
 * looks each byte up with AnsiCodePoint and encodes the result with AppendUtf8. The table serves
 * only bytes 0x80 to 0x9F, as the others equal their code points.
 */
#include "platform/vcl/ansi_text.h"

#include <algorithm>

namespace korvane::vcl {

namespace {

// Code points of bytes 0x80 to 0x9F in code page 1252; 0 where the code page assigns none.
constexpr char32_t HighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte of a code point, or -1 when code page 1252 has none.
int AnsiByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i) {
    if (HighControls[i] == c) return 0x80 + i;
    // Lets an unassigned byte survive the round trip: 0x81 becomes U+0081 in AnsiToUtf8 and comes
    // back as 0x81 here.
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
  // The variable least is the smallest code point that needs this length. It exposes overlong
  // forms: C0 80 decodes to 0, below 0x80, and is refused.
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

}  // namespace

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size())
    if (NextCode(text, i) < 0) return false;
  return true;
}

// U+00E9 takes the two-byte branch and gives C3 A9; U+20AC takes the last and gives E2 82 AC.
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

char32_t AnsiCodePoint(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return b;
  return HighControls[b - 0x80];
}

std::string Utf8ToAnsi(std::string_view utf8, std::size_t maxChars) {
  std::string out;
  out.reserve(std::min(utf8.size(), maxChars));
  std::size_t i = 0;
  // The limit counts output bytes, one for each decoded character or refused byte, so it never
  // splits a character.
  while (i < utf8.size() && out.size() < maxChars) {
    const long c = NextCode(utf8, i);
    const int b = c < 0 ? -1 : AnsiByte(char32_t(c));
    out += b < 0 ? '?' : char(static_cast<unsigned char>(b));
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    const auto b = static_cast<unsigned char>(ch);
    const char32_t c = AnsiCodePoint(b);
    // A zero from the lookup falls back to the byte's own number. Byte 0 also takes this path and
    // stays 0.
    AppendUtf8(out, c ? c : char32_t(b));
  }
  return out;
}

}  // namespace korvane::vcl
