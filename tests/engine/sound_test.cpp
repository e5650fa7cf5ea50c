// The engine's sound effects and music on the loopback output: what reaches the output is
// rendered and measured.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.h"
#include "engine/sound.h"
#include "platform/d3d9/null_gtest.h"
#include "platform/settings/paths.h"
#include "platform/sound/midi_file.h"
#include "platform/vcl/dialogs.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::engine {
namespace {

using sound::test::BrokenCopies;
using sound::test::MakeMidi;
using sound::test::Ms;
using sound::test::Render;
using sound::test::Rendered;
using sound::test::Sine16;

// Truncates whatever stood under that name, so a test can write the same file again and again with
// other contents.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A full-scale 1 kHz mono sine of Milliseconds as a WAV image.
std::vector<uint8_t> SineWave(int milliseconds) {
  return sound::MakeWaveImage(1, sound::OutputRate, 16, Sine16(Ms(milliseconds)));
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(sound::OutputKind::Loopback); }

  // Sets up everything an engine reads when it is constructed: program folder, graphics backend
  // and output kind. It creates no engine itself, so a test can still write files before calling
  // Start.
  void Prepare(sound::OutputKind kind) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep test processes running side by side out of each
    // other's folders; the removal below clears what an earlier run with the same id left.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("sound_" + std::to_string(::getpid()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    for (const char* sub : {"Sound", "Midi", "home"}) std::filesystem::create_directories(dir_ / sub);
    setenv("KORVANE_HOME", (dir_ / "home").c_str(), 1);
    // Taken before the folder is replaced, because TearDown puts this value back for the tests
    // that follow.
    savedDir_ = settings::ProgramDir();
    settings::SetProgramDir(dir_.string());
    d3d9::UseBackend(d3d9::BackendKind::Null);
    sound::SetOutputKind(kind);
    // Message boxes are answered with OK at once and their texts collected, so a test can check
    // errors without anyone clicking. The hook captures the fixture and must be cleared before the
    // fixture dies.
    vcl::SetMessageHook([this](const vcl::TMessageRequest& r) {
      messages_.push_back(r.Text);
      return int(vcl::mrOk);
    });
  }
  // The engine goes first, while the loopback output, the hook and the program folder it was built
  // with are still in place. A test that never called Start deletes a null pointer, which does
  // nothing.
  void TearDown() override {
    delete engine_;
    vcl::SetMessageHook(nullptr);
    sound::SetOutputKind(sound::OutputKind::Device);
    settings::SetProgramDir(savedDir_);
    std::filesystem::remove_all(dir_);
  }

  // The fixture owns the engine and TearDown deletes it. Call this once per test: a second call
  // would overwrite the only pointer to the first engine.
  TEngine& Start() {
    engine_ = new TEngine;
    return *engine_;
  }
  void Sound(const std::string& name, const std::vector<uint8_t>& bytes) { WriteBytes(dir_ / "Sound" / name, bytes); }
  // Returns the full path because PlayMusic is given a path, while CreateSound takes a bare name
  // and finds it in the program folder's Sound directory.
  std::string Midi(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes(dir_ / "Midi" / name, bytes);
    return (dir_ / "Midi" / name).string();
  }
  // A sound of a full-scale sine, created in the engine.
  int32_t Sine(const std::string& name, int milliseconds, int32_t volume = 0) {
    // Goes through engine_, so Start must have been called before.
    Sound(name, SineWave(milliseconds));
    return engine_->CreateSound(name, volume);
  }

  std::filesystem::path dir_;
  std::string savedDir_;
  std::vector<std::string> messages_;
  TEngine* engine_ = nullptr;
};

