/*
 * Checks the two base classes of the engine's resources: how a name is shortened when it is
 * stored, and how the reference count moves and stops at its limits.
 */
#include "engine/resources.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

using namespace korvane::engine;

TEST(SingleObject, NamesAreCutTo100Characters) {
  struct Case {
    std::string given;
    std::string kept;
  };
  // The limit counts bytes: in the last case the two-byte character would fill bytes 100 and 101,
  // so 99 are kept.
  const std::string hundred(100, 'n');
  const Case cases[] = {
      {"Wood.jpg", "Wood.jpg"},
      {hundred, hundred},
      {std::string(150, 'x'), std::string(100, 'x')},
      // a two-byte character across the cut is dropped whole, never split
      {std::string(99, 'a') + "\xC3\xA4" + "bc", std::string(99, 'a')},
  };
  // Prints the length on failure, as the long names would be unreadable.
  for (const Case& c : cases) EXPECT_EQ(TSingleObject(c.given).GetName(), c.kept) << c.given.size();
}

TEST(RefObject, CountsWithoutFreeing) {
  TRefObject fresh("texture");
  EXPECT_EQ(fresh.RefCount, 0);
  fresh.DecRef();
  EXPECT_EQ(fresh.RefCount, -1);  // still alive: only the engine frees assets
  fresh.IncRef();
  fresh.IncRef();
  EXPECT_EQ(fresh.RefCount, 1);
  EXPECT_EQ(fresh.GetName(), "texture");
}

// The throw must come before the count changes, so a refused call leaves it at the limit instead
// of wrapping round.
TEST(RefObject, CountNeverLeavesTheIntegerRange) {
  TRefObject object("model");
  object.RefCount = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(object.IncRef(), std::overflow_error);
  EXPECT_EQ(object.RefCount, std::numeric_limits<int32_t>::max());
  object.RefCount = std::numeric_limits<int32_t>::min();
  EXPECT_THROW(object.DecRef(), std::overflow_error);
  EXPECT_EQ(object.RefCount, std::numeric_limits<int32_t>::min());
}
