// Stream routines of the widget library: block coder, chunked form, fields, blobs, DIB writer.
#include "widgets/sknstreams.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/vcl/sysutils.h"

namespace korvane::widgets {

using vcl::EReadError;
using vcl::TBitmap;
using vcl::TColor;
using vcl::TMemoryStream;
using vcl::TStream;

namespace {

// Marks a slot without a position; real positions end at 65534, because N is a Word, so the two
// never clash.
constexpr Word kEmptySlot = 0xFFFF;
// The distance field has 12 bits.
constexpr int kWindow = 4095;
// The length field has 4 bits and holds the length minus 3, which gives 3 to 18.
constexpr int kMaxMatch = 18;
// A run's count is stored less 16. At most 4079 (0x0FEF), it leaves the high nibble of the item's
// second byte zero, which together with the zero first byte marks a run.
constexpr int kMaxRun = 4095;

// Unsigned arithmetic keeps a top byte of 0x80 or more from being shifted into the sign of an int;
// FF FF FF FF gives -1.
std::int32_t LE32(const Byte* p) {
  return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                      std::uint32_t(p[3]) << 24);
}

[[noreturn]] void BrokenBlock() { throw EReadError("Compressed block is damaged"); }

}  // namespace

// ---- Block coder

Word SknCompressBlock(const Byte* S, Byte* D, Word N) {
  // The table lives on the stack: it cannot fail to be allocated, so the coder never raises.
  std::array<Word, 4096> table;
  table.fill(kEmptySlot);
  D[0] = 0x40;
  // X reads the source and Y writes items, from 3 on because the form byte and the first command
  // word come before them. Z is the place kept for the pending command word, and Bits counts the
  // flags gathered in Cmd.
  unsigned X = 0, Y = 3, Z = 1, Bits = 0;
  unsigned Cmd = 0;
  // Past the block's end the key reads zeros; only the choice of candidate depends on them.
  auto at = [&](unsigned i) -> unsigned { return i < N ? S[i] : 0; };
  // Leaving with Y <= N means the whole source was coded. A pass starts at Y = N at the latest and
  // adds at most a command word and a run item, 2 + 4 bytes, which is why D needs N + 6.
  while (X < N && Y <= N) {
    // A full command word is written only when another item follows, because the decoder rejects a
    // word without items.
    if (Bits > 15) {
      D[Z] = Byte(Cmd >> 8);
      D[Z + 1] = Byte(Cmd);
      Z = Y;
      Y += 2;
      Bits = 0;
    }
    unsigned limit = std::min<unsigned>(kMaxRun, N - X);
    unsigned R = 1;
    const Byte c = S[X];
    while (R < limit && S[X + R] == c) ++R;
    if (R >= 16) {
      D[Y] = 0;
      D[Y + 1] = Byte((R - 16) >> 8);
      D[Y + 2] = Byte((R - 16) & 255);
      D[Y + 3] = c;
      Y += 4;
      X += R;
      Cmd = ((Cmd << 1) | 1) & 0xFFFF;
    } else {
      // Hashes three bytes, the shortest match, to one of 4096 slots. A slot keeps just the latest
      // position and different bytes can share it, so the candidate is compared byte by byte
      // below.
      std::uint32_t key = ((((std::uint32_t(c) << 4) ^ at(X + 1)) << 4) ^ at(X + 2));
      key = ((key * 40543u) >> 4) & 4095;
      unsigned P = table[key];
      table[key] = Word(X);
      unsigned L = 0;
      if (P != kEmptySlot && X - P <= kWindow) {
        // P lies before X, so maxLen keeps both reads inside the source. A match may overlap its
        // own output: in ABABAB at X = 2 it has distance 2 and length 4.
        unsigned maxLen = std::min<unsigned>(kMaxMatch, N - X);
        while (L < maxLen && S[X + L] == S[P + L]) ++L;
      }
      if (L >= 3) {
        // P is an earlier X, so the distance is at least 1 and cannot be taken for a run. Distance
        // 300 (0x12C) with length 5 gives the bytes 0x12 and 0xC2.
        unsigned dist = X - P;
        D[Y] = Byte(dist >> 4);
        D[Y + 1] = Byte(((dist & 15) << 4) | (L - 3));
        Y += 2;
        X += L;
        Cmd = ((Cmd << 1) | 1) & 0xFFFF;
      } else {
        D[Y] = c;
        Y += 1;
        X += 1;
        Cmd = (Cmd << 1) & 0xFFFF;
      }
    }
    ++Bits;
  }
  // Moves the gathered flags to the top, where the decoder starts: the three flags 101 become
  // 0xA000.
  Cmd = (Cmd << (16 - Bits)) & 0xFFFF;
  D[Z] = Byte(Cmd >> 8);
  D[Z + 1] = Byte(Cmd);
  // The plain copy overwrites whatever was coded so far. An empty source ends here too, since Y is
  // 3, and gives the single byte 0x80.
  if (Y > N) {
    D[0] = 0x80;
    if (N) std::memcpy(D + 1, S, N);
    Y = unsigned(N) + 1;
  }
  return Word(Y);
}

