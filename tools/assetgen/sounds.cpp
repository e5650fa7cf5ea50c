#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/wave_file.h"
#include "tools/assetgen/files.h"

namespace korvane::assetgen {

namespace {

constexpr double Pi = 3.14159265358979323846;

using Signal = std::vector<double>;

Signal Silence(double seconds) { return Signal(std::size_t(std::lround(seconds * SoundRate)), 0.0); }

// Fixed-seed noise, the same on every machine.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return double(state_ >> 8) / double(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Adds a sine of Hz starting at Start seconds, decaying with time constant Decay.
void AddTone(Signal& s, double start, double hz, double level, double decay) {
  auto first = std::size_t(std::lround(start * SoundRate));
  for (std::size_t i = first; i < s.size(); ++i) {
    double t = double(i - first) / SoundRate;
    s[i] += level * std::exp(-t / decay) * std::sin(2 * Pi * hz * t);
  }
}

// Adds a burst of low-passed noise, the attack of a knock.
void AddClick(Signal& s, double start, double level, double decay, double smoothing,
              std::uint32_t seed) {
  Noise noise(seed);
  auto first = std::size_t(std::lround(start * SoundRate));
  double lowPassed = 0;
  for (std::size_t i = first; i < s.size(); ++i) {
    double t = double(i - first) / SoundRate;
    double env = std::exp(-t / decay);
    if (env < 1e-4) break;
    lowPassed += smoothing * (noise.Next() - lowPassed);
    s[i] += level * env * lowPassed;
  }
}

// A wooden piece set down on the board: a short noise attack and two damped body resonances.
Signal Knock(double seconds, double hz, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddClick(s, 0, 1.0, 0.004, 0.5, seed);
  AddTone(s, 0, hz, 0.8, 0.030);
  AddTone(s, 0, hz * 2.71, 0.35, 0.015);
  AddTone(s, 0, hz * 0.5, 0.25, 0.045);
  return s;
}

// A struck bell: inharmonic partials with long decays.
void AddBell(Signal& s, double start, double hz, double level, double decay) {
  const double partials[][2] = {{1.0, 1.0}, {2.01, 0.5}, {2.76, 0.3}, {5.40, 0.12}};
  for (const auto& p : partials) AddTone(s, start, hz * p[0], level * p[1], decay / p[0]);
}

// Scales to Peak and fades the last milliseconds to zero, so a one-shot sound ends cleanly.
void Finish(Signal& s, double peak, double fadeSeconds = 0.01) {
  double largest = 0;
  for (double v : s) largest = std::max(largest, std::fabs(v));
  if (largest > 0)
    for (double& v : s) v *= peak / largest;
  auto fade = std::min(s.size(), std::size_t(fadeSeconds * SoundRate));
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= double(i) / double(fade);
}

std::vector<std::uint8_t> Pcm16(const std::vector<Signal>& channels) {
  std::vector<std::uint8_t> pcm;
  std::size_t frames = channels.front().size();
  pcm.reserve(frames * channels.size() * 2);
  for (std::size_t i = 0; i < frames; ++i)
    for (const Signal& c : channels) {
      auto v = std::int16_t(std::lround(std::clamp(c[i], -1.0, 1.0) * 32767));
      pcm.push_back(std::uint8_t(v & 0xFF));
      pcm.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
  return pcm;
}

void WriteWave(const std::filesystem::path& root, const std::string& name,
               const std::vector<Signal>& channels) {
  auto image = sound::MakeWaveImage(int(channels.size()), SoundRate, 16, Pcm16(channels));
  WriteFile(root, "Sound/" + name, image);
}

// The background of the space scene: a slow, soft chord that loops without a seam. Every
// frequency and every swell completes a whole number of cycles over the loop.
std::vector<Signal> SpaceLoop() {
  const double seconds = 8.0;
  const double chord[] = {55.0, 82.4, 110.0, 130.8, 164.8, 196.0, 246.9};
  Signal left = Silence(seconds), right = Silence(seconds);
  for (std::size_t k = 0; k < std::size(chord); ++k) {
    double cycles = std::round(chord[k] * seconds);
    double swell = double(1 + k % 3);  // swells per loop
    for (int side = 0; side < 2; ++side) {
      Signal& out = side ? right : left;
      double hz = (cycles + side) / seconds;  // one cycle apart: a slow beating between the ears
      double phase = 0.7 * double(k) + 1.3 * side;
      for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / SoundRate;
        double amp = 0.6 + 0.4 * std::sin(2 * Pi * swell * t / seconds + double(k));
        out[i] += amp / double(k + 2) * std::sin(2 * Pi * hz * t + phase);
      }
    }
  }
  double largest = 0;
  for (const Signal* s : {&left, &right})
    for (double v : *s) largest = std::max(largest, std::fabs(v));
  for (Signal* s : {&left, &right})
    for (double& v : *s) v *= 0.4 / largest;
  return {left, right};
}

}  // namespace

void WriteSounds(const std::filesystem::path& root) {
  const double moveHz[] = {620, 540, 700};
  for (int i = 0; i < 3; ++i) {
    Signal s = Knock(0.18, moveHz[i], 11 + std::uint32_t(i));
    Finish(s, 0.8);
    WriteWave(root, "move" + std::to_string(i + 1) + ".wav", {s});
  }

  // A capture: the taking piece strikes the other, then both land.
  Signal capture = Silence(0.4);
  Signal hit = Knock(0.4, 480, 21);
  Signal land = Knock(0.4, 620, 22);
  for (std::size_t i = 0; i < capture.size(); ++i) {
    capture[i] += hit[i];
    std::size_t late = std::size_t(0.06 * SoundRate);
    if (i >= late) capture[i] += 0.7 * land[i - late];
  }
  AddTone(capture, 0, 110, 0.5, 0.06);
  Finish(capture, 0.85);
  WriteWave(root, "capture.wav", {capture});

  Signal check = Silence(1.0);
  AddBell(check, 0.0, 880, 0.6, 0.35);
  AddBell(check, 0.16, 1175, 0.6, 0.35);
  Finish(check, 0.7, 0.05);
  WriteWave(root, "check.wav", {check});

  Signal button = Silence(0.05);
  AddClick(button, 0, 1.0, 0.002, 0.8, 31);
  AddTone(button, 0, 2000, 0.5, 0.006);
  Finish(button, 0.6, 0.005);
  WriteWave(root, "button.wav", {button});

  // Promotion: a rising chime over a major chord.
  Signal promotion = Silence(1.1);
  const double arpeggio[] = {523.3, 659.3, 784.0, 1046.5};
  for (int i = 0; i < 4; ++i) AddBell(promotion, 0.11 * i, arpeggio[i], 0.5, 0.3);
  Finish(promotion, 0.7, 0.05);
  WriteWave(root, "umwandl.wav", {promotion});

  WriteWave(root, "space.wav", SpaceLoop());
}

}  // namespace korvane::assetgen
