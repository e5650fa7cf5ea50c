/*
 * Recognises BMP, TGA, DDS and JPEG data by its leading bytes and decodes it to 32-bit ARGB
 * pixels, one image per mip level and cube face. For each format a header reader first checks the
 * layout and that the file is long enough, and the pixel loops then read raw pointers on the
 * strength of those checks; run-length TGA data is checked packet by packet instead. Bad input
 * ends in EImageData. The functions at the end work on decoded images: choosing a filter, halving,
 * resizing and colour keying.
 */
#include "platform/d3dx9/d3dx9image.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/vcl/graphics.h"
#include "platform/vcl/sysutils.h"

namespace korvane::d3dx9 {

namespace {

// Bounds-checked little-endian reads over the file's bytes.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  const char* what;  // "BMP", "TGA" ... for messages

  [[noreturn]] void Fail(const std::string& reason) const { throw EImageData(std::string(what) + ": " + reason); }
  // Comparing the offset first keeps size - offset from wrapping below zero, and no sum of offset
  // and count is formed that could overflow.
  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size && count <= size - offset;
  }
  void Need(std::uint64_t offset, std::uint64_t count, const char* reason) const {
    if (!Has(offset, count)) Fail(reason);
  }
  // The reads check their own range, so header code may use them at offsets it has not yet proved
  // to exist; reads through the raw data pointer need a Has or Need beforehand.
  std::uint8_t U8(std::size_t o) const { Need(o, 1, "file is truncated"); return data[o]; }
  std::uint16_t U16(std::size_t o) const {
    Need(o, 2, "file is truncated");
    return std::uint16_t(data[o] | data[o + 1] << 8);
  }
  std::uint32_t U32(std::size_t o) const {
    Need(o, 4, "file is truncated");
    return std::uint32_t(data[o]) | std::uint32_t(data[o + 1]) << 8 | std::uint32_t(data[o + 2]) << 16 |
           std::uint32_t(data[o + 3]) << 24;
  }
};

// No file we read has a side beyond this; it keeps every size sum far from overflowing.
constexpr std::int64_t kMaxHeaderSide = 1 << 24;

// Runs twice for a picture: in the header reader against kMaxHeaderSide, before any size is
// multiplied, and in the BMP, TGA and DDS decoders against the caller's limit. The 64-bit
// arguments let unsigned 32-bit and negated signed sizes arrive unchanged.
void CheckSize(const Bytes& b, std::int64_t w, std::int64_t h, std::int64_t maxSide) {
  if (w <= 0 || h <= 0) b.Fail("picture has no pixels (" + std::to_string(w) + "x" + std::to_string(h) + ")");
  if (w > maxSide || h > maxSide)
    b.Fail("picture of " + std::to_string(w) + "x" + std::to_string(h) + " exceeds the limit of " +
           std::to_string(maxSide));
}

// One colour channel described by a bit mask, scaled to 8 bits.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  // 64 bits wide because a mask of all 32 bits needs a shift by 32 here, and because Get
  // multiplies values by 255.
  std::uint64_t maxValue = 0;

  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (m) {
      shift = std::countr_zero(m);
      maxValue = (std::uint64_t(1) << std::popcount(m >> shift)) - 1;
    }
  }
  // Moves the masked bits down and rescales them with rounding, so the largest value becomes 255.
  // In a 5-bit channel maxValue is 31, and 16 gives (16 * 255 + 15) / 31 = 132. An empty mask
  // answers `absent`, which also avoids dividing by zero.
  std::uint32_t Get(std::uint32_t px, std::uint32_t absent) const {
    if (!mask) return absent;
    std::uint64_t v = (px & mask) >> shift;
    // The maximum comes from the number of set bits, so mask 0x5 has maxValue 3 while its shifted
    // value can reach 5; without the clamp the result would spill into the neighbouring channel.
    if (v > maxValue) v = maxValue;  // a mask with gaps
    return std::uint32_t((v * 255 + maxValue / 2) / maxValue);
  }
};

