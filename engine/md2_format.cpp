/*
 * Decodes an MD2 file held in memory into key frames with scaled positions and a list of strip and
 * fan commands. Header counts and offsets are checked before they size an allocation or move a
 * read position. Frames are decoded first, then commands, whose vertex indices must exist in the
 * frames. Every refusal goes through one helper that empties the output, so a caller never sees a
 * half-read model.
 */
#include "engine/md2_format.h"

#include <algorithm>
#include <cstring>

namespace korvane::engine {

namespace {

// Assembled byte by byte, least significant first, so it works at any alignment and on any host
// byte order.
int32_t readI32(const uint8_t* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return int32_t(v);
}

// Copies the bit pattern instead of converting the number: the word 0x3F800000 becomes 1.0.
float readF32(const uint8_t* p) {
  const uint32_t v = uint32_t(readI32(p));
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

}  // namespace

bool ReadMD2(const uint8_t* Data, std::size_t Size, float ScaleFactor, TMD2Data& Out,
             std::string& Error) {
  Out = TMD2Data{};
  auto fail = [&](const char* why) {
    Out = TMD2Data{};
    Error = why;
    return false;
  };
  if (!Data || Size == 0) return fail("empty file");
  if (Size < std::size_t(MD2HeaderSize)) return fail("file shorter than its header");
  int32_t fields[17];
  for (int i = 0; i < 17; ++i) fields[i] = readI32(Data + 4 * i);
  TMD2Header header;
  std::memcpy(&header, fields, sizeof(header));
  Out.Header = header;
  const TMD2Header& h = Out.Header;
  if (uint32_t(h.Ident) != MD2Ident) return fail("not an MD2 file");
  if (h.NumFrames < 0 || h.NumFrames > MD2MaxFrames) return fail("frame count out of range");
  if (h.NumVertices < 0 || h.NumVertices > MD2MaxVertices)
    return fail("vertex count out of range");
  if (h.NumTriangles < 0 || int64_t(h.NumTriangles) * 3 > MD2MaxIndices)
    return fail("triangle count out of range");
  if (h.NumGLCommands < 0) return fail("command size out of range");
  // With 512 frames, 511 triangles give 513 × 511 = 262143 and pass; 512 triangles give 262656 and
  // are refused.
  if ((int64_t(h.NumFrames) + 1) * h.NumTriangles > MD2MaxFrameTriangles)
    return fail("too many triangles for its frames");
  const int64_t size = int64_t(Size);
  // Frames are 40 + 4 × vertices bytes each; the header's frame size is not consulted.
  const int64_t frameBytes = 40 + 4 * int64_t(h.NumVertices);
  // Summed in 64 bits, because an offset near the top of int32_t plus the frame bytes would
  // overflow 32.
  if (h.NumFrames > 0 &&
      (h.OffsetFrames < 0 || h.OffsetFrames + frameBytes * h.NumFrames > size))
    return fail("frames beyond the end of the file");

  // Frames, back to back.
  Out.Frames.resize(std::size_t(h.NumFrames));
  // Without frames the offset was not checked, so it must not be used to form a pointer.
  const uint8_t* p = Data + (h.NumFrames > 0 ? h.OffsetFrames : 0);
  for (TMD2Frame& f : Out.Frames) {
    for (int k = 0; k < 3; ++k) f.Scale[k] = readF32(p + 4 * k) * ScaleFactor;
    for (int k = 0; k < 3; ++k) f.Translate[k] = readF32(p + 12 + 4 * k);
    std::memcpy(f.Name, p + 24, 16);
    p += 40;
    f.Vertices.resize(std::size_t(h.NumVertices));
    for (TMD2Vertex& v : f.Vertices) {
      // Byte 100 with file scale 0.5, ScaleFactor 2 and translation -10 decodes to 100 × 1.0 - 10
      // = 90.
      v.X = p[0] * f.Scale[0] + f.Translate[0];
      v.Y = p[1] * f.Scale[1] + f.Translate[1];
      v.Z = p[2] * f.Scale[2] + f.Translate[2];
      v.LightNormal = p[3];
      p += 4;
    }
  }

  // GL commands: read while the words consumed are below the header's command size. Every
  // command must lie in the file, name vertices the frames have, and the whole list may not
  // give more triangles than the header counts.
  if (h.OffsetGLCommands > 0) {
    int64_t at = h.OffsetGLCommands, words = 0, triangles = 0;
    const int64_t vertexLimit = std::min<int64_t>(h.NumVertices, MD2MaxVertices);
    // Only the word count ends the list: a zero command is stored, uses one word and the walk goes
    // on.
    while (words < h.NumGLCommands) {
      if (int64_t(Out.GLCommands.size()) >= MD2MaxCommands) return fail("too many commands");
      if (at + 4 > size) return fail("commands beyond the end of the file");
      const int64_t n = readI32(Data + at);
      // Already widened to 64 bits, so negating the smallest int32_t cannot overflow.
      const int64_t count = n < 0 ? -n : n;
      if (count > MD2MaxCommands) return fail("command with too many vertices");
      if (at + 4 + 12 * count > size) return fail("commands beyond the end of the file");
      TGLCommand c;
      c.Count = int32_t(n);
      c.Vertices.resize(std::size_t(count));
      const uint8_t* q = Data + at + 4;
      for (TGLVertex& v : c.Vertices) {
        v.S = readF32(q);
        v.T = readF32(q + 4);
        v.VertexIndex = readI32(q + 8);
        if (v.VertexIndex < 0 || v.VertexIndex >= vertexLimit)
          return fail("command vertex index out of range");
        q += 12;
      }
      // A strip or fan of 5 vertices makes 3 triangles; fewer than 3 vertices make none.
      if (count >= 3) triangles += count - 2;
      if (triangles > h.NumTriangles) return fail("commands give more triangles than counted");
      Out.GLCommands.push_back(std::move(c));
      at += 4 + 12 * count;
      words += 1 + 3 * count;
    }
  }
  return true;
}

}  // namespace korvane::engine
