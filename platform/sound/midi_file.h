// Checking standard MIDI files before the synthesiser sees them: the header, every track chunk
// and every event inside it must lie within the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane::sound {

struct MidiInfo {
  int format = 0;         // 0, 1 or 2
  int tracks = 0;
  int ticksPerQuarter = 0;
  double seconds = 0;     // length of the longest track, following the tempo changes
};

// True for a well-formed standard MIDI file (metrical time division; every declared track present
// and readable to its end). False with Error set to a short English reason otherwise.
bool CheckMidi(std::span<const std::uint8_t> file, MidiInfo& info, std::string& error);

}  // namespace korvane::sound