// Turns a file's pixel layout into ARGB. A missing colour channel reads as 0 and a missing alpha
// as 255, so pictures without alpha come out opaque.
struct MaskSet {
  Channel r, g, b, a;
  std::uint32_t ToARGB(std::uint32_t px) const {
    return a.Get(px, 255) << 24 | r.Get(px, 0) << 16 | g.Get(px, 0) << 8 | b.Get(px, 0);
  }
};

// Joins 1 to 4 bytes with the lowest first: 11 22 33 (hex) becomes 0x332211, so blue-green-red
// bytes land in ARGB order with a zero alpha. There is no bounds check; the caller must have made
// one.
std::uint32_t ReadPixelBits(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

// Copies the header facts into the PictureInfo base of the result and takes over the pixels as its
// one level.
DecodedPicture SingleLevel(const PictureInfo& info, PixelImage&& image) {
  DecodedPicture pic;
  static_cast<PictureInfo&>(pic) = info;
  pic.levels.push_back(std::move(image));
  return pic;
}

// Averages each 8-bit channel separately, alpha included. The + 2 rounds to nearest: 0, 0, 1 and 1
// sum to 2 and give 1 instead of 0.
std::uint32_t Average4(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    std::uint32_t sum = (a >> s & 0xFF) + (b >> s & 0xFF) + (c >> s & 0xFF) + (d >> s & 0xFF);
    out |= ((sum + 2) / 4) << s;
  }
  return out;
}

// Blends channel by channel, from a at t = 0 to b at t = 1. Adding 0.5 before the cut to int
// rounds to nearest.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, float t) {
  std::uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    float v = float(a >> s & 0xFF) * (1.0f - t) + float(b >> s & 0xFF) * t;
    out |= std::uint32_t(std::clamp(int(v + 0.5f), 0, 255)) << s;
  }
  return out;
}

// The lowest byte is the first character, so 0x31545844 reads 'DXT1'. One unprintable byte
// switches the whole code to hexadecimal, which keeps control characters out of the message.
std::string FourCCText(std::uint32_t code) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    char c = char(code >> (8 * i) & 0xFF);
    if (c < 32 || c > 126) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", code);
      return hex;
    }
    s += c;
  }
  return "'" + s + "'";
}

}  // namespace

// ---- BMP

