#include "app/stored_values.h"

#include <algorithm>

namespace korvane::app {

int ReadStoredInteger(const settings::TRegIniFile& ini, const std::string& section,
                      const TIntegerValue& value) {
  int v = ini.ReadInteger(section, value.Name, value.Default);
  if (value.Rule == TRangeRule::None || (v >= value.Low && v <= value.High)) return v;
  if (value.Rule == TRangeRule::Default) return value.Default;
  return std::clamp(v, value.Low, value.High);
}

bool ReadStoredBool(const settings::TRegIniFile& ini, const std::string& section,
                    const char* name, bool fallback) {
  // Read as an integer: the store's own Boolean reader also takes "true" and "false", which
  // the option table treats as no number.
  return ini.ReadInteger(section, name, fallback ? 1 : 0) != 0;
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
