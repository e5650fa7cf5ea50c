// Small BMP, TGA and DDS writers for the picture and texture tests: every file the tests read is
// written by them from known pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "platform/d3dx9/d3dx9image.h"

namespace korvane::test_pictures {

using korvane::d3dx9::PixelImage;

// Builds BMP, TGA and DDS files byte by byte in memory and patches the size stated in a JPEG. The
// writers append header fields through Put16 and Put32 and then the pixel data, so the order of
// the calls is the file layout and no field can be moved or left out. Pixels are 32-bit values
// with blue in the lowest byte and alpha in the highest. No state is kept between calls, and the
// caller gets the finished bytes.
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
// Low half first keeps the value little-endian: 0x12345678 becomes 78 56 34 12.
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BMP with a 40-byte header in 1, 4, 8 (palette of the picture's colours), 24 or 32 bits.
inline std::vector<std::uint8_t> WriteBMP(const PixelImage& img, int bpp, bool topDown) {
  std::vector<std::uint32_t> palette;
  std::map<std::uint32_t, std::uint32_t> index;
  // emplace succeeds only for a colour not seen before, so palette numbers follow first
  // appearance. The picture may hold at most 2, 16 or 256 colours for 1, 4 or 8 bits, or the
  // numbers no longer fit their pixels.
  if (bpp <= 8)
    for (std::uint32_t px : img.pixels)
      if (index.emplace(px, std::uint32_t(palette.size())).second) palette.push_back(px);
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32
  // gives 4 words, so 16 bytes with one of padding.
  const std::uint32_t rowBytes = (std::uint32_t(img.width) * bpp + 31) / 32 * 4;
  const std::uint32_t offBits = 14 + 40 + std::uint32_t(palette.size()) * 4;
  std::vector<std::uint8_t> out = {'B', 'M'};
  Put32(out, offBits + rowBytes * std::uint32_t(img.height));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, std::uint32_t(img.width));
  // A negative height tells the reader that the top row comes first.
  Put32(out, std::uint32_t(topDown ? -img.height : img.height));
  Put16(out, 1);
  Put16(out, std::uint32_t(bpp));
  Put32(out, 0);
  Put32(out, rowBytes * std::uint32_t(img.height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, std::uint32_t(palette.size()));
  Put32(out, 0);
  for (std::uint32_t c : palette) Put32(out, c & 0xFFFFFF);
  for (int row = 0; row < img.height; ++row) {
    // Bottom-up files start with the last row: with height 3, row 0 takes y = 2.
    const int y = topDown ? row : img.height - 1 - row;
    std::vector<std::uint8_t> line(rowBytes, 0);
    for (int x = 0; x < img.width; ++x) {
      const std::uint32_t px = img.at(x, y);
      switch (bpp) {
        // The leftmost pixel sits in the highest bit: x = 9 goes to byte 1, shifted by 6.
        case 1: line[std::size_t(x / 8)] |= std::uint8_t(index[px] << (7 - x % 8)); break;
        case 4: line[std::size_t(x / 2)] |= std::uint8_t(index[px] << (x % 2 ? 0 : 4)); break;
        case 8: line[std::size_t(x)] = std::uint8_t(index[px]); break;
        default:
          // Lowest byte first gives blue, green, red; at 24 bits the loop ends before alpha.
          for (int k = 0; k < bpp / 8; ++k) line[std::size_t(x * bpp / 8 + k)] = std::uint8_t(px >> (8 * k));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// A true-colour TGA, raw or run-length (runs of equal pixels, raw packets otherwise).
inline std::vector<std::uint8_t> WriteTGA(const PixelImage& img, int bpp, bool topDown, bool rle) {
  std::vector<std::uint8_t> out = {0, 0, std::uint8_t(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, std::uint32_t(img.width));
  Put16(out, std::uint32_t(img.height));
  out.push_back(std::uint8_t(bpp));
  // Bit 0x20 puts the origin at the top, and the low bits give the number of alpha bits.
  out.push_back(std::uint8_t((topDown ? 0x20 : 0) | (bpp == 32 ? 8 : 0)));
  // Flattened in file order first, so a run may continue from one row into the next.
  std::vector<std::uint32_t> order;
  for (int row = 0; row < img.height; ++row)
    for (int x = 0; x < img.width; ++x) order.push_back(img.at(x, topDown ? row : img.height - 1 - row));
  auto pixel = [&](std::uint32_t px) {
    for (int k = 0; k < bpp / 8; ++k) out.push_back(std::uint8_t(px >> (8 * k)));
  };
  if (!rle) {
    for (std::uint32_t px : order) pixel(px);
    return out;
  }
  for (std::size_t i = 0; i < order.size();) {
    std::size_t run = 1;
    while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
    if (run > 1) {
      // The high bit marks a run and the low seven bits hold its length minus one, hence the limit
      // of 128: five equal pixels give 0x84.
      out.push_back(std::uint8_t(0x80 | (run - 1)));
      pixel(order[i]);
    } else {
      // A raw packet also stores its count minus one, so 0 announces a single pixel.
      out.push_back(0);
      pixel(order[i]);
    }
    i += run;
  }
  return out;
}

// An uncompressed DDS: `images` are the levels of one picture, or for a cube six faces of
// `cubeLevels` levels each.
inline std::vector<std::uint8_t> WriteDDS(const std::vector<PixelImage>& images, int bpp, bool alpha, bool cube,
                                          int cubeLevels = 1) {
  // For a cube the header counts the levels of one face, so images must hold six times cubeLevels
  // pictures.
  const int levels = cube ? cubeLevels : int(images.size());
  std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
  Put32(out, 124);
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (levels > 1 ? 0x20000 : 0));
  Put32(out, std::uint32_t(images[0].height));
  Put32(out, std::uint32_t(images[0].width));
  Put32(out, std::uint32_t(images[0].width * bpp / 8));
  Put32(out, 0);
  Put32(out, std::uint32_t(levels));
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);
  Put32(out, 0x40 | (alpha ? 0x1 : 0));
  Put32(out, 0);
  Put32(out, std::uint32_t(bpp));
  Put32(out, 0xFF0000);
  Put32(out, 0xFF00);
  Put32(out, 0xFF);
  Put32(out, alpha ? 0xFF000000 : 0);
  Put32(out, 0x1000 | (levels > 1 ? 0x400008 : 0) | (cube ? 0x8 : 0));
  Put32(out, cube ? 0x200 | 0xFC00 : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // Pictures go out in the order given: largest level first, and for a cube all levels of one face
  // before the next face.
  for (const PixelImage& img : images)
    for (std::uint32_t px : img.pixels)
      for (int k = 0; k < bpp / 8; ++k) out.push_back(std::uint8_t(px >> (8 * k)));
  return out;
}

// Where the frame header's marker (0xFFC0) stands in a baseline JPEG; 0 when there is none.
inline std::size_t JpegFrameHeaderAt(const std::vector<std::uint8_t>& jpeg) {
  // Starts behind the two-byte start marker; the bound keeps the size bytes at i + 5 to i + 8
  // inside the data.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  return 0;
}

// The same JPEG claiming another size in its frame header.
inline std::vector<std::uint8_t> WithClaimedJpegSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  // The input must contain a baseline frame header, because a result of 0 is not told apart here.
  // Height precedes width, each high byte first: 300 is stored as 01 2C.
  const std::size_t at = JpegFrameHeaderAt(jpeg);
  jpeg[at + 5] = std::uint8_t(height >> 8), jpeg[at + 6] = std::uint8_t(height);
  jpeg[at + 7] = std::uint8_t(width >> 8), jpeg[at + 8] = std::uint8_t(width);
  return jpeg;
}

}  // namespace korvane::test_pictures
