#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrum {

// The framing of an id-index file: the version, then a first record, then
// per table its id count, its ids and a record {-1, offset of the count,
// table name, 0}. The first record's offset is 0 and ends the chain, so a
// table's ids are found by walking the records backwards from the end.
// Integers are 32-bit little-endian.
namespace id_index_format {

constexpr int32_t kVersion = 100;
constexpr size_t kNameWidth = 40;
constexpr size_t kRecordSize = 52;  // marker, offset, name, reserved
constexpr size_t kFirstRecordOffset = 4;
constexpr size_t kFirstBlockOffset = kFirstRecordOffset + kRecordSize;
constexpr int32_t kMarker = -1;

}  // namespace id_index_format
}  // namespace kestrum
