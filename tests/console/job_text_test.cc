#include "console/logic/job_text.h"

#include <gtest/gtest.h>

#include <climits>

namespace kestrum::console {
namespace {

TEST(JobText, NameAndCountersAsTheTreeShowsThem) {
  EXPECT_EQ(FormatJobText("My job", {}), "My job (Executed=0, Rows Inserted=0, Updated=0, Deleted=0)");
  EXPECT_EQ(FormatJobText("Orders", {3, 12, 4, 1}),
            "Orders (Executed=3, Rows Inserted=12, Updated=4, Deleted=1)");
}

// The text may be far longer than 80 characters: nothing is cut and
// nothing overruns.
TEST(JobText, LongNamesAndLargeCountersAreShownWhole) {
  const std::string name(49, 'n');
  const std::string text = FormatJobText(name, {INT_MAX, INT64_MAX, INT64_MAX, INT64_MAX});
  EXPECT_EQ(text, name + " (Executed=2147483647, Rows Inserted=9223372036854775807, "
                         "Updated=9223372036854775807, Deleted=9223372036854775807)");
  EXPECT_GT(text.size(), 80u);
  // A name of several-byte characters stays whole too.
  const std::string wide = "Überweisungen für Zürich – täglich ✓";
  EXPECT_EQ(FormatJobText(wide, {1, 0, 0, 0}).substr(0, wide.size()), wide);
}

}  // namespace
}  // namespace kestrum::console