TEST_F(SoundTest, CreateSoundLoadsOnceAndKeepsTheVolumeForZero) {
  TEngine& e = Start();
  ASSERT_NE(e.DirectSound, nullptr);
  ASSERT_NE(e.PrimaryBuffer, nullptr);
  Sound("a.wav", SineWave(50));
  // The log starts before the first creation, so the size of 1 checked below shows that the two
  // repeated calls with the same name logged nothing further.
  e.BeginObjectLog();
  const int32_t a = e.CreateSound("a.wav", -1000);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(e.Sounds[a]->Loaded);
  EXPECT_EQ(e.Sounds[a]->Frequency, sound::OutputRate);
  EXPECT_EQ(e.CreateSound("A.WAV", 0), a);  // found by name without regard to case
  EXPECT_EQ(e.Sounds[a]->Volume, -1000);
  EXPECT_EQ(e.CreateSound("a.wav", -300), a);
  EXPECT_EQ(e.Sounds[a]->Volume, -300);
  EXPECT_EQ(e.LoggedObjects.size(), 1u);
  EXPECT_EQ(e.CountObjects(KindSound), 1);
  // A file that does not exist gives no entry at all, unlike a file that exists but cannot be
  // used, which still gets an index.
  EXPECT_EQ(e.CreateSound("missing.wav", 0), -1);

  // Volumes are hundredths of a decibel, from -10000 for silence to 0 for full level. Values
  // outside are clamped and still accepted: 500 becomes 0 and -20000 becomes -10000.
  EXPECT_TRUE(e.Sounds[a]->SetVolume(500));
  EXPECT_EQ(e.Sounds[a]->Volume, 0);
  EXPECT_TRUE(e.Sounds[a]->SetVolume(-20000));
  EXPECT_EQ(e.Sounds[a]->Volume, -10000);
}

TEST_F(SoundTest, ASecondInitKeepsTheDeviceAndItsSounds) {
  TEngine& e = Start();
  ASSERT_NE(e.DirectSound, nullptr);
  Sound("a.wav", SineWave(50));
  const int32_t a = e.CreateSound("a.wav", 0);
  sound::IDirectSound* device = e.DirectSound;
  sound::IDirectSoundBuffer* primary = e.PrimaryBuffer;
  // The engine already set up its sound when it was constructed, so this is the second call. It
  // must succeed without replacing either pointer, since the sound created above belongs to that
  // device.
  EXPECT_EQ(e.InitSound(), S_OK);
  EXPECT_EQ(e.DirectSound, device);  // not a second device orphaning the first
  EXPECT_EQ(e.PrimaryBuffer, primary);
  EXPECT_TRUE(e.PlaySound(a, true, false, 0));
}

TEST_F(SoundTest, UnusableFilesGiveAnEntryThatPlaysNothing) {
  TEngine& e = Start();
  const std::vector<uint8_t> good = SineWave(20);
  // Returns the good image with the given bytes written over it from offset at; the length stays
  // the same. In this 44-byte header the channel count is at 22, the sample rate at 24 and the
  // bits per sample at 34.
  auto with = [&](std::size_t at, std::vector<uint8_t> bytes) {
    auto copy = good;
    std::copy(bytes.begin(), bytes.end(), copy.begin() + std::ptrdiff_t(at));
    return copy;
  };
  std::vector<uint8_t> noData = good;
  // Renames the data chunk by turning its first letter into X, so a reader walking the chunks
  // finds no samples although the bytes are all present.
  for (std::size_t i = 34; i + 4 <= noData.size(); ++i)
    if (std::equal(noData.begin() + std::ptrdiff_t(i), noData.begin() + std::ptrdiff_t(i) + 4, "data")) noData[i] = 'X';
  // Each case spoils one thing. The 30-byte file ends inside the format fields, and the 44-byte
  // one keeps a whole header whose data size still promises samples that are not there.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty.wav", {}},
      {"header.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"nodata.wav", noData},
      {"nochannels.wav", with(22, {0, 0})},
      {"threechannels.wav", with(22, {3, 0})},
      {"24bits.wav", with(34, {24, 0})},
      {"norate.wav", with(24, {0, 0, 0, 0})},
      {"emptydata.wav", std::vector<uint8_t>(good.begin(), good.begin() + 44)},
  };
  for (const auto& c : cases) {
    Sound(c.name, c.bytes);
    const int32_t i = e.CreateSound(c.name, 0);
    // The index is valid although nothing was loaded, so callers cannot take it as proof of a
    // usable sound. Playing such an entry reports success, and stopping it reports that nothing
    // was playing.
    ASSERT_GE(i, 0) << c.name;
    EXPECT_EQ(e.Sounds[i]->Buffer, nullptr) << c.name;
    EXPECT_FALSE(e.Sounds[i]->Loaded) << c.name;
    EXPECT_TRUE(e.PlaySound(i, true, false, 0)) << c.name;
    EXPECT_FALSE(e.StopSound(i)) << c.name;
  }
  EXPECT_LT(Render(Ms(20)).Peak(), 1e-6f);
}

