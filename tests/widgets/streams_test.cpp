// Block coder, chunked form, fields, blobs and the DIB writer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "platform/vcl/graphics.h"
#include "widgets/sknstreams.h"

using namespace korvane;
using namespace korvane::widgets;
using Bytes = std::vector<Byte>;

namespace {

// Reads hex numbers separated by blanks, so test data can be written as ToHex prints it. Text that
// is not hex makes std::stoi throw.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string h;
  while (in >> h) out.push_back(Byte(std::stoi(h, nullptr, 16)));
  return out;
}

std::string ToHex(const Bytes& b) {
  std::string s;
  // Two digits, a blank and the closing zero fill these four bytes exactly.
  char buf[4];
  for (Byte x : b) {
    std::snprintf(buf, sizeof buf, "%02X ", x);
    s += buf;
  }
  // Drops the last blank; the test is needed because pop_back on an empty string is undefined.
  if (!s.empty()) s.pop_back();
  return s;
}

// Codes one block into a buffer six bytes larger than the source and trims it to the returned
// length. Lengths pass through Word, so the source must be no longer than one block allows; longer
// data goes through Chunked.
Bytes Compress(const Bytes& src) {
  Bytes out(src.size() + 6);
  Word n = SknCompressBlock(src.data(), out.data(), Word(src.size()));
  out.resize(n);
  return out;
}

// Decodes one block into at most `room` bytes. A broken block leaves by exception, so callers
// never see a partly filled result.
Bytes Decompress(const Bytes& block, Word room = SknMaxBlockSource) {
  Bytes out(room);
  Word n = SknDecompressBlock(block.data(), out.data(), Word(block.size()), room);
  out.resize(n);
  return out;
}

Bytes Chunked(const Bytes& src) {
  vcl::TMemoryStream in, out;
  if (!src.empty()) in.WriteBuffer(src.data(), std::int64_t(src.size()));
  // Coding starts at the stream's current position, which the write above left at the end.
  in.SetPosition(0);
  SknWriteCompressed(in, out, std::int64_t(src.size()));
  return Bytes(out.Memory(), out.Memory() + out.Size());
}

Bytes Unchunk(const Bytes& form) {
  vcl::TMemoryStream in, out;
  if (!form.empty()) in.WriteBuffer(form.data(), std::int64_t(form.size()));
  in.SetPosition(0);
  SknReadCompressed(in, out);
  return Bytes(out.Memory(), out.Memory() + out.Size());
}

Bytes Repeat(std::size_t n, Byte b) { return Bytes(n, b); }
Bytes TextBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Contents depend on the generator's state, so with a fixed seed a run repeats exactly, provided
// the order of the draws is unchanged.
Bytes Random(std::size_t n, std::mt19937& rng) {
  Bytes b(n);
  for (auto& x : b) x = Byte(rng());
  return b;
}

// Text-like and picture-like content: short repeats, long runs, noise.
Bytes Mixed(std::size_t n, std::mt19937& rng) {
  static const char* words[] = {"knight ", "bishop ", "rook ", "queen ", "king ", "pawn\r\n"};
  Bytes b;
  // Each round appends one piece of varying length, so the loop can overshoot n; the resize at the
  // end cuts the excess.
  while (b.size() < n) {
    switch (rng() % 4) {
      case 0: { const char* w = words[rng() % 6]; b.insert(b.end(), w, w + std::strlen(w)); break; }
      case 1: b.insert(b.end(), 5 + rng() % 300, Byte(rng())); break;
      case 2: for (int i = rng() % 40; i > 0; --i) b.push_back(Byte(rng())); break;
      // Copies 3 to 32 bytes from up to 4,000 bytes back. If that reaches before the start, the
      // round adds nothing. When the distance is shorter than the length, the copy rereads bytes
      // it has just appended, which gives overlapping repeats.
      default: { std::size_t back = 1 + rng() % 4000;
        if (back <= b.size()) for (int i = 3 + rng() % 30; i > 0; --i) b.push_back(b[b.size() - back]);
        break; }
    }
  }
  b.resize(n);
  return b;
}

}  // namespace

