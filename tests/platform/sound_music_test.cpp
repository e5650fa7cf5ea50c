// DirectMusic stand-in: MIDI files checked, loaded and played through FluidSynth on the loopback
// output, in step with the rendering.
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sound/dmusic.h"
#include "platform/sound/dsound.h"
#include "platform/sound/midi_file.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::sound::test {
namespace {

namespace fs = std::filesystem;

// Plays small generated MIDI files through the DirectMusic interfaces and judges the result by
// return codes and by the loudness of the rendered samples. The fixture creates a performance and
// a loader through COM, and writes its files into a temporary folder of its own. A test calls Init
// first, then Play, which loads a file and starts it, and then Render, which moves the music on.
// The feeder-thread test instead lets real time pass on a device. Loaded segments are kept in a
// list and released in TearDown.
class MusicTest : public LoopbackTest {
 protected:
  void SetUp() override {
    LoopbackTest::SetUp();
    // Process id and test name keep test processes running side by side out of each other's files.
    dir_ = fs::temp_directory_path() /
           ("korvane-music-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                               IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf_)),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC,
                               IID_IDirectMusicLoader8, reinterpret_cast<void**>(&loader_)),
              S_OK);
  }
  // Segments are released first, then the performance is closed before its own release, and COM is
  // shut down after the last interface is gone. The sound font path is set through a free function
  // and would outlast the fixture, so it is reset here too.
  void TearDown() override {
    for (auto* s : segments_) s->Release();
    if (perf_) {
      perf_->CloseDown();
      perf_->Release();
    }
    if (loader_) loader_->Release();
    CoUninitialize();
    SetSoundFontPath("");
    fs::remove_all(dir_);
    LoopbackTest::TearDown();
  }

  // Left out of SetUp because one test needs initialisation to fail first.
  HRESULT Init() {
    return perf_->InitAudio(nullptr, nullptr, nullptr, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64,
                            DMUS_AUDIOF_ALL, nullptr);
  }

  std::wstring Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::path path = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is handed to the loader.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.wstring();
  }

  HRESULT Load(const std::wstring& file, IDirectMusicSegment8** segment) {
    HRESULT hr = loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8,
                                             file.c_str(), reinterpret_cast<void**>(segment));
    if (hr == S_OK) segments_.push_back(*segment);
    return hr;
  }

  // What the engine does to play a piece: mark, repeat, download, play, set the volume.
  IDirectMusicSegment8* Play(const std::vector<std::uint8_t>& midi, DWORD repeats, LONG volume = 0) {
    IDirectMusicSegment8* segment = nullptr;
    // The number of segments loaded so far makes the name, so a later piece does not overwrite an
    // earlier one's file.
    EXPECT_EQ(Load(Write("piece" + std::to_string(segments_.size()) + ".mid", midi), &segment), S_OK);
    if (!segment) return nullptr;
    EXPECT_EQ(segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr), S_OK);
    EXPECT_EQ(segment->SetRepeats(repeats), S_OK);
    EXPECT_EQ(segment->Download(perf_), S_OK);
    EXPECT_EQ(perf_->PlaySegmentEx(segment, nullptr, nullptr, DMUS_SEGF_AFTERPREPARETIME, 0,
                                   nullptr, nullptr, nullptr),
              S_OK);
    // The volume belongs to the performance, not the segment, so it is set with each piece;
    // otherwise the previous piece's level would carry over.
    EXPECT_EQ(perf_->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
    return segment;
  }

  fs::path dir_;
  IDirectMusicPerformance8* perf_ = nullptr;
  IDirectMusicLoader8* loader_ = nullptr;
  std::vector<IDirectMusicSegment8*> segments_;
};

const std::vector<std::uint8_t> TwoNotes = MakeMidi({60, 67});  // one second

// The order matters: both failed attempts must leave the performance uninitialised, or the third
// could not return S_OK.
TEST_F(MusicTest, InitAudioNeedsADeviceAndTheSoundFont) {
  SetSoundFontPath((dir_ / "missing.sf2").string());
  EXPECT_EQ(Init(), E_FAIL);
  SetSoundFontPath("");
  SetOutputKind(OutputKind::None);
  EXPECT_EQ(Init(), DSERR_NODRIVER);
  SetOutputKind(OutputKind::Loopback);
  EXPECT_EQ(Init(), S_OK);
  EXPECT_EQ(Init(), DMUS_E_ALREADY_INITED);
}

