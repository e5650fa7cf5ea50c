// The Windows "ANSI" code page (1252), one byte a character, against the program's UTF-8 text:
// for file formats and peers that store or send such bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::vcl {

// Whether text is sound UTF-8 (no overlong forms, no surrogates, nothing cut short).
bool IsValidUtf8(std::string_view text);
// Appends code point c (at most U+FFFF) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// The code point of a code-page-1252 byte; 0 for the five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D).
char32_t AnsiCodePoint(unsigned char b);
// UTF-8 in, one byte a character out ("?" for a character outside the code page and for bytes
// that are no UTF-8), at most maxChars characters.
std::string Utf8ToAnsi(std::string_view utf8, std::size_t maxChars = std::string::npos);
// Code page 1252 bytes to UTF-8; the five unassigned bytes become the control characters of the
// same number, so every byte reads back as itself.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace korvane::vcl