TEST(BlockCoder, ExactBytesOfTheDocumentedCases) {
  // In the chunked rows a little-endian Total comes first and counts what follows it, then each
  // chunk has its own length. For "abcabcabc" the block is 8 bytes, so Total is 4 + 8 = 12, or 0C.
  // An empty source has Total 0 and no chunk, though as a single block it still takes one byte.
  struct Case { Bytes source; bool chunked; const char* hex; } cases[] = {
      {TextBytes("abcabcabc"), false, "40 10 00 61 62 63 00 33"},
      {TextBytes("abcabcabc"), true, "0C 00 00 00 08 00 00 00 40 10 00 61 62 63 00 33"},
      {Repeat(4095, 0x41), true, "0B 00 00 00 07 00 00 00 40 80 00 00 0F EF 41"},
      {Repeat(4096, 0x41), false, "40 80 00 00 0F EF 41 41"},
      {Repeat(16, 0x41), false, "40 80 00 00 00 00 41"},
      {Repeat(15, 0x41), false, "40 40 00 41 00 1B"},
      {TextBytes("ab"), false, "80 61 62"},
      {TextBytes("a"), false, "80 61"},
      {Bytes{}, false, "80"},
      {Bytes{}, true, "00 00 00 00"},
  };
  for (const auto& c : cases) {
    Bytes got = c.chunked ? Chunked(c.source) : Compress(c.source);
    EXPECT_EQ(ToHex(got), c.hex) << "source size " << c.source.size();
    // Decoding the produced bytes must give the source back, so each row checks both directions.
    EXPECT_EQ(c.chunked ? Unchunk(got) : Decompress(got), c.source) << c.hex;
  }
  // One literal byte and a copy of 18 make 19. The 15-byte row above differs only in its last
  // byte, 1B instead of 1F, which is a copy four shorter: 1 + 14.
  EXPECT_EQ(Decompress(Hex("40 40 00 41 00 1F")), Repeat(19, 0x41));  // distance 1, length 18
}

TEST(BlockCoder, IncompressibleSourceSplitsIntoStoredChunks) {
  std::mt19937 rng(7);
  // One byte more than a block can take, so the source splits into 32,781 bytes and 1 byte.
  Bytes src = Random(32782, rng);
  Bytes form = Chunked(src);
  // Each stored chunk costs a 4-byte length and a leading 80. The first takes 4 + 32,782, the
  // second 4 + 2, together 32,792, and Total's own 4 bytes come on top.
  ASSERT_EQ(form.size(), 4u + 32792u);
  EXPECT_EQ(ToHex(Bytes(form.begin(), form.begin() + 4)), "18 80 00 00");
  EXPECT_EQ(ToHex(Bytes(form.begin() + 4, form.begin() + 9)), "0E 80 00 00 80");  // 32,782, stored
  EXPECT_EQ(ToHex(Bytes(form.end() - 6, form.end() - 1)), "02 00 00 00 80");
  EXPECT_EQ(form.back(), src.back());
  EXPECT_EQ(Unchunk(form), src);
}

TEST(BlockCoder, RoundTripsOfManySizesAndContents) {
  std::mt19937 rng(20261212);
  // Sizes sit on both sides of the limits: 15 and 16, where a run of equal bytes changes its
  // coding, 32,781 for one full block, and 65,562 for exactly two.
  std::vector<std::size_t> sizes = {0, 1, 2, 3, 15, 16, 17, 4095, 4096, 32780, 32781, 32782,
                                    65562, 65563, 100000};
  for (int i = 0; i < 12; ++i) sizes.push_back(rng() % 100001);
  for (std::size_t n : sizes) {
    Bytes contents[] = {Random(n, rng), Mixed(n, rng), Repeat(n, Byte(n))};
    for (const Bytes& src : contents) {
      ASSERT_EQ(Unchunk(Chunked(src)), src) << "size " << n;
      // Only sources that fit one block can be given to the single-block coder; larger ones are
      // covered by the chunked check above.
      if (n <= std::size_t(SknMaxBlockSource)) {
        Bytes block = Compress(src);
        // The worst case is a stored block, the source plus its leading byte.
        ASSERT_LE(block.size(), n + 1);
        ASSERT_EQ(Decompress(block), src) << "size " << n;
      }
    }
  }
  // Random data never compresses: the block is stored, N + 1 bytes.
  EXPECT_EQ(Compress(Random(1000, rng)).size(), 1001u);
}

