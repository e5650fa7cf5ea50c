#include "app/stored_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <string_view>
#include <system_error>

namespace korvane::app {

namespace {

// A whole number the store's integer reader refuses only for its size (more than 32 bits, of
// any length): the int at that side of the range, by its sign. The same forms as the store
// takes: blanks around, one sign, decimal or hexadecimal ("0x", "$").
bool ReadBeyondInt(std::string_view text, int& value) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '$') {
    hex = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  for (const char c : text)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  long long magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, hex ? 16 : 10);
  if (end != text.data() + text.size()) return false;
  if (error == std::errc()) {
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue >= INT_MIN && signedValue <= INT_MAX) return false;  // an int: not this reader's
  } else if (error != std::errc::result_out_of_range) {
    return false;
  }
  value = negative ? INT_MIN : INT_MAX;
  return true;
}

// The stored integer; missing or no number gives the default.
int ReadWholeNumber(const settings::TRegIniFile& ini, const std::string& section, const char* name, int fallback) {
  const int v = ini.ReadInteger(section, name, fallback);
  if (v != fallback) return v;
  // The default also stands for a number too long for an int: read the text once more.
  int beyond = 0;
  return ReadBeyondInt(ini.ReadString(section, name, std::to_string(fallback)), beyond) ? beyond : v;
}

}  // namespace

int ReadStoredInteger(const settings::TRegIniFile& ini, const std::string& section,
                      const TIntegerValue& value) {
  const int v = ReadWholeNumber(ini, section, value.Name, value.Default);
  if (value.Rule == TRangeRule::None || (v >= value.Low && v <= value.High)) return v;
  if (value.Rule == TRangeRule::Default) return value.Default;
  return std::clamp(v, value.Low, value.High);
}

bool ReadStoredBool(const settings::TRegIniFile& ini, const std::string& section,
                    const char* name, bool fallback) {
  // Read as an integer: the store's own Boolean reader also takes "true" and "false", which
  // the option table treats as no number.
  return ReadWholeNumber(ini, section, name, fallback ? 1 : 0) != 0;
}

void WriteStoredInteger(settings::TRegIniFile& ini, const std::string& section, const char* name,
                        int value) {
  ini.WriteString(section, name, std::to_string(value));
}

int OpponentItemToStore(int listItem, int strength) {
  if (listItem >= 1 && listItem <= 4) return listItem;
  return std::clamp(strength, 0, 3) + 1;
}

void WriteStoredBool(settings::TRegIniFile& ini, const std::string& section, const char* name,
                     bool value) {
  ini.WriteString(section, name, value ? "1" : "0");
}

}  // namespace korvane::app