namespace {

// Where a BMP's pieces are and how its pixels are laid out, as its header says.
struct BmpLayout {
  PictureInfo info;
  int bpp = 0;
  bool core = false;
  bool topDown = false;
  std::uint32_t offBits = 0;
  MaskSet masks;
  // File offset of the palette; it and paletteCount are filled in for depths up to 8 bits and stay
  // 0 otherwise.
  std::size_t paletteAt = 0;
  std::uint32_t paletteCount = 0;
  std::uint64_t rowBytes = 0;
};

// Answers a layout whose palette and pixel rows are known to lie inside the file, which DecodeBMP
// relies on when it reads through plain pointers.
BmpLayout ReadBMPHeader(const Bytes& b) {
  const std::uint8_t* data = b.data;
  // 26 bytes are the 14-byte file header plus the smallest, 12-byte, info header.
  if (!b.Has(0, 26)) b.Fail("file is too short for a bitmap header");
  if (data[0] != 'B' || data[1] != 'M') b.Fail("not a bitmap (no BM signature)");
  BmpLayout l;
  l.offBits = b.U32(10);
  const std::uint32_t headerSize = b.U32(14);
  if (headerSize != 12 && (headerSize < 40 || headerSize > 255))
    b.Fail("unknown header size " + std::to_string(headerSize));
  b.Need(14, headerSize, "file is truncated inside the header");

  std::int64_t width, height;
  std::uint32_t compression = 0, colorsUsed = 0;
  // The 12-byte header has unsigned 16-bit sizes and 3-byte palette entries, and no compression or
  // colour count, so those two stay 0.
  l.core = headerSize == 12;
  if (l.core) {
    width = b.U16(18);
    height = b.U16(20);
    l.bpp = b.U16(24);
  } else {
    width = std::int32_t(b.U32(18));
    height = std::int32_t(b.U32(22));
    l.bpp = b.U16(28);
    compression = b.U32(30);
    colorsUsed = b.U32(46);
    // A negative height marks rows stored from the top down. Height is already 64-bit here, so
    // even the smallest 32-bit value can be negated; CheckSize then refuses it as too large.
    if (height < 0) {
      l.topDown = true;
      height = -height;
    }
  }
  CheckSize(b, width, height, kMaxHeaderSide);
  const int bpp = l.bpp;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    b.Fail(std::to_string(bpp) + " bits per pixel is not supported");
  if (compression == 1 || compression == 2) b.Fail("run-length compressed bitmaps are not supported");
  const bool bitfields = compression == 3 || compression == 6;
  if (compression != 0 && !(bitfields && (bpp == 16 || bpp == 32)))
    b.Fail("compression " + std::to_string(compression) + " is not supported");

  std::size_t afterHeader = 14 + headerSize;
  // Default masks for files that bring none: five bits per colour at 16 bits, eight at 32. Alpha
  // is left empty, so the spare bits do not make the picture transparent.
  if (bpp == 16) l.masks = {Channel(0x7C00), Channel(0x03E0), Channel(0x001F), Channel(0)};
  if (bpp == 32) l.masks = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), Channel(0)};
  if (bitfields) {
    // Masks inside a larger header, or right after the 40-byte one.
    const std::size_t at = 14 + 40;
    const bool alphaMask = compression == 6 || headerSize >= 56;
    l.masks = {Channel(b.U32(at)), Channel(b.U32(at + 4)), Channel(b.U32(at + 8)),
               Channel(alphaMask ? b.U32(at + 12) : 0)};
    // With a 40-byte header the masks are extra data behind it, three or four of 4 bytes each, and
    // whatever follows moves on by 12 or 16. Larger headers already count them in their size.
    if (headerSize == 40) afterHeader += compression == 6 ? 16 : 12;
  }
  if (bpp <= 8) {
    // A colour count of 0 means the full palette for the depth, for example 16 entries at 4 bits.
    l.paletteCount = colorsUsed ? colorsUsed : 1u << bpp;
    if (l.paletteCount > 256) b.Fail("palette of " + std::to_string(l.paletteCount) + " entries");
    l.paletteAt = afterHeader;
    b.Need(afterHeader, std::uint64_t(l.paletteCount) * (l.core ? 3 : 4), "file is truncated inside the palette");
  }
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes.
  l.rowBytes = (std::uint64_t(width) * std::uint64_t(bpp) + 31) / 32 * 4;
  b.Need(l.offBits, l.rowBytes * std::uint64_t(height), "pixel data is shorter than the header says");

  l.info.kind = ImageFileKind::BMP;
  l.info.width = int(width);
  l.info.height = int(height);
  // The format describes what the file holds; decoding goes by the masks or palette and gives ARGB
  // whatever is reported here.
  l.info.hasAlpha = bpp >= 16 && l.masks.a.mask != 0;
  l.info.format = picture_format::P8;
  if (bpp == 16) l.info.format = l.info.hasAlpha ? picture_format::A1R5G5B5
                                 : l.masks.g.mask == 0x07E0 ? picture_format::R5G6B5 : picture_format::X1R5G5B5;
  if (bpp == 24) l.info.format = picture_format::R8G8B8;
  if (bpp == 32) l.info.format = l.info.hasAlpha ? picture_format::A8R8G8B8 : picture_format::X8R8G8B8;
  return l;
}

}  // namespace