TEST(BlockCoder, BrokenBlocksFailCleanly) {
  // Nine runs of 4,111 bytes are more than the chunked form's room of 32,781.
  Bytes runs = Hex("40 FF 80");
  for (int i = 0; i < 9; ++i) for (Byte b : Hex("00 0F FF 41")) runs.push_back(b);
  // Each block breaks one rule of the decoder. The stored one is SknMaxBlockSource + 2 bytes long:
  // without its leading byte, one more than the room. The far match asks for distance 2 when only
  // one byte has been written.
  struct Case { const char* what; Bytes block; } cases[] = {
      {"empty block", Bytes{}},
      {"first byte 00", Hex("00 10 00 61 62 63 00 33")},
      {"first byte 41", Hex("41 10 00 61 62 63 00 33")},
      {"command word cut", Hex("40 10")},
      {"match before the first byte", Hex("40 80 00 00 10")},
      {"match reaching too far back", Hex("40 40 00 41 00 20")},
      {"runs beyond the room", runs},
      {"stored block beyond the room", Bytes(SknMaxBlockSource + 2, 0x80)},
      {"announced item missing", Hex("40 10 00 61 62 63")},
      {"command word without items", Hex("40 00 01 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 00 00")},
  };
  for (const auto& c : cases)
    EXPECT_THROW(Decompress(c.block), vcl::EReadError) << c.what;

  // Every cut of a valid block raises or yields a shorter prefix of the source, never more.
  std::mt19937 rng(3);
  Bytes sources[] = {TextBytes("abcabcabc"), Repeat(4096, 0x41), Repeat(15, 0x41), Mixed(5000, rng)};
  for (const Bytes& src : sources) {
    Bytes block = Compress(src);
    // Starts with the empty block and stops one byte short of the whole, so the valid block itself
    // is never tried.
    for (std::size_t cut = 0; cut < block.size(); ++cut) {
      Bytes part(block.begin(), block.begin() + cut);
      try {
        Bytes out = Decompress(part);
        // This has to come first: the comparison below walks src for as many bytes as out holds
        // and would run past its end if out were longer.
        ASSERT_LT(out.size(), src.size());
        ASSERT_TRUE(std::equal(out.begin(), out.end(), src.begin())) << "cut " << cut;
      } catch (const vcl::EReadError&) {
      }
    }
  }
}

TEST(ChunkedForm, BrokenStreamsRaiseAndLeaveTheDestinationAlone) {
  std::mt19937 rng(11);
  // 40,000 bytes need two chunks, so the cuts below also fall exactly between chunks, where only
  // Total tells that more must follow.
  Bytes valid[] = {Chunked(TextBytes("abcabcabc")), Chunked(Repeat(4095, 0x41)), Chunked(Mixed(40000, rng))};
  // Lengths and Total are little-endian. In "chunk past Total" the chunk needs 4 + 2 bytes but
  // Total grants 5. In "Total cuts a chunk header" a valid chunk comes first and two bytes remain,
  // so the error appears only after some data has been decoded.
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"chunk length 0", Hex("04 00 00 00 00 00 00 00")},
      {"chunk length -1", Hex("05 00 00 00 FF FF FF FF 80")},
      {"chunk length 40,000", Hex("44 9C 00 00 40 9C 00 00 80")},
      {"chunk past Total", Hex("05 00 00 00 02 00 00 00 80 61")},
      {"Total larger than the stream", Hex("0C 00 00 00 08 00 00 00 40 10 00 61 62 63 00")},
      {"Total negative", Hex("FF FF FF FF")},
      {"Total cuts a chunk header", Hex("08 00 00 00 02 00 00 00 80 61 00 00")},
      {"no Total", Hex("0C 00")},
  };
  for (const Bytes& v : valid)
    for (std::size_t cut = 0; cut < v.size(); ++cut)
      cases.push_back({"cut at " + std::to_string(cut), Bytes(v.begin(), v.begin() + cut)});
  for (const auto& [what, form] : cases) {
    vcl::TMemoryStream in, out;
    // Text already in the destination shows that a failed read neither appends to it nor clears
    // it.
    out.WriteBuffer("keep", 4);
    if (!form.empty()) in.WriteBuffer(form.data(), std::int64_t(form.size()));
    in.SetPosition(0);
    EXPECT_THROW(SknReadCompressed(in, out), vcl::EReadError) << what;
    ASSERT_EQ(out.Size(), 4) << what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Memory()), 4), "keep") << what;
  }
}

// Applies one to four random edits to a valid form. The decoder may accept the result or raise
// EReadError; another exception type would fail the test.
TEST(ChunkedForm, MutatedStreamsDecodeOrRaise) {
  std::mt19937 rng(424242);
  Bytes sources[] = {Mixed(3000, rng), Mixed(50000, rng), Repeat(9000, 7), TextBytes("abcabcabc")};
  int raised = 0, decoded = 0;
  for (const Bytes& src : sources) {
    Bytes form = Chunked(src);
    for (int round = 0; round < 1000; ++round) {
      Bytes m = form;
      for (int k = 1 + int(rng() % 4); k > 0; --k) {
        std::size_t at = rng() % m.size();
        switch (rng() % 3) {
          case 0: m[at] = Byte(rng()); break;
          case 1: m[at] ^= Byte(1u << (rng() % 8)); break;
          // Cuts the stream at a random place. At least one byte is kept because the next edit
          // takes a remainder by the size, which must not be zero.
          default: m.resize(at); if (m.empty()) m.push_back(0); break;
        }
      }
      vcl::TMemoryStream in, out;
      in.WriteBuffer(m.data(), std::int64_t(m.size()));
      in.SetPosition(0);
      try {
        SknReadCompressed(in, out);
        // The contents are not compared, since an edit can change a data byte and still leave a
        // well-formed stream.
        ++decoded;
      } catch (const vcl::EReadError&) {
        ASSERT_EQ(out.Size(), 0);
        ++raised;
      }
    }
  }
  // Both outcomes must occur, or the edits would be testing only one side of the decoder.
  EXPECT_GT(raised, 0);
  EXPECT_GT(decoded, 0);
}

