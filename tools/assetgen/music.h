// Two short pieces of background music of our own, as standard MIDI files in Midi/ (the music
// list of the options offers every *.mid there).
#pragma once

#include <filesystem>

namespace korvane::assetgen {

void WriteMusic(const std::filesystem::path& root);

}  // namespace korvane::assetgen
