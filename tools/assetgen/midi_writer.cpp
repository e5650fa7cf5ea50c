/*
 * Turns timed channel events into the bytes of a standard MIDI file. The track's calls only queue
 * events, in any order of ticks; Bytes sorts a copy and writes the gaps as delta times. MidiFile
 * puts a header and a tempo track in front, then each part as its own chunk, all closed at the
 * same end tick.
 */
#include "tools/assetgen/midi_writer.h"

#include <algorithm>
#include <cmath>

namespace korvane::assetgen {

namespace {

// Groups of seven bits are collected lowest first, then written backwards with the high bit set on
// all but the last: 200 becomes 0x81 0x48.
void PutNumber(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = std::uint8_t(value & 0x7F);
    value >>= 7;
  } while (value && n < 5);
  while (n-- > 0) out.push_back(std::uint8_t(bytes[n] | (n ? 0x80 : 0)));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& body) {
  out.insert(out.end(), tag, tag + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(body.size() >> shift));
  out.insert(out.end(), body.begin(), body.end());
}

}  // namespace

void MidiTrack::Program(std::uint32_t tick, int channel, int program) {
  events_.push_back({tick, 1, {std::uint8_t(0xC0 | channel), std::uint8_t(program)}});
}

void MidiTrack::Control(std::uint32_t tick, int channel, int controller, int value) {
  events_.push_back(
      {tick, 1, {std::uint8_t(0xB0 | channel), std::uint8_t(controller), std::uint8_t(value)}});
}

void MidiTrack::Note(std::uint32_t tick, int channel, int key, int velocity, std::uint32_t length) {
  events_.push_back(
      {tick, 2, {std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity)}});
  // Order 0 against the note-on's 2 keeps a key struck again at this tick from being cut off by
  // its earlier release.
  events_.push_back({tick + length, 0, {std::uint8_t(0x80 | channel), std::uint8_t(key), 0}});
}

std::vector<std::uint8_t> MidiTrack::Bytes(std::uint32_t end) const {
  std::vector<Event> sorted = events_;
  // Stable, so events equal in tick and order stay as they were queued.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<std::uint8_t> out;
  std::uint32_t now = 0;
  for (const Event& e : sorted) {
    // Events past the end are pulled back to it, so neither this delta nor the closing one can
    // wrap below zero.
    std::uint32_t at = std::min(e.tick, end);
    PutNumber(out, at - now);
    now = at;
    out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  }
  PutNumber(out, end - now);
  out.insert(out.end(), {0xFF, 0x2F, 0x00});
  return out;
}

std::vector<std::uint8_t> MidiFile(int ticksPerQuarter, double bpm,
                                   const std::vector<MidiTrack>& parts, std::uint32_t end) {
  std::vector<std::uint8_t> file;
  auto tracks = std::uint16_t(parts.size() + 1);
  PutChunk(file, "MThd",
           {0, 1, std::uint8_t(tracks >> 8), std::uint8_t(tracks), std::uint8_t(ticksPerQuarter >> 8),
            std::uint8_t(ticksPerQuarter)});
  // Microseconds per quarter note, stored in three bytes: 120 bpm gives 500000, or 07 A1 20.
  auto tempo = std::uint32_t(std::lround(60e6 / bpm));
  std::vector<std::uint8_t> conductor = {0, 0xFF, 0x58, 4, 4, 2, 24, 8,  // 4/4
                                         0, 0xFF, 0x51, 3, std::uint8_t(tempo >> 16),
                                         std::uint8_t(tempo >> 8), std::uint8_t(tempo)};
  PutNumber(conductor, end);
  conductor.insert(conductor.end(), {0xFF, 0x2F, 0x00});
  PutChunk(file, "MTrk", conductor);
  for (const MidiTrack& part : parts) PutChunk(file, "MTrk", part.Bytes(end));
  return file;
}

}  // namespace korvane::assetgen