// Takes the top bit of Cmd as the flag of the next item: 0 for a literal byte, 1 for a match or
// run. Out never exceeds room, so room - Out cannot wrap around in the checks before each copy.
Word SknDecompressBlock(const Byte* B, Byte* O, Word Size, Word Room) {
  if (Size == 0) BrokenBlock();
  if (B[0] == 0x80) {
    unsigned n = unsigned(Size) - 1;
    if (n > Room) BrokenBlock();
    if (n) std::memcpy(O, B + 1, n);
    return Word(n);
  }
  if (B[0] != 0x40 || Size < 3) BrokenBlock();
  const unsigned size = Size, room = Room;
  unsigned X = 3, Out = 0, Bits = 16;
  unsigned Cmd = unsigned(B[1]) << 8 | B[2];
  while (X < size) {
    if (Bits == 0) {
      // A command word always announces at least one item.
      if (X + 2 >= size) BrokenBlock();
      Cmd = unsigned(B[X]) << 8 | B[X + 1];
      X += 2;
      Bits = 16;
    }
    if (!(Cmd & 0x8000)) {
      if (Out >= room) BrokenBlock();
      O[Out++] = B[X++];
    } else {
      if (X + 2 > size) BrokenBlock();
      unsigned dist = unsigned(B[X]) << 4 | B[X + 1] >> 4;
      // The high nibble of B[X + 1] is zero here, so the count's high byte is at most 0x0F and a
      // run gives 16 to 4111 bytes.
      if (dist == 0) {
        if (X + 4 > size) BrokenBlock();
        unsigned R = (unsigned(B[X + 1]) << 8 | B[X + 2]) + 16;
        if (R > room - Out) BrokenBlock();
        std::memset(O + Out, B[X + 3], R);
        Out += R;
        X += 4;
      } else {
        unsigned L = (B[X + 1] & 15u) + 3;
        if (dist > Out || L > room - Out) BrokenBlock();
        Byte* dst = O + Out;
        const Byte* src = dst - dist;
        if (dist >= L) {
          std::memcpy(dst, src, L);
        } else {
          // Overlapping copy: a distance shorter than the length repeats the last bytes.
          for (unsigned i = 0; i < L; ++i) dst[i] = src[i];
        }
        Out += L;
        X += 2;
      }
    }
    Cmd = (Cmd << 1) & 0xFFFF;
    --Bits;
  }
  // The rest of the last command word is padding of zero bits; a set bit is an item cut off.
  if (Cmd != 0) BrokenBlock();
  return Word(Out);
}

// ---- Chunked form

void SknWriteCompressed(TStream& Source, TStream& Dest, std::int64_t Count) {
  // Total is known only after the last chunk, so a zero holds its place at P until then, and Dest
  // must allow going back. Total includes the 4-byte chunk lengths but not its own 4 bytes. A
  // Count of 40000 makes chunks of 32781 and 7219 source bytes.
  std::int64_t P = Dest.Position();
  SknWriteInt32(Dest, 0);
  std::int64_t Total = 0;
  std::vector<Byte> in(SknMaxBlockSource), out(SknMaxBlockSource + 6);
  while (Count > 0) {
    Word n = Word(std::min<std::int64_t>(Count, SknMaxBlockSource));
    Source.ReadBuffer(in.data(), n);
    Word size = SknCompressBlock(in.data(), out.data(), n);
    SknWriteInt32(Dest, size);
    Dest.WriteBuffer(out.data(), size);
    Total += size + 4;
    Count -= n;
  }
  if (Total > 0x7FFFFFFF) throw vcl::EWriteError("Compressed stream too large");
  std::int64_t end = Dest.Position();
  Dest.SetPosition(P);
  SknWriteInt32(Dest, std::int32_t(Total));
  Dest.SetPosition(end);
}

