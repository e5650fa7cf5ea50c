// The record of device calls that the null backend keeps, for tests to read, search and clear.
// Each entry is compact: the method, its main arguments as numbers, the main object argument
// (a texture, buffer, surface or block, compared by identity only) and the result; draws also
// carry what they drew with.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d9/d3d9types.h"

namespace korvane::d3d9 {

struct DrawRecord {
  D3DPRIMITIVETYPE primitive = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  UINT vertexCount = 0;       // vertices the draw reads (numVertices for indexed draws)
  UINT start = 0;             // start vertex, or start index for indexed draws
  INT baseVertexIndex = 0;
  DWORD fvf = 0;              // 0 when a declaration rules
  const void* declaration = nullptr;
  UINT stride = 0;            // of stream 0, or of the UP data
  const void* textures[D3DMAXSTAGES] = {};
};

struct LoggedCall {
  const char* method = "";    // "SetRenderState", "DrawIndexedPrimitive", "VertexBuffer.Lock" ...
  DWORD args[4] = {};         // main arguments in call order (states, values, indices, flags)
  BYTE argCount = 0;
  const void* object = nullptr;  // the main object argument, or null
  HRESULT result = D3D_OK;
  bool isDraw = false;
  DrawRecord draw;            // draws only
  std::string violation;      // a broken draw rule, empty when none

  DWORD arg(unsigned i) const { return i < argCount ? args[i] : 0; }
};

// One line per call: "SetRenderState(137, 0)", "DrawPrimitive(4, 0, 2) fvf=0x112 stride=32",
// a failure result and a broken rule appended.
std::string Describe(const LoggedCall& call);

class CallLog {
 public:
  // Keeps at most this many entries; the oldest half is dropped when full.
  static constexpr std::size_t kMaxEntries = 1u << 20;

  bool enabled = true;

  const std::vector<LoggedCall>& Calls() const { return calls_; }
  std::size_t Size() const { return calls_.size(); }
  void Clear();

  // Number of calls of a method; with args, only those whose first arguments equal them.
  std::size_t Count(std::string_view method, std::initializer_list<DWORD> args = {}) const;
  // First / last call of a method (matching args as above), or null.
  const LoggedCall* Find(std::string_view method, std::initializer_list<DWORD> args = {}) const;
  const LoggedCall* FindLast(std::string_view method,
                             std::initializer_list<DWORD> args = {}) const;
  std::vector<const LoggedCall*> FindAll(std::string_view method) const;
  // Every draw (DrawPrimitive, DrawIndexedPrimitive and their UP forms) in order.
  std::vector<const LoggedCall*> Draws() const;
  // Messages of every broken draw rule since the last Clear.
  const std::vector<std::string>& Violations() const { return violations_; }
  // The whole log, one Describe line per call.
  std::string Text() const;

  // Recording (the device front and the null backend).
  LoggedCall* Add(const char* method, std::initializer_list<DWORD> args = {},
                  const void* object = nullptr, HRESULT result = D3D_OK);
  void AddViolation(LoggedCall& call, std::string message);
  // The newest entry (the log must not be empty).
  LoggedCall& Last() { return calls_.back(); }

 private:
  std::vector<LoggedCall> calls_;
  std::vector<std::string> violations_;
};

}  // namespace korvane::d3d9
