#include "tools/assetgen/music.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/assetgen/files.h"
#include "tools/assetgen/midi_writer.h"

namespace korvane::assetgen {

namespace {

constexpr std::uint32_t Quarter = 480;
constexpr std::uint32_t Bar = 4 * Quarter;

// General MIDI programs and controllers used here.
enum Program { Piano = 0, Harp = 46, Strings = 48, Cello = 42, AcousticBass = 32, Flute = 73 };
enum Controller { Volume = 7, Reverb = 91 };

class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed) {}
  int Below(int n) {
    state_ = state_ * 1664525u + 1013904223u;
    return int((state_ >> 8) % std::uint32_t(n));
  }

 private:
  std::uint32_t state_;
};

// A chord: its root as a MIDI key and its three tones as offsets from the root.
struct Chord {
  int root;
  int third;
  int fifth;
  int Tone(int index) const { return root + (index == 0 ? 0 : index == 1 ? third : fifth); }
};
constexpr int Minor = 3, Major = 4;

// The key nearest to Near that is one of the chord's tones in any octave.
int NearestChordTone(const Chord& chord, int near) {
  int best = chord.root, distance = 1000;
  for (int octave = -2; octave <= 8; ++octave)
    for (int i = 0; i < 3; ++i) {
      int key = chord.Tone(i) % 12 + 12 * octave;
      if (std::abs(key - near) < distance) {
        distance = std::abs(key - near);
        best = key;
      }
    }
  return best;
}

// One step along the scale (the pitch classes given) from Key, up or down.
int ScaleStep(const std::vector<int>& scale, int key, int direction) {
  for (int k = key + direction;; k += direction)
    if (std::find(scale.begin(), scale.end(), ((k % 12) + 12) % 12) != scale.end()) return k;
}

void Setup(MidiTrack& t, int channel, int program, int volume, int reverb) {
  t.Program(0, channel, program);
  t.Control(0, channel, Volume, volume);
  t.Control(0, channel, Reverb, reverb);
}

// A melody over the chords: each bar follows a rhythm from Rhythms (lengths in eighths), its notes
// moving by chord tones and scale steps; the last bar holds the first chord's root.
void Melody(MidiTrack& t, int channel, const std::vector<Chord>& chords, const std::vector<int>& scale,
            int start, std::uint32_t seed, int velocity) {
  static const std::vector<std::vector<int>> rhythms = {
      {2, 2, 2, 2}, {3, 1, 2, 2}, {2, 1, 1, 4}, {4, 2, 2}, {1, 1, 2, 2, 2}, {6, 2}};
  Rng rng(seed);
  int key = start;
  for (std::size_t bar = 0; bar < chords.size(); ++bar) {
    std::uint32_t at = std::uint32_t(bar) * Bar;
    if (bar + 1 == chords.size()) {
      t.Note(at, channel, NearestChordTone(chords[0], key), velocity, Bar);
      break;
    }
    const auto& rhythm = rhythms[std::size_t(rng.Below(int(rhythms.size())))];
    for (std::size_t n = 0; n < rhythm.size(); ++n) {
      if (n == 0) {
        key = NearestChordTone(chords[bar], key + rng.Below(5) - 2);
      } else {
        int direction = key > start + 7 ? -1 : key < start - 5 ? 1 : (rng.Below(2) ? 1 : -1);
        key = ScaleStep(scale, key, direction);
        if (rng.Below(3) == 0) key = ScaleStep(scale, key, direction);
      }
      auto length = std::uint32_t(rhythm[n]) * Quarter / 2;
      t.Note(at, channel, key, velocity - (n ? 12 : 0) + rng.Below(8), length - 10);
      at += length;
    }
  }
}

// In A minor, slow: piano over strings and a walking bass.
std::vector<std::uint8_t> Opening() {
  const std::vector<Chord> half = {{57, Minor, 7}, {53, Major, 7}, {48, Major, 7}, {55, Major, 7},
                                   {57, Minor, 7}, {50, Minor, 7}, {52, Major, 7}, {57, Minor, 7}};
  std::vector<Chord> chords = half;
  chords.insert(chords.end(), half.begin(), half.end());
  const std::vector<int> scale = {9, 11, 0, 2, 4, 5, 7};  // A minor (G sharp over E major below)

  MidiTrack piano, strings, bass;
  Setup(piano, 0, Piano, 100, 50);
  Setup(strings, 1, Strings, 70, 80);
  Setup(bass, 2, AcousticBass, 90, 30);
  Melody(piano, 0, chords, scale, 76, 1, 88);
  for (std::size_t bar = 0; bar < chords.size(); ++bar) {
    std::uint32_t at = std::uint32_t(bar) * Bar;
    const Chord& c = chords[bar];
    for (int i = 0; i < 3; ++i) strings.Note(at, 1, c.Tone(i) + (i ? 0 : 12), 56, Bar - 20);
    bass.Note(at, 2, c.root - 24, 80, 2 * Quarter - 20);
    bass.Note(at + 2 * Quarter, 2, c.root - 24 + c.fifth, 70, Quarter - 20);
    bass.Note(at + 3 * Quarter, 2, c.root - 24 + 12, 70, Quarter - 20);
  }
  return MidiFile(int(Quarter), 80, {piano, strings, bass}, std::uint32_t(chords.size()) * Bar);
}

// In D dorian, flowing: harp arpeggios, a flute line and cello.
std::vector<std::uint8_t> Endgame() {
  const std::vector<Chord> half = {{50, Minor, 7}, {55, Major, 7}, {50, Minor, 7}, {48, Major, 7},
                                   {46, Major, 7}, {53, Major, 7}, {55, Minor, 7}, {57, Major, 7}};
  std::vector<Chord> chords = half;
  chords.insert(chords.end(), half.begin(), half.end() - 1);
  chords.push_back({50, Minor, 7});
  const std::vector<int> scale = {2, 4, 5, 7, 9, 11, 0};  // D dorian

  MidiTrack harp, flute, cello;
  Setup(harp, 0, Harp, 95, 70);
  Setup(flute, 1, Flute, 90, 60);
  Setup(cello, 2, Cello, 85, 50);
  Melody(flute, 1, chords, scale, 74, 7, 84);
  for (std::size_t bar = 0; bar < chords.size(); ++bar) {
    std::uint32_t at = std::uint32_t(bar) * Bar;
    const Chord& c = chords[bar];
    const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};  // up and down the chord over two octaves
    for (int i = 0; i < 8; ++i) {
      int step = pattern[i];
      int key = c.Tone(step % 3) + 12 * (step / 3);
      harp.Note(at + std::uint32_t(i) * Quarter / 2, 0, key, i == 0 ? 80 : 64, Quarter);
    }
    cello.Note(at, 2, c.root - 12, 76, Bar - 30);
  }
  return MidiFile(int(Quarter), 96, {harp, flute, cello}, std::uint32_t(chords.size()) * Bar);
}

}  // namespace

void WriteMusic(const std::filesystem::path& root) {
  WriteFile(root, "Midi/opening.mid", Opening());
  WriteFile(root, "Midi/endgame.mid", Endgame());
}

}  // namespace korvane::assetgen
