// The call log: recording, searching and describing device calls.
#include "platform/d3d9/call_log.h"

#include <cstdio>

namespace korvane::d3d9 {

namespace {

// Keeps device calls in one vector in call order and answers searches by scanning it from either
// end. Add appends an entry and hands it back so that the recorder can complete it; Describe and
// Text turn entries into lines. Pointers that Add and the searches return point into the vector,
// so use them before the next Add or Clear.
bool Matches(const LoggedCall& call, std::string_view method, std::initializer_list<DWORD> args) {
  if (method != call.method) return false;
  unsigned i = 0;
  for (DWORD a : args) {
    // Compares a prefix: {137} matches SetRenderState(137, 0), while {137, 0, 0} fails because
    // only two arguments were recorded.
    if (i >= call.argCount || call.args[i] != a) return false;
    ++i;
  }
  return true;
}

}  // namespace

std::string Describe(const LoggedCall& call) {
  std::string text = call.method;
  text += '(';
  for (unsigned i = 0; i < call.argCount; ++i) {
    if (i) text += ", ";
    // Arguments print as unsigned, so a recorded -1 reads 4294967295.
    text += std::to_string(call.args[i]);
  }
  text += ')';
  char buffer[96];
  if (call.isDraw) {
    const DrawRecord& d = call.draw;
    // A declaration takes precedence over the FVF, which is then not printed.
    if (d.declaration)
      std::snprintf(buffer, sizeof buffer, " decl stride=%u", d.stride);
    else
      std::snprintf(buffer, sizeof buffer, " fvf=0x%X stride=%u", unsigned(d.fvf), d.stride);
    text += buffer;
    for (unsigned s = 0; s < D3DMAXSTAGES; ++s) {
      if (!d.textures[s]) continue;
      std::snprintf(buffer, sizeof buffer, " tex%u", s);
      text += buffer;
    }
  }
  if (call.result != D3D_OK) {
    std::snprintf(buffer, sizeof buffer, " -> 0x%08X", unsigned(call.result));
    text += buffer;
  }
  if (!call.violation.empty()) text += " !! " + call.violation;
  return text;
}

void CallLog::Clear() {
  calls_.clear();
  violations_.clear();
}

std::size_t CallLog::Count(std::string_view method, std::initializer_list<DWORD> args) const {
  std::size_t n = 0;
  for (const LoggedCall& c : calls_)
    if (Matches(c, method, args)) ++n;
  return n;
}

const LoggedCall* CallLog::Find(std::string_view method,
                                std::initializer_list<DWORD> args) const {
  for (const LoggedCall& c : calls_)
    if (Matches(c, method, args)) return &c;
  return nullptr;
}

const LoggedCall* CallLog::FindLast(std::string_view method,
                                    std::initializer_list<DWORD> args) const {
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (Matches(*it, method, args)) return &*it;
  return nullptr;
}

std::vector<const LoggedCall*> CallLog::FindAll(std::string_view method) const {
  std::vector<const LoggedCall*> found;
  for (const LoggedCall& c : calls_)
    if (method == c.method) found.push_back(&c);
  return found;
}

std::vector<const LoggedCall*> CallLog::Draws() const {
  std::vector<const LoggedCall*> found;
  for (const LoggedCall& c : calls_)
    if (c.isDraw) found.push_back(&c);
  return found;
}

std::string CallLog::Text() const {
  std::string text;
  for (const LoggedCall& c : calls_) text += Describe(c) + '\n';
  return text;
}

LoggedCall* CallLog::Add(const char* method, std::initializer_list<DWORD> args,
                         const void* object, HRESULT result) {
  // At 1048576 entries the oldest 524288 go at once, so the cost of shifting the rest is not paid
  // on each call. Violation messages are not trimmed.
  if (calls_.size() >= kMaxEntries) calls_.erase(calls_.begin(), calls_.begin() + kMaxEntries / 2);
  LoggedCall& call = calls_.emplace_back();
  // Only the pointer is stored, so the name must outlive the entry, as a string literal does.
  call.method = method;
  for (DWORD a : args) {
    // Arguments past the fourth are dropped, so a search giving five never matches.
    if (call.argCount == 4) break;
    call.args[call.argCount++] = a;
  }
  call.object = object;
  call.result = result;
  return &call;
}

void CallLog::AddViolation(LoggedCall& call, std::string message) {
  // Copy first, move second: in the reverse order the entry would receive a moved-from string.
  call.violation = message;
  violations_.push_back(std::move(message));
}

}  // namespace korvane::d3d9
