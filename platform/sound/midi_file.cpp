/*
 * Walks a MIDI file from header to last declared track, checking each length against the bytes
 * left before using it, and works out the playing time. CheckMidi finds the track chunks and gives
 * each body to a TrackReader, which steps through the events without keeping them. The readers
 * share one tempo map, so changes found in one track apply to the length of the longest. Time is
 * computed only after all the tracks are read, because a later track may still add tempo changes.
 */
#include "platform/sound/midi_file.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace korvane::sound {

namespace {

// MIDI files store numbers with the high byte first. The casts come before the shifts so that a
// top byte of 0x80 or more does not overflow a signed int.
std::uint32_t Read32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool Fail(std::string& error, const char* text) {
  error = text;
  return false;
}

// Reads the events of one track body. Tempo changes go into Tempos (tick -> microseconds per
// quarter); End is the tick of the last event.
class TrackReader {
 public:
  explicit TrackReader(std::span<const std::uint8_t> body) : body_(body) {}

  bool Read(std::map<std::uint64_t, std::uint32_t>& tempos, std::uint64_t& end,
            std::string& error) {
    std::uint64_t tick = 0;
    // The last channel status byte, kept for running status: after 90 3C 40, an event of just 3E
    // 40 is read as another 0x90. Zero means there is none to reuse, as at the start and after a
    // meta or system exclusive event.
    int status = 0;
    while (pos_ < body_.size()) {
      std::uint32_t delta;
      if (!Number(delta)) return Fail(error, "bad delta time in a track");
      tick += delta;
      std::uint8_t byte;
      if (!Byte(byte)) return Fail(error, "track ends inside an event");
      if (byte == 0xFF) {
        std::uint8_t type;
        std::uint32_t length;
        // pos_ never passes the end of the body, so the subtraction cannot wrap.
        if (!Byte(type) || !Number(length) || length > body_.size() - pos_)
          return Fail(error, "meta event runs past the end of its track");
        if (type == 0x51) {
          if (length != 3) return Fail(error, "bad tempo event");
          const std::uint8_t* p = body_.data() + pos_;
          // Three bytes, high first: 07 A1 20 is 500000 microseconds per quarter. A second change
          // at the same tick replaces the first.
          std::uint32_t tempo = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
          if (tempo == 0) return Fail(error, "tempo of zero");
          tempos[tick] = tempo;
        }
        pos_ += length;
        if (type == 0x2F) {
          end = tick;
          return true;  // bytes after the end of track are ignored, as players do
        }
        status = 0;
      } else if (byte == 0xF0 || byte == 0xF7) {
        std::uint32_t length;
        if (!Number(length) || length > body_.size() - pos_)
          return Fail(error, "system exclusive event runs past the end of its track");
        pos_ += length;
        status = 0;
      } else if (byte >= 0xF0) {
        return Fail(error, "system message inside a track");
      } else {
        int data;
        if (byte & 0x80) {
          status = byte;
          std::uint8_t first;
          if (!Byte(first)) return Fail(error, "track ends inside an event");
          data = first;
        } else {
          if (!status) return Fail(error, "running status without a status byte");
          data = byte;
        }
        if (data & 0x80) return Fail(error, "bad data byte in a channel event");
        int kind = status & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
        // events carry two.
        if (kind != 0xC0 && kind != 0xD0) {
          std::uint8_t second;
          if (!Byte(second) || (second & 0x80)) return Fail(error, "bad data byte in a channel event");
        }
      }
    }
    end = tick;
    return true;  // a track without its end-of-track event still reads to its end
  }

 private:
  bool Byte(std::uint8_t& value) {
    if (pos_ >= body_.size()) return false;
    value = body_[pos_++];
    return true;
  }
  // Variable-length quantity of at most four bytes.
  bool Number(std::uint32_t& value) {
    // Each byte adds seven bits, and its top bit says that another follows: 81 48 gives 1 * 128 +
    // 72 = 200. A fourth byte that still has the top bit set is an error, so values stay within 28
    // bits.
    value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t byte;
      if (!Byte(byte)) return false;
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) return true;
    }
    return false;
  }

  std::span<const std::uint8_t> body_;
  std::size_t pos_ = 0;
};

}  // namespace

bool CheckMidi(std::span<const std::uint8_t> file, MidiInfo& info, std::string& error) {
  // After a failure Info may hold header fields read so far, but seconds remains 0.
  info = MidiInfo{};
  if (file.size() < 14 || std::memcmp(file.data(), "MThd", 4) != 0)
    return Fail(error, "not a standard MIDI file");
  std::uint32_t headerLength = Read32(file.data() + 4);
  if (headerLength < 6 || headerLength > file.size() - 8)
    return Fail(error, "bad header length");
  const std::uint8_t* h = file.data() + 8;
  info.format = h[0] << 8 | h[1];
  info.tracks = h[2] << 8 | h[3];
  int division = h[4] << 8 | h[5];
  if (info.format > 2) return Fail(error, "unknown MIDI file format");
  if (info.tracks == 0) return Fail(error, "no tracks");
  if (info.format == 0 && info.tracks != 1) return Fail(error, "format 0 with several tracks");
  // With the top bit set, the division counts ticks per SMPTE frame instead of per quarter, which
  // the tempo arithmetic below cannot use. Zero would be a divisor there.
  if (division == 0 || (division & 0x8000)) return Fail(error, "unsupported time division");
  info.ticksPerQuarter = division;

  std::map<std::uint64_t, std::uint32_t> tempos;
  std::uint64_t longest = 0;
  // A header longer than six bytes is accepted and its extra bytes are skipped. From here on pos
  // never exceeds the file size, which the unsigned subtractions in the loop rely on.
  std::size_t pos = 8 + headerLength;
  int found = 0;
  while (found < info.tracks) {
    if (file.size() - pos < 8) return Fail(error, "fewer tracks than the header declares");
    std::uint32_t length = Read32(file.data() + pos + 4);
    if (length > file.size() - pos - 8) return Fail(error, "track chunk runs past the end of the file");
    auto body = file.subspan(pos + 8, length);
    if (std::memcmp(file.data() + pos, "MTrk", 4) == 0) {
      std::uint64_t end = 0;
      if (!TrackReader(body).Read(tempos, end, error)) return false;
      longest = std::max(longest, end);
      ++found;
    }
    // Chunks of other types are stepped over without being counted, and whatever follows the last
    // declared track is not looked at.
    pos += 8 + std::size_t(length);
  }

  // Length in seconds through the tempo map (500000 us per quarter until the first change).
  double seconds = 0;
  std::uint64_t tick = 0;
  std::uint32_t tempo = 500000;
  for (auto [at, value] : tempos) {
    if (at >= longest) break;
    // Adds the stretch before this change at the tempo in force until then. With 480 ticks per
    // quarter, a change to 250000 at tick 480 and an end at tick 960, the sum is 0.5 + 0.25 = 0.75
    // seconds.
    seconds += double(at - tick) * tempo / (1e6 * division);
    tick = at;
    tempo = value;
  }
  seconds += double(longest - tick) * tempo / (1e6 * division);
  info.seconds = seconds;
  return true;
}

}  // namespace korvane::sound
