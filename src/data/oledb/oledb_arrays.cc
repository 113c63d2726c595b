/*
 * Builds array literals in PostgreSQL's text form. AppendPgArrayElement writes one element only;
 * its caller supplies the braces and commas.
 */
#include "data/oledb/oledb_arrays.h"

namespace kestrum {

std::string PgIntArray(const std::vector<int32_t>& ids) {
  std::string out = "{";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + std::to_string(ids[i]);
  return out + "}";
}

void AppendPgArrayElement(const std::optional<std::string>& value, bool binary, std::string* out) {
  if (!value) {
    *out += "NULL";
    return;
  }
  *out += '"';
  // The array parser removes one level of backslashes, so the byte 0x41 is written as \\x41 and
  // reaches bytea as \x41.
  if (binary) {
    static const char kHex[] = "0123456789abcdef";
    *out += "\\\\x";
    for (unsigned char c : *value) {
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    }
  } else {
    for (char c : *value) {
      if (c == '"' || c == '\\') *out += '\\';
      *out += c;
    }
  }
  *out += '"';
}

}  // namespace kestrum