// A data size beyond the file is cut to the bytes that are there.
TEST_F(SoundTest, DataSizeBeyondTheFileIsBoundedByTheFile) {
  TEngine& e = Start();
  auto bytes = SineWave(10);
  // Little-endian, these bytes read 0x0FFFFFFF, a claim of 268,435,455 bytes for a file holding 10
  // ms of samples.
  bytes[40] = 0xFF, bytes[41] = 0xFF, bytes[42] = 0xFF, bytes[43] = 0x0F;  // the "data" size
  Sound("long.wav", bytes);
  const int32_t i = e.CreateSound("long.wav", 0);
  ASSERT_GE(i, 0);
  ASSERT_NE(e.Sounds[i]->Buffer, nullptr);
  ASSERT_TRUE(e.PlaySound(i, false, false, 0));
  const Rendered out = Render(Ms(30));
  // The sound ends at 10 ms; the checks stop at 9 and resume at 11 to leave a millisecond of
  // tolerance on either side.
  EXPECT_GT(out.Peak(0, Ms(9)), 0.9f);
  EXPECT_LT(out.Peak(Ms(11)), 1e-6f);  // 10 ms of samples, nothing after them
}

// The peak level from 40 to 80 ms on: the output ramps a changed gain over its first blocks.
float Level() { return Render(Ms(80)).Peak(Ms(40)); }

TEST_F(SoundTest, VolumesAsHeard) {
  TEngine& e = Start();
  // The expected levels follow from 10^(volume/2000): -600 gives 0.501 and -1000 gives 0.316. Each
  // play below restarts the 200 ms sine, so the 80 ms that Level renders never run past its end.
  const int32_t s = Sine("sine.wav", 200, -600);
  ASSERT_GE(s, 0);
  // Volume 0: the stored volume.
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  EXPECT_NEAR(Level(), 0.50f, 0.01f);

  // A per-play volume over a stored -1000: the stored volume is -1000 again after the call, and
  // the sound started is heard at the per-play volume.
  e.SetSoundVolume(-1000, s);
  ASSERT_TRUE(e.PlaySound(s, true, false, -600));
  EXPECT_EQ(e.Sounds[s]->Volume, -1000);
  EXPECT_NEAR(Level(), 0.50f, 0.01f);
  // The next play without a volume is at the stored one.
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  EXPECT_NEAR(Level(), 0.316f, 0.01f);

  // Over a stored 0 the new volume stays.
  e.SetSoundVolume(0, s);
  ASSERT_TRUE(e.PlaySound(s, true, false, -600));
  EXPECT_EQ(e.Sounds[s]->Volume, -600);
  EXPECT_NEAR(Level(), 0.50f, 0.01f);
}

TEST_F(SoundTest, SetSoundVolumeWithoutAValidIndexChangesEverySound) {
  TEngine& e = Start();
  const int32_t a = Sine("a.wav", 20), b = Sine("b.wav", 20);
  // One index below the range and one above. Adding the index gives -2001 and then -1901, so the
  // second round cannot pass on values left by the first.
  for (int32_t index : {-1, 99}) {
    e.SetSoundVolume(-2000 + index, index);
    EXPECT_EQ(e.Sounds[a]->Volume, -2000 + index);
    EXPECT_EQ(e.Sounds[b]->Volume, -2000 + index);
  }
  e.SetSoundVolume(-500, b);
  EXPECT_EQ(e.Sounds[a]->Volume, -2000 + 99);
  EXPECT_EQ(e.Sounds[b]->Volume, -500);
}

TEST_F(SoundTest, RestartLoopAndStop) {
  TEngine& e = Start();
  const int32_t s = Sine("sine.wav", 100);
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  // Rendering is what moves playback forward: after these 60 ms the 100 ms sound has 40 left.
  Render(Ms(60));
  // Without restart a playing sound goes on: 40 ms are left.
  ASSERT_TRUE(e.PlaySound(s, false, false, 0));
  Rendered out = Render(Ms(80));
  EXPECT_GT(out.Peak(0, Ms(38)), 0.9f);
  EXPECT_LT(out.Peak(Ms(42)), 1e-6f);
  // It has finished: nothing to stop.
  EXPECT_FALSE(e.StopSound(s));

  // Restart starts from the beginning: 100 ms again.
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  // Had the second play not restarted the sound, it would end 40 ms into the next render; signal
  // at 90 to 98 ms proves the rewind.
  Render(Ms(60));
  ASSERT_TRUE(e.PlaySound(s, true, false, 0));
  out = Render(Ms(120));
  EXPECT_GT(out.Peak(Ms(90), Ms(98)), 0.9f);
  EXPECT_LT(out.Peak(Ms(102)), 1e-6f);

  // A looping sound plays past its end until stopped.
  ASSERT_TRUE(e.PlaySound(s, true, true, 0));
  out = Render(Ms(250));
  EXPECT_GT(out.Peak(Ms(200), Ms(250)), 0.9f);
  // IsPlaying returns the buffer's status bits rather than a plain yes or no, so the looping flag
  // can be masked out of it.
  EXPECT_TRUE(e.Sounds[s]->IsPlaying() & sound::DSBSTATUS_LOOPING);
  EXPECT_TRUE(e.StopSound(s));
  EXPECT_LT(Render(Ms(20)).Peak(), 1e-6f);
  EXPECT_FALSE(e.StopSound(s));
  EXPECT_FALSE(e.StopSound(-1));
  EXPECT_FALSE(e.StopSound(7));
  EXPECT_TRUE(e.PlaySound(7, true, false, 0));  // no sound there: nothing plays
}

