// Pictures from files and streams (BMP in several depths, JPEG, broken input), program
// resources, and the number and time formats.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "platform/settings/paths.h"
#include "platform/vcl/vcl.h"

using namespace korvane::vcl;
namespace fs = std::filesystem;

namespace {

// Tests picture loading and saving, resource lookup, and the number, date and string-list helpers.
// The picture cases mostly pass bytes through a TMemoryStream: the bytes are written, the position
// is set back to 0, and only then are they loaded. ClaimedBmp and JpegBytes build input in memory,
// while TempDir gives the cases that need real files a folder of their own per process and name.
// The resource case and the first time case change process-wide state, the program folder and the
// C locale, and set it again at their end.
std::string TempDir(const char* name) {
  fs::path p = fs::temp_directory_path() / ("korvane_vcl_" + std::to_string(::getpid())) / name;
  fs::create_directories(p);
  return p.string();
}

TEST(Bitmap, ScanLinesUseTheWindowsLayout) {
  TBitmap bmp(3, 2, pf24bit);
  bmp.Canvas()->SetPixels(1, 0, RGB(10, 20, 30));
  // Pixel x starts at byte 3 * x, so bytes 3 to 5 are pixel (1, 0) and bytes 6 to 8 are pixel (2,
  // 0).
  auto* row = static_cast<std::uint8_t*>(bmp.ScanLine(0));
  EXPECT_EQ(row[3], 30);  // B, G, R
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
  EXPECT_EQ(bmp.BytesPerScanLine(), 12);  // 9 bytes padded to 4
  row[6] = 0xFF;  // blue channel of pixel (2, 0)
  row[7] = 0;
  row[8] = 0;
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 0), clBlue);
  // The conversion keeps the pixels but changes the layout, so the row pointer is asked for again.
  // At 4 bytes a pixel, pixel 1 starts at byte 4, with blue at 4 and red at 6.
  bmp.SetPixelFormat(pf32bit);
  auto* row32 = static_cast<std::uint8_t*>(bmp.ScanLine(0));
  EXPECT_EQ(row32[4], 30);
  EXPECT_EQ(row32[6], 10);
  EXPECT_THROW(bmp.SetPixelFormat(pf4bit), EInvalidGraphicOperation);
  EXPECT_THROW(bmp.ScanLine(5), EInvalidGraphicOperation);
}

TEST(Bitmap, BmpRoundTripsKeepDepthAndPixels) {
  struct Case { TPixelFormat format; int depth; };
  for (Case k : {Case{pf24bit, 24}, Case{pf8bit, 8}, Case{pf1bit, 1}, Case{pf32bit, 32}, Case{pf16bit, 16}}) {
    // A width of 13 makes rows of 39, 26, 13 and 2 bytes at 24, 16, 8 and 1 bit. None is a
    // multiple of four, so these depths also test the row padding; only 32 bits needs none.
    TBitmap bmp(13, 7, k.format);
    bmp.Canvas()->Brush()->SetColor(clWhite);
    bmp.Canvas()->FillRect(Rect(0, 0, 13, 7));
    bmp.Canvas()->Brush()->SetColor(clBlack);
    bmp.Canvas()->FillRect(Rect(2, 1, 5, 4));
    // A picture of black and white has no red at one bit. Pixel (12, 6) is the last of the last
    // row, so a wrong row length or row order would show there.
    if (k.format != pf1bit) bmp.Canvas()->SetPixels(12, 6, clRed);
    TMemoryStream stream;
    bmp.SaveToStream(stream);
    const std::uint8_t* data = stream.Memory();
    ASSERT_EQ(data[0], 'B');
    // Byte 28 is the low byte of the bit count: 14 bytes of file header, then offset 14 in the
    // info header.
    EXPECT_EQ(data[28], k.depth) << "format " << k.format;
    stream.SetPosition(0);
    TBitmap back;
    back.LoadFromStream(stream);
    EXPECT_EQ(back.PixelFormat(), k.format);
    EXPECT_EQ(back.Width(), 13);
    EXPECT_EQ(back.Height(), 7);
    EXPECT_EQ(back.Canvas()->Pixels(3, 2), clBlack) << "format " << k.format;
    EXPECT_EQ(back.Canvas()->Pixels(0, 0), clWhite) << "format " << k.format;
    if (k.format != pf1bit) {
      EXPECT_EQ(back.Canvas()->Pixels(12, 6), clRed) << "format " << k.format;
    }
  }
  // 8-bit rows hold palette indices.
  TBitmap eight(4, 1, pf8bit);
  eight.SetPalette(std::vector<TColor>(256, clBlack));
  std::vector<TColor> pal(256, clBlack);
  pal[5] = clLime;
  eight.SetPalette(pal);
  // Writes index 5 straight into the row. Pixel (2, 0) then reads as pal[5], lime, which shows
  // that the palette set last is the one used.
  static_cast<std::uint8_t*>(eight.ScanLine(0))[2] = 5;
  EXPECT_EQ(eight.Canvas()->Pixels(2, 0), clLime);
}

