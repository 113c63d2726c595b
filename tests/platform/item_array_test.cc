/*
 * Checks index handling and ownership in the item array. Tracked counts its live instances in a
 * static that tests reset before relying on it, and Values turns an array into plain ints for
 * comparing.
 */
#include "platform/item_array.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// Counts live instances so the tests see every deletion.
struct Tracked {
  explicit Tracked(int v) : value(v) { ++live; }
  ~Tracked() { --live; }
  int value;
  static int live;
};
int Tracked::live = 0;

// A null element reads as -1, just like an element that holds -1.
std::vector<int> Values(const CItemArray<Tracked>& a) {
  std::vector<int> out;
  for (int i = 0; i < a.GetCount(); ++i) out.push_back(a.GetAt(i) ? a.GetAt(i)->value : -1);
  return out;
}

TEST(ItemArray, OutOfRangeIndexesReachNothing) {
  CItemArray<Tracked> a;
  EXPECT_EQ(a.GetAt(0), nullptr);
  EXPECT_EQ(a.RemoveAt(0), 0);
  a.Add(new Tracked(1));
  a.Add(new Tracked(2));
  for (int i : {-1, 2, 1000}) {
    EXPECT_EQ(a.GetAt(i), nullptr) << i;
    // RemoveAt answers the count left afterwards, so an index out of range gives the unchanged 2.
    EXPECT_EQ(a.RemoveAt(i), 2) << i;
    EXPECT_EQ(a.TakeAt(i), nullptr) << i;
  }
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2}));
}

TEST(ItemArray, OwnsElementsUntilRemovedOrTaken) {
  Tracked::live = 0;
  {
    CItemArray<Tracked> a;
    for (int i = 0; i < 12; ++i) a.Add(std::make_unique<Tracked>(i));
    a.Add(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(a.GetCount(), 13);
    EXPECT_EQ(a.RemoveAt(0), 12);
    // Twelve objects and one null made 13 slots; removing one object leaves 12 slots but 11 live
    // objects.
    EXPECT_EQ(Tracked::live, 11);
    std::unique_ptr<Tracked> taken = a.TakeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->value, 1);
    EXPECT_EQ(a.GetAt(0)->value, 2);
    a.RemoveAll();
    EXPECT_EQ(a.GetCount(), 0);
    // The survivor is the taken element, which the array no longer owns.
    EXPECT_EQ(Tracked::live, 1);
    a.Add(new Tracked(7));
    EXPECT_EQ(a.GetAt(0)->value, 7);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(ItemArray, InsertAtPlacesBeforeIndexAndKeepsOutOfRangeItems) {
  Tracked::live = 0;
  CItemArray<Tracked> a;
  a.Add(new Tracked(1));
  a.Add(new Tracked(3));
  a.InsertAt(1, new Tracked(2));
  a.InsertAt(0, new Tracked(0));
  a.InsertAt(4, new Tracked(4));
  a.InsertAt(-5, new Tracked(-1));
  a.InsertAt(99, new Tracked(5));
  // From 1, 3 the list grows to 1, 2, 3, then 0 goes in front; index 4 equals the count and
  // appends, -5 lands at the front and 99 at the end.
  EXPECT_EQ(Values(a), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Tracked::live, 7);
}

}  // namespace
}  // namespace kestrum
