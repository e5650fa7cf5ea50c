// Wave data: the header check, loading and saving in the raw, compressed and stored-form
// layouts, copying, and playing through the simple sound call on the null output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/vcl/filer.h"
#include "widgets/wave.h"
#include "tests/widgets/picture_fixtures.h"

using namespace korvane;
using namespace korvane::widgets;

namespace {

// Appends v low byte first, the order RIFF files use: 400, which is 0x190, goes out as the bytes
// 90 01 00 00.
void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}

// A PCM wave file image of a short square wave.
std::string MakeWave(int bits, int channels, int rate, bool withData = true,
                     bool listFirst = false) {
  // The body starts at the form type because the RIFF size counts from there; the "RIFF" tag and
  // the size field itself are put in front at the end.
  std::string body = "WAVE";
  // The extra chunk is well formed, with 4 bytes of content, but it pushes "fmt " away from its
  // place right after "WAVE". The header check refuses such a file, as the broken-data test
  // expects.
  if (listFirst) {
    body += "LIST";
    Put32(body, 4);
    body += "INFO";
  }
  body += "fmt ";
  Put32(body, 16);
  Put16(body, 1);
  Put16(body, std::uint16_t(channels));
  Put32(body, std::uint32_t(rate));
  // Bytes in one frame over all channels: 16 bits in stereo give 2 * 16 / 8 = 4, so the 400 frames
  // below take 1600 bytes.
  const int align = channels * bits / 8;
  Put32(body, std::uint32_t(rate * align));
  Put16(body, std::uint16_t(align));
  Put16(body, std::uint16_t(bits));
  if (withData) {
    const int frames = 400;
    body += "data";
    Put32(body, std::uint32_t(frames * align));
    // Bytes switch between 0xA0 and 0x60 every 20 bytes, so one full wave is 40 bytes; in 8-bit
    // mono at 8000 Hz that is a 200 Hz tone.
    for (int i = 0; i < frames * align; ++i) body += char((i / 20) % 2 ? 0x60 : 0xA0);
  }
  std::string file = "RIFF";
  Put32(file, std::uint32_t(body.size()));
  return file + body;
}

// Writing leaves the position at the end, so it is set back to 0 for the load that follows. Empty
// input writes nothing and leaves an empty stream.
void FillStream(vcl::TMemoryStream& s, const std::string& bytes) {
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
  s.SetPosition(0);
}

// Goes through SaveToStream, so comparing the result with an image checks both what the wave holds
// and how it is saved.
std::string WaveBytes(TSknWave& w) {
  vcl::TMemoryStream s;
  w.SaveToStream(s);
  return StreamBytes(s);
}

TEST(Wave, HeaderInfoOfMonoAndStereo) {
  struct Case { int bits, channels, rate; vcl::Word align; };
  for (Case c : {Case{8, 1, 11025, 1}, Case{16, 2, 44100, 4}}) {
    const std::string image = MakeWave(c.bits, c.channels, c.rate);
    vcl::TMemoryStream s;
    FillStream(s, image);
    TSknWaveInfo info;
    ASSERT_TRUE(SknCheckWaveHeader(&s, info)) << c.bits;
    EXPECT_EQ(info.Channels, c.channels);
    EXPECT_EQ(info.SampleRate, c.rate);
    EXPECT_TRUE(info.PCM);
    EXPECT_EQ(info.BlockAlign, c.align);
    // The size field leaves out the 8 bytes before the body. For the 8-bit mono case the body is 4
    // + 24 + 8 + 400 = 436 bytes and the image 444.
    EXPECT_EQ(info.RiffSize, std::int32_t(image.size() - 8));
    // The check reads from the stream but puts the position back, so a caller can load from the
    // same stream afterwards.
    EXPECT_EQ(s.Position(), 0);
  }
  TSknWaveInfo info;
  EXPECT_FALSE(SknCheckWaveHeader(nullptr, info));
}

