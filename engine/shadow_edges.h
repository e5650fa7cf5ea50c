// The silhouette step of stencil shadows, shared by both builds' shadow volumes: the edges of
// the triangles that face a light, where an edge met a second time (the neighbour faces the
// light too) cancels, so only the silhouette remains. Device-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane::engine {

class TSilhouetteEdges {
 public:
  // The plain list's step: a pair (A, B) or (B, A) among the first Count pairs of Edges is
  // removed (the last pair moves into its place), otherwise (A, B) is stored as pair Count.
  // Linear in the list; Edges must have room for one more pair.
  static void AddLinear(std::vector<uint32_t>& Edges, int32_t& Count, uint32_t A, uint32_t B);

  // Empties the set for a build over FaceCount faces (room for three edges each); false, with
  // the set empty, when the memory cannot be had. The storage is kept between builds.
  bool Begin(std::size_t FaceCount, bool Linear);
  // The same result as AddLinear, through a hash table unless Begin asked for the linear search.
  void Add(uint32_t A, uint32_t B);
  int32_t Count() const { return count_; }
  // Whether an edge cancelled against one of the same direction since Begin (two faces that
  // wind the shared edge alike: a mesh whose faces disagree on their front).
  bool SameDirectionMet() const { return sameDirection_; }
  uint32_t First(int32_t K) const { return edges_[2 * std::size_t(K)]; }
  uint32_t Second(int32_t K) const { return edges_[2 * std::size_t(K) + 1]; }

 private:
  std::vector<uint32_t> edges_;  // pairs, two entries each
  int32_t count_ = 0;
  bool linear_ = false;
  bool sameDirection_ = false;
  // Open addressing over undirected edges: key (min << 32 | max) to the pair's position in
  // edges_, or -1 once it cancelled. A key keeps its slot for the whole build, so the table (at
  // least twice the number of edges a build can meet) never fills.
  struct Slot {
    uint64_t Key;
    int32_t Pair;
  };
  std::vector<Slot> table_;
  uint64_t mask_ = 0;
};

}  // namespace korvane::engine