namespace {

// The most a block of L stored bytes can give: a stored block L - 1; a compressed one at most a
// run item's 4,111 bytes per 4 bytes, and never more than a chunk's 32,781.
std::int64_t ChunkOutputBound(const Byte* block, std::int64_t L) {
  // Reads the form byte, so L must be at least 1. 4111 / 4 is just under 1028; a compressed block
  // of 10 bytes is bounded by 10280, and from 32 bytes on the chunk limit applies.
  if (block[0] == 0x80) return L - 1;
  return std::min<std::int64_t>(SknMaxBlockSource, L * 1028);
}

}  // namespace

void SknReadCompressed(TStream& Source, TMemoryStream& Dest) {
  Byte head[4];
  if (Source.Read(head, 4) != 4) throw EReadError("Stream read error");
  const std::int64_t Total = LE32(head);
  if (Total < 0 || Total > Source.Size() - Source.Position())
    throw EReadError("Compressed stream: length beyond the stream");
  // The whole form is at hand first (its size is bounded by the stream) and its chunk lengths
  // are checked before anything is decoded. A memory stream other than Dest is decoded in place.
  std::vector<Byte> copy;
  const Byte* form;
  auto* memory = dynamic_cast<TMemoryStream*>(&Source);
  // Dest itself is excluded because growing it while decoding can move its memory and leave form
  // pointing at the old place.
  if (memory && memory != &Dest) {
    form = memory->Memory() + memory->Position();
    // Moves Source past the form, as Read does in the other branch.
    memory->Seek(Total, vcl::soCurrent);
  } else {
    copy.resize(std::size_t(Total));
    if (Total && Source.Read(copy.data(), Total) != Total) throw EReadError("Stream read error");
    form = copy.data();
  }
  std::int64_t bound = 0;
  for (std::int64_t at = 0; at < Total;) {
    if (Total - at < 4) throw EReadError("Compressed stream: chunk cut off");
    const std::int32_t L = LE32(form + at);
    if (L < 1 || L > SknMaxBlockSize || L > Total - at - 4)
      throw EReadError("Compressed stream: bad chunk length");
    bound += ChunkOutputBound(form + at + 4, L);
    at += 4 + L;
  }
  // Appending (the usual case) decodes straight into Dest and cuts it back on failure; writing
  // inside Dest collects the output first so that nothing is overwritten on failure. The first
  // room is at most a few times the form's size; beyond that it grows with what was decoded, so
  // a damaged stream is found before much is allocated.
  const std::int64_t oldSize = Dest.Size(), oldPos = Dest.Position();
  const bool appending = oldPos == oldSize;
  std::vector<Byte> pending;
  std::int64_t room = 0, produced = 0;
  // Either buffer may move when it grows, so out is worked out again for each chunk.
  auto grow = [&](std::int64_t size) {
    room = size;
    if (appending)
      Dest.SetSize(oldSize + room);
    else
      pending.resize(std::size_t(room));
  };
  try {
    // For a form of 100 bytes the first room is at most 66336 bytes, however large the bound.
    grow(std::min(bound, 8 * Total + 65536));
    for (std::int64_t at = 0; at < Total;) {
      const std::int32_t L = LE32(form + at);
      const Byte* block = form + at + 4;
      const std::int64_t most = ChunkOutputBound(block, L);
      // Doubling keeps the number of resizes low. The cap cannot fall below produced + most,
      // because bound already includes this chunk's most and those of the chunks before it.
      if (produced + most > room) grow(std::min(bound, std::max(produced + most, 2 * room)));
      Byte* out = (appending ? Dest.Memory() + oldSize : pending.data()) + produced;
      // Passing most as the room makes a block that gives more than its bound raise instead of
      // running past the buffer.
      produced += SknDecompressBlock(block, out, Word(L), Word(most));
      at += 4 + L;
    }
  } catch (...) {
    if (appending) {
      Dest.SetSize(oldSize);
      Dest.SetPosition(oldPos);
    }
    throw;
  }
  if (appending) {
    // The bounds can be higher than the real output, so the unused tail is cut off.
    Dest.SetSize(oldSize + produced);
    Dest.SetPosition(oldSize + produced);
  } else if (produced) {
    Dest.WriteBuffer(pending.data(), produced);
  }
}

