/*
 * Checks that GUID text in braces is parsed into the right fields, formatted back in upper case,
 * and refused when malformed.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace kestrum {
namespace {

// Being constexpr, this is parsed by the compiler, while ParseGuid below handles text at run time.
constexpr Guid kLib = MakeGuid("{C9F034A3-5120-11D3-9F10-204C4F4F5020}");

TEST(GuidTest, ParsesFieldsAndFormatsBackInUpperCase) {
  EXPECT_EQ(kLib.data1, 0xC9F034A3u);
  EXPECT_EQ(kLib.data2, 0x5120);
  EXPECT_EQ(kLib.data3, 0x11D3);
  EXPECT_EQ(kLib.data4[0], 0x9F);
  EXPECT_EQ(kLib.data4[7], 0x20);
  EXPECT_EQ(FormatGuid(kLib), "{C9F034A3-5120-11D3-9F10-204C4F4F5020}");
  EXPECT_EQ(ParseGuid("{c9f034a3-5120-11d3-9f10-204c4f4f5020}"), kLib);
  // Only the last digit differs, so the comparison has to reach the final byte.
  EXPECT_FALSE(kLib == MakeGuid("{C9F034A3-5120-11D3-9F10-204C4F4F5021}"));
}

TEST(GuidTest, RefusesMalformedTexts) {
  // Among the cases: braces missing, one digit too few, one too many, a plus in place of a hyphen,
  // and a non-hex letter in the first and in the last group.
  for (const char* bad : {"", "C9F034A3-5120-11D3-9F10-204C4F4F5020",
                          "{C9F034A3-5120-11D3-9F10-204C4F4F502}",
                          "{C9F034A3-5120-11D3-9F10-204C4F4F50200}",
                          "{C9F034A3+5120-11D3-9F10-204C4F4F5020}",
                          "{C9F034G3-5120-11D3-9F10-204C4F4F5020}",
                          "{C9F034A3-5120-11D3-9F10-204C4F4F502Z}"})
    EXPECT_FALSE(ParseGuid(bad).has_value()) << bad;
}

}  // namespace
}  // namespace kestrum
