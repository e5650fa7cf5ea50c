/*
 * Keeps the undirected edges met an odd number of times: Add stores an edge at its first meeting
 * and removes it at the next. Begin has to run first, since it sizes the storage and chooses
 * between the linear search and the hash table; both ways fill the gap of a removed pair with the
 * last pair.
 */
#include "engine/shadow_edges.h"

#include <algorithm>
#include <new>

namespace korvane::engine {

namespace {

constexpr uint64_t kEmptyKey = ~uint64_t(0);

uint64_t hashKey(uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return key;
}

// The smaller index goes into the upper half, so (7, 3) and (3, 7) share one key.
uint64_t edgeKey(uint32_t a, uint32_t b) {
  return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
}

}  // namespace

void TSilhouetteEdges::AddLinear(std::vector<uint32_t>& Edges, int32_t& Count, uint32_t A,
                                 uint32_t B) {
  for (int32_t i = 0; i < Count; ++i) {
    const uint32_t a = Edges[2 * std::size_t(i)], b = Edges[2 * std::size_t(i) + 1];
    if ((a == A && b == B) || (a == B && b == A)) {
      if (Count > 1) {
        Edges[2 * std::size_t(i)] = Edges[2 * std::size_t(Count - 1)];
        Edges[2 * std::size_t(i) + 1] = Edges[2 * std::size_t(Count - 1) + 1];
      }
      --Count;
      return;
    }
  }
  Edges[2 * std::size_t(Count)] = A;
  Edges[2 * std::size_t(Count) + 1] = B;
  ++Count;
}

bool TSilhouetteEdges::Begin(std::size_t FaceCount, bool Linear) {
  count_ = 0;
  linear_ = Linear;
  sameDirection_ = false;
  try {
    if (edges_.size() < 6 * FaceCount) edges_.resize(6 * FaceCount);
    if (!Linear) {
      // A power of two lets mask_ wrap the slot index: 10 faces ask for 60 slots, which gives 64
      // and a mask of 63.
      std::size_t size = 16;
      while (size < 2 * 3 * FaceCount) size *= 2;
      if (table_.size() < size) table_.resize(size);
      mask_ = size - 1;
      std::fill_n(table_.begin(), size, Slot{kEmptyKey, -1});
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TSilhouetteEdges::Add(uint32_t A, uint32_t B) {
  if (linear_) {
    // The pair AddLinear will cancel is the first one that joins A and B.
    for (int32_t i = 0; i < count_; ++i) {
      const uint32_t a = First(i), b = Second(i);
      if ((a == A && b == B) || (a == B && b == A)) {
        sameDirection_ = sameDirection_ || (a == A && b == B);
        break;
      }
    }
    AddLinear(edges_, count_, A, B);
    return;
  }
  const uint64_t key = edgeKey(A, B);
  uint64_t slot = hashKey(key) & mask_;
  while (table_[slot].Key != kEmptyKey && table_[slot].Key != key) slot = (slot + 1) & mask_;
  Slot& entry = table_[slot];
  entry.Key = key;
  if (entry.Pair < 0) {
    edges_[2 * std::size_t(count_)] = A;
    edges_[2 * std::size_t(count_) + 1] = B;
    entry.Pair = count_++;
    return;
  }
  const int32_t removed = entry.Pair;
  sameDirection_ = sameDirection_ || (edges_[2 * std::size_t(removed)] == A && edges_[2 * std::size_t(removed) + 1] == B);
  // The key stays behind so that probes for other keys still pass this slot; a third meeting
  // stores the edge again.
  entry.Pair = -1;
  const int32_t last = --count_;
  if (removed == last) return;
  const uint32_t la = edges_[2 * std::size_t(last)], lb = edges_[2 * std::size_t(last) + 1];
  edges_[2 * std::size_t(removed)] = la;
  edges_[2 * std::size_t(removed) + 1] = lb;
  // The moved pair's entry must learn its new place: with 5 pairs and pair 1 removed, pair 4 moves
  // and its entry changes from 4 to 1.
  const uint64_t lastKey = edgeKey(la, lb);
  uint64_t s = hashKey(lastKey) & mask_;
  while (table_[s].Key != lastKey) s = (s + 1) & mask_;
  table_[s].Pair = removed;
}

}  // namespace korvane::engine
