/*
 * Tests text kept in fixed-width char fields: cutting, zero filling, fit checks and reading back.
 */
#include "platform/text_field.h"

#include <cstring>

#include <gtest/gtest.h>

namespace kestrum {

TEST(TextField, CopyCutsOnlyBetweenCharactersAndZeroFills) {
  struct Case { std::string text; size_t width; std::string kept; };
  const Case cases[] = {
      {"abc", 4, "abc"},
      {"abcd", 4, "abc"},
      {"", 3, ""},
      {"ab\xC3\xA9", 4, "ab"},          // é would need bytes 2 and 3
      {"a\xE2\x82\xAC" "b", 5, "a\xE2\x82\xAC"},  // € fits whole
      {"\xE2\x82\xAC", 3, ""},
  };
  for (const Case& c : cases) {
    char field[8];
    // The filler shows up any byte that CopyToField fails to zero.
    std::memset(field, 'x', sizeof field);
    // Width 4 leaves 3 bytes for text: "ab" fits, a two-byte character after it does not and is
    // dropped whole.
    EXPECT_EQ(CopyToField(field, c.width, c.text), c.kept.size()) << c.text;
    EXPECT_EQ(FieldText(field, c.width), c.kept);
    for (size_t i = c.kept.size(); i < c.width; ++i) EXPECT_EQ(field[i], '\0');
  }
}

TEST(TextField, FitsNeedsRoomForTheZeroByte) {
  EXPECT_TRUE(FitsField("abc", 4));
  EXPECT_FALSE(FitsField("abcd", 4));
  // Reading back would stop at the inner zero byte, so the text is refused despite its length.
  EXPECT_FALSE(FitsField(std::string_view("a\0b", 3), 8));
}

TEST(TextField, FieldWithoutZeroByteReadsWholeWidth) {
  const char field[3] = {'a', 'b', 'c'};
  EXPECT_EQ(FieldText(field, 3), "abc");
}

}  // namespace kestrum