TEST(Bitmap, SavedRowsArePaddedWithZeros) {
  // 27 pixels of 24 bits: 81 bytes a row, three of padding in the file.
  TBitmap bmp(27, 3, pf24bit);
  for (int y = 0; y < 3; ++y) {
    auto* row = static_cast<std::uint8_t*>(bmp.ScanLine(y));
    // Marks whatever the row in memory has beyond its 81 pixel bytes, so that a save copying whole
    // rows would carry 0xAB into the file.
    for (int i = 81; i < bmp.BytesPerScanLine(); ++i) row[i] = 0xAB;
  }
  TMemoryStream stream;
  bmp.SaveToStream(stream);
  // 54 is the 14-byte file header plus the 40-byte info header, with no palette at 24 bits. Each
  // row is 81 bytes rounded up to 84, so the file has 54 + 252 = 306 bytes.
  ASSERT_EQ(stream.Size(), 54 + 3 * 84);
  for (int y = 0; y < 3; ++y)
    for (int i = 81; i < 84; ++i) EXPECT_EQ(stream.Memory()[54 + 84 * y + i], 0) << "row " << y << " byte " << i;
}

// Bad content raises EInvalidGraphic, while a file that cannot be opened raises EFOpenError.
TEST(Bitmap, BrokenFilesGiveErrors) {
  TBitmap bmp;
  TMemoryStream empty;
  EXPECT_THROW(bmp.LoadFromStream(empty), EInvalidGraphic);
  TBitmap good(8, 8);
  TMemoryStream stream;
  good.SaveToStream(stream);
  TMemoryStream cut;
  // 40 bytes end inside the 54 bytes of headers, so the picture's description itself is
  // incomplete.
  cut.WriteBuffer(stream.Memory(), 40);
  cut.SetPosition(0);
  EXPECT_THROW(bmp.LoadFromStream(cut), EInvalidGraphic);
  EXPECT_THROW(bmp.LoadFromFile("/nonexistent/x.bmp"), EFOpenError);
}

// A 40-byte-header BMP claiming width x height pixels, followed by `dataBytes` bytes of pixels.
std::string ClaimedBmp(std::int32_t width, std::int32_t height, int bits, int compression, std::size_t dataBytes) {
  std::string b = "BM";
  // Appends the low byte first, as BMP fields are stored: put(54, 4) adds 54, 0, 0, 0. A negative
  // height cast to unsigned keeps its two's complement bits.
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += char(v >> (8 * i));
  };
  // Four bytes for each of the 2^bits colours: 8 bytes at 1 bit, 1024 at 8 bits, none above that.
  const std::uint32_t palette = bits <= 8 ? 4u << bits : 0;
  // The file header after "BM": total size, reserved bytes, and the offset where the pixels start,
  // which must include the palette.
  put(std::uint32_t(54 + palette + dataBytes), 4), put(0, 4), put(54 + palette, 4);
  put(40, 4), put(std::uint32_t(width), 4), put(std::uint32_t(height), 4), put(1, 2), put(std::uint32_t(bits), 2);
  put(std::uint32_t(compression), 4), put(std::uint32_t(dataBytes), 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  // One filler byte serves for palette and pixels alike, since the tests look at the length and
  // not at the colours.
  b.append(palette + dataBytes, '\x11');
  return b;
}

