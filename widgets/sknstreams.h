// Stream routines of the widget library (unit SknStreams): the LZ77 block coder, the chunked
// compressed form, fixed fields, short strings, string and bitmap blobs and the DIB writer.
// Integers in streams are little-endian; the command words inside a compressed block are
// big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/classes.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/types.h"

namespace korvane::widgets {

using vcl::Byte;
using vcl::Word;

// Largest source of one block in the chunked form, and the largest stored block (stored form).
constexpr int SknMaxBlockSource = 32781;
constexpr int SknMaxBlockSize = SknMaxBlockSource + 1;

// ---- Block coder
// Compresses N bytes into Dest, which must hold N + 6 bytes; returns the block size (at most
// N + 1: a block that would grow is written in the stored form).
Word SknCompressBlock(const Byte* Source, Byte* Dest, Word N);
// Decodes a block of Size bytes into Dest, which holds Room bytes; returns the bytes produced.
// A block that is not well formed (unknown first byte, an item or command word cut off, a match
// reaching before the first output byte, more output than Room) raises EReadError; nothing is
// read or written outside the two buffers.
Word SknDecompressBlock(const Byte* Source, Byte* Dest, Word Size, Word Room);

// ---- Chunked form: Int32 Total, then per chunk Int32 L and an L-byte block.
// Reads Count bytes from Source's position and appends their chunked form to Dest.
void SknWriteCompressed(vcl::TStream& Source, vcl::TStream& Dest, std::int64_t Count);
// Reads one chunked form from Source and writes the decoded bytes at Dest's position. A broken
// form raises EReadError and leaves Dest as it was.
void SknReadCompressed(vcl::TStream& Source, vcl::TMemoryStream& Dest);

// ---- Fixed fields (a short read raises EStreamError)
void SknWriteInt32(vcl::TStream& Stream, std::int32_t Value);
std::int32_t SknReadInt32(vcl::TStream& Stream);
void SknWriteByte(vcl::TStream& Stream, Byte Value);
Byte SknReadByte(vcl::TStream& Stream);
// A length byte min(length, 255), then that many characters (longer strings are cut).
void SknWriteShortString(vcl::TStream& Stream, const std::string& S);
std::string SknReadShortString(vcl::TStream& Stream);

// ---- Blobs: raw (Int32 byte count, then the bytes) or the chunked compressed form.
// String lists travel as their text, each line ended by CR LF.
void SknWriteStrings(vcl::TStream& Stream, const vcl::TStrings& List, bool Compressed);
void SknReadStrings(vcl::TStream& Stream, vcl::TStrings& List, bool Compressed);
// Colors: -1 the bitmap's own BMP stream; 0 its own depth; 2, 16, 256 a DIB of 1, 4 or 8 bits
// with a colour table; 65536 its own depth as well (16 and 32 bits become 24).
void SknWriteBitmap(vcl::TStream& Stream, vcl::TBitmap& Bitmap, bool Compressed, int Colors);
// Reads either form; a broken blob raises and leaves the bitmap as it was.
void SknReadBitmap(vcl::TStream& Stream, vcl::TBitmap& Bitmap, bool Compressed);
// Reads a raw blob's Int32 count and checks that the stream holds that many bytes.
std::int64_t SknReadBlobSize(vcl::TStream& Stream);

// ---- DIB writer
// The 40-byte information header of a BMP file.
struct TDIBHeader {
  std::uint32_t Size = 40;
  std::int32_t Width = 0, Height = 0;
  Word Planes = 1, BitCount = 0;
  std::uint32_t Compression = 0;  // uncompressed RGB
  std::uint32_t SizeImage = 0;
  std::int32_t XPelsPerMeter = 0, YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0, ClrImportant = 0;
};

void SknInitBitmapInfo(vcl::TBitmap& Bitmap, TDIBHeader& Header, int Colors);
// HeaderSize: 40 for 24 bits, else 40 plus the colour table; ImageSize from the header.
void SknBitmapInfoSizes(vcl::TBitmap& Bitmap, int& HeaderSize, int& ImageSize, int Colors);
// Fills the header, the colour table (4 bytes per entry, B G R 0) and the bottom-up rows.
// Pixels are mapped to the nearest table colour unless the table is the bitmap's own.
bool SknGetBitmapBits(vcl::TBitmap& Bitmap, TDIBHeader& Header, int Colors,
                      std::vector<Byte>& Table, std::vector<Byte>& Bits);
// The BMP file image: file header, info header with colour table, bits. An empty bitmap raises
// Exception "Bitmap ist ungültig".
std::vector<Byte> SknBitmapToDIBFile(vcl::TBitmap& Bitmap, int Colors);
void SknWriteDIB(vcl::TStream& Stream, vcl::TBitmap& Bitmap, int Colors, bool WithSize);
// The file image without a size in front (a monochrome bitmap always with 2 colours); the stream
// is left at its start.
void SknBitmapToDIBStream(vcl::TMemoryStream& Stream, vcl::TBitmap& Bitmap, int Colors);

}  // namespace korvane::widgets