TEST(StreamFields, IntegersAndShortStrings) {
  vcl::TMemoryStream s;
  SknWriteInt32(s, 0x12345678);
  SknWriteInt32(s, -2);
  SknWriteByte(s, 0xAB);
  // A short string has one length byte, so 300 characters are cut to 255 and the length is written
  // as FF.
  SknWriteShortString(s, std::string(300, 'x'));
  SknWriteShortString(s, "");
  // Covers the first ten bytes: two little-endian integers, with -2 as FE FF FF FF, then the
  // single byte and the string's length.
  EXPECT_EQ(ToHex(Bytes(s.Memory(), s.Memory() + 10)), "78 56 34 12 FE FF FF FF AB FF");
  s.SetPosition(0);
  EXPECT_EQ(SknReadInt32(s), 0x12345678);
  EXPECT_EQ(SknReadInt32(s), -2);
  EXPECT_EQ(SknReadByte(s), 0xAB);
  EXPECT_EQ(SknReadShortString(s), std::string(255, 'x'));
  EXPECT_EQ(SknReadShortString(s), "");
  EXPECT_THROW(SknReadByte(s), vcl::EStreamError);
}

TEST(StreamBlobs, StringListsInBothForms) {
  vcl::TStringList list;
  list.Add("first");
  list.Add("");
  list.Add(std::string(5000, 'z'));
  for (bool compressed : {false, true}) {
    vcl::TMemoryStream s;
    SknWriteStrings(s, list, compressed);
    if (!compressed) {
      // The comma expression rewinds the stream before the length is read. Each line, the empty
      // one and the last included, is followed by CR LF, so the length is 7 + 2 + 5,002 = 5,011.
      EXPECT_EQ(SknReadInt32((s.SetPosition(0), s)), 5 + 2 + 2 + 5000 + 2);
      EXPECT_EQ(ToHex(Bytes(s.Memory() + 4, s.Memory() + 11)), "66 69 72 73 74 0D 0A");
    }
    s.SetPosition(0);
    vcl::TStringList back;
    SknReadStrings(s, back, compressed);
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Text(), list.Text());
    // The reader has to stop right at the end of the blob, so that fields written after it can be
    // read.
    EXPECT_EQ(s.Position(), s.Size());
  }
  // A raw length beyond the stream raises before anything is allocated; the list keeps its lines.
  vcl::TMemoryStream bad;
  SknWriteInt32(bad, 0x7FFFFFF0);
  bad.WriteBuffer("abc", 3);
  bad.SetPosition(0);
  EXPECT_THROW(SknReadStrings(bad, list, false), vcl::EReadError);
  EXPECT_EQ(list.Count(), 3);
}

namespace {

// Fills the bitmap with seven colours so that neighbours differ in both directions: one step right
// moves one colour on, one step down moves two. Pixel (0, 3) has index 6, yellow, and (1, 3) wraps
// to black.
void PaintNoise(vcl::TBitmap& b) {
  const vcl::TColor colours[] = {vcl::clBlack, vcl::clWhite, vcl::clRed, vcl::clNavy, vcl::clLime,
                                 vcl::clGray, vcl::clYellow};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.Canvas()->SetPixels(x, y, colours[(x + 2 * y) % 7]);
}

// Lists the colours row by row from the top, so two bitmaps can be compared as vectors; their
// sizes are not part of the result.
std::vector<vcl::TColor> Pixels(vcl::TBitmap& b) {
  std::vector<vcl::TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.Canvas()->Pixels(x, y));
  return out;
}