// Headers claiming far more pixels than their data holds are refused before any picture is made.
TEST(Bitmap, PixelDataShorterThanTheHeaderSaysIsRefused) {
  struct Case {
    const char* name;
    std::string file;
    bool valid;
  };
  // A row of 3 pixels at 24 bits takes 12 bytes, so 24 bytes hold two rows and a third would need
  // 36. A negative height means top-down rows, and its absolute value counts. 16,000,000 one-bit
  // pixels need 2,000,000 bytes. Run-length data of 24 bytes has at most 12 pairs of up to 255
  // pixels, 3,060 against the 16,777,216 claimed.
  const Case cases[] = {
      {"3 x 2 with its 24 bytes", ClaimedBmp(3, 2, 24, 0, 24), true},
      {"3 x 8,388,610 with 24 bytes", ClaimedBmp(3, 8388610, 24, 0, 24), false},
      {"top-down 3 x 8,388,610", ClaimedBmp(3, -8388610, 24, 0, 24), false},
      {"one row short", ClaimedBmp(3, 3, 24, 0, 24), false},
      {"16,000,000 x 1 in 1 bit", ClaimedBmp(16000000, 1, 1, 0, 64), false},
      {"run-length 4096 x 4096 in 24 bytes", ClaimedBmp(4096, 4096, 8, 1, 24), false},
      {"no pixels", ClaimedBmp(0, 5, 24, 0, 24), false},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    stream.WriteBuffer(c.file.data(), std::int64_t(c.file.size()));
    stream.SetPosition(0);
    TBitmap bmp;
    if (c.valid) {
      EXPECT_NO_THROW(bmp.LoadFromStream(stream)) << c.name;
      EXPECT_EQ(bmp.Height(), 2) << c.name;
    } else {
      EXPECT_THROW(bmp.LoadFromStream(stream), EInvalidGraphic) << c.name;
      // A refused load must leave the bitmap empty, without a size taken from the header.
      EXPECT_TRUE(bmp.Empty()) << c.name;
    }
  }
}

// Encodes a picture of a single colour in memory. A flat colour changes little under lossy coding,
// so decoded pixels can be compared within a small tolerance.
std::string JpegBytes() {
  QImage img(32, 24, QImage::Format_RGB32);
  img.fill(QColor(200, 30, 40));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "JPG", 90);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

TEST(Jpeg, DecodesAndReportsBrokenData) {
  std::string data = JpegBytes();
  // Makes sure that half the data is still at least 100 bytes and that bytes 20 to 59, overwritten
  // below, exist. The test stops here otherwise.
  ASSERT_GT(data.size(), 200u);
  TJPEGImage jpg;
  TMemoryStream good;
  good.WriteBuffer(data.data(), std::int64_t(data.size()));
  good.SetPosition(0);
  jpg.LoadFromStream(good);
  EXPECT_EQ(jpg.Width(), 32);
  TBitmap bmp;
  jpg.AssignTo(bmp);
  TColor c = bmp.Canvas()->Pixels(10, 10);
  EXPECT_NEAR(GetRValue(c), 200, 8);
  EXPECT_NEAR(GetGValue(c), 30, 8);

  // Truncated, then garbage in the middle, then no JPEG at all: errors, never a crash.
  std::string truncated = data.substr(0, data.size() / 2);
  std::string corrupt = data;
  // The first 20 bytes stay intact, so the data still begins like a JPEG and the damage is met
  // only after that.
  for (std::size_t i = 20; i < 60 && i < corrupt.size(); ++i) corrupt[i] = char(0xFF);
  for (const std::string& broken : {truncated, corrupt, std::string("not a jpeg at all")}) {
    TMemoryStream s;
    s.WriteBuffer(broken.data(), std::int64_t(broken.size()));
    s.SetPosition(0);
    // A new object for each input, so that Empty() speaks of this load alone.
    TJPEGImage bad;
    EXPECT_THROW(bad.LoadFromStream(s), EJPEG);
    EXPECT_TRUE(bad.Empty());
  }
  // The picture container picks JPEG by extension and reports the same error.
  std::string path = TempDir("jpeg") + "/broken.JPG";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the picture reads it.
  std::ofstream(path, std::ios::binary) << truncated;
  TPicture pic;
  // EXPECT_THROW catches by reference, so a class derived from EInvalidGraphic passes too.
  EXPECT_THROW(pic.LoadFromFile(path), EInvalidGraphic);
}

