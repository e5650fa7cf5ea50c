// The graphics runtime's version as the start-up checks of both builds read it.
#pragma once

#include <string>

namespace korvane::engine {

// The version number in a runtime version string: the digit at its fourth character
// ("4.09.00.0904" is 9); 0 when there is none.
int RuntimeVersionFromString(const std::string& version);

}  // namespace korvane::engine
