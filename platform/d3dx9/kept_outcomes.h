// Outcomes of a pure step kept for the process by its whole input, as bytes kept and compared in
// full (a hash only finds the candidates): a scene built again (a new start, a set chosen again,
// each test of a program) asks for the same models with the same bytes. The oldest outcomes go
// first beyond a given number of bytes.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace korvane::d3dx9 {

template <class Value>
class KeptOutcomes {
 public:
  explicit KeptOutcomes(std::size_t limitBytes) : limit_(limitBytes) {}

  // The outcome kept for exactly this input, copied into `value`.
  bool Find(std::string_view key, Value& value) {
    const std::size_t hash = std::hash<std::string_view>()(key);
    const std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& e : entries_)
      if (e.hash == hash && e.key == key) {
        value = e.value;
        return true;
      }
    return false;
  }
  // Keeps an outcome; `valueBytes` is about what it holds. One larger than the limit is not kept.
  void Keep(std::string key, Value value, std::size_t valueBytes) {
    const std::size_t size = key.size() + valueBytes;
    if (size > limit_) return;
    const std::size_t hash = std::hash<std::string_view>()(key);
    const std::lock_guard<std::mutex> hold(lock_);
    for (const Entry& e : entries_)
      if (e.hash == hash && e.key == key) return;
    while (bytes_ + size > limit_) {
      bytes_ -= entries_.front().size;
      entries_.pop_front();
    }
    entries_.push_back({hash, size, std::move(key), std::move(value)});
    bytes_ += size;
  }
  void Clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    entries_.clear();
    bytes_ = 0;
  }

 private:
  struct Entry {
    std::size_t hash, size;
    std::string key;
    Value value;
  };
  const std::size_t limit_;
  std::mutex lock_;
  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
};

}  // namespace korvane::d3dx9
