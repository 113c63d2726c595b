/*
 * Runs a table of texts through ParseIntField with the range 0 to INT32_MAX and checks either the
 * parsed value or the exact refusal message.
 */
#include "console/logic/int_field.h"

#include <gtest/gtest.h>

namespace kestrum::console {
namespace {

TEST(IntField, ValuesAndMessages) {
  const std::string kNotInt = "Please enter an integer.";
  // An integer outside the range gets this text even when it is too wide for 64 bits, as
  // 99999999999999999999 is; kNotInt is for text that is no integer.
  const std::string kRange = "Please enter an integer between 0 and 2147483647.";
  struct Case {
    const char* text;
    int32_t value;  // when message is empty
    std::string message;
  };
  const Case cases[] = {
      {"0", 0, ""},
      {" 5000 ", 5000, ""},
      {"+7", 7, ""},
      {"2147483647", 2147483647, ""},
      {"2147483648", 0, kRange},
      {"99999999999999999999", 0, kRange},
      {"-1", 0, kRange},
      {"", 0, kNotInt},
      {"abc", 0, kNotInt},
      {"12abc", 0, kNotInt},
      {"1.5", 0, kNotInt},
      {"1 000", 0, kNotInt},
  };
  for (const Case& c : cases) {
    Result<int32_t> r = ParseIntField(c.text, IntRange{0, INT32_MAX});
    if (c.message.empty()) {
      // Must stop the test on failure, because *r is read next and needs an ok result.
      ASSERT_TRUE(r.ok()) << c.text;
      EXPECT_EQ(*r, c.value) << c.text;
    } else {
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.status().message(), c.message) << c.text;
    }
  }
}

}  // namespace
}  // namespace kestrum::console