// Reads a little-endian number byte by byte, whatever its alignment. Each byte is widened before
// the shift, so a high top byte cannot overflow a signed int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(DIBWriter, HeadersSizesAndPixelsForEachDepth) {
  // Color counts 2, 16 and 256 give 1, 4 and 8 bits with a table of four bytes per entry. With 0
  // the bitmap's own format decides, and 32 bits are written as 24. A count of 65,536 gives 24
  // bits and no table.
  struct Case { vcl::TPixelFormat format; int colors; int bits; std::uint32_t table; } cases[] = {
      {vcl::pf1bit, 2, 1, 8},     {vcl::pf24bit, 2, 1, 8},    {vcl::pf24bit, 16, 4, 64},
      {vcl::pf24bit, 256, 8, 1024}, {vcl::pf8bit, 256, 8, 1024}, {vcl::pf24bit, 0, 24, 0},
      {vcl::pf32bit, 0, 24, 0},   {vcl::pf16bit, 65536, 24, 0}, {vcl::pf8bit, 0, 8, 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " colors " << c.colors);
    vcl::TBitmap b(10, 3, c.format);
    PaintNoise(b);
    Bytes file = SknBitmapToDIBFile(b, c.colors);
    // The pixels as stored (a 1-, 8- or 16-bit bitmap already mapped the painted colours).
    std::vector<vcl::TColor> before = Pixels(b);
    // Rows are padded to whole 32-bit units. Ten pixels of 24 bits are 240 bits, so 8 units or 32
    // bytes; at 1 bit they still take 4 bytes.
    const std::uint32_t stride = ((10 * c.bits + 31) / 32) * 4;
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), file.size());
    // File header, info header, colour table and three rows: for 24 bits 14 + 40 + 0 + 96 = 150.
    EXPECT_EQ(file.size(), 14 + 40 + c.table + stride * 3);
    EXPECT_EQ(U32(file, 10), 14 + 40 + c.table);
    EXPECT_EQ(U32(file, 14), 40u);
    EXPECT_EQ(U32(file, 18), 10u);
    EXPECT_EQ(U32(file, 22), 3u);
    EXPECT_EQ(file[28], c.bits);
    EXPECT_EQ(U32(file, 34), stride * 3);
    vcl::TMemoryStream s;
    s.WriteBuffer(file.data(), std::int64_t(file.size()));
    s.SetPosition(0);
    vcl::TBitmap back;
    back.LoadFromStream(s);
    ASSERT_EQ(back.Width(), 10);
    ASSERT_EQ(back.Height(), 3);
    // Each colour of the picture is in the 16 classic colours, so every table keeps it,
    // except black and white only.
    if (c.bits != 1 || c.format == vcl::pf1bit) {
      EXPECT_EQ(Pixels(back), before);
    } else {
      // Reducing seven colours to two cannot keep the picture, so only membership in the
      // two-colour table is checked.
      for (vcl::TColor p : Pixels(back)) EXPECT_TRUE(p == vcl::clBlack || p == vcl::clWhite) << p;
    }
  }
  vcl::TBitmap mono(10, 3, vcl::pf1bit);
  // 14 + 40 + 8 for the table + 3 rows of 4 bytes.
  EXPECT_EQ(SknBitmapToDIBFile(mono, 2).size(), 74u);
  vcl::TBitmap empty;
  EXPECT_THROW(SknBitmapToDIBFile(empty, 2), vcl::Exception);
}

TEST(StreamBlobs, BitmapsInEveryFormReadBack) {
  // 13 pixels of 24 bits are 39 bytes, so each row needs a padding byte, which must not show up in
  // the pixels.
  vcl::TBitmap b(13, 5, vcl::pf24bit);
  PaintNoise(b);
  for (bool compressed : {false, true})
    for (int colors : {-1, 0, 16, 256}) {
      vcl::TMemoryStream s;
      SknWriteBitmap(s, b, compressed, colors);
      SknWriteByte(s, 0x5A);  // what follows the blob stays readable
      s.SetPosition(0);
      vcl::TBitmap back;
      // The reader is given the same `compressed` flag as the writer; the colour count is not
      // passed, so it has to come from the blob.
      SknReadBitmap(s, back, compressed);
      EXPECT_EQ(Pixels(back), Pixels(b)) << compressed << " " << colors;
      EXPECT_EQ(SknReadByte(s), 0x5A);
    }
  // A broken blob leaves the bitmap as it was.
  vcl::TMemoryStream bad;
  SknWriteInt32(bad, 4);
  // The length field matches the four bytes that follow, so the failure comes from the picture
  // data, which breaks off after the "BM" mark.
  bad.WriteBuffer("BMxx", 4);
  bad.SetPosition(0);
  vcl::TBitmap keep(2, 2);
  EXPECT_THROW(SknReadBitmap(bad, keep, false), vcl::Exception);
  EXPECT_EQ(keep.Width(), 2);
}
