#include "engine/resources.h"

#include <limits>
#include <stdexcept>

namespace korvane::engine {

namespace {

// The first `limit` bytes of `text`, without splitting a UTF-8 sequence at the cut.
std::string cutUtf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

TSingleObject::TSingleObject(const std::string& name) : Name(cutUtf8(name, MaxNameLength)) {}

void TRefObject::IncRef() {
  if (RefCount == std::numeric_limits<int32_t>::max())
    throw std::overflow_error("reference count overflow");
  ++RefCount;
}

void TRefObject::DecRef() {
  if (RefCount == std::numeric_limits<int32_t>::min())
    throw std::overflow_error("reference count overflow");
  --RefCount;
}

}  // namespace korvane::engine
