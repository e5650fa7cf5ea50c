// Building blocks of the synthesised sounds: signals of doubles at SoundRate, fixed-seed noise,
// tones, knocks, bells, filtered noise, voices with formants, and the finishing steps (level,
// fades, seamless loops), so every sound file comes out the same on every machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvane::assetgen {

constexpr int SoundRate = 22050;
constexpr double Pi = 3.14159265358979323846;

using Signal = std::vector<double>;

Signal Silence(double seconds);
std::size_t SampleAt(double seconds);

// Fixed-seed noise in -1 ... 1, the same on every machine.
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

// A two-pole filter (the usual audio biquad forms).
class Biquad {
 public:
  static Biquad BandPass(double hz, double q);  // peak gain 1 at hz
  static Biquad LowPass(double hz, double q = 0.707);
  static Biquad HighPass(double hz, double q = 0.707);
  // Moves a band-pass to another centre, keeping what it holds (for gliding filters).
  void SetBandPass(double hz, double q);
  double operator()(double x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_; x1_ = x; y2_ = y1_; y1_ = y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Adds a sine of Hz starting at Start seconds, decaying with time constant Decay.
void AddTone(Signal& s, double start, double hz, double level, double decay);
// Adds a burst of low-passed noise, the attack of a knock.
void AddClick(Signal& s, double start, double level, double decay, double smoothing,
              std::uint32_t seed);
// A wooden piece set down on the board: a short noise attack and two damped body resonances.
Signal Knock(double seconds, double hz, std::uint32_t seed);
// A struck bell: inharmonic partials with long decays.
void AddBell(Signal& s, double start, double hz, double level, double decay);
// A struck metal plate: many inharmonic partials, a clank.
void AddClank(Signal& s, double start, double hz, double level, double decay, std::uint32_t seed);
// A soft blow of a body on the ground: a low thump under a short dull noise.
void AddThud(Signal& s, double start, double hz, double level, double decay, std::uint32_t seed);

// Noise through a band-pass whose centre glides from hzStart to hzEnd over Seconds, shaped by
// a rise of Attack seconds and a fall over the rest (a swish, a whoosh, wind, a hiss).
void AddNoiseBand(Signal& s, double start, double seconds, double hzStart, double hzEnd, double q,
                  double level, double attack, std::uint32_t seed);
// A pitch glide with a few harmonics (zaps, lasers, whirs): Harmonics partials, each weaker.
void AddSweep(Signal& s, double start, double seconds, double hzStart, double hzEnd,
              double level, int harmonics, double attack);

// A voiced sound: a buzzing source gliding from f0Start to f0End through three formants,
// with breath noise and a growl (an amplitude flutter) for rough voices.
struct VoiceShape {
  double f0Start, f0End;   // pitch, Hz
  double formant[3];       // vowel resonances, Hz
  double breath = 0.1;     // noise mixed into the source, 0 ... 1
  double growl = 0.0;      // depth of a 25-40 Hz flutter, 0 ... 1
  double vibrato = 0.0;    // depth of a 5-7 Hz pitch wobble, in parts of the pitch
  double attack = 0.03;    // seconds to full level
};
void AddVoice(Signal& s, double start, double seconds, const VoiceShape& v, double level,
              std::uint32_t seed);

// Removes the mean, so no sound carries a DC offset.
void RemoveDc(Signal& s);
// Scales to Peak, fades the first and last milliseconds, so a one-shot sound starts and ends
// cleanly.
void Finish(Signal& s, double peak, double fadeSeconds = 0.01);
// Turns a signal into a loop of its length minus Overlap seconds: the end is cross-faded into
// the start, so the last sample runs on into the first without a step. Then scaled to Peak.
void FinishLoop(Signal& s, double overlap, double peak);

// Writes channels of equal length as a 16-bit PCM WAV file Sound/Name below Root.
void WriteWave(const std::filesystem::path& root, const std::string& name,
               const std::vector<Signal>& channels);

}  // namespace korvane::assetgen
