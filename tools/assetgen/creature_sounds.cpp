// The animated pieces' sounds: "<name>m.wav" footfalls (at most 0.4 s), "<name>a.wav" attacks
// (at most 1.2 s) and "<name>d.wav" deaths (at most 1.5 s), each in a voice that fits its
// creature: flesh, bone, metal, hooves, wheels, wings, a robe's swish, a pig's squeal, a
// machine's whir, a spectre's moan.
#include <cmath>
#include <string>

#include "tools/assetgen/sounds.h"
#include "tools/assetgen/synth.h"

namespace korvane::assetgen {

namespace {

// Synthesises the creatures' sounds and writes each as a wave file. The creatures table pairs a
// file name with a function that builds the sound and a flag for looping. WriteCreatureSounds
// walks the table, derives a seed from each name, calls the function, finishes the signal as a
// loop or a single sound and writes it. The building functions all start from a silent buffer and
// mix thuds, clicks, tones, noise bands and voices into it, with small offsets on the seed so that
// the layers do not share the same noise.
constexpr double Peak = 0.7;  // about -3 dBFS
// Looped sounds are made this many seconds longer than the loop, and FinishLoop is given the same
// value, so the two must agree. Whirr adds it to its own length; Hiss does not, so its table
// entries pass 0.6 + LoopOverlap.
constexpr double LoopOverlap = 0.06;

// Vowel resonances of the voices.
constexpr double Ah[3] = {730, 1090, 2440};
constexpr double Oh[3] = {570, 840, 2410};
constexpr double Oo[3] = {300, 870, 2240};
constexpr double Ee[3] = {300, 2200, 2950};
constexpr double Uh[3] = {520, 1190, 2390};

VoiceShape Voice(double f0Start, double f0End, const double (&vowel)[3], double breath,
                 double growl, double vibrato = 0.0, double attack = 0.03) {
  VoiceShape v{f0Start, f0End, {vowel[0], vowel[1], vowel[2]}};
  v.breath = breath;
  v.growl = growl;
  v.vibrato = vibrato;
  v.attack = attack;
  return v;
}

// Footfalls ---------------------------------------------------------------------------------

// A foot of flesh: a thump whose pitch falls with the creature's weight (0 light ... 1 heavy).
Signal FleshStep(double weight, std::uint32_t seed) {
  Signal s = Silence(0.3);
  // The pitch drops by 90 over the weight range: 0.15 gives 136.5 and 1.0 gives 60. A weight well
  // above 1 would push it towards zero, so keep to the range.
  AddThud(s, 0, 150 - 90 * weight, 1.0, 0.05 + 0.05 * weight, seed);
  AddNoiseBand(s, 0, 0.08, 900, 400, 1.2, 0.4, 0.005, seed + 1);
  return s;
}

// Two hooves, the clip and the clop.
Signal Hooves(double hz, std::uint32_t seed) {
  Signal s = Silence(0.32);
  // The second hoof lands 0.13 s after the first and rings lower: for 800 Hz the main tones are
  // 800 and 656 Hz. The short overtone at 2.3 times hz is the same for both.
  for (int i = 0; i < 2; ++i) {
    AddClick(s, 0.13 * i, 1.0, 0.006, 0.7, seed + std::uint32_t(i));
    AddTone(s, 0.13 * i, hz * (i ? 0.82 : 1.0), 0.7, 0.025);
    AddTone(s, 0.13 * i, hz * 2.3, 0.25, 0.012);
  }
  return s;
}

// A foot of iron or stone.
Signal MetalStep(double hz, std::uint32_t seed) {
  Signal s = Silence(0.38);
  // The thud is the same for each caller; hz tunes only the clank that follows 5 ms later.
  AddThud(s, 0, 70, 0.8, 0.07, seed);
  AddClank(s, 0.005, hz, 0.5, 0.08, seed + 1);
  return s;
}

// Bones knocking together.
Signal BoneStep(std::uint32_t seed) {
  Signal s = Silence(0.28);
  // Uneven gaps keep the knocks from sounding like a steady beat. The loop below counts to 4 and
  // must match this list; its tones climb from 1700 to 3050 Hz in steps of 450.
  const double at[] = {0, 0.045, 0.08, 0.16};
  for (int i = 0; i < 4; ++i) {
    AddClick(s, at[i], 0.8, 0.003, 0.9, seed + std::uint32_t(i));
    AddTone(s, at[i], 1700 + 450 * i, 0.5, 0.01);
  }
  return s;
}

// A dragged foot: scraping noise over a soft thump.
Signal Shuffle(double hz, std::uint32_t seed) {
  Signal s = Silence(0.38);
  // The scrape falls to 0.6 of its starting frequency, so 500 Hz ends at 300 Hz, and lasts nearly
  // the whole buffer.
  AddNoiseBand(s, 0, 0.36, hz, hz * 0.6, 2.0, 1.0, 0.08, seed);
  AddThud(s, 0.02, 80, 0.4, 0.05, seed + 1);
  return s;
}

// A robe, a wing or a ghost passing: a band of noise sweeping down.
Signal Swish(double hz, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  // The 0.35 share of the length scales with the sound, so long and short swishes keep the same
  // shape.
  AddNoiseBand(s, 0, seconds, hz, hz * 0.5, 1.5, 1.0, seconds * 0.35, seed);
  return s;
}

// Wing beats: two soft low whooshes.
Signal Wings(std::uint32_t seed) {
  Signal s = Silence(0.38);
  AddNoiseBand(s, 0, 0.18, 500, 250, 1.0, 1.0, 0.05, seed);
  // The second beat starts just as the first ends, a little lower and quieter.
  AddNoiseBand(s, 0.18, 0.18, 480, 240, 1.0, 0.8, 0.05, seed + 1);
  return s;
}

// Eight legs: a quick patter of tiny clicks.
Signal Skitter(double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  Noise when(seed);
  for (int i = 0; i < int(seconds * 30); ++i) {
    // Each click falls at a random place in its own slot of 1/30 s: a Next() of -1 puts it at the
    // start of the slot, 1 at the end. This keeps the clicks in order without making them regular.
    // The order of the Next() calls in this loop matters, as another call in between would shift
    // all later values.
    double at = (i + 0.5 * (when.Next() + 1)) / 30.0;
    // Leaves room for the click to ring out. With 0.35 s there are 10 slots, and the last can
    // reach 0.333 s, past the limit of 0.33 s.
    if (at > seconds - 0.02) break;
    AddClick(s, at, 0.6 + 0.3 * when.Next(), 0.0015, 0.95, seed + 10 + std::uint32_t(i));
    AddTone(s, at, 2600 + 600 * when.Next(), 0.3, 0.004);
  }
  return s;
}

// Walking machines, looped while they move ------------------------------------------------

// A motor's whir with a rattle of wheels.
Signal Whirr(double hz, double rattle, std::uint32_t seed) {
  Signal s = Silence(0.4 + LoopOverlap);
  // The pitch stays level because the loop's end has to meet its start. The loop is 0.4 s without
  // the overlap, and the frequencies in the table fit it in whole cycles: 140 Hz makes 56, 75 Hz
  // 30 and 95 Hz 38. A new frequency should be a multiple of 2.5 Hz to do the same.
  AddSweep(s, 0, 0.4 + LoopOverlap, hz, hz, 0.6, 6, 0.0001);
  Noise noise(seed);
  Biquad band = Biquad::BandPass(hz * 8, 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / SoundRate;
    // The rattle swells between 0.2 and 1.0 of its strength 12.5 times a second, which is 5 whole
    // swells in 0.4 s, so it also meets itself at the seam. The filter keeps state from sample to
    // sample, so the samples must be made in order.
    s[i] += rattle * (0.6 + 0.4 * std::sin(2 * Pi * 12.5 * t)) * band(noise.Next());
  }
  return s;
}

// Attacks -----------------------------------------------------------------------------------

// A blow through the air that lands: whoosh rising, then the hit.
Signal Swipe(double weight, std::uint32_t seed) {
  Signal s = Silence(0.55);
  AddNoiseBand(s, 0, 0.28, 500, 2800, 1.8, 0.9, 0.2, seed);
  // The hit lands 0.02 s before the whoosh ends, so no gap is heard between them.
  AddThud(s, 0.26, 140 - 60 * weight, 0.9, 0.08, seed + 1);
  return s;
}

// A creature's cry over its blow.
Signal CryAndSwipe(const VoiceShape& cry, double seconds, double weight, std::uint32_t seed) {
  // At least 0.6 s, so that a short cry still leaves room for the blow, whose thud lands at 0.12 +
  // 0.26 = 0.38 s.
  Signal s = Silence(std::max(seconds, 0.6));
  AddVoice(s, 0, seconds, cry, 0.9, seed);
  Signal blow = Swipe(weight, seed + 7);
  // The blow starts 0.12 s into the cry and is 0.55 s long, so it would end at 0.67 s. The second
  // condition cuts off what does not fit, which in a 0.6 s buffer is the last 0.07 s.
  for (std::size_t i = 0; i < blow.size() && i + SampleAt(0.12) < s.size(); ++i)
    s[i + SampleAt(0.12)] += 0.8 * blow[i];
  return s;
}

// The voice lasts the whole sound and carries the character through the shape it is given; a quiet
// falling noise band adds breath. Unlike CryAndSwipe it has no blow.
Signal Roar(const VoiceShape& v, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddVoice(s, 0, seconds, v, 1.0, seed);
  AddNoiseBand(s, 0, seconds, 1200, 500, 1.0, 0.15, 0.05, seed + 1);
  return s;
}

// A spell: a bright glide with a shimmer of noise.
Signal Zap(double hzStart, double hzEnd, double seconds, int harmonics, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddSweep(s, 0, seconds, hzStart, hzEnd, 0.8, harmonics, 0.01);
  // A weaker second glide runs at 1.5 times the pitch, a fifth above. It starts 0.02 s late and is
  // shortened by as much, so both end together. The glide falls when hzStart is the higher value.
  AddSweep(s, 0.02, seconds - 0.02, hzStart * 1.5, hzEnd * 1.5, 0.3, 2, 0.01);
  AddNoiseBand(s, 0, seconds * 0.7, 5000, 2500, 2.0, 0.25, 0.01, seed);
  return s;
}

// A shot from a cannon or a gun: bang, boom and the tail of the blast.
Signal Blast(double hz, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddClick(s, 0, 1.0, 0.01, 0.6, seed);
  // Only the boom follows hz; the bang and the tail are the same for each gun apart from length
  // and seed.
  AddThud(s, 0, hz, 1.0, 0.18, seed + 1);
  AddNoiseBand(s, 0, seconds, 1800, 200, 0.8, 0.7, 0.005, seed + 2);
  return s;
}

// An electric discharge: a buzzing tone that flickers.
Signal Discharge(double hz, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  AddSweep(s, 0, seconds, hz, hz * 0.7, 0.7, 9, 0.01);
  Noise flicker(seed);
  double gate = 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Picks a new level every 441 samples and holds it in between, which gives the flicker. The
    // formula never goes below 0.5, so the tone dips but does not drop out. The first pass sets
    // the level at once, so the starting value of gate is never heard.
    if (i % 441 == 0) gate = 0.5 + 0.5 * std::fabs(flicker.Next());
    s[i] *= gate;
  }
  // Added after the loop so that this noise stays steady while the tone flickers.
  AddNoiseBand(s, 0, seconds, 4000, 3000, 1.5, 0.3, 0.01, seed + 1);
  return s;
}

// A loop of a ray or a hiss that holds while the attack lasts.
Signal Hiss(double hz, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  Noise noise(seed);
  Biquad band = Biquad::BandPass(hz, 1.8);
  // No rise or fall is applied, since the level has to be even for the sound to repeat.
  for (double& v : s) v = band(noise.Next());
  return s;
}

// A bowstring or sling: a plucked falling tone and the stone's whoosh.
Signal Twang(std::uint32_t seed) {
  Signal s = Silence(0.6);
  AddSweep(s, 0, 0.35, 240, 170, 0.9, 5, 0.002);
  AddNoiseBand(s, 0.05, 0.4, 2500, 900, 1.5, 0.5, 0.05, seed);
  return s;
}

// A whip's crack.
Signal Crack(std::uint32_t seed) {
  Signal s = Silence(0.5);
  AddNoiseBand(s, 0, 0.25, 400, 2000, 1.2, 0.5, 0.2, seed);
  // The crack comes 0.01 s before the whoosh ends, and its noise tail starts at the same moment.
  AddClick(s, 0.24, 1.0, 0.004, 0.95, seed + 1);
  AddNoiseBand(s, 0.24, 0.2, 3000, 1500, 1.0, 0.6, 0.002, seed + 2);
  return s;
}

// Laughter: short breathy syllables falling in pitch.
Signal Cackle(double f0, std::uint32_t seed) {
  Signal s = Silence(1.0);
  // Syllables of 0.12 s start every 0.14 s, which leaves short gaps; the last ends at 0.82 s,
  // inside the buffer. For f0 = 420 the first glides from 483 to 441 Hz and the last from 378 to
  // 336 Hz.
  for (int i = 0; i < 6; ++i)
    AddVoice(s, 0.14 * i, 0.12, Voice(f0 * (1.15 - 0.05 * i), f0 * (1.05 - 0.05 * i), Ah, 0.35, 0),
             1.0, seed + std::uint32_t(i));
  return s;
}

// Deaths --------------------------------------------------------------------------------------

// A last cry and the body falling.
Signal GroanAndFall(const VoiceShape& v, double seconds, double weight, std::uint32_t seed) {
  Signal s = Silence(seconds + 0.45);
  AddVoice(s, 0, seconds, v, 1.0, seed);
  // The body lands 0.05 s before the cry ends, then bounces once, higher and softer. The extra
  // 0.45 s in the buffer lets both ring out, so a cry may last up to 1.05 s before the sound
  // passes the 1.5 s allowed for deaths.
  AddThud(s, seconds - 0.05, 110 - 60 * weight, 0.9, 0.08 + 0.06 * weight, seed + 1);
  AddThud(s, seconds + 0.12, 130 - 60 * weight, 0.5, 0.06, seed + 2);
  return s;
}

// Iron and stone breaking apart.
Signal Crash(double hz, double seconds, bool windDown, std::uint32_t seed) {
  Signal s = Silence(seconds);
  // The motor running down, for creatures that have one: at 420 Hz it sinks from 336 to 63 Hz. It
  // lasts 0.6 of the sound, so it goes on under the first clanks.
  if (windDown) AddSweep(s, 0, seconds * 0.6, hz * 0.8, hz * 0.15, 0.6, 6, 0.01);
  Noise when(seed);
  for (int i = 0; i < 6; ++i) {
    // The break begins a quarter of the way in, where the blast and the deep thud below also
    // start. The clanks follow about 0.09 s apart with a little jitter, and their level drops from
    // 0.7 to 0.3.
    double at = seconds * 0.25 + 0.09 * i + 0.02 * when.Next();
    AddClank(s, at, hz * (1.0 + 0.35 * when.Next()), 0.7 - 0.08 * i, 0.12, seed + std::uint32_t(i));
  }
  AddNoiseBand(s, seconds * 0.25, seconds * 0.7, 2500, 400, 0.8, 0.6, 0.01, seed + 20);
  AddThud(s, seconds * 0.25, 60, 1.0, 0.2, seed + 21);
  return s;
}

// Bones collapsing into a heap: a rattle that thins out.
Signal Rattle(double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  Noise when(seed);
  double at = 0.02;
  // Time ends this loop, not a count; i only sets the seeds and the spacing.
  for (int i = 0; at < seconds - 0.05; ++i) {
    AddClick(s, at, 0.9, 0.003, 0.9, seed + 1 + std::uint32_t(i));
    AddTone(s, at, 1400 + 800 * std::fabs(when.Next()), 0.4, 0.012);
    // The gap grows with i, which thins the rattle: 0.025 s after the first knock, and between
    // 0.085 and 0.125 s after the sixth if Next() stays within -1 to 1. The fixed 0.025 s means
    // that each pass moves on, so the loop ends.
    at += 0.025 + 0.02 * i * (0.6 + 0.4 * std::fabs(when.Next()));
  }
  AddThud(s, 0.02, 90, 0.5, 0.1, seed + 99);
  return s;
}

// A ghost's cry fading away.
Signal Wail(double f0Start, double f0End, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  // No growl, a light vibrato and a slow attack. The pitch may also rise, as in an attack from 600
  // to 900 Hz.
  AddVoice(s, 0, seconds, Voice(f0Start, f0End, Oo, 0.35, 0, 0.04, 0.15), 1.0, seed);
  AddNoiseBand(s, 0, seconds, 1200, 500, 1.5, 0.25, 0.2, seed + 1);
  return s;
}

// A squeal: a high, pressed voice.
Signal Squeal(double f0Start, double f0End, double seconds, std::uint32_t seed) {
  Signal s = Silence(seconds);
  // The short attack of 0.02 and some growl make the start sharp, where Wail swells in.
  AddVoice(s, 0, seconds, Voice(f0Start, f0End, Ee, 0.15, 0.25, 0.03, 0.02), 1.0, seed);
  return s;
}

// One row of the table. The name becomes the file name without its extension, so it must be
// unique. make is a plain function pointer, so the lambdas in the table cannot capture anything.
struct CreatureSound {
  const char* name;
  Signal (*make)(std::uint32_t seed);
  // Set this only for sounds made with LoopOverlap extra seconds, because it sends them to
  // FinishLoop instead of Finish.
  bool loop;
};

// Seeds from the name, so two creatures made the same way still differ.
std::uint32_t SeedOf(const char* name) {
  // This is the 32-bit FNV-1a hash; the multiplication is meant to wrap around. The name "a" gives
  // 0xE40C292C. The seed depends on nothing but the name, so reordering the table changes no
  // sound, while renaming an entry changes its noise.
  std::uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ std::uint32_t(*p)) * 16777619u;
  return h;
}