TEST_F(MusicTest, LoaderRefusesMissingAndBrokenFiles) {
  std::vector<std::uint8_t> brokenTrack = TwoNotes;
  // The last four bytes are the end-of-track event, so this one is the velocity of the final
  // note-off, where a data byte must stay below 0x80.
  brokenTrack[brokenTrack.size() - 5] = 0xF4;  // an undefined system message inside the track
  std::vector<std::uint8_t> shortTrack = TwoNotes;
  // The chunk header still declares the full length, so the track claims six bytes more than the
  // file holds.
  shortTrack.resize(shortTrack.size() - 6);  // the last track chunk runs past the end
  struct Case {
    const char* what;
    std::wstring file;
    HRESULT expected;
  };
  const Case cases[] = {
      {"missing", (dir_ / "none.mid").wstring(), DMUS_E_LOADER_FAILEDOPEN},
      {"a folder", dir_.wstring(), DMUS_E_LOADER_FAILEDOPEN},
      {"text", Write("text.mid", {'h', 'e', 'l', 'l', 'o'}), DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"broken track", Write("broken.mid", brokenTrack), DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"short track", Write("short.mid", shortTrack), DMUS_E_LOADER_FORMATNOTSUPPORTED},
      {"good", Write("good.mid", TwoNotes), S_OK},
  };
  for (const Case& c : cases) {
    IDirectMusicSegment8* segment = nullptr;
    EXPECT_EQ(Load(c.file, &segment), c.expected) << c.what;
    EXPECT_EQ(segment != nullptr, c.expected == S_OK) << c.what;
  }
  void* object = nullptr;
  // The file is a good one, so the refusal can only come from the class asked for.
  EXPECT_EQ(loader_->LoadObjectFromFile(CLSID_DirectMusicPerformance, IID_IDirectMusicSegment8,
                                        Write("x.mid", TwoNotes).c_str(), &object),
            REGDB_E_CLASSNOTREG);
}

TEST_F(MusicTest, PlaysLoopingPastItsEndAndStopGivesSilence) {
  ASSERT_EQ(Init(), S_OK);
  IDirectMusicSegment8* segment = Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE);
  ASSERT_TRUE(segment);
  Rendered first = Render(Ms(1000));
  EXPECT_GT(first.Rms(Ms(100), Ms(900)), 0.01);
  Rendered later = Render(Ms(1500));  // 1.0 to 2.5 s: the piece began again at 1 s and 2 s
  // This window is 2.05 to 2.45 s after the start, inside the third pass of a one-second piece.
  EXPECT_GT(later.Rms(Ms(1050), Ms(1450)), 0.01);
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_OK);
  // A null segment asks whether anything is playing at all.
  EXPECT_EQ(perf_->IsPlaying(nullptr, nullptr), S_OK);

  EXPECT_EQ(perf_->Stop(nullptr, nullptr, 0, 0), S_OK);
  // Exactly zero from the first frame: Stop also cuts the notes' release, unlike a piece that ends
  // by itself.
  EXPECT_EQ(Render(Ms(100)).Peak(), 0.0f);
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_FALSE);
}

TEST_F(MusicTest, WithoutRepeatsThePieceEnds) {
  ASSERT_EQ(Init(), S_OK);
  IDirectMusicSegment8* segment = Play(TwoNotes, 0);
  Rendered out = Render(Ms(2000));
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_OK);  // the last notes still ring out
  // The piece lasts one second, so a repeat would make the later window about as loud as the
  // earlier one.
  EXPECT_LT(out.Rms(Ms(1200), Ms(2000)), 0.1 * out.Rms(Ms(100), Ms(900)));  // not begun again
  Render(Ms(4000));
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_FALSE);
}

