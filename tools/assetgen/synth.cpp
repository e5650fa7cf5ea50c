/*
 * Builds sound effects from decaying sines, filtered noise and a voice-like source, and writes
 * them as 16-bit wave files. A sound starts as a silent buffer of fixed length; the Add functions
 * mix layers into it from a start time and drop whatever would run past its end. Finish, or
 * FinishLoop for sounds that repeat, comes after all layers, since it sets the peak of the whole
 * mix. WriteWave then takes one signal per channel.
 */
#include "tools/assetgen/synth.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/wave_file.h"
#include "tools/assetgen/files.h"

namespace korvane::assetgen {

Signal Silence(double seconds) { return Signal(SampleAt(seconds), 0.0); }

// Seconds must not be negative: the cast to an unsigned type would turn it into a huge index.
std::size_t SampleAt(double seconds) { return std::size_t(std::lround(seconds * SoundRate)); }

namespace {

struct Coefficients {
  double b0, b1, b2, a1, a2;
};

Coefficients Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// The clamp keeps the angle above 0 and below half the sample rate, so its sine, and with it
// alpha, stays positive and the filters stay stable whatever pitch a sweep asks for.
double Omega(double hz) { return 2 * Pi * std::clamp(hz, 10.0, SoundRate * 0.45) / SoundRate; }

// Rises over Attack, then falls to 0 at Seconds with a soft curve.
double Envelope(double t, double seconds, double attack) {
  if (t < 0 || t >= seconds) return 0;
  // With an attack of 0 this test never holds, so nothing is divided by zero.
  if (t < attack) return t / attack;
  double rest = (t - attack) / std::max(1e-6, seconds - attack);
  // Halfway through the fall the level is 0.5^1.5, about 0.35.
  return std::pow(1 - rest, 1.5);
}

}  // namespace

Biquad Biquad::BandPass(double hz, double q) {
  Biquad f;
  f.SetBandPass(hz, q);
  return f;
}

// Only the coefficients are replaced, so AddNoiseBand can retune a running filter without
// restarting it. The gain at the centre is 1 for any q.
void Biquad::SetBandPass(double hz, double q) {
  double w = Omega(hz), alpha = std::sin(w) / (2 * q);
  auto c = Normalised(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
  b0_ = c.b0; b1_ = c.b1; b2_ = c.b2; a1_ = c.a1; a2_ = c.a2;
}

Biquad Biquad::LowPass(double hz, double q) {
  double w = Omega(hz), alpha = std::sin(w) / (2 * q), cw = std::cos(w);
  auto c = Normalised((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
  Biquad f;
  f.b0_ = c.b0; f.b1_ = c.b1; f.b2_ = c.b2; f.a1_ = c.a1; f.a2_ = c.a2;
  return f;
}

Biquad Biquad::HighPass(double hz, double q) {
  double w = Omega(hz), alpha = std::sin(w) / (2 * q), cw = std::cos(w);
  auto c = Normalised((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
  Biquad f;
  f.b0_ = c.b0; f.b1_ = c.b1; f.b2_ = c.b2; f.a1_ = c.a1; f.a2_ = c.a2;
  return f;
}

// Decay is the time to fall to about 37%, not a length: the tone rings on to the end of the
// signal. It starts at phase zero, so it sets in without a step.
void AddTone(Signal& s, double start, double hz, double level, double decay) {
  auto first = SampleAt(start);
  for (std::size_t i = first; i < s.size(); ++i) {
    double t = double(i - first) / SoundRate;
    s[i] += level * std::exp(-t / decay) * std::sin(2 * Pi * hz * t);
  }
}

void AddClick(Signal& s, double start, double level, double decay, double smoothing,
              std::uint32_t seed) {
  Noise noise(seed);
  auto first = SampleAt(start);
  double lowPassed = 0;
  for (std::size_t i = first; i < s.size(); ++i) {
    double t = double(i - first) / SoundRate;
    double env = std::exp(-t / decay);
    // Reached after about 9.2 decays, so a decay of 0.004 s stops after some 37 ms.
    if (env < 1e-4) break;
    // A one-pole low pass: smoothing 1 leaves the noise as it is, smaller values make it duller
    // and also quieter.
    lowPassed += smoothing * (noise.Next() - lowPassed);
    s[i] += level * env * lowPassed;
  }
}

Signal Knock(double seconds, double hz, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddClick(s, 0, 1.0, 0.004, 0.5, seed);
  AddTone(s, 0, hz, 0.8, 0.030);
  AddTone(s, 0, hz * 2.71, 0.35, 0.015);
  AddTone(s, 0, hz * 0.5, 0.25, 0.045);
  return s;
}

void AddBell(Signal& s, double start, double hz, double level, double decay) {
  const double partials[][2] = {{1.0, 1.0}, {2.01, 0.5}, {2.76, 0.3}, {5.40, 0.12}};
  // Higher partials die sooner in proportion to their ratio: the one at 5.40 fades more than five
  // times as fast as the lowest.
  for (const auto& p : partials) AddTone(s, start, hz * p[0], level * p[1], decay / p[0]);
}

void AddClank(Signal& s, double start, double hz, double level, double decay, std::uint32_t seed) {
  const double partials[][2] = {{1.0, 1.0}, {1.59, 0.8}, {2.14, 0.6}, {2.65, 0.5},
                                {3.16, 0.4}, {4.07, 0.3}, {5.33, 0.2}};
  // The square root lets high partials ring longer than in AddBell: the one at 4.07 keeps about
  // half the base decay instead of a quarter.
  for (const auto& p : partials) AddTone(s, start, hz * p[0], level * p[1], decay / std::sqrt(p[0]));
  AddClick(s, start, level * 0.8, 0.003, 0.9, seed);
}

void AddThud(Signal& s, double start, double hz, double level, double decay, std::uint32_t seed) {
  AddClick(s, start, level * 0.7, decay * 0.3, 0.15, seed);
  AddTone(s, start, hz, level, decay);
  AddTone(s, start, hz * 1.7, level * 0.4, decay * 0.6);
}

void AddNoiseBand(Signal& s, double start, double seconds, double hzStart, double hzEnd, double q,
                  double level, double attack, std::uint32_t seed) {
  Noise noise(seed);
  Biquad band = Biquad::BandPass(hzStart, q);
  auto first = SampleAt(start);
  auto count = SampleAt(seconds);
  for (std::size_t k = 0; k < count && first + k < s.size(); ++k) {
    double t = double(k) / SoundRate;
    // The pitch glides by equal ratios, so 200 to 800 Hz passes 400 at half time; both ends must
    // be above zero. Retuning every 32 samples saves work.
    if (k % 32 == 0) band.SetBandPass(hzStart * std::pow(hzEnd / hzStart, t / seconds), q);
    s[first + k] += level * Envelope(t, seconds, attack) * band(noise.Next());
  }
}

void AddSweep(Signal& s, double start, double seconds, double hzStart, double hzEnd,
              double level, int harmonics, double attack) {
  auto first = SampleAt(start);
  auto count = SampleAt(seconds);
  double phase = 0;
  for (std::size_t k = 0; k < count && first + k < s.size(); ++k) {
    double t = double(k) / SoundRate;
    // Phase is summed in cycles, because multiplying a changing frequency by the elapsed time
    // would give the wrong pitch.
    phase += hzStart * std::pow(hzEnd / hzStart, t / seconds) / SoundRate;
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(2 * Pi * h * phase) / h;
    s[first + k] += level * Envelope(t, seconds, attack) * v;
  }
}

// A buzz mixed with breath noise goes through three formant filters side by side, and their
// weighted sum is softened by a low pass.
void AddVoice(Signal& s, double start, double seconds, const VoiceShape& v, double level,
              std::uint32_t seed) {
  Noise noise(seed);
  Biquad formant[3] = {Biquad::BandPass(v.formant[0], 6), Biquad::BandPass(v.formant[1], 8),
                       Biquad::BandPass(v.formant[2], 10)};
  const double weight[3] = {1.0, 0.7, 0.35};
  Biquad soften = Biquad::LowPass(4500);
  auto first = SampleAt(start);
  auto count = SampleAt(seconds);
  double phase = 0, jitter = 0;
  // The seed picks a growl rate from 25 to 40 Hz; seed 3 gives 32.5.
  const double flutterHz = 25 + 15 * (double(seed % 7) / 6);
  for (std::size_t k = 0; k < count && first + k < s.size(); ++k) {
    double t = double(k) / SoundRate;
    double f0 = v.f0Start * std::pow(v.f0End / v.f0Start, t / seconds);
    // Heavily smoothed noise, so the pitch drifts slowly instead of hissing.
    jitter += 0.002 * (noise.Next() - jitter);
    f0 *= 1 + v.vibrato * std::sin(2 * Pi * 6 * t) + 0.5 * jitter;
    phase += f0 / SoundRate;
    // The sawtooth below needs the phase within 0..1.
    phase -= std::floor(phase);
    double source = (1 - v.breath) * (2 * phase - 1) + v.breath * noise.Next();
    double amp = Envelope(t, seconds, v.attack);
    // The factor swings between 1 - growl and 1, so a growl of 1 cuts the voice out completely at
    // each dip.
    amp *= 1 - v.growl * 0.5 * (1 + std::sin(2 * Pi * flutterHz * t));
    double out = 0;
    for (int f = 0; f < 3; ++f) out += weight[f] * formant[f](source);
    s[first + k] += level * amp * soften(out);
  }
}

void RemoveDc(Signal& s) {
  if (s.empty()) return;
  double mean = 0;
  for (double v : s) mean += v;
  mean /= double(s.size());
  for (double& v : s) v -= mean;
}

namespace {

void ScaleTo(Signal& s, double peak) {
  double largest = 0;
  for (double v : s) largest = std::max(largest, std::fabs(v));
  // A silent signal stays as it is instead of being divided by zero.
  if (largest > 0)
    for (double& v : s) v *= peak / largest;
}

}  // namespace

void Finish(Signal& s, double peak, double fadeSeconds) {
  RemoveDc(s);
  // A few samples of fade-in: the removed mean must not leave a step at the start.
  auto fadeIn = std::min(s.size(), SampleAt(0.002));
  for (std::size_t i = 0; i < fadeIn; ++i) s[i] *= double(i) / double(fadeIn);
  // Scaling follows the mean removal and fade-in, which both change the peak. The fade-out comes
  // later, so a peak lying inside it ends up lower.
  ScaleTo(s, peak);
  auto fade = std::min(s.size(), std::size_t(fadeSeconds * SoundRate));
  for (std::size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= double(i) / double(fade);
}

// Blends the tail into the beginning and cuts it off: 2 s with an overlap of 0.5 s become a loop
// of 1.5 s.
void FinishLoop(Signal& s, double overlap, double peak) {
  std::size_t fade = std::min(SampleAt(overlap), s.size() / 2);
  std::size_t length = s.size() - fade;
  // Equal power: the parts are unrelated noise and tones, so the level does not dip.
  for (std::size_t i = 0; i < fade; ++i) {
    double x = double(i) / double(fade) * Pi / 2;
    // At i = 0 this is just s[length], the sample that followed the new last one, so the loop
    // wraps without a jump.
    s[i] = s[i] * std::sin(x) + s[length + i] * std::cos(x);
  }
  s.resize(length);
  RemoveDc(s);
  ScaleTo(s, peak);
}

namespace {

// Interleaves the channels frame by frame. There must be at least one channel, and none shorter
// than the first, whose length sets the frame count.
std::vector<std::uint8_t> Pcm16(const std::vector<Signal>& channels) {
  std::vector<std::uint8_t> pcm;
  std::size_t frames = channels.front().size();
  pcm.reserve(frames * channels.size() * 2);
  for (std::size_t i = 0; i < frames; ++i)
    for (const Signal& c : channels) {
      // Clamping first keeps louder samples from wrapping round to the opposite sign.
      auto v = std::int16_t(std::lround(std::clamp(c[i], -1.0, 1.0) * 32767));
      // Wave files store the low byte first.
      pcm.push_back(std::uint8_t(v & 0xFF));
      pcm.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
  return pcm;
}

}  // namespace

void WriteWave(const std::filesystem::path& root, const std::string& name,
               const std::vector<Signal>& channels) {
  auto image = sound::MakeWaveImage(int(channels.size()), SoundRate, 16, Pcm16(channels));
  WriteFile(root, "Sound/" + name, image);
}

}  // namespace korvane::assetgen
