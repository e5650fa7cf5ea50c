// Text compared without its layout: a move list pads its lines and its result.
#pragma once

#include <cctype>
#include <string>

namespace korvane::test {

// The text with every run of blanks and line breaks as one blank.
inline std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

}  // namespace korvane::test