// ---- Fixed fields

void SknWriteInt32(TStream& Stream, std::int32_t Value) {
  Byte b[4] = {Byte(Value), Byte(Value >> 8), Byte(Value >> 16), Byte(std::uint32_t(Value) >> 24)};
  Stream.WriteBuffer(b, 4);
}

std::int32_t SknReadInt32(TStream& Stream) {
  Byte b[4];
  Stream.ReadBuffer(b, 4);
  return std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                      std::uint32_t(b[3]) << 24);
}

void SknWriteByte(TStream& Stream, Byte Value) { Stream.WriteBuffer(&Value, 1); }

Byte SknReadByte(TStream& Stream) {
  Byte b;
  Stream.ReadBuffer(&b, 1);
  return b;
}

void SknWriteShortString(TStream& Stream, const std::string& S) {
  // Capped before the cast, as a length of 256 would otherwise become 0.
  Byte n = Byte(std::min<std::size_t>(S.size(), 255));
  SknWriteByte(Stream, n);
  if (n) Stream.WriteBuffer(S.data(), n);
}

std::string SknReadShortString(TStream& Stream) {
  Byte n = SknReadByte(Stream);
  std::string s(n, '\0');
  if (n) Stream.ReadBuffer(s.data(), n);
  return s;
}

// ---- Blobs

std::int64_t SknReadBlobSize(TStream& Stream) {
  // Callers size buffers from this count, so it is checked first: a count of 10 with 9 bytes left
  // raises.
  std::int64_t n = SknReadInt32(Stream);
  if (n < 0 || n > Stream.Size() - Stream.Position())
    throw EReadError("Blob length beyond the stream");
  return n;
}

namespace {

// Reads a raw or compressed blob into a fresh memory stream positioned at its start.
void ReadBlob(TStream& Stream, TMemoryStream& into, bool Compressed) {
  // The stream does not record which form was used, so Compressed must match what the writer was
  // given.
  if (Compressed) {
    SknReadCompressed(Stream, into);
  } else {
    std::int64_t n = SknReadBlobSize(Stream);
    into.SetSize(n);
    if (n) Stream.ReadBuffer(into.Memory(), n);
  }
  // Needed after SknReadCompressed, which leaves the position behind its output.
  into.SetPosition(0);
}

void WriteBlob(TStream& Stream, TMemoryStream& data, bool Compressed) {
  // SknWriteCompressed reads from the current position, which may stand at the end after the
  // caller's writes.
  data.SetPosition(0);
  std::int64_t n = data.Size();
  if (Compressed) {
    SknWriteCompressed(data, Stream, n);
  } else {
    SknWriteInt32(Stream, std::int32_t(n));
    if (n) Stream.WriteBuffer(data.Memory(), n);
  }
}

}  // namespace

void SknWriteStrings(TStream& Stream, const vcl::TStrings& List, bool Compressed) {
  TMemoryStream text;
  for (int i = 0; i < List.Count(); ++i) {
    // With a break after the last line too, a list of one empty line (CR LF) differs from an empty
    // list (no bytes).
    std::string line = List.Get(i) + "\r\n";
    text.WriteBuffer(line.data(), std::int64_t(line.size()));
  }
  WriteBlob(Stream, text, Compressed);
}

void SknReadStrings(TStream& Stream, vcl::TStrings& List, bool Compressed) {
  TMemoryStream data;
  ReadBlob(Stream, data, Compressed);
  // The size is passed along because the stored text has no terminating zero.
  List.SetText(std::string(reinterpret_cast<const char*>(data.Memory()), std::size_t(data.Size())));
}

