// The sounds and music assetgen writes beside the program: they read, play and come out the same
// on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/dsound.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/mmsystem.h"
#include "tests/platform/sound_fixture.h"
#include "tests/support/sanitized.h"
#include "tests/tools/file_bytes.h"

namespace korvane::sound::test {
namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() { return settings::ProgramDir(); }

// Returns the peak magnitude as a fraction of full scale, where -32768 gives 1.0. The range counts
// single 16-bit samples, not frames, so a caller with stereo data multiplies by the channel count
// first. The cast restores the sign of the little-endian pair: bytes 0x00 0xC0 make 0xC000, which
// is -16384 and a level of 0.5. An empty range gives 0.
double Level(const WaveData& wave, std::size_t from, std::size_t to) {
  double peak = 0;
  auto* p = wave.samples.data();
  // The second condition ends the scan at the last whole sample, even when the end asked for lies
  // beyond the data.
  for (std::size_t i = from; i < to && 2 * i + 1 < wave.samples.size(); ++i)
    peak = std::max(peak, std::fabs(double(std::int16_t(p[2 * i] | p[2 * i + 1] << 8)) / 32768));
  return peak;
}

// Both length bounds are inclusive. The loop flag chooses which test the end of the sound gets: a
// seamless wrap or a fade to silence.
struct SoundCase {
  const char* name;
  int channels;
  double minSeconds, maxSeconds;
  bool loop;
};
const SoundCase sounds[] = {
    {"move1.wav", 1, 0.1, 0.5, false},   {"move2.wav", 1, 0.1, 0.5, false},
    {"move3.wav", 1, 0.1, 0.5, false},   {"check.wav", 1, 0.3, 2.0, false},
    {"capture.wav", 1, 0.1, 1.0, false}, {"button.wav", 1, 0.01, 0.2, false},
    {"umwandl.wav", 1, 0.3, 2.0, false}, {"space.wav", 2, 2.0, 20.0, true},
};

class AssetSoundTest : public LoopbackTest {};

// Each file is parsed and measured first, then played through the loopback device, so a sound that
// is well formed but yields nothing when rendered fails too.
TEST_F(AssetSoundTest, EverySoundReadsAndPlays) {
  for (const SoundCase& c : sounds) {
    SCOPED_TRACE(c.name);
    auto image = korvane::test::FileBytes(ProgramFolder() / "Sound" / c.name);
    WaveData wave;
    std::string error;
    ASSERT_TRUE(ReadWave(image, wave, error)) << error;
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.bitsPerSample, 16);
    double seconds = double(wave.Frames()) / wave.samplesPerSecond;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    // Despite its name this counts samples over both channels: 1000 stereo frames give 2000. Level
    // and the lambda below index in that unit.
    std::size_t frames = wave.Frames() * std::size_t(wave.channels);
    EXPECT_GT(Level(wave, 0, frames), 0.3);  // loud enough, never clipped at full scale
    EXPECT_LT(Level(wave, 0, frames), 0.95);
    if (c.loop) {
      // Seamless: the step from the last frame to the first is like any other step.
      const auto* p = wave.samples.data();
      auto sample = [&](std::size_t i) { return int(std::int16_t(p[2 * i] | p[2 * i + 1] << 8)); };
      int largestStep = 0;
      // Stereo samples are interleaved, so the previous value of the same channel lies two back.
      // This fits because the one looping entry in the table has two channels; a mono loop would
      // need a distance of one.
      for (std::size_t i = 2; i < frames; ++i)
        largestStep = std::max(largestStep, std::abs(sample(i) - sample(i - 2)));
      // With 2000 samples the left channel compares 1998 with 0 and the right one 1999 with 1.
      for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE(std::abs(sample(std::size_t(ch)) - sample(frames - 2 + std::size_t(ch))), largestStep);
    } else {
      // The last 1/200 second must be near silence; at 22050 Hz that is 110 samples. The one-shot
      // entries are all mono, so the sample rate alone gives the count.
      EXPECT_LT(Level(wave, frames - std::size_t(wave.samplesPerSecond / 200), frames), 0.01)
          << "a one-shot sound ends in silence";
    }

    // The asynchronous call plays from memory while the test goes on, so the image has to stay
    // alive until the stop call below.
    ASSERT_TRUE(sndPlaySound(image.data(), image.size(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_GT(Render(Ms(50)).Peak(), 0.1f);
    // A null sound stops the one playing, before its image goes out of scope and before the next
    // case is measured.
    sndPlaySound(nullptr, 0, 0);
  }
}

TEST_F(AssetSoundTest, MusicPiecesAreWellFormedAndSound) {
  std::vector<fs::path> pieces;
  // The folder is listed instead of naming the pieces, so an added .mid file is tested without a
  // change here. The extension is compared with its case.
  for (const auto& entry : fs::directory_iterator(ProgramFolder() / "Midi"))
    if (entry.path().extension() == ".mid") pieces.push_back(entry.path());
  // Without this an empty folder would pass, since the loop over the pieces would never run.
  ASSERT_GE(pieces.size(), 2u);

  ASSERT_TRUE(sound::SUCCEEDED(CoInitialize(nullptr)));
  IDirectMusicPerformance8* perf = nullptr;
  IDirectMusicLoader8* loader = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                             IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)), sound::S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC,
                             IID_IDirectMusicLoader8, reinterpret_cast<void**>(&loader)), sound::S_OK);
  // The performance has to be initialised before a segment can be downloaded to it or played on
  // it.
  ASSERT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                            DMUS_AUDIOF_ALL, nullptr), sound::S_OK);
  for (const fs::path& piece : pieces) {
    SCOPED_TRACE(piece.filename().string());
    MidiInfo info;
    std::string error;
    ASSERT_TRUE(CheckMidi(korvane::test::FileBytes(piece), info, error)) << error;
    EXPECT_GE(info.tracks, 3);
    EXPECT_GE(info.seconds, 20.0);
    EXPECT_LE(info.seconds, 90.0);

    IDirectMusicSegment8* segment = nullptr;
    ASSERT_EQ(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                         piece.wstring().c_str(), reinterpret_cast<void**>(&segment)),
              sound::S_OK);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    // The download hands the segment's instruments to the performance, so it comes before playing.
    ASSERT_EQ(segment->Download(perf), sound::S_OK);
    ASSERT_EQ(perf->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), sound::S_OK);
    Rendered out = Render(Ms(3000));
    EXPECT_GT(out.Rms(Ms(200)), 0.02);
    EXPECT_LT(out.Peak(), 0.99f);  // no clipping
    // Null for both the segment and its state stops everything that plays, so the next piece is
    // rendered without this one's sound.
    perf->Stop(nullptr, nullptr, 0, 0);
    segment->Release();
  }
  // CloseDown comes before the final Release, as DirectMusic requires of an initialised
  // performance.
  perf->CloseDown();
  perf->Release();
  loader->Release();
  CoUninitialize();
}

