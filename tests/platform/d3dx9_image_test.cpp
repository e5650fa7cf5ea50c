// Picture readers on byte buffers: each format's pixels, orientation, mips and cube faces, the
// filters and the colour key, and a run over broken copies of small valid files.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <random>

#include "platform/d3dx9/d3dx9image.h"
#include "platform/vcl/graphics.h"
#include "tests/platform/picture_files.h"

namespace korvane::d3dx9 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_pictures::JpegFrameHeaderAt;
using test_pictures::WithClaimedJpegSize;
using test_pictures::WriteBMP;
using test_pictures::WriteDDS;
using test_pictures::WriteTGA;

// A 3 × 2 picture with six different colours: orientation mistakes show at once.
PixelImage Sample() {
  // Pixels are 0xAARRGGBB in rows from the top: red, green, blue, then yellow, cyan, grey. Index 5
  // is therefore `at(2, 1)`, the grey pixel. The alpha is 0xFF throughout, so layouts without
  // alpha can hold the picture unchanged.
  PixelImage img(3, 2);
  const std::uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFF808080};
  for (int i = 0; i < 6; ++i) img.pixels[std::size_t(i)] = colours[i];
  return img;
}

// One pixel is half transparent and one fully so, yet both keep their colour. A reader that
// cleared or multiplied the colour by alpha would fail on them.
PixelImage SampleWithAlpha() {
  PixelImage img = Sample();
  img.at(1, 0) = 0x8000FF00;
  img.at(2, 1) = 0x00808080;
  return img;
}

// The sizes are asserted first, because `at` would otherwise be called outside a smaller `got`.
// The assertion leaves only this helper; the calling test goes on.
void ExpectPixels(const PixelImage& want, const PixelImage& got, const std::string& what) {
  ASSERT_EQ(want.width, got.width) << what;
  ASSERT_EQ(want.height, got.height) << what;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x)
      EXPECT_EQ(want.at(x, y), got.at(x, y)) << what << " at " << x << "," << y;
}

// Writes the small picture in each layout and reads it back twice, once in full and once from the
// header alone. Both must agree on format, kind, size and alpha.
TEST(D3DX9Image, EachLayoutDecodesToTheWrittenPixels) {
  const PixelImage opaque = Sample();
  const PixelImage alpha = SampleWithAlpha();
  struct Case {
    const char* name;
    Bytes file;
    // Refers to `opaque` or `alpha` above, which outlive the table.
    const PixelImage& want;
    // The layout of the file, not of the decoded pixels. Palette files with 8 and with 4 bits both
    // count as P8, and 32 bits mean A8R8G8B8 for TGA but X8R8G8B8 for BMP and for DDS written
    // without alpha.
    std::uint32_t format;
    ImageFileKind kind;
  };
  const Case cases[] = {
      {"bmp24 bottom-up", WriteBMP(opaque, 24, false), opaque, picture_format::R8G8B8, ImageFileKind::BMP},
      {"bmp24 top-down", WriteBMP(opaque, 24, true), opaque, picture_format::R8G8B8, ImageFileKind::BMP},
      {"bmp32", WriteBMP(opaque, 32, false), opaque, picture_format::X8R8G8B8, ImageFileKind::BMP},
      {"bmp8", WriteBMP(opaque, 8, false), opaque, picture_format::P8, ImageFileKind::BMP},
      {"bmp4 top-down", WriteBMP(opaque, 4, true), opaque, picture_format::P8, ImageFileKind::BMP},
      {"tga24 raw bottom-up", WriteTGA(opaque, 24, false, false), opaque, picture_format::R8G8B8, ImageFileKind::TGA},
      {"tga32 raw top-down", WriteTGA(alpha, 32, true, false), alpha, picture_format::A8R8G8B8, ImageFileKind::TGA},
      {"tga24 rle top-down", WriteTGA(opaque, 24, true, true), opaque, picture_format::R8G8B8, ImageFileKind::TGA},
      {"tga32 rle bottom-up", WriteTGA(alpha, 32, false, true), alpha, picture_format::A8R8G8B8, ImageFileKind::TGA},
      {"dds32 alpha", WriteDDS({alpha}, 32, true, false), alpha, picture_format::A8R8G8B8, ImageFileKind::DDS},
      {"dds32", WriteDDS({opaque}, 32, false, false), opaque, picture_format::X8R8G8B8, ImageFileKind::DDS},
      {"dds24", WriteDDS({opaque}, 24, false, false), opaque, picture_format::R8G8B8, ImageFileKind::DDS},
  };
  for (const Case& c : cases) {
    DecodedPicture pic = DecodePicture(c.file.data(), c.file.size());
    EXPECT_EQ(c.format, pic.format) << c.name;
    EXPECT_EQ(c.kind, pic.kind) << c.name;
    ASSERT_EQ(1u, pic.levels.size()) << c.name;
    ExpectPixels(c.want, pic.levels[0], c.name);
    // The header alone says the same.
    const PictureInfo info = ReadPictureInfo(c.file.data(), c.file.size());
    EXPECT_EQ(c.format, info.format) << c.name;
    EXPECT_EQ(c.kind, info.kind) << c.name;
    // No expected value is listed for alpha; the two readers are only compared with each other.
    EXPECT_EQ(pic.hasAlpha, info.hasAlpha) << c.name;
    EXPECT_EQ(c.want.width, info.width) << c.name;
    EXPECT_EQ(c.want.height, info.height) << c.name;
  }
}

