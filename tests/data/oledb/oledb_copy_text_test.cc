// One field of the copy text format: what the server reads back must be the
// value sent, whatever bytes it holds.
#include "data/oledb/oledb_copy_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrum {
namespace {

TEST(OleDbCopyText, FieldsEscapeWhatTheFormatGivesMeaning) {
  struct Case {
    std::optional<std::string> value;
    bool binary;
    std::string field;
  };
  const Case cases[] = {
      {std::nullopt, false, "\\N"},
      {std::nullopt, true, "\\N"},
      {"", false, ""},  // empty, not NULL
      {"\\N", false, "\\\\N"},
      {"\\.", false, "\\\\."},
      {"a\\", false, "a\\\\"},
      {"a\tb\nc\rd", false, "a\\tb\\nc\\rd"},
      {"Gr\xc3\xbc\xc3\x9f" "e \x01\x7f", false, "Gr\xc3\xbc\xc3\x9f" "e \x01\x7f"},
      {"{a,\"b\"} 'q'", false, "{a,\"b\"} 'q'"},
      {"", true, "\\\\x"},
      {std::string("\x00\\\n\xff", 4), true, "\\\\x005c0aff"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendPgCopyField(c.value, c.binary, &out);
    EXPECT_EQ(out, "x" + c.field) << (c.value ? *c.value : "NULL");
  }
}

}  // namespace
}  // namespace kestrum