DecodedPicture DecodeBMP(const std::uint8_t* data, std::size_t size, int maxSide) {
  // Null data counts as an empty file, so the header check fails with a message before anything is
  // read through the pointer. The other decoders do the same.
  Bytes b{data, data ? size : 0, "BMP"};
  const BmpLayout l = ReadBMPHeader(b);
  CheckSize(b, l.info.width, l.info.height, maxSide);
  std::vector<std::uint32_t> palette;
  if (l.bpp <= 8) {
    const int entry = l.core ? 3 : 4;
    // Sized to 256 whatever the file supplies, so an index beyond a short palette reads opaque
    // black instead of running off the vector.
    palette.resize(256, 0xFF000000);
    for (std::uint32_t i = 0; i < l.paletteCount; ++i) {
      const std::uint8_t* p = data + l.paletteAt + i * entry;
      // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and the
      // colour made opaque.
      palette[i] = 0xFF000000 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
  }
  PixelImage img{l.info.width, l.info.height};
  for (int row = 0; row < img.height; ++row) {
    const std::uint8_t* src = data + l.offBits + l.rowBytes * std::uint64_t(row);
    // Rows run from the bottom up unless the header said otherwise, so file row 0 normally lands
    // on the last image row.
    const int y = l.topDown ? row : img.height - 1 - row;
    std::uint32_t* dst = &img.at(0, y);
    for (int x = 0; x < img.width; ++x) {
      switch (l.bpp) {
        // The leftmost pixel sits in the highest bit: x = 10 is byte 1, shifted right by 7 - 2 =
        // 5.
        case 1: dst[x] = palette[src[x >> 3] >> (7 - (x & 7)) & 1]; break;
        // Two pixels share a byte, the even column in the high half: x = 3 is the low half of byte
        // 1.
        case 4: dst[x] = palette[src[x >> 1] >> ((x & 1) ? 0 : 4) & 0xF]; break;
        case 8: dst[x] = palette[src[x]]; break;
        case 16: dst[x] = l.masks.ToARGB(ReadPixelBits(src + 2 * x, 2)); break;
        case 24: dst[x] = 0xFF000000 | ReadPixelBits(src + 3 * x, 3); break;
        default: dst[x] = l.masks.ToARGB(ReadPixelBits(src + 4 * x, 4)); break;
      }
    }
  }
  return SingleLevel(l.info, std::move(img));
}

// ---- TGA

namespace {

// What DecodeTGA needs from the header: `bytes` is the size of one pixel, 3 or 4, and `start` the
// file offset of the first pixel or packet.
struct TgaLayout {
  PictureInfo info;
  int type = 0;
  int bytes = 0;
  int descriptor = 0;
  std::size_t start = 0;
};

TgaLayout ReadTGAHeader(const Bytes& b) {
  const std::uint8_t* data = b.data;
  if (!b.Has(0, 18)) b.Fail("file is too short for a header");
  TgaLayout l;
  const int idLength = data[0];
  const int mapType = data[1];
  l.type = data[2];
  const int mapLength = b.U16(5);
  const int mapBits = data[7];
  const int width = b.U16(12);
  const int height = b.U16(14);
  const int bpp = data[16];
  l.descriptor = data[17];
  if (l.type != 2 && l.type != 10)
    b.Fail("image type " + std::to_string(l.type) + " is not supported (true-colour only)");
  if (mapType > 1) b.Fail("unknown colour-map type " + std::to_string(mapType));
  if (bpp != 24 && bpp != 32) b.Fail(std::to_string(bpp) + " bits per pixel is not supported");
  CheckSize(b, width, height, kMaxHeaderSide);

  // Skips the ID text and any colour map, which a true-colour file may carry unused. An ID of 10
  // bytes and 256 map entries of 24 bits give 18 + 10 + 768 = 796.
  l.start = 18 + std::size_t(idLength) + (mapType ? std::size_t(mapLength) * ((mapBits + 7) / 8) : 0);
  l.bytes = bpp / 8;
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  if (l.type == 2) {
    b.Need(l.start, count * std::uint64_t(l.bytes), "pixel data is shorter than the header says");
  } else {
    // A packet gives at most 128 pixels for at least 1 + bytes of data.
    b.Need(l.start, (count + 127) / 128 * std::uint64_t(1 + l.bytes), "run-length data is too short for the picture");
  }
  l.info.kind = ImageFileKind::TGA;
  l.info.width = width;
  l.info.height = height;
  l.info.hasAlpha = bpp == 32;
  l.info.format = bpp == 32 ? picture_format::A8R8G8B8 : picture_format::R8G8B8;
  return l;
}

}  // namespace

DecodedPicture DecodeTGA(const std::uint8_t* data, std::size_t size, int maxSide) {
  Bytes b{data, data ? size : 0, "TGA"};
  const TgaLayout l = ReadTGAHeader(b);
  const int width = l.info.width, height = l.info.height, bytes = l.bytes;
  CheckSize(b, width, height, maxSide);
  const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
  // Pixels are gathered in file order first, because a run-length packet may cross the end of a
  // row; the rows are put in place afterwards.
  std::vector<std::uint32_t> flat(count);
  auto pixelAt = [&](std::size_t o) {
    std::uint32_t v = ReadPixelBits(data + o, bytes);
    return bytes == 3 ? (v | 0xFF000000) : v;
  };
  if (l.type == 2) {
    for (std::uint64_t i = 0; i < count; ++i) flat[i] = pixelAt(l.start + i * bytes);
  } else {
    std::size_t pos = l.start;
    std::uint64_t i = 0;
    while (i < count) {
      const std::uint8_t head = b.U8(pos++);
      // The low seven bits hold the count less one, so a packet covers 1 to 128 pixels: head 0x82
      // repeats one stored pixel 3 times, 0x02 is followed by 3 separate pixels.
      const std::uint64_t n = (head & 0x7F) + 1u;
      // Must come before the writes below, which trust n to fit in what is left of `flat`.
      if (n > count - i) b.Fail("run-length packet runs past the end of the picture");
      if (head & 0x80) {
        b.Need(pos, bytes, "file is truncated inside the run-length data");
        const std::uint32_t v = pixelAt(pos);
        pos += bytes;
        std::fill_n(flat.begin() + std::ptrdiff_t(i), n, v);
      } else {
        b.Need(pos, n * bytes, "file is truncated inside the run-length data");
        for (std::uint64_t k = 0; k < n; ++k) flat[i + k] = pixelAt(pos + k * bytes);
        pos += n * bytes;
      }
      i += n;
    }
  }

  const bool topDown = l.descriptor & 0x20;
  const bool rightToLeft = l.descriptor & 0x10;
  PixelImage img(width, height);
  for (int row = 0; row < height; ++row) {
    // Both flips are applied while copying, so the image ends up with its top left pixel first
    // however the file was ordered.
    const int y = topDown ? row : height - 1 - row;
    const std::uint32_t* src = flat.data() + std::size_t(row) * width;
    for (int col = 0; col < width; ++col) img.at(rightToLeft ? width - 1 - col : col, y) = src[col];
  }
  return SingleLevel(l.info, std::move(img));
}

// ---- DDS

namespace {

// What DecodeDDS needs from the header: `bytes` is the size of one pixel, 3 or 4, and the masks
// say where its channels lie.
struct DdsLayout {
  PictureInfo info;
  int bytes = 0;
  MaskSet masks;
};

DdsLayout ReadDDSHeader(const Bytes& b) {
  const std::uint8_t* data = b.data;
  if (!b.Has(0, 128)) b.Fail("file is too short for a header");
  if (std::memcmp(data, "DDS ", 4) != 0) b.Fail("not a DDS file (no signature)");
  if (b.U32(4) != 124) b.Fail("header size " + std::to_string(b.U32(4)) + " is not 124");
  const std::uint32_t flags = b.U32(8);
  const std::uint32_t height = b.U32(12);
  const std::uint32_t width = b.U32(16);
  const std::uint32_t mipCount = b.U32(28);
  const std::uint32_t pfFlags = b.U32(80);
  const std::uint32_t fourCC = b.U32(84);
  const std::uint32_t bits = b.U32(88);
  const std::uint32_t caps2 = b.U32(112);
  if (pfFlags & 0x4) b.Fail("compressed format " + FourCCText(fourCC) + " is not supported");
  if (caps2 & 0x200000) b.Fail("volume textures are not supported");
  if (!(pfFlags & 0x40)) b.Fail("only RGB pixel formats are supported");
  if (bits != 24 && bits != 32) b.Fail(std::to_string(bits) + " bits per pixel is not supported");
  CheckSize(b, width, height, kMaxHeaderSide);

  DdsLayout l;
  PictureInfo& info = l.info;
  info.cube = caps2 & 0x200;
  if (info.cube && (caps2 & 0xFC00) != 0xFC00) b.Fail("cube map with a face missing");
  if (info.cube && width != height) b.Fail("cube map faces are not square");
  const int full = FullMipCount(int(width), int(height));
  // Without the mip flag, or with a count of 0, there is one level. The cap at 64 keeps the cast
  // to int in range and still exceeds any full chain, so absurd counts fail the next check.
  const int levels = (flags & 0x20000) && mipCount > 0 ? int(std::min<std::uint32_t>(mipCount, 64)) : 1;
  if (levels > full) b.Fail(std::to_string(mipCount) + " mip levels for a picture of " + std::to_string(width) + "x" +
                            std::to_string(height));
  l.bytes = int(bits / 8);
  // Adds up the chain with tightly packed rows, no side going below 1: 4x4 at 3 bytes with 3
  // levels is (16 + 4 + 1) * 3 = 63 bytes. A cube map needs that six times.
  std::uint64_t total = 0;
  for (int lv = 0; lv < levels; ++lv)
    total += std::uint64_t(std::max(1u, width >> lv)) * std::max(1u, height >> lv) * std::uint64_t(l.bytes);
  b.Need(128, total * (info.cube ? 6 : 1), "pixel data is shorter than the header says");

  info.hasAlpha = (pfFlags & 0x1) && b.U32(104) != 0;
  l.masks = {Channel(b.U32(92)), Channel(b.U32(96)), Channel(b.U32(100)), Channel(info.hasAlpha ? b.U32(104) : 0)};
  // When all three colour masks are empty the usual red, green, blue order is assumed, since the
  // picture would otherwise decode to black.
  if (!l.masks.r.mask && !l.masks.g.mask && !l.masks.b.mask)
    l.masks = {Channel(0xFF0000), Channel(0xFF00), Channel(0xFF), l.masks.a};
  info.kind = ImageFileKind::DDS;
  info.width = int(width);
  info.height = int(height);
  info.levelCount = levels;
  const bool bgr = l.masks.r.mask == 0xFF;
  if (bits == 24) info.format = picture_format::R8G8B8;
  else if (info.hasAlpha) info.format = bgr ? picture_format::A8B8G8R8 : picture_format::A8R8G8B8;
  else info.format = bgr ? picture_format::X8B8G8R8 : picture_format::X8R8G8B8;
  return l;
}

}  // namespace

DecodedPicture DecodeDDS(const std::uint8_t* data, std::size_t size, int maxSide) {
  Bytes b{data, data ? size : 0, "DDS"};
  const DdsLayout l = ReadDDSHeader(b);
  CheckSize(b, l.info.width, l.info.height, maxSide);
  DecodedPicture pic;
  static_cast<PictureInfo&>(pic) = l.info;
  std::size_t pos = 128;
  // Each face is stored with its whole mip chain before the next face starts, so level lv of face
  // f ends up at levels[f * levelCount + lv].
  for (int f = 0; f < (pic.cube ? 6 : 1); ++f) {
    for (int lv = 0; lv < pic.levelCount; ++lv) {
      PixelImage img(std::max(1, pic.width >> lv), std::max(1, pic.height >> lv));
      for (std::uint32_t& px : img.pixels) {
        px = l.masks.ToARGB(ReadPixelBits(data + pos, l.bytes));
        pos += std::size_t(l.bytes);
      }
      pic.levels.push_back(std::move(img));
    }
  }
  return pic;
}

// ---- JPEG

namespace {

PictureInfo ReadJPGHeader(const Bytes& b) {
  if (!b.Has(0, 4) || b.data[0] != 0xFF || b.data[1] != 0xD8) b.Fail("not a JPEG file (no start marker)");
  vcl::TJPEGHeader header;
  // Turns the JPEG reader's exception into EImageData, so callers have one type to catch for all
  // formats.
  try {
    header = vcl::ReadJPEGHeader(b.data, b.size);
  } catch (const vcl::EJPEG& e) {
    throw EImageData(e.what());
  }
  PictureInfo info;
  info.kind = ImageFileKind::JPG;
  info.format = picture_format::X8R8G8B8;
  info.width = header.Width;
  info.height = header.Height;
  return info;
}

}  // namespace

DecodedPicture DecodeJPG(const std::uint8_t* data, std::size_t size, int maxSide) {
  Bytes b{data, data ? size : 0, "JPEG"};
  const PictureInfo info = ReadJPGHeader(b);
  // libjpeg decodes at 1/2, 1/4 or 1/8 for little more than the cost of the smaller picture.
  int scale = 1;
  // Takes the smallest reduction that fits, with sides rounded up: 5000 pixels under a limit of
  // 2048 go 5000, 2500, 1250 and stop at scale 4.
  while (scale < 8 && ((info.width + scale - 1) / scale > maxSide || (info.height + scale - 1) / scale > maxSide))
    scale *= 2;
  if ((info.width + scale - 1) / scale > maxSide || (info.height + scale - 1) / scale > maxSide)
    b.Fail("picture of " + std::to_string(info.width) + "x" + std::to_string(info.height) +
           " exceeds the limit of " + std::to_string(maxSide) + " even at 1/8 of its size");
  PixelImage img;
  try {
    // The decoder asks for its buffer through the callback, which sizes img from the dimensions it
    // is given.
    vcl::DecodeJPEG32(data, size, scale, [&](int width, int height) {
      img = PixelImage(width, height);
      return img.pixels.data();
    });
  } catch (const vcl::EJPEG& e) {
    throw EImageData(e.what());
  }
  DecodedPicture pic = SingleLevel(info, std::move(img));
  // width and height in the result remain those of the full picture, while the level holds the
  // reduced one; scale tells callers how the two relate.
  pic.scale = scale;
  return pic;
}

// Reads the header without decoding pixels or applying a caller's size limit. The tests must stay
// in step with DecodePicture, or the two could take the same bytes for different formats.
PictureInfo ReadPictureInfo(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0) throw EImageData("picture: no data");
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ReadBMPHeader({data, size, "BMP"}).info;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return ReadJPGHeader({data, size, "JPEG"});
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return ReadDDSHeader({data, size, "DDS"}).info;
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) throw EImageData("PNG: pictures of this kind are not supported");
  // TGA has no signature at the front, so it is tried last and judged by plausible colour-map and
  // image type bytes.
  if (size >= 18 && data[1] <= 1 && (data[2] == 2 || data[2] == 10)) return ReadTGAHeader({data, size, "TGA"}).info;
  throw EImageData("picture: unknown file format");
}

