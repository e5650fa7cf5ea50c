// Shared helpers of the sound tests: the loopback output, rendering, levels and small fixtures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/sound/output.h"
#include "platform/sound/wave_file.h"

namespace korvane::sound::test {

// Every test starts on a fresh loopback output and leaves none behind.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetOutputKind(OutputKind::Loopback);
    ASSERT_TRUE(OpenOutput()) << "OpenAL loopback device not available";
  }
  void TearDown() override { SetOutputKind(OutputKind::Device); }
};

// Interleaved stereo frames as rendered by the output.
struct Rendered {
  std::vector<float> samples;
  std::size_t Frames() const { return samples.size() / 2; }
  float Left(std::size_t frame) const { return samples[2 * frame]; }
  float Right(std::size_t frame) const { return samples[2 * frame + 1]; }
  // Largest magnitude over frames [from, to).
  float Peak(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    to = std::min(to, Frames());
    float peak = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
  }
  double Rms(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    to = std::min(to, Frames());
    double sum = 0;
    for (std::size_t i = 2 * from; i < 2 * to; ++i) sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(2 * (to - from))) : 0.0;
  }
};

inline Rendered Render(std::size_t frames) {
  Rendered out;
  out.samples.resize(2 * frames);
  // In blocks of the size a device would mix at a time.
  for (std::size_t done = 0; done < frames;) {
    int block = int(std::min<std::size_t>(1024, frames - done));
    EXPECT_TRUE(RenderOutput(out.samples.data() + 2 * done, block));
    done += std::size_t(block);
  }
  return out;
}

inline std::size_t Ms(int milliseconds) { return std::size_t(OutputRate) * std::size_t(milliseconds) / 1000; }

// Full-scale 16-bit sine of Frames frames at the output rate (1 kHz unless told), as PCM bytes.
inline std::vector<std::uint8_t> Sine16(std::size_t frames, int channels = 1, double hz = 1000) {
  std::vector<std::uint8_t> pcm;
  for (std::size_t i = 0; i < frames; ++i) {
    auto v = std::int16_t(std::lround(32767 * std::sin(2 * M_PI * hz * double(i) / OutputRate)));
    for (int c = 0; c < channels; ++c) {
      pcm.push_back(std::uint8_t(v & 0xFF));
      pcm.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
  }
  return pcm;
}

// Deterministic pseudo-random numbers for the broken-file runs.
struct Lcg {
  std::uint32_t state;
  explicit Lcg(std::uint32_t seed) : state(seed) {}
  std::uint32_t Next() { return state = state * 1664525u + 1013904223u; }
  std::uint32_t Below(std::uint32_t n) { return (Next() >> 8) % n; }
};

// Truncated and byte-flipped copies of Good: every prefix length up to 64 bytes, then
// Count copies with 1 to 4 random bytes replaced (fixed seed).
inline std::vector<std::vector<std::uint8_t>> BrokenCopies(const std::vector<std::uint8_t>& good,
                                                           int count, std::uint32_t seed) {
  std::vector<std::vector<std::uint8_t>> copies;
  for (std::size_t n = 0; n < std::min<std::size_t>(good.size(), 64); ++n)
    copies.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n));
  Lcg rng(seed);
  for (int i = 0; i < count; ++i) {
    auto copy = good;
    int flips = 1 + int(rng.Below(4));
    for (int f = 0; f < flips; ++f) {
      // Mostly in the headers, where the sizes are.
      std::size_t at = rng.Below(4) ? rng.Below(std::uint32_t(std::min<std::size_t>(copy.size(), 64)))
                                    : rng.Below(std::uint32_t(copy.size()));
      copy[at] = std::uint8_t(rng.Next() >> 24);
    }
    if (rng.Below(3) == 0) copy.resize(rng.Below(std::uint32_t(copy.size())));
    copies.push_back(std::move(copy));
  }
  return copies;
}

// A small standard MIDI file: format 1, a tempo track and one piano track playing Notes (one per
// quarter at 120 beats a minute, so half a second each).
inline std::vector<std::uint8_t> MakeMidi(const std::vector<int>& notes, int ticks = 96) {
  auto chunk = [](std::vector<std::uint8_t>& out, const char* tag, const std::vector<std::uint8_t>& body) {
    out.insert(out.end(), tag, tag + 4);
    for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(body.size() >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
  };
  auto delta = [](std::vector<std::uint8_t>& out, int value) {
    if (value >= 128) out.push_back(std::uint8_t(0x80 | (value >> 7)));
    out.push_back(std::uint8_t(value & 0x7F));
  };
  std::vector<std::uint8_t> file;
  chunk(file, "MThd", {0, 1, 0, 2, std::uint8_t(ticks >> 8), std::uint8_t(ticks)});
  chunk(file, "MTrk", {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0, 0xFF, 0x2F, 0});
  std::vector<std::uint8_t> track = {0, 0xC0, 0};
  for (int note : notes) {
    track.insert(track.end(), {0, 0x90, std::uint8_t(note), 100});
    delta(track, ticks);
    track.insert(track.end(), {0x80, std::uint8_t(note), 0});
  }
  track.insert(track.end(), {0, 0xFF, 0x2F, 0});
  chunk(file, "MTrk", track);
  return file;
}

}  // namespace korvane::sound::test
