/*
 * Checks the set of ids that the index and the exchange files are filled from. An id goes into a
 * bucket by its leading digits, and a walk, Reset and then Next until -1, passes through the
 * buckets in rising order. Ids below 1 are refused, so -1 can only mean the end.
 */
#include "data/id_set.h"

#include <vector>

#include <gtest/gtest.h>

#include "id_set_util.h"

namespace kestrum {
namespace {

using test::Ids;
using test::Walk;

TEST(IdSet, BucketsByLeadingDigits) {
  struct Case { int32_t id; int bucket; };
  // Two leading digits choose the bucket, so 10, 100 and 105 share bucket 10; a single digit is
  // its own bucket, and -1 stands for no bucket.
  const Case cases[] = {{7, 7}, {9, 9}, {10, 10}, {100, 10}, {105, 10}, {51, 51}, {512, 51},
                        {99, 99}, {995, 99}, {2147483647, 21}, {0, -1}, {-1, -1}, {-512, -1}};
  for (const Case& c : cases) EXPECT_EQ(CIdSet::BucketOf(c.id), c.bucket) << c.id;
}

TEST(IdSet, WalkGoesBucketByBucketInOrderOfAdding) {
  CIdSet s = Ids({995, 105, 7, 101, 10, 512});
  // 105, 101 and 10 share bucket 10 and keep their order of adding; they are not sorted.
  EXPECT_EQ(Walk(s), (std::vector<int32_t>{7, 105, 101, 10, 512, 995}));
  EXPECT_EQ(s.Total(), 6);
  CIdSet empty;
  empty.Reset();
  EXPECT_EQ(empty.Next(), -1);
}

TEST(IdSet, RefusesIdsThatAreNotPositive) {
  CIdSet s;
  EXPECT_FALSE(s.Add(0));
  EXPECT_FALSE(s.Add(-1));
  EXPECT_FALSE(s.Add(INT32_MIN));
  EXPECT_TRUE(s.Add(3));
  EXPECT_EQ(s.Total(), 1);
  EXPECT_EQ(Walk(s), (std::vector<int32_t>{3}));
}

TEST(IdSet, SubtractYieldsEveryOldIdThatCurrentLacks) {
  struct Case { std::vector<int32_t> old_ids, current, deleted; };
  const Case cases[] = {
      {{101, 201, 301}, {101, 301}, {201}},
      // A deletion hidden by additions in the same bucket is still found.
      {{101}, {102, 103}, {101}},
      {{101, 102, 103}, {102}, {101, 103}},
      {{105, 101, 109, 102}, {}, {105, 101, 109, 102}},
      {{5, 50, 500}, {5, 50, 500, 7}, {}},
      {{}, {101}, {}},
      {{101, 101, 102}, {102}, {101}},  // listed twice, deleted once
  };
  for (const Case& c : cases) {
    CIdSet old_set = Ids(c.old_ids);
    CIdSet current = Ids(c.current);
    old_set.Subtract(current);
    std::vector<int32_t> got = Walk(old_set);
    EXPECT_EQ(got, c.deleted);
    // Total has to follow the removals, including that of a repeated id.
    EXPECT_EQ(old_set.Total(), static_cast<int>(got.size()));
  }
}

TEST(IdSet, SubtractThenAddAndClearKeepTotalTrue) {
  CIdSet old_set = Ids({101, 201});
  old_set.Subtract(Ids({101}));
  old_set.Add(301);
  EXPECT_EQ(Walk(old_set), (std::vector<int32_t>{201, 301}));
  EXPECT_EQ(old_set.Total(), 2);
  old_set.Clear();
  EXPECT_EQ(old_set.Total(), 0);
  EXPECT_TRUE(Walk(old_set).empty());
}

}  // namespace
}  // namespace kestrum
