/*
 * Checks counted UTF-16 strings, their conversion to and from UTF-8, and a text property built on
 * them. A BString owns the string it is given or receives through Receive(), so the tests free
 * nothing by hand. Malformed input is replaced, not refused, and text ends at its first zero once
 * it is converted or stored in a property.
 */
#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include "platform/com/text_property.h"

namespace kestrum {
namespace {

TEST(BstrTest, KeepsLengthEmbeddedZeroesAndATerminator) {
  const char16_t text[] = u"ab\0cd";
  // The count of 5 takes in the zero and "cd"; SysAllocString would stop after "ab".
  BString s(SysAllocStringLen(text, 5));
  ASSERT_NE(s.get(), nullptr);
  EXPECT_EQ(s.size(), 5u);
  EXPECT_EQ(s.get()[5], u'\0');
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(nullptr);
  // Text handed to the system ends at the first zero.
  EXPECT_EQ(s.Utf8(), "ab");
}

TEST(BstrTest, ConvertsUtf8BothWays) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"kst01M.01M", u"kst01M.01M"},
      {"Gr\xC3\xBC\xC3\x9F", u"Gr\u00FC\u00DF"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
  };
  for (const Case& c : cases) {
    BString b = BString::FromUtf8(c.utf8);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(std::u16string(b.get(), b.size()), c.utf16) << c.utf8;
    EXPECT_EQ(b.Utf8(), c.utf8);
  }
}

TEST(BstrTest, ReplacesBytesThatAreNoUtf8AndUnpairedSurrogates) {
  // The literal is split because "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(Utf16FromUtf8("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong "/"
  EXPECT_EQ(Utf16FromUtf8("\xE2\x82"), u"\uFFFD\uFFFD");  // cut sequence
  // 0xD800 opens a surrogate pair that "y" cannot complete; EF BF BD is U+FFFD in UTF-8.
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  EXPECT_EQ(Utf8FromUtf16(lone, 3), "x\xEF\xBF\xBDy");
}

TEST(TextPropertyTest, NeverSetGivesAnEmptyStringNotNull) {
  TextProperty p;
  BString got;
  ASSERT_EQ(p.Get(got.Receive()), S_OK);
  ASSERT_NE(got.get(), nullptr);
  EXPECT_EQ(got.size(), 0u);
  EXPECT_FALSE(p.IsSet());
}

TEST(TextPropertyTest, PutKeepsThePartBeforeAZeroAndNullClears) {
  TextProperty p;
  const char16_t text[] = u"user\0secret";
  // 11 units: "user", the zero and "secret".
  BString in(SysAllocStringLen(text, 11));
  ASSERT_EQ(p.Put(in.get()), S_OK);
  BString got;
  ASSERT_EQ(p.Get(got.Receive()), S_OK);
  EXPECT_EQ(std::u16string(got.get(), got.size()), u"user");
  EXPECT_NE(got.get(), in.get());  // a copy, the caller's to free

  ASSERT_EQ(p.Put(nullptr), S_OK);
  EXPECT_FALSE(p.IsSet());
  EXPECT_EQ(p.Utf8(), "");
}

}  // namespace
}  // namespace kestrum