void SknWriteBitmap(TStream& Stream, TBitmap& Bitmap, bool Compressed, int Colors) {
  TMemoryStream image;
  // Each branch yields a BMP image, so SknReadBitmap needs no Colors. For a monochrome bitmap the
  // compressed branch always writes 2 colours, while the raw one follows Colors.
  if (Colors == -1) {
    Bitmap.SaveToStream(image);
  } else if (Compressed) {
    SknBitmapToDIBStream(image, Bitmap, Colors);
  } else {
    std::vector<Byte> file = SknBitmapToDIBFile(Bitmap, Colors);
    image.WriteBuffer(file.data(), std::int64_t(file.size()));
  }
  WriteBlob(Stream, image, Compressed);
}

void SknReadBitmap(TStream& Stream, TBitmap& Bitmap, bool Compressed) {
  // The bitmap reads to the end of its stream: it gets one bounded by the stored length.
  TMemoryStream data;
  ReadBlob(Stream, data, Compressed);
  Bitmap.LoadFromStream(data);
}

// ---- DIB writer

namespace {

int OwnDepth(const TBitmap& b) {
  switch (b.PixelFormat()) {
    case vcl::pf1bit: return 1;
    case vcl::pf4bit: return 4;
    case vcl::pf8bit: return 8;
    case vcl::pf15bit: case vcl::pf16bit: return 16;
    case vcl::pf32bit: return 32;
    default: return 24;
  }
}

// The result is 1, 4, 8 or 24, and later code relies on it: below 24 there is a colour table of 1
// << bits entries, at 24 there is none.
int BitCountFor(const TBitmap& b, int Colors) {
  int bits;
  switch (Colors) {
    case 2: bits = 1; break;
    case 16: bits = 4; break;
    case 256: bits = 8; break;
    default: bits = OwnDepth(b); break;  // 0, and 65536 which names no depth of its own
  }
  return bits == 16 || bits == 32 ? 24 : bits;
}

// RGB of pixel x of a row in the bitmap's storage layout.
TColor PixelAt(const Byte* row, int x, vcl::TPixelFormat f, const std::vector<TColor>& palette) {
  auto fromPalette = [&](unsigned i) { return i < palette.size() ? palette[i] : vcl::clBlack; };
  switch (f) {
    // The leftmost pixel is the top bit: x = 10 is bit 5 of row[1].
    case vcl::pf1bit: return fromPalette((row[x >> 3] >> (7 - (x & 7))) & 1);
    case vcl::pf8bit: return fromPalette(row[x]);
    case vcl::pf15bit: {
      unsigned w = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
      unsigned r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
      // Repeating the top bits below reaches the full range: 31 gives 255 and 16 gives 132, where
      // a plain shift would end at 248.
      return vcl::RGB(int(r << 3 | r >> 2), int(g << 3 | g >> 2), int(b << 3 | b >> 2));
    }
    case vcl::pf16bit: {
      unsigned w = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
      unsigned r = (w >> 11) & 31, g = (w >> 5) & 63, b = w & 31;
      // Green has 6 bits in this format, so its top two are repeated: 63 gives 255.
      return vcl::RGB(int(r << 3 | r >> 2), int(g << 2 | g >> 4), int(b << 3 | b >> 2));
    }
    // The bytes are blue, green and red; the fourth is dropped.
    case vcl::pf32bit: return vcl::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: return vcl::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// The order matters: a colour's position here is its 4-bit pixel value, and the same list is
// written as the file's colour table.
const std::vector<TColor>& ClassicColours() {
  static const std::vector<TColor> table = {
      vcl::RGB(0, 0, 0),       vcl::RGB(128, 0, 0),   vcl::RGB(0, 128, 0),   vcl::RGB(128, 128, 0),
      vcl::RGB(0, 0, 128),     vcl::RGB(128, 0, 128), vcl::RGB(0, 128, 128), vcl::RGB(192, 192, 192),
      vcl::RGB(128, 128, 128), vcl::RGB(255, 0, 0),   vcl::RGB(0, 255, 0),   vcl::RGB(255, 255, 0),
      vcl::RGB(0, 0, 255),     vcl::RGB(255, 0, 255), vcl::RGB(0, 255, 255), vcl::RGB(255, 255, 255)};
  return table;
}

// Takes the palette of a new 8-bit bitmap, once, at the first call. It is padded to 256 because a
// BMP header with ClrUsed 0 announces a full table.
const std::vector<TColor>& DefaultPalette256() {
  static const std::vector<TColor> table = [] {
    TBitmap probe(1, 1, vcl::pf8bit);
    std::vector<TColor> t = probe.Palette();
    t.resize(256, vcl::clBlack);
    return t;
  }();
  return table;
}

// Compares squared distances; the first of equally near entries wins. RGB(100, 0, 0) is 10000 from
// black but 784 from RGB(128, 0, 0), so the classic table gives 1. An empty table gives 0.
int Nearest(const std::vector<TColor>& table, TColor c) {
  int best = 0;
  long bestDist = -1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    long dr = vcl::GetRValue(c) - vcl::GetRValue(table[i]);
    long dg = vcl::GetGValue(c) - vcl::GetGValue(table[i]);
    long db = vcl::GetBValue(c) - vcl::GetBValue(table[i]);
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) { bestDist = d; best = int(i); }
    if (d == 0) break;
  }
  return best;
}

}  // namespace

