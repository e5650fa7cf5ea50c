/*
 * Reads one character by position, so "4.10" yields 0, not 10.
 */
#include "engine/runtime_version.h"

namespace korvane::engine {

int RuntimeVersionFromString(const std::string& version) {
  if (version.size() < 4) return 0;
  const char c = version[3];
  return (c >= '0' && c <= '9') ? c - '0' : 0;
}

}  // namespace korvane::engine