TEST(D3DX9Image, OneBitBitmapUsesItsTwoColourPalette) {
  PixelImage img(10, 3, 0xFF000000);  // 10 pixels wide: the row crosses a byte and is padded
  // Sets x = 0, 3, 6 and 9. The first three are bits of the row's first byte, while 9 is the
  // second bit of the next byte, so a wrong bit order or byte step moves at least one of them.
  for (int x = 0; x < 10; x += 3) img.at(x, 1) = 0xFFFFFFFF;
  Bytes file = WriteBMP(img, 1, false);
  ExpectPixels(img, DecodeBMP(file.data(), file.size()).levels[0], "bmp1");
}

TEST(D3DX9Image, RunLengthTgaRunsAcrossRows) {
  // One run packet of 6 red pixels fills both rows of a 3 × 2 picture.
  Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20, 0x85, 0, 0, 255};
  // The 18 header bytes give width 3, height 2, 24 bits and rows from the top. In the packet byte
  // 0x85 the high bit marks a run and the low seven bits hold the count less one: 5 + 1 = 6. The
  // colour follows as blue, green, red.
  DecodedPicture pic = DecodeTGA(file.data(), file.size());
  for (std::uint32_t px : pic.levels[0].pixels) EXPECT_EQ(0xFFFF0000u, px);
  // Byte 18 is the packet byte; 0x86 gives 6 + 1 = 7 pixels for a picture of 6. The run must be
  // refused and not written past the end.
  file[18] = 0x86;  // 7 pixels: one too many
  EXPECT_THROW(DecodeTGA(file.data(), file.size()), EImageData);
}

TEST(D3DX9Image, JpegDecodesThroughTheSharedReader) {
  QImage src(16, 8, QImage::Format_RGB888);
  src.fill(QColor(200, 40, 10));
  for (int x = 8; x < 16; ++x)
    for (int y = 0; y < 8; ++y) src.setPixelColor(x, y, QColor(10, 60, 220));
  // JPEG is lossy, so even at quality 95 the colours come back only roughly. That is why `near` is
  // used below in place of an exact comparison.
  std::vector<std::uint8_t> file = vcl::EncodeJPEG(src, 95);
  DecodedPicture pic = DecodePicture(file.data(), file.size());
  EXPECT_EQ(ImageFileKind::JPG, pic.kind);
  EXPECT_EQ(picture_format::X8R8G8B8, pic.format);
  ASSERT_EQ(16, pic.width);
  ASSERT_EQ(8, pic.height);
  // Alpha must be exactly 0xFF, since JPEG has none to lose; each colour channel may be off by up
  // to 11.
  auto near = [](std::uint32_t px, int r, int g, int b) {
    return (px >> 24) == 0xFF && std::abs(int(px >> 16 & 0xFF) - r) < 12 &&
           std::abs(int(px >> 8 & 0xFF) - g) < 12 && std::abs(int(px & 0xFF) - b) < 12;
  };
  // The two points lie well inside their halves, away from the edge at x = 8 where the colours
  // bleed into each other.
  EXPECT_TRUE(near(pic.levels[0].at(2, 2), 200, 40, 10));
  EXPECT_TRUE(near(pic.levels[0].at(13, 5), 10, 60, 220));
}