void SknInitBitmapInfo(TBitmap& Bitmap, TDIBHeader& Header, int Colors) {
  Header = TDIBHeader{};
  Header.Width = Bitmap.Width();
  Header.Height = Bitmap.Height();
  Header.BitCount = Word(BitCountFor(Bitmap, Colors));
  // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or 32
  // bytes. The 64-bit product keeps wide rows from overflowing.
  Header.SizeImage = std::uint32_t(((std::int64_t(Header.Width) * Header.BitCount + 31) / 32) * 4 *
                                   Header.Height);
}

void SknBitmapInfoSizes(TBitmap& Bitmap, int& HeaderSize, int& ImageSize, int Colors) {
  TDIBHeader h;
  SknInitBitmapInfo(Bitmap, h, Colors);
  // 48, 104 or 1064 bytes for 1, 4 or 8 bits, in step with the full tables SknGetBitmapBits
  // builds.
  HeaderSize = h.BitCount == 24 ? 40 : 40 + 4 * (1 << h.BitCount);
  ImageSize = int(h.SizeImage);
}

bool SknGetBitmapBits(TBitmap& Bitmap, TDIBHeader& Header, int Colors, std::vector<Byte>& Table,
                      std::vector<Byte>& Bits) {
  SknInitBitmapInfo(Bitmap, Header, Colors);
  const int w = Header.Width, h = Header.Height, bits = Header.BitCount;
  // The header is already filled here, but Table and Bits stay as the caller passed them.
  if (w <= 0 || h <= 0) return false;
  const vcl::TPixelFormat f = Bitmap.PixelFormat();
  const std::vector<TColor> own = (f == vcl::pf1bit || f == vcl::pf8bit) ? Bitmap.Palette()
                                                                          : std::vector<TColor>{};
  // The colour table: black and white, the 16 classic colours, or 256 (own palette first).
  std::vector<TColor> table;
  bool indicesAsStored = false;
  if (bits == 1) {
    // Black and white is a fixed table, so pixels are mapped by colour: if the bitmap's palette is
    // white, black, a stored 0 is written as 1. Otherwise the bits are kept along with the
    // bitmap's own two colours.
    if (Colors == 2 || own.size() < 2) {
      table = {vcl::clBlack, vcl::clWhite};
    } else {
      table.assign(own.begin(), own.begin() + 2);
      indicesAsStored = true;
    }
  } else if (bits == 4) {
    table = ClassicColours();
  } else if (bits == 8) {
    // The own colours keep their positions, so stored indices stay valid; the black padding agrees
    // with PixelAt for an index beyond the palette.
    if (f == vcl::pf8bit) {
      table = own;
      table.resize(256, vcl::clBlack);
      indicesAsStored = true;
    } else {
      table = DefaultPalette256();
    }
  }
  Table.clear();
  for (TColor c : table) {
    Table.push_back(Byte(vcl::GetBValue(c)));
    Table.push_back(Byte(vcl::GetGValue(c)));
    Table.push_back(Byte(vcl::GetRValue(c)));
    Table.push_back(0);
  }
  const std::size_t stride = std::size_t(((std::int64_t(w) * bits + 31) / 32) * 4);
  // The zero fill is needed: 1-bit and 4-bit pixels are ORed in, and row padding is not written
  // again.
  Bits.assign(stride * std::size_t(h), 0);
  // Nearest may scan 256 entries, so it runs once per distinct colour. The indices fit this table
  // only, hence a cache per call.
  std::unordered_map<TColor, int> cache;
  auto indexOf = [&](TColor c) {
    auto it = cache.find(c);
    if (it != cache.end()) return it->second;
    int i = Nearest(table, c);
    cache.emplace(c, i);
    return i;
  };
  for (int y = 0; y < h; ++y) {
    const Byte* src = static_cast<const Byte*>(Bitmap.ScanLine(y));
    Byte* dst = Bits.data() + stride * std::size_t(h - 1 - y);  // rows bottom-up
    for (int x = 0; x < w; ++x) {
      if (bits == 24) {
        TColor c = PixelAt(src, x, f, own);
        dst[3 * x] = Byte(vcl::GetBValue(c));
        dst[3 * x + 1] = Byte(vcl::GetGValue(c));
        dst[3 * x + 2] = Byte(vcl::GetRValue(c));
        continue;
      }
      int i;
      if (indicesAsStored)
        i = bits == 1 ? (src[x >> 3] >> (7 - (x & 7))) & 1 : src[x];
      else
        i = indexOf(PixelAt(src, x, f, own));
      // The left pixel takes the high bits: at 4 bits, indices 9 and 3 for x = 0 and 1 make 0x93.
      if (bits == 1)
        dst[x >> 3] |= Byte(i << (7 - (x & 7)));
      else if (bits == 4)
        dst[x >> 1] |= Byte((x & 1) ? i : i << 4);
      else
        dst[x] = Byte(i);
    }
  }
  return true;
}

