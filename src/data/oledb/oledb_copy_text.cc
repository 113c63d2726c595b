#include "data/oledb/oledb_copy_text.h"

namespace kestrum {

void AppendPgCopyField(std::optional<std::string_view> value, bool binary, std::string* out) {
  if (!value) {
    *out += "\\N";
    return;
  }
  if (binary) {
    static const char kHex[] = "0123456789abcdef";
    out->reserve(out->size() + 3 + 2 * value->size());
    *out += "\\\\x";
    for (unsigned char c : *value) {
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    }
    return;
  }
  // Every other byte, control bytes and UTF-8 included, is read as it is.
  for (char c : *value) {
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '\t': *out += "\\t"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      default: *out += c;
    }
  }
}

}  // namespace kestrum
