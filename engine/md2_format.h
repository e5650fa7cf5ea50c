// The MD2 file format as both builds read it: the header, the key frames with decoded vertex
// positions, the GL command list, and the walk that turns strips and fans into triangles. No
// device and no engine: both builds' models, the asset tool and the fuzz target read through it.
//
// MD2 files are outside input: every offset and count of the header is checked against the
// bytes before use, and a file beyond the limits below is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engine {

// Limits of the reader; a file beyond them is refused.
constexpr int32_t MD2MaxFrames = 512;
constexpr int32_t MD2MaxVertices = 2048;
constexpr int32_t MD2MaxIndices = 65000;    // 3 × triangle count
constexpr int32_t MD2MaxCommands = 100001;  // commands, and vertices of one command
// Key frames times triangles: the models expand every frame into triangles of their own (one
// more for the blend), so a small file with many cheap frames and a large triangle count would
// ask for a gigabyte. The game's largest figure has 56,576; this allows about 25 MB.
constexpr int64_t MD2MaxFrameTriangles = 262144;
constexpr int32_t MD2HeaderSize = 68;
constexpr uint32_t MD2Ident = 0x32504449;  // "IDP2"

struct TMD2Header {
  int32_t Ident = 0, Version = 0, SkinWidth = 0, SkinHeight = 0, FrameSize = 0, NumSkins = 0,
          NumVertices = 0, NumTexCoords = 0, NumTriangles = 0, NumGLCommands = 0, NumFrames = 0,
          OffsetSkins = 0, OffsetTexCoords = 0, OffsetTriangles = 0, OffsetFrames = 0,
          OffsetGLCommands = 0, OffsetEnd = 0;
};
static_assert(sizeof(TMD2Header) == MD2HeaderSize);

struct TMD2Vertex {
  float X = 0, Y = 0, Z = 0;  // decoded position
  uint8_t LightNormal = 0;    // kept, not used
};

struct TMD2Frame {
  float Scale[3] = {};  // already multiplied by the reader's scale factor
  float Translate[3] = {};
  char Name[16] = {};
  std::vector<TMD2Vertex> Vertices;
};

struct TGLVertex {
  float S = 0, T = 0;
  int32_t VertexIndex = 0;
};

// Count > 0 a triangle strip, < 0 a fan, 0 the end marker (no vertices).
struct TGLCommand {
  int32_t Count = 0;
  std::vector<TGLVertex> Vertices;
};

// What the reader takes from a file; skins, texture coordinates and the triangle table are not
// read (the commands carry the coordinates).
struct TMD2Data {
  TMD2Header Header;
  std::vector<TMD2Frame> Frames;
  std::vector<TGLCommand> GLCommands;
};

// Reads an MD2 file from memory (the bytes are only read, never kept); vertex positions are
// decoded with each frame's scale times ScaleFactor. False, with Out empty (header zeroed) and
// the reason in Error, for a file the reader refuses: not "IDP2", shorter than its header, counts
// beyond the limits, frames or commands past the end, a command vertex index outside the frame,
// or commands that give more triangles than the header counts.
bool ReadMD2(const uint8_t* Data, std::size_t Size, float ScaleFactor, TMD2Data& Out,
             std::string& Error);

// Walks the triangles the commands make, at most `Limit`, in the order the models store them:
// Visit(a, b, c, odd) with the triangle's vertices as the command lists them (a the strip's
// earliest or the fan's centre). A model stores an odd strip triangle as b, c, a and any other
// as c, b, a, so that alternate strip triangles keep one winding.
template <class Visit>
void forEachCommandTriangle(const std::vector<TGLCommand>& Commands, std::size_t Limit,
                            Visit visit) {
  std::size_t made = 0;
  for (const TGLCommand& c : Commands) {
    const int32_t count = int32_t(c.Vertices.size());
    const bool strip = c.Count > 0;
    for (int32_t k = 2; k < count && made < Limit; ++k, ++made)
      visit(c.Vertices[std::size_t(strip ? k - 2 : 0)], c.Vertices[std::size_t(k - 1)],
            c.Vertices[std::size_t(k)], strip && (k - 2) % 2 == 1);
  }
}

}  // namespace korvane::engine