// A JPEG of two halves, red and blue, `width` x `height`.
Bytes TwoColourJpeg(int width, int height) {
  // The halves meet at `width / 2`, so points at a quarter and three quarters of the width lie in
  // the middle of each colour, at reduced scale too.
  QImage src(width, height, QImage::Format_RGB888);
  src.fill(QColor(200, 40, 10));
  for (int x = width / 2; x < width; ++x)
    for (int y = 0; y < height; ++y) src.setPixelColor(x, y, QColor(10, 60, 220));
  return vcl::EncodeJPEG(src, 95);
}

// Headers claiming more pixels than the file's data can hold are refused from the header alone.
TEST(D3DX9Image, HeadersClaimingMoreThanTheDataHoldsAreRefused) {
  Bytes tallBmp = WriteBMP(PixelImage(3, 2), 24, false);  // 3 x 8,388,610 over 24 bytes
  // The height is stored in bytes 22 to 25, lowest first: 0x00800002 is 8,388,610. A row of 3
  // pixels takes 9 bytes and is padded to 12, so the real data is 2 * 12 = 24 bytes.
  tallBmp[22] = 0x02, tallBmp[23] = 0x00, tallBmp[24] = 0x80, tallBmp[25] = 0x00;
  Bytes rawTga = WriteTGA(PixelImage(2, 2), 24, false, false);
  // TGA keeps the width in bytes 12 and 13 and the height in 14 and 15, lowest first, so 0x4000
  // gives 16384 for each.
  rawTga[12] = 0x00, rawTga[13] = 0x40, rawTga[14] = 0x00, rawTga[15] = 0x40;  // 16384 x 16384
  Bytes rleTga = WriteTGA(PixelImage(2, 2), 24, false, true);
  // Run lengths allow no exact size, but there is a least one. A packet covers at most 128 pixels,
  // so 16384 * 16384 pixels need at least 2,097,152 packets of 4 bytes, far more than this file
  // has.
  rleTga[12] = 0x00, rleTga[13] = 0x40, rleTga[14] = 0x00, rleTga[15] = 0x40;
  Bytes dds = WriteDDS({PixelImage(2, 2)}, 32, false, false);
  dds[13] = 0x40, dds[17] = 0x40;  // 16384 x 16384
  Bytes jpeg = WithClaimedJpegSize(TwoColourJpeg(16, 8), 16384, 16384);
  struct Case {
    const char* name;
    Bytes file;
    // A part of the exception's text. Checking it makes sure a file is refused for its size and
    // not for some other flaw.
    const char* reason;
  };
  const Case cases[] = {
      {"tall bmp", tallBmp, "shorter than the header says"},
      {"raw tga", rawTga, "shorter than the header says"},
      {"run-length tga", rleTga, "too short for the picture"},
      {"dds", dds, "shorter than the header says"},
      {"jpeg", jpeg, "too short for a picture of its size"},
  };
  for (const Case& c : cases) {
    // The header reader has to refuse as the full decoder does, with the same reason, so that a
    // caller asking only for the size isn't told a false one.
    for (bool decode : {false, true}) {
      try {
        if (decode) DecodePicture(c.file.data(), c.file.size());
        else ReadPictureInfo(c.file.data(), c.file.size());
        ADD_FAILURE() << c.name << " accepted";
      } catch (const EImageData& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find(c.reason)) << c.name << ": " << e.what();
      }
    }
  }
  // With bytes enough for its blocks the huge header reads as it stands, though its picture data
  // is that of 16 x 8 pixels: decoding it (at 1/8) fails cleanly.
  Bytes padded = jpeg;
  // Adds 1 MiB of zeros, or 8,388,608 bits: two for each of the 2048 * 2048 luma blocks of 8 x 8
  // pixels that the header claims.
  padded.resize(padded.size() + (1u << 20), 0);
  const PictureInfo info = ReadPictureInfo(padded.data(), padded.size());
  EXPECT_EQ(16384, info.width);
  EXPECT_EQ(16384, info.height);
  // The limit of 2048 is 16384 / 8, so the size alone gives no reason to refuse and the decoder
  // gets as far as the picture data.
  EXPECT_THROW(DecodePicture(padded.data(), padded.size(), 2048), EImageData);
  // Arithmetic coding has no least size per block: such files are refused.
  Bytes arithmetic = TwoColourJpeg(16, 8);
  // The byte after the frame header's position is the marker code. 0xC9 marks a sequential frame
  // with arithmetic coding, so one changed byte turns a valid file into one that must be refused.
  arithmetic[JpegFrameHeaderAt(arithmetic) + 1] = 0xC9;
  EXPECT_THROW(ReadPictureInfo(arithmetic.data(), arithmetic.size()), EImageData);
}

