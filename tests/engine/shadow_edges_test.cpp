// The silhouette edge set both builds' shadow volumes use: the plain list's cancelling rule,
// and the hashed set giving the same silhouette as the plain list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "engine/shadow_edges.h"

namespace korvane::engine {
namespace {

TEST(SilhouetteEdges, PlainListCancelsPairsMetAgainInEitherOrder) {
  std::vector<uint32_t> edges(12);
  int32_t count = 0;
  TSilhouetteEdges::AddLinear(edges, count, 1, 2);
  TSilhouetteEdges::AddLinear(edges, count, 2, 3);
  TSilhouetteEdges::AddLinear(edges, count, 3, 1);
  TSilhouetteEdges::AddLinear(edges, count, 2, 1);  // cancels (1, 2); (3, 1) moves into slot 0
  ASSERT_EQ(count, 2);
  EXPECT_EQ(edges[0], 3u);
  EXPECT_EQ(edges[1], 1u);
  EXPECT_EQ(edges[2], 2u);
  EXPECT_EQ(edges[3], 3u);
  TSilhouetteEdges::AddLinear(edges, count, 3, 1);
  TSilhouetteEdges::AddLinear(edges, count, 2, 3);
  EXPECT_EQ(count, 0);
}

// Pairs as sorted undirected edges, for comparing sets built in different orders.
std::vector<std::pair<uint32_t, uint32_t>> Sorted(const TSilhouetteEdges& set) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (int32_t k = 0; k < set.Count(); ++k) out.emplace_back(set.First(k), set.Second(k));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SilhouetteEdges, HashedSetMatchesThePlainListAndIsReused) {
  std::mt19937 random(7);
  TSilhouetteEdges hashed, linear;
  for (const std::size_t faces : {0u, 1u, 50u, 400u}) {
    SCOPED_TRACE(faces);
    // Faces over few vertices, so that many edges meet again (some three times).
    std::uniform_int_distribution<uint32_t> vertex(0, 30);
    ASSERT_TRUE(hashed.Begin(faces, false));
    ASSERT_TRUE(linear.Begin(faces, true));
    for (std::size_t f = 0; f < faces; ++f) {
      const uint32_t a = vertex(random), b = vertex(random), c = vertex(random);
      for (TSilhouetteEdges* set : {&hashed, &linear}) {
        set->Add(a, b);
        set->Add(b, c);
        set->Add(c, a);
      }
    }
    EXPECT_EQ(hashed.Count(), linear.Count());
    // Same pairs in the same orientation (the first meeting's order is kept).
    EXPECT_EQ(Sorted(hashed), Sorted(linear));
  }
}

// A pair met again the same way round is told apart from one met the other way round, in both
// searches, until the next Begin.
TEST(SilhouetteEdges, ASharedEdgeWoundAlikeIsNoticed) {
  for (const bool linear : {false, true}) {
    SCOPED_TRACE(linear);
    TSilhouetteEdges set;
    ASSERT_TRUE(set.Begin(4, linear));
    set.Add(1, 2);
    set.Add(5, 6);
    set.Add(2, 1);  // the other way round: a neighbour's edge
    EXPECT_FALSE(set.SameDirectionMet());
    set.Add(6, 5);
    set.Add(3, 4);
    set.Add(3, 4);
    EXPECT_TRUE(set.SameDirectionMet());
    EXPECT_EQ(set.Count(), 0);
    ASSERT_TRUE(set.Begin(4, linear));
    EXPECT_FALSE(set.SameDirectionMet());
  }
}

}  // namespace
}  // namespace korvane::engine