TEST(Resources, FoundByNameWithoutCaseAndMissingOnesFailClearly) {
  std::string dir = TempDir("program");
  // Opening a stream for writing does not create missing folders, so this comes first.
  fs::create_directories(dir + "/Resources");
  TBitmap src(5, 5);
  src.Canvas()->Brush()->SetColor(clRed);
  src.Canvas()->FillRect(Rect(0, 0, 5, 5));
  src.SaveToFile(dir + "/Resources/Hand1.bmp");
  std::ofstream(dir + "/Resources/greeting.txt") << "Hallo";
  // The program folder is shared by the whole process. The former one is kept and put back at the
  // end, or later tests would look for resources here.
  std::string old = korvane::settings::ProgramDir();
  korvane::settings::SetProgramDir(dir);
  TBitmap bmp;
  bmp.LoadFromResourceName("HAND1");
  EXPECT_EQ(bmp.Canvas()->Pixels(2, 2), clRed);
  EXPECT_EQ(LoadResourceString("GREETING"), "Hallo");
  EXPECT_THROW(bmp.LoadFromResourceName("nothing"), EResNotFound);
  // A missing cursor is reported by false, not by an exception as for a bitmap, and leaves nothing
  // registered under its number.
  EXPECT_TRUE(Screen->LoadCursorResource(1, "hand1"));
  EXPECT_FALSE(Screen->LoadCursorResource(2, "nothing"));
  EXPECT_TRUE(Screen->HasCursor(1));
  EXPECT_FALSE(Screen->HasCursor(2));
  korvane::settings::SetProgramDir(old);
}

TEST(Time, FormatsWithDotsWhateverTheLocale) {
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may not exist; the formats must not care either way
  // A date counts whole days and a time is a fraction of a day, so the two are simply added.
  TDateTime t = EncodeDate(2024, 3, 9) + EncodeTime(7, 5, 3, 250);
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz", t), "09.03.2024 07:05:03.250");
  EXPECT_EQ(TimeToStr(t), "07:05:03");
  // Directly after the hour, mm means minutes, 5 here. In the first format it follows dd and means
  // the month.
  EXPECT_EQ(FormatDateTime("h:mm", t), "7:05");
  EXPECT_EQ(FloatToStr(2.5), "2.5");
  // Only the dot is a decimal mark, even under a locale that uses the comma, so the default comes
  // back.
  EXPECT_EQ(StrToFloatDef("2,5", -1), -1);
  EXPECT_EQ(StrToIntDef(" 42 ", 0), 42);
  EXPECT_EQ(StrToIntDef("4x", 7), 7);
  EXPECT_EQ(StrToIntDef("+-5", 7), 7);       // one sign at most
  EXPECT_EQ(StrToFloatDef("nan", 1.5), 1.5);  // no number to compute with
  EXPECT_EQ(StrToFloatDef("-inf", 1.5), 1.5);
  TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  std::setlocale(LC_ALL, "C");
}

// Values no clock or file date can hold (a damaged saved game's clock) decode without a cast out
// of range: the date 0, the time of day of what is left; the calendar's first and last days read.
TEST(Time, DecodesTheCalendarsEdgesAndNothingBeyond) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // One day past 9999 and half a day before year 1 have no date, but the second still shows its
  // half day as 12:00:00. 1e300 is too large to have a fraction, so its time is 0. 9.3e18 lies
  // just above the largest signed 64-bit integer, about 9.22e18, where a plain cast would be
  // undefined.
  struct Case {
    TDateTime t;
    const char* text;
  } cases[] = {
      {EncodeDate(1, 1, 1), "01.01.0001 00:00:00"},
      {EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0), "31.12.9999 23:59:59"},
      {EncodeDate(9999, 12, 31) + 1, "00.00.0000 00:00:00"},
      {EncodeDate(1, 1, 1) - 0.5, "00.00.0000 12:00:00"},
      {1e300, "00.00.0000 00:00:00"},
      {-1e300, "00.00.0000 00:00:00"},
      {9.3e18, "00.00.0000 00:00:00"},
      {nan, "00.00.0000 00:00:00"},
      {inf, "00.00.0000 00:00:00"},
      {-inf, "00.00.0000 00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss", c.t), c.text) << c.t;
}

TEST(Strings, SortedListsWithObjectsFindByKey) {
  TStringList list;
  list.SetSorted(true);
  TStringList payload;
  // The keys are padded to equal length so that text order equals number order; without the blanks
  // "30" would sort before "5".
  list.AddObject("          30", &payload);
  list.AddObject("           5", nullptr);
  list.Add("          30");  // duplicate ignored
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), "           5");
  int index = -1;
  EXPECT_TRUE(list.Find("          30", index));
  // The first key moved from index 0 to 1 when the smaller one was inserted, and its object moved
  // along. The ignored duplicate did not replace it.
  EXPECT_EQ(list.Objects(index), &payload);
  // Replaces the whole content. The quotes keep the blank inside one item, which gives a, b c and
  // d.
  list.SetCommaText("a,\"b c\",d");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(1), "b c");
}

}  // namespace
