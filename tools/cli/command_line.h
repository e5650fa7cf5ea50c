// What the command-line tools share: strict number arguments, input files that are plain files,
// and outside text shown safely. Exit statuses of every tool: 0 success, 1 the input was read but
// held errors or mismatches, 2 bad arguments or input that cannot be read (or the tool could
// not run at all).
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace korvane::cli {

constexpr int kExitOk = 0, kExitFaults = 1, kExitUsage = 2;

// A whole decimal number from min to max, nothing before or after it ("3x", " 3", "+3" are not).
inline bool ParseNumber(std::string_view text, long min, long max, long& value) {
  long v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first == last || *first == '+') return false;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || v < min || v > max) return false;
  value = v;
  return true;
}

// Outside text for a terminal: valid UTF-8 stays, control characters and stray bytes become
// \xNN, and text beyond `limit` bytes is cut with "...".
inline std::string Printable(std::string_view text, std::size_t limit = 80) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < limit) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                       : (c & 0xF8) == 0xF0 ? 4 : 0;
    if ((c >= 0x80 && c < 0xC2) || c > 0xF4) length = 0;  // continuation, overlong or beyond Unicode
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    // Control characters, including the C1 ones (U+0080 to U+009F) some terminals obey.
    if (valid && length == 1 && (c < 0x20 || c == 0x7F)) valid = false;
    if (valid && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) valid = false;

    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
      ++i;
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

// Opens `path` for reading when it is a plain file; else false with the reason in `error`
// ("is a folder", "No such file or directory" ...). A pipe or device is refused: it may never end.
inline bool OpenInput(const std::string& path, std::ifstream& in, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "is a folder";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "is not a plain file";
    return false;
  }
  in.open(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

// True when the word asks for the usage text.
inline bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace korvane::cli
