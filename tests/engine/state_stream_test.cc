#include "engine/record/state_stream.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace kestrum {

// Fields come from other machines: one without its zero byte must still end
// inside the field, cut between characters, and filler must not survive.
TEST(StateStream, FieldsReadEndInsideTheFieldWithZeroFiller) {
  std::string bytes = std::string("ab\xC3\xA9", 4) + std::string("x\0junk", 6);
  CStateStream in(bytes);
  char cut[5];
  std::memset(cut, 'z', sizeof cut);
  ASSERT_TRUE(in.ReadField(cut, 4, "a field"));
  EXPECT_STREQ(cut, "ab");  // é would need bytes 2 and 3 of 4
  char filler[6];
  ASSERT_TRUE(in.ReadField(filler, 6, "a field"));
  EXPECT_EQ(std::string(filler, 6), std::string("x\0\0\0\0\0", 6));

  CStateStream again(std::string("abcd", 4));
  std::string text;
  ASSERT_TRUE(again.ReadText(&text, 4, "a name"));
  EXPECT_EQ(text, "abc");
}

TEST(StateStream, FirstFailureIsKeptAndLaterReadsFail) {
  CStateStream in(std::string("\x01\x00\x00\x00\x02\x00", 6));
  int32_t v = 0;
  ASSERT_TRUE(in.ReadInt(&v, "a number"));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(in.ReadInt(&v, "a job's id"));
  EXPECT_FALSE(in.ReadInt(&v, "anything"));
  EXPECT_EQ(in.status().message(), "the document ends inside a job's id at byte 4");
}

}  // namespace kestrum