TEST_F(SoundTest, DeleteObjectFreesTheSlot) {
  TEngine& e = Start();
  const int32_t a = Sine("a.wav", 20), b = Sine("b.wav", 20);
  // Deleting empties the slot without moving later entries, so b keeps its index. An index held
  // after the deletion may come to name another sound, as the reuse by c.wav shows.
  ASSERT_TRUE(e.DeleteObject(KindSound, a));
  EXPECT_EQ(e.Sounds[a], nullptr);
  EXPECT_EQ(e.CountObjects(KindSound), 1);
  EXPECT_FALSE(e.DeleteObject(KindSound, a));
  EXPECT_EQ(Sine("c.wav", 20), a);  // the free slot is taken again
  EXPECT_NE(e.Sounds[b], nullptr);
}

TEST_F(SoundTest, BrokenWaveFilesNeverCrash) {
  TEngine& e = Start();
  // Serves only as an object to call LoadWav on; its own name refers to no file written here.
  TD3DSound probe(e.DirectSound, "none.wav");
  const std::string path = (dir_ / "Sound" / "broken.wav").string();
  int loaded = 0;
  for (const auto& copy : BrokenCopies(SineWave(5), 400, 2512)) {
    WriteBytes(path, copy);
    sound::IDirectSoundBuffer* buffer = nullptr;
    if (probe.LoadWav(buffer, path)) {
      ++loaded;
      // On success LoadWav hands over a buffer that the caller has to release.
      buffer->Release();
    }
  }
  EXPECT_GT(loaded, 0);  // flips in the samples leave a playable file
}

// Without an output the engine still constructs, but its sound pointers stay null and every call
// here must cope with that.
TEST(SoundNoDevice, CreateSoundAndPlaySoundFail) {
  sound::SetOutputKind(sound::OutputKind::None);
  d3d9::UseBackend(d3d9::BackendKind::Null);
  {
    // The inner block destroys the engine before the output kind is set back to Device.
    TEngine e;
    EXPECT_EQ(e.DirectSound, nullptr);
    EXPECT_EQ(e.Performance, nullptr);
    EXPECT_EQ(e.CreateSound("move1.wav", 0), -1);
    EXPECT_FALSE(e.PlaySound(0, true, false, 0));
    EXPECT_FALSE(e.StopSound(0));
    e.SetSoundVolume(-100, -1);
    EXPECT_FALSE(e.PlayMusic("Midi/opening.mid", 0));
    EXPECT_FALSE(e.StopMusic());
    EXPECT_FALSE(e.IsMusicPlaying());
    EXPECT_FALSE(e.SetMusicVolume(0));
  }
  sound::SetOutputKind(sound::OutputKind::Device);
}

// ---- Music

