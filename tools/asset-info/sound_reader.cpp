// WAV and MIDI files through the sound layer's own readers: the sample format and length of a
// wave, the tracks, time division and playing time of a MIDI piece.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/sound/midi_file.h"
#include "platform/sound/wave_file.h"
#include "tools/asset-info/asset_info.h"

namespace korvane::tools {

namespace {

// Describes sound files for asset-info with a wave reader and a MIDI reader that follow the same
// course. An Accepts function claims a file by its extension or first bytes; the matching Describe
// function then loads it whole with ReadAll and passes the bytes to the sound layer. A failure in
// either step gives a report marked false with the error text.
constexpr std::uintmax_t MaxSoundBytes = 64u << 20;

bool ReadAll(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return error = "the file cannot be opened", false;
  // The stream was opened at its end, so tellg() is the file size. A failed tellg() gives -1,
  // which becomes a huge unsigned number and is refused here too.
  if (std::uintmax_t(in.tellg()) > MaxSoundBytes) return error = "the file is too large", false;
  in.seekg(0);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool AcceptsWave(const std::string& extension, const std::vector<std::uint8_t>& head) {
  // The size test must stay ahead of the memcmp calls, which read up to byte 11.
  return extension == ".wav" ||
         (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0);
}

AssetReport DescribeWave(d3d9::IDirect3DDevice9*, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  sound::WaveData wave;
  if (!ReadAll(path, bytes, error) || !sound::ReadWave(bytes, wave, error)) return {false, "error: " + error};
  // A sample here spans all channels: 400 data bytes of 16-bit stereo count as 100.
  return {true, "wave " + std::to_string(wave.channels) + " channels, " + std::to_string(wave.samplesPerSecond) +
                    " Hz, " + std::to_string(wave.bitsPerSample) + " bits, " + std::to_string(wave.Frames()) +
                    " samples"};
}

bool AcceptsMidi(const std::string& extension, const std::vector<std::uint8_t>& head) {
  return extension == ".mid" || extension == ".midi" || (head.size() >= 4 && std::memcmp(head.data(), "MThd", 4) == 0);
}

AssetReport DescribeMidi(d3d9::IDirect3DDevice9*, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  sound::MidiInfo info;
  if (!ReadAll(path, bytes, error) || !sound::CheckMidi(bytes, info, error)) return {false, "error: " + error};
  char seconds[32];
  // One decimal: two quarters at 0.5 s each print as 1.0.
  std::snprintf(seconds, sizeof seconds, "%.1f", info.seconds);
  return {true, "midi " + std::to_string(info.tracks) + " tracks, " + std::to_string(info.ticksPerQuarter) +
                    " ticks per quarter, " + seconds + " s long"};
}

}  // namespace

AssetReader SoundReader() { return {"wave", &AcceptsWave, &DescribeWave}; }
AssetReader MidiReader() { return {"midi", &AcceptsMidi, &DescribeMidi}; }

}  // namespace korvane::tools
