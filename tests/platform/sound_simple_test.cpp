// The simple sound call and the WAV reader under it.
#include <cstring>
#include <string>

#include "platform/sound/mmsystem.h"
#include "tests/platform/sound_fixture.h"

namespace korvane::sound::test {
namespace {

// Plays short WAV images held in memory and checks what reaches the output, then feeds the reader
// beneath the call good and damaged images. Most tests use the loopback fixture: they build an
// image, hand it to the play call, and render a stretch of output to measure its peak. The render
// calls advance the sound, so their order within a test matters. The damaged images are made by
// overwriting header bytes of a good one, and the play call must accept exactly what the reader
// accepts.
constexpr UINT PlayFlags = SND_ASYNC | SND_NODEFAULT | SND_MEMORY;

using SimpleSoundTest = LoopbackTest;

// Writes the low byte first, as WAV headers need: 0x7FFFFFF0 is stored as F0 FF FF 7F. The index
// is not checked, so at + 4 must lie within the image.
void Store32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) image[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
void Store16(std::vector<std::uint8_t>& image, std::size_t at, unsigned v) {
  image[at] = std::uint8_t(v);
  image[at + 1] = std::uint8_t(v >> 8);
}

TEST(SimpleSound, NoDeviceMeansNoOutputAndRefusedCalls) {
  SetOutputKind(OutputKind::None);
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  auto image = MakeWaveImage(1, OutputRate, 16, Sine16(100));
  // The image is a good one, so only the lack of a device can cause this refusal.
  EXPECT_FALSE(sndPlaySound(image.data(), image.size(), PlayFlags));
  EXPECT_TRUE(sndPlaySound(nullptr, 0, SND_MEMORY));  // stopping never fails
  // The output kind outlives the test, so it is set back for those that follow.
  SetOutputKind(OutputKind::Device);
}

TEST_F(SimpleSoundTest, PlaysCopiedSamplesOnceOnBothChannels) {
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  auto image = MakeWaveImage(1, OutputRate, 16, Sine16(Ms(100)));
  ASSERT_TRUE(sndPlaySound(image.data(), image.size(), PlayFlags));
  // Wiped before the first render: a player that kept only the pointer would give silence below.
  std::fill(image.begin(), image.end(), 0);  // the call copied the samples
  Rendered out = Render(Ms(200));
  EXPECT_NEAR(out.Peak(Ms(10), Ms(90)), 1.0f, 0.01f);
  for (std::size_t f = Ms(10); f < Ms(90); f += 97) EXPECT_FLOAT_EQ(out.Left(f), out.Right(f));
  EXPECT_EQ(out.Peak(Ms(110)), 0.0f);  // played once, never looped
}

TEST_F(SimpleSoundTest, CallWithoutImageStopsAndNewCallReplaces) {
  // 500 ms outlasts both 50 ms renders, so the later silence comes from the stop call and not from
  // the end of the sound.
  auto image = MakeWaveImage(1, OutputRate, 16, Sine16(Ms(500)));
  ASSERT_TRUE(sndPlaySound(image.data(), image.size(), PlayFlags));
  EXPECT_GT(Render(Ms(50)).Peak(), 0.9f);
  EXPECT_TRUE(sndPlaySound(nullptr, 0, 0));
  EXPECT_EQ(Render(Ms(50)).Peak(), 0.0f);

  // An 8-bit stereo image at half level replaces a playing one.
  ASSERT_TRUE(sndPlaySound(image.data(), image.size(), PlayFlags));
  // 8-bit WAV samples are unsigned around 0x80: 0x40 is -64 of 128 and 0xC0 is +64, which gives
  // the half level.
  std::vector<std::uint8_t> quiet;
  for (int i = 0; i < 2000; ++i) {
    quiet.push_back(i % 2 ? 0xC0 : 0x40);  // +-0.5 square wave, both channels
    quiet.push_back(i % 2 ? 0xC0 : 0x40);
  }
  auto second = MakeWaveImage(2, OutputRate, 8, quiet);
  ASSERT_TRUE(sndPlaySound(second.data(), second.size(), PlayFlags));
  // A first sound still playing, alone or mixed in, would lift the peak towards 1.0 or above.
  EXPECT_NEAR(Render(Ms(30)).Peak(Ms(5), Ms(30)), 0.5f, 0.01f);
}

// Images the call must refuse, each one a small change of a good image.
TEST_F(SimpleSoundTest, RefusesBrokenImagesAndUnsupportedFlags) {
  const auto good = MakeWaveImage(1, 22050, 16, Sine16(200));
  struct Case {
    const char* what;
    void (*change)(std::vector<std::uint8_t>&);
    // Image cases keep these accepted flags, so the image alone is at fault; the last three cases
    // leave the image good and change only the flags.
    UINT flags = PlayFlags;
  };
  // The offsets fit the plain 44-byte header: format chunk at 12, its fields from 20, data chunk
  // at 36. Mono 16-bit needs a block align of 2, so 4 is refused.
  const Case cases[] = {
      {"truncated header", [](auto& w) { w.resize(30); }},
      {"not RIFF", [](auto& w) { std::memcpy(w.data(), "RIFX", 4); }},
      {"RIFF size beyond the image", [](auto& w) { Store32(w, 4, std::uint32_t(w.size())); }},
      {"data size beyond the image", [](auto& w) { Store32(w, 40, 0x7FFFFFF0); }},
      {"data chunk cut short", [](auto& w) { w.resize(w.size() - 10); }},
      {"no data chunk", [](auto& w) { std::memcpy(w.data() + 36, "junk", 4); }},
      {"no format chunk", [](auto& w) { std::memcpy(w.data() + 12, "junk", 4); }},
      {"format chunk too short", [](auto& w) { Store32(w, 16, 8); }},
      {"zero channels", [](auto& w) { Store16(w, 22, 0); }},
      {"three channels", [](auto& w) { Store16(w, 22, 3); }},
      {"rate of zero", [](auto& w) { Store32(w, 24, 0); }},
      {"24 bits", [](auto& w) { Store16(w, 34, 24); }},
      {"not PCM", [](auto& w) { Store16(w, 20, 3); }},
      {"block align wrong", [](auto& w) { Store16(w, 32, 4); }},
      {"looping", [](auto&) {}, PlayFlags | SND_LOOP},
      {"not a memory image", [](auto&) {}, SND_ASYNC},
      {"synchronous", [](auto&) {}, SND_MEMORY},
  };
  for (const Case& c : cases) {
    auto image = good;
    c.change(image);
    image.shrink_to_fit();  // so that a read past the end is caught by the address sanitizer
    EXPECT_FALSE(sndPlaySound(image.data(), image.size(), c.flags)) << c.what;
  }
  EXPECT_EQ(Render(Ms(20)).Peak(), 0.0f);
}

TEST(WaveReader, FindsChunksInAnyOrderAndSkipsPadding) {
  // fmt, an odd-sized LIST chunk with its pad byte, then data.
  auto image = MakeWaveImage(2, 8000, 8, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7});
  // The chunk size says 3 and leaves out the pad byte, so the reader must step 8 + 3 + 1 = 12
  // bytes to reach the data chunk.
  std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  image.insert(image.begin() + 36, list.begin(), list.end());
  // The RIFF size counts all bytes after its own first 8 and must grow by the 12 inserted ones.
  Store32(image, 4, std::uint32_t(image.size() - 8));
  WaveData wave;
  std::string error;
  ASSERT_TRUE(ReadWave(image, wave, error)) << error;
  EXPECT_EQ(wave.channels, 2);
  EXPECT_EQ(wave.samplesPerSecond, 8000);
  EXPECT_EQ(wave.bitsPerSample, 8);
  // Seven bytes of 8-bit stereo hold three frames of two bytes; the seventh byte is dropped.
  EXPECT_EQ(wave.samples.size(), 6u);  // whole frames only
  EXPECT_EQ(wave.Frames(), 3u);
  // Each mono sample becomes (value - 128) * 256, written twice: 0xFF gives 127 * 256 = 32512,
  // 0x00 gives -32768.
  EXPECT_EQ(ToStereo16(1, 8, std::vector<std::uint8_t>{0x80, 0xFF, 0x00}),
            (std::vector<std::int16_t>{0, 0, 127 * 256, 127 * 256, -32768, -32768}));
}

TEST_F(SimpleSoundTest, BrokenCopiesNeverCrashOrReadPastTheImage) {
  const auto good = MakeWaveImage(2, 11025, 16, Sine16(64, 2));
  int accepted = 0;
  for (auto& copy : BrokenCopies(good, 400, 25)) {
    copy.shrink_to_fit();
    WaveData wave;
    std::string error;
    bool ok = ReadWave(copy, wave, error);
    if (!ok) {
      EXPECT_FALSE(error.empty());
    } else {
      ++accepted;
      EXPECT_LE(wave.samples.data() + wave.samples.size(), copy.data() + copy.size());
    }
    // An empty vector may have a null data pointer, which the call takes as a request to stop and
    // answers with success, while the reader refuses it.
    if (!copy.empty()) {
      EXPECT_EQ(bool(sndPlaySound(copy.data(), copy.size(), PlayFlags)), ok);
    }
  }
  EXPECT_GT(accepted, 0);  // some flips land in the samples and leave a good file
}

}  // namespace
}  // namespace korvane::sound::test
