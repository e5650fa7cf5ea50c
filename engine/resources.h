// Base classes of the engine's shared assets: a name to find an asset again, and a count of
// the scene objects that share it.
#pragma once

#include "engine/current_build.h"

#include <cstdint>
#include <string>

namespace korvane::engine {

// A named object. Names hold at most MaxNameLength characters; longer ones are cut.
class TSingleObject {
 public:
  static constexpr std::size_t MaxNameLength = 100;

  explicit TSingleObject(const std::string& name);
  virtual ~TSingleObject() = default;

  // The stored name. The engine compares names upper-cased on both sides.
  std::string GetName() const { return Name; }

 protected:
  std::string Name;
};

// A shared asset. The count starts at 0; IncRef and DecRef only count, the engine's release
// frees an asset whose count has dropped to 0 or below.
class TRefObject : public TSingleObject {
 public:
  explicit TRefObject(const std::string& name) : TSingleObject(name) {}

  // Both throw std::overflow_error rather than leave the 32-bit range.
  void IncRef();
  void DecRef();

  int32_t RefCount = 0;
};

}  // namespace korvane::engine