DecodedPicture DecodePicture(const std::uint8_t* data, std::size_t size, int maxSide) {
  if (!data || size == 0) throw EImageData("picture: no data");
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBMP(data, size, maxSide);
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return DecodeJPG(data, size, maxSide);
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return DecodeDDS(data, size, maxSide);
  if (size >= 8 && std::memcmp(data, "\x89PNG", 4) == 0) throw EImageData("PNG: pictures of this kind are not supported");
  if (size >= 18 && data[1] <= 1 && (data[2] == 2 || data[2] == 10)) return DecodeTGA(data, size, maxSide);
  throw EImageData("picture: unknown file format");
}

// ---- Filters

PictureFilter FilterFromFlags(std::uint32_t flags, PictureFilter fallback) {
  if (flags == 0xFFFFFFFFu) return fallback;
  // Just the low byte selects the filter and higher bits are ignored: 0x80002 gives filter 2. A
  // low byte of 0 or above 5 takes the fallback.
  const std::uint32_t low = flags & 0xFF;
  if (low >= 1 && low <= 5) return PictureFilter(low);
  return fallback;
}

// Counts the levels down to 1x1, the original included, with the shorter side waiting at 1: 8x2,
// 4x1, 2x1, 1x1 makes 4.
int FullMipCount(int width, int height) {
  int n = 1;
  while (width > 1 || height > 1) {
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    ++n;
  }
  return n;
}

