// Conversion between the program's text (UTF-8) and the OEM code page of a console (code page
// 437), as edits with OEM conversion use it: text is turned into OEM bytes and back, so every
// character without an OEM form becomes "?".
#pragma once

#include <string>

namespace korvane::vcl {

// UTF-8 text to code-page-437 bytes; a character without a form there (and a byte that is not
// valid UTF-8) becomes "?". Bytes below 0x80 stay as they are.
std::string AnsiToOem(const std::string& Text);
// Code-page-437 bytes to UTF-8 text.
std::string OemToAnsi(const std::string& Oem);

}  // namespace korvane::vcl
