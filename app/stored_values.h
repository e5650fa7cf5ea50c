// Reading and writing single option values in the settings store, shared by both builds'
// option tables: each value is text, integers decimal, Booleans "0"/"1" read as integers.
#pragma once

#include <string>

#include "platform/settings/registry.h"

namespace korvane::app {

// What a stored integer that lies outside its range becomes.
enum class TRangeRule {
  None,     // kept as stored
  Clamp,    // the nearest end of the range
  Default,  // the value's default
};

struct TIntegerValue {
  const char* Name;
  int Default;
  int Low;   // the range, used unless Rule is None
  int High;
  TRangeRule Rule = TRangeRule::None;
};

// The value's stored integer: missing or not a number ("abc", "true", "1e9") gives the default;
// a whole number beyond an int (of any length) counts as the int nearest to it; then the range
// rule, so that it comes to the nearest end of the range as a short one does.
int ReadStoredInteger(const settings::TRegIniFile& ini, const std::string& section,
                      const TIntegerValue& value);
// Any number other than 0 (of any length) is true; missing or not a number gives the default.
bool ReadStoredBool(const settings::TRegIniFile& ini, const std::string& section,
                    const char* name, bool fallback);

void WriteStoredInteger(settings::TRegIniFile& ini, const std::string& section, const char* name,
                        int value);
// The opponent as both builds store it: the opponent list's item 1 ... 4. The list's "<none>"
// (item 0, no computer in the game) reads back as no choice of the player's, so the strength
// the computer last had (0 ... 3) is stored in its place, and the next start offers it again.
int OpponentItemToStore(int listItem, int strength);

// Written "0" or "1".
void WriteStoredBool(settings::TRegIniFile& ini, const std::string& section, const char* name,
                     bool value);

}  // namespace korvane::app