std::vector<Byte> SknBitmapToDIBFile(TBitmap& Bitmap, int Colors) {
  if (Bitmap.Empty()) throw vcl::Exception("Bitmap ist ungültig");
  TDIBHeader h;
  std::vector<Byte> table, bits;
  if (!SknGetBitmapBits(Bitmap, h, Colors, table, bits)) throw vcl::Exception("Bitmap ist ungültig");
  const std::uint32_t headerSize = 40 + std::uint32_t(table.size());
  // The 14 bytes are the file header: 10 by 5 pixels at 24 bits give 40 + 160 + 14 = 214 bytes,
  // with the pixels starting at 54.
  const std::uint32_t size = headerSize + std::uint32_t(bits.size()) + 14;
  std::vector<Byte> out;
  out.reserve(size);
  // Fields go out one by one, low byte first, so neither struct padding nor the machine's byte
  // order reaches the file.
  auto put16 = [&](unsigned v) { out.push_back(Byte(v)); out.push_back(Byte(v >> 8)); };
  auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  // Comes out as the letters BM, the signature of a BMP file.
  put16(0x4D42);
  put32(size);
  put32(0);
  put32(headerSize + 14);
  put32(h.Size);
  put32(std::uint32_t(h.Width));
  put32(std::uint32_t(h.Height));
  put16(h.Planes);
  put16(h.BitCount);
  put32(h.Compression);
  put32(h.SizeImage);
  put32(std::uint32_t(h.XPelsPerMeter));
  put32(std::uint32_t(h.YPelsPerMeter));
  put32(h.ClrUsed);
  put32(h.ClrImportant);
  out.insert(out.end(), table.begin(), table.end());
  out.insert(out.end(), bits.begin(), bits.end());
  return out;
}

// With WithSize the output is a raw blob, which SknReadBitmap reads with Compressed false.
void SknWriteDIB(TStream& Stream, TBitmap& Bitmap, int Colors, bool WithSize) {
  std::vector<Byte> file = SknBitmapToDIBFile(Bitmap, Colors);
  if (WithSize) SknWriteInt32(Stream, std::int32_t(file.size()));
  Stream.WriteBuffer(file.data(), std::int64_t(file.size()));
}

void SknBitmapToDIBStream(TMemoryStream& Stream, TBitmap& Bitmap, int Colors) {
  SknWriteDIB(Stream, Bitmap, Bitmap.Monochrome() ? 2 : Colors, false);
  Stream.SetPosition(0);
}

}  // namespace korvane::widgets