// The animated pieces' sounds and the scene sounds of the environments: (name, longest length,
// loops). Footfalls end in m, attacks in a, deaths in d.
struct CreatureCase {
  // Without the extension, unlike the names in SoundCase; the test appends ".wav".
  const char* name;
  double maxSeconds;
  bool loop;
};
std::vector<CreatureCase> CreatureAndSceneSounds() {
  const char* creatures[] = {
      "anglea", "angled", "avatara", "avatard", "avatarm", "berzerka", "berzerkd", "centaura",
      "centaurd", "centaurm", "corpsea", "devestm", "devila", "devilm", "dogoa", "dogod", "dogom",
      "evilfa", "evilfd", "freaka", "freakm", "fstormm", "goblina", "goblind", "goblinm", "hhounda",
      "hhoundd", "hoga", "hogd", "horsed", "horsem", "hydraa", "hydrad", "hydram", "minoa", "minod",
      "minom", "moencha", "moenchd", "moenchm", "mummya", "mummyd", "mummym", "mutanta", "mutantd",
      "mutantm", "ogroa", "ogrod", "ogrom", "ontra", "ontram", "piga", "pigd", "r5d5a", "r5d5d",
      "r5d5m", "skeld", "skelm", "slingshota", "slingshotd", "slingshotm", "spectrea", "spectred",
      "spectrem", "spidera", "spiderd", "spiderm", "sukusa", "sukusd", "sukusm", "turma", "turmd",
      "turmm", "witcha", "witchd", "witchm", "wraitha", "wraithm", "zauba", "zaubd", "zombiea",
      "zombied", "zombiem"};
  // Listed by name because the last letter does not tell: "freakm" loops and "goblinm" does not.
  const std::string loops[] = {"r5d5m", "slingshotm", "freakm", "r5d5a", "spidera"};
  std::vector<CreatureCase> cases;
  for (const char* c : creatures) {
    std::string n = c;
    char last = n.back();
    // The last letter sets the longest length: "goblinm" gets 0.4 s, "ogroa" 1.2 s and "skeld" 1.5
    // s.
    double limit = last == 'm' ? 0.4 : last == 'a' ? 1.2 : 1.5;
    bool loop = std::find(std::begin(loops), std::end(loops), n) != std::end(loops);
    // Stores the pointer to the literal, not to the local string n, which dies with each pass; the
    // returned cases therefore keep valid names.
    cases.push_back({c, limit, loop});
  }
  const CreatureCase scene[] = {
      {"check2", 2.0, false}, {"check3", 2.0, false}, {"check4", 2.0, false},
      {"check5", 2.0, false}, {"lazer", 1.0, false},  {"impact", 1.5, false},
      {"plasma", 1.5, false}, {"collision2", 1.0, false}, {"envhr1", 5.0, false},
      {"envhr2", 5.0, false}, {"envhr3", 5.0, false}, {"envhr4", 5.0, false},
      {"envhr5", 5.0, false}, {"spider", 1.5, false}, {"fire", 8.0, true}};
  cases.insert(cases.end(), std::begin(scene), std::end(scene));
  return cases;
}