// clang-format off
const CreatureSound creatures[] = {
  // Footfalls.
  {"avatarm",    [](std::uint32_t s) { return FleshStep(0.45, s); }, false},
  {"centaurm",   [](std::uint32_t s) { return Hooves(900, s); }, false},
  {"devestm",    [](std::uint32_t s) { return MetalStep(150, s); }, false},
  {"devilm",     [](std::uint32_t s) { return Hooves(700, s); }, false},
  {"dogom",      [](std::uint32_t s) { return Hooves(1050, s); }, false},
  {"fstormm",    [](std::uint32_t s) { return Swish(2200, 0.38, s); }, false},
  {"goblinm",    [](std::uint32_t s) { return FleshStep(0.15, s); }, false},
  {"horsem",     [](std::uint32_t s) { return Hooves(800, s); }, false},
  {"hydram",     [](std::uint32_t s) { return Shuffle(500, s); }, false},
  {"minom",      [](std::uint32_t s) { return Hooves(550, s); }, false},
  {"moenchm",    [](std::uint32_t s) { return Swish(1400, 0.35, s); }, false},
  {"mummym",     [](std::uint32_t s) { return Shuffle(900, s); }, false},
  {"mutantm",    [](std::uint32_t s) { return FleshStep(0.8, s); }, false},
  {"ogrom",      [](std::uint32_t s) { return FleshStep(1.0, s); }, false},
  {"ontram",     [](std::uint32_t s) { return MetalStep(260, s); }, false},
  {"skelm",      [](std::uint32_t s) { return BoneStep(s); }, false},
  {"spectrem",   [](std::uint32_t s) { return Swish(800, 0.4, s); }, false},
  {"spiderm",    [](std::uint32_t s) { return Skitter(0.35, s); }, false},
  {"sukusm",     [](std::uint32_t s) { return Wings(s); }, false},
  {"turmm",      [](std::uint32_t s) { return MetalStep(110, s); }, false},
  {"witchm",     [](std::uint32_t s) { return Swish(1800, 0.32, s); }, false},
  {"wraithm",    [](std::uint32_t s) { return Swish(600, 0.4, s); }, false},
  {"zombiem",    [](std::uint32_t s) { return Shuffle(650, s); }, false},
  // Walking machines, looped.
  {"r5d5m",      [](std::uint32_t s) { return Whirr(140, 0.5, s); }, true},
  {"slingshotm", [](std::uint32_t s) { return Whirr(75, 0.9, s); }, true},
  {"freakm",     [](std::uint32_t s) { return Whirr(95, 0.3, s); }, true},
  // Attacks.
  {"anglea",     [](std::uint32_t s) { return Zap(900, 2400, 0.8, 3, s); }, false},
  {"avatara",    [](std::uint32_t s) { return CryAndSwipe(Voice(160, 120, Ah, 0.2, 0.1), 0.35, 0.5, s); }, false},
  {"berzerka",   [](std::uint32_t s) { return CryAndSwipe(Voice(150, 210, Ah, 0.2, 0.5, 0.02), 0.7, 0.7, s); }, false},
  {"centaura",   [](std::uint32_t s) { return CryAndSwipe(Voice(420, 300, Ee, 0.25, 0.3, 0.08), 0.7, 0.6, s); }, false},
  {"corpsea",    [](std::uint32_t s) { return CryAndSwipe(Voice(95, 80, Oh, 0.4, 0.6), 0.8, 0.6, s); }, false},
  {"devila",     [](std::uint32_t s) { return Roar(Voice(65, 50, Ah, 0.3, 0.9), 1.1, s); }, false},
  {"dogoa",      [](std::uint32_t s) { return Roar(Voice(200, 140, Uh, 0.3, 0.7), 0.55, s); }, false},
  {"evilfa",     [](std::uint32_t s) { return Zap(2600, 500, 0.7, 4, s); }, false},
  {"freaka",     [](std::uint32_t s) { return Discharge(180, 0.8, s); }, false},
  {"goblina",    [](std::uint32_t s) { return CryAndSwipe(Voice(260, 200, Uh, 0.2, 0.2), 0.3, 0.2, s); }, false},
  {"hhounda",    [](std::uint32_t s) { return Roar(Voice(130, 90, Oh, 0.35, 0.95), 0.8, s); }, false},
  {"hoga",       [](std::uint32_t s) { return CryAndSwipe(Voice(180, 120, Oh, 0.3, 0.8), 0.45, 0.5, s); }, false},
  {"hydraa",     [](std::uint32_t s) { return Roar(Voice(90, 70, Ah, 0.5, 0.8, 0.03), 1.1, s); }, false},
  {"minoa",      [](std::uint32_t s) { return CryAndSwipe(Voice(90, 75, Oo, 0.3, 0.7), 0.8, 0.9, s); }, false},
  {"moencha",    [](std::uint32_t s) { return Zap(330, 660, 0.9, 5, s); }, false},
  {"mummya",     [](std::uint32_t s) { return CryAndSwipe(Voice(110, 85, Oo, 0.5, 0.3, 0.02), 0.9, 0.5, s); }, false},
  {"mutanta",    [](std::uint32_t s) { return Roar(Voice(85, 110, Ah, 0.3, 0.85), 0.9, s); }, false},
  {"ogroa",      [](std::uint32_t s) { return CryAndSwipe(Voice(75, 60, Ah, 0.25, 0.8), 0.7, 1.0, s); }, false},
  {"ontra",      [](std::uint32_t s) { return Blast(70, 0.9, s); }, false},
  {"piga",       [](std::uint32_t s) { return Squeal(700, 1100, 0.55, s); }, false},
  {"r5d5a",      [](std::uint32_t s) { return Hiss(3200, 0.6 + LoopOverlap, s); }, true},
  {"slingshota", [](std::uint32_t s) { return Twang(s); }, false},
  {"spectrea",   [](std::uint32_t s) { return Wail(600, 900, 0.9, s); }, false},
  {"spidera",    [](std::uint32_t s) { return Hiss(5200, 0.6 + LoopOverlap, s); }, true},
  {"sukusa",     [](std::uint32_t s) { return Crack(s); }, false},
  {"turma",      [](std::uint32_t s) { return Blast(50, 1.1, s); }, false},
  {"witcha",     [](std::uint32_t s) { return Cackle(420, s); }, false},
  {"wraitha",    [](std::uint32_t s) { return Zap(200, 80, 0.9, 7, s); }, false},
  {"zauba",      [](std::uint32_t s) { return Zap(500, 1500, 0.7, 3, s); }, false},
  {"zombiea",    [](std::uint32_t s) { return CryAndSwipe(Voice(100, 85, Uh, 0.45, 0.5), 0.8, 0.6, s); }, false},
  // Deaths.
  {"angled",     [](std::uint32_t s) { return Wail(500, 300, 1.4, s); }, false},
  {"avatard",    [](std::uint32_t s) { return GroanAndFall(Voice(150, 90, Oh, 0.2, 0.1), 0.7, 0.5, s); }, false},
  {"berzerkd",   [](std::uint32_t s) { return GroanAndFall(Voice(140, 80, Ah, 0.25, 0.3), 0.8, 0.7, s); }, false},
  {"centaurd",   [](std::uint32_t s) { return GroanAndFall(Voice(380, 180, Ee, 0.3, 0.3, 0.08), 0.8, 0.9, s); }, false},
  {"dogod",      [](std::uint32_t s) { return GroanAndFall(Voice(500, 300, Oo, 0.3, 0.1, 0.05), 0.6, 0.6, s); }, false},
  {"evilfd",     [](std::uint32_t s) { return Wail(1100, 500, 1.2, s); }, false},
  {"goblind",    [](std::uint32_t s) { return GroanAndFall(Voice(300, 150, Uh, 0.2, 0.2), 0.5, 0.2, s); }, false},
  {"hhoundd",    [](std::uint32_t s) { return GroanAndFall(Voice(420, 220, Oo, 0.35, 0.2, 0.06), 0.6, 0.5, s); }, false},
  {"hogd",       [](std::uint32_t s) { return GroanAndFall(Voice(500, 200, Ee, 0.2, 0.4), 0.6, 0.6, s); }, false},
  {"horsed",     [](std::uint32_t s) { return GroanAndFall(Voice(450, 200, Ee, 0.3, 0.2, 0.1), 0.8, 1.0, s); }, false},
  {"hydrad",     [](std::uint32_t s) { return GroanAndFall(Voice(80, 45, Oh, 0.5, 0.7), 0.9, 1.0, s); }, false},
  {"minod",      [](std::uint32_t s) { return GroanAndFall(Voice(95, 55, Oo, 0.3, 0.6), 0.8, 1.0, s); }, false},
  {"moenchd",    [](std::uint32_t s) { return GroanAndFall(Voice(130, 85, Oh, 0.3, 0.1), 0.8, 0.4, s); }, false},
  {"mummyd",     [](std::uint32_t s) { return GroanAndFall(Voice(100, 60, Oo, 0.6, 0.3), 0.9, 0.4, s); }, false},
  {"mutantd",    [](std::uint32_t s) { return GroanAndFall(Voice(110, 55, Ah, 0.3, 0.8), 0.8, 0.9, s); }, false},
  {"ogrod",      [](std::uint32_t s) { return GroanAndFall(Voice(70, 40, Oh, 0.3, 0.7), 0.9, 1.0, s); }, false},
  {"pigd",       [](std::uint32_t s) { return GroanAndFall(Voice(900, 350, Ee, 0.15, 0.3, 0.04), 0.7, 0.6, s); }, false},
  {"r5d5d",      [](std::uint32_t s) { return Crash(420, 1.3, true, s); }, false},
  {"skeld",      [](std::uint32_t s) { return Rattle(1.1, s); }, false},
  {"slingshotd", [](std::uint32_t s) { return Crash(250, 1.2, true, s); }, false},
  {"spectred",   [](std::uint32_t s) { return Wail(700, 250, 1.45, s); }, false},
  {"spiderd",    [](std::uint32_t s) { return GroanAndFall(Voice(2400, 900, Ee, 0.9, 0.5), 0.6, 0.4, s); }, false},
  {"sukusd",     [](std::uint32_t s) { return GroanAndFall(Voice(320, 170, Ah, 0.25, 0.05, 0.04), 0.8, 0.4, s); }, false},
  {"turmd",      [](std::uint32_t s) { return Crash(140, 1.4, false, s); }, false},
  {"witchd",     [](std::uint32_t s) { return GroanAndFall(Voice(450, 180, Ee, 0.35, 0.1, 0.05), 0.9, 0.3, s); }, false},
  {"zaubd",      [](std::uint32_t s) { return GroanAndFall(Voice(120, 75, Oh, 0.3, 0.15), 0.8, 0.4, s); }, false},
  {"zombied",    [](std::uint32_t s) { return GroanAndFall(Voice(90, 50, Uh, 0.5, 0.5), 0.9, 0.6, s); }, false},
};
// clang-format on

}  // namespace

// Takes the table in order; a new sound needs only a new row there.
void WriteCreatureSounds(const std::filesystem::path& root) {
  for (const CreatureSound& c : creatures) {
    Signal s = c.make(SeedOf(c.name));
    // Both calls change s in place before it is written, and both get the same peak, so looped and
    // single sounds are finished to one level.
    if (c.loop) FinishLoop(s, LoopOverlap, Peak);
    else Finish(s, Peak, 0.02);
    WriteWave(root, std::string(c.name) + ".wav", {s});
  }
}

}  // namespace korvane::assetgen
