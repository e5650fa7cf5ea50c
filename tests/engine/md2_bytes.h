// Small MD2 files written in memory for the model and instance tests of both builds: frames of
// byte vertices (scale 1, no translation unless given) and GL commands as given, the header's
// offsets and sizes filled to match.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/md2_format.h"

namespace korvane::engine::testing {

struct MD2Point {
  uint8_t x = 0, y = 0, z = 0;
};

struct MD2Command {
  int32_t count = 0;  // > 0 strip, < 0 fan, 0 end marker
  std::vector<TGLVertex> vertices;
};

struct MD2Spec {
  std::vector<std::vector<MD2Point>> frames;  // every frame has the same vertex count
  std::vector<MD2Command> commands;           // written as given (add the end marker yourself)
  int32_t triangles = -1;                     // -1: as many as the commands give
  float scale = 1.0f;
};

inline void PutI32(std::vector<uint8_t>& b, std::size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
inline void AppendI32(std::vector<uint8_t>& b, int32_t v) {
  b.resize(b.size() + 4);
  PutI32(b, b.size() - 4, v);
}
inline void AppendF32(std::vector<uint8_t>& b, float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  AppendI32(b, v);
}

inline std::vector<uint8_t> MD2Bytes(const MD2Spec& s) {
  const int32_t nv = s.frames.empty() ? 0 : int32_t(s.frames[0].size());
  int32_t triangles = 0, words = 0;
  for (const MD2Command& c : s.commands) {
    const int32_t n = int32_t(c.vertices.size());
    if (n >= 3) triangles += n - 2;
    words += 1 + 3 * n;
  }
  if (s.triangles >= 0) triangles = s.triangles;
  std::vector<uint8_t> b(MD2HeaderSize, 0);
  PutI32(b, 0, int32_t(MD2Ident));
  PutI32(b, 4, 8);
  PutI32(b, 8, 64);
  PutI32(b, 12, 64);
  PutI32(b, 16, 40 + 4 * nv);
  PutI32(b, 24, nv);
  PutI32(b, 32, triangles);
  PutI32(b, 36, words);
  PutI32(b, 40, int32_t(s.frames.size()));
  PutI32(b, 56, MD2HeaderSize);
  for (const auto& frame : s.frames) {
    for (int k = 0; k < 3; ++k) AppendF32(b, s.scale);
    for (int k = 0; k < 3; ++k) AppendF32(b, 0);
    b.resize(b.size() + 16, 0);
    for (const MD2Point& p : frame) b.insert(b.end(), {p.x, p.y, p.z, 0});
  }
  PutI32(b, 60, s.commands.empty() ? 0 : int32_t(b.size()));
  for (const MD2Command& c : s.commands) {
    AppendI32(b, c.count);
    for (const TGLVertex& v : c.vertices) {
      AppendF32(b, v.S);
      AppendF32(b, v.T);
      AppendI32(b, v.VertexIndex);
    }
  }
  PutI32(b, 64, int32_t(b.size()));
  return b;
}

// A strip over vertices 0..n-1 with s = index, t = 0.
inline MD2Command Strip(std::vector<int32_t> indices, bool fan = false) {
  MD2Command c;
  c.count = fan ? -int32_t(indices.size()) : int32_t(indices.size());
  for (int32_t i : indices) c.vertices.push_back(TGLVertex{float(i), 0, i});
  return c;
}

inline std::string AsText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

}  // namespace korvane::engine::testing