// Goes from the highest byte down, shifting each time: 22 56 00 00 (hex) becomes 0x5622, which is
// 22050. The caller makes sure the bytes exist; at most four fit the result.
std::uint32_t ReadLE(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + std::size_t(i)];
  return v;
}

TEST(CreatureSounds, EveryFileHasItsFormatLengthAndLevel) {
  auto cases = CreatureAndSceneSounds();
  // 83 creature sounds and 15 scene sounds; adding or dropping a name means changing this number
  // too.
  ASSERT_EQ(cases.size(), 98u);
  std::set<std::vector<std::uint8_t>> seen;
  for (const CreatureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = korvane::test::FileBytes(ProgramFolder() / "Sound" / (std::string(c.name) + ".wav"));
    // Covers the fixed-offset reads below, the last of which ends at byte 40.
    ASSERT_GE(image.size(), 44u);
    // The scene's loader reads the format at the canonical offsets and looks for "data" after.
    EXPECT_EQ(ReadLE(image, 22, 2), 1u);
    EXPECT_EQ(ReadLE(image, 24, 4), 22050u);
    EXPECT_EQ(ReadLE(image, 34, 2), 16u);
    EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 40), "data");
    WaveData wave;
    std::string error;
    ASSERT_TRUE(ReadWave(image, wave, error)) << error;
    double seconds = double(wave.Frames()) / wave.samplesPerSecond;
    EXPECT_GT(seconds, 0.05);
    // The small allowance keeps rounding from failing a file of exactly the longest length, such
    // as 8820 frames for 0.4 s.
    EXPECT_LE(seconds, c.maxSeconds + 1e-9);
    std::size_t frames = wave.Frames();
    double peak = Level(wave, 0, frames);
    // In decibels below full scale: the peak must lie between about 0.50 and 0.89. A silent file
    // gives minus infinity and fails here.
    EXPECT_GE(20 * std::log10(peak), -6.0);
    EXPECT_LE(20 * std::log10(peak), -1.0);
    const auto* p = wave.samples.data();
    auto sample = [&](std::size_t i) { return int(std::int16_t(p[2 * i] | p[2 * i + 1] << 8)); };
    double mean = 0;
    for (std::size_t i = 0; i < frames; ++i) mean += sample(i);
    // The mean may be off zero by less than 163.84 of the 16-bit steps.
    EXPECT_LT(std::fabs(mean / double(frames)), 0.005 * 32768) << "no DC offset";
    if (c.loop) {
      // Seamless: the step from the last sample to the first is no larger than a quiet step.
      std::vector<int> steps;
      for (std::size_t i = 1; i < frames; ++i) steps.push_back(std::abs(sample(i) - sample(i - 1)));
      // Only the median is needed, so a partial ordering is enough; a few large jumps hardly move
      // it, as they would an average.
      std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
      int typical = steps[steps.size() / 2];
      // A median step of 100 allows a jump of 364 at the wrap. The constant leaves some room where
      // the typical step is close to zero.
      EXPECT_LE(std::abs(sample(0) - sample(frames - 1)), 3 * typical + 64);
    } else {
      EXPECT_LT(Level(wave, 0, 2), 0.02) << "a one-shot sound starts from silence";
      EXPECT_LT(Level(wave, frames - 2, frames), 0.02) << "and ends in it";
    }
    // The insert reports false if an earlier file had the same bytes, which catches one sound
    // written under two names.
    EXPECT_TRUE(seen.insert(image).second) << "the same bytes as another sound";
  }
}