TEST_F(SoundTest, MusicPlaysRepeatsAndStops) {
  TEngine& e = Start();
  ASSERT_NE(e.Performance, nullptr);
  ASSERT_NE(e.MusicLoader, nullptr);
  const std::string piece = Midi("piece.mid", MakeMidi({60, 64, 67}));  // 1.5 s
  ASSERT_TRUE(e.PlayMusic(piece, 0));
  EXPECT_TRUE(e.IsMusicPlaying());
  const double loud = Render(Ms(1000)).Rms();
  EXPECT_GT(loud, 0.01);
  // With this, 2.5 s have been rendered, a full second beyond the end of the piece.
  Render(Ms(1500));
  // Past its end: it repeats.
  EXPECT_TRUE(e.IsMusicPlaying());
  EXPECT_GT(Render(Ms(300)).Rms(), 0.005);

  // The same start at -1000: about 10^(-0.5) of the level.
  ASSERT_TRUE(e.PlayMusic(piece, -1000));
  // Measured over the same first second as the loud run, so the notes match and the ratio reflects
  // the volume alone.
  const double quiet = Render(Ms(1000)).Rms();
  EXPECT_NEAR(quiet / loud, 0.316, 0.05);

  EXPECT_TRUE(e.StopMusic());
  EXPECT_FALSE(e.IsMusicPlaying());
  EXPECT_LT(Render(Ms(100)).Peak(), 1e-6f);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SoundTest, PlayMusicWhileMusicPlays) {
  TEngine& e = Start();
  ASSERT_TRUE(e.PlayMusic(Midi("first.mid", MakeMidi({40, 40, 40, 40})), 0));
  Render(Ms(200));
  ASSERT_TRUE(e.IsMusicPlaying());
  // Started without StopMusic, while the first piece is still sounding.
  ASSERT_TRUE(e.PlayMusic(Midi("second.mid", MakeMidi({72, 76})), -600));
  EXPECT_TRUE(e.IsMusicPlaying());
  EXPECT_GT(Render(Ms(500)).Rms(), 0.001);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(SoundTest, MusicThatCannotBeLoadedShowsTheLoadersError) {
  TEngine& e = Start();
  EXPECT_FALSE(e.PlayMusic((dir_ / "Midi" / "missing.mid").string(), 0));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "DMUS_E_LOADER_FAILEDOPEN");
  // This file exists and opens but holds plain text, so the error is about the format. Each failed
  // start adds exactly one message.
  EXPECT_FALSE(e.PlayMusic(Midi("text.mid", {'n', 'o', 't', ' ', 'm', 'i', 'd', 'i'}), 0));
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], "DMUS_E_LOADER_FORMATNOTSUPPORTED");
}

TEST_F(SoundTest, BrokenMidiFilesNeverCrash) {
  TEngine& e = Start();
  const auto good = MakeMidi({60, 62, 64});
  int played = 0, refused = 0;
  for (const auto& copy : BrokenCopies(good, 150, 2513)) {
    sound::MidiInfo info;
    std::string error;
    // CheckMidi serves as the yardstick: PlayMusic has to accept exactly the copies it calls well
    // formed. All copies share one file name, so a result remembered from an earlier copy would
    // show up as a mismatch.
    const bool wellFormed = sound::CheckMidi(copy, info, error);
    const bool ok = e.PlayMusic(Midi("broken.mid", copy), 0);
    EXPECT_EQ(ok, wellFormed) << error;
    if (ok) {
      ++played;
      // A short render makes the output work through an accepted copy instead of only loading it.
      Render(64);
    } else {
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
  // One message for each refused copy and none for an accepted one.
  EXPECT_EQ(messages_.size(), std::size_t(refused));
  e.StopMusic();
}

// ---- The generated data files

TEST_F(SoundTest, GeneratedFilesLoadAndPlay) {
  // The generated files are looked for in the working directory, so the test has to be run from
  // the folder that holds Sound and Midi.
  const std::filesystem::path bin = std::filesystem::current_path();
  ASSERT_TRUE(std::filesystem::exists(bin / "Sound" / "move1.wav")) << "assetgen has not run";
  for (const auto& entry : std::filesystem::directory_iterator(bin / "Sound"))
    std::filesystem::copy_file(entry.path(), dir_ / "Sound" / entry.path().filename());
  TEngine& e = Start();
  for (const char* name : {"move1.wav", "move2.wav", "move3.wav", "check.wav", "capture.wav", "button.wav",
                           "umwandl.wav", "space.wav"}) {
    const int32_t i = e.CreateSound(name, 0);
    ASSERT_GE(i, 0) << name;
    ASSERT_TRUE(e.Sounds[i]->Loaded) << name;
    ASSERT_TRUE(e.PlaySound(i, true, false, 0));
    EXPECT_GT(Render(Ms(100)).Peak(), 0.01f) << name;
    // Stopped so that its remainder cannot make the next sound, or the music, seem audible.
    e.StopSound(i);
  }
  for (const char* name : {"opening.mid", "endgame.mid"}) {
    ASSERT_TRUE(e.PlayMusic((bin / "Midi" / name).string(), 0)) << name;
    EXPECT_GT(Render(Ms(1500)).Rms(), 0.001) << name;
  }
}

}  // namespace
}  // namespace korvane::engine
