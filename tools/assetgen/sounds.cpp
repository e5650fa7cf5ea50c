#include "tools/assetgen/sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/assetgen/synth.h"

namespace korvane::assetgen {

namespace {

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

// Check in each environment's mood: the garden's birds, the station's signal, the vault's
// gong, the haunted hall's cracked bell.
Signal GardenCheck() {
  Signal s = Silence(0.9);
  for (int i = 0; i < 3; ++i) AddSweep(s, 0.12 * i, 0.09, 2600 + 300 * i, 3900, 0.7, 2, 0.01);
  AddSweep(s, 0.45, 0.25, 3400, 2500, 0.6, 2, 0.02);
  AddBell(s, 0.0, 1568, 0.25, 0.3);
  return s;
}

Signal SpaceCheck() {
  Signal s = Silence(0.8);
  AddSweep(s, 0.0, 0.16, 660, 660, 0.6, 5, 0.005);
  AddSweep(s, 0.2, 0.16, 990, 990, 0.6, 5, 0.005);
  AddSweep(s, 0.4, 0.35, 1320, 1250, 0.5, 5, 0.005);
  return s;
}

Signal VaultCheck() {
  Signal s = Silence(1.5);
  AddBell(s, 0.0, 196, 0.9, 1.0);
  AddClank(s, 0.0, 392, 0.3, 0.3, 41);
  return s;
}

Signal HorrorCheck() {
  Signal s = Silence(1.5);
  AddBell(s, 0.0, 415, 0.7, 0.7);
  AddBell(s, 0.02, 587, 0.6, 0.7);  // a tritone above: it never settles
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] *= 0.75 + 0.25 * std::sin(2 * Pi * 7 * double(i) / SoundRate);
  return s;
}

// The canons' shot and what their shots do when they hit.
Signal Laser() {
  Signal s = Silence(0.45);
  AddSweep(s, 0, 0.42, 2600, 280, 0.8, 4, 0.004);
  AddNoiseBand(s, 0, 0.2, 6000, 3000, 2.0, 0.2, 0.002, 51);
  return s;
}

Signal Impact() {
  Signal s = Silence(0.9);
  AddClick(s, 0, 1.0, 0.02, 0.4, 52);
  AddThud(s, 0, 55, 1.0, 0.25, 53);
  AddNoiseBand(s, 0, 0.85, 1500, 150, 0.7, 0.8, 0.005, 54);
  return s;
}

Signal Plasma() {
  Signal s = Silence(0.7);
  AddSweep(s, 0, 0.65, 320, 900, 0.7, 7, 0.01);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] *= 0.6 + 0.4 * std::sin(2 * Pi * 38 * double(i) / SoundRate);
  AddNoiseBand(s, 0, 0.65, 3000, 1200, 1.2, 0.4, 0.02, 55);
  return s;
}

// The haunted hall at night: a creaking door, a moan, wind, chains, a far bell.
Signal Creak() {
  Signal s = Silence(2.6);
  VoiceShape door{38, 62, {850, 1700, 3100}};
  door.breath = 0.05;
  door.growl = 0.6;
  door.vibrato = 0.12;
  door.attack = 0.3;
  AddVoice(s, 0.1, 2.4, door, 1.0, 61);
  return s;
}

Signal Moan() {
  Signal s = Silence(3.2);
  VoiceShape ghost{190, 140, {300, 870, 2240}};
  ghost.breath = 0.45;
  ghost.vibrato = 0.04;
  ghost.attack = 0.8;
  AddVoice(s, 0.1, 3.0, ghost, 1.0, 62);
  AddNoiseBand(s, 0, 3.2, 700, 400, 1.2, 0.2, 1.0, 63);
  return s;
}

Signal Wind() {
  Signal s = Silence(4.5);
  AddNoiseBand(s, 0, 4.5, 300, 900, 3.0, 1.0, 2.0, 64);
  AddNoiseBand(s, 0.5, 3.8, 1200, 500, 4.0, 0.6, 1.5, 65);
  return s;
}

Signal Chains() {
  Signal s = Silence(2.5);
  Noise when(66);
  double at = 0.05;
  for (int i = 0; at < 2.2; ++i) {
    AddClank(s, at, 1900 + 700 * when.Next(), 0.5 + 0.2 * when.Next(), 0.05, 67 + std::uint32_t(i));
    at += 0.06 + 0.12 * std::fabs(when.Next()) + (i % 5 == 4 ? 0.3 : 0.0);
  }
  return s;
}

Signal FarBell() {
  Signal s = Silence(4.5);
  for (int i = 0; i < 3; ++i) AddBell(s, 0.2 + 1.3 * i, 262, 0.7, 1.2);
  Biquad far = Biquad::LowPass(1200);
  for (double& v : s) v = far(v);
  return s;
}

// Spiders about the vault: a skitter of tiny legs.
Signal SpiderSkitter() {
  Signal s = Silence(0.7);
  Noise when(71);
  for (int i = 0; i < 22; ++i) {
    double at = 0.02 + i * 0.029 + 0.006 * when.Next();
    AddClick(s, at, 0.7 + 0.3 * when.Next(), 0.0015, 0.95, 72 + std::uint32_t(i));
  }
  return s;
}

// Torches burning: a low roar with crackles, seamless when looped.
Signal Fire() {
  const double seconds = 4.0, overlap = 0.25;
  Signal s = Silence(seconds + overlap);
  Noise noise(81);
  Biquad roar = Biquad::LowPass(350);
  for (double& v : s) v = 0.5 * roar(noise.Next());
  Noise when(82);
  for (int i = 0; i < 70; ++i) {
    double at = (seconds + overlap) * 0.5 * (when.Next() + 1);
    AddClick(s, at, 0.4 + 0.5 * std::fabs(when.Next()), 0.002, 0.8, 83 + std::uint32_t(i));
  }
  FinishLoop(s, overlap, 0.6);
  return s;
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

  struct SceneSound {
    const char* name;
    Signal (*make)();
  };
  const SceneSound scene[] = {
      {"check2.wav", GardenCheck}, {"check3.wav", SpaceCheck}, {"check4.wav", VaultCheck},
      {"check5.wav", HorrorCheck}, {"lazer.wav", Laser},       {"impact.wav", Impact},
      {"plasma.wav", Plasma},      {"envhr1.wav", Creak},      {"envhr2.wav", Moan},
      {"envhr3.wav", Wind},        {"envhr4.wav", Chains},     {"envhr5.wav", FarBell},
      {"spider.wav", SpiderSkitter},
  };
  for (const SceneSound& sound : scene) {
    Signal s = sound.make();
    Finish(s, 0.7, 0.05);
    WriteWave(root, sound.name, {s});
  }
  // Two pieces knocking together, heavier than a move.
  Signal collision = Knock(0.3, 330, 91);
  AddThud(collision, 0.01, 90, 0.6, 0.06, 92);
  Finish(collision, 0.7);
  WriteWave(root, "collision2.wav", {collision});
  WriteWave(root, "fire.wav", {Fire()});

  WriteCreatureSounds(root);
}

}  // namespace korvane::assetgen
