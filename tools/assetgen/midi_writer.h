// A small standard MIDI file writer: format 1, one tempo track and one track per part.
#pragma once

#include <cstdint>
#include <vector>

namespace korvane::assetgen {

class MidiTrack {
 public:
  void Program(std::uint32_t tick, int channel, int program);
  void Control(std::uint32_t tick, int channel, int controller, int value);
  void Note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t length);
  // Track bytes with delta times; the end-of-track event stands at End.
  std::vector<std::uint8_t> Bytes(std::uint32_t end) const;

 private:
  struct Event {
    std::uint32_t tick;
    int order;  // note-offs before other events at the same tick
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Event> events_;
};

// The file: tempo in beats per minute, 4/4, Ticks per quarter, the parts, all ending at End.
std::vector<std::uint8_t> MidiFile(int ticksPerQuarter, double bpm,
                                   const std::vector<MidiTrack>& parts, std::uint32_t end);

}  // namespace korvane::assetgen