// A JPEG beyond the caller's limit is decoded at 1/2, 1/4 or 1/8 of its size; beyond 8 times
// the limit it is refused.
TEST(D3DX9Image, JpegBeyondTheLimitIsDecodedScaledDown) {
  const Bytes file = TwoColourJpeg(64, 32);
  struct Case {
    int maxSide, scale;
  };
  // The longer side, 64, decides, and the smallest reduction that fits is taken. 63 is just too
  // small for full size and gives 2, while 32 is met exactly by 64 / 2 and needs no further step.
  for (Case c : {Case{64, 1}, Case{63, 2}, Case{32, 2}, Case{16, 4}, Case{8, 8}}) {
    DecodedPicture pic = DecodePicture(file.data(), file.size(), c.maxSide);
    // `width` and `height` stay those of the file; only `levels[0]` is reduced, and `scale` links
    // the two.
    EXPECT_EQ(64, pic.width);
    EXPECT_EQ(32, pic.height);
    EXPECT_EQ(c.scale, pic.scale) << c.maxSide;
    const PixelImage& top = pic.levels[0];
    ASSERT_EQ(64 / c.scale, top.width) << c.maxSide;
    ASSERT_EQ(32 / c.scale, top.height) << c.maxSide;
    // At scale 8 the picture is 8 x 4, which gives the points (2, 2) and (6, 2), still inside
    // their halves. Red is compared on the left and blue on the right.
    const std::uint32_t left = top.at(top.width / 4, top.height / 2), right = top.at(top.width * 3 / 4, top.height / 2);
    EXPECT_EQ(0xFFu, left >> 24);
    EXPECT_NEAR(200, int(left >> 16 & 0xFF), 16) << c.maxSide;
    EXPECT_NEAR(220, int(right & 0xFF), 16) << c.maxSide;
  }
  try {
    // 64 / 8 = 8 is still more than 7, and there is no smaller scale to try.
    DecodePicture(file.data(), file.size(), 7);
    ADD_FAILURE() << "64 x 32 decoded within 7";
  } catch (const EImageData& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("even at 1/8")) << e.what();
  }
  // A progressive file keeps the coefficients of its whole picture while it decodes: at full
  // size that is fine, but not for a picture eight times smaller.
  QImage big(2560, 2560, QImage::Format_RGB32);
  big.fill(QColor(30, 140, 70));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  // This one setting makes the file progressive; `vcl::EncodeJPEG`, used above, is given no such
  // choice here, so the writer is set up by hand.
  writer.setProgressiveScanWrite(true);
  ASSERT_TRUE(writer.write(big));
  const Bytes progressive(bytes.begin(), bytes.end());
  EXPECT_EQ(2560, DecodePicture(progressive.data(), progressive.size()).levels[0].width);
  try {
    // 320 is 2560 / 8, so this asks for the smallest scale. The result would have 102,400 pixels,
    // but the coefficients for full size number 6,553,600 for the luma alone.
    DecodePicture(progressive.data(), progressive.size(), 320);
    ADD_FAILURE() << "progressive 2560 x 2560 decoded at 1/8";
  } catch (const EImageData& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("too much memory")) << e.what();
  }
}

TEST(D3DX9Image, DdsKeepsItsMipLevelsAndCubeFacesInOrder) {
  // Each level halves both sides and stops at 1: 4 x 2, 2 x 1, 1 x 1. The three greys show which
  // level was read.
  std::vector<PixelImage> chain = {PixelImage(4, 2, 0xFF111111), PixelImage(2, 1, 0xFF222222),
                                   PixelImage(1, 1, 0xFF333333)};
  Bytes file = WriteDDS(chain, 32, false, false);
  DecodedPicture pic = DecodeDDS(file.data(), file.size());
  ASSERT_EQ(3, pic.levelCount);
  EXPECT_EQ(2, pic.Level(0, 1).width);
  EXPECT_EQ(1, pic.Level(0, 1).height);
  EXPECT_EQ(0xFF333333u, pic.Level(0, 2).at(0, 0));

  // Faces are stored one after another, each with its top level followed by its smaller one. Top
  // levels carry (f + 1) * 0x10 in blue and small ones (f + 1) * 0x100 in green, so no two of the
  // 12 pictures are alike and a mix-up of face or level shows.
  std::vector<PixelImage> faces;
  for (std::uint32_t f = 0; f < 6; ++f) {
    faces.push_back(PixelImage(2, 2, 0xFF000000 | (f + 1) * 0x10));
    faces.push_back(PixelImage(1, 1, 0xFF000000 | (f + 1) * 0x100));
  }
  // The last argument is the number of levels per face; without it the 12 pictures couldn't be
  // divided among the faces.
  file = WriteDDS(faces, 32, false, true, 2);
  pic = DecodeDDS(file.data(), file.size());
  ASSERT_TRUE(pic.cube);
  ASSERT_EQ(2, pic.levelCount);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(0xFF000000u | std::uint32_t(f + 1) * 0x10, pic.Level(f, 0).at(1, 1)) << f;
    EXPECT_EQ(0xFF000000u | std::uint32_t(f + 1) * 0x100, pic.Level(f, 1).at(0, 0)) << f;
  }
}

