// The value layout of database type 2 without a server: the server's texts
// into layout bytes, and a file's bytes back into statement parameters,
// with the lengths every layout must have.
#include "data/oledb/oledb_types.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrum {
namespace {

// Builds a string from byte values, zero bytes included, which a plain literal passed as a C
// string would lose.
std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

TEST(OleDbTypes, ServerTextsBecomeLayoutBytes) {
  struct Case {
    int32_t type;
    const char* text;
    std::string bytes;
  };
  // Numbers lie lowest byte first: 258 is 2 + 1 * 256. NUMERIC -12.50 is precision 4, scale 2,
  // sign 0 for negative, then 1250 as e2 04 in 16 bytes. The timestamp keeps hour 10 and drops the
  // offset, and its half second is 500000000 in the last four bytes; the time loses its .75.
  const Case cases[] = {
      {kDbTypeBool, "t", B({0xff, 0xff})},
      {kDbTypeBool, "f", B({0, 0})},
      {kDbTypeI2, "-2", B({0xfe, 0xff})},
      {kDbTypeI4, "258", B({2, 1, 0, 0})},
      {kDbTypeUi4, "4294967295", B({0xff, 0xff, 0xff, 0xff})},
      {kDbTypeI8, "-1", B({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
      {kDbTypeR4, "1", B({0, 0, 0x80, 0x3f})},
      {kDbTypeR8, "-2", B({0, 0, 0, 0, 0, 0, 0, 0xc0})},
      {kDbTypeCy, "1.5", B({0x98, 0x3a, 0, 0, 0, 0, 0, 0})},  // 15000 ten-thousandths
      {kDbTypeNumeric, "-12.50", B({4, 2, 0, 0xe2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {kDbTypeNumeric, "0", B({1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {kDbTypeDbDate, "2024-02-29", B({0xe8, 0x07, 2, 0, 29, 0})},
      {kDbTypeDbTime, "23:59:58.75", B({23, 0, 59, 0, 58, 0})},
      {kDbTypeDbTimestamp, "2024-03-01 10:00:00.5+01",
       B({0xe8, 0x07, 3, 0, 1, 0, 10, 0, 0, 0, 0, 0, 0x00, 0x65, 0xcd, 0x1d})},
      {kDbTypeBytes, "\\x00ff", B({0, 0xff})},
      {kDbTypeBytes, "\\x", ""},
      {kDbTypeStr, "", B({0})},
      {kDbTypeStr, "é", B({0xc3, 0xa9, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    std::string bytes;
    Status st = EncodeOleDbValue(c.type, c.text, &bytes);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(bytes, c.bytes);
    // And back, for every type this node writes.
    std::string param;
    bool binary = false;
    ASSERT_TRUE(DecodeOleDbValue(c.type, bytes, &param, &binary).ok());
    std::string again;
    // A parameter flagged as binary is no text for the encoder, so it is not sent back through it.
    // The three types named here are checked only as far as decoding. For the others the text must
    // give the same bytes again, so the scale has to survive: -12.5 in place of -12.50 would
    // change it.
    if (!binary && c.type != kDbTypeCy && c.type != kDbTypeDbTimestamp && c.type != kDbTypeDbTime) {
      ASSERT_TRUE(EncodeOleDbValue(c.type, param, &again).ok()) << param;
      EXPECT_EQ(again, c.bytes) << param;
    }
  }
}

TEST(OleDbTypes, TextsThatDoNotFitTheirLayoutAreRefused) {
  // `reason` is a piece of the expected message, so a text refused on other grounds than the
  // intended one fails the test.
  struct Case {
    int32_t type;
    const char* text;
    const char* reason;
  };
  // The currency layout counts ten-thousandths in 64 signed bits: 922337203685478 * 10000 is just
  // above the limit of 9223372036854775807.
  const Case cases[] = {
      {kDbTypeI2, "40000", "16-bit"},
      {kDbTypeNumeric, "123456789012345678901234567890123456789", "39 digits"},
      {kDbTypeNumeric, "NaN", "NaN"},
      {kDbTypeCy, "922337203685478", "64 bits"},
      {kDbTypeDbDate, "infinity", "date"},
      {kDbTypeDbDate, "0044-03-15 BC", "date"},
      {kDbTypeDbTimestamp, "-infinity", "timestamp"},
      {kDbTypeBytes, "\\x0g", "hex"},
      {2000, "x", "not carried"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string bytes;
    Status st = EncodeOleDbValue(c.type, c.text, &bytes);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find(c.reason), std::string::npos) << st.message();
  }
}

// A file's bytes: each layout's exact length, and the types other writers
// of the layout use.
TEST(OleDbTypes, FileBytesBecomeParametersOnlyWithTheirLayoutsLength) {
  struct Case {
    int32_t type;
    std::string bytes;
    const char* param;  // null: refused
  };
  // A right length is not enough: the timestamp with month 13 has its full 16 bytes and is still
  // refused. The units d83d and de00 form one character, U+1F600, which becomes four UTF-8 bytes,
  // while d83d alone is refused. The decimal has scale 2, sign 80 for negative and 1250 in its low
  // part, giving -12.50; the numeric with scale 3 and value 5 is filled up with zeros to 0.005.
  const Case cases[] = {
      {kDbTypeI4, B({1, 0, 0}), nullptr},
      {kDbTypeI4, B({1, 0, 0, 0, 0}), nullptr},
      {kDbTypeDbTimestamp, B({0xe8, 0x07, 3, 0, 1, 0}), nullptr},
      {kDbTypeDbTimestamp, B({0xe8, 0x07, 13, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), nullptr},
      {kDbTypeStr, "", nullptr},            // an empty text still has its zero byte
      {kDbTypeStr, "ab", nullptr},          // no terminating zero
      {kDbTypeStr, B({'a', 0, 'b', 0}), nullptr},
      {kDbTypeWstr, B({'h', 0, 'i', 0, 0, 0}), "hi"},
      {kDbTypeWstr, B({0x3d, 0xd8, 0x00, 0xde, 0, 0}), "\xf0\x9f\x98\x80"},
      {kDbTypeWstr, B({0x3d, 0xd8, 0, 0}), nullptr},  // a lone surrogate
      {kDbTypeWstr, B({'h', 0}), nullptr},
      {kDbTypeI1, B({0xff}), "-1"},
      {kDbTypeUi1, B({0xff}), "255"},
      {kDbTypeUi2, B({0xff, 0xff}), "65535"},
      {kDbTypeUi8, B({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "18446744073709551615"},
      {kDbTypeDecimal, B({0, 0, 2, 0x80, 0, 0, 0, 0, 0xe2, 4, 0, 0, 0, 0, 0, 0}), "-12.50"},
      {kDbTypeNumeric, B({3, 3, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "0.005"},
      {kDbTypeCy, B({0x98, 0x3a, 0, 0, 0, 0, 0, 0}), "1.5000"},
      {kDbTypeDbTimestamp, B({0xe8, 0x07, 3, 0, 1, 0, 10, 0, 0, 0, 0, 0, 0x00, 0x65, 0xcd, 0x1d}),
       "2024-03-01 10:00:00.500000000"},
      // Every field keeps its leading zeros.
      {kDbTypeDbTimestamp, B({5, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 7, 0, 0, 0}), "0005-01-02 03:04:05.000000007"},
      {kDbTypeDate, B({0, 0, 0, 0, 0, 0, 0, 0}), nullptr},  // an OLE date is not written here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " of " + std::to_string(c.bytes.size()) + " bytes");
    std::string param;
    bool binary = false;
    Status st = DecodeOleDbValue(c.type, c.bytes, &param, &binary);
    // On a refusal there is no parameter to compare. If the bytes were wrongly taken, the failure
    // shows the text they became.
    if (c.param == nullptr) {
      EXPECT_FALSE(st.ok()) << param;
      continue;
    }
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(param, c.param);
  }
}

}  // namespace
}  // namespace kestrum
