// The sounds and music assetgen writes beside the program: they read, play and come out the same
// on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/settings/paths.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/dsound.h"
#include "platform/sound/midi_file.h"
#include "platform/sound/mmsystem.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::sound::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path ProgramFolder() { return settings::ProgramDir(); }

double Level(const WaveData& wave, std::size_t from, std::size_t to) {
  double peak = 0;
  auto* p = wave.samples.data();
  for (std::size_t i = from; i < to && 2 * i + 1 < wave.samples.size(); ++i)
    peak = std::max(peak, std::fabs(double(std::int16_t(p[2 * i] | p[2 * i + 1] << 8)) / 32768));
  return peak;
}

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

TEST_F(AssetSoundTest, EverySoundReadsAndPlays) {
  for (const SoundCase& c : sounds) {
    SCOPED_TRACE(c.name);
    auto image = ReadAll(ProgramFolder() / "Sound" / c.name);
    WaveData wave;
    std::string error;
    ASSERT_TRUE(ReadWave(image, wave, error)) << error;
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.bitsPerSample, 16);
    double seconds = double(wave.Frames()) / wave.samplesPerSecond;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    std::size_t frames = wave.Frames() * std::size_t(wave.channels);
    EXPECT_GT(Level(wave, 0, frames), 0.3);  // loud enough, never clipped at full scale
    EXPECT_LT(Level(wave, 0, frames), 0.95);
    if (c.loop) {
      // Seamless: the step from the last frame to the first is like any other step.
      const auto* p = wave.samples.data();
      auto sample = [&](std::size_t i) { return int(std::int16_t(p[2 * i] | p[2 * i + 1] << 8)); };
      int largestStep = 0;
      for (std::size_t i = 2; i < frames; ++i)
        largestStep = std::max(largestStep, std::abs(sample(i) - sample(i - 2)));
      for (int ch = 0; ch < 2; ++ch)
        EXPECT_LE(std::abs(sample(std::size_t(ch)) - sample(frames - 2 + std::size_t(ch))), largestStep);
    } else {
      EXPECT_LT(Level(wave, frames - std::size_t(wave.samplesPerSecond / 200), frames), 0.01)
          << "a one-shot sound ends in silence";
    }

    ASSERT_TRUE(sndPlaySound(image.data(), image.size(), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
    EXPECT_GT(Render(Ms(50)).Peak(), 0.1f);
    sndPlaySound(nullptr, 0, 0);
  }
}

TEST_F(AssetSoundTest, MusicPiecesAreWellFormedAndSound) {
  std::vector<fs::path> pieces;
  for (const auto& entry : fs::directory_iterator(ProgramFolder() / "Midi"))
    if (entry.path().extension() == ".mid") pieces.push_back(entry.path());
  ASSERT_GE(pieces.size(), 2u);

  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IDirectMusicPerformance8* perf = nullptr;
  IDirectMusicLoader8* loader = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                             IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf)), S_OK);
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC,
                             IID_IDirectMusicLoader8, reinterpret_cast<void**>(&loader)), S_OK);
  ASSERT_EQ(perf->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                            DMUS_AUDIOF_ALL, nullptr), S_OK);
  for (const fs::path& piece : pieces) {
    SCOPED_TRACE(piece.filename().string());
    MidiInfo info;
    std::string error;
    ASSERT_TRUE(CheckMidi(ReadAll(piece), info, error)) << error;
    EXPECT_GE(info.tracks, 3);
    EXPECT_GE(info.seconds, 20.0);
    EXPECT_LE(info.seconds, 90.0);

    IDirectMusicSegment8* segment = nullptr;
    ASSERT_EQ(loader->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                         piece.wstring().c_str(), reinterpret_cast<void**>(&segment)),
              S_OK);
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    ASSERT_EQ(segment->Download(perf), S_OK);
    ASSERT_EQ(perf->PlaySegmentEx(segment, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), S_OK);
    Rendered out = Render(Ms(3000));
    EXPECT_GT(out.Rms(Ms(200)), 0.02);
    EXPECT_LT(out.Peak(), 0.99f);  // no clipping
    perf->Stop(nullptr, nullptr, 0, 0);
    segment->Release();
  }
  perf->CloseDown();
  perf->Release();
  loader->Release();
  CoUninitialize();
}

std::string RunAssetgen(const fs::path& out, int& status) {
  std::string command = (ProgramFolder() / "assetgen").string() + " '" + out.string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
  status = pclose(pipe);
  return output;
}

TEST(Assetgen, TwoRunsWriteTheSameBytes) {
  fs::path out = fs::temp_directory_path() / ("korvane-assetgen-" + std::to_string(::getpid()));
  int status = -1;
  RunAssetgen(out, status);
  ASSERT_EQ(status, 0);
  for (const char* folder : {"Sound", "Midi", "Textures", "Data", "Test"})
    for (const auto& entry : fs::directory_iterator(out / folder)) {
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(ReadAll(entry.path()), ReadAll(ProgramFolder() / folder / entry.path().filename()));
    }
  fs::remove_all(out);
}

TEST(Assetgen, AFileItCannotWriteStopsItWithItsName) {
  fs::path blocker = fs::temp_directory_path() / ("korvane-assetgen-file-" + std::to_string(::getpid()));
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