TEST(D3DX9Image, RefusedFilesNameTheirReason) {
  std::vector<PixelImage> faces(6, PixelImage(2, 2, 0xFF000000));
  Bytes cube = WriteDDS(faces, 32, false, true, 1);
  Bytes missingFace = cube;
  // Byte 113 is the second byte of the field at offset 112, so 0x80 here is bit 0x8000 of that
  // field. The picture data stays complete; only the header denies the face.
  missingFace[113] &= ~0x80;  // drop -Z from the face bits
  Bytes compressed = WriteDDS({PixelImage(4, 4)}, 32, false, false);
  // The flags of the pixel format start at byte 80 and the four-character code at 84. Both are
  // needed, as the code counts only with its flag set.
  compressed[80] = 0x4;  // a four-character-code format
  std::memcpy(&compressed[84], "DXT1", 4);
  Bytes bigBmp = WriteBMP(PixelImage(2, 2), 24, false);
  // The width starts at byte 18, lowest byte first: 0x000186A0 is 100,000.
  bigBmp[18] = 0xA0, bigBmp[19] = 0x86, bigBmp[20] = 0x01;  // 100000 pixels wide, no data for it
  Bytes rleBmp = WriteBMP(PixelImage(2, 2), 8, false);
  // Byte 30 holds the compression kind, and 1 means run lengths for 8-bit pixels. The data is left
  // plain, since the header alone must lead to the refusal.
  rleBmp[30] = 1;
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  };
  // PNG is recognised by its signature so that the message can name it, while bytes that match no
  // format get the general one.
  const Case cases[] = {
      {"cube without a face", missingFace, "face missing"},
      {"compressed dds", compressed, "'DXT1'"},
      {"bmp wider than its data", bigBmp, "shorter than the header says"},
      {"run-length bmp", rleBmp, "run-length"},
      {"png", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0}, "PNG"},
      {"garbage", Bytes(40, 0x55), "unknown file format"},
      {"empty", Bytes{}, "no data"},
  };
  for (const Case& c : cases) {
    try {
      DecodePicture(c.file.data(), c.file.size());
      ADD_FAILURE() << c.name << " decoded";
    } catch (const EImageData& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.reason)) << c.name << ": " << e.what();
    }
  }
  // The device's limit is honoured as well as the reader's own.
  Bytes small = WriteBMP(PixelImage(64, 4), 24, false);
  // 64 pixels are more than the limit of 32. Unlike a JPEG, a BMP isn't decoded at a smaller
  // scale, so it is refused outright.
  EXPECT_THROW(DecodePicture(small.data(), small.size(), 32), EImageData);
}

