/*
 * Pins down how typed text is read as a number and which refusal, if any, a value or a text gets,
 * without starting a toolkit or the component runtime.
 */
#include "components/dialog_host/dialog_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrum::test {
namespace {

TEST(DialogValuesTest, ReadSignedDecimalTakesOnlyWholeNumbers) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // Text that is no whole number reads as 0, just like a typed 0. Spaces are accepted around the
  // number but not inside it, and leading zeros do not make it octal. Numbers too large for 64
  // bits stop at the nearest limit instead of wrapping, so a range check afterwards can still
  // refuse them.
  const Case cases[] = {
      {"1000", 1000},     {" -42 ", -42},  {"+7", 7},      {"", 0},     {"-", 0},     {"abc", 0},
      {"12abc", 0},       {"1 2", 0},      {"0x10", 0},    {"007", 7},  {"32768", 32768},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadSignedDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(DialogValuesTest, RefusalsNameTheRangeAndTheLength) {
  EXPECT_EQ(RangeRefusal("Frequency", 39, 40, 32000), "Frequency must be in 40 - 32000 range");
  // No value means accepted, and both limits belong to the range: 40 and 32000 pass, 39 and 32001
  // do not.
  EXPECT_EQ(RangeRefusal("Frequency", 40, 40, 32000), std::nullopt);
  EXPECT_EQ(RangeRefusal("Frequency", 32000, 40, 32000), std::nullopt);
  EXPECT_EQ(RangeRefusal("Frequency", 32001, 40, 32000), "Frequency must be in 40 - 32000 range");
  EXPECT_EQ(LengthRefusal("password", std::string(29, 'x'), 29), std::nullopt);
  // Bytes count, not characters: 15 two-byte characters are 30 bytes.
  std::string wide;
  for (int i = 0; i < 15; ++i) wide += "é";
  EXPECT_EQ(LengthRefusal("password", wide, 29),
            "The password is too long: it may hold at most 29 bytes, this one holds 30. Enter a shorter one.");
}

}  // namespace
}  // namespace kestrum::test
