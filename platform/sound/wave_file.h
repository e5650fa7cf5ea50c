// Reading RIFF/WAVE images with bounds: every size read from the image is checked against the
// bytes that are really there, so a broken or lying file is refused, never read past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::sound {

// The PCM sound of a WAV image. Samples points into the image it was read from.
struct WaveData {
  int channels = 0;           // 1 or 2
  int samplesPerSecond = 0;   // above 0
  int bitsPerSample = 0;      // 8 (unsigned) or 16 (signed little-endian)
  std::span<const std::uint8_t> samples;  // whole frames only
  std::size_t Frames() const { return samples.size() / std::size_t(channels * bitsPerSample / 8); }
};

// Reads Image as RIFF/WAVE with a "fmt " chunk of PCM that OpenAL can play and a "data" chunk,
// chunks in any order. False with Error set to a short English reason otherwise.
bool ReadWave(std::span<const std::uint8_t> image, WaveData& wave, std::string& error);

// The fixed layout that the games' own sound loaders read: PCM always, the format fields at the
// offsets of a canonical file (22 channels, 24 rate, 28 bytes per second, 32 block alignment, 34
// bits), the samples after the first "data" at or after offset 34. Unlike ReadWave it trusts the
// offsets, as those loaders do, but never reads past the image: the search for "data" ends at the
// image's end, a data size larger than the bytes after it is cut to them (and to whole frames), and
// a format the output cannot play is refused. False with Error set otherwise.
struct FixedWave {
  int channels = 0, samplesPerSecond = 0, blockAlign = 0, bitsPerSample = 0;
  std::uint32_t avgBytesPerSecond = 0;  // as the file says; not checked
  std::span<const std::uint8_t> samples;
};
bool ReadFixedLayoutWave(std::span<const std::uint8_t> image, FixedWave& wave, std::string& error);

// True for the formats the output plays: PCM, 8 or 16 bits, 1 or 2 channels, a rate above 0.
bool IsPlayableFormat(int formatTag, int channels, int samplesPerSecond, int bitsPerSample);

// A canonical RIFF/WAVE image ("fmt " then "data") of PCM samples in the given layout.
std::vector<std::uint8_t> MakeWaveImage(int channels, int samplesPerSecond, int bitsPerSample,
                                        std::span<const std::uint8_t> samples);

// Samples of the given layout as interleaved 16-bit stereo (mono doubled, 8 bits widened), the one
// layout the output plays, so every sound reaches both speakers at full level.
std::vector<std::int16_t> ToStereo16(int channels, int bitsPerSample,
                                     std::span<const std::uint8_t> samples);

}  // namespace korvane::sound