TEST(D3DX9Image, MipFiltersAndColourKey) {
  PixelImage src(4, 2);
  // Top-left 2 × 2 block: 0, 40, 80, 120 in blue; the average is 60.
  src.at(0, 0) = 0xFF000000, src.at(1, 0) = 0xFF000028, src.at(0, 1) = 0xFF000050, src.at(1, 1) = 0xFF000078;
  // The right block is all white, so its average must stay exactly white, alpha included, and
  // nothing from the left block may leak into it.
  src.at(2, 0) = src.at(3, 0) = src.at(2, 1) = src.at(3, 1) = 0xFFFFFFFF;
  PixelImage box = DownsampleHalf(src, PictureFilter::Box);
  ASSERT_EQ(2, box.width);
  ASSERT_EQ(1, box.height);
  // (0 + 40 + 80 + 120) / 4 = 60 = 0x3C.
  EXPECT_EQ(0xFF00003Cu, box.at(0, 0));
  EXPECT_EQ(0xFFFFFFFFu, box.at(1, 0));
  // At exactly half size, linear filtering weighs the four pixels of a block equally, so it must
  // match the box filter bit for bit.
  EXPECT_EQ(box.pixels, DownsampleHalf(src, PictureFilter::Linear).pixels);
  // Point takes the top-left pixel of each block, here 0, and doesn't average.
  EXPECT_EQ(0xFF000000u, DownsampleHalf(src, PictureFilter::Point).at(0, 0));
  EXPECT_EQ(0xFF000028u, DownsampleHalf(src, PictureFilter::None).at(1, 0));  // the corner, unscaled
  // 4 x 2, 2 x 1 and 1 x 1 make three levels. For 1024 x 1 the longer side counts: ten halvings
  // and the first level make 11.
  EXPECT_EQ(3, FullMipCount(4, 2));
  EXPECT_EQ(11, FullMipCount(1024, 1));
  // All bits set is D3DX's default value and selects the filter given as second argument. In the
  // next check the low bits choose Point, and the extra high bit must not disturb that.
  EXPECT_EQ(PictureFilter::Box, FilterFromFlags(0xFFFFFFFF, PictureFilter::Box));
  EXPECT_EQ(PictureFilter::Point, FilterFromFlags(2 | 0x80000, PictureFilter::Box));

  // The key is compared with the whole pixel, alpha included. The first pixel matches and becomes
  // 0, the second is one step off in each channel and stays, and the third is already 0.
  PixelImage keyed(3, 1);
  keyed.pixels = {0xFF000000, 0xFF010101, 0x00000000};
  ApplyColorKey(keyed, 0xFF000000);
  EXPECT_EQ((std::vector<std::uint32_t>{0, 0xFF010101, 0}), keyed.pixels);
}

// Damages one small file of each kind in two ways. Any outcome is fine as long as it is either a
// whole picture or an EImageData.
TEST(D3DX9Image, BrokenCopiesOfValidFilesFailCleanly) {
  QImage jpegSource(8, 8, QImage::Format_RGB888);
  jpegSource.fill(QColor(1, 2, 3));
  std::vector<PixelImage> faces(6, PixelImage(2, 2, 0xFF445566));
  const Bytes valid[] = {
      WriteBMP(Sample(), 24, false),  WriteBMP(Sample(), 8, true),          WriteBMP(Sample(), 1, false),
      WriteBMP(Sample(), 32, true),   WriteTGA(Sample(), 24, false, true),  WriteTGA(Sample(), 32, true, false),
      WriteDDS({PixelImage(4, 4, 1), PixelImage(2, 2, 2), PixelImage(1, 1, 3)}, 32, true, false),
      WriteDDS(faces, 24, false, true, 1),
      vcl::EncodeJPEG(jpegSource, 80),
  };
  std::mt19937 random(20261212);
  int failures = 0, decoded = 0;
  // Only EImageData counts as a clean refusal; another exception, such as a failed allocation,
  // leaves the lambda and fails the test.
  auto attempt = [&](const Bytes& file) {
    try {
      DecodedPicture pic = DecodePicture(file.data(), file.size());
      // A decoded level must hold exactly width * height pixels, since code that reads it by its
      // stated size relies on that.
      for (const PixelImage& level : pic.levels)
        ASSERT_EQ(std::size_t(level.width) * std::size_t(level.height), level.pixels.size());
      ++decoded;
    } catch (const EImageData&) {
      ++failures;
    }
  };
  for (const Bytes& file : valid) {
    // Tries each shorter length, from the empty file to one byte less than the whole, so a cut
    // falls inside each header field and each row.
    for (std::size_t cut = 0; cut < file.size(); ++cut) attempt(Bytes(file.begin(), file.begin() + std::ptrdiff_t(cut)));
    for (int round = 0; round < 300; ++round) {
      Bytes copy = file;
      const int flips = 1 + int(random() % 4);
      // Exclusive or changes exactly one bit at a time. Two flips may hit the same bit and cancel
      // out, which leaves a valid file and does no harm here.
      for (int i = 0; i < flips; ++i) copy[random() % copy.size()] ^= std::uint8_t(1u << (random() % 8));
      attempt(copy);
    }
  }
  // Both outcomes must occur. Without a refusal the damage had no effect; without a decoded
  // picture the size check in `attempt` never ran.
  EXPECT_GT(failures, 0);
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace korvane::d3dx9