// Makes the next mip level. An odd side rounds down, so a width of 5 gives 2 and the last source
// column is not read.
PixelImage DownsampleHalf(const PixelImage& src, PictureFilter filter) {
  PixelImage dst(std::max(1, src.width / 2), std::max(1, src.height / 2));
  for (int y = 0; y < dst.height; ++y) {
    // The clamp matters when a side is already 1: both samples then fall on the same row or
    // column, and the average still has four terms.
    const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
    for (int x = 0; x < dst.width; ++x) {
      const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
      switch (filter) {
        // No scaling at all: keeps the top left part of the source.
        case PictureFilter::None: dst.at(x, y) = src.at(x, y); break;
        case PictureFilter::Point: dst.at(x, y) = src.at(x0, y0); break;
        default: dst.at(x, y) = Average4(src.at(x0, y0), src.at(x1, y0), src.at(x0, y1), src.at(x1, y1)); break;
      }
    }
  }
  return dst;
}

PixelImage Resample(const PixelImage& src, int width, int height, PictureFilter filter) {
  PixelImage dst(width, height);
  if (src.width == width && src.height == height) {
    dst.pixels = src.pixels;
    return dst;
  }
  const float sx = float(src.width) / float(width), sy = float(src.height) / float(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t& out = dst.at(x, y);
      if (filter == PictureFilter::None) {
        // Pixels beyond the source are left as the new image had them.
        if (x < src.width && y < src.height) out = src.at(x, y);
      } else if (filter == PictureFilter::Point) {
        // Maps the centre of the target pixel back to the source: going from 4 to 2 columns, x = 0
        // gives 0.5 * 2 = 1 and x = 1 gives 3. The min guards against rounding past the edge.
        out = src.at(std::min(int((float(x) + 0.5f) * sx), src.width - 1),
                     std::min(int((float(y) + 0.5f) * sy), src.height - 1));
      } else {
        // Subtracting 0.5 measures from source pixel centres. From 2 to 4 columns, x = 1 gives 1.5
        // * 0.5 - 0.5 = 0.25, a quarter of the way from column 0 to 1; x = 0 gives -0.25 and is
        // clamped to the edge.
        const float fx = std::clamp((float(x) + 0.5f) * sx - 0.5f, 0.0f, float(src.width - 1));
        const float fy = std::clamp((float(y) + 0.5f) * sy - 0.5f, 0.0f, float(src.height - 1));
        const int x0 = int(fx), y0 = int(fy);
        const int x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
        const std::uint32_t top = Lerp(src.at(x0, y0), src.at(x1, y0), fx - float(x0));
        const std::uint32_t bottom = Lerp(src.at(x0, y1), src.at(x1, y1), fx - float(x0));
        out = Lerp(top, bottom, fy - float(y0));
      }
    }
  }
  return dst;
}

// Compares colour alone, ignoring the alpha of both key and pixel, and clears matches to
// transparent black. The match is exact, so pixels a filter has already blended with the key
// colour are not caught.
void ApplyColorKey(PixelImage& image, std::uint32_t key) {
  for (std::uint32_t& px : image.pixels)
    if (((px ^ key) & 0x00FFFFFF) == 0) px = 0;
}

}  // namespace korvane::d3dx9