TEST_F(MusicTest, MasterVolumeScalesTheSamples) {
  ASSERT_EQ(Init(), S_OK);
  Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE, 0);
  Rendered loud = Render(Ms(800));
  Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE, -1000);
  Rendered soft = Render(Ms(800));
  // -1000 is -10 dB, a factor of 10^(-10/20) or about 0.316. Both windows cover the same part of
  // the same piece, so the volume alone sets the ratio.
  EXPECT_NEAR(soft.Rms(Ms(50)) / loud.Rms(Ms(50)), std::pow(10.0, -0.5), 0.01);

  LONG volume = 1;
  EXPECT_EQ(perf_->GetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
  EXPECT_EQ(volume, -1000);
  EXPECT_EQ(perf_->SetGlobalParam(GUID_PerfMasterVolume, &volume, 2), E_INVALIDARG);
  volume = -20000;  // clamped to silence
  EXPECT_EQ(perf_->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
  EXPECT_EQ(Render(Ms(100)).Peak(Ms(30)), 0.0f);
}

TEST_F(MusicTest, AFreshPerformanceGivesTheSameSamples) {
  ASSERT_EQ(Init(), S_OK);
  Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE);
  Rendered first = Render(Ms(700));
  perf_->CloseDown();
  perf_->Release();
  // Stored in perf_ again so that Init, Play and TearDown work on the new performance.
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC,
                             IID_IDirectMusicPerformance8, reinterpret_cast<void**>(&perf_)),
            S_OK);
  ASSERT_EQ(Init(), S_OK);
  Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE);
  Rendered second = Render(Ms(700));
  // Compared bit for bit: no synthesizer state may carry over from the closed performance.
  EXPECT_EQ(first.samples, second.samples);
}

TEST_F(MusicTest, ANewPieceReplacesThePlayingOne) {
  ASSERT_EQ(Init(), S_OK);
  IDirectMusicSegment8* first = Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE);
  Render(Ms(200));
  IDirectMusicSegment8* second = Play(MakeMidi({48, 52, 55}), DMUS_SEG_REPEAT_INFINITE);
  // Checked before any rendering, so the replacement has to take effect within the call that plays
  // the second piece.
  EXPECT_EQ(perf_->IsPlaying(first, nullptr), S_FALSE);
  EXPECT_EQ(perf_->IsPlaying(second, nullptr), S_OK);
  EXPECT_GT(Render(Ms(400)).Rms(Ms(100)), 0.01);
}

// On a real (here: OpenAL's null) device the music is fed by its own thread.
TEST_F(MusicTest, FeederThreadPlaysOnTheDevice) {
  // SetUp chose the loopback output, so the kind must change before Init starts the music on it.
  SetOutputKind(OutputKind::Device);
  if (!OpenOutput()) GTEST_SKIP() << "no sound device (test.sh sets ALSOFT_DRIVERS=null)";
  ASSERT_EQ(Init(), S_OK);
  IDirectMusicSegment8* segment = Play(TwoNotes, DMUS_SEG_REPEAT_INFINITE);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_OK);
  EXPECT_EQ(perf_->Stop(nullptr, nullptr, 0, 0), S_OK);
  EXPECT_EQ(perf_->IsPlaying(segment, nullptr), S_FALSE);
  // TearDown closes the performance again, so a second CloseDown has to be harmless.
  EXPECT_EQ(perf_->CloseDown(), S_OK);
}

TEST(MidiCheck, ReadsTracksDivisionAndLength) {
  MidiInfo info;
  std::string error;
  // 480 ticks do not fit one 7-bit group, so the note lengths are stored as two bytes, 0x83 0x60.
  // Three quarters at half a second each give 1.5 s.
  ASSERT_TRUE(CheckMidi(MakeMidi({60, 62, 64}, 480), info, error)) << error;
  EXPECT_EQ(info.format, 1);
  EXPECT_EQ(info.tracks, 2);
  EXPECT_EQ(info.ticksPerQuarter, 480);
  EXPECT_NEAR(info.seconds, 1.5, 1e-9);
}

// Truncated and byte-flipped copies: the check never reads past the file, and whatever it lets
// through plays without harm.
TEST_F(MusicTest, BrokenCopiesAreRefusedOrPlayable) {
  ASSERT_EQ(Init(), S_OK);
  const auto good = MakeMidi({60, 64, 67, 72});
  int accepted = 0, played = 0;
  // The good file is 80 bytes long, so this gives 64 prefixes of 0 to 63 bytes and then 400
  // altered copies.
  for (auto& copy : BrokenCopies(good, 400, 25)) {
    // Drops spare capacity so that a memory checker can notice a read just past the last byte.
    copy.shrink_to_fit();
    MidiInfo info;
    std::string error;
    if (!CheckMidi(copy, info, error)) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ++accepted;
    if (played < 20) {
      ++played;
      // Play expects the load to succeed, so the loader has to accept what CheckMidi accepted.
      // Twenty short renders keep the run quick.
      Play(copy, DMUS_SEG_REPEAT_INFINITE);
      Render(Ms(50));
    }
  }
  // Without an accepted copy the playing half of this test would never have run.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace korvane::sound::test
