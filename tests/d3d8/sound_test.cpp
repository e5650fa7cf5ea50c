// The older build's sounds on the loopback output: what reaches the output is rendered and
// measured. Volumes, per-play volumes, looping and stopping, names with case, broken files and
// the engine without a sound device.
#include <cstring>
#include <fstream>

#include "d3d8/sound.h"
#include "platform/settings/paths.h"
#include "platform/sound/wave_file.h"
#include "tests/d3d8/engine_fixture.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::d3d8 {
namespace {

using sound::test::Ms;
using sound::test::Render;
using sound::test::Rendered;
using sound::test::Sine16;

// Mono, 16 bits, at the output's own rate, so a test can compare the sound's frequency with
// OutputRate.
std::vector<uint8_t> SineWave(int milliseconds) {
  return sound::MakeWaveImage(1, sound::OutputRate, 16, Sine16(Ms(milliseconds)));
}

// The peak level from 40 to 80 ms on: the output ramps a changed gain over its first blocks.
float Level() { return Render(Ms(80)).Peak(Ms(40)); }

// Gives each test a Sound folder below its own program directory and the loopback output. The
// tests construct the engine themselves, so a test can still change the output kind first.
class OlderSoundTest : public OlderEngineTest {
 protected:
  void SetUp() override {
    OlderEngineTest::SetUp();
    program_ = home_ / "program";
    std::filesystem::create_directories(program_ / "Sound");
    saved_ = settings::ProgramDir();
    settings::SetProgramDir(program_.string());
    sound::SetOutputKind(sound::OutputKind::Loopback);
  }
  void TearDown() override {
    // The base goes down first, while the loopback output and the test's program directory are
    // still set.
    OlderEngineTest::TearDown();
    sound::SetOutputKind(sound::OutputKind::Device);
    settings::SetProgramDir(saved_);
  }
  // The stream is a temporary that closes at the end of the statement, so the whole file is on
  // disk before a sound is created from it.
  void Sound(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(program_ / "Sound" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  // Needs the engine, so Construct() comes first. Returns the index of the sound.
  int32_t Sine(const std::string& name, int milliseconds, int32_t volume = 0) {
    Sound(name, SineWave(milliseconds));
    return engine_->CreateSound(name, volume);
  }
  std::filesystem::path program_;
  std::string saved_;
};

TEST_F(OlderSoundTest, VolumesClampAndAPerPlayVolumeIsHeardOnce) {
  TEngine& e = *Construct();
  // Volumes are hundredths of a decibel: -600 is -6 dB, a factor of 10^(-6/20), about 0.50.
  const int32_t s = Sine("sine.wav", 200, -600);
  ASSERT_EQ(s, 0);
  TD3DSound& sound = *e.Sounds[0];
  EXPECT_EQ(sound.Loaded, 1);
  EXPECT_EQ(sound.Frequency, sound::OutputRate);
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  EXPECT_NEAR(Level(), 0.50f, 0.01f) << "volume 0 plays at the stored volume";

  // -1000 alone would give 10^(-10/20), about 0.316, so a level of 0.50 can only come from the
  // per-play -600.
  sound.SetVolume(-1000);
  ASSERT_TRUE(e.PlaySound(s, true, false, -600));
  EXPECT_EQ(sound.Volume, -1000);
  EXPECT_NEAR(Level(), 0.50f, 0.01f) << "the per-play volume is heard";
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  EXPECT_NEAR(Level(), 0.316f, 0.01f) << "and the stored one is back for the next play";

  // Volumes outside -10000 to 0 are clamped, and the call still succeeds.
  EXPECT_TRUE(sound.SetVolume(500));
  EXPECT_EQ(sound.Volume, 0);
  EXPECT_TRUE(sound.SetVolume(-20000));
  EXPECT_EQ(sound.Volume, -10000);
}

TEST_F(OlderSoundTest, LoopingPlaysPastTheEndAndStopRewinds) {
  TEngine& e = *Construct();
  const int32_t s = Sine("sine.wav", 100);
  ASSERT_TRUE(e.PlaySound(s, true, true, 0));
  Rendered out = Render(Ms(250));
  // The wave lasts 100 ms, so this window lies in its third pass; without looping it would be
  // silent.
  EXPECT_GT(out.Peak(Ms(200), Ms(250)), 0.9f);
  EXPECT_TRUE(e.Sounds[0]->IsPlaying() & sound::DSBSTATUS_LOOPING);
  e.StopSound(s);
  EXPECT_LT(Render(Ms(20)).Peak(), 1e-6f);
  // Rewound: a play without restart runs the whole 100 ms again.
  ASSERT_TRUE(e.PlaySound(s, false, false, 0));
  // The stop came 250 ms in, halfway through the third pass. Without the rewind only 50 ms would
  // be left, and the window from 90 to 98 ms would be silent.
  out = Render(Ms(120));
  EXPECT_GT(out.Peak(Ms(90), Ms(98)), 0.9f);
  EXPECT_LT(out.Peak(Ms(102)), 1e-6f);
  EXPECT_TRUE(e.PlaySound(7, true, false, 0)) << "no sound there: nothing plays";
}

TEST_F(OlderSoundTest, NamesCountCaseAndOnlyExistingFilesMakeSounds) {
  TEngine& e = *Construct();
  std::vector<std::string> progress;
  // The lambda captures nothing and reaches the local list through this static pointer.
  static std::vector<std::string>* sink = nullptr;
  sink = &progress;
  e.OnProgress = [](const std::string& t) { sink->push_back(t); };
  Sound("Move.wav", SineWave(20));
  EXPECT_EQ(e.CreateSound("Move.wav", 0), 0);
  EXPECT_EQ(progress, (std::vector<std::string>{"Create Sound Move.wav", "Ok Sound Move.wav"}));
  EXPECT_EQ(e.CreateSound("move.wav", 0), 1) << "found beside the program without case";
  // The same name in the same case gives the existing sound again, with the new volume stored in
  // it.
  EXPECT_EQ(e.CreateSound("Move.wav", -300), 0);
  EXPECT_EQ(e.Sounds[0]->Volume, -300);
  EXPECT_EQ(e.FindSound("move.wav"), 1);
  EXPECT_EQ(e.FindSound("MOVE.WAV"), -1);
  // A missing file gives -1 and adds no entry, so the list stays at two.
  EXPECT_EQ(e.CreateSound("none.wav", 0), -1);
  EXPECT_EQ(e.Sounds.size(), 2u);
}

TEST_F(OlderSoundTest, BrokenFilesGiveASoundWithoutBuffer) {
  TEngine& e = *Construct();
  std::vector<uint8_t> noData = SineWave(20);
  // Renames the data chunk, so the samples are there but no chunk announces them.
  for (std::size_t i = 34; i + 4 <= noData.size(); ++i)
    if (std::memcmp(&noData[i], "data", 4) == 0) noData[i] = 'x';
  std::vector<uint8_t> eightChannels = SineWave(20);
  // Byte 22 is the low byte of the channel count: 1 becomes 8.
  eightChannels[22] = 8;
  std::vector<uint8_t> longer = SineWave(10);
  std::vector<uint8_t> cut(longer.begin(), longer.begin() + 40);
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty.wav", {}},  {"nodata.wav", noData}, {"channels.wav", eightChannels},
      {"cut.wav", cut},   {"short.wav", {'R', 'I', 'F', 'F'}}};
  for (const auto& [name, bytes] : cases) {
    Sound(name, bytes);
    // Unlike a missing file, a broken one still takes an index. Its entry has no buffer: setting
    // the volume fails, while playing it reports success and stays silent.
    const int32_t i = e.CreateSound(name, 0);
    ASSERT_GE(i, 0) << name;
    EXPECT_EQ(e.Sounds[std::size_t(i)]->Buffer, nullptr) << name;
    EXPECT_EQ(e.Sounds[std::size_t(i)]->Loaded, 0) << name;
    EXPECT_FALSE(e.Sounds[std::size_t(i)]->SetVolume(-100)) << name;
    EXPECT_TRUE(e.PlaySound(i, true, false, 0)) << name;
  }
  EXPECT_LT(Render(Ms(20)).Peak(), 1e-6f);

  // Truncated and byte-flipped copies (fixed seed) never read past the file.
  const std::vector<uint8_t> good = SineWave(5);
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes = good;
    seed = seed * 1103515245u + 12345u;
    // Odd rounds cut the copy to between 0 and size - 1 bytes; even rounds flip bits at four
    // places in the first 64 bytes, where the headers are.
    if (round % 2) bytes.resize(seed % bytes.size());
    else
      for (int k = 0; k < 4; ++k) {
        seed = seed * 1103515245u + 12345u;
        bytes[(seed >> 8) % 64] ^= uint8_t(seed >> 24);
      }
    sound::FixedWave wave;
    std::string error;
    if (sound::ReadFixedLayoutWave(bytes, wave, error)) {
      // The samples point into the file's bytes, so their end must not pass the end of those
      // bytes.
      EXPECT_LE(wave.samples.data() + wave.samples.size(), bytes.data() + bytes.size());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST_F(OlderSoundTest, WithoutASoundDeviceNothingIsMadeOrPlayed) {
  // Replaces the loopback output from SetUp before the engine is constructed.
  sound::SetOutputKind(sound::OutputKind::None);
  TEngine& e = *Construct();
  // The file exists, so the -1 below comes from the lack of a device.
  Sound("a.wav", SineWave(20));
  EXPECT_EQ(e.DirectSound, nullptr);
  EXPECT_EQ(e.CreateSound("a.wav", 0), -1);
  EXPECT_FALSE(e.PlaySound(0, true, false, 0));
}

}  // namespace
}  // namespace korvane::d3d8
