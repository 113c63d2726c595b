// Row addresses as the server writes them, and their order.
#include "data/oledb/oledb_row_address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrum {
namespace {

TEST(OleDbRowAddress, ReadsTheServersTextAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<PgRowAddress> address;
  };
  // The largest page and place are read, and one more of either is refused rather than wrapped
  // round to 0.
  const Case cases[] = {
      {"(0,1)", PgRowAddress{0, 1}},
      {"(4294967295,65535)", PgRowAddress{4294967295u, 65535}},
      {"(4294967296,1)", std::nullopt},
      {"(1,65536)", std::nullopt},
      {"(1,)", std::nullopt},
      {"(,1)", std::nullopt},
      {"1,1", std::nullopt},
      {"(1,2", std::nullopt},
      {"(-1,2)", std::nullopt},
      {"( 1,2)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePgRowAddress(c.text), c.address) << c.text;
    // An address that was read must be written back as the very same text.
    if (c.address) {
      EXPECT_EQ(PgRowAddressText(*c.address), c.text);
    }
  }
}

// By page, then place: text order would put (10,1) before (9,10).
TEST(OleDbRowAddress, ARangeSpansFromTheLowestToTheHighestAddress) {
  // Neither end can be found by position or by place alone: (9,2) stands third in the list, and
  // (10,40) has a higher place than the highest address, (12,3).
  const std::vector<PgRowAddress> addresses = {{9, 10}, {10, 1}, {9, 2}, {12, 3}, {10, 40}};
  const std::optional<PgAddressRange> range = SpanOf(addresses);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->low, (PgRowAddress{9, 2}));
  EXPECT_EQ(range->high, (PgRowAddress{12, 3}));
  // Both end pages count, and so does page 11, which has no address here: 12 - 9 + 1 = 4.
  EXPECT_EQ(range->pages(), 4u);
  EXPECT_FALSE(SpanOf({}));
}

}  // namespace
}  // namespace kestrum