TEST(Wave, BrokenDataIsRefusedAndTheWaveKeepsItsData) {
  const std::string good = MakeWave(8, 1, 8000);
  TSknWave wave;
  {
    vcl::TMemoryStream s;
    FillStream(s, good);
    wave.LoadFromStream(s);
  }
  std::string notRiff = good;
  notRiff[0] = 'X';
  std::string notWave = good;
  notWave[8] = 'X';
  struct Case { const char* what; std::string bytes; int kind; };  // 0 invalid, 1 cut header
  // In a good image the format content begins at byte 20. A cut at 30 therefore leaves 10 of its
  // 16 bytes, and a cut at 6 ends inside the RIFF size field. Cut headers raise a different
  // exception from complete but wrong ones.
  const Case cases[] = {
      {"LIST before fmt", MakeWave(8, 1, 8000, true, true), 0},
      {"not RIFF", notRiff, 0},
      {"not WAVE", notWave, 0},
      {"header cut in the format", good.substr(0, 30), 1},
      {"header cut after RIFF", good.substr(0, 6), 1},
  };
  // The wave is loaded once, before the loop, so each refusal is tried against the same held data
  // and must leave it byte for byte as it was.
  for (const Case& c : cases) {
    vcl::TMemoryStream s;
    FillStream(s, c.bytes);
    if (c.kind == 0)
      EXPECT_THROW(wave.LoadFromStream(s), EInvalidWave) << c.what;
    else
      EXPECT_THROW(wave.LoadFromStream(s), EErrorCheckingWave) << c.what;
    EXPECT_EQ(WaveBytes(wave), good) << c.what;
  }
  // A stored size beyond the stream is a read error, found before anything is allocated.
  std::string lying;
  // The size in front claims 2147483632 bytes while only the 444 bytes of the good image follow.
  Put32(lying, 0x7FFFFFF0u);
  lying += good;
  vcl::TMemoryStream s;
    FillStream(s, lying);
  EXPECT_THROW(wave.ReadData(s), vcl::EReadError);
  EXPECT_EQ(WaveBytes(wave), good);
}

TEST(Wave, EmptyWavesLoadSaveAndStoreAsSizeZero) {
  // Loaded with real data first, so that the empty state below comes from loading an empty stream
  // and not from construction.
  TSknWave wave;
  {
    vcl::TMemoryStream s;
    FillStream(s, MakeWave(8, 1, 8000));
    wave.LoadFromStream(s);
  }
  vcl::TMemoryStream empty;
  wave.LoadFromStream(empty);
  EXPECT_TRUE(wave.IsEmpty());
  EXPECT_EQ(wave.Data(), nullptr);
  // Saving writes nothing; the raw form a zero size; afterwards an empty stream is held.
  vcl::TMemoryStream saved, raw;
  wave.SaveToStream(saved);
  EXPECT_EQ(saved.Size(), 0);
  wave.SaveRaw(raw);
  EXPECT_EQ(StreamBytes(raw), std::string(4, '\0'));
  // SaveRaw has given the wave a stream of its own. Data() is no longer null although IsEmpty()
  // stays true, so the two must not be taken for the same test.
  ASSERT_NE(wave.Data(), nullptr);
  EXPECT_TRUE(wave.IsEmpty());
  // The raw zero size inside a longer stream reads back as an empty wave, leaving what follows.
  TSknWave back;
  {
    vcl::TMemoryStream s;
    FillStream(s, MakeWave(8, 1, 8000));
    back.LoadFromStream(s);
  }
  vcl::TMemoryStream s;
    FillStream(s, StreamBytes(raw) + "tail");
  back.ReadRaw(s);
  EXPECT_TRUE(back.IsEmpty());
  // Just the 4 bytes of the size are consumed, and "tail" is left for the next reader.
  EXPECT_EQ(s.Position(), 4);
}

class TWaveHolder : public vcl::TComponent {
 public:
  using TComponent::TComponent;
  TSknWave Wave;
};

void RegisterHolder() {
  // The static local runs the registration on the first call and not again, however many tests ask
  // for it.
  static const bool done = [] {
    vcl::TPropInfo p;
    p.Name = "Wave";
    p.Kind = vcl::pkObject;
    // Hands out the address of the member itself, so the form reader fills the holder's own wave
    // in place. The holder keeps ownership.
    p.GetObject = [](vcl::TObject* o) -> vcl::TObject* { return &static_cast<TWaveHolder*>(o)->Wave; };
    vcl::RegisterComponentClass<TWaveHolder>("TWaveHolder", "TComponent", {p});
    return true;
  }();
  (void)done;
}