TEST_F(AssetSoundTest, AFootfallAnAttackAndADeathSound) {
  for (const char* name : {"goblinm.wav", "ogroa.wav", "skeld.wav", "r5d5m.wav"}) {
    SCOPED_TRACE(name);
    auto image = korvane::test::FileBytes(ProgramFolder() / "Sound" / name);
    ASSERT_TRUE(sndPlaySound(image.data(), image.size(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_GT(Render(Ms(250)).Peak(), 0.1f);
    sndPlaySound(nullptr, 0, 0);
  }
}

// Returns the generator's output with its error stream merged in, so a test can search the
// messages. The status is what pclose gives, and is left untouched if the pipe cannot be opened;
// each caller therefore presets the value that fails its own check.
std::string RunAssetgen(const fs::path& out, int& status) {
  std::string command = (ProgramFolder() / "assetgen").string() + " '" + out.string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  // The output is read to its end first, so the generator cannot be stuck on a full pipe while
  // this waits for it.
  status = pclose(pipe);
  return output;
}

TEST(Assetgen, TwoRunsWriteTheSameBytes) {
  // Under the sanitizers the build has run the generator once already, every path of it checked;
  // whether a second run writes the same bytes the plain build tells, in a quarter of the time.
  if (korvane::test::UnderSanitizers) GTEST_SKIP() << "the build ran the sanitized generator: see the plain build";
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path out = fs::temp_directory_path() / ("korvane-assetgen-" + std::to_string(::getpid()));
  int status = -1;
  RunAssetgen(out, status);
  ASSERT_EQ(status, 0);
  // The files beside the programs (the older build's height.bmp) as well as the folders.
  for (const char* folder : {"", "Sound", "Midi", "Textures", "Data", "Test", "Resources"})
    for (const auto& entry : fs::directory_iterator(out / folder)) {
      // The empty folder name lists the top level, where the other folders appear as entries too.
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      // Only files of the new run are looked up, so other files beside the program do not matter,
      // but one missing there or differing fails.
      EXPECT_EQ(korvane::test::FileBytes(entry.path()), korvane::test::FileBytes(ProgramFolder() / folder / entry.path().filename()));
    }
  fs::remove_all(out);
}

// A plain file stands where the output folder should be, so nothing can be created beneath it. The
// run must fail and its message must name that path.
TEST(Assetgen, AFileItCannotWriteStopsItWithItsName) {
  fs::path blocker = fs::temp_directory_path() / ("korvane-assetgen-file-" + std::to_string(::getpid()));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // generator starts.
  std::ofstream(blocker) << "not a folder";
  int status = 0;
  std::string output = RunAssetgen(blocker, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(output.find("cannot write"), std::string::npos) << output;
  EXPECT_NE(output.find(blocker.string()), std::string::npos) << output;
  fs::remove(blocker);
}

}  // namespace
}  // namespace korvane::sound::test
