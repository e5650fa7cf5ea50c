/*
 * Keeps ini values in a map of sections, each a map of names. Both levels order their keys with
 * NoCase, so reads and writes agree on which keys are the same.
 */
#include "platform/settings/memini.h"

#include <algorithm>
#include <cctype>

namespace korvane::settings {

bool TMemIniFile::NoCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower needs a non-negative value, and a plain char above 127 may be negative.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

void TMemIniFile::Rename(const std::string& FileName, bool Reload) {
  fileName_ = FileName;
  if (Reload) sections_.clear();
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) const {
  auto s = sections_.find(Section);
  if (s == sections_.end()) return Default;
  auto v = s->second.find(Ident);
  return v == s->second.end() ? Default : v->second;
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  // Creates what is absent; writing "VOLUME" over "Volume" replaces the value but keeps the first
  // spelling.
  sections_[Section][Ident] = Value;
}

bool TMemIniFile::SectionExists(const std::string& Section) const {
  return sections_.count(Section) != 0;
}

}  // namespace korvane::settings