std::string StoreForm(TWaveHolder& holder) {
  vcl::TMemoryStream s;
  vcl::TWriter(s).WriteRootComponent(&holder);
  return StreamBytes(s);
}

TEST(Wave, StoredFormsCarryTheDataPropertyEvenWhenEmpty) {
  RegisterHolder();
  struct Case { const char* what; std::string image; };
  for (const Case& c : {Case{"wave", MakeWave(16, 2, 22050)}, Case{"empty", ""}}) {
    TWaveHolder holder(nullptr);
    if (c.image.empty()) {
      vcl::TMemoryStream sink;
      holder.Wave.SaveRaw(sink);  // holds an empty stream from now on
    } else {
      vcl::TMemoryStream s;
    FillStream(s, c.image);
      holder.Wave.LoadFromStream(s);
    }
    const std::string form = StoreForm(holder);
    EXPECT_NE(form.find("Data"), std::string::npos) << c.what;
    // The target starts with a different wave. In the empty case the stored form must clear it, so
    // a reader that skipped the empty property would be noticed.
    TWaveHolder back(nullptr);
    {
      vcl::TMemoryStream s;
    FillStream(s, MakeWave(8, 1, 8000));
      back.Wave.LoadFromStream(s);
    }
    vcl::TMemoryStream in;
    FillStream(in, form);
    ASSERT_NO_THROW(vcl::TReader(in).ReadRootComponent(&back)) << c.what;
    EXPECT_EQ(WaveBytes(back.Wave), c.image) << c.what;
  }
  // A wave that never held a stream stores no "Data".
  TWaveHolder none(nullptr);
  // The property is stored when a stream is held, even an empty one, and left out when there is
  // none.
  EXPECT_EQ(StoreForm(none).find("Data"), std::string::npos);
}

TEST(Wave, AssignCompressedAndFileCopiesAreExact) {
  const std::string image = MakeWave(16, 1, 16000);
  TSknWave source, copy;
  {
    vcl::TMemoryStream s;
    FillStream(s, image);
    source.LoadFromStream(s);
  }
  copy.Assign(&source);
  EXPECT_EQ(WaveBytes(copy), image);
  // Copying reads the source's stream, yet both streams must end at position 0 so that either can
  // be read from its start again.
  EXPECT_EQ(source.Data()->Position(), 0);
  EXPECT_EQ(copy.Data()->Position(), 0);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.IsEmpty());

  vcl::TMemoryStream packed;
  source.SaveCompressed(packed);
  // Saving leaves the position behind the packed bytes, and loading starts at the current
  // position.
  packed.SetPosition(0);
  copy.LoadCompressed(packed);
  EXPECT_EQ(WaveBytes(copy), image);

  const std::string path = ::testing::TempDir() + "wave_test.wav";
  source.SaveToFile(path);
  auto loaded = TSknWave::CreateFromFile(path);
  EXPECT_EQ(WaveBytes(*loaded), image);
  // Removing the file cleans up and also provides the missing path for the open error below.
  std::remove(path.c_str());
  EXPECT_THROW(TSknWave::CreateFromFile(path), vcl::EFOpenError);
}

TEST(Wave, PlayStartsRefusesOrReportsNothingToPlay) {
  TSknWave wave;
  // Having nothing to play is reported by false, not by an exception. This is checked before the
  // device test so that it also runs where there is no sound output.
  EXPECT_FALSE(wave.Play());
  if (!SknWaveDeviceAvailable()) GTEST_SKIP() << "no sound output";
  {
    vcl::TMemoryStream s;
    FillStream(s, MakeWave(16, 2, 22050));
    wave.LoadFromStream(s);
  }
  EXPECT_TRUE(wave.Play());
  wave.Stop();
  // Passes the header check, but the player finds no samples: the refusal is an error.
  TSknWave noData;
  vcl::TMemoryStream s;
    // Without the data chunk the image is 36 bytes: 12 up to "WAVE" and 24 for the format.
    FillStream(s, MakeWave(16, 2, 22050, false));
  noData.LoadFromStream(s);
  EXPECT_THROW(noData.Play(), vcl::EOSError);
}

}  // namespace
