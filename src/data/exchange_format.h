#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrum {

// The framing of an exchange file. A header (version, the sender's database
// id, sequence number, and a trailer pointing at offset 1) is followed by one
// section per table: a header (name, column count), the column entries
// (name, type), the deleted ids (count, ids), rows of length-prefixed values
// and a trailer (-2, the section's start offset, the since-time). The last 36
// bytes of a file are always a trailer, so sections are found by walking the
// trailers backwards from the end. Integers are 32-bit little-endian.
namespace exchange_format {

constexpr int32_t kVersion = 100;
constexpr size_t kNameWidth = 40;
constexpr size_t kDatabaseIdWidth = 3;
constexpr size_t kSinceTimeWidth = 25;
constexpr size_t kHeaderSize = 47;        // version, database id, sequence, trailer
constexpr size_t kTrailerOffset = 11;     // of the header's own trailer
constexpr size_t kTrailerSize = 36;       // -2, start offset, since-time, 3 reserved
constexpr size_t kSectionHeaderSize = 44;  // name, column count
constexpr size_t kColumnEntrySize = 44;    // name, type
constexpr int32_t kEndMark = -2;           // where a value length would be: the trailer
constexpr int32_t kNullLength = -1;
constexpr int32_t kChainEnd = 1;           // start offset in the header's trailer

}  // namespace exchange_format

// One column entry of a section: the upper-case column name and the type
// code of the back-end that wrote the file.
struct ExchangeColumn {
  std::string name;
  int32_t type = 0;

  bool operator==(const ExchangeColumn&) const = default;
};

}  // namespace kestrum
